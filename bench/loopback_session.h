// A loopback test server in the benchmark's process and a session of the
// API library on it, for the benchmarks that time calls over TCP on
// 127.0.0.1.
#ifndef QX_BENCH_LOOPBACK_SESSION_H
#define QX_BENCH_LOOPBACK_SESSION_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>

#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qxtest/rpc_server.h"

// A loopback server with the given stores installed, started on a free port.
template <typename... Stores>
struct LoopbackServer {
  LoopbackServer() {
    std::apply([this](Stores &...each) { (each.Install(rpc), ...); }, stores);
    if (!rpc.Start()) std::abort();
  }
  ~LoopbackServer() { rpc.Stop(); }
  template <typename Store>
  Store &Get() { return std::get<Store>(stores); }
  std::tuple<Stores...> stores;
  qxtest::RpcServer rpc;
};

class LoopbackSession {
 public:
  explicit LoopbackSession(int port) {
    setenv("QXTCPPORT", std::to_string(port).c_str(), 1);
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
    open_ = QXInitialization(&control_, &status_) < 2;
    if (!open_)
      std::fprintf(stderr, "session: %d\n",
                   status_.numItems > 0 ? status_.statusList[0].messageNum : 0);
  }
  ~LoopbackSession() {
    QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
  }
  LoopbackSession(const LoopbackSession &) = delete;
  LoopbackSession &operator=(const LoopbackSession &) = delete;
  bool open() const { return open_; }
  QXControlStruct *control() { return &control_; }
  QXStatusList *status() { return &status_; }

 private:
  QXControlStruct control_;
  QXStatusList status_{};
  bool open_ = false;
};

#endif
