// Date and time values: a local date and time (CGNDateTime, bound to the
// seconds 0..2147483647 since 1970 whatever the width of time_t), a calendar
// date by Julian day with years before Christ (CGNDate), and a time of day
// (CGNTime). Each displays itself with the pictures of the process-wide
// regional settings and reads itself back from text.
#ifndef QX_CMN_CGNDATETIME_H
#define QX_CMN_CGNDATETIME_H

#include <time.h>

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

struct _osmutex;
// Declared but not defined here, so the locale constructor can take a pointer without this header
// including the locale header. Code that uses the pointee needs the full definition.
class CLCLocale;
namespace qxcmn {
namespace dates {
// Declared only so that CGNDateTime and CGNDate can both name it as a friend, which gives it their
// private fields and helpers.
struct FreeForm;
}
}  // namespace qxcmn

// No copy constructor or assignment is declared, so the implicit ones copy member by member. That
// includes m_displayBuffer, through CGNString's own copy constructor, and the struct tm working
// time, byte for byte.
class QX_EXPORT CGNDateTime {
 public:
  CGNDateTime();
  explicit CGNDateTime(CLCLocale *locale);
  // Explicit, so a bare number never converts silently to a date-time. For example, passing 0
  // where a CGNDateTime is expected does not compile.
  explicit CGNDateTime(long secs);
  // Also explicit, so a struct tm pointer must be wrapped on purpose rather than converting at a
  // call site.
  explicit CGNDateTime(struct tm *t);
  ~CGNDateTime();

  // The clock, under the date-time lock and in the calling thread's zone.
  static unsigned char ModuleInit();
  // Takes the seconds by const reference and fills a caller-owned struct tm by reference. Each
  // caller therefore gets its own result, and neither argument can be null.
  static void LocalTimeTS(const long &t, struct tm &out);
  static long MkTimeTS(struct tm *t);
  // Has the same shape, long (long *), as the clock pointer that SetClock accepts, so a
  // replacement clock must match this signature.
  static long TimeTS(long *out);
  static long Now();
  static long GetLocalMidnightToday();
  static int MinYear();
  static void MaxTime(int *hour, int *minute, int *second);
  static unsigned char IsValidDate(int year, int month, int day);
  // Both bounds come back through the two references, so the caller provides the strings that
  // receive them.
  static void GetMinMaxDateRange(CGNString &min, CGNString &max, long kind);
  static void GetMinMaxTimeRange(CGNString &min, CGNString &max);
  static void GetMinMaxDateTimeRange(CGNString &min, CGNString &max, long kind);
  // Replaces the clock that TimeTS reads (null: the system clock); for
  // programs that need a fixed "today".
  static void SetClock(long (*clock)(long *out));

  unsigned char IsEmpty() const;
  void Empty();
  void ToTM(struct tm *t) const;
  // Non-const in both the object and the struct tm pointer, so a call may change either one. Pass
  // a copy if the original must stay as it was.
  unsigned char VerifyDateTime(struct tm *t);
  unsigned char VerifyDay(struct tm *t);
  long GetSecsFrom70() const;
  long GetDateTimeRangeStatus() const;
  long GetHour() const;
  long GetMinute() const;
  long GetSecond() const;
  void GetDisplayBuffer(CGNString &out) const;

