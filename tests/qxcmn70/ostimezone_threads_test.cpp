// Two threads switching the process zone while a third reads local times
// and the zone: every switch and read runs under the date-time lock, so
// ThreadSanitizer sees no race and every read sees one whole value.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "cmn_threads.h"
#include "qx/cmn/ostimezone.h"

namespace {

using namespace qxtest;

class ZoneRace : public ThreadsLayerOn {};

TEST_F(ZoneRace, SwitchesAndReadsInThreads) {
  OSTimeZone *zone = OSTimeZone::GetInstance();
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  auto switcher = [&](const char *a, const char *b) {
    return Runner{[&, a, b] {
      for (int i = 0; i < 300; ++i) zone->SetTZ(i % 2 ? a : b);
    }};
  };
  Runner one = switcher("EST5EDT", "Europe/Berlin");
  Runner two = switcher("Asia/Kolkata", "Australia/Sydney");
  Runner reader{[&] {
    while (!stop.load()) {
      long utc = 1183291200;
      if (GetLocalTimeFromUCT(&utc) == nullptr) ++bad;
      std::string tz = static_cast<const char *>(zone->GetTZ());
      if (tz != "EST5EDT" && tz != "Europe/Berlin" && tz != "Asia/Kolkata" && tz != "Australia/Sydney" &&
          tz != "UTC")
        ++bad;
    }
  }};
  _osthread *r = Start(reader);
  _osthread *a = Start(one);
  _osthread *b = Start(two);
  Join(a);
  Join(b);
  stop = true;
  Join(r);
  EXPECT_EQ(0, bad.load());
  zone->SetTZ("UTC");
  OSTimeZone::Free();
}

}  // namespace
