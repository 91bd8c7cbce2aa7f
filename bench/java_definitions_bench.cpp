// The fields of a form of 300 fields read per second through
// Proxy.QXGetListFieldObjects in a VM started in this process (the list of
// the form's ids, then the get-multiple call, then a Field per item), next to
// QXGetMultipleFields from C asking for the same parts, both against the
// loopback server's definition store in one run. The bridge should keep at
// least 0.7 of the C rate. Each side warms up for half a second first, so
// that the VM has compiled the package's methods before the timing starts.
#include <benchmark/benchmark.h>
#include <jni.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qx/api/fields.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "java_bench_common.h"
#include "qxtest/definition_store.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"

namespace {

using javabench::CSession;

constexpr const char *kForm = "Wide";
constexpr uint32_t kFirstField = 536870913;
constexpr int kFields = 300;
// The parts both sides ask for, by the field criteria's positions: name,
// data type, option, create mode, limits, help text and owner.
constexpr int kAsked[] = {0, 2, 3, 4, 7, 9, 11};

// The entry store answers the calls of a session's start, the definition
// store the field calls.
struct Server {
  Server() {
    rpc.SetCallLogLimit(0);
    entries.Install(rpc);
    definitions.Install(rpc);
    if (!rpc.Start()) std::abort();
    setenv("QXTCPPORT", std::to_string(rpc.port()).c_str(), 1);
  }
  ~Server() { rpc.Stop(); }
  qxtest::EntryStore entries;
  qxtest::DefinitionStore definitions;
  qxtest::RpcServer rpc;
};

Server &TheServer() {
  static Server server;
  return server;
}

// The form's 300 integer fields, created once from C.
bool FillForm() {
  static int filled = -1;
  if (filled >= 0) return filled == 1;
  CSession session;
  filled = session.ok ? 1 : 0;
  QXPermissionStruct permission{3, 2};
  QXPermissionList permissions{1, &permission};
  QXFieldLimitStruct limit{};
  limit.dataType = QX_DATA_TYPE_INTEGER;
  limit.u.integerLimit = {0, 1000};
  for (int i = 0; filled == 1 && i < kFields; ++i) {
    QXInternalId id = kFirstField + static_cast<uint32_t>(i);
    std::string name = "Field " + std::to_string(i);
    if (QXCreateField(&session.control, kForm, &id, 0, name.c_str(), nullptr, QX_DATA_TYPE_INTEGER, 1, 1, 0,
                      nullptr, &permissions, &limit, nullptr, "Help text", nullptr, nullptr, &session.status) != 0)
      filled = 0;
  }
  return filled == 1;
}

// The VM with the package, a Proxy with an open session that uses the
// get-multiple call, and the list criteria and part flags of the read.
struct Java : javabench::JavaClient {
  jobject criteria = nullptr, asked = nullptr;
  jmethodID listObjects = nullptr;
  bool ok = false;

  Java() {
    if (proxy == nullptr) return;
    env->CallVoidMethod(user, env->GetMethodID(Class("QXServerUser"), "setIsGetMultipleFieldSupported", "(I)V"), 1);
    jobject form = New("NameID", "(Ljava/lang/String;)V", env->NewStringUTF(kForm));
    criteria = env->NewGlobalRef(New("FieldListCriteria",
                                     "(Lcom/mirovex/qxsys/api/NameID;[Lcom/mirovex/qxsys/api/FieldID;JJ)V", form,
                                     nullptr, static_cast<jlong>(0), static_cast<jlong>(0)));
    jbooleanArray flags = env->NewBooleanArray(14);
    for (int position : kAsked) {
      jboolean on = JNI_TRUE;
      env->SetBooleanArrayRegion(flags, position, 1, &on);
    }
    asked = env->NewGlobalRef(flags);
    listObjects = env->GetMethodID(proxyClass, "QXGetListFieldObjects",
                                   "(Lcom/mirovex/qxsys/api/QXServerUser;Lcom/mirovex/qxsys/api/FieldListCriteria;[Z)"
                                   "[Lcom/mirovex/qxsys/api/Field;");
    ok = criteria != nullptr && listObjects != nullptr && Open();
  }

  // One read: true when it gave every field.
  bool Read() {
    jobjectArray fields = static_cast<jobjectArray>(env->CallObjectMethod(proxy, listObjects, user, criteria, asked));
    bool failed = env->ExceptionCheck();
    env->ExceptionClear();
    bool whole = !failed && fields != nullptr && env->GetArrayLength(fields) == kFields;
    env->DeleteLocalRef(fields);
    return whole;
  }
};

Java &TheJava() {
  static Java java;
  return java;
}

void BM_JavaGetListFieldObjects(benchmark::State &state) {
  TheServer();
  Java &java = TheJava();
  if (!FillForm() || !java.ok) return state.SkipWithError("no form, no VM or no session");
  javabench::Measure(state, [&] { return java.Read(); });
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_JavaGetListFieldObjects)->UseRealTime()->MinWarmUpTime(0.5);

void BM_CGetMultipleFields(benchmark::State &state) {
  TheServer();
  TheJava();  // the same process state for both
  CSession session;
  if (!FillForm() || !session.ok) return state.SkipWithError("no form or no session");
  javabench::Measure(state, [&] {
    QXBooleanList exists{};
    QXInternalIdList ids{};
    QXNameList names{};
    QXUnsignedIntList types{}, options{}, modes{};
    QXFieldLimitList limits{};
    QXTextStringList help{};
    QXAccessNameList owners{};
    int rc = QXGetMultipleFields(&session.control, kForm, nullptr, &exists, &ids, &names, nullptr, &types, &options,
                                 &modes, nullptr, nullptr, nullptr, &limits, nullptr, &help, nullptr, &owners,
                                 nullptr, nullptr, &session.status);
    bool whole = rc < 2 && exists.count == static_cast<uint32_t>(kFields);
    FreeQXBooleanList(&exists, 0);
    FreeQXInternalIdList(&ids, 0);
    FreeQXNameList(&names, 0);
    FreeQXUnsignedIntList(&types, 0);
    FreeQXUnsignedIntList(&options, 0);
    FreeQXUnsignedIntList(&modes, 0);
    FreeQXFieldLimitList(&limits, 0);
    FreeQXTextStringList(&help, 0);
    FreeQXAccessNameList(&owners, 0);
    return whole;
  });
  state.SetItemsProcessed(state.iterations() * kFields);
}
BENCHMARK(BM_CGetMultipleFields)->UseRealTime()->MinWarmUpTime(0.5);

}  // namespace

BENCHMARK_MAIN();
