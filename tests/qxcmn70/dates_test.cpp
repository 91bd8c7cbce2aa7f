// Date, calendar and time values: the 32-bit range and its checks, the
// calendar by Julian day (Julian before 1582-10-15), display with the
// regional pictures, and time and date reading. The regional settings are
// customized in each test on a fixed registry, the clock is fixed at
// 2007-03-15 12:00:00 UTC and the zone is UTC unless a test says otherwise.
#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucnv.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>

#include <memory>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/lclocale.h"
#include "qx/cmn/mblocale.h"
#include "qx/cmn/mbutil.h"
#include "qx/cmn/osresource.h"
#include "qx/cmn/ostimezone.h"
#include "qxwin/qxwin.h"
#include "qxwin/codepage.h"
#include "temp_registry.h"

namespace {

// Reads up to the first NUL, which is enough for the texts shown here.
std::string S(const CGNString &s) { return static_cast<const char *>(s); }

constexpr long kFixedNow = 1173960000L;  // 2007-03-15 12:00:00 UTC
// Installed by SetClock, so anything that reads the current time gets kFixedNow.
long FixedClock(long *out) {
  if (out != nullptr) *out = kFixedNow;
  return kFixedNow;
}

// The fields not set are zeroed, so tm_wday is 0 until a test fills it; tm_isdst -1 lets the C
// library decide daylight saving.
struct tm Tm(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  struct tm t;
  std::memset(&t, 0, sizeof t);
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return t;
}

class Dates : public ::testing::Test {
 protected:
  // The order matters: the C locale and the ICU default come first, then the registry values, then
  // the code page cache reset so the new ANSI code page is read, and only then the pictures, which
  // customize the global locale built from them.
  void SetUp() override {
    // The C library's locale as the process starts (a locale handle that an
    // earlier test opened may have changed it): strings in the code set the
    // tests choose.
    std::setlocale(LC_ALL, "C");
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
    // ANSI code page 1252 and an empty International key, so regional values come only from the
    // customization below.
    registry_.Write("HKLM.reg",
                    "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\n"
                    "\"ACP\"=\"1252\"\n");
    registry_.Write("HKCU.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n");
    QXResetCodePageCache();
    CGNDateTime::SetClock(FixedClock);
    Pictures("M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm:ss tt");
    // The English texts that mark years before Christ.
    HMODULE self = QXModuleFromAddress(reinterpret_cast<const void *>(&OSLoadString));
    CGNString path;
    // Attaches the English (0x0409) resource texts for the module holding OSLoadString; the path
    // found is printed if the attach fails.
    resources_ = OSAttachLocaleResDLL(static_cast<long>(reinterpret_cast<intptr_t>(self)), "qxcmnres.dll", path, 0x0409);
    ASSERT_NE(0, resources_) << static_cast<const char *>(path);
  }
  // Undoes SetUp so the next test rebuilds the global locale and code page data from its own
  // registry.
  void TearDown() override {
    OSDetachLocaleResDLL(resources_);
    CGNDateTime::SetClock(nullptr);
    CLCGlobalLocale::Free();
    mbCloseLocaleAll();
    QXResetCodePageCache();
  }
  // The process-wide settings: pictures, the date separator and the
  // number symbols stay as the customization leaves them.
  static void Pictures(const char *shortDate, const char *longDate, const char *time, const char *dateSep = "/") {
    CLCGlobalLocale *l = CLCGlobalLocale::Instance();
    // The three picture arguments are time, short date and long date, each test's pictures apply
    // process-wide, and the date separator is set after customizing.
    l->Customize(time, shortDate, longDate, 0, "3;0", 1, 1, ".", "-", ",", "");
    l->SetDateSep(dateSep);
  }
  qxtest::TempRegistry registry_;
  long resources_ = 0;
};

// ---- the 32-bit range ----------------------------------------------------------

TEST_F(Dates, TheLatestInstantBoundsEveryClockCall) {
  struct tm t;
  // -1, 2^31 - 1 and larger counts all give the fields of 2147483647, 2038-01-19 03:14:07 UTC
  // (tm_year 138).
  for (long secs : {-1L, 2147483647L, 2147483648L, 4000000000L}) {
    SCOPED_TRACE(secs);
    CGNDateTime::LocalTimeTS(secs, t);
    EXPECT_EQ(138, t.tm_year);
    EXPECT_EQ(0, t.tm_mon);
    EXPECT_EQ(19, t.tm_mday);
    EXPECT_EQ(3, t.tm_hour);
    EXPECT_EQ(14, t.tm_min);
    EXPECT_EQ(7, t.tm_sec);
  }
  // Seconds past the 32-bit count never wrap round to 1901 or 1970: the
  // value shows the latest instant and is marked out of range.
  CGNDateTime beyond(2147483648L);
  // 2^31 is clamped to 2147483647 with status 2, while 2147483647 itself has status 0.
  EXPECT_EQ(2147483647L, beyond.GetSecsFrom70());
  EXPECT_EQ(2, beyond.GetDateTimeRangeStatus());
  CGNDateTime inside(2147483647L);
  EXPECT_EQ(0, inside.GetDateTimeRangeStatus());
  int h = 0, m = 0, s = 0;
  CGNDateTime::MaxTime(&h, &m, &s);
  // The latest time of day is 03:14:07: 3*3600 + 14*60 + 7 = 11647 seconds.
  EXPECT_EQ(3 * 3600 + 14 * 60 + 7, h * 3600 + m * 60 + s);
}

TEST_F(Dates, VerifyDateTimeStatuses) {
  struct Row {
    struct tm t;
    int result;
    long status;
  } rows[] = {
      {Tm(2007, 8, 7, 10, 5, 3), 1, 1},
      {Tm(2038, 1, 19), 0, 2},             // January 18 is the last day taken
      {Tm(2038, 1, 18, 3, 14, 8), 0, 4},   // later than the latest time of day
      {Tm(2038, 1, 5, 3, 14, 8), 0, 4},    // every day of 2038
      {Tm(2038, 1, 18, 3, 14, 7), 1, 1},
      {Tm(2007, 2, 30), 0, 2},             // the day check normalises it
      {Tm(2007, 2, 1, 24), 0, 3},
      {Tm(2007, 2, 1, 10, 60), 0, 3},
      {Tm(1969, 12, 31), 0, 2},
      {Tm(2039, 1, 1), 0, 2},
      {Tm(1970, 1, 1), 1, 1},
  };
  // Status 1 comes with success; 2 for a day outside 1970-01-01..2038-01-18, 4 for any 2038 time
  // past 03:14:07, and 3 for hour 24 or minute 60.
  for (Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.t.tm_year + 1900) + "-" + std::to_string(r.t.tm_mon + 1) + "-" +
                 std::to_string(r.t.tm_mday) + " " + std::to_string(r.t.tm_hour));
    CGNDateTime v;
    EXPECT_EQ(r.result, v.VerifyDateTime(&r.t));
    EXPECT_EQ(r.status, v.GetDateTimeRangeStatus());
  }
}

