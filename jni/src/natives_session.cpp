// Natives of Proxy that open and close sessions and read or change server
// and session settings. Each builds its control record from the Proxy and
// the QXServerUser, makes one API call, converts the results, writes the
// session context back and reports the status; a thrown QXException is
// always the native's last JNI action.
#include <stdio.h>
#include <string.h>

#include <map>
#include <mutex>

#include "bridge_runtime.h"
#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
#include "qx/api/server.h"
#include "qx/api/server_admin.h"
#include "qx/api/server_maintenance.h"
#include "qx/api/session.h"
#include "qx/api/session_config.h"
#include "qx/api/users.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

namespace {

// A request list of 32-bit numbers from a Java int array (QXHeapFree the
// items); a null array gives an empty list.
template <typename List>
List RequestList(jintArray requests) {
  List list{0, nullptr};
  int count = ArrayLength(requests);
  if (count == 0) return list;
  list.items = static_cast<uint32_t *>(QXHeapCalloc(static_cast<size_t>(count), sizeof(uint32_t)));
  if (list.items == nullptr) return list;
  GetJNIEnv()->GetIntArrayRegion(requests, 0, count, reinterpret_cast<jint *>(list.items));
  list.count = static_cast<uint32_t>(count);
  return list;
}

// Server information, statistics and full-text settings: one object of the
// class of `c` per returned item, made by `convert`. A null or empty request
// asks for nothing: the library refuses an empty list, so the answer, an
// empty array, is given here without a call.
template <typename Request, typename Result, typename Convert>
jobjectArray GetInfo(int32_t (*api)(QXControlStruct *, const Request *, Result *, QXStatusList *),
                     void (*freeResult)(Result *, QXBoolean), const ClassCache &c, Convert convert, jobject proxy,
                     jobject user, jintArray requests) {
  Call call(proxy, user);
  Request request = RequestList<Request>(requests);
  Result result{0, nullptr};
  int rc = ArrayLength(requests) == 0 ? 0 : api(&call.control, &request, &result, &call.status);
  QXHeapFree(request.items);
  jobjectArray array = nullptr;
  if (rc < 2) {
    array = convert(&result);
    if (array == nullptr && result.count == 0) array = ::NewObjects(c.ref, 0);
  }
  freeResult(&result, 0);
  Finish(user, call, rc);
  return array;
}

// Server options and full-text settings: the Java array read into the
// API's list by `read`, one call, the list freed.
template <typename List>
void SetInfo(int32_t (*api)(QXControlStruct *, const List *, QXStatusList *), void (*freeList)(List *, QXBoolean),
             void (*read)(jobjectArray, List &), jobject proxy, jobject user, jobjectArray settings) {
  List list{0, nullptr};
  read(settings, list);
  Call call(proxy, user);
  int rc = api(&call.control, &list, &call.status);
  freeList(&list, 0);
  Finish(user, call, rc);
}

// The log files that QXSetLogging opened, by session: a file is closed when
// the session takes another one and when the session ends.
std::mutex g_logLock;
std::map<uintptr_t, FILE *> g_logFiles;

void ReplaceLogFile(uintptr_t session, FILE *file) {
  FILE *old = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_logLock);
    auto at = g_logFiles.find(session);
    if (at != g_logFiles.end()) {
      old = at->second;
      g_logFiles.erase(at);
    }
    if (file != nullptr) g_logFiles[session] = file;
  }
  if (old != nullptr && old != file) fclose(old);
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_com_mirovex_qxsys_api_Proxy_QXInitialization(JNIEnv *, jobject proxy) {
  QXControlStruct control;
  MakeQXControlStruct(&control, proxy, nullptr);
  QXStatusList status{0, nullptr};
  QXInitialization(&control, &status);
  UpdateSessionInfo(proxy, &control);
  FreeQXStatusList(&status, 0);  // a failed start shows only as session 0
  return static_cast<jlong>(static_cast<int32_t>(control.sessionId));
}

