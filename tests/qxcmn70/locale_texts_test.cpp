// Regional texts in the process's own locale, run as a new user runs it
// (LANG set, setlocale(LC_ALL, "")): every text the class library hands out
// is in the process's code set, equals ICU's (Unicode spaces as the blank
// the kit writes for them), keeps its characters whole through the string
// operations and reads back, and what a user of the locale types is read.
// CTest runs this program under C, the Latin-1 fr_FR and the UTF-8 en_US,
// fr_FR, de_DE, ru_RU and ja_JP locales; rows name the languages they hold
// for. In the C locale and the Latin-1 one the texts keep the bytes they
// have always had.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/cgndecimal.h"
#include "qx/cmn/lclocale.h"
#include "qx/cmn/localeinfo.h"
#include "qx/cmn/mblocale.h"
#include "qxwin/codepage.h"
#include "temp_registry.h"

namespace {

std::string S(const CGNString &s) { return static_cast<const char *>(s); }

// "fr_FR" of LANG=fr_FR.UTF-8; "" for C and POSIX.
std::string LocaleOfLang() {
  const char *lang = std::getenv("LANG");
  std::string name = lang != nullptr ? lang : "";
  name = name.substr(0, name.find_first_of(".@"));
  return name == "C" || name == "POSIX" ? "" : name;
}
std::string Language() { return LocaleOfLang().substr(0, 2); }

// The code set the strings hold: the C library's, or in the C locale the
// ANSI one of its English user (windows-1252).
std::string CodeSet() {
  std::string name = nl_langinfo(CODESET);
  return name == "ANSI_X3.4-1968" || name == "ASCII" ? "windows-1252" : name;
}

// ICU's text in the process's code set, its Unicode space separators as
// blanks (not the ideographic space); false when the code set cannot hold it.
bool Native(icu::UnicodeString u, std::string &out) {
  for (int32_t i = 0; i < u.length(); ++i)
    if (u.charAt(i) != 0x3000 && u_charType(u.charAt(i)) == U_SPACE_SEPARATOR) u.setCharAt(i, u' ');
  UErrorCode status = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(CodeSet().c_str(), &status);
  ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  char buf[512];
  int32_t n = ucnv_fromUChars(cnv, buf, sizeof buf, u.getBuffer(), u.length(), &status);
  ucnv_close(cnv);
  if (U_FAILURE(status)) return false;
  out.assign(buf, static_cast<size_t>(n));
  return true;
}
std::string Native(const icu::UnicodeString &u) {
  std::string out;
  return Native(u, out) ? out : "<not in " + CodeSet() + ">";
}
std::string Native(const char *utf8) { return Native(icu::UnicodeString::fromUTF8(utf8)); }

// Whether bytes are whole, valid characters of the process's code set.
bool Valid(const std::string &bytes) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(CodeSet().c_str(), &status);
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  UChar buf[512];
  ucnv_toUChars(cnv, buf, 512, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(cnv);
  return U_SUCCESS(status);
}

// The bytes as hexadecimal, for messages.
std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

constexpr long kFeb5 = 1707141784L;  // 2024-02-05 14:03:04 UTC
long FixedClock(long *out) {
  if (out != nullptr) *out = kFeb5;
  return kFeb5;
}

class LocaleTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(nullptr, std::setlocale(LC_ALL, "")) << "locale " << LocaleOfLang() << " (scripts/deps.sh makes it)";
    UErrorCode status = U_ZERO_ERROR;
    std::string icu = LocaleOfLang().empty() ? "en_US" : LocaleOfLang();
    uloc_setDefault(icu.c_str(), &status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    QXResetCodePageCache();
    CGNDateTime::SetClock(FixedClock);
  }
  void TearDown() override {
    CGNDateTime::SetClock(nullptr);
    CLCGlobalLocale::Free();
    mbCloseLocaleAll();
    QXResetCodePageCache();
    std::setlocale(LC_ALL, "C");
  }
  // The user's overrides under "Control Panel\International", as REGEDIT4
  // lines (the file is UTF-8).
  void Overrides(const std::string &values) {
    registry_.Write("HKCU.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n" + values);
    CLCGlobalLocale::Free();
    QXResetCodePageCache();
  }
  qxtest::TempRegistry registry_;
};

