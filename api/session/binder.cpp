// The binder: ties a control record to the connection of its identity on a
// queue class, runs the hand-shakes of a new connection (encryption policy,
// first-contact server information), settles the character sets and fills
// the request's control record. Also the server-information calls.
#include <openssl/crypto.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "client_identity.h"
#include "connection_state.h"
#include "ops/validate.h"
#include "password_fields.h"
#include "qx/api/server.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"
#include "qx/utl/osprim.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "qxwin/profile.h"
#include "qxcrypto/encrypt_provider.h"
#include "rpc/wire_key_exchange.h"
#include "rpc/wire_server_info.h"
#include "rpc/wire_shared_records.h"

namespace qxapi {

namespace {

// Option ids of the server-information calls. FetchServerInfo asks for the first five in this
// order and keeps shorter prefixes of them. RequestEncryptionInfo asks for 133, 129, 132 and 168
// and reads the replies by position.
constexpr uint32_t kOptionServerLocale = 55;
constexpr uint32_t kOptionLocalized = 140;
constexpr uint32_t kOptionAlertForm = 139;
constexpr uint32_t kOptionVersion = 4;
constexpr uint32_t kOptionRequestLimit = 246;
constexpr uint32_t kOptionEncryptionPolicy = 133;
constexpr uint32_t kOptionPublicKey = 129;
constexpr uint32_t kOptionDataAlgorithm = 132;
constexpr uint32_t kOptionKeyAlgorithm = 168;
// A call that fails with this number, or with kMsgCallFailed, is read by RequestEncryptionInfo as
// a server without procedure 97, so encryption is off.
constexpr int32_t kMsgCallNotSupported = 288;
// Policy value that turns a connection's encryption off. It is also the default of EncryptionInfo
// until the server says otherwise.
constexpr int32_t kPolicyNoEncryption = 2;

// Appends an error entry with the given number and text, and returns what AppendStatus returns,
// narrowed to int32_t. Callers return it directly as their result.
int32_t Fail(QXStatusList *status, int32_t number, const char *appended = "") {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, appended));
}

// The message type of the first status entry, or 0 for an empty list. Callers compare it with
// QX_RETURN_* values, so the first entry decides the outcome of a whole list.
int32_t FirstType(const QXStatusList *status) {
  return status->numItems > 0 ? static_cast<int32_t>(status->statusList[0].messageType) : 0;
}

// Copies at most size - 1 characters and always writes a terminator, so size must be at least 1.
// For example, size 4 and "abcdef" give "abc". memmove lets the two texts overlap.
void CopyCut(char *to, size_t size, const char *from) {
  size_t length = strnlen(from, size - 1);
  std::memmove(to, from, length);
  to[length] = '\0';
}

// Holds the session's connection-list lock for a scope. Release and Take drop it for a while and
// take it back. The destructor always unlocks, so each Release must be followed by Take before the
// scope ends.
class ListLock {
 public:
  explicit ListLock(QXSessionState *session) : session_(session) {
    osmutexlock(&session_->connectionListLock);
  }
  ~ListLock() { osmutexunlock(&session_->connectionListLock); }
  void Release() { osmutexunlock(&session_->connectionListLock); }
  void Take() { osmutexlock(&session_->connectionListLock); }

 private:
  QXSessionState *session_;
};

// A connection serves a control record only when user, password, server and authentication all
// match exactly. A changed password therefore leads to a new connection.
bool SameIdentity(const QXServerConnection *c, const QXControlStruct *control) {
  return std::strcmp(c->user, control->user) == 0 &&
         std::strcmp(c->password, control->password) == 0 &&
         std::strcmp(c->server, control->server) == 0 &&
         std::strcmp(c->authentication, control->authentication) == 0;
}

// Tries the queue's current connection first, then walks the queue's list. The first connection
// with the same identity is returned, or null when none matches.
QXServerConnection *FindServerConnection(QXSessionState *session, int queue,
                                         const QXControlStruct *control) {
  QXServerConnection *current = session->currentConnection[queue];
  if (current != nullptr && SameIdentity(current, control)) return current;
  for (QXServerConnection *c = session->connections[queue]; c != nullptr; c = c->next)
    if (SameIdentity(c, control)) return c;
  return nullptr;
}

// Each key's bytes are wiped before they are freed, and both pointers are nulled. A second call,
// or a call on a connection without keys, therefore frees nothing.
void FreeConnectionKeys(QXServerConnection *connection) {
  for (ProviderKey **key : {&connection->key1, &connection->key2})
    if (*key != nullptr) {
      if ((*key)->keyBytes != nullptr) {
        OPENSSL_cleanse((*key)->keyBytes, (*key)->keyLength);
        std::free((*key)->keyBytes);
      }
      std::free(*key);
      *key = nullptr;
    }
}

// The pointer-to-pointer walk removes the connection wherever it sits in the singly linked list.
// The queue's current slot is cleared if it points here. Keys, envelope and both password fields
// are wiped, and the connection is freed. The caller must not touch it afterwards.
void UnlinkConnection(QXSessionState *session, int queue, QXServerConnection *connection) {
  for (QXServerConnection **link = &session->connections[queue]; *link != nullptr;
       link = &(*link)->next)
    if (*link == connection) {
      *link = connection->next;
      break;
    }
  if (session->currentConnection[queue] == connection) session->currentConnection[queue] = nullptr;
  FreeConnectionKeys(connection);
  qx::crypto::ReleaseBlobBuffer(&connection->envelope);
  OPENSSL_cleanse(connection->password, sizeof connection->password);
  OPENSSL_cleanse(connection->wirePassword, sizeof connection->wirePassword);
  std::free(connection);
}

