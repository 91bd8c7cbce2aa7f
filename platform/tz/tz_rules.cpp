// Zone rules in the Windows form from TZ rule texts and from the compiled
// zone files of the system's tz database, read as the C library reads them.
#include "tz_rules.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace qxwin::tz {
namespace {

constexpr long kDay = 86400;
constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool Leap(long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int MonthLength(long year, int month) { return month == 2 && Leap(year) ? 29 : kDays[month - 1]; }

// The year (UTC) of an instant; 1970 for one no year can hold.
long YearOf(double when) {
  if (!(when > -1e15 && when < 1e15)) return 1970;
  time_t t = static_cast<time_t>(when);
  struct tm parts;
  if (gmtime_r(&t, &parts) == nullptr) return 1970;
  return parts.tm_year + 1900L;
}

// ---- rule texts -----------------------------------------------------------

// A zone name: three or more letters, or any text but '>' between < and >.
bool ReadName(const char *&p) {
  if (*p == '<') {
    const char *end = std::strchr(p + 1, '>');
    if (end == nullptr || end == p + 1) return false;
    p = end + 1;
    return true;
  }
  const char *start = p;
  while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) ++p;
  return p - start >= 3;
}

// A number of up to `digits` digits.
bool ReadNumber(const char *&p, int digits, long *value) {
  if (*p < '0' || *p > '9') return false;
  long v = 0;
  for (int n = 0; n < digits && *p >= '0' && *p <= '9'; ++n, ++p) v = v * 10 + (*p - '0');
  *value = v;
  return true;
}

// [+|-]hh[:mm[:ss]] with hours up to max_hours, in seconds.
bool ReadClock(const char *&p, long max_hours, long *seconds) {
  long sign = 1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  long h = 0, m = 0, s = 0;
  if (!ReadNumber(p, 3, &h) || h > max_hours) return false;
  if (*p == ':') {
    ++p;
    if (!ReadNumber(p, 2, &m) || m > 59) return false;
    if (*p == ':') {
      ++p;
      if (!ReadNumber(p, 2, &s) || s > 59) return false;
    }
  }
  *seconds = sign * (h * 3600 + m * 60 + s);
  return true;
}

// One change: Mm.w.d, Jn or n, then an optional /time (02:00 by default),
// as a SYSTEMTIME of the year `year`. A time outside the day moves the day:
// hours up to 167 stay as they are (the clock rolls on into the next days),
// a time before the day's start takes whole days from the date.
bool ReadChange(const char *&p, long year, SYSTEMTIME *out) {
  *out = SYSTEMTIME{};
  long month = 0, week = 0, weekday = 0, day = 0;
  enum { kMonthRule, kJulian, kZeroBased } form;
  if (*p == 'M') {
    ++p;
    if (!ReadNumber(p, 2, &month) || month < 1 || month > 12 || *p++ != '.') return false;
    if (!ReadNumber(p, 1, &week) || week < 1 || week > 5 || *p++ != '.') return false;
    if (!ReadNumber(p, 1, &weekday) || weekday > 6) return false;
    form = kMonthRule;
  } else if (*p == 'J') {
    ++p;
    if (!ReadNumber(p, 3, &day) || day < 1 || day > 365) return false;
    form = kJulian;
  } else {
    if (!ReadNumber(p, 3, &day) || day > 365) return false;
    form = kZeroBased;
  }
  long time = 2 * 3600;
  if (*p == '/') {
    ++p;
    if (!ReadClock(p, 167, &time)) return false;
  }
  long shift = 0;  // whole days taken from the date for a negative time
  while (time < 0) time += kDay, --shift;
  if (form == kMonthRule) {
    out->wMonth = static_cast<WORD>(month);
    out->wDay = static_cast<WORD>(week);
    out->wDayOfWeek = static_cast<WORD>(((weekday + shift) % 7 + 7) % 7);
  } else {
    // A day of the year: J counts 1 to 365 and never Feb 29, n counts from
    // 0 and does.
    long yday = form == kJulian ? day - 1 : day;
    if (form == kJulian && Leap(year) && yday >= 59) ++yday;
    yday += shift;
    if (yday < 0) yday = 0;
    int m = 1;
    while (m < 12 && yday >= MonthLength(year, m)) yday -= MonthLength(year, m++);
    if (yday >= MonthLength(year, m)) yday = MonthLength(year, m) - 1;
    out->wYear = static_cast<WORD>(year > 0 && year < 65536 ? year : 1970);
    out->wMonth = static_cast<WORD>(m);
    out->wDay = static_cast<WORD>(yday + 1);
  }
  out->wHour = static_cast<WORD>(time / 3600);
  out->wMinute = static_cast<WORD>(time / 60 % 60);
  out->wSecond = static_cast<WORD>(time % 60);
  return true;
}

// ---- zone files -----------------------------------------------------------

uint32_t Be32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}
int64_t Be64(const unsigned char *p) { return static_cast<int64_t>(static_cast<uint64_t>(Be32(p)) << 32 | Be32(p + 4)); }

