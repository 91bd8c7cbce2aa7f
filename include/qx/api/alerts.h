/* Alerts: short notices the server sends to the clients registered for them.
 *
 * QXDecodeAlertMessage works locally: it splits one received alert message
 * (plain, or "2059", its own length as a big-endian 32-bit number and a
 * compressed block) into its parts. Every out-parameter may be null; the
 * given ones are cleared first, and each text handed out is a new text the
 * caller frees with free(), also when the call fails half way. The server
 * address is only part of version-2 messages. A message that is not a valid
 * alert message gives error 3317. */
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

QX_EXTERN_C_END

#endif
