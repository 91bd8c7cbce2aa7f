// Protected texts: the 120-character password block and the key-text form
// deciphered by the openssl program from the key set, the password digest
// checked by python3, the scrambler pinned by vectors worked out by an
// independent python3 reading of its tables, and the error paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "../../common/crypto/src/scrambler_tables.h"
#include "crypto_test_util.h"
#include "qxcrypto/base64.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

using namespace qx::crypto;
using qxtest::Bytes;
using qxtest::Hex;

namespace {

Bytes KeyBlock(int n) {
  Bytes b(kKeyBlockSize);
  EXPECT_TRUE(GetKeyBlock(n, b.data()));
  return b;
}

Bytes DecodeText(const std::string &text) {
  uint8_t *out = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(0, Base64Decode(text.c_str(), &out, &n));
  Bytes b(out, out + n);
  std::free(out);
  return b;
}

// Takes an enciphered text block apart with the openssl program alone:
// outer DES-CBC under key[0..8] / IV key[8..16], HMAC-MD5 check under `mac`,
// inner DES-CBC under the appended key and the key set's IV, then the LE32
// length at the end. Returns the text, or "<...>" naming what failed.
std::string OpensslDecipherBlock(const Bytes &data, const Bytes &key, const Bytes &mac) {
  if (data.size() < 32) return "<short>";
  Bytes desKey(key.begin(), key.begin() + 8), iv(key.begin() + 8, key.begin() + 16);
  Bytes body(data.begin(), data.end() - 24), trailer(data.end() - 24, data.end());
  Bytes inner = qxtest::OpensslDes(false, desKey, iv, body);
  Bytes check = qxtest::OpensslDes(false, desKey, iv, trailer);
  if (Hex(check) != qxtest::OpensslHmacMd5Hex(mac, inner)) return "<check value>";
  if (inner.size() < 16) return "<inner>";
  Bytes innerKey(inner.end() - 8, inner.end());
  Bytes innerIV(GetKeySet()->innerIV, GetKeySet()->innerIV + 8);
  Bytes block = qxtest::OpensslDes(false, innerKey, innerIV, Bytes(inner.begin(), inner.end() - 8));
  if (block.size() < 4) return "<block>";
  size_t n = block[block.size() - 4] | block[block.size() - 3] << 8 | block[block.size() - 2] << 16 |
             static_cast<size_t>(block[block.size() - 1]) << 24;
  if (n + 4 > block.size()) return "<length>";
  return std::string(block.end() - 4 - static_cast<long>(n), block.end() - 4);
}

TEST(PasswordBlock, Is120CharactersAndDeciphersIndependently) {
  Bytes block1 = KeyBlock(1);
  TextKey key{24, block1.data()};
  const Bytes zeroMac(8, 0);
  for (std::string text : {std::string(), std::string("s"), std::string("p\xc3\xa4ssw\xc3\xb6rd"),
                           std::string(30, 'x')}) {
    char out[121];
    ASSERT_EQ(0, EncryptTextToBase64(text.c_str(), &key, out)) << text;
    ASSERT_EQ(120u, std::strlen(out));
    Bytes raw = DecodeText(out);
    ASSERT_EQ(88u, raw.size());
    EXPECT_EQ(text, OpensslDecipherBlock(raw, block1, zeroMac));
    // In place, and back.
    char buffer[121];
    std::strcpy(buffer, text.c_str());
    ASSERT_EQ(0, EncryptTextToBase64(buffer, &key, buffer));
    EXPECT_STRNE(out, buffer);  // random prefix and inner key
    ASSERT_EQ(0, DecryptTextFromBase64(&key, buffer));
    EXPECT_EQ(text, buffer);
  }
}

TEST(PasswordBlock, ErrorsLeaveTheTextAsTheRulesSay) {
  Bytes block1 = KeyBlock(1), block4 = KeyBlock(4);
  TextKey key{24, block1.data()}, other{24, block4.data()};
  char out[121];
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, EncryptTextToBase64(std::string(31, 'a').c_str(), &key, out));
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, EncryptTextToBase64("a", nullptr, out));
  TextKey shortKey{8, block1.data()};
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, EncryptTextToBase64("a", &shortKey, out));

  ASSERT_EQ(0, EncryptTextToBase64("secret", &key, out));
  char wrong[121];
  std::strcpy(wrong, out);
  EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE, DecryptTextFromBase64(&other, wrong));
  EXPECT_STREQ("", wrong);  // emptied on a failed decipher

  char empty[1] = "";
  EXPECT_EQ(0, DecryptTextFromBase64(&key, empty));
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, DecryptTextFromBase64(&key, nullptr));

  // Cut, padded, foreign or junk base64 never reads outside the input.
  std::string cuts[] = {std::string(out, 116), std::string(out, 60), "QUJD", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
                        std::string(out) + "QUJD"};
  for (const std::string &c : cuts) {
    std::string copy = c;
    int32_t rc = DecryptTextFromBase64(&key, &copy[0]);
    EXPECT_TRUE(rc == QX_CRYPTO_BAD_CHECK_VALUE || rc == QX_CRYPTO_TEXT_TOO_LONG) << c << " " << rc;
    EXPECT_STREQ("", copy.c_str());
  }
  // Text without a base64 character decodes to nothing, which deciphers to
  // the empty text.
  for (std::string junk : {"!!!!", "===="}) {
    EXPECT_EQ(0, DecryptTextFromBase64(&key, &junk[0]));
    EXPECT_STREQ("", junk.c_str());
  }
}

