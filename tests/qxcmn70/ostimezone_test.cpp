// Local time under the Windows time-zone rules, on fixed rules and against
// Python's zoneinfo; the process time zone with the threads layer on.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "cmn_threads.h"
#include "qx/cmn/lclst.h"
#include "qx/cmn/ostimezone.h"
#include "qxwin/timezone.h"
#include "subprocess.h"

namespace {

using namespace qxtest;

REG_TZI_FORMAT g_rules;
BOOL FixedRules(const char *, REG_TZI_FORMAT *out) {
  *out = g_rules;
  return TRUE;
}

struct ProviderInstalled {
  explicit ProviderInstalled(const REG_TZI_FORMAT &rules) {
    g_rules = rules;
    QXSetTimeZoneProvider(FixedRules);
  }
  ~ProviderInstalled() { QXSetTimeZoneProvider(nullptr); }
};

SYSTEMTIME Rule(int month, int week, int hour) { return SYSTEMTIME{0, WORD(month), 0, WORD(week), WORD(hour), 0, 0, 0}; }

REG_TZI_FORMAT Rules(LONG bias, LONG daylight_bias, SYSTEMTIME standard, SYSTEMTIME daylight) {
  REG_TZI_FORMAT r{};
  r.Bias = bias;
  r.DaylightBias = daylight_bias;
  r.StandardDate = standard;
  r.DaylightDate = daylight;
  return r;
}

std::string Text(const struct tm &tm) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_isdst > 0 ? 1 : 0);
  return text;
}

std::string Local(long utc) {
  struct tm *tm = GetLocalTimeFromUCT(&utc);
  return tm != nullptr ? Text(*tm) : "null";
}

TEST(LocalTimeFromUtc, FollowsTheWindowsRules) {
  const REG_TZI_FORMAT europe = Rules(-60, -60, Rule(10, 5, 3), Rule(3, 5, 2));
  const REG_TZI_FORMAT southern = Rules(-600, -60, Rule(4, 1, 3), Rule(10, 1, 2));
  REG_TZI_FORMAT absolute = europe;
  absolute.DaylightDate = SYSTEMTIME{2007, 3, 0, 20, 12, 0, 0, 0};  // a fixed date, year not compared
  absolute.StandardDate = SYSTEMTIME{2007, 9, 0, 1, 0, 0, 0, 0};
  struct Row {
    const char *what;
    REG_TZI_FORMAT rules;
    long utc;
    const char *want;
  } rows[] = {
      {"last second before the spring change", europe, 1174784399, "2007-03-25 01:59:59 0"},
      {"first second after it", europe, 1174784401, "2007-03-25 03:00:01 1"},
      {"the instant of the change", europe, 1174784400, "2007-03-25 03:00:00 1"},
      {"Thursday of the last week of March", europe, 1174561200, "2007-03-22 12:00:00 0"},
      {"summer", europe, 1183291200, "2007-07-01 14:00:00 1"},
      {"autumn hour, first pass in daylight time", europe, 1193531400, "2007-10-28 02:30:00 1"},
      {"autumn hour, second pass in standard time", europe, 1193535000, "2007-10-28 02:30:00 0"},
      {"the instant of the change back", europe, 1193533200, "2007-10-28 02:00:00 0"},
      {"no daylight rule", Rules(-60, -60, Rule(10, 5, 3), Rule(0, 0, 0)), 1183291200, "2007-07-01 13:00:00 0"},
      {"daylight bias 0", Rules(-60, 0, Rule(10, 5, 3), Rule(3, 5, 2)), 1183291200, "2007-07-01 13:00:00 0"},
      {"southern January", southern, 1168000000, "2007-01-05 23:26:40 1"},
      {"southern July", southern, 1183291200, "2007-07-01 22:00:00 0"},
      {"absolute rule, before", absolute, 1174388399, "2007-03-20 11:59:59 0"},
      {"absolute rule, after", absolute, 1174395600, "2007-03-20 15:00:00 1"},
      {"half-hour bias", Rules(-330, 0, Rule(0, 0, 0), Rule(0, 0, 0)), 0, "1970-01-01 05:30:00 0"},
      {"before 1970 in local standard time", Rules(300, -60, Rule(11, 1, 2), Rule(3, 2, 2)), 3600, "null"},
      // Counts whose local time passes the range of time_t or of the split
      // year: no local time, and no overflow on the way.
      {"near LONG_MAX east of UTC", europe, LONG_MAX - 60, "null"},
      {"near LONG_MAX west of UTC", Rules(300, -60, Rule(11, 1, 2), Rule(3, 2, 2)), LONG_MAX - 60, "null"},
      {"the last second a split year holds", europe, 67768036191676799L - 3600, "null"},
      {"LONG_MIN", southern, LONG_MIN, "null"},
      // Rules read from damaged registry data: no local time.
      {"daylight month 13", Rules(-60, -60, Rule(10, 5, 3), Rule(13, 5, 2)), 1183291200, "null"},
      {"standard month 0", Rules(-60, -60, Rule(0, 5, 3), Rule(3, 5, 2)), 1183291200, "null"},
      {"week 0", Rules(-60, -60, Rule(10, 0, 3), Rule(3, 5, 2)), 1183291200, "null"},
      {"week 9", Rules(-60, -60, Rule(10, 5, 3), Rule(3, 9, 2)), 1183291200, "null"},
  };
  for (const Row &r : rows) {
    ProviderInstalled rules(r.rules);
    EXPECT_EQ(r.want, Local(r.utc)) << r.what;
  }
}

