/* Views (VUIs) of a form on the server: read one or several, change, create and
 * delete one, and list the ids of a form's views.
 *
 * QXGetVUI asks only for the outputs given; the name, owner and
 * last-changed outputs are buffers of 255 bytes, the locale one of 65.
 * QXSetVUI changes only the inputs given (WARNING 54 and no call when there
 * are none). QXGetMultipleVUIs reads several views of a form at once (a
 * null form name: ERROR 233, no call). A locale travels in at most 16 bytes: a longer one makes the
 * call fail. QXCreateVUI writes the id the server gave into *vuiId. */
#ifndef QX_API_VUIS_H
#define QX_API_VUIS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetVUI(QXControlStruct *control, const char *form, QXInternalId vuiId,
                           char *name, char *locale, uint32_t *vuiType, QXPropList *properties,
                           char **helpText, QXTimestamp *timestamp, char *owner,
                           char *lastChanged, char **changeDiary, QXStatusList *status);
QX_EXPORT int32_t QXSetVUI(QXControlStruct *control, const char *form, QXInternalId vuiId,
                           const char *name, const char *locale, uint32_t *vuiType,
                           QXPropList *properties, const char *helpText, const char *owner,
                           const char *changeDiary, QXStatusList *status);
QX_EXPORT int32_t QXCreateVUI(QXControlStruct *control, const char *form, QXInternalId *vuiId,
                              const char *name, const char *locale, uint32_t vuiType,
                              QXPropList *properties, const char *helpText, const char *owner,
                              const char *changeDiary, QXStatusList *status);
QX_EXPORT int32_t QXDeleteVUI(QXControlStruct *control, const char *form, QXInternalId vuiId,
                              QXStatusList *status);
QX_EXPORT int32_t QXGetListVUI(QXControlStruct *control, const char *form,
                               QXTimestamp changedSince, QXInternalIdList *vuiIds,
                               QXStatusList *status);

QX_EXPORT int32_t QXGetMultipleVUIs(QXControlStruct *control, const char *form,
                                    QXInternalIdList *vuiIds, QXTimestamp changedSince,
                                    QXBooleanList *exists, QXInternalIdList *ids,
                                    QXNameList *names, QXLocaleList *locales,
                                    QXUnsignedIntList *vuiTypes, QXPropListList *properties,
                                    QXTextStringList *helpTexts, QXTimestampList *timestamps,
                                    QXAccessNameList *owners, QXAccessNameList *lastChanged,
                                    QXTextStringList *changeDiaries, QXStatusList *status);

QX_EXTERN_C_END

#endif