// Same unlinking as for connections. lastServerProfile is cleared if it points here, and the
// profile is freed.
void UnlinkProfile(QXSessionState *session, QXServerProfile *profile) {
  for (QXServerProfile **link = &session->serverProfiles; *link != nullptr; link = &(*link)->next)
    if (*link == profile) {
      *link = profile->next;
      break;
    }
  if (session->lastServerProfile == profile) session->lastServerProfile = nullptr;
  std::free(profile);
}

// Server charset codes that a UTF-8 client reads as their Windows relatives.
CharsetCode MapServerCharset(CharsetCode code) {
  static const struct {
    CharsetCode from, to;
  } kMap[] = {{CS_8859_1, CS_WESTERN},       {CS_8859_15, CS_WESTERN}, {CS_EUC_C, CS_GB2312},
              {CS_EUC_H, CS_BIG5},           {CS_KSC_5601_92, CS_KSC_5601_87},
              {CS_8859_2, CS_1250},          {CS_8859_4, CS_1257},     {CS_8859_5, CS_1251},
              {CS_8859_7, CS_1253},          {CS_8859_9, CS_1254}};
  // A code that no row names is returned unchanged. For example, CS_8859_1 gives CS_WESTERN and
  // CS_UTF8 gives CS_UTF8.
  for (const auto &row : kMap)
    if (row.from == code) return row.to;
  return code;
}

bool IsEnglishLanguage(const char *value) {
  // Exact matches for four short codes, substring matches for the other two. The bind blanks such
  // a profile language, so English settings leave the locale empty.
  return std::strcmp(value, "enu") == 0 || std::strcmp(value, "ENU") == 0 ||
         std::strcmp(value, "C") == 0 || std::strcmp(value, "c") == 0 ||
         std::strstr(value, "English") != nullptr || std::strstr(value, "en_US") != nullptr;
}

// Wipes the text's characters, not counting its terminator, then frees it. Because the pointer is
// taken by reference, the caller's pointer ends up null and a second call does nothing.
void FreeSecret(char *&text) {
  if (text != nullptr) {
    OPENSSL_cleanse(text, std::strlen(text));
    std::free(text);
    text = nullptr;
  }
}

// Fills the profile from the first-contact options: 55, 140, 139, 4 and 246,
// narrowed twice when the server does not know one of them.
int32_t FetchServerInfo(QXControlStruct *control, QXServerProfile *profile, bool useCallLock,
                        QXStatusList *status) {
  // Three attempts use prefixes of this array: all five options, then four (without 246), then
  // only 55.
  static const uint32_t kFull[] = {kOptionServerLocale, kOptionLocalized, kOptionAlertForm,
                                   kOptionVersion, kOptionRequestLimit};
  static const uint32_t kLengths[] = {5, 4, 1};
  QXStatusList collected{};
  QXServerInfoList values{};
  int32_t result = QX_RETURN_ERROR;
  // Narrowing happens only when the first status entry is an error with kMsgUnknownOption. For
  // example, a server that refuses 246 fails the five-option call, and the four-option call then
  // stands. At one option the result is kept whatever it is.
  for (uint32_t count : kLengths) {
    QXUnsignedIntList options{count, const_cast<uint32_t *>(kFull)};
    QXStatusList step{};
    // CallServerInfo clears both the status and the values it is given, so each attempt starts
    // empty. A refused attempt's values are freed before the next one, so nothing leaks.
    result = CallServerInfo(false, control, &step, &options, &values, useCallLock);
    bool narrow = step.numItems > 0 && step.statusList[0].messageType == QX_MSG_ERROR &&
                  step.statusList[0].messageNum == kMsgUnknownOption;
    // The refusal of a wider request is answered by the narrower one; only
    // the entries of the request that stands are kept.
    if (!narrow || count == 1) {
      MergeStatusLists(&step, &collected, &collected);
      break;
    }
    FreeQXStatusList(&step, 0);
    FreeQXServerInfoList(&values, 0);
    result = QX_RETURN_ERROR;
  }
  // Only the attempt that stands reaches the caller's status; refused wider attempts leave no
  // entries.
  MergeStatusLists(&collected, status, status);
  // On failure the profile gets fixed defaults: locale "en_US.ascii", no alert form, version and
  // limit 0. The caller then drops the new connection and profile when the result is above a
  // warning.
  if (result >= QX_RETURN_ERROR) {
    CopyCut(profile->serverLocale, sizeof profile->serverLocale, "en_US.ascii");
    profile->alertForm[0] = '\0';
    profile->majorVersion = profile->minorVersion = profile->maintVersion = 0;
    profile->patchLevel = 0;
    profile->requestLimit = 0;
    FreeQXServerInfoList(&values, 0);
    return result;
  }
  // The first entry with this option id and this data type. An entry with the right id but another
  // type counts as absent, so its default is used.
  auto find = [&](uint32_t option, QXDataType type) -> const QXValueStruct * {
    for (uint32_t i = 0; i < values.count; ++i)
      if (values.items[i].operation == option && values.items[i].value.dataType == type)
        return &values.items[i].value;
    return nullptr;
  };
  const QXValueStruct *v = find(kOptionServerLocale, QX_DATA_TYPE_CHAR);
  CopyCut(profile->serverLocale, sizeof profile->serverLocale,
          v != nullptr && v->value.text != nullptr ? v->value.text : "");
  v = find(kOptionLocalized, QX_DATA_TYPE_INTEGER);
  // The integer is narrowed to a byte.
  profile->localizedServer = v != nullptr ? static_cast<uint8_t>(v->value.integerValue) : 0;
  v = find(kOptionAlertForm, QX_DATA_TYPE_CHAR);
  CopyCut(profile->alertForm, sizeof profile->alertForm,
          v != nullptr && v->value.text != nullptr ? v->value.text : "");
  v = find(kOptionVersion, QX_DATA_TYPE_CHAR);
  if (v != nullptr && v->value.text != nullptr) {
    ParseServerVersion(v->value.text, profile);
  } else {
    profile->majorVersion = profile->minorVersion = profile->maintVersion = 0;
    profile->patchLevel = 0;
  }
  v = find(kOptionRequestLimit, QX_DATA_TYPE_INTEGER);
  profile->requestLimit = v != nullptr ? v->value.integerValue : 0;
  // With no version option the version is 0, so wantsClientProps stays 0.
  profile->wantsClientProps = profile->majorVersion >= 7 ? 1 : 0;
  FreeQXServerInfoList(&values, 0);
  return result;
}

}  // namespace

