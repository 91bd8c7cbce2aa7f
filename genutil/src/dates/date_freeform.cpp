// Free-form date reading: the long and short pictures first, then the
// Japanese year/month/day markers, then word by word (a numeric date
// ordered by the short picture, or a date with a month or weekday name).
// One engine serves CGNDateTime (into its working time, years as written
// and fixed up afterwards) and CGNDate (into its parse fields, years by its
// calendar year reader, then checked against the calendar).
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "dates/dates_internal.h"
#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/lclocale.h"
#include "qx/cmn/mbconvert.h"
#include "qx/cmn/mbutil.h"

namespace qxcmn {
namespace dates {

namespace {
// Both parseDate members reject text longer than this many bytes, and Chain converts into a buffer
// of kLongestText + 1 bytes, so every path into Chain in this file checks the length first.
constexpr unsigned int kLongestText = 127;
// The length asked of SubStr for each tail taken after a word or marker; for text within the
// 127-byte cap it reaches the end.
constexpr int kRestChars = 128;

// Only the first byte is tested, so a word that starts with a blank, a sign or a multibyte
// character counts as not numeric.
bool StartsWithDigit(const CGNString &s) {
  const char c = static_cast<const char *>(s)[0];
  return c >= '0' && c <= '9';
}

// Words end at a comma, blank, slash, dot or hyphen, or at any character of the locale's date
// separator, which is appended even when it repeats one already in the set.
CGNString Delimiters() {
  CGNString set(", /.-"), sep;
  CLCGlobalLocale::Instance()->DateSep(sep);
  set += sep;
  return set;
}

// The text after its leading blanks, when it begins with white space.
CGNString Unblanked(const CGNString &s) {
  // Text that does not begin with white space is returned unchanged.
  if (!s.IsSpaceAt(0)) return s;
  CGNString out;
  s.LeftTrim(out);
  return out;
}
}  // namespace

// Static helpers overloaded or templated on CGNDateTime and CGNDate; the Day, Month, Year and
// Store overloads pick where each class keeps a parsed part, so one template body writes tm fields
// for a date-time and the m_parse fields for a date.
struct FreeForm {
  // Chosen by the static type of the pointer, so NumDate decides at compile time whether a missing
  // year is accepted.
  static constexpr bool IsDateTime(const CGNDateTime *) { return true; }
  static constexpr bool IsDateTime(const CGNDate *) { return false; }

  static int &Day(CGNDateTime &s) { return s.m_tm.tm_mday; }
  static int &Day(CGNDate &s) { return s.m_parseDay; }
  static int &Month(CGNDateTime &s) { return s.m_tm.tm_mon; }
  static int &Month(CGNDate &s) { return s.m_parseMonth; }
  static int &Year(CGNDateTime &s) { return s.m_tm.tm_year; }
  static int &Year(CGNDate &s) { return s.m_parseYear; }
  // A date-time keeps the 0-based month in both m_month and tm_mon; a date keeps it 0-based in
  // m_parseMonth and 1-based in m_month, so index 2 gives m_month 3.
  static void StoreMonth(CGNDateTime &s, int i) { s.m_month = s.m_tm.tm_mon = i; }
  static void StoreMonth(CGNDate &s, int i) {
    s.m_parseMonth = i;
    s.m_month = i + 1;
  }
  // A year word: as written for a date-time (fixed up later), through the
  // calendar year reader for a date.
  static void StoreYearWord(CGNDateTime &s, const CGNString &w) { s.m_tm.tm_year = std::atoi(w); }
  // The reader's result and its rest are dropped; it writes m_parseYear itself, widening short
  // years and applying year markers.
  static void StoreYearWord(CGNDate &s, const CGNString &w) {
    CGNString unused;
    s.Get4DigitYearFromString(w, unused);
  }

  // Name matchers: months 0-11 (12: none), days 0-6 from Monday (7: none).
  template <class C>
  static int MatchName(C &s, const CGNString &word, bool month, bool abbreviated) {
    // The whole word must equal a locale name ignoring case, and empty locale names are skipped;
    // the first index that matches is stored and returned, and with no match nothing is stored.
    // "mar" against an abbreviation list holding "Mar" at index 2 stores month 2.
    CLCLocale *l = CLCGlobalLocale::Instance();
    const int count = month ? 12 : 7;
    CGNString name;
    for (int i = 0; i < count; ++i) {
      if (month)
        abbreviated ? l->MonthAbbrev(i, name) : l->MonthName(i, name);
      else
        abbreviated ? l->DayAbbrev(i, name) : l->DayName(i, name);
      if (name.IsEmpty() || !word.IsEqualNoCase(name)) continue;
      if (month)
        StoreMonth(s, i);
      else
        s.m_weekday = i;
      return i;
    }
    return count;
  }

