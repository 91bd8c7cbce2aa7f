// The call driver's client on an explicit TCP port: every way it fails
// leaves its cause in the runtime instance's creation error, which message
// 90 shows ("RPC: Success" when a failure left it unset).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "loopback_port.h"
#include "session/connection_state.h"

namespace {

// The instance's allocator: it fails while `gNoMemory` is set, so that the
// instance itself can be made first.
std::atomic<bool> gNoMemory{false};
void *Allocate(size_t size) { return gNoMemory ? nullptr : std::malloc(size); }

TEST(TcpClient, EveryFailureLeavesItsCause) {
  struct Case {
    const char *host;
    bool noMemory;
    enum clnt_stat status;
    const char *text;
  };
  const Case cases[] = {
      {"no-such-host.invalid", false, RPC_UNKNOWNHOST, ": RPC: Unknown host"},
      {"127.0.0.1", true, RPC_SYSTEMERROR, ": RPC: Remote system error - Cannot allocate memory"},
      {"127.0.0.1", false, RPC_SYSTEMERROR, ": RPC: Remote system error - Connection refused"},
  };
  const int port = qxtest::ClosedLoopbackPort();
  ASSERT_NE(port, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    QXRpcInstance *instance =
        CreateRpcInstance(nullptr, 64, Allocate, std::free, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(instance, nullptr);
    gNoMemory = c.noMemory;
    EXPECT_EQ(qxapi::CreateTcpClient(instance, c.host, 390620, 12, port), nullptr);
    gNoMemory = false;
    EXPECT_EQ(qxrpc_rpc_createerr(instance)->cf_stat, c.status);
    EXPECT_EQ(std::string(qxrpc_clnt_spcreateerror(instance, "")), c.text);
    DestroyRpcInstance(instance);
  }
}

}  // namespace
