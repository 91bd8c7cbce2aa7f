// Date and time literals over ICU: the caller's custom formats in the
// caller's zone (instants checked against Python's zoneinfo), the locale's
// own patterns, the digits-only fallbacks, and zone IDs ICU does not know.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "qualifier_fixture.h"

namespace {

using qxtest::ContextInSlot;

// The process's TZ for one case, put back afterwards.
class ProcessZone {
 public:
  explicit ProcessZone(const char *tz) : set_(tz != nullptr) {
    if (const char *old = std::getenv("TZ")) had_ = true, old_ = old;
    if (set_) setenv("TZ", tz, 1);
    tzset();
  }
  ~ProcessZone() {
    if (set_ && had_) setenv("TZ", old_.c_str(), 1);
    if (set_ && !had_) unsetenv("TZ");
    tzset();
  }

 private:
  bool set_, had_ = false;
  std::string old_;
};

// Zones are those of the system's tz database, as the C library has them:
// Cairo keeps daylight time again since 2023 (+3 in summer). An empty zone
// is the process's, from TZ: a zone name or a rule text.
TEST(DateLiterals, CustomFormatsInTheCallersZone) {
  struct Case {
    const char *tz;  // the process's TZ, or null to leave it as it is
    const char *zone;
    const char *text;
    int32_t seconds;
  } cases[] = {
      {nullptr, "Europe/Berlin", "27.08.2007 10:00", 1188201600},
      {nullptr, "America/New_York", "27.08.2007 10:00", 1188223200},
      {nullptr, "UTC", "27.08.2007 10:00", 1188208800},
      {nullptr, "Africa/Cairo", "15.07.2024 12:00", 1721034000},
      {nullptr, "Africa/Cairo", "15.01.2024 12:00", 1705312800},
      {"Africa/Cairo", "", "15.07.2024 12:00", 1721034000},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "", "15.07.2024 12:00", 1721037600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", "", "15.01.2024 12:00", 1705316400},
      {"<+0330>-3:30", "", "15.07.2024 12:00", 1721032200},
      // Changes at 24:00 and later or before 00:00, as they fall in the year
      // of the literal: Cairo's last Thursday of October 2024 is the 31st,
      // the last Sunday of March 2029 the 25th (daylight time from Saturday
      // 23:00), Israel's fourth Thursday of March 2028 the 23rd (+26 hours).
      {"Africa/Cairo", "", "31.10.2024 12:00", 1730365200},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", "", "25.03.2029 12:00", 1869138000},
      {"IST-2IDT,M3.4.4/26,M10.5.0", "", "24.03.2028 13:00", 1837504800},
  };
  for (const Case &c : cases) {
    ProcessZone tz(c.tz);
    ContextInSlot slot("de_DE", c.zone, "dd.MM.yyyy", "HH:mm");
    int32_t seconds = 0;
    std::string what = std::string(c.tz ? c.tz : "") + " " + c.zone + " " + c.text;
    ASSERT_TRUE(qxjni::ParseTimestampText(c.text, &seconds)) << what;
    EXPECT_EQ(seconds, c.seconds) << what;
  }
  ContextInSlot slot("de_DE", "Europe/Berlin", "dd.MM.yyyy", "HH:mm");
  int32_t day = 0, inDay = 0;
  ASSERT_TRUE(qxjni::ParseDateText("27.08.2007", &day));
  EXPECT_EQ(day, 2454340);
  ASSERT_TRUE(qxjni::ParseTimeOfDayText("10:30", &inDay));
  EXPECT_EQ(inDay, 37800);
}

TEST(DateLiterals, LocalePatternsAndFallbacks) {
  ContextInSlot slot("en_US", "UTC");
  int32_t value = 0;
  // The locale's medium date-and-time pattern.
  ASSERT_TRUE(qxjni::ParseTimestampText("Aug 27, 2007, 10:00:00 AM", &value));
  EXPECT_EQ(value, 1188208800);
  ASSERT_TRUE(qxjni::ParseDateText("8/27/07", &value));
  EXPECT_EQ(value, 2454340);
  // Digits alone: seconds for a time, a Julian day for a date, nothing for a time of day.
  ASSERT_TRUE(qxjni::ParseTimestampText("86400", &value));
  EXPECT_EQ(value, 86400);
  ASSERT_TRUE(qxjni::ParseDateText("2454340", &value));
  EXPECT_EQ(value, 2454340);
  EXPECT_FALSE(qxjni::ParseTimeOfDayText("37800", &value));
  EXPECT_FALSE(qxjni::ParseTimestampText("not a date", &value));
  // Digits past what time_t holds are no date either, at either end.
  for (const char *digits : {"11111111111111111112", "9223372036854775807", "-11111111111111111112"})
    EXPECT_FALSE(qxjni::ParseTimestampText(digits, &value)) << digits;
  // Before 1970 there is no time value.
  EXPECT_FALSE(qxjni::ParseTimestampText("Aug 27, 1907, 10:00:00 AM", &value));
}

// The formats of the strategies are kept across literals, locales and
// threads: threads of two locales reading at once get what each reads
// alone, and so does a literal read again.
TEST(DateLiterals, KeptFormatsServeEveryThreadAndLocaleAlike) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 6; ++i) {
        int32_t value = 0;
        if (t % 2 == 0) {
          ContextInSlot slot("de_DE", "Europe/Berlin", "dd.MM.yyyy", "HH:mm");
          if (!qxjni::ParseTimestampText("27.08.2007 10:00", &value) || value != 1188201600) ++wrong;
          if (!qxjni::ParseDateText("27.08.2007", &value) || value != 2454340) ++wrong;
        } else {
          ContextInSlot slot("en_US", "UTC");
          if (!qxjni::ParseTimestampText("Aug 27, 2007, 10:00:00 AM", &value) || value != 1188208800) ++wrong;
          if (qxjni::ParseTimestampText("week 3 plan", &value)) ++wrong;
        }
      }
    });
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(DateLiterals, UnknownZoneIsReportedNotFatal) {
  ContextInSlot slot("en_US", "Mars/Olympus", "dd.MM.yyyy", "HH:mm");
  int32_t value = 0;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(qxjni::ParseTimestampText("27.08.2007 10:00", &value));
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Error: TimeZone::createTimeZone(Mars/Olympus) returned zone with ID Etc/Unknown\n");
}

TEST(DateLiterals, ConvertedInComparisons) {
  qxtest::QualifierForm form;
  ContextInSlot slot("de_DE", "Europe/Berlin", "dd.MM.yyyy", "HH:mm");
  QXQualifierStruct q;
  int32_t offset;
  ASSERT_EQ(qxjni::ParseQualifierText(slot.control(), "'When' >= \"27.08.2007 10:00\" AND 'Day' = \"27.08.2007\"",
                                      &q, &offset, form.list(), form.list(), 0),
            0);
  EXPECT_EQ(qxtest::Describe(q), "AND(f9>=t:1188201600,f10=D:2454340)");
  FreeQXQualifierStruct(&q, 0);
}

}  // namespace
