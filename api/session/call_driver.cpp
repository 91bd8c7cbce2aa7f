// The call driver: program and client choice, time-outs, the one retry
// after a broken connection, the step-down to older protocol versions, and
// the sign-off of every connection at the end of a session.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "client_identity.h"
#include "compat/version_steps.h"
#include "connection_state.h"
#include "password_fields.h"
#include "qx/qxfree.h"
#include "qx/utl/osprim.h"
#include <openssl/crypto.h>

#include "qxcrypto/encrypt_provider.h"
#include "qxcrypto/text_cipher.h"
#include "qxcrypto/xdr_blob.h"
#include "rpc/wire_key_exchange.h"
#include "rpc/wire_server_info.h"
#include "rpc/wire_shared_records.h"

namespace qxapi {

// Resolves the host to an IPv4 address, puts the given port on it and makes a TLI client for the
// tcp transport without an open descriptor. Each failure fills the runtime's create-error record
// and returns null, so callers read `cf_stat` and `clnt_spcreateerror` the same way as after
// `qxrpc_clnt_create`.
CLIENT *CreateTcpClient(QXRpcInstance *instance, const char *host, uint32_t program,
                        uint32_t version, int port) {
  // Clears the create-error record and writes the cause into both `cf_stat` and `re_status`, with
  // `error` as the errno; the lambda always returns null.
  auto failed = [&](clnt_stat cause, int error) -> CLIENT * {
    QXRpcCreateError *created = qxrpc_rpc_createerr(instance);
    std::memset(created, 0, sizeof *created);
    created->cf_stat = cause;
    created->cf_error.re_status = cause;
    created->cf_error.re_errno = error;
    return nullptr;
  };
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr)
    return failed(RPC_UNKNOWNHOST, 0);
  sockaddr_in address{};
  // Only the first address that `getaddrinfo` returns is used; its family is set again and the
  // caller's port replaces any port in it.
  std::memcpy(&address, found->ai_addr, sizeof address);
  freeaddrinfo(found);
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));

  auto *bind = static_cast<struct t_bind *>(
      qxrpc_t_alloc(instance, -1, QXRPC_T_BIND, QXRPC_T_ADDR));
  // Allocation failure is reported as a system error with `ENOMEM`, before any transport is looked
  // up.
  if (bind == nullptr) return failed(RPC_SYSTEMERROR, ENOMEM);
  netconfig *transport = qxrpc_getnetconfigent(instance, "tcp");
  CLIENT *client = nullptr;
  if (transport == nullptr) {
    // The result is not returned here, so the bind buffer below is still freed and `client` stays
    // null.
    failed(RPC_UNKNOWNPROTO, 0);
  } else {
    std::memcpy(bind->addr.buf, &address, sizeof address);
    bind->addr.len = sizeof address;
    client = qxrpc_clnt_tli_create(instance, -1, transport, &bind->addr, program,
                                   version, 0, 0);
    qxrpc_freenetconfigent(instance, transport);
  }
  qxrpc_t_free(instance, bind, QXRPC_T_BIND);
  return client;
}

// Maps a queue class to the queue of a private program. The session's private program wins unless
// the admin queue was asked for; the server record's comes next, and there the admin queue is
// kept. For example, session private program `kProgramAdmin` with class `kQueueList` gives
// `kQueueAdmin`; any other session private program gives `kQueueFast`. With no private program the
// class comes back unchanged.
int PrivateQueue(const QXSessionState *session, const QXServerRecord *record, int queueClass) {
  if (session->privateProgram != 0 && queueClass != kQueueAdmin)
    return session->privateProgram == kProgramAdmin ? kQueueAdmin : kQueueFast;
  if (record != nullptr && record->privateProgram != 0)
    return queueClass == kQueueAdmin || record->privateProgram == kProgramAdmin ? kQueueAdmin
                                                                              : kQueueFast;
  return queueClass;
}

// Private programs and any queue other than the list queue keep the queue that `PrivateQueue`
// gives. A list-queue call moves to the fast queue once the server's version is known to be at
// least `kOldestVersion`, or when it is for the second program class. An unknown version keeps the
// list queue and sets `*versionUnknown` when the caller passed a flag.
int ChooseQueue(QXSessionState *session, const QXControlStruct *control,
                const QXServerRecord *record, int queueClass, int programClass,
                bool *versionUnknown) {
  bool privateProgram =
      session->privateProgram != 0 || (record != nullptr && record->privateProgram != 0);
  int queue = PrivateQueue(session, record, queueClass);
  if (privateProgram || queue != kQueueList) return queue;
  bool found = false;
  uint32_t version = LookupServerVersion(session, control, programClass, &found);
  if (found) return version >= kOldestVersion || programClass == kProgramClassSecond ? kQueueFast
                                                                                      : kQueueList;
  if (versionUnknown != nullptr) *versionUnknown = true;
  return kQueueList;
}

