// Time-zone information in the Windows form: the rules read from ICU near an
// instant, the installable provider behind GetTimeZoneInformation, and the
// zone keys and "TZI" values of the registry.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>

#include "qxwin/registry_w.h"
#include "qxwin/timezone.h"
#include "temp_registry.h"

namespace {

struct Rule {
  int month, week, weekday, hour, minute;
};

void ExpectRule(const SYSTEMTIME &st, const Rule &r, const char *what) {
  EXPECT_EQ(0, st.wYear) << what;
  EXPECT_EQ(r.month, st.wMonth) << what;
  EXPECT_EQ(r.week, st.wDay) << what;
  EXPECT_EQ(r.weekday, st.wDayOfWeek) << what;
  EXPECT_EQ(r.hour, st.wHour) << what;
  EXPECT_EQ(r.minute, st.wMinute) << what;
}

// Rules long settled in tzdata, so the check does not follow its releases.
TEST(TimeZoneRules, IcuRulesNearAnInstantInTheWindowsForm) {
  struct Row {
    const char *zone;
    double when;
    LONG bias, daylight_bias;
    Rule standard, daylight;
  } rows[] = {
      {"Europe/Berlin", 1183248000, -60, -60, {10, 5, 0, 3, 0}, {3, 5, 0, 2, 0}},        // 2007-07-01
      {"America/New_York", 1704067200, 300, -60, {11, 1, 0, 2, 0}, {3, 2, 0, 2, 0}},      // 2024-01-01
      {"Australia/Sydney", 1704067200, -600, -60, {4, 1, 0, 3, 0}, {10, 1, 0, 2, 0}},     // 2024-01-01
      {"Australia/Sydney", 1167609600, -600, -60, {3, 5, 0, 3, 0}, {10, 5, 0, 2, 0}},     // 2007-01-01
      {"America/St_Johns", 1704067200, 210, -60, {11, 1, 0, 2, 0}, {3, 2, 0, 2, 0}},
  };
  for (const Row &r : rows) {
    REG_TZI_FORMAT tzi;
    ASSERT_TRUE(QXTimeZoneRulesNear(r.zone, r.when, &tzi)) << r.zone;
    EXPECT_EQ(r.bias, tzi.Bias) << r.zone;
    EXPECT_EQ(0, tzi.StandardBias) << r.zone;
    EXPECT_EQ(r.daylight_bias, tzi.DaylightBias) << r.zone;
    ExpectRule(tzi.StandardDate, r.standard, r.zone);
    ExpectRule(tzi.DaylightDate, r.daylight, r.zone);
  }
  REG_TZI_FORMAT tzi;
  ASSERT_TRUE(QXTimeZoneRulesNear("Asia/Kolkata", 1704067200, &tzi));
  EXPECT_EQ(-330, tzi.Bias);
  EXPECT_EQ(0, tzi.DaylightDate.wMonth);
  EXPECT_FALSE(QXTimeZoneRulesNear("No/Such_Zone", 0, &tzi));
}

// The Windows record of a rule text for the year asked: each change as the
// local clock before it shows it in that year, so a change at 24:00 or at
// -1:00 lands on the next or the previous day, in whichever week and month
// that day is; day numbers give fixed dates of that year.
TEST(TimeZoneRules, RuleTextRecordsForTheYearAsked) {
  struct Row {
    const char *tz;
    double when;
    Rule standard, daylight;
  } rows[] = {
      // the last Thursday of October 2024 is the 31st: 24:00 is Friday 1 November
      {"EET-2EEST,M4.5.5/0,M10.5.4/24", 1704067200, {11, 1, 5, 0, 0}, {4, 5, 5, 0, 0}},
      {"EET-2EEST,M4.5.5/0,M10.5.4/24", 1735689600, {10, 5, 5, 0, 0}, {4, 5, 5, 0, 0}},  // 2025
      // the last Sunday of March 2029 is the 25th: -1:00 is Saturday the 24th, the fourth
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 1861920000, {10, 5, 0, 0, 0}, {3, 4, 6, 23, 0}},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", 1704067200, {10, 5, 0, 0, 0}, {3, 5, 6, 23, 0}},  // 2024
      {"IST-2IDT,M3.4.4/26,M10.5.0", 1830297600, {10, 5, 0, 2, 0}, {3, 4, 5, 2, 0}},          // 2028
  };
  const char *before = std::getenv("TZ");
  const std::string saved = before != nullptr ? before : "";
  for (const Row &r : rows) {
    setenv("TZ", r.tz, 1);
    REG_TZI_FORMAT tzi;
    ASSERT_TRUE(QXTimeZoneRulesNear(nullptr, r.when, &tzi)) << r.tz;
    ExpectRule(tzi.StandardDate, r.standard, r.tz);
    ExpectRule(tzi.DaylightDate, r.daylight, r.tz);
  }
  // n counts 29 February: day 100 is 10 April in 2024 and 11 April in 2025.
  setenv("TZ", "ABC-1DEF,100,200", 1);
  for (const auto &[when, day] : {std::pair<double, int>{1704067200, 10}, {1735689600, 11}}) {
    REG_TZI_FORMAT tzi;
    ASSERT_TRUE(QXTimeZoneRulesNear(nullptr, when, &tzi));
    EXPECT_EQ(when < 1.72e9 ? 2024 : 2025, tzi.DaylightDate.wYear);
    EXPECT_EQ(4, tzi.DaylightDate.wMonth);
    EXPECT_EQ(day, tzi.DaylightDate.wDay);
    EXPECT_EQ(2, tzi.DaylightDate.wHour);
  }
  if (before != nullptr) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
}

