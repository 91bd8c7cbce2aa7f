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
// UTC) in ascending order, each with the index of the local type in effect
// from then on; the type in effect before the first change is types[0]
// (the C library takes the first standard type there, see TypeAt). From
// the last change on, the rule text `footer` holds (none in a version 1
// file, nor in a file without changes).
struct ZoneHistory {
  std::vector<int64_t> times;
  std::vector<unsigned char> kinds;
  std::vector<LocalType> types;
  std::string footer;
  bool leap_seconds = false;  // the file corrects for leap seconds (not applied here)
};

// A TZ rule text as the C library reads it: the offsets of standard and
// daylight time (seconds east of UTC) and the two yearly changes.
struct RuleText {
  struct Change {
    // 'M': weekday `weekday` (0 = Sunday) of week `week` (5: the last) of
    // `month`; 'J': day `day` 1 to 365 of the year, never counting 29
    // February; 'n': day `day` 0 to 365, counting it.
    char form;
    int month, week, weekday, day;
    // Seconds from the start of that day (-167 to 167 hours), on the clock
    // in effect before the change.
    long time;
  };
  long standard = 0;
  long daylight = 0;
  bool has_daylight = false;
  // Daylight time without changes: M3.2.0,M11.1.0 (the C library takes
  // the changes of its "posixrules" zone instead, where there is one).
  bool default_changes = false;
  Change to_daylight{};
  Change to_standard{};
};

// Reads a rule text as the C library does; false for a text it cannot read
// whole (the C library then keeps what it read up to the fault, or UTC).
bool ReadRuleText(const char *text, RuleText *out);

// The UTC instant of a change in `year`, whose date and time are read on
// the clock `before` seconds east of UTC, as the C library works it out.
int64_t ChangeInYear(const RuleText::Change &change, long year, long before);

// The local type at the UTC instant `utc` by the changes of its own (UTC)
// year; false when no year can hold the instant.
bool TypeAt(const RuleText &rules, int64_t utc, LocalType *out);

// The local type of a zone at the UTC instant `utc`, as the C library
// finds it: before the first change (or with none) the first standard
// type; from the last change on, the footer's rules when there is one;
// else the type of the change before. False when the footer's year cannot
// hold the instant.
bool TypeAt(const ZoneHistory &zone, int64_t utc, LocalType *out);

// The local type of the process zone (from TZ, as RulesOfProcessZone takes
// it) at the UTC instant `utc`; false for a TZ that cannot be read.
bool ProcessTypeAt(int64_t utc, LocalType *out);

// The Windows record of a TZ rule text (ReadRuleText) for the year of
// `when`: each change as the local clock before it shows it in that year,
// a weekday in a week of a month (Mm.w.d) or a fixed date (Jn, n); bias and
// daylight bias in whole minutes. False for a text that does not read.
bool RulesFromText(const char *text, double when, REG_TZI_FORMAT *out);

// A zone file's bytes (version 1 to 4): the changes of the year of `when`
// when its table holds them, else the rule text at its end. False for bytes
// that are not a whole zone file.
bool RulesFromZoneFile(const unsigned char *data, size_t size, double when, REG_TZI_FORMAT *out);

// A zone file's bytes (version 1 to 4) as its history; false for bytes
// that are not a whole zone file.
bool HistoryFromZoneFile(const unsigned char *data, size_t size, ZoneHistory *out);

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
