/* Definitions in and out of the server as definition text: plain text,
 * which may open with a "char-set: " line, or XML text with its declaration.
 *
 * QXExport fetches the definitions of `items` (type and name, and for some
 * types the selected elements) into *text (null at entry; the caller frees
 * it with QXHeapFree). `displayTag` (may be null) and `vuiType` choose the
 * view of an exported form; `lock` (may be null) locks the exported
 * definitions with its type and key. The text is in the client character
 * set; a plain text opens with "char-set: <client set>\n".
 *
 * QXExportToFile writes the same text to the caller's open stream, in one
 * write; an export that brings no data writes nothing.
 *
 * QXImport sends the definition `text` (not empty) to the server; `items`
 * (may be null) picks the objects to take from it, `option` is the server's
 * import option. The text's character set is the encoding of its XML
 * declaration, else the one a "char-set:" line names after the leading
 * empty and "#" lines, else the client's. The session's response size must
 * exceed 500 bytes: a chunk carries the response size less 500.
 *
 * QXImportFromFile imports the whole content of the caller's open stream.
 *
 * QXUnImport sends a text, taken in the client character set, whose objects
 * the server takes back out. */
#ifndef QX_API_DEFINITION_TRANSFER_H
#define QX_API_DEFINITION_TRANSFER_H

#include <stdio.h>

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXExport(QXControlStruct *control, const QXStructItemList *items,
                           const char *displayTag, uint32_t vuiType,
                           const QXWorkflowLockStruct *lock, char **text, QXStatusList *status);
QX_EXPORT int32_t QXExportToFile(QXControlStruct *control, const QXStructItemList *items,
                                 const char *displayTag, uint32_t vuiType,
                                 const QXWorkflowLockStruct *lock, FILE *file,
                                 QXStatusList *status);
QX_EXPORT int32_t QXImport(QXControlStruct *control, const QXStructItemList *items,
                           const char *text, uint32_t option, QXStatusList *status);
QX_EXPORT int32_t QXImportFromFile(QXControlStruct *control, const QXStructItemList *items,
                                   FILE *file, uint32_t option, QXStatusList *status);
QX_EXPORT int32_t QXUnImport(QXControlStruct *control, const QXStructItemList *items,
                             const char *text, uint32_t option, QXStatusList *status);

QX_EXTERN_C_END

#endif
