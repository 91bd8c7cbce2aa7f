// Dates and times as text by the Windows picture letters.
#include <ctime>
#include <cstring>
#include <string>

#include "ansi_text.h"
#include "qxwin/datetime.h"

namespace {

using qxwin::WideString;

// GetLocaleInfoW counts the terminator, so n - 1 characters are kept; failure gives an empty
// string.
WideString LocaleText(LCID locale, LCTYPE type) {
  WCHAR buf[128];
  int n = GetLocaleInfoW(locale, type, buf, 128);
  return n > 0 ? WideString(buf, static_cast<size_t>(n - 1)) : WideString();
}

// Pads with leading zeros but never truncates: Number(7, 2) is "07", Number(2024, 1) is "2024".
WideString Number(unsigned value, size_t width) {
  std::string digits = std::to_string(value);
  while (digits.size() < width) digits.insert(digits.begin(), '0');
  return WideString(digits.begin(), digits.end());
}

SYSTEMTIME Now() {
  time_t t = time(nullptr);
  struct tm local;
  localtime_r(&t, &local);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(local.tm_year + 1900);
  st.wMonth = static_cast<WORD>(local.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  st.wDay = static_cast<WORD>(local.tm_mday);
  st.wHour = static_cast<WORD>(local.tm_hour);
  st.wMinute = static_cast<WORD>(local.tm_min);
  st.wSecond = static_cast<WORD>(local.tm_sec);
  return st;
}

// The weekday of a Gregorian date (0 = Sunday).
WORD Weekday(const SYSTEMTIME &st) {
  // Zeller's congruence, with January and February as months 13 and 14 of the year before. For
  // 2024-03-01: h = (1 + 10 + 24 + 6 + 5 + 100) % 7 = 6, Friday counting from Saturday, and (6 +
  // 6) % 7 = 5 counting from Sunday.
  int y = st.wYear, m = st.wMonth;
  if (m < 3) {
    m += 12;
    --y;
  }
  int k = y % 100, j = y / 100;
  int h = (st.wDay + 13 * (m + 1) / 5 + k + k / 4 + j / 4 + 5 * j) % 7;  // 0 = Saturday
  return static_cast<WORD>((h + 6) % 7);
}

bool ValidDate(const SYSTEMTIME &st) {
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wYear < 1601 || st.wYear > 30827) return false;
  // 2000 is a leap year and 1900 is not; the 29 in the table is refused for February in other
  // years.
  bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
  return st.wDay <= days[st.wMonth - 1] && !(st.wMonth == 2 && st.wDay == 29 && !leap);
}

// Expands `picture`; `date` chooses which letters are pictures.
WideString Expand(LCID locale, const SYSTEMTIME &st, const WideString &picture, bool date, DWORD flags) {
  WideString out;
  size_t i = 0;
  while (i < picture.size()) {
    WCHAR c = picture[i];
    // Quoted text is copied literally, '' inside quotes giving one quote; an unclosed quote runs
    // to the end.
    if (c == '\'') {
      size_t j = i + 1;
      while (j < picture.size()) {
        if (picture[j] == '\'') {
          if (j + 1 < picture.size() && picture[j + 1] == '\'') {
            out += '\'';
            j += 2;
            continue;
          }
          break;
        }
        out += picture[j++];
      }
      i = j + 1;
      continue;
    }
    // A run of one letter is one field, and its length picks the form.
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    bool used = true;
    if (date && c == 'd') {
      // ddd and longer give day names; those constants start at Monday, so (weekday + 6) % 7 sends
      // Sunday (0) to the seventh.
      if (run <= 2) out += Number(st.wDay, run);
      else
        out += LocaleText(locale, (run == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + (Weekday(st) + 6) % 7);
    } else if (date && c == 'M') {
      if (run <= 2) out += Number(st.wMonth, run);
      else out += LocaleText(locale, (run == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) + st.wMonth - 1);
    } else if (date && c == 'y') {
      // y or yy give the year modulo 100, so 2005 with yy is "05"; three or more give the full
      // year.
      if (run <= 2) out += Number(st.wYear % 100, run);
      else out += Number(st.wYear, 1);
    } else if (date && c == 'g') {
      const char era[] = "A.D.";
      out.append(era, era + 4);
    } else if (!date && (c == 'h' || c == 'H')) {
      unsigned hour = st.wHour;
      // Unless TIME_FORCE24HOURFORMAT is set, h maps hour 0 to 12 and 13 to 1; H keeps 0 to 23.
      if (c == 'h' && !(flags & TIME_FORCE24HOURFORMAT)) hour = hour % 12 == 0 ? 12 : hour % 12;
      out += Number(hour, run >= 2 ? 2 : 1);
    } else if (!date && c == 'm') {
      out += Number(st.wMinute, run >= 2 ? 2 : 1);
    } else if (!date && c == 's') {
      out += Number(st.wSecond, run >= 2 ? 2 : 1);
    } else if (!date && c == 't') {
      if (!(flags & TIME_NOTIMEMARKER)) {
        WideString marker = LocaleText(locale, st.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359);
        // A single t keeps only the first character of the marker.
        out += run == 1 ? marker.substr(0, 1) : marker;
      }
    } else {
      // Other characters, and letters of the other kind such as h in a date, are copied as they
      // stand.
      used = false;
    }
    if (!used) out.append(run, c);
    i += run;
  }
  return out;
}

// Drops the seconds (or minutes and seconds) with the separator before them.
WideString WithoutParts(const WideString &picture, DWORD flags) {
  if (!(flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))) return picture;
  WideString out;
  // For "hh:mm:ss tt" with TIME_NOSECONDS, reaching s pops ':' from "hh:mm:", skips the second s
  // and copies " tt", giving "hh:mm tt"; TIME_NOMINUTESORSECONDS gives "hh tt".
  for (size_t i = 0; i < picture.size(); ++i) {
    WCHAR c = picture[i];
    bool drop = c == 's' || ((flags & TIME_NOMINUTESORSECONDS) && c == 'm');
    if (!drop) {
      out += c;
      continue;
    }
    // Remove the separator between the previous field and this one.
    while (!out.empty() && out.back() != 'h' && out.back() != 'H' && out.back() != 'm' && out.back() != 's')
      out.pop_back();
    while (i + 1 < picture.size() && picture[i + 1] == c) ++i;
  }
  return out;
}

// Unlike the code-page conversions, the count includes the terminator that is always written:
// "7/4" needs 4; a size of 0 returns that need.
template <class CharT>
int Deliver(const std::basic_string<CharT> &text, CharT *out, int size) {
  if (size < 0 || (size > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int need = static_cast<int>(text.size()) + 1;
  if (size == 0) return need;
  if (need > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, text.c_str(), static_cast<size_t>(need) * sizeof(CharT));
  return need;
}

bool Format(LCID locale, DWORD flags, const SYSTEMTIME *given, const WCHAR *picture, bool date, WideString *out) {
  // A null SYSTEMTIME means the current local time.
  SYSTEMTIME st = given ? *given : Now();
  // Times check only hour, minute and second.
  if (date) {
    if (!ValidDate(st)) return false;
    // The caller's wDayOfWeek is replaced by the computed weekday.
    st.wDayOfWeek = Weekday(st);
  } else if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59) {
    return false;
  }
  // With no picture the locale supplies the long or short date, or the time format.
  WideString pic = picture ? WideString(picture, qxwin::WideLength(picture))
                           : LocaleText(locale, date ? ((flags & DATE_LONGDATE) ? LOCALE_SLONGDATE : LOCALE_SSHORTDATE)
                                                     : LOCALE_STIMEFORMAT);
  // Parts are dropped only for times, from a given picture and a locale one alike.
  if (!date) pic = WithoutParts(pic, flags);
  *out = Expand(locale, st, pic, date, flags);
  return true;
}

int FormatW(LCID locale, DWORD flags, const SYSTEMTIME *st, LPCWSTR picture, LPWSTR out, int size, bool date) {
  WideString text;
  if (!Format(locale, flags, st, picture, date, &text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Deliver(text, out, size);
}

int FormatA(LCID locale, DWORD flags, const SYSTEMTIME *st, LPCSTR picture, LPSTR out, int size, bool date) {
  // A null picture stays null, so Format uses the locale's picture rather than an empty one.
  WideString wide_picture = picture ? qxwin::AnsiToWide(picture, std::strlen(picture)) : WideString();
  WideString text;
  if (!Format(locale, flags, st, picture ? wide_picture.c_str() : nullptr, date, &text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Narrowing before Deliver makes the sizes and the count ANSI bytes.
  return Deliver(qxwin::WideToAnsi(text.data(), text.size()), out, size);
}

}  // namespace

extern "C" {

int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME *date, LPCSTR picture, LPSTR out, int size) {
  return FormatA(locale, flags, date, picture, out, size, true);
}
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME *date, LPCWSTR picture, LPWSTR out, int size) {
  return FormatW(locale, flags, date, picture, out, size, true);
}
int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR out, int size) {
  return FormatA(locale, flags, time, picture, out, size, false);
}
int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCWSTR picture, LPWSTR out, int size) {
  return FormatW(locale, flags, time, picture, out, size, false);
}

}  // extern "C"
