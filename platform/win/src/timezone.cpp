// Time-zone information: the provider over ICU's rules, the installable
// provider, GetTimeZoneInformation and the zone keys of the registry.
#include "qxwin/timezone.h"

#include <unicode/basictz.h>
#include <unicode/dtrule.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/ucal.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <memory>

#include "timezone_keys.h"

static_assert(sizeof(REG_TZI_FORMAT) == 44, "the registry's TZI value is 44 bytes");

namespace qxwin::tz {
namespace {

constexpr int32_t kMinute = 60 * 1000;

// One ICU yearly rule as a Windows SYSTEMTIME rule; dst_before is the
// daylight saving in effect before the change (the wall clock the Windows
// rule counts in).
SYSTEMTIME FromRule(const icu::AnnualTimeZoneRule &rule, int32_t raw, int32_t dst_before, int32_t year) {
  const icu::DateTimeRule *r = rule.getRule();
  SYSTEMTIME st{};
  int32_t ms = r->getRuleMillisInDay();
  if (r->getTimeRuleType() == icu::DateTimeRule::UTC_TIME) ms += raw + dst_before;
  if (r->getTimeRuleType() == icu::DateTimeRule::STANDARD_TIME) ms += dst_before;
  ms = ((ms % U_MILLIS_PER_DAY) + U_MILLIS_PER_DAY) % U_MILLIS_PER_DAY;
  st.wHour = static_cast<WORD>(ms / 3600000);
  st.wMinute = static_cast<WORD>(ms / 60000 % 60);
  st.wSecond = static_cast<WORD>(ms / 1000 % 60);
  st.wMonth = static_cast<WORD>(r->getRuleMonth() + 1);
  st.wDayOfWeek = static_cast<WORD>(r->getRuleDayOfWeek() - 1);
  int32_t dom = r->getRuleDayOfMonth();
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  switch (r->getDateRuleType()) {
    case icu::DateTimeRule::DOW: {
      int32_t week = r->getRuleWeekInMonth();
      st.wDay = static_cast<WORD>(week < 0 || week > 4 ? 5 : week);
      break;
    }
    case icu::DateTimeRule::DOW_GEQ_DOM:  // the first such weekday on or after dom
      st.wDay = static_cast<WORD>(dom > 22 ? 5 : (dom - 1) / 7 + 1);
      break;
    case icu::DateTimeRule::DOW_LEQ_DOM:  // the last such weekday on or before dom
      st.wDay = static_cast<WORD>(dom + 7 > kDays[r->getRuleMonth()] ? 5 : (dom < 7 ? 1 : dom / 7));
      break;
    default:  // a fixed day: an absolute rule for the year near
      st.wYear = static_cast<WORD>(year);
      st.wDay = static_cast<WORD>(dom);
      st.wDayOfWeek = 0;
      break;
  }
  return st;
}

BOOL IcuProvider(const char *zone, REG_TZI_FORMAT *out) {
  if (zone == nullptr) return QXTimeZoneRulesNear(nullptr, static_cast<double>(std::time(nullptr)), out);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString id;
  icu::TimeZone::getIDForWindowsID(icu::UnicodeString::fromUTF8(zone), nullptr, id, status);
  if (U_FAILURE(status) || id.isEmpty()) return FALSE;
  std::string olson;
  id.toUTF8String(olson);
  return QXTimeZoneRulesNear(olson.c_str(), static_cast<double>(std::time(nullptr)), out);
}

std::atomic<QXTimeZoneProvider> g_provider{nullptr};

BOOL Provide(const char *zone, REG_TZI_FORMAT *out) {
  QXTimeZoneProvider p = g_provider.load();
  return p != nullptr ? p(zone, out) : IcuProvider(zone, out);
}

bool SameText(const std::string &a, const char *b) { return reg::SameName(a, b); }

}  // namespace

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
  std::memset(out, 0, sizeof *out);
  std::unique_ptr<icu::TimeZone> zone(olson_id != nullptr
                                          ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(olson_id))
                                          : icu::TimeZone::detectHostTimeZone());
  if (!zone || *zone == icu::TimeZone::getUnknown()) return FALSE;
  int32_t raw = zone->getRawOffset();
  out->Bias = -raw / qxwin::tz::kMinute;
  auto *basic = dynamic_cast<icu::BasicTimeZone *>(zone.get());
  if (basic == nullptr) return TRUE;
  icu::InitialTimeZoneRule *initial = nullptr;
  icu::AnnualTimeZoneRule *std_rule = nullptr, *dst_rule = nullptr;
  UErrorCode status = U_ZERO_ERROR;
  basic->getSimpleRulesNear(when * 1000.0, initial, std_rule, dst_rule, status);
  std::unique_ptr<icu::InitialTimeZoneRule> own_initial(initial);
  std::unique_ptr<icu::AnnualTimeZoneRule> own_std(std_rule), own_dst(dst_rule);
  if (U_FAILURE(status) || initial == nullptr) return FALSE;
  raw = initial->getRawOffset();
  out->Bias = -raw / qxwin::tz::kMinute;
  if (std_rule == nullptr || dst_rule == nullptr) return TRUE;
  raw = std_rule->getRawOffset();
  out->Bias = -raw / qxwin::tz::kMinute;
  int32_t saving = dst_rule->getDSTSavings();
  out->DaylightBias = -saving / qxwin::tz::kMinute;
  time_t t = static_cast<time_t>(when);
  struct tm parts;
  gmtime_r(&t, &parts);
  int32_t year = parts.tm_year + 1900;
  out->StandardDate = qxwin::tz::FromRule(*std_rule, raw, saving, year);
  out->DaylightDate = qxwin::tz::FromRule(*dst_rule, raw, 0, year);
  return TRUE;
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
  std::memset(info, 0, sizeof *info);
  info->Bias = rules.Bias;
  info->StandardBias = rules.StandardBias;
  info->DaylightBias = rules.DaylightBias;
  info->StandardDate = rules.StandardDate;
  info->DaylightDate = rules.DaylightDate;
  if (rules.DaylightDate.wMonth == 0) return TIME_ZONE_ID_UNKNOWN;
  if (qxwin::tz::g_provider.load() != nullptr) return TIME_ZONE_ID_STANDARD;
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  UErrorCode status = U_ZERO_ERROR;
  bool daylight = zone && zone->inDaylightTime(ucal_getNow(), status) && U_SUCCESS(status);
  return daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

}  // extern "C"
