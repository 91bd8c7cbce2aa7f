// A local date and time within the seconds 0..2147483647 since 1970.
#include <cstring>

#include "dates/dates_internal.h"
#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/lclocale.h"

using namespace qxcmn::dates;

namespace {
// The class lock that ModuleInit creates. Until then the clock wrappers below run under the
// date-time lock alone.
_osmutex *g_dateTimeLock = nullptr;
}  // namespace

// ---- the clock -------------------------------------------------------------------

unsigned char CGNDateTime::ModuleInit() { return CreateLock(g_dateTimeLock); }
// Each wrapper passes the class lock, so every CGNDateTime clock call is serialised with the
// others.
void CGNDateTime::LocalTimeTS(const long &t, struct tm &out) { LocalTime(g_dateTimeLock, t, out); }
long CGNDateTime::MkTimeTS(struct tm *t) { return MkTime(g_dateTimeLock, t); }
long CGNDateTime::TimeTS(long *out) { return Time(g_dateTimeLock, out); }
long CGNDateTime::Now() { return TimeTS(nullptr); }
void CGNDateTime::SetClock(long (*clock)(long *out)) { qxcmn::dates::SetClock(clock); }

long CGNDateTime::GetLocalMidnightToday() {
  long now = Now();
  struct tm t;
  LocalTimeTS(now, t);
  // Example: at local 14:30:15 the count goes back 52215 seconds.
  long m = now - (t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec);
  LocalTimeTS(m, t);
  // A daylight-saving change between midnight and now moved the count by an
  // hour: step back onto the local midnight.
  if (t.tm_hour == 23) m += 3600;
  if (t.tm_hour == 1) m -= 3600;
  return m;
}

// This returns tm_year (years since 1900) of instant 0 in the local zone, not a full year. A zone
// west of UTC gives 69.
int CGNDateTime::MinYear() {
  struct tm t;
  LocalTimeTS(0, t);
  return t.tm_year;
}

// Gives the local clock time of the latest instant; null pointers are skipped.
void CGNDateTime::MaxTime(int *hour, int *minute, int *second) {
  struct tm t;
  LocalTimeTS(kLatestInstant, t);
  if (hour != nullptr) *hour = t.tm_hour;
  if (minute != nullptr) *minute = t.tm_min;
  if (second != nullptr) *second = t.tm_sec;
}

namespace {
// Fields are compared as tm holds them: year since 1900 and month 0 to 11.
int CompareDate(int y, int m, int d, const struct tm &t) {
  if (y != t.tm_year) return y < t.tm_year ? -1 : 1;
  if (m != t.tm_mon) return m < t.tm_mon ? -1 : 1;
  if (d != t.tm_mday) return d < t.tm_mday ? -1 : 1;
  return 0;
}
}  // namespace

// year and month are compared in tm units, so 1 January 1970 is passed as (70, 0, 1). Both ends of
// the range are allowed.
unsigned char CGNDateTime::IsValidDate(int year, int month, int day) {
  struct tm lo, hi;
  LocalTimeTS(0, lo);
  LocalTimeTS(kLatestInstant, hi);
  return CompareDate(year, month, day, lo) >= 0 && CompareDate(year, month, day, hi) <= 0 ? 1 : 0;
}

// The formatted text holds a date and a time. What GetDateFromString leaves unread is cut out of
// it, so only the date part remains.
void CGNDateTime::GetMinMaxDateRange(CGNString &min, CGNString &max, long kind) {
  CGNString *outs[2] = {&min, &max};
  const long secs[2] = {0, kLatestInstant};
  for (int i = 0; i < 2; ++i) {
    CGNDateTime value(secs[i]);
    value.FormatForDisplay(kind);
    value.GetDisplayBuffer(*outs[i]);
    CGNString rest;
    value.GetDateFromString(*outs[i], rest);
    if (!rest.IsEmpty()) outs[i]->Replace(static_cast<const char *>(rest), "");
  }
}

// Two values at 00:00:00 and 23:59:59 are formatted by the tm constructor. The output is whatever
// GetDateFromString leaves unread of the displayed text.
void CGNDateTime::GetMinMaxTimeRange(CGNString &min, CGNString &max) {
  CGNString *outs[2] = {&min, &max};
  for (int i = 0; i < 2; ++i) {
    struct tm t;
    std::memset(&t, 0, sizeof t);
    t.tm_year = 70;
    t.tm_mon = 1;
    t.tm_mday = 1;
    if (i == 1) {
      t.tm_hour = 23;
      t.tm_min = 59;
      t.tm_sec = 59;
    }
    CGNDateTime value(&t);
    CGNString shown;
    value.GetDisplayBuffer(shown);
    value.GetDateFromString(shown, *outs[i]);
  }
}

