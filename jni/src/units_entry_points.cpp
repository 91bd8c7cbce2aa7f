// Converter units of the entry points of applications: group permissions
// (PermissionInfo), container owners (ContainerOwner), references
// (ReferenceInfo for server objects, ExternalReferenceInfo for outside
// values, both ReferenceBase) and reference types, the two criteria of the
// entry-point read and the EntryPointInfo objects it gives.
#include <stdio.h>
#include <string.h>

#include "jni_calls.h"
#include "qx/qxfree.h"
#include "units.h"

using namespace qxjni;

namespace {

// Every bit of a uint32_t set; GetPermissionList writes it into both words of an entry whose array
// element is null.
constexpr uint32_t kAllBits = 4294967295u;

// Builds the Java object of one reference, with reference.dataType choosing the class. Data type 0
// gives a ReferenceInfo carrying a NameID, and 1 gives an ExternalReferenceInfo carrying the group
// ids and a value object. Any other data type prints a message and returns null. The parts that an
// arm does not build stay null.
jobject NewReference(const QXReferenceStruct &r) {
  jcharArray label = CharToJCharArray(r.label);
  jcharArray description = CharToJCharArray(r.description);
  jobject object = nullptr, part = nullptr, value = nullptr;
  switch (r.reference.dataType) {
    case 0:
      part = NewNameID(r.reference.u.name);
      // The second int passed is the data type of the arm, 0 here and 1 below, so the object
      // reports the same data type that chose its class.
      object = Construct(cache::ReferenceInfo, row::ReferenceInfo::init, label, description,
                         static_cast<jint>(r.type), static_cast<jint>(0), part);
      break;
    case 1:
      part = NewInternalIDs(&r.reference.u.externalReference.groupList);
      value = JValue::NewObject(&r.reference.u.externalReference.value);
      object = Construct(cache::ExternalReferenceInfo, row::ExternalReferenceInfo::init, label, description,
                         static_cast<jint>(r.type), static_cast<jint>(1), part, value);
      break;
    default:
      fputs("\n wrong reference type", stdout);
      break;
  }
  // Only the constructed object is left as a local reference for the caller. The label,
  // description and part references are released once Construct has used them.
  DeleteLocal(label);
  DeleteLocal(description);
  DeleteLocal(part);
  DeleteLocal(value);
  return object;
}

// Reads a char[] field and converts it to a C string. The result is whatever JCharArrayToChars
// stored into text, or null if it stored nothing.
char *CharsOfField(jobject object, jfieldID field) {
  jcharArray chars = static_cast<jcharArray>(GetObjectField(object, field));
  char *text = nullptr;
  JCharArrayToChars(chars, &text);
  DeleteLocal(chars);
  return text;
}

// The reverse of NewReference. An object that is not a ReferenceBase leaves r as it was. Label,
// description, type and data type are read for any ReferenceBase, but the union arm is filled only
// when the data type and the subclass agree.
void GetReference(jobject object, QXReferenceStruct &r) {
  if (!IsInstance(object, cache::ReferenceBase)) return;
  const ClassCache &c = cache::ReferenceBase;
  r.label = CharsOfField(object, Fid(c, row::ReferenceBase::m_label));
  r.description = CharsOfField(object, Fid(c, row::ReferenceBase::m_description));
  r.type = static_cast<uint32_t>(CallInt(object, Mid(c, row::ReferenceBase::getReferenceTypeInt)));
  r.reference.dataType = static_cast<uint32_t>(CallInt(object, Mid(c, row::ReferenceBase::getDataType)));
  // Checking both the data type and the class keeps a subclass getter from being called on an
  // object of the other class. A data type of 0 or 1 on the wrong class leaves the union
  // untouched.
  if (r.reference.dataType == 0 && IsInstance(object, cache::ReferenceInfo)) {
    jobject name = CallObject(object, Mid(cache::ReferenceInfo, row::ReferenceInfo::getName));
    NameOf(name, r.reference.u.name, sizeof r.reference.u.name);
    DeleteLocal(name);
  } else if (r.reference.dataType == 1 && IsInstance(object, cache::ExternalReferenceInfo)) {
    const ClassCache &e = cache::ExternalReferenceInfo;
    QXExtReferenceStruct &external = r.reference.u.externalReference;
    jobjectArray groups =
        static_cast<jobjectArray>(CallObject(object, Mid(e, row::ExternalReferenceInfo::getAdminGroupList)));
    GetInternalIdList(groups, &external.groupList);
    DeleteLocal(groups);
    jobject value = CallObject(object, Mid(e, row::ExternalReferenceInfo::getValue));
    JValue::GetValue(value, &external.value);
    DeleteLocal(value);
  } else if (r.reference.dataType > 1) {
    fputs("invalid reference type", stdout);
  }
}

}  // namespace