  // Splits off the first word after leading blanks: word runs up to the first delimiter, and pos,
  // counted in the trimmed text, is returned. A date-time refuses a word holding any time
  // separator character or equal to the AM or PM string, returning -1 with word set and rest
  // untouched, so the time stays for the time reader.
  template <class C>
  static int ExtractWord(C &s, const CGNString &text, CGNString &word, CGNString &rest) {
    (void)s;
    CGNString t;
    text.LeftTrim(t);
    CGNString delimiters = Delimiters();
    int pos = t.FindFirstOf(delimiters);
    t.SubStr(word, 0, pos);
    if constexpr (std::is_same<C, CGNDateTime>::value) {
      CLCLocale *l = CLCGlobalLocale::Instance();
      CGNString sep;
      l->TimeSep(sep);
      CGNString am = l->GetAMString(), pm = l->GetPMString();
      bool time = !sep.IsEmpty() && word.FindFirstOf(sep) < static_cast<int>(word.GetNumChars());
      if (time || (!am.IsEmpty() && word.IsEqualNoCase(am)) || (!pm.IsEmpty() && word.IsEqualNoCase(pm)))
        return -1;
    }
    // rest starts after the delimiter, and one character later when that next one is a one-byte
    // delimiter, so "12, 2020" gives word "12", pos 2, and rest "2020".
    t.SubStr(rest, static_cast<unsigned int>(pos) + 1, kRestChars);
    char first[16];
    // first holds the bytes of one character; a zero in first[1] marks a one-byte character, the
    // only kind that is skipped.
    rest.GetCodePageCharAt(0, first);
    if (first[0] != '\0' && first[1] == '\0' && std::strchr(static_cast<const char *>(delimiters), first[0]) != nullptr)
      t.SubStr(rest, static_cast<unsigned int>(pos) + 2, kRestChars);
    return pos;
  }

  template <class C>
  static unsigned char CharDate(C &s, const CGNString &word, CGNString &rest) {
    // A weekday name, full or abbreviated, is tried first; Day receives the weekday index, or 7
    // when none matched, until a later read writes it.
    int i = MatchName(s, word, false, false);
    if (i == 7) i = MatchName(s, word, false, true);
    Day(s) = i;
    if (i < 7) {
      CGNString copy = rest;
      // After a weekday the rest is read again from the start of the chain by the class's
      // parseDate, so "Monday, 3/4/2024" reads "3/4/2024" like any other date.
      return s.parseDate(copy, rest);
    }
    // Otherwise the word must be a month name, full or abbreviated, which MatchName stores; the
    // next words are day then year, so "March 5, 2024" gives day 5 and year word "2024".
    if (MatchName(s, word, true, false) == 12 && MatchName(s, word, true, true) == 12) return 0;
    // A word that is a time leaves rest at it, for the time reader.
    CGNString w, r;
    if (ExtractWord(s, rest, w, r) >= 0) rest = r;
    // ExtractWord fills w even when it returns -1, so a time word is still read here as the day
    // number.
    int day = std::atoi(w);
    Day(s) = day;
    if (ExtractWord(s, rest, w, r) >= 0) rest = r;
    // A day word that is not numeric gives 0 and fails, though the month stays stored; with no
    // further word the date is accepted without a year.
    if (day == 0) return 0;
    if (w.IsEmpty()) return 1;
    if constexpr (std::is_same<C, CGNDateTime>::value) {
      CGNString sep;
      CLCGlobalLocale::Instance()->TimeSep(sep);
      // For a date-time the year word is taken as written, to be adjusted in parseDate, only when
      // it holds no time separator and starts with a digit; otherwise the year already held stays.
      bool hasSep = sep.IsEmpty() || mbstrstr(static_cast<const char *>(w), static_cast<const char *>(sep)) != nullptr;
      if (!hasSep && StartsWithDigit(w)) Year(s) = std::atoi(w);
    } else {
      if (StartsWithDigit(w)) StoreYearWord(s, w);
    }
    return 1;
  }

