// JNI calls as the converters make them: each fetches the environment (Env),
// does nothing for a null object or id, and clears the exception the call
// raised, so that the next call is never made with an exception pending.
#ifndef QX_JNI_JNI_CALLS_H
#define QX_JNI_JNI_CALLS_H

#include <type_traits>

#include "bridge_runtime.h"
#include "member_tables.h"
#include "qx/qxfree.h"

namespace qxjni {

template <typename... A>
jobject CallObject(jobject o, jmethodID m, A... a) {
  JNIEnv *env = Env();
  if (env == nullptr || o == nullptr || m == nullptr) return nullptr;
  jobject r = env->CallObjectMethod(o, m, a...);
  if (TakeException(env)) return nullptr;
  return r;
}

template <typename... A>
jint CallInt(jobject o, jmethodID m, A... a) {
  JNIEnv *env = Env();
  if (env == nullptr || o == nullptr || m == nullptr) return 0;
  jint r = env->CallIntMethod(o, m, a...);
  return TakeException(env) ? 0 : r;
}

template <typename... A>
jlong CallLong(jobject o, jmethodID m, A... a) {
  JNIEnv *env = Env();
  if (env == nullptr || o == nullptr || m == nullptr) return 0;
  jlong r = env->CallLongMethod(o, m, a...);
  return TakeException(env) ? 0 : r;
}

template <typename... A>
jdouble CallDouble(jobject o, jmethodID m, A... a) {
  JNIEnv *env = Env();
  if (env == nullptr || o == nullptr || m == nullptr) return 0;
  jdouble r = env->CallDoubleMethod(o, m, a...);
  return TakeException(env) ? 0 : r;
}

template <typename... A>
void CallVoid(jobject o, jmethodID m, A... a) {
  JNIEnv *env = Env();
  if (env == nullptr || o == nullptr || m == nullptr) return;
  env->CallVoidMethod(o, m, a...);
  TakeException(env);
}

// A new object of the class of `c` through its constructor at `row`.
template <typename... A>
jobject Construct(const ClassCache &c, int row, A... a) {
  JNIEnv *env = Env();
  if (env == nullptr || c.ref == nullptr || Mid(c, row) == nullptr) return nullptr;
  jobject r = env->NewObject(c.ref, Mid(c, row), a...);
  if (TakeException(env)) return nullptr;
  return r;
}

inline jobject GetObjectField(jobject o, jfieldID f) {
  JNIEnv *env = Env();
  return env == nullptr || o == nullptr || f == nullptr ? nullptr : env->GetObjectField(o, f);
}
inline jlong GetLongField(jobject o, jfieldID f) {
  JNIEnv *env = Env();
  return env == nullptr || o == nullptr || f == nullptr ? 0 : env->GetLongField(o, f);
}
inline void SetObjectField(jobject o, jfieldID f, jobject v) {
  JNIEnv *env = Env();
  if (env != nullptr && o != nullptr && f != nullptr) env->SetObjectField(o, f, v);
}
inline void SetBooleanField(jobject o, jfieldID f, bool v) {
  JNIEnv *env = Env();
  if (env != nullptr && o != nullptr && f != nullptr) env->SetBooleanField(o, f, v ? JNI_TRUE : JNI_FALSE);
}

inline void DeleteLocal(jobject o) {
  JNIEnv *env = Env();
  if (env != nullptr && o != nullptr) env->DeleteLocalRef(o);
}

// Reserves local references for a loop over `count` items; false when the
// VM cannot (the frame is then not pushed).
inline bool PushFrame(int count) {
  JNIEnv *env = Env();
  if (env == nullptr || env->PushLocalFrame(count > 0 ? count : 1) != 0) {
    ClearPendingJavaException();
    return false;
  }
  return true;
}
// Pops the frame, keeping `keep` (a reference made inside it) alive.
inline jobject PopFrame(jobject keep) {
  JNIEnv *env = Env();
  return env == nullptr ? nullptr : env->PopLocalFrame(keep);
}

// Stores `element` at `index` and drops its local reference; false when
// the store raised an exception.
inline bool StoreElement(jobjectArray array, int index, jobject element) {
  JNIEnv *env = Env();
  if (env == nullptr) return false;
  env->SetObjectArrayElement(array, index, element);
  bool failed = TakeException(env);
  if (element != nullptr) env->DeleteLocalRef(element);
  return !failed;
}

inline int ArrayLength(jarray array) {
  JNIEnv *env = Env();
  if (env == nullptr || array == nullptr) return 0;
  jsize n = env->GetArrayLength(array);
  return TakeException(env) ? 0 : n;
}

inline jobject ArrayElement(jobjectArray array, int index) {
  JNIEnv *env = Env();
  if (env == nullptr || array == nullptr) return nullptr;
  jobject e = env->GetObjectArrayElement(array, index);
  return TakeException(env) ? nullptr : e;
}

// What a list conversion does at an element it cannot make or read: stop
// there (later elements stay null or zero), or leave that one and go on;
// a read may also hand a null element to its fill (Fill; a build skips).
enum class OnMissing { Stop, Skip, Fill };

// A Java array of `count` objects of `elementClass` (or of the class of
// `c`); element i is make(i),
// built inside one local frame of `refsPerItem` references per element. Null
// when the array or the frame cannot be had.
template <typename Make>
jobjectArray BuildArray(jclass elementClass, int count, int refsPerItem, OnMissing policy, Make make) {
  ScopedEnv scope;
  jobjectArray array = ::NewObjects(elementClass, count);
  if (array == nullptr || count == 0) return array;
  if (!PushFrame(count * refsPerItem)) {
    DeleteLocal(array);
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    jobject element = make(i);
    if (element == nullptr) {
      if (policy == OnMissing::Stop) break;
      continue;
    }
    if (!StoreElement(array, i, element)) break;
  }
  PopFrame(nullptr);
  ClearPendingJavaException();
  return array;
}
template <typename Make>
jobjectArray BuildArray(const ClassCache &c, int count, int refsPerItem, OnMissing policy, Make make) {
  return BuildArray(c.ref, count, refsPerItem, policy, make);
}

// Elements that ReadArray reads under one local frame, and the references
// the frame holds for each: the element, and what its fill keeps until the
// frame goes.
constexpr int kReadChunk = 64;
constexpr int kReadRefsPerItem = 4;

// Reads a Java array into a list of zero-filled items (QXHeapCalloc): item i
// is filled by fill(element, item). False, with the list empty, for a null
// or empty array or when the items cannot be had. The elements are read in
// chunks, each inside one local frame: popping it releases the chunk's
// element references and those its fills left, in one call instead of one
// per reference. When the VM cannot push a frame, each element reference is
// deleted after its fill instead.
template <typename List, typename Fill>
bool ReadArray(jobjectArray array, List &list, OnMissing policy, Fill fill) {
  list.count = 0;
  list.items = nullptr;
  ScopedEnv scope;
  int count = ArrayLength(array);
  if (count == 0) return false;
  using Item = typename std::remove_pointer<decltype(list.items)>::type;
  list.items = static_cast<Item *>(QXHeapCalloc(static_cast<size_t>(count), sizeof(Item)));
  if (list.items == nullptr) return false;
  list.count = static_cast<uint32_t>(count);
  JNIEnv *env = Env();
  bool stop = false;
  for (int start = 0; start < count && !stop; start += kReadChunk) {
    int end = count - start > kReadChunk ? start + kReadChunk : count;
    bool framed = PushFrame((end - start) * kReadRefsPerItem);
    for (int i = start; i < end; ++i) {
      // An index below the array's length cannot raise.
      jobject element = env->GetObjectArrayElement(array, i);
      if (element == nullptr && policy != OnMissing::Fill) {
        if (policy == OnMissing::Skip) continue;
        stop = true;
        break;
      }
      fill(element, list.items[i]);
      if (!framed) DeleteLocal(element);
    }
    if (framed) PopFrame(nullptr);
  }
  return true;
}

}  // namespace qxjni

#endif