  // Display.
  unsigned char FormatForDisplay(long kind);
  // Unlike the part writers below, the Format and Add methods are non-const. They may change this
  // object's state rather than only a caller's string.
  unsigned char FormatDateForDisplay(long kind);
  unsigned char FormatTimeForDisplay();
  unsigned char AddDateString(long kind);
  unsigned char AddTimeString();
  // Each part writer is const and writes only into out. Any of them can be called on a shared
  // value without altering it.
  unsigned char Emperor(CGNString &out) const;
  unsigned char Year1Digit(CGNString &out) const;
  unsigned char Year2Digit(CGNString &out) const;
  unsigned char Year4Digit(CGNString &out) const;
  unsigned char MonthNum(CGNString &out) const;
  unsigned char MonthNumLZ(CGNString &out) const;
  unsigned char MonthAbbrev(CGNString &out) const;
  unsigned char MonthName(CGNString &out) const;
  unsigned char DayNum(CGNString &out) const;
  unsigned char DayNumLZ(CGNString &out) const;
  unsigned char WeekDayNum(CGNString &out) const;
  unsigned char DayAbbrev(CGNString &out) const;
  unsigned char DayName(CGNString &out) const;
  unsigned char DateSep(CGNString &out) const;
  unsigned char Hour24(CGNString &out) const;
  unsigned char Hour24LZ(CGNString &out) const;
  unsigned char Hour12(CGNString &out) const;
  unsigned char Hour12LZ(CGNString &out) const;
  unsigned char Minute(CGNString &out) const;
  unsigned char MinuteLZ(CGNString &out) const;
  unsigned char Second(CGNString &out) const;
  unsigned char SecondLZ(CGNString &out) const;
  unsigned char AMPMMarker(CGNString &out) const;
  // Static, so the separator and the 12-hour choice come from no particular value. Every
  // CGNDateTime and CGNTime in the process sees the same answer.
  static unsigned char TimeSep(CGNString &out);
  static unsigned char Is12Hour();

  // Time reading into the working time.
  unsigned char parseTime(CGNString text);
  unsigned char parseTime(CGNString text, struct tm *out);
  // The input is a const reference and rest is a separate non-const one. A reader can therefore
  // hand back a second text without touching the first.
  unsigned char GetTimeFromString(const CGNString &text, CGNString &rest);
  int extractTimeWord(CGNString text, CGNString &word, CGNString &rest);
  unsigned char GetMatchingCharFromString(const CGNString &text, CGNString &rest, char c);

  // Format-driven date reading into the working time.
  unsigned char GetDateFromString(const CGNString &text, CGNString &rest);
  unsigned char GetLongDateFromString(const CGNString &text, CGNString &rest);
  unsigned char GetShortDateFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDateFromStringUsingFormat(const CGNString &text, CGNString &rest, const CGNString &format);
  unsigned char GetMonthNumFromString(const CGNString &text, CGNString &rest);
  unsigned char GetMonthAbbrevFromString(const CGNString &text, CGNString &rest);
  unsigned char GetMonthNameFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDayNumFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDayAbbrevFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDayNameFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDateSepFromString(const CGNString &text, CGNString &rest);
  // Unlike its siblings, which return an unsigned char flag, this reader returns a long.
  long GetEmperorFromString(const CGNString &text, CGNString &rest);
  unsigned char Get1DigitYearFromString(const CGNString &text, CGNString &rest);
  unsigned char Get2DigitYearFromString(const CGNString &text, CGNString &rest);
  unsigned char Get4DigitYearFromString(const CGNString &text, CGNString &rest);

  // Free-form reading of a date and time (texts of at most 127 bytes).
  unsigned char FromString(const CGNString &text);
  unsigned char FromString(const CGNString &text, const CGNString &second);
  // dateOnly is a pointer the call can write through, so a caller gets back a second result
  // besides the returned flag.
  unsigned char parseDateTime(const CGNString &text, unsigned char *dateOnly, int kind);
  unsigned char parseDate(CGNString text, CGNString &rest);
  unsigned char parseKanjiDate(CGNString text, CGNString &rest);
  int extractDateWord(CGNString text, CGNString &word, CGNString &rest);
  unsigned char parseNumDate(int first, CGNString &rest);
  unsigned char parseCharDate(CGNString word, CGNString &rest);
  int getMonthFromName(CGNString word);
  int getMonthFromAbbrev(CGNString word);
  int getDayFromName(CGNString word);
  int getDayFromAbbrev(CGNString word);

  // The working time that the readers fill.
  const struct tm &GetWorkingTime() const;

 private:
  // The friendship lets FreeForm read and set the private value fields and call the private
  // helpers below.
  friend struct qxcmn::dates::FreeForm;
  int FindAMPMMarker(CGNString text, CGNString &timePart);
  unsigned char ReadYearDigits(const CGNString &text, CGNString &rest, int minDigits, int maxDigits);
  void TodayAtMidnight();
  // The seven value fields from a broken-down local time.
  void FillFrom(const struct tm &t);

