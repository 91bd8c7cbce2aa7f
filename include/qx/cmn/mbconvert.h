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

QX_EXTERN_C_END

#endif
