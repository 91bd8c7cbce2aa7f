// The session settings read from the environment, as pure functions of the
// variables' texts (null: the variable is not set).
#ifndef QX_API_SETTINGS_SESSION_SETTINGS_H
#define QX_API_SETTINGS_SESSION_SETTINGS_H

#include <cstdint>

namespace qxapi {

struct ApiTimeouts {
  int32_t normal = 120;
  int32_t longer = 300;
  int32_t extraLong = 1800;
};

// The longest time-out in seconds: its count of milliseconds, which the RPC
// runtime keeps in 32 bits, stays positive.
constexpr int32_t kLongestTimeout = 2147483;

// Up to three tokens split at ':' and ';' (empty tokens skipped); a token
// above 0 replaces the time-out of its position (at most kLongestTimeout),
// others keep the default.
ApiTimeouts ParseApiTimeouts(const char *text);

// The chunk size of chunked replies: 4096 to 10000000, else 500000.
int32_t ParseResponseChunkSize(const char *text);

// A private program: true with the number when `text` is plain decimal
// digits naming 0, 390600, 390603, 390619-390669 or 390680-390694.
bool ParsePrivateProgram(const char *text, uint32_t *program);

// The value of ParseTcpPort for a number that is no TCP port.
constexpr int32_t kBadTcpPort = -1;

// The TCP port: leading decimal digits (0: none), 0 for anything else, and
// kBadTcpPort for a number outside 0-65535, which must not reach another
// port by being cut to 16 bits.
int32_t ParseTcpPort(const char *text);

// "udp" when the text begins with "udp", else "tcp".
const char *ParseTransport(const char *text);

// The logging flags: the decimal value, 0 when unset or empty.
int32_t ParseLoggingFlags(const char *text);

}  // namespace qxapi

#endif
