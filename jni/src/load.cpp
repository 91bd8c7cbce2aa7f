// Loading and unloading of the bridge by the Java VM.
#include <locale.h>

#include "bridge_runtime.h"
#include "qualifier_text.h"
#include "qx/utl/charset.h"
#include "qx/utl/osprim.h"
#include "qx/utl/utf8mode.h"
#include "units.h"

namespace qxjni {

// The slot that the qualification-text natives keep their per-call context
// in, and the field "value" of java.lang.Integer that the count holders of
// the natives are written through.
uint32_t g_qualifierSlot = 0xFFFFFFFFu;
jfieldID g_integerValue = nullptr;

}  // namespace qxjni

using namespace qxjni;

extern "C" QX_EXPORT jint JNI_OnLoad(JavaVM *vm, void *) {
  SetJavaVM(vm);
  setlocale(LC_ALL, "");
  InitializeLock();
  ostlsalloc(&g_qualifierSlot);
  InitQualifierKeywords();
  InitMbutilExt(CS_UTF8);
  mbsetutf8mode(1);

  bool bound = BindTableClasses();
  if (bound) {
    BindLookupClasses();
    BindValueExtras();
    initializeUtil();
  }

  // The Integer binding is looked up in every case.
  g_integerValue = nullptr;
  if (JNIEnv *env = GetJNIEnv()) {
    jclass integer = env->FindClass("java/lang/Integer");
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (integer != nullptr) {
      g_integerValue = env->GetFieldID(integer, "value", "I");
      if (env->ExceptionCheck()) env->ExceptionClear();
      env->DeleteLocalRef(integer);
    }
  }
  if (bound && g_integerValue != nullptr) return JNI_VERSION_1_2;
  // Refused: keep no class of a package the library cannot serve.
  ostlsfree(g_qualifierSlot);
  g_qualifierSlot = 0xFFFFFFFFu;
  ReleaseAllClasses();
  ReleaseValueExtras();
  cleanupUtil();
  return -1;
}

// The VM calls this name when the class loader of the library goes away.
extern "C" QX_EXPORT void JNI_OnUnload(JavaVM *, void *) {
  if (g_qualifierSlot != 0xFFFFFFFFu) ostlsfree(g_qualifierSlot);
  g_qualifierSlot = 0xFFFFFFFFu;
  ReleaseAllClasses();
  ReleaseValueExtras();
  cleanupUtil();
  g_integerValue = nullptr;
  SetJavaVM(nullptr);
}

// The same hook under the spelling that older callers use.
extern "C" QX_EXPORT void JNI_OnUnLoad(JavaVM *vm, void *reserved) { JNI_OnUnload(vm, reserved); }
