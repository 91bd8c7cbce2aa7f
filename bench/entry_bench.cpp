// Entries of 100 integer fields created and read back through the API
// library against the loopback server's entry store (in this process, over
// TCP on 127.0.0.1), next to the bare round trip of the call driver: a
// QXGetServerInfo of one option against the same server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx/api/entry.h"
#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"

namespace {

constexpr uint32_t kFields = 100;
constexpr int64_t kEntriesKept = 1024;  // the store is emptied after this many

struct Server {
  Server() {
    store.Install(rpc);
    if (!rpc.Start()) std::abort();
  }
  ~Server() { rpc.Stop(); }
  // Forgets every entry; ids keep counting.
  void Empty() {
    std::lock_guard<std::mutex> hold(store.lock);
    store.entries.clear();
    store.attachments.clear();
  }
  qxtest::EntryStore store;
  qxtest::RpcServer rpc;
};

Server &TheServer() {
  static Server server;
  return server;
}

// A session on the loopback server for one benchmark.
class Session {
 public:
  Session() {
    setenv("QXTCPPORT", std::to_string(TheServer().rpc.port()).c_str(), 1);
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
    open_ = QXInitialization(&control_, &status_) < 2;
  }
  ~Session() {
    QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
  }
  bool open() const { return open_; }
  QXControlStruct *control() { return &control_; }
  QXStatusList *status() { return &status_; }

 private:
  QXControlStruct control_;
  QXStatusList status_{};
  bool open_ = false;
};

std::vector<QXFieldValueStruct> HundredFields() {
  std::vector<QXFieldValueStruct> items(kFields);
  for (uint32_t i = 0; i < kFields; ++i) {
    items[i].fieldId = 536870913 + i;
    items[i].value.dataType = QX_DATA_TYPE_INTEGER;
    items[i].value.value.integerValue = static_cast<int32_t>(i * 37);
  }
  return items;
}

// range(0): 1 reads each created entry back, 0 only creates.
void BM_EntryOf100Fields(benchmark::State &state) {
  const bool readBack = state.range(0) != 0;
  Session session;
  if (!session.open()) return state.SkipWithError("no session");
  std::vector<QXFieldValueStruct> items = HundredFields();
  QXFieldValueList values{kFields, items.data()};
  int64_t kept = 0;
  for (auto _ : state) {
    QXEntryId id;
    if (QXCreateEntry(session.control(), "Bench", &values, id, session.status()) != 0)
      return state.SkipWithError("create failed");
    if (readBack) {
      QXEntryIdList ids{1, &id};
      QXFieldValueList got{};
      int32_t result = QXGetEntry(session.control(), "Bench", &ids, nullptr, &got, session.status());
      bool whole = got.count == kFields;
      FreeQXFieldValueList(&got, 0);
      if (result != 0 || !whole) return state.SkipWithError("read back failed");
    }
    if (++kept == kEntriesKept) {
      state.PauseTiming();
      TheServer().Empty();
      kept = 0;
      state.ResumeTiming();
    }
  }
  TheServer().Empty();
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(readBack ? "entries created and read back" : "entries created");
}
BENCHMARK(BM_EntryOf100Fields)->Arg(0)->Arg(1)->UseRealTime();

// The call driver's bare round trip: the engine, bind, one call and its
// hand-over with the smallest request and reply.
void BM_CallDriverRoundTrip(benchmark::State &state) {
  Session session;
  if (!session.open()) return state.SkipWithError("no session");
  uint32_t option = 4;
  QXServerInfoRequestList request{1, &option};
  for (auto _ : state) {
    QXServerInfoList values{};
    int32_t result = QXGetServerInfo(session.control(), &request, &values, session.status());
    FreeQXServerInfoList(&values, 0);
    if (result != 0) return state.SkipWithError("call failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CallDriverRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
