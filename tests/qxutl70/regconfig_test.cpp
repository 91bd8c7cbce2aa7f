// Server-key and product-key settings on the file-backed registry store, and
// blank trimming.
#include "qx/utl/regconfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "qx/utl/charset.h"
#include "qxwin/qxwin.h"
#include "qxwin/registry_w.h"

namespace {

class Registry : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template must be a writable array and
    // not a literal; a null result ends the test before any path is used.
    char tmpl[] = "/tmp/qxregcfgXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir_ = tmpl;
    // QXREGISTRYDIR points the file-backed store at the fresh directory, and the final 1
    // overwrites a value another test left, so the store never reads an older directory.
    setenv("QXREGISTRYDIR", dir_.c_str(), 1);
    // Key paths in another letter case than the functions use.
    std::ofstream(dir_ + "/HKLM.reg") << "REGEDIT4\n\n"
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\MIROVEX\\qxserver]\n"
                                         "\"ServerList\"=\"alpha beta\"\n"
                                         "\"Expand\"=hex(2):25,54,4d,50,25,00\n"
                                         "\"List\"=hex(7):61,00,62,63,00,00\n"
                                         "\"Count\"=dword:0000002a\n"
                                         "\"Unterminated\"=hex(1):61,62,63\n\n"
                                         "[HKEY_LOCAL_MACHINE\\Software\\Mirovex\\QXServer\\Sub]\n"
                                         "\"apiSourceID\"=\"id-under-sub\"\n\n"
                                         "[HKEY_LOCAL_MACHINE\\software\\mirovex\\Tool\\currentversion]\n"
                                         "\"Name\"=\"value\"\n"
                                         "\"Count\"=dword:0000002a\n";
  }
  void TearDown() override {
    // The injected error is cleared before the directory goes, so an error set by one test never
    // reaches the next test's reads.
    QXRegistryTestInjectError(0, 0);
    std::system(("rm -rf " + dir_).c_str());
    unsetenv("QXREGISTRYDIR");
  }
  std::string dir_;
};

TEST_F(Registry, ReadsServerStringsWhateverTheKeyCase) {
  char out[QX_REG_SERVER_STRING_SIZE];
  // A null subkey and an empty one both name the server key itself, and "serverlist" finds
  // "ServerList", so value names match whatever their letter case.
  EXPECT_EQ(1, regreadserverstring(nullptr, "ServerList", out));
  EXPECT_STREQ("alpha beta", out);
  EXPECT_EQ(1, regreadserverstring("", "serverlist", out));
  EXPECT_STREQ("alpha beta", out);
  EXPECT_EQ(1, regreadserverstring("sub", "apiSourceID", out));
  EXPECT_STREQ("id-under-sub", out);
  // hex(1) holds the bytes of a REG_SZ value with no terminating zero; the read still returns a
  // terminated "abc".
  EXPECT_EQ(1, regreadserverstring(nullptr, "Unterminated", out));
  EXPECT_STREQ("abc", out);
  // Expand-string (hex(2)), multi-string (hex(7)) and DWORD values fail like a missing value or
  // key: each returns 0 and clears the output, preset to "stale", to the empty string.
  const char *failing[][2] = {{nullptr, "Expand"}, {nullptr, "List"}, {nullptr, "Count"},
                              {nullptr, "Missing"}, {"NoSuchKey", "ServerList"}};
  for (const auto &f : failing) {
    std::strcpy(out, "stale");
    EXPECT_EQ(0, regreadserverstring(f[0], f[1], out)) << f[1];
    EXPECT_STREQ("", out) << f[1];
  }
  // A null output buffer gives 0 and nothing is written.
  EXPECT_EQ(0, regreadserverstring(nullptr, "ServerList", nullptr));
}

TEST_F(Registry, LongValuesAndKeyPaths) {
  ASSERT_EQ(1, regcreateserverkey("Long"));
  std::string v511(511, 'v'), v600(600, 'w');
  // The store accepts the 600-character value; only the reader's fixed buffer limits it.
  ASSERT_EQ(1, regwriteserverstring("Long", "v511", v511.c_str()));
  ASSERT_EQ(1, regwriteserverstring("Long", "v600", v600.c_str()));
  char out[QX_REG_SERVER_STRING_SIZE + 8];
  std::memset(out, 'x', sizeof out);
  // 511 characters and the terminator fit in QX_REG_SERVER_STRING_SIZE bytes, so this value reads
  // back whole.
  EXPECT_EQ(1, regreadserverstring("Long", "v511", out));
  EXPECT_EQ(v511, out);
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(0, regreadserverstring("Long", "v600", out));  // longer than the buffer
  EXPECT_STREQ("", out);
  // The 8 spare bytes were preset to 'x'. The byte just past QX_REG_SERVER_STRING_SIZE still holds
  // 'x', so a value that is too long writes nothing beyond that size and only clears the first
  // byte.
  EXPECT_EQ('x', out[QX_REG_SERVER_STRING_SIZE]);
  std::string deep(600, 'k');  // the path would not fit its buffer
  // A 600-character key name makes both creating and reading fail; the name is not cut to fit.
  EXPECT_EQ(0, regcreateserverkey(deep.c_str()));
  EXPECT_EQ(0, regreadserverstring(deep.c_str(), "x", out));
}

