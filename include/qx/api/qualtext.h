/*
 * Compact text forms of values, qualifiers and assignments, and keyword
 * substitution in texts.
 *
 * The compact text is a sequence of items, each followed by one backslash;
 * a text item is preceded by its length item. Results are 0 on success or a
 * message number (110, 117, 142, 144, 146, 148, 170, 194, 230, 233, 239,
 * 259, 260, 300, 402).
 */
#ifndef QX_API_QUALTEXT_H
#define QX_API_QUALTEXT_H

#include "qx/qxdefs.h"
#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

/* Appends the text form of value at *position of buffer (bufferSize bytes,
 * terminator included) and moves *position past it. 0, -3 when the buffer
 * is too small (nothing is written then), or an error number. */
QX_EXPORT int32_t EncodeValueText(const QXValueStruct *value, uint32_t *position, uint32_t bufferSize,
                                  char *buffer);

/* Reads one value in text form at *cursor into value and moves the cursor
 * past its last item. On an error the value is left empty (data type 0). */
QX_EXPORT int32_t DecodeValueText(const char **cursor, QXValueStruct *value);

/* Keyword substitution modes. */
#define QX_KEYWORD_MODE_NUMBER 1
#define QX_KEYWORD_MODE_WORD 2
#define QX_KEYWORD_MODE_VALUE 3
#define QX_KEYWORD_MODE_WORD_COPY 4

/* The names a qualification is read against: form, server and view label. */
typedef struct QualifierLoadContext {
  QXName schema;
  QXServerName server;
  QXName vuiLabel;
} QualifierLoadContext;

/* Rewrites the keywords ($WORD$, $-n$, $--1$) of text by mode. Returns text
 * itself when nothing changed, workBuffer (at least 256 bytes), or a new text
 * that the caller releases with QXHeapFree (also stored in *allocated). A
 * keyword that is the whole text sets value's data type (1 with the keyword
 * number as text, or 0 for the NULL keyword) except in mode 4. *error
 * receives 154 when memory runs out (the text then stays as given). */
QX_EXPORT const char *ExpandKeywords(QXControlStruct *control, char *workBuffer, const char *text,
                                     QXValueStruct *value, const QualifierLoadContext *context,
                                     const char *defaultText, int32_t mode, char **allocated,
                                     int32_t *error);

QX_EXTERN_C_END

#endif
