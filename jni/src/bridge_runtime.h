// The bridge runtime: the JNI environment of a thread, the generic object
// helpers, text conversion, the control record and the status path. The
// functions named here are exported under their C++ names.
#ifndef QX_JNI_BRIDGE_RUNTIME_H
#define QX_JNI_BRIDGE_RUNTIME_H

#include <jni.h>
#include <stdint.h>

#include "member_runtime.h"
#include "qx/api/session.h"
#include "qx/qxrecords.h"
#include "qx/qxstatus.h"

// ---- exported runtime --------------------------------------------------------

// The calling thread's environment, attaching the thread when needed (a
// thread the bridge attached is detached when it ends); a pending Java
// exception is described and cleared. Null before load or when the attach
// fails.
QX_EXPORT JNIEnv *GetJNIEnv();
QX_EXPORT JNIEnv *JNU_GetEnv();

QX_EXPORT unsigned char InitializeReferences(const char *classPath, MemberDescriptor *table, int rowCount,
                                             jclass &classRef, int &fieldsFound, int &methodsFound);
QX_EXPORT void CleanReferences(jclass classRef);

QX_EXPORT jobject NewObject(jclass classRef, jmethodID constructor);
QX_EXPORT jobjectArray NewObjects(jclass classRef, int count);

QX_EXPORT void MakeQXControlStruct(QXControlStruct *control, jobject proxy, jobject serverUser);
QX_EXPORT void UpdateContextInfo(jobject serverUser, QXControlStruct *control);
QX_EXPORT void UpdateSessionInfo(jobject proxy, QXControlStruct *control);
QX_EXPORT void UpdateLastStatus(jobject serverUser, QXStatusList *status, int returnCode);
QX_EXPORT void VerifyStatus(jobject serverUser, QXStatusList *status, int returnCode);
QX_EXPORT void VerifyBulkStatus(jobject serverUser, QXStatusList *status, QXBulkEntryReturnList *results,
                                int returnCode);

QX_EXPORT jstring CharToJString(const char *text);
// An allocated copy (QXHeapFree); null for a null string.
QX_EXPORT void jStringToChars(jstring text, char **out);
// A bounded copy: at most size - 1 bytes, cut on a character boundary.
QX_EXPORT void jStringToChars(jstring text, char *buffer, int size);
QX_EXPORT unsigned char initializeUtil();
QX_EXPORT void cleanupUtil();

class QX_EXPORT JProxy {
 public:
  static int32_t getSessionId(jobject proxy);
  static void setSessionId(jobject proxy, int32_t sessionId);
};

class QX_EXPORT JStatusInfo {
 public:
  static jobject NewObject(int messageType, int32_t messageNum, const char *messageText, const char *appendedText);
  static jobjectArray NewObjects(const QXStatusList *status);
};

// ---- internal runtime --------------------------------------------------------
namespace qxjni {

// The VM that the load stored; null before load and after unload.
void SetJavaVM(JavaVM *vm);
JavaVM *SavedJavaVM();

void ClearPendingJavaException();
bool IsJavaExceptionPending(bool describe);

// The calling thread's environment for the converters' own JNI calls: as
// GetJNIEnv, attaching the thread when needed, but without looking for a
// pending exception. Every converter call clears what it raised at once
// (TakeException), so none is pending between them; skipping the check
// halves the VM transitions of a conversion.
JNIEnv *Env();
// Keeps the thread's environment for Env() while a conversion walks an
// array, so that its many calls do not each ask the VM for it. A
// conversion runs inside one call on one attached thread, where the
// environment cannot change. Scopes nest.
class ScopedEnv {
 public:
  ScopedEnv();
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  JNIEnv *saved_;
};
// Describes (when asked) and clears the exception pending on `env`; true
// when there was one.
inline bool TakeException(JNIEnv *env, bool describe = true) {
  if (!env->ExceptionCheck()) return false;
  if (describe) env->ExceptionDescribe();
  env->ExceptionClear();
  return true;
}
void ThrowQXException(const QXStatusList *status);

// The multibyte form of a string (QXHeapFree) and its size with the NUL.
char *JStringToBytes(jstring text, int *size);
// Cuts `text` in place to at most `limit` bytes, never inside a UTF-8
// character; returns the new length.
size_t CutOnCharacter(char *text, size_t length, size_t limit);

// java.lang.String, bound at load.
jclass StringClass();
// A String array of the texts of `list` (a null text gives a null element);
// null when the array or its references cannot be had.
jobjectArray NewStrings(const QXTextStringList *list);

jcharArray CharToJCharArray(const char *text);
void JCharArrayToChars(jcharArray chars, char **out);
void JCharArrayToChars(jcharArray chars, char *buffer, int size);
jbyteArray BytesToJByteArray(const unsigned char *bytes, int size);
unsigned char *JByteArrayToBytes(jbyteArray bytes, int *size);
bool IsJavaString(jobject object);

// Whether `object` is an instance of the class of `cache` (false for a
// null object or an unbound class).
bool IsInstance(jobject object, const ClassCache &cache);

// The server's version text (QXHeapFree), from the QXServerUser or asked of
// the server; null when there is none.
void GetServerVersionString(QXControlStruct *control, jobject serverUser, char **version);
enum class MultipleKind { Fields, ActiveLinks, Containers, Escalations, Filters, CharMenus, Views };
bool DecideGetMultipleSupport(MultipleKind kind, QXControlStruct *control, jobject serverUser);
// Compares two version texts by their dotted numbers ("10.0" > "4.5").
int CompareVersions(const char *a, const char *b);
QXNameList *FilterNameList(QXNameList *list, int count, const QXName *allowed);

int InitializeLock();
int EnterLock();
int LeaveLock();
void BridgeTrace(const char *className, const char *function, const char *message);

// Converts every table class in load order; false at the first failure.
bool BindTableClasses();
void BindLookupClasses();
void ReleaseAllClasses();

}  // namespace qxjni

#endif
