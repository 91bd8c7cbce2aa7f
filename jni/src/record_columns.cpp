// The engine of the column-described converter units and of the tagged
// unions (record_columns.h).
#include "record_columns.h"

#include <string.h>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "units.h"

namespace qxjni {

namespace {

// The most columns a unit may have. NewUnitObject keeps its jvalue and reference arrays on the
// stack with this many slots, and a unit with more columns converts to null.
constexpr int kMaxColumns = 24;

const char *At(const void *record, uint32_t offset) { return static_cast<const char *>(record) + offset; }
char *At(void *record, uint32_t offset) { return static_cast<char *>(record) + offset; }

// Reads the word through memcpy, so a member at an offset that is not 4-aligned is read without an
// unaligned access.
uint32_t Word(const void *record, uint32_t offset) {
  uint32_t w;
  memcpy(&w, At(record, offset), sizeof w);
  return w;
}

// A whenOffset of -1 always applies. Otherwise the column applies only when the tag word matches:
// whenOffset 0 with whenValue 2 applies to a record whose first word is 2.
bool Applies(const Column &c, const void *record) {
  return c.whenOffset < 0 || Word(record, static_cast<uint32_t>(c.whenOffset)) == c.whenValue;
}

// A fixed-size buffer as a String (its bytes need not hold a terminator).
jstring FixedText(const char *buffer, uint32_t size) {
  // Copies at most 256 bytes and adds the terminator, so a full buffer without one still converts.
  // Longer buffers are cut to their first 256 bytes.
  char copy[256 + 1];
  size_t n = size < sizeof copy - 1 ? size : sizeof copy - 1;
  memcpy(copy, buffer, n);
  copy[n] = '\0';
  return CharToJString(copy);
}

// Only these carries read the member as a 32-bit word; texts, fixed buffers and nested records are
// read by their own cases in Argument.
bool HoldsWord(Carry c) {
  return c != Carry::Text && c != Carry::Fixed && c != Carry::FixedName && c != Carry::FixedServer &&
         c != Carry::Nested;
}

// The argument of one column: its jvalue, and the local reference to drop
// after the call (null for a number).
jobject Argument(const Column &c, const void *record, jvalue &value) {
  const char *member = At(record, c.offset);
  bool applies = Applies(c, record);
  // A column that does not apply passes 0, so a number column outside its tag travels as zero.
  uint32_t word = applies && HoldsWord(c.carry) ? Word(record, c.offset) : 0;
  // Clears all 64 bits first, so a jint or jboolean store leaves no stale bytes in the jvalue.
  value.j = 0;
  switch (c.carry) {
    case Carry::Word:
    // Number carries return here, before the reference switch, and so have no local reference to
    // drop.
    case Carry::IdNumber: value.j = static_cast<jlong>(word); return nullptr;
    case Carry::SignedWord: value.j = static_cast<jlong>(static_cast<int32_t>(word)); return nullptr;
    case Carry::Int: value.i = static_cast<jint>(word); return nullptr;
    case Carry::Flag:
      value.z = applies && *reinterpret_cast<const unsigned char *>(member) != 0 ? JNI_TRUE : JNI_FALSE;
      return nullptr;
    default: break;
  }
  jobject ref = nullptr;
  if (applies) {
    switch (c.carry) {
      case Carry::Text: {
        const char *text;
        // The member holds a char pointer; memcpy reads it whatever the member's alignment.
        memcpy(&text, member, sizeof text);
        ref = CharToJString(text);
        break;
      }
      case Carry::Fixed: ref = FixedText(member, c.size); break;
      case Carry::FixedName:
      case Carry::FixedServer: {
        // Zero-filled with one spare byte, so a copy of up to 256 bytes is always terminated.
        char copy[256 + 1] = {};
        memcpy(copy, member, c.size < 256 ? c.size : 256);
        ref = c.carry == Carry::FixedName ? NewNameID(copy) : NewServerNameID(copy);
        break;
      }
      case Carry::IdObject: ref = NewInternalID(word); break;
      case Carry::FieldIdObject: ref = Construct(cache::FieldID, row::FieldID::init_2, static_cast<jlong>(word)); break;
      case Carry::Nested: ref = c.toJava(member); break;
      default: break;
    }
  }
  // Every reference carry passes null when the column does not apply.
  value.l = ref;
  return ref;
}

// Stores an argument into the column's field (units built field by field).
void StoreField(const Unit &u, const Column &c, jobject object, const jvalue &value) {
  JNIEnv *env = Env();
  // A column whose member is declared on a base class names that class's cache in `owner`.
  const ClassCache &owner = c.source.owner != nullptr ? *c.source.owner : *u.cls;
  jfieldID f = Fid(owner, c.source.row);
  // Only field-sourced columns can be stored; a getter-sourced column is skipped here.
  if (env == nullptr || object == nullptr || f == nullptr || !c.source.field) return;
  switch (c.source.type) {
    case 'J': env->SetLongField(object, f, value.j); break;
    case 'I': env->SetIntField(object, f, value.i); break;
    case 'Z': env->SetBooleanField(object, f, value.z); break;
    default: env->SetObjectField(object, f, value.l); break;
  }
  // An exception from one store is taken, so the following columns are still set.
  TakeException(env);
}

// The Java value a column reads back, as a long or an object reference.
struct Read {
  jlong number = 0;
  jobject object = nullptr;
};

// 'J', 'I' and 'Z' widen into `number`; any other type letter reads an object reference, which the
// caller must drop.
Read ReadSource(const Unit &u, const Column &c, jobject object) {
  Read r;
  JNIEnv *env = Env();
  const ClassCache &owner = c.source.owner != nullptr ? *c.source.owner : *u.cls;
  if (env == nullptr || object == nullptr) return r;
  if (c.source.field) {
    jfieldID f = Fid(owner, c.source.row);
    if (f == nullptr) return r;
    switch (c.source.type) {
      case 'J': r.number = env->GetLongField(object, f); break;
      case 'I': r.number = env->GetIntField(object, f); break;
      case 'Z': r.number = env->GetBooleanField(object, f); break;
      default: r.object = env->GetObjectField(object, f); break;
    }
  } else {
    jmethodID m = Mid(owner, c.source.row);
    if (m == nullptr) return r;
    switch (c.source.type) {
      case 'J': r.number = env->CallLongMethod(object, m); break;
      case 'I': r.number = env->CallIntMethod(object, m); break;
      case 'Z': r.number = env->CallBooleanMethod(object, m); break;
      default: r.object = env->CallObjectMethod(object, m); break;
    }
  }
  // An exception during the read discards the value, so the member keeps the zero GetUnitRecord
  // wrote.
  if (TakeException(env)) r = Read{};
  return r;
}

// A name read from a String, a NameID or a ServerNameID, cut on a character
// to size - 1 bytes.
void BoundedName(jobject held, char *buffer, uint32_t size) {
  // Zero-filled first, so a null object leaves an empty name.
  memset(buffer, 0, size);
  if (held == nullptr) return;
  if (IsJavaString(held))
    jStringToChars(static_cast<jstring>(held), buffer, static_cast<int>(size));
  else
    NameOf(held, buffer, static_cast<int>(size));
}

// Applies reads the record being filled. A tag word must therefore come from an earlier column,
// because the record starts zeroed and is filled in column order.
void ReadColumn(const Unit &u, const Column &c, jobject object, void *record) {
  if (!Applies(c, record)) return;
  Read r = ReadSource(u, c, object);
  char *member = At(record, c.offset);
  auto setWord = [&](uint32_t w) { memcpy(member, &w, sizeof w); };
  switch (c.carry) {
    case Carry::Text: {
      // A new heap copy that the record then owns; a null String stores a null pointer.
      char *text = JStringToBytes(static_cast<jstring>(r.object), nullptr);
      memcpy(member, &text, sizeof text);
      break;
    }
    case Carry::Fixed:
    case Carry::FixedName:
    case Carry::FixedServer: BoundedName(r.object, member, c.size); break;
    case Carry::Word:
    case Carry::SignedWord:
    // Keeps the low 32 bits: a long of 0x100000005 stores 5.
    case Carry::Int: setWord(static_cast<uint32_t>(r.number)); break;
    case Carry::Flag: *reinterpret_cast<unsigned char *>(member) = r.number != 0 ? 1 : 0; break;
    case Carry::IdNumber:
    case Carry::IdObject:
    case Carry::FieldIdObject:
      // For an object source, only an InternalID gives its id; null or any other object stores 0.
      setWord(c.source.type == 'L' ? (IsInstance(r.object, cache::InternalID) ? InternalIdOf(r.object) : 0u)
                                   : static_cast<uint32_t>(r.number));
      break;
    // The nested converter is called with a null object too, as the header allows.
    case Carry::Nested: c.fromJava(r.object, member); break;
  }
  ClearPendingJavaException();
  // r.object is null for number reads.
  DeleteLocal(r.object);
}

// A per-thread depth, so nested conversions on different threads do not count against each other.
thread_local int t_unionDepth = 0;

struct DepthGuard {
  bool ok;
  // The counter goes up even when the limit is passed, and the destructor always brings it down.
  // ok turns false at the 257th open level.
  DepthGuard() : ok(++t_unionDepth <= kMaxUnionDepth) {}
  ~DepthGuard() { --t_unionDepth; }
};

}  // namespace

jobject NewUnitObject(const Unit &u, const void *record) {
  if (record == nullptr || u.count > kMaxColumns) return nullptr;
  jvalue args[kMaxColumns];
  jobject refs[kMaxColumns] = {};
  // Every argument is built first, in column order; each column's local reference is kept for
  // release after construction.
  for (int i = 0; i < u.count; ++i) refs[i] = Argument(u.columns[i], record, args[i]);
  jobject object = nullptr;
  JNIEnv *env = Env();
  if (u.constructor >= 0) {
    if (env != nullptr && u.cls->ref != nullptr && Mid(*u.cls, u.constructor) != nullptr) {
      // The constructor's parameters must follow the column order, since `args` is passed as
      // built.
      object = env->NewObjectA(u.cls->ref, Mid(*u.cls, u.constructor), args);
      if (TakeException(env)) object = nullptr;
    }
  } else {
    // Without a full constructor, the plain object is built and the fields are set one by one;
    // nothing is stored when construction fails.
    object = Construct(*u.cls, u.plain);
    for (int i = 0; i < u.count && object != nullptr; ++i) StoreField(u, u.columns[i], object, args[i]);
  }
  // The array starts zeroed, so slots of number columns and slots past `count` hold null.
  for (jobject ref : refs) DeleteLocal(ref);
  return object;
}

void GetUnitRecord(const Unit &u, jobject object, void *record) {
  if (record == nullptr) return;
  // Zeroed before any check, so a null or foreign object gives an empty record of u.size bytes.
  memset(record, 0, u.size);
  if (object == nullptr || !IsInstance(object, *u.cls)) return;
  for (int i = 0; i < u.count; ++i) ReadColumn(u, u.columns[i], object, record);
}

jobjectArray NewItemArray(const ClassCache &c, const void *list, size_t itemSize, ToJava make) {
  if (list == nullptr) return nullptr;
  uint32_t count = Word(list, 0);
  const char *items = nullptr;
  // Every list is read with QXNameList's layout: a count word, then the items pointer at that
  // member's offset.
  memcpy(&items, At(list, offsetof(QXNameList, items)), sizeof items);
  // A null items pointer gives an empty array whatever the count says.
  if (items == nullptr) count = 0;
  return BuildArray(c, static_cast<int>(count), 8, OnMissing::Stop,
                    [&](int i) { return make(items + static_cast<size_t>(i) * itemSize); });
}

void GetItemList(jobjectArray array, void *list, size_t itemSize, FromJava fill) {
  uint32_t count = static_cast<uint32_t>(ArrayLength(array));
  char *items = nullptr;
  // Calloc zero-fills the items, so a null element leaves its item zero. An empty array and a
  // failed allocation both give count 0 and null items.
  if (count > 0) items = static_cast<char *>(QXHeapCalloc(count, itemSize));
  if (items == nullptr) count = 0;
  // The count and pointer are written before any fill, so the list's free routine reaches every
  // item even if a fill stops part-way.
  memcpy(At(list, 0), &count, sizeof count);
  memcpy(At(list, offsetof(QXNameList, items)), &items, sizeof items);
  for (uint32_t i = 0; i < count; ++i) {
    jobject element = ArrayElement(array, static_cast<int>(i));
    if (element != nullptr) fill(element, items + static_cast<size_t>(i) * itemSize);
    // Each element's reference is dropped at once, so a long array does not pile up local
    // references.
    DeleteLocal(element);
  }
}

jobject NewUnionObject(const UnionUnit &u, const void *record) {
  if (record == nullptr) return nullptr;
  DepthGuard depth;
  // Past the depth limit the result is null, not a partial object.
  if (!depth.ok) return nullptr;
  uint32_t kind = Word(record, 0);
  jobject object = Construct(*u.cls, u.plain);
  if (object == nullptr) return nullptr;
  // The kind is set first, so an object whose member is not converted still reports its kind.
  CallVoid(object, Mid(*u.cls, u.setKind), static_cast<jint>(kind));
  // Kinds must lie below both the Java rows and the arm table: with count 5, kinds 1 to 4 convert
  // their member.
  if (kind == 0 || kind >= static_cast<uint32_t>(u.kindRows) || kind >= static_cast<uint32_t>(u.count))
    return object;
  const Arm &arm = u.arms[kind];
  const char *member = At(record, u.memberOffset);
  jobject part = nullptr;
  switch (arm.how) {
    case Arm::None: return object;
    case Arm::Text: {
      const char *text;
      memcpy(&text, member, sizeof text);
      part = CharToJString(text);
      // A text arm is stored through its setter, not through the kind's field.
      CallVoid(object, Mid(*u.cls, arm.textSetter), part);
      DeleteLocal(part);
      return object;
    }
    case Arm::InPlace: part = arm.toJava(member); break;
    case Arm::Owned: {
      const void *owned;
      memcpy(&owned, member, sizeof owned);
      // An owned arm's member is a pointer; a null pointer leaves the field null.
      part = owned != nullptr ? arm.toJava(owned) : nullptr;
      break;
    }
  }
  // Row k of the class cache is the field of kind k.
  SetObjectField(object, Fid(*u.cls, static_cast<int>(kind)), part);
  ClearPendingJavaException();
  DeleteLocal(part);
  return object;
}

void GetUnionRecord(const UnionUnit &u, jobject object, void *record, size_t size) {
  if (record == nullptr) return;
  memset(record, 0, size);
  if (object == nullptr || !IsInstance(object, *u.cls)) return;
  DepthGuard depth;
  uint32_t kind = static_cast<uint32_t>(CallInt(object, Mid(*u.cls, u.getKind)));
  // The kind is stored even when it is out of range, so the record keeps what Java holds.
  memcpy(record, &kind, sizeof kind);
  // At the depth limit the kind is kept but no member is converted.
  if (!depth.ok || kind == 0 || kind >= static_cast<uint32_t>(u.kindRows) || kind >= static_cast<uint32_t>(u.count))
    return;
  const Arm &arm = u.arms[kind];
  if (arm.how == Arm::None) return;
  char *member = At(record, u.memberOffset);
  jobject held = GetObjectField(object, Fid(*u.cls, static_cast<int>(kind)));
  switch (arm.how) {
    case Arm::Text: {
      char *text = JStringToBytes(static_cast<jstring>(held), nullptr);
      memcpy(member, &text, sizeof text);
      break;
    }
    case Arm::InPlace: arm.fromJava(held, member); break;
    case Arm::Owned: {
      // Allocated and stored at once, so that the record's free routine
      // releases it with the rest whatever the fill does.
      void *owned = QXHeapCalloc(1, arm.size);
      memcpy(member, &owned, sizeof owned);
      // The fill runs only after a successful allocation; on failure the member stays a null
      // pointer.
      if (owned != nullptr) arm.fromJava(held, owned);
      break;
    }
    case Arm::None: break;
  }
  ClearPendingJavaException();
  DeleteLocal(held);
}

}  // namespace qxjni