// Frees only the authentication block. The password pointer is just detached, since the bind
// points it at the session's wirePassword, which the session owns and frees on the next bind.
// password31 is wiped. A second call finds nothing to free.
void ReleaseWireControl(WireControlRecord *wire) {
  std::free(wire->authenticationBlock.bytes);
  wire->authenticationBlock.bytes = nullptr;
  wire->authenticationBlock.count = 0;
  wire->password = nullptr;
  OPENSSL_cleanse(wire->password31, sizeof wire->password31);
}

namespace {

constexpr int32_t kMsgKeyAlgorithmUnsupported = 9006;
constexpr int32_t kMsgDataAlgorithmUnsupported = 9007;
// An exchange that fails with this number, or with kMsgKeyTwice, is run once more by
// ExchangeSessionKeyRetry.
constexpr int32_t kMsgProviderRetry = 9003;
// With this policy, algorithms the provider does not know turn encryption off instead of failing
// the bind.
constexpr int32_t kPolicyOptional = 0;
// Size in bytes of the random secret that is sealed for procedure 96.
constexpr uint32_t kSecretSize = 40;

// Sets one of the session's conversion switches for the life of the scope.
class SwitchOn {
 public:
  // The previous value is saved and restored on scope exit, so nested switches on the same flag
  // end with the outer setting.
  explicit SwitchOn(unsigned char &flag) : flag_(flag), previous_(flag) { flag_ = 1; }
  ~SwitchOn() { flag_ = previous_; }
  SwitchOn(const SwitchOn &) = delete;
  SwitchOn &operator=(const SwitchOn &) = delete;

 private:
  unsigned char &flag_;
  unsigned char previous_;
};

// The server's encryption settings (procedure 97, always in the clear).
struct EncryptionInfo {
  int32_t policy = kPolicyNoEncryption;
  int32_t dataAlgorithm = 0;
  // Algorithm -1 and no bytes until the server sends a key. The destructor frees the key on every
  // return path of the exchange.
  ProviderPublicKey publicKey{-1, nullptr, 0};
  ~EncryptionInfo() { qx::crypto::FreeProviderPublicKey(&publicKey); }
};

bool CallOn(QXControlStruct *control, uint32_t procedure, int32_t timeout,
            WireControlRecord *clientProps, void *args, bool useCallLock, void **reply,
            QXStatusList *status) {
  // Uses the newest stub of the procedure on the fast queue and the main program class.
  // useCallLock picks the locked or the unlocked call driver.
  CallRequest request{FindStub(procedure, kNewestVersion), timeout, kMsgTimeout, kQueueFast,
                      kProgramClassMain, clientProps, args};
  return useCallLock ? CallServerLocked(control, request, reply, status)
                     : CallServerUnlocked(control, request, reply, status);
}

// Options 133, 129, 132 and 168, read by position. A server without the
// procedure has encryption off.
int32_t RequestEncryptionInfo(QXControlStruct *control, EncryptionInfo *info, bool useCallLock,
                              QXStatusList *status) {
  // Only the session id and the server are carried over. The call goes out on this scratch record,
  // so the caller's user, password and other texts are not sent with procedure 97.
  QXControlStruct scratch{};
  scratch.sessionId = control->sessionId;
  std::memcpy(scratch.server, control->server, sizeof scratch.server);
  static const uint32_t kOptions[] = {kOptionEncryptionPolicy, kOptionPublicKey,
                                      kOptionDataAlgorithm, kOptionKeyAlgorithm};
  InfoRequestArgs args{};
  args.control.operationTime = static_cast<int32_t>(std::time(nullptr));
  args.options = {4, const_cast<uint32_t *>(kOptions)};
  qxapi::SessionRef session = FindSession(control->sessionId);
  QXStatusList own{};
  void *reply = nullptr;
  if (!CallOn(&scratch, 97, session->normalTimeout, nullptr, &args, useCallLock, &reply, &own)) {
    // No such procedure at the server's version (older than 8), or no older
    // stub of it.
    if (own.numItems > 0 && (own.statusList[0].messageNum == kMsgCallFailed ||
                             own.statusList[0].messageNum == kMsgCallNotSupported)) {
      info->policy = kPolicyNoEncryption;
      FreeQXStatusList(&own, 0);
      return QX_RETURN_OK;
    }
    MergeStatusLists(&own, status, status);
    // A failed call never reports below error: an error or fatal first entry is returned as is,
    // anything lower becomes QX_RETURN_ERROR.
    return FirstType(status) >= QX_RETURN_ERROR ? FirstType(status) : QX_RETURN_ERROR;
  }
  auto *result = static_cast<ServerInfoResult *>(reply);
  MergeStatusLists(&result->status, status, status);
  MergeStatusLists(&own, status, status);
  const QXServerInfoList &values = result->info;
  int32_t outcome = FirstType(status);
  if (outcome < QX_RETURN_ERROR) {
    // Looks only at index i, so an option read from the wrong position is skipped and keeps its
    // default. For example, if 129 is missing, option 132 lands at index 1 and is not read as the
    // data algorithm.
    auto at = [&](uint32_t i, uint32_t option, QXDataType type) -> const QXValueStruct * {
      return values.count > i && values.items[i].operation == option &&
                     values.items[i].value.dataType == type
                 ? &values.items[i].value
                 : nullptr;
    };
    if (const QXValueStruct *v = at(0, kOptionEncryptionPolicy, QX_DATA_TYPE_INTEGER))
      info->policy = v->value.integerValue;
    if (const QXValueStruct *v = at(1, kOptionPublicKey, QX_DATA_TYPE_BYTES)) {
      const QXByteList *bytes = v->value.byteList;
      if (bytes != nullptr && bytes->count > 0) {
        // The key bytes are copied out because the reply's list is freed before returning.
        info->publicKey.keyBytes = static_cast<uint8_t *>(std::malloc(bytes->count));
        if (info->publicKey.keyBytes == nullptr) {
          // A failed copy makes the outcome an error, but the remaining options are still read.
          outcome = Fail(status, kMsgNoMemory);
        } else {
          std::memcpy(info->publicKey.keyBytes, bytes->bytes, bytes->count);
          info->publicKey.keyLength = bytes->count;
        }
      }
      // When a key entry is present, the algorithm is 0 unless option 168 at index 3 sets it.
      // Without a key entry it stays -1.
      info->publicKey.algorithm = 0;
    }
    if (const QXValueStruct *v = at(2, kOptionDataAlgorithm, QX_DATA_TYPE_INTEGER))
      info->dataAlgorithm = v->value.integerValue;
    if (const QXValueStruct *v = at(3, kOptionKeyAlgorithm, QX_DATA_TYPE_INTEGER))
      info->publicKey.algorithm = v->value.integerValue;
  }
  FreeQXServerInfoList(&result->info, 0);
  return outcome;
}

// Frees what a reply block of the exchange holds besides its control record.
template <typename Result>
void ReleaseExchangeReply(Result *result) {
  // Only the status list is freed. The control record and the other fields stay in the block for
  // the caller to read.
  FreeQXStatusList(&result->status, 0);
}

}  // namespace