namespace {

// Sign-off calls wait one second; `kSignOffTimeoutError` is the message number given as the
// request's time-out error.
constexpr int32_t kSignOffSeconds = 1;
constexpr int32_t kSignOffTimeoutError = 92;

// Appends an error-level status and returns `AppendStatus`'s result as an `int32_t`; `appended`
// defaults to an empty text.
int32_t Fail(QXStatusList *status, int32_t number, const std::string &appended = "") {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, appended.c_str()));
}

// The runtime's error texts start with ": "; the message keeps what follows.
std::string RuntimeText(const char *text) {
  if (text == nullptr) return "";
  // A text of two characters or fewer yields an empty string; `": host unknown"` yields `"host
  // unknown"`.
  return std::strlen(text) > 2 ? std::string(text + 2) : std::string();
}

// Used with 255 to bound the server name and runtime text put into a message.
std::string Cut(std::string text, size_t size) {
  if (text.size() > size) text.resize(size);
  return text;
}

// Returns a reference, so callers create or destroy the client in the record's own slot.
CLIENT *&ClientSlot(QXServerRecord *record, int programClass) {
  return programClass == kProgramClassSecond ? record->secondClient : record->mainClient;
}

// Setting the slot to null makes the next `CallServer` create a new client.
void DestroyClient(CLIENT *&client) {
  if (client != nullptr) {
    CLNT_DESTROY(client);
    client = nullptr;
  }
}

// The checks run in order: the second program class, the list program set by
// `SignOffListPrograms`, the admin queue, the session's private program, the record's private
// program, and last the plain list or fast program for the queue.
uint32_t ChooseProgram(QXSessionState *session, const QXServerRecord *record, int queue,
                       int programClass) {
  if (programClass == kProgramClassSecond)
    return record->secondProgram != 0 ? record->secondProgram : kProgramSecond;
  // A list-queue call to one of the list programs (set around the call).
  if (session->listProgramActive) return session->listProgram;
  if (queue == kQueueAdmin) return kProgramAdmin;
  if (session->usePrivateProgram != 0 || session->privateProgram != 0)
    return session->privateProgram;
  if (record->privateProgram != 0) return record->privateProgram;
  return queue == kQueueList ? kProgramList : kProgramFast;
}

// Frees the texts that a reply's control record holds; its numbers stay.
void ReleaseReplyControl(const StubInfo *stub, void *reply) {
  // Stubs without a control record give null and nothing is freed.
  WireControlRecord *control = ReplyControl(stub, reply);
  if (control == nullptr) return;
  WireControlCodec codec = WireControlCodecFor(stub->version);
  if (codec == nullptr) return;
  // The numbers a caller reads after the call: the cache id, the operation
  // time and the chunking words of a transfer in chunks.
  WireControlRecord kept{};
  kept.cacheId = control->cacheId;
  kept.operationTime = control->operationTime;
  kept.controlFlags4 = control->controlFlags4;
  kept.controlLong2 = control->controlLong2;
  kept.controlByte = control->controlByte;
  // After the free the whole record is overwritten with `kept`, so only the five numbers above
  // survive and every other field, text pointers included, is zeroed.
  qxrpc_xdr_free(nullptr, reinterpret_cast<xdrproc_t>(codec), control);
  *control = kept;
}

// Flags travel by value down the recursive calls of one request. `noRetry` makes the next broken
// connection a reported failure, `keyRenewed` allows only one key exchange, and
// `encryptionSwitched` allows only one change of the encryption setting.
struct CallFlags {
  bool noRetry = false;
  bool keyRenewed = false;
  bool encryptionSwitched = false;
};

// Declared here because `StepDown` and `CallServer` call each other.
bool CallServer(QXSessionState *session, QXControlStruct *control, const CallRequest &request,
                CallFlags flags, void **reply, QXStatusList *status);