namespace qxjni {

// ---- permissions, owners, references -------------------------------------------------

jobjectArray NewPermissionInfos(const QXPermissionList *list) {
  // A null list and an empty list both give null, not an empty array.
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::PermissionInfo, static_cast<int>(list->count), 1, OnMissing::Skip, [&](int i) {
    return Construct(cache::PermissionInfo, row::PermissionInfo::init, static_cast<jlong>(list->items[i].groupId),
                     static_cast<jint>(list->items[i].permission));
  });
}

// A null array leaves list unchanged. Otherwise ReadArray fills one QXPermissionStruct per element
// through the lambda.
void GetPermissionList(jobjectArray array, QXPermissionList &list) {
  if (array == nullptr) return;
  ReadArray(array, list, OnMissing::Fill, [](jobject item, QXPermissionStruct &p) {
    if (item == nullptr) {  // a null element denies nothing and grants nothing: both words all ones
      p.groupId = kAllBits;
      p.permission = kAllBits;
      return;
    }
    // The group id is stored as an object field and is turned into an internal id by InternalIdOf.
    jobject group = GetObjectField(item, Fid(cache::PermissionInfo, row::PermissionInfo::m_groupId));
    p.groupId = InternalIdOf(group);
    DeleteLocal(group);
    JNIEnv *env = GetJNIEnv();
    jfieldID access = Fid(cache::PermissionInfo, row::PermissionInfo::m_access);
    // If there is no JNIEnv or no field id, the permission keeps whatever value ReadArray gave the
    // entry.
    if (env != nullptr && access != nullptr) p.permission = static_cast<uint32_t>(env->GetIntField(item, access));
  });
}

// Unlike permissions and references, a zero count is not turned into null here; it goes to
// BuildArray as is.
jobjectArray NewContainerOwners(const QXContainerOwnerObjList *list) {
  if (list == nullptr) return nullptr;
  return BuildArray(cache::ContainerOwner, static_cast<int>(list->count), 2, OnMissing::Stop, [&](int i) {
    jobject name = NewNameID(list->items[i].ownerName);
    jobject owner = Construct(cache::ContainerOwner, row::ContainerOwner::init_3,
                              static_cast<jint>(list->items[i].ownerType), name);
    DeleteLocal(name);
    return owner;
  });
}

void GetContainerOwnerList(jobjectArray array, QXContainerOwnerObjList &list) {
  if (array == nullptr) return;
  ReadArray(array, list, OnMissing::Skip, [](jobject item, QXContainerOwnerObject &o) {
    o.ownerType = static_cast<uint32_t>(CallInt(item, Mid(cache::ContainerOwner, row::ContainerOwner::getType)));
    jobject name = CallObject(item, Mid(cache::ContainerOwner, row::ContainerOwner::getName));
    NameOf(name, o.ownerName, sizeof o.ownerName);
    DeleteLocal(name);
  });
}

jobjectArray NewReferences(const QXReferenceList *list) {
  if (list == nullptr || list->count == 0) return nullptr;
  return BuildArray(cache::ReferenceBase, static_cast<int>(list->count), 4, OnMissing::Skip,
                    [&](int i) { return NewReference(list->items[i]); });
}

void GetReferenceList(jobjectArray array, QXReferenceList &list) {
  if (array == nullptr) return;
  // GetReference already has the element-callback shape (object, element reference), so it is
  // passed directly.
  ReadArray(array, list, OnMissing::Skip, GetReference);
}

void GetReferenceTypeList(jobjectArray array, QXReferenceTypeList &list) {
  if (array == nullptr) return;
  // An element that is not a ReferenceType, or a missing env or field id, leaves its entry as
  // ReadArray gave it.
  ReadArray(array, list, OnMissing::Skip, [](jobject item, uint32_t &type) {
    JNIEnv *env = GetJNIEnv();
    jfieldID field = Fid(cache::ReferenceType, row::ReferenceType::type);
    if (env != nullptr && field != nullptr && IsInstance(item, cache::ReferenceType))
      type = static_cast<uint32_t>(env->GetIntField(item, field));
  });
}

// ---- the entry-point read ---------------------------------------------------------------

