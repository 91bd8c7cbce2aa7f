// The process time zone and local time from UTC in it.
#include "qx/cmn/ostimezone.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "mbutil/mblocale_internal.h"
#include "qx/cmn/lclst.h"
#include "qx/cmn/osthread.h"
#include "qxwin/timezone.h"

OSTimeZone *OSTimeZone::m_instance = nullptr;

OSTimeZone::OSTimeZone() : m_tzBuffer{} { m_systemTZ = GetTZ(); }

OSTimeZone::OSTimeZone(const OSTimeZone &other) : m_systemTZ(other.m_systemTZ) {
  std::memcpy(m_tzBuffer, other.m_tzBuffer, sizeof m_tzBuffer);
}

OSTimeZone &OSTimeZone::operator=(const OSTimeZone &other) {
  if (this != &other) {
    std::memcpy(m_tzBuffer, other.m_tzBuffer, sizeof m_tzBuffer);
    m_systemTZ = other.m_systemTZ;
  }
  return *this;
}

OSTimeZone *OSTimeZone::GetInstance() {
  if (m_instance == nullptr) m_instance = new OSTimeZone();
  return m_instance;
}

void OSTimeZone::Free() {
  delete m_instance;
  m_instance = nullptr;
}

CGNString OSTimeZone::GetTZ() {
  std::lock_guard<std::recursive_mutex> lock(qxcmn::DateTimeLock());
  const char *value = std::getenv("TZ");
  return CGNString(value != nullptr ? value : "");
}

CGNString OSTimeZone::GetSystemTZ() { return m_systemTZ; }

void OSTimeZone::SetTZ(const char *tz) {
  if (!OSIsThreaded() || tz == nullptr) return;
  std::lock_guard<std::recursive_mutex> lock(qxcmn::DateTimeLock());
  const char *current = std::getenv("TZ");
  if (current != nullptr && std::strcmp(current, tz) == 0) return;
  std::snprintf(m_tzBuffer, sizeof m_tzBuffer, "TZ=%s", tz);
  if (current == nullptr || *current == '\0') {
    setenv("TZ", "dummy", 1);
    tzset();
  }
  setenv("TZ", tz, 1);
  tzset();
}

void OSTimeZone::SetThreadTZ() {
  if (OSIsThreaded()) {
    char name[] = "timezone";
    void *zone = CGNLclSt::Instance()->GetLocalVariable(name);
    if (zone != nullptr) SetTZ(static_cast<const char *>(zone));
    return;
  }
  std::lock_guard<std::recursive_mutex> lock(qxcmn::DateTimeLock());
  tzset();
}

namespace {

// The day of the month of the week-th (5: the last) weekday wday (0 =
// Sunday) in month (1-12) of year.
int TransitionDay(int year, int month, int wday, int week) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int length = kDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) length = 29;
  struct tm first {};
  first.tm_year = year - 1900;
  first.tm_mon = month - 1;
  first.tm_mday = 1;
  time_t t = timegm(&first);
  struct tm split;
  gmtime_r(&t, &split);
  int day = 1 + (wday - split.tm_wday + 7) % 7 + 7 * ((week < 1 ? 1 : week) - 1);
  while (day > length) day -= 7;
  return day;
}

// 1 when local standard time t (split as tm) is at or past the rule's
// change in tm's year, else 0. The rule's clock time counts `ahead` seconds
// in front of standard time (the daylight saving, for the change back).
// The instant of the change itself already shows the new clock time (02:00
// standard time on the spring day reads 03:00 daylight time).
int CompareWithTransitionRule(time_t t, const struct tm &tm, const SYSTEMTIME &rule, time_t ahead) {
  int year = tm.tm_year + 1900;
  int day = rule.wYear != 0 ? rule.wDay : TransitionDay(year, rule.wMonth, rule.wDayOfWeek, rule.wDay);
  struct tm change {};
  change.tm_year = tm.tm_year;
  change.tm_mon = rule.wMonth - 1;
  change.tm_mday = day;
  change.tm_hour = rule.wHour;
  change.tm_min = rule.wMinute;
  change.tm_sec = rule.wSecond;
  return t >= timegm(&change) - ahead ? 1 : 0;
}

