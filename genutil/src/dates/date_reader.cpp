// Reading a date from the front of a text by walking a date picture: one
// walk and one set of token readers serve CGNDateTime (into its working
// time) and CGNDate (into its parse fields); the classes differ in where a
// read part goes, how an out-of-range number is marked, and the year readers.
#include <cstring>
#include <string>

#include "dates/dates_internal.h"
#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/lclocale.h"

using namespace qxcmn::dates;

namespace qxcmn {
namespace dates {
namespace {

// Only the space character is skipped, not tabs.
const char *SkipBlanks(const char *p) {
  while (*p == ' ') ++p;
  return p;
}

// Counts ASCII digits; the terminator ends the run.
size_t DigitRun(const char *p) {
  size_t n = 0;
  while (p[n] >= '0' && p[n] <= '9') ++n;
  return n;
}

// The value of a run of digits, saturating far above any year or day.
int RunValue(const char *p, size_t n) {
  // "123456789012" gives 100000000, so the int result never overflows.
  long v = 0;
  for (size_t i = 0; i < n; ++i) {
    v = v * 10 + (p[i] - '0');
    if (v > 100000000L) v = 100000000L;
  }
  return static_cast<int>(v);
}

bool BeginsWith(const char *p, const CGNString &name) {
  // A case-sensitive byte comparison; an empty name never matches, so empty locale entries are
  // passed over.
  size_t n = name.GetLengthInBytes();
  return n > 0 && std::strncmp(p, static_cast<const char *>(name), n) == 0;
}

// A month (limit 12, stored 0-based) or day (limit 31) number of one or two
// digits. A number past the limit sets rest after it and marks the value.
template <class Target>
bool ReadPartNumber(Target &target, const CGNString &text, CGNString &rest, int limit, int &field, int shift) {
  // No digits or more than two fails without touching rest or status; only the upper limit is
  // checked, so "13" as a month moves rest past it and marks the target, while "0" passes.
  const char *p = SkipBlanks(text);
  size_t n = DigitRun(p);
  if (n == 0 || n > 2) return false;
  int v = RunValue(p, n);
  if (v > limit) {
    rest = p + n;
    target.MarkOutOfRange();
    return false;
  }
  // shift is 1 for months, so "03" stores 2.
  field = v - shift;
  rest = p + n;
  return true;
}

// The first non-empty name of a list (read by index) that begins the text.
template <class NameOf>
int ReadName(const CGNString &text, CGNString &rest, int count, NameOf nameOf) {
  // Names are compared as prefixes in index order, so the first listed name that begins the text
  // wins and rest moves past its bytes; -1 leaves rest untouched.
  const char *p = SkipBlanks(text);
  CGNString name;
  for (int i = 0; i < count; ++i) {
    nameOf(i, name);
    if (BeginsWith(p, name)) {
      rest = p + name.GetLengthInBytes();
      return i;
    }
  }
  return -1;
}

}  // namespace

// The fields and rules of one class, seen by the walk.
struct DateTimeTarget {
  // References into a CGNDateTime: all three parts live in its working tm, the era slot and status
  // are its own, and an out-of-range number sets status 2.
  CGNDateTime &self;
  struct tm &tm;
  long &era;
  long &status;
  int &Day() { return tm.tm_mday; }
  int &Month() { return tm.tm_mon; }
  int &Year() { return tm.tm_year; }
  void MarkOutOfRange() { status = 2; }
  // The picture's reader kind picks the digit count: Year1 takes up to two digits, Year2 exactly
  // two, any other kind four.
  bool ReadYear(Reader reader, const CGNString &text, CGNString &rest) {
    switch (reader) {
      case Reader::Year1:
        return self.Get1DigitYearFromString(text, rest) != 0;
      case Reader::Year2:
        return self.Get2DigitYearFromString(text, rest) != 0;
      default:
        return self.Get4DigitYearFromString(text, rest) != 0;
    }
  }
};

struct DateTarget {
  // References into a CGNDate's parse fields; an out-of-range number sets status 1.
  CGNDate &self;
  int &day;
  int &month;
  int &year;
  long &era;
  long &status;
  int &Day() { return day; }
  int &Month() { return month; }
  int &Year() { return year; }
  void MarkOutOfRange() { status = 1; }
  // Every year token goes to the calendar year reader, which returns 1 in every case below, so a
  // date's walk never stops on a year.
  bool ReadYear(Reader, const CGNString &text, CGNString &rest) {
    return self.Get4DigitYearFromString(text, rest) != 0;
  }
};

template <class Target>
bool ReadMonthNum(Target &t, const CGNString &text, CGNString &rest) {
  return ReadPartNumber(t, text, rest, 12, t.Month(), 1);
}
template <class Target>
bool ReadDayNum(Target &t, const CGNString &text, CGNString &rest) {
  return ReadPartNumber(t, text, rest, 31, t.Day(), 0);
}
template <class Target>
bool ReadMonthName(Target &t, const CGNString &text, CGNString &rest, bool abbreviated) {
  CLCLocale *l = CLCGlobalLocale::Instance();
  // Indexes 0 through 12 are asked of the locale, and the index found is stored as the 0-based
  // month.
  int i = ReadName(text, rest, 13, [&](int k, CGNString &out) {
    abbreviated ? l->MonthAbbrev(k, out) : l->MonthName(k, out);
  });
  if (i < 0) return false;
  t.Month() = i;
  return true;
}
// Day names are matched and consumed but store nothing.
inline bool ReadDayName(const CGNString &text, CGNString &rest, bool abbreviated) {
  CLCLocale *l = CLCGlobalLocale::Instance();
  return ReadName(text, rest, 7, [&](int k, CGNString &out) {
           abbreviated ? l->DayAbbrev(k, out) : l->DayName(k, out);
         }) >= 0;
}
inline bool ReadDateSep(const CGNString &text, CGNString &rest) {
  CGNString sep;
  CLCGlobalLocale::Instance()->DateSep(sep);
  const char *p = SkipBlanks(text);
  // An empty separator never matches.
  if (!BeginsWith(p, sep)) return false;
  rest = p + sep.GetLengthInBytes();
  return true;
}
// Looks through emperor slots up to the first empty one. A name that begins the text returns its
// slot with rest after it only under calendar type 3; under any other type it returns 0 with rest
// reset to text, and no match returns 0 leaving rest as it was.
inline long ReadEra(const CGNString &text, CGNString &rest) {
  CLCLocale *l = CLCGlobalLocale::Instance();
  const char *p = SkipBlanks(text);
  for (long slot = 0; slot < 3; ++slot) {
    CEmperor era = l->GetEmperorSlot(slot);
    if (era.IsEmpty()) break;
    CGNString name;
    era.Emperor(name);
    if (!BeginsWith(p, name)) continue;
    if (l->GetCalendarType() != 3) {
      rest = text;
      return 0;
    }
    rest = p + name.GetLengthInBytes();
    return slot;
  }
  return 0;
}

// The format walk. Failures restore the day, month and year read so far and
// leave rest as the table of failures says.
template <class Target>
unsigned char WalkDateFormat(Target &t, const CGNString &text, CGNString &rest, const CGNString &format) {
  // The parts held before the walk are saved so a failure can put them back.
  const int savedDay = t.Day(), savedMonth = t.Month(), savedYear = t.Year();
  enum Keep { kResetRest, kKeepRest };
  // kKeepRest leaves rest where the failing reader put it; kResetRest sets it back to the whole
  // text.
  auto fail = [&](Keep keep, bool restore) -> unsigned char {
    if (keep == kResetRest) rest = text;
    if (restore) {
      t.Day() = savedDay;
      t.Month() = savedMonth;
      t.Year() = savedYear;
    }
    return 0;
  };
  // Each reader reads current and writes rest, and current follows rest after each step.
  rest = text;
  CGNString current = text;
  bool quoted = false, daySeen = false, monthSeen = false, sepRead = false;
  const std::string f = static_cast<const char *>(format);
  CGNString sep;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    // Blanks in the picture are skipped even between quotes, so they never need to match.
    if (c == ' ') {
      ++i;
      continue;
    }
    if (c == '\'') {
      quoted = !quoted;
      ++i;
      continue;
    }
    if (quoted) {
      if (!MatchChar(current, rest, c)) return fail(kKeepRest, true);
      ++i;
      current = rest;
      continue;
    }
    // A run of the same letter, up to five, is looked up in the token table, which may change run;
    // the row's action says whether to fail, read an era or call a reader.
    if (std::strchr("Mdyg", c) != nullptr) {
      int run = 1;
      while (run < 5 && i + run < f.size() && f[i + run] == c) ++run;
      const DateTokenRow *row = FindDateToken(c, &run);
      if (row->action == TokenAction::Fail) return fail(kKeepRest, true);
      // The era read cannot fail the walk and neither marks a part as seen nor clears sepRead.
      if (row->action == TokenAction::Era) {
        t.era = ReadEra(current, rest);
      } else {
        bool ok = false;
        switch (row->reader) {
          case Reader::MonthNum:
            ok = ReadMonthNum(t, current, rest);
            break;
          case Reader::MonthAbbrev:
          case Reader::MonthName:
            ok = ReadMonthName(t, current, rest, row->reader == Reader::MonthAbbrev);
            break;
          case Reader::DayNum:
            ok = ReadDayNum(t, current, rest);
            break;
          case Reader::DayAbbrev:
          case Reader::DayName:
            // The day names store nothing: a failure leaves what was read.
            if (!ReadDayName(current, rest, row->reader == Reader::DayAbbrev)) return 0;
            ok = true;
            break;
          default:
            // A failed year read also returns at once, leaving rest and the parts as the year
            // reader left them.
            if (!t.ReadYear(row->reader, current, rest)) return 0;
            ok = true;
            break;
        }
        if (!ok) return fail(kResetRest, true);
        if (c == 'M') monthSeen = true;
        if (c == 'd') daySeen = true;
        // sepRead stays true only while a separator was the last thing read.
        sepRead = false;
      }
      i += static_cast<size_t>(run);
      current = rest;
      continue;
    }
    // A picture stretch equal to the locale date separator expects it in the text; when it is
    // missing after both day and month were read, the date ends early, so "M/d/yyyy" on "3/4
    // 10:00" succeeds with rest " 10:00" and the year untouched.
    CLCGlobalLocale::Instance()->DateSep(sep);
    size_t sepLength = sep.GetLengthInBytes();
    if (sepLength > 0 && f.compare(i, sepLength, static_cast<const char *>(sep)) == 0) {
      if (ReadDateSep(current, rest)) {
        sepRead = true;
      } else if (daySeen && monthSeen) {
        rest = current;  // the date ends where the separators stop
        return 1;
      }
      i += sepLength;
    } else {
      // Any other picture character is matched if present; the result is ignored, so a missing
      // literal does not fail the walk.
      MatchChar(current, rest, c);
      ++i;
    }
    current = rest;
  }
  CLCGlobalLocale::Instance()->DateSep(sep);
  size_t sepLength = sep.GetLengthInBytes();
  bool endsWithSep = sepLength > 0 && f.size() >= sepLength &&
                     f.compare(f.size() - sepLength, sepLength, static_cast<const char *>(sep)) == 0;
  // Success needs a day and a month but no year; a separator read as the last step counts only
  // when the picture itself ends with one.
  if (daySeen && monthSeen && !(sepRead && !endsWithSep)) return 1;
  return fail(kResetRest, true);
}

}  // namespace dates
}  // namespace qxcmn

