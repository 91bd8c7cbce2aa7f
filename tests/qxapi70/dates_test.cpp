// Dates: Julian-day arithmetic pinned by hand-worked day numbers (the
// Julian/Gregorian switch, leap days of both calendars, the range ends),
// date parts and names, formatting under pinned locale settings, and the
// parsing of date, time and time-of-day texts.
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "records/dates_internal.h"
#include "qx/api/dates.h"
#include "temp_registry.h"

namespace {

const char kHivePrefix[] = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n";

// The whole program runs with English (United States) locale texts, no
// catalog, no date-format environment variables and a private registry
// holding the user's pictures; tests rewrite the pictures as they need.
class DatesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
    for (const char *name : {"QXDATE", "QXDATEONLY", "QXTIMEONLY"}) unsetenv(name);
    registry_ = new qxtest::TempRegistry();
    SetPictures("M/d/yyyy", "h:mm:ss tt");
  }
  void TearDown() override { delete registry_; }

  static void SetPictures(const std::string &shortDate, const std::string &timeFormat) {
    std::string hive = kHivePrefix;
    if (!shortDate.empty()) hive += "\"sShortDate\"=\"" + shortDate + "\"\n";
    if (!timeFormat.empty()) hive += "\"sTimeFormat\"=\"" + timeFormat + "\"\n";
    registry_->Write("HKCU.reg", hive);
  }

 private:
  static qxtest::TempRegistry *registry_;
};
qxtest::TempRegistry *DatesEnvironment::registry_ = nullptr;
const auto *const g_environment = ::testing::AddGlobalTestEnvironment(new DatesEnvironment);

// Sets an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char *name, const char *value) : name_(name) { setenv(name, value, 1); }
  ~ScopedVariable() { unsetenv(name_); }

 private:
  const char *name_;
};

// Restores the default pictures at the end of a scope.
struct ScopedPictures {
  ScopedPictures(const std::string &shortDate, const std::string &timeFormat) {
    DatesEnvironment::SetPictures(shortDate, timeFormat);
  }
  ~ScopedPictures() { DatesEnvironment::SetPictures("M/d/yyyy", "h:mm:ss tt"); }
};

struct tm LocalTime(int year, int month, int day, int hour, int minute, int second) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  mktime(&t);
  return t;
}