// Steps the main programs' protocol version down by one and calls again,
// with the request as the version steps left it: `converted` is the stub
// the call was last made with, and the steps of the lower version go on
// from there.
bool StepDown(QXSessionState *session, QXControlStruct *control, const CallRequest &request,
              const StubInfo *converted, QXServerRecord *record, int queue, uint32_t program,
              const std::string &errorText, bool versionMismatch, void **reply,
              QXStatusList *status) {
  QXServerConnection *connection = session->currentConnection[queue];
  // On a failed step-down the versions go back to the newest, so the next request starts again
  // from the top rather than from the lowered version.
  auto reset = [&]() {
    if (request.programClass == kProgramClassSecond) {
      record->secondVersion = kSecondVersion;
      if (connection != nullptr) connection->secondVersion = kSecondVersion;
    } else {
      record->mainVersion = kNewestVersion;
      if (connection != nullptr) connection->mainVersion = kNewestVersion;
    }
  };
  // The second program class has one version, and the main programs go no lower than
  // `kOldestVersion`; either way the call ends with a message.
  if (request.programClass == kProgramClassSecond || record->mainVersion <= kOldestVersion) {
    if (session->keepSessionOnTermination && versionMismatch &&
        request.programClass != kProgramClassSecond) {
      Fail(status, kMsgNoVersionKept, record->name);
    } else {
      char suffix[32] = "";
      // The program number is added except for the admin program, giving for example `"name
      // (program) : text"`, cut to 255 characters.
      if (program != kProgramAdmin) std::snprintf(suffix, sizeof suffix, " (%lu)", (unsigned long)program);
      Fail(status, kMsgNoVersion,
           Cut(std::string(record->name) + suffix + " : " + errorText, 255));
    }
    reset();
    return false;
  }
  // The connection mirrors the record's lowered version so later calls on it use the same one.
  --record->mainVersion;
  if (connection != nullptr) connection->mainVersion = record->mainVersion;
  // The new attempt starts with default flags, so the lower version again gets its own
  // broken-connection retry, key exchange and encryption change.
  CallFlags again;
  again.keyRenewed = false;
  CallRequest retry = request;
  if (request.programClass == kProgramClassMain) retry.stub = converted;
  // This call may step down again, one version per level; each level that fails calls `reset`.
  bool done = CallServer(session, control, retry, again, reply, status);
  if (!done) reset();
  return done;
}

