// The bridge runtime: environments, member binding, generic objects, text
// conversion, the control record, the status path and the lock.
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "bridge_runtime.h"
#include "jni_calls.h"
#include "member_tables.h"
#include "qx/api/server.h"
#include "qx/qxfree.h"
#include "units.h"

namespace qxjni {
namespace {

// Set by SetJavaVM; AttachedEnv returns null until then.
JavaVM *g_vm = nullptr;

// Threads that the bridge attached are detached when they end; threads the
// VM started, or that were attached by someone else, are left alone.
pthread_key_t g_attachedKey;
// The key is created on the first attach this bridge makes, not at load.
pthread_once_t g_keyOnce = PTHREAD_ONCE_INIT;

// The key's destructor runs at thread exit only when the slot is non-null, which only AttachedEnv
// sets, right after it attaches.
void DetachAtExit(void *vm) {
  if (vm != nullptr) static_cast<JavaVM *>(vm)->DetachCurrentThread();
}

void MakeKey() { pthread_key_create(&g_attachedKey, DetachAtExit); }

// The environment without touching a pending exception.
JNIEnv *AttachedEnv() {
  JavaVM *vm = g_vm;
  if (vm == nullptr) return nullptr;
  void *env = nullptr;
  // An already-attached thread, whoever attached it, is returned without touching the slot, so it
  // is never detached here.
  jint got = vm->GetEnv(&env, JNI_VERSION_1_2);
  if (got == JNI_OK) return static_cast<JNIEnv *>(env);
  // Any result other than "detached" gives null.
  if (got != JNI_EDETACHED) {
    printf("\n\n not JNI_OK ..cant get the right env.. GetEnv");
    return nullptr;
  }
  JavaVMAttachArgs args{JNI_VERSION_1_2, nullptr, nullptr};
  if (vm->AttachCurrentThread(&env, &args) != JNI_OK) {
    printf("\n\n not JNI_OK ..cant get the right env.. GetEnv");
    return nullptr;
  }
  // The slot is set only after a successful attach, marking this thread for detach when it ends.
  pthread_once(&g_keyOnce, MakeKey);
  pthread_setspecific(g_attachedKey, vm);
  return static_cast<JNIEnv *>(env);
}

// std::mutex is not recursive, so each EnterLock must be matched by LeaveLock before the same
// thread enters again.
std::mutex g_bridgeLock;

}  // namespace

void SetJavaVM(JavaVM *vm) { g_vm = vm; }
JavaVM *SavedJavaVM() { return g_vm; }

void ClearPendingJavaException() {
  JNIEnv *env = Env();
  // Prints the pending exception and discards it, so later JNI calls can proceed.
  if (env != nullptr && env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
}

bool IsJavaExceptionPending(bool describe) {
  // Uses the attached environment, not a scope's; a pending exception is cleared whenever it is
  // reported.
  JNIEnv *env = AttachedEnv();
  if (env == nullptr || !env->ExceptionCheck()) return false;
  if (describe) env->ExceptionDescribe();
  env->ExceptionClear();
  return true;
}

// The environment of the scope running on this thread, if any.
thread_local JNIEnv *t_scopedEnv = nullptr;

// A running ScopedEnv's environment wins; otherwise the thread is attached if needed.
JNIEnv *Env() { return t_scopedEnv != nullptr ? t_scopedEnv : AttachedEnv(); }

// Saves the outer scope's environment and restores it on destruction, so scopes nest.
ScopedEnv::ScopedEnv() : saved_(t_scopedEnv) { t_scopedEnv = Env(); }
ScopedEnv::~ScopedEnv() { t_scopedEnv = saved_; }

bool IsInstance(jobject object, const ClassCache &cache) {
  JNIEnv *env = Env();
  return env != nullptr && object != nullptr && cache.ref != nullptr && env->IsInstanceOf(object, cache.ref);
}

// ---- binding ---------------------------------------------------------------

bool BindClass(ClassCache &c) {
  // Table classes go through InitializeReferences, which fails unless every member is found; the
  // found counts are copied back.
  if (!c.lookup) {
    int fields = 0, methods = 0;
    bool ok = InitializeReferences(c.path, c.rows, c.count, c.ref, fields, methods) != 0;
    c.fieldsFound = fields;
    c.methodsFound = methods;
    return ok;
  }
  // Looked-up class: a missing member leaves its id null.
  const char *name = strrchr(c.path, '/') + 1;
  JNIEnv *env = GetJNIEnv();
  if (env == nullptr) {
    BridgeTrace(name, "cacheids", "can't get jnienv");
    return false;
  }
  // A failed FindClass leaves an exception, which is cleared before the null check.
  jclass local = env->FindClass(c.path);
  if (env->ExceptionCheck()) env->ExceptionClear();
  if (local == nullptr) {
    BridgeTrace(name, "cacheids", "can't get classRef");
    return false;
  }
  // A global reference, so the class and its ids stay valid across native calls.
  c.ref = static_cast<jclass>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  for (int i = 0; i < c.count; ++i) {
    MemberDescriptor &row = c.rows[i];
    // Kind 1 is a method; every other kind is taken as a field here.
    if (row.kind == 1)
      row.methodId = env->GetMethodID(c.ref, row.name, row.signature);
    else
      row.fieldId = env->GetFieldID(c.ref, row.name, row.signature);
    // A missing member leaves its id null and is traced; binding goes on, and BindClass still
    // returns true.
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      BridgeTrace(name, "cacheids", row.name);
    }
  }
  return true;
}

// Drops the global reference and nulls every id, so a later BindClass starts fresh.
void ReleaseClass(ClassCache &c) {
  if (c.ref != nullptr) CleanReferences(c.ref);
  c.ref = nullptr;
  c.fieldsFound = c.methodsFound = 0;
  for (int i = 0; i < c.count; ++i) {
    c.rows[i].methodId = nullptr;
    c.rows[i].fieldId = nullptr;
  }
}

bool BindTableClasses() {
  // Stops at the first table class that fails; the classes after it in kTableOrder stay unbound.
  for (int i = 0; i < kTableCount; ++i)
    if (!BindClass(*kTableOrder[i])) return false;
  return true;
}

void BindLookupClasses() {
  // Results are ignored: each lookup class binds as far as it can.
  for (int i = 0; i < kLookupCount; ++i) BindClass(*kLookupOrder[i]);
}

void ReleaseAllClasses() {
  for (int i = 0; i < kTableCount; ++i) ReleaseClass(*kTableOrder[i]);
  for (int i = 0; i < kLookupCount; ++i) ReleaseClass(*kLookupOrder[i]);
}

void BridgeTrace(const char *, const char *, const char *) {}

// ---- text ---------------------------------------------------------------------

namespace {

// Filled by initializeUtil and reset by cleanupUtil. A null `encoding` means the platform default
// charset.
struct StringSupport {
  jclass stringClass = nullptr;
  jstring encoding = nullptr;
  jmethodID fromBytesWithEncoding = nullptr;
  jmethodID fromBytes = nullptr;
  jmethodID fromChars = nullptr;
  jmethodID toCharArray = nullptr;
  jmethodID getBytesWithEncoding = nullptr;
  jmethodID getBytes = nullptr;
} g_string;

}  // namespace

// Returns the new length and terminates the text there. Example: limit 4 on "ab", a 3-byte
// character at 2..4, then "c": text[4] is a continuation byte, so the cut steps back to 2 and the
// text becomes "ab".
size_t CutOnCharacter(char *text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t cut = limit;
  // Step back over continuation bytes to the lead byte of the cut character;
  // the character fits when its whole sequence ends at or before the limit.
  size_t lead = cut;
  while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
  // Needs length > limit, so text[limit] is inside the buffer; when text[limit] is a lead or ASCII
  // byte, the cut stays at the limit.
  cut = lead;
  text[cut] = '\0';
  return cut;
}

char *JStringToBytes(jstring text, int *size) {
  if (size != nullptr) *size = 0;
  if (text == nullptr) return nullptr;
  JNIEnv *env = Env();
  if (env == nullptr) return nullptr;
  // The length of a String cannot raise.
  jsize chars = env->GetStringLength(text);
  // A String of ASCII characters only (the VM's form then has one byte per
  // character; U+0000 takes two) is copied directly.
  if (env->GetStringUTFLength(text) == chars) {
    // Calloc leaves the terminator in place; *size counts it.
    char *copy = static_cast<char *>(QXHeapCalloc(static_cast<size_t>(chars) + 1, 1));
    if (copy == nullptr) return nullptr;
    env->GetStringUTFRegion(text, 0, chars, copy);
    if (size != nullptr) *size = static_cast<int>(chars) + 1;
    return copy;
  }
  // Non-ASCII text is encoded by String.getBytes, in the configured encoding or else the default.
  jbyteArray bytes = static_cast<jbyteArray>(
      g_string.encoding != nullptr ? env->CallObjectMethod(text, g_string.getBytesWithEncoding, g_string.encoding)
                                   : env->CallObjectMethod(text, g_string.getBytes));
  // The exception is taken quietly and the result is null.
  if (TakeException(env, false) || bytes == nullptr) {
    if (bytes != nullptr) env->DeleteLocalRef(bytes);
    return nullptr;
  }
  jsize length = env->GetArrayLength(bytes);
  char *copy = static_cast<char *>(QXHeapCalloc(static_cast<size_t>(length) + 1, 1));
  if (copy != nullptr && length > 0) env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte *>(copy));
  env->DeleteLocalRef(bytes);
  if (copy == nullptr) return nullptr;
  // Measured with strlen, so an encoded zero byte shortens the reported size.
  if (size != nullptr) *size = static_cast<int>(strlen(copy)) + 1;
  return copy;
}

}  // namespace qxjni

