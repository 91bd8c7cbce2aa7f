// What the date, time and calendar values share: the locked clock, the
// picture token table with its one display engine, and the time readers.
#ifndef QXCMN_DATES_DATES_INTERNAL_H
#define QXCMN_DATES_DATES_INTERNAL_H

#include <time.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/cgnstring.h"
#include "qx/cmn/lclocale.h"

namespace qxcmn {
namespace dates {

// ---- the clock ---------------------------------------------------------------
// Every call runs under the class's own lock (when ModuleInit made it) and
// under the library's date-time lock, which also covers every change of TZ
// and of the C run-time locale: getenv, setenv, tzset, localtime and mktime
// are never run at the same time from two threads.
constexpr long kLatestInstant = 2147483647L;
void LocalTime(_osmutex *classLock, long t, struct tm &out);
long MkTime(_osmutex *classLock, struct tm *t);
long Time(_osmutex *classLock, long *out);
unsigned char CreateLock(_osmutex *&lock);
// Replaces the clock that Time reads (null: the system clock).
void SetClock(long (*clock)(long *));

// The B.C. marker that dates display: text 25048, or "B.C." when empty.
CGNString BCMarker();
// The six texts that mark a year before year 1 (25048 to 25053).
void YearMarkers(CGNString (&out)[6]);

// ---- the picture tokens -------------------------------------------------------
enum class TokenAction { Write, Fail, Nothing, Era };
enum class Reader { None, MonthNum, MonthAbbrev, MonthName, DayNum, DayAbbrev, DayName, Year1, Year2, Year4, Era };

#define QX_TOKEN_FUNCTIONS(X)                                                                                      \
  X(MonthNum) X(MonthNumLZ) X(MonthAbbrev) X(MonthName) X(DayNum) X(DayNumLZ) X(DayAbbrev) X(DayName)             \
  X(Year1Digit) X(Year2Digit) X(Year4Digit) X(Hour24) X(Hour24LZ) X(Hour12) X(Hour12LZ) X(Minute) X(MinuteLZ)     \
  X(Second) X(SecondLZ) X(AMPMMarker)

enum class Token {
  None,
#define QX_ENUM(n) n,
  QX_TOKEN_FUNCTIONS(QX_ENUM)
#undef QX_ENUM
};

struct DateTokenRow {
  char letter;
  int run;
  TokenAction action;
  Token dateTimeWriter;
  Token dateWriter;
  Reader reader;
};
struct TimeTokenRow {
  char letter;
  int run;
  TokenAction action;
  Token dateTimeWriter;
  Token timeWriter;
};

// The row of a letter run, with *run cut to the letter's longest row; null
// when the letter is no token.
const DateTokenRow *FindDateToken(char letter, int *run);
const TimeTokenRow *FindTimeToken(char letter, int *run);
// The longest run that the table holds for a letter.
int LongestDateRun(char letter);

// Calls the class's token function of that name; a class without it writes
// nothing and succeeds.
#define QX_HAS(n)                                                                                  \
  template <class C, class = void>                                                                 \
  struct Has##n : std::false_type {};                                                              \
  template <class C>                                                                               \
  struct Has##n<C, std::void_t<decltype(std::declval<const C &>().n(std::declval<CGNString &>()))>> \
      : std::true_type {};
QX_TOKEN_FUNCTIONS(QX_HAS)
#undef QX_HAS

template <class C>
unsigned char WriteToken(const C &value, Token token, CGNString &out) {
  out.Empty();
  switch (token) {
#define QX_CASE(n)                                       \
  case Token::n:                                         \
    if constexpr (Has##n<C>::value) return value.n(out); \
    return 1;
    QX_TOKEN_FUNCTIONS(QX_CASE)
#undef QX_CASE
    case Token::None:
      return 1;
  }
  return 1;
}

inline Token WriterOf(const DateTokenRow &row, const CGNDateTime *) { return row.dateTimeWriter; }
inline Token WriterOf(const DateTokenRow &row, const CGNDate *) { return row.dateWriter; }
inline Token WriterOf(const TimeTokenRow &row, const CGNDateTime *) { return row.dateTimeWriter; }
inline Token WriterOf(const TimeTokenRow &row, const CGNTime *) { return row.timeWriter; }

// Walks a picture and appends what its tokens write to out. Quotes output
// their characters when closed; a run that the table refuses ends the walk
// with 0, keeping what was appended.
// The bytes of the character at p in the strings' code set (at least 1):
// a picture is text of the strings, whatever the multibyte layer's code set.
int CharBytes(const char *p);

template <class C, class Row, const Row *(*Find)(char, int *)>
unsigned char WalkPicture(const C &value, const CGNString &picture, CGNString &out) {
  const char *p = static_cast<const char *>(picture);
  const size_t n = picture.GetLengthInBytes();
  bool quoted = false;
  size_t quoteStart = 0;
  CGNString piece;
  std::string text;  // what the walk appends to out
  for (size_t i = 0; i < n;) {
    const size_t width = static_cast<size_t>(CharBytes(p + i));
    if (width == 1 && p[i] == '\'') {
      if (quoted) text.append(p + quoteStart, i - quoteStart);
      else quoteStart = i + 1;
      quoted = !quoted;
      ++i;
      continue;
    }
    if (quoted || width > 1) {
      if (!quoted) text.append(p + i, width);
      i += width;
      continue;
    }
    int run = 1;
    while (run < 5 && i + run < n && p[i + run] == p[i]) ++run;
    const Row *row = Find(p[i], &run);
    if (row == nullptr) {
      text += p[i];
      ++i;
      continue;
    }
    switch (row->action) {
      case TokenAction::Fail:
        out += text.c_str();
        return 0;
      case TokenAction::Write:
        WriteToken(value, WriterOf(*row, &value), piece);
        text += static_cast<const char *>(piece);
        break;
      case TokenAction::Nothing:
        break;
      case TokenAction::Era:
        if (i + run < n) i += static_cast<size_t>(CharBytes(p + i + run));  // the character after it goes too
        break;
    }
    i += static_cast<size_t>(run);
  }
  out += text.c_str();
  return 1;
}

template <class C>
unsigned char WalkDatePicture(const C &value, const CGNString &picture, CGNString &out) {
  return WalkPicture<C, DateTokenRow, FindDateToken>(value, picture, out);
}
template <class C>
unsigned char WalkTimePicture(const C &value, const CGNString &picture, CGNString &out) {
  return WalkPicture<C, TimeTokenRow, FindTimeToken>(value, picture, out);
}

// The date picture of a display kind; false for a kind without one.
bool DatePictureOfKind(long kind, CGNString &picture);

// Numbers as the token functions write them.
unsigned char WriteNumber(CGNString &out, long value, bool twoDigits);

// The time token functions of a class with m_hour, m_minute and m_second.
inline long Hour12Of(long hour) { return hour % 12 == 0 ? 12 : hour % 12; }
#define QX_DEFINE_TIME_TOKENS(Class)                                                                       \
  unsigned char Class::Hour24(CGNString &out) const { return WriteNumber(out, m_hour, false); }          \
  unsigned char Class::Hour24LZ(CGNString &out) const { return WriteNumber(out, m_hour, true); }         \
  unsigned char Class::Hour12(CGNString &out) const { return WriteNumber(out, Hour12Of(m_hour), false); } \
  unsigned char Class::Hour12LZ(CGNString &out) const { return WriteNumber(out, Hour12Of(m_hour), true); } \
  unsigned char Class::Minute(CGNString &out) const { return WriteNumber(out, m_minute, false); }        \
  unsigned char Class::MinuteLZ(CGNString &out) const { return WriteNumber(out, m_minute, true); }       \
  unsigned char Class::Second(CGNString &out) const { return WriteNumber(out, m_second, false); }        \
  unsigned char Class::SecondLZ(CGNString &out) const { return WriteNumber(out, m_second, true); }       \
  unsigned char Class::AMPMMarker(CGNString &out) const {                                                \
    CLCGlobalLocale::Instance()->AMPMMarker(m_hour < 12 ? 0 : 1, out);                                   \
    return 1;                                                                                            \
  }                                                                                                      \
  unsigned char Class::AddTimeString() {                                                                 \
    CLCLocale *locale = CLCGlobalLocale::Instance();                                                     \
    locale->InitControlPanelTimeSettings();                                                              \
    CGNString picture;                                                                                   \
    locale->TimeFormatString(picture);                                                                   \
    WalkTimePicture(*this, picture, m_displayBuffer);                                                    \
    return 1;                                                                                            \
  }                                                                                                      \
  int Class::extractTimeWord(CGNString text, CGNString &word, CGNString &rest) {                         \
    return ExtractTimeWord(text, word, rest);                                                            \
  }                                                                                                      \
  int Class::FindAMPMMarker(CGNString text, CGNString &timePart) {                                       \
    return qxcmn::dates::FindAMPMMarker(text, timePart);                                                 \
  }                                                                                                      \
  unsigned char Class::GetMatchingCharFromString(const CGNString &text, CGNString &rest, char c) {       \
    return MatchChar(text, rest, c);                                                                     \
  }

// ---- the time readers ----------------------------------------------------------
int ExtractTimeWord(const CGNString &text, CGNString &word, CGNString &rest);
int FindAMPMMarker(const CGNString &text, CGNString &timePart);

// Free-form reading of a time text into h, m and s (which keep their value
// where the text stops early). 0, or the status 5 when it cannot be read.
int ReadFreeTime(const CGNString &text, int &hour, int &minute, int &second);

// Locale-driven reading. 1 with rest empty; 0 with the status left alone;
// 3 for a number out of range (rest = text).
int ReadLocaleTime(const CGNString &text, CGNString &rest, int &hour, int &minute, int &second);

unsigned char MatchChar(const CGNString &text, CGNString &rest, char c);

}  // namespace dates
}  // namespace qxcmn

#endif
