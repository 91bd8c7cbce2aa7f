// The process's date locale tables: month, weekday and day-period names, the
// names of the date-format environment variables, the day/month order and
// the century window. Built once, on first use, and kept until exit.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "dates_internal.h"
#include "qx/qxstatus.h"
#include "qx/utl/langinfo.h"
#include "qx/utl/mbstring.h"
#include "qxwin/qxwin.h"

namespace qxapi {

namespace {

// Filled in once by InitDateLocale. Its text pointers all point into a single malloc'd block that
// is never freed. g_built is stored with release only after every field is written, so a reader
// that sees it true with acquire sees complete tables.
DateLocaleTables g_tables;
std::atomic<bool> g_built{false};
// Serializes builders; the acquire check in InitDateLocale lets already-built calls skip the lock.
std::mutex g_lock;

// The variable name from catalog set 255, or the default name.
std::string VariableName(int32_t number, const char *fallback) {
  // A null or empty catalog text falls back to the built-in name; either way the result is copied
  // into a std::string.
  const char *text = GetCatalogMessage(255, number);
  return text && *text ? text : fallback;
}

// 1 when the first of B b h m in the format comes before the first of d e.
int MonthFirst(const char *format) {
  // Scans every character, including directive letters and literals. "%d/%m/%y" reaches 'd' first
  // and gives 0, "%Y-%m-%d" reaches 'm' first and gives 1, and a null format or one with none of
  // these letters gives 1.
  for (const char *p = format; p && *p; ++p) {
    if (std::strchr("Bbhm", *p)) return 1;
    if (*p == 'd' || *p == 'e') return 0;
  }
  return 1;
}

int CurrentLocalYear() {
  time_t now = time(nullptr);
  struct tm local;
  // If localtime_r fails, 1970 is used so the century window still gets a value.
  if (!localtime_r(&now, &local)) return 1970;
  return local.tm_year + 1900;
}

}  // namespace

int InitDateLocale() {
  if (g_built.load(std::memory_order_acquire)) return 0;
  std::lock_guard<std::mutex> guard(g_lock);
  // Checked again under the lock because another thread may have finished building while this one
  // waited.
  if (g_built.load(std::memory_order_relaxed)) return 0;

  // Every text in the order of the table, measured and copied into one block.
  std::string texts[12 + 12 + 7 + 7 + 2 + 3];
  int n = 0;
  for (int m = 0; m < 12; ++m) texts[n++] = mblanginfo(QX_LANGINFO_MONTH_1 + m);
  for (int m = 0; m < 12; ++m) texts[n++] = mblanginfo(QX_LANGINFO_ABBREV_MONTH_1 + m);
  for (int d = 0; d < 7; ++d) texts[n++] = mblanginfo(QX_LANGINFO_DAY_1 + d);
  for (int d = 0; d < 7; ++d) texts[n++] = mblanginfo(QX_LANGINFO_ABBREV_DAY_1 + d);
  texts[n++] = mblanginfo(QX_LANGINFO_AM);
  texts[n++] = mblanginfo(QX_LANGINFO_PM);
  texts[n++] = VariableName(101, "QXDATE");
  texts[n++] = VariableName(102, "QXDATEONLY");
  texts[n++] = VariableName(103, "QXTIMEONLY");
  size_t total = 0;
  // Each text is counted with its terminator, since the copy loop below copies the terminators
  // too.
  for (int i = 0; i < n; ++i) total += texts[i].size() + 1;
  char *block = static_cast<char *>(std::malloc(total));
  // Nothing has been written to g_tables and g_built stays false, so a later call starts over.
  if (!block) return kDatesNoMemory;
  const char *ptrs[sizeof texts / sizeof texts[0]];
  char *p = block;
  for (int i = 0; i < n; ++i) {
    std::memcpy(p, texts[i].c_str(), texts[i].size() + 1);
    ptrs[i] = p;
    p += texts[i].size() + 1;
  }
  DateLocaleTables &t = g_tables;
  int k = 0;
  // These assignments must follow the order in which texts was filled: 12 months, 12
  // abbreviations, 7 days, 7 abbreviations, AM, PM, then the three variable names, 43 in all.
  for (auto &name : t.monthName) name = ptrs[k++];
  for (auto &name : t.abbrevMonthName) name = ptrs[k++];
  for (auto &name : t.dayName) name = ptrs[k++];
  for (auto &name : t.abbrevDayName) name = ptrs[k++];
  t.amText = ptrs[k++];
  t.pmText = ptrs[k++];
  t.dateTimeVariable = ptrs[k++];
  t.dateOnlyVariable = ptrs[k++];
  t.timeOnlyVariable = ptrs[k++];
  // A set date-time variable decides the day/month order; otherwise the locale's date-time format
  // does.
  const char *format = SettingVariable(t.dateTimeVariable);
  t.monthFirst = MonthFirst(format ? format : mblanginfo(QX_LANGINFO_DATE_TIME_FORMAT));
  // The window ends 29 years after the current local year, so two-digit years fall within the
  // century that ends there.
  t.centuryWindowEnd = CurrentLocalYear() + 29;
  g_built.store(true, std::memory_order_release);
  return 0;
}

const DateLocaleTables &DateTables() { return g_tables; }

const char *SettingVariable(const char *name) {
  const char *value = std::getenv(name);
  return value && *value ? value : nullptr;
}

std::string InternationalSetting(const char *name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return std::string();
  char data[256] = {};
  // The reported size leaves one byte spare, so the terminator written below always fits even when
  // the stored value has none.
  DWORD type = 0, size = sizeof data - 1;
  LSTATUS rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::string();
  data[sizeof data - 1] = '\0';
  return data;
}

const char *SkipBlanksAndTabs(const char *p) {
  while (IsBlankOrTab(*p)) ++p;
  return p;
}

bool ReadDigits(const char **t, int maxDigits, long long *value) {
  const char *p = *t;
  long long v = 0;
  int n = 0;
  while (*p >= '0' && *p <= '9' && (maxDigits <= 0 || n < maxDigits)) {
    // Digits are still consumed once v reaches 100000000000, but they are no longer added, so the
    // value stays bounded.
    if (v < 100000000000LL) v = v * 10 + (*p - '0');
    ++p;
    ++n;
  }
  // With no digits, neither *t nor *value is touched.
  if (!n) return false;
  *value = v;
  *t = p;
  return true;
}

int CharLength(const char *p) {
  if (!*p) return 0;
  // A non-positive offset is taken as 1 so callers walking the text always advance.
  int n = mbnextcharoffset(p, 0);
  return n > 0 ? n : 1;
}

int MatchName(const char *text, const char *const *names, int count, int *index) {
  for (int i = 0; i < count; ++i) {
    // The first name in array order that prefixes the text wins, not the longest one.
    size_t len = std::strlen(names[i]);
    if (len && strncasecmp(text, names[i], len) == 0) {
      if (index) *index = i;
      return static_cast<int>(len);
    }
  }
  return -1;
}

}  // namespace qxapi