using namespace qxjni;

// Unlike Env, ignores a scope's environment, and prints and clears any pending exception, which
// the caller then no longer sees.
JNIEnv *GetJNIEnv() {
  JNIEnv *env = AttachedEnv();
  if (env != nullptr && env->ExceptionCheck()) {
    env->ExceptionDescribe();
    env->ExceptionClear();
  }
  return env;
}

JNIEnv *JNU_GetEnv() { return GetJNIEnv(); }

namespace {

// Whether `method` of `classRef` is only java.lang.Object's own: a class of
// the package must declare the members of its table itself (or inherit them
// from a class of the package), not fall back on Object's defaults.
bool OnlyObjectHasIt(JNIEnv *env, jclass classRef, jmethodID method) {
  // Cached on first use and kept for the life of the process.
  static jclass objectClass = nullptr;
  static jmethodID declaringClass = nullptr;
  if (objectClass == nullptr) {
    jclass local = env->FindClass("java/lang/Object");
    jclass methodClass = env->FindClass("java/lang/reflect/Method");
    if (local == nullptr || methodClass == nullptr) {
      env->ExceptionClear();
      return false;
    }
    declaringClass = env->GetMethodID(methodClass, "getDeclaringClass", "()Ljava/lang/Class;");
    objectClass = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    env->DeleteLocalRef(methodClass);
  }
  // The id is turned into a reflected Method to ask which class declares it.
  jobject reflected = env->ToReflectedMethod(classRef, method, JNI_FALSE);
  if (reflected == nullptr || env->ExceptionCheck()) {
    env->ExceptionClear();
    return false;
  }
  jobject declaring = env->CallObjectMethod(reflected, declaringClass);
  // True only when the declaring class is exactly Object; any failure counts as false, so the
  // member is kept.
  bool objects = !env->ExceptionCheck() && declaring != nullptr && env->IsSameObject(declaring, objectClass);
  env->ExceptionClear();
  env->DeleteLocalRef(reflected);
  if (declaring != nullptr) env->DeleteLocalRef(declaring);
  return objects;
}

}  // namespace

