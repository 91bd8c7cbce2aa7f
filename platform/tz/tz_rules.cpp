// Zone rules in the Windows form from TZ rule texts and from the compiled
// zone files of the system's tz database, read as the C library reads them.
#include "tz_rules.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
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

// A zone name: three or more letters, or three or more letters, digits, '+'
// and '-' between < and >.
bool ReadName(const char *&p) {
  const char *start = p;
  while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) ++p;
  if (p - start >= 3) return true;
  p = start;
  if (*p++ != '<') return false;
  start = p;
  while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '+' || *p == '-')
    ++p;
  return *p++ == '>' && p - 1 - start >= 3;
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

// One change: Mm.w.d, Jn or n, then an optional /time (02:00 by default).
bool ReadChange(const char *&p, RuleText::Change *out) {
  *out = RuleText::Change{};
  long month = 0, week = 0, weekday = 0, day = 0;
  if (*p == 'M') {
    ++p;
    if (!ReadNumber(p, 2, &month) || month < 1 || month > 12 || *p++ != '.') return false;
    if (!ReadNumber(p, 1, &week) || week < 1 || week > 5 || *p++ != '.') return false;
    if (!ReadNumber(p, 1, &weekday) || weekday > 6) return false;
    out->form = 'M';
  } else if (*p == 'J') {
    ++p;
    if (!ReadNumber(p, 3, &day) || day < 1 || day > 365) return false;
    out->form = 'J';
  } else {
    if (!ReadNumber(p, 3, &day) || day > 365) return false;
    out->form = 'n';
  }
  out->month = static_cast<int>(month);
  out->week = static_cast<int>(week);
  out->weekday = static_cast<int>(weekday);
  out->day = static_cast<int>(day);
  out->time = 2 * 3600;
  if (*p == '/') {
    ++p;
    if (!ReadClock(p, 167, &out->time)) return false;
  }
  return true;
}

// Days from 1970-01-01 to the first of January of `year`.
int64_t DaysToYear(int64_t year) {
  int64_t y = year - 1;
  return (year - 1970) * 365 + (y / 4 - 1969 / 4) - (y / 100 - 1969 / 100) + (y / 400 - 1969 / 400);
}

// The change in the Windows form, as the local clock before it (`before`
// seconds east of UTC) shows the change at UTC instant t: a weekday of the
// first to fourth week of its month or of the last (5), or a fixed date.
bool ChangeRecord(int64_t t, long before, bool fixed_date, SYSTEMTIME *out) {
  time_t local = static_cast<time_t>(t + before);
  struct tm parts;
  if (gmtime_r(&local, &parts) == nullptr) return false;
  long year = parts.tm_year + 1900L;
  *out = SYSTEMTIME{};
  out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
  if (fixed_date) {
    out->wYear = static_cast<WORD>(year > 0 && year < 65536 ? year : 1970);
    out->wDay = static_cast<WORD>(parts.tm_mday);
  } else {
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday + 7 > MonthLength(year, parts.tm_mon + 1) ? 5 : (parts.tm_mday - 1) / 7 + 1);
  }
  out->wHour = static_cast<WORD>(parts.tm_hour);
  out->wMinute = static_cast<WORD>(parts.tm_min);
  out->wSecond = static_cast<WORD>(parts.tm_sec);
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
  zone->leap_seconds = leap != 0;
  for (uint64_t i = 0; i < count; ++i, p += width) {
    int64_t t = width == 8 ? Be64(p) : static_cast<int32_t>(Be32(p));
    // The changes come in ascending order; out of order they have no one
    // reading (the C library's search then depends on where it starts).
    if (!zone->times.empty() && t <= zone->times.back()) return false;
    zone->times.push_back(t);
  }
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
  // The footer: a rule text between two newlines that end the file (the C
  // library takes all the rest of the file), empty or one that reads.
  if (at >= size || data[at] != '\n' || size - at < 2 || data[size - 1] != '\n') return false;
  zone->footer.assign(reinterpret_cast<const char *>(data + at + 1), size - at - 2);
  RuleText rules;
  return zone->footer.find('\n') == std::string::npos &&
         (zone->footer.empty() || ReadRuleText(zone->footer.c_str(), &rules));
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
  return ChangeRecord(zone.times[to_daylight], before_of(to_daylight), false, &out->DaylightDate) &&
         ChangeRecord(zone.times[to_standard], before_of(to_standard), false, &out->StandardDate);
}

}  // namespace

