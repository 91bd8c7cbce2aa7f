// The key set: defaults, the key-set file and its refusals, and the process
// key set read from the file named by QXKEYSETFILE (in a child process, since
// the process reads it once).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "crypto_test_util.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"

using namespace qx::crypto;

namespace {

// The whole struct is compared byte by byte, not field by field.
bool SameKeys(const KeySet &a, const KeySet &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(KeySet, DefaultsHaveTheRequiredShape) {
  const KeySet &d = DefaultKeySet();
  // Both texts have exactly the required lengths.
  EXPECT_EQ(static_cast<size_t>(kMenuKeyTextLength), std::strlen(d.menuKeyText));
  EXPECT_EQ(static_cast<size_t>(kIdentityKeyTextLength), std::strlen(d.identityKeyText));
  // The three derivation letters must be consecutive, as the derivation uses L, L+1 and L+2.
  EXPECT_EQ(d.derivationLetters[0] + 1, d.derivationLetters[1]);
  EXPECT_EQ(d.derivationLetters[0] + 2, d.derivationLetters[2]);
  // No two of the 24-byte key blocks are the same.
  for (int i = 0; i < kKeyBlockCount; ++i) {
    for (int j = i + 1; j < kKeyBlockCount; ++j) EXPECT_NE(0, std::memcmp(d.keyBlock[i], d.keyBlock[j], 24));
  }
  // The process key set equals the defaults only when no key-set file is named.
  if (!std::getenv(kKeySetFileVariable)) {
    ASSERT_NE(nullptr, GetKeySet());
    EXPECT_TRUE(SameKeys(d, *GetKeySet()));
  }
}

TEST(KeySet, FileOverridesNamedKeysOnly) {
  KeySet keys = DefaultKeySet();
  int bad = -1;
  // Comment and blank lines are ignored, and a CR before the line feed, spaces around names and
  // values, and uppercase hex are all accepted. keyBlock4 lands in index 3, so block numbers count
  // from 1.
  ASSERT_TRUE(ApplyKeySetText("# site keys\n\n"
                              "keyBlock4 = 000102030405060708090a0b0c0d0e0f1011121314151617\r\n"
                              "  scramblerKey1=4294967295  \n"
                              "menuKeyText = abcdefghijklmnopqrstuvwxy\n"
                              "identityKeyText = 01234567890123456789\n"
                              "innerIV = FFEEDDCCBBAA9988\n"
                              "derivationLetters = xyz\n",
                              &keys, &bad));
  EXPECT_EQ(0x00, keys.keyBlock[3][0]);
  EXPECT_EQ(0x17, keys.keyBlock[3][23]);
  // Blocks not named in the text keep their default bytes.
  EXPECT_EQ(0, std::memcmp(keys.keyBlock[0], DefaultKeySet().keyBlock[0], 24));
  EXPECT_EQ(4294967295u, keys.scramblerKey1);
  EXPECT_STREQ("abcdefghijklmnopqrstuvwxy", keys.menuKeyText);
  EXPECT_STREQ("01234567890123456789", keys.identityKeyText);
  EXPECT_EQ(0xFF, keys.innerIV[0]);
  EXPECT_STREQ("xyz", keys.derivationLetters);
}

TEST(KeySet, BadLinesAreRefusedByNumberAndChangeNothing) {
  struct Case {
    const char *text;
    int line;
  } cases[] = {
      {"keyBlock1 = 00", 1},
      {"# ok\nkeyBlock6 = 000102030405060708090a0b0c0d0e0f1011121314151617", 2},
      {"keyBlock0 = 000102030405060708090a0b0c0d0e0f1011121314151617", 1},
      {"keyBlock1 = 0g0102030405060708090a0b0c0d0e0f10111213141516", 1},
      {"scramblerKey1 = 4294967296", 1},
      {"scramblerKey1 = -1", 1},
      {"scramblerKey1 =", 1},
      {"menuKeyText = tooshort", 1},
      {"identityKeyText = 012345678901234567890", 1},
      {"innerIV = 0011", 1},
      {"derivationLetters = ABD", 1},
      {"derivationLetters = yz{", 1},
      {"unknownKey = 1", 1},
      {"innerIV 0011223344556677", 1},
      {"scramblerKey1 = 5\nmenuKeyText = x", 2},
  };
  // Each text must fail, report its first bad line, and leave the keys unchanged. Block numbers 0
  // and 6, values out of range or empty, wrong text lengths, letters that are not consecutive or
  // run to '{', unknown names and a missing '=' are all refused. The last case shows that a valid
  // first line is not kept when a later line fails.
  for (const Case &c : cases) {
    KeySet keys = DefaultKeySet();
    int bad = 0;
    EXPECT_FALSE(ApplyKeySetText(c.text, &keys, &bad)) << c.text;
    EXPECT_EQ(c.line, bad) << c.text;
    EXPECT_TRUE(SameKeys(DefaultKeySet(), keys)) << c.text;
  }
  KeySet keys{};
  int bad = -1;
  // A file that cannot be opened blames no line (bad is 0) and leaves the cause in errno.
  EXPECT_FALSE(LoadKeySetFile("/nonexistent/keys.txt", &keys, &bad));
  EXPECT_EQ(0, bad);
  EXPECT_EQ(ENOENT, errno);
  // A directory opens, but its read fails.
  bad = -1;
  EXPECT_FALSE(LoadKeySetFile("/", &keys, &bad));
  EXPECT_EQ(0, bad);
  EXPECT_EQ(EISDIR, errno);
}

// Runs this program again with QXKEYSETFILE set and one child test selected;
// `problem` is what KeySetProblem must say there.
int RunChild(const std::string &test, const std::string &file, const std::string &problem = "") {
  // The program is run again with only the named KeySetChild test selected, the key-set variable
  // set to the file, and the expected problem passed in the environment. 0 means the child test
  // passed.
  return qxtest::RunChildTest("", "KeySetChild." + test,
                              {std::string(kKeySetFileVariable) + "=" + file, "QX_KEYSET_CHILD=1",
                               "QX_KEYSET_PROBLEM=" + problem});
}

// These tests skip unless QX_KEYSET_CHILD is set, so they only run in a child started by RunChild.
class KeySetChild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("QX_KEYSET_CHILD")) GTEST_SKIP() << "runs in a child process";
  }
};

