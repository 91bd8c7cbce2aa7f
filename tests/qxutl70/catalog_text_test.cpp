// Texts from the message catalog: line ends, defaults, and the character set
// of the UTF-8 mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "catalog_files.h"
#include "qx/utl/catalog.h"
#include "qx/utl/utf8mode.h"
#include "qxwin/message.h"

namespace {

using qxtest::InChild;
using qxtest::MakeCatalog;
using qxtest::UseEnglishCatalogs;
using qxtest::TempDir;

// Owns a text of mbcatgets.
struct Text {
  char *p;
  explicit Text(char *text) : p(text) {}
  ~Text() { LocalFree(p); }
  std::string str() const { return p ? std::string(p) : std::string("<null>"); }
};

std::string Get(uint32_t set, int32_t number, const char *def) { return Text(mbcatgets(0, set, number, def)).str(); }

class CatalogTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    UseEnglishCatalogs(dir_->path(),
                       {{1, 5, "Hello"},
                        {1, 6, ""},
                        {1, 7, "X"},
                        {1, 8, "Two lines\r\n"},
                        {1, 9, "caf\xE9"},
                        {2, 21, "LIKE"}},
                       {{1, 9, "caf\xC3\xA9"}, {1, 10, "bad \xC3 byte"}});
  }
  static void TearDownTestSuite() { delete dir_; }
  static TempDir *dir_;
};
TempDir *CatalogTexts::dir_ = nullptr;

TEST_F(CatalogTexts, BeforeAnyOpenTheDefaultIsCopied) {
  // Also the shipped texts are not reached without an open.
  EXPECT_EQ(Get(1, 5, "fallback"), "fallback");
  EXPECT_EQ(Get(1, 5, nullptr), "<null>");
}

TEST_F(CatalogTexts, TextsDefaultsAndLineEnds) {
  struct Case {
    uint32_t set;
    int32_t number;
    const char *def;
    const char *want;
  };
  static const Case cases[] = {
      {1, 5, "d", "Hello"},
      {2, 21, nullptr, "LIKE"},
      {1, 6, "d", "d"},  // present but empty
      {1, 6, nullptr, "<null>"},
      {1, 99, "d", "d"},  // missing
      {1, 99, "", ""},    // a new empty text
      {1, 99, nullptr, "<null>"},
      {7, 5, "d", "d"},              // missing set
      {1, 65536 + 5, "d", "d"},      // never read as another set's message
      {1, -1, "d", "d"},
      {1, 7, "d", "X"},              // one byte: nothing cut
      {1, 8, "d", "Two lines\r\n"},  // only the line end the table adds is cut
  };
  // The catalog stays open for the rest of a process: each test opens it in
  // a child of its own.
  std::string want;
  for (const Case &c : cases) want += std::string(c.want) + "|";
  want += "closed:0|Hello|";
  EXPECT_EQ(InChild([] {
              std::string got;
              if (mbcatopen("qxsystem.cat", 0) != 0) return std::string("not opened");
              for (const Case &c : cases) got += Get(c.set, c.number, c.def) + "|";
              got += "closed:" + std::to_string(mbcatclose(0)) + "|" + Get(1, 5, "d") + "|";
              return got;
            }),
            want);
}

TEST_F(CatalogTexts, TheModeDecidesTheCatalogAndTheCharacterSet) {
  // Mode off: the plain catalog, its bytes as they are.
  EXPECT_EQ(InChild([] {
              mbsetutf8mode(0);
              mbcatopen("qxsystem.cat", 0);
              return Get(1, 9, "d");
            }),
            "caf\xE9");
  // Mode on: the UTF-8 catalog; invalid UTF-8 in it becomes U+FFFD.
  EXPECT_EQ(InChild([] {
              mbsetutf8mode(1);
              mbcatopen("qxsystem.cat", 0);
              return Get(1, 9, "d") + "|" + Get(1, 10, "d");
            }),
            "caf\xC3\xA9|bad \xEF\xBF\xBD byte");
  // Mode on after the plain catalog was opened: its ANSI text arrives as
  // UTF-8.
  EXPECT_EQ(InChild([] {
              mbsetutf8mode(0);
              mbcatopen("qxsystem.cat", 0);
              mbsetutf8mode(1);
              return Get(1, 9, "d");
            }),
            "caf\xC3\xA9");
}

TEST(CatalogMessages, FormatMessageOfACatalogModule) {
  TempDir dir;
  MakeCatalog(dir.path(), "probe.cat", {{3, 4, "Value %1 of %2"}});
  HMODULE m = LoadLibraryExA(dir.File("probe.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  char buf[64];
  // Found: the text and CR LF; inserts stay when no arguments are given.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, m, QX_CATALOG_MESSAGE_ID(3, 4), 0, buf, sizeof buf, nullptr),
            16u);
  EXPECT_STREQ(buf, "Value %1 of %2\r\n");
  DWORD_PTR args[] = {reinterpret_cast<DWORD_PTR>("a"), reinterpret_cast<DWORD_PTR>("b")};
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, m,
                           QX_CATALOG_MESSAGE_ID(3, 4), 0, buf, sizeof buf, reinterpret_cast<va_list *>(args)),
            14u);
  EXPECT_STREQ(buf, "Value a of b\r\n");
  // Missing message, and a buffer too small.
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, m, QX_CATALOG_MESSAGE_ID(3, 5), 0, buf, sizeof buf, nullptr),
            0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
  EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE, m, QX_CATALOG_MESSAGE_ID(3, 4), 0, buf, 5, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(FreeLibrary(m));
  EXPECT_FALSE(QXIsCatalogModule(m));
}

TEST(CatalogMessages, DamagedOrMissingFilesDoNotOpen) {
  TempDir dir;
  { FILE *f = std::fopen(dir.File("broken.cat").c_str(), "wb"); std::fputs("not a catalog at all", f); std::fclose(f); }
  EXPECT_EQ(LoadLibraryExA(dir.File("broken.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(LoadLibraryExA(dir.File("absent.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

}  // namespace