// A block whose length field claims more than it holds gives 9014, also when
// the claim would wrap a 32-bit sum.
TEST(TextBlock, LengthFieldBeyondTheBlockIsRefused) {
  Bytes keyBytes = KeyBlock(2);
  ProviderKey key{keyBytes.data(), 24, {}, 1};
  for (uint32_t claim : {5u, 1000u, 0xFFFFFFFDu, 0xFFFFFFFFu}) {
    Bytes block = qxtest::Pattern(4);
    for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(claim >> (8 * i)));
    uint8_t *enc = nullptr;
    uint32_t encLength = 0;
    ASSERT_EQ(0, BuiltinEncryptPayload(nullptr, &key, block.data(), 8, &enc, &encLength));
    uint8_t *out = nullptr;
    uint32_t outLength = 0;
    EXPECT_EQ(QX_CRYPTO_TEXT_TOO_LONG, DecipherTextBlock(enc, encLength, &key, false, &out, &outLength)) << claim;
    EXPECT_EQ(nullptr, out);
    std::free(enc);
  }
  // Fewer than 4 bytes after deciphering.
  uint8_t *enc = nullptr;
  uint32_t encLength = 0;
  ASSERT_EQ(0, BuiltinEncryptPayload(nullptr, &key, keyBytes.data(), 3, &enc, &encLength));
  uint8_t *out = nullptr;
  uint32_t outLength = 0;
  EXPECT_EQ(QX_CRYPTO_TEXT_TOO_LONG, DecipherTextBlock(enc, encLength, &key, false, &out, &outLength));
  std::free(enc);
  EXPECT_EQ(0, DecipherTextBlock(nullptr, 0, &key, true, &out, &outLength));
  EXPECT_EQ(nullptr, out);
  key.algorithm = 3;
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM, DecipherTextBlock(keyBytes.data(), 24, &key, true, &out, &outLength));
  EXPECT_EQ(QX_CRYPTO_BAD_DATA_ALGORITHM, EncipherTextBlock(keyBytes.data(), 4, &key, true, 0, &out, &outLength));
}

TEST(KeyText, ModeOneCarriesTheDigestAndDeciphersIndependently) {
  const char *keyText = GetKeySet()->identityKeyText;
  Bytes keyBytes(keyText, keyText + std::strlen(keyText));
  std::string text = "1,host.example,AP0123456789abcdef";
  for (int mode : {0, 1}) {
    char *enc = nullptr;
    ASSERT_EQ(0, EncryptTextWithKey(mode, text.c_str(), keyText, &enc));
    std::string encoded = enc;
    std::free(enc);
    ASSERT_FALSE(encoded.empty());
    EXPECT_NE('\n', encoded.back());
    Bytes raw = DecodeText(encoded);
    if (mode == 1) {
      Bytes rest(raw.begin() + 16, raw.end());
      EXPECT_EQ(Hex(Bytes(raw.begin(), raw.begin() + 16)), qxtest::Python("print(hashlib.md5(d).hexdigest(),end='')", rest));
      raw = rest;
    }
    EXPECT_EQ(text, OpensslDecipherBlock(raw, keyBytes, Bytes(8, 0)));
    char *back = nullptr;
    ASSERT_EQ(0, DecryptTextWithKey(mode, encoded.c_str(), keyText, &back));
    EXPECT_EQ(text, back);
    std::free(back);
  }
  // Long texts span several base64 lines.
  std::string longText(300, 'q');
  char *enc = nullptr;
  ASSERT_EQ(0, EncryptTextWithKey(1, longText.c_str(), keyText, &enc));
  EXPECT_NE(nullptr, std::strchr(enc, '\n'));
  char *back = nullptr;
  ASSERT_EQ(0, DecryptTextWithKey(1, enc, keyText, &back));
  EXPECT_EQ(longText, back);
  std::free(back);
  std::free(enc);
}

