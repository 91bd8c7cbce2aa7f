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
  const Case cases[] = {
      {nullptr, 120, 300, 1800},
      {"60", 60, 300, 1800},
      {":0:20", 120, 20, 1800},  // empty token skipped, 0 keeps the default but counts
      {"10;;30", 10, 30, 1800},
      {"1:2:3:4", 1, 2, 3},      // at most three
      {"-5;7", 120, 7, 1800},
      {"", 120, 300, 1800},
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
  const std::pair<const char *, int32_t> chunks[] = {
      {nullptr, 500000}, {"4095", 500000}, {"4096", 4096}, {"10000000", 10000000},
      {"10000001", 500000}, {"abc", 500000}};
  for (const auto &c : chunks) EXPECT_EQ(qxapi::ParseResponseChunkSize(c.first), c.second) << c.first;

  EXPECT_EQ(qxapi::ParseTcpPort("5000"), 5000);
  EXPECT_EQ(qxapi::ParseTcpPort("port"), 0);
  EXPECT_EQ(qxapi::ParseTcpPort(nullptr), 0);

  const std::pair<const char *, std::string> transports[] = {
      {"udp", "udp"}, {"udpx", "udp"}, {"UDP", "tcp"}, {"ud", "tcp"}, {"tcp", "tcp"}, {nullptr, "tcp"}};
  for (const auto &c : transports) EXPECT_EQ(qxapi::ParseTransport(c.first), c.second);

  EXPECT_EQ(qxapi::ParseLoggingFlags(nullptr), 0);
  EXPECT_EQ(qxapi::ParseLoggingFlags(""), 0);
  EXPECT_EQ(qxapi::ParseLoggingFlags("80"), 80);
}

TEST(SessionSettings, PrivatePrograms) {
  const std::pair<const char *, bool> cases[] = {
      {"0", true},          {"390600", true},  {"390603", true},  {"390619", true},
      {"390669", true},     {"390680", true},  {"390694", true},  {"390601", false},
      {"390604", false},    {"390618", false}, {"390670", false}, {"390679", false},
      {"390695", false},    {"", false},       {"39060x", false}, {" 390600", false},
      {"abc", false},       {"4294967296390600", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.first);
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