TEST_F(KeySetChild, UsesTheFile) {
  const KeySet *keys = GetKeySet();
  ASSERT_NE(nullptr, keys);
  // Both values come from good.keys: scramblerKey1 = 7, and keyBlock1 starting with 0x10 in index
  // 0.
  EXPECT_EQ(7u, keys->scramblerKey1);
  EXPECT_EQ(0x10, keys->keyBlock[0][0]);
  // With no problem, KeySetErrorText returns the context text unchanged.
  EXPECT_STREQ("", KeySetProblem());
  EXPECT_EQ("context", KeySetErrorText(kKeySetUnavailable, "context"));
}

TEST_F(KeySetChild, RefusesToWorkWithABrokenFile) {
  // When the file is unusable there are no keys: GetKeySet is null and GetKeyBlock fails.
  EXPECT_EQ(nullptr, GetKeySet());
  uint8_t block[24];
  EXPECT_FALSE(GetKeyBlock(1, block));
  char out[121];
  // Even with an explicit 24-byte key, text encryption is refused while the key set is
  // unavailable.
  TextKey key{24, DefaultKeySet().keyBlock[0]};
  EXPECT_EQ(QX_CRYPTO_MISSING_ARGUMENT, EncryptTextToBase64("pw", &key, out));
  // Message 9015 names the setting, the file and the cause; other messages
  // keep their own text.
  const std::string problem = std::getenv("QX_KEYSET_PROBLEM");
  EXPECT_EQ(problem, KeySetProblem());
  // With a context, the message is the context, ": ", then the problem; without one, it is the
  // problem alone.
  EXPECT_EQ("Call: " + problem, KeySetErrorText(kKeySetUnavailable, "Call"));
  EXPECT_EQ(problem, KeySetErrorText(kKeySetUnavailable));
  // A code other than kKeySetUnavailable keeps its own text.
  EXPECT_EQ("Call", KeySetErrorText(9005, "Call"));
}

// Every file that cannot be used disables the keys, and says why: one that
// is missing, one that does not parse, and a directory, which opens but
// cannot be read (it used to read as an empty file: the built-in keys).
TEST(KeySet, ProcessReadsTheFileNamedByTheVariable) {
  char dir[] = "/tmp/qxkeysXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string at = dir;
  std::ofstream(at + "/good.keys") << "scramblerKey1 = 7\nkeyBlock1 = 101112131415161718191a1b1c1d1e1f2021222324252627\n";
  std::ofstream(at + "/broken.keys") << "# site keys\nscramblerKey1 = seven\n";
  std::ofstream(at + "/empty.keys") << "";
  // A directory opens but cannot be read.
  ASSERT_EQ(0, mkdir((at + "/keys.d").c_str(), 0700));
  EXPECT_EQ(0, RunChild("UsesTheFile", at + "/good.keys"));

  struct Case {
    std::string file;
    std::string problem;
  };
  const Case cases[] = {
      {at + "/broken.keys", "QXKEYSETFILE " + at + "/broken.keys: line 2 is not a key setting"},
      {at + "/missing.keys", "QXKEYSETFILE " + at + "/missing.keys: No such file or directory"},
      {at + "/keys.d", "QXKEYSETFILE " + at + "/keys.d: Is a directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(0, RunChild("RefusesToWorkWithABrokenFile", c.file, c.problem));
  }
  // An empty file replaces nothing.
  KeySet keys{};
  int bad = -1;
  EXPECT_TRUE(LoadKeySetFile((at + "/empty.keys").c_str(), &keys, &bad));
  EXPECT_TRUE(SameKeys(DefaultKeySet(), keys));

  // The temporary files and directories are removed only if the earlier ASSERTs passed.
  for (const char *name : {"/good.keys", "/broken.keys", "/empty.keys"}) unlink((at + name).c_str());
  rmdir((at + "/keys.d").c_str());
  rmdir(dir);
}

}  // namespace
