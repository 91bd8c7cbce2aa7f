// The password of the group list: which servers get it enciphered, and the
// block they get.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ops/users_internal.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

namespace {

// Only the four version fields are set; every other field is zero.
QXServerProfile Version(int32_t major, int32_t minor, int32_t maint, int32_t patch) {
  QXServerProfile profile{};
  profile.majorVersion = major;
  profile.minorVersion = minor;
  profile.maintVersion = maint;
  profile.patchLevel = patch;
  return profile;
}

// Protocols 10 and up always encipher and 7 never does. Protocol 9 needs 5.1.0.1191 or any 6.x,
// while 5.0.9.9999 does not qualify. Protocol 8 needs 5.0.1.1190 or 5.1 and later.
TEST(UsersPassword, EncipheredByProtocolAndServerVersion) {
  struct Case {
    uint32_t protocol;
    QXServerProfile server;
    bool enciphered;
  };
  const Case cases[] = {
      {12, Version(0, 0, 0, 0), true},      {10, Version(4, 0, 0, 0), true},
      {9, Version(5, 1, 0, 1190), false},   {9, Version(5, 1, 0, 1191), true},
      {9, Version(5, 0, 9, 9999), false},   {9, Version(6, 0, 0, 0), true},
      {8, Version(5, 0, 1, 1189), false},   {8, Version(5, 0, 1, 1190), true},
      {8, Version(5, 0, 0, 5000), false},   {8, Version(5, 1, 0, 0), true},
      {7, Version(9, 9, 9, 9999), false},
      // Fields compare as unsigned numbers: a negative patch is a large one.
      {9, Version(5, 1, 0, -1), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.protocol) + " " + std::to_string(c.server.patchLevel));
    EXPECT_EQ(qxapi::GroupPasswordEnciphered(c.protocol, c.server), c.enciphered);
  }
}

// The block is 120 characters of text that decipher back to the password under the first key
// block. A 31-character password is refused with 9015 and is not enciphered.
TEST(UsersPassword, BlockDeciphersUnderKeyBlockOneAndLongPasswordsAreRefused) {
  char block[qxapi::kUserPasswordBlock];
  ASSERT_EQ(qxapi::EncipherUserPassword("secret", block), 0);
  EXPECT_EQ(std::strlen(block), 120u);
  const qx::crypto::KeySet *keys = qx::crypto::GetKeySet();
  ASSERT_NE(keys, nullptr);
  const qx::crypto::TextKey key{qx::crypto::kKeyBlockSize, keys->keyBlock[0]};
  ASSERT_EQ(qx::crypto::DecryptTextFromBase64(&key, block), 0);
  EXPECT_STREQ(block, "secret");
  EXPECT_EQ(qxapi::EncipherUserPassword(std::string(31, 'p').c_str(), block), 9015);
}

}  // namespace
