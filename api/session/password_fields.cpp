/*
 * Builds a copy of a field value list in which the login-password and stored-password values are
 * replaced by new texts in the form the session's current server expects, and every other element
 * is left as it was. EncipherPasswordFields finds the session and the process key set, then passes
 * each password value to LoginPassword or StoredPassword. The login password is cut to 30
 * characters and converted to the server's character set by TranscodePassword when needed. It is
 * then hashed or scrambled according to CurrentServerVersion. The stored value is cut to 120
 * characters, deciphered first when it fills them, and enciphered under key block 5;
 * FreeOutgoingFieldValueList finds the new texts with the same IsPasswordValue test and wipes
 * them.
 */
#include "password_fields.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "qx/qxstatus.h"
#include "qx/utl/charset.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

namespace qxapi {
namespace {

// Both limits leave out the terminating NUL, so the buffers are 31 and 121 bytes.
constexpr size_t kLoginPasswordMax = 30;
constexpr size_t kStoredPasswordMax = 120;
// On a server of version 10 or later, a login password of exactly this length is taken as already
// hashed and passed through unchanged.
constexpr size_t kHashedLength = 28;
constexpr uint32_t kFirstHashingVersion = 10;
constexpr int32_t kMsgNotDeciphered = 9004;

// True only for the two password fields when they carry non-null character text; those fields with
// other data types are copied through untouched.
bool IsPasswordValue(const QXFieldValueStruct &item) {
  return (item.fieldId == kLoginPasswordField || item.fieldId == kStoredPasswordField) &&
         item.value.dataType == QX_DATA_TYPE_CHAR && item.value.value.text != nullptr;
}

// Copies at most max characters and always terminates, so `to` needs max + 1 bytes; a 40-character
// source with max 30 keeps its first 30.
void CutCopy(char *to, size_t max, const char *from) {
  size_t length = strnlen(from, max);
  std::memcpy(to, from, length);
  to[length] = '\0';
}

// Wipes the first size bytes before freeing so the password does not stay in released memory; null
// is ignored.
void FreeText(char *text, size_t size) {
  if (text == nullptr) return;
  OPENSSL_cleanse(text, size);
  std::free(text);
}

// The login password for the server's protocol into a new 31-byte text.
int32_t LoginPassword(QXSessionState *session, const char *value, uint32_t version,
                      uint32_t scramblerKey, char **out, const char **appended) {
  char *text = static_cast<char *>(std::calloc(kLoginPasswordMax + 1, 1));
  if (text == nullptr) return kMsgNoMemory;
  CutCopy(text, kLoginPasswordMax, value);
  bool alreadyHashed = version >= kFirstHashingVersion && std::strlen(text) == kHashedLength;
  if (!alreadyHashed) {
    char *converted = nullptr;
    // The converted text is copied back into the 31-byte buffer only on success, but it is wiped
    // and freed on both paths.
    int32_t error = TranscodePassword(session, text, &converted);
    if (converted != nullptr) {
      if (error == 0) CutCopy(text, kLoginPasswordMax, converted);
      FreeText(converted, std::strlen(converted));
    }
    // `appended` names the login-password field for the caller's status entry.
    if (error != 0) {
      *appended = "102";
      FreeText(text, kLoginPasswordMax + 1);
      return error;
    }
    if (version >= kFirstHashingVersion) {
      error = qx::crypto::HashPassword(text);
      if (error != 0) {
        FreeText(text, kLoginPasswordMax + 1);
        return error;
      }
    } else {
      qx::crypto::ScrambleText(scramblerKey, text);
    }
  }
  *out = text;
  return 0;
}

// The stored password value re-enciphered under key block 5 into a new
// 121-byte text. A 120-character value may be a block enciphered earlier
// under block 5, 1 or 4; it is deciphered first.
int32_t StoredPassword(const char *value, const qx::crypto::KeySet &keys, char **out) {
  // Key blocks are numbered from 1 here, so block 5 is keyBlock[4].
  auto keyOf = [&](int block) {
    return qx::crypto::TextKey{qx::crypto::kKeyBlockSize, keys.keyBlock[block - 1]};
  };
  const qx::crypto::TextKey outgoing = keyOf(5);
  char *text = static_cast<char *>(std::calloc(kStoredPasswordMax + 1, 1));
  if (text == nullptr) return kMsgNoMemory;
  CutCopy(text, kStoredPasswordMax, value);
  int32_t error = 0;
  // Only a value exactly 120 characters long is deciphered first; anything shorter is enciphered
  // as given.
  if (std::strlen(text) == kStoredPasswordMax) {
    char original[kStoredPasswordMax + 1];
    std::memcpy(original, text, sizeof original);
    // Each try restores the saved original because the decipher works on `text` in place. The
    // first result other than kMsgNotDeciphered ends the loop, so a value that none of the three
    // blocks deciphers keeps that code and fails.
    for (int block : {5, 1, 4}) {
      std::memcpy(text, original, sizeof original);
      const qx::crypto::TextKey key = keyOf(block);
      error = qx::crypto::DecryptTextFromBase64(&key, text);
      if (error != kMsgNotDeciphered) break;
    }
    OPENSSL_cleanse(original, sizeof original);
  }
  if (error == 0) error = qx::crypto::EncryptTextToBase64(text, &outgoing, text);
  if (error != 0) {
    FreeText(text, kStoredPasswordMax + 1);
    return error;
  }
  *out = text;
  return 0;
}

}  // namespace

// Only queues 0 to 2 index currentConnection; any other queue, or a queue without a connection,
// yields kNewestVersion.
uint32_t CurrentServerVersion(const QXSessionState *session) {
  const QXServerConnection *connection =
      session->callQueue >= 0 && session->callQueue <= 2
          ? session->currentConnection[session->callQueue]
          : nullptr;
  return connection != nullptr ? connection->mainVersion : kNewestVersion;
}

int32_t TranscodePassword(QXSessionState *session, const char *password, char **converted) {
  *converted = nullptr;
  CharsetCode client = session->wire.clientCharset;
  CharsetCode server = session->wire.serverCharset;
  // Nothing is converted when both sides share a charset or neither is UTF-8; `converted` stays
  // null and the caller keeps its text.
  if (client == server || (client != CS_UTF8 && server != CS_UTF8)) return 0;
  size_t room = std::strlen(password) * 3 + 1;
  char *out = static_cast<char *>(std::calloc(room, 1));
  if (out == nullptr) return kMsgNoMemory;
  convertStrExt(password, client, out, server);
  *converted = out;
  // A text that is too long is still handed back, so the caller must free it even on this error.
  return std::strlen(out) > qx::crypto::kProtectedTextMax ? kMsgPasswordTooLong : 0;
}

int32_t EncipherPasswordFields(const QXFieldValueList *values, QXControlStruct *control,
                               QXFieldValueList *out, QXStatusList *status) {
  if (values == nullptr || out == nullptr) return QX_RETURN_ERROR;
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  *out = QXFieldValueList{};
  // Only field ids are checked here; with neither field present, OK is returned and `out` stays
  // empty.
  bool any = false;
  for (uint32_t i = 0; i < values->count && !any; ++i)
    any = values->items[i].fieldId == kLoginPasswordField ||
          values->items[i].fieldId == kStoredPasswordField;
  if (!any) return QX_RETURN_OK;

  // Each later failure frees what `out` already holds, including texts already transformed, and
  // returns the code AppendStatus gives.
  auto fail = [&](int32_t number, const char *appended) {
    FreeOutgoingFieldValueList(out);
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, appended));
  };
  qxapi::SessionRef session = FindSession(control != nullptr ? control->sessionId : 0);
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  if (session == nullptr) return fail(kMsgNoSession, "");
  if (keys == nullptr)
    return fail(qx::crypto::kKeySetUnavailable,
                qx::crypto::KeySetErrorText(qx::crypto::kKeySetUnavailable).c_str());
  // Sized for every element, because all elements are copied in order.
  out->items =
      static_cast<QXFieldValueStruct *>(std::calloc(values->count, sizeof(QXFieldValueStruct)));
  if (out->items == nullptr) return fail(kMsgNoMemory, "");

  uint32_t version = CurrentServerVersion(session.get());
  for (uint32_t i = 0; i < values->count; ++i) {
    // A shallow copy: only a password element's text pointer is replaced.
    QXFieldValueStruct item = values->items[i];
    if (IsPasswordValue(item)) {
      char *text = nullptr;
      const char *appended = "";
      int32_t error =
          item.fieldId == kLoginPasswordField
              ? LoginPassword(session, item.value.value.text, version, keys->scramblerKey1, &text,
                              &appended)
              : StoredPassword(item.value.value.text, *keys, &text);
      if (error != 0) return fail(error, appended);
      item.value.value.text = text;
    }
    out->items[out->count++] = item;
  }
  return QX_RETURN_OK;
}

void FreeOutgoingFieldValueList(QXFieldValueList *out) {
  if (out == nullptr) return;
  // Only password elements own their text here; the list is then reset to empty, so a second call
  // does nothing.
  for (uint32_t i = 0; i < out->count; ++i)
    if (IsPasswordValue(out->items[i]))
      FreeText(out->items[i].value.value.text, std::strlen(out->items[i].value.value.text));
  std::free(out->items);
  *out = QXFieldValueList{};
}

}  // namespace qxapi
