// What the bridge benchmarks share: the loopback server in this process, a
// VM started here with the package, and the timing loop.
#ifndef QX_BENCH_JAVA_BENCH_COMMON_H
#define QX_BENCH_JAVA_BENCH_COMMON_H

#include <benchmark/benchmark.h>
#include <jni.h>
#include <stdarg.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "qx/api/session.h"
#include "qx/qxfree.h"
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

// The VM with the package, and a Proxy and a QXServerUser of user "Demo" on
// the loopback server as global references; Open() starts the session.
struct JavaClient {
  JavaVM *vm = nullptr;
  JNIEnv *env = nullptr;
  jclass proxyClass = nullptr;
  jobject proxy = nullptr, user = nullptr;

  jclass Class(const char *name) { return env->FindClass((std::string("com/mirovex/qxsys/api/") + name).c_str()); }
  jobject New(const char *name, const char *signature, ...) {
    jclass c = Class(name);
    va_list args;
    va_start(args, signature);
    jobject object = c != nullptr ? env->NewObjectV(c, env->GetMethodID(c, "<init>", signature), args) : nullptr;
    va_end(args);
    return object;
  }

  JavaClient() {
    if (!StartVm(&vm, &env)) return;
    proxyClass = Class("Proxy");
    jclass userClass = Class("QXServerUser");
    if (proxyClass == nullptr || userClass == nullptr) return;
    proxy = env->NewGlobalRef(New("Proxy", "()V"));
    user = env->NewGlobalRef(New("QXServerUser", "()V"));
    env->SetObjectField(user, env->GetFieldID(userClass, "m_user", "Lcom/mirovex/qxsys/api/AccessNameID;"),
                        New("AccessNameID", "(Ljava/lang/String;)V", env->NewStringUTF("Demo")));
    env->SetObjectField(user, env->GetFieldID(userClass, "m_server", "Ljava/lang/String;"),
                        env->NewStringUTF("127.0.0.1"));
  }

  // Starts the session; false, with any exception cleared, when it fails.
  bool Open() {
    if (proxy == nullptr) return false;
    jlong session = env->CallLongMethod(proxy, env->GetMethodID(proxyClass, "QXInitialization", "()J"));
    bool failed = env->ExceptionCheck();
    env->ExceptionClear();
    return !failed && session != 0;
  }
};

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

// A session of the API library from C, as user "Demo" of the loopback
// server.
struct CSession {
  QXControlStruct control{};
  QXStatusList status{};
  bool ok;
  CSession() {
    std::strcpy(control.user, "Demo");
    std::strcpy(control.server, "127.0.0.1");
    ok = QXInitialization(&control, &status) < 2;
  }
  ~CSession() {
    QXTermination(&control, &status);
    FreeQXStatusList(&status, 0);
  }
  CSession(const CSession &) = delete;
  CSession &operator=(const CSession &) = delete;
};

}  // namespace javabench

#endif
