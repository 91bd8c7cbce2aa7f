// A calendar date by Julian day number, with years before Christ; the day
// numbers, the date check and the weekday come from the API library.
#include <cstdint>
#include <cstring>

#include "dates/dates_internal.h"
#include "qx/api/dates.h"
#include "qx/api/session_config.h"
#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/lclocale.h"
#include "qx/qxfree.h"

using namespace qxcmn::dates;

namespace {
// Made by ModuleInit. The time wrappers below pass it to every call they make.
_osmutex *g_dateLock = nullptr;
constexpr int kLastJulianDay = QX_JULIAN_DAY_MAX;
}  // namespace

unsigned char CGNDate::ModuleInit() { return CreateLock(g_dateLock); }
void CGNDate::LocalTimeTS(const long &t, struct tm &out) { LocalTime(g_dateLock, t, out); }
long CGNDate::MkTimeTS(struct tm *t) { return MkTime(g_dateLock, t); }
long CGNDate::TimeTS(long *out) { return Time(g_dateLock, out); }
long CGNDate::Now() { return TimeTS(nullptr); }

namespace {
// Today's date, where the parse fields start.
void Today(int &year, int &month, int &day) {
  struct tm t;
  CGNDate::LocalTimeTS(CGNDate::Now(), t);
  year = t.tm_year + 1900;
  // tm_mon is zero-based, so the parse month starts at 0 to 11. ToTM, by contrast, treats m_month
  // as 1 to 12.
  month = t.tm_mon;
  day = t.tm_mday;
}
}  // namespace

// Starts as an empty date, for which IsEmpty holds, with weekday 2. The parse fields start at
// today.
CGNDate::CGNDate()
    : m_dateStatus(0),
      m_year(0),
      m_month(0),
      m_day(0),
      m_weekday(2),
      m_yearBC(0),
      m_yearFirst(0),
      m_parseYear(0),
      m_parseMonth(0),
      m_parseDay(0),
      m_emperorIndex(0) {
  Today(m_parseYear, m_parseMonth, m_parseDay);
}

CGNDate::CGNDate(int julianDay) : CGNDate() {
  // Day numbers below 1 give the fixed date 1 January 4713 BC with weekday 2, without asking the
  // library.
  if (julianDay < 1) {
    m_year = 4713;
    m_yearBC = 1;
    m_month = 1;
    m_day = 1;
    m_weekday = 2;
    return;
  }
  if (julianDay > kLastJulianDay) julianDay = kLastJulianDay;
  int year = 0;
  JulianDateToDate(julianDay, year, m_month, m_day);
  // The library gives an astronomical year, with 0 and below for BC: 0 becomes 1 BC and -43
  // becomes 44 BC.
  if (year > 0) {
    m_year = year;
    m_yearBC = 0;
  } else {
    m_year = 1 - year;
    m_yearBC = 1;
  }
  int32_t weekday = 0;
  GetDatePart(QX_DATE_KIND_WEEKDAY, julianDay, &weekday);
  m_weekday = weekday;
}

// Stores the fields unchecked. VerifyDate is what tests them against the calendar and refreshes
// the weekday.
CGNDate::CGNDate(int year, unsigned char bc, int month, int day, int weekday) : CGNDate() {
  m_year = year;
  m_yearBC = bc;
  m_month = month;
  m_day = day;
  m_weekday = weekday;
}

CGNDate::~CGNDate() = default;

// Only year, month and day count here; the weekday and the BC flag are ignored.
unsigned char CGNDate::IsEmpty() const { return m_year == 0 && m_month == 0 && m_day == 0 ? 1 : 0; }

void CGNDate::Empty() {
  m_displayBuffer.Empty();
  m_year = m_month = m_day = m_weekday = 0;
  m_yearBC = 0;
}

void CGNDate::ToTM(struct tm *t) const {
  if (t == nullptr) return;
  // Filling from the current local time first leaves the time-of-day fields at now, and then only
  // the date fields are replaced. Weekday 1 becomes tm_wday 0, the Sunday of struct tm.
  LocalTimeTS(TimeTS(nullptr), *t);
  t->tm_year = m_year - 1900;
  t->tm_mon = m_month - 1;
  t->tm_mday = m_day;
  t->tm_wday = m_weekday - 1;
}

// Uses the member BC flag, not a flag of the argument. With m_yearBC set, 1 BC becomes 0 and 44 BC
// becomes -43. A year already at or below 0 passes through unchanged.
int CGNDate::Astronomical(int year) const { return m_yearBC && year > 0 ? 1 - year : year; }

int CGNDate::GetDateValue() const { return DateToJulianDate(Astronomical(m_year), m_month, m_day); }