TEST_F(Dates, RangeTextsAndLocks) {
  // ModuleInit can be called again and still succeeds.
  EXPECT_TRUE(CGNDateTime::ModuleInit());
  EXPECT_TRUE(CGNDateTime::ModuleInit());
  EXPECT_TRUE(CGNDate::ModuleInit());
  CGNString min, max;
  // Kind 1 uses the short picture and kind 2 the long one with the time; the time-only texts begin
  // with a space where the date part would be.
  CGNDateTime::GetMinMaxDateRange(min, max, 1);
  EXPECT_EQ("1/1/1970", S(min));
  EXPECT_EQ("1/19/2038", S(max));
  CGNDateTime::GetMinMaxTimeRange(min, max);
  EXPECT_EQ(" 12:00:00 AM", S(min));
  EXPECT_EQ(" 11:59:59 PM", S(max));
  CGNDateTime::GetMinMaxDateTimeRange(min, max, 2);
  EXPECT_EQ("Thursday, January 01, 1970 12:00:00 AM", S(min));
  EXPECT_EQ("Tuesday, January 19, 2038 3:14:07 AM", S(max));
}

TEST_F(Dates, ZonesWestOfUtcStartIn1969) {
  // MinYear is years since 1900; in UTC the earliest instant falls in 1970, while in EST
  // 1970-01-01 00:00 UTC is 1969-12-31 19:00, so 69 becomes valid. IsValidDate takes a zero-based
  // month.
  EXPECT_EQ(70, CGNDateTime::MinYear());
  EXPECT_FALSE(CGNDateTime::IsValidDate(69, 11, 31));
  EXPECT_TRUE(CGNDateTime::IsValidDate(138, 0, 19));
  EXPECT_FALSE(CGNDateTime::IsValidDate(138, 0, 20));
  setenv("TZ", "EST5EDT", 1);
  tzset();
  EXPECT_EQ(69, CGNDateTime::MinYear());
  EXPECT_TRUE(CGNDateTime::IsValidDate(69, 11, 31));
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST_F(Dates, MidnightTodayOnADaylightSavingDay) {
  // 2007-03-11 was the first day of daylight-saving time in the US zones:
  // at 12:00 EDT only 11 hours have passed since the local midnight.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  // 1173628800 is 16:00 UTC, 12:00 EDT; the local midnight was still EST (UTC-5), 05:00 UTC:
  // 1173628800 - 11*3600 = 1173589200.
  tzset();
  CGNDateTime::SetClock([](long *) -> long { return 1173628800L; });  // 2007-03-11 16:00 UTC
  long midnight = CGNDateTime::GetLocalMidnightToday();
  // TZ goes back to UTC before the check, so a failure cannot leave the zone changed for later
  // tests.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(1173589200L, midnight);  // 2007-03-11 05:00 UTC = 00:00 EST
}

TEST_F(Dates, EmptyValuesAndTheirWorkingTime) {
  // An empty value's working time holds the clock's date (tm_year 107, tm_mon 2) at hour 0, while
  // ToTM writes year 0 (tm_year -1900) and nothing can be displayed.
  CGNDateTime v;
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(107, v.GetWorkingTime().tm_year);
  EXPECT_EQ(2, v.GetWorkingTime().tm_mon);
  EXPECT_EQ(0, v.GetWorkingTime().tm_hour);
  struct tm t;
  v.ToTM(&t);
  EXPECT_EQ(-1900, t.tm_year);
  EXPECT_FALSE(v.FormatForDisplay(1));
  CGNString shown;
  v.GetDisplayBuffer(shown);
  EXPECT_EQ("", S(shown));
}

// ---- the calendar --------------------------------------------------------------

TEST_F(Dates, DatesFromJulianDays) {
  // Weekdays run 1 for Sunday to 7 for Saturday; day 0 is 1 January 4713 B.C., a Monday (2), and
  // days below 0 or past 9999-01-01 are clamped to those two ends.
  struct Row {
    int jd, year, bc, month, day, weekday;
  } rows[] = {
      {0, 4713, 1, 1, 1, 2},       {-5, 4713, 1, 1, 1, 2},     {6000000, 9999, 0, 1, 1, 6},
      {2299161, 1582, 0, 10, 15, 6}, {2299160, 1582, 0, 10, 4, 5}, {1721423, 1, 1, 12, 31, 6},
      {1721424, 1, 0, 1, 1, 7},    {2451545, 2000, 0, 1, 1, 7}, {2268992, 1500, 0, 2, 29, 7},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.jd);
    CGNDate d(r.jd);
    EXPECT_EQ(r.year, d.GetYear());
    EXPECT_EQ(r.bc, d.GetYearBC());
    EXPECT_EQ(r.month, d.GetMonth());
    EXPECT_EQ(r.day, d.GetDay());
    EXPECT_EQ(r.weekday, d.GetWeekday());
    // Only rows inside 0..5373120, day 0 to 9999-01-01, read back their own number, since the
    // others were clamped.
    if (r.jd >= 0 && r.jd <= 5373120) {
      EXPECT_EQ(r.jd, d.GetDateValue());
    }
  }
}

