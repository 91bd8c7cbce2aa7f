// Password values of entries as servers expect them: the login password
// (field 102) hashed for servers of protocol 10 and later and scrambled for
// older ones, the stored password value (field 123) enciphered into its
// 120-character block under key block 5.
#ifndef QX_API_SESSION_PASSWORD_FIELDS_H
#define QX_API_SESSION_PASSWORD_FIELDS_H

#include <cstdint>

#include "connection_state.h"

namespace qxapi {

constexpr uint32_t kLoginPasswordField = 102;
constexpr uint32_t kStoredPasswordField = 123;

// The protocol version of the server the session's current call queue
// speaks to (the newest when it has no connection yet).
uint32_t CurrentServerVersion(const QXSessionState *session);

// The password in the server's character set: 0 (into `converted` when a
// conversion took place), 154 or 559.
int32_t TranscodePassword(QXSessionState *session, const char *password, char **converted);

// A copy of `values` with the two password fields transformed for the
// control record's server; `out` stays empty when neither field is present.
// Other elements are shallow copies; free `out` with
// FreeOutgoingFieldValueList only.
int32_t EncipherPasswordFields(const QXFieldValueList *values, QXControlStruct *control,
                               QXFieldValueList *out, QXStatusList *status);
void FreeOutgoingFieldValueList(QXFieldValueList *out);

}  // namespace qxapi

#endif
