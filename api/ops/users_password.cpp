// The password of the group and role lists: whether a server expects it
// enciphered, and its enciphered block.
#include <openssl/crypto.h>

#include <cstring>

#include "ops/users_internal.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

namespace qxapi {

namespace {

struct VersionNumbers {
  uint32_t major, minor, maint, patch;
};

// Field by field as unsigned numbers, major first, patch last.
bool AtLeast(const QXServerProfile &server, VersionNumbers wanted) {
  const uint32_t have[] = {static_cast<uint32_t>(server.majorVersion),
                           static_cast<uint32_t>(server.minorVersion),
                           static_cast<uint32_t>(server.maintVersion),
                           static_cast<uint32_t>(server.patchLevel)};
  const uint32_t want[] = {wanted.major, wanted.minor, wanted.maint, wanted.patch};
  for (int i = 0; i < 4; ++i)
    if (have[i] != want[i]) return have[i] > want[i];
  return true;
}

}  // namespace

bool GroupPasswordEnciphered(uint32_t protocol, const QXServerProfile &server) {
  if (protocol >= 10) return true;
  if (protocol == 9) return AtLeast(server, {5, 1, 0, 1191});
  if (protocol == 8) return AtLeast(server, {5, 0, 1, 1190});
  return false;
}

namespace {

// Runs `cipher` with key block 1, copied for the call and wiped after it.
template <typename Cipher>
int32_t WithUserPasswordKey(Cipher cipher) {
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  if (keys == nullptr) return qx::crypto::kKeySetUnavailable;
  uint8_t block[qx::crypto::kKeyBlockSize];
  std::memcpy(block, keys->keyBlock[0], sizeof block);
  const qx::crypto::TextKey key{qx::crypto::kKeyBlockSize, block};
  int32_t error = cipher(&key);
  OPENSSL_cleanse(block, sizeof block);
  return error;
}

}  // namespace

int32_t EncipherUserPassword(const char *password, char (&out)[kUserPasswordBlock]) {
  return WithUserPasswordKey([&](const qx::crypto::TextKey *key) {
    return qx::crypto::EncryptTextToBase64(password, key, out);
  });
}

int32_t DecipherUserPassword(char *text) {
  return WithUserPasswordKey(
      [&](const qx::crypto::TextKey *key) { return qx::crypto::DecryptTextFromBase64(key, text); });
}

}  // namespace qxapi