void CGNDateTime::GetMinMaxDateTimeRange(CGNString &min, CGNString &max, long kind) {
  CGNDateTime lo(0L), hi(kLatestInstant);
  lo.FormatForDisplay(kind);
  hi.FormatForDisplay(kind);
  lo.GetDisplayBuffer(min);
  hi.GetDisplayBuffer(max);
}

// ---- the value -----------------------------------------------------------------

void CGNDateTime::TodayAtMidnight() {
  long now = TimeTS(nullptr);
  LocalTimeTS(now, m_tm);
  m_tm.tm_hour = 0;
  m_tm.tm_min = 0;
  m_tm.tm_sec = 0;
}

// All fields start at zero so the value is empty until filled, while m_tm holds today at midnight.
CGNDateTime::CGNDateTime()
    : m_hour(0),
      m_minute(0),
      m_second(0),
      m_year(0),
      m_month(0),
      m_day(0),
      m_weekday(0),
      m_tm(),
      m_secsFrom70(0),
      m_emperorIndex(0),
      m_rangeStatus(0) {
  TodayAtMidnight();
}

CGNDateTime::CGNDateTime(CLCLocale *) : CGNDateTime() {}

CGNDateTime::CGNDateTime(long secs) : CGNDateTime() {
  // LocalTimeTS already clamps secs, so m_tm and the fields show the latest instant when secs is
  // outside the range.
  LocalTimeTS(secs, m_tm);
  FillFrom(m_tm);
  m_secsFrom70 = secs;
  // An instant outside the 32-bit count is shown as the latest instant and
  // marked out of range; it never wraps.
  if (secs < 0 || secs > kLatestInstant) {
    m_secsFrom70 = kLatestInstant;
    m_rangeStatus = 2;
  }
}

// Only the fields are copied; m_tm stays today at midnight and m_secsFrom70 stays 0. A null t
// leaves the value empty, so the kind-3 formatting leaves the buffer empty.
CGNDateTime::CGNDateTime(struct tm *t) : CGNDateTime() {
  if (t != nullptr) {
    m_hour = t->tm_hour;
    m_minute = t->tm_min;
    m_second = t->tm_sec;
    m_year = t->tm_year + 1900L;
    m_month = t->tm_mon;
    m_day = t->tm_mday;
    m_weekday = t->tm_wday;
  }
  FormatForDisplay(3);
}

CGNDateTime::~CGNDateTime() = default;

// m_year holds the full year, while m_month stays 0-based and m_weekday keeps tm_wday, where 0 is
// Sunday.
void CGNDateTime::FillFrom(const struct tm &t) {
  m_hour = t.tm_hour;
  m_minute = t.tm_min;
  m_second = t.tm_sec;
  m_year = t.tm_year + 1900L;
  m_month = t.tm_mon;
  m_day = t.tm_mday;
  m_weekday = t.tm_wday;
}

// m_weekday, m_tm and m_rangeStatus play no part in emptiness.
unsigned char CGNDateTime::IsEmpty() const {
  return m_hour == 0 && m_minute == 0 && m_second == 0 && m_year == 0 && m_month == 0 && m_day == 0 &&
                 m_secsFrom70 == 0
             ? 1
             : 0;
}

// m_rangeStatus is not reset here.
void CGNDateTime::Empty() {
  TodayAtMidnight();
  m_displayBuffer.Empty();
  m_hour = m_minute = m_second = m_year = m_month = m_day = m_weekday = 0;
  m_secsFrom70 = 0;
  m_emperorIndex = 0;
}

void CGNDateTime::ToTM(struct tm *t) const {
  if (t == nullptr) return;
  // Starting from the current local time fills the fields that are not copied below, such as
  // tm_yday and tm_isdst, from now.
  LocalTimeTS(TimeTS(nullptr), *t);
  t->tm_hour = static_cast<int>(m_hour);
  t->tm_min = static_cast<int>(m_minute);
  t->tm_sec = static_cast<int>(m_second);
  t->tm_year = static_cast<int>(m_year - 1900);
  t->tm_mon = static_cast<int>(m_month);
  t->tm_mday = static_cast<int>(m_day);
  t->tm_wday = static_cast<int>(m_weekday);
}

