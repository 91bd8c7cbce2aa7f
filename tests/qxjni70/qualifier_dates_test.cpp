// Date and time literals over ICU: the caller's custom formats in the
// caller's zone (instants checked against Python's zoneinfo), the locale's
// own patterns, the digits-only fallbacks, and zone IDs ICU does not know.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "qualifier_fixture.h"

namespace {

using qxtest::ContextInSlot;

TEST(DateLiterals, CustomFormatsInTheCallersZone) {
  struct Case {
    const char *zone;
    int32_t seconds;
  } cases[] = {{"Europe/Berlin", 1188201600}, {"America/New_York", 1188223200}, {"UTC", 1188208800}};
  for (const Case &c : cases) {
    ContextInSlot slot("de_DE", c.zone, "dd.MM.yyyy", "HH:mm");
    int32_t seconds = 0;
    ASSERT_TRUE(qxjni::ParseTimestampText("27.08.2007 10:00", &seconds)) << c.zone;
    EXPECT_EQ(seconds, c.seconds) << c.zone;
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
