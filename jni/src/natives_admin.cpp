// The administration natives of Proxy that run on the server's behalf:
// processes. Each follows the common shape of a native: one control record
// and status list per call, written back and reported once.
#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
#include "qx/api/server_calls.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "struct_units.h"
#include "units.h"

using namespace qxjni;

// Runs a command on the server. A null command is refused before any call;
// the status and output are asked for, and returned, only when `wait` is 1.
JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXExecuteProcess(JNIEnv *, jobject proxy, jobject user,
                                                                            jstring command, jint wait) {
  char *text = nullptr;
  if (command != nullptr) jStringToChars(command, &text);
  Call call(proxy, user);
  int32_t rc = 2;
  int32_t status = 0;
  char *output = nullptr;
  bool waiting = wait == 1;
  if (command == nullptr || text == nullptr) {
    AppendStatus(&call.status, QX_MSG_ERROR, 444, "QXExecuteProcess():invalidCommand");
  } else {
    rc = QXExecuteProcess(&call.control, text, waiting ? &status : nullptr, waiting ? &output : nullptr,
                          &call.status);
  }
  QXHeapFree(text);
  jobject result = rc < 2 && waiting ? NewProcessResult(status, output) : nullptr;
  QXHeapFree(output);
  Finish(user, call, rc);
  return result;
}
