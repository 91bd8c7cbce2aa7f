// The cost of call recording: QXGetEntry of one entry of 100 integer fields
// against the loopback server's entry store (in this process, over TCP on
// 127.0.0.1), with recording off, with unbuffered logs (flags 1: one write
// per line) and with buffered logs (flags 0x41).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qx/api/entry.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"

namespace {

// The entry's field count. Field ids run upward from 536870913 with value i * 37, so the third
// field, 536870915, holds 74.
constexpr uint32_t kFields = 100;

struct Server {
  // The store is installed on the server before Start. A failed start or temporary directory
  // aborts, because no run can go on without them. mkdtemp rewrites the XXXXXX in place, so
  // pattern then holds the directory name.
  Server() {
    store.Install(rpc);
    if (!rpc.Start()) std::abort();
    char pattern[] = "/tmp/qxrecordingbenchXXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    dir = pattern;
  }
  ~Server() {
    rpc.Stop();
    // Only the two log files the benchmark names are removed, since rmdir removes only an empty
    // directory.
    for (const char *name : {"/cmd.log", "/res.log"}) unlink((dir + name).c_str());
    rmdir(dir.c_str());
  }
  qxtest::EntryStore store;
  qxtest::RpcServer rpc;
  std::string dir;
};

// A function-local static, built on the first run and shared by the three arguments. Its
// destructor stops the server at exit.
Server &TheServer() {
  static Server server;
  return server;
}

// range(0): the recording flags (0: recording off).
void BM_GetEntryRecorded(benchmark::State &state) {
  Server &server = TheServer();
  // Both variables are set before QXInitializationWithLogs, so that the session reads this run's
  // port and recording flags.
  setenv("QXTCPPORT", std::to_string(server.rpc.port()).c_str(), 1);
  setenv("QXAPILOGGING", std::to_string(state.range(0)).c_str(), 1);
  QXControlStruct control;
  std::memset(&control, 0, sizeof control);
  std::strcpy(control.user, "Demo");
  std::strcpy(control.server, "127.0.0.1");
  std::strcpy(control.charset, "UTF-8");
  QXStatusList status{};
  std::string commandLog = server.dir + "/cmd.log", resultLog = server.dir + "/res.log";
  // Results of 2 or more count as failure.
  if (QXInitializationWithLogs(&control, commandLog.c_str(), resultLog.c_str(), 0, &status) >= 2) {
    state.SkipWithError("no session");
    return;
  }
  std::vector<QXFieldValueStruct> items(kFields);
  for (uint32_t i = 0; i < kFields; ++i) {
    items[i].fieldId = 536870913 + i;
    items[i].value.dataType = QX_DATA_TYPE_INTEGER;
    items[i].value.value.integerValue = static_cast<int32_t>(i * 37);
  }
  QXFieldValueList values{kFields, items.data()};
  QXEntryId id;
  if (QXCreateEntry(&control, "Form", &values, id, &status) >= 2) state.SkipWithError("no entry");
  QXEntryIdList idList{1, &id};
  // Only QXGetEntry and the release of its result are timed.
  for (auto _ : state) {
    QXFieldValueList got{};
    if (QXGetEntry(&control, "Form", &idList, nullptr, &got, &status) >= 2) {
      state.SkipWithError("get failed");
      break;
    }
    FreeQXFieldValueList(&got, 0);
  }
  state.SetItemsProcessed(state.iterations());
  QXTermination(&control, &status);
  FreeQXStatusList(&status, 0);
  // Only the recording flags are cleared; the port stays set for the next argument.
  unsetenv("QXAPILOGGING");
}
// Real time, so the server thread's work and the log writes are counted.
BENCHMARK(BM_GetEntryRecorded)->Arg(0)->Arg(1)->Arg(0x41)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