unsigned char InitializeReferences(const char *classPath, MemberDescriptor *table, int rowCount, jclass &classRef,
                                   int &fieldsFound, int &methodsFound) {
  JNIEnv *env = GetJNIEnv();
  int stop = 0;
  bool ended = false;
  if (env != nullptr) {
    jclass local = env->FindClass(classPath);
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (local != nullptr) {
      classRef = static_cast<jclass>(env->NewGlobalRef(local));
      env->DeleteLocalRef(local);
      int lastMissing = -1;
      for (int i = 0; i < rowCount; ++i) {
        MemberDescriptor &row = table[i];
        // A row of unknown kind ends with 0 at once, without the message below.
        if (row.kind != 0 && row.kind != 1) return 0;
        if (row.kind == 1)
          row.methodId = env->GetMethodID(classRef, row.name, row.signature);
        else
          row.fieldId = env->GetFieldID(classRef, row.name, row.signature);
        // A lookup that raises ends the loop; `stop` names that row for the message.
        if (env->ExceptionCheck()) {
          env->ExceptionClear();
          stop = i;
          ended = true;
          break;
        }
        // Constructors are exempt. A method found only on Object, such as a toString the class
        // does not override, is treated as missing and ends the loop.
        if (row.kind == 1 && row.methodId != nullptr && row.name[0] != '<' &&
            OnlyObjectHasIt(env, classRef, row.methodId)) {
          row.methodId = nullptr;
          stop = i;
          ended = true;
          break;
        }
        if (row.kind == 1 ? row.methodId != nullptr : row.fieldId != nullptr)
          ++(row.kind == 1 ? methodsFound : fieldsFound);
        else
          lastMissing = i;
      }
      // When the loop ran through, the message names the last missing row. `stop` stays 0 when the
      // class or environment was never found.
      if (!ended && lastMissing >= 0) stop = lastMissing;
      if (fieldsFound + methodsFound == rowCount) return 1;
    }
  }
  // The class name after the last slash, or the whole path when there is none.
  const char *name = strrchr(classPath, '/') != nullptr ? strrchr(classPath, '/') + 1 : classPath;
  if (rowCount > 0) {
    const MemberDescriptor &row = table[stop];
    char text[512];
    snprintf(text, sizeof text, "%s ID for '%s' with desc '%s' not found", row.kind == 1 ? "Method" : "Variable",
             row.name, row.signature);
    printf("\n %s::%s caused error: %s ", name, "InitializeReferences", text);
    fflush(stdout);
  }
  if (env != nullptr && env->ExceptionCheck()) env->ExceptionClear();
  return 0;
}