// A rule as the registry may hold it damaged: a month 1 to 12 and, for a
// day-in-month rule, week 1 to 5 and weekday 0 to 6.
bool UsableRule(const SYSTEMTIME &rule) {
  return rule.wMonth >= 1 && rule.wMonth <= 12 &&
         (rule.wYear != 0 || (rule.wDay >= 1 && rule.wDay <= 5 && rule.wDayOfWeek <= 6));
}

}  // namespace

struct tm *GetLocalTimeFromUCT(long *utc) {
  static thread_local struct tm result;
  if (utc == nullptr) return nullptr;
  TIME_ZONE_INFORMATION info;
  LONG offset = 0;
  BOOL daylight_now = FALSE;
  DWORD kind;
  {
    // The process zone's rules are read through TZ, which SetTZ changes. A
    // zone that cannot be read has no local time (rather than UTC).
    std::lock_guard<std::recursive_mutex> lock(qxcmn::DateTimeLock());
    // The zone's own changes of the instant's year: one yearly Windows
    // record cannot hold changes at 24:00 and later or before 00:00, day
    // numbers that count 29 February, offsets with seconds, nor a table of
    // changes that is not yearly.
    kind = QXProcessZoneAt(*utc, &offset, &daylight_now);
    if (kind == TIME_ZONE_ID_INVALID) return nullptr;
    // An installed provider gives Windows records only: they decide below.
    if (kind == TIME_ZONE_ID_UNKNOWN && GetTimeZoneInformation(&info) == TIME_ZONE_ID_INVALID) return nullptr;
  }
  if (kind != TIME_ZONE_ID_UNKNOWN) {
    time_t local = 0;
    if (__builtin_add_overflow(static_cast<time_t>(*utc), static_cast<time_t>(offset), &local) || local < 0 ||
        gmtime_r(&local, &result) == nullptr || result.tm_year > INT_MAX - 1901)
      return nullptr;
    result.tm_isdst = daylight_now ? 1 : 0;
    return &result;
  }
  // A count whose local time passes the range of time_t (or of the split
  // year) has no local time: null, as for a time before 1970.
  time_t standard = 0;
  if (__builtin_sub_overflow(static_cast<time_t>(*utc), static_cast<time_t>(info.Bias) * 60, &standard) ||
      standard < 0 || gmtime_r(&standard, &result) == nullptr || result.tm_year > INT_MAX - 1901)
    return nullptr;
  result.tm_isdst = 0;
  if (info.DaylightDate.wMonth == 0 || info.DaylightBias == 0) return &result;
  // Damaged rules give no local time, not a guess.
  if (!UsableRule(info.DaylightDate) || !UsableRule(info.StandardDate)) return nullptr;
  // The change to daylight time counts in local standard time, the change
  // back in local daylight time, as the clocks show them before each change;
  // both are placed in the year of local standard time.
  time_t saving = -static_cast<time_t>(info.DaylightBias) * 60;
  bool past_daylight = CompareWithTransitionRule(standard, result, info.DaylightDate, 0) != 0;
  bool past_standard = CompareWithTransitionRule(standard, result, info.StandardDate, saving) != 0;
  time_t daylight = 0;
  struct tm in_daylight;
  if (__builtin_add_overflow(standard, saving, &daylight) || gmtime_r(&daylight, &in_daylight) == nullptr)
    return &result;
  bool applies = info.DaylightDate.wMonth <= info.StandardDate.wMonth ? past_daylight && !past_standard
                                                                       : past_daylight || !past_standard;
  if (applies) {
    result = in_daylight;
    result.tm_isdst = 1;
  }
  return &result;
}
