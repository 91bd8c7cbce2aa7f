// The base64 codec: RFC 4648 vectors, the line layout, decoding that skips
// foreign characters, and output sizes exact to the byte (under ASan).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "crypto_test_util.h"
#include "qxcrypto/base64.h"
#include "qxcrypto/provider.h"

using namespace qx::crypto;
using qxtest::Bytes;

namespace {

// Base64EncodeLines allocates the text itself; the helper records a failure on a nonzero return,
// yields "<null>" if no text came back, and releases the buffer with std::free.
std::string EncodeLines(const Bytes &in) {
  char *out = nullptr;
  EXPECT_EQ(0, Base64EncodeLines(in.data(), in.size(), &out));
  std::string s = out ? out : "<null>";
  std::free(out);
  return s;
}

Bytes Decode(const char *text) {
  uint8_t *out = nullptr;
  // n starts at 99, not 0, so a result of the right length shows that Base64Decode wrote the
  // length.
  uint32_t n = 99;
  EXPECT_EQ(0, Base64Decode(text, &out, &n));
  Bytes b(out, out + n);
  std::free(out);
  return b;
}

TEST(Base64, Rfc4648VectorsWithAndWithoutSuffix) {
  struct Case {
    const char *plain, *encoded;
  } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const Case &c : cases) {
    char out[32];
    // The buffer is filled with 'X' first, so the string comparisons only pass if Base64Encode
    // wrote its own terminator right after the text.
    std::memset(out, 'X', sizeof out);
    ASSERT_EQ(0, Base64Encode(reinterpret_cast<const uint8_t *>(c.plain), std::strlen(c.plain), nullptr, out));
    EXPECT_STREQ(c.encoded, out);
    // The third argument is a suffix written after the text: with "\n", "Zg==" comes back as
    // "Zg==\n" in the same buffer.
    ASSERT_EQ(0, Base64Encode(reinterpret_cast<const uint8_t *>(c.plain), std::strlen(c.plain), "\n", out));
    EXPECT_EQ(std::string(c.encoded) + "\n", out);
    EXPECT_EQ(c.plain, qxtest::Str(Decode(c.encoded)));
  }
}

TEST(Base64, LinesHold57BytesAndEveryLineEndsWithLineFeed) {
  EXPECT_EQ("", EncodeLines({}));
  EXPECT_EQ("AA==\n", EncodeLines({0}));  // 6 bytes with the terminator
  std::string one = EncodeLines(qxtest::Pattern(57));
  // 57 bytes fill exactly one line: 57 / 3 * 4 = 76 characters, plus the line feed, gives 77.
  ASSERT_EQ(77u, one.size());
  EXPECT_EQ('\n', one[76]);
  std::string two = EncodeLines(qxtest::Pattern(58));
  // With 58 bytes, the first 57 repeat the first line, and the one byte left over becomes a
  // 4-character group plus its own line feed, which is 5 more.
  ASSERT_EQ(77u + 5u, two.size());
  EXPECT_EQ(one, two.substr(0, 77));
  EXPECT_EQ('\n', two[76]);
  EXPECT_EQ('\n', two.back());
  EXPECT_EQ(4u, two.size() - 77 - 1);
}

// Every size from 0 to 300: the text has exactly the expected length (ASan
// catches a buffer one byte short) and decodes back to the input.
TEST(Base64, EveryLengthRoundTripsWithExactSize) {
  for (size_t n = 0; n <= 300; ++n) {
    Bytes in = qxtest::Pattern(n, static_cast<uint8_t>(n));
    std::string text = EncodeLines(in);
    // This is the number of lines, rounded up: n = 58 gives 2 and n = 0 gives 0. The expected size
    // is then 4 * ceil(n / 3) + lines, which is 80 + 2 = 82 for 58 bytes.
    size_t lines = (n + 56) / 57;
    ASSERT_EQ((n + 2) / 3 * 4 + lines, text.size()) << n;
    ASSERT_EQ(in, Decode(text.c_str())) << n;
  }
}

TEST(Base64, DecodeSkipsCharactersOutsideTheAlphabet) {
  struct Case {
    const char *text;
    const char *plain;
  } cases[] = {
      {"QQ==", "A"},          {"QUJD\r\n", "ABC"},   {"Q U\tJ\nD", "ABC"}, {"Q!U@J#D$", "ABC"},
      {"QUI", "AB"},          {"QUJDR", "ABC"},      {"=QUJD==", "ABC"},   {"====", ""},
      {"\xc3\xa9QUJD", "ABC"}, {"", ""},
  };
  // Characters outside the alphabet, including '=' anywhere and non-ASCII bytes, are skipped.
  // "QUI" still yields two bytes, while the lone trailing "R" in "QUJDR" carries too few bits and
  // adds nothing.
  for (const Case &c : cases) EXPECT_EQ(c.plain, qxtest::Str(Decode(c.text))) << c.text;
  // A null text decodes to no bytes and still returns 0.
  EXPECT_TRUE(Decode(nullptr).empty());
}

TEST(Base64, MissingOutputArgumentsAreRefused) {
  uint8_t *out = nullptr;
  uint32_t n = 0;
  // Each of the two output pointers, and the text pointer of the line encoder, is required.
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, Base64Decode("QQ==", nullptr, &n));
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, Base64Decode("QQ==", &out, nullptr));
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, Base64EncodeLines(reinterpret_cast<const uint8_t *>("x"), 1, nullptr));
}

}  // namespace