void CleanReferences(jclass classRef) {
  JNIEnv *env = GetJNIEnv();
  if (env != nullptr && classRef != nullptr) env->DeleteGlobalRef(classRef);
}

jobject NewObject(jclass classRef, jmethodID constructor) {
  JNIEnv *env = GetJNIEnv();
  // Null on any missing piece; an exception from the constructor is cleared and leaves a null
  // object.
  if (env == nullptr || classRef == nullptr || constructor == nullptr) return nullptr;
  jobject object = env->NewObject(classRef, constructor);
  ClearPendingJavaException();
  return object;
}

jobjectArray NewObjects(jclass classRef, int count) {
  JNIEnv *env = GetJNIEnv();
  if (env == nullptr || classRef == nullptr || count < 0) return nullptr;
  // Elements start null; a negative count gives null.
  jobjectArray array = env->NewObjectArray(count, classRef, nullptr);
  ClearPendingJavaException();
  return array;
}

jstring CharToJString(const char *text) {
  JNIEnv *env = GetJNIEnv();
  // Null for null text, and before initializeUtil has cached String.
  if (text == nullptr || env == nullptr || g_string.stringClass == nullptr) return nullptr;
  // Room for the byte array and the String's local references.
  if (env->EnsureLocalCapacity(2) != 0) {
    ClearPendingJavaException();
    return nullptr;
  }
  jsize length = static_cast<jsize>(strlen(text));
  // Plain ASCII reads the same in every encoding the bridge uses and in the
  // VM's own form: it becomes a String directly.
  bool ascii = true;
  for (jsize i = 0; i < length && ascii; ++i) ascii = static_cast<unsigned char>(text[i]) < 0x80;
  if (ascii) {
    // ASCII bytes are already valid in the VM's modified UTF-8.
    jstring direct = env->NewStringUTF(text);
    ClearPendingJavaException();
    return direct;
  }
  jbyteArray bytes = env->NewByteArray(length);
  if (bytes == nullptr || env->ExceptionCheck()) {
    ClearPendingJavaException();
    return nullptr;
  }
  env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte *>(text));
  // Other bytes decode through String(byte[], encoding), the same encoding JStringToBytes encodes
  // with.
  jstring result = static_cast<jstring>(
      g_string.encoding != nullptr
          ? env->NewObject(g_string.stringClass, g_string.fromBytesWithEncoding, bytes, g_string.encoding)
          : env->NewObject(g_string.stringClass, g_string.fromBytes, bytes));
  ClearPendingJavaException();
  env->DeleteLocalRef(bytes);
  return result;
}

