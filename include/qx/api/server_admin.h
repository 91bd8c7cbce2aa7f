/* Server administration: statistics, the two-digit year cutoff and the
 * currency ratio of a ratio-set text.
 *
 * QXGetServerStatistics asks the server for the statistics named in
 * `statisticIds`; the list handed to `statistics` (may be null) is freed
 * with FreeQXServerInfoList.
 *
 * QXSetServerInfo sets the server options of `options`; the values of
 * password-type options are protected for the wire in a copy, the caller's
 * list is left as given.
 *
 * QXSignal sends the signals of `signals` (kind and argument) to the server.
 *
 * QXGetTwoDigitYearCutoff reads the server's two-digit year cutoff (server
 * option 182) into `cutoff`.
 *
 * QXGetCurrencyRatio finds the ratio from `fromCode` to `toCode` (3-letter
 * currency codes) in a ratio-set text of entries separated by "/", each the
 * two codes followed by the ratio as decimal text. Found, `value` becomes a
 * decimal value whose text the caller frees with FreeQXValueStruct; else it
 * stays a null value and the result is 0. */
#ifndef QX_API_SERVER_ADMIN_H
#define QX_API_SERVER_ADMIN_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

QX_EXPORT int32_t QXGetServerStatistics(QXControlStruct *control,
                                        const QXServerInfoRequestList *statisticIds,
                                        QXServerInfoList *statistics, QXStatusList *status);
QX_EXPORT int32_t QXSetServerInfo(QXControlStruct *control, const QXServerInfoList *options,
                                  QXStatusList *status);
QX_EXPORT int32_t QXSignal(QXControlStruct *control, const QXSignalList *signals,
                           QXStatusList *status);
QX_EXPORT int32_t QXGetTwoDigitYearCutoff(QXControlStruct *control, int32_t *cutoff,
                                          QXStatusList *status);
QX_EXPORT int32_t QXGetCurrencyRatio(QXControlStruct *control, const char *ratioSet,
                                     const char *fromCode, const char *toCode,
                                     QXValueStruct *value, QXStatusList *status);

QX_EXTERN_C_END

#endif
