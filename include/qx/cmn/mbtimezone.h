/*
 * Time-zone strings of the locale handles: the built-in zone table, the TZ
 * text built from it and the Windows time-zone settings, setting the zone of
 * one or all handles, the walk over the zones in offset order, display texts,
 * and the catalogue of zones for applications.
 */
#ifndef QX_CMN_MBTIMEZONE_H
#define QX_CMN_MBTIMEZONE_H

#include <stdint.h>

#include "qx/cmn/mblocale.h"
#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* {seconds east of UTC, standard and daylight abbreviations (daylight empty
 * without daylight saving), zone name, Windows zone key}; the end row has a
 * null zone name and gives the abbreviations of offsets no row has. */
typedef struct {
  int32_t offset;
  const char *standard;
  const char *daylight;
  const char *zone;
  const char *windowsKey;
} TimeZoneRow;
QX_EXPORT extern const TimeZoneRow TimeZoneTable[];

QX_EXPORT MBLocaleHdl *mbSetTZone(const char *spec, int kind, const char *zone);
QX_EXPORT MBLocaleHdl *mbSetTZoneAll(const char *zone);
QX_EXPORT MBLocaleHdl *mbSetTZoneHdl(MBLocaleHdl *hdl, const char *zone);
QX_EXPORT long mbGetTZoneOffset(const char *zone);
/* State: hours left, offset, index, count; all -1 starts a walk. */
QX_EXPORT int mbGetNextTZone(char *out, int len, int32_t *hours, int32_t *offset, int32_t *index, int32_t *count);
QX_EXPORT int mbDisplayTZone(char *out, int len, const char *zone);
QX_EXPORT int cpDisplayTZone(char *out, int len, const char *zone);
QX_EXPORT void mbBuildTZString(MBLocaleHdl *hdl);
/* Opens the Windows zone key of that name for reading (a registry key
 * handle, HKEY of the platform layer): 0, or the Windows error code. */
struct QXRegKey;
QX_EXPORT long mbOpenTimeZoneKey(struct QXRegKey **key, const char *name);

QX_EXTERN_C_END

#ifdef __cplusplus
#include "qx/cmn/cgnlist.h"
#include "qx/cmn/cgnstring.h"

// One zone of the catalogue: its name and display text. Objects add
// themselves to the list when made and are deleted only by Free.
class QX_EXPORT CLCTimeZoneInfo {
 public:
  CLCTimeZoneInfo(const CGNString &zone, const CGNString &display);
  CLCTimeZoneInfo(const CLCTimeZoneInfo &other);
  CLCTimeZoneInfo &operator=(const CLCTimeZoneInfo &other);

  static long GetInfoCount();
  static CLCTimeZoneInfo *GetInfoItem(long index);
  static CLCTimeZoneInfo *GetInfoItemFromTimeZone(const char *zone);
  static void Free();

  CGNString m_timeZone;
  CGNString m_display;
  static CGNList m_infoList;

 private:
  ~CLCTimeZoneInfo();
};
#endif

#endif