  // first: the first word; its value is F.
  template <class C>
  static unsigned char NumDate(C &s, const CGNString &first, CGNString &rest) {
    // f is the first number; its meaning, and that of the second word, comes from the short
    // picture unless the second word is not numeric.
    const int f = std::atoi(first);
    CGNString r = rest, w2, r2;
    // When the second word is a time, idx is -1 and the text after the first word stays as it is.
    int idx = ExtractWord(s, r, w2, r2);
    if (idx < 0) r2 = r;
    CGNString sep;
    CLCGlobalLocale::Instance()->DateSep(sep);
    int sepPos = sep.IsEmpty() ? -1 : r.FindFirstOf(sep);
    // A date separator that ends the second word and is followed by a single blank fails the read:
    // with separator "/", the rest "4/ 2024" after "3" gives 0.
    if (sepPos >= 0 && idx == sepPos) {
      char next[16];
      r.GetCodePageCharAt(sepPos + 1, next);
      if (next[0] == ' ' && next[1] == '\0') return 0;
    }
    r = r2;
    const char *w2text = static_cast<const char *>(w2);
    char *end = nullptr;
    // strtol only finds where the leading digits stop; any other character left in the word sends
    // it to the month-name branch, as in "5 March 2024", while an empty word goes on to the
    // picture.
    std::strtol(w2text, &end, 10);
    CGNString w3, r3;
    if (end != nullptr && *end != '\0') {
      // A month name in second place: a year must follow.
      Day(s) = f;
      if (MatchName(s, w2, true, false) == 12 && MatchName(s, w2, true, true) == 12) return 0;
      if (ExtractWord(s, r, w3, r3) < 0 || !StartsWithDigit(w3)) return 0;
      StoreYearWord(s, w3);
      rest = r3;
      return 1;
    }
    CGNString picture;
    // The first letter of the short picture orders the parts: "dd/MM/yyyy" reads "5/3/2024" as day
    // 5, month index 2 and year word "2024"; a picture starting with 'y' reads all three here, and
    // any other letter stores nothing and succeeds.
    CLCGlobalLocale::Instance()->DateFormatString(1, picture);
    switch (static_cast<const char *>(picture)[0]) {
      case 'M':
        Month(s) = f - 1;
        Day(s) = std::atoi(w2);
        break;
      case 'd':
        Day(s) = f;
        Month(s) = std::atoi(w2) - 1;
        break;
      case 'y':
        StoreYearWord(s, first);
        Month(s) = std::atoi(w2) - 1;
        if (ExtractWord(s, r, w3, r3) < 0 || !StartsWithDigit(w3)) return 0;
        Day(s) = std::atoi(w3);
        rest = r3;
        return 1;
      default:
        rest = r;
        return 1;
    }
    // The third word is the year; when it is empty, starts with a blank or lies at position 0 or
    // -1, a date-time keeps the year it held and a date fails.
    int idx3 = ExtractWord(s, r, w3, r3);
    if (w3.IsEmpty() || w3.IsSpaceAt(0) || idx3 <= 0) {
      rest = r;
      return IsDateTime(&s) ? 1 : 0;
    }
    if (!StartsWithDigit(w3)) return 0;
    StoreYearWord(s, w3);
    rest = r3;
    return 1;
  }

  template <class C>
  static unsigned char KanjiDate(C &s, const CGNString &text, CGNString &rest) {
    // Reads parts ended by the locale's year, month and day characters, in that order, and needs a
    // year character to exist. Each marker found past position 0 ends a number and the text
    // through it is dropped; an absent or leading marker is skipped, and a number not starting
    // with a digit fails the read with rest unchanged.
    CLCLocale *l = CLCGlobalLocale::Instance();
    CGNString markers[3];
    l->YearChar(markers[0]);
    l->MonthChar(markers[1]);
    l->DayChar(markers[2]);
    if (markers[0].IsEmpty()) return 0;
    CGNString t = text;
    unsigned char found = 0;
    for (int part = 0; part < 3; ++part) {
      int pos = t.Find(markers[part]);
      if (pos <= 0) continue;
      CEmperor era;
      bool withEra = false;
      if (part == 0) {
        // An era name from the emperor slots, up to the first empty one, that appears before the
        // year marker makes the year era-based; the number is then taken from the third character
        // on and converted to a Gregorian year.
        for (long slot = 0; slot < 3; ++slot) {
          CEmperor e = l->GetEmperorSlot(slot);
          if (e.IsEmpty()) break;
          CGNString name;
          e.Emperor(name);
          int at = name.IsEmpty() ? -1 : t.Find(name);
          if (at >= 0 && at < pos) {
            era = e;
            withEra = true;
            break;
          }
        }
      }
      CGNString number;
      if (withEra)
        t.SubStr(number, 2, pos - 2 > 0 ? pos - 2 : 0);
      else
        t.SubStr(number, 0, pos);
      number = Unblanked(number);
      if (!StartsWithDigit(number)) return 0;
      int value = std::atoi(number);
      // The year is stored whole, so a date-time relies on parseDate to adjust it; months are
      // written 0-based.
      if (part == 0) Year(s) = withEra ? static_cast<int>(l->GregorianYrFromEmperorYr(era, value)) : value;
      if (part == 1) Month(s) = value - 1;
      if (part == 2) Day(s) = value;
      CGNString after;
      t.SubStr(after, static_cast<unsigned int>(pos) + markers[part].GetNumChars(), kRestChars);
      t = after;
      found = 1;
    }
    // found is 1 once any part was read, so a text with only a day marker still succeeds.
    rest = t;
    return found;
  }

