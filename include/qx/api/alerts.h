/* Alerts: short notices the server sends to the clients registered for them.
 *
 * QXDecodeAlertMessage works locally: it splits one received alert message
 * (plain, or "2059", its own length as a big-endian 32-bit number and a
 * compressed block) into its parts. Every out-parameter may be null; the
 * given ones are cleared first, and each text handed out is a new text the
 * caller frees with free(), also when the call fails half way. The server
 * address is only part of version-2 messages. A message that is not a valid
 * alert message gives error 3317.
 *
 * QXCreateAlertEvent creates an entry of the server's alert-events form:
 * `user` (required), `alertText` (not empty), `priority` and four optional
 * texts (null: a null value); the new entry's id goes to `entryId` (16
 * bytes, may be null).
 *
 * QXRegisterForAlerts registers `port` of the local host with `flags` for
 * alerts; QXDeregisterForAlerts takes the registration of `port` back.
 *
 * QXGetListAlertUser lists the users registered for alerts into `users`
 * (freed with FreeQXAccessNameList).
 *
 * QXGetAlertCount counts the alerts waiting for the caller that
 * `qualifier` (null: all) selects. */
#ifndef QX_API_ALERTS_H
#define QX_API_ALERTS_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

#define QX_MSG_BAD_ALERT_MESSAGE 3317

QX_EXPORT int32_t QXDecodeAlertMessage(QXControlStruct *control, const char *message,
                                       uint32_t messageLength, QXTimestamp *timestamp,
                                       int32_t *sourceType, int32_t *priority, char **alertText,
                                       char **sourceTag, char **serverName, char **serverAddress,
                                       char **formName, char **objectId, QXStatusList *status);

QX_EXPORT int32_t QXCreateAlertEvent(QXControlStruct *control, const char *user,
                                     const char *alertText, int32_t priority,
                                     const char *text1, const char *text2, const char *text3,
                                     const char *text4, char *entryId, QXStatusList *status);
QX_EXPORT int32_t QXRegisterForAlerts(QXControlStruct *control, uint32_t port, uint32_t flags,
                                      QXStatusList *status);
QX_EXPORT int32_t QXDeregisterForAlerts(QXControlStruct *control, uint32_t port,
                                        QXStatusList *status);
QX_EXPORT int32_t QXGetListAlertUser(QXControlStruct *control, QXAccessNameList *users,
                                     QXStatusList *status);
QX_EXPORT int32_t QXGetAlertCount(QXControlStruct *control, QXQualifierStruct *qualifier,
                                  uint32_t *count, QXStatusList *status);

QX_EXTERN_C_END

#endif