JNIEXPORT jlong JNICALL Java_com_mirovex_qxsys_api_Proxy_QXTermination(JNIEnv *, jobject proxy, jobject user) {
  Call call(proxy, user);
  uintptr_t session = call.control.sessionId;
  int rc = QXTermination(&call.control, &call.status);
  if (rc < 2) ReplaceLogFile(session, nullptr);
  if (proxy != nullptr) UpdateSessionInfo(proxy, &call.control);
  if (user != nullptr) VerifyStatus(user, &call.status, rc);
  return static_cast<jlong>(static_cast<int32_t>(call.control.sessionId));
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXVerifyUser(JNIEnv *, jobject proxy, jobject user,
                                                                     jbooleanArray wanted) {
  jboolean want[3] = {JNI_FALSE, JNI_FALSE, JNI_FALSE};
  int n = ArrayLength(wanted);
  if (n > 0) GetJNIEnv()->GetBooleanArrayRegion(wanted, 0, n < 3 ? n : 3, want);
  Call call(proxy, user);
  QXBoolean flags[3] = {0, 0, 0};
  int rc = QXVerifyUser(&call.control, want[0] ? &flags[0] : nullptr, want[1] ? &flags[1] : nullptr,
                        want[2] ? &flags[2] : nullptr, &call.status);
  if (rc < 2)
    for (int i = 0; i < 3; ++i)
      if (want[i]) JQXServerUser::setFlag(user, i, flags[i] != 0);
  Finish(user, call, rc);
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetServerInfo(JNIEnv *, jobject proxy, jobject user,
                                                                                jintArray requests) {
  return GetInfo(QXGetServerInfo, FreeQXServerInfoList, cache::ServerInfo, NewServerInfos, proxy, user, requests);
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetServerStatistics(JNIEnv *, jobject proxy,
                                                                                      jobject user, jintArray requests) {
  return GetInfo(QXGetServerStatistics, FreeQXServerInfoList, cache::ServerInfo, NewServerInfos, proxy, user,
                 requests);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetServerInfo(JNIEnv *, jobject proxy, jobject user,
                                                                        jobjectArray settings) {
  SetInfo(QXSetServerInfo, FreeQXServerInfoList, GetServerInfoList, proxy, user, settings);
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetFullTextInfo(JNIEnv *, jobject proxy,
                                                                                  jobject user, jintArray requests) {
  // The conversion consumes the items' values; the list's free then
  // releases only the items.
  return GetInfo(QXGetFullTextInfo, FreeQXFullTextInfoList, cache::FullTextInfo, NewFullTextInfos, proxy, user,
                 requests);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetFullTextInfo(JNIEnv *, jobject proxy, jobject user,
                                                                          jobjectArray settings) {
  SetInfo(QXSetFullTextInfo, FreeQXFullTextInfoList, GetFullTextInfoList, proxy, user, settings);
}

JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListServer(JNIEnv *, jobject proxy,
                                                                                jobject user) {
  Call call(proxy, user);
  QXServerNameList list{0, nullptr};
  int rc = QXGetListServer(&call.control, &list, &call.status);
  jobjectArray array = rc < 2 ? NewServerNameIDs(&list) : nullptr;
  FreeQXServerNameList(&list, 0);
  Finish(user, call, rc);
  return array;
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetServerPort(JNIEnv *, jobject proxy, jobject user,
                                                                        jobject server, jint port, jint program) {
  QXName name = "";
  NameOf(server, name, sizeof name);
  Call call(proxy, user);
  int rc = QXSetServerPort(&call.control, name, port, program, &call.status);
  Finish(user, call, rc);
}

namespace {
using CharSetCall = int32_t (*)(QXControlStruct *, char *, QXStatusList *);
jstring GetCharSet(CharSetCall api, jobject proxy, jobject user) {
  Call call(proxy, user);
  char name[256] = "";
  int rc = api(&call.control, name, &call.status);
  jstring result = rc < 2 ? CharToJString(name) : nullptr;
  Finish(user, call, rc);
  return result;
}
}  // namespace

JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetServerCharSet(JNIEnv *, jobject proxy, jobject user) {
  return GetCharSet(QXGetServerCharSet, proxy, user);
}

JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetClientCharSet(JNIEnv *, jobject proxy, jobject user) {
  return GetCharSet(QXGetClientCharSet, proxy, user);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetImpersonatedUser(JNIEnv *, jobject proxy, jobject user,
                                                                              jstring name) {
  QXName text = "";
  jStringToChars(name, text, sizeof text);
  Call call(proxy, user);
  int rc = QXSetImpersonatedUser(&call.control, name != nullptr ? text : nullptr, &call.status);
  Finish(user, call, rc);
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetSessionConfiguration(JNIEnv *, jobject proxy,
                                                                                  jobject user, jint variable,
                                                                                  jobject value) {
  QXValueStruct v;
  JValue::GetQXStruct(value, &v);
  Call call(proxy, user);
  int rc = QXSetSessionConfiguration(&call.control, variable, &v, &call.status);
  FreeQXValueStruct(&v, 0);
  Finish(user, call, rc);
}

JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetSessionConfiguration(JNIEnv *, jobject proxy,
                                                                                     jobject user, jint variable) {
  Call call(proxy, user);
  QXValueStruct v;
  memset(&v, 0, sizeof v);
  int rc = QXGetSessionConfiguration(&call.control, variable, &v, &call.status);
  jobject value = rc < 2 ? JValue::NewObject(&v) : nullptr;
  FreeQXValueStruct(&v, 0);
  Finish(user, call, rc);
  return value;
}

JNIEXPORT void JNICALL Java_com_mirovex_qxsys_api_Proxy_QXSetLogging(JNIEnv *, jobject proxy, jobject user,
                                                                     jlong logKinds, jint where, jboolean noFile,
                                                                     jstring fileName) {
  char name[256] = "";
  jStringToChars(fileName, name, sizeof name);
  FILE *file = where == 1 && !noFile && name[0] != '\0' ? fopen(name, "ab") : nullptr;
  Call call(proxy, user);
  int rc = QXSetLogging(&call.control, static_cast<uint32_t>(logKinds), static_cast<uint32_t>(where), file,
                        &call.status);
  if (rc < 2)
    ReplaceLogFile(call.control.sessionId, file);  // the session now writes to `file` (or to none)
  else if (file != nullptr)
    fclose(file);  // the session kept its old file
  Finish(user, call, rc);
}

JNIEXPORT jstring JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetTextForErrorMessage(JNIEnv *, jobject, jobject,
                                                                                    jint number) {
  char *text = QXGetTextForErrorMessage(number);
  jstring result = CharToJString(text);
  QXHeapFree(text);
  return result;
}

}  // extern "C"
