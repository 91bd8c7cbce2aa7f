// Locale handles: specification parsing, the handle list with its moving
// work buffer, the default mark, and the look-ups by locale name.
#include <gtest/gtest.h>

#include <clocale>
#include <langinfo.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "qx/cmn/mblocale.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"

namespace {

struct Report {
  MBLocaleHdl *hdl;
  std::string operation, message;
};
std::vector<Report> g_reports;

int Record(MBLocaleHdl *hdl, const char *operation, const char *message) {
  g_reports.push_back({hdl, operation, message});
  return 0;
}

class Locales : public ::testing::Test {
 protected:
  void SetUp() override {
    SetThreadLocale(0x0409);
    InitMbutil();
    g_reports.clear();
  }
  void TearDown() override {
    mbCloseLocaleAll();
    std::setlocale(LC_ALL, "C");
    setenv("TZ", "UTC", 1);
    SetThreadLocale(0);
  }
  // The handles from the first one (along prev) to the last.
  static std::vector<MBLocaleHdl *> List(MBLocaleHdl *any) {
    std::vector<MBLocaleHdl *> out;
    if (any == nullptr) return out;
    while (any->prev != nullptr) any = any->prev;
    for (; any != nullptr; any = any->next) out.push_back(any);
    return out;
  }
};

TEST_F(Locales, SpecificationsGiveNameCodeAndRunTimeLocale) {
  struct Case {
    const char *spec, *name;
    int code;
    const char *charset, *crt, *tz;
    bool cjk;
  } cases[] = {
      {"en_US.windows-1252", "en_US", 0, "windows-1252", "enu_USA.1252", nullptr, false},
      {"de_DE.iso-8859-1@euro", "de_DE_euro", 1, "iso-8859-1", "deu_DEU.iso-8859-1", nullptr, false},
      // No country: the name keeps its underscore and "de_AT" agrees over 3.
      {"de", "de_", 0, "windows-1252", "dea.1252", nullptr, false},
      {"ja_JP.shift_jis#GMT", "ja_JP", 5, "shift_jis", "jpn_JPN.932", "Africa/Casablanca", true},
      // No character set: the code comes from the locale table.
      {"ko_KR", "ko_KR", 11, "euc-kr", "kor_KOR.949", nullptr, true},
      {"es_ES.windows-1252@T", "es_ES_T", 0, "windows-1252", "esp_ESP.1252", nullptr, false},
      {"fr_FR.ISO-8859-15#Europe/Paris", "fr_FR", 2, "ISO-8859-15", "fra_FRA.ISO-8859-15", "Europe/Paris", false},
      {"ru_RU.cp1251", "ru_RU", 24, "cp1251", "rus_RUS.1251", nullptr, false},
      // Three-letter language, and codes no table holds.
      // "ko" starts the name, so the handle counts as CJK.
      {"kok_IN", "kok_IN", 0, "windows-1252", "kok_IND.1252", nullptr, true},
      {"xq_QQ.utf-8", "xq_QQ", 65, "utf-8", "_.utf-8", nullptr, false},
      // The handle keeps 16 characters of a long name.
      {"sr_YU.iso-8859-5@cyrillicmodern", "sr_YU_cyrillicmo", 17, "iso-8859-5", "srp_YUG.iso-8859-5", nullptr, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.spec);
    MBLocaleHdl *h = mbOpenLocale(c.spec, 2, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->name, c.name);
    EXPECT_EQ(h->charsetCode, c.code);
    EXPECT_STREQ(h->charsetName, c.charset);
    EXPECT_STREQ(h->crtLocale, c.crt);
    if (c.tz == nullptr)
      EXPECT_EQ(h->tzName, nullptr);
    else
      EXPECT_STREQ(h->tzName, c.tz);
    EXPECT_EQ(h->isCJK, c.cjk ? 1 : 0);
    EXPECT_EQ(h->status, 0);
    EXPECT_EQ(mbFindLocale(c.name, 2), h);
    mbCloseLocaleHdl(h);
  }
}

TEST_F(Locales, ReopeningSelectsTheSameHandleByNameAndKind) {
  MBLocaleHdl *a = mbOpenLocale("en_US.windows-1252", 2, nullptr);
  MBLocaleHdl *b = mbOpenLocale("en_US", 1, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(mbOpenLocale("en_US.utf-8", 2, nullptr), a);  // the charset is not part of the name
  EXPECT_EQ(mbFindLocale("en_US", 1), b);
  EXPECT_EQ(mbFindLocale("en_US", 0), nullptr);
  EXPECT_EQ(mbOpenLocale("en_US", 9, nullptr), a);  // out-of-range kind is 2
  // A name longer than a handle keeps still finds its handle again.
  MBLocaleHdl *c = mbOpenLocale("sr_YU@cyrillicmodern", 2, nullptr);
  EXPECT_EQ(mbOpenLocale("sr_YU@cyrillicmodern", 2, nullptr), c);
  EXPECT_EQ(List(c).size(), 3u);
}

TEST_F(Locales, TheBufferFollowsTheCurrentHandle) {
  MBLocaleHdl *a = mbOpenLocale("en_US", 2, nullptr);
  void *buffer = a->buffer;
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(a->bufferSize, 512u);
  MBLocaleHdl *b = mbOpenLocale("de_DE", 2, nullptr);
  EXPECT_EQ(b->buffer, buffer);
  EXPECT_EQ(a->buffer, nullptr);
  EXPECT_EQ(a->bufferSize, 0u);
  // Selecting a moves the buffer back; a handle opened now goes after a.
  EXPECT_EQ(mbSetLocaleHdl(a), a);
  EXPECT_EQ(a->buffer, buffer);
  EXPECT_EQ(b->buffer, nullptr);
  MBLocaleHdl *c = mbOpenLocale("fr_FR", 2, nullptr);
  EXPECT_EQ(List(a), (std::vector<MBLocaleHdl *>{a, c, b}));
  // Closing the current handle makes its predecessor current.
  EXPECT_EQ(mbCloseLocaleHdl(nullptr), a);
  EXPECT_EQ(a->buffer, buffer);
  EXPECT_EQ(List(a), (std::vector<MBLocaleHdl *>{a, b}));
  // Without a predecessor the successor takes over.
  EXPECT_EQ(mbCloseLocaleHdl(a), b);
  EXPECT_EQ(b->buffer, buffer);
  EXPECT_EQ(b->prev, nullptr);
  // Closing the last handle frees the buffer (LSan checks).
  EXPECT_EQ(mbCloseLocaleHdl(b), nullptr);
  EXPECT_EQ(mbCloseLocaleHdl(nullptr), nullptr);
  EXPECT_EQ(mbCloseLocale("en_US", 2), nullptr);
}

TEST_F(Locales, AHandleNotInTheListIsLeftAlone) {
  MBLocaleHdl *a = mbOpenLocale("en_US", 2, nullptr);
  MBLocaleHdl stranger{};
  EXPECT_EQ(mbSetLocaleHdl(&stranger), a);
  EXPECT_EQ(mbCloseLocaleHdl(&stranger), a);
  EXPECT_EQ(List(a).size(), 1u);
}

TEST_F(Locales, OverlongNamesAreRefusedWithStatus15) {
  MBLocaleHdl *before = mbOpenLocale("en_US", 2, nullptr);
  // Without a country the name gains an underscore: 64 characters.
  std::string spec = "de@" + std::string(60, 'm');
  EXPECT_EQ(mbOpenLocale(spec.c_str(), 2, Record), nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].hdl, nullptr);
  EXPECT_EQ(g_reports[0].operation, "mbOpenLocale-extLoc");
  EXPECT_EQ(g_reports[0].message, spec + " status=15");
  EXPECT_EQ(mbOpenLocale(spec.c_str(), 2, nullptr), nullptr);
  EXPECT_EQ(mbFindLocale("en_US", 2), before);
  EXPECT_EQ(List(before).size(), 1u);
  // A specification is cut to 63 characters before it is read, so a long
  // country or modifier with a country fits.
  std::string longer = "de_" + std::string(40, 'C') + "@" + std::string(40, 'm');
  MBLocaleHdl *h = mbOpenLocale(longer.c_str(), 2, nullptr);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(h->name), longer.substr(0, 16));
}