// Every name and marker against ICU's, and the character operations on it
// against the same operations on ICU's UTF-16 text.
TEST_F(LocaleTexts, NamesAndMarkersAreIcusAndStayWhole) {
  UErrorCode status = U_ZERO_ERROR;
  icu::DateFormatSymbols symbols(icu::Locale::getDefault(), status);
  ASSERT_TRUE(U_SUCCESS(status));
  CLCLocale *l = CLCGlobalLocale::Instance();
  using Width = icu::DateFormatSymbols::DtWidthType;
  struct Family {
    const char *name;
    int count;
    unsigned char (CLCLocale::*get)(long, CGNString &) const;
    bool months;
    Width width;
  } families[] = {
      {"month", 12, &CLCLocale::MonthName, true, icu::DateFormatSymbols::WIDE},
      {"month abbreviation", 12, &CLCLocale::MonthAbbrev, true, icu::DateFormatSymbols::ABBREVIATED},
      {"day", 7, &CLCLocale::DayName, false, icu::DateFormatSymbols::WIDE},
      {"day abbreviation", 7, &CLCLocale::DayAbbrev, false, icu::DateFormatSymbols::ABBREVIATED},
  };
  auto check = [](const std::string &what, const CGNString &kit, const icu::UnicodeString &icuText) {
    SCOPED_TRACE(what + " " + Hex(S(kit)));
    EXPECT_TRUE(Valid(S(kit)));
    EXPECT_EQ(Native(icuText), S(kit));
    icu::UnicodeString upper;
    for (int32_t i = 0; i < icuText.length(); ++i) upper.append(static_cast<UChar>(u_toupper(icuText.charAt(i))));
    CGNString shouted = kit, left, mid;
    shouted.ToUpper();
    EXPECT_EQ(Native(upper), S(shouted));
    EXPECT_EQ(static_cast<unsigned>(icuText.length()), kit.GetNumChars());
    kit.LeftString(left, 2);
    EXPECT_EQ(Native(icuText.tempSubString(0, 2)), S(left));
    kit.MidString(mid, 1, 2);
    EXPECT_EQ(Native(icuText.tempSubString(1, 2)), S(mid));
    if (icuText.length() >= 3) {
      EXPECT_EQ(1, kit.Find(mid));
    }
  };
  for (const Family &f : families) {
    int32_t count = 0;
    const icu::UnicodeString *names =
        f.months ? symbols.getMonths(count, icu::DateFormatSymbols::FORMAT, f.width)
                 : symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, f.width);
    for (int i = 0; i < f.count; ++i) {
      CGNString kit;
      (l->*f.get)(i, kit);
      // The kit's days begin on Monday, ICU's on Sunday (1).
      check(std::string(f.name) + " " + std::to_string(i), kit, names[f.months ? i : (i + 1) % 7 + 1]);
    }
  }
  int32_t count = 0;
  const icu::UnicodeString *markers = symbols.getAmPmStrings(count);
  ASSERT_EQ(2, count);
  check("AM", l->GetAMString(), markers[0]);
  check("PM", l->GetPMString(), markers[1]);
}

// The three displays against ICU's short date, long date and medium time,
// and each display read back by the picture it was written with.
TEST_F(LocaleTexts, DatesDisplayAsIcuAndReadBack) {
  icu::Locale loc = icu::Locale::getDefault();
  std::unique_ptr<icu::DateFormat> shortDate(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
  std::unique_ptr<icu::DateFormat> longDate(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, loc));
  std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
  CLCLocale *l = CLCGlobalLocale::Instance();
  for (long day = 0; day < 365; day += 29) {
    const long secs = 1704067200L + day * 86400L + day * 3607L % 86400L;  // 2024, at changing times of day
    SCOPED_TRACE(secs);
    CGNDateTime v(secs);
    struct tm want;
    CGNDateTime::LocalTimeTS(secs, want);
    struct Display {
      long kind;  // 1 short, 2 long date; 0 the time
      icu::DateFormat *icu;
    } displays[] = {{1, shortDate.get()}, {2, longDate.get()}, {0, time.get()}};
    for (const Display &d : displays) {
      CGNString shown, rest;
      icu::UnicodeString u;
      if (d.kind != 0)
        v.FormatDateForDisplay(d.kind);
      else
        v.FormatTimeForDisplay();
      v.GetDisplayBuffer(shown);
      SCOPED_TRACE(Hex(S(shown)));
      EXPECT_TRUE(Valid(S(shown)));
      EXPECT_EQ(Native(d.icu->format(secs * 1000.0, u)), S(shown));
      if (d.kind != 0) {
        CGNString picture;
        l->DateFormatString(d.kind, picture);
        CGNDateTime read;
        ASSERT_TRUE(read.GetDateFromStringUsingFormat(shown, rest, picture)) << Hex(S(picture));
        EXPECT_EQ(want.tm_mday, read.GetWorkingTime().tm_mday);
        EXPECT_EQ(want.tm_mon, read.GetWorkingTime().tm_mon);
      } else {
        CGNTime read;
        ASSERT_TRUE(read.GetTimeFromString(shown, rest));
        EXPECT_EQ(want.tm_hour, read.GetParseHour());
        EXPECT_EQ(want.tm_min, read.GetParseMinute());
      }
    }
  }
}

