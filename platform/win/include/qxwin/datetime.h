/*
 * Dates and times as text by the Windows picture letters, with the names,
 * pictures and day-period texts of the locale information.
 *
 * Date pictures: d dd (day), ddd dddd (weekday name, abbreviated / full),
 * M MM (month), MMM MMMM (month name), y (year of the century, no leading
 * zero), yy, yyyy (and longer: the whole year), g gg (the era, "A.D.").
 * Time pictures: h hh (12-hour), H HH (24-hour), m mm, s ss, t (first
 * character of the day-period text), tt. Text between single quotes is
 * copied ('' is one quote); other characters are copied.
 */
#ifndef QXWIN_DATETIME_H
#define QXWIN_DATETIME_H

#include "qxwin/locale.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QXSystemTime {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek; /* 0 = Sunday */
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

#define DATE_SHORTDATE 0x00000001
#define DATE_LONGDATE 0x00000002
#define TIME_NOMINUTESORSECONDS 0x00000001
#define TIME_NOSECONDS 0x00000002
#define TIME_NOTIMEMARKER 0x00000004
#define TIME_FORCE24HOURFORMAT 0x00000008

/* Windows semantics: the characters written with the terminator, or the
 * room needed when size is 0; 0 on failure with last error
 * (ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER). A NULL time is the
 * current local time; a NULL picture is the locale's short (or, with
 * DATE_LONGDATE, long) date picture, or its time picture. */
QXWIN_API int GetDateFormatA(LCID locale, DWORD flags, const SYSTEMTIME *date, LPCSTR picture, LPSTR out,
                             int size);
QXWIN_API int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME *date, LPCWSTR picture, LPWSTR out,
                             int size);
QXWIN_API int GetTimeFormatA(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCSTR picture, LPSTR out,
                             int size);
QXWIN_API int GetTimeFormatW(LCID locale, DWORD flags, const SYSTEMTIME *time, LPCWSTR picture, LPWSTR out,
                             int size);

#ifdef __cplusplus
}
#endif

#endif