TEST_F(Locales, RejectedRunTimeLocaleIsReportedAndTheHandleIsCurrent) {
  MBLocaleHdl *h = mbOpenLocale("xq_QQ.foo", 2, Record);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].operation, "mbOpenLocale-setlocale");
  EXPECT_EQ(g_reports[0].message, "_.foo");
  EXPECT_EQ(mbSetLocaleHdl(nullptr), h);
}

TEST_F(Locales, DefaultHandleComesFromTheThreadLocale) {
  SetThreadLocale(0x0011);  // sublanguage 0 is read as 1: ja_JP
  MBLocaleHdl *d = mbSetLocaleHdl(nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->name, "ja_JP");
  EXPECT_EQ(d->charsetCode, 5);
  EXPECT_STREQ(d->charsetName, "shift_jis");
  EXPECT_EQ(d->isDefault, 1);
  EXPECT_EQ(d->kind, 2);
  MBLocaleHdl *f = mbOpenLocale("fr_FR.windows-1252", 2, nullptr);
  MBLocaleHdl *g = mbOpenLocale("de_DE", 2, nullptr);
  EXPECT_EQ(List(g), (std::vector<MBLocaleHdl *>{d, f, g}));
  // Closing another handle answers the default one; the current stays.
  EXPECT_EQ(mbCloseLocale("fr_FR", 2), d);
  EXPECT_EQ(mbSetLocaleHdl(nullptr), g);
  EXPECT_EQ(List(g), (std::vector<MBLocaleHdl *>{d, g}));
  // Kind 4 selects the kind-1 handle and moves the mark to it.
  MBLocaleHdl *k = mbOpenLocale("it_IT", 4, nullptr);
  EXPECT_EQ(k->kind, 1);
  EXPECT_EQ(k->isDefault, 1);
  EXPECT_EQ(d->isDefault, 0);
  EXPECT_EQ(mbOpenLocale("it_IT", 1, nullptr), k);
  // No marked handle left: the current one is answered.
  EXPECT_EQ(mbCloseLocaleHdl(k), g);
  EXPECT_EQ(mbCloseLocale("zz_ZZ", 2), g);
  // An unknown thread locale gives an empty name and code 0.
  mbCloseLocaleAll();
  SetThreadLocale(0x047F);
  MBLocaleHdl *u = mbOpenLocale(nullptr, 2, nullptr);
  EXPECT_STREQ(u->name, "");
  EXPECT_EQ(u->charsetCode, 0);
  EXPECT_EQ(mbGetLCID(nullptr), 0u);
}

