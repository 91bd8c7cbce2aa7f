// The common shape of a native: its control record built from the Proxy and
// the QXServerUser, one API call, and the write-back and report that end it.
#ifndef QX_JNI_NATIVE_CALL_H
#define QX_JNI_NATIVE_CALL_H

#include "bridge_runtime.h"
#include "qx/qxfree.h"
#include "units.h"

namespace qxjni {

// One native call: its control record and status list. The status list is
// freed when the call ends.
struct Call {
  ScopedEnv scope;  // the thread's environment for every converter of the call
  QXControlStruct control;
  QXStatusList status{0, nullptr};
  Call(jobject proxy, jobject user) { MakeQXControlStruct(&control, proxy, user); }
  ~Call() {
    FreeQXStatusList(&status, 0);
    ForgetTooDeepQualifier();
  }
  Call(const Call &) = delete;
  Call &operator=(const Call &) = delete;
};

// Writes the context back and reports: the last JNI actions of a native.
// A qualifier among the results too deep to convert fails the call (321)
// rather than come back as none, which a caller storing it again would send
// as a condition that always holds.
inline void Finish(jobject user, Call &call, int rc) {
  if (rc < 2 && RefuseTooDeepQualifier(&call.status)) rc = 2;
  UpdateContextInfo(user, &call.control);
  VerifyStatus(user, &call.status, rc);
}

}  // namespace qxjni

#endif
