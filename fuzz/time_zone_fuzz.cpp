// The time-zone texts and data the kit reads. The first byte picks one:
//   0: a TZ rule text ("CET-1CEST,M3.5.0,M10.5.0/3");
//   1: a compiled zone file of the tz database;
//   2: a zone key's 44-byte "TZI" registry value (after one byte that picks
//      the zone of the built-in table), read by the locale handles' zone
//      strings.
// Rules that read must be rules the local-time conversion takes (months 1
// to 12 or none, biases that the zone-file format allows), and a TZ text the
// kit writes from sound registry data must read back. Every rule set then
// goes through the local-time conversion at a few instants. A rule text or
// zone file that reads must also give the C library's local time (its
// localtime_r under the same TZ) around each change it has and at a few
// instants between, unless the C library reads it otherwise on purpose: a
// daylight zone without changes (it takes those of its "posixrules" zone)
// or a file that corrects for leap seconds.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "qx/cmn/mblocale.h"
#include "qx/cmn/mbtimezone.h"
#include "qx/cmn/ostimezone.h"
#include "qxwin/timezone.h"
#include "tz_rules.h"

namespace {

REG_TZI_FORMAT g_rules;
BOOL FuzzedRules(const char *, REG_TZI_FORMAT *out) {
  *out = g_rules;
  return TRUE;
}

constexpr double kYears[] = {0.0, 1.17e9, 1.72e9, 4.1e9};
constexpr long kInstants[] = {0, 86400, 1174784400, 1720000000, 4102444800L, LONG_MAX / 2, LONG_MAX, LONG_MIN};
const char *const kZones[] = {"Europe/Berlin", "Asia/Calcutta", "America/St_Johns", "Australia/Sydney",
                              "Africa/Cairo",  "GMT",           "Pacific/Apia",     "America/Godthab"};

void Fail(const char *what, const std::string &input) {
  std::fprintf(stderr, "%s: %s\n", what, input.c_str());
  std::abort();
}

bool SoundRule(const SYSTEMTIME &rule) { return rule.wMonth <= 12; }

// Offsets from UTC of up to 25:59:59 either way (the zone-file format's
// range; a rule text's offsets go to 24:59:59), in minutes.
constexpr LONG kMostBias = 25 * 60 + 59;

// Rules as a reader gives them: sound, and with a local time for an
// instant a day or more after 1970.
void CheckRead(const REG_TZI_FORMAT &rules, const std::string &input) {
  if (rules.Bias < -kMostBias || rules.Bias > kMostBias || rules.DaylightBias < -2 * kMostBias ||
      rules.DaylightBias > 2 * kMostBias || !SoundRule(rules.StandardDate) || !SoundRule(rules.DaylightDate) ||
      (rules.DaylightDate.wMonth == 0) != (rules.StandardDate.wMonth == 0))
    Fail("rules out of range", input);
  g_rules = rules;
  long when = 1720000000;
  if (GetLocalTimeFromUCT(&when) == nullptr) Fail("no local time for rules that read", input);
}

void LocalTimes(const REG_TZI_FORMAT &rules) {
  g_rules = rules;
  for (long instant : kInstants) {
    long utc = instant;
    GetLocalTimeFromUCT(&utc);
  }
}

// The years whose changes the comparisons look at.
constexpr long kCompareYears[] = {1971, 2024, 2029, 2040};

// Instants around the changes of a rule text in the compared years, and at
// a few instants between them.
void RuleInstants(const qxwin::tz::RuleText &rules, std::vector<int64_t> *out) {
  for (long year : kCompareYears) {
    const int64_t jan1 = (year - 1970) * 365 * 86400LL + ((year - 1969) / 4) * 86400LL;
    for (int64_t day : {0, 45, 120, 200, 300, 364}) out->push_back(jan1 + day * 86400 + 43200);
    if (!rules.has_daylight) continue;
    for (int64_t at : {qxwin::tz::ChangeInYear(rules.to_daylight, year, rules.standard),
                       qxwin::tz::ChangeInYear(rules.to_standard, year, rules.daylight)})
      for (int64_t d : {-3601, -1, 0, 1, 3599}) out->push_back(at + d);
  }
}

// The C library's local time of `utc` under the TZ in effect.
bool CLibraryLocal(int64_t utc, struct tm *out) {
  time_t t = static_cast<time_t>(utc);
  return localtime_r(&t, out) != nullptr;
}

std::string Split(const struct tm &tm) {
  char text[96];
  std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d dst %d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_isdst > 0 ? 1 : 0);
  return text;
}

// Puts `tz` into TZ so that the C library reads it afresh: it keeps a zone
// file it has read while the same file stays in place unchanged, so a rule
// text goes in between.
void SetProcessZone(const char *tz) {
  setenv("TZ", "UTC0", 1);
  tzset();
  setenv("TZ", tz, 1);
  tzset();
}

