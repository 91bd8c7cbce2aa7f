// The cost of an older server: QXGetEntry of 20 fields, QXGetListEntry of
// 100 entries (also with a qualifier of 10 nodes) and the bare round trip
// of the call driver against the loopback server at protocols 12, 10, 8
// and 7 (range(0)), in one run. The ratios time(N) / time(12) of each
// benchmark are the cost of the version steps and of the older layouts
// (the server rewrites them too); the run prints them after the table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "iteration_runs.h"
#include "loopback_session.h"
#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"

namespace {

constexpr uint32_t kFields = 20;
constexpr uint32_t kEntries = 100;

// One server per protocol, each with 100 entries of 20 integer fields.
struct Server {
  explicit Server(uint32_t version) {
    store.Install(rpc);
    rpc.SetVersions(version, version);
    if (!rpc.Start()) std::abort();
    std::lock_guard<std::mutex> hold(store.lock);
    for (uint32_t e = 1; e <= kEntries; ++e) {
      char id[16];
      std::snprintf(id, sizeof id, "%015u", e);
      auto &fields = store.entries[qxtest::EntryStore::Key("Bench", id)];
      for (uint32_t f = 0; f < kFields; ++f) fields[536870913 + f] = static_cast<int32_t>(e * f);
    }
    store.created = kEntries;
  }
  ~Server() { rpc.Stop(); }
  qxtest::EntryStore store;
  qxtest::RpcServer rpc;
};

Server &TheServer(uint32_t version) {
  static Server newest(12);
  static Server older(10);
  static Server before9(8);
  static Server oldest(7);
  return version == 12 ? newest : version == 10 ? older : version == 8 ? before9 : oldest;
}

// A session on the loopback server for one benchmark, its protocol settled
// before the timing starts: the first call of a session finds the server's
// protocol (a connection for each protocol tried, down to the server's), a
// cost an older server adds once per session, not per call.
class Session : public LoopbackSession {
 public:
  explicit Session(uint32_t version) : LoopbackSession(TheServer(version).rpc.port()) {
    if (!open()) return;
    uint32_t option = 4;
    QXServerInfoRequestList request{1, &option};
    QXServerInfoList values{};
    settled_ = QXGetServerInfo(control(), &request, &values, status()) == 0;
    FreeQXServerInfoList(&values, 0);
  }
  bool ready() const { return settled_; }

 private:
  bool settled_ = false;
};

void BM_GetEntryOf20Fields(benchmark::State &state) {
  Session session(static_cast<uint32_t>(state.range(0)));
  if (!session.ready()) return state.SkipWithError("no session");
  QXEntryId id = "000000000000007";
  QXEntryIdList ids{1, &id};
  for (auto _ : state) {
    QXFieldValueList got{};
    int32_t result = QXGetEntry(session.control(), "Bench", &ids, nullptr, &got, session.status());
    bool whole = got.count == kFields;
    FreeQXFieldValueList(&got, 0);
    if (result != 0 || !whole) return state.SkipWithError("read failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetEntryOf20Fields)->Arg(12)->Arg(10)->Arg(8)->Arg(7)->UseRealTime();

void BM_GetListEntryOf100(benchmark::State &state) {
  Session session(static_cast<uint32_t>(state.range(0)));
  if (!session.ready()) return state.SkipWithError("no session");
  for (auto _ : state) {
    QXEntryListList list{};
    uint32_t matches = 0;
    int32_t result = QXGetListEntry(session.control(), "Bench", nullptr, nullptr, nullptr, 0, 0, 0,
                                    &list, &matches, session.status());
    bool whole = list.count == kEntries;
    FreeQXEntryListList(&list, 0);
    if (result != 0 || !whole) return state.SkipWithError("list failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetListEntryOf100)->Arg(12)->Arg(10)->Arg(8)->Arg(7)->UseRealTime();

// A qualifier of 10 nodes that every entry meets: five comparisons of
// fields with integers, joined by three ANDs and an OR, one negated.
struct TenNodes {
  TenNodes() {
    for (uint32_t i = 0; i < 5; ++i) {
      relations[i].operation = i == 4 ? 4 : 3;  // field < -1 (negated), else field >= 0
      relations[i].operandLeft.tag = 1;
      relations[i].operandLeft.u.fieldId = 536870913 + i;
      relations[i].operandRight.tag = 2;
      relations[i].operandRight.u.value.dataType = static_cast<QXDataType>(QX_DATA_TYPE_INTEGER);
      relations[i].operandRight.u.value.value.integerValue = i == 4 ? -1 : 0;
      leaves[i].operation = 4;
      leaves[i].u.relationalOperation = &relations[i];
    }
    negated.operation = 3;
    negated.u.notQualifier = &leaves[4];
    joins[0] = Join(1, &leaves[0], &leaves[1]);
    joins[1] = Join(2, &leaves[2], &negated);
    joins[2] = Join(1, &joins[0], &joins[1]);
    root = Join(1, &joins[2], &leaves[3]);
  }
  static QXQualifierStruct Join(uint32_t operation, QXQualifierStruct *left,
                                QXQualifierStruct *right) {
    QXQualifierStruct q{};
    q.operation = operation;
    q.u.andor.left = left;
    q.u.andor.right = right;
    return q;
  }
  QXRelOpStruct relations[5]{};
  QXQualifierStruct leaves[5]{}, negated{}, joins[3]{}, root{};
};

void BM_GetListEntryOf100With10NodeQualifier(benchmark::State &state) {
  Session session(static_cast<uint32_t>(state.range(0)));
  if (!session.ready()) return state.SkipWithError("no session");
  TenNodes qualifier;
  for (auto _ : state) {
    QXEntryListList list{};
    uint32_t matches = 0;
    int32_t result = QXGetListEntry(session.control(), "Bench", &qualifier.root, nullptr, nullptr,
                                    0, 0, 0, &list, &matches, session.status());
    bool whole = list.count == kEntries;
    FreeQXEntryListList(&list, 0);
    if (result != 0 || !whole) return state.SkipWithError("list failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetListEntryOf100With10NodeQualifier)->Arg(12)->Arg(7)->UseRealTime();

void BM_CallDriverRoundTrip(benchmark::State &state) {
  Session session(static_cast<uint32_t>(state.range(0)));
  if (!session.ready()) return state.SkipWithError("no session");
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
BENCHMARK(BM_CallDriverRoundTrip)->Arg(12)->Arg(10)->Arg(8)->Arg(7)->UseRealTime();

// The console table, and each run's real time per iteration by benchmark
// and protocol.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    ForEachIterationRun(runs, [this](const std::string &name, long version, const Run &run) {
      times_[name][static_cast<int>(version)] = run.GetAdjustedRealTime();
    });
  }
  void PrintRatios() const {
    for (const auto &[name, byVersion] : times_) {
      auto newest = byVersion.find(12);
      if (newest == byVersion.end() || newest->second <= 0) continue;
      for (int version : {10, 8, 7}) {
        auto older = byVersion.find(version);
        if (older == byVersion.end()) continue;
        std::printf("%s time(%d)/time(12) = %.3f\n", name.c_str(), version,
                    older->second / newest->second);
      }
    }
  }

 private:
  std::map<std::string, std::map<int, double>> times_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