  // The value fields are long here but int in CGNDate and CGNTime. Code that moves values between
  // the classes converts between the two widths.
  long m_hour;
  long m_minute;
  long m_second;
  long m_year;
  long m_month;
  long m_day;
  long m_weekday;
  CGNString m_displayBuffer;
  // The broken-down working time, which is kept apart from the seven value fields above.
  struct tm m_tm;
  long m_secsFrom70;
  long m_emperorIndex;
  long m_rangeStatus;
};

// As with CGNDateTime, copying is the implicit member-wise copy, which covers both the value
// fields and the parse fields.
class QX_EXPORT CGNDate {
 public:
  CGNDate();
  // Explicit, so a plain int never becomes a CGNDate by accident.
  explicit CGNDate(int julianDay);
  // The era is a separate flag next to a year, so a BC year is passed as a year plus bc rather
  // than as a negative number.
  CGNDate(int year, unsigned char bc, int month, int day, int weekday);
  ~CGNDate();

  static unsigned char ModuleInit();
  static void LocalTimeTS(const long &t, struct tm &out);
  static long MkTimeTS(struct tm *t);
  static long TimeTS(long *out);
  static long Now();

  unsigned char IsEmpty() const;
  void Empty();
  void ToTM(struct tm *t) const;
  int GetDateValue() const;
  // Static and working only on ints, so these conversions need no CGNDate instance. The reverse
  // conversion returns its three parts through references.
  static int DateToJulianDate(int year, int month, int day);
  static void JulianDateToDate(int julianDay, int &year, int &month, int &day);
  static unsigned char IsLeapYear(int year, int month, int day);
  static int GetWeekNumber(int julianDay);
  // The two overloads differ only in how the weekday comes back: as a CGNString name in one and as
  // an int in the other. Both are const.
  unsigned char VerifyDate(int year, int month, int day, CGNString &dayName) const;
  unsigned char VerifyDate(int year, int month, int day, int &weekday) const;
  unsigned char VerifyDate();
  int GetLastDayOfYearAndMonth(int year, int month, CGNString &dayName) const;
  int GetLastDayOfYearAndMonth(int year, int month, int &weekday) const;
  // Static, with the four-digit result written through the reference and nothing returned.
  static void Convert2DigitTo4DigitYear(int twoDigits, int &year);
  long GetDateStatus() const;
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetWeekday() const;
  unsigned char GetYearBC() const;
  void GetDisplayBuffer(CGNString &out) const;
  // The format-driven readers fill the parse fields, so their results are read through these
  // getters. GetYear, GetMonth and GetDay report the separate value fields.
  int GetParseYear() const;
  int GetParseMonth() const;
  int GetParseDay() const;

  // Display.
  unsigned char FormatForDisplay(long kind);
  unsigned char FormatForCalendarDisplay(long kind);
  unsigned char AddDateString(long kind);
  unsigned char Year4Digit(CGNString &out) const;
  unsigned char MonthNum(CGNString &out) const;
  unsigned char MonthNumLZ(CGNString &out) const;
  unsigned char MonthAbbrev(CGNString &out) const;
  unsigned char MonthName(CGNString &out) const;
  unsigned char DayNum(CGNString &out) const;
  unsigned char DayNumLZ(CGNString &out) const;
  unsigned char WeekDayNum(CGNString &out) const;
  unsigned char DayAbbrev(CGNString &out) const;
  unsigned char DayName(CGNString &out) const;
  unsigned char DateSep(CGNString &out) const;

  // Format-driven date reading into the parse fields.
  unsigned char GetDateFromString(const CGNString &text, CGNString &rest);
  unsigned char GetLongDateFromString(const CGNString &text, CGNString &rest);
  unsigned char GetShortDateFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDateFromStringUsingFormat(const CGNString &text, CGNString &rest, const CGNString &format);
  unsigned char GetMonthNumFromString(const CGNString &text, CGNString &rest);
  unsigned char GetMonthAbbrevFromString(const CGNString &text, CGNString &rest);
  unsigned char GetMonthNameFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDayNumFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDayAbbrevFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDayNameFromString(const CGNString &text, CGNString &rest);
  unsigned char GetDateSepFromString(const CGNString &text, CGNString &rest);
  unsigned char GetMatchingCharFromString(const CGNString &text, CGNString &rest, char c);
  long GetEmperorFromString(const CGNString &text, CGNString &rest);
  unsigned char Get4DigitYearFromString(const CGNString &text, CGNString &rest);

