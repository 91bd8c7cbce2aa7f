// The engine of the structure converter units: one routine builds an object
// from a record by its member table, one reads a record back.
#include <string.h>

#include <string>

#include "jni_calls.h"
#include "struct_units.h"
#include "units.h"

namespace qxjni {

namespace {

// Refers to the member `m.offset` bytes into the record as a T. The T chosen by each case must
// match the member's kind in the table.
template <typename T>
T &At(void *record, const MemberDesc &m) {
  return *reinterpret_cast<T *>(static_cast<char *>(record) + m.offset);
}
template <typename T>
const T &At(const void *record, const MemberDesc &m) {
  return *reinterpret_cast<const T *>(static_cast<const char *>(record) + m.offset);
}

// The name classes a name member becomes, and the field their constructor
// from a String stores it in.
struct NameClass {
  ClassCache *cls;
  int field;
};
// The three name classes serve the Name, ServerName and AccessName member kinds.
const NameClass kNameID{&cache::NameID, row::NameID::m_name};
const NameClass kServerNameID{&cache::ServerNameID, row::ServerNameID::m_name};
const NameClass kAccessNameID{&cache::AccessNameID, row::AccessNameID::m_name};

// A fixed text of the record, which may fill its buffer without a NUL, as
// an object of `name`.
jobject NewFixedName(const void *record, const MemberDesc &m, const NameClass &name, size_t limit) {
  char text[2049];
  // `n` is the smaller of the member size and `limit`, so a name that fills its whole buffer still
  // gets a NUL. For example, a 64-byte member copies 64 bytes and puts the NUL at index 64.
  size_t n = m.size < limit ? m.size : limit;
  memcpy(text, static_cast<const char *>(record) + m.offset, n);
  text[n] = '\0';
  jstring s = CharToJString(text);
  jobject object = NewNameObject(*name.cls, name.field, s);
  // Only the local String reference is released; the new object holds the text through its field.
  DeleteLocal(s);
  return object;
}

// The Java value of member `m` of `record`; objects are new local references.
jvalue ToJava(const MemberDesc &m, const void *record) {
  jvalue v;
  // Zeroing the 8-byte union leaves 0 or null for kinds that set nothing, such as the read-only
  // ones.
  v.j = 0;
  switch (m.kind) {
    case MemberKind::Int: v.i = At<jint>(record, m); break;
    // Widened through uint32_t, so 0xFFFFFFFF becomes 4294967295, while SignedLong keeps its sign.
    case MemberKind::UnsignedLong: v.j = static_cast<jlong>(At<uint32_t>(record, m)); break;
    case MemberKind::SignedLong: v.j = static_cast<jlong>(At<int32_t>(record, m)); break;
    case MemberKind::Double: v.d = At<double>(record, m); break;
    case MemberKind::Boolean: v.z = At<uint8_t>(record, m) != 0 ? JNI_TRUE : JNI_FALSE; break;
    case MemberKind::Name: v.l = NewFixedName(record, m, kNameID, 2048); break;
    case MemberKind::ServerName: v.l = NewFixedName(record, m, kServerNameID, 2048); break;
    case MemberKind::Id: v.l = NewInternalID(At<QXInternalId>(record, m)); break;
    case MemberKind::FieldId:
      v.l = Construct(cache::FieldID, row::FieldID::init_2, static_cast<jlong>(At<QXInternalId>(record, m)));
      break;
    case MemberKind::Text: v.l = CharToJString(At<char *>(record, m)); break;
    case MemberKind::Qualifier: v.l = JQualifierInfo::NewObject(&At<QXQualifierStruct>(record, m)); break;
    case MemberKind::Props: v.l = JPropInfo::NewObjects(&At<QXPropList>(record, m)); break;
    case MemberKind::CurrencyDetails:
      v.l = JCurrencyDetail::NewObjects(&At<QXCurrencyDetailList>(record, m));
      break;
    case MemberKind::Value: v.l = JValue::NewObject(&At<QXValueStruct>(record, m)); break;
    case MemberKind::Items:
      // The member is an ItemList whose elements are `m.size` bytes each. A member without a
      // sub-unit gives null.
      if (m.sub != nullptr) v.l = NewUnitObjects(*m.sub, static_cast<const char *>(record) + m.offset, m.size);
      break;
    case MemberKind::FixedText: {
      char text[2049] = {};
      // The zero-filled buffer takes up to 2048 bytes, so a text filling the member still ends in
      // a NUL.
      memcpy(text, static_cast<const char *>(record) + m.offset, m.size < 2048 ? m.size : 2048);
      v.l = CharToJString(text);
      break;
    }
    case MemberKind::Permissions: v.l = NewPermissionInfos(&At<QXPermissionList>(record, m)); break;
    case MemberKind::Ids: v.l = NewInternalIDs(&At<QXInternalIdList>(record, m)); break;
    case MemberKind::Limit: v.l = NewFieldLimitObject(&At<QXFieldLimitStruct>(record, m)); break;
    case MemberKind::Mapping: v.l = NewFieldMappingObject(&At<QXFieldMappingStruct>(record, m)); break;
    case MemberKind::DisplayList: v.l = NewDisplayInstanceListObject(&At<QXDisplayInstanceList>(record, m)); break;
    case MemberKind::AccessName: v.l = NewFixedName(record, m, kAccessNameID, 255); break;
    case MemberKind::Timestamp: v.l = JTimestamp::NewObject(At<QXTimestamp>(record, m)); break;
    case MemberKind::FixedIds: {
      const QXInternalId *ids = &At<QXInternalId>(record, m);
      // The element count is the member's byte size over the id size.
      int n = static_cast<int>(m.size / sizeof(QXInternalId));
      v.l = BuildArray(cache::FieldID, n, 1, OnMissing::Skip, [&](int i) {
        return Construct(cache::FieldID, row::FieldID::init_2, static_cast<jlong>(ids[i]));
      });
      break;
    }
    case MemberKind::FixedInts: {
      JNIEnv *env = Env();
      jsize n = static_cast<jsize>(m.size / sizeof(int32_t));
      jintArray a = env != nullptr ? env->NewIntArray(n) : nullptr;
      if (a != nullptr) env->SetIntArrayRegion(a, 0, n, reinterpret_cast<const jint *>(&At<int32_t>(record, m)));
      // A pending exception from creating or filling the array discards it.
      if (env != nullptr && TakeException(env)) a = nullptr;
      v.l = a;
      break;
    }
    case MemberKind::OwnedServerName: break;  // read only
    case MemberKind::FieldValues: v.l = NewEntryItems(&At<QXFieldValueList>(record, m)); break;
    case MemberKind::Chars: v.l = CharToJCharArray(At<char *>(record, m)); break;
    case MemberKind::Owners: v.l = NewContainerOwners(&At<QXContainerOwnerObjList>(record, m)); break;
    case MemberKind::References: v.l = NewReferences(&At<QXReferenceList>(record, m)); break;
    case MemberKind::ContainerTypes: break;  // read only
    case MemberKind::Names: v.l = JNameID::NewObjects(&At<QXNameList>(record, m)); break;
    case MemberKind::TextChars:
    case MemberKind::NameText: {
      // Exactly `m.size` bytes are taken, and c_str stops at the first NUL. A shorter text
      // therefore ends there.
      std::string text(static_cast<const char *>(record) + m.offset, m.size);
      v.l = CharToJString(text.c_str());
      break;
    }
    case MemberKind::CountedIds: {
      // The layout is a 32-bit count followed by the ids. The count is clamped to m.size / 4 - 1
      // slots; for example, m.size 40 with count 12 gives 9 elements.
      const uint32_t count = At<uint32_t>(record, m);
      const QXInternalId *ids = &At<QXInternalId>(record, m) + 1;
      jsize n = static_cast<jsize>(count < m.size / 4 - 1 ? count : m.size / 4 - 1);
      JNIEnv *env = Env();
      jlongArray a = env != nullptr ? env->NewLongArray(n) : nullptr;
      for (jsize i = 0; a != nullptr && i < n; ++i) {
        jlong id = static_cast<jlong>(ids[i]);
        env->SetLongArrayRegion(a, i, 1, &id);
      }
      if (env != nullptr && TakeException(env)) a = nullptr;
      v.l = a;
      break;
    }
    case MemberKind::CompoundSchema: v.l = NewCompoundSchemaObject(&At<QXCompoundSchema>(record, m)); break;
    case MemberKind::Sorts: v.l = NewSortInfos(&At<QXSortList>(record, m)); break;
    case MemberKind::Indexes: v.l = NewIndexObjects(&At<QXIndexList>(record, m)); break;
    case MemberKind::Archive: v.l = NewArchiveInfo(&At<QXArchiveInfoStruct>(record, m)); break;
    case MemberKind::Audit: v.l = NewAuditInfo(&At<QXAuditInfoStruct>(record, m)); break;
    case MemberKind::CharMenu: v.l = NewCharMenuObject(&At<QXCharMenuStruct>(record, m)); break;
    case MemberKind::AccessNames: {
      const QXAccessNameList &names = At<QXAccessNameList>(record, m);
      v.l = BuildArray(cache::AccessNameID, static_cast<int>(names.count), 2, OnMissing::Skip, [&](int i) {
        // Each name is copied whole, sizeof(QXName) bytes, and cut at its first NUL by c_str.
        std::string name(names.items[i], sizeof(QXName));
        return JAccessNameID::NewObject(name.c_str());
      });
      break;
    }
  }
  return v;
}

// Only these five kinds travel as primitives. Every other kind, read-only ones included, yields a
// local reference that callers release.
bool IsObjectKind(MemberKind kind) {
  switch (kind) {
    case MemberKind::Int:
    case MemberKind::UnsignedLong:
    case MemberKind::SignedLong:
    case MemberKind::Double:
    case MemberKind::Boolean:
      return false;
    default:
      return true;
  }
}

// Member `m` of `object` through its row: the field itself or its getter.
jvalue ReadJava(const ClassCache &c, const MemberDesc &m, jobject object) {
  jvalue v;
  v.j = 0;
  JNIEnv *env = Env();
  const MemberDescriptor &d = c.rows[m.javaRow];
  // `javaRow` selects the row. Kind 0 reads a field; any other kind calls a getter with no
  // arguments. A row whose id was not resolved gives 0 or null.
  if (env == nullptr || (d.kind == 0 ? d.fieldId == nullptr : d.methodId == nullptr)) return v;
  bool field = d.kind == 0;
  switch (m.kind) {
    case MemberKind::Int: v.i = field ? env->GetIntField(object, d.fieldId) : env->CallIntMethod(object, d.methodId); break;
    case MemberKind::UnsignedLong:
    case MemberKind::SignedLong:
      v.j = field ? env->GetLongField(object, d.fieldId) : env->CallLongMethod(object, d.methodId);
      break;
    case MemberKind::Double:
      v.d = field ? env->GetDoubleField(object, d.fieldId) : env->CallDoubleMethod(object, d.methodId);
      break;
    case MemberKind::Boolean:
      v.z = field ? env->GetBooleanField(object, d.fieldId) : env->CallBooleanMethod(object, d.methodId);
      break;
    default:
      v.l = field ? env->GetObjectField(object, d.fieldId) : env->CallObjectMethod(object, d.methodId);
      break;
  }
  // An exception from the getter or field read turns the value into 0 or null.
  if (TakeException(env)) v.j = 0;
  return v;
}

void ToRecord(const MemberDesc &m, jvalue v, void *record) {
  switch (m.kind) {
    case MemberKind::Int: At<jint>(record, m) = v.i; break;
    // The long is narrowed to 32 bits, so the Java value 4294967296 stores 0.
    case MemberKind::UnsignedLong: At<uint32_t>(record, m) = static_cast<uint32_t>(v.j); break;
    case MemberKind::SignedLong: At<int32_t>(record, m) = static_cast<int32_t>(v.j); break;
    case MemberKind::Double: At<double>(record, m) = v.d; break;
    case MemberKind::Boolean: At<uint8_t>(record, m) = v.z != JNI_FALSE ? 1 : 0; break;
    case MemberKind::Name:
    case MemberKind::ServerName:
      // Names are written in place, bounded by the member's size.
      NameOf(v.l, static_cast<char *>(record) + m.offset, static_cast<int>(m.size));
      break;
    case MemberKind::Id:
    case MemberKind::FieldId: At<QXInternalId>(record, m) = InternalIdOf(v.l); break;
    case MemberKind::Text: jStringToChars(static_cast<jstring>(v.l), &At<char *>(record, m)); break;
    case MemberKind::Qualifier: GetQualifierTree(v.l, &At<QXQualifierStruct>(record, m)); break;
    case MemberKind::Props:
      // These kinds leave the member untouched for a null array, while the kinds without this
      // check pass null on to their converters.
      if (v.l != nullptr) JPropInfo::GetQXList(static_cast<jobjectArray>(v.l), At<QXPropList>(record, m));
      break;
    case MemberKind::CurrencyDetails:
      if (v.l != nullptr)
        JCurrencyDetail::GetQXCurrencyDetailList(static_cast<jobjectArray>(v.l), At<QXCurrencyDetailList>(record, m));
      break;
    case MemberKind::Value:
      if (v.l != nullptr) JValue::GetValue(v.l, &At<QXValueStruct>(record, m));
      break;
    case MemberKind::Items:
      GetUnitList(*m.sub, static_cast<jobjectArray>(v.l), static_cast<char *>(record) + m.offset, m.size);
      break;
    case MemberKind::FixedText:
      jStringToChars(static_cast<jstring>(v.l), static_cast<char *>(record) + m.offset, static_cast<int>(m.size));
      break;
    case MemberKind::Permissions: GetPermissionList(static_cast<jobjectArray>(v.l), At<QXPermissionList>(record, m)); break;
    case MemberKind::Ids: GetInternalIdList(static_cast<jobjectArray>(v.l), &At<QXInternalIdList>(record, m)); break;
    case MemberKind::Limit: GetFieldLimit(v.l, &At<QXFieldLimitStruct>(record, m)); break;
    case MemberKind::Mapping: GetFieldMapping(v.l, &At<QXFieldMappingStruct>(record, m)); break;
    case MemberKind::DisplayList: GetDisplayInstanceList(v.l, &At<QXDisplayInstanceList>(record, m)); break;
    case MemberKind::AccessName:
      JAccessNameID::toString(v.l, static_cast<char *>(record) + m.offset, static_cast<int>(m.size));
      break;
    case MemberKind::Timestamp: At<QXTimestamp>(record, m) = TimestampSeconds(v.l); break;
    case MemberKind::FixedIds: {
      QXInternalId *ids = &At<QXInternalId>(record, m);
      int n = static_cast<int>(m.size / sizeof(QXInternalId));
      // The slots are zeroed first, so slots past the array's length stay 0; elements beyond the
      // slots are ignored.
      memset(ids, 0, m.size);
      int count = ArrayLength(static_cast<jarray>(v.l));
      for (int i = 0; i < count && i < n; ++i) {
        jobject id = ArrayElement(static_cast<jobjectArray>(v.l), i);
        ids[i] = InternalIdOf(id);
        DeleteLocal(id);
      }
      break;
    }
    case MemberKind::FixedInts: {
      memset(&At<int32_t>(record, m), 0, m.size);
      int n = ArrayLength(static_cast<jarray>(v.l));
      int slots = static_cast<int>(m.size / sizeof(int32_t));
      JNIEnv *env = Env();
      if (n > 0 && env != nullptr) {
        // Copies the smaller of the array length and the slot count.
        env->GetIntArrayRegion(static_cast<jintArray>(v.l), 0, n < slots ? n : slots,
                               reinterpret_cast<jint *>(&At<int32_t>(record, m)));
        TakeException(env);
      }
      break;
    }
    case MemberKind::OwnedServerName: {
      // The record receives a new heap buffer for the server name and owns it. If the allocation
      // fails, the pointer stays null and nothing is read.
      char *server = static_cast<char *>(QXHeapCalloc(1, sizeof(QXServerName)));
      At<char *>(record, m) = server;
      if (server != nullptr) NameOf(v.l, server, sizeof(QXServerName));
      break;
    }
    case MemberKind::FieldValues: GetFieldValues(static_cast<jobjectArray>(v.l), At<QXFieldValueList>(record, m)); break;
    case MemberKind::Chars: {
      // Sized from the text's own bytes, then cut to the limit on a
      // character boundary.
      char *&text = At<char *>(record, m);
      JCharArrayToChars(static_cast<jcharArray>(v.l), &text);
      // Here `m.size` is the text's byte limit, not the pointer's size. The text is cut to m.size
      // - 1 bytes without splitting a character.
      if (text != nullptr) CutOnCharacter(text, strlen(text), m.size - 1);
      break;
    }
    case MemberKind::Owners:
      GetContainerOwnerList(static_cast<jobjectArray>(v.l), At<QXContainerOwnerObjList>(record, m));
      break;
    case MemberKind::References: GetReferenceList(static_cast<jobjectArray>(v.l), At<QXReferenceList>(record, m)); break;
    case MemberKind::ContainerTypes:
      ReadArray(static_cast<jobjectArray>(v.l), At<QXContainerTypeList>(record, m), OnMissing::Skip,
                [](jobject type, int32_t &code) {
                  code = CallInt(type, Mid(cache::ContainerType, row::ContainerType::toInt));
                });
      break;
    case MemberKind::Names:  // names and the key classes of names; other elements stay empty
      ReadArray(static_cast<jobjectArray>(v.l), At<QXNameList>(record, m), OnMissing::Skip,
                [](jobject name, QXName &item) { NameOf(name, item, sizeof item); });
      break;
    case MemberKind::TextChars:
      JCharArrayToChars(static_cast<jcharArray>(v.l), static_cast<char *>(record) + m.offset, static_cast<int>(m.size));
      break;
    case MemberKind::NameText: NameOf(v.l, static_cast<char *>(record) + m.offset, static_cast<int>(m.size)); break;
    case MemberKind::CountedIds: {
      uint32_t &count = At<uint32_t>(record, m);
      QXInternalId *ids = &At<QXInternalId>(record, m) + 1;
      int slots = static_cast<int>(m.size / 4 - 1);
      int n = ArrayLength(static_cast<jarray>(v.l));
      // The count is written before the ids and clamped to the slots, so 12 elements into 9 slots
      // store 9.
      count = static_cast<uint32_t>(n < slots ? n : slots);
      for (uint32_t i = 0; i < count; ++i) {
        jobject id = ArrayElement(static_cast<jobjectArray>(v.l), static_cast<int>(i));
        ids[i] = InternalIdOf(id);
        DeleteLocal(id);
      }
      break;
    }
    case MemberKind::CompoundSchema: GetCompoundSchema(v.l, &At<QXCompoundSchema>(record, m)); break;
    case MemberKind::Sorts: GetSortList(static_cast<jobjectArray>(v.l), At<QXSortList>(record, m)); break;
    case MemberKind::Indexes: GetIndexList(static_cast<jobjectArray>(v.l), &At<QXIndexList>(record, m)); break;
    case MemberKind::Archive: GetArchiveInfo(v.l, &At<QXArchiveInfoStruct>(record, m)); break;
    case MemberKind::Audit: GetAuditInfo(v.l, &At<QXAuditInfoStruct>(record, m)); break;
    case MemberKind::CharMenu: GetCharMenu(v.l, &At<QXCharMenuStruct>(record, m)); break;
    case MemberKind::AccessNames:
      ReadArray(static_cast<jobjectArray>(v.l), At<QXAccessNameList>(record, m), OnMissing::Skip,
                [](jobject name, QXName &item) { JAccessNameID::toString(name, item, sizeof item); });
      break;
  }
}

// The layout Items members and the list functions share: a count, then a pointer to `count`
// contiguous records of the caller's item size.
struct ItemList {
  uint32_t count;
  char *items;
};

}  // namespace

jobject NewNameObject(const ClassCache &c, int field, jstring text) {
  JNIEnv *env = Env();
  jfieldID name = Fid(c, field);
  if (env == nullptr || c.ref == nullptr || name == nullptr) return nullptr;
  // Only a failed allocation raises, and it gives no object.
  jobject object = env->AllocObject(c.ref);
  if (object == nullptr) {
    TakeException(env);
    return nullptr;
  }
  env->SetObjectField(object, name, text);
  return object;
}

void ApplyParts(jobject object, const PartSetter *setters, int count, const void *const *parts, bool made) {
  JNIEnv *env = Env();
  if (env == nullptr || object == nullptr) return;
  for (int k = 0; k < count; ++k) {
    // A null part is skipped. When `made` is set and the setter has a store row (>= 0), that row
    // is used instead of `s.row`.
    if (parts[k] == nullptr) continue;
    const PartSetter &s = setters[k];
    const MemberDescriptor &d = s.cls->rows[made && s.store >= 0 ? s.store : s.row];
    // Offset 0 makes ToJava read the part pointer itself as the record.
    MemberDesc m{s.kind, 0, s.size, static_cast<int16_t>(s.row), MemberUse::Both, nullptr};
    jvalue v = ToJava(m, parts[k]);
    if (d.kind == 0 && d.fieldId != nullptr) {
      // Fields set directly hold ints or objects; a store raises nothing,
      // and ToJava left no exception pending.
      switch (m.kind) {
        case MemberKind::Int: env->SetIntField(object, d.fieldId, v.i); break;
        default: env->SetObjectField(object, d.fieldId, v.l); break;
      }
    } else if (d.kind != 0 && d.methodId != nullptr) {
      env->CallVoidMethodA(object, d.methodId, &v);
      TakeException(env);
    }
    // The reference ToJava made is released in every branch, including when neither a field nor a
    // method was resolved.
    if (IsObjectKind(m.kind) && v.l != nullptr) env->DeleteLocalRef(v.l);
  }
}

jobject NewUnitObject(const UnitDesc &unit, const void *record) {
  if (record == nullptr || unit.constructor < 0) return nullptr;
  jvalue args[32];
  int n = 0;
  // Every member except ReadOnly ones becomes a constructor argument in table order, up to 32, so
  // the table must list them in the constructor's parameter order.
  for (int i = 0; i < unit.count && n < 32; ++i)
    if (unit.members[i].use != MemberUse::ReadOnly) args[n++] = ToJava(unit.members[i], record);
  JNIEnv *env = Env();
  jobject object = nullptr;
  jmethodID init = Mid(*unit.cls, unit.constructor);
  if (env != nullptr && unit.cls->ref != nullptr && init != nullptr) {
    object = env->NewObjectA(unit.cls->ref, init, args);
    if (TakeException(env)) object = nullptr;
  }
  // This walks the members in the same order to release the object arguments. `n` also advances
  // over primitives so the args indices line up.
  n = 0;
  for (int i = 0; i < unit.count && n < 32; ++i) {
    if (unit.members[i].use == MemberUse::ReadOnly) continue;
    if (IsObjectKind(unit.members[i].kind)) DeleteLocal(args[n].l);
    ++n;
  }
  return object;
}

void GetUnitRecord(const UnitDesc &unit, jobject object, void *record) {
  if (record == nullptr || !IsInstance(object, *unit.cls)) return;
  for (int i = 0; i < unit.count; ++i) {
    const MemberDesc &m = unit.members[i];
    // Members of objects not of the unit's class, and BuildOnly members, are skipped. Every other
    // member is read from Java and written into the record.
    if (m.use == MemberUse::BuildOnly) continue;
    jvalue v = ReadJava(*unit.cls, m, object);
    ToRecord(m, v, record);
    if (IsObjectKind(m.kind)) DeleteLocal(v.l);
  }
}

jobjectArray NewUnitObjects(const UnitDesc &unit, const void *list, size_t itemSize) {
  const ItemList *l = static_cast<const ItemList *>(list);
  // Gives null for a null or empty list. Element i starts at items + i * itemSize; for example,
  // itemSize 24 puts element 2 at byte 48.
  if (l == nullptr || l->count == 0) return nullptr;
  return BuildArray(*unit.cls, static_cast<int>(l->count), 4 + unit.count, OnMissing::Skip,
                    [&](int i) { return NewUnitObject(unit, l->items + static_cast<size_t>(i) * itemSize); });
}

void GetUnitList(const UnitDesc &unit, jobjectArray array, void *list, size_t itemSize) {
  ItemList *l = static_cast<ItemList *>(list);
  int count = ArrayLength(array);
  // A null or empty array, or a failed allocation, leaves the list as it was. The count is set
  // only once the items exist.
  if (array == nullptr || count == 0) return;
  l->items = static_cast<char *>(QXHeapCalloc(static_cast<size_t>(count), itemSize));
  if (l->items == nullptr) return;
  l->count = static_cast<uint32_t>(count);
  for (int i = 0; i < count; ++i) {
    jobject element = ArrayElement(array, i);
    GetUnitRecord(unit, element, l->items + static_cast<size_t>(i) * itemSize);
    DeleteLocal(element);
  }
}

}  // namespace qxjni
