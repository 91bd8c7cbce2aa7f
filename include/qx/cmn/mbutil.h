/*
 * The library's code set and its multibyte text functions.
 *
 * One process-wide code set (a CharsetCode) decides how many bytes each
 * character takes. It is chosen from the calling thread's locale identifier
 * through LcidLocaleTable on the first call of a function that needs it, and
 * again on every InitMbutil call. The text functions cut, compare, search and
 * change case of NUL-terminated byte strings without splitting a character.
 *
 * libqxutl70 exports functions of the same names with other rules; the
 * symbol versions (QXCMN70 here) keep the two apart in one process.
 */
#ifndef QX_CMN_MBUTIL_H
#define QX_CMN_MBUTIL_H

#include <stdbool.h>
#include <stdio.h>

#include "qx/charset_codes.h"
#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* A Windows locale identifier, its POSIX locale name and its code set. The
 * table ends with the row {0, "en_US", 0}; its first two rows (0x0400 and
 * 0x0800, the user and system defaults) are skipped by searches by name. */
typedef struct {
  uint32_t lcid;
  const char *name;
  CharsetCode code;
} LcidLocaleRow;
QX_EXPORT extern const LcidLocaleRow LcidLocaleTable[];

/* Converter alias, IANA name and code set; the table ends with a row whose
 * alias is empty. A lookup by code takes the first row with that code. */
typedef struct {
  char alias[10];
  char iana[22];
  int32_t code;
} CharsetAliasRow;
QX_EXPORT extern const CharsetAliasRow CharsetAliasTable[];

/* ---- the code set ---- */

/* Chooses the code set from the thread's locale, marks the layer
 * initialised and returns the code that was current before. */
QX_EXPORT int InitMbutil(void);
/* Makes a code set current (any value) and sets the two flags from it;
 * returns the previous code. Does not mark the layer initialised, so the
 * next function that initialises replaces the choice unless InitMbutil ran
 * before. */
QX_EXPORT int InitMbutilExt(int code);
QX_EXPORT bool mbIsMultiByte(void);
QX_EXPORT unsigned char mbIsJapanese(void);
/* The short name of the current code set (the first argument is ignored);
 * empty for a code without one. Returns dst. */
QX_EXPORT char *SetCodePage(int ignored, char *dst);
/* The IANA name of code from CharsetAliasTable, or the empty string. */
QX_EXPORT void SetCharset(char *dst, int code);
/* Replaces an ISO-8859 name by its windows counterpart in place (the buffer
 * must hold the longer name: 13 bytes) and returns name; null for a name
 * without "8859". A name with "8859" that has no counterpart stays as it
 * is. */
QX_EXPORT char *MapToWindowsCharsetName(char *name);

/* ---- characters and lengths ---- */

QX_EXPORT int isleadbyteExt(int c, int code);
QX_EXPORT int mb_isleadbyte(int c);
QX_EXPORT int mbmaxcharlenExt(int code);
QX_EXPORT int mbmaxcharlen(void);
/* Bytes of the character at p: 0 for null, empty or max 0; -1 for a byte
 * that starts no character or a following byte out of range; 1 in a code
 * set without multibyte rules. */
QX_EXPORT int mblenExt(const unsigned char *p, unsigned max, int code);
QX_EXPORT int mb_mblen(const unsigned char *p, unsigned max);
/* mblenExt over the code's longest character, never below 1. */
QX_EXPORT int mbbytesinchartype(const unsigned char *p, int code);
QX_EXPORT int mbbytesinchar(const unsigned char *p);
QX_EXPORT int ismbcprint(int c);
/* The largest byte count not above n nor the length that ends on a
 * character boundary (n itself in a single-byte code set). */
QX_EXPORT unsigned mbidxtype(const char *s, unsigned n, int code);
QX_EXPORT unsigned mbidx(const char *s, unsigned n);
QX_EXPORT unsigned mbnextidx(const char *s, unsigned i);
QX_EXPORT char *mbnextchar(const char *s, unsigned i);
QX_EXPORT int mbvalidatestring(const char *s, unsigned *offset, int code);
QX_EXPORT unsigned UTF8Limit(const char *s, unsigned n);
QX_EXPORT unsigned MaxStringLengthOnWinAndUnix(const unsigned char *s);

/* ---- copying, comparing and case ---- */

QX_EXPORT char *mbstrncpy(char *dst, const char *src, unsigned n);
QX_EXPORT unsigned mbstrncpyi(char *dst, const char *src, unsigned n);
QX_EXPORT int mbstricmp(const char *a, const char *b);
QX_EXPORT int mbstrnicmp(const char *a, const char *b, unsigned n);
QX_EXPORT int mbcharcmp(const char *a, const char *b, unsigned n);
QX_EXPORT unsigned mbstrtoupper(char *s);
QX_EXPORT unsigned mbstrtolower(char *s);
QX_EXPORT int mbstrcoll(const char *a, const char *b);

/* ---- searching and tokenising ---- */

QX_EXPORT char *mbstrchr(const char *s, int c);
QX_EXPORT char *mbstrchrEncr(const char *s, int c);
QX_EXPORT char *mbstrrchr(const char *s, int c);
QX_EXPORT char *mbstrstr(const char *h, const char *n);
QX_EXPORT char *mbstrrstr(const char *h, const char *n);
QX_EXPORT char *mbstrpbrk(const char *s, const char *set);
QX_EXPORT unsigned mbstrcspn(const char *s, const char *set);
/* strtok with whole-character delimiters; the position between calls is
 * kept per thread. */
QX_EXPORT char *mbstrtok(char *s, const char *delim);

QX_EXTERN_C_END

#endif