// What a user of the locale types, and a caller's own picture.
TEST_F(LocaleTexts, TypedTextsAreRead) {
  enum How { kLongDate, kMonthName, kMonthAbbrev, kFreeDate, kFreeTime, kPicture };
  struct Row {
    const char *language;
    How how;
    const char *text;     // UTF-8, given in the process's code set
    const char *picture;  // kPicture: the caller's picture, UTF-8
    int year, month, day;  // kFreeTime: hour, minute, second
  } rows[] = {
      {"fr", kLongDate, "5 février 2024", nullptr, 2024, 2, 5},
      {"fr", kMonthName, "février 2024", nullptr, 0, 2, 0},
      {"fr", kMonthName, "août 2024", nullptr, 0, 8, 0},
      {"fr", kMonthAbbrev, "déc. 2024", nullptr, 0, 12, 0},
      {"fr", kFreeDate, "5 février 2024", nullptr, 2024, 2, 5},
      {"de", kLongDate, "5. März 2024", nullptr, 2024, 3, 5},
      {"de", kMonthName, "März 2024", nullptr, 0, 3, 0},
      {"de", kFreeDate, "12. März 2024", nullptr, 2024, 3, 12},
      {"ru", kLongDate, "5 февраля 2024 г.", nullptr, 2024, 2, 5},
      {"ru", kMonthName, "февраля 2024", nullptr, 0, 2, 0},
      {"ru", kMonthName, "декабря 2024", nullptr, 0, 12, 0},
      {"ru", kMonthAbbrev, "мар. 2024", nullptr, 0, 3, 0},
      {"ja", kLongDate, "2024年2月5日", nullptr, 2024, 2, 5},
      {"ja", kFreeDate, "2024年2月5日", nullptr, 2024, 2, 5},
      {"ja", kFreeTime, "午後 2:03:04", nullptr, 14, 3, 4},
      {"ja", kFreeTime, "午前 11:30", nullptr, 11, 30, 0},
      {"ja", kPicture, "2024年2月5日", "yyyy年M月d日", 2024, 2, 5},
      {"en", kLongDate, "February 5, 2024", nullptr, 2024, 2, 5},
      {"en", kFreeTime, "2:03:04 PM", nullptr, 14, 3, 4},
  };
  int ran = 0;
  for (const Row &r : rows) {
    if (Language() != r.language && !(Language().empty() && std::strcmp(r.language, "en") == 0)) continue;
    std::string text;
    if (!Native(icu::UnicodeString::fromUTF8(r.text), text)) continue;  // not in this code set
    SCOPED_TRACE(r.text);
    ++ran;
    CGNString rest;
    if (r.how == kFreeTime) {
      CGNTime t;
      ASSERT_TRUE(t.FromString(text.c_str()));
      EXPECT_EQ(r.year * 3600L + r.month * 60L + r.day, t.GetSecondsFromMidnight());
      continue;
    }
    CGNDateTime v;
    struct tm got = v.GetWorkingTime();
    if (r.how == kLongDate) {
      ASSERT_TRUE(v.GetLongDateFromString(text.c_str(), rest));
      got = v.GetWorkingTime();
    } else if (r.how == kMonthName || r.how == kMonthAbbrev) {
      ASSERT_TRUE(r.how == kMonthName ? v.GetMonthNameFromString(text.c_str(), rest)
                                      : v.GetMonthAbbrevFromString(text.c_str(), rest));
      EXPECT_EQ(" 2024", S(rest));
      got = v.GetWorkingTime();
    } else if (r.how == kFreeDate) {
      ASSERT_TRUE(v.FromString(text.c_str()));
      CGNDateTime::LocalTimeTS(v.GetSecsFrom70(), got);
    } else {
      const std::string picture = Native(r.picture);
      ASSERT_TRUE(v.GetDateFromStringUsingFormat(text.c_str(), rest, picture.c_str()));
      got = v.GetWorkingTime();
      // The picture also writes the text it reads (a customized locale
      // keeps it through the display).
      CLCLocale *l = CLCGlobalLocale::Instance();
      CGNString saved, out;
      l->DateFormatString(1, saved);
      l->SetDateFormatString(1, picture.c_str());
      l->SetCustomized(1);
      CGNDateTime written(kFeb5);
      written.FormatDateForDisplay(1);
      written.GetDisplayBuffer(out);
      l->SetCustomized(0);
      l->SetDateFormatString(1, saved);
      EXPECT_EQ(Hex(text), Hex(S(out)));
    }
    if (r.year != 0) {
      EXPECT_EQ(r.year, got.tm_year + 1900);
    }
    EXPECT_EQ(r.month, got.tm_mon + 1);
    if (r.day != 0) {
      EXPECT_EQ(r.day, got.tm_mday);
    }
  }
  EXPECT_GT(ran, 0) << "no row for " << LocaleOfLang();
}

