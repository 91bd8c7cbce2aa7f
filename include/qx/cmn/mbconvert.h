/*
 * Code conversion routines. Each converter reads a NUL-terminated source and
 * writes a NUL-terminated result into dst, which the caller sizes: 5n + 4
 * bytes for a source of n bytes covers every routine (Shift_JIS or EUC-JP to
 * ISO-2022-JP may take 4.5n plus the closing escape).
 */
#ifndef QX_CMN_MBCONVERT_H
#define QX_CMN_MBCONVERT_H

#include <stdio.h>

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

QX_EXPORT char *SjisToEucJp(const char *src, char *dst);
QX_EXPORT char *EucJpToSjis(const char *src, char *dst);
QX_EXPORT char *SjisToJis(const char *src, char *dst);
QX_EXPORT char *EucJpToJis(const char *src, char *dst);
QX_EXPORT char *JisToSjis(const char *src, char *dst);
QX_EXPORT char *JisToEucJp(const char *src, char *dst);
QX_EXPORT char *Big5ToEucTw(const char *src, char *dst);
QX_EXPORT char *EucTwToBig5(const char *src, char *dst);
/* The single-byte pairs pass TAB, LF and CR through unchanged. */
QX_EXPORT char *Iso88595To1251(const char *src, char *dst);
QX_EXPORT char *Cp1251To88595(const char *src, char *dst);
QX_EXPORT char *Iso88592To1250(const char *src, char *dst);
QX_EXPORT char *Cp1250To88592(const char *src, char *dst);

/* Widens the half-width kana in *hi to the full-width pair (*hi, *lo).
 * *src points after the kana; mode 5 also consumes a following voiced or
 * semi-voiced mark that combines with it (moving *src past it), mode 1
 * looks at nothing. */
QX_EXPORT void HanToZenKana(const char **src, unsigned char *hi, unsigned char *lo, int mode);

/* Guesses the Japanese encoding of a file from its current position:
 * 3 ISO-2022-JP, 4 EUC-JP, 5 Shift_JIS, 6 EUC-JP or Shift_JIS, 0 unknown. */
QX_EXPORT int DetectJPCodeType(FILE *fp);

/* ---- conversion between code sets ---- */

/* Converts src from one CharsetCode to another into dst (see the room
 * above); a pair without a routine copies. */
QX_EXPORT char *convertStrExt(const unsigned char *src, int from, char *dst, int to);
/* EUC-JP to Shift_JIS (and back) when the process code set is Japanese,
 * else a copy; null for a null argument. */
QX_EXPORT char *UnixCodingToWindowsCodingExt(char *src, char *dst);
QX_EXPORT char *WindowsCodingToUnixCodingExt(char *src, char *dst);
/* From the process code set to `to`; 1, or 0 for a null pointer. */
QX_EXPORT int mbconvertnativestring(char *dst, const char *src, int to);
/* One line of at most n - 1 bytes from `from` into the process code set;
 * the part of a converted line beyond n - 1 bytes is dropped. */
QX_EXPORT char *mbfgets(char *buf, int n, FILE *fp, int from);
/* Writes s converted from the process code set to `to` (0: unconverted). */
QX_EXPORT int mbfputs(const char *s, FILE *fp, int to);
/* Up to n bytes, cut back to the last whole character (buf holds n + 1). */
QX_EXPORT unsigned mbfreadstring(char *buf, unsigned n, FILE *fp);
/* Whole-file conversion from `from` into the process code set, in blocks
 * (the _ex form: pairs 5-4, 4-5, 9-10, 10-9, 3-5, 3-4) or by lines;
 * 1 when done, 0 otherwise. */
QX_EXPORT int mbconvertfile2native_ex(const char *in, const char *out, int append, int from);
QX_EXPORT int mbconvertfile2native(const char *in, const char *out, int append, int from);
/* Lines of the process code set written converted to `to`. */
QX_EXPORT int mbconvertnativefile(const char *in, const char *out, int append, int to);

/* ---- text conversions ---- */

/* Full-width digits and . / : ( ) space of the process code set to ASCII. */
QX_EXPORT int ConvertMBNumberToSBNumber(const unsigned char *src, unsigned char *dst);
/* The byte sum of s taken in EUC-JP when the code set is multibyte. */
QX_EXPORT unsigned AccumulateAsciiForStr(const char *s);
/* Percent escapes (either hex case) decoded into a new text (free it with
 * free); returns its length. */
QX_EXPORT unsigned mbUrlDecode(const char *s, char **out);
/* Half-width kana of a Shift_JIS text widened, sound marks folded, into a
 * new text (free it with free). */
QX_EXPORT char *mbHanToZenStr(const char *s, char **out);
/* UTF-8 to the ANSI code page in a new text (free it with free); 1 or 0. */
QX_EXPORT int mbConvertFromUTF8(const char *s, char **out);

QX_EXTERN_C_END

#endif