void jStringToChars(jstring text, char **out) {
  ClearPendingJavaException();
  // The caller owns the copy (QXHeapFree); it is null for a null String.
  if (out != nullptr) *out = JStringToBytes(text, nullptr);
}

void jStringToChars(jstring text, char *buffer, int size) {
  ClearPendingJavaException();
  // Always leaves a terminated buffer; with size 10, at most 9 bytes are kept, cut on a character.
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = '\0';
  int converted = 0;
  char *copy = JStringToBytes(text, &converted);
  if (copy == nullptr) return;
  // `converted` counts the terminator, hence the -1 on both lengths.
  size_t length = CutOnCharacter(copy, static_cast<size_t>(converted - 1), static_cast<size_t>(size - 1));
  memcpy(buffer, copy, length + 1);
  QXHeapFree(copy);
}

// Repeatable: cached pieces are skipped. Returns 0 when String or one of its methods is missing,
// and 1 otherwise, even without the Util class.
unsigned char initializeUtil() {
  JNIEnv *env = GetJNIEnv();
  if (env == nullptr) return 0;
  if (g_string.stringClass == nullptr) {
    jclass local = env->FindClass("java/lang/String");
    if (local == nullptr) {
      ClearPendingJavaException();
      return 0;
    }
    g_string.stringClass = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
  }
  struct {
    jmethodID *id;
    const char *name, *signature;
  } const methods[] = {
      {&g_string.fromBytesWithEncoding, "<init>", "([BLjava/lang/String;)V"},
      {&g_string.fromBytes, "<init>", "([B)V"},
      {&g_string.fromChars, "<init>", "([C)V"},
      {&g_string.toCharArray, "toCharArray", "()[C"},
      {&g_string.getBytesWithEncoding, "getBytes", "(Ljava/lang/String;)[B"},
      {&g_string.getBytes, "getBytes", "()[B"},
  };
  for (const auto &m : methods) {
    if (*m.id != nullptr) continue;
    *m.id = env->GetMethodID(g_string.stringClass, m.name, m.signature);
    if (*m.id == nullptr) {
      ClearPendingJavaException();
      return 0;
    }
  }
  if (g_string.encoding == nullptr) {
    jclass util = env->FindClass("com/mirovex/qxsys/api/Util");
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (util == nullptr) return 1;  // the platform default stays in force
    jmethodID get = env->GetStaticMethodID(util, "getConvertedEncoding", "()Ljava/lang/String;");
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (get != nullptr) {
      jstring name = static_cast<jstring>(env->CallStaticObjectMethod(util, get));
      if (env->ExceptionCheck()) env->ExceptionClear();
      if (name != nullptr) {
        // An encoding name of fewer than two characters is ignored, keeping the default.
        if (env->GetStringLength(name) > 1) g_string.encoding = static_cast<jstring>(env->NewGlobalRef(name));
        env->DeleteLocalRef(name);
      }
    }
    env->DeleteLocalRef(util);
  }
  return 1;
}

void cleanupUtil() {
  JNIEnv *env = GetJNIEnv();
  if (env != nullptr) {
    if (g_string.stringClass != nullptr) env->DeleteGlobalRef(g_string.stringClass);
    if (g_string.encoding != nullptr) env->DeleteGlobalRef(g_string.encoding);
  }
  // Resets every cached id as well, so the next initializeUtil looks everything up again.
  g_string = StringSupport{};
}

