// Zone rules in the Windows form read as the C library reads them: the
// rule texts of TZ ("CET-1CEST,M3.5.0,M10.5.0/3", "<+0330>-3:30") and the
// compiled zone files of the system's tz database.
#ifndef QXWIN_SRC_TZ_RULES_H
#define QXWIN_SRC_TZ_RULES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qxwin/timezone.h"

namespace qxwin::tz {

// A local time type of a zone file.
struct LocalType {
  long offset;  // seconds east of UTC
  bool dst;
};

// A zone's history as its file holds it: its changes (seconds since 1970,
// UTC) in order, each with the index of the local type in effect from then
// on; the type in effect before the first change is types[0]. After the
// last change the rule text `footer` holds (none in a version 1 file).
struct ZoneHistory {
  std::vector<int64_t> times;
  std::vector<unsigned char> kinds;
  std::vector<LocalType> types;
  std::string footer;
};

// A TZ rule text: standard name and offset, optionally a daylight name, its
// offset and the two changes (Mm.w.d, Jn or n, each with an optional time,
// "M3.2.0,M11.1.0" when left out). Day-of-year changes become fixed dates
// of the year of `when`. False for a text the C library cannot read.
bool RulesFromText(const char *text, double when, REG_TZI_FORMAT *out);

// A zone file's bytes (version 1 to 4): the changes of the year of `when`
// when its table holds them, else the rule text at its end. False for bytes
// that are not a whole zone file.
bool RulesFromZoneFile(const unsigned char *data, size_t size, double when, REG_TZI_FORMAT *out);

// The rules of a zone of the system's database ($TZDIR or
// /usr/share/zoneinfo) by name, or of the file at an absolute path.
bool RulesOfZoneName(const std::string &name, double when, REG_TZI_FORMAT *out);

// The history of a zone of the system's database by name, or of the file
// at an absolute path; `out` is left as it was when there is none.
bool HistoryOfZoneName(const std::string &name, ZoneHistory *out);

// The process zone as the C library takes it from TZ: unset, the system's
// local-time file (UTC without one); empty, UTC; ":name" or a name, that
// zone's file; otherwise a rule text. False for a TZ that cannot be read.
bool RulesOfProcessZone(double when, REG_TZI_FORMAT *out);

// The history of the process zone, taken from TZ as above: a rule text
// gives one local type, its standard time, and is itself the footer. False
// for a TZ that cannot be read, with `out` then UTC.
bool HistoryOfProcessZone(ZoneHistory *out);

}  // namespace qxwin::tz

#endif