TEST_F(Dates, LeapYearsWeeksAndChecks) {
  // The Julian calendar before 1582-10-15: 1500 is a leap year.
  struct Leap {
    int year, month, day, leap;
  } leaps[] = {{2000, 3, 1, 1}, {1900, 3, 1, 0}, {1500, 3, 1, 1}, {1504, 3, 1, 1},
               {1582, 10, 4, 0}, {1600, 1, 1, 1}, {1700, 1, 1, 0}, {-44, 1, 1, 1}};
  // 1500 is a Julian leap year, 1700 is not a Gregorian one, 1582 is not a leap year at all, and
  // the astronomical year -44 is one.
  for (const Leap &l : leaps) EXPECT_EQ(l.leap, CGNDate::IsLeapYear(l.year, l.month, l.day)) << l.year;

  // The last rows pass INT_MAX in the first step of the week formula.
  struct Week {
    // ISO weeks: 2000-01-01 falls in week 52 of 1999, Monday 2000-01-03 opens week 1, and
    // 2005-01-01 falls in week 53 of 2004.
    int jd, week;
  } weeks[] = {{2451545, 52}, {2451547, 1}, {2453371, 53}, {2147451906, 27}, {2147451907, 27}, {2147483647, 23}};
  for (const Week &w : weeks) EXPECT_EQ(w.week, CGNDate::GetWeekNumber(w.jd)) << w.jd;

  CGNDate d;
  int wd = -1;
  // 1582-10-10 lies in the ten days that the Gregorian switch skips, and 9999-01-02 is past the
  // last date; a failure leaves wd as it was.
  EXPECT_FALSE(d.VerifyDate(1582, 10, 10, wd));
  EXPECT_FALSE(d.VerifyDate(9999, 1, 2, wd));
  EXPECT_EQ(-1, wd);
  EXPECT_TRUE(d.VerifyDate(2000, 2, 29, wd));
  // 2000-02-29 was a Tuesday, weekday 3, and the string form returns the English name.
  EXPECT_EQ(3, wd);
  EXPECT_TRUE(d.VerifyDate(1500, 2, 29, wd));
  CGNString name;
  EXPECT_TRUE(d.VerifyDate(2000, 2, 29, name));
  EXPECT_EQ("Tuesday", S(name));

  EXPECT_EQ(29, d.GetLastDayOfYearAndMonth(2000, 2, wd));
  EXPECT_EQ(3, wd);
  EXPECT_EQ(28, d.GetLastDayOfYearAndMonth(1900, 2, wd));
  // Month 13 gives -1.
  EXPECT_EQ(-1, d.GetLastDayOfYearAndMonth(2001, 13, wd));

  // A B.C. value reads its years before Christ: 15 March 44 B.C. is the
  // astronomical year -43, which is no leap year (-44 is).
  CGNDate bc(44, 1, 3, 15, 0);
  // 44 B.C. is the astronomical year -43, so 29 February fails there but holds in 45 B.C. (-44);
  // 15 March 44 B.C. is Julian day 1705426.
  EXPECT_TRUE(bc.VerifyDate(44, 3, 15, wd));
  EXPECT_FALSE(bc.VerifyDate(44, 2, 29, wd));
  EXPECT_TRUE(bc.VerifyDate(45, 2, 29, wd));
  EXPECT_EQ(1705426, bc.GetDateValue());
}

TEST_F(Dates, TwoDigitYearsFollowTheClock) {
  int y = 0;
  // At the fixed 2007 clock, 36 and below go to the 2000s and 37 to the 1900s.
  CGNDate::Convert2DigitTo4DigitYear(36, y);
  EXPECT_EQ(2036, y);
  CGNDate::Convert2DigitTo4DigitYear(37, y);
  EXPECT_EQ(1937, y);
  CGNDate::Convert2DigitTo4DigitYear(0, y);
  EXPECT_EQ(2000, y);
  // Parse fields start at today's date, never at unset memory.
  CGNDate d;
  // The parse month is zero-based, so March reads 2.
  EXPECT_EQ(2007, d.GetParseYear());
  EXPECT_EQ(2, d.GetParseMonth());
  EXPECT_EQ(15, d.GetParseDay());
  struct tm t;
  // Arguments are year, B.C. flag, month, day and weekday; ToTM turns month 3 into tm_mon 2.
  CGNDate(2007, 0, 3, 15, 5).ToTM(&t);
  EXPECT_EQ(2, t.tm_mon);
  EXPECT_EQ(107, t.tm_year);
}

// ---- display ----------------------------------------------------------------

TEST_F(Dates, DisplayWithThePictures) {
  // Each row sets pictures and a calendar type, formats one moment with kind (1 short date, 2 long
  // date) and compares the result and text.
  struct Row {
    const char *shortDate, *longDate, *time;
    int calendar;
    struct tm t;
    long kind;
    int result;
    const char *shown;
  } rows[] = {
      {"M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm:ss tt", 1, Tm(2007, 8, 7, 10, 5, 3), 1, 1, "8/7/2007 10:05:03 AM"},
      {"M/d/yyyy", "dddd, MMMM dd, yyyy", "h:mm:ss tt", 1, Tm(2007, 8, 7, 0, 5, 3), 2, 1,
       "Tuesday, August 07, 2007 12:05:03 AM"},
      {"dd.MM.yy", "d. MMMM yyyy", "HH:mm", 1, Tm(2007, 8, 7, 13, 5, 3), 1, 1, "07.08.07 13:05"},
      {"y-M-d", "", "hh 'h' mm tt", 1, Tm(2010, 1, 2, 12, 0, 0), 1, 1, "10-1-2 12 h 00 PM"},
      {"y-M-d", "", "hh 'h' mm tt", 1, Tm(2007, 1, 2, 13, 0, 0), 1, 1, "7-1-2 01 h 00 PM"},
      {"ddd MMM d 'yy' yy", "", "H:m:s t", 1, Tm(2007, 3, 4, 9, 8, 7), 0, 1, "Sun Mar 4 yy 07 9:8:7 "},
      // The era calendar: yyyy is the era year and gg writes nothing,
      // taking the character after it along.
      {"gg yyyy/MM/dd", "", "H:mm", 3, Tm(2007, 3, 4, 9, 8, 7), 1, 1, "19/03/04 9:08"},
      {"ggyy", "", "H", 3, Tm(2007, 3, 4, 9, 8, 7), 1, 1, "19 9"},
      // Refused runs end the date with what it held; the time still shows.
      {"M/W/yyyy", "", "H", 1, Tm(2007, 3, 4, 9, 8, 7), 1, 1, "3/ 9"},
      {"MMMMM", "", "H", 1, Tm(2007, 3, 4, 9, 8, 7), 1, 1, " 9"},
      {"yyy", "", "H", 1, Tm(2007, 3, 4, 9, 8, 7), 1, 1, " 9"},
      {"dd WW 'open", "", "HHH", 1, Tm(2007, 3, 4, 9, 8, 7), 1, 1, "04   099"},
      {"M/d/yyyy", "", "h:mm", 1, Tm(2007, 3, 4, 9, 8, 7), 7, 1, " 9:08"},
  };
  for (Row &r : rows) {
    SCOPED_TRACE(std::string(r.shortDate) + " | " + r.time);
    // Only "dd.MM.yy" has '.' as its third character, so that row gets a '.' date separator and
    // the rest '/'.
    Pictures(r.shortDate, r.longDate, r.time, r.shortDate[2] == '.' ? "." : "/");
    // Set again on every row so the era calendar of rows 7 and 8 never stays for the rows after
    // them.
    CLCGlobalLocale::Instance()->SetCalendarType(r.calendar);
    // timegm recomputes the weekday that the "ddd" picture needs, which Tm leaves at 0.
    r.t.tm_wday = -1;
    time_t unused = timegm(&r.t);  // fills the weekday
    (void)unused;
    CGNDateTime v(&r.t);
    EXPECT_EQ(r.result, v.FormatForDisplay(r.kind));
    CGNString shown;
    v.GetDisplayBuffer(shown);
    EXPECT_EQ(r.shown, S(shown));
  }
}