  // The chain up to the word reading; -1 when a date-time text begins with
  // a time (no date read, rest = text).
  template <class C>
  static int Chain(C &s, const CGNString &text, CGNString &rest) {
    // Each stage below reads the converted text, and the order decides which reading wins: either
    // picture returns 2 with its rest, the markers return 1, and the word readers return their own
    // 0 or 1.
    unsigned char converted[kLongestText + 1];
    ConvertMBNumberToSBNumber(reinterpret_cast<const unsigned char *>(static_cast<const char *>(text)), converted);
    CGNString t(reinterpret_cast<const char *>(converted));
    if (s.GetLongDateFromString(t, rest) || s.GetShortDateFromString(t, rest)) return 2;
    if (KanjiDate(s, t, rest)) return 1;
    CGNString word, rest2;
    if (ExtractWord(s, t, word, rest2) < 0) {
      rest = text;
      return -1;
    }
    unsigned char result = StartsWithDigit(word) ? NumDate(s, word, rest2) : CharDate(s, word, rest2);
    rest = rest2;
    return result;
  }
};

}  // namespace dates
}  // namespace qxcmn

using qxcmn::dates::FreeForm;

// The members that both classes pass to the engine.
#define QX_DEFINE_FREE_FORM(Class)                                                                          \
  int Class::getMonthFromName(CGNString word) { return FreeForm::MatchName(*this, word, true, false); }    \
  int Class::getMonthFromAbbrev(CGNString word) { return FreeForm::MatchName(*this, word, true, true); }   \
  int Class::getDayFromName(CGNString word) { return FreeForm::MatchName(*this, word, false, false); }     \
  int Class::getDayFromAbbrev(CGNString word) { return FreeForm::MatchName(*this, word, false, true); }    \
  int Class::extractDateWord(CGNString text, CGNString &word, CGNString &rest) {                          \
    return FreeForm::ExtractWord(*this, text, word, rest);                                                \
  }                                                                                                       \
  unsigned char Class::parseCharDate(CGNString word, CGNString &rest) {                                   \
    return FreeForm::CharDate(*this, word, rest);                                                         \
  }                                                                                                       \
  unsigned char Class::parseKanjiDate(CGNString text, CGNString &rest) {                                  \
    return FreeForm::KanjiDate(*this, text, rest);                                                        \
  }
// Each expansion gives the class its name matchers, word splitter and char and kanji readers, each
// passing *this so FreeForm's overloads pick that class's fields.
QX_DEFINE_FREE_FORM(CGNDateTime)
QX_DEFINE_FREE_FORM(CGNDate)
#undef QX_DEFINE_FREE_FORM

// ---- CGNDateTime -------------------------------------------------------------------

unsigned char CGNDateTime::FromString(const CGNString &text) { return parseDateTime(text, nullptr, 3); }
// The second argument is not used; both forms read with display kind 3.
unsigned char CGNDateTime::FromString(const CGNString &text, const CGNString &) {
  return parseDateTime(text, nullptr, 3);
}

unsigned char CGNDateTime::parseNumDate(int first, CGNString &rest) {
  CGNString word;
  // NumDate takes the first word as text, so the number is formatted back: 7 becomes "7", which
  // the 'y' picture case hands to the year reader.
  word.sprintf("%d", first);
  return FreeForm::NumDate(*this, word, rest);
}

