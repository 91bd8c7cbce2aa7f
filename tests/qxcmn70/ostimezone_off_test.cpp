// The process time zone before the threads layer is on: TZ never changes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "qx/cmn/ostimezone.h"

TEST(ProcessZoneWithoutThreads, LeavesTzAlone) {
  OSTimeZone *zone = OSTimeZone::GetInstance();
  const char *before = std::getenv("TZ");
  zone->SetTZ("EST5EDT");
  zone->SetThreadTZ();
  EXPECT_EQ(before, std::getenv("TZ"));
  EXPECT_STREQ("UTC", std::getenv("TZ"));
  OSTimeZone::Free();
}