bool CallServer(QXSessionState *session, QXControlStruct *control, const CallRequest &request,
                CallFlags flags, void **reply, QXStatusList *status) {
  *reply = nullptr;
  // Selects the session's RPC instance for the runtime calls that follow.
  SelectRpcInstance(session->rpcInstance);
  // Both flags are set by `ClntCall` or `EncipheredCall` during this call and read after it, so
  // they are cleared first.
  session->requestTooLarge = 0;
  session->encipherError = 0;
  QXServerRecord *record = FindServerRecord(session, control->server);
  if (record == nullptr) {
    Fail(status, kMsgNoMemory);
    return false;
  }
  int queue = ChooseQueue(session, control, record, request.queueClass, request.programClass,
                          nullptr);
  // `ClntCall` reads `callQueue` to find the connection whose encryption and keys apply.
  session->callQueue = queue;
  uint32_t program = ChooseProgram(session, record, queue, request.programClass);
  uint32_t version = request.programClass == kProgramClassSecond ? record->secondVersion
                                                                  : record->mainVersion;

  CLIENT *&slot = ClientSlot(record, request.programClass);
  if (slot == nullptr) {
    // A new client has no time-out set yet; zero forces the `CLSET_TIMEOUT` below unless the
    // request's time-out is zero too.
    session->lastTimeoutSet = 0;
    // The session's port overrides the record's; with neither, `qxrpc_clnt_create` is used with
    // the session's transport.
    int port = session->tcpPort != 0 ? session->tcpPort : record->port;
    slot = port != 0 ? CreateTcpClient(session->rpcInstance, record->name, program, version, port)
                     : qxrpc_clnt_create(session->rpcInstance, record->name, program, version,
                                         session->transport);
  }
  if (slot == nullptr) {
    clnt_stat created = qxrpc_rpc_createerr(session->rpcInstance)->cf_stat;
    std::string text = RuntimeText(qxrpc_clnt_spcreateerror(session->rpcInstance, ""));
    // A missing or mismatched program or version, or an unregistered program outside the admin
    // queue, steps the version down with the caller's stub; any other create error ends the call.
    if (created == RPC_PROGUNAVAIL || created == RPC_PROGVERSMISMATCH ||
        (created == RPC_PROGNOTREGISTERED && queue != kQueueAdmin))
      return StepDown(session, control, request, request.stub, record, queue, program, text,
                      created == RPC_PROGVERSMISMATCH, reply, status);
    Fail(status, kMsgNoVersion, Cut(std::string(record->name) + " : " + text, 255));
    return false;
  }

  // The stub of the server's version: the version steps walk the request
  // down to it, or refuse the call before anything is sent.
  const StubInfo *stub = request.stub;
  // When the stub is newer than the server's main version, `StepRequestDown` rewrites the stub and
  // arguments for that version; a non-zero result is the message number of a refused call.
  if (request.programClass == kProgramClassMain && stub->version > version) {
    int32_t refused = qx::compat::StepRequestDown(session, control, &stub, request.args, version);
    if (refused != 0) {
      Fail(status, refused);
      return false;
    }
  }
  // Unless the stub is flagged as having no control record, the arguments begin with one, so they
  // are used as that record.
  WireControlRecord *requestControl = (stub->flags & StubNoControl) != 0
                                          ? nullptr
                                          : static_cast<WireControlRecord *>(request.args);
  session->wire.protocolVersion = version;

  // The time-out is set on the client only when it differs from the last one set; the control
  // record also carries it to the server.
  if (request.timeout != session->lastTimeoutSet) {
    timeval wait{request.timeout, 0};
    CLNT_CONTROL(slot, CLSET_TIMEOUT, reinterpret_cast<char *>(&wait));
    session->lastTimeoutSet = request.timeout;
  }
  if (requestControl != nullptr) requestControl->controlWord4 = static_cast<uint32_t>(request.timeout);

  CLIENT *client = slot;
  if ((stub->flags & StubPseudo) != 0) {
    // The emulation of a procedure the server lacks: answered here.
    *reply = qx::compat::EmulateGetListSchemaWithAlias(session, control, stub, request.args);
    if (*reply != nullptr) return true;
    Fail(status, kMsgNoMemory);
    return false;
  }
  *reply = CallStub(stub, request.args, client);
  // On success the reply's control texts are freed here and its numbers kept for the caller.
  if (*reply != nullptr) {
    ReleaseReplyControl(stub, *reply);
    return true;
  }

  // Set by `ClntCall` when the encoded request is larger than the server profile allows; the call
  // is not retried.
  if (session->requestTooLarge) {
    Fail(status, kMsgRequestTooLarge);
    return false;
  }
  // A sealing error is a message number; it is reported once and cleared.
  if (session->encipherError != 0) {
    Fail(status, session->encipherError);
    session->encipherError = 0;
    return false;
  }
  // With the slot cleared during the call there is no client to ask for an error; a time-out is
  // reported only when no other status was added.
  if (slot == nullptr) {
    if (status->numItems == 0) Fail(status, kMsgTimeout);
    return false;
  }
  rpc_err error{};
  CLNT_GETERR(client, &error);
  QXServerConnection *connection = session->currentConnection[queue];
  // An undecipherable reply or rejected credentials leads to one key exchange and one new call. A
  // second such failure in the same chain, or one with no current connection, drops the client
  // instead.
  if (session->replyUndecipherable ||
      (error.re_status == RPC_AUTHERROR && error.re_why == AUTH_REJECTEDCRED)) {
    session->replyUndecipherable = 0;
    int32_t decipherError = session->decipherError;
    session->decipherError = 0;
    if (flags.keyRenewed || connection == nullptr) {
      DestroyClient(slot);
      Fail(status, kMsgKeyTwice);
      if (decipherError != 0) Fail(status, decipherError);
      return false;
    }
    // The exchange may rebuild the session's wire password; the request
    // keeps the text it was built with.
    char *saved = requestControl != nullptr ? requestControl->password : nullptr;
    char *password = saved != nullptr ? strdup(saved) : nullptr;
    bool done = false;
    // A result up to and including a warning counts as a successful exchange.
    if (ExchangeSessionKeyRetry(control, connection, false, status) <= QX_RETURN_WARNING) {
      if (password != nullptr) requestControl->password = password;
      CallFlags again = flags;
      again.keyRenewed = true;
      done = CallServer(session, control, request, again, reply, status);
      // The caller's pointer is put back so its record owns its own text again; the copy is freed
      // below either way.
      if (password != nullptr) requestControl->password = saved;
    }
    std::free(password);
    return done;
  }
  // Bad credentials turn encryption off; a too-weak one turns it on when the provider library is
  // bound, otherwise two messages end the call. The new call gets no broken-connection retry.
  if (error.re_status == RPC_AUTHERROR &&
      (error.re_why == AUTH_BADCRED || error.re_why == AUTH_TOOWEAK)) {
    if (flags.encryptionSwitched) {
      DestroyClient(slot);
      Fail(status, kMsgKeyTwice);
      return false;
    }
    if (error.re_why == AUTH_BADCRED) {
      if (connection != nullptr) connection->encryptionOn = 0;
    } else if (qx::crypto::EncryptProviderBoundFromLibrary()) {
      if (connection != nullptr) connection->encryptionOn = 1;
    } else {
      Fail(status, kMsgEncryptionRequired);
      Fail(status, kMsgNoEncryptionLibrary);
      return false;
    }
    CallFlags again = flags;
    again.noRetry = true;
    again.encryptionSwitched = true;
    return CallServer(session, control, request, again, reply, status);
  }
  std::string callText = RuntimeText(qxrpc_clnt_sperror(session->rpcInstance, client, ""));
  if (flags.noRetry) {
    Fail(status, kMsgCallFailed, callText);
    DestroyClient(slot);
    return false;
  }
  // The client is destroyed, so any retry or step-down below opens a new connection.
  DestroyClient(slot);
  // A time-out is reported with the request's own message number and the server name, and is not
  // retried.
  if (error.re_status == RPC_TIMEDOUT) {
    Fail(status, request.timeoutError, record->name);
    return false;
  }
  if (error.re_status == RPC_PROGVERSMISMATCH || error.re_status == RPC_PROGUNAVAIL) {
    // This combination of main version and procedure is reported as a failed call rather than
    // stepped down.
    if (request.programClass == kProgramClassMain && record->mainVersion == 8 &&
        request.stub->procedure == 97) {
      Fail(status, kMsgCallFailed);
      return false;
    }
    return StepDown(session, control, request, stub, record, queue, program, callText,
                    error.re_status == RPC_PROGVERSMISMATCH, reply, status);
  }
  // Once the caller has asked for the close, a broken connection ends the call with no retry and
  // no message.
  if (__atomic_load_n(&session->closedByCaller, __ATOMIC_ACQUIRE) != 0) return false;
  // One retry after a broken connection; `noRetry` makes a second break a reported failure.
  CallFlags again = flags;
  again.noRetry = true;
  return CallServer(session, control, request, again, reply, status);
}

