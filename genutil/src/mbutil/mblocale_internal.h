// What the locale handles share with the rest of the library: the lock that
// serialises locale and TZ changes with the time functions, the report
// through the current handle, and the two-step code-page conversion.
#ifndef QXCMN_MBUTIL_MBLOCALE_INTERNAL_H
#define QXCMN_MBUTIL_MBLOCALE_INTERNAL_H

#include <mutex>
#include <string>

#include "qx/cmn/mblocale.h"

namespace qxcmn {

// ISO two-letter code and its three-letter counterpart, NUL-filled.
struct IsoCodePair {
  char two[3];
  char three[4];
};

// Held around every change of the C run-time locale or TZ, and around the
// calls that read them (localtime, mktime, getenv("TZ")). Recursive, so a
// caller may hold it around a TZ switch and the time calls that follow.
std::recursive_mutex &DateTimeLock();

// The current handle, the default one opened when there is none.
MBLocaleHdl *CurrentLocaleHandle();
// Puts the handle's TZ text into the environment (unsets TZ when it holds
// no value) and re-reads it, under the date-time lock.
void ApplyTZ(const MBLocaleHdl *h);
// The handle name of a locale specification (its time-zone part ignored),
// as opening a handle builds it; MBLOCALE_OK, or MBLOCALE_TOO_LONG.
int HandleNameOf(const char *spec, std::string *name);

// Calls the current handle's error callback, if any, with the message cut
// to 79 characters.
void ReportThroughCurrent(const char *operation, const char *message);

// Converts NUL-terminated s from code page `from` (MultiByteToWideChar
// flags `flags`) through UTF-16 into a new text of code page `to` in *out;
// 1, or 0 with nothing allocated.
int Recode(unsigned from, unsigned long flags, unsigned to, const char *s, char **out);

}  // namespace qxcmn

#endif