TEST_F(Dates, CalendarDatesShowTheirEra) {
  CGNString shown;
  CGNDate bc(44, 1, 3, 15, 0);
  Pictures("dd/MM/yyyy", "yyyy-MM-dd", "H");
  // The B.C. marker follows the short date and comes before the long date.
  EXPECT_TRUE(bc.FormatForDisplay(1));
  bc.GetDisplayBuffer(shown);
  EXPECT_EQ("15/03/0044 B.C.", S(shown));
  EXPECT_TRUE(bc.FormatForDisplay(2));
  bc.GetDisplayBuffer(shown);
  EXPECT_EQ("B.C. 0044-03-15", S(shown));
  // Without the language's texts the marker is the English one.
  OSDetachLocaleResDLL(resources_);
  resources_ = 0;
  // Texts were detached, yet the English marker still appears.
  EXPECT_TRUE(bc.FormatForDisplay(1));
  bc.GetDisplayBuffer(shown);
  EXPECT_EQ("15/03/0044 B.C.", S(shown));

  Pictures("dd.MM.yy", "dddd, MMMM d, yyyy", "H", ".");
  CGNDate d(2007, 0, 8, 7, 3);
  // A date value writes all four digits of the year even under a "yy" picture.
  d.FormatForDisplay(1);
  d.GetDisplayBuffer(shown);
  EXPECT_EQ("07.08.2007", S(shown));

  CGNDate march(2453810);  // 2006-03-15, a Wednesday
  Pictures("M/d/yyyy", "dddd, MMMM d, yyyy", "H");
  // With kind 0, the weekday goes before the short date when the long picture starts with "dddd"
  // and after it otherwise; kind 2 uses the long picture.
  EXPECT_TRUE(march.FormatForCalendarDisplay(0));
  march.GetDisplayBuffer(shown);
  EXPECT_EQ("Wednesday, 3/15/2006", S(shown));
  Pictures("M/d/yyyy", "d MMMM yyyy", "H");
  EXPECT_TRUE(march.FormatForCalendarDisplay(0));
  march.GetDisplayBuffer(shown);
  EXPECT_EQ("3/15/2006 Wednesday", S(shown));
  EXPECT_TRUE(march.FormatForCalendarDisplay(2));
  march.GetDisplayBuffer(shown);
  EXPECT_EQ("15 March 2006", S(shown));
  CGNDate unknown(2006, 0, 3, 15, 0);
  // A date built with weekday 0 shows no day name, and a date with nothing set cannot be shown.
  EXPECT_TRUE(unknown.FormatForCalendarDisplay(1));
  unknown.GetDisplayBuffer(shown);
  EXPECT_EQ("3/15/2006", S(shown));
  EXPECT_FALSE(CGNDate().FormatForCalendarDisplay(1));
}

TEST_F(Dates, TimesShowTheirMarkers) {
  CGNString lo, hi;
  CGNTime::GetMinMaxTimeRange(lo, hi);
  EXPECT_EQ("12:00:00 AM", S(lo));
  EXPECT_EQ("11:59:59 PM", S(hi));
  // Seconds past the day clamp to 86399, and -1 gives 0 and an empty value.
  CGNTime late(90000L), early(-1L);
  EXPECT_EQ(86399, late.GetSecondsFromMidnight());
  EXPECT_EQ(0, early.GetSecondsFromMidnight());
  EXPECT_TRUE(early.IsEmpty());
  struct {
    int hour;
    const char *h12, *marker;
  } rows[] = {{0, "12", "AM"}, {12, "12", "PM"}, {13, "1", "PM"}, {11, "11", "AM"}};
  for (const auto &r : rows) {
    CGNTime t(r.hour, 0, 0);
    CGNString out;
    t.Hour12(out);
    EXPECT_EQ(r.h12, S(out));
    t.AMPMMarker(out);
    EXPECT_EQ(r.marker, S(out));
  }
}

// ---- time reading ---------------------------------------------------------------