// The process zone as TZ gives it, with no provider installed: zone names
// and rule texts read as the C library reads them (the C library's own
// answer is the second reading), from the system's tz database (Cairo has
// daylight time again since 2023); a TZ that cannot be read has no local
// time.
TEST(LocalTimeFromUtc, ReadsTzAsTheCLibraryDoes) {
  struct Row {
    const char *tz;
    long utc;
    const char *want;
  } rows[] = {
      {"IST-5:30", 1720000000, "2024-07-03 15:16:40 0"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1720000000, "2024-07-03 11:46:40 1"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1704067200, "2024-01-01 01:00:00 0"},
      {"<+0330>-3:30", 1720000000, "2024-07-03 13:16:40 0"},
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", 1720000000, "2024-07-03 07:46:40 1"},
      {"<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", 1711846800, "2024-03-30 23:00:00 1"},  // Saturday 22:00 standard time
      {"AAA3BBB,J60,J300", 1720000000, "2024-07-03 07:46:40 1"},
      {"AAA3BBB2:30,J60/1:30,J300", 1720000000, "2024-07-03 07:16:40 1"},
      {"EST5EDT,M3.2.0/2,M11.1.0/2", 1720000000, "2024-07-03 05:46:40 1"},
      {"XXX-10YYY,M10.1.0,M4.1.0/3", 1720000000, "2024-07-03 19:46:40 0"},
      {"XXX-10YYY,M10.1.0,M4.1.0/3", 1704067200, "2024-01-01 11:00:00 1"},
      {"Europe/Berlin", 1720000000, "2024-07-03 11:46:40 1"},
      {":Asia/Kolkata", 1720000000, "2024-07-03 15:16:40 0"},
      {"Africa/Cairo", 1720000000, "2024-07-03 12:46:40 1"},
      {"Australia/Sydney", 1720000000, "2024-07-03 19:46:40 0"},
      {"UTC", 1720000000, "2024-07-03 09:46:40 0"},
      {"", 1720000000, "2024-07-03 09:46:40 0"},
      {"garbage!!", 1720000000, "null"},
      {"AB-1", 1720000000, "null"},
      {"CET-1CEST,M13.5.0,M10.5.0", 1720000000, "null"},
      {":No/Such_Zone", 1720000000, "null"},
  };
  const char *before = std::getenv("TZ");
  const std::string saved = before != nullptr ? before : "";
  for (const Row &r : rows) {
    setenv("TZ", r.tz, 1);
    tzset();
    EXPECT_EQ(r.want, Local(r.utc)) << "TZ=" << r.tz;
    if (std::strcmp(r.want, "null") == 0) continue;
    time_t t = r.utc;
    struct tm c;
    localtime_r(&t, &c);
    EXPECT_EQ(r.want, Text(c)) << "the C library, TZ=" << r.tz;
  }
  if (before != nullptr) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// The process zone with no provider installed, against the C library's own
// local time under the same TZ, 2024 to 2045: weekly, and hourly through
// the day on each side of every change the C library makes (with the
// seconds at the change). Each instant takes the changes of its own year:
// from the zone file's table where it has them (Casablanca's changes follow
// Ramadan), else from the rule text, with change times of 24:00 and later
// or before 00:00 (Cairo, Santiago, Jerusalem, Nuuk), n days that count 29
// February, offsets with seconds, and both changes in one month.
TEST(LocalTimeFromUtc, AgreesWithTheCLibraryInEveryYear) {
  const char *const zones[] = {
      "Africa/Cairo", "America/Santiago", "Africa/Casablanca", "Asia/Jerusalem", "America/Nuuk",
      "America/Scoresbysund", "Europe/Berlin", "America/New_York", "Europe/Dublin", "Australia/Lord_Howe",
      "Pacific/Chatham", "Asia/Tehran", "ABC-1DEF,100,200", "ABC-1:00:30DEF,M3.5.0,M10.5.0/3",
      "ABC3DEF,M3.4.0,M3.1.0", "IST-2IDT,M3.4.4/26,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0/3", "ABC-1DEF,J60,J300",
      "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0",
  };
  struct tm jan1 {};
  jan1.tm_year = 2024 - 1900;
  jan1.tm_mday = 1;
  const long first = static_cast<long>(timegm(&jan1));
  jan1.tm_year = 2046 - 1900;
  const long end = static_cast<long>(timegm(&jan1));
  const char *before = std::getenv("TZ");
  const std::string saved = before != nullptr ? before : "";
  for (const char *zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    auto clib = [](long utc, struct tm *out) {
      time_t t = utc;
      localtime_r(&t, out);
      return out->tm_gmtoff * 2 + (out->tm_isdst > 0 ? 1 : 0);
    };
    // The instants: each week, and around each change, found day by day
    // and then to the second.
    std::vector<long> instants;
    struct tm split;
    for (long day = first; day < end; day += 86400) {
      if ((day - first) % (7 * 86400) == 0) instants.push_back(day + 43200);
      long lo = day, hi = day + 86400;
      if (clib(lo, &split) == clib(hi, &split)) continue;
      while (hi - lo > 1) {
        long mid = lo + (hi - lo) / 2;
        (clib(mid, &split) == clib(lo, &split) ? lo : hi) = mid;
      }
      for (long h = -24; h <= 24; ++h) instants.push_back(hi + h * 3600);
      instants.push_back(hi - 1);
      instants.push_back(hi + 1);
    }
    int mismatches = 0;
    for (long utc : instants) {
      clib(utc, &split);
      const std::string want = Text(split), got = Local(utc);
      if (got != want && ++mismatches <= 3)
        ADD_FAILURE() << "TZ=" << zone << " at " << utc << ": " << got << " against the C library's " << want;
    }
    EXPECT_EQ(0, mismatches) << "TZ=" << zone << ", of " << instants.size() << " instants";
    EXPECT_GT(instants.size(), 22u * 52u) << zone;
  }
  if (before != nullptr) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// Every hour of two years in four zones: the rules ICU gives near the start
// of the year against Python's zoneinfo.
TEST(LocalTimeFromUtc, AgreesWithZoneinfoEveryHour) {
  if (std::system("python3 -c 'import zoneinfo; zoneinfo.ZoneInfo(\"Europe/Berlin\")' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 with zoneinfo is not installed";
  const char *script =
      "import sys, datetime, zoneinfo\n"
      "z = zoneinfo.ZoneInfo(sys.argv[1]); y = int(sys.argv[2])\n"
      "t = int(datetime.datetime(y, 1, 1, tzinfo=datetime.timezone.utc).timestamp())\n"
      "end = int(datetime.datetime(y + 1, 1, 1, tzinfo=datetime.timezone.utc).timestamp())\n"
      "out = []\n"
      "while t < end:\n"
      "    d = datetime.datetime.fromtimestamp(t, z)\n"
      "    out.append('%d %04d-%02d-%02d %02d:%02d:%02d %d' % (t, d.year, d.month, d.day, d.hour, d.minute,"
      " d.second, 1 if d.dst() else 0))\n"
      "    t += 3600\n"
      "print('\\n'.join(out))\n";
  for (const char *zone : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Asia/Kolkata"})
    for (int year : {2007, 2024}) {
      ProcessResult oracle = RunProcess({"python3", "-c", script, zone, std::to_string(year)});
      ASSERT_EQ(0, oracle.status) << zone;
      struct tm jan1 {};
      jan1.tm_year = year - 1900;
      jan1.tm_mday = 1;
      REG_TZI_FORMAT rules;
      ASSERT_TRUE(QXTimeZoneRulesNear(zone, static_cast<double>(timegm(&jan1)), &rules)) << zone;
      ProviderInstalled installed(rules);
      std::istringstream lines(oracle.out);
      std::string line;
      int hours = 0, mismatches = 0;
      while (std::getline(lines, line)) {
        size_t blank = line.find(' ');
        long utc = std::stol(line.substr(0, blank));
        std::string got = Local(utc);
        if (got != line.substr(blank + 1) && ++mismatches <= 3)
          ADD_FAILURE() << zone << " at " << utc << ": " << got << " against " << line.substr(blank + 1);
        ++hours;
      }
      EXPECT_GE(hours, 8760) << zone << " " << year;
      EXPECT_EQ(0, mismatches) << zone << " " << year;
    }
}

class ProcessZone : public ThreadsLayerOn {};

TEST_F(ProcessZone, SwitchesTzOnlyWhenItChanges) {
  OSTimeZone *zone = OSTimeZone::GetInstance();
  EXPECT_STREQ("UTC", static_cast<const char *>(zone->GetSystemTZ()));  // the suite runs with TZ=UTC
  zone->SetTZ("EST5EDT");
  EXPECT_STREQ("EST5EDT", static_cast<const char *>(zone->GetTZ()));
  const char *before = std::getenv("TZ");
  zone->SetTZ("EST5EDT");  // the same value writes nothing
  EXPECT_EQ(before, std::getenv("TZ"));

  unsetenv("TZ");  // unset: the switch passes through TZ=dummy to the value
  zone->SetTZ("CET-1CEST");
  EXPECT_STREQ("CET-1CEST", std::getenv("TZ"));
  tzset();
  EXPECT_EQ(3600, -timezone);

  std::string whole = "XYZ" + std::string(300, '9');  // kept whole, whatever its length
  zone->SetTZ(whole.c_str());
  EXPECT_EQ(whole, std::string(static_cast<const char *>(zone->GetTZ())));

  // A thread without its own zone keeps TZ; one with "timezone" set gets it.
  zone->SetTZ("UTC");
  Runner plain{[&] { zone->SetThreadTZ(); }};
  Join(Start(plain));
  EXPECT_STREQ("UTC", std::getenv("TZ"));
  char zone_name[] = "JST-9";
  Runner own{[&] {
    CGNLclSt *locals = CGNLclSt::Instance();
    ASSERT_TRUE(locals->Init(4));
    char name[] = "timezone";
    locals->SetLocalVariable(name, zone_name);
    zone->SetThreadTZ();
  }};
  Join(Start(own));
  EXPECT_STREQ("JST-9", std::getenv("TZ"));
  zone->SetTZ(static_cast<const char *>(zone->GetSystemTZ()));
  EXPECT_STREQ("UTC", std::getenv("TZ"));
  OSTimeZone::Free();
  EXPECT_EQ(nullptr, OSTimeZone::m_instance);
}

}  // namespace
