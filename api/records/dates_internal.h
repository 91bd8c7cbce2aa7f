// Internal pieces of the date functions: calendar arithmetic, the process's
// locale tables, and the pattern matchers shared by the parsers.
#ifndef QX_API_RECORDS_DATES_INTERNAL_H
#define QX_API_RECORDS_DATES_INTERNAL_H

#include <cstdint>
#include <ctime>
#include <string>

#include "qx/api/dates.h"

namespace qxapi {

constexpr int kDatesNoMemory = 300;
constexpr int kDatesBadKind = 8956;
constexpr int kDatesBadText = 8958;
constexpr int32_t kFirstGregorianDay = 2299161;  // 1582-10-15

// ---- calendar arithmetic (no locale needed) ----

// The Julian day of a date; days past a month's end run on into the next
// month. Computed in 64 bits; the caller narrows or clamps.
int64_t JulianDayOf(int64_t year, int64_t month, int64_t day);
// Always 0. The day number is taken as it is (no range check).
int DateToJulianDay(const QXDateStruct *date, int32_t *julianDay);
int JulianDayToDate(int32_t julianDay, QXDateStruct *date);
bool IsLeapDate(const QXDateStruct &date);
// Days of the month of `date` (its year and month), February by IsLeapDate.
int DaysInMonthOf(int32_t year, int32_t month);
bool IsValidDateValue(const QXDateStruct &date);
int IsoWeekOfJulianDay(int32_t julianDay);
// The year ending in yy within the hundred years that end with `end`.
int CenturyWindowYear(int end, int yy);
// 1 Sunday .. 7 Saturday, as the formula gives it (out of range for
// negative days).
int WeekdayOfJulianDay(int32_t julianDay);

// ---- locale tables (built once per process) ----

struct DateLocaleTables {
  const char *monthName[12];
  const char *abbrevMonthName[12];
  const char *dayName[7];  // Monday first
  const char *abbrevDayName[7];
  const char *amText;
  const char *pmText;
  const char *dateTimeVariable;  // "QXDATE" unless the catalog names another
  const char *dateOnlyVariable;  // "QXDATEONLY"
  const char *timeOnlyVariable;  // "QXTIMEONLY"
  int monthFirst;
  int centuryWindowEnd;
};

// 0, or 300 when the tables cannot be allocated (the next call tries again).
int InitDateLocale();
// The tables; only after InitDateLocale returned 0.
const DateLocaleTables &DateTables();

// The value of an environment variable, or null when it is unset or empty.
const char *SettingVariable(const char *name);
// A value under HKCU "Control Panel\International" (at most 255 bytes), or
// the empty text.
std::string InternationalSetting(const char *name);

// The Julian day as text by the QXDATEONLY or "sShortDate" picture, cut to
// size - 1 bytes. 0, or the code of InitDateLocale.
int FormatJulianDate(int32_t julianDay, char *buffer, int size);

// Lenient reading of a date by a format into *date (its fields start as
// given); the length read goes to *consumed. False when the text does not
// fit.
bool ParseDateFields(QXDateStruct *date, const char *format, const char *text, int *consumed, int windowEnd);

// ---- shared text helpers ----

// A %-directive of a format: its letter, padding flags and width (-1 when
// none was given).
struct Directive {
  char letter = '\0';
  bool zeroPad = false;
  bool noPad = false;
  int width = -1;
};
// Reads the directive after a '%': flags '-', '.', '?' and 'O' are passed
// over, ' ' asks for no padding, '0' for zero padding, digits give the width.
// Returns the position after the letter.
const char *ReadFormatDirective(const char *p, Directive *d);

inline bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }
const char *SkipBlanksAndTabs(const char *p);
// Reads consecutive ASCII digits (at most maxDigits when it is positive);
// the value saturates. False, with *t unchanged, when there are none.
bool ReadDigits(const char **t, int maxDigits, long long *value);
// The byte length of the character at p (1 at least while *p is not 0).
int CharLength(const char *p);
// Length of the name of `names` that `text` starts with (ASCII letters
// compared without case), trying names[0..count); -1 when none; *index gets
// the name's index. Empty names never match.
int MatchName(const char *text, const char *const *names, int count, int *index);

// Reads the time patterns of a time given after a date (or alone), into the
// hour, minute and second of `tm`. Returns the end of the text read, or null.
const char *ParseTimeAfterDate(const char *text, struct tm *tm);
// Matches `format` (strftime notation, each letter a directive) against
// `text`, from a copy of *tm; on success *tm gets the fields and the end of
// the text read is returned. The matching stops with success when the text
// runs out. timeOnly: only time letters are known, and no date is checked.
const char *MatchDateTimePattern(const std::string &format, const char *text, struct tm *tm,
                                 bool timeOnly = false);
// A date-and-time text into *tm (local time); false when no pattern fits or
// more than blanks and tabs follow.
bool ParseDateTimeToTm(const char *text, struct tm *tm);
// A time-of-day text into the hour, minute and second of *tm; the other
// fields are cleared.
bool ParseTimeText(const char *text, struct tm *tm);

}  // namespace qxapi

#endif
