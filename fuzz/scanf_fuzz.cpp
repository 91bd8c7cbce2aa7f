// The scanf engine reading outside text by the kit's kinds of formats: the
// first byte picks the format, the rest is the text read.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "qx/utl/mbscanf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qxfuzz::Input in(data, size);
  uint8_t choice = in.Byte();
  std::string text = in.Rest();
  qxfuzz::BoundedRun bound(text.size());
  // Every output starts from a known value, so the run does not depend on leftover stack contents.
  int i1 = 0, i2 = 0, n = 0;
  unsigned u = 0;
  long l = 0;
  long long ll = 0;
  double d = 0;
  float f = 0;
  // The 64-byte buffers hold the 63 characters the widths allow plus the terminator; c has room
  // for the three characters of %3c.
  char s1[64] = "", s2[64] = "", c[8] = "";
  const char *t = text.c_str();
  // Choice modulo 12 picks one of the twelve formats.
  switch (choice % 12) {
    case 0: mbsscanf(t, "%d %63s%n", &i1, s1, &n); break;
    case 1: mbsscanf(t, "%x:%o:%u", &i1, &i2, &u); break;
    case 2: mbsscanf(t, "%63[^,],%63[a-z0-9 ]", s1, s2); break;
    case 3: mbsscanf(t, "%lf %e %ld", &d, &f, &l); break;
    case 4: mbsscanf(t, "%i%lli %3c", &i1, &ll, c); break;
    // The %* conversions read without storing, and %n stores the count of characters consumed up
    // to that point.
    case 5: mbsscanf(t, "%*d %5s %*s %n%d", s1, &n, &i2); break;
    // A ] right after the opening [ belongs to the set, so this set takes ], a and -.
    case 6: mbsscanf(t, "%63[]a-]%%%c", s1, c); break;
    case 7: mbsscanf(t, "%2d/%2d/%4ld %63s", &i1, &i2, &l, s1); break;
    case 8: mbsscanf(t, " %63[^\n]%n", s1, &n); break;
    // The %hd and %hhu conversions write a short and a byte into the storage of i1 and i2.
    case 9: mbsscanf(t, "%hd %hhu %lu", reinterpret_cast<short *>(&i1), reinterpret_cast<unsigned char *>(&i2), &l); break;
    case 10: mbsscanf(t, "%63s %63s", s1, s2); break;
    case 11: mbsscanf(t, "%c%c%63[^\\]\\%d", &c[0], &c[1], s1, &i1); break;
  }
  return 0;
}