int CGNDate::DateToJulianDate(int year, int month, int day) {
  QXStatusList status{};
  QXDateStruct date{year, month, day};
  int32_t jd = 0;
  // The status is freed unread, so on a failed conversion jd stays 0.
  QXDateToJulianDate(nullptr, date, &jd, &status);
  FreeQXStatusList(&status, 0);
  return jd;
}

void CGNDate::JulianDateToDate(int julianDay, int &year, int &month, int &day) {
  QXStatusList status{};
  QXDateStruct date{0, 0, 0};
  QXJulianDateToDate(nullptr, julianDay, &date, &status);
  FreeQXStatusList(&status, 0);
  year = date.year;
  month = date.month;
  day = date.day;
}

unsigned char CGNDate::IsLeapYear(int year, int month, int day) {
  // The Gregorian rule holds from 15 October 1582. Both 1582-10-14 and 1500 count as Julian, so
  // 1500 is leap; 1700 counts as Gregorian and is not.
  bool gregorian = year != 1582 ? year > 1582 : (month != 10 ? month > 10 : day >= 15);
  // Before the change the Julian calendar holds: every fourth year, as the
  // API library's date check and day numbers count them.
  if (!gregorian) return year % 4 == 0 ? 1 : 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int CGNDate::GetWeekNumber(int julianDay) {
  // In 64 bits: the first sum passes INT_MAX for the days near the top of
  // the range; every later step is a remainder and fits an int again.
  int64_t jd = julianDay;
  // Steps the day number to a fixed weekday, then reduces it by the 400-year, century and 4-year
  // cycles. For 2451545, jd % 7 is 5 and the sum is 2483281; the remainders are then 145729, 36157
  // and a d4 of 1093.
  int64_t d4 = (((jd + 31741 - (jd % 7)) % 146097) % 36524) % 1461;
  // l is 1 only when d4 is 1460, the last day of a 4-year block, and this keeps that day in its
  // year. For a d4 of 1093, l is 0, d1 is 363 and the week is 52.
  int64_t l = d4 / 1460;
  int64_t d1 = ((d4 - l) % 365) + l;
  return static_cast<int>(d1 / 7 + 1);
}

namespace {
// The checked Julian day of a date, or -1 when the date does not exist.
int CheckedDay(int year, int month, int day) {
  QXDateStruct date{year, month, day};
  // The date is checked first, so DateToJulianDate only sees days that exist.
  if (!::IsValidDate(date)) return -1;
  return CGNDate::DateToJulianDate(year, month, day);
}
}  // namespace

unsigned char CGNDate::VerifyDate(int year, int month, int day, CGNString &dayName) const {
  // The year passes through Astronomical, so a BC year here follows this object's m_yearBC flag.
  int jd = CheckedDay(Astronomical(year), month, day);
  if (jd < 0) return 0;
  char name[QX_DATE_NAME_SIZE] = "";
  GetDateNameText(QX_DATE_KIND_WEEKDAY, jd, name);
  dayName = name;
  return 1;
}

unsigned char CGNDate::VerifyDate(int year, int month, int day, int &weekday) const {
  int jd = CheckedDay(Astronomical(year), month, day);
  if (jd < 0) return 0;
  int32_t wd = 0;
  GetDatePart(QX_DATE_KIND_WEEKDAY, jd, &wd);
  weekday = wd;
  return 1;
}

unsigned char CGNDate::VerifyDate() {
  int weekday = 0;
  if (!VerifyDate(m_year, m_month, m_day, weekday)) return 0;
  m_weekday = weekday;
  return 1;
}

int CGNDate::GetLastDayOfYearAndMonth(int year, int month, CGNString &dayName) const {
  // Counts down from 31, so the first date that checks out is the month's last. February of a
  // non-leap year fails 31, 30 and 29 and returns 28. A month with no valid day gives -1.
  for (int day = 31; day >= 1; --day)
    if (VerifyDate(year, month, day, dayName)) return day;
  return -1;
}

int CGNDate::GetLastDayOfYearAndMonth(int year, int month, int &weekday) const {
  for (int day = 31; day >= 1; --day)
    if (VerifyDate(year, month, day, weekday)) return day;
  return -1;
}

void CGNDate::Convert2DigitTo4DigitYear(int twoDigits, int &year) {
  struct tm t;
  LocalTimeTS(Now(), t);
  int y = t.tm_year + 1900;
  int candidate = y - (y % 100) + twoDigits;
  // Keeps the two digits in the current century unless that puts them more than 29 years ahead; in
  // that case it takes the previous century. When the current year ends in 50, 79 stays in the
  // century and 80 goes back 100 years.
  year = candidate > y + 29 ? candidate - 100 : candidate;
}

long CGNDate::GetDateStatus() const { return m_dateStatus; }
int CGNDate::GetYear() const { return m_year; }
int CGNDate::GetMonth() const { return m_month; }
int CGNDate::GetDay() const { return m_day; }
int CGNDate::GetWeekday() const { return m_weekday; }
unsigned char CGNDate::GetYearBC() const { return m_yearBC; }
void CGNDate::GetDisplayBuffer(CGNString &out) const { out = m_displayBuffer; }
int CGNDate::GetParseYear() const { return m_parseYear; }
int CGNDate::GetParseMonth() const { return m_parseMonth; }
int CGNDate::GetParseDay() const { return m_parseDay; }

// ---- display ---------------------------------------------------------------------

unsigned char CGNDate::AddDateString(long kind) {
  CLCLocale *locale = CLCGlobalLocale::Instance();
  locale->InitControlPanelDateSettings();
  CGNString picture;
  // A kind with no picture returns 1 and leaves the buffer as it was.
  if (!DatePictureOfKind(kind, picture)) return 1;
  // A picture starting with 'y' marks the year as first, and Year4Digit uses that to put the BC
  // marker before the year.
  m_yearFirst = static_cast<const char *>(picture)[0] == 'y' ? 1 : 0;
  return WalkDatePicture(*this, picture, m_displayBuffer);
}

unsigned char CGNDate::FormatForDisplay(long kind) {
  m_displayBuffer.Empty();
  if (IsEmpty()) return 0;
  return AddDateString(kind);
}

unsigned char CGNDate::FormatForCalendarDisplay(long kind) {
  m_displayBuffer.Empty();
  if (IsEmpty() || !AddDateString(kind)) return 0;
  // Kind 2 gets no day name. A weekday outside 1 to 7 leaves the name empty, and the plain date is
  // kept.
  if (kind == 2) return 1;
  CGNString name, longPicture;
  DayName(name);
  if (name.IsEmpty()) return 1;
  CLCGlobalLocale::Instance()->DateFormatString(2, longPicture);
  const char *p = static_cast<const char *>(longPicture);
  size_t n = std::strlen(p) < 3 ? std::strlen(p) : 3;
  // Day first means the first up to three characters of the kind-2 picture are all 'd'. With
  // "dddd, ..." the result is "Name, date"; with "MMMM d" or an empty picture the name goes after
  // the date.
  bool dayFirst = n > 0 && std::strspn(p, "d") >= n;
  CGNString shown;
  if (dayFirst) {
    shown = name;
    shown += ", ";
    shown += m_displayBuffer;
  } else {
    shown = m_displayBuffer;
    shown += " ";
    shown += name;
  }
  m_displayBuffer = shown;
  return 1;
}

unsigned char CGNDate::Year4Digit(CGNString &out) const {
  CGNString t;
  t.sprintf("%04d", m_year);
  if (!m_yearBC) {
    out = t;
    return 1;
  }
  CGNString marker = BCMarker();
  if (m_yearFirst) {
    out = marker;
    out += " ";
    out += t;
  } else {
    out = t;
    out += " ";
    out += marker;
  }
  return 1;
}

unsigned char CGNDate::MonthNum(CGNString &out) const { return WriteNumber(out, m_month, false); }
unsigned char CGNDate::MonthNumLZ(CGNString &out) const { return WriteNumber(out, m_month, true); }
unsigned char CGNDate::MonthAbbrev(CGNString &out) const {
  CLCGlobalLocale::Instance()->MonthAbbrev(m_month - 1, out);
  return 1;
}
unsigned char CGNDate::MonthName(CGNString &out) const {
  CLCGlobalLocale::Instance()->MonthName(m_month - 1, out);
  return 1;
}
unsigned char CGNDate::DayNum(CGNString &out) const { return WriteNumber(out, m_day, false); }
unsigned char CGNDate::DayNumLZ(CGNString &out) const { return WriteNumber(out, m_day, true); }
unsigned char CGNDate::WeekDayNum(CGNString &out) const { return WriteNumber(out, m_weekday, false); }
unsigned char CGNDate::DayAbbrev(CGNString &out) const {
  out.Empty();
  if (m_weekday < 1 || m_weekday > 7) return 0;
  // Weekday 1 goes to locale index 6, and weekdays 2 to 7 go to indexes 0 to 5.
  CLCGlobalLocale::Instance()->DayAbbrev(m_weekday == 1 ? 6 : m_weekday - 2, out);
  return 1;
}
unsigned char CGNDate::DayName(CGNString &out) const {
  out.Empty();
  if (m_weekday < 1 || m_weekday > 7) return 0;
  CLCGlobalLocale::Instance()->DayName(m_weekday == 1 ? 6 : m_weekday - 2, out);
  return 1;
}
unsigned char CGNDate::DateSep(CGNString &out) const { return CLCGlobalLocale::Instance()->DateSep(out), 1; }
