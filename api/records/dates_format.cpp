// Dates and times as text: timestamps through the Windows date and time
// pictures (or strftime with QXDATE), and Julian days through the
// "sShortDate" picture translated into %-directives.
#include <cstdio>
#include <cstring>

#include "dates_internal.h"
#include "qx/utl/mbstring.h"
#include "qxwin/datetime.h"

namespace {

using namespace qxapi;

// The directive form, terminator included, never grows beyond this many bytes.
constexpr size_t kDirectiveRoom = 512;

// The tm as a SYSTEMTIME; false when a field does not fit its 16 bits (a
// cut year would format as another year).
bool ToSystemTime(const struct tm &t, SYSTEMTIME *st) {
  // The year is tm_year + 1900. A negative or wide field stops the conversion instead of wrapping.
  const long long fields[] = {static_cast<long long>(t.tm_year) + 1900, t.tm_mon + 1LL, t.tm_wday, t.tm_mday,
                              t.tm_hour, t.tm_min, t.tm_sec};
  for (long long f : fields)
    if (f < 0 || f > 0xFFFF) return false;
  *st = SYSTEMTIME{};
  st->wYear = static_cast<WORD>(fields[0]);
  st->wMonth = static_cast<WORD>(fields[1]);
  st->wDayOfWeek = static_cast<WORD>(fields[2]);
  st->wDay = static_cast<WORD>(fields[3]);
  st->wHour = static_cast<WORD>(fields[4]);
  st->wMinute = static_cast<WORD>(fields[5]);
  st->wSecond = static_cast<WORD>(fields[6]);
  return true;
}

// Common start of the three timestamp formatters: false (with the result in
// *rc) when there is nothing to format.
bool Prepare(char *buffer, int size, const struct tm *time, int *rc) {
  *rc = 0;
  // The buffer is emptied before anything can fail, so each early return leaves empty text.
  if (!buffer || size <= 0) return false;
  buffer[0] = '\0';
  if (!time) return false;
  *rc = InitDateLocale();
  return *rc == 0;
}

// The time picture: `variable`'s value when given and set, else the
// "sTimeFormat" setting, else none (the locale's).
int TimeText(const char *variable, const struct tm &time, char *buffer, int size) {
  // An empty "sTimeFormat" setting leaves the picture null, and the locale's own format is then
  // used.
  const char *picture = variable ? SettingVariable(variable) : nullptr;
  std::string setting;
  if (!picture) {
    setting = InternationalSetting("sTimeFormat");
    if (!setting.empty()) picture = setting.c_str();
  }
  SYSTEMTIME st;
  if (!ToSystemTime(time, &st)) return 0;
  return GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, picture, buffer, size);
}

// ---- Julian days through picture letters ----

struct PictureLetter {
  // Each picture letter run and the directive that replaces it. The table lists the longest run of
  // each letter first, so "dddd" is not read as four "d".
  const char *picture;
  const char *directive;
};
// Longest first for each letter.
const PictureLetter kPictureLetters[] = {
    {"dddd", "%A"}, {"ddd", "%a"}, {"dd", "%02d"}, {"d", "%.1e"},  {"MMMM", "%B"}, {"MMM", "%b"},
    {"MM", "%02m"}, {"M", "%.1m"}, {"yyyy", "%Y"}, {"yy", "%y"},   {"y", "%.1y"},
};

// Appends `text` to `out` while it fits in `room` bytes (terminator
// included), never splitting a character. False when it was cut.
bool AppendCut(std::string &out, const char *text, size_t len, size_t room) {
  size_t used = 0;
  while (used < len) {
    size_t n = static_cast<size_t>(CharLength(text + used));
    // A character that claims more bytes than are left is taken short, so the copy never reads
    // past len.
    if (used + n > len) n = len - used;
    if (out.size() + n + 1 > room) return false;
    out.append(text + used, n);
    used += n;
  }
  return true;
}

// Turns a date picture into directives. For example, "dd/MM/yyyy" becomes "%02d/%02m/%Y", and
// characters that match no letter run are copied unchanged, one whole character at a time.
std::string PictureToDirectives(const char *picture) {
  std::string out;
  const char *p = picture;
  while (*p) {
    const PictureLetter *hit = nullptr;
    for (const PictureLetter &l : kPictureLetters) {
      if (std::strncmp(p, l.picture, std::strlen(l.picture)) == 0) {
        hit = &l;
        break;
      }
    }
    const char *piece = hit ? hit->directive : p;
    const size_t len = hit ? std::strlen(hit->directive) : static_cast<size_t>(CharLength(p));
    // A directive is never cut in half: it goes whole or not at all.
    if (out.size() + len + 1 > kDirectiveRoom) break;
    out.append(piece, len);
    p += hit ? std::strlen(hit->picture) : len;
  }
  return out;
}