// Servers that take client properties get the identity, the native
// authentication text and the impersonated user with the request, whether
// or not the caller holds the call lock.
bool CallWithProps(QXSessionState *session, QXControlStruct *control, const CallRequest &request,
                   void **reply, QXStatusList *status) {
  // Client properties go only with a request that has them and to a server whose profile asks for
  // them.
  bool withProps = false;
  if (request.clientProps != nullptr) {
    const QXServerProfile *profile = FindServerProfile(session, control->server);
    withProps = profile != nullptr && profile->wantsClientProps == 1;
  }
  // A failed `AddClientProps` skips the call; the properties are still freed below.
  bool done = !withProps ||
              AddClientProps(session, request.clientProps, control, status) == QX_RETURN_OK;
  if (done) {
    // The wire-context scope is held for the whole call, including every retry and step-down
    // inside it.
    WireContextScope scope(&session->wire);
    done = CallServer(session, control, request, CallFlags{}, reply, status);
  }
  if (withProps) FreeClientProps(request.clientProps);
  return done;
}

}  // namespace

// Takes no lock; `SignOff` calls through here because its callers already hold `callLock`. An
// unknown session id returns false with no status added.
bool CallServerUnlocked(QXControlStruct *control, const CallRequest &request, void **reply,
                        QXStatusList *status) {
  *reply = nullptr;
  qxapi::SessionRef session = FindSession(control->sessionId);
  if (session == nullptr) return false;
  return CallWithProps(session, control, request, reply, status);
}

bool CallServerLocked(QXControlStruct *control, const CallRequest &request, void **reply,
                      QXStatusList *status) {
  *reply = nullptr;
  qxapi::SessionRef session = FindSession(control->sessionId);
  if (session == nullptr) return false;
  return CallServerLocked(session, control, request, reply, status);
}

bool CallServerLocked(QXSessionState *session, QXControlStruct *control, const CallRequest &request,
                      void **reply, QXStatusList *status) {
  *reply = nullptr;
  osmutexlock(&session->callLock);
  // Clears any close request left from an earlier call, so only a close during this call stops its
  // retry.
  __atomic_store_n(&session->closedByCaller, 0, __ATOMIC_RELEASE);
  bool done = CallWithProps(session, control, request, reply, status);
  osmutexunlock(&session->callLock);
  return done;
}