unsigned char CGNDateTime::VerifyDateTime(struct tm *t) {
  // Status 1 is set first and kept on success. The checks run in order: time of day (3), the
  // tm_year 138 limits (4 or 2), the general ranges (2), then VerifyDay.
  m_rangeStatus = 1;
  if (t == nullptr) return 0;
  int maxHour = 0, maxMinute = 0, maxSecond = 0;
  MaxTime(&maxHour, &maxMinute, &maxSecond);
  int minYear = MinYear();
  if (t->tm_hour < 0 || t->tm_hour > 23 || t->tm_min < 0 || t->tm_min > 59 || t->tm_sec < 0 || t->tm_sec > 59) {
    m_rangeStatus = 3;
    return 0;
  }
  if (t->tm_year == 138) {
    // Example: 23:59:59 gives 86399 seconds, which is compared with MaxTime's clock time for the
    // latest instant.
    long time = t->tm_hour * 3600L + t->tm_min * 60L + t->tm_sec;
    if (time > maxHour * 3600L + maxMinute * 60L + maxSecond) {
      m_rangeStatus = 4;
      return 0;
    }
    if (t->tm_mon > 0 || t->tm_mday > 18) {
      m_rangeStatus = 2;
      return 0;
    }
  }
  if (t->tm_mon < 0 || t->tm_mon > 11 || t->tm_mday < 1 || t->tm_mday > 31 || t->tm_year > 138 ||
      t->tm_year < minYear) {
    m_rangeStatus = 2;
    return 0;
  }
  return VerifyDay(t);
}

// The first mktime lets the library decide DST for the date. The second runs with that flag, so a
// valid wall time is not shifted by an hour. If normalising changed any field, the date or time
// does not exist: 31 February becomes 3 March in a non-leap year, and the status becomes 2.
unsigned char CGNDateTime::VerifyDay(struct tm *t) {
  if (t == nullptr) return 0;
  struct tm probe = *t;
  probe.tm_isdst = -1;
  MkTimeTS(&probe);
  int dst = probe.tm_isdst;
  struct tm copy = *t;
  copy.tm_isdst = dst;
  // A failing mktime returns 0 and leaves the status as VerifyDateTime set it.
  if (MkTimeTS(&copy) == -1) return 0;
  if (copy.tm_hour != t->tm_hour || copy.tm_min != t->tm_min || copy.tm_sec != t->tm_sec ||
      copy.tm_year != t->tm_year || copy.tm_mon != t->tm_mon || copy.tm_mday != t->tm_mday) {
    m_rangeStatus = 2;
    return 0;
  }
  return 1;
}

long CGNDateTime::GetSecsFrom70() const { return m_secsFrom70; }
long CGNDateTime::GetDateTimeRangeStatus() const { return m_rangeStatus; }
long CGNDateTime::GetHour() const { return m_hour; }
long CGNDateTime::GetMinute() const { return m_minute; }
long CGNDateTime::GetSecond() const { return m_second; }
void CGNDateTime::GetDisplayBuffer(CGNString &out) const { out = m_displayBuffer; }
const struct tm &CGNDateTime::GetWorkingTime() const { return m_tm; }

// ---- display ---------------------------------------------------------------------

unsigned char CGNDateTime::AddDateString(long kind) {
  CLCLocale *locale = CLCGlobalLocale::Instance();
  locale->InitControlPanelDateSettings();
  CGNString picture;
  if (!DatePictureOfKind(kind, picture)) return 1;
  return WalkDatePicture(*this, picture, m_displayBuffer);
}


unsigned char CGNDateTime::FormatForDisplay(long kind) {
  m_displayBuffer.Empty();
  if (IsEmpty()) return 0;
  unsigned char date = AddDateString(kind);
  // The space is added even when the date part failed or wrote nothing. The result is 1 if either
  // part succeeded.
  m_displayBuffer += " ";
  unsigned char time = AddTimeString();
  return date || time ? 1 : 0;
}

unsigned char CGNDateTime::FormatDateForDisplay(long kind) {
  // The emptiness check comes before clearing, so an empty value keeps its old buffer here, unlike
  // in FormatForDisplay.
  if (IsEmpty()) return 0;
  m_displayBuffer.Empty();
  return AddDateString(kind);
}

unsigned char CGNDateTime::FormatTimeForDisplay() {
  if (IsEmpty()) return 0;
  m_displayBuffer.Empty();
  return AddTimeString();
}

namespace {
// The year that the year tokens write: the era year under the era calendar.
long ShownYear(long year) {
  CLCLocale *locale = CLCGlobalLocale::Instance();
  return locale->GetCalendarType() == 3 ? locale->EmperorYrFromGregorianYr(year) : year;
}
}  // namespace