int32_t ExchangeSessionKey(QXControlStruct *control, QXServerConnection *connection,
                           bool useCallLock, QXStatusList *status) {
  // A connection whose encryption is already off skips the whole exchange.
  if (!connection->encryptionOn) return QX_RETURN_OK;
  qxapi::SessionRef session = FindSession(control->sessionId);
  if (session == nullptr) return QX_RETURN_FATAL;

  EncryptionInfo info;
  int32_t result = RequestEncryptionInfo(control, &info, useCallLock, status);
  // A warning from the settings request does not stop the exchange; only error and fatal results
  // do.
  if (result > QX_RETURN_WARNING) return result;
  if (info.policy == kPolicyNoEncryption) {
    connection->encryptionOn = 0;
    return QX_RETURN_OK;
  }
  if (info.policy == kPolicyOptional) {
    // The provider's answer counts as "known" when its low byte is nonzero. Policies other than 0
    // and 2 go on to the exchange without this check.
    bool keyKnown = (qx::crypto::ProviderCheckKeyAlgorithm(info.publicKey.algorithm) & 0xff) != 0;
    bool dataKnown = (qx::crypto::ProviderCheckDataAlgorithm(info.dataAlgorithm) & 0xff) != 0;
    if (!keyKnown || !dataKnown) {
      connection->encryptionOn = 0;
      // With a provider that was not bound from a library, the fallback to the clear is silent.
      // Otherwise one warning is added for each unknown algorithm.
      if (!qx::crypto::EncryptProviderBoundFromLibrary()) return QX_RETURN_OK;
      if (!keyKnown) AppendStatus(status, QX_MSG_WARNING, kMsgKeyAlgorithmUnsupported, "");
      if (!dataKnown) AppendStatus(status, QX_MSG_WARNING, kMsgDataAlgorithmUnsupported, "");
      return QX_RETURN_WARNING;
    }
  }
  connection->encryptionOn = 1;

  // Procedure 95: our random bytes for the server's and a key serial.
  ExchangeKeyArgs exchange{};
  // The client's random bytes are kept in the request, because the key derivation uses them again
  // after procedure 96.
  int32_t error =
      qx::crypto::ProviderRandomBytes(&session->providerData, kKeyRandomSize, exchange.clientRandom);
  if (error != 0) return Fail(status, error);
  // This nested bind finds the new connection, because the caller linked it and made it current
  // before the hand-shake. So it does not start a second connection or hand-shake.
  result = LoadRPCControlStruct(control, kQueueFast, kProgramClassMain, &exchange.control,
                                useCallLock, status);
  if (result > QX_RETURN_WARNING) {
    ReleaseWireControl(&exchange.control);
    return result;
  }
  void *reply = nullptr;
  bool done = CallOn(control, 95, session->longTimeout, &exchange.control, &exchange, useCallLock,
                     &reply, status);
  // The control record is released right after the call, whether it succeeded or not.
  ReleaseWireControl(&exchange.control);
  if (!done) return QX_RETURN_ERROR;
  auto *exchanged = static_cast<ExchangeKeyResult *>(reply);
  MergeStatusLists(&exchanged->status, status, status);
  ReleaseExchangeReply(exchanged);
  if (FirstType(status) > QX_RETURN_WARNING) return FirstType(status);
  ConfirmKeyArgs confirm{};
  confirm.control = exchanged->control;  // numbers only: its texts are released
  confirm.keySerial = exchanged->keySerial;
  // The server's random bytes are copied out before procedure 96. A later call of the session may
  // clear this reply block.
  uint8_t serverRandom[kKeyRandomSize];
  std::memcpy(serverRandom, exchanged->serverRandom, sizeof serverRandom);
  // The serial kept here must come back, enciphered, in the server's proof.
  connection->serverNonce = exchanged->keySerial;

  // The secret, a fixed 40-byte opaque (its XDR form is the bytes
  // themselves), enciphered under the server's public key.
  uint8_t secret[kSecretSize];
  error = qx::crypto::ProviderRandomBytes(&session->providerData, kSecretSize, secret);
  uint8_t *sealed = nullptr;
  uint32_t sealedLength = 0;
  if (error == 0)
    error = qx::crypto::ProviderPublicEncrypt(&session->providerData, &info.publicKey, secret,
                                              kSecretSize, &sealed, &sealedLength);
  // The public key is no longer needed once the secret is sealed, or once sealing has failed.
  qx::crypto::FreeProviderPublicKey(&info.publicKey);
  if (error != 0) {
    OPENSSL_cleanse(secret, sizeof secret);
    return Fail(status, error);
  }

  // Procedure 96: the sealed secret; the reply holds the server's proof.
  confirm.secret = {sealedLength, sealed};
  {
    // The session's rawBytes switch is on only for procedure 96 and goes back to its earlier value
    // when the block closes.
    SwitchOn raw(session->wire.rawBytes);
    done = CallOn(control, 96, session->longTimeout, nullptr, &confirm, useCallLock, &reply, status);
  }
  std::free(sealed);
  ReleaseWireControl(&confirm.control);
  if (!done) {
    OPENSSL_cleanse(secret, sizeof secret);
    return QX_RETURN_ERROR;
  }
  auto *confirmed = static_cast<TextResult *>(reply);
  // The proof is taken out of the reply and the reply's field is emptied. Releasing the reply then
  // leaves the proof alone, and dropProof frees it.
  QXCountedText proof = confirmed->text;
  confirmed->text = QXCountedText{};
  // Any status entry, a warning too, counts as refusal here.
  bool refused = confirmed->status.numItems > 0;
  MergeStatusLists(&confirmed->status, status, status);
  ReleaseExchangeReply(confirmed);
  auto dropProof = [&] {
    std::free(proof.text);
    proof = QXCountedText{};
  };
  if (refused) {
    OPENSSL_cleanse(secret, sizeof secret);
    dropProof();
    return QX_RETURN_ERROR;
  }

  // The keys, proved by the server's serial enciphered under the reply key.
  FreeConnectionKeys(connection);
  // Old keys are freed first, so a repeated exchange on the same connection does not leak them.
  connection->key1 = static_cast<ProviderKey *>(std::calloc(1, sizeof(ProviderKey)));
  connection->key2 = static_cast<ProviderKey *>(std::calloc(1, sizeof(ProviderKey)));
  error = connection->key1 == nullptr || connection->key2 == nullptr
              ? kMsgNoMemory
              : qx::crypto::ProviderDeriveSessionKeys(&session->providerData, info.dataAlgorithm,
                                                      secret, serverRandom, exchange.clientRandom,
                                                      connection->key1, connection->key2);
  // The secret is wiped as soon as the keys are derived, whether derivation worked or not.
  OPENSSL_cleanse(secret, sizeof secret);
  uint8_t *plain = nullptr;
  uint32_t plainLength = 0;
  if (error == 0)
    error = qx::crypto::ProviderDecrypt(&session->providerData, connection->key1,
                                        reinterpret_cast<uint8_t *>(proof.text), proof.length,
                                        &plain, &plainLength);
  dropProof();
  if (error != 0) {
    FreeConnectionKeys(connection);
    return Fail(status, error, qx::crypto::KeySetErrorText(error).c_str());
  }
  bool readable = plainLength >= 4;
  // The first four bytes, read big-endian, form the proved serial. For example, 00 00 01 2C gives
  // 300, which must equal the serial from procedure 95.
  int32_t proved = readable ? static_cast<int32_t>((uint32_t{plain[0]} << 24) |
                                                   (uint32_t{plain[1]} << 16) |
                                                   (uint32_t{plain[2]} << 8) | plain[3])
                            : 0;
  OPENSSL_cleanse(plain, plainLength);
  std::free(plain);
  if (!readable) {
    FreeConnectionKeys(connection);
    return QX_RETURN_ERROR;
  }
  if (proved != connection->serverNonce) {
    FreeConnectionKeys(connection);
    // A wrong serial leaves no keys and reports kMsgKeyTwice, which the retry wrapper answers with
    // one more exchange.
    return Fail(status, kMsgKeyTwice);
  }
  return QX_RETURN_OK;
}