namespace qxjni {

jclass StringClass() { return g_string.stringClass; }

jobjectArray NewStrings(const QXTextStringList *list) {
  // A null list gives an empty array; elements that fail to convert are skipped.
  int count = list != nullptr ? static_cast<int>(list->count) : 0;
  return BuildArray(g_string.stringClass, count, 1, OnMissing::Skip,
                    [&](int i) -> jobject { return CharToJString(list->items[i]); });
}

jcharArray CharToJCharArray(const char *text) {
  JNIEnv *env = GetJNIEnv();
  if (text == nullptr || env == nullptr) return nullptr;
  jstring s = CharToJString(text);
  if (s == nullptr) return nullptr;
  // String.toCharArray gives the decoded UTF-16 characters.
  jcharArray chars = static_cast<jcharArray>(env->CallObjectMethod(s, g_string.toCharArray));
  ClearPendingJavaException();
  env->DeleteLocalRef(s);
  return chars;
}

namespace {
jstring StringOfChars(jcharArray chars) {
  JNIEnv *env = GetJNIEnv();
  if (chars == nullptr || env == nullptr || g_string.stringClass == nullptr) return nullptr;
  jstring s = static_cast<jstring>(env->NewObject(g_string.stringClass, g_string.fromChars, chars));
  ClearPendingJavaException();
  return s;
}
}  // namespace

void JCharArrayToChars(jcharArray chars, char **out) {
  if (out == nullptr) return;
  *out = nullptr;
  jstring s = StringOfChars(chars);
  if (s == nullptr) return;
  *out = JStringToBytes(s, nullptr);
  GetJNIEnv()->DeleteLocalRef(s);
}

void JCharArrayToChars(jcharArray chars, char *buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  buffer[0] = '\0';
  jstring s = StringOfChars(chars);
  if (s == nullptr) return;
  jStringToChars(s, buffer, size);
  GetJNIEnv()->DeleteLocalRef(s);
}

jbyteArray BytesToJByteArray(const unsigned char *bytes, int size) {
  JNIEnv *env = GetJNIEnv();
  if (bytes == nullptr || env == nullptr || size < 0) return nullptr;
  jbyteArray array = env->NewByteArray(size);
  if (array == nullptr || env->ExceptionCheck()) {
    ClearPendingJavaException();
    return nullptr;
  }
  // Copies `size` bytes; a negative size gives null.
  env->SetByteArrayRegion(array, 0, size, reinterpret_cast<const jbyte *>(bytes));
  return array;
}

unsigned char *JByteArrayToBytes(jbyteArray bytes, int *size) {
  if (size != nullptr) *size = 0;
  JNIEnv *env = Env();
  if (bytes == nullptr || env == nullptr) return nullptr;
  jsize length = env->GetArrayLength(bytes);
  // At least one byte is allocated, so an empty array still returns a non-null copy with *size 0.
  unsigned char *copy = static_cast<unsigned char *>(QXHeapCalloc(length > 0 ? static_cast<size_t>(length) : 1, 1));
  if (copy == nullptr) return nullptr;
  if (length > 0) env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte *>(copy));
  if (size != nullptr) *size = length;
  return copy;
}

bool IsJavaString(jobject object) {
  JNIEnv *env = Env();
  return env != nullptr && object != nullptr && g_string.stringClass != nullptr &&
         env->IsInstanceOf(object, g_string.stringClass);
}

// ---- server version --------------------------------------------------------

