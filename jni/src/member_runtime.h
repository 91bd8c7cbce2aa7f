// Member tables of the Java classes the bridge binds to: one row per field or
// method, and one cache per class. The rows come from the member catalogue
// (generated member_tables.h); one engine binds them at load.
#ifndef QX_JNI_MEMBER_RUNTIME_H
#define QX_JNI_MEMBER_RUNTIME_H

#include <jni.h>
#include <stdint.h>

#include "qx/qxdefs.h"

// One member: kind 0 field, 1 method; two words the bridge keeps and never
// reads (2 and 9 for constructors, 0 and 11 for methods, 0 and 0 for
// fields); the ids filled at load.
struct MemberDescriptor {
  int32_t kind;
  const char *name;
  const char *signature;
  int32_t reserved1;
  int32_t reserved2;
  jmethodID methodId;
  jfieldID fieldId;
};

namespace qxjni {

// A class of the package: its table, whether it is bound strictly (every
// row must resolve) or looked up member by member, and what the load found.
struct ClassCache {
  const char *path;
  MemberDescriptor *rows;
  int32_t count;
  bool lookup;
  jclass ref;
  int32_t fieldsFound;
  int32_t methodsFound;
};

inline jmethodID Mid(const ClassCache &c, int row) { return c.rows[row].methodId; }
inline jfieldID Fid(const ClassCache &c, int row) { return c.rows[row].fieldId; }

// Binds one class: a strict class through InitializeReferences (false when
// the class or any member is missing), a looked-up class member by member
// (false only when the class is missing).
bool BindClass(ClassCache &c);
// Drops the class reference and the ids of one class.
void ReleaseClass(ClassCache &c);

}  // namespace qxjni

#endif