int32_t ExchangeSessionKeyRetry(QXControlStruct *control, QXServerConnection *connection,
                                bool useCallLock, QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  qxapi::SessionRef session = FindSession(control->sessionId);
  if (session == nullptr) return QX_RETURN_FATAL;
  if (!connection->encryptionOn) return QX_RETURN_OK;
  // rawText is switched on for both attempts and restored on return.
  SwitchOn raw(session->wire.rawText);
  QXStatusList own{};
  int32_t result = ExchangeSessionKey(control, connection, useCallLock, &own);
  // Only one retry, and only when the first status number is kMsgKeyTwice or kMsgProviderRetry.
  // The first attempt's entries are dropped, so the caller sees only the second one's.
  if (result > QX_RETURN_WARNING && own.numItems > 0 &&
      (own.statusList[0].messageNum == kMsgKeyTwice ||
       own.statusList[0].messageNum == kMsgProviderRetry)) {
    FreeQXStatusList(&own, 0);
    result = ExchangeSessionKey(control, connection, useCallLock, &own);
  }
  MergeStatusLists(&own, status, status);
  return result;
}

int32_t LoadRPCControlStruct(QXControlStruct *control, int queueClass, int programClass,
                             WireControlRecord *wire, bool useCallLock, QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  qxapi::SessionRef session = FindSession(control->sessionId);
  if (session == nullptr) return Fail(status, kMsgNoSession);
  return LoadRPCControlStruct(session, control, queueClass, programClass, wire, useCallLock, status);
}