void GetServerVersionString(QXControlStruct *control, jobject serverUser, char **version) {
  // A version already stored on the ServerUser is used first; the server is asked only when none
  // is stored.
  jstring known = JQXServerUser::getVersionString(serverUser);
  if (version == nullptr) {
    if (known != nullptr) GetJNIEnv()->DeleteLocalRef(known);
    return;
  }
  *version = nullptr;
  if (known != nullptr) {
    *version = JStringToBytes(known, nullptr);
    GetJNIEnv()->DeleteLocalRef(known);
    return;
  }
  uint32_t option = 4;
  // One request item is sent; the answer is used only when the call succeeds and the first item is
  // a non-null text of the checked data type.
  QXServerInfoRequestList request{1, &option};
  QXServerInfoList result{0, nullptr};
  QXStatusList status{0, nullptr};
  int rc = QXGetServerInfo(control, &request, &result, &status);
  if (rc == 0 && result.count > 0 && result.items[0].value.dataType == 4 && result.items[0].value.value.text != nullptr) {
    const char *text = result.items[0].value.value.text;
    *version = static_cast<char *>(QXHeapCalloc(strlen(text) + 1, 1));
    if (*version != nullptr) memcpy(*version, text, strlen(text));
  }
  FreeQXServerInfoList(&result, 0);
  FreeQXStatusList(&status, 0);
  // Stored back on the ServerUser so later calls skip the server.
  if (rc == 0 && *version != nullptr) JQXServerUser::setVersionString(serverUser, *version);
}

// "6.3.1" against "6.10" gives -1 (3 < 10). "7" against "7.0" gives 0: the missing part reads as
// 0.
int CompareVersions(const char *a, const char *b) {
  // Dotted numbers compared in turn; a missing part counts as 0.
  while (*a != '\0' || *b != '\0') {
    char *endA = nullptr, *endB = nullptr;
    unsigned long x = strtoul(a, &endA, 10), y = strtoul(b, &endB, 10);
    if (x != y) return x < y ? -1 : 1;
    a = endA == a ? a + strlen(a) : endA;
    b = endB == b ? b + strlen(b) : endB;
    if (*a == '.') ++a;
    if (*b == '.') ++b;
    // Stops at a non-digit after a dot or part, so "7.1a" against "7.1b" compares equal.
    if ((*a != '\0' && (*a < '0' || *a > '9')) || (*b != '\0' && (*b < '0' || *b > '9'))) break;
  }
  return 0;
}

bool DecideGetMultipleSupport(MultipleKind kind, QXControlStruct *control, jobject serverUser) {
  static const char *const kMinimum[] = {"4.5", "5.0", "6.0", "6.3", "6.3", "7.0", "7.0"};
  char *version = nullptr;
  GetServerVersionString(control, serverUser, &version);
  if (version == nullptr) return false;
  // `kind` indexes the minimum table, so it must be below its seven rows. The outcome is stored on
  // the ServerUser; with no version, nothing is stored.
  bool supported = CompareVersions(version, kMinimum[static_cast<int>(kind)]) >= 0;
  QXHeapFree(version);
  JQXServerUser::setGetMultipleSupported(serverUser, kind, supported ? 1 : 0);
  return supported;
}

// Compacts in place and keeps the order, comparing whole QXName buffers. Returns null when nothing
// is kept, with the list's count set to 0.
QXNameList *FilterNameList(QXNameList *list, int count, const QXName *allowed) {
  if (list == nullptr) return nullptr;
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list->count; ++i) {
    bool found = false;
    for (int k = 0; k < count && !found; ++k) found = strncmp(list->items[i], allowed[k], sizeof(QXName)) == 0;
    if (found) {
      if (kept != i) memcpy(list->items[kept], list->items[i], sizeof(QXName));
      ++kept;
    }
  }
  list->count = kept;
  return kept > 0 ? list : nullptr;
}

// Nothing to set up; the mutex is constructed statically.
int InitializeLock() { return 0; }
int EnterLock() {
  g_bridgeLock.lock();
  return 0;
}
int LeaveLock() {
  g_bridgeLock.unlock();
  return 0;
}

void ThrowQXException(const QXStatusList *status) {
  jobject exception = JQXException::NewObject(status);
  JNIEnv *env = GetJNIEnv();
  if (exception != nullptr && env != nullptr) env->Throw(static_cast<jthrowable>(exception));
}

}  // namespace qxjni

// ---- control record and status ----------------------------------------------

