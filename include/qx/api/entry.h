/* One entry of a form on the server: create, merge, read, change and delete. */
#ifndef QX_API_ENTRY_H
#define QX_API_ENTRY_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

/* Creates an entry of `form` from `fieldValues` (null or empty: the form's
 * defaults); the new entry's id goes to `entryId`. */
QX_EXPORT int32_t QXCreateEntry(QXControlStruct *control, const char *form,
                                QXFieldValueList *fieldValues, QXEntryId entryId,
                                QXStatusList *status);

/* Creates or merges an entry of `form` from `fieldValues` (required) as
 * `mergeType` says; the entry's id goes to `entryId`. */
QX_EXPORT int32_t QXMergeEntry(QXControlStruct *control, const char *form,
                               QXFieldValueList *fieldValues, uint32_t mergeType,
                               QXEntryId entryId, QXStatusList *status);

/* Deletes the entry `entryId` of `form`; `option` is passed to the server. */
QX_EXPORT int32_t QXDeleteEntry(QXControlStruct *control, const char *form,
                                QXEntryIdList *entryId, uint32_t option, QXStatusList *status);

/* The field values of `fieldIds` (null or empty: every field) of the entry
 * `entryId` of `form` into `fieldValues` (free with FreeQXFieldValueList).
 * A null entry id returns 0 and asks nothing. */
QX_EXPORT int32_t QXGetEntry(QXControlStruct *control, const char *form, QXEntryIdList *entryId,
                             QXInternalIdList *fieldIds, QXFieldValueList *fieldValues,
                             QXStatusList *status);

/* Changes the fields of `fieldValues` in the entry `entryId` of `form`;
 * `getTime` (0: none) makes the server refuse an entry changed since then.
 * A null or empty value list, or a null entry id, returns 0 and sends
 * nothing. */
QX_EXPORT int32_t QXSetEntry(QXControlStruct *control, const char *form, QXEntryIdList *entryId,
                             QXFieldValueList *fieldValues, QXTimestamp getTime, uint32_t option,
                             QXStatusList *status);

/* Fetches the attachment of field `fieldId` of the entry into `location`:
 * the file it names (type 1) or a new buffer (type 2, free with free()). */
QX_EXPORT int32_t QXGetEntryBLOB(QXControlStruct *control, const char *form,
                                 QXEntryIdList *entryId, uint32_t fieldId,
                                 QXLocStruct *location, QXStatusList *status);

/* Runs the server's service on the entry `entryId` of `form` with
 * `inputValues` (null: none); the output values of `fieldIds` (null: every
 * field) go to `outputValues` (free with FreeQXFieldValueList), attachments
 * expanded. A null entry id returns 0 and asks nothing. */
QX_EXPORT int32_t QXServiceEntry(QXControlStruct *control, const char *form,
                                 QXEntryIdList *entryId, QXFieldValueList *inputValues,
                                 QXInternalIdList *fieldIds, QXFieldValueList *outputValues,
                                 QXStatusList *status);

QX_EXTERN_C_END

#endif