  // Free-form reading of a date (texts of at most 127 bytes).
  unsigned char parseDate(CGNString text, CGNString &rest);
  unsigned char parseKanjiDate(CGNString text, CGNString &rest);
  int extractDateWord(CGNString text, CGNString &word, CGNString &rest);
  unsigned char parseNumDate(CGNString first, CGNString &rest);
  unsigned char parseCharDate(CGNString word, CGNString &rest);
  int getMonthFromName(CGNString word);
  int getMonthFromAbbrev(CGNString word);
  int getDayFromName(CGNString word);
  int getDayFromAbbrev(CGNString word);

 private:
  friend struct qxcmn::dates::FreeForm;
  // The astronomical year of the value.
  int Astronomical(int year) const;

  long m_dateStatus;
  int m_year;
  int m_month;
  int m_day;
  int m_weekday;
  // The era flag that goes with m_year, so the stored year alone does not fix the date.
  unsigned char m_yearBC;
  unsigned char m_yearFirst;
  CGNString m_displayBuffer;
  // Kept apart from m_year, m_month and m_day, so reading text does not by itself change the value
  // fields.
  int m_parseYear;
  int m_parseMonth;
  int m_parseDay;
  long m_emperorIndex;
};

// Like CGNDate, this class keeps value fields and parse fields apart, here as int hour, minute and
// second in each set.
class QX_EXPORT CGNTime {
 public:
  CGNTime();
  // Needs three arguments, so unlike the long constructor it cannot act as an implicit conversion
  // even though it is not marked explicit.
  CGNTime(int hour, int minute, int second);
  explicit CGNTime(long secs);
  ~CGNTime();

  unsigned char IsEmpty() const;
  void Empty();
  // Unlike GetTimeFromString, this reader takes no rest argument, so nothing left over from the
  // text comes back to the caller.
  unsigned char FromString(const CGNString &text);
  unsigned char parseTime(CGNString text);
  unsigned char GetTimeFromString(const CGNString &text, CGNString &rest);
  int extractTimeWord(CGNString text, CGNString &word, CGNString &rest);
  unsigned char GetMatchingCharFromString(const CGNString &text, CGNString &rest, char c);
  unsigned char VerifyTime(int hour, int minute, int second);
  static void GetMinMaxTimeRange(CGNString &min, CGNString &max);
  long GetSecondsFromMidnight() const;
  long GetTimeRangeStatus() const;
  void GetDisplayBuffer(CGNString &out) const;
  int GetParseHour() const;
  int GetParseMinute() const;
  int GetParseSecond() const;

  // Display.
  unsigned char FormatForDisplay();
  unsigned char AddTimeString();
  unsigned char Hour24(CGNString &out) const;
  unsigned char Hour24LZ(CGNString &out) const;
  unsigned char Hour12(CGNString &out) const;
  unsigned char Hour12LZ(CGNString &out) const;
  unsigned char Minute(CGNString &out) const;
  unsigned char MinuteLZ(CGNString &out) const;
  unsigned char Second(CGNString &out) const;
  unsigned char SecondLZ(CGNString &out) const;
  unsigned char AMPMMarker(CGNString &out) const;
  static unsigned char TimeSep(CGNString &out);
  static unsigned char Is12Hour();

 private:
  // Returns an int and fills timePart by reference, so the caller gets two results from one call.
  int FindAMPMMarker(CGNString text, CGNString &timePart);

  int m_hour;
  int m_minute;
  int m_second;
  int m_parseHour;
  int m_parseMinute;
  int m_parseSecond;
  // Declared long, while the hour, minute and second fields are int.
  long m_secsFromMidnight;
  CGNString m_displayBuffer;
  long m_timeRangeStatus;
};

#endif