TEST_F(Registry, MultiStringsInTwoCalls) {
  uint32_t size = 0;
  // With a null buffer the call returns 0 but sets size to the bytes needed. For "a\0bc\0\0" that
  // is 6: both strings, their terminators and the closing zero.
  EXPECT_EQ(0, regreadservermultistring(nullptr, "List", nullptr, &size));
  EXPECT_EQ(6u, size);
  char buf[6];
  uint32_t small = 3;
  // A size of 3 is too small. The call returns 0 and raises the size to the 6 needed, so a caller
  // can allocate and call again.
  EXPECT_EQ(0, regreadservermultistring(nullptr, "List", buf, &small));
  EXPECT_EQ(6u, small);
  // The second call passes the reported size, succeeds and copies all six bytes, the final double
  // zero included.
  EXPECT_EQ(1, regreadservermultistring(nullptr, "List", buf, &size));
  EXPECT_EQ(0, std::memcmp("a\0bc\0\0", buf, 6));
  uint32_t keep = 77;
  // A REG_SZ value and a missing key both return 0 and leave the size at 77, so these failures
  // report no size.
  EXPECT_EQ(0, regreadservermultistring(nullptr, "ServerList", buf, &keep));
  EXPECT_EQ(77u, keep);
  EXPECT_EQ(0, regreadservermultistring("Missing", "List", buf, &keep));
  EXPECT_EQ(77u, keep);
  // A null size pointer is refused.
  EXPECT_EQ(0, regreadservermultistring(nullptr, "List", buf, nullptr));
}

TEST_F(Registry, WritesOnlyIntoKeysThatExist) {
  // Writing never creates a key: the write into the absent "New" fails, and the read after it
  // finds nothing either.
  EXPECT_EQ(0, regwriteserverstring("New", "apiSourceID", "x"));
  char out[QX_REG_SERVER_STRING_SIZE];
  EXPECT_EQ(0, regreadserverstring("New", "apiSourceID", out));
  ASSERT_EQ(1, regcreateserverkey("New"));
  // Creating a key that already exists returns 1 again, even when the name is in another case.
  ASSERT_EQ(1, regcreateserverkey("new"));  // present already
  // The write and the read below name the key and the value in cases other than those used when
  // creating, and still reach the same value.
  ASSERT_EQ(1, regwriteserverstring("NEW", "apiSourceID", "ident 7"));
  EXPECT_EQ(1, regreadserverstring("new", "APISOURCEID", out));
  EXPECT_STREQ("ident 7", out);
  ASSERT_EQ(1, regwriteserverstring(nullptr, "ServerList", "gamma"));
  EXPECT_EQ(1, regreadserverstring(nullptr, "ServerList", out));
  EXPECT_STREQ("gamma", out);
  // A null value text is refused, and the stored "gamma" is left as it was.
  EXPECT_EQ(0, regwriteserverstring(nullptr, "ServerList", nullptr));
  // Stored as REG_SZ with its terminator.
  HKEY k;
  // The Win32-style registry API opens the key directly, again with another path case, to check
  // how regwriteserverstring stored the value.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mirovex\\QXServer\\New", 0, KEY_READ, &k));
  DWORD type = 0, size = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(k, "apiSourceID", nullptr, &type, nullptr, &size));
  RegCloseKey(k);
  EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
  // 8 bytes are the 7 characters of "ident 7" and their terminating zero.
  EXPECT_EQ(8u, size);
}

// Runs fn with standard error captured.
template <typename Fn>
std::string StderrOf(Fn fn) {
  // CaptureStderr and GetCapturedStderr must come in pairs. fn runs between them, so whatever it
  // writes to standard error is returned and not printed.
  testing::internal::CaptureStderr();
  fn();
  return testing::internal::GetCapturedStderr();
}

