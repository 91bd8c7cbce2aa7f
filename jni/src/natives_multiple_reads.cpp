// Natives of Proxy that read several server objects in one call: the
// currency ratio sets of some dates and the entry points of applications.
#include <string.h>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
#include "qx/api/containers.h"
#include "qx/api/server_maintenance.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

extern "C" {

// One ratio-set text per returned item, whatever the code (an empty array
// after a failure).
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetMultipleCurrencyRatioSets(JNIEnv *, jobject proxy,
                                                                                               jobject user,
                                                                                               jobjectArray dates) {
  QXTimestampList times{0, nullptr};
  GetTimestampList(dates, times);
  Call call(proxy, user);
  QXTextStringList sets{0, nullptr};
  int rc = QXGetMultipleCurrencyRatioSets(&call.control, &times, &sets, &call.status);
  jobjectArray array = NewStrings(&sets);
  FreeQXTimestampList(&times, 0);
  FreeQXTextStringList(&sets, 0);
  Finish(user, call, rc);
  return array;
}

// The entry points of applications: names and types always, the other
// outputs as the flags of the criteria ask; null after a failure.
JNIEXPORT jobjectArray JNICALL Java_com_mirovex_qxsys_api_Proxy_QXMultipleEntryPoints(JNIEnv *, jobject proxy,
                                                                                      jobject user,
                                                                                      jobject listCriteria,
                                                                                      jobject criteria) {
  EntryPointRequest ask(listCriteria, criteria);
  EntryPointResult got;
  const bool *w = ask.wanted;
  Call call(proxy, user);
  int rc = QXGetMultipleEntryPoints(
      &call.control, ask.changedSince, &ask.applications, &ask.referenceTypes, ask.displayTag, &ask.viewType,
      ask.attribute, &got.names, &got.types, w[0] ? &got.labels : nullptr, w[1] ? &got.ownerApplications : nullptr,
      w[2] ? &got.ownerApplicationLabels : nullptr, w[3] ? &got.permissions : nullptr, w[4] ? &got.owners : nullptr,
      w[5] ? &got.descriptions : nullptr, w[6] ? &got.references : nullptr, w[7] ? &got.helpTexts : nullptr,
      w[8] ? &got.timestamps : nullptr, w[9] ? &got.properties : nullptr, &call.status);
  jobjectArray array = rc < 2 ? NewEntryPointInfos(got) : nullptr;
  Finish(user, call, rc);
  return array;
}

}  // extern "C"
