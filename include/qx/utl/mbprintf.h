/*
 * Formatted output, file names, strftime and number parsing that follow the
 * library's UTF-8 mode.
 *
 * With the mode off each function is the C library's own (the bounded forms
 * always terminate their output). With the mode on, file names and strftime
 * formats are UTF-8, and the printf family runs the library's own engine on
 * UTF-8 text: it never splits a character when it cuts text, formats e, f
 * and g through the default locale's number format, and knows these extras:
 *   flags   "'" quote a text ('abc', 'NULL' for a null pointer) and "!"
 *           consume the argument but print nothing (%!n stores nothing);
 *   "%#x"   always has the prefix, also for 0; "+" and " " give a sign to
 *           every integer conversion;
 *   "%f"    without a precision prints at most 2 fraction digits;
 *   length  only h, l and ll; other letters (L, I64, z) print nothing.
 * The number parsers give 32-bit results, clamped with errno ERANGE.
 */
#ifndef QX_UTL_MBPRINTF_H
#define QX_UTL_MBPRINTF_H

#include <stdarg.h>
#include <stdio.h>
#include <time.h>

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

QX_EXPORT FILE *mbfopen(const char *path, const char *mode);
QX_EXPORT FILE *mbfreopen(const char *path, const char *mode, FILE *stream);
QX_EXPORT int mbremove(const char *path);
QX_EXPORT int mbrename(const char *old_name, const char *new_name);
QX_EXPORT size_t mbstrftime(char *buffer, size_t size, const char *format, const struct tm *time);

QX_EXPORT int mbprintf(const char *format, ...);
QX_EXPORT int mbvprintf(const char *format, va_list args);
QX_EXPORT int mbfprintf(FILE *stream, const char *format, ...);
QX_EXPORT int mbvfprintf(FILE *stream, const char *format, va_list args);
/* Unbounded: prefer mbsnprintf. */
QX_EXPORT int mbsprintf(char *buffer, const char *format, ...);
QX_EXPORT int mbvsprintf(char *buffer, const char *format, va_list args);
/* Writes at most size - 1 bytes and a terminator. Returns the full length of
 * the text, also when it was cut; -1 for size 0 (mode on). With the mode off
 * the result is -1 when the text did not fit. */
QX_EXPORT int mbsnprintf(char *buffer, size_t size, const char *format, ...);
QX_EXPORT int mbvsnprintf(char *buffer, size_t size, const char *format, va_list args);
/* As mbsnprintf, but -1 whenever the full length is size or more. */
QX_EXPORT int mb_snprintf(char *buffer, size_t size, const char *format, ...);
QX_EXPORT int mb_vsnprintf(char *buffer, size_t size, const char *format, va_list args);

QX_EXPORT int32_t mbatoi(const char *text);
QX_EXPORT int32_t mbatol(const char *text);
QX_EXPORT int32_t mbstrtol(const char *text, char **end, int base);
QX_EXPORT uint32_t mbstrtoul(const char *text, char **end, int base);
QX_EXPORT double mbstrtod(const char *text, char **end);
QX_EXPORT double mbatof(const char *text);

QX_EXTERN_C_END

#endif