TEST_F(Locales, OpeningAHandleLeavesTheProcessCodeSet) {
  EXPECT_EQ(mbGetLocaleCodeSet(), 0);
  mbOpenLocale("ja_JP.shift_jis", 2, nullptr);
  EXPECT_EQ(mbGetLocaleCodeSet(), 0);
}

// A handle whose own code page has no C-library locale keeps the code set the
// process runs in when the C library has the handle's language in it: a
// Latin-1 French process must not turn UTF-8 because fr_FR.UTF-8 exists.
TEST_F(Locales, AHandleWithoutItsOwnRunTimeLocaleKeepsTheProcessCodeSet) {
  const struct {
    const char *process, *spec, *codeset;
  } rows[] = {
      {"fr_FR.ISO-8859-1", "fr_FR", "ISO-8859-1"},
      {"fr_FR.ISO-8859-1", "fr_FR.windows-1252", "ISO-8859-1"},
      {"fr_FR.UTF-8", "fr_FR", "UTF-8"},
      {"de_DE.UTF-8", "ja_JP.shift_jis", "UTF-8"},
      {"C", "fr_FR", "UTF-8"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(std::string(row.process) + " " + row.spec);
    if (std::setlocale(LC_ALL, row.process) == nullptr) GTEST_SKIP() << row.process << " is not installed";
    ASSERT_NE(mbOpenLocale(row.spec, 2, nullptr), nullptr);
    EXPECT_STREQ(nl_langinfo(CODESET), row.codeset);
    mbCloseLocaleAll();
  }
}

TEST_F(Locales, TzTextOfAnyLengthIsKept) {
  std::string value = "EST5EDT,M3.2.0/2:00:00,M11.1.0/2:00:00";
  setenv("TZ", value.c_str(), 1);
  // A zone outside the zone table: the first handle keeps the environment's
  // TZ text (a table zone would have its text built from the table).
  MBLocaleHdl *a = mbOpenLocale("en_US#Mars/Base", 2, nullptr);
  EXPECT_EQ(std::string(a->tzString), "TZ=" + value);
  EXPECT_EQ(std::string(getenv("TZ")), value);
  // The next handle copies the TZ text and, having none, the zone name.
  MBLocaleHdl *b = mbOpenLocale("en_GB", 2, nullptr);
  EXPECT_EQ(std::string(b->tzString), "TZ=" + value);
  EXPECT_STREQ(b->tzName, "Mars/Base");
  EXPECT_STREQ(b->crtLocale, "eng_GBR.1252");
}

TEST_F(Locales, LocaleNameRebuildsTheSpecification) {
  char out[64];
  MBLocaleHdl *es = mbOpenLocale("es_ES.windows-1252@T", 2, nullptr);
  EXPECT_EQ(mbGetLocaleName(out, sizeof out, es), 20u);
  EXPECT_STREQ(out, "es_ES.windows-1252@T");
  MBLocaleHdl *ja = mbOpenLocale("ja_JP.shift_jis#Asia/Tokyo", 2, nullptr);
  EXPECT_EQ(mbGetLocaleName(out, sizeof out, nullptr), 26u);
  EXPECT_STREQ(out, "ja_JP.shift_jis#Asia/Tokyo");
  EXPECT_EQ(mbGetLocaleName(out, 6, es), 5u);
  EXPECT_STREQ(out, "es_ES");
  EXPECT_EQ(mbGetLocaleName(out, 5, ja), 4u);
  EXPECT_STREQ(out, "ja_J");
  out[0] = 'x';
  EXPECT_EQ(mbGetLocaleName(out, 0, ja), 0u);
  EXPECT_EQ(out[0], 'x');
}

TEST_F(Locales, IdentifierOfALocaleName) {
  struct Case {
    const char *name;
    unsigned long lcid;
  } cases[] = {
      {"de_DE", 0x0407}, {"de_XX", 0x0007}, {"es_ES_T", 0x040A}, {"en", 0x0009},
      {"xx", 0},         {"ja_JP", 0x0411}, {"_XX", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(mbGetLCID(c.name), c.lcid) << c.name;
  mbOpenLocale("ko_KR", 2, nullptr);
  EXPECT_EQ(mbGetLCID(nullptr), 0x0412u);
  EXPECT_EQ(mbGetLCID(""), 0x0412u);
}

TEST(LocaleTables, CharsetForHtmlAndCodeSetOfAName) {
  struct Html {
    const char *name, *charset;
  } html[] = {{"zh", "big5"},          {"zh_CN", "gb2312"},      {"fr_FR", "windows-1252"},
              {"tr_TR", "windows-1254"}, {"ja_JP", "shift_jis"}, {"uk", "windows-1251"}};
  for (const Html &h : html) EXPECT_STREQ(mbDefaultCodePageForLocale(h.name), h.charset) << h.name;
  EXPECT_EQ(mbDefaultCodePageForLocale("z"), nullptr);
  EXPECT_EQ(mbDefaultCodePageForLocale(nullptr), nullptr);

  struct Code {
    const char *name;
    unsigned code;
  } codes[] = {{"Shift_JIS", 5},  {"euc-jp", 4},     {"ISO-8859-15", 2}, {"ISO-8859-1", 1}, {"utf-8", 65},
               {"windows-1252", 0}, {"EUC-TW", 10},  {"euc-kr", 13},     {"big5", 9},       {"iso-2022-jp", 3},
               {"ISO-2022-KR", 42}, {"ks_c_5601-1987", 11}, {"utf-16le", 64}, {"cp1251", 24}, {"koi8-r", 0},
               {"", 0}};
  for (const Code &c : codes) EXPECT_EQ(mbGetCodeSet(c.name), c.code) << c.name;
  EXPECT_EQ(mbGetCodeSet(nullptr), 0u);
}

TEST_F(Locales, ConvertToUtf8ThroughTheLocalesAnsiCodePage) {
  char *out = nullptr;
  ASSERT_EQ(mbConvertToUTF8("abc\xE4", &out, nullptr), 1);  // en_US: 1252
  EXPECT_EQ(std::string(out), "\x61\x62\x63\xC3\xA4");
  std::free(out);
  ASSERT_EQ(mbConvertToUTF8("\xE4", &out, "ru_RU"), 1);  // 1251
  EXPECT_EQ(std::string(out), "\xD0\xB4");
  std::free(out);
  ASSERT_EQ(mbConvertToUTF8("\x88\x9F", &out, "ja"), 1);  // 0x0011: 932
  EXPECT_EQ(std::string(out), "\xE4\xBA\x9C");
  std::free(out);
  out = nullptr;
  EXPECT_EQ(mbConvertToUTF8("abc", &out, "xx"), 0);  // no identifier
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(mbConvertToUTF8(nullptr, &out, nullptr), 0);
}

}  // namespace
