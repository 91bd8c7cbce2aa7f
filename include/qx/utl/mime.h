/*
 * Character handling for mail: the mail character set of a client character
 * set and its MIME name, the transfer-encoding word, header texts written as
 * encoded words (Q encoding; B encoding for ISO-2022-JP), and reading a
 * quoted-printable body line with character-set conversion.
 */
#ifndef QX_UTL_MIME_H
#define QX_UTL_MIME_H

#include <stdio.h>

#include "qx/qxdefs.h"
#include "qx/utl/charset.h"

QX_EXTERN_C_BEGIN

/* Transfer encodings of mbfgetsdecoded. */
#define QX_MIME_QUOTED_PRINTABLE 3
#define QX_MIME_NO_READ 4

/* The code a MIME character-set name stands for (ASCII case ignored); 0 for
 * an absent, empty or unknown name. */
QX_EXPORT CharsetCode mbmimecharsetcode(const char *name);
/* The MIME name of a code; "iso-8859-1" for codes without one. */
QX_EXPORT const char *mbmimecharsetname(CharsetCode code);
/* The character set mail goes out in for a client character set. */
QX_EXPORT CharsetCode mbmimecharsetfamily(CharsetCode code);
/* second when both codes are variants of one set, 0 when first is 0, else
 * first. */
QX_EXPORT CharsetCode mbmimecharsetpick(CharsetCode first, CharsetCode second);
/* "7bit" for ISO-2022-JP, "8bit" otherwise. */
QX_EXPORT const char *mbmimetransferencoding(CharsetCode code);

/* Writes text (in the source set) as encoded words of the mail set into out
 * and returns out. Words are joined by a line break, a blank and a tab. out
 * must hold mbmimeencodeheaderlength(...) + 1 bytes. */
QX_EXPORT char *mbmimeencodeheader(char *out, const char *text, CharsetCode mail, CharsetCode source);
/* Bytes (terminator not counted) mbmimeencodeheader writes for these
 * arguments; -1 when memory runs out. */
QX_EXPORT int mbmimeencodeheaderlength(const char *text, CharsetCode mail, CharsetCode source);

/* Reads one line of file (at most size - 1 bytes), in the from set, decodes
 * it as quoted-printable when transfer is QX_MIME_QUOTED_PRINTABLE (joining
 * soft-broken lines), converts it to the to set and copies at most size - 1
 * bytes of whole characters into buf. Returns buf; null at the end of the
 * file, for absent arguments or when memory runs out. With transfer
 * QX_MIME_NO_READ returns buf at once. A CR before the line feed is not part
 * of the line. */
QX_EXPORT char *mbfgetsdecoded(char *buf, int size, FILE *file, CharsetCode from, int transfer,
                               CharsetCode to);

QX_EXTERN_C_END

#endif