// ---- the members of both classes ---------------------------------------------------

// The readers that CGNDateTime and CGNDate share; TARGET builds the class's
// view of its fields.
#define QX_DEFINE_DATE_READERS(Class, TARGET)                                                                  \
  unsigned char Class::GetDateFromString(const CGNString &text, CGNString &rest) {                           \
    rest.Empty();                                                                                            \
    if (GetLongDateFromString(text, rest)) return 1;                                                         \
    rest.Empty();                                                                                            \
    return GetShortDateFromString(text, rest);                                                               \
  }                                                                                                          \
  unsigned char Class::GetLongDateFromString(const CGNString &text, CGNString &rest) {                       \
    CGNString format;                                                                                        \
    CLCGlobalLocale::Instance()->DateFormatString(2, format);                                                \
    return GetDateFromStringUsingFormat(text, rest, format);                                                 \
  }                                                                                                          \
  unsigned char Class::GetShortDateFromString(const CGNString &text, CGNString &rest) {                      \
    CGNString format;                                                                                        \
    CLCGlobalLocale::Instance()->DateFormatString(1, format);                                                \
    return GetDateFromStringUsingFormat(text, rest, format);                                                 \
  }                                                                                                          \
  unsigned char Class::GetDateFromStringUsingFormat(const CGNString &text, CGNString &rest,                  \
                                                    const CGNString &format) {                               \
    auto t = TARGET;                                                                                         \
    return WalkDateFormat(t, text, rest, format);                                                            \
  }                                                                                                          \
  unsigned char Class::GetMonthNumFromString(const CGNString &text, CGNString &rest) {                       \
    auto t = TARGET;                                                                                         \
    return ReadMonthNum(t, text, rest);                                                                      \
  }                                                                                                          \
  unsigned char Class::GetMonthAbbrevFromString(const CGNString &text, CGNString &rest) {                    \
    auto t = TARGET;                                                                                         \
    return ReadMonthName(t, text, rest, true);                                                               \
  }                                                                                                          \
  unsigned char Class::GetMonthNameFromString(const CGNString &text, CGNString &rest) {                      \
    auto t = TARGET;                                                                                         \
    return ReadMonthName(t, text, rest, false);                                                              \
  }                                                                                                          \
  unsigned char Class::GetDayNumFromString(const CGNString &text, CGNString &rest) {                         \
    auto t = TARGET;                                                                                         \
    return ReadDayNum(t, text, rest);                                                                        \
  }                                                                                                          \
  unsigned char Class::GetDayAbbrevFromString(const CGNString &text, CGNString &rest) {                      \
    return ReadDayName(text, rest, true);                                                                    \
  }                                                                                                          \
  unsigned char Class::GetDayNameFromString(const CGNString &text, CGNString &rest) {                        \
    return ReadDayName(text, rest, false);                                                                   \
  }                                                                                                          \
  unsigned char Class::GetDateSepFromString(const CGNString &text, CGNString &rest) {                        \
    return ReadDateSep(text, rest);                                                                          \
  }                                                                                                          \
  long Class::GetEmperorFromString(const CGNString &text, CGNString &rest) { return ReadEra(text, rest); }