// Default widths: two for e, d, m and y, zero-padded for all but e, and four for Y. Flags read
// from the directive override them. For example, "%.1e" on day 5 gives "5", and "%02d" gives "05".
// The width is capped at 40 so the text always fits in 48 bytes.
std::string Number(long long value, const Directive &d) {
  int width = 1;
  bool zero = false;
  switch (d.letter) {
    case 'e': width = 2; break;
    case 'd': case 'm': case 'y': width = 2; zero = true; break;
    case 'Y': width = 4; break;
    default: break;
  }
  if (d.width >= 0) width = d.width;
  if (d.zeroPad) zero = true;
  if (d.noPad) width = 1;
  char text[48];
  std::snprintf(text, sizeof text, zero ? "%0*lld" : "%*lld", width > 40 ? 40 : width, value);
  return text;
}

// An index outside the table gives empty text.
const char *TableName(const char *const *table, int count, int index) {
  return index >= 0 && index < count ? table[index] : "";
}

// Expands the directive form for one Julian day into at most size - 1 bytes.
void ExpandDirectives(const std::string &form, int32_t julianDay, char *buffer, size_t size) {
  // Years before 1 are shown as 1 - year, with " BC" added when any year was printed, so year 0
  // shows as 1 BC and year -1 as 2 BC.
  const DateLocaleTables &t = DateTables();
  QXDateStruct date;
  JulianDayToDate(julianDay, &date);
  const long long shownYear = date.year < 1 ? 1 - static_cast<long long>(date.year) : date.year;
  // JD 2451545 % 7 = 5, which is Saturday with Monday as 0. For that day %u prints 6 and %w prints
  // 6, because %w counts Sunday as 0.
  const int mondayIndex = julianDay % 7;  // 0 Monday; negative days name nothing
  bool yearShown = false;
  std::string out;
  const char *p = form.c_str();
  bool full = false;
  while (*p && !full) {
    const char *percent = std::strchr(p, '%');
    const size_t literal = percent ? static_cast<size_t>(percent - p) : std::strlen(p);
    // When the literal text does not fit, expansion stops and the text so far is kept.
    if (!AppendCut(out, p, literal, size)) break;
    if (!percent) break;
    Directive d;
    p = ReadFormatDirective(percent + 1, &d);
    std::string piece;
    char text[64];
    // With monthFirst, %D and %x print month before day, and otherwise day before month.
    const int first = t.monthFirst ? date.month : date.day, second = t.monthFirst ? date.day : date.month;
    switch (d.letter) {
      case '%': piece = "%"; break;
      case 'A': piece = TableName(t.dayName, 7, mondayIndex); break;
      case 'a': piece = TableName(t.abbrevDayName, 7, mondayIndex); break;
      case 'B': piece = TableName(t.monthName, 12, date.month - 1); break;
      case 'b': case 'h': piece = TableName(t.abbrevMonthName, 12, date.month - 1); break;
      case 'd': case 'e': piece = Number(date.day, d); break;
      case 'm': piece = Number(date.month, d); break;
      case 'j':
        // Day of the year: 1 January gives 1.
        piece = Number(julianDay - JulianDayOf(date.year, 1, 1) + 1, d);
        break;
      case 'Y': piece = Number(shownYear, d); yearShown = true; break;
      case 'y': piece = Number(shownYear % 100, d); yearShown = true; break;
      case 'D':
        std::snprintf(text, sizeof text, "%02d/%02d/%02d", first, second, static_cast<int>(shownYear % 100));
        piece = text;
        yearShown = true;
        break;
      case 'x':
        std::snprintf(text, sizeof text, "%02d/%02d/%04lld", first, second, shownYear);
        piece = text;
        yearShown = true;
        break;
      case 'u': piece = Number(mondayIndex >= 0 ? mondayIndex + 1 : mondayIndex, d); break;
      case 'w': piece = Number(mondayIndex >= 0 ? (mondayIndex + 1) % 7 : mondayIndex, d); break;
      case 'n': piece = "\n"; break;
      case 't': piece = "\t"; break;
      default: break;
    }
    full = !AppendCut(out, piece.c_str(), piece.size(), size);
  }
  if (yearShown && date.year < 1) AppendCut(out, " BC", 3, size);
  // AppendCut kept out.size() + 1 within size, so the copy, terminator included, fits the buffer.
  std::memcpy(buffer, out.c_str(), out.size() + 1);
}

}  // namespace

