/* One entry of a form on the server: create and delete. */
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

/* Deletes the entry `entryId` of `form`; `option` is passed to the server. */
QX_EXPORT int32_t QXDeleteEntry(QXControlStruct *control, const char *form,
                                QXEntryIdList *entryId, uint32_t option, QXStatusList *status);

QX_EXTERN_C_END

#endif
