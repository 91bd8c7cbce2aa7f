// Regional settings: the defaults, the reads of the regional settings on a
// fixed registry (exact texts), eras, customization, the date and time
// settings file pinned by its bytes, and every locale identifier over ICU.
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "qx/cmn/lclocale.h"
#include "qx/cmn/localeinfo.h"
#include "qx/cmn/mblocale.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"
#include "temp_registry.h"

namespace {

using qxtest::TempRegistry;

std::string S(const CGNString &s) { return static_cast<const char *>(s); }

// The registry as the fixed provider: ANSI code page 1252, ICU's en_US and
// the user's overrides under "Control Panel\International".
class Regional : public ::testing::Test {
 protected:
  // Each step below undoes state an earlier test may leave: the C library's locale, ICU's default
  // locale and the user's overrides in the registry.
  void SetUp() override {
    // The C library's locale as the process starts (closing the locale
    // handles in an earlier test sets it): strings in the ANSI code set,
    // whose bytes the rows pin. tests/qxcmn70/locale_texts_test.cpp runs
    // the process's own locale.
    std::setlocale(LC_ALL, "C");
    UErrorCode status = U_ZERO_ERROR;
    // The status is not checked; with "en_US", the names and defaults that no override replaces
    // come from ICU's en_US.
    uloc_setDefault("en_US", &status);
    // An empty value list leaves the "Control Panel\International" key with no values, so every
    // setting falls back to the defaults.
    Overrides("");
  }
  // Freeing the global locale, closing the locale handles and clearing the code page cache make
  // the next test build its locale and reread the code page from the registry again.
  void TearDown() override {
    CLCGlobalLocale::Free();
    mbCloseLocaleAll();
    QXResetCodePageCache();
  }
  // Both files are rewritten on each call, so a call replaces the previous overrides instead of
  // adding to them. The cache is cleared so the ANSI code page is read again from the new file.
  void Overrides(const std::string &values) {
    registry_.Write("HKLM.reg",
                    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\n"
                    "\"ACP\"=\"1252\"\n");
    registry_.Write("HKCU.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n" + values);
    QXResetCodePageCache();
  }
  TempRegistry registry_;
};

// The locale is never given Init, so every value here is a constructor default. Month and day
// indexes start at 0, so month 12 is past the end and gives an empty string. 1024 is 0x0400, one
// of the two default rows that IdentifierRows leaves out.
TEST_F(Regional, NewLocaleHoldsTheUsDefaults) {
  CLCLocale l;
  CGNString out;
  EXPECT_TRUE(l.DateFormatString(out));
  EXPECT_EQ("M/d/yy", S(out));
  l.DateFormatString(2, out);
  EXPECT_EQ("dddd, MMMM dd, yyyy", S(out));
  l.TimeFormatString(out);
  EXPECT_EQ("hh:mm:ss tt", S(out));
  EXPECT_EQ("AM", S(l.GetAMString()));
  EXPECT_EQ("PM", S(l.GetPMString()));
  l.GetDecDecimalSymbol(out);
  EXPECT_EQ(".", S(out));
  l.GetDecDigitGroupSeparator(out);
  EXPECT_EQ(",", S(out));
  l.DateSep(out);
  EXPECT_EQ("/", S(out));
  l.MonthName(11, out);
  EXPECT_EQ("December", S(out));
  l.MonthName(12, out);
  EXPECT_EQ("", S(out));
  l.DayAbbrev(6, out);
  EXPECT_EQ("Sun", S(out));
  EXPECT_EQ(1024u, l.GetLocaleId());
  EXPECT_EQ(1, l.GetCalendarType());
  EXPECT_FALSE(l.Customized());
  EXPECT_EQ(0, l.GetLang());
}

// Each row rewrites sLanguage before a fresh Init. The lower-case "nor" still maps to language 19,
// and the file suffix keeps its case ("no"). Both Chinese abbreviations give class 0 and name 0.
TEST_F(Regional, LanguageFromTheAbbreviation) {
  struct Row {
    const char *abbrev;
    int langClass, langName;
    bool multiByte, english, japanese;
    const char *suffix;
  } rows[] = {
      {"ENU", 4, 13, false, true, false, "EN"}, {"JPN", 10, 30, true, false, true, "JP"},
      {"KOR", 12, 32, false, false, false, "KO"}, {"CHS", 0, 0, false, false, false, "CH"},
      {"CHT", 0, 0, false, false, false, "CH"}, {"DEU", 4, 16, false, false, false, "DE"},
      {"nor", 4, 19, false, false, false, "no"},
  };
  for (const Row &r : rows) {
    Overrides(std::string("\"sLanguage\"=\"") + r.abbrev + "\"\n");
    CLCLocale l;
    EXPECT_TRUE(l.Init()) << r.abbrev;
    EXPECT_EQ(r.langClass, l.GetLang()) << r.abbrev;
    EXPECT_EQ(r.langName, l.GetLangName()) << r.abbrev;
    EXPECT_EQ(r.multiByte, l.IsMultiByte() != 0) << r.abbrev;
    EXPECT_EQ(r.english, l.LocaleIsEnglish() != 0) << r.abbrev;
    EXPECT_EQ(r.japanese, l.LocaleIsJapanese() != 0) << r.abbrev;
    char suffix[4] = "xxx";
    l.GetFileSuffix(suffix);
    EXPECT_STREQ(r.suffix, suffix) << r.abbrev;
    CGNString year;
    l.YearChar(year);
    // Only the Japanese row has a year character; every other language gives an empty string.
    EXPECT_EQ(r.japanese ? "\x94\x4e" : "", S(year)) << r.abbrev;
  }
}

// The longOrShort value of 2 is set before Init to show that Init resets it.
TEST_F(Regional, InitReadsTheSettingsAndKeepsItsOwnRules) {
  Overrides(
      "\"sLanguage\"=\"DEU\"\n\"sShortDate\"=\"dd.MM.yyyy\"\n\"sThousand\"=\"\xC2\xA0\"\n\"iCalendarType\"=\"3\"\n"
      "\"s1159\"=\"vorm.\"\n\"sDecimal\"=\",\"\n\"sTimeFormat\"=\"HH:mm:ss\"\n");
  CLCLocale l;
  l.SetLongOrShort(2);
  ASSERT_TRUE(l.Init());
  CGNString out;
  l.DateFormatString(out);  // long-or-short is back to 0: the short format
  EXPECT_EQ("dd.MM.yyyy", S(out));
  l.DateSep(out);
  EXPECT_EQ(".", S(out));
  l.GetDecDigitGroupSeparator(out);
  EXPECT_EQ(" ", S(out));  // a no-break space becomes a space
  l.GetDecDecimalSymbol(out);
  EXPECT_EQ(",", S(out));
  // The registry asks for calendar type 3, but Init keeps type 1.
  EXPECT_EQ(1, l.GetCalendarType());
  EXPECT_EQ(0, l.LongOrShort());
  EXPECT_EQ("vorm.", S(l.GetAMString()));
  l.TimeFormatString(out);
  EXPECT_EQ("HH:mm:ss", S(out));
  l.MonthName(0, out);
  EXPECT_EQ("January", S(out));  // names from ICU's en_US
  l.MonthName(12, out);
  EXPECT_EQ("", S(out));

  // The display code's rereads take the changed settings, unless customized.
  Overrides("\"sShortDate\"=\"yyyy/MM/dd\"\n\"sTimeFormat\"=\"h.mm tt\"\n\"s2359\"=\"nachm.\"\n");
  // These two calls reread only the date and time values. The group separator read by Init
  // therefore stays a space, even though the new overrides no longer set sThousand.
  l.InitControlPanelDateSettings();
  l.InitControlPanelTimeSettings();
  l.DateFormatString(out);
  EXPECT_EQ("yyyy/MM/dd", S(out));
  l.TimeSep(out);
  EXPECT_EQ(".", S(out));
  EXPECT_EQ("nachm.", S(l.GetPMString()));
  l.GetDecDigitGroupSeparator(out);
  EXPECT_EQ(" ", S(out));  // not a date or time setting
  // With the customized flag set, a later reread of the date settings leaves the stored format
  // alone.
  l.SetCustomized(1);
  Overrides("\"sShortDate\"=\"d/M/yy\"\n");
  l.InitControlPanelDateSettings();
  l.DateFormatString(out);
  EXPECT_EQ("yyyy/MM/dd", S(out));

  // Each '.' is replaced by the decimal symbol read from sDecimal, so both numbers change.
  CGNString text("1.5 and 2.25");
  EXPECT_TRUE(l.RegionalizeDecimalSeparator(text));
  EXPECT_EQ("1,5 and 2,25", S(text));
}

// No overrides are written before Init. A year before the first era is not found and comes back
// unchanged. Otherwise the era year is year minus start plus 1, for example 1988 - 1926 + 1 = 63
// and 2007 - 1989 + 1 = 19.
TEST_F(Regional, ErasAfterInit) {
  CLCLocale l;
  l.Init();
  struct Row {
    long year;
    bool found;
    const char *era;
    long eraYear;
  } rows[] = {{1925, false, "", 1925},
              {1926, true, "\x8f\xba\x98\x61", 1},
              {1988, true, "\x8f\xba\x98\x61", 63},
              {1989, true, "\x95\xbd\x90\xac", 1},
              {2007, true, "\x95\xbd\x90\xac", 19}};
  for (const Row &r : rows) {
    CGNString name;
    EXPECT_EQ(r.found, l.EmperorFromGregorianYr(r.year, name) != 0) << r.year;
    EXPECT_EQ(r.era, S(name)) << r.year;
    EXPECT_EQ(r.eraYear, l.EmperorYrFromGregorianYr(r.year)) << r.year;
  }
  CGNString second;
  // Only slots 0 and 1 hold eras, so slot 2 gives an empty name.
  l.Emperor(2, second);
  EXPECT_EQ("", S(second));
  // The conversion goes the other way: 1989 + 19 - 1 = 2007. The era's name text plays no part in
  // the result.
  EXPECT_EQ(2007, l.GregorianYrFromEmperorYr(CEmperor(CGNString("x"), 1989, 0), 19));
}

// The time separator is the first non-letter outside quotes: "'T'HH:mm" skips the quoted T and
// gives ":". "hh tt" has no separator and falls back to ":".
TEST_F(Regional, CustomizeSetsWhatIsGiven) {
  struct Row {
    const char *timeFormat;
    long want24;
    const char *wantSep;
  } rows[] = {{"HH:mm:ss", 1, ":"}, {"hh.mm.ss tt", 0, "."}, {"'T'HH:mm", 1, ":"}, {"hh tt", 0, ":"}};
  for (const Row &r : rows) {
    CLCLocale l;
    // The empty strings leave the short and long date formats and the decimal symbol at their
    // defaults, but the empty grouping replaces the default. Mode 2 makes DateFormatString without
    // an index return the long format.
    l.Customize(CGNString(r.timeFormat), CGNString(""), CGNString(""), 2, CGNString(""), 3, 1, CGNString(""),
                CGNString(""), CGNString(""), CGNString(""));
    CGNString out;
    l.TimeSep(out);
    EXPECT_EQ(r.wantSep, S(out)) << r.timeFormat;
    l.DateFormatString(out);
    EXPECT_EQ("dddd, MMMM dd, yyyy", S(out)) << r.timeFormat;  // empty formats keep, mode 2 picks the long one
    l.GetDecDecimalSymbol(out);
    EXPECT_EQ(".", S(out));
    l.GetDecNumDigitsInGroup(out);
    EXPECT_EQ("", S(out));
    EXPECT_EQ(3, l.GetDecNegativeNumFormat());
    EXPECT_TRUE(l.Customized());
  }
}

// Instance returns the same object on every call. Customizing it makes each CLCLocale that runs
// Init afterwards take the customized values and the customized flag.
TEST_F(Regional, NewLocalesTakeTheGlobalCustomization) {
  CLCGlobalLocale *global = CLCGlobalLocale::Instance();
  ASSERT_EQ(global, CLCGlobalLocale::Instance());
  global->Customize(CGNString("HH:mm"), CGNString("yyyy-MM-dd"), CGNString(""), 0, CGNString("3;0"), 1, 1,
                    CGNString(","), CGNString(""), CGNString("."), CGNString(""));
  CLCLocale l;
  l.Init();
  CGNString out;
  l.DateFormatString(out);
  EXPECT_EQ("yyyy-MM-dd", S(out));
  l.GetDecDecimalSymbol(out);
  EXPECT_EQ(",", S(out));
  EXPECT_TRUE(l.Customized());

  CGNString time, shortDate, longDate, grouping, decimal, sign, separator, name;
  // The sentinel 9s are overwritten; only the time and grouping results are checked.
  long longOrShort = 9, negative = 9;
  unsigned char zero = 9;
  CLCLocale fresh;
  fresh.GetDefaults(time, shortDate, longDate, longOrShort, grouping, negative, zero, decimal, sign, separator, name);
  EXPECT_EQ("HH:mm", S(time));
  EXPECT_EQ("3;0", S(grouping));
}

// ---- the date and time settings file ----------------------------------------

TEST_F(Regional, SettingsFileConvertsTheOldLayoutOnce) {
  // The old layout has ShortDateFormat as a picture. Loading rewrites its separators with
  // DateSeparator ("d/M/yy" becomes "d.M.yy"), sets ShortDateFormat to 0 and appends
  // NewShortDateFormat at the end of the section. The [Other] section is left as it was.
  registry_.Write("dates.ini",
                  "[Dates]\r\nShortDateFormat=d/M/yy\r\nDateSeparator=.\r\nAMString=vm\r\n\r\n[Other]\r\nx=1\r\n");
  CGNString file(registry_.Path("dates.ini").c_str());
  CLCLocale l;
  l.LoadIniDateTimeSettings("Dates", file);
  CGNString out;
  l.DateFormatString(1, out);
  EXPECT_EQ("d.M.yy", S(out));
  EXPECT_EQ("vm", S(l.GetAMString()));
  EXPECT_EQ("PM", S(l.GetPMString()));  // missing keys keep their fields
  l.TimeFormatString(out);
  EXPECT_EQ("hh:mm:ss tt", S(out));
  const std::string converted =
      "[Dates]\r\nShortDateFormat=0\r\nDateSeparator=.\r\nAMString=vm\r\nNewShortDateFormat=d.M.yy\r\n\r\n"
      "[Other]\r\nx=1\r\n";
  EXPECT_EQ(converted, registry_.Read("dates.ini"));

  // The section name matches without regard to case. The converted file is read from
  // NewShortDateFormat, so the file is not written a second time.
  CLCLocale again;
  again.LoadIniDateTimeSettings("dates", file);
  again.DateFormatString(1, out);
  EXPECT_EQ("d.M.yy", S(out));
  EXPECT_EQ(converted, registry_.Read("dates.ini"));  // nothing written

  // A customized locale ignores the file: its AM marker stays the default and the LF-only file is
  // not converted.
  CLCLocale customized;
  customized.SetCustomized(1);
  registry_.Write("dates.ini", "[Dates]\nShortDateFormat=y\nLongDateFormat=ddd' y\nAMString=x\n");
  customized.LoadIniDateTimeSettings("Dates", file);
  EXPECT_EQ("AM", S(customized.GetAMString()));
  EXPECT_EQ("[Dates]\nShortDateFormat=y\nLongDateFormat=ddd' y\nAMString=x\n", registry_.Read("dates.ini"));

  // The old long form "ddd' y" becomes the year-first long picture, and "y" becomes "yy/M/d" with
  // the default '/' separator.
  CLCLocale old;
  old.LoadIniDateTimeSettings("Dates", file);
  old.DateFormatString(2, out);
  EXPECT_EQ("dddd, yyyy MMMM d", S(out));
  old.DateFormatString(1, out);
  EXPECT_EQ("yy/M/d", S(out));
}

// Every row uses '-' as the date separator, so each converted short picture shows its order
// through that separator. An empty old format gives month-first pictures.
TEST_F(Regional, OldFormatConversions) {
  struct Row {
    const char *old, *wantLong, *wantShort;
  } rows[] = {{"ddd' MMM d", "dddd, MMMM d, yyyy", "d-M-yy"}, {"ddd' d MMM", "dddd, d MMMM, yyyy", "d-M-yy"},
              {"ddd' yy", "dddd, yyyy MMMM d", "d-M-yy"},    {"ddd'x", "dddd, MMMM d, yyyy", "d-M-yy"},
              {"", "dddd, MMMM d, yyyy", "M-d-yy"},          {"yy/MM", "dddd, MMMM d, yyyy", "yy-M-d"}};
  for (const Row &r : rows) {
    CLCLocale l;
    l.SetDateSep(CGNString("-"));
    CGNString old(r.old), out;
    l.ConvertOldImportLongDateFormat(old);
    l.ConvertOldImportShortDateFormat(old);
    l.DateFormatString(2, out);
    EXPECT_EQ(r.wantLong, S(out)) << r.old;
    l.DateFormatString(1, out);
    EXPECT_EQ(r.wantShort, S(out)) << r.old;
  }
}

TEST_F(Regional, FormatListsAndShortLocaleStrings) {
  EXPECT_STREQ("HH:mm:ss", CLCLocale::TimeFormats()[3]);
  int n = 0;
  // Each list ends at an empty string, which is not counted.
  for (const char **p = CLCLocale::ShortDateFormats(); **p != '\0'; ++p) ++n;
  EXPECT_EQ(24, n);
  n = 0;
  for (const char **p = CLCLocale::LongDateFormats(); **p != '\0'; ++p) ++n;
  EXPECT_EQ(48, n);
  EXPECT_STREQ("ddd, d MMM, yy", CLCLocale::LongDateFormats()[47]);
  // The text from the first '.' or '@' on is cut. A name without either, including the empty one,
  // stays as it is and still returns true.
  for (auto [in, want] : {std::pair<const char *, const char *>{"en_US", "en_US"}, {"en_US.1252", "en_US"},
                          {"de_DE@euro", "de_DE"}, {"fr", "fr"}, {"", ""}}) {
    CGNString s(in);
    EXPECT_TRUE(CLCLocale::GetShortLocaleString(s));
    EXPECT_EQ(want, S(s)) << in;
  }
}

// ---- every locale identifier over ICU ----------------------------------------

// Only the date tokens of the display code (d, M, y, g) and quoted text.
bool OnlyDateTokens(const std::string &picture) {
  // A quote toggles literal text. Outside quotes any letter other than d, M, y or g rejects the
  // picture; "d 'de' MMMM" passes. An unclosed quote fails at the end.
  bool quoted = false;
  for (char c : picture) {
    if (c == '\'') quoted = !quoted;
    else if (!quoted && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && c != 'd' && c != 'M' && c != 'y' &&
             c != 'g')
      return false;
  }
  return !quoted;
}

// One test per row of the identifier table (the two default rows aside).
std::vector<const LcidLocaleRow *> IdentifierRows() {
  // The table ends at the first row whose lcid is 0. The 0x0400 and 0x0800 default rows are
  // skipped.
  std::vector<const LcidLocaleRow *> rows;
  for (const LcidLocaleRow *row = LcidLocaleTable; row->lcid != 0; ++row)
    if (row->lcid != 0x0400 && row->lcid != 0x0800) rows.push_back(row);
  return rows;
}

class RegionalOverIcu : public ::testing::TestWithParam<const LcidLocaleRow *> {
 protected:
  // The registry is created once per suite with no files written, so every parameterized test
  // reads ICU's values with no user overrides.
  static void SetUpTestSuite() { registry_ = new TempRegistry(); }  // no overrides
  static void TearDownTestSuite() {
    CLCGlobalLocale::Free();
    mbCloseLocaleAll();
    delete registry_;
  }
  static TempRegistry *registry_;
};
TempRegistry *RegionalOverIcu::registry_ = nullptr;

TEST_P(RegionalOverIcu, InitGivesUsableSettings) {
  const LcidLocaleRow *row = GetParam();
  CLCLocale l;
  // The locale is set by the row's name. The ASSERT stops the test when the identifier does not
  // match the one LocaleInfo maps the name to, because the checks below would then test another
  // locale.
  l.SetLocale(CGNString(row->name));
  ASSERT_EQ(static_cast<unsigned long>(LocaleInfo::GetLcidOfLocale(row->name)), l.GetLocaleId());
  CGNString out;
  // 1 asks for the short date picture and 2 for the long one. Both must be non-empty and use only
  // date tokens.
  for (long which : {1L, 2L}) {
    l.DateFormatString(which, out);
    EXPECT_FALSE(out.IsEmpty());
    EXPECT_TRUE(OnlyDateTokens(S(out))) << S(out);
  }
  l.TimeFormatString(out);
  EXPECT_FALSE(out.IsEmpty());
  for (long i = 0; i < 12; ++i) {
    l.MonthName(i, out);
    EXPECT_FALSE(out.IsEmpty()) << "month " << i;
  }
  for (long i = 0; i < 7; ++i) {
    l.DayAbbrev(i, out);
    EXPECT_FALSE(out.IsEmpty()) << "day " << i;
  }
  l.GetDecDecimalSymbol(out);
  EXPECT_FALSE(out.IsEmpty());
  l.DateSep(out);
  EXPECT_FALSE(out.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(EveryIdentifier, RegionalOverIcu, ::testing::ValuesIn(IdentifierRows()),
                         [](const ::testing::TestParamInfo<const LcidLocaleRow *> &info) {
                           char name[32];
                           // The row index is appended so that rows sharing an lcid still get
                           // unique test names, for example lcid 0x0409 at index 5 gives
                           // "x0409_5".
                           std::snprintf(name, sizeof name, "x%04x_%zu", info.param->lcid, info.index);
                           return std::string(name);
                         });

}  // namespace