int32_t LoadRPCControlStruct(QXSessionState *session, QXControlStruct *control, int queueClass,
                             int programClass, WireControlRecord *wire, bool useCallLock,
                             QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  // The list lock is held for the whole bind, except while the hand-shakes run.
  ListLock lock(session);

  if (control->user[0] == '\0' && session->userNameSource != nullptr) {
    // The callback writes straight into the control's user field, and the field's last byte is
    // then forced to a terminator.
    reinterpret_cast<void (*)(char *)>(session->userNameSource)(control->user);
    control->user[sizeof control->user - 1] = '\0';
  }
  if (control->user[0] == '\0') return Fail(status, kMsgNoUser);
  if (control->authentication[0] == '\0' && session->authStringSource != nullptr) {
    reinterpret_cast<void (*)(char *)>(session->authStringSource)(control->authentication);
    control->authentication[sizeof control->authentication - 1] = '\0';
  }

  QXServerRecord *record = nullptr;
  // With no break, the last record whose name matches the server wins.
  for (QXServerRecord *r = session->serverRecords; r != nullptr; r = r->next)
    if (std::strcmp(r->name, control->server) == 0) record = r;
  bool versionUnknown = false;
  // ChooseQueue can report that the server's version is not yet known. That is checked again at
  // the end of the bind.
  int queue = ChooseQueue(session, control, record, queueClass, programClass, &versionUnknown);
  control->operationTime = static_cast<int32_t>(std::time(nullptr));

  QXServerConnection *connection = FindServerConnection(session, queue, control);
  if (connection != nullptr) {
    session->currentConnection[queue] = connection;
  } else {
    // A new connection starts with the caller's identity, the newest versions and encryption on.
    // The hand-shakes may then turn encryption off.
    connection = static_cast<QXServerConnection *>(std::calloc(1, sizeof(QXServerConnection)));
    if (connection == nullptr) return Fail(status, kMsgNoMemory);
    CopyCut(connection->user, sizeof connection->user, control->user);
    CopyCut(connection->password, sizeof connection->password, control->password);
    CopyCut(connection->authentication, sizeof connection->authentication,
            control->authentication);
    CopyCut(connection->server, sizeof connection->server, control->server);
    connection->mainVersion = kNewestVersion;
    connection->secondVersion = kSecondVersion;
    connection->encryptionOn = 1;
    const QXServerConnection *sibling = nullptr;
    for (const QXServerConnection *c = session->connections[queue]; c != nullptr; c = c->next)
      if (std::strcmp(c->server, control->server) == 0) {
        sibling = c;
        break;
      }
    // Another connection to the same server on this queue lends its versions. Failing that, a
    // list-queue connection looks up the version for its program class.
    if (sibling != nullptr) {
      connection->mainVersion = sibling->mainVersion;
      connection->secondVersion = sibling->secondVersion;
    } else if (queue == kQueueList) {
      bool found = false;
      uint32_t version = LookupServerVersion(session, control, programClass, &found);
      if (programClass == kProgramClassSecond)
        connection->secondVersion = version;
      else
        connection->mainVersion = version;
    }
    if (queue == kQueueList)
      for (int32_t &id : connection->cachedIds) id = -1;
    // Linked at the head and made current before the hand-shakes. Their nested binds then find it
    // through FindServerConnection.
    connection->next = session->connections[queue];
    session->connections[queue] = connection;
    session->currentConnection[queue] = connection;

    // Hand-shakes, with the list lock released so that termination can
    // wait for them.
    auto handShake = [&](auto call) {
      // The count of set-ups in flight is raised while the lock is released and lowered once it is
      // taken back.
      ++session->setUpsInFlight;
      lock.Release();
      int32_t result = call();
      lock.Take();
      --session->setUpsInFlight;
      return result;
    };
    // A list-queue connection with no current fast-queue connection goes without encryption and
    // skips the key exchange.
    if (queue == kQueueList && session->currentConnection[kQueueFast] == nullptr) {
      connection->encryptionOn = 0;
    } else {
      int32_t result = handShake(
          [&] { return ExchangeSessionKeyRetry(control, connection, useCallLock, status); });
      if (result > QX_RETURN_WARNING) {
        UnlinkConnection(session, queue, connection);
        return result;
      }
    }
    // The first-contact information is fetched once for each server name. Later connections to the
    // same server reuse the stored profile.
    if (FindServerProfile(session, control->server) == nullptr) {
      auto *profile = static_cast<QXServerProfile *>(std::calloc(1, sizeof(QXServerProfile)));
      if (profile == nullptr) {
        UnlinkConnection(session, queue, connection);
        return Fail(status, kMsgNoMemory);
      }
      CopyCut(profile->name, sizeof profile->name, control->server);
      profile->twoDigitYearCutoff = -1;
      profile->next = session->serverProfiles;
      session->serverProfiles = profile;
      // The server character set is reset before the first-contact call, since the server's locale
      // is not known yet.
      session->wire.serverCharset = mbcharsetcodeor0("");
      int32_t result =
          handShake([&] { return FetchServerInfo(control, profile, useCallLock, status); });
      if (result > QX_RETURN_WARNING) {
        UnlinkConnection(session, queue, connection);
        UnlinkProfile(session, profile);
        return result;
      }
    }
  }
  // Read again, because other binds can run while the lock is released during the hand-shakes.
  connection = session->currentConnection[queue];

  // The profile language and the native character set name are read once per session. An English
  // language is stored as empty.
  if (!session->bindSettingsRead) {
    GetProfileStringA("intl", "sLanguage", "", session->profileLanguage,
                      sizeof session->profileLanguage);
    if (IsEnglishLanguage(session->profileLanguage)) session->profileLanguage[0] = '\0';
    mbnativecharsetname(nullptr, session->nativeCharsetName);
    session->bindSettingsRead = 1;
  }
  if (control->locale[0] == '\0')
    CopyCut(control->locale, sizeof control->locale, session->profileLanguage);
  session->wire.clientCharset = std::strcmp(control->charset, "UTF-8") == 0
                                    ? CS_UTF8
                                    : mbcharsetcodeor0(session->nativeCharsetName);

  std::memset(wire, 0, sizeof *wire);
  wire->controlByte = 1;
  // A session kept on termination sends the caller's cache id. Otherwise the connection's own
  // cache id is sent.
  wire->cacheId = session->keepSessionOnTermination ? control->cacheId
                  : connection != nullptr           ? connection->cacheId
                                                    : 0;
  wire->operationTime = control->operationTime;
  // Empty fields go out as null texts rather than empty strings.
  auto text = [](char *field) -> char * { return field[0] != '\0' ? field : nullptr; };
  wire->user = text(control->user);
  wire->locale = text(control->locale);
  // An empty charset is filled with the native name, and the client character set is worked out
  // again from it.
  if (control->charset[0] == '\0') {
    CopyCut(control->charset, sizeof control->charset, session->nativeCharsetName);
    session->wire.clientCharset = mbcharsetcodeor0(control->charset);
  }
  wire->charset = text(control->charset);
  wire->timeZone = text(control->timeZone);
  wire->customDateFormat = text(control->customDateFormat);
  wire->customTimeFormat = text(control->customTimeFormat);
  wire->separators = text(control->separators);
  CopyCallerTexts(session->lastCallTexts, *control);
  // The previous bind's enciphered password is wiped and freed before a new one is made.
  FreeSecret(session->wirePassword);
  wire->serverLogKinds = session->serverLogKinds;
  MakeClientHost(session, control);
  session->authBlock[0] = '\0';
  // The block is "length:authentication:host". For example, "ab" on host "h1" gives "2:ab:h1",
  // sent with its terminator as 8 bytes.
  std::snprintf(session->authBlock, sizeof session->authBlock, "%u:%s:%s",
                static_cast<unsigned>(std::strlen(control->authentication)),
                control->authentication, session->clientHost);
  size_t blockLength = std::strlen(session->authBlock) + 1;
  wire->authenticationBlock.type = 7;
  wire->authenticationBlock.bytes = static_cast<unsigned char *>(std::malloc(blockLength));
  if (wire->authenticationBlock.bytes == nullptr) return Fail(status, kMsgNoMemory);
  std::memcpy(wire->authenticationBlock.bytes, session->authBlock, blockLength);
  wire->authenticationBlock.count = static_cast<uint32_t>(blockLength);
  wire->sessionVariable8 = static_cast<uint32_t>(session->sessionVariable8);
  wire->sessionVariable7 = static_cast<uint32_t>(session->sessionVariable7);
  if (session->sessionVariable9) wire->controlFlags3 |= 1;

  QXServerProfile *profile = FindServerProfile(session, control->server);
  session->lastServerProfile = profile;
  CharsetCode serverCode = mbcharsetcodeor0("");
  if (profile != nullptr) {
    // A locale containing "SJIS" or "UTF-8" is looked up by that name alone. For example,
    // "ja_JP.SJIS" gives "SJIS". Any other locale is looked up whole.
    const char *name = std::strstr(profile->serverLocale, "SJIS") != nullptr    ? "SJIS"
                       : std::strstr(profile->serverLocale, "UTF-8") != nullptr ? "UTF-8"
                                                                                : profile->serverLocale;
    serverCode = mbcharsetcodeor0(name);
  }
  // A UTF-8 client reads the server's ISO and EUC codes as the Windows relatives listed in
  // MapServerCharset.
  if (session->wire.clientCharset == CS_UTF8 && serverCode != CS_UTF8)
    serverCode = MapServerCharset(serverCode);
  session->wire.serverCharset = serverCode;

  char *converted = nullptr;
  int32_t error = TranscodePassword(session, control->password, &converted);
  if (error != 0) {
    FreeSecret(converted);
    return Fail(status, error, "QXLoadRPCControlStruct1: TranscodePassword");
  }
  // With no transcoded form, the caller's own password text is used.
  const char *password = converted != nullptr ? converted : control->password;
  uint32_t version = connection != nullptr ? connection->mainVersion : kNewestVersion;
  if (version >= kNewestVersion) {
    session->wirePassword = static_cast<char *>(std::calloc(qx::crypto::kPasswordBlockChars + 1, 1));
    if (session->wirePassword == nullptr) {
      FreeSecret(converted);
      return Fail(status, kMsgNoMemory, "QXLoadRPCControlStruct1");
    }
    // Offset by one, so the zeroed charset field of a fresh connection never matches.
    int32_t madeFor = static_cast<int32_t>(session->wire.serverCharset) + 1;
    // The connection's stored enciphered password is reused only for the same server character
    // set.
    if (password[0] != '\0' && connection != nullptr && connection->wirePassword[0] != '\0' &&
        connection->wirePasswordCharset == madeFor) {
      std::memcpy(session->wirePassword, connection->wirePassword,
                  qx::crypto::kPasswordBlockChars + 1);
    } else if (password[0] != '\0') {
      const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
      qx::crypto::TextKey key{qx::crypto::kKeyBlockSize, keys != nullptr ? keys->keyBlock[0] : nullptr};
      // With no key set loaded, the step fails with its own number instead of enciphering.
      int32_t cipher = keys != nullptr ? qx::crypto::EncryptTextToBase64(password, &key, session->wirePassword)
                                       : 9015;
      if (cipher != 0) {
        FreeSecret(converted);
        FreeSecret(session->wirePassword);
        return Fail(status, cipher,
                    qx::crypto::KeySetErrorText(cipher, "QXLoadRPCControlStruct1").c_str());
      }
      // A connection's password never changes: its enciphered form is kept.
      if (connection != nullptr) {
        std::memcpy(connection->wirePassword, session->wirePassword,
                    qx::crypto::kPasswordBlockChars + 1);
        connection->wirePasswordCharset = madeFor;
      }
    }
    wire->password = session->wirePassword;
  } else {
    // Protocols 7 to 11 carry the scrambled password in the fixed field,
    // which the call driver fills for the version the call is sent with.
    wire->password = nullptr;
  }
  FreeSecret(converted);

  // When a version that was unknown is now found at or above the oldest supported one, the list
  // queue's head connection is dropped. The next bind then builds a new one.
  if (versionUnknown) {
    bool found = false;
    uint32_t known = LookupServerVersion(session, control, programClass, &found);
    if (found && known >= kOldestVersion && session->connections[kQueueList] != nullptr) {
      UnlinkConnection(session, kQueueList, session->connections[kQueueList]);
      session->currentConnection[kQueueList] = nullptr;
    }
  }
  // The first status entry decides the result; a bind that added nothing returns 0.
  return FirstType(status);
}

