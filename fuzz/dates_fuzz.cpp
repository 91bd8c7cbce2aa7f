// The lenient date reader and the time-of-day reader; the first byte picks
// the reader and the two-digit-year window.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "qx/api/dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = [] {
    setenv("TZ", "UTC", 1);
    setenv("LANG", "C.UTF-8", 1);
    return true;
  }();
  (void)ready;
  qxfuzz::Input in(data, size);
  uint8_t choice = in.Byte();
  std::string text = in.Rest();
  qxfuzz::BoundedRun bound(text.size());
  int32_t value = 0;
  unsigned char timeOfDay = 0;
  switch (choice % 3) {
    case 0: ParseDateToJulianDay((choice & 4) != 0 ? -1 : 1900 + choice, text.c_str(), &value); break;
    case 1: ParseDateTimeText(text.c_str(), (choice & 4) != 0, &value, &timeOfDay); break;
    case 2: ParseTimeOfDayText(text.c_str(), &value); break;
  }
  return 0;
}