void MakeQXControlStruct(QXControlStruct *control, jobject proxy, jobject serverUser) {
  if (control == nullptr) return;
  // Zeroed, so a null serverUser leaves empty credentials and settings.
  memset(control, 0, sizeof *control);
  if (serverUser != nullptr) {
    control->cacheId = JQXServerUser::getCacheId(serverUser);
    control->operationTime = JQXServerUser::getOperationTime(serverUser);
    JQXServerUser::getUser(serverUser, control->user);
    JQXServerUser::getPassword(serverUser, control->password);
    JQXServerUser::getAuthentication(serverUser, control->authentication);
    JQXServerUser::getLocale(serverUser, control->locale, sizeof control->locale);
    JQXServerUser::getCharset(serverUser, control->charset, sizeof control->charset);
    JQXServerUser::getServer(serverUser, control->server, sizeof control->server);
    JQXServerUser::getTimeZone(serverUser, control->timeZone, sizeof control->timeZone);
    JQXServerUser::getCustomDateFormat(serverUser, control->customDateFormat, sizeof control->customDateFormat);
    JQXServerUser::getCustomTimeFormat(serverUser, control->customTimeFormat, sizeof control->customTimeFormat);
  }
  // The session id is a session number, never above 32 bits (a number the
  // Proxy stored through a 32-bit int may read back negative). A long that
  // 32 bits do not hold names no session: it goes as a number the library
  // refuses, never cut to the session its low bits would name.
  jlong id = proxy != nullptr ? CallLong(proxy, Mid(cache::Proxy, row::Proxy::getSessionId)) : 0;
  // Example: -1 becomes 4294967295, the same bits as the 32-bit int it came from; 4294967296
  // becomes UINTPTR_MAX.
  control->sessionId = id >= INT32_MIN && id <= static_cast<jlong>(UINT32_MAX) ? static_cast<uint32_t>(id) : UINTPTR_MAX;
}

void UpdateContextInfo(jobject serverUser, QXControlStruct *control) {
  ClearPendingJavaException();
  // Pending exceptions are cleared first, so the setters below can run.
  if (serverUser == nullptr || control == nullptr) return;
  JQXServerUser::setCacheId(serverUser, control->cacheId);
  JQXServerUser::setOperationTime(serverUser, control->operationTime);
}

// An id that named no session stays as the caller gave it.
void UpdateSessionInfo(jobject proxy, QXControlStruct *control) {
  // Only ids within 32 bits are written back, as a 32-bit int: 4294967295 goes back as -1.
  if (proxy != nullptr && control != nullptr && control->sessionId <= UINT32_MAX)
    JProxy::setSessionId(proxy, static_cast<int32_t>(control->sessionId));
}

void UpdateLastStatus(jobject serverUser, QXStatusList *status, int returnCode) {
  // The stored status and the thrown exception carry the same array.
  jobjectArray array = JStatusInfo::NewObjects(status);
  if (serverUser != nullptr) JQXServerUser::setLastStatus(serverUser, array);
  ClearPendingJavaException();
  // Return codes 2 and 3 also throw; any other code only stores the status.
  if (returnCode == 2 || returnCode == 3) {
    jobject exception = NewQXException(array);
    JNIEnv *env = GetJNIEnv();
    if (exception != nullptr && env != nullptr) env->Throw(static_cast<jthrowable>(exception));
  }
}

void VerifyStatus(jobject serverUser, QXStatusList *status, int returnCode) {
  UpdateLastStatus(serverUser, status, returnCode);
}

void VerifyBulkStatus(jobject serverUser, QXStatusList *status, QXBulkEntryReturnList *results, int returnCode) {
  jobjectArray array = JStatusInfo::NewObjects(status);
  if (serverUser != nullptr) JQXServerUser::setLastStatus(serverUser, array);
  ClearPendingJavaException();
  if (returnCode != 2 && returnCode != 3) return;
  // Like UpdateLastStatus, but the exception also carries the per-entry bulk results.
  jobject exception = NewBulkException(array, results);
  JNIEnv *env = GetJNIEnv();
  if (exception != nullptr && env != nullptr) env->Throw(static_cast<jthrowable>(exception));
}
