/*
 * Formatted input of UTF-8 text. Format and input are read as code points
 * (white space and digits are Unicode classes) and numbers in the default
 * locale's form, so its decimal separator and digits are accepted. The
 * scanners return the number of values stored, never EOF; bytes read from a
 * stream but not used go back to it.
 *
 * Conversions: %c (default width 1; widths count UTF-8 bytes; taking nothing
 * is a matching failure), %s, %[set] and %[^set] (no ranges), %d %u %i %p
 * (%i and %p also 0 octal and 0x hexadecimal; %p stores a pointer), %o %x,
 * %e %f %g (float, double with l or L), %n, %%. Size letters h, l, L.
 */
#ifndef QX_UTL_MBSCANF_H
#define QX_UTL_MBSCANF_H

#include <stdio.h>

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

typedef int (*QXFscanfFunction)(FILE *stream, const char *format, ...);
typedef int (*QXScanfFunction)(const char *format, ...);
typedef int (*QXSscanfFunction)(const char *text, const char *format, ...);

QX_EXPORT int mbfscanf(FILE *stream, const char *format, ...);
QX_EXPORT int mbscanf(const char *format, ...);
QX_EXPORT int mbsscanf(const char *text, const char *format, ...);

/* choice < 0: the UTF-8 scanner when the UTF-8 mode is on, else the C
 * library's; 0: always the C library's; > 0: always the UTF-8 scanner. */
QX_EXPORT QXFscanfFunction mbselectfscanf(int choice);
QX_EXPORT QXScanfFunction mbselectscanf(int choice);
QX_EXPORT QXSscanfFunction mbselectsscanf(int choice);

QX_EXTERN_C_END

#endif
