// Session start (QXInitialization, a first call, QXTermination) against the
// loopback server with a machine hive of 1,000 to 100,000 values in one key
// (about 72 bytes of file per value, like a hive grown by an inventory
// tool). A session start opens keys and reads values many times (code page,
// catalog, server list, client identity).
//
// BM_SessionStartFirstRead starts its session on a hive file that the
// process has not read yet, as after a change of the file or in a new
// process: two registry folders with the same settled hive take turns. The
// store parses the hive once in it. BM_SessionStartSameHive starts it on the hive read before, whose parse is
// kept: the same cost at every size.
//
// BM_HiveFirstRead is the store's part alone: one value read from a hive
// file not read yet (the folders taking turns), its time per value
// ("per_value") flat when the parse is linear.
//
// The run ends with a line per size: the session starts, the cost of the
// values in a session start, (first read - same hive) / values in the CPU
// time of the calling thread (where the hive is parsed; on a loaded machine
// the wall time varies by more than the parse of 1,000 values), and the
// store's first read per value; then the largest cost per value over the
// smallest of each, which stays within 2 when the parse is linear and
// happens once. Each time is the least of its runs: run with
// --benchmark_repetitions=5.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "iteration_runs.h"
#include "loopback_session.h"
#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qxtest/entry_store.h"
#include "qxwin/qxwin.h"

namespace {

namespace fs = std::filesystem;

fs::path NewFolder() {
  std::string pattern = (fs::temp_directory_path() / "qxregbench.XXXXXX").string();
  if (!mkdtemp(&pattern[0])) std::abort();
  return pattern;
}

// The two registry folders of the run.
const fs::path &Folder(int which) {
  static const fs::path folders[2] = {NewFolder(), NewFolder()};
  return folders[which];
}

int g_folder = 0;  // the one in use

void UseFolder(int which) {
  g_folder = which;
  setenv("QXREGISTRYDIR", Folder(which).c_str(), 1);
}

// The folder that was not read last: its hive is not the one kept.
void UseOtherFolder() { UseFolder(1 - g_folder); }

// HKLM.reg with the server key and `values` values in one key of their own.
void WriteHive(const fs::path &file, int64_t values) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Mirovex\\QXServer]\n\"ServerList\"=\"127.0.0.1\"\n"
      << "\n[HKEY_LOCAL_MACHINE\\Software\\Mirovex\\Inventory]\n";
  char line[128];
  for (int64_t i = 0; i < values; ++i) {
    std::snprintf(line, sizeof line, "\"Item-%07lld\"=\"component %07lld, version 7.0.%04lld, installed\"\n",
                  static_cast<long long>(i), static_cast<long long>(i), static_cast<long long>(i % 10000));
    out << line;
  }
}

qxtest::RpcServer &Server() {
  static qxtest::EntryStore store;
  static qxtest::RpcServer *rpc = [] {
    auto *server = new qxtest::RpcServer();
    store.Install(*server);
    if (!server->Start()) std::abort();
    return server;
  }();
  return *rpc;
}

bool StartSession() {
  LoopbackSession session(Server().port());
  if (!session.open()) return false;
  uint32_t option = 4;
  QXServerInfoRequestList request{1, &option};
  QXServerInfoList values{};
  bool ok = QXGetServerInfo(session.control(), &request, &values, session.status()) == 0;
  FreeQXServerInfoList(&values, 0);
  return ok;
}

// Both folders get the hive of state.range(0) values, with the client
// identity that a first session stores, once per size; then their files'
// times fall behind the clock's tick, as they have by the time a program
// starts.
void PrepareHives(benchmark::State &state) {
  static int64_t written = -1;
  if (written == state.range(0)) return;
  written = state.range(0);
  WriteHive(Folder(0) / "HKLM.reg", state.range(0));
  UseFolder(0);
  if (!StartSession()) state.SkipWithError("session start failed");
  fs::copy_file(Folder(0) / "HKLM.reg", Folder(1) / "HKLM.reg", fs::copy_options::overwrite_existing);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

void BM_SessionStartFirstRead(benchmark::State &state) {
  PrepareHives(state);
  for (auto _ : state) {
    UseOtherFolder();  // a setenv: nothing beside a session start
    if (!StartSession()) state.SkipWithError("session start failed");
  }
}
BENCHMARK(BM_SessionStartFirstRead)
    ->Arg(1000)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SessionStartSameHive(benchmark::State &state) {
  PrepareHives(state);
  for (auto _ : state) {
    if (!StartSession()) state.SkipWithError("session start failed");
  }
}
BENCHMARK(BM_SessionStartSameHive)
    ->Arg(1000)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HiveFirstRead(benchmark::State &state) {
  PrepareHives(state);
  char name[32];
  std::snprintf(name, sizeof name, "Item-%07lld", static_cast<long long>(state.range(0) / 2));
  for (auto _ : state) {
    UseOtherFolder();
    HKEY key = nullptr;
    char data[128];
    DWORD size = sizeof data;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mirovex\\Inventory", 0, KEY_READ, &key) != ERROR_SUCCESS ||
        RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(data), &size) != ERROR_SUCCESS)
      state.SkipWithError("no value");
    RegCloseKey(key);
  }
  state.counters["per_value"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_HiveFirstRead)->Arg(1000)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Ends the run with the cost of the values.
class ValueCostReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    ForEachIterationRun(runs, [this](const std::string &name, long values, const Run &run) {
      auto &times = name == "BM_SessionStartFirstRead" ? first_ : name == "BM_SessionStartSameHive" ? same_ : store_;
      // The benchmarks report milliseconds.
      Times now{run.GetAdjustedRealTime() / 1e3, run.GetAdjustedCPUTime() / 1e3};
      auto [at, added] = times.emplace(values, now);
      if (!added) {
        at->second.wall = std::min(at->second.wall, now.wall);
        at->second.cpu = std::min(at->second.cpu, now.cpu);
      }
    });
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    Spread session, store;
    for (const auto &[values, first] : first_) {
      auto same = same_.find(values);
      auto read = store_.find(values);
      if (same == same_.end() || read == store_.end() || values <= 0) continue;
      double in_session = (first.cpu - same->second.cpu) / static_cast<double>(values);
      double in_store = read->second.cpu / static_cast<double>(values);
      std::printf("%7ld values: session start first read %8.2f ms (CPU %8.2f), same hive %6.2f ms (CPU %6.2f); "
                  "per value: in the session start %6.3f us, in the store's first read %6.3f us\n",
                  values, first.wall * 1e3, first.cpu * 1e3, same->second.wall * 1e3, same->second.cpu * 1e3,
                  in_session * 1e6, in_store * 1e6);
      session.Add(in_session);
      store.Add(in_store);
    }
    std::printf("largest cost per value / smallest: in the session start %.2f, in the store's first read %.2f\n",
                session.Ratio(), store.Ratio());
  }

 private:
  struct Times {
    double wall, cpu;
  };
  struct Spread {
    double least = 0, most = 0;
    void Add(double v) {
      if (least == 0 || v < least) least = v;
      most = std::max(most, v);
    }
    double Ratio() const { return least > 0 ? most / least : 0; }
  };
  std::map<long, Times> first_, same_, store_;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ValueCostReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::error_code ec;
  for (int which : {0, 1}) fs::remove_all(Folder(which), ec);
  return 0;
}
