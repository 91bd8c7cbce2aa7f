/*
 * Time-zone information in the Windows form: the bias of standard time in
 * minutes west of UTC, and the yearly rules of the changes to standard and
 * to daylight time as SYSTEMTIME records (year 0: month, weekday, week of
 * the month 1 to 4 or 5 for the last one, and the local clock time before
 * the change; month 0: no daylight time).
 *
 * The rules come from a provider: by default from the system's tz
 * database as the C library reads it, near the present, for the process
 * zone (TZ: a zone name or a rule text; unset, the system's zone) or for a
 * Windows zone key ("W. Europe Standard Time", mapped to its zone name). Tests install a provider of their
 * own. The registry store answers HKEY_LOCAL_MACHINE
 * "SOFTWARE\Microsoft\Windows NT\CurrentVersion\Time Zones\<key>" (also
 * without " NT") and its 44-byte value "TZI" from the provider when the
 * hive holds no such key.
 */
#ifndef QXWIN_TIMEZONE_H
#define QXWIN_TIMEZONE_H

#include "qxwin/datetime.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QXTimeZoneInformation {
  LONG Bias;
  WCHAR StandardName[32];
  SYSTEMTIME StandardDate;
  LONG StandardBias;
  WCHAR DaylightName[32];
  SYSTEMTIME DaylightDate;
  LONG DaylightBias;
} TIME_ZONE_INFORMATION, *LPTIME_ZONE_INFORMATION;

/* The registry's "TZI" value, 44 bytes. */
typedef struct QXRegTziFormat {
  LONG Bias;
  LONG StandardBias;
  LONG DaylightBias;
  SYSTEMTIME StandardDate;
  SYSTEMTIME DaylightDate;
} REG_TZI_FORMAT;

#define TIME_ZONE_ID_UNKNOWN 0
#define TIME_ZONE_ID_STANDARD 1
#define TIME_ZONE_ID_DAYLIGHT 2
#define TIME_ZONE_ID_INVALID 0xFFFFFFFFu

/* Fills *info from the provider's rules of the process zone: 0 when the zone
 * has no daylight time, else 1 (standard) or 2 (daylight) for the present;
 * TIME_ZONE_ID_INVALID when the provider has no rules. */
QXWIN_API DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);

/* zone: null for the process zone, else a Windows zone key name. TRUE and
 * *out filled, or FALSE when the zone is unknown. */
typedef BOOL (*QXTimeZoneProvider)(const char *zone, REG_TZI_FORMAT *out);
/* Installs a provider; null puts back the one over the tz database. */
QXWIN_API void QXSetTimeZoneProvider(QXTimeZoneProvider provider);

/* The tz database's rules for a zone name (null: the process zone, as TZ
 * gives it) in the year of the instant `when` (seconds since 1970 UTC);
 * FALSE for an unknown zone or a TZ text that cannot be read. */
QXWIN_API BOOL QXTimeZoneRulesNear(const char *olson_id, double when, REG_TZI_FORMAT *out);

/* The local time type of the process zone at the instant utc (seconds
 * since 1970 UTC), by the changes of that instant's own year as the C
 * library finds them: from the zone file's table of changes where it has
 * them, else from the rule text at its end or in TZ. *offset: seconds east
 * of UTC; *daylight: TRUE in daylight time. Returns TIME_ZONE_ID_STANDARD
 * or TIME_ZONE_ID_DAYLIGHT; TIME_ZONE_ID_UNKNOWN, with nothing filled, while
 * a provider is installed (its rules are the Windows records of
 * GetTimeZoneInformation alone); TIME_ZONE_ID_INVALID for a TZ that cannot
 * be read or an instant no year holds. */
QXWIN_API DWORD QXProcessZoneAt(long long utc, LONG *offset, BOOL *daylight);

#ifdef __cplusplus
}
#endif

#endif
