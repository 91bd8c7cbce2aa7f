// Per-thread runtime instances: selection, destruction, their allocation
// routines, and creation errors kept apart per thread.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "loopback_port.h"
#include "qxrpc/qxrpc.h"

namespace {

QXRpcInstance *NewInstance(QXRpcAllocFn alloc = nullptr, QXRpcReleaseFn release = nullptr) {
  return CreateRpcInstance(CurrentRpcInstance(), 64, alloc, release, 0, 0, 0, 0, 0, 0, 0, 0);
}

TEST(RpcInstance, SelectCurrentAndDestroy) {
  QXRpcInstance *first = NewInstance();
  QXRpcInstance *second = NewInstance();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(CurrentRpcInstance(), nullptr) << "creating does not select";

  SelectRpcInstance(first);
  EXPECT_EQ(CurrentRpcInstance(), first);
  SelectRpcInstance(second);
  EXPECT_EQ(CurrentRpcInstance(), second);
  SelectRpcInstance(nullptr);
  EXPECT_EQ(CurrentRpcInstance(), nullptr);

  SelectRpcInstance(first);
  DestroyRpcInstance(first);
  EXPECT_EQ(CurrentRpcInstance(), nullptr) << "a destroyed instance stops being current";
  DestroyRpcInstance(first);  // no longer live: ignored
  DestroyRpcInstance(nullptr);
  SelectRpcInstance(first);   // not live: selects nothing
  EXPECT_EQ(CurrentRpcInstance(), nullptr);
  DestroyRpcInstance(second);

  // An allocation routine without its release routine (or the reverse).
  EXPECT_EQ(NewInstance(malloc, nullptr), nullptr);
  EXPECT_EQ(NewInstance(nullptr, free), nullptr);
}

// Allocation routines that hand out one static block when it is free, so a
// new instance reuses the address of a destroyed one.
std::atomic<int> gReserved{0};
std::atomic<int> gReleased{0};
alignas(std::max_align_t) unsigned char gBlock[256];
bool gBlockInUse = false;

void *CountingAlloc(size_t size) {
  ++gReserved;
  if (!gBlockInUse && size <= sizeof gBlock) {
    gBlockInUse = true;
    return gBlock;
  }
  return malloc(size);
}

void CountingRelease(void *block) {
  ++gReleased;
  if (block == gBlock) {
    gBlockInUse = false;
  } else {
    free(block);
  }
}

TEST(RpcInstance, OwnBlocksComeFromTheInstanceRoutines) {
  gReserved = gReleased = 0;
  QXRpcInstance *instance = NewInstance(CountingAlloc, CountingRelease);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(gReserved, 1);
  auto *bind = static_cast<struct t_bind *>(qxrpc_t_alloc(instance, -1, QXRPC_T_BIND, QXRPC_T_ADDR));
  ASSERT_NE(bind, nullptr);
  EXPECT_EQ(gReserved, 3);
  EXPECT_EQ(bind->addr.len, 0u);
  EXPECT_NE(bind->addr.buf, nullptr);
  EXPECT_EQ(qxrpc_t_free(instance, bind, QXRPC_T_BIND), 0);
  DestroyRpcInstance(instance);
  EXPECT_EQ(gReleased, 3);
}

TEST(RpcInstance, OtherThreadsNeverSeeADestroyedInstance) {
  QXRpcInstance *instance = NewInstance(CountingAlloc, CountingRelease);
  ASSERT_NE(instance, nullptr);
  ASSERT_EQ(static_cast<void *>(instance), static_cast<void *>(gBlock));

  std::mutex lock;
  std::condition_variable step;
  int stage = 0;
  QXRpcInstance *seenBefore = nullptr;
  QXRpcInstance *seenAfter = reinterpret_cast<QXRpcInstance *>(1);
  std::thread worker([&] {
    SelectRpcInstance(instance);
    seenBefore = CurrentRpcInstance();
    std::unique_lock<std::mutex> hold(lock);
    stage = 1;
    step.notify_all();
    step.wait(hold, [&] { return stage == 2; });
    seenAfter = CurrentRpcInstance();
  });
  QXRpcInstance *replacement = nullptr;
  {
    std::unique_lock<std::mutex> hold(lock);
    step.wait(hold, [&] { return stage == 1; });
    // Destroyed here, and a new instance takes the very same address.
    DestroyRpcInstance(instance);
    replacement = NewInstance(CountingAlloc, CountingRelease);
    stage = 2;
    step.notify_all();
  }
  worker.join();
  EXPECT_EQ(seenBefore, instance);
  EXPECT_EQ(static_cast<void *>(replacement), static_cast<void *>(gBlock));
  EXPECT_EQ(seenAfter, nullptr);
  DestroyRpcInstance(replacement);
}

// A client on a loopback port that nobody listens on.
CLIENT *ConnectRefused(QXRpcInstance *instance) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(qxtest::ClosedLoopbackPort());
  struct netconfig *tcp = qxrpc_getnetconfigent(instance, "tcp");
  struct netbuf buffer = {sizeof address, sizeof address, &address};
  CLIENT *client = qxrpc_clnt_tli_create(instance, -1, tcp, &buffer, 390600, 12, 0, 0);
  qxrpc_freenetconfigent(instance, tcp);
  return client;
}

TEST(RpcInstance, CreationErrorsStayWithTheirThread) {
  // Each thread makes a creation fail in its own way on its own instance,
  // waits until every thread has done so, then finds its own error.
  constexpr int kThreads = 9;
  std::mutex lock;
  std::condition_variable allFailed;
  int failed = 0;
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      bool withInstance = i % 2 == 0;  // odd threads use the per-thread record
      QXRpcInstance *mine = withInstance ? NewInstance() : nullptr;
      SelectRpcInstance(mine);
      // Three kinds of failure: refused before libtirpc is asked, and a
      // refused connection that libtirpc reports.
      const int kind = i % 3;
      if (kind == 2) {
        EXPECT_EQ(ConnectRefused(CurrentRpcInstance()), nullptr);
      } else {
        EXPECT_EQ(qxrpc_clnt_create(CurrentRpcInstance(), kind == 0 ? "" : "127.0.0.1", 390600,
                                    12, kind == 0 ? "tcp" : "ipx"),
                  nullptr);
      }
      {
        std::unique_lock<std::mutex> hold(lock);
        ++failed;
        allFailed.notify_all();
        allFailed.wait(hold, [&] { return failed == kThreads; });
      }
      const enum clnt_stat expected[] = {RPC_UNKNOWNHOST, RPC_UNKNOWNPROTO, RPC_SYSTEMERROR};
      const char *texts[] = {": RPC: Unknown host", ": RPC: Unknown protocol",
                             ": RPC: Remote system error - Connection refused"};
      if (qxrpc_rpc_createerr(CurrentRpcInstance())->cf_stat != expected[kind]) ++mismatches;
      if (std::string(qxrpc_clnt_spcreateerror(CurrentRpcInstance(), "")) != texts[kind])
        ++mismatches;
      if (CurrentRpcInstance() != mine) ++mismatches;
      DestroyRpcInstance(mine);
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