std::string JulianText(int32_t julianDay) {
  char buffer[QX_JULIAN_DATE_TEXT_SIZE + 8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(0, FormatJulianDateText(julianDay, buffer));
  EXPECT_EQ('#', buffer[QX_JULIAN_DATE_TEXT_SIZE]) << "wrote past the 31-byte buffer";
  return buffer;
}

struct DayRow {
  int32_t year, month, day;
  int32_t julianDay;
};

// Worked by hand from the conversion formulas; the Gregorian rows agree with
// the proleptic Gregorian day count, the Julian rows with a leap day every
// fourth year (including years 0 and -4712).
const DayRow kDays[] = {
    {-4712, 1, 1, 0},          {-4712, 3, 1, 60},        // -4712 is a Julian leap year
    {0, 2, 29, 1721117},       {0, 3, 1, 1721118},       {1, 1, 1, 1721424},
    {1500, 2, 29, 2268992},    {1500, 3, 1, 2268993},    {1582, 10, 4, 2299160},
    {1582, 10, 15, 2299161},   {1700, 2, 28, 2342031},   {1970, 1, 1, 2440588},
    {2000, 1, 1, 2451545},     {2008, 2, 29, 2454526},   {2008, 12, 29, 2454830},
    {9999, 1, 1, 5373120},
};

TEST(JulianDays, DatesAndDayNumbersBothWays) {
  for (const DayRow &r : kDays) {
    QXDateStruct date{r.year, r.month, r.day};
    int32_t day = -1;
    EXPECT_EQ(0, qxapi::DateToJulianDay(&date, &day));
    EXPECT_EQ(r.julianDay, day) << r.year << "-" << r.month << "-" << r.day;
    QXDateStruct back{};
    EXPECT_EQ(0, qxapi::JulianDayToDate(r.julianDay, &back));
    EXPECT_EQ(r.year, back.year) << r.julianDay;
    EXPECT_EQ(r.month, back.month) << r.julianDay;
    EXPECT_EQ(r.day, back.day) << r.julianDay;
    int32_t part = 0;
    EXPECT_EQ(0, GetDatePart(QX_DATE_KIND_YEARS, r.julianDay, &part));
    EXPECT_EQ(r.year, part);
    EXPECT_EQ(0, GetDatePart(QX_DATE_KIND_DAYS, r.julianDay, &part));
    EXPECT_EQ(r.day, part);
  }
}

TEST(JulianDays, UncheckedDatesRunOnAndNeverOverflow) {
  // Days past a month's end run on into the next month; the missing days of
  // October 1582 count as Gregorian dates.
  QXDateStruct date{2008, 1, 32};
  int32_t day = 0;
  qxapi::DateToJulianDay(&date, &day);
  EXPECT_EQ(2454498, day);  // 2008-02-01
  date = {1582, 10, 10};
  qxapi::DateToJulianDay(&date, &day);
  EXPECT_EQ(2299156, day);  // the Gregorian count of that day
  date = {INT32_MAX, INT32_MAX, INT32_MAX};
  EXPECT_EQ(0, qxapi::DateToJulianDay(&date, &day));  // computed without overflow
  QXDateStruct out{};
  EXPECT_EQ(0, qxapi::JulianDayToDate(INT32_MIN, &out));
  EXPECT_EQ(0, qxapi::JulianDayToDate(INT32_MAX, &out));
}

TEST(JulianDays, ValidDates) {
  const struct {
    QXDateStruct date;
    bool valid;
  } rows[] = {
      {{-4712, 1, 1}, true},  {{-4713, 12, 31}, false}, {{9999, 1, 1}, true},    {{9999, 1, 2}, false},
      {{10000, 1, 1}, false}, {{1582, 10, 4}, true},    {{1582, 10, 5}, false},  {{1582, 10, 10}, false},
      {{1582, 10, 14}, false}, {{1582, 10, 15}, true},  {{1500, 2, 29}, true},   {{1900, 2, 29}, false},
      {{2000, 2, 29}, true},  {{2007, 2, 29}, false},   {{-4, 2, 29}, true},     {{-1, 2, 29}, false},
      {{0, 2, 29}, true},     {{2007, 4, 31}, false},   {{2007, 12, 31}, true},  {{2007, 0, 1}, false},
      {{2007, 13, 1}, false}, {{2007, 1, 0}, false},    {{2007, 1, 32}, false},  {{1582, 2, 29}, false},
  };
  for (const auto &r : rows)
    EXPECT_EQ(r.valid ? 1 : 0, IsValidDate(r.date)) << r.date.year << "-" << r.date.month << "-" << r.date.day;
}

TEST(JulianDays, AddKeepsTheCalendarRulesAndClamps) {
  const struct {
    int kind;
    int32_t amount, from, expected;
  } rows[] = {
      {QX_DATE_KIND_MONTHS, 1, 2454497, 2454526},    // 2008-01-31 -> 2008-02-29
      {QX_DATE_KIND_MONTHS, -2, 2454132, 2454070},   // 2007-01-31 -> 2006-11-30
      {QX_DATE_KIND_MONTHS, -13, 2454497, 2454101},  // 2008-01-31 -> 2006-12-31
      {QX_DATE_KIND_MONTHS, 1, 2268962, 2268992},    // 1500-01-30 -> 1500-02-29 (Julian leap)
      {QX_DATE_KIND_MONTHS, 1, 2342003, 2342031},    // 1700-01-31 -> 1700-02-28
      {QX_DATE_KIND_YEARS, 1, 2454526, 2454892},     // 2008-02-29 -> 2009-03-01
      {QX_DATE_KIND_DAYS, 1, 2299160, 2299161},      // 1582-10-04 -> 1582-10-15
      {QX_DATE_KIND_WEEKS, -2, 2454830, 2454816},
      {QX_DATE_KIND_DAYS, 1, 5373120, 5373120},      // clamped at 9999-01-01
      {QX_DATE_KIND_DAYS, -1, 0, 0},                 // clamped at day 0
      {QX_DATE_KIND_WEEKS, INT32_MAX, 2451545, 5373120},
      {QX_DATE_KIND_WEEKS, INT32_MIN, 2451545, 0},
      {QX_DATE_KIND_YEARS, INT32_MAX, 2451545, 5373120},
      {QX_DATE_KIND_YEARS, INT32_MIN, 2451545, 0},
      {QX_DATE_KIND_MONTHS, INT32_MAX, 2451545, 5373120},
      {QX_DATE_KIND_DAYS, INT32_MAX, INT32_MAX, 5373120},
  };
  for (const auto &r : rows) {
    int32_t out = -7;
    EXPECT_EQ(0, JulianDayAdd(r.kind, r.amount, r.from, &out)) << r.kind;
    EXPECT_EQ(r.expected, out) << "kind " << r.kind << " amount " << r.amount << " from " << r.from;
  }
  int32_t out = -7;
  EXPECT_EQ(8956, JulianDayAdd(0, 1, 2451545, &out));
  EXPECT_EQ(8956, JulianDayAdd(5, 1, 2451545, &out));
  EXPECT_EQ(-7, out);
}

TEST(JulianDays, DiffInDaysAndWeekStarts) {
  int32_t out = 0;
  EXPECT_EQ(0, JulianDayDiff(QX_DATE_KIND_DAYS, 2299160, 2299161, &out));
  EXPECT_EQ(1, out);  // 1582-10-04 to 1582-10-15 is one day
  EXPECT_EQ(0, JulianDayDiff(QX_DATE_KIND_DAYS, 2451545, 0, &out));
  EXPECT_EQ(-2451545, out);
  EXPECT_EQ(0, JulianDayDiff(QX_DATE_KIND_WEEKS, 2453372, 2453373, &out));  // Saturday -> Sunday
  EXPECT_EQ(1, out);
  EXPECT_EQ(0, JulianDayDiff(QX_DATE_KIND_WEEKS, 2453373, 2453379, &out));  // Sunday -> Saturday
  EXPECT_EQ(0, out);
  EXPECT_EQ(0, JulianDayDiff(QX_DATE_KIND_DAYS, INT32_MIN, INT32_MAX, &out));  // no overflow trap
  EXPECT_EQ(8956, JulianDayDiff(QX_DATE_KIND_MONTHS, 0, 1, &out));
}

TEST(JulianDays, WeekdaysAndIsoWeeks) {
  const struct {
    int32_t julianDay;
    int weekday, isoWeek;
  } rows[] = {
      {2454830, 2, 1},   // 2008-12-29, a Monday in week 1 of 2009
      {2453372, 7, 53},  // 2005-01-01, a Saturday in week 53 of 2004
      {2451545, 7, 52},  // 2000-01-01
      {2453373, 1, 53},  // 2005-01-02, Sunday
      {2453374, 2, 1},   // 2005-01-03, Monday
  };
  for (const auto &r : rows) {
    int32_t out = 0;
    EXPECT_EQ(0, GetDatePart(QX_DATE_KIND_WEEKDAY, r.julianDay, &out));
    EXPECT_EQ(r.weekday, out) << r.julianDay;
    EXPECT_EQ(0, GetDatePart(QX_DATE_KIND_ISO_WEEK, r.julianDay, &out));
    EXPECT_EQ(r.isoWeek, out) << r.julianDay;
  }
  int32_t out = 0;
  EXPECT_EQ(0, GetDatePart(QX_DATE_KIND_WEEKDAY, 0, &out));
  EXPECT_EQ(2, out);  // -4712-01-01 was a Monday
  EXPECT_EQ(8956, GetDatePart(0, 2451545, &out));
  EXPECT_EQ(8956, GetDatePart(6, 2451545, &out));
}

TEST(JulianDays, CenturyWindow) {
  EXPECT_EQ(2007, qxapi::CenturyWindowYear(2036, 7));
  EXPECT_EQ(2036, qxapi::CenturyWindowYear(2036, 36));
  EXPECT_EQ(1937, qxapi::CenturyWindowYear(2036, 37));
  EXPECT_EQ(1999, qxapi::CenturyWindowYear(2036, 99));
  EXPECT_EQ(1999, qxapi::CenturyWindowYear(2036, -1));  // no year read at all
  EXPECT_EQ(2000, qxapi::CenturyWindowYear(2099, 0));
}

TEST(DateNames, BuiltInEnglishWithoutACatalogText) {
  char buffer[QX_DATE_NAME_SIZE];
  EXPECT_EQ(0, GetDateNameText(QX_DATE_KIND_MONTHS, 2454526, buffer));
  EXPECT_STREQ("February", buffer);
  EXPECT_EQ(0, GetDateNameText(QX_DATE_KIND_WEEKDAY, 2454830, buffer));
  EXPECT_STREQ("Monday", buffer);
  EXPECT_EQ(0, GetDateNameText(QX_DATE_KIND_WEEKDAY, 2453373, buffer));
  EXPECT_STREQ("Sunday", buffer);
  EXPECT_EQ(0, GetDateNameText(QX_DATE_KIND_WEEKDAY, 2453372, buffer));
  EXPECT_STREQ("Saturday", buffer);
  std::strcpy(buffer, "kept");
  EXPECT_EQ(8956, GetDateNameText(QX_DATE_KIND_DAYS, 2454526, buffer));
  // Days before day 0 give no table index: refused, the buffer untouched.
  EXPECT_EQ(8956, GetDateNameText(QX_DATE_KIND_WEEKDAY, -3, buffer));
  EXPECT_STREQ("kept", buffer);
}

TEST(JulianDateText, PicturesFromTheSettingOrTheVariable) {
  const struct {
    const char *picture;
    int32_t julianDay;
    const char *text;
  } rows[] = {
      {"M/d/yyyy", 2454106, "1/5/2007"},
      {"MM/dd/yy", 2454106, "01/05/07"},
      {"d.M.y", 2454106, "5.1.7"},
      {"dddd, MMMM d, yyyy", 2454830, "Monday, December 29, 2008"},
      {"ddd MMM dd", 2454832, "Wed Dec 31"},
      {"yyyy", 1721118, "   1 BC"},        // year 0 is 1 BC, the year blank-padded to four
      {"yyyy-MM-dd", 0, "4713-01-01 BC"},  // day 0
      {"d/M", 1721118, "1/3"},            // no year shown: no era
      {"yyyy-MM-dd", 2299160, "1582-10-04"},
      {"yyyy-MM-dd", 2299161, "1582-10-15"},
      {"yyyy-MM-dd", 2268992, "1500-02-29"},
      {"dddd dddd dddd dddd", 2454832, "Wednesday Wednesday Wednesday "},  // cut at 30 bytes
  };
  for (const auto &r : rows) {
    ScopedPictures pictures(r.picture, "");
    EXPECT_EQ(r.text, JulianText(r.julianDay)) << r.picture;
  }
  // The variable wins over the setting; its text may hold directives too.
  ScopedVariable variable("QXDATEONLY", "%x|%D|%j|%u|%w|%%");
  EXPECT_EQ("12/29/2008|12/29/08|364|1|1|%", JulianText(2454830));
  EXPECT_EQ("03/01/0001|03/01/01|61|", JulianText(1721118).substr(0, 23));
}

TEST(JulianDateText, OddPicturesAndArgumentsDoNoHarm) {
  for (const char *picture : {"%", "d%", "%-", "%9999999999d", "'quoted' d"}) {
    ScopedPictures pictures(picture, "");
    JulianText(2454106);  // bounded, no crash
  }
  ScopedPictures pictures("yyyy dddd MMMM", "");
  // A negative day has no weekday or month name; nothing outside the tables
  // is read.
  JulianText(-400);
  JulianText(INT32_MIN);
  EXPECT_EQ(0, FormatJulianDateText(2454106, nullptr));
  char small[4];
  EXPECT_EQ(0, qxapi::FormatJulianDate(2454106, small, sizeof small));
  EXPECT_STREQ("200", small);
}

using Formatter = int (*)(char *, int, const struct tm *);

// The formatter's text, or a mark when it reports failure.
std::string Formatted(Formatter format, const struct tm &t) {
  char buffer[64];
  return format(buffer, sizeof buffer, &t) > 0 ? std::string(buffer) : "<failed>";
}

TEST(TimestampText, DateTimeAndTimeByPicturesAndVariables) {
  const struct tm t = LocalTime(2007, 1, 5, 22, 30, 5);
  EXPECT_EQ("1/5/2007", Formatted(FormatDateText, t));
  EXPECT_EQ("10:30:05 PM", Formatted(FormatTimeText, t));
  EXPECT_EQ("1/5/2007 10:30:05 PM", Formatted(FormatDateTimeText, t));
  {
    ScopedPictures pictures("yyyy-MM-dd", "HH:mm");
    EXPECT_EQ("2007-01-05 22:30", Formatted(FormatDateTimeText, t));
    EXPECT_EQ("22:30", Formatted(FormatTimeText, t));
  }
  {
    ScopedVariable dateOnly("QXDATEONLY", "dd.MM.yyyy");
    ScopedVariable timeOnly("QXTIMEONLY", "h 'h' mm");
    EXPECT_EQ("05.01.2007", Formatted(FormatDateText, t));
    EXPECT_EQ("10 h 30", Formatted(FormatTimeText, t));
    // Neither variable applies to the date-and-time text.
    EXPECT_EQ("1/5/2007 10:30:05 PM", Formatted(FormatDateTimeText, t));
  }
  {
    ScopedVariable dateTime("QXDATE", "%Y%m%d %H%M%S");
    char buffer[64];
    EXPECT_EQ(15, FormatDateTimeText(buffer, sizeof buffer, &t));
    EXPECT_STREQ("20070105 223005", buffer);
  }
}

TEST(TimestampText, NoTimeOrNoRoom) {
  char buffer[8] = "xxxxxxx";
  EXPECT_EQ(0, FormatDateText(buffer, sizeof buffer, nullptr));
  EXPECT_STREQ("", buffer);
  std::strcpy(buffer, "kept");
  const struct tm t = LocalTime(2007, 1, 5, 22, 30, 5);
  EXPECT_EQ(0, FormatTimeText(buffer, 0, &t));
  EXPECT_STREQ("kept", buffer);
  // Too small for the date and the time: 0, and never past the buffer.
  EXPECT_EQ(0, FormatDateTimeText(buffer, sizeof buffer, &t));
  EXPECT_STREQ("", buffer);
  char nine[9];  // the date and its terminator fit, the time does not
  EXPECT_EQ(0, FormatDateTimeText(nine, sizeof nine, &t));
  EXPECT_STREQ("", nine);
  char twelve[12];  // the date and the blank fit, the time does not
  EXPECT_EQ(0, FormatDateTimeText(twelve, sizeof twelve, &t));
  EXPECT_STREQ("", twelve);
  EXPECT_EQ(0, FormatDateTimeText(nullptr, 10, &t));
  // A year beyond 16 bits is refused, not formatted as the year it wraps to.
  struct tm far = t;
  far.tm_year += 65536;
  EXPECT_EQ("<failed>", Formatted(FormatDateText, far));
  EXPECT_EQ("<failed>", Formatted(FormatDateTimeText, far));
}

TEST(DateParsing, TextsToJulianDays) {
  const struct {
    int32_t windowEnd;
    const char *text;
    int32_t julianDay;
  } rows[] = {
      {2036, "12/25/07", 2454460},
      {2036, "12/25/36", 2465053},
      {2036, "12/25/37", 2428893},  // two-digit years 37-99 are 1937-1999
      {2036, "1/5/2007", 2454106},
      {2036, "2007-01-05", 2454106},
      {2036, "2007 1 5", 2454106},
      {2036, "Jan 5 2007", 2454106},
      {2036, "january 5, 2007", 2454106},
      {2036, "5 Jan 2007", 2454106},
      {2036, "Friday, January 5, 2007", 2454106},
      {2036, "Tuesday, December 25, 2007", 2454460},
      {2036, "1500-02-29", 2268992},  // Julian leap day
      {2036, "1582-10-04", 2299160},
      {2036, "1582-10-15", 2299161},
      {2036, "March 5, 1044 B.C.", 1340166},  // -1043-03-05
      {2036, "March 5, 44 B.C.", 1011441},    // windowed to 1944 first: -1943-03-05
      {2036, "March 5, 1044 bc", 1340166},
      {2036, "1/5", 2451184},                 // no year: the window gives 1999
      {2036, "2451545", 2451545},             // the day number itself
      {2036, "  2451545 \r\n", 2451545},
      {2099, "12/25/37", 2465418},  // 2037-12-25
  };
  for (const auto &r : rows) {
    int32_t day = -1;
    EXPECT_EQ(0, ParseDateToJulianDay(r.windowEnd, r.text, &day)) << r.text;
    EXPECT_EQ(r.julianDay, day) << r.text;
  }
}

TEST(DateParsing, UnreadableTextsGive8958) {
  for (const char *text : {"", "   ", "1582-10-10", "2007-02-29", "9999-01-02", "tomorrow",
                           "99999999999", "2451545 days"}) {
    int32_t day = -1;
    EXPECT_EQ(8958, ParseDateToJulianDay(2036, text, &day)) << text;
    EXPECT_EQ(0, day) << text;
  }
  int32_t day = -1;
  EXPECT_EQ(0, ParseDateToJulianDay(2036, nullptr, &day));
  EXPECT_EQ(0, day);
}

TEST(DateParsing, DefaultWindowEndsTwentyNineYearsAhead) {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  const int end = local.tm_year + 1900 + 29;
  int32_t day = 0, year = 0;
  char text[32];
  std::snprintf(text, sizeof text, "1/5/%02d", end % 100);
  ASSERT_EQ(0, ParseDateToJulianDay(-1, text, &day));
  GetDatePart(QX_DATE_KIND_YEARS, day, &year);
  EXPECT_EQ(end, year);
  std::snprintf(text, sizeof text, "1/5/%02d", (end + 1) % 100);
  ASSERT_EQ(0, ParseDateToJulianDay(-1, text, &day));
  GetDatePart(QX_DATE_KIND_YEARS, day, &year);
  EXPECT_EQ(end + 1 - 100, year);
}

TEST(DateParsing, WordsThatNameNothingStayBounded) {
  // Every unknown word makes the reader retry; a long run of them must end
  // quickly and cleanly.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "Mond Frid ";
  int32_t day = -1;
  EXPECT_EQ(8958, ParseDateToJulianDay(2036, text.c_str(), &day));
  text += "Jan 5 2007";
  ParseDateToJulianDay(2036, text.c_str(), &day);  // bounded either way
}

// Midnight today in UTC (the tests run with TZ=UTC).
int32_t TodayMidnightUtc() {
  time_t now = time(nullptr);
  return static_cast<int32_t>(now - now % 86400);
}

TEST(DateTimeParsing, TimestampsFromTheListedForms) {
  const struct {
    const char *text;
    int32_t value;
  } rows[] = {
      {"Jan 5 2007 10:30 PM", 1168036200},  // the 24-hour forms leave "PM" and are passed over
      {"1/5/2007", 1167955200},             // a date alone is midnight
      {"1/5/2007 10:30:05 PM", 1168036205},
      {"01/05/2007 22:30", 1168036200},
      {"2007/01/05 22:30:05", 1168036205},
      {"jan 5, 2007 22:30", 1168036200},
      {"Jan 5 07 10:30:05 pm", 1168036205},
      {"Friday, January 5, 2007 10:30:05 PM", 1168036205},
      {"Fri Jan 5 2007 22:30:05", 1168036205},  // a leading weekday is passed over
      {"Friday,  1/5/2007", 1167955200},
      {"5 Jan 2007 22:30", 1168036200},
      {"5 Jan 2007 10PM", 1168036200 - 1800},
      {"1/5/2007 12:00:00 AM", 1167955200},
      {"1/5/2007 12:30:00 PM", 1167955200 + 45000},
      {"  1/5/2007\t ", 1167955200},
      {"", 0},  // counts as a number of seconds
  };
  for (const auto &r : rows) {
    int32_t value = -1;
    unsigned char timeOfDay = 9;
    EXPECT_EQ(1, ParseDateTimeText(r.text, 0, &value, &timeOfDay)) << r.text;
    EXPECT_EQ(r.value, value) << r.text;
    EXPECT_EQ(0, timeOfDay) << r.text;
  }
}

TEST(DateTimeParsing, TimesAloneAsSecondsOrToday) {
  int32_t value = 0;
  unsigned char timeOfDay = 0;
  EXPECT_EQ(1, ParseDateTimeText("10:30", 0, &value, &timeOfDay));
  EXPECT_EQ(37800, value);
  EXPECT_EQ(1, timeOfDay);
  EXPECT_EQ(1, ParseDateTimeText("1:02:03", 0, &value, &timeOfDay));
  EXPECT_EQ(3723, value);
  const int32_t midnight = TodayMidnightUtc();
  EXPECT_EQ(1, ParseDateTimeText("10:30", 1, &value, &timeOfDay));
  EXPECT_EQ(midnight + 37800, value);
  EXPECT_EQ(0, timeOfDay);
  EXPECT_EQ(1, ParseDateTimeText("10:30 PM", 1, &value, &timeOfDay));
  EXPECT_EQ(midnight + 81000, value);
}

TEST(DateTimeParsing, RefusedTexts) {
  for (const char *text : {"junk", "1/5/2007 garbage", "10:30 extra", "Jan 5 2100", "Jan 5 1901 10:00",
                           "99999999:00:00", "2/30/2007"}) {
    int32_t value = -1;
    unsigned char timeOfDay = 9;
    EXPECT_EQ(0, ParseDateTimeText(text, 0, &value, &timeOfDay)) << text;
    EXPECT_EQ(0, value) << text;
    EXPECT_EQ(0, timeOfDay) << text;
  }
  int32_t value = -1;
  EXPECT_EQ(0, ParseDateTimeText(nullptr, 0, &value, nullptr));
  EXPECT_EQ(0, ParseDateTimeText("10:30", 0, nullptr, nullptr));
}

TEST(DateTimeParsing, LocalTimeAcrossDaylightSaving) {
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  int32_t value = 0;
  unsigned char timeOfDay = 0;
  EXPECT_EQ(1, ParseDateTimeText("Jan 5 2007 10:30 PM", 0, &value, &timeOfDay));
  EXPECT_EQ(1168036200 + 5 * 3600, value);  // standard time, UTC-5
  EXPECT_EQ(1, ParseDateTimeText("Jul 4 2007 12:00:00", 0, &value, &timeOfDay));
  EXPECT_EQ(1183564800, value);  // 12:00 EDT is 16:00 UTC, not 17:00
  setenv("TZ", "UTC", 1);
  tzset();
}

TEST(TimeOfDayParsing, SecondsSinceMidnight) {
  const struct {
    const char *text;
    int32_t seconds;
  } rows[] = {
      {"10:30", 37800},  {"10:30:05 PM", 81005}, {"22:30", 81000},    {"12:00 AM", 0},
      {"12:30 PM", 45000}, {"3600", 3600},       {"90000", 86399},    {"", 0},
      {"Jan 5 2007 10:30 PM", 81000},
  };
  for (const auto &r : rows) {
    int32_t seconds = -1;
    EXPECT_EQ(1, ParseTimeOfDayText(r.text, &seconds)) << r.text;
    EXPECT_EQ(r.seconds, seconds) << r.text;
  }
  int32_t seconds = -1;
  EXPECT_EQ(0, ParseTimeOfDayText("junk", &seconds));
  EXPECT_EQ(0, seconds);
  EXPECT_EQ(0, ParseTimeOfDayText(nullptr, &seconds));
}

}  // namespace
