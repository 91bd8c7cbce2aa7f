/*
 * Locale information by item number, in the manner of nl_langinfo, and
 * regrouping of number texts by the C library's current locale.
 */
#ifndef QX_UTL_LANGINFO_H
#define QX_UTL_LANGINFO_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Items of mblanginfo. */
#define QX_LANGINFO_DATE_TIME_FORMAT 1 /* strftime notation */
#define QX_LANGINFO_DATE_FORMAT 2
#define QX_LANGINFO_TIME_FORMAT 3
#define QX_LANGINFO_DAY_1 6         /* Monday .. 12 Sunday */
#define QX_LANGINFO_ABBREV_DAY_1 13 /* Monday .. 19 Sunday */
#define QX_LANGINFO_MONTH_1 20      /* January .. 31 December */
#define QX_LANGINFO_ABBREV_MONTH_1 32 /* January .. 43 December */
#define QX_LANGINFO_AM 53
#define QX_LANGINFO_PM 54

/* The text of an item for the system default locale (UTF-8 when the UTF-8
 * mode was on at the first call, else in the ANSI code page). Owned by the
 * library; the empty text for an unknown item. Read once, on the first call. */
QX_EXPORT const char *mblanginfo(int item);

/* Rewrites a number text such as "1234567.80", "(12)" or "-.5" with the
 * grouping, thousands separator and decimal point of the C library's current
 * locale. Returns a new text (free it with free()) or NULL when the text is
 * NULL or not a number. Affixes other than the sign are dropped. */
QX_EXPORT char *mbformatnumber(const char *text);

QX_EXTERN_C_END

#endif