unsigned char CGNDateTime::Emperor(CGNString &out) const {
  out.Empty();
  return CLCGlobalLocale::Instance()->EmperorFromGregorianYr(m_year, out);
}
// 2005 writes "5" here and "05" from Year2Digit. Year4Digit writes the year whole, since the
// padding is only a minimum width.
unsigned char CGNDateTime::Year1Digit(CGNString &out) const { return WriteNumber(out, ShownYear(m_year) % 100, false); }
unsigned char CGNDateTime::Year2Digit(CGNString &out) const { return WriteNumber(out, ShownYear(m_year) % 100, true); }
unsigned char CGNDateTime::Year4Digit(CGNString &out) const { return WriteNumber(out, ShownYear(m_year), true); }
// m_month is 0-based, so January shows as 1.
unsigned char CGNDateTime::MonthNum(CGNString &out) const { return WriteNumber(out, m_month + 1, false); }
unsigned char CGNDateTime::MonthNumLZ(CGNString &out) const { return WriteNumber(out, m_month + 1, true); }
unsigned char CGNDateTime::MonthAbbrev(CGNString &out) const {
  CLCGlobalLocale::Instance()->MonthAbbrev(m_month, out);
  return 1;
}
unsigned char CGNDateTime::MonthName(CGNString &out) const {
  CLCGlobalLocale::Instance()->MonthName(m_month, out);
  return 1;
}
unsigned char CGNDateTime::DayNum(CGNString &out) const { return WriteNumber(out, m_day, false); }
unsigned char CGNDateTime::DayNumLZ(CGNString &out) const { return WriteNumber(out, m_day, true); }
// Sunday (0) writes 1.
unsigned char CGNDateTime::WeekDayNum(CGNString &out) const { return WriteNumber(out, m_weekday + 1, false); }
unsigned char CGNDateTime::DayAbbrev(CGNString &out) const {
  out.Empty();
  if (m_weekday < 0 || m_weekday > 6) return 0;
  // Sunday (tm_wday 0) maps to locale index 6 and Monday to 0, so the locale's day lists start on
  // Monday.
  CLCGlobalLocale::Instance()->DayAbbrev(m_weekday == 0 ? 6 : m_weekday - 1, out);
  return 1;
}
unsigned char CGNDateTime::DayName(CGNString &out) const {
  out.Empty();
  if (m_weekday < 0 || m_weekday > 6) return 0;
  CLCGlobalLocale::Instance()->DayName(m_weekday == 0 ? 6 : m_weekday - 1, out);
  return 1;
}
unsigned char CGNDateTime::DateSep(CGNString &out) const { return CLCGlobalLocale::Instance()->DateSep(out), 1; }
QX_DEFINE_TIME_TOKENS(CGNDateTime)
unsigned char CGNDateTime::TimeSep(CGNString &out) { return CLCGlobalLocale::Instance()->TimeSep(out), 1; }
unsigned char CGNDateTime::Is12Hour() { return CLCGlobalLocale::Instance()->GetTimeFormat24() == 0 ? 1 : 0; }

// ---- time reading ----------------------------------------------------------------

unsigned char CGNDateTime::parseTime(CGNString text) {
  // Starting from m_tm's time keeps fields the text leaves out. A refusal stores the status in
  // m_rangeStatus and leaves m_tm unchanged.
  int h = m_tm.tm_hour, m = m_tm.tm_min, s = m_tm.tm_sec;
  if (int status = ReadFreeTime(text, h, m, s)) {
    m_rangeStatus = status;
    return 0;
  }
  m_tm.tm_hour = h;
  m_tm.tm_min = m;
  m_tm.tm_sec = s;
  return 1;
}

// Date fields are copied from m_tm too; tm_yday and tm_isdst of out are not written.
unsigned char CGNDateTime::parseTime(CGNString text, struct tm *out) {
  if (!parseTime(text)) return 0;
  if (out != nullptr) {
    out->tm_hour = m_tm.tm_hour;
    out->tm_min = m_tm.tm_min;
    out->tm_sec = m_tm.tm_sec;
    out->tm_year = m_tm.tm_year;
    out->tm_mon = m_tm.tm_mon;
    out->tm_mday = m_tm.tm_mday;
    out->tm_wday = m_tm.tm_wday;
  }
  return 1;
}

unsigned char CGNDateTime::GetTimeFromString(const CGNString &text, CGNString &rest) {
  // The fields start at 0 and ReadLocaleTime leaves unread numbers at 0, so "10" becomes 10:00:00.
  // Only a result of 1 writes m_tm, and a result of 0 leaves the status as it was.
  int h = 0, m = 0, s = 0;
  int result = ReadLocaleTime(text, rest, h, m, s);
  if (result == 3) m_rangeStatus = 3;
  if (result != 1) return 0;
  m_tm.tm_hour = h;
  m_tm.tm_min = m;
  m_tm.tm_sec = s;
  return 1;
}