// Each call builds the class's view of its fields anew: a date-time maps all parts to m_tm, a date
// to its parse fields. GetDateFromString tries the long picture, then the short one, emptying rest
// before each.
QX_DEFINE_DATE_READERS(CGNDateTime, (DateTimeTarget{*this, m_tm, m_emperorIndex, m_rangeStatus}))
QX_DEFINE_DATE_READERS(CGNDate,
                       (DateTarget{*this, m_parseDay, m_parseMonth, m_parseYear, m_emperorIndex, m_dateStatus}))
#undef QX_DEFINE_DATE_READERS

// ---- CGNDateTime's years -------------------------------------------------------------

unsigned char CGNDateTime::ReadYearDigits(const CGNString &text, CGNString &rest, int minDigits, int maxDigits) {
  // The digit count must lie between minDigits and maxDigits; under calendar type 3 the number is
  // an era year converted with the slot in m_emperorIndex, a zero result fails, and a two-digit
  // read keeps only the last two digits of the Gregorian year.
  const char *p = qxcmn::dates::SkipBlanks(text);
  size_t n = qxcmn::dates::DigitRun(p);
  if (static_cast<int>(n) < minDigits || static_cast<int>(n) > maxDigits) return 0;
  long v = qxcmn::dates::RunValue(p, n);
  CLCLocale *l = CLCGlobalLocale::Instance();
  if (l->GetCalendarType() == 3) {
    v = l->GregorianYrFromEmperorYr(l->GetEmperorSlot(m_emperorIndex), v);
    if (v == 0) return 0;
    if (maxDigits <= 2) v %= 100;
  }
  // Two digits are stored as years since 1900, with values below MinYear moved up a century: "24"
  // gives 124 when 24 is below MinYear.
  if (maxDigits <= 2) {
    if (v < MinYear()) v += 100;
    m_tm.tm_year = static_cast<int>(v);
    rest = p + n;
    return 1;
  }
  // The year is stored and rest moved before the range test, so a year after 2038 or before 1900 +
  // MinYear returns 0 with status 2 yet leaves both written; "2024" stores 124.
  m_tm.tm_year = static_cast<int>(v - 1900);
  rest = p + n;
  if (v > 2038 || v < 1900 + MinYear()) {
    m_rangeStatus = 2;
    return 0;
  }
  return 1;
}

