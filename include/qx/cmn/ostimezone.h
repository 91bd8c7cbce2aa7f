// The process time zone: the TZ value the process started with, the switch
// of TZ to a thread's own zone (its local variable "timezone"), and local
// time from UTC under the Windows time-zone rules.
//
// Every change of TZ runs under the library's date-time lock; the lock is
// recursive, so the date classes hold it around a switch and the C run-time
// time calls that follow.
#ifndef QX_CMN_OSTIMEZONE_H
#define QX_CMN_OSTIMEZONE_H

#include <time.h>

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

class QX_EXPORT OSTimeZone {
 public:
  static OSTimeZone *GetInstance();
  static void Free();

  CGNString GetTZ();
  CGNString GetSystemTZ();
  // Puts TZ=tz into the environment (threads layer on only); a TZ that was
  // unset or empty passes through TZ=dummy first.
  void SetTZ(const char *tz);
  // Puts the calling thread's zone into TZ; without one, TZ stays.
  void SetThreadTZ();

  OSTimeZone(const OSTimeZone &other);
  OSTimeZone &operator=(const OSTimeZone &other);

  static OSTimeZone *m_instance;

 private:
  OSTimeZone();

  // The "TZ=" text last handed to the environment, cut to the field; the
  // environment itself always receives the whole value.
  char m_tzBuffer[128];
  CGNString m_systemTZ;
};

// The local time of *utc (seconds since 1970 UTC) in the process zone, by
// its changes in the instant's own year as the C library reads them from
// TZ (under an installed time-zone provider: by the Windows rules that
// GetTimeZoneInformation reports); null before 1970 local time and for a
// TZ that cannot be read. The result lives in storage of the calling
// thread until its next call.
QX_EXPORT struct tm *GetLocalTimeFromUCT(long *utc);

#endif