TEST_F(Dates, FreeFormTimes) {
  struct Row {
    const char *text;
    int result;
    long status;
    int h, m, s;
  } rows[] = {
      {"10:30", 1, 1, 10, 30, 0},      {"10:30:15 AM", 1, 1, 10, 30, 15}, {"PM 10:30", 1, 1, 22, 30, 0},
      {"10 PM", 1, 1, 22, 0, 0},       {"12:00 AM", 1, 1, 0, 0, 0},       {"12:00 PM", 1, 1, 12, 0, 0},
      {"10", 0, 5, 1, 2, 3},           {"10.30", 0, 5, 1, 2, 3},          {"1x:30", 0, 5, 1, 2, 3},
      {"10:3x", 1, 1, 10, 3, 0},       {"10:30 xyz", 1, 1, 10, 30, 0},    {"noon 10:30", 0, 5, 1, 2, 3},
      {"24:00", 0, 3, 1, 2, 3},        {"  7:05:09", 1, 1, 7, 5, 9},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    // Starting at 1:02:03 shows that each failure leaves the earlier value untouched.
    CGNTime t(1, 2, 3);
    EXPECT_EQ(r.result, t.parseTime(r.text));
    EXPECT_EQ(r.status, t.GetTimeRangeStatus());
    EXPECT_EQ(r.h * 3600 + r.m * 60 + r.s, t.GetSecondsFromMidnight());
  }
  // The date-time twin leaves the range to its date check.
  CGNDateTime dt;
  struct tm out;
  std::memset(&out, 0, sizeof out);
  // The date-time form accepts hour 24 into tm and fills tm_year 107 from the clock date, leaving
  // the range to the date check.
  EXPECT_TRUE(dt.parseTime("24:00", &out));
  EXPECT_EQ(24, out.tm_hour);
  EXPECT_EQ(107, out.tm_year);
  EXPECT_FALSE(dt.parseTime("10"));
  EXPECT_EQ(5, dt.GetDateTimeRangeStatus());
}

TEST_F(Dates, TimesReadByTheRegionalSettings) {
  struct Row {
    const char *text;
    int result;
    long status;
    int h, m, s;
    const char *rest;
  } rows[] = {
      {"10:30:15 PM", 1, 0, 22, 30, 15, ""},
      {"10:30", 1, 0, 10, 30, 0, ""},
      {"12:05 AM", 1, 0, 0, 5, 0, ""},
      {"10:30:", 0, 0, 0, 0, 0, ""},
      {"100:30", 0, 0, 0, 0, 0, "100:30"},
      {"AM 10:30", 0, 0, 0, 0, 0, "AM 10:30"},
      {"13:00 PM", 0, 3, 0, 0, 0, "13:00 PM"},
      {"10:30 PM x", 0, 0, 0, 0, 0, "x"},
      {"1:2:3:4", 0, 0, 0, 0, 0, "4"},  // no room for a fourth number
      {"10;30", 0, 0, 0, 0, 0, ";30"},
      {"", 0, 0, 0, 0, 0, ""},
  };
  // Success reports status 0 here; on failure the parse fields are 0, rest holds the text that was
  // not taken, and "13:00 PM" fails the range with status 3.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    CGNTime t;
    CGNString rest;
    EXPECT_EQ(r.result, t.GetTimeFromString(r.text, rest));
    EXPECT_EQ(r.status, t.GetTimeRangeStatus());
    EXPECT_EQ(r.rest, S(rest));
    EXPECT_EQ(r.h, t.GetParseHour());
    EXPECT_EQ(r.m, t.GetParseMinute());
    EXPECT_EQ(r.s, t.GetParseSecond());
  }
  // The 24-hour clock refuses every marker and keeps the status.
  Pictures("M/d/yyyy", "dddd, MMMM dd, yyyy", "HH:mm:ss");
  CGNTime t;
  CGNString rest;
  // Under a 24-hour picture a marker is refused with status 0, and "25:30" with status 3.
  EXPECT_FALSE(t.GetTimeFromString("10:30 PM", rest));
  EXPECT_EQ(0, t.GetTimeRangeStatus());
  EXPECT_EQ("10:30 PM", S(rest));
  EXPECT_FALSE(t.GetTimeFromString("25:30", rest));
  EXPECT_EQ(3, t.GetTimeRangeStatus());
}

// ---- format-driven date reading --------------------------------------------------

TEST_F(Dates, DatesReadByAPicture) {
  // Every row starts from a working date of 1999-10-09 (tm_year 99, tm_mon 9, day 9), so rows that
  // fail show those fields unchanged and rows without a year keep 99.
  struct Row {
    const char *format, *text;
    int result;
    int year, month, day;  // the working time's fields after the call
    const char *rest;
    long status;
  } rows[] = {
      {"dddd, MMMM dd, yyyy", "Monday, March 05, 2007 10:30", 1, 107, 2, 5, " 10:30", 0},
      {"dddd, MMMM dd, yyyy", "monday, March 05, 2007", 0, 99, 9, 9, "monday, March 05, 2007", 0},
      {"M/d/yy", "3/5/07", 1, 107, 2, 5, "", 0},
      {"M/d/yy", "3/5/70", 1, 70, 2, 5, "", 0},
      {"M/d/yy", "3/5/69", 1, 169, 2, 5, "", 0},
      {"M/d/yy", "3/5", 1, 99, 2, 5, "", 0},
      {"M/d/yy", "3/5 10:30", 1, 99, 2, 5, " 10:30", 0},
      {"yyyy/MM/dd", "2007 03 05", 1, 107, 2, 5, "", 0},
      {"M/d/y", "3/5/", 1, 100, 2, 5, "", 0},
      {"M/d/yy", "13/5/07", 0, 99, 9, 9, "13/5/07", 2},
      {"M/d/yy", "3/32/07", 0, 99, 9, 9, "3/32/07", 2},
      {"d MMM yyyy", "5 Mar 2040", 0, 140, 2, 5, "", 2},
      {"'on' d/M", "on 5/3", 1, 99, 2, 5, "", 0},
      {"'on' d/M", "at 5/3", 0, 99, 9, 9, "at 5/3", 0},
      {"MMMMM d", "March 5", 0, 99, 9, 9, "March 5", 0},
      {"M/d/yyy", "3/5/200", 0, 99, 9, 9, "200", 0},
      {"M/d", "3/", 0, 99, 9, 9, "3/", 0},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.format) + " | " + r.text);
    CGNDateTime v;
    struct tm seed = Tm(1999, 10, 9);
    CGNString rest;
    // Seed the working time through the free-form time reader's twin.
    v.parseTime("1:00", &seed);
    // Reading "10/9/99" here sets the working date that each row starts from.
    v.GetDateFromStringUsingFormat("10/9/99", rest, "MM/dd/yy");
    // A "yy" year of 69 reads as 2069 (169) and 70 as 1970; an empty single-"y" year gives 2000
    // (100); "2040" stores its fields but fails the range with status 2.
    EXPECT_EQ(r.result, v.GetDateFromStringUsingFormat(r.text, rest, r.format));
    EXPECT_EQ(r.year, v.GetWorkingTime().tm_year);
    EXPECT_EQ(r.month, v.GetWorkingTime().tm_mon);
    EXPECT_EQ(r.day, v.GetWorkingTime().tm_mday);
    EXPECT_EQ(r.rest, S(rest));
    EXPECT_EQ(r.status, v.GetDateTimeRangeStatus());
  }
}