namespace qxapi {

// Skips the flags '-', '.', '?' and 'O'. A space turns off padding and '0' turns on zero padding.
// The width stops growing at 1000 or more. At the end of the string, the letter is '\0' and p
// stays on the terminator.
const char *ReadFormatDirective(const char *p, Directive *d) {
  for (;; ++p) {
    if (*p == '-' || *p == '.' || *p == '?' || *p == 'O') continue;
    if (*p == ' ') {
      d->noPad = true;
      continue;
    }
    if (*p == '0') {
      d->zeroPad = true;
      continue;
    }
    break;
  }
  if (*p >= '1' && *p <= '9') {
    d->width = 0;
    while (*p >= '0' && *p <= '9') {
      if (d->width < 1000) d->width = d->width * 10 + (*p - '0');
      ++p;
    }
  }
  d->letter = *p;
  return *p ? p + 1 : p;
}

// Picture order: the date-only variable, then the "sShortDate" setting, then the user locale's
// short date. A null or empty buffer returns 0 after the locale is set up.
int FormatJulianDate(int32_t julianDay, char *buffer, int size) {
  int rc = InitDateLocale();
  if (rc) return rc;
  if (!buffer || size <= 0) return 0;
  const char *picture = SettingVariable(DateTables().dateOnlyVariable);
  std::string setting;
  if (!picture) {
    setting = InternationalSetting("sShortDate");
    if (setting.empty()) {
      char text[256] = {};
      if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, text, sizeof text) > 0) setting = text;
    }
    picture = setting.c_str();
  }
  ExpandDirectives(PictureToDirectives(picture), julianDay, buffer, static_cast<size_t>(size));
  return 0;
}

}  // namespace qxapi

extern "C" {

// Returns GetDateFormatA's count, or 0 with an empty buffer when there is no time, no room or an
// unsuitable year. A null picture from the variable leaves the locale's format in use.
int FormatDateText(char *buffer, int size, const struct tm *time) {
  int rc;
  if (!Prepare(buffer, size, time, &rc)) return 0;
  SYSTEMTIME st;
  if (!ToSystemTime(*time, &st)) return 0;
  return GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, SettingVariable(DateTables().dateOnlyVariable), buffer,
                        size);
}

int FormatTimeText(char *buffer, int size, const struct tm *time) {
  int rc;
  if (!Prepare(buffer, size, time, &rc)) return 0;
  return TimeText(DateTables().timeOnlyVariable, *time, buffer, size);
}

int FormatDateTimeText(char *buffer, int size, const struct tm *time) {
  int rc;
  if (!Prepare(buffer, size, time, &rc)) return 0;
  // A set date-time variable is taken as a strftime format, and its count is returned directly.
  if (const char *format = SettingVariable(DateTables().dateTimeVariable))
    return static_cast<int>(strftime(buffer, static_cast<size_t>(size), format, time));
  SYSTEMTIME st;
  if (!ToSystemTime(*time, &st)) return 0;
  int n = GetDateFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, size);
  if (n <= 0 || n >= size) {
    buffer[0] = '\0';  // no room for the time: no half text
    return 0;
  }
  // GetDateFormatA's count includes the terminator, so index n - 1 is that terminator. It becomes
  // the space before the time, and n < size leaves room to terminate at n.
  buffer[n - 1] = ' ';
  buffer[n] = '\0';
  int m = TimeText(nullptr, *time, buffer + n, size - n);
  // When the time does not fit, the whole buffer is emptied rather than keeping the date alone.
  if (m <= 0) buffer[0] = '\0';
  return m;
}

int FormatJulianDateText(int32_t julianDay, char *buffer) {
  // The buffer must hold QX_JULIAN_DATE_TEXT_SIZE bytes.
  return qxapi::FormatJulianDate(julianDay, buffer, QX_JULIAN_DATE_TEXT_SIZE);
}

}  // extern "C"
