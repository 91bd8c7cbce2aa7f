// Client creation by host, program, version and transport name, through an
// rpcbind that the fixture runs as its child.
//
// rpcbind listens on every address of its network namespace, so the fixture
// first moves this test program into a private network namespace whose only
// interface is loopback; rpcbind, the test server and the clients all live
// there. Without the rights for that (or without rpcbind) the tests skip.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qxrpc/qxrpc.h"
#include "qxtest/rpc_server.h"

namespace {

constexpr const char *kRpcbind = "/sbin/rpcbind";
constexpr uint32_t kVersion = 12;

bool_t XdrVoid(XDR *, void *) { return TRUE; }
const xdrproc_t kVoid = reinterpret_cast<xdrproc_t>(XdrVoid);
const timeval kTwoSeconds = {2, 0};

// Fills the fields in network byte order. Port 0 lets bind pick a free port, which the datagram
// test then reads back with getsockname.
sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A new network namespace starts with lo down. This reads the interface flags first and ORs in
// IFF_UP, so the other flags stay as they were. The write is attempted only if the read succeeded.
bool LoopbackUp() {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool ok = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  ok = ok && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return ok;
}

bool PortAnswers(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(port);
  bool ok = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Registers program/version on transport `netid` at 127.0.0.1:port.
bool Register(uint32_t program, const char *netid, uint16_t port) {
  struct netconfig *nconf = getnetconfigent(netid);
  if (nconf == nullptr) return false;
  sockaddr_in address = Loopback(port);
  struct netbuf buffer = {sizeof address, sizeof address, &address};
  // rpcb_set asks the rpcbind in this namespace to map program/version on this transport to the
  // address. It returns nonzero on success.
  bool ok = rpcb_set(program, kVersion, nconf, &buffer) != 0;
  freenetconfigent(nconf);
  return ok;
}

// TearDown calls this for both mappings whether or not the test made them, so the result of
// rpcb_unset is not checked.
void Unregister(uint32_t program, const char *netid) {
  struct netconfig *nconf = getnetconfigent(netid);
  if (nconf == nullptr) return;
  rpcb_unset(program, kVersion, nconf);
  freenetconfigent(nconf);
}

class RpcbindTest : public ::testing::Test {
 protected:
  // Runs once for the whole suite. Each failed step records skipReason_ and returns, and SetUp
  // then skips every test. The steps must run in this order.
  static void SetUpTestSuite() {
    if (access(kRpcbind, X_OK) != 0) {
      skipReason_ = std::string(kRpcbind) + " is not installed";
      return;
    }
    // This must come before the test server and clients start, so that they share the namespace
    // with rpcbind.
    if (unshare(CLONE_NEWNET) != 0) {
      skipReason_ = std::string("cannot make a private network namespace for rpcbind: ") +
                    std::strerror(errno);
      return;
    }
    if (!LoopbackUp()) {
      skipReason_ = "cannot bring up loopback in the private network namespace";
      return;
    }
    // Fork only after the namespace and loopback are ready, so that rpcbind starts inside the
    // private namespace. The child sends stdout and stderr to /dev/null, and -f keeps rpcbind in
    // the foreground, so this pid stays the process to signal and reap. If exec fails, _exit(127)
    // ends the child at once and never returns into the test program.
    pid_t child = fork();
    if (child == 0) {
      int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, 1);
      dup2(devnull, 2);
      execl(kRpcbind, "rpcbind", "-f", static_cast<char *>(nullptr));
      _exit(127);
    }
    if (child < 0) {
      skipReason_ = "cannot start rpcbind";
      return;
    }
    rpcbind_ = child;
    // Polls rpcbind's well-known port every 20 ms until it accepts, for at most 5 s.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!PortAnswers(111)) {
      int status = 0;
      // WNOHANG reaps a child that has already exited. rpcbind_ is then cleared so that
      // TearDownTestSuite does not signal a reaped pid. On the deadline path, rpcbind_ stays set,
      // so TearDownTestSuite still kills it.
      if (waitpid(child, &status, WNOHANG) == child) {
        rpcbind_ = -1;
        skipReason_ = "rpcbind ended at start (another rpcbind running?)";
        return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        skipReason_ = "rpcbind did not start listening within 5 seconds";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // SIGTERM followed by a blocking waitpid, so no zombie outlives the suite.
  static void TearDownTestSuite() {
    if (rpcbind_ > 0) {
      kill(rpcbind_, SIGTERM);
      waitpid(rpcbind_, nullptr, 0);
      rpcbind_ = -1;
    }
  }

  void SetUp() override {
    // GTEST_SKIP leaves SetUp but TearDown still runs, hence the matching check in TearDown.
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_GT(rpcbind_, 0);
    ASSERT_TRUE(server_.Start());
    instance_ = CreateRpcInstance(nullptr, 64, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    SelectRpcInstance(instance_);
    // The instance is selected before registering. Every test starts with 390600 mapped to this
    // server on TCP.
    ASSERT_TRUE(Register(390600, "tcp", server_.port()));
  }

  void TearDown() override {
    if (!skipReason_.empty()) return;
    Unregister(390600, "tcp");
    Unregister(390635, "udp");
    server_.Stop();
    DestroyRpcInstance(instance_);
  }

  // Static, so the suite-wide setup is shared by every test.
  static inline std::string skipReason_;
  static inline pid_t rpcbind_ = -1;
  qxtest::RpcServer server_;
  QXRpcInstance *instance_ = nullptr;
};

TEST_F(RpcbindTest, TcpClientByHostName) {
  CLIENT *client = qxrpc_clnt_create(instance_, "127.0.0.1", 390600, kVersion, "tcp");
  ASSERT_NE(client, nullptr) << qxrpc_clnt_spcreateerror(instance_, "");
  EXPECT_EQ(CLNT_CALL(client, 0, kVoid, nullptr, kVoid, nullptr, kTwoSeconds), RPC_SUCCESS);
  CLNT_DESTROY(client);
  std::vector<qxtest::RpcCall> calls = server_.Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].program, 390600u);
  EXPECT_EQ(calls[0].version, kVersion);
}

TEST_F(RpcbindTest, UdpClientByHostName) {
  // A datagram responder that answers every call with an empty success.
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
  ASSERT_TRUE(Register(390635, "udp", ntohs(address.sin_port)));
  std::atomic<int> answered{0};
  std::thread responder([&] {
    uint8_t call[2048];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    ssize_t got = recvfrom(fd, call, sizeof call, 0, reinterpret_cast<sockaddr *>(&from), &fromLength);
    // A call has at least six header words (xid, message type, RPC version, program, version,
    // procedure), which is 24 bytes.
    if (got < 24) return;
    std::vector<uint8_t> reply(call, call + 4);  // the call's xid
    // The reply words are REPLY, MSG_ACCEPTED, a null verifier (flavor 0, length 0) and SUCCESS.
    // They follow the xid the call used, so the client can match the reply.
    for (uint32_t word : {1u, 0u, 0u, 0u, 0u}) qxtest::PutUint32(reply, word);
    sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLength);
    ++answered;
  });
  CLIENT *client = qxrpc_clnt_create(instance_, "127.0.0.1", 390635, kVersion, "udp");
  EXPECT_NE(client, nullptr) << qxrpc_clnt_spcreateerror(instance_, "");
  if (client != nullptr) {
    EXPECT_EQ(CLNT_CALL(client, 0, kVoid, nullptr, kVoid, nullptr, kTwoSeconds), RPC_SUCCESS);
    CLNT_DESTROY(client);
  }
  // If no call ever arrived, shutdown wakes the blocked recvfrom. It returns 0 and the responder
  // exits, so join cannot hang.
  shutdown(fd, SHUT_RDWR);
  responder.join();
  close(fd);
  EXPECT_EQ(answered, 1);
}

TEST_F(RpcbindTest, LookupFailuresAreCreationErrors) {
  struct Case {
    const char *host;
    uint32_t program;
    const char *transport;
    enum clnt_stat status;
    const char *text;
  };
  const Case cases[] = {
      // Registered on TCP only.
      {"127.0.0.1", 390600, "udp", RPC_PROGNOTREGISTERED, ": RPC: Program not registered"},
      {"127.0.0.1", 390620, "tcp", RPC_PROGNOTREGISTERED, ": RPC: Program not registered"},
      // A host that cannot be reached (no route in this namespace).
      {"192.0.2.1", 390600, "tcp", RPC_PMAPFAILURE,
       ": RPC: Port mapper failure - Remote system error"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + std::to_string(c.program) + " " + c.transport);
    EXPECT_EQ(qxrpc_clnt_create(instance_, c.host, c.program, kVersion, c.transport), nullptr);
    EXPECT_EQ(qxrpc_rpc_createerr(instance_)->cf_stat, c.status);
    // EXPECT_STREQ compares the whole text, so the error detail after the dash must match exactly.
    EXPECT_STREQ(qxrpc_clnt_spcreateerror(instance_, ""), c.text);
  }
}

}  // namespace