constexpr size_t kHeader = 44;

// Reads the data block after the header at `at`, times of `width` bytes;
// moves `at` past the block.
bool ReadBlock(const unsigned char *data, size_t size, size_t &at, size_t width, ZoneHistory *zone) {
  if (size - at < kHeader || std::memcmp(data + at, "TZif", 4) != 0) return false;
  const unsigned char *h = data + at + 20;
  uint64_t isut = Be32(h), isstd = Be32(h + 4), leap = Be32(h + 8), count = Be32(h + 12), typecnt = Be32(h + 16),
           chars = Be32(h + 20);
  if (typecnt == 0 || typecnt > 256 || chars == 0) return false;
  if ((isut != 0 && isut != typecnt) || (isstd != 0 && isstd != typecnt)) return false;
  uint64_t need = count * width + count + typecnt * 6 + chars + leap * (width + 4) + isstd + isut;
  if (need > size - at - kHeader) return false;
  const unsigned char *p = data + at + kHeader;
  zone->times.clear();
  zone->kinds.clear();
  zone->types.clear();
  for (uint64_t i = 0; i < count; ++i, p += width)
    zone->times.push_back(width == 8 ? Be64(p) : static_cast<int32_t>(Be32(p)));
  for (uint64_t i = 0; i < count; ++i, ++p) {
    if (*p >= typecnt) return false;
    zone->kinds.push_back(*p);
  }
  for (uint64_t i = 0; i < typecnt; ++i, p += 6) {
    int32_t offset = static_cast<int32_t>(Be32(p));
    if (offset <= -25 * 3600 || offset >= 26 * 3600 || p[4] > 1 || p[5] >= chars) return false;
    zone->types.push_back(LocalType{offset, p[4] == 1});
  }
  at += kHeader + need;
  return true;
}

bool ParseZoneFile(const unsigned char *data, size_t size, ZoneHistory *zone) {
  size_t at = 0;
  if (!ReadBlock(data, size, at, 4, zone)) return false;
  if (data[4] == 0) return true;  // version 1: 32-bit times only
  if (!ReadBlock(data, size, at, 8, zone)) return false;
  // The footer: a rule text between two newlines.
  if (at >= size || data[at] != '\n') return false;
  const void *end = std::memchr(data + at + 1, '\n', size - at - 1);
  if (end == nullptr) return false;
  zone->footer.assign(reinterpret_cast<const char *>(data + at + 1), static_cast<const unsigned char *>(end) - data - at - 1);
  return true;
}

// The change at UTC instant t as a day-in-month rule, read on the clock in
// effect before it (`before` seconds east of UTC).
bool ChangeRule(int64_t t, long before, SYSTEMTIME *out) {
  time_t local = static_cast<time_t>(t + before);
  struct tm parts;
  if (gmtime_r(&local, &parts) == nullptr) return false;
  long year = parts.tm_year + 1900L;
  *out = SYSTEMTIME{};
  out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
  out->wDay = static_cast<WORD>(parts.tm_mday + 7 > MonthLength(year, parts.tm_mon + 1) ? 5 : (parts.tm_mday - 1) / 7 + 1);
  out->wHour = static_cast<WORD>(parts.tm_hour);
  out->wMinute = static_cast<WORD>(parts.tm_min);
  out->wSecond = static_cast<WORD>(parts.tm_sec);
  return true;
}

bool RulesOfYear(const ZoneHistory &zone, double when, REG_TZI_FORMAT *out) {
  std::memset(out, 0, sizeof *out);
  long year = YearOf(when);
  struct tm first {};
  first.tm_year = static_cast<int>(year - 1900);
  first.tm_mday = 1;
  const int64_t start = timegm(&first);
  first.tm_year += 1;
  const int64_t end = timegm(&first);
  // After the table's last change the rule text at its end holds.
  if (!zone.footer.empty() && (zone.times.empty() || zone.times.back() < start))
    return RulesFromText(zone.footer.c_str(), when, out);
  size_t kind = 0;  // the local type before the first change
  int to_daylight = -1, to_standard = -1, changes = 0;
  for (size_t i = 0; i < zone.times.size(); ++i) {
    if (zone.times[i] >= end) break;
    size_t before = kind;
    kind = zone.kinds[i];
    if (zone.times[i] < start || zone.types[before].dst == zone.types[kind].dst) continue;
    ++changes;
    (zone.types[kind].dst ? to_daylight : to_standard) = static_cast<int>(i);
  }
  if (changes != 2 || to_daylight < 0 || to_standard < 0) {
    // No yearly pair of changes: the offset in effect, without daylight time.
    out->Bias = -zone.types[kind].offset / 60;
    return true;
  }
  auto before_of = [&zone](int i) { return zone.types[i == 0 ? 0 : zone.kinds[i - 1]].offset; };
  const long standard = zone.types[zone.kinds[to_standard]].offset;
  const long daylight = zone.types[zone.kinds[to_daylight]].offset;
  out->Bias = -standard / 60;
  out->DaylightBias = -(daylight - standard) / 60;
  return ChangeRule(zone.times[to_daylight], before_of(to_daylight), &out->DaylightDate) &&
         ChangeRule(zone.times[to_standard], before_of(to_standard), &out->StandardDate);
}

}  // namespace

