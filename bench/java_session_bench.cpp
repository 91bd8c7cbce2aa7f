// Calls per second of QXGetServerInfo through the Java bridge (Proxy in a VM
// started in this process) next to the same call from C in the same run,
// both against the loopback server. The bridge should keep at least 0.7 of
// the C rate. Each side warms up for half a second first, so that the VM has
// compiled the package's methods before the timing starts.
#include <benchmark/benchmark.h>
#include <jni.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "java_bench_common.h"

namespace {

using javabench::Measure;
using javabench::TheServer;

// The VM with the package, one Proxy with an open session and its user.
struct Java {
  JavaVM *vm = nullptr;
  JNIEnv *env = nullptr;
  jobject proxy = nullptr, user = nullptr;
  jmethodID getServerInfo = nullptr, termination = nullptr;
  bool ok = false;

  Java() {
    if (!javabench::StartVm(&vm, &env)) return;
    jclass proxyClass = env->FindClass("com/mirovex/qxsys/api/Proxy");
    jclass userClass = env->FindClass("com/mirovex/qxsys/api/QXServerUser");
    if (proxyClass == nullptr || userClass == nullptr) return;
    proxy = env->NewGlobalRef(env->NewObject(proxyClass, env->GetMethodID(proxyClass, "<init>", "()V")));
    jstring s = env->NewStringUTF("Demo"), server = env->NewStringUTF("127.0.0.1");
    user = env->NewGlobalRef(env->NewObject(userClass, env->GetMethodID(userClass, "<init>", "()V")));
    jclass nameClass = env->FindClass("com/mirovex/qxsys/api/AccessNameID");
    jobject name = env->NewObject(nameClass, env->GetMethodID(nameClass, "<init>", "(Ljava/lang/String;)V"), s);
    env->SetObjectField(user, env->GetFieldID(userClass, "m_user", "Lcom/mirovex/qxsys/api/AccessNameID;"), name);
    env->SetObjectField(user, env->GetFieldID(userClass, "m_server", "Ljava/lang/String;"), server);
    getServerInfo = env->GetMethodID(proxyClass, "QXGetServerInfo",
                                     "(Lcom/mirovex/qxsys/api/QXServerUser;[I)[Lcom/mirovex/qxsys/api/ServerInfo;");
    termination = env->GetMethodID(proxyClass, "QXTermination", "(Lcom/mirovex/qxsys/api/QXServerUser;)J");
    jlong session = env->CallLongMethod(proxy, env->GetMethodID(proxyClass, "QXInitialization", "()J"));
    ok = !env->ExceptionCheck() && session != 0 && getServerInfo != nullptr;
    env->ExceptionClear();
  }
};

Java &TheJava() {
  static Java java;
  return java;
}

void BM_JavaGetServerInfo(benchmark::State &state) {
  TheServer();
  Java &java = TheJava();
  if (!java.ok) return state.SkipWithError("no VM or no session");
  JNIEnv *env = java.env;
  jint option = 4;
  jintArray request = env->NewIntArray(1);
  env->SetIntArrayRegion(request, 0, 1, &option);
  Measure(state, [&] {
    jobject info = env->CallObjectMethod(java.proxy, java.getServerInfo, java.user, request);
    bool ok = !env->ExceptionCheck() && info != nullptr;
    env->ExceptionClear();
    if (info != nullptr) env->DeleteLocalRef(info);
    return ok;
  });
  env->DeleteLocalRef(request);
}
BENCHMARK(BM_JavaGetServerInfo)->UseRealTime()->MinWarmUpTime(0.5);

// The same request from C, on a session of its own.
void BM_CGetServerInfo(benchmark::State &state) {
  TheServer();
  TheJava();  // the same process state for both
  QXControlStruct control{};
  std::strcpy(control.user, "Demo");
  std::strcpy(control.server, "127.0.0.1");
  QXStatusList status{};
  if (QXInitialization(&control, &status) >= 2) return state.SkipWithError("no session");
  uint32_t option = 4;
  QXServerInfoRequestList request{1, &option};
  Measure(state, [&] {
    QXServerInfoList values{};
    int rc = QXGetServerInfo(&control, &request, &values, &status);
    FreeQXServerInfoList(&values, 0);
    return rc == 0;
  });
  QXTermination(&control, &status);
  FreeQXStatusList(&status, 0);
}
BENCHMARK(BM_CGetServerInfo)->UseRealTime()->MinWarmUpTime(0.5);

}  // namespace

BENCHMARK_MAIN();