// The Japanese eras and unit words: the characters in a code set that holds
// them, else the Shift_JIS bytes they have always been.
TEST_F(LocaleTexts, ErasAndUnitWords) {
  CLCLocale *l = CLCGlobalLocale::Instance();
  CGNString text;
  struct Row {
    const char *utf8, *shiftJis;
  } eras[] = {{"平成", "\x95\xbd\x90\xac"}, {"昭和", "\x8f\xba\x98\x61"}};
  for (long slot = 0; slot < 2; ++slot) {
    l->Emperor(slot, text);
    std::string want;
    if (!Native(icu::UnicodeString::fromUTF8(eras[slot].utf8), want)) want = eras[slot].shiftJis;
    EXPECT_EQ(Hex(want), Hex(S(text))) << "era " << slot;
  }
  struct Unit {
    void (CLCLocale::*get)(CGNString &) const;
    const char *utf8;
  } units[] = {{&CLCLocale::YearChar, "年"}, {&CLCLocale::MonthChar, "月"},  {&CLCLocale::DayChar, "日"},
               {&CLCLocale::HourChar, "時"}, {&CLCLocale::MinuteChar, "分"}, {&CLCLocale::SecondChar, "秒"}};
  for (const Unit &u : units) {
    (l->*u.get)(text);
    EXPECT_EQ(Language() == "ja" ? Native(u.utf8) : "", S(text)) << u.utf8;
  }
}

// A customized time format gives its separator as a whole character, and
// the picture writes its characters whole.
TEST_F(LocaleTexts, CustomizedTimeFormats) {
  struct Row {
    const char *format, *separator, *shown;  // UTF-8; shown at 14:03:04
  } rows[] = {{"H時mm分ss秒", "時", "14時03分04秒"}, {"HH.mm.ss", ".", "14.03.04"}, {"H h mm", ":", "14 2 03"}};
  for (const Row &r : rows) {
    std::string format;
    if (!Native(icu::UnicodeString::fromUTF8(r.format), format)) continue;  // not in this code set
    SCOPED_TRACE(r.format);
    CLCLocale *l = CLCGlobalLocale::Instance();
    l->Customize(format.c_str(), "", "", 0, "3;0", 1, 1, "", "", "", "");
    CGNString sep;
    l->TimeSep(sep);
    EXPECT_EQ(Hex(Native(r.separator)), Hex(S(sep)));
    CGNTime t(14, 3, 4);
    CGNString shown;
    t.GetDisplayBuffer(shown);
    EXPECT_EQ(Hex(Native(r.shown)), Hex(S(shown)));
    CLCGlobalLocale::Free();
  }
}

