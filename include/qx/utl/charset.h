/*
 * Character sets of the utility library: the character-set codes (0 to 65),
 * their names, the client character set of the process and the conversion of
 * texts between character sets.
 *
 * Texts are NUL-terminated 8-bit strings; true and false are 1 and 0. No
 * function reports an error: absent arguments give neutral results.
 */
#ifndef QX_UTL_CHARSET_H
#define QX_UTL_CHARSET_H

#include "qx/charset_codes.h"
#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* ---- the client character set ---- */
/* Chooses the client character set from the user's language when it has not
 * been chosen yet and returns the code current before; once chosen, returns
 * the current code. */
QX_EXPORT CharsetCode InitMbutil(void);
/* Makes code (0 to 65) the client character set; returns the code current
 * before. Other codes change nothing. */
QX_EXPORT CharsetCode InitMbutilExt(CharsetCode code);
/* 65 when the client character set is chosen and UTF-8, else the code of the
 * ANSI code page. */
QX_EXPORT CharsetCode mbnativecharset(void);
QX_EXPORT CharsetCode mbansicharset(void);
QX_EXPORT int mbismultibyte(void);
QX_EXPORT int mbisjapanese(void);

/* ---- names ---- */
/* The code a character-set or locale name stands for; -1 when it names none. */
QX_EXPORT CharsetCode mbcharsetcode(const char *name);
QX_EXPORT CharsetCode mbcharsetcodeor0(const char *name);
QX_EXPORT void mbcharsetname(CharsetCode code, char *out);
QX_EXPORT void mbianacharsetname(char *out, CharsetCode code);
/* Replaces an ISO-8859 name by the matching windows-125x name in place. */
QX_EXPORT int MapToWindowsCharsetName(char *name);
QX_EXPORT void mbansicharsetname(const void *unused, char *out);
QX_EXPORT void mbnativecharsetname(const void *unused, char *out);
/* The locale name with its code set written as a Windows code-page name. */
QX_EXPORT void mblocalecodesetname(const char *locale, char *out);

/* ---- descriptor queries (the *type forms take a code; 66 and above read as 0) ---- */
QX_EXPORT int mbisleadbytetype(int byte, CharsetCode code);
QX_EXPORT int mbisleadbyte(int byte);
QX_EXPORT int mbmaxbytestype(CharsetCode code);
QX_EXPORT int mbmaxbytes(void);
QX_EXPORT int mb_mblentype(const char *text, int max, CharsetCode code);
QX_EXPORT int mb_mblen(const char *text, int max);
QX_EXPORT int mbcanconvert(CharsetCode from, CharsetCode to);
QX_EXPORT int mbcharsetsamefamily(CharsetCode a, CharsetCode b);

/* ---- conversion ---- */
/* Converts text from one code to another into out, which must hold three
 * times the length of text plus one byte. A result that would need more room
 * is cut on a character boundary. Pairs that cannot be converted leave an
 * empty text (UTF-16, no converter) or a copy (pairs without a route). */
QX_EXPORT void convertStrExt(const char *text, CharsetCode from, char *out, CharsetCode to);
QX_EXPORT int mbconverttocs(char *out, const char *text, CharsetCode to);
QX_EXPORT char *mbconvertbyname(const char *text, const char *from, char *out, const char *to);
QX_EXPORT void mbeuctosjis(const char *text, char *out);
QX_EXPORT char *mbsjistoeuc(const char *text, char *out);

QX_EXTERN_C_END

#endif