bool ReadRuleText(const char *text, RuleText *out) {
  if (text == nullptr || out == nullptr) return false;
  *out = RuleText{};
  const char *p = text;
  long west = 0;
  if (!ReadName(p) || !ReadClock(p, 24, &west)) return false;
  out->standard = out->daylight = -west;
  if (*p == '\0') return true;
  if (!ReadName(p)) return false;
  out->has_daylight = true;
  out->daylight = out->standard + 3600;
  if ((*p >= '0' && *p <= '9') || *p == '+' || *p == '-') {
    if (!ReadClock(p, 24, &west)) return false;
    out->daylight = -west;
  }
  const char *rules = p;
  if (*p == '\0') {
    out->default_changes = true;
    rules = ",M3.2.0,M11.1.0";
  } else if (*p != ',') {
    return false;
  }
  ++rules;
  return ReadChange(rules, &out->to_daylight) && *rules++ == ',' && ReadChange(rules, &out->to_standard) &&
         *rules == '\0';
}

int64_t ChangeInYear(const RuleText::Change &change, long year, long before) {
  // Midnight UTC of the first of January (of 1970 for any earlier year,
  // as the C library counts).
  int64_t day = year > 1970 ? DaysToYear(year) : 0;
  if (change.form == 'J') {
    day += change.day - 1 + (change.day >= 60 && Leap(year) ? 1 : 0);
  } else if (change.form == 'n') {
    day += change.day;
  } else {
    int64_t first = day;
    for (int m = 1; m < change.month; ++m) first += MonthLength(year, m);
    // Weekday of the month's first day (Zeller's congruence).
    long m1 = (change.month + 9) % 12 + 1, yy0 = change.month <= 2 ? year - 1 : year, yy1 = yy0 / 100,
         yy2 = yy0 % 100;
    long dow = ((26 * m1 - 2) / 10 + 1 + yy2 + yy2 / 4 + yy1 / 4 - 2 * yy1) % 7;
    if (dow < 0) dow += 7;
    long d = change.weekday - dow;
    if (d < 0) d += 7;
    for (int week = 1; week < change.week && d + 7 < MonthLength(year, change.month); ++week) d += 7;
    day = first + d;
  }
  return day * kDay - before + change.time;
}

bool TypeAt(const RuleText &rules, int64_t utc, LocalType *out) {
  if (!rules.has_daylight) {
    *out = LocalType{rules.standard, false};
    return true;
  }
  time_t t = static_cast<time_t>(utc);
  struct tm parts;
  if (gmtime_r(&t, &parts) == nullptr) return false;
  const long year = parts.tm_year + 1900L;
  const int64_t on = ChangeInYear(rules.to_daylight, year, rules.standard);
  const int64_t off = ChangeInYear(rules.to_standard, year, rules.daylight);
  // Daylight time that starts late in the year ends in the next one.
  const bool dst = on > off ? utc < off || utc >= on : utc >= on && utc < off;
  *out = LocalType{dst ? rules.daylight : rules.standard, dst};
  return true;
}

bool TypeAt(const ZoneHistory &zone, int64_t utc, LocalType *out) {
  if (zone.types.empty()) return false;
  if (zone.times.empty() || utc < zone.times.front()) {
    size_t i = 0;
    while (i < zone.types.size() && zone.types[i].dst) ++i;
    *out = zone.types[i < zone.types.size() ? i : 0];
    return true;
  }
  if (utc >= zone.times.back()) {
    RuleText rules;
    if (!zone.footer.empty() && ReadRuleText(zone.footer.c_str(), &rules) && TypeAt(rules, utc, out)) return true;
    *out = zone.types[zone.kinds.back()];
    return true;
  }
  size_t after = static_cast<size_t>(std::upper_bound(zone.times.begin(), zone.times.end(), utc) - zone.times.begin());
  *out = zone.types[zone.kinds[after - 1]];
  return true;
}

