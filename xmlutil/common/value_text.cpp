/*
 * Converts between stored values and XML Schema texts: timestamps and times of day to and from
 * dateTime and time, and Julian days to and from the six date kinds by way of an ISO date text.
 * Zone handling rests on the POSIX timezone variable and localtime. IsObjectRequested filters
 * objects by name, and ImportXmlTextAsNode copies a parsed root element into another document.
 */
#include "common/value_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/secure_parser.h"
#include "common/xml_exception.h"
#include "common/xml_names.h"
#include "common/xml_text.h"
#include "qx/utl/osprim.h"
#include "records/dates_internal.h"

namespace qx::xml {
namespace {

// Minutes west of UTC of the zone's standard time.
long StandardMinutesWest() {
  // tzset refreshes the POSIX timezone variable, which holds the seconds west of UTC for standard
  // time, before it is read.
  tzset();
  return timezone / 60;
}

void AppendZone(std::string *out, long hours, long minutes) {
  char zone[48];
  // Hours -5 and minutes 30 give "-05:30"; %+03ld always writes the sign.
  std::snprintf(zone, sizeof zone, "%+03ld:%02ld", hours, minutes);
  *out += zone;
}

void CopyOut(const std::string &text, size_t capacity, char *out) {
  if (capacity == 0) return;
  std::snprintf(out, capacity, "%s", text.c_str());
}

bool TwoDigits(const char *p) { return std::isdigit(static_cast<unsigned char>(p[0])) && std::isdigit(static_cast<unsigned char>(p[1])); }

// Reads "<two digits within [lo, hi]><sep>"; sep 0 means no separator.
bool Field(const char *&p, int lo, int hi, char sep) {
  if (!TwoDigits(p)) return false;
  // atoi reads on past the two digits when more follow. An extra digit then either fails the range
  // or separator test, or is left where the next part must start.
  int v = std::atoi(p);
  if (v < lo || v > hi) return false;
  p += 2;
  if (sep) {
    if (*p != sep) return false;
    ++p;
  }
  return true;
}

// The zone part after the seconds: where it starts (at the designator).
const char *SkipFraction(const char *p) {
  if (*p == '.') {
    ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  }
  return p;
}

// Seconds to add for a designator at p ("Z", "+hh:mm", "-hh:mm") so that the
// fields count as local standard time; 0 without one.
long ZoneAdjustment(const char *p) {
  if (*p != 'Z' && *p != '+' && *p != '-') return 0;
  // In a zone whose standard time is UTC-5 (west 300), "12:00:00Z" read as local standard time is
  // 17:00 UTC. The adjustment of -18000 seconds brings it back to 12:00 UTC, and "+02:00" would
  // subtract a further 7200.
  long adjust = -60 * StandardMinutesWest();
  if (*p == 'Z') return adjust;
  long hh = std::atol(p + 1), mm = std::atol(p + 4);
  return *p == '-' ? adjust + hh * 3600 + mm * 60 : adjust - (hh * 3600 + mm * 60);
}

}  // namespace

void FormatXsdDateTime(int32_t timestamp, size_t capacity, char *out) {
  if (capacity) out[0] = '\0';
  if (timestamp == -1) timestamp = 0;
  struct tm tm;
  std::memset(&tm, 0, sizeof tm);
  oslocaltime_r(&timestamp, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string result = text;
  // The suffix is the offset of this instant, daylight saving included.
  time_t t = timestamp;
  struct tm zone;
  // tm_gmtoff is the seconds east of UTC for this instant, daylight saving included. A failed
  // localtime_r gives 0, which is written as "Z".
  long east = localtime_r(&t, &zone) ? zone.tm_gmtoff : 0;
  if (east == 0) {
    result += "Z";
  } else {
    // Hours keep their sign through the division and minutes use the absolute value, so -19800
    // gives hours -5 and minutes 30.
    long minutes = (east < 0 ? -east : east) / 60;
    AppendZone(&result, east / 3600, minutes % 60);
  }
  CopyOut(result, capacity, out);
}

int FormatXsdTime(int32_t seconds, size_t capacity, char *out) {
  if (capacity) out[0] = '\0';
  time_t t = seconds;
  struct tm tm;
  // Only the hour, minute and second of the UTC breakdown are used, so 3661 becomes "01:01:01".
  if (!gmtime_r(&t, &tm)) return 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string result = text;
  long west = StandardMinutesWest();
  if (west == 0)
    result += "Z";
  else
    AppendZone(&result, -west / 60, (west < 0 ? -west : west) % 60);
  CopyOut(result, capacity, out);
  return 0;
}

int FormatJulianDayIso(int32_t julianDay, char *out, size_t capacity) {
  QXDateStruct date{};
  qxapi::JulianDayToDate(julianDay, &date);
  std::snprintf(out, capacity, "%.4d-%.2d-%.2d", date.year, date.month, date.day);
  return 0;
}

int FormatXsdDateKind(int32_t kindId, int32_t julianDay, char *out, size_t capacity) {
  char iso[32];
  FormatJulianDayIso(julianDay, iso, sizeof iso);
  // A negative year moves every field one place on, so in "-0044-03-15" the month-day starts at
  // offset 6.
  size_t neg = iso[0] == '-' ? 1 : 0;
  const char *monthDay = iso + neg + 5;  // MM-DD
  std::string text;
  switch (kindId) {
    case N_date: text = iso; break;
    // For "2024-03-05", gDay is "---05", gMonth "--03--", gMonthDay "--03-05", gYear "2024" and
    // gYearMonth "2024-03".
    case N_gDay: text = std::string("---") + (monthDay + 3); break;
    case N_gMonth: text = std::string("--") + std::string(monthDay, 2) + "--"; break;
    case N_gMonthDay: text = std::string("--") + monthDay; break;
    case N_gYear: text = std::string(iso, 4 + neg); break;
    case N_gYearMonth: text = std::string(iso, 7 + neg); break;
    default: return kErrDateKind;
  }
  CopyOut(text, capacity, out);
  return 0;
}

bool IsValidXsdDateTime(const char *text) {
  if (!text) return false;
  const char *p = text;
  if (*p == '-') ++p;
  for (int i = 0; i < 4; ++i)
    if (!std::isdigit(static_cast<unsigned char>(p[i]))) return false;
  if (p[4] != '-') return false;
  p += 5;
  // Each Field call checks the range and the separator that follows. Seconds allow 60.
  if (!Field(p, 1, 12, '-') || !Field(p, 1, 31, 'T') || !Field(p, 0, 23, ':') || !Field(p, 0, 59, ':') ||
      !Field(p, 0, 60, 0))
    return false;
  p = SkipFraction(p);
  if (*p == '\0') return true;
  if (*p == 'Z') return p[1] == '\0';
  if (*p != '+' && *p != '-') return false;
  // Offsets run from -12:00 to +13:00.
  int maxHours = *p == '+' ? 13 : 12;
  ++p;
  return Field(p, 0, maxHours, ':') && Field(p, 0, 59, 0) && *p == '\0';
}

int32_t ParseXsdDateTime(const char *text, int32_t *out) {
  if (out) *out = 0;
  // A leading "-" would put every field one place later; no such year fits a
  // timestamp anyway.
  if (!IsValidXsdDateTime(text) || text[0] == '-') {
    throw QXXMLException(kErrDateTime, text ? std::string(text).substr(0, 255).c_str() : "");
  }
  struct tm tm;
  std::memset(&tm, 0, sizeof tm);
  // The fields sit at fixed offsets because a leading "-" was refused above.
  tm.tm_year = std::atoi(text) - 1900;
  tm.tm_mon = std::atoi(text + 5) - 1;
  tm.tm_mday = std::atoi(text + 8);
  tm.tm_hour = std::atoi(text + 11);
  tm.tm_min = std::atoi(text + 14);
  tm.tm_sec = std::atoi(text + 17);
  tm.tm_isdst = -1;
  long adjust = ZoneAdjustment(SkipFraction(text + 19));
  time_t local = mktime(&tm);
  // mktime with tm_isdst -1 reads the fields as local wall time. When that time falls in daylight
  // saving, the extra hour is added back, so the fields count as standard time, as ZoneAdjustment
  // assumes.
  int64_t result = static_cast<int64_t>(local) + adjust + 3600 * (tm.tm_isdst > 0 ? 1 : 0);
  int32_t value = static_cast<int32_t>(result);
  // A failed mktime, a result beyond int32, or -1 itself all give 0.
  if (local == static_cast<time_t>(-1) || result != value || value == -1) value = 0;
  if (out) *out = value;
  return value;
}

void ParseXsdTime(const char *text, int32_t *out) {
  *out = 0;
  if (!text || std::strlen(text) < 8) return;
  // "01:30:15" gives 3600 + 1800 + 15 = 5415 seconds before the zone adjustment.
  long seconds = std::atol(text) * 3600 + std::atol(text + 3) * 60 + std::atol(text + 6);
  *out = static_cast<int32_t>(seconds + ZoneAdjustment(SkipFraction(text + 8)));
}

int ParseIsoDateToJulianDay(const char *text, int32_t *julianDay) {
  if (!text) return kErrDateTime;
  const char *p = text + (text[0] == '-' ? 1 : 0);
  for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!std::isdigit(static_cast<unsigned char>(p[i]))) return kErrDateTime;
  if (p[4] != '-' || p[7] != '-') return kErrDateTime;
  // The year is read from text itself, so a leading "-" makes it negative.
  QXDateStruct date{std::atoi(text), std::atoi(p + 5), std::atoi(p + 8)};
  if (!qxapi::IsValidDateValue(date)) return kErrNoSuchDate;
  qxapi::DateToJulianDay(&date, julianDay);
  return 0;
}

int XsdDateKindToJulianDay(int32_t kindId, const char *text, int32_t *julianDay) {
  if (!text) return kErrDateTime;
  size_t length = std::strlen(text);
  std::string full;
  switch (kindId) {
    case N_date: full = text; break;
    // Each partial kind is completed to a full date with year 1000, or with day and month 01. For
    // example, "---05" becomes "1000-01-05" and "2024" becomes "2024-01-01".
    case N_gDay: full = "1000-01-" + std::string(length > 3 ? text + 3 : ""); break;
    case N_gMonth:
      full = "1000-" + std::string(length > 2 ? text + 2 : "");
      // Drops the final "-" of "--MM--" before appending the day, so "--03--" becomes
      // "1000-03-01".
      if (!full.empty()) full = full.substr(0, full.size() - 1) + "01";
      break;
    case N_gMonthDay: full = "1000-" + std::string(length > 2 ? text + 2 : ""); break;
    case N_gYear: full = std::string(text) + "-01-01"; break;
    case N_gYearMonth: full = std::string(text) + "-01"; break;
    default: return kErrDateKind;
  }
  return ParseIsoDateToJulianDay(full.c_str(), julianDay);
}

bool IsObjectRequested(uint32_t kind, const char *name, const char *application, const QXStructItemList *filter) {
  if (!filter || filter->count == 0 || !filter->items) return true;
  for (uint32_t i = 0; i < filter->count; ++i) {
    const QXStructItemStruct &item = filter->items[i];
    if (item.itemType == kind && name && std::strcmp(item.itemName, name) == 0) return true;
    // Items of type 0x40000010 are matched against the application name instead of the object's
    // name.
    if (item.itemType == 0x40000010u && application && std::strcmp(item.itemName, application) == 0) return true;
  }
  return false;
}

bool ImportXmlTextAsNode(const XMLCh *text, xercesc::DOMDocument *target, xercesc::DOMNode **out) {
  *out = nullptr;
  std::string local = ToLocal(text);
  LockedDownDomParser parser(true);
  parser.ParseText(local.data(), local.size(), nullptr);
  xercesc::DOMDocument *parsed = parser.getDocument();
  if (!parsed || !parsed->getDocumentElement()) throw QXXMLException(kErrParse);
  *out = target->importNode(parsed->getDocumentElement(), true);
  return true;
}

}  // namespace qx::xml
