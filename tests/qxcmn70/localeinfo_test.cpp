// The locale catalogue: the walk over the candidates, display texts on an
// English and a German interface, and the catalogue's look-ups.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <unicode/uloc.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "qx/cmn/lclocale.h"
#include "qx/cmn/localeinfo.h"
#include "qx/cmn/mblocale.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"
#include "temp_registry.h"

namespace {

// Every report Record receives, in order; SetUp clears it, so each test sees only its own reports.
std::vector<std::string> g_reports;
// The report hook handed to mbOpenLocale. It joins operation and message, so "u2DisplayLocale" and
// "size=19" become "u2DisplayLocale: size=19", and it always returns 0.
int Record(MBLocaleHdl *, const char *operation, const char *message) {
  g_reports.push_back(std::string(operation) + ": " + message);
  return 0;
}

// Display texts follow ICU's default locale, so this switches the interface language; the status
// is not checked.
void Interface(const char *locale) {
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(locale, &status);
}

class Catalogue : public ::testing::Test {
 protected:
  // Pins the code page to 1252 and the interface to en_US with thread locale 0x0409 before
  // InitMbutil, so every test starts from the same byte-level expectations.
  void SetUp() override {
    // The C library's locale as the process starts: display texts in the
    // ANSI code set, whose bytes the rows pin.
    std::setlocale(LC_ALL, "C");
    registry_.Write("HKLM.reg",
                    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\n"
                    "\"ACP\"=\"1252\"\n");
    QXResetCodePageCache();
    Interface("en_US");
    SetThreadLocale(0x0409);
    InitMbutil();
    g_reports.clear();
  }
  // Frees the catalogue, the global locale and all locale handles, so the next test builds the
  // catalogue again rather than reusing one built under another interface.
  void TearDown() override {
    LocaleInfo::Free();
    CLCGlobalLocale::Free();
    mbCloseLocaleAll();
    QXResetCodePageCache();
    SetThreadLocale(0);
  }
  qxtest::TempRegistry registry_;
};

// Index and count start at -1, and names are collected until the walk returns 0; 16 bytes hold
// names such as "ar_AE".
std::vector<std::string> Walk(MBLocaleSelect select) {
  std::vector<std::string> names;
  int32_t index = -1, count = -1;
  char name[16];
  while (mbGetNextLocaleEx(name, sizeof name, &index, &count, select) != 0) names.push_back(name);
  return names;
}

TEST_F(Catalogue, WalksTheSupportedCandidates) {
  std::vector<std::string> countries = Walk(MBLOCALE_COUNTRIES);
  ASSERT_EQ(92u, countries.size());
  EXPECT_EQ("ar_AE", countries.front());
  EXPECT_EQ("zh_TW", countries.back());
  for (const char *missing : {"ar", "ar_SD", "en_IN", "es_US"})
    EXPECT_EQ(countries.end(), std::find(countries.begin(), countries.end(), missing)) << missing;
  std::vector<std::string> languages = Walk(MBLOCALE_LANGUAGES);
  ASSERT_EQ(41u, languages.size());
  EXPECT_EQ((std::vector<std::string>{"ar", "be", "bg"}), std::vector<std::string>(languages.begin(), languages.begin() + 3));
  EXPECT_EQ("zh", languages.back());
  // All candidates come to 92 countries plus 41 languages, which is 133.
  EXPECT_EQ(133u, Walk(MBLOCALE_ALL).size());

  int32_t index = -1, count = -1;
  char name[16];
  // The return is the length written: "ar_AE" is 5.
  EXPECT_EQ(5u, mbGetNextLocale(name, sizeof name, &index, &count));
  EXPECT_STREQ("ar_AE", name);
  EXPECT_EQ(2u, mbGetNextLocale(name, 3, &index, &count));  // cut to the buffer
  EXPECT_STREQ("ar", name);
}

// The names are padded to seven columns before "- ". Style 1 and style 2 differ only where ICU's
// variant text does, as for nb_NO.
TEST_F(Catalogue, DisplayTextsOnAnEnglishInterface) {
  struct Row {
    const char *name;
    int style;
    const char *want;
  } rows[] = {
      {"de_DE", 2, "de_DE  - German (Germany)"},
      {"de", 2, "de     - German"},
      {"de_DE", 1, "de_DE  - German (Germany)"},
      {"nb_NO", 1, "nb_NO  - Norwegian (Bokmal)"},
      {"nb_NO", 2, "nb_NO  - Norwegian Bokmal (Norway)"},  // the byte E5 shown as a
      {"ja_JP", 0, "ja_JP  - Japanese (Japan)"},
  };
  char out[128];
  for (const Row &r : rows) {
    EXPECT_NE(0u, mbDisplayLocale(out, sizeof out, r.name, r.style)) << r.name;
    EXPECT_EQ(std::string(r.want), out) << r.name << " style " << r.style;
  }
  // A 20-byte buffer holds 19 characters plus the terminator. "de_DE  - German (Ge" is exactly 19,
  // so the text is cut rather than refused.
  EXPECT_NE(0u, mbDisplayLocale(out, 20, "de_DE", 2));
  EXPECT_STREQ("de_DE  - German (Ge", out);
}

TEST_F(Catalogue, DisplayTextsOnAGermanInterface) {
  Interface("de_DE");
  char out[128];
  EXPECT_NE(0u, mbDisplayLocale(out, sizeof out, "de_DE", 2));
  EXPECT_STREQ("de_DE  - German Deutsch (Deutschland)", out);
  EXPECT_NE(0u, mbDisplayLocale(out, sizeof out, "fr", 0));
  // In the strings' code set: the C library's, which the default locale
  // handle set from LANG when the call opened it (in a UTF-8 process,
  // UTF-8; else the Latin-1 byte).
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  EXPECT_STREQ(utf8 ? "fr     - Franz\xc3\xb6sisch" : "fr     - Franz\xf6sisch", out);
}

TEST_F(Catalogue, ShortDisplayBufferIsRefused) {
  // Opened with Record, so the refusal below reaches g_reports, and the handle's status shows the
  // failure.
  MBLocaleHdl *h = mbOpenLocale("en_US", 2, Record);
  ASSERT_NE(nullptr, h);
  char out[19] = "kept";
  // Unlike the 20-byte case above, this call refuses 19 bytes outright and empties the buffer
  // instead of cutting the text.
  EXPECT_EQ(0u, cpDisplayLocale(out, sizeof out, "de_DE", 2));
  EXPECT_STREQ("", out);
  EXPECT_EQ(MBLOCALE_TOO_LONG, h->status);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ("u2DisplayLocale: size=19", g_reports.back());
}

TEST_F(Catalogue, LooksUpBothWays) {
  EXPECT_EQ(92, LocaleInfo::GetLocaleInfoCount(MBLOCALE_COUNTRIES));
  // Asking for languages still gives 92, because the catalogue built by the first call is reused.
  EXPECT_EQ(92, LocaleInfo::GetLocaleInfoCount(MBLOCALE_LANGUAGES));  // built once
  CGNString locale("de_de"), description;
  // The look-up ignores case: "de_de" finds de_DE, and an all-capital description finds it back.
  ASSERT_TRUE(LocaleInfo::GetLocaleDescriptionFromLocale(locale, description, MBLOCALE_COUNTRIES));
  EXPECT_STREQ("de_DE  - German (Germany)", static_cast<const char *>(description));
  CGNString upper("DE_DE  - GERMAN (GERMANY)"), found;
  ASSERT_TRUE(LocaleInfo::GetLocaleFromLocaleDescription(upper, found, MBLOCALE_COUNTRIES));
  EXPECT_STREQ("de_DE", static_cast<const char *>(found));
  CGNString unknown("nowhere"), cleared("x");
  // On failure the output is emptied, not left as "x".
  EXPECT_FALSE(LocaleInfo::GetLocaleFromLocaleDescription(unknown, cleared, MBLOCALE_COUNTRIES));
  EXPECT_STREQ("", static_cast<const char *>(cleared));
  CGNString byId;
  ASSERT_TRUE(LocaleInfo::GetLocale(0x0411, byId));
  EXPECT_STREQ("ja_JP", static_cast<const char *>(byId));
  EXPECT_FALSE(LocaleInfo::GetLocale(0x7777, byId));
  EXPECT_EQ(0x0407, LocaleInfo::GetLcidOfLocale("DE_de"));
  // An unknown locale yields 1024, not 0.
  EXPECT_EQ(1024, LocaleInfo::GetLcidOfLocale("xx_YY"));

  CLCLocale l;
  l.SetLocale(CGNString("de_DE"));
  EXPECT_EQ(0x0407u, l.GetLocaleId());
  // A language-only name gets the same 1024 as an unknown one.
  l.SetLocale(CGNString("de"));  // language names are not in the catalogue
  EXPECT_EQ(1024u, l.GetLocaleId());
}

}  // namespace
