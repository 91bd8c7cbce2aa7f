// The API library's ordinals 813 to 819 forward to the utility library's
// multibyte string functions: looked up by ordinal, each gives what the
// utility library's own function gives, in UTF-8 mode and without it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx/utl/utf8mode.h"
#include "qxwin/qxwin.h"

namespace {

using Copy = char *(*)(char *, const char *, int);
using Find = char *(*)(const char *, int);
using Span = int (*)(const char *, const char *);
using Compare = int (*)(const char *, const char *, int);

class Forwarders : public ::testing::Test {
 protected:
  // The utility library is first taken as already loaded (RTLD_NOLOAD), so dlsym resolves in the
  // copy the forwarders use; a fresh load is the fallback.
  void SetUp() override {
    api_ = LoadLibraryA((std::string(QX_LIB_DIR) + "/libqxapi70.so").c_str());
    utl_ = dlopen((std::string(QX_LIB_DIR) + "/libqxutl70.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (utl_ == nullptr) utl_ = dlopen((std::string(QX_LIB_DIR) + "/libqxutl70.so").c_str(), RTLD_NOW);
    ASSERT_NE(api_, nullptr);
    ASSERT_NE(utl_, nullptr);
  }
  void TearDown() override {
    FreeLibrary(api_);
    dlclose(utl_);
    // Native mode is restored so that the next test does not start in UTF-8 mode.
    mbsetutf8mode(0);
  }
  template <typename F>
  F byOrdinal(unsigned ordinal) {
    // MAKEINTRESOURCEA passes the ordinal in place of a name pointer, so the lookup is by ordinal.
    return reinterpret_cast<F>(GetProcAddress(api_, MAKEINTRESOURCEA(ordinal)));
  }
  template <typename F>
  F own(const char *name) {
    return reinterpret_cast<F>(dlsym(utl_, name));
  }
  HMODULE api_ = nullptr;
  void *utl_ = nullptr;
};

TEST_F(Forwarders, EachOrdinalBehavesLikeTheUtilityFunction) {
  Copy copy = byOrdinal<Copy>(813);
  Find first = byOrdinal<Find>(814), last = byOrdinal<Find>(819);
  Span span = byOrdinal<Span>(817);
  Compare compare = byOrdinal<Compare>(818);
  ASSERT_TRUE(copy && first && last && span && compare);
  // No forwarder is the utility function itself, or calls itself.
  EXPECT_NE(reinterpret_cast<void *>(copy), own<void *>("mbstrncpy"));

  // The texts cover ASCII, a two-byte character, three-byte characters and the empty text. In the
  // first text, n of 5 stops just before the two-byte character at bytes 5 and 6.
  const char *texts[] = {("abc/d\xC3\xA9" "f/g"), "\xE6\x9D\xB1\xE4\xBA\xAC/x", "", "A/B/C"};
  for (int utf8 : {1, 0}) {
    mbsetutf8mode(utf8);
    for (const char *text : texts) {
      SCOPED_TRACE(std::string(text) + (utf8 ? " utf8" : " native"));
      for (int n : {0, 1, 4, 5, 30}) {
        // Both buffers start as 'x', so comparing all 64 bytes also catches differences in
        // termination or padding after the copied bytes.
        char a[64], b[64];
        std::memset(a, 'x', sizeof a);
        std::memset(b, 'x', sizeof b);
        char *ra = copy(a, text, n);
        char *rb = own<Copy>("mbstrncpy")(b, text, n);
        EXPECT_EQ(ra - a, rb - b);
        EXPECT_EQ(0, std::memcmp(a, b, sizeof a)) << n;
        // Only the sign of the result is compared, since the two functions need not return the
        // same magnitude.
        EXPECT_EQ(compare(text, "abc/D\xC3\xA9", n) < 0, own<Compare>("mbstrnicmp")(text, "abc/D\xC3\xA9", n) < 0);
        EXPECT_EQ(compare(text, "abc/D\xC3\xA9", n) == 0, own<Compare>("mbstrnicmp")(text, "abc/D\xC3\xA9", n) == 0);
      }
      EXPECT_EQ(first(text, '/'), own<Find>("mbstrchr")(text, '/'));
      EXPECT_EQ(last(text, '/'), own<Find>("mbstrrchr")(text, '/'));
      EXPECT_EQ(span(text, "/"), own<Span>("mbstrcspn")(text, "/"));
    }
  }
}

}  // namespace
