/* Server maintenance: the full-text search settings, cancelling the
 * server's work, the form-cache check, candidates for external forms and
 * fields, currency ratio sets and the impersonated user of every queue.
 *
 * QXGetFullTextInfo reads the full-text settings of the types in `types`
 * (1 to 9); the list handed to `info` (may be null) is freed with
 * FreeQXFullTextInfoList.
 *
 * QXSetFullTextInfo sets the full-text settings of `info`: type 2 takes a
 * value list, types 1 and 3 to 6 one value.
 *
 * QXCancel asks the server to stop the work it does for the caller's
 * session; it runs on a private session of its own, so it may be called
 * while another thread's call of the session waits for the server.
 *
 * QXValidateFormCache sends a form name and three times and receives what
 * changed since: each out-parameter may be null; the two name lists are
 * freed with FreeQXNameList.
 *
 * QXGetListExtSchemaCandidates lists the external forms of `kind` (0 to 5)
 * that could become forms; QXGetMultipleExtFieldCandidates the field
 * mappings, limits and data types that the external form `form` offers.
 * All out-lists are required.
 *
 * QXGetMultipleCurrencyRatioSets reads one ratio-set text per date of
 * `dates` (null: none) into `ratioSets` (may be null).
 *
 * QXSetImpersonatedUserOnConnections sets the impersonated user on the
 * connection of every queue class (0, 1 and 2) in turn; the session keeps
 * no record of it. */
#ifndef QX_API_SERVER_MAINTENANCE_H
#define QX_API_SERVER_MAINTENANCE_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetFullTextInfo(QXControlStruct *control,
                                    const QXFullTextInfoRequestList *types,
                                    QXFullTextInfoList *info, QXStatusList *status);
QX_EXPORT int32_t QXSetFullTextInfo(QXControlStruct *control, const QXFullTextInfoList *info,
                                    QXStatusList *status);

QX_EXPORT int32_t QXCancel(QXControlStruct *control, QXStatusList *status);
QX_EXPORT int32_t QXValidateFormCache(QXControlStruct *control, const char *form,
                                      QXTimestamp time1, QXTimestamp time2, QXTimestamp time3,
                                      QXTimestamp *formLastChanged, uint32_t *activeLinks,
                                      uint32_t *changedActiveLinks, QXNameList *changedMenus,
                                      QXTimestamp *groupsLastChanged, QXTimestamp *userLastChanged,
                                      QXNameList *changedGuides, QXStatusList *status);
QX_EXPORT int32_t QXGetListExtSchemaCandidates(QXControlStruct *control, uint32_t kind,
                                               QXCompoundSchemaList *schemas,
                                               QXStatusList *status);
QX_EXPORT int32_t QXGetMultipleExtFieldCandidates(QXControlStruct *control,
                                                  const QXCompoundSchema *form,
                                                  QXFieldMappingList *mappings,
                                                  QXFieldLimitList *limits,
                                                  QXUnsignedIntList *dataTypes,
                                                  QXStatusList *status);
QX_EXPORT int32_t QXGetMultipleCurrencyRatioSets(QXControlStruct *control,
                                                 const QXTimestampList *dates,
                                                 QXTextStringList *ratioSets,
                                                 QXStatusList *status);
QX_EXPORT int32_t QXSetImpersonatedUserOnConnections(QXControlStruct *control, const char *user,
                                                     QXStatusList *status);

QX_EXTERN_C_END

#endif