TEST_F(Registry, ProductValuesAndTheirReports) {
  char buf[16];
  int r = 0;
  // In the seeded file the Name value of Tool lies under Tool\currentversion, so product values
  // are looked up in that subkey of the product. A successful read prints nothing.
  EXPECT_EQ("", StderrOf([&] { r = regreadproductvalue("Tool", "Name", buf, sizeof buf); }));
  EXPECT_EQ(1, r);
  EXPECT_STREQ("value", buf);
  uint32_t number = 0;
  // The dword:0000002a entry is read into the 4-byte number as 42 when the size passed is that of
  // uint32_t.
  EXPECT_EQ(1, regreadproductvalue("Tool", "Count", &number, sizeof number));
  EXPECT_EQ(42u, number);
  // Not found: 0 and no report.
  EXPECT_EQ("", StderrOf([&] { r = regreadproductvalue("NoProduct", "Name", buf, sizeof buf); }));
  // A missing product and a missing value both return 0 without a report.
  EXPECT_EQ(0, r);
  EXPECT_EQ("", StderrOf([&] { r = regreadproductvalue("Tool", "Missing", buf, sizeof buf); }));
  EXPECT_EQ(0, r);
  // A text that fills the buffer without room for its terminator.
  char four[5];
  // "value" has 5 characters, so a 5-byte buffer leaves no room for the zero. Unlike a missing
  // product or value, this failure prints a report with an error number and a line and returns 0.
  EXPECT_EQ("Error: Unable to open value Name, RegOpenKey = 234, Line = 414\n",
            StderrOf([&] { r = regreadproductvalue("Tool", "Name", four, 5); }));
  EXPECT_EQ(0, r);

  // The write creates the absent product key "Other" without printing anything, and the lower-case
  // read afterwards finds it.
  EXPECT_EQ("", StderrOf([&] { r = regwriteproductstring("Other", "Dir", "/opt/qx"); }));
  EXPECT_EQ(1, r);
  EXPECT_EQ(1, regreadproductvalue("other", "dir", buf, sizeof buf));
  EXPECT_STREQ("/opt/qx", buf);

  // Access denied while opening the key.
  QXRegistryTestInjectError(EACCES, EACCES);
  // With the injected error, the product read and the product write each print the access-denied
  // report and return 0, while the server-string read below fails without printing.
  EXPECT_EQ("Error: unable to open key: access denied.\n",
            StderrOf([&] { r = regreadproductvalue("Tool", "Name", buf, sizeof buf); }));
  EXPECT_EQ(0, r);
  EXPECT_EQ("Error: unable to open key: access denied.\n",
            StderrOf([&] { r = regwriteproductstring("Tool", "Name", "x"); }));
  EXPECT_EQ(0, r);
  char out[QX_REG_SERVER_STRING_SIZE];
  EXPECT_EQ("", StderrOf([&] { r = regreadserverstring(nullptr, "ServerList", out); }));  // silent
  EXPECT_EQ(0, r);
}

TEST(Trim, CopyAndInPlace) {
  // The client character set stays in force after the test ends, so the test sets it back to 0
  // when it finishes.
  InitMbutilExt(5);
  const struct {
    const char *in;
    const char *out;
  } copies[] = {{"  ab.\n", "ab"},          {" \t.. .\n", ""},   {"", ""},
                {"\ta b\t \n.", "a b"},      {"x", "x"},         {"\x82\xA0 \x82\xA0. ", "\x82\xA0 \x82\xA0"},
                {"a\r\n", "a\r"}};
  for (const auto &c : copies) {
    char out[32];
    // Filling out with 'x' first shows that every result is terminated, the empty ones included.
    std::memset(out, 'x', sizeof out);
    // mbtrimcopy returns its destination. It drops leading blanks and trailing blanks, newlines
    // and periods, keeps blanks inside the text and keeps a trailing carriage return. In the
    // multibyte row only the final period and space go and the high bytes stay whole.
    EXPECT_EQ(out, mbtrimcopy(out, c.in));
    EXPECT_STREQ(c.out, out) << testing::PrintToString(std::string(c.in));
  }
  char out[4] = "zz";
  // A null source leaves an empty string in the destination, and a null destination gives null.
  EXPECT_EQ(out, mbtrimcopy(out, nullptr));
  EXPECT_STREQ("", out);
  EXPECT_EQ(nullptr, mbtrimcopy(nullptr, "a"));

  const struct {
    const char *in;
    const char *out;
  } trims[] = {{" a\t ", "a\t"}, {"   ", ""}, {"", ""}, {"a b", "a b"}, {"\ta ", "\ta"}};
  for (const auto &c : trims) {
    char s[16];
    std::strcpy(s, c.in);
    // mbtrim works in place and, unlike mbtrimcopy, removes only spaces: the tabs in " a\t " and
    // "\ta " stay.
    mbtrim(s);
    EXPECT_STREQ(c.out, s) << testing::PrintToString(std::string(c.in));
  }
  // A null string is accepted and nothing happens.
  mbtrim(nullptr);
  InitMbutilExt(0);
}

}  // namespace
