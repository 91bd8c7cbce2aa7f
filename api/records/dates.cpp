// Date arithmetic, date parts and month and weekday names by Julian day.
#include <cstring>

#include "dates_internal.h"
#include "qx/qxstatus.h"
#include "qx/utl/mbstring.h"

namespace {

using namespace qxapi;

// Keeps each computed day in 0 to QX_JULIAN_DAY_MAX, so adding past either end returns the end day
// rather than wrapping.
int32_t ClampJulianDay(int64_t day) {
  if (day < 0) return 0;
  if (day > QX_JULIAN_DAY_MAX) return QX_JULIAN_DAY_MAX;
  return static_cast<int32_t>(day);
}

const char *const kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
const char *const kEnglishWeekdays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};

}  // namespace

extern "C" {

// For weeks, the result counts how many times (day + 1) / 7 steps between a and b. For example, a
// = 5 and b = 6 give 7/7 - 6/7 = 1. Unlike JulianDayAdd, the difference is not clamped, only cut
// to 32 bits.
int JulianDayDiff(int kind, int32_t a, int32_t b, int32_t *result) {
  int64_t diff;
  if (kind == QX_DATE_KIND_DAYS) {
    diff = static_cast<int64_t>(b) - a;
  } else if (kind == QX_DATE_KIND_WEEKS) {
    diff = (static_cast<int64_t>(b) + 1) / 7 - (static_cast<int64_t>(a) + 1) / 7;
  } else {
    return kDatesBadKind;
  }
  if (result) *result = static_cast<int32_t>(static_cast<uint32_t>(diff));
  return 0;
}

int JulianDayAdd(int kind, int32_t amount, int32_t julianDay, int32_t *result) {
  int64_t day;
  switch (kind) {
    // Keeps the month and day number and only moves the year. Because JulianDayOf runs past the
    // month end, 29 February plus one year lands on 1 March.
    case QX_DATE_KIND_YEARS: {
      QXDateStruct date;
      JulianDayToDate(julianDay, &date);
      day = JulianDayOf(static_cast<int64_t>(date.year) + amount, date.month, date.day);
      break;
    }
    case QX_DATE_KIND_MONTHS: {
      QXDateStruct date;
      JulianDayToDate(julianDay, &date);
      // Truncating division and remainder keep the sign of amount, and the fix-up below brings the
      // month back into 1 to 12. For example, January minus 14 months gives year - 1 and month -1,
      // which becomes November of year - 2.
      int64_t year = static_cast<int64_t>(date.year) + amount / 12;
      int64_t month = static_cast<int64_t>(date.month) + amount % 12;
      if (month > 12) {
        month -= 12;
        ++year;
      } else if (month < 1) {
        month += 12;
        --year;
      }
      int64_t dayOfMonth = date.day;
      // The month's length; a year beyond 32 bits lies outside the day range
      // anyway, and the clamp below takes care of it.
      const int32_t shortYear = year < INT32_MIN ? INT32_MIN : year > INT32_MAX ? INT32_MAX : static_cast<int32_t>(year);
      const int last = DaysInMonthOf(shortYear, static_cast<int32_t>(month));
      // A day past the new month's end is pulled back to its last day, so 31 January plus one
      // month is 28 or 29 February.
      if (dayOfMonth > last) dayOfMonth = last;
      day = JulianDayOf(year, month, dayOfMonth);
      break;
    }
    case QX_DATE_KIND_DAYS:
      day = static_cast<int64_t>(julianDay) + amount;
      break;
    case QX_DATE_KIND_WEEKS:
      day = static_cast<int64_t>(julianDay) + 7 * static_cast<int64_t>(amount);
      break;
    default:
      return kDatesBadKind;
  }
  if (result) *result = ClampJulianDay(day);
  return 0;
}

unsigned char IsValidDate(QXDateStruct date) { return IsValidDateValue(date) ? 1 : 0; }

int GetDatePart(int kind, int32_t julianDay, int32_t *result) {
  // The locale must be set up before any date part is read, and its failure code is returned as
  // is.
  int rc = InitDateLocale();
  if (rc) return rc;
  QXDateStruct date;
  int32_t value;
  switch (kind) {
    case QX_DATE_KIND_YEARS:
    case QX_DATE_KIND_MONTHS:
    case QX_DATE_KIND_DAYS:
      JulianDayToDate(julianDay, &date);
      // Year, month and day all come from the same calendar conversion.
      value = kind == QX_DATE_KIND_YEARS ? date.year : kind == QX_DATE_KIND_MONTHS ? date.month : date.day;
      break;
    case QX_DATE_KIND_ISO_WEEK:
      value = IsoWeekOfJulianDay(julianDay);
      break;
    case QX_DATE_KIND_WEEKDAY:
      value = WeekdayOfJulianDay(julianDay);
      break;
    default:
      return kDatesBadKind;
  }
  if (result) *result = value;
  return 0;
}

int GetDateNameText(int kind, int32_t julianDay, char *buffer) {
  int rc = InitDateLocale();
  if (rc) return rc;
  const char *text = nullptr;
  if (kind == QX_DATE_KIND_MONTHS) {
    QXDateStruct date;
    JulianDayToDate(julianDay, &date);
    // A day outside the calendar's range has no name: never index past the
    // table.
    if (date.month < 1 || date.month > 12) return kDatesBadKind;
    // The name comes from the catalog in set 2. The English table is used only when the catalog
    // gives no text.
    text = GetCatalogMessage(2, 5114 + date.month);
    if (!text) text = kEnglishMonths[date.month - 1];
  } else if (kind == QX_DATE_KIND_WEEKDAY) {
    const int weekday = WeekdayOfJulianDay(julianDay);  // 1 Sunday
    if (weekday < 1 || weekday > 7) return kDatesBadKind;
    text = GetCatalogMessage(2, weekday == 1 ? 2787 : 2781 + weekday - 2);
    if (!text) text = kEnglishWeekdays[weekday - 1];
  } else {
    return kDatesBadKind;
  }
  // The buffer must hold QX_DATE_NAME_SIZE bytes. A null buffer still returns 0.
  if (buffer) mbstrlcpy(buffer, text, QX_DATE_NAME_SIZE);
  return 0;
}

}  // extern "C"
