/*
 * Prepares a login-password field value before it is sent. The text is copied into a fresh buffer,
 * cut at a whole character, then either enciphered to Base64 for server versions of 10 and above,
 * or scrambled with the key set's first scrambler key for older ones. The result replaces the
 * caller's text. The old text, the key block and any failed buffer are wiped before release. A
 * failure turns the value into a NULL value and appends a status entry.
 */
#include "compat/password_values.h"

#include <openssl/crypto.h>

#include <cstring>

#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/mbstring.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "session/password_fields.h"
#include "session/session_state.h"

namespace qx::compat {

namespace {

constexpr uint32_t kFirstEncipheringVersion = 10;
constexpr int32_t kMsgNoMemory = 154;
constexpr int32_t kMsgNoKeySet = 9015;

// The bytes of `text` that fit in `max`, cut at a whole character.
size_t WholeCharacters(const char *text, size_t max, CharsetCode charset) {
  size_t length = std::strlen(text);
  // A text that already fits is taken whole.
  if (length <= max) return length;
  return static_cast<size_t>(mbidxtype(text, static_cast<int>(max), charset));
}

// The new text into `value`, the old one wiped and freed.
void Replace(QXValueStruct *value, char *text) {
  char *old = value->value.text;
  OPENSSL_cleanse(old, std::strlen(old));
  QXHeapFree(old);
  value->value.text = text;
}

// Every failure path ends the same way: the value's text is wiped and freed, the type becomes
// NULL, and the code returned is the one AppendStatus gives back.
int32_t Fail(QXValueStruct *value, char *partial, size_t size, int32_t number,
             QXStatusList *status) {
  if (partial != nullptr) {
    OPENSSL_cleanse(partial, size);
    QXHeapFree(partial);
  }
  Replace(value, nullptr);
  value->dataType = static_cast<QXDataType>(QX_DATA_TYPE_NULL);
  return static_cast<int32_t>(
      AppendStatus(status, QX_MSG_ERROR, number, qx::crypto::KeySetErrorText(number).c_str()));
}

}  // namespace

int32_t PreparePasswordValue(uint32_t version, CharsetCode charset, QXValueStruct *value,
                             QXStatusList *status) {
  using namespace qx::crypto;
  if (value == nullptr || value->dataType != QX_DATA_TYPE_CHAR || value->value.text == nullptr)
    return 0;
  const bool encipher = version >= kFirstEncipheringVersion;
  // One byte more than the limit, so the calloc'd buffer always ends in a NUL after at most size -
  // 1 bytes are copied.
  const size_t size = (encipher ? kPasswordBlockChars : kProtectedTextMax) + 1;
  char *text = static_cast<char *>(QXHeapCalloc(size, 1));
  if (text == nullptr) return Fail(value, nullptr, 0, kMsgNoMemory, status);
  std::memcpy(text, value->value.text, WholeCharacters(value->value.text, size - 1, charset));
  if (encipher) {
    uint8_t block[kKeyBlockSize];
    if (!GetKeyBlock(1, block)) return Fail(value, text, size, kMsgNoKeySet, status);
    TextKey key{kKeyBlockSize, block};
    // Enciphered in place, into the same buffer.
    int32_t error = EncryptTextToBase64(text, &key, text);
    // The key block is wiped whether or not encryption succeeded.
    OPENSSL_cleanse(block, sizeof block);
    // A cipher result of 300 is reported as kMsgNoMemory; any other error is passed through.
    if (error != 0) return Fail(value, text, size, error == 300 ? kMsgNoMemory : error, status);
  } else {
    const KeySet *keys = GetKeySet();
    if (keys == nullptr) return Fail(value, text, size, kMsgNoKeySet, status);
    ScrambleText(keys->scramblerKey1, text);
  }
  Replace(value, text);
  return 0;
}

int32_t PreparePasswordValues(const QXSessionState *session, QXFieldValueList *values,
                              QXStatusList *status) {
  if (session == nullptr || values == nullptr || values->items == nullptr) return 0;
  uint32_t version = qxapi::CurrentServerVersion(session);
  for (uint32_t i = 0; i < values->count; ++i) {
    QXFieldValueStruct &item = values->items[i];
    // Only login-password items are changed. The first failure stops the loop, and items before it
    // have already been replaced.
    if (item.fieldId != qxapi::kLoginPasswordField) continue;
    int32_t result =
        PreparePasswordValue(version, session->wire.clientCharset, &item.value, status);
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace qx::compat
