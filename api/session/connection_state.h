// Servers, connections and server profiles of a session, the binder that ties
// a control record to a connection, and the call driver.
//
// Lock order: a session's callLock before its connectionListLock. The binder
// takes only connectionListLock and releases it around its hand-shake calls;
// termination takes callLock first.
#ifndef QX_API_SESSION_CONNECTION_STATE_H
#define QX_API_SESSION_CONNECTION_STATE_H

#include <cstdint>

#include "qxcrypto/provider.h"
#include "qxcrypto/xdr_blob.h"
#include "rpc/wire_procedures.h"
#include "session_state.h"

// Queue classes and their programs.
constexpr int kQueueAdmin = 0;
constexpr int kQueueFast = 1;
constexpr int kQueueList = 2;
constexpr uint32_t kProgramAdmin = 390600;
constexpr uint32_t kProgramFast = 390620;
constexpr uint32_t kProgramList = 390635;
constexpr uint32_t kProgramSecond = 390696;
constexpr int kProgramClassMain = 1;
constexpr int kProgramClassSecond = 2;
constexpr uint32_t kNewestVersion = 12;
constexpr uint32_t kOldestVersion = 7;
constexpr uint32_t kSecondVersion = 3;
constexpr int kListPrograms = 36;  // 390635 + j for j < 35, 390600 for j = 35

// Message numbers of the binder and the call driver.
constexpr int32_t kMsgNoUser = 149;
constexpr int32_t kMsgNoOutput = 155;
constexpr int32_t kMsgNoVersion = 90;
constexpr int32_t kMsgCallFailed = 91;
constexpr int32_t kMsgTimeout = 93;
constexpr int32_t kMsgUnknownOption = 123;
constexpr int32_t kMsgPasswordTooLong = 559;
constexpr int32_t kMsgBadProgram = 8201;
constexpr int32_t kMsgBadPort = 8202;
constexpr int32_t kMsgNoVersionKept = 8203;
constexpr int32_t kMsgKeyTwice = 9002;
constexpr int32_t kMsgRequestTooLarge = 9008;
constexpr int32_t kMsgEncryptionRequired = 9001;
constexpr int32_t kMsgNoEncryptionLibrary = 9010;

struct QXServerRecord {
  char name[65];
  int32_t port;
  uint32_t mainVersion;
  uint32_t secondVersion;
  CLIENT *mainClient;
  CLIENT *secondClient;
  uint32_t privateProgram;
  uint32_t secondProgram;
  QXServerRecord *next;
};

struct QXServerConnection {
  char user[255];
  char password[31];
  char authentication[2048];
  char server[65];
  uint32_t mainVersion;
  uint32_t secondVersion;
  int32_t cacheId;
  uint8_t encryptionOn;
  ProviderKey *key1;  // made and freed by the session-key exchange
  ProviderKey *key2;
  int32_t serverNonce;
  QXServerConnection *next;
  int32_t cachedIds[kListPrograms];  // list-queue connections only; -1 = none
  // The enciphered password of protocol 12, made once per connection.
  char wirePassword[122];
  int32_t wirePasswordCharset;  // server charset it was made for, plus one
  // The enciphered calls' payloads, sealed here and sent, then the reply
  // read here and opened in place; kept for the life of the connection.
  qx::crypto::BlobBuffer envelope;
};

struct QXServerProfile {
  char name[65];
  char serverLocale[33];
  char alertForm[255];
  uint8_t localizedServer;
  int32_t majorVersion;
  int32_t minorVersion;
  int32_t maintVersion;
  int32_t patchLevel;
  int32_t requestLimit;
  uint8_t wantsClientProps;
  int32_t twoDigitYearCutoff;  // -1 while unknown
  QXServerProfile *next;
};

struct QXUserRecord {
  char server[65];
  char impersonatedUser[255];
  int32_t cacheId;
  int32_t impersonationWord;
  QXUserRecord *next;
};

