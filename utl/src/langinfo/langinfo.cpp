// mblanginfo: day and month names, AM/PM texts and strftime-style date and
// time formats of the system default locale, read once into a cache.
#include "langinfo/langinfo.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "format/utf8_text.h"
#include "qx/utl/langinfo.h"
#include "qx/utl/mbprintf.h"
#include "qx/utl/mbscanf.h"
#include "qxwin/locale.h"
#include "utf8mode.h"

namespace qxutl {

namespace {

constexpr int kItemCount = 55;
constexpr size_t kFormatRoom = 64;
constexpr size_t kSeparatorRoom = 8;

struct LangInfoCache {
  char *names = nullptr;  // one block holding the 40 names
  const char *items[kItemCount] = {};
  char date_format[kFormatRoom] = {};
  char time_format[kFormatRoom] = {};
  char date_time_format[2 * kFormatRoom] = {};
  char date_separator[kSeparatorRoom] = {};
  char time_separator[kSeparatorRoom] = {};
};

LangInfoCache g_cache;
std::atomic<bool> g_built{false};
CRITICAL_SECTION g_lock;

// Locale text for the system default locale, as the library's locale-info
// wrapper gives it: UTF-8 in UTF-8 mode, else code-page text. With count 0
// returns the bytes needed including the terminator.
int LocaleText(LCTYPE type, char *out, int count) {
  if (!Utf8Mode()) return GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, type, out, count);
  int units = GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, type, nullptr, 0);
  if (units <= 0) return 0;
  std::u16string wide((size_t)units, u'\0');
  if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, type, reinterpret_cast<LPWSTR>(&wide[0]), units) <= 0) return 0;
  icu::UnicodeString u(reinterpret_cast<const UChar *>(wide.data()), units - 1);
  std::string text = ToUtf8(u);
  if (count == 0) return (int)text.size() + 1;
  if ((int)text.size() + 1 > count) return 0;
  std::memcpy(out, text.c_str(), text.size() + 1);
  return (int)text.size() + 1;
}

// A numeric setting, parsed as a decimal number; 0 when absent.
int Setting(LCTYPE type) {
  char text[16] = {};
  if (LocaleText(type, text, sizeof text) <= 0) return 0;
  int value = 0;
  return mbsscanf(text, "%d", &value) == 1 ? value : 0;
}

// The first character of a separator setting.
void Separator(LCTYPE type, char *out) {
  char text[kSeparatorRoom] = {};
  out[0] = '\0';
  if (LocaleText(type, text, sizeof text) <= 0) return;
  size_t n = Utf8Mode() ? Utf8SequenceLength((unsigned char)text[0]) : 1;
  if (n > std::strlen(text)) n = std::strlen(text);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// The names in reading order: each month with its abbreviation, then each
// day with its abbreviation, then AM and PM.
struct NameSlot {
  LCTYPE type;
  int item;
};

int NameSlots(NameSlot *slots) {
  int n = 0;
  for (int m = 0; m < 12; ++m) {
    slots[n++] = {(LCTYPE)(LOCALE_SMONTHNAME1 + m), QX_LANGINFO_MONTH_1 + m};
    slots[n++] = {(LCTYPE)(LOCALE_SABBREVMONTHNAME1 + m), QX_LANGINFO_ABBREV_MONTH_1 + m};
  }
  for (int d = 0; d < 7; ++d) {
    slots[n++] = {(LCTYPE)(LOCALE_SDAYNAME1 + d), QX_LANGINFO_DAY_1 + d};
    slots[n++] = {(LCTYPE)(LOCALE_SABBREVDAYNAME1 + d), QX_LANGINFO_ABBREV_DAY_1 + d};
  }
  slots[n++] = {LOCALE_S1159, QX_LANGINFO_AM};
  slots[n++] = {LOCALE_S2359, QX_LANGINFO_PM};
  return n;
}

// Builds the cache; 0 on success, 300 when memory ran out.
int BuildLangInfo() {
  if (g_built.load(std::memory_order_acquire)) return 0;
  NameSlot slots[40];
  const int count = NameSlots(slots);
  int sizes[40];
  size_t total = 0;
  for (int i = 0; i < count; ++i) {
    int n = LocaleText(slots[i].type, nullptr, 0);
    sizes[i] = n > 0 ? n : 1;
    total += (size_t)sizes[i];
  }
  char *block = static_cast<char *>(std::malloc(total));
  if (!block) return 300;
  char *p = block;
  for (int i = 0; i < count; ++i) {
    if (LocaleText(slots[i].type, p, sizes[i]) <= 0) *p = '\0';
    g_cache.items[slots[i].item] = p;
    p += sizes[i];
  }
  g_cache.names = block;

  LangInfoCache &c = g_cache;
  Separator(LOCALE_SDATE, c.date_separator);
  Separator(LOCALE_STIME, c.time_separator);

  const char *day = Setting(LOCALE_IDAYLZERO) ? "%d" : "%e";
  Setting(LOCALE_IMONLZERO);  // read, as on Windows, but months always have two digits
  const char *month = "%m";
  const char *year = Setting(LOCALE_ICENTURY) ? "%Y" : "%y";
  const bool hour24 = Setting(LOCALE_ITIME) != 0;
  const bool hour_zero = Setting(LOCALE_ITLZERO) != 0;
  const char *hour = hour24 ? (hour_zero ? "%H" : "%k") : (hour_zero ? "%I" : "%l");

  const char *first = nullptr, *second = nullptr, *third = nullptr;
  switch (Setting(LOCALE_IDATE)) {
    case 0: first = month; second = day; third = year; break;
    case 1: first = day; second = month; third = year; break;
    case 2: first = year; second = month; third = day; break;
    default: break;
  }
  const char *sep = c.date_separator;
  if (first) mbsnprintf(c.date_format, sizeof c.date_format, "%s%s%s%s%s", first, sep, second, sep, third);
  else c.date_format[0] = '\0';
  mbsnprintf(c.time_format, sizeof c.time_format, "%s%s%%M%s%%S%s", hour, c.time_separator, c.time_separator,
             hour24 ? "" : " %p");
  mbsnprintf(c.date_time_format, sizeof c.date_time_format, "%s %s", c.date_format, c.time_format);
  c.items[QX_LANGINFO_DATE_TIME_FORMAT] = c.date_time_format;
  c.items[QX_LANGINFO_DATE_FORMAT] = c.date_format;
  c.items[QX_LANGINFO_TIME_FORMAT] = c.time_format;

  g_built.store(true, std::memory_order_release);
  return 0;
}

bool g_lock_ready = false;

// Until the library's attach and detach routines call these, the library's
// own constructor and destructor do. Both may run twice harmlessly.
__attribute__((constructor)) void AttachLangInfo() { InitLangInfoLock(); }
__attribute__((destructor)) void DetachLangInfo() { ReleaseLangInfo(); }

}  // namespace

void InitLangInfoLock() {
  if (g_lock_ready) return;
  InitializeCriticalSection(&g_lock);
  g_lock_ready = true;
}

void ReleaseLangInfo() {
  g_built.store(false);
  std::free(g_cache.names);
  g_cache = LangInfoCache();
}

}  // namespace qxutl

extern "C" const char *mblanginfo(int item) {
  using namespace qxutl;
  if (!g_built.load(std::memory_order_acquire)) {
    EnterCriticalSection(&g_lock);
    BuildLangInfo();
    LeaveCriticalSection(&g_lock);
    if (!g_built.load(std::memory_order_acquire)) return "";
  }
  if (item < 0 || item >= kItemCount || !g_cache.items[item]) return "";
  return g_cache.items[item];
}
