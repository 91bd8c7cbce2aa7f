// The password-type server options, protected before they are sent: the
// password part of each value is scrambled for servers of protocol 9 and
// below, and enciphered into its 120-character base64 block from protocol 10.
#include <cstring>
#include <string>

#include "ops/validate_rules.h"
#include "qx/qxfree.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

using namespace qxcheck;

namespace {

// Options that hold a password, and how many colons end the prefix that
// stays in the clear (0: the whole value is the password).
struct PasswordOption {
  uint32_t id;
  int colons;
};
const PasswordOption kPasswordOptions[] = {
    {151, 0}, {153, 0}, {154, 0}, {161, 0}, {164, 0}, {152, 1}, {165, 1}, {163, 2},
};

constexpr uint32_t kFirstEncipheringVersion = 10;

// Where the password of one item starts: after `colons` colons, counted
// from the first character that is not a blank; npos when the item has no
// password part.
size_t PasswordStart(const std::string &item, int colons) {
  if (colons == 0) return 0;
  size_t at = item.find_first_not_of(' ');
  for (int i = 0; i < colons; ++i) {
    if (at == std::string::npos) return std::string::npos;
    at = item.find(':', at);
    if (at == std::string::npos) return std::string::npos;
    ++at;
  }
  return at;
}

// Protects one password part; 0 or a message number.
int32_t ProtectPassword(const std::string &password, uint32_t protocolVersion, std::string *out) {
  using namespace qx::crypto;
  if (protocolVersion >= kFirstEncipheringVersion && password.size() == kPasswordBlockChars) {
    *out = password;  // already enciphered
    return 0;
  }
  if (password.size() > kProtectedTextMax) return 103;
  char block[kPasswordBlockChars + 1] = {};
  std::memcpy(block, password.data(), password.size());
  int32_t result = 0;
  if (protocolVersion < kFirstEncipheringVersion) {
    const KeySet *keys = GetKeySet();
    if (keys == nullptr) return 9015;
    ScrambleText(keys->scramblerKey1, block);
  } else {
    uint8_t keyBlock[kKeyBlockSize];
    if (!GetKeyBlock(1, keyBlock)) return 9015;
    TextKey key{kKeyBlockSize, keyBlock};
    result = EncryptTextToBase64(block, &key, block);
    std::memset(keyBlock, 0, sizeof keyBlock);
  }
  if (result == 0) out->assign(block);
  std::memset(block, 0, sizeof block);
  return result;
}

// The value with each item's password part protected. Servers of protocol
// 10 and later take lists of items separated by ';'; older ones one item.
int32_t ProtectValue(const char *text, int colons, uint32_t protocolVersion, std::string *out) {
  const std::string value = text;
  const bool items = colons != 0 && protocolVersion >= kFirstEncipheringVersion;
  size_t begin = 0;
  while (true) {
    size_t end = items ? value.find(';', begin) : std::string::npos;
    std::string item = value.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    size_t start = PasswordStart(item, colons);
    if (start == std::string::npos) {
      out->append(item);  // no password part
    } else {
      std::string protectedPart;
      int32_t result = ProtectPassword(item.substr(start), protocolVersion, &protectedPart);
      if (result != 0) return result;
      out->append(item, 0, start).append(protectedPart);
    }
    if (end == std::string::npos) return 0;
    out->push_back(';');
    begin = end + 1;
  }
}

}  // namespace

int32_t PrepareServerInfoPasswords(QXServerInfoList *list, uint32_t protocolVersion, QXStatusList *status) {
  if (NoItems(list)) return Refuse(status, 216);
  if (list->items == nullptr) return Refuse(status, kMsgItemsMissing);
  for (uint32_t i = 0; i < list->count; ++i) {
    QXServerInfoStruct &option = list->items[i];
    if (option.value.dataType != QX_DATA_TYPE_CHAR || option.value.value.text == nullptr) continue;
    for (const PasswordOption &row : kPasswordOptions) {
      if (row.id != option.operation) continue;
      std::string rewritten;
      int32_t result = ProtectValue(option.value.value.text, row.colons, protocolVersion, &rewritten);
      if (result == 103) return Refuse(status, 103, "Password");
      if (result != 0)
        return Refuse(status, result == 300 ? kMsgNoMemory : result,
                      qx::crypto::KeySetErrorText(result).c_str());
      char *text = static_cast<char *>(QXHeapAlloc(rewritten.size() + 1));
      if (text == nullptr) return Refuse(status, kMsgNoMemory);
      std::memcpy(text, rewritten.c_str(), rewritten.size() + 1);
      std::memset(&rewritten[0], 0, rewritten.size());
      std::memset(option.value.value.text, 0, std::strlen(option.value.value.text));
      QXHeapFree(option.value.value.text);
      option.value.value.text = text;
    }
  }
  return 0;
}