unsigned char CGNDateTime::parseDate(CGNString text, CGNString &rest) {
  // Too long for Chain's buffer: status 4 and nothing read.
  if (text.GetLengthInBytes() > qxcmn::dates::kLongestText) {
    m_rangeStatus = 4;
    return 0;
  }
  int result = FreeForm::Chain(*this, text, rest);
  if (result == 2 || result == -1) return 1;  // a picture read it, or a time leads
  // Years as written: four digits from 1900 on, or two digits in the
  // window that the instants begin.
  int &y = m_tm.tm_year;
  // With MinYear m, a four-digit year from 1900 + m on becomes years since 1900, so 2024 becomes
  // 124 when m is at most 124; a two-digit year below m gains 100, so 24 also becomes 124 when it
  // is below m.
  const int m = MinYear();
  if (y >= 1900)
    y = y >= 1900 + m ? y - 1900 : y - 2000;
  else if (y < m)
    y += 100;
  return static_cast<unsigned char>(result);
}

// The date is seeded with today, so any part the readers leave alone is today's; a date read must
// then be followed by a time read from its rest, or by a valid midnight when nothing remains.
unsigned char CGNDateTime::parseDateTime(const CGNString &text, unsigned char *dateOnly, int kind) {
  if (dateOnly != nullptr) *dateOnly = 0;
  m_rangeStatus = 1;
  auto today = [this]() {
    struct tm now;
    LocalTimeTS(TimeTS(nullptr), now);
    m_tm.tm_year = now.tm_year;
    m_tm.tm_mon = now.tm_mon;
    m_tm.tm_mday = now.tm_mday;
  };
  today();
  CGNString rest;
  unsigned char dateRead = parseDate(text, rest);
  unsigned char timeRead = 0;
  bool outcome = false;
  if (dateRead) {
    if (!rest.IsEmpty()) {
      timeRead = parseTime(rest);
      outcome = timeRead != 0;
    } else {
      m_tm.tm_hour = m_tm.tm_min = m_tm.tm_sec = 0;
      outcome = VerifyDateTime(&m_tm) != 0;
    }
  }
  // When that fails, any date read is discarded: the whole text is tried as a time on today's
  // date, and only a failed time with status 5 ends the read here.
  if (!outcome) {
    timeRead = parseTime(text);
    if (!timeRead && m_rangeStatus == 5) return 0;
    today();
  }
  // Without a time the result is midnight; otherwise dateOnly reports whether nothing but blanks
  // followed the date.
  if (!timeRead) {
    m_tm.tm_hour = m_tm.tm_min = m_tm.tm_sec = 0;
    if (dateOnly != nullptr) *dateOnly = 1;
  } else if (dateOnly != nullptr) {
    CGNString left;
    rest.LeftTrim(left);
    *dateOnly = left.IsEmpty() ? 1 : 0;
  }
  if (!VerifyDateTime(&m_tm)) return 0;
  m_tm.tm_isdst = -1;
  m_secsFrom70 = MkTimeTS(&m_tm);
  // The conversion to seconds fails on -1; the local time of those seconds then refills the
  // fields, so the stored parts are the ones the conversion produced.
  if (m_secsFrom70 == -1) return 0;
  struct tm t;
  LocalTimeTS(m_secsFrom70, t);
  FillFrom(t);
  TodayAtMidnight();
  FormatForDisplay(kind);
  return 1;
}

// ---- CGNDate ---------------------------------------------------------------------

unsigned char CGNDate::parseNumDate(CGNString first, CGNString &rest) { return FreeForm::NumDate(*this, first, rest); }

// Status 1 marks a length or range failure and 2 a text that no reader took; Chain never gives -1
// here since only a date-time's ExtractWord refuses time words.
unsigned char CGNDate::parseDate(CGNString text, CGNString &rest) {
  if (text.GetLengthInBytes() > qxcmn::dates::kLongestText) {
    m_dateStatus = 1;
    return 0;
  }
  if (FreeForm::Chain(*this, text, rest) == 0) {
    m_dateStatus = 2;
    return 0;
  }
  // A parse year of 0 or below lies before year 1: 0 gives 1 BC and -43 gives 44 BC.
  if (m_parseYear < 1) {
    m_yearBC = 1;
    m_year = 1 - m_parseYear;
  } else {
    m_yearBC = 0;
    m_year = m_parseYear;
  }
  // Only the month range and a day above 31 are checked here; VerifyDate checks the rest against
  // the calendar and gives the weekday.
  if (m_parseMonth >= 12 || m_parseMonth < 0) {
    m_dateStatus = 1;
    return 0;
  }
  m_month = m_parseMonth + 1;
  if (m_parseDay > 31) {
    m_dateStatus = 1;
    return 0;
  }
  m_day = m_parseDay;
  int weekday = 0;
  if (!VerifyDate(m_parseYear, m_month, m_day, weekday)) {
    m_weekday = 0;
    m_dateStatus = 1;
    return 0;
  }
  m_weekday = weekday;
  return 1;
}