bool RulesFromText(const char *text, double when, REG_TZI_FORMAT *out) {
  if (text == nullptr || out == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  const char *p = text;
  long standard = 0;
  if (!ReadName(p) || !ReadClock(p, 24, &standard)) return false;
  out->Bias = standard / 60;
  if (*p == '\0') return true;
  if (!ReadName(p)) return false;
  long daylight = standard - 3600;
  if ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-') {
    if (!ReadClock(p, 24, &daylight)) return false;
  }
  const char *rules = ",M3.2.0,M11.1.0";  // the C library's default changes
  if (*p == ',') rules = p;
  else if (*p != '\0') return false;
  long year = YearOf(when);
  SYSTEMTIME start, finish;
  ++rules;
  if (!ReadChange(rules, year, &start) || *rules++ != ',' || !ReadChange(rules, year, &finish) || *rules != '\0')
    return false;
  out->DaylightBias = (daylight - standard) / 60;
  out->DaylightDate = start;
  out->StandardDate = finish;
  return true;
}

bool RulesFromZoneFile(const unsigned char *data, size_t size, double when, REG_TZI_FORMAT *out) {
  if (data == nullptr || out == nullptr) return false;
  ZoneHistory zone;
  if (!ParseZoneFile(data, size, &zone)) return false;
  return RulesOfYear(zone, when, out);
}

bool HistoryOfZoneName(const std::string &name, ZoneHistory *out) {
  if (name.empty() || out == nullptr) return false;
  std::string path = name;
  if (name[0] != '/') {
    const char *dir = std::getenv("TZDIR");
    path = std::string(dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo") + "/" + name;
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  constexpr size_t kMostBytes = 1 << 20;  // far more than any zone's file
  std::vector<unsigned char> bytes;
  char piece[4096];
  while (file.read(piece, sizeof piece) || file.gcount() > 0) {
    bytes.insert(bytes.end(), piece, piece + file.gcount());
    if (bytes.size() > kMostBytes) return false;
  }
  ZoneHistory zone;
  if (!ParseZoneFile(bytes.data(), bytes.size(), &zone)) return false;
  *out = std::move(zone);
  return true;
}

bool RulesOfZoneName(const std::string &name, double when, REG_TZI_FORMAT *out) {
  ZoneHistory zone;
  return HistoryOfZoneName(name, &zone) && RulesOfYear(zone, when, out);
}

namespace {

// The process zone as the C library takes it from TZ, read by `file` (a
// zone name or path) or by `text` (a rule text); the caller starts from
// UTC, which holds when TZ is empty, or unset without a local-time file.
template <typename File, typename Text>
bool FromProcessZone(File file, Text text) {
  const char *tz = std::getenv("TZ");
  if (tz == nullptr) {
    file("/etc/localtime");
    return true;
  }
  if (*tz == '\0') return true;
  if (file(tz[0] == ':' ? tz + 1 : tz)) return true;
  return tz[0] != ':' && text(tz);
}

}  // namespace

bool RulesOfProcessZone(double when, REG_TZI_FORMAT *out) {
  std::memset(out, 0, sizeof *out);
  return FromProcessZone([&](const char *name) { return RulesOfZoneName(name, when, out); },
                         [&](const char *text) { return RulesFromText(text, when, out); });
}

bool HistoryOfProcessZone(ZoneHistory *out) {
  *out = ZoneHistory{};
  out->types.push_back(LocalType{0, false});
  return FromProcessZone([&](const char *name) { return HistoryOfZoneName(name, out); },
                         [&](const char *text) {
                           REG_TZI_FORMAT rules;
                           if (!RulesFromText(text, 0, &rules)) return false;
                           out->types[0].offset = -rules.Bias * 60L;
                           out->footer = text;
                           return true;
                         });
}

}  // namespace qxwin::tz