TEST(KeyText, DigestAndArgumentErrors) {
  const char *keyText = GetKeySet()->identityKeyText;
  char *enc = nullptr;
  ASSERT_EQ(0, EncryptTextWithKey(1, "identity", keyText, &enc));
  std::string tampered = enc;
  std::free(enc);
  tampered[3] = tampered[3] == 'A' ? 'B' : 'A';
  char *out = nullptr;
  EXPECT_EQ(QX_CRYPTO_BAD_DIGEST, DecryptTextWithKey(1, tampered.c_str(), keyText, &out));
  EXPECT_EQ(QX_CRYPTO_BAD_DIGEST, DecryptTextWithKey(1, "AAAAAAAAAAAAAAAAAAAAAA==", keyText, &out));  // 16 bytes
  EXPECT_EQ(QX_CRYPTO_BAD_DIGEST, DecryptTextWithKey(1, "", keyText, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, EncryptTextWithKey(1, "x", "short key", &out));
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, EncryptTextWithKey(1, nullptr, keyText, &out));
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, DecryptTextWithKey(0, "QUJD", keyText, nullptr));
  ASSERT_EQ(0, EncryptTextWithKey(0, "identity", keyText, &enc));
  const char *otherKey = GetKeySet()->menuKeyText;
  EXPECT_EQ(QX_CRYPTO_BAD_CHECK_VALUE, DecryptTextWithKey(0, enc, otherKey, &out));
  std::free(enc);
}

TEST(PasswordHash, IsSaltedMd5OfThePaddedText) {
  for (std::string text : {std::string(), std::string("pw"), std::string(30, 'z')}) {
    char buffer[40] = {};
    std::memcpy(buffer, text.data(), text.size());
    ASSERT_EQ(0, HashPassword(buffer));
    ASSERT_EQ(28u, std::strlen(buffer));
    Bytes raw = DecodeText(buffer);
    ASSERT_EQ(21u, raw.size());
    Bytes input(raw.begin(), raw.begin() + 5);
    std::string padded = text + std::string(30 - text.size(), static_cast<char>(kHashPadByte));
    input.insert(input.end(), padded.begin(), padded.end());
    EXPECT_EQ(Hex(Bytes(raw.begin() + 5, raw.end())), qxtest::Python("print(hashlib.md5(d).hexdigest(),end='')", input));
  }
  char a[31] = "same", b[31] = "same";
  ASSERT_EQ(0, HashPassword(a));
  ASSERT_EQ(0, HashPassword(b));
  EXPECT_STRNE(a, b);
  // A longer text is cut at 30 bytes before it is digested.
  char longer[40];
  std::memset(longer, 'k', 39);
  longer[39] = '\0';
  ASSERT_EQ(0, HashPassword(longer));
  Bytes raw = DecodeText(longer);
  Bytes input(raw.begin(), raw.begin() + 5);
  input.insert(input.end(), 30, 'k');
  EXPECT_EQ(Hex(Bytes(raw.begin() + 5, raw.end())), qxtest::Python("print(hashlib.md5(d).hexdigest(),end='')", input));
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, HashPassword(nullptr));
}

// Vectors worked out by a separate python3 implementation of the scrambler
// reading the table source.
TEST(Scrambler, KnownVectors) {
  struct Case {
    uint32_t key;
    std::string text;
    const char *hex;
  } cases[] = {
      {0, "a", "593f353775636655325e2e7743444f493d40346152662537542a3e205960"},
      {12345, "password", "576028236f4e235e69304e4d324c7b3e686049313222564e6f335f47756e"},
      {1375015621, "Secret#1", "647b5b2b404a5d56226778765b6f4b525c674876264f2b7c4e5530642629"},
      {4294967295u, "\xc3\xa9t\xc3\xa9 30 bytes long text......",
       "7b28ab475f6055765f346d7449a16ba1495a5f30f55f515875587e34372a"},
      {77, "\x01\x7f\x80\x9f\xff tab\tend", "784e774c372c3836314455ff095a8029344c5b6a01472f9f7b5b4b7f6246"},
  };
  for (const Case &c : cases) {
    char buffer[31] = {};
    std::memcpy(buffer, c.text.data(), c.text.size());
    ScrambleText(c.key, buffer);
    EXPECT_EQ(c.hex, Hex(reinterpret_cast<uint8_t *>(buffer), 30)) << c.key;
    EXPECT_EQ('\0', buffer[30]);
    UnscrambleText(c.key, buffer);
    EXPECT_EQ(c.text, buffer) << c.key;
  }
}

