// The library's own converters among the Japanese sets and between Big5 and
// EUC-TW, reached through one table. Every pair runs through ICU's converter
// of the two sets until the dedicated converters take its place here.
#include <cstring>

#include "charset_internal.h"

namespace qxutl {
namespace {

template <int From, int To>
ConvertStatus ThroughIcu(const char *text, size_t len, char *out, size_t cap, size_t *written) {
  if (!out || cap == 0) return ConvertStatus::kFailed;
  return ConvertIcu(Descriptor(From).icu_name, Descriptor(To).icu_name, text, len, out, cap,
                    cap - 1, Descriptor(To), written);
}

struct OwnRoute {
  int from;
  int to;
  OwnConverter convert;
};

const OwnRoute kOwnRoutes[] = {
    {kCode2022Jp, kCodeSjis, ThroughIcu<kCode2022Jp, kCodeSjis>},
    {kCode2022Jp, kCodeEucJp, ThroughIcu<kCode2022Jp, kCodeEucJp>},
    {kCodeEucJp, kCodeSjis, ThroughIcu<kCodeEucJp, kCodeSjis>},
    {kCodeEucJp, kCode2022Jp, ThroughIcu<kCodeEucJp, kCode2022Jp>},
    {kCodeSjis, kCodeEucJp, ThroughIcu<kCodeSjis, kCodeEucJp>},
    {kCodeSjis, kCode2022Jp, ThroughIcu<kCodeSjis, kCode2022Jp>},
    {kCodeBig5, kCodeEucTw, ThroughIcu<kCodeBig5, kCodeEucTw>},
    {kCodeEucTw, kCodeBig5, ThroughIcu<kCodeEucTw, kCodeBig5>},
};

}  // namespace

OwnConverter OwnConverterFor(int from, int to) {
  for (const auto &route : kOwnRoutes) {
    if (route.from == from && route.to == to) return route.convert;
  }
  return nullptr;
}

size_t SjisToEucLength(const char *text) {
  size_t n = 0;
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  while (*p) {
    unsigned b = *p;
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) {
      n += 2;
      p += p[1] ? 2 : 1;  // the trail, unless the text ends there
    } else {
      n += (b >= 0xA1 && b <= 0xDF) ? 2 : 1;
      ++p;
    }
  }
  return n;
}

}  // namespace qxutl