TEST_F(Dates, CalendarYearsReadWithTheirMarkers) {
  struct Row {
    const char *text;
    int year;
    const char *rest;
  } rows[] = {
      {"2007 x", 2007, " x"}, {"07", 2007, ""},       {"36", 2036, ""},      {"37", 1937, ""},
      {"", 2000, ""},         {"44 B.C.", -43, " B.C."}, {"B.C. 44/", -43, "/"}, {"12345", 9999, ""},
      {"BC 5000", -4712, ""}, {"0044", 44, ""},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    CGNDate d;
    CGNString rest;
    // "12345" clamps to 9999, "BC 5000" to the earliest year, 4713 B.C. (-4712), and "0044" is
    // taken as written.
    EXPECT_TRUE(d.Get4DigitYearFromString(r.text, rest));
    EXPECT_EQ(r.year, d.GetParseYear());
    EXPECT_EQ(r.rest, S(rest));
  }
  // A displayed B.C. date reads back through its picture.
  Pictures("dd/MM/yyyy", "yyyy-MM-dd", "H");
  CGNDate bc(44, 1, 3, 15, 0);
  CGNString shown, rest;
  // Each kind is displayed and read back through GetDateFromString; both give astronomical year
  // -43, zero-based month 2 and day 15.
  for (long kind : {1L, 2L}) {
    bc.FormatForDisplay(kind);
    bc.GetDisplayBuffer(shown);
    CGNDate back;
    EXPECT_TRUE(back.GetDateFromString(shown, rest)) << S(shown);
    EXPECT_EQ(-43, back.GetParseYear());
    EXPECT_EQ(2, back.GetParseMonth());
    EXPECT_EQ(15, back.GetParseDay());
  }
}

TEST_F(Dates, EveryListedFormatReadsBack) {
  // 2038-01-18 is the last day of the instants; the B.C. dates check the
  // year that the calendar reader found.
  struct Day {
    // Weekdays use 1 for Sunday; 2038-01-18 is the last day that instants reach.
    int year, bc, month, day, weekday;
  } days[] = {{2007, 0, 3, 5, 2}, {2038, 0, 1, 18, 2}, {1970, 0, 1, 1, 5}, {1999, 0, 12, 31, 6},
              {44, 1, 3, 15, 4},  {4713, 1, 1, 1, 2},  {9999, 0, 1, 1, 6}, {1582, 0, 10, 4, 5}};
  const char **lists[] = {CLCLocale::ShortDateFormats(), CLCLocale::LongDateFormats()};
  int formats = 0;
  for (const char **list : lists) {
    // Each list ends at an entry whose first character is '\0', and each format is used as both
    // the short and the long picture.
    for (const char **format = list; **format != '\0'; ++format, ++formats) {
      SCOPED_TRACE(*format);
      Pictures(*format, *format, "H:mm");
      for (const Day &d : days) {
        SCOPED_TRACE(std::to_string(d.year) + (d.bc ? " B.C." : ""));
        CGNDate date(d.year, static_cast<unsigned char>(d.bc), d.month, d.day, d.weekday);
        ASSERT_TRUE(date.FormatForDisplay(1));
        CGNString shown, rest;
        date.GetDisplayBuffer(shown);
        CGNDate back;
        ASSERT_TRUE(back.GetDateFromStringUsingFormat(shown, rest, *format)) << S(shown);
        EXPECT_EQ(d.month - 1, back.GetParseMonth()) << S(shown);
        EXPECT_EQ(d.day, back.GetParseDay()) << S(shown);
        EXPECT_EQ(d.bc ? 1 - d.year : d.year, back.GetParseYear()) << S(shown);
        // Only dates with a 32-bit instant also go through the date-time value.
        if (d.bc || d.year < 1970 || d.year > 2038 || (d.year == 2038 && d.month > 1)) continue;
        struct tm t = Tm(d.year, d.month, d.day, 10, 30);
        // tm_wday counts from 0, so the weekday is lowered by one.
        t.tm_wday = d.weekday - 1;
        CGNDateTime value(&t);
        value.FormatDateForDisplay(1);
        value.GetDisplayBuffer(shown);
        CGNDateTime read;
        ASSERT_TRUE(read.GetDateFromStringUsingFormat(shown, rest, *format)) << S(shown);
        EXPECT_EQ(d.year - 1900, read.GetWorkingTime().tm_year) << S(shown);
        EXPECT_EQ(d.month - 1, read.GetWorkingTime().tm_mon) << S(shown);
        EXPECT_EQ(d.day, read.GetWorkingTime().tm_mday) << S(shown);
      }
    }
  }
  // More than 20 formats must have been tried, so an empty list cannot pass unnoticed.
  EXPECT_GT(formats, 20);
}

// ---- free-form reading ------------------------------------------------------------

