// What the bridge benchmarks share: the loopback server in this process, a
// VM started here with the package, and the timing loop.
#ifndef QX_BENCH_JAVA_BENCH_COMMON_H
#define QX_BENCH_JAVA_BENCH_COMMON_H

#include <benchmark/benchmark.h>
#include <jni.h>
#include <stdlib.h>

#include <string>

#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"

namespace javabench {

struct Server {
  Server() {
    rpc.SetCallLogLimit(0);  // a long run keeps no call log, so the server stays flat for both sides
    store.Install(rpc);
    if (!rpc.Start()) std::abort();
    setenv("QXTCPPORT", std::to_string(rpc.port()).c_str(), 1);
  }
  ~Server() { rpc.Stop(); }
  qxtest::EntryStore store;
  qxtest::RpcServer rpc;
};

inline Server &TheServer() {
  static Server server;
  return server;
}

// Starts the VM with the package's jar and the bridge library's directory.
// The heap is fixed and touched at start, as in a long-running client: a VM
// that grows its heap during a run of seconds pays the system's first touch
// of every new page, which is not the bridge's cost.
inline bool StartVm(JavaVM **vm, JNIEnv **env) {
  std::string classPath = std::string("-Djava.class.path=") + QX_API_JAR;
  std::string libraryPath = std::string("-Djava.library.path=") + QX_LIB_DIR;
  JavaVMOption options[] = {{const_cast<char *>(classPath.c_str()), nullptr},
                            {const_cast<char *>(libraryPath.c_str()), nullptr},
                            {const_cast<char *>("-Xms256m"), nullptr},
                            {const_cast<char *>("-Xmx256m"), nullptr},
                            {const_cast<char *>("-XX:+AlwaysPreTouch"), nullptr}};
  JavaVMInitArgs args{JNI_VERSION_1_8, 5, options, JNI_FALSE};
  return JNI_CreateJavaVM(vm, reinterpret_cast<void **>(env), &args) == JNI_OK;
}

// Times `call` (true when it succeeded) once per iteration.
template <typename Call>
void Measure(benchmark::State &state, Call call) {
  for (auto _ : state) {
    if (!call()) {
      state.SkipWithError("call failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace javabench

#endif