unsigned char CGNDateTime::Get1DigitYearFromString(const CGNString &text, CGNString &rest) {
  // Zero digits pass the count check, reading 0.
  return ReadYearDigits(text, rest, 0, 2);
}
unsigned char CGNDateTime::Get2DigitYearFromString(const CGNString &text, CGNString &rest) {
  return ReadYearDigits(text, rest, 2, 2);
}
unsigned char CGNDateTime::Get4DigitYearFromString(const CGNString &text, CGNString &rest) {
  return ReadYearDigits(text, rest, 4, 4);
}

// ---- CGNDate's years ----------------------------------------------------------------

unsigned char CGNDate::GetMatchingCharFromString(const CGNString &text, CGNString &rest, char c) {
  return MatchChar(text, rest, c);
}

unsigned char CGNDate::Get4DigitYearFromString(const CGNString &text, CGNString &rest) {
  // YearMarkers fills up to six strings, scanned until the first empty one; Find searches the
  // whole tail, so a marker after the digits counts too.
  const char *tail = qxcmn::dates::SkipBlanks(text);
  CGNString tailText(tail);
  CGNString markers[6];
  YearMarkers(markers);
  size_t markerLength = 0;
  for (const CGNString &marker : markers) {
    if (marker.IsEmpty()) break;  // found, with length 0: no marker
    if (tailText.Find(marker) >= 0) {
      markerLength = marker.GetLengthInBytes();
      break;
    }
  }
  const char *p = tail;
  // A tail not starting with a digit is taken to start with the marker, whose bytes and the blanks
  // after them are skipped, so a marker before "44" reads 44.
  if (markerLength > 0 && !(*tail >= '0' && *tail <= '9')) {
    p = qxcmn::dates::SkipBlanks(tail + std::min(markerLength, std::strlen(tail)));
  }
  size_t n = qxcmn::dates::DigitRun(p);
  // No digits reads 0 with rest at p, and the call still succeeds.
  int v = qxcmn::dates::RunValue(p, n);
  rest = p + n;
  if (markerLength == 0) {
    // Without a marker, one or two digits under 100 go through Convert2DigitTo4DigitYear; a marked
    // year v is stored as 1 - v, so 44 becomes -43, which parseDate turns back into year 44 with
    // m_yearBC set.
    if (n <= 2 && v < 100) Convert2DigitTo4DigitYear(v, v);
    m_parseYear = v;
  } else {
    m_parseYear = 1 - v;
  }
  // The parse year is clamped to the range -4712 to 9999, and the function returns 1 in every
  // case.
  if (m_parseYear > 9999) m_parseYear = 9999;
  if (m_parseYear < -4712) m_parseYear = -4712;
  return 1;
}