// Stores the cache id from a reply on the connection it belongs to. Kept sessions are skipped, and
// the last record with a matching name is used.
void StoreCacheId(QXSessionState *session, QXControlStruct *control, int queueClass) {
  if (session->keepSessionOnTermination) return;
  QXServerRecord *record = nullptr;
  for (QXServerRecord *r = session->serverRecords; r != nullptr; r = r->next)
    if (std::strcmp(r->name, control->server) == 0) record = r;
  int queue = PrivateQueue(session, record, queueClass);
  auto same = [&](const QXServerConnection *c, bool withAuth) {
    return std::strcmp(c->user, control->user) == 0 &&
           std::strcmp(c->password, control->password) == 0 &&
           std::strcmp(c->server, control->server) == 0 &&
           (!withAuth || std::strcmp(c->authentication, control->authentication) == 0);
  };
  QXServerConnection *connection = session->currentConnection[queue];
  // The current connection is checked without the authentication text; otherwise the queue's list
  // is searched for one where the authentication text matches as well.
  if (connection == nullptr || !same(connection, false)) {
    connection = nullptr;
    for (QXServerConnection *c = session->connections[queue]; c != nullptr; c = c->next)
      if (same(c, true)) {
        connection = c;
        break;
      }
  }
  if (connection == nullptr) return;
  connection->cacheId = control->cacheId;
  QXUserRecord *user = FindUserRecord(session, control->server);
  if (user != nullptr && user->impersonatedUser[0] != '\0') user->cacheId = control->cacheId;
  // A list-queue id goes into the last slot, which `SignOffListPrograms` signs off on the admin
  // program.
  if (queue == kQueueList) connection->cachedIds[kListPrograms - 1] = control->cacheId;
}

namespace {

// The key bytes and then the key record are wiped before they are freed, and the pointer is set to
// null.
void FreeKey(ProviderKey *&key) {
  if (key != nullptr) {
    if (key->keyBytes != nullptr) {
      OPENSSL_cleanse(key->keyBytes, key->keyLength);
      std::free(key->keyBytes);
    }
    OPENSSL_cleanse(key, sizeof *key);
    std::free(key);
    key = nullptr;
  }
}

// Procedure 47 with the connection's identity and client properties; the
// reply's status list is dropped. The caller's control record is never
// touched: the call runs on a scratch record.
bool SignOff(QXSessionState *session, const QXServerConnection *connection, int queue,
             int32_t cacheId) {
  // Zeroed, so every field not copied below starts empty.
  auto *scratch = static_cast<QXControlStruct *>(std::calloc(1, sizeof(QXControlStruct)));
  if (scratch == nullptr) return false;
  scratch->sessionId = session->number;
  scratch->cacheId = cacheId;
  std::memcpy(scratch->user, connection->user, sizeof scratch->user);
  std::memcpy(scratch->password, connection->password, sizeof scratch->password);
  std::memcpy(scratch->authentication, connection->authentication,
              sizeof scratch->authentication);
  std::memcpy(scratch->server, connection->server, sizeof scratch->server);
  // The texts the session's calls carry, so that the server reads the user
  // name in the same character set as before.
  CopyCallerTexts(*scratch, session->lastCallTexts);

  QXStatusList status{};
  SetImpersonatedUserArgs args{};
  bool done = false;
  // Any result below `QX_RETURN_ERROR`, a warning included, lets the sign-off go ahead.
  if (LoadRPCControlStruct(scratch, queue, kProgramClassMain, &args.control, false, &status) <
      QX_RETURN_ERROR) {
    std::memcpy(args.user, connection->user, sizeof args.user);
    args.cacheId = cacheId;
    args.control.cacheId = cacheId;
    // The stub of procedure 47 at the newest version; `CallServer` steps the request down to the
    // server's version.
    CallRequest request{FindStub(47, kNewestVersion), kSignOffSeconds, kSignOffTimeoutError,
                        queue, kProgramClassMain, &args.control, &args};
    void *reply = nullptr;
    done = CallServerUnlocked(scratch, request, &reply, &status);
    // Only the status list inside the reply is freed.
    if (done) FreeQXStatusList(&static_cast<StatusResult *>(reply)->status, 0);
  }
  // Runs whether or not the call was made, and the scratch record is wiped because it holds the
  // password.
  ReleaseWireControl(&args.control);
  FreeQXStatusList(&status, 0);
  OPENSSL_cleanse(scratch, sizeof *scratch);
  std::free(scratch);
  return done;
}

// A list-queue connection holds one cache id per list program: each id in
// use is signed off on its own program. The client is made anew for each
// program, since a client speaks to one program only.
bool SignOffListPrograms(QXSessionState *session, const QXServerConnection *connection) {
  bool done = true;
  QXServerRecord *record = FindServerRecord(session, connection->server);
  // While this is set, `ChooseProgram` sends every main-program call to `listProgram`.
  session->listProgramActive = 1;
  for (int j = 0; j < kListPrograms; ++j) {
    int32_t id = connection->cachedIds[j];
    // Ids 0 and -1 are skipped as not in use.
    if (id == -1 || id == 0) continue;
    // The last slot signs off on the admin program and slot `j` on `kProgramList + j`; with `j ==
    // 0` that is `kProgramList`.
    session->listProgram = j == kListPrograms - 1 ? kProgramAdmin : kProgramList + j;
    if (record != nullptr) DestroyClient(record->mainClient);
    if (!SignOff(session, connection, kQueueList, id)) done = false;
  }
  session->listProgramActive = 0;
  session->listProgram = 0;
  // The client of the last list program is dropped, so later calls do not reuse it.
  if (record != nullptr) DestroyClient(record->mainClient);
  return done;
}

}  // namespace

