// The client identity and the client properties sent to servers that take
// them.
//
// The identity is a 30-character text: a two-character prefix, twelve digits
// from the host's official name, then the time, the process clock and a
// process-wide counter in 6-bit letters. It is kept, enciphered under the key
// set's identity key text, in the registry value "apiSourceID" together with
// the name of the host it was made for; a value made for another host is
// replaced by a new identity.
#ifndef QX_API_SESSION_CLIENT_IDENTITY_H
#define QX_API_SESSION_CLIENT_IDENTITY_H

#include <cstdint>

#include "connection_state.h"

namespace qxapi {

constexpr int kClientIdLength = 30;
constexpr int kMsgNativeAuthFailed = 8762;

// The identity of `prefix` (null: "ID") from the given host name, seconds,
// clock value and counter into `out` (31 bytes).
void FormatClientId(const char *prefix, const char *hostName, uint32_t seconds, uint32_t clock,
                    uint32_t counter, char *out);
// A new identity for this host now; false when the host's name cannot be
// resolved.
bool MakeClientId(const char *prefix, char *out);

// Sets the session's identity from "apiSourceID", making and storing a new
// one when the value is missing, unreadable or made for another host.
void LoadApiSourceId(QXSessionState *session);
// Writes "apiSourceID" (texts of 512 characters or more are refused).
bool StoreApiSourceId(QXSessionState *session, const char *text);

// Sets the session's client host, unless set: this host's dotted address.
void MakeClientHost(QXSessionState *session, const QXControlStruct *control);

// Adds the client properties to the request's control record: the identity
// (2), the caller's native authentication text (0) and the impersonated
// user (1). 0, or 2 with the error in `status`.
int32_t AddClientProps(QXSessionState *session, WireControlRecord *wire,
                       const QXControlStruct *control, QXStatusList *status);
// Frees what AddClientProps put into the control record.
void FreeClientProps(WireControlRecord *wire);

}  // namespace qxapi

#endif
