// Date-and-time texts read into timestamps and times of day: a fixed list of
// patterns (the user's and the locale's formats first) matched by a small
// strftime-notation matcher.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dates_internal.h"
#include "qx/utl/langinfo.h"

namespace qxapi {

namespace {

// Upper bound on the format after a %D, %T or %X is replaced by its expansion plus the rest of the
// format.
constexpr size_t kMaxFormatLength = 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// No digit limit applies here; a saturated value simply fails the range check.
bool ReadInRange(const char **t, long long low, long long high, int *out) {
  long long v = 0;
  if (!ReadDigits(t, 0, &v) || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}

// Days of a month by the Gregorian rule; tm years below 1000 are taken as
// years after 1900.
int GregorianDays(int tmYear, int month0) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A tm_year of 100 is taken as 2000, which is divisible by 400 and so gives February 29 days.
  long long year = tmYear < 1000 ? static_cast<long long>(tmYear) + 1900 : tmYear;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month0 == 1 && leap ? 29 : kDays[month0];
}

bool OnlyBlanksLeft(const char *end) { return *SkipBlanksAndTabs(end) == '\0'; }

std::string LangInfo(int item) { return mblanginfo(item); }

}  // namespace

const char *MatchDateTimePattern(const std::string &format, const char *text, struct tm *tm, bool timeOnly) {
  const DateLocaleTables &tables = DateTables();
  // All fields are written to a copy, so *tm changes only when the whole pattern succeeds.
  struct tm w = *tm;
  const char *t = SkipBlanksAndTabs(text);
  // Empty or blank text never matches.
  if (!*t) return nullptr;
  std::string fmt = format;
  size_t i = 0;
  // A '%' is skipped, so every other character of the format is read as a directive letter; a
  // letter meant as a literal is still taken as a directive.
  while (i < fmt.size()) {
    const char c = fmt[i++];
    if (c == ' ' || c == '\t' || c == '%') continue;
    int value = 0, n = 0, index = 0;
    switch (c) {
      // A '.' followed by digits is a precision such as in "%.3S" and is passed over; otherwise
      // '.' must appear literally.
      case '.':
        if (i < fmt.size() && IsDigit(fmt[i])) {
          while (i < fmt.size() && IsDigit(fmt[i])) ++i;
          continue;
        }
        t = SkipBlanksAndTabs(t);
        if (*t != '.') return nullptr;
        ++t;
        break;
      case 'A': case 'a':
        if (timeOnly) return nullptr;
        n = MatchName(t, c == 'A' ? tables.dayName : tables.abbrevDayName, 7, &index);
        if (n >= 0) {
          // Table index 6 wraps to tm_wday 0 and index 0 gives 1. A missing weekday name is not an
          // error, and t stays where it was.
          w.tm_wday = (index + 1) % 7;
          t += n;
        }
        break;
      case 'B': case 'b': case 'h':
        if (timeOnly) return nullptr;
        n = MatchName(t, tables.monthName, 12, &index);
        // Full names are tried first so that a full month name is not matched only by its
        // abbreviated prefix.
        if (n < 0) n = MatchName(t, tables.abbrevMonthName, 12, &index);
        if (n < 0) return nullptr;
        w.tm_mon = index;
        t += n;
        break;
      case 'D': case 'T': case 'X': {
        if (c == 'D' && timeOnly) return nullptr;
        const char *replacement = c != 'D' ? "%H:%M:%S" : tables.monthFirst ? "%m/%d/%y" : "%d/%m/%y";
        // The expansion replaces the letter, and the remaining format is appended after it.
        // Matching restarts at the start of the new text; the letters already handled are gone.
        fmt = replacement + fmt.substr(i);
        if (fmt.size() > kMaxFormatLength) return nullptr;
        i = 0;
        continue;
      }
      case 'H': case 'k':
        if (!ReadInRange(&t, 0, 23, &w.tm_hour)) return nullptr;
        break;
      case 'I': case 'l':
        // 0 to 12 is accepted here; a later %p moves the hour into 0 to 23.
        if (!ReadInRange(&t, 0, 12, &w.tm_hour)) return nullptr;
        break;
      case 'M':
        if (!ReadInRange(&t, 0, 59, &w.tm_min)) return nullptr;
        break;
      case 'S':
        if (!ReadInRange(&t, 0, 59, &w.tm_sec)) return nullptr;
        break;
      case 'j':
        if (timeOnly || !ReadInRange(&t, 0, 365, &w.tm_yday)) return nullptr;
        break;
      case 'm':
        if (timeOnly || !ReadInRange(&t, 1, 12, &value)) return nullptr;
        w.tm_mon = value - 1;
        break;
      case 'w':
        if (timeOnly || !ReadInRange(&t, 1, 7, &value)) return nullptr;
        w.tm_wday = value - 1;
        break;
      case 'd': case 'e': {
        if (timeOnly) return nullptr;
        long long day = 0;
        // With no digits, the day becomes -1 and the final check rejects it. A day above 99 is
        // clamped to 99, which that check also rejects.
        w.tm_mday = ReadDigits(&t, 0, &day) ? static_cast<int>(day > 99 ? 99 : day) : -1;
        break;
      }
      case 'Y': case 'y': {
        long long year = 0;
        if (timeOnly || !ReadDigits(&t, 0, &year)) return nullptr;
        // 0 to 38 becomes 2000 to 2038, and 39 to 100 becomes 1939 to 2000; longer years are kept
        // as read.
        if (year <= 38) year += 2000;
        else if (year <= 100) year += 1900;
        if (year > 999999) return nullptr;  // far beyond any timestamp
        w.tm_year = static_cast<int>(year - 1900);
        break;
      }
      case 'p': {
        t = SkipBlanksAndTabs(t);
        const char *const names[2] = {tables.amText, tables.pmText};
        n = MatchName(t, names, 2, &index);
        if (n < 0) return nullptr;
        // AM rejects hours 13 to 23 and turns 12 into 0. PM adds 12 to hours 1 to 11 and leaves 12
        // and above unchanged.
        if (index == 0) {
          if (w.tm_hour > 12) return nullptr;
          if (w.tm_hour == 12) w.tm_hour = 0;
        } else if (w.tm_hour < 12) {
          w.tm_hour += 12;
        }
        t += n;
        break;
      }
      default:
        // With timeOnly, any letter that has no case above fails the match; otherwise such a
        // letter must appear literally in the text.
        if (timeOnly && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return nullptr;
        t = SkipBlanksAndTabs(t);
        if (*t != c) return nullptr;
        ++t;
        break;
    }
    t = SkipBlanksAndTabs(t);
    // Running out of text ends the match with success even if directives remain. "10:30" against
    // "%H:%M:%S" keeps the seconds from the copy of *tm.
    if (!*t) break;
  }
  if (!timeOnly) {
    // When no month, day or year was read, the check uses the values copied from *tm.
    if (w.tm_mon < 0 || w.tm_mon > 11 || w.tm_mday < 1 || w.tm_mday > GregorianDays(w.tm_year, w.tm_mon))
      return nullptr;
  }
  *tm = w;
  return t;
}

namespace {

struct Pattern {
  std::string format;
  bool needsEnd;  // counts only when nothing but blanks and tabs remains
};

// Tries the patterns in order on copies of *tm; the first that fits wins.
const char *FirstFit(const Pattern *patterns, size_t count, const char *text, struct tm *tm, bool timeOnly) {
  for (size_t k = 0; k < count; ++k) {
    // Each attempt starts from an untouched copy, so fields from a failed partial match do not
    // carry into the next pattern.
    struct tm w = *tm;
    const char *end = MatchDateTimePattern(patterns[k].format, text, &w, timeOnly);
    if (end && (!patterns[k].needsEnd || OnlyBlanksLeft(end))) {
      *tm = w;
      return end;
    }
  }
  return nullptr;
}

// Every date-and-time pattern in order, without the weekday retry.
const char *TryDateTimePatterns(const char *text, struct tm *tm) {
  const std::string date = LangInfo(QX_LANGINFO_DATE_FORMAT);
  const std::string time = LangInfo(QX_LANGINFO_TIME_FORMAT);
  std::string user;
  if (const char *value = SettingVariable(DateTables().dateTimeVariable)) user = value;
  const char *end = nullptr;

  std::vector<Pattern> first;
  // The user's variable is tried before the locale's date-time format, and both need the whole
  // text to match.
  if (!user.empty()) first.push_back({user, true});
  first.push_back({LangInfo(QX_LANGINFO_DATE_TIME_FORMAT), true});
  if ((end = FirstFit(first.data(), first.size(), text, tm, false))) return end;

  // The locale's date, then a time after it when text remains.
  {
    struct tm w = *tm;
    const char *afterDate = MatchDateTimePattern(date, text, &w);
    if (afterDate) {
      if (OnlyBlanksLeft(afterDate)) {
        *tm = w;
        return afterDate;
      }
      if ((end = ParseTimeAfterDate(afterDate, &w))) {
        *tm = w;
        return end;
      }
    }
  }

  // A pattern without needsEnd wins even when text remains after it. ParseDateTimeToTm then
  // refuses the text, and later patterns are never tried.
  const Pattern rest[] = {
      {date + " %I:%M:%S %p", false}, {date + " %p %I:%M:%S", false}, {date + " " + time, false},
      {"%y/%m/%d %H:%M:%S", false}, {"%y %m %d %H:%M:%S", false},
      {"%h %d %Y %H:%M:%S", true}, {"%h %d %y %H:%M", true}, {"%h %d %y %H:%M:%S", true},
      {"%h %d , %Y %H:%M:%S", true}, {"%h %d , %Y %H:%M", true}, {"%h %d , %y %H:%M:%S", true},
      {"%h %d , %y %H:%M", true},
      {"%h %d %Y %I:%M:%S %p", false}, {"%h %d %Y %I:%M %p", false}, {"%h %d %y %I:%M:%S %p", false},
      {"%h %d %y %I:%M %p", false}, {"%h %d , %Y %I:%M:%S %p", false}, {"%h %d , %Y %I:%M %p", false},
      {"%h %d , %y %I:%M:%S %p", false}, {"%h %d , %y %I:%M %p", false},
      {"%h %d %Y " + time, false}, {"%h %d %y " + time, false}, {"%h %d , %Y " + time, false},
      {"%h %d , %y " + time, false},
  };
  if ((end = FirstFit(rest, sizeof rest / sizeof rest[0], text, tm, false))) return end;

  // Dates alone, at midnight.
  const Pattern dates[] = {{date, false}, {"%h %d %Y", false}, {"%h %d %y", false}, {"%h %d , %Y", false},
                           {"%h %d , %y", false}};
  struct tm midnight = *tm;
  // Dates given without a time are set to midnight, whatever time fields *tm carried.
  midnight.tm_hour = midnight.tm_min = midnight.tm_sec = 0;
  if ((end = FirstFit(dates, sizeof dates / sizeof dates[0], text, &midnight, false))) {
    *tm = midnight;
    return end;
  }

  // These patterns are fixed, so the table is built once and kept; they are tried only when
  // everything above fails.
  static const Pattern kLast[] = {
      {"%A , %B %d , %Y %I:%M:%S %p", false}, {"%d %b %Y %H:%M:%S%p", false}, {"%d %b %Y %H:%M:%S %p", false},
      {"%d %b %Y %H:%M:%S", false}, {"%d %b %Y %H:%M%p", false}, {"%d %b %Y %H:%M %p", false},
      {"%d %b %Y %H:%M", false}, {"%d %b %Y %H%p", false}, {"%d %b %y%p", false}, {"%d %b %Y%p", false},
      {"%D %H:%M:%S %p", false}, {"%D %H:%M:%S%p", false}, {"%D %H:%M:%S", false}, {"%D %H:%M %p", false},
      {"%D %H:%M%p", false}, {"%D %H:%M", false}, {"%D %H%p", false}, {"%D %I:%M:%S %p", false},
      {"%D %I:%M:%S%p", false}, {"%D %I:%M:%S", false}, {"%D %I:%M %p", false}, {"%D %I:%M%p", false},
      {"%D %I:%M", false}, {"%D %I%p", false}, {"%D%p", false},
  };
  return FirstFit(kLast, sizeof kLast / sizeof kLast[0], text, tm, false);
}

// True for a text of digits only; the empty text counts as one.
bool AllDigits(const char *text) {
  for (const char *p = text; *p; ++p)
    if (!IsDigit(*p)) return false;
  return true;
}

long long DigitsValue(const char *text) {
  long long v = 0;
  ReadDigits(&text, 0, &v);
  return v;
}

}  // namespace

const char *ParseTimeAfterDate(const char *text, struct tm *tm) {
  const std::string time = LangInfo(QX_LANGINFO_TIME_FORMAT);
  // The locale's time format is tried first needing the text to end, then fixed forms, and finally
  // the locale format again, allowed to leave text.
  const Pattern patterns[] = {{time, true},         {"%H:%M:%S", true}, {"%I:%M:%S %p", true},
                              {"%H:%M", true},      {"%I:%M %p", false}, {time, false}};
  return FirstFit(patterns, sizeof patterns / sizeof patterns[0], text, tm, false);
}

bool ParseDateTimeToTm(const char *text, struct tm *tm) {
  struct tm w = *tm;
  const char *end = TryDateTimePatterns(text, &w);
  if (!end) {
    const DateLocaleTables &tables = DateTables();
    const char *start = SkipBlanksAndTabs(text);
    int n = MatchName(start, tables.dayName, 7, nullptr);
    if (n < 0) n = MatchName(start, tables.abbrevDayName, 7, nullptr);
    // A leading weekday name is dropped, along with the blanks, tabs and commas after it, and
    // every pattern is tried again on what remains.
    if (n >= 0) {
      const char *rest = start + n;
      while (*rest == ' ' || *rest == '\t' || *rest == ',') ++rest;
      end = TryDateTimePatterns(rest, &w);
      if (!end) return false;
    } else if (AllDigits(text)) {
      // A text made only of digits is taken as seconds since the epoch and read in local time.
      time_t seconds = static_cast<time_t>(DigitsValue(text));
      if (!localtime_r(&seconds, &w)) return false;
      end = text + std::strlen(text);
    } else {
      return false;
    }
  }
  if (!OnlyBlanksLeft(end)) return false;
  // The fields are local wall-clock time. Taken first as standard time; when
  // daylight saving is in force then, the instant is an hour earlier.
  w.tm_isdst = 0;
  time_t value = mktime(&w);
  if (value != static_cast<time_t>(-1) && w.tm_isdst > 0) {
    value -= 3600;
    // Refreshes the fields, including tm_isdst, for the adjusted instant, so a later mktime on
    // them gives the same value.
    localtime_r(&value, &w);
  }
  *tm = w;
  return true;
}

bool ParseTimeText(const char *text, struct tm *tm) {
  const std::string time = LangInfo(QX_LANGINFO_TIME_FORMAT);
  const Pattern patterns[] = {{time, true},        {"%H:%M:%S", true}, {"%I:%M:%S %p", false},
                              {"%H:%M", true},     {"%I:%M %p", false}, {time, false}};
  // Only hour, minute and second are carried over; everything else starts at zero.
  struct tm w {};
  w.tm_hour = tm->tm_hour;
  w.tm_min = tm->tm_min;
  w.tm_sec = tm->tm_sec;
  const char *end = FirstFit(patterns, sizeof patterns / sizeof patterns[0], text, &w, true);
  if (!end) {
    if (!AllDigits(text)) return false;
    time_t seconds = static_cast<time_t>(DigitsValue(text));
    struct tm utc;
    // Read in UTC so only the time within the day counts. For example, 3661 gives 01:01:01.
    if (!gmtime_r(&seconds, &utc)) return false;
    w.tm_hour = utc.tm_hour;
    w.tm_min = utc.tm_min;
    w.tm_sec = utc.tm_sec;
    end = text + std::strlen(text);
  }
  if (!OnlyBlanksLeft(end)) return false;
  *tm = w;
  return true;
}

}  // namespace qxapi

namespace {

using namespace qxapi;

struct tm TodayAtMidnight() {
  struct tm today {};
  time_t now = time(nullptr);
  // If localtime_r fails, an all-zero tm is returned.
  if (!localtime_r(&now, &today)) return tm{};
  today.tm_hour = today.tm_min = today.tm_sec = 0;
  return today;
}

bool FitsTimestamp(long long value) { return value >= INT32_MIN && value <= INT32_MAX; }

// Reads an optionally signed decimal number after white space, as %d would;
// the value saturates.
bool ReadSignedNumber(const char **p, long long *value) {
  const char *s = *p;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  long long v = 0;
  const char *digits = s;
  while (*s >= '0' && *s <= '9') {
    // Digits after the value reaches 10000000000 are consumed but not added.
    if (v < 10000000000LL) v = v * 10 + (*s - '0');
    ++s;
  }
  if (s == digits) return false;
  *value = negative ? -v : v;
  *p = s;
  return true;
}

}  // namespace

extern "C" {

unsigned char ParseDateTimeText(const char *text, unsigned char timeOfDayToday, int32_t *value,
                                unsigned char *isTimeOfDay) {
  // The outputs are cleared first, so every failure return leaves them at zero.
  if (value) *value = 0;
  if (isTimeOfDay) *isTimeOfDay = 0;
  if (!text || !value) return 0;
  if (InitDateLocale()) return 0;
  struct tm w = TodayAtMidnight();
  if (ParseDateTimeToTm(text, &w)) {
    time_t v = mktime(&w);
    if (v == static_cast<time_t>(-1) || !FitsTimestamp(v)) return 0;
    *value = static_cast<int32_t>(v);
    return 1;
  }
  if (timeOfDayToday) {
    w = TodayAtMidnight();
    const char *end = ParseTimeAfterDate(text, &w);
    if (!end || !OnlyBlanksLeft(end)) return 0;
    // -1 lets mktime decide whether daylight saving applies to today's date.
    w.tm_isdst = -1;
    time_t v = mktime(&w);
    if (v == static_cast<time_t>(-1) || !FitsTimestamp(v)) return 0;
    *value = static_cast<int32_t>(v);
    return 1;
  }
  // Hours, optionally minutes and seconds, as seconds since midnight.
  long long part[3] = {0, 0, 0};
  const char *p = text;
  const char *end = text;
  for (int k = 0; k < 3; ++k) {
    // p moves past a non-':' character before the break, but end still marks the last complete
    // number, so "1:" fails on the ':' left after it.
    if (k > 0 && *p++ != ':') break;
    if (!ReadSignedNumber(&p, &part[k])) break;
    end = p;
  }
  if (end == text || !OnlyBlanksLeft(end)) return 0;
  const long long seconds = part[0] * 3600 + part[1] * 60 + part[2];
  if (!FitsTimestamp(seconds)) return 0;
  *value = static_cast<int32_t>(seconds);
  if (isTimeOfDay) *isTimeOfDay = 1;
  return 1;
}

unsigned char ParseTimeOfDayText(const char *text, int32_t *seconds) {
  if (seconds) *seconds = 0;
  if (!text || !seconds) return 0;
  if (InitDateLocale()) return 0;
  struct tm w {};
  // A plain time is tried first; failing that, the text is read as a date and time and only its
  // time of day is kept.
  if (!ParseTimeText(text, &w)) {
    w = tm{};
    if (!ParseDateTimeToTm(text, &w)) return 0;
  }
  long long number = 0;
  const char *p = text;
  if (!ReadSignedNumber(&p, &number)) number = 0;
  *seconds = number < 86400 ? w.tm_hour * 3600 + w.tm_min * 60 + w.tm_sec : 86399;
  return 1;
}

}  // extern "C"