// The locale list's texts in the interface's language, cut only between
// characters.
TEST_F(LocaleTexts, LocaleListTexts) {
  struct Row {
    const char *language, *locale, *utf8;
  } rows[] = {
      {"fr", "fr_FR", "fr_FR  - French français (France)"},
      {"fr", "de_DE", "de_DE  - German allemand (Allemagne)"},
      {"de", "fr_FR", "fr_FR  - French Französisch (Frankreich)"},
      {"de", "de_DE", "de_DE  - German Deutsch (Deutschland)"},
      {"ru", "ru_RU", "ru_RU  - Russian русский (Россия)"},
      {"ru", "fr_FR", "fr_FR  - French французский (Франция)"},
      {"ja", "ja_JP", "ja_JP  - Japanese 日本語 (日本)"},
      {"ja", "fr_FR", "fr_FR  - French フランス語 (フランス)"},
      {"en", "sv_SE", "sv_SE  - Swedish (Sweden)"},
      {"en", "nb_NO", "nb_NO  - Norwegian Bokmal (Norway)"},  // å shown as a on an English interface
  };
  // The first call opens the default locale handle, which sets the C
  // library's locale from LANG (a Latin-1 process may come out UTF-8): the
  // texts are in the code set that it leaves.
  char out[128];
  mbDisplayLocale(out, sizeof out, "en_US", 2);
  for (const Row &r : rows) {
    if (Language() != r.language && !(Language().empty() && std::strcmp(r.language, "en") == 0)) continue;
    SCOPED_TRACE(r.locale + (" in " + CodeSet()));
    std::string want = Native(r.utf8);
    ASSERT_NE(0u, mbDisplayLocale(out, sizeof out, r.locale, 2));
    EXPECT_EQ(Hex(want), Hex(out));
    CGNString locale(r.locale), description;
    ASSERT_TRUE(LocaleInfo::GetLocaleDescriptionFromLocale(locale, description, MBLOCALE_COUNTRIES));
    EXPECT_EQ(Hex(want), Hex(S(description)));
    CGNString back;
    ASSERT_TRUE(LocaleInfo::GetLocaleFromLocaleDescription(description, back, MBLOCALE_COUNTRIES));
    EXPECT_EQ(r.locale, S(back));
    // Every buffer length gives whole characters of the text's start.
    for (int len = 20; len <= static_cast<int>(want.size()) + 1; ++len) {
      ASSERT_NE(0u, mbDisplayLocale(out, len, r.locale, 2));
      std::string cut = out;
      EXPECT_TRUE(Valid(cut)) << len << " " << Hex(cut);
      EXPECT_EQ(0u, want.compare(0, cut.size(), cut)) << len;
      EXPECT_LE(cut.size(), static_cast<size_t>(len - 1));
    }
  }
}

// The number class's separators are texts of the strings' code set: one of
// several bytes is written and recognised whole; a no-break space is a
// blank.
TEST_F(LocaleTexts, SeparatorsOfSeveralBytes) {
  struct Row {
    const char *override;  // sThousand, UTF-8
    const char *separator;  // what the locale keeps, UTF-8
  } rows[] = {{"\xe2\x80\x99", "\xe2\x80\x99"}, {"\xc2\xa0", " "}, {"'", "'"}};
  for (const Row &r : rows) {
    std::string separator;
    if (!Native(icu::UnicodeString::fromUTF8(r.separator), separator)) continue;  // not in this code set
    SCOPED_TRACE(Hex(separator));
    Overrides(std::string("\"sThousand\"=\"") + r.override + "\"\n\"sDecimal\"=\".\"\n\"sGrouping\"=\"3;0\"\n");
    CGNString kept;
    CLCGlobalLocale::Instance()->GetDecDigitGroupSeparator(kept);
    EXPECT_EQ(Hex(separator), Hex(S(kept)));
    CGNDecimal d(CGNString("1234567.25"));
    ASSERT_TRUE(d.ConvertToRegionalLocale(1));
    CGNString shown;
    d.GetDisplayBuffer(shown);
    const std::string regional = "1" + separator + "234" + separator + "567.25";
    EXPECT_EQ(Hex(regional), Hex(S(shown)));
    CGNDecimal back(shown);
    ASSERT_TRUE(back.ConvertToCLocale(1));
    back.GetDisplayBuffer(shown);
    EXPECT_EQ("1234567.25", S(shown));
    EXPECT_EQ(0, CGNDecimal::IsValid(regional.c_str()));
    EXPECT_EQ(static_cast<int>(regional.size()), CGNDecimal::DetermineNumDecimalChars((regional + "EUR").c_str()));
    EXPECT_EQ(separator.size() == 1, CGNDecimal::IsThousandsSeparator(separator[0]) != 0);
  }
}

}  // namespace
