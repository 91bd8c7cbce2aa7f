// The UTF-8 mode switch.
#include "utf8mode.h"

#include <atomic>

#include "qx/utl/utf8mode.h"

namespace {
// Off when the library is loaded. Relaxed atomics: the mode is a flag that
// callers flip once, and every call reads it afresh.
std::atomic<unsigned char> g_utf8_mode{0};
}  // namespace

namespace qxutl {
bool Utf8Mode() { return g_utf8_mode.load(std::memory_order_relaxed) != 0; }
}  // namespace qxutl

extern "C" int mbsetutf8mode(int on) {
  unsigned char mode = (static_cast<unsigned>(on) & 0xFFu) ? 1 : 0;
  g_utf8_mode.store(mode, std::memory_order_relaxed);
  return mode;
}
