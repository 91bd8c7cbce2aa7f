// The library's own converters among the Japanese sets and between Big5 and
// EUC-TW, reached through one table: every pair goes to the bounded
// converters of cjk.h.
#include "cjk.h"
#include "charset_internal.h"

namespace qxutl {
namespace {

template <CjkRoute Route>
ConvertStatus Own(const char *text, size_t len, char *out, size_t cap, size_t *written) {
  if (written) *written = 0;
  if (!out || cap == 0) return ConvertStatus::kFailed;
  const CjkResult result = ConvertCjk(Route, text, len, out, cap);
  if (written) *written = result.length;
  return result.complete ? ConvertStatus::kOk : ConvertStatus::kTruncated;
}

// Indexed by CjkRoute.
const OwnConverter kOwnConverters[] = {
    Own<CjkRoute::kSjisToEuc>,  Own<CjkRoute::kEucToSjis>,   Own<CjkRoute::kSjisToJis>,
    Own<CjkRoute::kJisToSjis>,  Own<CjkRoute::kJisToEuc>,    Own<CjkRoute::kEucToJis>,
    Own<CjkRoute::kBig5ToEucTw>, Own<CjkRoute::kEucTwToBig5>,
};
static_assert(sizeof kOwnConverters / sizeof kOwnConverters[0] ==
                  static_cast<size_t>(CjkRoute::kEucTwToBig5) + 1,
              "one converter per route");

}  // namespace

OwnConverter OwnConverterFor(int from, int to) {
  CjkRoute route;
  return CjkRouteFor(from, to, &route) ? kOwnConverters[static_cast<int>(route)] : nullptr;
}

size_t SjisToEucLength(const char *text) { return CjkOutputLength(CjkRoute::kSjisToEuc, text); }

}  // namespace qxutl
