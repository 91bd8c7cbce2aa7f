// One process loads libqxutl70 and libqxcmn70, which export functions of the
// same names with different rules; each library's version node keeps its own
// answers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

template <class F>
F Versioned(void *library, const char *name, const char *node) {
  void *symbol = dlvsym(library, name, node);
  EXPECT_NE(symbol, nullptr) << name << "@" << node;
  return reinterpret_cast<F>(symbol);
}

TEST(TwoLibraries, EachAnswersByItsOwnRules) {
  void *utl = dlopen((std::string(QX_LIB_DIR) + "/libqxutl70.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  void *cmn = dlopen((std::string(QX_LIB_DIR) + "/libqxcmn70.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(utl, nullptr) << dlerror();
  ASSERT_NE(cmn, nullptr) << dlerror();

  // The class library returns the name it changed; the utility library a
  // flag.
  auto cmnMap = Versioned<char *(*)(char *)>(cmn, "MapToWindowsCharsetName", "QXCMN70");
  auto utlMap = Versioned<int (*)(char *)>(utl, "MapToWindowsCharsetName", "QXUTL70");
  char a[16] = "iso-8859-5", b[16] = "iso-8859-5";
  EXPECT_EQ(cmnMap(a), a);
  EXPECT_EQ(utlMap(b), 1);
  EXPECT_STREQ(a, "windows-1251");
  EXPECT_STREQ(b, "windows-1251");

  auto cmnIcmp = Versioned<int (*)(const char *, const char *)>(cmn, "mbstricmp", "QXCMN70");
  auto utlIcmp = Versioned<int (*)(const char *, const char *)>(utl, "mbstricmp", "QXUTL70");
  EXPECT_EQ(cmnIcmp(nullptr, "a"), 0);
  EXPECT_EQ(utlIcmp(nullptr, "a"), 0);
  EXPECT_NE(reinterpret_cast<void *>(cmnIcmp), reinterpret_cast<void *>(utlIcmp));

  // The class library takes the code set of the locale identifier (0x0409
  // under LANG=C.UTF-8: Western); the utility library is set to UTF-8.
  auto cmnInit = Versioned<int (*)()>(cmn, "InitMbutil", "QXCMN70");
  auto utlInit = Versioned<int (*)()>(utl, "InitMbutil", "QXUTL70");
  auto cmnExt = Versioned<int (*)(int)>(cmn, "InitMbutilExt", "QXCMN70");
  auto utlExt = Versioned<int (*)(int)>(utl, "InitMbutilExt", "QXUTL70");
  cmnInit();
  utlInit();
  EXPECT_EQ(cmnExt(5), 0);
  utlExt(65);

  // The class library cuts in Shift_JIS, the utility library in UTF-8, both
  // through the name mbstrncpy.
  auto cmnCopy = Versioned<char *(*)(char *, const char *, unsigned)>(cmn, "mbstrncpy", "QXCMN70");
  char out[8];
  std::memset(out, 'x', sizeof out);
  cmnCopy(out, "A\x82\xA0", 2);
  EXPECT_EQ(std::string(out, 3), std::string("A\0x", 3));
  auto utlCopy = Versioned<char *(*)(char *, const char *, int)>(utl, "mbstrncpy", "QXUTL70");
  // "a" and U+00E9 in UTF-8; in Shift_JIS C3 and A9 are two half-width kana.
  char u[8], c[8];
  std::memset(u, 'x', sizeof u);
  std::memset(c, 'x', sizeof c);
  utlCopy(u, "a\xC3\xA9", 2);
  cmnCopy(c, "a\xC3\xA9", 2);
  EXPECT_EQ(std::string(u, 2), std::string("a\0", 2));
  EXPECT_EQ(std::string(c, 2), "a\xC3");
  cmnExt(0);
  dlclose(cmn);
  dlclose(utl);
}

}  // namespace