// A rule text as TZ: the kit's local time against the C library's.
void CompareText(const std::string &text) {
  qxwin::tz::RuleText rules;
  if (!qxwin::tz::ReadRuleText(text.c_str(), &rules) || rules.default_changes) return;
  SetProcessZone(text.c_str());
  std::vector<int64_t> instants;
  RuleInstants(rules, &instants);
  for (int64_t utc : instants) {
    long kit_utc = static_cast<long>(utc);
    struct tm *kit = GetLocalTimeFromUCT(&kit_utc);
    struct tm clib;
    if (kit == nullptr || !CLibraryLocal(utc, &clib)) continue;
    if (Split(*kit) != Split(clib))
      Fail(("local time at " + std::to_string(utc) + ": " + Split(*kit) + " against the C library's " + Split(clib))
               .c_str(),
           text);
  }
}

// A zone file as TZ: the kit's offset and daylight flag against the C
// library's, at the first and last changes of its table, and around the
// changes of its footer.
void CompareZoneFile(const uint8_t *data, size_t size) {
  qxwin::tz::ZoneHistory zone;
  if (!qxwin::tz::HistoryFromZoneFile(data, size, &zone) || zone.leap_seconds) return;
  qxwin::tz::RuleText footer;
  if (!zone.footer.empty() && (!qxwin::tz::ReadRuleText(zone.footer.c_str(), &footer) || footer.default_changes))
    return;
  const std::string path = qxfuzz::ScratchDirectory() + "/zone";
  if (!qxfuzz::WriteFile(path, data, size)) return;
  SetProcessZone(path.c_str());
  std::vector<int64_t> instants = {INT32_MIN, -1, 0, 86400};
  for (size_t i = 0; i < zone.times.size(); ++i)
    if ((i < 16 || i + 16 >= zone.times.size()) && zone.times[i] > INT64_MIN / 2 && zone.times[i] < INT64_MAX / 2)
      for (int64_t d : {-1, 0, 1}) instants.push_back(zone.times[i] + d);
  RuleInstants(footer, &instants);
  for (int64_t utc : instants) {
    qxwin::tz::LocalType kit;
    struct tm clib;
    if (!qxwin::tz::TypeAt(zone, utc, &kit) || !CLibraryLocal(utc, &clib)) continue;
    if (kit.offset != clib.tm_gmtoff || kit.dst != (clib.tm_isdst > 0))
      Fail(("offset at " + std::to_string(utc) + ": " + std::to_string(kit.offset) + (kit.dst ? " dst" : "") +
            " against the C library's " + std::to_string(clib.tm_gmtoff) + (clib.tm_isdst > 0 ? " dst" : ""))
               .c_str(),
           "a zone file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  qxfuzz::BoundedRun bound(size);
  setenv("TZ", "UTC", 1);  // every input starts from the same process zone
  tzset();
  QXSetTimeZoneProvider(FuzzedRules);
  const uint8_t *body = data + 1;
  const size_t length = size - 1;
  REG_TZI_FORMAT rules;
  switch (data[0] % 3) {
    case 0: {
      std::string text(reinterpret_cast<const char *>(body), length);
      for (double year : kYears)
        if (qxwin::tz::RulesFromText(text.c_str(), year, &rules)) {
          CheckRead(rules, text);
          LocalTimes(rules);
        }
      QXSetTimeZoneProvider(nullptr);
      CompareText(text);
      break;
    }
    case 1:
      for (double year : kYears)
        if (qxwin::tz::RulesFromZoneFile(body, length, year, &rules)) {
          CheckRead(rules, "a zone file");
          LocalTimes(rules);
        }
      CompareZoneFile(body, length);
      break;
    default: {
      if (length < 1) break;
      std::memset(&rules, 0, sizeof rules);
      std::memcpy(&rules, body + 1, length - 1 < sizeof rules ? length - 1 : sizeof rules);
      LocalTimes(rules);
      MBLocaleHdl *hdl = mbOpenLocale("en_US", 2, nullptr);
      if (hdl == nullptr) break;
      mbSetTZoneHdl(hdl, kZones[body[0] % (sizeof kZones / sizeof kZones[0])]);
      // The TZ text built from sound data reads as a rule text or a zone.
      REG_TZI_FORMAT back;
      if (rules.Bias >= -24 * 60 && rules.Bias <= 24 * 60 && std::strncmp(hdl->tzString, "TZ=", 3) == 0 &&
          !qxwin::tz::RulesFromText(hdl->tzString + 3, 1.72e9, &back) &&
          !qxwin::tz::RulesOfZoneName(hdl->tzString + 3, 1.72e9, &back))
        Fail("the kit's own TZ text does not read", hdl->tzString);
      mbCloseLocaleAll();
      break;
    }
  }
  QXSetTimeZoneProvider(nullptr);
  return 0;
}
