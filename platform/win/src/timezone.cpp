// Time-zone information: the provider over the system's tz database, the installable
// provider, GetTimeZoneInformation and the zone keys of the registry.
#include "qxwin/timezone.h"

#include <unicode/timezone.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>

#include "timezone_keys.h"
#include "tz_rules.h"

// ProvidedZoneKey copies the record byte for byte as the registry's TZI value, so the struct must
// keep that exact 44-byte layout.
static_assert(sizeof(REG_TZI_FORMAT) == 44, "the registry's TZI value is 44 bytes");

namespace qxwin::tz {
namespace {

// The rules of the system's tz database, as the C library reads them; a
// Windows zone key is first mapped to its zone name.
BOOL DatabaseProvider(const char *zone, REG_TZI_FORMAT *out) {
  // A null zone asks for the process's own zone, evaluated at the current time.
  if (zone == nullptr) return QXTimeZoneRulesNear(nullptr, static_cast<double>(std::time(nullptr)), out);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString id;
  // Passing no region uses ICU's default mapping from a Windows zone ID to a tz database ID. An
  // unknown Windows ID, or an ICU error, yields FALSE.
  icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(zone), nullptr, id, status);
  if (U_FAILURE(status) || id.isEmpty()) return FALSE;
  std::string olson;
  id.toUTF8String(olson);
  return QXTimeZoneRulesNear(olson.c_str(), static_cast<double>(std::time(nullptr)), out);
}

// Set by QXSetTimeZoneProvider; while it is null, every lookup goes to the system tz database.
std::atomic<QXTimeZoneProvider> g_provider{nullptr};

BOOL Provide(const char *zone, REG_TZI_FORMAT *out) {
  QXTimeZoneProvider p = g_provider.load();
  // The provider is loaded once, so a store from another thread cannot change it between the null
  // test and the call.
  return p != nullptr ? p(zone, out) : DatabaseProvider(zone, out);
}

bool SameText(const std::string &a, const char *b) { return reg::SameName(a, b); }

}  // namespace

// Only HKLM paths of exactly six parts qualify, with either "Windows NT" or "Windows" as the
// third. For ...\Time Zones\Pacific Standard Time, the provider is asked about "Pacific Standard
// Time". With a null tzi this only tests whether the zone is known.
bool ProvidedZoneKey(reg::Hive hive, const reg::Path &path, std::string *tzi) {
  if (hive != reg::Hive::kLocalMachine || path.size() != 6) return false;
  if (!SameText(path[0], "SOFTWARE") || !SameText(path[1], "Microsoft") ||
      !(SameText(path[2], "Windows NT") || SameText(path[2], "Windows")) || !SameText(path[3], "CurrentVersion") ||
      !SameText(path[4], "Time Zones"))
    return false;
  REG_TZI_FORMAT rules{};
  if (!Provide(path[5].c_str(), &rules)) return false;
  if (tzi != nullptr) tzi->assign(reinterpret_cast<const char *>(&rules), sizeof rules);
  return true;
}

}  // namespace qxwin::tz

extern "C" {

BOOL QXTimeZoneRulesNear(const char *olson_id, double when, REG_TZI_FORMAT *out) {
  if (out == nullptr) return FALSE;
  // The record is zeroed first, so members the rule functions do not set stay zero even on
  // failure.
  std::memset(out, 0, sizeof *out);
  bool ok = olson_id != nullptr ? qxwin::tz::RulesOfZoneName(olson_id, when, out)
                                : qxwin::tz::RulesOfProcessZone(when, out);
  return ok ? TRUE : FALSE;
}

DWORD QXProcessZoneAt(long long utc, LONG *offset, BOOL *daylight) {
  if (offset == nullptr || daylight == nullptr) return TIME_ZONE_ID_INVALID;
  // While a provider is installed, the process zone is not consulted: offset and daylight are left
  // untouched and the result is TIME_ZONE_ID_UNKNOWN.
  if (qxwin::tz::g_provider.load() != nullptr) return TIME_ZONE_ID_UNKNOWN;
  qxwin::tz::LocalType type;
  if (!qxwin::tz::ProcessTypeAt(utc, &type)) return TIME_ZONE_ID_INVALID;
  *offset = type.offset;
  *daylight = type.dst ? TRUE : FALSE;
  return type.dst ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

void QXSetTimeZoneProvider(QXTimeZoneProvider provider) { qxwin::tz::g_provider.store(provider); }

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info) {
  if (info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return TIME_ZONE_ID_INVALID;
  }
  REG_TZI_FORMAT rules{};
  if (!qxwin::tz::Provide(nullptr, &rules)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return TIME_ZONE_ID_INVALID;
  }
  // The zone names stay zeroed, since only the biases and the two transition dates come from the
  // rules.
  std::memset(info, 0, sizeof *info);
  info->Bias = rules.Bias;
  info->StandardBias = rules.StandardBias;
  info->DaylightBias = rules.DaylightBias;
  info->StandardDate = rules.StandardDate;
  info->DaylightDate = rules.DaylightDate;
  // A DaylightDate month of 0 means the zone has no daylight rule.
  if (rules.DaylightDate.wMonth == 0) return TIME_ZONE_ID_UNKNOWN;
  // With a provider installed, local time is not checked and standard time is always reported.
  // Otherwise localtime_r's tm_isdst decides, and a failed conversion counts as standard.
  if (qxwin::tz::g_provider.load() != nullptr) return TIME_ZONE_ID_STANDARD;
  time_t now = std::time(nullptr);
  struct tm local;
  bool daylight = localtime_r(&now, &local) != nullptr && local.tm_isdst > 0;
  return daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

}  // extern "C"
