/*
 * Calendar dates as Julian day numbers, times of day as seconds since
 * midnight, and timestamps (seconds since 1970-01-01 UTC): arithmetic,
 * localized names, formatting and parsing.
 *
 * Julian day 0 is -4712-01-01 of the Julian calendar; valid days run from 0
 * to 5373120 (9999-01-01). Dates before 1582-10-05 are Julian-calendar dates
 * (a leap year every fourth year), dates from 1582-10-15 on are Gregorian;
 * the ten days between do not exist. Years are astronomical: 0 is 1 BC.
 *
 * Results: 0 success, 300 when the locale tables cannot be built, 8956 for a
 * kind selector outside the listed ones, 8958 for a date text that cannot be
 * read. Byte results are 1 true / 0 false.
 */
#ifndef QX_API_DATES_H
#define QX_API_DATES_H

#include <time.h>

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

typedef struct QXDateStruct {
  int32_t year;  /* astronomical: 0 = 1 BC, -1 = 2 BC */
  int32_t month; /* 1-12 */
  int32_t day;   /* 1-31 */
} QXDateStruct;

/* Kind selectors. */
#define QX_DATE_KIND_YEARS 1
#define QX_DATE_KIND_MONTHS 2
#define QX_DATE_KIND_DAYS 3
#define QX_DATE_KIND_WEEKS 4
#define QX_DATE_KIND_ISO_WEEK 4
#define QX_DATE_KIND_WEEKDAY 5

#define QX_JULIAN_DAY_MAX 5373120
/* Room of the buffers of GetDateNameText and FormatJulianDateText. */
#define QX_DATE_NAME_SIZE 256
#define QX_JULIAN_DATE_TEXT_SIZE 31

/* The tm as the locale's short date (picture from the environment variable
 * QXDATEONLY when set). Returns the characters written with the terminator,
 * 0 on failure. No tm: an empty text. */
QX_EXPORT int FormatDateText(char *buffer, int size, const struct tm *time);
/* strftime with the value of QXDATE when set; else the locale's short date,
 * a blank and the time by the "sTimeFormat" setting. */
QX_EXPORT int FormatDateTimeText(char *buffer, int size, const struct tm *time);
/* The tm as a time of day (picture from QXTIMEONLY, else the "sTimeFormat"
 * setting, else the locale's). */
QX_EXPORT int FormatTimeText(char *buffer, int size, const struct tm *time);
/* Reads a date-and-time text as a local timestamp. A text that is only a
 * time gives today at that time when timeOfDayToday is set, else seconds
 * since midnight with *isTimeOfDay set. */
QX_EXPORT unsigned char ParseDateTimeText(const char *text, unsigned char timeOfDayToday, int32_t *value,
                                          unsigned char *isTimeOfDay);

/* Kind 3: b - a in days; kind 4: the week starts (Sundays) passed from a
 * to b. */
QX_EXPORT int JulianDayDiff(int kind, int32_t a, int32_t b, int32_t *result);
/* Adds years (1, no day clamping), months (2, day limited to the month),
 * days (3) or weeks (4); the result is clamped to 0..5373120. */
QX_EXPORT int JulianDayAdd(int kind, int32_t amount, int32_t julianDay, int32_t *result);
QX_EXPORT unsigned char IsValidDate(QXDateStruct date);
/* Kind 2: the month name, kind 5: the weekday name of the day, into a
 * buffer of QX_DATE_NAME_SIZE bytes. */
QX_EXPORT int GetDateNameText(int kind, int32_t julianDay, char *buffer);
/* Kind 1 year, 2 month, 3 day, 4 ISO week, 5 weekday (1 Sunday..7 Saturday). */
QX_EXPORT int GetDatePart(int kind, int32_t julianDay, int32_t *result);
/* Reads a date text as a Julian day; two-digit years fall in the hundred
 * years ending with windowEnd (-1: the current year + 29). A text that is a
 * number alone is the Julian day itself. */
QX_EXPORT int ParseDateToJulianDay(int32_t windowEnd, const char *text, int32_t *julianDay);
/* Reads a time of day as seconds since midnight (86399 for a number of
 * seconds beyond the day). */
QX_EXPORT unsigned char ParseTimeOfDayText(const char *text, int32_t *seconds);
/* The day as text by the "sShortDate" picture (or QXDATEONLY), into a buffer
 * of QX_JULIAN_DATE_TEXT_SIZE bytes. */
QX_EXPORT int FormatJulianDateText(int32_t julianDay, char *buffer);

QX_EXTERN_C_END

#endif /* QX_API_DATES_H */
