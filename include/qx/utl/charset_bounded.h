/*
 * Bounded text conversion between character sets, for callers that must know
 * whether the whole text fit (the wire codecs of the client API).
 */
#ifndef QX_UTL_CHARSET_BOUNDED_H
#define QX_UTL_CHARSET_BOUNDED_H

#include "qx/qxdefs.h"
#include "qx/utl/charset.h"

QX_EXTERN_C_BEGIN

#define QX_CONVERT_OK 0
#define QX_CONVERT_TRUNCATED 1
#define QX_CONVERT_FAILED (-1)

/* Converts the first len bytes of text (fewer when a NUL comes first) from
 * one code to another into out, which holds cap bytes, terminator included.
 * Returns QX_CONVERT_OK when the whole result fit, QX_CONVERT_TRUNCATED when
 * it was cut on a character boundary of the target set to fit, and
 * QX_CONVERT_FAILED (out empty) when the pair cannot be converted or an
 * argument is missing. *written, when given, receives the result's length. */
QX_EXPORT int convertStrBounded(const char *text, size_t len, CharsetCode from, char *out,
                                size_t cap, CharsetCode to, size_t *written);

QX_EXTERN_C_END

#endif
