// One Java VM per test program, started with -Xcheck:jni; the package loads
// the bridge library from its Proxy class, as a Java program does, and the
// program, which holds the bridge's code as well, binds the same classes for
// the converters it tests. The Bridge fixture keeps each test's local
// references in a frame of their own.
#ifndef QX_TESTS_QXJNI70_VM_FIXTURE_H
#define QX_TESTS_QXJNI70_VM_FIXTURE_H

#include <gtest/gtest.h>
#include <jni.h>

#include <string>

#include "bridge_runtime.h"
#include "jni_calls.h"
#include "member_tables.h"
#include "units.h"

extern "C" void JNI_OnUnLoad(JavaVM *vm, void *reserved);

namespace {

JavaVM *g_vm = nullptr;
JNIEnv *g_env = nullptr;

// One VM for the whole program (a process can start only one); the package
// loads the bridge library from its Proxy class, as a Java program does.
class VirtualMachine : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string classPath = std::string("-Djava.class.path=") + QX_API_JAR;
    std::string libraryPath = std::string("-Djava.library.path=") + QX_LIB_DIR;
    JavaVMOption options[] = {{const_cast<char *>(classPath.c_str()), nullptr},
                              {const_cast<char *>(libraryPath.c_str()), nullptr},
                              {const_cast<char *>("-Xcheck:jni"), nullptr},
                              {const_cast<char *>("-Xmx64m"), nullptr}};
    JavaVMInitArgs args{JNI_VERSION_1_8, 4, options, JNI_FALSE};
    ASSERT_EQ(JNI_CreateJavaVM(&g_vm, reinterpret_cast<void **>(&g_env), &args), JNI_OK);
    jclass proxy = g_env->FindClass("com/mirovex/qxsys/api/Proxy");  // loads the library
    ASSERT_NE(proxy, nullptr);
    jmethodID init = g_env->GetMethodID(proxy, "<init>", "()V");
    jobject object = g_env->NewObject(proxy, init);  // runs the static initializer
    ASSERT_FALSE(g_env->ExceptionCheck());
    g_env->DeleteLocalRef(object);
    g_env->DeleteLocalRef(proxy);
    // This program holds the bridge's code as well: its load routine binds
    // the same classes for the converters tested here.
    ASSERT_EQ(JNI_OnLoad(g_vm, nullptr), JNI_VERSION_1_2);
    ASSERT_EQ(GetJNIEnv(), g_env);
  }
};

const auto *const g_registered = ::testing::AddGlobalTestEnvironment(new VirtualMachine);

// Local references of one test, released when it ends. Tests call the
// converters outside any native: a tree refused for its depth leaves its
// mark on the thread, which the end of a native would clear.
class Bridge : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(g_env->PushLocalFrame(64), 0); }
  void TearDown() override {
    g_env->PopLocalFrame(nullptr);
    qxjni::ForgetTooDeepQualifier();
  }

  static jobject NewPlain(const qxjni::ClassCache &c) {
    jmethodID init = g_env->GetMethodID(c.ref, "<init>", "()V");
    return g_env->NewObject(c.ref, init);
  }
  static bool Equal(jobject a, jobject b) {
    jclass object = g_env->FindClass("java/lang/Object");
    jmethodID equals = g_env->GetMethodID(object, "equals", "(Ljava/lang/Object;)Z");
    bool same = a != nullptr && g_env->CallBooleanMethod(a, equals, b);
    return !g_env->ExceptionCheck() && same;
  }
  static std::string Text(jstring s) {
    if (s == nullptr) return "<null>";
    const char *chars = g_env->GetStringUTFChars(s, nullptr);
    std::string out(chars);
    g_env->ReleaseStringUTFChars(s, chars);
    return out;
  }
  static jstring Utf16(const std::u16string &text) {
    return g_env->NewString(reinterpret_cast<const jchar *>(text.data()), static_cast<jsize>(text.size()));
  }
};

}  // namespace

#endif
