// Date texts typed by users read into Julian days: a list of formats tried
// in turn by a lenient field reader that compares only the fields, skips
// punctuation and passes over words it cannot place.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "dates_internal.h"
#include "qx/utl/langinfo.h"

namespace {

using namespace qxapi;

// Formats tried in order; the first whose result is a valid date wins.
const char *const kDateFormats[] = {
    "%x",        "%m/%d/%y",   "%m/%d/%Y",   "%y/%m/%d",         "%Y/%m/%d",
    "%Y-%m-%d",  "%y %m %d",   "%Y %m %d",   "%h %d %Y",         "%h %d , %Y",
    "%h %d %y",  "%A , %B %d , %Y", "%B %d , %Y", "%d %b %Y", "%D",
};

// Bounds on the work for one format: retries after unknown words and nested
// formats. A text that needs more is not a date.
constexpr int kStepBudget = 2000;
constexpr int kMaxDepth = 64;

struct FieldState {
  QXDateStruct date;
  int century = -1;
  int year = -1;  // -1: none read
  int yearDay = -1;
};

struct FieldParse {
  int windowEnd;
  int steps = kStepBudget;
  int depth = 0;
};

bool IsAsciiAlnum(unsigned char c) { return c < 0x80 && std::isalnum(c); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Single-byte characters that are neither letters nor digits.
const char *SkipPunctuation(const char *t) {
  while (*t && static_cast<unsigned char>(*t) < 0x80 && !IsAsciiAlnum(static_cast<unsigned char>(*t))) ++t;
  return t;
}

// Reads digits (at most maxDigits when positive) into an int; false when
// there are none.
bool ReadNumber(const char **t, int maxDigits, int *value) {
  long long v = 0;
  if (!ReadDigits(t, maxDigits, &v)) return false;
  *value = static_cast<int>(v > 999999999 ? 999999999 : v);
  return true;
}

// Length of the month name (full first, then abbreviated) at t; *month 1-12.
int MonthNameAt(const char *t, int *month) {
  const DateLocaleTables &tables = DateTables();
  int index = 0;
  int n = MatchName(t, tables.monthName, 12, &index);
  if (n < 0) n = MatchName(t, tables.abbrevMonthName, 12, &index);
  if (n >= 0) *month = index + 1;
  return n;
}

int WeekdayNameAt(const char *t) {
  const DateLocaleTables &tables = DateTables();
  int n = MatchName(t, tables.dayName, 7, nullptr);
  return n >= 0 ? n : MatchName(t, tables.abbrevDayName, 7, nullptr);
}

int DayPeriodAt(const char *t) {
  const DateLocaleTables &tables = DateTables();
  const char *const names[2] = {tables.amText, tables.pmText};
  return MatchName(t, names, 2, nullptr);
}

bool ParseFieldsFrom(FieldState st, const char *format, const char *text, FieldParse &ctx, QXDateStruct *out,
                     const char **end);

// Steps 5 to 8: the year by century or window, an era after it, the day of
// the year, and the final check.
bool FinishFields(FieldState &st, const char *t, FieldParse &ctx, QXDateStruct *out, const char **end) {
  int year;
  if (st.century >= 0) year = st.century * 100 + (st.year < 0 ? 0 : st.year % 100);
  else if (st.year < 100) year = CenturyWindowYear(ctx.windowEnd, st.year);
  else year = st.year;
  if (year > 0) {
    const char *p = SkipPunctuation(t);
    if (strncasecmp(p, "B.C.", 4) == 0) {
      year = 1 - year;
      t = p + 4;
    } else if (strncasecmp(p, "BC", 2) == 0) {
      year = 1 - year;
      t = p + 2;
    }
  }
  st.date.year = year;
  if (st.yearDay > 0) {
    int left = st.yearDay, month = 1;
    while (month < 12 && left > DaysInMonthOf(year, month)) left -= DaysInMonthOf(year, month++);
    st.date.month = month;
    st.date.day = left;
  }
  if (st.date.month < 0 || st.date.day < 0) return false;
  *out = st.date;
  *end = t;
  return true;
}

// A nested format standing for one directive; null for other letters.
const char *NestedFormat(char letter) {
  switch (letter) {
    case 'D': return "%m/%d/%y";
    case 'R': return "%H:%M";
    case 'T': return "%H:%M:%S";
    case 'r': return "%I:%M:%S %p";
    case 'v': return "%e-%b-%Y";
    case 'x': return mblanginfo(QX_LANGINFO_DATE_FORMAT);
    case 'X': return mblanginfo(QX_LANGINFO_TIME_FORMAT);
    default: return nullptr;
  }
}

bool ParseFieldsFrom(FieldState st, const char *format, const char *text, FieldParse &ctx, QXDateStruct *out,
                     const char **end) {
  if (++ctx.depth > kMaxDepth) {
    --ctx.depth;
    return false;
  }
  struct DepthGuard {
    FieldParse &c;
    ~DepthGuard() { --c.depth; }
  } guard{ctx};
  const char *f = format;
  const char *t = text;
  for (;;) {
    const char *percent = std::strchr(f, '%');
    if (!percent) break;
    Directive d;
    const char *next = ReadFormatDirective(percent + 1, &d);
    t = SkipPunctuation(t);
    if (!*t || !d.letter) break;
    if (--ctx.steps < 0) return false;
    bool mismatch = false;
    int n = 0, value = 0;
    switch (d.letter) {
      case 'A': case 'a': case 'Z':
        if (IsAsciiDigit(*t)) break;
        if ((n = WeekdayNameAt(t)) >= 0) t += n;
        else mismatch = true;
        break;
      case 'B': case 'b': case 'h': case 'm':
        if (ReadNumber(&t, d.width, &value)) st.date.month = value;
        else if ((n = MonthNameAt(t, &value)) >= 0) {
          st.date.month = value;
          t += n;
        } else {
          mismatch = true;
        }
        break;
      case 'C':
        if (ReadNumber(&t, 2, &value)) st.century = value;
        break;
      case 'Y': case 'y':
        if (d.letter == 'Y') st.century = -1;
        if (ReadNumber(&t, d.width, &value)) st.year = value;
        break;
      case 'd': case 'e':
        if (ReadNumber(&t, d.width, &value)) st.date.day = value;
        break;
      case 'j':
        if (ReadNumber(&t, d.width, &value)) st.yearDay = value;
        break;
      case 'G': case 'H': case 'I': case 'M': case 'S': case 'U': case 'V': case 'W':
      case 'g': case 'k': case 'l': case 'u': case 'w':
        ReadNumber(&t, d.width, &value);
        break;
      case 'p':
        if ((n = DayPeriodAt(t)) >= 0) t += n;
        else mismatch = true;
        break;
      case 's': {
        long long seconds = 0;
        if (!ReadDigits(&t, 0, &seconds)) break;
        time_t when = static_cast<time_t>(seconds);
        struct tm local;
        if (localtime_r(&when, &local)) {
          st.century = -1;
          st.year = local.tm_year + 1900;
          st.date.month = local.tm_mon + 1;
          st.date.day = local.tm_mday;
        }
        break;
      }
      case 'z':
        if (*t == '+' || *t == '-') ++t;
        ReadNumber(&t, 0, &value);
        break;
      default:
        if (const char *nested = NestedFormat(d.letter)) return ParseFieldsFrom(st, nested, t, ctx, out, end);
        break;
    }
    if (mismatch) {
      // Pass over the word that names nothing, then try this directive on
      // the rest, then the directives after it.
      const char *r = t;
      while (*r && (std::isalpha(static_cast<unsigned char>(*r)) || static_cast<unsigned char>(*r) >= 0x80))
        r += CharLength(r);
      if (r != t && ParseFieldsFrom(st, percent, r, ctx, out, end)) return true;
      return ParseFieldsFrom(st, next, r, ctx, out, end);
    }
    f = next;
  }
  return FinishFields(st, t, ctx, out, end);
}

}  // namespace

namespace qxapi {

bool ParseDateFields(QXDateStruct *date, const char *format, const char *text, int *consumed, int windowEnd) {
  FieldParse ctx{windowEnd};
  FieldState st;
  st.date = *date;
  const char *end = text;
  if (!ParseFieldsFrom(st, format, text, ctx, date, &end)) return false;
  if (consumed) *consumed = static_cast<int>(end - text);
  return true;
}

}  // namespace qxapi

extern "C" int ParseDateToJulianDay(int32_t windowEnd, const char *text, int32_t *julianDay) {
  if (julianDay) *julianDay = 0;
  if (!text) return 0;
  int rc = InitDateLocale();
  if (rc) return rc;
  if (windowEnd == -1) windowEnd = DateTables().centuryWindowEnd;
  for (const char *format : kDateFormats) {
    QXDateStruct date{0, 0, 0};
    int consumed = 0;
    if (ParseDateFields(&date, format, text, &consumed, windowEnd) && IsValidDateValue(date)) {
      int32_t day = 0;
      DateToJulianDay(&date, &day);
      if (julianDay) *julianDay = day;
      return 0;
    }
  }
  // The text may be the day number itself.
  errno = 0;
  char *after = nullptr;
  long long value = std::strtoll(text, &after, 10);
  if (after == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return kDatesBadText;
  while (*after == ' ' || *after == '\t' || *after == '\r' || *after == '\n') ++after;
  if (*after) return kDatesBadText;
  if (julianDay) *julianDay = static_cast<int32_t>(value);
  return 0;
}
