// The session settings read from the environment's texts.
#include <gtest/gtest.h>

#include <string>

#include "session_settings.h"

namespace {

TEST(SessionSettings, ApiTimeouts) {
  struct Case {
    const char *text;
    int32_t normal, longer, extraLong;
  };
  // Tokens split on ':' or ';' fill normal, longer and extraLong in order, with defaults 120, 300
  // and 1800. The clamp limit is 2147483, because 2147483 * 1000 = 2147483000 still fits in
  // 2147483647, while 2147484 * 1000 does not.
  const Case cases[] = {
      {nullptr, 120, 300, 1800},
      {"60", 60, 300, 1800},
      {":0:20", 120, 20, 1800},  // empty token skipped, 0 keeps the default but counts
      {"10;;30", 10, 30, 1800},
      {"1:2:3:4", 1, 2, 3},      // at most three
      {"-5;7", 120, 7, 1800},
      {"", 120, 300, 1800},
      // Clamped where seconds times 1000 would overflow a 32-bit count of
      // milliseconds (4294968 s timed out after 0.8 s, 2147484 s never).
      {"4294968", 2147483, 300, 1800},
      {"2147483:2147484:99999999999", 2147483, 2147483, 2147483},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text != nullptr ? c.text : "(unset)");
    qxapi::ApiTimeouts t = qxapi::ParseApiTimeouts(c.text);
    EXPECT_EQ(t.normal, c.normal);
    EXPECT_EQ(t.longer, c.longer);
    EXPECT_EQ(t.extraLong, c.extraLong);
  }
}

TEST(SessionSettings, ChunkSizePortTransportAndLogging) {
  // Only sizes from 4096 through 10000000 are accepted; anything else, including non-numeric text
  // and null, falls back to 500000.
  const std::pair<const char *, int32_t> chunks[] = {
      {nullptr, 500000}, {"4095", 500000}, {"4096", 4096}, {"10000000", 10000000},
      {"10000001", 500000}, {"abc", 500000}};
  for (const auto &c : chunks) EXPECT_EQ(qxapi::ParseResponseChunkSize(c.first), c.second) << c.first;

  // A number outside 0-65535 is no port: cut to 16 bits it named another
  // one (65536 + p gave p, 99999 gave 34463, -5 gave 65531).
  const std::pair<const char *, int32_t> ports[] = {
      {"5000", 5000},  {"port", 0},   {nullptr, 0},
      {"0", 0},        {"1", 1},      {"65535", 65535},
      {"65536", qxapi::kBadTcpPort},  {"70000", qxapi::kBadTcpPort},
      {"99999", qxapi::kBadTcpPort},  {"-5", qxapi::kBadTcpPort},
      {"99999999999", qxapi::kBadTcpPort}};
  for (const auto &c : ports)
    EXPECT_EQ(qxapi::ParseTcpPort(c.first), c.second) << (c.first != nullptr ? c.first : "(unset)");

  // Only text beginning with lowercase "udp" selects udp, so "udpx" does too; the check is
  // case-sensitive, and anything else, including null, gives tcp.
  const std::pair<const char *, std::string> transports[] = {
      {"udp", "udp"}, {"udpx", "udp"}, {"UDP", "tcp"}, {"ud", "tcp"}, {"tcp", "tcp"}, {nullptr, "tcp"}};
  for (const auto &c : transports) EXPECT_EQ(qxapi::ParseTransport(c.first), c.second);

  EXPECT_EQ(qxapi::ParseLoggingFlags(nullptr), 0);
  EXPECT_EQ(qxapi::ParseLoggingFlags(""), 0);
  // The text is read as decimal, so "80" is 80.
  EXPECT_EQ(qxapi::ParseLoggingFlags("80"), 80);
}

TEST(SessionSettings, PrivatePrograms) {
  // The last text is 10^6 * 2^32 + 390600, which wraps to the accepted 390600 when cut to 32 bits;
  // it must be rejected instead.
  const std::pair<const char *, bool> cases[] = {
      {"0", true},          {"390600", true},  {"390603", true},  {"390619", true},
      {"390669", true},     {"390680", true},  {"390694", true},  {"390601", false},
      {"390604", false},    {"390618", false}, {"390670", false}, {"390679", false},
      {"390695", false},    {"", false},       {"39060x", false}, {" 390600", false},
      {"abc", false},       {"4294967296390600", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
    // 12345 is a sentinel value: a rejected text must leave the output untouched, while an
    // accepted one stores its parsed value.
    uint32_t program = 12345;
    EXPECT_EQ(qxapi::ParsePrivateProgram(c.first, &program), c.second);
    if (c.second) {
      EXPECT_EQ(program, std::stoul(c.first));
    } else {
      EXPECT_EQ(program, 12345u);
    }
  }
}

}  // namespace
