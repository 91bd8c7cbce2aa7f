// The loopback test server seen from a plain socket: record marking both
// ways, raw capture, scripted bytes, silence and stopping during a stall.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "qxtest/rpc_server.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qxtest::Reply;
using std::chrono::milliseconds;

// A call header of program 390600 version 12 with AUTH_NONE, then `args`.
Bytes CallRecord(uint32_t xid, uint32_t procedure, const Bytes &args) {
  Bytes record;
  for (uint32_t word : {xid, 0u, 2u, 390600u, 12u, procedure, 0u, 0u, 0u, 0u})
    qxtest::PutUint32(record, word);
  record.insert(record.end(), args.begin(), args.end());
  return record;
}

class RawConnection {
 public:
  explicit RawConnection(uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  }
  ~RawConnection() { close(fd_); }
  bool connected() const { return connected_; }

  // Sends `record` in fragments of the given sizes (the last takes the rest).
  void Send(const Bytes &record, std::vector<size_t> fragments = {}) {
    Bytes wire;
    size_t at = 0;
    fragments.push_back(record.size());
    for (size_t i = 0; i < fragments.size() && at <= record.size(); ++i) {
      size_t length = std::min(fragments[i], record.size() - at);
      bool last = i + 1 == fragments.size();
      qxtest::PutUint32(wire, static_cast<uint32_t>(length) | (last ? 0x80000000u : 0));
      wire.insert(wire.end(), record.begin() + at, record.begin() + at + length);
      at += length;
    }
    ASSERT_EQ(send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL), static_cast<ssize_t>(wire.size()));
  }

  // Whatever arrives within `wait`, up to the peer closing.
  Bytes Receive(milliseconds wait, bool *closed = nullptr) {
    Bytes in;
    auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p = {fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      uint8_t chunk[4096];
      ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) {
        if (closed != nullptr) *closed = true;
        break;
      }
      in.insert(in.end(), chunk, chunk + got);
    }
    return in;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class TestServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  void TearDown() override { server_.Stop(); }
  qxtest::RpcServer server_;
};

TEST_F(TestServerTest, JoinsFragmentsKeepsRawBytesAndMarksReplies) {
  server_.Script(7, {Reply::Success({0, 0, 0, 42}).InFragments(8)});
  RawConnection peer(server_.port());
  ASSERT_TRUE(peer.connected());
  const Bytes call = CallRecord(0x01020304, 7, {0xAA, 0xBB, 0xCC, 0xDD});
  peer.Send(call, {10, 20});
  // xid, REPLY, MSG_ACCEPTED, AUTH_NONE verifier, SUCCESS, 42, in fragments of 8.
  const Bytes expected = {0x00, 0x00, 0x00, 0x08, 0x01, 0x02, 0x03, 0x04, 0, 0, 0, 1,
                          0x00, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0,
                          0x00, 0x00, 0x00, 0x08, 0, 0, 0, 0, 0, 0, 0, 0,
                          0x80, 0x00, 0x00, 0x04, 0, 0, 0, 42};
  EXPECT_EQ(peer.Receive(milliseconds(500)), expected);
  std::vector<qxtest::RpcCall> calls = server_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].record, call);
  EXPECT_EQ(calls[0].xid, 0x01020304u);
  EXPECT_EQ(calls[0].procedure, 7u);
  EXPECT_EQ(calls[0].arguments, (Bytes{0xAA, 0xBB, 0xCC, 0xDD}));
}