TEST_F(Dates, FreeFormDatesAndTimes) {
  Pictures("M/d/yy", "dddd, MMMM dd, yyyy", "h:mm:ss tt");
  struct Row {
    const char *text;
    int result;
    int year, month, day, hour, minute;  // the value after success
    long status;                         // after failure
  } rows[] = {
      {"3/5/2007", 1, 2007, 3, 5, 0, 0, 0},
      {"March 5, 2007 10:30", 1, 2007, 3, 5, 10, 30, 0},
      {"March 5 10:30", 1, 2007, 3, 5, 10, 30, 0},
      {"Monday, March 05, 2007", 1, 2007, 3, 5, 0, 0, 0},
      {"Mon March 5 2007", 1, 2007, 3, 5, 0, 0, 0},
      {"5 March 2007", 1, 2007, 3, 5, 0, 0, 0},
      {"5-Mar-2007", 1, 2007, 3, 5, 0, 0, 0},
      {"march 5", 1, 2007, 3, 5, 0, 0, 0},
      {"3/5", 1, 2007, 3, 5, 0, 0, 0},
      {"10:30", 1, 2007, 3, 15, 10, 30, 0},  // today
      {"3/5/07 1:02:03 PM", 1, 2007, 3, 5, 13, 2, 0},
      {"3.5.1999", 1, 1999, 3, 5, 0, 0, 0},
      {"2007-03-05", 0, 0, 0, 0, 0, 0, 5},  // month 2007 fails the check, and no time
      {"5/3/ 2007", 0, 0, 0, 0, 0, 0, 5},
      {"3/5/69", 0, 0, 0, 0, 0, 0, 5},
      {"", 0, 0, 0, 0, 0, 0, 5},
      {"1/19/2038", 0, 0, 0, 0, 0, 0, 5},
      {"Smarch 5, 2007", 0, 0, 0, 0, 0, 0, 5},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    CGNDateTime v;
    // A failed read reports status 5; "1/19/2038" fails because January 18 is the last day taken,
    // and a time alone takes today's date, 2007-03-15.
    ASSERT_EQ(r.result, v.FromString(r.text));
    if (!r.result) {
      EXPECT_EQ(r.status, v.GetDateTimeRangeStatus());
      continue;
    }
    struct tm t;
    CGNDateTime::LocalTimeTS(v.GetSecsFrom70(), t);
    EXPECT_EQ(r.year, t.tm_year + 1900);
    EXPECT_EQ(r.month, t.tm_mon + 1);
    EXPECT_EQ(r.day, t.tm_mday);
    EXPECT_EQ(r.hour, v.GetHour());
    EXPECT_EQ(r.minute, v.GetMinute());
  }
  // A year-first short picture reads the ISO order.
  Pictures("yyyy-MM-dd", "dddd, MMMM dd, yyyy", "H:mm");
  CGNDateTime iso;
  // With a year-first short picture, "2007.3.5" reads as 5 March, shown with the "H:mm" time as
  // "2007-03-05 0:00".
  EXPECT_TRUE(iso.FromString("2007.3.5"));
  CGNString shown;
  iso.GetDisplayBuffer(shown);
  EXPECT_EQ("2007-03-05 0:00", S(shown));
}

TEST_F(Dates, FreeFormTextsAreBounded) {
  std::string longText(128, '1');
  CGNDateTime v;
  CGNString rest;
  // After a month name in second place a year must follow.
  EXPECT_FALSE(v.parseDate("5 March", rest));
  // "5 March" fails only because no year follows the month name.
  EXPECT_TRUE(v.parseDate("March 5", rest));
  // 128 characters are refused, with status 4 for a date-time and status 1 for a date.
  EXPECT_FALSE(v.parseDate(longText.c_str(), rest));
  EXPECT_EQ(4, v.GetDateTimeRangeStatus());
  CGNDate d;
  EXPECT_FALSE(d.parseDate(longText.c_str(), rest));
  EXPECT_EQ(1, d.GetDateStatus());
  // 8 + 119 = 127 characters, one less than the refused text, are still read.
  std::string longest = "3/5/2007" + std::string(119, ' ');
  EXPECT_TRUE(d.parseDate(longest.c_str(), rest));
  unsigned char dateOnly = 9;
  // The flag comes back 1 when the text holds only a date and 0 when a time follows.
  EXPECT_TRUE(v.parseDateTime("3/5/2007", &dateOnly, 1));
  EXPECT_EQ(1, dateOnly);
  EXPECT_TRUE(v.parseDateTime("3/5/2007 10:00", &dateOnly, 1));
  EXPECT_EQ(0, dateOnly);
}

TEST_F(Dates, CalendarDatesReadFreely) {
  Pictures("M/d/yy", "dddd, MMMM dd, yyyy", "h:mm:ss tt");
  struct Row {
    const char *text;
    int result;
    int year, bc, month, day, weekday;
    long status;
  } rows[] = {
      {"3/5/07", 1, 2007, 0, 3, 5, 2, 0},     {"March 5", 1, 2007, 0, 3, 5, 2, 0},  // the parse year: today's
      {"3.5", 0, 0, 0, 0, 0, 0, 2},           {"13/5/2007", 0, 0, 0, 0, 0, 0, 1},
      {"3/15/44 B.C.", 1, 44, 1, 3, 15, 4, 0},  {"Mar 15, 1500", 1, 1500, 0, 3, 15, 1, 0},
      {"2/29/1500", 1, 1500, 0, 2, 29, 7, 0},  {"10/10/1582", 0, 0, 0, 0, 0, 0, 1},
      {"nonsense", 0, 0, 0, 0, 0, 0, 2},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    CGNDate d;
    CGNString rest;
    // Status 1 marks a date that does not exist (month 13, the 1582 gap) and 2 a text that was not
    // read; a B.C. date keeps its year and flag apart.
    ASSERT_EQ(r.result, d.parseDate(r.text, rest));
    EXPECT_EQ(r.status, d.GetDateStatus());
    if (!r.result) continue;
    EXPECT_EQ(r.year, d.GetYear());
    EXPECT_EQ(r.bc, d.GetYearBC());
    EXPECT_EQ(r.month, d.GetMonth());
    EXPECT_EQ(r.day, d.GetDay());
    EXPECT_EQ(r.weekday, d.GetWeekday());
  }
}

