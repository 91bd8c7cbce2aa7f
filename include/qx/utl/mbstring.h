/*
 * String functions that never split a character of the client character set
 * (see charset.h). They behave like the C library's byte-string functions of
 * similar names. Texts are NUL-terminated; absent arguments give neutral
 * results (null, 0, false or an unchanged buffer). In UTF-8 a character is a
 * code point with the combining marks that follow it.
 *
 * Lengths and limits are byte counts; a limit of 2147483647 means no limit.
 */
#ifndef QX_UTL_MBSTRING_H
#define QX_UTL_MBSTRING_H

#include <stdio.h>

#include "qx/qxdefs.h"
#include "qx/utl/charset.h"

QX_EXTERN_C_BEGIN

/* Character classes for mbstrisclass. */
#define MB_CLASS_PRINTABLE 104
#define MB_CLASS_NOT_LOWER 105
#define MB_CLASS_NOT_UPPER 106

/* ---- comparison ---- */
QX_EXPORT int mbstricmp(const char *a, const char *b);
QX_EXPORT int mbstrnicmp(const char *a, const char *b, int n);
QX_EXPORT int mbcharcmp(const char *a, const char *b, int n);
QX_EXPORT int mbstrcoll(const char *a, const char *b);

/* ---- case, in place; the result is the length processed ---- */
QX_EXPORT int mbstrupr(char *text);
QX_EXPORT int mbstrlwr(char *text);
QX_EXPORT int mbcharupr(char *text);
QX_EXPORT int mbcharlwr(char *text);

/* ---- search ---- */
QX_EXPORT char *mbstrchr(const char *text, int byte);
QX_EXPORT char *mbstrchrex(const char *text, int byte);
QX_EXPORT char *mbstrrchr(const char *text, int byte);
QX_EXPORT char *mbstrstr(const char *text, const char *pattern);
QX_EXPORT char *mbstrrstr(const char *text, const char *pattern);
QX_EXPORT char *mbstrpbrk(const char *text, const char *set);
QX_EXPORT int mbstrcspn(const char *text, const char *set);
QX_EXPORT int mbstrspn(const char *text, const char *set);
QX_EXPORT int mbstrstrindex(const char *text, const char *pattern);

/* ---- tokens ---- */
QX_EXPORT char *mbstrtok_r(char *text, const char *delimiters, char **holder);
/* The holder of mbstrtok is per thread. */
QX_EXPORT char *mbstrtok(char *text, const char *delimiters);
QX_EXPORT char *mbstrnexttoken(char **cursor, const char *delimiters);

/* ---- characters and lengths ---- */
QX_EXPORT int mbissinglechar(int byte);
QX_EXPORT int mbbytesinchar(const char *text);
QX_EXPORT int mbbytesinchartype(const char *text, CharsetCode code);
QX_EXPORT int mbidxtype(const char *text, int n, CharsetCode code);
QX_EXPORT int mbidx(const char *text, int n);
QX_EXPORT int mbutf8idx(const char *text, int n);
QX_EXPORT int mbnextcharoffset(const char *text, int n);
QX_EXPORT char *mbnextcharptr(const char *text, int n);
QX_EXPORT int mbstrcharcount(const char *text);
QX_EXPORT int mbstrnlen(const char *text, int n);
QX_EXPORT int mbbytelen(const char *text, int n);
QX_EXPORT int mbvalidatestring(const char *text, int *offset, CharsetCode code);
QX_EXPORT int mbstrisclass(const char *text, int *offset, int test);
QX_EXPORT int MaxStringLengthOnWinAndUnix(const char *text);
QX_EXPORT int mbconvertedlength(CharsetCode code, const char *text);
QX_EXPORT int mbconvertedlengthfromutf8(CharsetCode code, const char *text);
QX_EXPORT int AccumulateAsciiForStr(const char *text);

/* ---- copy and cut ---- */
QX_EXPORT char *mbstrncpy(char *dst, const char *src, int n);
QX_EXPORT int mbstrncpyi(char *dst, const char *src, int n);
QX_EXPORT int mbstrlcpy(char *dst, const char *src, int size);
QX_EXPORT char *mbstrtruncchars(char *text, int n);
QX_EXPORT int mbstrkeeplast(char *text, int n);
QX_EXPORT int mbstrsubstr(char *text, int start, int end);
/* The padded text is a new heap text (free) stored in *result; false only
 * when memory runs out. */
QX_EXPORT int mbstrpadleft(char **result, const char *text, int width, const char *pad);
QX_EXPORT int mbstrpadright(char **result, const char *text, int width, const char *pad);
QX_EXPORT int mbfoldwidedigits(const char *src, char *dst);

/* ---- files ---- */
QX_EXPORT char *mbfgetsconv(char *buf, int size, FILE *file, CharsetCode code);
QX_EXPORT int mbfputsconv(const char *text, FILE *file, CharsetCode code);
/* Reads at most len bytes of whole characters; buf holds len + 1 bytes. */
QX_EXPORT int mbfreadchars(char *buf, int len, FILE *file);
QX_EXPORT int mbconvertfile2native_ex(const char *source, const char *target, int append,
                                      CharsetCode code);

QX_EXTERN_C_END

#endif
