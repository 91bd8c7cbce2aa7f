// The session settings read from the environment.
#include "session_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qxapi {

namespace {

// The leading decimal number of `text` (sign allowed), clamped to int32.
int32_t LeadingNumber(const char *text) {
  errno = 0;
  // strtoll skips leading blanks, gives 0 when no digits lead, and saturates on overflow, so
  // "99999999999" comes out as INT32_MAX after the checks below.
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

ApiTimeouts ParseApiTimeouts(const char *text) {
  ApiTimeouts out;
  if (text == nullptr) return out;
  int32_t *slots[3] = {&out.normal, &out.longer, &out.extraLong};
  std::string all(text);
  size_t at = 0;
  int taken = 0;
  // Only non-empty tokens use up a position, so "30::600" sets normal 30 and longer 600. Parsing
  // stops after the third.
  while (taken < 3 && at < all.size()) {
    size_t end = all.find_first_of(":;", at);
    if (end == std::string::npos) end = all.size();
    if (end > at) {
      int32_t value = LeadingNumber(all.substr(at, end - at).c_str());
      // A token of 0, a negative one or a non-number still takes its position but keeps that
      // default; 5000000 is cut to 2147483.
      if (value > 0) *slots[taken] = value < kLongestTimeout ? value : kLongestTimeout;
      ++taken;
    }
    at = end + 1;
  }
  return out;
}

int32_t ParseResponseChunkSize(const char *text) {
  if (text == nullptr) return 500000;
  int32_t value = LeadingNumber(text);
  // Trailing text is ignored: "8192k" gives 8192.
  return value >= 4096 && value <= 10000000 ? value : 500000;
}

bool ParsePrivateProgram(const char *text, uint32_t *program) {
  // Nine digits at most keep strtoul's result below 1000000000, inside uint32, and the digit check
  // rules out a sign.
  if (text == nullptr || *text == '\0' || std::strlen(text) > 9 ||
      std::strspn(text, "0123456789") != std::strlen(text))
    return false;
  uint32_t value = static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
  bool allowed = value == 0 || value == 390600 || value == 390603 ||
                 (value >= 390619 && value <= 390669) || (value >= 390680 && value <= 390694);
  if (allowed) *program = value;
  return allowed;
}

int32_t ParseTcpPort(const char *text) {
  if (text == nullptr) return 0;
  int32_t value = LeadingNumber(text);
  // "70000" gives kBadTcpPort, and "abc" gives 0.
  return value >= 0 && value <= 65535 ? value : kBadTcpPort;
}

const char *ParseTransport(const char *text) {
  return text != nullptr && std::strncmp(text, "udp", 3) == 0 ? "udp" : "tcp";
}

int32_t ParseLoggingFlags(const char *text) {
  return text == nullptr || *text == '\0' ? 0 : LeadingNumber(text);
}

}  // namespace qxapi