bool RulesFromText(const char *text, double when, REG_TZI_FORMAT *out) {
  if (out == nullptr) return false;
  std::memset(out, 0, sizeof *out);
  RuleText rules;
  if (!ReadRuleText(text, &rules)) return false;
  out->Bias = -rules.standard / 60;
  if (!rules.has_daylight) return true;
  const long year = YearOf(when);
  out->DaylightBias = -(rules.daylight - rules.standard) / 60;
  return ChangeRecord(ChangeInYear(rules.to_daylight, year, rules.standard), rules.standard,
                      rules.to_daylight.form != 'M', &out->DaylightDate) &&
         ChangeRecord(ChangeInYear(rules.to_standard, year, rules.daylight), rules.daylight,
                      rules.to_standard.form != 'M', &out->StandardDate);
}

bool RulesFromZoneFile(const unsigned char *data, size_t size, double when, REG_TZI_FORMAT *out) {
  if (data == nullptr || out == nullptr) return false;
  ZoneHistory zone;
  if (!ParseZoneFile(data, size, &zone)) return false;
  return RulesOfYear(zone, when, out);
}

bool HistoryFromZoneFile(const unsigned char *data, size_t size, ZoneHistory *out) {
  if (data == nullptr || out == nullptr) return false;
  ZoneHistory zone;
  if (!ParseZoneFile(data, size, &zone)) return false;
  *out = std::move(zone);
  return true;
}

bool HistoryOfZoneName(const std::string &name, ZoneHistory *out) {
  if (name.empty() || out == nullptr) return false;
  std::string path = name;
  if (name[0] != '/') {
    const char *dir = std::getenv("TZDIR");
    path = std::string(dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo") + "/" + name;
  }
  // The file last read is kept while it stays the same file, unchanged: a
  // zone is looked up for every local time.
  struct Kept {
    std::string path;
    struct stat file;
    ZoneHistory zone;
  };
  static std::mutex kept_lock;
  static Kept *kept = new Kept{};  // left to the end of the process
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return false;
  auto same = [&file](const struct stat &k) {
    return k.st_dev == file.st_dev && k.st_ino == file.st_ino && k.st_size == file.st_size &&
           k.st_mtim.tv_sec == file.st_mtim.tv_sec && k.st_mtim.tv_nsec == file.st_mtim.tv_nsec &&
           k.st_ctim.tv_sec == file.st_ctim.tv_sec && k.st_ctim.tv_nsec == file.st_ctim.tv_nsec;
  };
  {
    std::lock_guard<std::mutex> lock(kept_lock);
    if (kept->path == path && same(kept->file)) {
      *out = kept->zone;
      return true;
    }
  }
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return false;
  constexpr size_t kMostBytes = 1 << 20;  // far more than any zone's file
  std::vector<unsigned char> bytes;
  char piece[4096];
  while (stream.read(piece, sizeof piece) || stream.gcount() > 0) {
    bytes.insert(bytes.end(), piece, piece + stream.gcount());
    if (bytes.size() > kMostBytes) return false;
  }
  ZoneHistory zone;
  if (!ParseZoneFile(bytes.data(), bytes.size(), &zone)) return false;
  {
    std::lock_guard<std::mutex> lock(kept_lock);
    kept->path = path;
    kept->file = file;
    kept->zone = zone;
  }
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

bool ProcessTypeAt(int64_t utc, LocalType *out) {
  *out = LocalType{0, false};
  bool typed = true;
  bool read = FromProcessZone(
      [&](const char *name) {
        ZoneHistory zone;
        if (!HistoryOfZoneName(name, &zone)) return false;
        typed = TypeAt(zone, utc, out);
        return true;
      },
      [&](const char *text) {
        RuleText rules;
        if (!ReadRuleText(text, &rules)) return false;
        typed = TypeAt(rules, utc, out);
        return true;
      });
  return read && typed;
}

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
                           RuleText rules;
                           if (!ReadRuleText(text, &rules)) return false;
                           out->types[0].offset = rules.standard;
                           out->footer = text;
                           return true;
                         });
}

}  // namespace qxwin::tz
