// The administration natives of Proxy: direct SQL, server processes, alert
// messages and menu text. Each that calls the API follows the common shape of a native: one control record
// and status list per call, written back and reported once.
#include "com_mirovex_qxsys_api_Proxy.h"
#include "jni_calls.h"
#include "native_call.h"
#include "ops/definitions/menu_tree.h"
#include "qx/api/alerts.h"
#include "qx/api/server_calls.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "struct_units.h"
#include "units.h"

using namespace qxjni;

// Runs an SQL command on the server; the match count is asked for only
// when `countWanted` is 1, and set when it is not 0.
JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXGetListSQL(JNIEnv *, jobject proxy, jobject user,
                                                                       jstring sql, jint maxRows, jint countWanted) {
  char *text = nullptr;
  if (sql != nullptr) jStringToChars(sql, &text);
  Call call(proxy, user);
  QXValueListList rows{0, nullptr};
  uint32_t matches = 0;
  bool counted = countWanted == 1;
  int32_t rc = QXGetListSQL(&call.control, text, static_cast<uint32_t>(maxRows), &rows, counted ? &matches : nullptr,
                            &call.status);
  jobject result = nullptr;
  if (rc < 2) {
    result = NewSQLResult(&rows);
    if (counted && matches != 0) SetSQLResultTotal(result, static_cast<int32_t>(matches));
  }
  FreeQXValueListList(&rows, 0);
  QXHeapFree(text);
  Finish(user, call, rc);
  return result;
}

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

// Decodes an alert message given as bytes; a message given as a String is
// refused before any call. Flags 0 to 5 ask for the time, source type,
// priority, alert text, source tag and server name, 8 for the server
// address, 6 and 7 for the form and object id.
JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXDecodeAlertMessage(JNIEnv *env, jobject proxy,
                                                                                jobject user, jobject criteria,
                                                                                jobject message, jint length) {
  unsigned char *flags = nullptr;
  int count = 0;
  JCriteriaFlags::getParameters(criteria, &flags, &count);
  auto asked = [&](int k) { return k < count && flags[k] == 1; };
  Call call(proxy, user);
  int32_t rc = 2;
  QXTimestamp time = 0;
  int32_t sourceType = 0, priority = 0;
  char *texts[6] = {};
  static const int kTextFlags[6] = {3, 4, 5, 8, 6, 7};  // alert text, tag, server, address, form, object id
  char *bytes = nullptr;
  jclass byteArray = env->FindClass("[B");
  jclass string = env->FindClass("java/lang/String");
  bool isBytes = message != nullptr && byteArray != nullptr && env->IsInstanceOf(message, byteArray);
  bool isText = message != nullptr && string != nullptr && env->IsInstanceOf(message, string);
  DeleteLocal(byteArray);
  DeleteLocal(string);
  jsize size = isBytes ? env->GetArrayLength(static_cast<jbyteArray>(message)) : 0;
  if (isText) {
    AppendStatus(&call.status, QX_MSG_ERROR, 2205, "");
  } else if (isBytes && (length < 0 || length > size)) {
    // The API reads `length` bytes of the copy: a length that the array does
    // not hold is refused as a malformed message before anything is read.
    AppendStatus(&call.status, QX_MSG_ERROR, QX_MSG_BAD_ALERT_MESSAGE, "");
  } else {
    // Anything but bytes goes as no message, for the API to refuse.
    if (isBytes) {
      bytes = static_cast<char *>(QXHeapCalloc(static_cast<size_t>(size) + 1, 1));
      if (bytes != nullptr)
        env->GetByteArrayRegion(static_cast<jbyteArray>(message), 0, size, reinterpret_cast<jbyte *>(bytes));
    }
    char **out[6];
    for (int i = 0; i < 6; ++i) out[i] = asked(kTextFlags[i]) ? &texts[i] : nullptr;
    rc = QXDecodeAlertMessage(&call.control, bytes, static_cast<uint32_t>(length), asked(0) ? &time : nullptr,
                              asked(1) ? &sourceType : nullptr, asked(2) ? &priority : nullptr, out[0], out[1],
                              out[2], out[3], out[4], out[5], &call.status);
  }
  jobject result = nullptr;
  if (rc < 2) {
    AlertMessageParts parts;
    uint32_t source = static_cast<uint32_t>(sourceType), level = static_cast<uint32_t>(priority);
    parts.timestamp = asked(0) ? &time : nullptr;
    parts.sourceType = asked(1) ? &source : nullptr;
    parts.priority = asked(2) ? &level : nullptr;
    for (int i = 0; i < 6; ++i) parts.texts[i] = texts[i];
    result = NewAlertMessageInfo(parts);
  }
  for (char *text : texts) QXHeapFree(text);
  QXHeapFree(bytes);
  QXHeapFree(flags);
  Finish(user, call, rc);
  return result;
}

// Menu text as a list menu: one item per line, leading tabs nesting it
// under the item above. Reading stops at the first line refused (text
// nested deeper than a menu may be among them), unreported; the menu read
// so far is returned.
JNIEXPORT jobject JNICALL Java_com_mirovex_qxsys_api_Proxy_QXConvertBufferToListMenu(JNIEnv *, jobject,
                                                                                     jstring text) {
  char *copy = nullptr;
  if (text != nullptr) jStringToChars(text, &copy);
  QXCharMenuStruct menu{};
  ReadMenuText(copy, &menu);
  jobject result = NewCharMenuObject(&menu);
  FreeQXCharMenuStruct(&menu, 0);
  QXHeapFree(copy);
  return result;
}