EntryPointRequest::EntryPointRequest(jobject listCriteria, jobject criteria) {
  // Both criteria are optional; a null one leaves its members at their initial values.
  // changedSince is read through the ListCriteriaBase field, so listCriteria is also expected to
  // be a ListCriteriaBase.
  if (listCriteria != nullptr) {
    const ClassCache &c = cache::EntryPointMultiListCriteria;
    namespace R = row::EntryPointMultiListCriteria;
    jobject since = GetObjectField(listCriteria, Fid(cache::ListCriteriaBase, row::ListCriteriaBase::m_changedSince));
    changedSince = TimestampSeconds(since);
    DeleteLocal(since);
    jobjectArray keys = static_cast<jobjectArray>(CallObject(listCriteria, Mid(c, R::getApplicationKeys)));
    // The application list is filled here and freed by the destructor.
    JNameID::GetQXList(keys, &applications);
    DeleteLocal(keys);
    jobject tag = CallObject(listCriteria, Mid(c, R::getDisplayTag));
    NameOf(tag, displayTag, sizeof displayTag);
    DeleteLocal(tag);
    viewType = static_cast<uint32_t>(CallInt(listCriteria, Mid(c, R::getVUIType)));
    attribute = static_cast<uint32_t>(CallInt(listCriteria, Mid(c, R::getAttribute)));
  }
  if (criteria != nullptr) {
    const ClassCache &c = cache::EntryPointMultiCriteria;
    jobjectArray types =
        static_cast<jobjectArray>(CallObject(criteria, Mid(c, row::EntryPointMultiCriteria::getReferenceTypes)));
    GetReferenceTypeList(types, referenceTypes);
    DeleteLocal(types);
    jbooleanArray flags =
        static_cast<jbooleanArray>(CallObject(criteria, Mid(c, row::EntryPointMultiCriteria::getParameters)));
    // At most kOutputs flags are copied. Outputs past the array's end stay false because got
    // starts zeroed. For example, a 3-element array sets wanted[0..2] from Java and leaves the
    // rest false, while a longer array is cut to kOutputs.
    int n = ArrayLength(flags);
    jboolean got[kOutputs] = {};
    if (n > 0) GetJNIEnv()->GetBooleanArrayRegion(flags, 0, n < kOutputs ? n : kOutputs, got);
    for (int i = 0; i < kOutputs; ++i) wanted[i] = got[i] != JNI_FALSE;
    DeleteLocal(flags);
  }
  // Runs after every Java call above, so an exception raised by any getter does not remain pending
  // for the caller.
  ClearPendingJavaException();
}

// Frees the two lists the constructor filled.
EntryPointRequest::~EntryPointRequest() {
  FreeQXNameList(&applications, 0);
  FreeQXReferenceTypeList(&referenceTypes, 0);
}

// Frees every list the read may have filled.
EntryPointResult::~EntryPointResult() {
  FreeQXNameList(&names, 0);
  FreeQXUnsignedIntList(&types, 0);
  FreeQXTextStringList(&labels, 0);
  FreeQXNameList(&ownerApplications, 0);
  FreeQXTextStringList(&ownerApplicationLabels, 0);
  FreeQXPermissionListList(&permissions, 0);
  FreeQXContainerOwnerObjListList(&owners, 0);
  FreeQXTextStringList(&descriptions, 0);
  FreeQXReferenceListList(&references, 0);
  FreeQXTextStringList(&helpTexts, 0);
  FreeQXTimestampList(&timestamps, 0);
  FreeQXPropListList(&properties, 0);
}

// One EntryPointInfo per name; each other list that came back fills its
// member of the object at the same position.
jobjectArray NewEntryPointInfos(const EntryPointResult &r) {
  const ClassCache &c = cache::EntryPointInfo;
  namespace R = row::EntryPointInfo;
  // The result has one element per name. A shorter parallel list leaves its member unset on the
  // later objects. For example, with 3 names and 2 types, the third object never gets setType.
  return BuildArray(c, static_cast<int>(r.names.count), 2, OnMissing::Skip, [&](int at) -> jobject {
    jobject e = Construct(c, R::init);
    // A failed construction gives null at this position.
    if (e == nullptr) return nullptr;
    uint32_t i = static_cast<uint32_t>(at);
    // Passes the built part to a setter and then releases the local reference. A null part, such
    // as NewPermissionInfos of an empty list, reaches the setter as null.
    auto set = [&](int method, jobject part) {
      CallVoid(e, Mid(c, method), part);
      DeleteLocal(part);
    };
    // Text members are written straight into their char[] fields instead of through setters.
    // Positions past the end of the text list are skipped.
    auto chars = [&](int field, const QXTextStringList &texts) {
      if (i >= texts.count) return;
      jcharArray part = CharToJCharArray(texts.items[i]);
      SetObjectField(e, Fid(c, field), part);
      DeleteLocal(part);
    };
    set(R::setName, NewNameID(r.names.items[i]));
    if (i < r.types.count) CallVoid(e, Mid(c, R::setType), static_cast<jint>(r.types.items[i]));
    chars(R::m_entryPointDisplayLabel, r.labels);
    if (i < r.ownerApplications.count) set(R::setOwnerAppName, NewNameID(r.ownerApplications.items[i]));
    chars(R::m_ownerAppDisplayLabel, r.ownerApplicationLabels);
    if (i < r.permissions.count) set(R::setPermissions, NewPermissionInfos(&r.permissions.items[i]));
    if (i < r.owners.count) set(R::setOwnerObjList, NewContainerOwners(&r.owners.items[i]));
    chars(R::m_description, r.descriptions);
    if (i < r.references.count) set(R::setReferences, NewReferences(&r.references.items[i]));
    if (i < r.helpTexts.count) set(R::setHelpText, CharToJString(r.helpTexts.items[i]));
    if (i < r.timestamps.count) set(R::setTimestamp, JTimestamp::NewObject(r.timestamps.items[i]));
    if (i < r.properties.count) set(R::setProps, JPropInfo::NewObjects(&r.properties.items[i]));
    return e;
  });
}

}  // namespace qxjni
