// Calendar arithmetic on Julian day numbers. Divisions truncate toward zero,
// as the conversion formulas require; everything is computed in 64 bits so
// that no input can overflow.
#include "dates_internal.h"

namespace qxapi {

namespace {

// True up to and including 4 October 1582, the last day counted in the Julian calendar here.
bool BeforeGregorian(int64_t year, int64_t month, int64_t day) {
  return year < 1582 || (year == 1582 && (month < 10 || (month == 10 && day <= 4)));
}

}  // namespace

// a is 1 for January and February, which counts them as months 11 and 12 of a year starting in
// March. For 2000-01-01: a = 1, yy = 6799, mm = 10, base = 1 + 306 + 2481635 + 1699 = 2483641, and
// the Gregorian branch gives 2483641 - 67 + 16 - 32045 = 2451545.
int64_t JulianDayOf(int64_t year, int64_t month, int64_t day) {
  const int64_t a = (14 - month) / 12;
  const int64_t yy = year + 4800 - a;
  const int64_t mm = month + 12 * a - 3;
  const int64_t base = day + (153 * mm + 2) / 5 + 365 * yy + yy / 4;
  if (BeforeGregorian(year, month, day)) return base - 32083;
  return base - yy / 100 + yy / 400 - 32045;
}

int DateToJulianDay(const QXDateStruct *date, int32_t *julianDay) {
  if (date && julianDay)
    *julianDay = static_cast<int32_t>(static_cast<uint32_t>(JulianDayOf(date->year, date->month, date->day)));
  return 0;
}

int JulianDayToDate(int32_t julianDay, QXDateStruct *date) {
  if (!date) return 0;
  const int64_t j = julianDay;
  int64_t b = 0, c = 0;
  // Days before kFirstGregorianDay take the Julian-calendar path with b = 0, so neither the
  // century term nor the 400-year term applies.
  if (j < kFirstGregorianDay) {
    c = j + 32082;
  } else {
    const int64_t a = j + 32044;
    b = (4 * a + 3) / 146097;
    c = a - 146097 * b / 4;
  }
  const int64_t d = (4 * c + 3) / 1461;
  const int64_t e = c - 1461 * d / 4;
  const int64_t m = (5 * e + 2) / 153;
  date->day = static_cast<int32_t>(e - (153 * m + 2) / 5 + 1);
  date->month = static_cast<int32_t>(m + 3 - 12 * (m / 10));
  date->year = static_cast<int32_t>(100 * (b - 48) + d + m / 10);
  return 0;
}

bool IsLeapDate(const QXDateStruct &date) {
  const int32_t y = date.year;
  // Before the calendar switch, every fourth year is a leap year, 1900-style century years
  // included.
  if (BeforeGregorian(date.year, date.month, date.day)) return y % 4 == 0;
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonthOf(int32_t year, int32_t month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A month out of range counts as 31 days rather than failing.
  if (month < 1 || month > 12) return 31;
  if (month != 2) return kDays[month - 1];
  return IsLeapDate(QXDateStruct{year, month, 1}) ? 29 : 28;
}

bool IsValidDateValue(const QXDateStruct &date) {
  if (date.year < -4712 || date.year > 9999) return false;
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > 31) return false;
  // Year 9999 allows only 1 January, and 5 to 14 October 1582 do not exist.
  if (date.year == 9999 && (date.month != 1 || date.day != 1)) return false;
  if (date.year == 1582 && date.month == 10 && date.day >= 5 && date.day <= 14) return false;
  return date.day <= DaysInMonthOf(date.year, date.month);
}

int IsoWeekOfJulianDay(int32_t julianDay) {
  const int64_t j = julianDay;
  const int64_t d4 = (j + 31741 - j % 7) % 146097 % 36524 % 1461;
  const int64_t l = d4 / 1460;
  const int64_t d1 = (d4 - l) % 365 + l;
  return static_cast<int>(d1 / 7 + 1);
}

// Maps a two-digit year into the hundred years ending at end. With end = 2029, yy = 29 gives 2029
// and yy = 30 gives 1930.
int CenturyWindowYear(int end, int yy) {
  const int64_t e = end;
  return static_cast<int>(yy + 100 * ((e % 100 < yy ? e - 99 : e) / 100));
}

// Day 0 is a Monday here, and the result numbers Sunday as 1. For example, JD 2451545 gives
// 2451545 % 7 = 5 and (5 + 1) % 7 + 1 = 7, which is Saturday.
int WeekdayOfJulianDay(int32_t julianDay) { return (julianDay % 7 + 1) % 7 + 1; }

}  // namespace qxapi
