// What a server does with the password values of an entry, for tests that
// check what the client sent: verifying a login-password hash and
// enciphering or deciphering a stored password value under a key block of
// the kit's key set. Header-only: a test that includes it links the cipher
// library and OpenSSL itself.
#ifndef QX_TESTS_SUPPORT_PASSWORD_CHECKS_H
#define QX_TESTS_SUPPORT_PASSWORD_CHECKS_H

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

namespace passwordcheck {

inline qx::crypto::TextKey KeyOfBlock(int block) {
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  return qx::crypto::TextKey{qx::crypto::kKeyBlockSize, keys->keyBlock[block - 1]};
}

inline std::string EncipherUnder(int block, const char *text) {
  qx::crypto::TextKey key = KeyOfBlock(block);
  char out[121];
  EXPECT_EQ(qx::crypto::EncryptTextToBase64(text, &key, out), 0);
  return out;
}

inline std::string DecipherUnder(int block, const std::string &text) {
  qx::crypto::TextKey key = KeyOfBlock(block);
  char copy[121];
  std::strncpy(copy, text.c_str(), sizeof copy);
  copy[120] = '\0';
  if (qx::crypto::DecryptTextFromBase64(&key, copy) != 0) return "<not deciphered>";
  return copy;
}

// True when `hash` is base64 of salt(5) | MD5(salt | text padded to 30 with
// blanks).
inline bool HashMatches(const std::string &hash, const std::string &text) {
  if (hash.size() != 28) return false;
  unsigned char raw[24];
  if (EVP_DecodeBlock(raw, reinterpret_cast<const unsigned char *>(hash.data()), 28) != 21)
    return false;
  unsigned char input[35];
  std::memcpy(input, raw, 5);
  std::memset(input + 5, ' ', 30);
  std::memcpy(input + 5, text.data(), text.size());
  unsigned char digest[16];
  unsigned int digest_len = 0;
  if (EVP_Digest(input, sizeof input, digest, &digest_len, EVP_md5(), nullptr) != 1) return false;
  return std::memcmp(digest, raw + 5, 16) == 0;
}

}  // namespace passwordcheck

#endif  // QX_TESTS_SUPPORT_PASSWORD_CHECKS_H