namespace qxapi {

// ---- server records (caller holds a session lock) --------------------------
QXServerRecord *FindServerRecord(QXSessionState *session, const char *serverName);
QXServerProfile *FindServerProfile(QXSessionState *session, const char *serverName);
QXUserRecord *FindUserRecord(QXSessionState *session, const char *serverName);
// The protocol version of the server of `control` from the session's admin
// and fast connections; `found` tells whether one was known.
uint32_t LookupServerVersion(QXSessionState *session, const QXControlStruct *control,
                             int programClass, bool *found);
// Fills the profile's version numbers from a server version text; returns the
// major number, or the offending value.
int32_t ParseServerVersion(const char *text, QXServerProfile *profile);

// A client of `program`/`version` on TCP `port` of the first IPv4 address of
// `host`, made with the runtime `instance`. Null on failure, with the cause
// in the instance's creation error (as the portmapper path leaves it), so
// that message 90 names it.
CLIENT *CreateTcpClient(QXRpcInstance *instance, const char *host, uint32_t program,
                        uint32_t version, int port);

// The queue class of a call: a private program moves every queue but the
// admin queue to the fast one (or all to the admin queue for 390600); the
// list queue travels on the fast queue to a server already reached there.
// `versionUnknown` is set when the server's version is not known yet.
int ChooseQueue(QXSessionState *session, const QXControlStruct *control,
                const QXServerRecord *record, int queueClass, int programClass,
                bool *versionUnknown);
// The first half of that: the queue a private program gives.
int PrivateQueue(const QXSessionState *session, const QXServerRecord *record, int queueClass);

// ---- binder -----------------------------------------------------------------
// Binds `control` to its connection on `queueClass` and fills `wire`.
// `useCallLock` false: the caller already holds the call lock.
int32_t LoadRPCControlStruct(QXControlStruct *control, int queueClass, int programClass,
                             WireControlRecord *wire, bool useCallLock, QXStatusList *status);
// The same for a caller that holds a reference to the control's session.
int32_t LoadRPCControlStruct(QXSessionState *session, QXControlStruct *control, int queueClass,
                             int programClass, WireControlRecord *wire, bool useCallLock,
                             QXStatusList *status);
inline int32_t BindConnection(QXControlStruct *control, int queueClass, int programClass,
                              WireControlRecord *wire, QXStatusList *status) {
  return LoadRPCControlStruct(control, queueClass, programClass, wire, true, status);
}
// Frees what the binder put into `wire` (the authentication bytes).
void ReleaseWireControl(WireControlRecord *wire);

// Procedure 36 (or 97 with `plain`): the options of `optionIds` into
// `values`. `addClientProps` sends the client properties to servers that
// take them.
int32_t CallServerInfo(bool addClientProps, QXControlStruct *control, QXStatusList *status,
                       const QXUnsignedIntList *optionIds, QXServerInfoList *values,
                       bool useCallLock);

// The session-key exchange of a connection with encryption on: the server's
// policy, public key and algorithms by procedure 97 (in the clear), then
// procedures 95 and 96, which agree key1 (deciphers replies) and key2
// (enciphers requests) and prove them against the key serial. Policy 2, or a
// server without procedure 97, turns encryption off. Returns 0 or 1 on
// success (1: encryption off with warnings), 2 or more on failure (the
// connection is left without keys).
int32_t ExchangeSessionKey(QXControlStruct *control, QXServerConnection *connection,
                           bool useCallLock, QXStatusList *status);
// The same with texts unconverted, run once more when the first failure is
// a failed key check (9002) or a provider error that asks for it (9003).
int32_t ExchangeSessionKeyRetry(QXControlStruct *control, QXServerConnection *connection,
                                bool useCallLock, QXStatusList *status);

// ---- call driver ------------------------------------------------------------
struct CallRequest {
  const StubInfo *stub;
  int32_t timeout;       // seconds
  int32_t timeoutError;  // 92, 93 or 94
  int queueClass;
  int programClass;
  WireControlRecord *clientProps;  // the request's control record, or null
  void *args;
};

// One call under the session's call lock; true with the decoded reply in
// *reply (the stub's reply block, valid while the caller holds the call lock
// or until the stub is called again).
bool CallServerLocked(QXControlStruct *control, const CallRequest &request, void **reply,
                      QXStatusList *status);
// The same for a caller that holds a reference to the control's session.
bool CallServerLocked(QXSessionState *session, QXControlStruct *control, const CallRequest &request,
                      void **reply, QXStatusList *status);
// The same for a caller that already holds the call lock.
bool CallServerUnlocked(QXControlStruct *control, const CallRequest &request, void **reply,
                        QXStatusList *status);
// After a successful call: the reply's cache id kept on the connection.
void StoreCacheId(QXSessionState *session, QXControlStruct *control, int queueClass);
// Destroys the session's RPC client that calls of `queueClass` to the
// server of `control` use, if any, so that the next call opens a new one.
void CloseQueueClient(QXSessionState *session, const QXControlStruct *control, int queueClass);
// Sign-off on every queue that has a cache id, then every connection, client,
// record and profile freed. 2 when a sign-off failed.
int32_t CloseAllConnections(QXSessionState *session);
// A session kept past termination only signs off the identity of `control`
// on the fast queue (nothing when its cache id is 0); 2 when that fails.
int32_t SignOffKeptSession(QXSessionState *session, const QXControlStruct *control);

}  // namespace qxapi

#endif
