// Natives of Proxy that read several server objects in one call: the
// currency ratio sets of some dates and the entry points of applications.
#include <string.h>

#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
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

}  // extern "C"
