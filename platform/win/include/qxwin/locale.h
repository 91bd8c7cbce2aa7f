/*
 * Locale information: day and month names, date and time pictures and
 * separators, number and currency settings, from ICU's data for the locale,
 * overridden by values under HKCU "Control Panel\International" (sShortDate,
 * sTimeFormat, sDate, sTime, iDate, iTime, iTLZero, iDayLZero, iMonLZero,
 * iCentury, s1159, s2359, sDecimal, sThousand, sLanguage, iCalendarType,
 * iLZero, iNegNumber, iTimePrefix, sCountry, ...).
 */
#ifndef QXWIN_LOCALE_H
#define QXWIN_LOCALE_H

#include "qxwin/codepage.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef DWORD LCTYPE;

#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_RETURN_NUMBER 0x20000000
#define LOCALE_USE_CP_ACP 0x40000000 /* the A forms always answer in the ANSI code page */
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_SLANGUAGE 0x00000002 /* language and country, named in the user interface's language */
#define LOCALE_SABBREVLANGNAME 0x00000003
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_SLIST 0x0000000C
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SGROUPING 0x00000010
#define LOCALE_SCURRENCY 0x00000014
#define LOCALE_SDATE 0x0000001D
#define LOCALE_STIME 0x0000001E
#define LOCALE_SSHORTDATE 0x0000001F
#define LOCALE_SLONGDATE 0x00000020
#define LOCALE_STIMEFORMAT 0x00001003
#define LOCALE_IDATE 0x00000021
#define LOCALE_ILDATE 0x00000022
#define LOCALE_ITIME 0x00000023
#define LOCALE_ICENTURY 0x00000024
#define LOCALE_ITLZERO 0x00000025
#define LOCALE_IDAYLZERO 0x00000026
#define LOCALE_IMONLZERO 0x00000027
#define LOCALE_S1159 0x00000028
#define LOCALE_S2359 0x00000029
#define LOCALE_SDAYNAME1 0x0000002A /* ..7 = 0x30, Monday first */
#define LOCALE_SABBREVDAYNAME1 0x00000031 /* ..7 = 0x37 */
#define LOCALE_SMONTHNAME1 0x00000038 /* ..12 = 0x43 */
#define LOCALE_SABBREVMONTHNAME1 0x00000044 /* ..12 = 0x4F */
#define LOCALE_FONTSIGNATURE 0x00000058
#define LOCALE_SCOUNTRY 0x00000006
#define LOCALE_ILZERO 0x00000012
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGCOUNTRY 0x00001002
#define LOCALE_ITIMEMARKPOSN 0x00001005
#define LOCALE_ICALENDARTYPE 0x00001009
#define LOCALE_IOPTIONALCALENDAR 0x0000100B
#define LOCALE_SMONTHNAME13 0x0000100E
#define LOCALE_SABBREVMONTHNAME13 0x0000100F
#define LOCALE_INEGNUMBER 0x00001010

/* Windows semantics: returns the characters written with the terminator, or
 * the needed room when size is 0; 0 on failure with last error. */
QXWIN_API int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR data, int size);
QXWIN_API int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);

#ifdef __cplusplus
}
#endif

#endif
