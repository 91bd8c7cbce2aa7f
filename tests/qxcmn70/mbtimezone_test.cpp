// Time-zone strings of the locale handles: TZ texts pinned on a fake
// provider of the Windows settings and read back by glibc, the walk over the
// zone table, display texts and the zone catalogue.
#include <gtest/gtest.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qx/cmn/mblocale.h"
#include "qx/cmn/mbtimezone.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"
#include "qxwin/timezone.h"
#include "subprocess.h"
#include "temp_registry.h"

namespace {

// Collects "operation: message" lines from Record, the report callback handed to the locale
// functions. SetUp clears it.
std::vector<std::string> g_reports;
int Record(MBLocaleHdl *, const char *operation, const char *message) {
  g_reports.push_back(std::string(operation) + ": " + message);
  return 0;
}

// The fake provider: the process zone, and Windows keys by name.
REG_TZI_FORMAT g_process;
// A Windows zone key name and the rules Fake answers for it.
struct KnownKey {
  const char *key;
  REG_TZI_FORMAT rules;
};
std::vector<KnownKey> g_keys;

// Bias is in minutes, local time plus bias giving UTC, so 300 is five hours west. The daylight
// rules start on the second Sunday of March and end on the first Sunday of November, both at 2:00.
// With these, Tzi(300, true) turns into "EST5EDT".
REG_TZI_FORMAT Tzi(LONG bias, bool daylight) {
  REG_TZI_FORMAT r{};
  r.Bias = bias;
  if (daylight) {
    r.DaylightBias = -60;
    r.StandardDate = SYSTEMTIME{0, 11, 0, 1, 2, 0, 0, 0};
    r.DaylightDate = SYSTEMTIME{0, 3, 0, 2, 2, 0, 0, 0};
  }
  return r;
}

// A null zone asks for the process zone. Otherwise the key is matched without regard to case, and
// FALSE means the key is unknown.
BOOL Fake(const char *zone, REG_TZI_FORMAT *out) {
  if (zone == nullptr) {
    *out = g_process;
    return TRUE;
  }
  for (const KnownKey &k : g_keys)
    if (strcasecmp(k.key, zone) == 0) {
      *out = k.rules;
      return TRUE;
    }
  return FALSE;
}

class ZoneStrings : public ::testing::Test {
 protected:
  // Each handle opened by a test gets the 0x0409 thread locale, and every zone lookup goes to
  // Fake.
  void SetUp() override {
    SetThreadLocale(0x0409);
    InitMbutil();
    g_reports.clear();
    g_keys.clear();
    g_process = Tzi(300, true);  // US Eastern
    QXSetTimeZoneProvider(Fake);
  }
  // Freeing the catalogue makes the next test build it again.
  void TearDown() override {
    mbCloseLocaleAll();
    CLCTimeZoneInfo::Free();
    QXSetTimeZoneProvider(nullptr);
    std::setlocale(LC_ALL, "C");
    setenv("TZ", "UTC", 1);
    SetThreadLocale(0);
  }
  qxtest::TempRegistry registry_;
};

TEST_F(ZoneStrings, BuildsTzTextsFromTheTableAndTheWindowsSettings) {
  g_keys = {{"India Standard Time", Tzi(-330, false)},
            {"Newfoundland Standard Time", Tzi(210, true)},
            {"Greenwich Standard Time", Tzi(0, true)},  // never consulted for "GMT"
            {"Nepal Standard Time", Tzi(-345, false)}};
  // Without TZ, the first handle builds its text from the process zone. The text holds
  // abbreviations and offsets only, with no change dates.
  unsetenv("TZ");
  MBLocaleHdl *h = mbOpenLocale("en_US", 2, nullptr);
  ASSERT_NE(nullptr, h);
  EXPECT_STREQ("TZ=EST5EDT", h->tzString);  // no zone name: the system's settings
  EXPECT_STREQ("EST5EDT", std::getenv("TZ"));
  struct Row {
    const char *zone, *stored, *tz;
  } rows[] = {
      {"Asia/Calcutta", "Asia/Calcutta", "TZ=IST-5:30"},
      {"America/St_Johns", "America/St_Johns", "TZ=CNT3:30ADT"},
      {"GMT", "Africa/Casablanca", "TZ=GMT-0"},
      {"Asia/Katmandu", "Asia/Katmandu", "TZ=NPT-5:45"},
      {"Europe/Paris", "Europe/Paris", "TZ=MET-1EDT"},   // no TZI: the row decides
      {"Mars/Base", "Mars/Base", "TZ=EST5EDT"},          // unknown: the system's offset and abbreviations
  };
  for (const Row &r : rows) {
    // mbSetTZoneHdl returns the handle it was given.
    ASSERT_EQ(h, mbSetTZoneHdl(h, r.zone)) << r.zone;
    EXPECT_STREQ(r.stored, h->tzName) << r.zone;
    EXPECT_STREQ(r.tz, h->tzString) << r.zone;
    // Skipping three characters drops "TZ=", leaving the value that is put in the environment.
    EXPECT_STREQ(r.tz + 3, std::getenv("TZ")) << r.zone;
  }
  // A zone key that reports no daylight saving overrides the row.
  g_keys.push_back({"Romance Standard Time", Tzi(-60, false)});
  mbSetTZoneHdl(h, "Europe/Paris");
  EXPECT_STREQ("TZ=MET-1", h->tzString);
  // An offset no row has: the end row's abbreviations.
  g_process = Tzi(-15, false);
  mbSetTZoneHdl(h, "Mars/Base");
  EXPECT_STREQ("TZ=STD-0:15", h->tzString);
  // Clearing the name keeps the TZ text.
  mbSetTZoneHdl(h, nullptr);
  EXPECT_EQ(nullptr, h->tzName);
  EXPECT_STREQ("TZ=STD-0:15", h->tzString);
}

TEST_F(ZoneStrings, EnvironmentValueOfAnyLengthStaysUntilAZoneIsSet) {
  std::string value = "XYZ" + std::string(200, '5') + "ABC";
  setenv("TZ", value.c_str(), 1);
  MBLocaleHdl *h = mbOpenLocale("en_US", 2, nullptr);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ("TZ=" + value, h->tzString);
  mbSetTZoneHdl(h, "America/New_York");
  EXPECT_STREQ("TZ=EST5EDT", h->tzString);
}

// The handle is found by the name parsed from the specification, so the character set and "#zone"
// are ignored. A match answers the current handle b; no match answers nullptr.
TEST_F(ZoneStrings, SetsZonesOfHandlesBySpecificationAndAll) {
  MBLocaleHdl *a = mbOpenLocale("de_DE", 2, nullptr);
  MBLocaleHdl *b = mbOpenLocale("fr_FR", 2, nullptr);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(b, mbSetTZone("de_DE.1252#Asia/Tokyo", 2, "Europe/Berlin"));
  EXPECT_EQ(nullptr, mbSetTZone("de_DE@x", 2, "Europe/Berlin"));  // "de_DE_x" is another handle
  EXPECT_STREQ("Europe/Berlin", a->tzName);
  EXPECT_EQ(nullptr, mbSetTZone("it_IT", 2, "Europe/Rome"));
  EXPECT_EQ(nullptr, mbSetTZone("de_DE", 1, "Europe/Rome"));  // another kind
  std::string huge(70, 'x');
  // A 141-character specification is refused, and the status is set on the current handle b.
  EXPECT_EQ(nullptr, mbSetTZone((huge + "_" + huge).c_str(), 2, "Europe/Rome"));
  EXPECT_EQ(MBLOCALE_TOO_LONG, b->status);
  EXPECT_EQ(b, mbSetTZoneAll("Asia/Tokyo"));
  EXPECT_STREQ("Asia/Tokyo", a->tzName);
  EXPECT_STREQ("Asia/Tokyo", b->tzName);
  EXPECT_STREQ("TZ=JST-9", a->tzString);
}

// The walk from the local offset of the C run-time library (TZ).
std::vector<std::string> Walk(const char *tz) {
  // tzset makes the C library take the new TZ, whose offset the walk starts from.
  setenv("TZ", tz, 1);
  tzset();
  std::vector<std::string> names;
  // All four state values at -1 start a new walk. Each call returns the length of the name it
  // wrote and updates the state; it returns 0 at the end.
  int32_t hours = -1, offset = -1, index = -1, count = -1;
  char name[64];
  while (mbGetNextTZone(name, sizeof name, &hours, &offset, &index, &count) != 0) names.push_back(name);
  return names;
}

TEST_F(ZoneStrings, WalksTheZonesInOffsetOrderFromTheLocalOffset) {
  MBLocaleHdl *h = mbOpenLocale("en_US", 2, Record);
  std::vector<std::string> plus1 = Walk("CET-1");
  // Offsets are seconds east of UTC: -12600 is -3:30 and 20700 is +5:45. A null or unknown zone
  // gives the C library's offset.
  EXPECT_EQ(3600, mbGetTZoneOffset(nullptr));  // the C run-time library's offset
  EXPECT_EQ(3600, mbGetTZoneOffset("Mars/Base"));
  EXPECT_EQ(-12600, mbGetTZoneOffset("America/St_Johns"));
  EXPECT_EQ(20700, mbGetTZoneOffset("Asia/Katmandu"));
  // From +1:00 the walk meets every zone once, wraps after +13 to -11, and ends with the -1:00 and
  // zero-offset zones.
  ASSERT_EQ(74u, plus1.size());
  EXPECT_EQ(74u, std::set<std::string>(plus1.begin(), plus1.end()).size());
  const std::vector<std::string> first{"Europe/Paris", "Europe/Berlin", "Europe/Belgrade", "Europe/Sarajevo",
                                       "Africa/Lagos", "Europe/Istanbul"};
  EXPECT_EQ(first, std::vector<std::string>(plus1.begin(), plus1.begin() + 6));
  auto at = [&](const std::string &n) { return std::find(plus1.begin(), plus1.end(), n) - plus1.begin(); };
  EXPECT_EQ(at("Africa/Nairobi") + 1, at("Asia/Tehran"));  // +3:30 between +3:00 and +4:00
  EXPECT_EQ(at("Asia/Tehran") + 1, at("Asia/Abu_Dhabi"));
  EXPECT_EQ(at("Pacific/Tongatapu") + 1, at("Pacific/Apia"));  // +13 wraps to -11
  EXPECT_EQ((std::vector<std::string>{"Atlantic/Azores", "Atlantic/Cape_Verde", "Europe/London",
                                      "Africa/Casablanca"}),
            std::vector<std::string>(plus1.end() - 4, plus1.end()));

  // The walk from +6 ends at Karachi's +5, so the two zones at +5:30 and +5:45 are never reached,
  // giving 72 names rather than 74.
  std::vector<std::string> india = Walk("IST-5:30");
  EXPECT_EQ(72u, india.size());
  EXPECT_EQ("Asia/Novosibirsk", india.front());  // rounded away from zero to +6
  EXPECT_EQ("Asia/Karachi", india.back());
  for (const char *skipped : {"Asia/Calcutta", "Asia/Katmandu"})
    EXPECT_EQ(india.end(), std::find(india.begin(), india.end(), skipped)) << skipped;

  std::vector<std::string> newfoundland = Walk("NST3:30");
  EXPECT_EQ(74u, newfoundland.size());
  EXPECT_EQ("America/Santiago", newfoundland.front());

  // No room for a name, and a state that points past the zones of an offset.
  char name[4];
  int32_t hours = 24, offset = 3600, index = 7, count = 9;
  EXPECT_EQ(0, mbGetNextTZone(name, 0, &hours, &offset, &index, &count));
  EXPECT_EQ(MBLOCALE_TOO_LONG, h->status);
  std::memcpy(name, "abc", 4);
  EXPECT_EQ(0, mbGetNextTZone(name, sizeof name, &hours, &offset, &index, &count));
  EXPECT_EQ(MBLOCALE_NO_CHARSET, h->status);
  EXPECT_STREQ("", name);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ("mbGetNextTZone: offset=3600, next=7, max=9", g_reports.back());
  // A cut name (the walk starts at -4:00, TZ being NST3:30).
  hours = offset = index = count = -1;
  EXPECT_EQ(3, mbGetNextTZone(name, sizeof name, &hours, &offset, &index, &count));
  EXPECT_STREQ("Ame", name);
}

TEST_F(ZoneStrings, DisplayTexts) {
  MBLocaleHdl *h = mbOpenLocale("en_US", 2, Record);
  struct Row {
    const char *zone;
    int len;
    const char *want;
  } rows[] = {
      {"Europe/Paris", 64, "GMT+1:00   (MET)  Europe/Paris"},
      {"Africa/Casablanca", 64, "GMT        (GMT)  Africa/Casablanca"},
      {"America/St_Johns", 64, "GMT-3:30   (CNT)  America/St_Johns"},
      {"Australia/Sydney", 64, "GMT+10:00  (EST)  Australia/Sydney"},
      {"Mars/Base", 64, "GMT+0:00   (STD)  Mars/Base"},
      {"Europe/Paris", 30, "GMT+1:00   (MET)  Europe/Pari"},
  };
  char out[64];
  for (const Row &r : rows) {
    // The offset is padded to 11 columns, then the abbreviation in parentheses, two spaces and the
    // zone; the return is the string length. With 30 bytes, 18 + 11 = 29 characters fit before the
    // terminator.
    EXPECT_EQ(static_cast<int>(std::strlen(r.want)), mbDisplayTZone(out, r.len, r.zone)) << r.zone;
    EXPECT_STREQ(r.want, out) << r.zone;
  }
  std::memcpy(out, "kept", 5);
  // Below 30 bytes nothing is written: the call returns 0, sets the status and reports.
  EXPECT_EQ(0, cpDisplayTZone(out, 29, "Europe/Paris"));
  EXPECT_EQ(MBLOCALE_TOO_LONG, h->status);
  EXPECT_STREQ("kept", out);
  ASSERT_FALSE(g_reports.empty());
  EXPECT_EQ("cpDisplayTZone: display buffer below 30 bytes", g_reports.back());
}

TEST_F(ZoneStrings, CatalogueHoldsEveryZoneOnce) {
  // The catalogue has 74 items, the same count as the walk. The second call finds it already
  // built.
  ASSERT_EQ(74, CLCTimeZoneInfo::GetInfoCount());
  EXPECT_EQ(74, CLCTimeZoneInfo::GetInfoCount());  // built once
  CLCTimeZoneInfo *paris = CLCTimeZoneInfo::GetInfoItemFromTimeZone("Europe/Paris");
  ASSERT_NE(nullptr, paris);
  EXPECT_STREQ("GMT+1:00   (MET)  Europe/Paris", static_cast<const char *>(paris->m_display));
  // Zone lookup is case sensitive.
  EXPECT_EQ(nullptr, CLCTimeZoneInfo::GetInfoItemFromTimeZone("europe/paris"));
  EXPECT_STREQ("Europe/London", static_cast<const char *>(CLCTimeZoneInfo::GetInfoItem(0)->m_timeZone));
  EXPECT_EQ(nullptr, CLCTimeZoneInfo::GetInfoItem(74));
  EXPECT_EQ(nullptr, CLCTimeZoneInfo::GetInfoItem(-1));
  CLCTimeZoneInfo::Free();
  // After Free, GetInfoItem answers nullptr rather than rebuilding the catalogue.
  EXPECT_EQ(nullptr, CLCTimeZoneInfo::GetInfoItem(0));
}

TEST_F(ZoneStrings, OpensZoneKeysUnderTheirOldNames) {
  g_keys = {{"GFT Standard Time", Tzi(-120, true)}, {"GMT", Tzi(0, false)},
            {"Sydney Standard Time", Tzi(-600, true)}, {"Prague Bratislava", Tzi(-60, true)},
            {"Romance Standard Time", Tzi(-60, true)}};
  struct Row {
    const char *name;
    long want;
  } rows[] = {{"GTB", 0}, {"Greenwich", 0}, {"AUS Eastern", 0}, {"Central Europe", 0},
              {"Romance", 0}, {"China", 2}, {"Nowhere", 2}};
  for (const Row &r : rows) {
    struct QXRegKey *key = nullptr;
    // On 0 the opened key is handed back in key, which the loop closes.
    EXPECT_EQ(r.want, mbOpenTimeZoneKey(&key, r.name)) << r.name;
    if (key != nullptr) RegCloseKey(key);
  }
}

// Every row's TZ text as glibc reads it: the row's offset and standard
// abbreviation in January, its daylight ones in July when it has them.
TEST_F(ZoneStrings, GlibcReadsEveryRowsTzText) {
  if (std::system("python3 -c 'import time' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  MBLocaleHdl *h = mbOpenLocale("en_US", 2, nullptr);
  ASSERT_NE(nullptr, h);
  std::string input;
  std::vector<const TimeZoneRow *> rows;
  // The table ends at a row whose zone is null.
  for (const TimeZoneRow *row = TimeZoneTable; row->zone != nullptr; ++row) {
    // The fake key's bias is -offset / 60, so a row 3600 seconds east gets -60 minutes. The key
    // has daylight rules when the row's daylight abbreviation is non-empty.
    g_keys = {{(std::string(row->windowsKey) + " Standard Time").c_str(), Tzi(-row->offset / 60, *row->daylight)}};
    std::string key = std::string(row->windowsKey) + " Standard Time";
    // key lives until the end of the iteration, so the name Fake compares against stays valid
    // during mbSetTZoneHdl.
    g_keys[0].key = key.c_str();
    mbSetTZoneHdl(h, row->zone);
    input += std::string(h->tzString + 3) + "\n";
    rows.push_back(row);
  }
  ASSERT_EQ(74u, rows.size());
  // Python sets each line as TZ and prints the offset in seconds and the abbreviation for a
  // January noon and a July noon, UTC.
  qxtest::ProcessResult out = qxtest::RunProcess(
      {"python3", "-c",
       "import os, sys, time, calendar\n"
       "for line in sys.stdin.read().splitlines():\n"
       "    os.environ['TZ'] = line; time.tzset()\n"
       "    j = time.localtime(calendar.timegm((2007, 1, 15, 12, 0, 0)))\n"
       "    u = time.localtime(calendar.timegm((2007, 7, 15, 12, 0, 0)))\n"
       "    print(j.tm_gmtoff, j.tm_zone, u.tm_gmtoff, u.tm_zone)\n"},
      input);
  ASSERT_EQ(0, out.status);
  std::istringstream lines(out.out);
  for (const TimeZoneRow *row : rows) {
    long jan = 0, jul = 0;
    std::string jan_zone, jul_zone;
    ASSERT_TRUE(lines >> jan >> jan_zone >> jul >> jul_zone) << row->zone;
    EXPECT_EQ(row->offset, jan) << row->zone;
    EXPECT_EQ(row->standard, jan_zone) << row->zone;
    // Africa/Casablanca counts as having no daylight time here, even with a daylight abbreviation.
    // Other rows with one must be 3600 seconds ahead in July.
    bool daylight = *row->daylight != '\0' && std::strcmp(row->zone, "Africa/Casablanca") != 0;
    EXPECT_EQ(row->offset + (daylight ? 3600 : 0), jul) << row->zone;
    EXPECT_EQ(daylight ? row->daylight : row->standard, jul_zone) << row->zone;
  }
}

}  // namespace