// Every length from 0 to 30, for ASCII, UTF-8 and control bytes, under keys
// that reach every pad row, permutation and start offset.
TEST(Scrambler, EveryLengthRoundTrips) {
  const std::string sources[] = {"abcdefghijklmnopqrstuvwxyz0123456789",
                                 "\xc3\xa9\xc3\xa8\xe2\x82\xac\xc3\xbc\xc3\xb6\xc3\xa4\xc3\x9f\xc3\xa7\xc3\xb1\xc3\xa5"
                                 "\xc3\xb8\xc3\xa6\xc3\xb0\xc3\xbe\xc3\xad\xc3\xb3",
                                 "\x01\x02\x1f\x7f\x80\x9f\xff \t~!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}"};
  for (uint32_t key = 0; key < 11u * 8u * 13u; key += 7) {
    for (const std::string &src : sources) {
      for (size_t n = 0; n <= 30; ++n) {
        std::string text = src.substr(0, n);
        char buffer[31] = {};
        std::memcpy(buffer, text.data(), text.size());
        ScrambleText(key, buffer);
        ASSERT_EQ(n ? 30u : 0u, std::strlen(buffer)) << key << " " << n;
        UnscrambleText(key, buffer);
        ASSERT_EQ(text, buffer) << "key " << key << " length " << n;
      }
    }
  }
}

TEST(Scrambler, ControlBytesAreOnlyMoved) {
  // Bytes outside 32-126 and 160-254 are not substituted, only permuted.
  std::string text = "\x01\x02\x03\x04\x05\x06\x07\x08\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a"
                     "\x1b\x1c\x7f\x80\x9e\x9f\xff";
  ASSERT_EQ(30u, text.size());
  char buffer[31] = {};
  std::memcpy(buffer, text.data(), 30);
  ScrambleText(99, buffer);
  std::string out(buffer, 30);
  EXPECT_NE(text, out);
  EXPECT_EQ(std::multiset<char>(text.begin(), text.end()), std::multiset<char>(out.begin(), out.end()));
}

// The form cannot tell a 30-character text that ends in a prefix of its pad
// row from a shorter padded text: such a tail is lost.
TEST(Scrambler, TextEndingInItsPadRowLosesThatTail) {
  uint32_t key = 5;
  const char *pad = kScramblePadRows[key % kScramblePadRowCount];
  std::string text = std::string(28, 'm') + std::string(pad, 2);
  char buffer[31] = {};
  std::memcpy(buffer, text.data(), 30);
  ScrambleText(key, buffer);
  UnscrambleText(key, buffer);
  EXPECT_EQ(std::string(28, 'm'), buffer);
}

TEST(Scrambler, OverlongAndShortInputsStayInBounds) {
  // A text longer than 30 bytes is cut (exact-size heap buffer under ASan).
  char *longer = static_cast<char *>(std::malloc(41));
  std::memset(longer, 'L', 40);
  longer[40] = '\0';
  ScrambleText(3, longer);
  EXPECT_EQ(30u, std::strlen(longer));
  UnscrambleText(3, longer);
  EXPECT_EQ(std::string(30, 'L'), longer);
  std::free(longer);
  // Unscrambling a text that is not 30 characters writes nothing past it.
  char *shortText = static_cast<char *>(std::malloc(4));
  std::memcpy(shortText, "abc", 4);
  UnscrambleText(3, shortText);
  EXPECT_LE(std::strlen(shortText), 3u);
  std::free(shortText);
  char empty[1] = "";
  ScrambleText(3, empty);
  UnscrambleText(3, empty);
  EXPECT_STREQ("", empty);
}

TEST(Scrambler, TablesHaveThePropertiesTheFormNeeds) {
  for (const auto &row : kScramblePadRows) {
    ASSERT_EQ(30u, std::strlen(row));
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(row[i] > 32 && row[i] < 127);
    EXPECT_EQ(nullptr, std::strchr(row + 1, row[0])) << row;
  }
  for (int16_t r : kScrambleRowNumbers) EXPECT_TRUE(r >= 0 && r < kScrambleSubstitutionRows);
  for (const auto &row : kScrambleSubstitution) EXPECT_EQ(95u, std::set<int>(row, row + 95).size());
  for (const auto &row : kScramblePermutation) {
    std::set<int> s(row, row + 30);
    EXPECT_EQ(30u, s.size());
    EXPECT_EQ(0, *s.begin());
    EXPECT_EQ(29, *s.rbegin());
  }
}

TEST(Scrambler, KeyFromTextByHand) {
  // (start + signed byte sum) * multiplier, truncated, low 32 bits.
  EXPECT_EQ(kScrambleKeyStart, ScrambleKeyFromText(nullptr));
  EXPECT_EQ(491058372u, ScrambleKeyFromText("A"));
  EXPECT_EQ(488385174u, ScrambleKeyFromText("\xff"));
  EXPECT_EQ(1134824381u, ScrambleKeyFromText(std::string(1000, 'z').c_str()));
  EXPECT_EQ(3746516173u, ScrambleKeyFromText(std::string(200, '\x80').c_str()));
}

}  // namespace