int32_t CallServerInfo(bool addClientProps, QXControlStruct *control, QXStatusList *status,
                       const QXUnsignedIntList *optionIds, QXServerInfoList *values,
                       bool useCallLock) {
  // The values are emptied before any check, so the caller's list is cleared even on early
  // failures.
  if (values != nullptr) *values = QXServerInfoList{};
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  // Earlier entries in the caller's status list are freed; only this call's entries remain.
  FreeQXStatusList(status, 0);
  qxapi::SessionRef session = LookupForCall(control, status);
  if (session == nullptr) return QX_RETURN_FATAL;
  if (values == nullptr) return Fail(status, kMsgNoOutput);
  // The entry point's own check: nothing it refuses is sent.
  QXServerInfoRequestList asked{};
  if (optionIds != nullptr) asked = {optionIds->count, optionIds->items};
  // Refused requests return before any lock is taken or anything is sent.
  int32_t checked = CheckServerInfoRequest(optionIds != nullptr ? &asked : nullptr, status);
  if (checked >= QX_RETURN_ERROR) return checked;

  // The call lock is held from the bind to the copy-out: the bind sets the
  // session's character sets and wire password, which the call encodes with,
  // and the reply block is read before any other call of the session can
  // clear it. (It comes before the list lock, as everywhere.)
  osmutexlock(&session->callLock);
  InfoRequestArgs args{};
  int32_t bound = LoadRPCControlStruct(control, kQueueFast, kProgramClassMain, &args.control,
                                       useCallLock, status);
  if (bound > QX_RETURN_WARNING) {
    ReleaseWireControl(&args.control);
    osmutexunlock(&session->callLock);
    return bound;
  }
  // The request borrows the caller's option array for the length of the call.
  args.options = *optionIds;
  CallRequest request{FindStub(36, kNewestVersion), session->normalTimeout, kMsgTimeout,
                      kQueueFast, kProgramClassMain,
                      addClientProps ? &args.control : nullptr, &args};
  void *reply = nullptr;
  bool done = useCallLock ? CallServerLocked(control, request, &reply, status)
                          : CallServerUnlocked(control, request, &reply, status);
  int32_t result = QX_RETURN_ERROR;
  if (done) {
    auto *info = static_cast<ServerInfoResult *>(reply);
    // The reply's cache id and time go back into the caller's control record, and the cache id is
    // then stored for the fast queue.
    control->cacheId = info->control.cacheId;
    control->operationTime = info->control.operationTime;
    *values = info->info;
    info->info = QXServerInfoList{};
    MergeStatusLists(&info->status, status, status);
    StoreCacheId(session, control, kQueueFast);
    result = FirstType(status);
  }
  osmutexunlock(&session->callLock);
  ReleaseWireControl(&args.control);
  // A failed call with no error entry yet gets kMsgCallFailed, so the caller always sees a reason.
  if (!done && FirstType(status) < QX_RETURN_ERROR) Fail(status, kMsgCallFailed);
  return done ? result : QX_RETURN_ERROR;
}

}  // namespace qxapi
