// Process primitives: local time, time of day, thread-local slots, locks and
// host lookup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "qx/utl/osprim.h"

namespace {

// TearDown sets TZ back to UTC and Zone switches it. tzset after each setenv makes the C library
// reread the zone before the next conversion.
class LocalTime : public ::testing::Test {
 protected:
  void TearDown() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  static void Zone(const char *tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
};

TEST_F(LocalTime, FieldsAndDaylightSavingFlagByZone) {
  struct Case {
    const char *tz;
    int32_t t;
    int sec, min, hour, mday, mon, year, wday, yday, isdst;
  };
  // Fields follow struct tm: years count from 1900 (123 is 2023), months from 0 (10 is November)
  // and yday from 0. Berlin shows hour 23 for 22 UTC in November and 6 for 4 UTC in July, with
  // isdst 1 only in summer time. -1 gives 1969-12-31, a Wednesday.
  const Case cases[] = {
      // 2023-11-14 22:13:20 UTC, a Tuesday
      {"UTC", 1700000000, 20, 13, 22, 14, 10, 123, 2, 317, 0},
      {"Europe/Berlin", 1700000000, 20, 13, 23, 14, 10, 123, 2, 317, 0},
      // 2023-07-22 04:26:40 UTC, a Saturday: summer time in Berlin
      {"Europe/Berlin", 1690000000, 40, 26, 6, 22, 6, 123, 6, 202, 1},
      // the hour before 1970 converts too
      {"UTC", -1, 59, 59, 23, 31, 11, 69, 3, 364, 0},
      // the first second of summer time, 2024-03-31 01:00:00 UTC = 03:00 CEST
      {"Europe/Berlin", 1711846800, 0, 0, 3, 31, 2, 124, 0, 90, 1},
      {"Europe/Berlin", 1711846799, 59, 59, 1, 31, 2, 124, 0, 90, 0},
  };
  for (const Case &c : cases) {
    Zone(c.tz);
    struct tm out;
    // Filling with 0x5A gives every member a known pattern, so tm_gmtoff can be checked as left
    // alone by the call.
    std::memset(&out, 0x5A, sizeof out);
    const long untouched = out.tm_gmtoff;
    // The converter returns the record it was given.
    ASSERT_EQ(oslocaltime_r(&c.t, &out), &out) << c.tz << " " << c.t;
    EXPECT_EQ(out.tm_sec, c.sec);
    EXPECT_EQ(out.tm_min, c.min);
    EXPECT_EQ(out.tm_hour, c.hour) << c.tz << " " << c.t;
    EXPECT_EQ(out.tm_mday, c.mday);
    EXPECT_EQ(out.tm_mon, c.mon);
    EXPECT_EQ(out.tm_year, c.year);
    EXPECT_EQ(out.tm_wday, c.wday);
    EXPECT_EQ(out.tm_yday, c.yday);
    EXPECT_EQ(out.tm_isdst, c.isdst) << c.tz << " " << c.t;
    // Only the nine members belong to the caller's record.
    EXPECT_EQ(out.tm_gmtoff, untouched);
  }
  struct tm out;
  EXPECT_EQ(oslocaltime_r(nullptr, &out), nullptr);
}

// The fraction is whole milliseconds: tv_usec is a multiple of 1000 between 0 and 999999. The
// seconds lie within one second of time().
TEST(TimeOfDay, WholeMillisecondsNearTheClock) {
  QXTimeOfDay now;
  osgettimeofday(&now);
  EXPECT_EQ(now.tv_usec % 1000, 0);
  EXPECT_GE(now.tv_usec, 0);
  EXPECT_LT(now.tv_usec, 1000000);
  EXPECT_LE(std::llabs(static_cast<long long>(now.tv_sec) - static_cast<long long>(std::time(nullptr))), 1);
}

// ostlsalloc stores the index in slot and also returns it, 0xFFFFFFFF meaning failure. A fresh
// slot reads null, and a value set here stays invisible to another thread. Set and free return
// nonzero on success.
TEST(ThreadSlots, IndexStoredAndReturnedAndValuesPerThread) {
  uint32_t slot = 0;
  uint32_t index = ostlsalloc(&slot);
  ASSERT_NE(index, 0xFFFFFFFFu);
  EXPECT_EQ(slot, index);
  int mine = 1;
  EXPECT_EQ(ostlsget(slot), nullptr);
  EXPECT_NE(ostlsset(slot, &mine), 0);
  void *seen_by_other = &mine;
  std::thread([&] { seen_by_other = ostlsget(slot); }).join();
  EXPECT_EQ(seen_by_other, nullptr);
  EXPECT_EQ(ostlsget(slot), &mine);
  EXPECT_NE(ostlsfree(slot), 0);
}

// The owner locks twice and must unlock twice before another thread's TryEnterCriticalSection
// succeeds. That thread leaves again, so the lock is free when destroyed.
TEST(Locks, RecursiveForTheOwnerExclusiveForOthers) {
  CRITICAL_SECTION cs;
  osmutexinit(&cs);
  osmutexlock(&cs);
  osmutexlock(&cs);  // recursion by the owner
  bool other_got_it = true;
  std::thread([&] { other_got_it = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other_got_it);
  osmutexunlock(&cs);
  osmutexunlock(&cs);
  std::thread([&] {
    other_got_it = TryEnterCriticalSection(&cs);
    if (other_got_it) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other_got_it);
  osmutexdestroy(&cs);
}

// Lookup with a null buffer and zero size still fills entry, with the loopback address as four
// bytes. oshostaddress gives the dotted form, and null for null.
TEST(HostLookup, LoopbackNamesAndFailures) {
  QXHostEntry entry;
  int error = -1;
  ASSERT_EQ(osgethostbyname_r("localhost", &entry, nullptr, 0, &error), &entry);
  EXPECT_EQ(entry.h_addrtype, 2);
  EXPECT_EQ(entry.h_length, 4);
  ASSERT_NE(entry.h_addr_list[0], nullptr);
  EXPECT_EQ(std::memcmp(entry.h_addr_list[0], "\x7f\x00\x00\x01", 4), 0);

  const char *dotted = oshostaddress("localhost");
  ASSERT_NE(dotted, nullptr);
  EXPECT_STREQ(dotted, "127.0.0.1");
  EXPECT_EQ(oshostaddress(nullptr), nullptr);

  // Reverse lookup of the same four bytes must give some name.
  QXHostEntry *back = osgethostbyaddr("\x7f\x00\x00\x01", 4, 2);
  ASSERT_NE(back, nullptr);
  EXPECT_NE(back->h_name, nullptr);

  // A reserved name never resolves; the socket error code says why.
  error = 0;
  EXPECT_EQ(osgethostbyname_r("no-such-host.invalid", &entry, nullptr, 0, &error), nullptr);
  EXPECT_GE(error, 11001);
  EXPECT_LE(error, 11004);
  EXPECT_EQ(oshostaddress("no-such-host.invalid"), nullptr);
}

}  // namespace
