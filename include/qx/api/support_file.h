/* Support files: files the server keeps for a workflow object (an active
 * link's report files, for example), named by a file type (0 or 1), the
 * object's name, a field id and a file id. The content travels in chunks of
 * the session's response size between the server and a C stream the caller
 * opened; the calls neither close nor rewind the caller's stream after the
 * transfer. */
#ifndef QX_API_SUPPORT_FILE_H
#define QX_API_SUPPORT_FILE_H

#include <stdio.h>

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

/* Reads the support file into `stream` (null: no content is asked for) and
 * its last-update time into `updated` (may be null). Bytes written before a
 * failure stay in the stream. */
QX_EXPORT int32_t QXGetSupportFile(QXControlStruct *control, uint32_t fileType, const char *name,
                                   QXInternalId fieldId, QXInternalId fileId, FILE *stream,
                                   QXTimestamp *updated, QXStatusList *status);

/* Stores the whole content of `stream` (required, not empty; read from its
 * start) as the support file. */
QX_EXPORT int32_t QXSetSupportFile(QXControlStruct *control, uint32_t fileType, const char *name,
                                   QXInternalId fieldId, QXInternalId fileId, FILE *stream,
                                   QXStatusList *status);

/* The same operation as QXSetSupportFile. */
QX_EXPORT int32_t QXCreateSupportFile(QXControlStruct *control, uint32_t fileType,
                                      const char *name, QXInternalId fieldId,
                                      QXInternalId fileId, FILE *stream, QXStatusList *status);

/* Deletes the support file. */
QX_EXPORT int32_t QXDeleteSupportFile(QXControlStruct *control, uint32_t fileType,
                                      const char *name, QXInternalId fieldId,
                                      QXInternalId fileId, QXStatusList *status);

/* The file ids of the support files of `name` (null: empty) and `fieldId`
 * changed since `changedSince` into `fileIds` (required; free with
 * FreeQXInternalIdList). */
QX_EXPORT int32_t QXGetListSupportFile(QXControlStruct *control, uint32_t fileType,
                                       const char *name, QXInternalId fieldId,
                                       QXTimestamp changedSince, QXInternalIdList *fileIds,
                                       QXStatusList *status);

QX_EXTERN_C_END

#endif