TEST_F(TestServerTest, ScriptedRepliesInOrderThenTheHandler) {
  server_.Handle(5, [](const qxtest::RpcCall &) { return Reply::Success({9, 9, 9, 9}); });
  server_.Script(5, {Reply::Wire({1, 2, 3}), Reply::Silence(),
                     Reply::Raw({0xEE, 0xEE}), Reply::Refuse(qxtest::AcceptStat::GarbageArgs)});
  RawConnection peer(server_.port());
  struct Step {
    const char *name;
    Bytes reply;
  };
  const Step steps[] = {
      {"wire bytes as they are", {1, 2, 3}},
      {"silence", {}},
      {"raw body after the xid", {0x80, 0, 0, 6, 0, 0, 0, 3, 0xEE, 0xEE}},
      {"GARBAGE_ARGS", {0x80, 0, 0, 24, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 4}},
      {"handler", {0x80, 0, 0, 28, 0, 0, 0, 5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                   0, 0, 0, 0, 9, 9, 9, 9}},
  };
  uint32_t xid = 1;
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    peer.Send(CallRecord(xid++, 5, {}));
    EXPECT_EQ(peer.Receive(milliseconds(300)), step.reply);
  }
  EXPECT_EQ(server_.ConnectionCount(), 1u);
}

TEST_F(TestServerTest, DropsAConnectionThatSendsNoCall) {
  RawConnection peer(server_.port());
  Bytes notACall = CallRecord(1, 0, {});
  notACall[7] = 1;  // message type REPLY
  peer.Send(notACall);
  bool closed = false;
  EXPECT_TRUE(peer.Receive(milliseconds(2000), &closed).empty());
  EXPECT_TRUE(closed);
}

TEST_F(TestServerTest, StopDoesNotWaitForAStalledReply) {
  server_.Script(0, {Reply::Success().After(std::chrono::seconds(60))});
  RawConnection peer(server_.port());
  peer.Send(CallRecord(1, 0, {}));
  ASSERT_TRUE(server_.WaitForCalls(1, milliseconds(2000)));
  auto start = std::chrono::steady_clock::now();
  server_.Stop();
  // Far below the reply's 60 s, with room for a busy machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(TestServerTest, KeepsOnlyTheLatestCallsAndCountsThemAll) {
  server_.SetCallLogLimit(3);
  RawConnection peer(server_.port());
  for (uint32_t xid = 1; xid <= 5; ++xid) peer.Send(CallRecord(xid, 0, {}));
  ASSERT_TRUE(server_.WaitForCalls(5, milliseconds(5000)));
  EXPECT_EQ(server_.CallCount(), 5u);
  std::vector<qxtest::RpcCall> calls = server_.Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].xid, 3u);
  EXPECT_EQ(calls[2].xid, 5u);
  // No log at all: still counted, and still answered.
  server_.SetCallLogLimit(0);
  EXPECT_TRUE(server_.Calls().empty());
  peer.Send(CallRecord(6, 0, {}));
  ASSERT_TRUE(server_.WaitForCalls(6, milliseconds(5000)));
  EXPECT_TRUE(server_.Calls().empty());
  server_.ClearCalls();
  EXPECT_EQ(server_.CallCount(), 0u);
}

TEST_F(TestServerTest, RestartsOnItsPortWhileOldConnectionsLinger) {
  const uint16_t port = server_.port();
  {
    // A connection that served a call: the server closes it first, so its
    // end lingers in TIME_WAIT on the server's port.
    RawConnection peer(port);
    peer.Send(CallRecord(1, 0, {}));
    ASSERT_TRUE(server_.WaitForCalls(1, milliseconds(5000)));
    server_.Stop();
    // Read to the end, so that this side closes with a FIN, not a reset.
    bool closed = false;
    peer.Receive(milliseconds(5000), &closed);
    ASSERT_TRUE(closed);
  }
  EXPECT_FALSE(RawConnection(port).connected());
  ASSERT_TRUE(server_.Start(port));
  EXPECT_EQ(server_.port(), port);
  RawConnection again(port);
  ASSERT_TRUE(again.connected());
  again.Send(CallRecord(2, 0, {}));
  EXPECT_TRUE(server_.WaitForCalls(2, milliseconds(5000)));
  // A second server cannot take the port while this one listens.
  qxtest::RpcServer other;
  EXPECT_FALSE(other.Start(port));
}

}  // namespace
