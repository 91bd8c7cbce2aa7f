/* Server maintenance: the full-text search settings.
 *
 * QXGetFullTextInfo reads the full-text settings of the types in `types`
 * (1 to 9); the list handed to `info` (may be null) is freed with
 * FreeQXFullTextInfoList.
 *
 * QXSetFullTextInfo sets the full-text settings of `info`: type 2 takes a
 * value list, types 1 and 3 to 6 one value. */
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

QX_EXTERN_C_END

#endif
