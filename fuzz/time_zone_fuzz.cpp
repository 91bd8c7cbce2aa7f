// The time-zone texts and data the kit reads. The first byte picks one:
//   0: a TZ rule text ("CET-1CEST,M3.5.0,M10.5.0/3");
//   1: a compiled zone file of the tz database;
//   2: a zone key's 44-byte "TZI" registry value (after one byte that picks
//      the zone of the built-in table), read by the locale handles' zone
//      strings.
// Rules that read must be rules the local-time conversion takes (months 1
// to 12 or none, offsets within a day), and a TZ text the kit writes from
// sound registry data must read back. Every rule set then goes through the
// local-time conversion at a few instants.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

// Rules as a reader gives them: sound, and with a local time for an
// instant a day or more after 1970.
void CheckRead(const REG_TZI_FORMAT &rules, const std::string &input) {
  if (rules.Bias < -25 * 60 || rules.Bias > 25 * 60 || rules.DaylightBias < -50 * 60 ||
      rules.DaylightBias > 50 * 60 || !SoundRule(rules.StandardDate) || !SoundRule(rules.DaylightDate) ||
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
      break;
    }
    case 1:
      for (double year : kYears)
        if (qxwin::tz::RulesFromZoneFile(body, length, year, &rules)) {
          CheckRead(rules, "a zone file");
          LocalTimes(rules);
        }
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
