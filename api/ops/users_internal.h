// The pieces of the user and group calls that other parts of the library
// and their tests use.
#ifndef QX_API_OPS_USERS_INTERNAL_H
#define QX_API_OPS_USERS_INTERNAL_H

#include <cstdint>

#include "session/connection_state.h"

namespace qxapi {

constexpr int32_t kMsgNoUserList = 105;
constexpr int32_t kMsgBadUserListKind = 235;
constexpr uint32_t kLastUserListKind = 3;
// The end of an impersonation is told to the server within one second.
constexpr int32_t kEndImpersonationSeconds = 1;
constexpr int32_t kEndImpersonationTimeoutError = 92;
// The server-utility calls: the local host name they send (at most 65
// characters) and the time-out code of their call.
constexpr size_t kUtilityHostMax = 65;
constexpr int32_t kUtilityTimeoutError = 92;
// The enciphered password block: 120 base64 characters and a zero byte.
constexpr size_t kUserPasswordBlock = 121;

// True when a server of `protocol` with the version numbers of `server`
// expects the password of the group list enciphered.
bool GroupPasswordEnciphered(uint32_t protocol, const QXServerProfile &server);
// The password (at most 30 bytes) enciphered under key block 1; 0 or the
// cipher's error (9015 for a longer password or an unavailable key set).
int32_t EncipherUserPassword(const char *password, char (&out)[kUserPasswordBlock]);
// Deciphers such a block in place (a buffer of at least 121 bytes); 0 or the
// cipher's error.
int32_t DecipherUserPassword(char *text);

}  // namespace qxapi

#endif