int32_t SignOffKeptSession(QXSessionState *session, const QXControlStruct *control) {
  // With no cache id there is nothing to sign off, and the call reports success.
  if (control->cacheId == 0) return QX_RETURN_OK;
  // A temporary connection carrying only the control record's identity, wiped and freed after the
  // fast-queue sign-off.
  auto *identity = static_cast<QXServerConnection *>(std::calloc(1, sizeof(QXServerConnection)));
  if (identity == nullptr) return QX_RETURN_ERROR;
  std::memcpy(identity->user, control->user, sizeof identity->user);
  std::memcpy(identity->password, control->password, sizeof identity->password);
  std::memcpy(identity->authentication, control->authentication, sizeof identity->authentication);
  std::memcpy(identity->server, control->server, sizeof identity->server);
  SelectRpcInstance(session->rpcInstance);
  osmutexlock(&session->callLock);
  bool done = SignOff(session, identity, kQueueFast, control->cacheId);
  osmutexunlock(&session->callLock);
  OPENSSL_cleanse(identity, sizeof *identity);
  std::free(identity);
  return done ? QX_RETURN_OK : QX_RETURN_ERROR;
}

int32_t CloseAllConnections(QXSessionState *session) {
  SelectRpcInstance(session->rpcInstance);
  // `callLock` is taken before `connectionListLock` and released after it.
  osmutexlock(&session->callLock);
  osmutexlock(&session->connectionListLock);
  int32_t result = QX_RETURN_OK;
  // Walks the queues from `kQueueAdmin` through `kQueueList` as consecutive numbers.
  for (int queue = kQueueAdmin; queue <= kQueueList; ++queue) {
    while (QXServerConnection *connection = session->connections[queue]) {
      // Each sign-off runs on the connection being closed, so `ClntCall` uses its encryption state
      // and keys.
      session->currentConnection[queue] = connection;
      // A failed sign-off does not stop the closing of the rest.
      if (queue == kQueueList) {
        if (!SignOffListPrograms(session, connection)) result = QX_RETURN_ERROR;
      } else if (connection->cacheId != 0 && !SignOff(session, connection, queue, connection->cacheId)) {
        result = QX_RETURN_ERROR;
      }
      // The connection is unlinked only after its sign-off, and its keys, envelope and both
      // passwords are wiped before it is freed.
      session->connections[queue] = connection->next;
      FreeKey(connection->key1);
      FreeKey(connection->key2);
      qx::crypto::ReleaseBlobBuffer(&connection->envelope);
      OPENSSL_cleanse(connection->password, sizeof connection->password);
      OPENSSL_cleanse(connection->wirePassword, sizeof connection->wirePassword);
      std::free(connection);
    }
    session->currentConnection[queue] = nullptr;
  }
  // Records go only after every sign-off, since sign-offs still need their clients.
  while (QXServerRecord *record = session->serverRecords) {
    session->serverRecords = record->next;
    DestroyClient(record->mainClient);
    DestroyClient(record->secondClient);
    std::free(record);
  }
  // These pointed into lists freed above, so they are set to null.
  session->lastServerRecord = nullptr;
  while (QXServerProfile *profile = session->serverProfiles) {
    session->serverProfiles = profile->next;
    std::free(profile);
  }
  session->lastServerProfile = nullptr;
  while (QXUserRecord *user = session->userRecords) {
    session->userRecords = user->next;
    std::free(user);
  }
  // The session's wire password is wiped over its text length and freed.
  if (session->wirePassword != nullptr) {
    OPENSSL_cleanse(session->wirePassword, std::strlen(session->wirePassword));
    std::free(session->wirePassword);
    session->wirePassword = nullptr;
  }
  osmutexunlock(&session->connectionListLock);
  osmutexunlock(&session->callLock);
  return result;
}

// The enciphered call: the request encoded and enciphered under the request
// key, sent as procedure OR 0x8000 in the envelope with the key serial, and
// the reply deciphered under the reply key and decoded. Nothing goes out in
// the clear when enciphering fails; a reply that cannot be deciphered or
// decoded is a failed call that asks for a new key.
// The largest envelope buffer a connection keeps between calls.
constexpr size_t kKeptEnvelopeLimit = 16u << 20;