// A fake provider: the process zone is US Eastern, one key is known.
BOOL FakeProvider(const char *zone, REG_TZI_FORMAT *out) {
  std::memset(out, 0, sizeof *out);
  if (zone == nullptr || strcasecmp(zone, "Eastern Standard Time") == 0) {
    out->Bias = 300;
    out->DaylightBias = -60;
    out->StandardDate = SYSTEMTIME{0, 11, 0, 1, 2, 0, 0, 0};
    out->DaylightDate = SYSTEMTIME{0, 3, 0, 2, 2, 0, 0, 0};
    return TRUE;
  }
  return FALSE;
}

TEST(TimeZoneRules, ProviderFeedsTheCallAndTheRegistryKeys) {
  qxtest::TempRegistry reg;
  struct Installed {
    Installed() { QXSetTimeZoneProvider(FakeProvider); }
    ~Installed() { QXSetTimeZoneProvider(nullptr); }
  } installed;
  TIME_ZONE_INFORMATION info;
  EXPECT_EQ(static_cast<DWORD>(TIME_ZONE_ID_STANDARD), GetTimeZoneInformation(&info));
  EXPECT_EQ(300, info.Bias);
  EXPECT_EQ(-60, info.DaylightBias);
  EXPECT_EQ(3, info.DaylightDate.wMonth);
  EXPECT_EQ(11, info.StandardDate.wMonth);

  for (const char *path : {"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\Eastern Standard Time",
                           "software\\microsoft\\windows\\currentversion\\time zones\\eastern standard time"}) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key)) << path;
    REG_TZI_FORMAT tzi;
    DWORD type = 0, size = sizeof tzi;
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "TZI", nullptr, &type, reinterpret_cast<BYTE *>(&tzi), &size));
    EXPECT_EQ(static_cast<DWORD>(REG_BINARY), type);
    EXPECT_EQ(44u, size);
    // Bytes as the registry holds them: three little-endian LONGs first.
    const unsigned char *b = reinterpret_cast<const unsigned char *>(&tzi);
    EXPECT_EQ(0x2c, b[0]);  // 300
    EXPECT_EQ(0x01, b[1]);
    EXPECT_EQ(0xc4, b[8]);  // -60
    EXPECT_EQ(0xff, b[11]);
    EXPECT_EQ(11, b[14]);   // standard month
    EXPECT_EQ(3, b[30]);    // daylight month
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "Other", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(key);
  }
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_FILE_NOT_FOUND,
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\Nowhere",
                          0, KEY_QUERY_VALUE, &key));
}

TEST(TimeZoneRules, IcuProviderKnowsWindowsKeysAndTheProcessZone) {
  qxtest::TempRegistry reg;
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS,
            RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                          "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Time Zones\\W. Europe Standard Time", 0,
                          KEY_QUERY_VALUE, &key));
  REG_TZI_FORMAT tzi;
  DWORD size = sizeof tzi;
  ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "TZI", nullptr, nullptr, reinterpret_cast<BYTE *>(&tzi), &size));
  RegCloseKey(key);
  EXPECT_EQ(-60, tzi.Bias);
  EXPECT_EQ(-60, tzi.DaylightBias);

  TIME_ZONE_INFORMATION info;  // the tests run with TZ=UTC
  EXPECT_EQ(static_cast<DWORD>(TIME_ZONE_ID_UNKNOWN), GetTimeZoneInformation(&info));
  EXPECT_EQ(0, info.Bias);
  EXPECT_EQ(0, info.DaylightDate.wMonth);
}

}  // namespace