TEST_F(Dates, JapaneseMarkersAndEras) {
  // Shift_JIS settings: the year, month and day markers and the eras.
  CLCGlobalLocale::Free();
  // The global locale is freed just before, so the next Instance call rebuilds it from ja_JP and
  // ANSI code page 932.
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("ja_JP", &status);
  registry_.Write("HKLM.reg",
                  "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\n"
                  "\"ACP\"=\"932\"\n");
  QXResetCodePageCache();
  // The previous code set is kept and restored at the end of the test.
  const int previousCodeSet = InitMbutilExt(CS_SJIS);
  CLCLocale *l = CLCGlobalLocale::Instance();
  ASSERT_TRUE(l->LocaleIsJapanese());
  CGNString y, m, d, era;
  l->YearChar(y);
  l->MonthChar(m);
  l->DayChar(d);
  l->Emperor(0, era);
  // In the Shift_JIS code set the texts are the bytes they always were.
  EXPECT_EQ("\x94\x4e", S(y));
  EXPECT_EQ("\x8c\x8e", S(m));
  EXPECT_EQ("\x93\xfa", S(d));
  EXPECT_EQ("\x95\xbd\x90\xac", S(era));
  struct Row {
    std::string text;
    int year, month, day;
  } rows[] = {
      {"2007" + S(y) + "3" + S(m) + "5" + S(d), 2007, 3, 5},
      {S(era) + "19" + S(y) + "3" + S(m) + "5" + S(d), 2007, 3, 5},
      {"3" + S(m) + "5" + S(d), 2007, 3, 5},  // the current year
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    CGNDateTime v;
    // Each text joins the year, month and day markers read from the locale; the era row gives era
    // year 19 and the row without a year takes 2007 from the clock.
    ASSERT_TRUE(v.FromString(r.text.c_str()));
    struct tm t;
    CGNDateTime::LocalTimeTS(v.GetSecsFrom70(), t);
    EXPECT_EQ(r.year, t.tm_year + 1900);
    EXPECT_EQ(r.month, t.tm_mon + 1);
    EXPECT_EQ(r.day, t.tm_mday);
  }
  // Under the era calendar the year tokens write and read the era year.
  l->SetCalendarType(3);
  CGNString rest;
  CGNDateTime v;
  // Under calendar type 3, a "yy" of 19 is the era year and reads as 2007 (tm_year 107).
  EXPECT_TRUE(v.GetDateFromStringUsingFormat("19/3/5", rest, "yy/M/d"));
  EXPECT_EQ(107, v.GetWorkingTime().tm_year);
  // A time in the Japanese units.
  CGNString h, mi;
  l->HourChar(h);
  l->MinuteChar(mi);
  CGNTime t;
  // Hour and minute marker texts stand in place of the ':' separator.
  EXPECT_TRUE(t.GetTimeFromString(("10" + S(h) + "30" + S(mi)).c_str(), rest));
  EXPECT_EQ(10, t.GetParseHour());
  EXPECT_EQ(30, t.GetParseMinute());
  InitMbutilExt(previousCodeSet);
}

// ---- display against ICU under the regional settings of its locales -------------

// The ICU text in the ANSI code page that the settings are read in.
// ICU's text in the code page, its Unicode space separators (U+202F in the
// en_US time, U+00A0) as the blanks the kit writes for them.
std::string InCodePage(icu::UnicodeString u, const char *codePage) {
  // Every Unicode space separator except U+3000 becomes an ASCII space before the conversion.
  for (int32_t i = 0; i < u.length(); ++i)
    if (u.charAt(i) != 0x3000 && u_charType(u.charAt(i)) == U_SPACE_SEPARATOR) u.setCharAt(i, u' ');
  UErrorCode status = U_ZERO_ERROR;
  char out[256];
  UConverter *cnv = ucnv_open(codePage, &status);
  // At most 256 bytes are written; if the open or the conversion fails, or the text does not fit,
  // the status shows it and "?" is returned, which matches no display.
  int32_t n = ucnv_fromUChars(cnv, out, sizeof out, u.getBuffer(), u.length(), &status);
  ucnv_close(cnv);
  return U_SUCCESS(status) ? std::string(out, static_cast<size_t>(n)) : "?";
}

TEST_F(Dates, DisplayMatchesIcuWithTheSettingsItGave) {
  // The strings' code set in the C locale is the multibyte layer's, which
  // a process of the locale's user takes from the locale (set here).
  struct Case {
    const char *locale, *acp, *codePage;
    int codeSet;
  } cases[] = {{"de_DE", "1252", "windows-1252", CS_WESTERN},
               {"ja_JP", "932", "windows-31j", CS_SJIS},
               {"en_US", "1252", "windows-1252", CS_WESTERN},
               {"fr_FR", "1252", "windows-1252", CS_WESTERN}};
  // The earlier code set is kept and restored after the last case.
  const int previousCodeSet = InitMbutilExt(CS_WESTERN);
  // ICU formats in UTC, the same zone as TZ, so both sides show the same time of day.
  icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.locale);
    // For each locale the global settings are rebuilt: free them, set the ICU default and the ANSI
    // code page, reset the cache, then choose the code set.
    CLCGlobalLocale::Free();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(c.locale, &status);
    registry_.Write("HKLM.reg",
                    std::string("REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage]\n"
                                "\"ACP\"=\"") + c.acp + "\"\n");
    QXResetCodePageCache();
    InitMbutilExt(c.codeSet);
    icu::Locale loc(c.locale);
    std::unique_ptr<icu::DateFormat> shortDate(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
    std::unique_ptr<icu::DateFormat> longDate(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, loc));
    std::unique_ptr<icu::DateFormat> time(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
    for (long day = 0; day < 365; day += 17) {
      // 1167609600 is 2007-01-01 00:00 UTC; the time of day is (day * 3607) % 86400, so day 17
      // gives 61319 seconds, 17:01:59.
      long secs = 1167609600L + day * 86400L + day * 3607L % 86400L;  // 2007, at changing times of day
      CGNDateTime v(secs);
      CGNString shown;
      icu::UnicodeString u;
      v.FormatDateForDisplay(1);
      v.GetDisplayBuffer(shown);
      // ICU takes milliseconds, hence secs * 1000.0.
      EXPECT_EQ(InCodePage(shortDate->format(secs * 1000.0, u), c.codePage), S(shown)) << secs;
      u.remove();
      v.FormatDateForDisplay(2);
      v.GetDisplayBuffer(shown);
      EXPECT_EQ(InCodePage(longDate->format(secs * 1000.0, u), c.codePage), S(shown)) << secs;
      u.remove();
      v.FormatTimeForDisplay();
      v.GetDisplayBuffer(shown);
      EXPECT_EQ(InCodePage(time->format(secs * 1000.0, u), c.codePage), S(shown)) << secs;
      // What the display writes reads back.
      CGNTime read;
      CGNString rest;
      EXPECT_TRUE(read.GetTimeFromString(shown, rest)) << S(shown);
      // From the secs of day 17, secs % 86400 / 3600 gives hour 17 and secs % 3600 / 60 gives
      // minute 1.
      EXPECT_EQ(secs % 86400 / 3600, read.GetParseHour()) << S(shown);
      EXPECT_EQ(secs % 3600 / 60, read.GetParseMinute()) << S(shown);
    }
  }
  InitMbutilExt(previousCodeSet);
}

}  // namespace