// Returns 0 on success, 1 when the RPC itself failed, and 2 for a local sealing or opening error,
// whose cause is left in the session for `CallServer` to report.
int EncipheredCall(QXSessionState *session, QXServerConnection *connection, CLIENT *client,
                   uint32_t procedure, xdrproc_t argCodec, void *args, xdrproc_t replyCodec,
                   void *reply) {
  // The request is sealed in the connection's kept buffer and the reply read
  // into it and opened there: no new buffer per call.
  EncryptedCallArgs request{};
  int32_t error = qx::crypto::SealXDRBlob(nullptr, &session->providerData, connection->key2,
                                          argCodec, args, &connection->envelope,
                                          &request.payload.count);
  if (error != 0) {
    session->encipherError = error;
    return 2;
  }
  request.payload.bytes = connection->envelope.bytes;
  request.keySerial = connection->serverNonce;
  KeptEncryptedCallResult result{&connection->envelope, 0, 0};
  clnt_stat sent;
  {
    // The envelope is sent as raw bytes, so the wire context's conversions are switched off just
    // for this call.
    WireSwitchScope raw(&QXWireContext::rawBytes, true);
    timeval wait{kStubCallSeconds, 0};
    sent = CLNT_CALL(client, procedure | kEncipheredProcedureBit,
                     reinterpret_cast<xdrproc_t>(xdr_EncryptedCallArgs_v8),
                     reinterpret_cast<caddr_t>(&request),
                     reinterpret_cast<xdrproc_t>(xdr_KeptEncryptedCallResult_v8),
                     reinterpret_cast<caddr_t>(&result), wait);
  }
  // The reply is opened under `key1` and the request was sealed under `key2`.
  if (sent == RPC_SUCCESS)
    error = qx::crypto::OpenXDRBlob(nullptr, &session->providerData, connection->key1, replyCodec,
                                    connection->envelope.bytes, result.count, reply);
  // A buffer grown by an exceptionally large call is not kept.
  if (connection->envelope.capacity > kKeptEnvelopeLimit)
    qx::crypto::ReleaseBlobBuffer(&connection->envelope);
  if (sent != RPC_SUCCESS) return 1;
  if (error != 0) {
    session->replyUndecipherable = 1;
    session->decipherError = error;
    return 2;
  }
  return 0;
}

}  // namespace qxapi

// The call of every stub that is not part of the key exchange: the request
// size guard, then the plain or the enciphered call.
int ClntCall(CLIENT *client, uint32_t procedure, xdrproc_t argCodec, void *args,
             xdrproc_t replyCodec, void *reply) {
  // No current session gives 2, a local failure.
  QXSessionState *session = qxapi::CurrentSession();
  if (session == nullptr) return 2;
  const QXServerProfile *profile = session->lastServerProfile;
  // With a positive request limit the encoded size of the arguments is measured first; a larger
  // request is never sent, and `CallServer` reports it.
  if (profile != nullptr && profile->requestLimit > 0) {
    uint32_t size = qxrpc_xdr_sizeof(session->rpcInstance, argCodec, args);
    if (size > static_cast<uint32_t>(profile->requestLimit)) {
      session->requestTooLarge = 1;
      return 2;
    }
  }
  const QXServerRecord *record = session->lastServerRecord;
  // Only queues 0 to 2 index `currentConnection`; any other value sends the request in the clear.
  QXServerConnection *connection =
      session->callQueue >= 0 && session->callQueue <= 2
          ? session->currentConnection[session->callQueue]
          : nullptr;
  // Encryption applies on a connection that has it on, when the main version is above 9, or above
  // 7 with the provider bound from the library; version 8 without the library goes in the clear.
  if (connection != nullptr && connection->encryptionOn && record != nullptr &&
      (record->mainVersion > 9 ||
       (record->mainVersion > 7 && qx::crypto::EncryptProviderBoundFromLibrary()))) {
    // Without both keys the reply is treated as undecipherable, so `CallServer` runs a key
    // exchange and calls again.
    if (connection->key1 == nullptr || connection->key1->keyBytes == nullptr ||
        connection->key2 == nullptr) {
      session->replyUndecipherable = 1;
      return 2;
    }
    return qxapi::EncipheredCall(session, connection, client, procedure, argCodec, args,
                                 replyCodec, reply);
  }
  // The plain call gives 0 on success and 1 on any RPC failure.
  timeval wait{kStubCallSeconds, 0};
  return CLNT_CALL(client, procedure, argCodec, static_cast<caddr_t>(args), replyCodec,
                   static_cast<caddr_t>(reply), wait) == RPC_SUCCESS
             ? 0
             : 1;
}
