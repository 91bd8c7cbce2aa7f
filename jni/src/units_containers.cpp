// Converter units of containers: the Container object both ways (its texts
// are char[] fields, cut to their limits on a character), name lists as
// Container arrays, container list rows, and the criteria of the container
// reads.
#include <string.h>

#include <initializer_list>

#include "jni_calls.h"
#include "qx/api/containers.h"
#include "qx/qxfree.h"
#include "struct_units.h"
#include "units.h"

namespace qxjni {

namespace {

using Def = ContainerDefinition;
const MemberDesc kContainer[] = {
    QX_UNIT_CHARS(Def, label, row::Container::m_label, kContainerLabelBytes),
    QX_UNIT_CHARS(Def, description, row::Container::m_description, kContainerDescriptionBytes),
    QX_UNIT_READ(Owners, Def, owners, row::Container::getContainerOwner),
    QX_UNIT_READ(Int, Def, type, row::Container::getContainerTypeInt),
    QX_UNIT_READ(Props, Def, properties, row::Container::getProperties),
    QX_UNIT_READ(References, Def, references, row::Container::getReferences),
    QX_UNIT_READ(Ids, Def, groups, row::Container::getAdminGroupList),
    QX_UNIT_READ(Name, Def, newName, row::Container::getNewname),
    QX_UNIT_READ(Boolean, Def, removeFlag, row::Container::getRemoveFlag),
};
const UnitDesc kContainerUnit{&cache::Container, -1, kContainer, sizeof kContainer / sizeof kContainer[0]};

// The texts go straight into their char[] fields.
const PartSetter kContainerSetters[ContainerParts::kParts] = {
    {MemberKind::Chars, 0, &cache::Container, row::Container::m_label},
    {MemberKind::Chars, 0, &cache::Container, row::Container::m_description},
    {MemberKind::Owners, 0, &cache::Container, row::Container::setContainerOwner},
    {MemberKind::Int, 0, &cache::Container, row::Container::setContainerTypeInt},
    {MemberKind::Props, 0, &cache::Container, row::Container::setProperties},
    {MemberKind::References, 0, &cache::Container, row::Container::setReferences},
    {MemberKind::Ids, 0, &cache::Container, row::Container::setAdminGroupList},
    {MemberKind::Permissions, 0, &cache::ObjectBase, row::ObjectBase::setPermissions},
    QX_OBJECT_BASE_PARTS,
};

const MemberDesc kListInfo[] = {
    QX_UNIT_MEMBER(Name, QXContainerInfo, name, row::ContainerListInfo::getKey),
    QX_UNIT_BUILD(Int, QXContainerInfo, type),
    QX_UNIT_BUILD(Owners, QXContainerInfo, ownerObjList),
};
const UnitDesc kListInfoUnit = QX_UNIT(ContainerListInfo, init_2, kListInfo);

using Request = ContainerListRequest;
const MemberDesc kSince[] = {
    QX_UNIT_READ(Timestamp, Request, changedSince, row::ListCriteriaBase::m_changedSince),
};
const MemberDesc kListCriteria[] = {
    QX_UNIT_READ(ContainerTypes, Request, types, row::ContainerListCriteria::getTypes),
    QX_UNIT_READ(Owners, Request, owners, row::ContainerListCriteria::getOwner),
    QX_UNIT_READ(Boolean, Request, attribute, row::ContainerListCriteria::getAttribute),
};
const MemberDesc kMultiCriteria[] = {
    QX_UNIT_READ(ContainerTypes, Request, types, row::ContainerMultiCriteria::getTypes),
    QX_UNIT_READ(Owners, Request, owners, row::ContainerMultiCriteria::getOwner),
    QX_UNIT_READ(Boolean, Request, attribute, row::ContainerMultiCriteria::getAttribute),
    QX_UNIT_READ(Names, Request, names, row::ContainerMultiCriteria::getContainerKeys),
};
const UnitDesc kSinceUnit{&cache::ListCriteriaBase, -1, kSince, 1};
const UnitDesc kListCriteriaUnit{&cache::ContainerListCriteria, -1, kListCriteria, 3};
const UnitDesc kMultiCriteriaUnit{&cache::ContainerMultiCriteria, -1, kMultiCriteria, 4};

// Where the container reads take each part a Container holds: the
// criteria position of label, description, owners, type, properties,
// references, administrator groups, permissions, help text, time of last
// change, owner, last changed by and change diary (the ContainerParts
// order).
const int kPartPosition[ContainerParts::kParts] = {3, 4, 2, 5, 12, 6, 1, 0, 7, 9, 8, 10, 11};

// True only when `asked` exists, `position` is below `count`, and that byte is exactly 1; any
// other byte value counts as not asked. For example, count 5 and position 12 gives false without
// reading the array.
bool Asked(const uint8_t *asked, int count, int position) {
  return asked != nullptr && position < count && asked[position] == 1;
}

// Every part, from `items` where asked for, else an empty record.
ContainerParts AllParts(const uint8_t *asked, int count, const void *const *items) {
  // These defaults are static because `parts` keeps their addresses after AllParts returns; locals
  // would leave the pointers dangling.
  static const char *const kNoText = nullptr;
  static const QXContainerOwnerObjList kNoOwners{0, nullptr};
  static const uint32_t kNoType = 0;
  static const QXPropList kNoProps{0, nullptr};
  static const QXReferenceList kNoReferences{0, nullptr};
  static const QXInternalIdList kNoIds{0, nullptr};
  static const QXPermissionList kNoPermissions{0, nullptr};
  static const QXTimestamp kNoTime = 0;
  static const QXName kNoName = "";
  // Listed in ContainerParts order. The two name slots hold the arrays themselves rather than
  // pointers to them, matching the `owner` and `changed` entries that ReadOneContainer puts in its
  // items.
  static const void *const kEmpty[ContainerParts::kParts] = {
      &kNoText, &kNoText,        &kNoOwners, &kNoType, &kNoProps, &kNoReferences, &kNoIds,
      &kNoPermissions, &kNoText, &kNoTime,   kNoName,  kNoName,   &kNoText};
  ContainerParts parts;
  for (int k = 0; k < ContainerParts::kParts; ++k) {
    // Part k is checked at its criteria position, not at k. For example, k 0 (label) looks at
    // asked[3], and k 7 (permissions) looks at asked[0].
    const void *item = Asked(asked, count, kPartPosition[k]) ? items[k] : nullptr;
    // A part that was asked for but whose item is null also falls back to the empty record, so
    // every slot holds a usable pointer.
    parts.part[k] = item != nullptr ? item : kEmpty[k];
  }
  return parts;
}

// The output of criteria position k when asked for, else null.
template <typename T>
T *Out(const uint8_t *asked, int count, int position, T *output) {
  // A null output tells QXGetContainer or QXGetMultipleContainers to skip that part, so only the
  // parts asked for are fetched.
  return Asked(asked, count, position) ? output : nullptr;
}

}  // namespace

// Releases the heap texts and lists that GetContainerDefinition filled through kContainer.
ContainerDefinition::~ContainerDefinition() {
  QXHeapFree(label);
  QXHeapFree(description);
  FreeQXContainerOwnerObjList(&owners, 0);
  FreeQXPropList(&properties, 0);
  FreeQXReferenceList(&references, 0);
  FreeQXInternalIdList(&groups, 0);
}

void GetContainerDefinition(jobject container, ContainerDefinition &definition) {
  GetUnitRecord(kContainerUnit, container, &definition);
}

// A name selects the init_2 constructor with a NameID key; a null name uses the no-argument init.
// Either way, all ContainerParts::kParts setters are then applied from `parts`.
jobject NewContainerObject(const char *name, const ContainerParts &parts) {
  jobject object = nullptr;
  if (name != nullptr) {
    jobject key = NewNameID(name);
    object = Construct(cache::Container, row::Container::init_2, key);
    // The key is released once the constructor has run.
    DeleteLocal(key);
  } else {
    object = Construct(cache::Container, row::Container::init);
  }
  ApplyParts(object, kContainerSetters, ContainerParts::kParts, parts.part);
  return object;
}

jobjectArray NewContainerObjects(const QXNameList *names) {
  // A null or empty list gives a null array, not an empty one.
  if (names == nullptr || names->count == 0) return nullptr;
  return BuildArray(cache::Container, static_cast<int>(names->count), 3, OnMissing::Skip, [&](int i) {
    // The extra zeroed byte ends the name even when a QXName fills its whole size.
    char name[sizeof(QXName) + 1] = {};
    memcpy(name, names->items[i], sizeof(QXName));
    return NewContainerObject(name, ContainerParts{});
  });
}

jobjectArray NewContainerListInfos(const QXContainerInfoList *list) {
  return NewUnitObjects(kListInfoUnit, list, sizeof(QXContainerInfo));
}

// Frees the three lists that kListCriteriaUnit and kMultiCriteriaUnit read into the request.
ContainerListRequest::~ContainerListRequest() {
  FreeQXContainerTypeList(&types, 0);
  FreeQXContainerOwnerObjList(&owners, 0);
  FreeQXNameList(&names, 0);
}

void GetContainerListCriteria(jobject criteria, ContainerListRequest &request) {
  // All three units write into the same request. The list and multi units both target types,
  // owners and attribute, and only the multi unit fills names.
  GetUnitRecord(kSinceUnit, criteria, &request);
  GetUnitRecord(kListCriteriaUnit, criteria, &request);
  GetUnitRecord(kMultiCriteriaUnit, criteria, &request);
}

void GetContainerReferenceTypes(jobject criteria, QXReferenceTypeList &types) {
  // For an object that is not a ContainerCriteria, `types` is left as it was.
  if (!IsInstance(criteria, cache::ContainerCriteria)) return;
  jobjectArray array = static_cast<jobjectArray>(
      CallObject(criteria, Mid(cache::ContainerCriteria, row::ContainerCriteria::getReferenceTypes)));
  GetReferenceTypeList(array, types);
  DeleteLocal(array);
}

jbooleanArray GetContainerCriteriaFlags(jobject criteria) {
  if (!IsInstance(criteria, cache::ContainerCriteria)) return nullptr;
  return static_cast<jbooleanArray>(
      CallObject(criteria, Mid(cache::ContainerCriteria, row::ContainerCriteria::getParameters)));
}

// Builds a throwaway named Container only to take the key its constructor makes, then copies that
// key into `container`.
void SetContainerName(jobject container, const char *name) {
  // The key class is built by the Container constructor that takes a name.
  jobject named = NewContainerObject(name, ContainerParts{});
  // If building the named object fails, no key is read and the key of `container` stays unchanged.
  jobject key = named != nullptr ? CallObject(named, Mid(cache::Container, row::Container::getKey)) : nullptr;
  if (key != nullptr) CallVoid(container, Mid(cache::Container, row::Container::setKey), key);
  DeleteLocal(key);
  DeleteLocal(named);
}

// Every output starts empty, so an unrequested part, or one the read leaves alone, still frees
// safely below.
int32_t ReadOneContainer(QXControlStruct *control, jobject container, const char *name,
                         QXReferenceTypeList *referenceTypes, const uint8_t *asked, int count, QXStatusList *status) {
  QXPermissionList permissions{0, nullptr};
  QXInternalIdList groups{0, nullptr};
  QXContainerOwnerObjList owners{0, nullptr};
  char *label = nullptr, *description = nullptr, *help = nullptr, *diary = nullptr;
  uint32_t type = 0;
  QXReferenceList references{0, nullptr};
  QXName owner = "", changed = "";
  QXTimestamp time = 0;
  QXPropList props{0, nullptr};
  const uint8_t *a = asked;
  // The arguments follow criteria positions 0 to 12, the same numbers kPartPosition uses. Owner
  // and changed go as their char arrays.
  int32_t rc = QXGetContainer(control, name, referenceTypes, Out(a, count, 0, &permissions), Out(a, count, 1, &groups),
                              Out(a, count, 2, &owners), Out(a, count, 3, &label), Out(a, count, 4, &description),
                              Out(a, count, 5, &type), Out(a, count, 6, &references), Out(a, count, 7, &help),
                              Out(a, count, 8, static_cast<char *>(owner)), Out(a, count, 9, &time),
                              Out(a, count, 10, static_cast<char *>(changed)), Out(a, count, 11, &diary),
                              Out(a, count, 12, &props), status);
  // The results are written into `container` only when rc is below 2; otherwise the object is left
  // as it was.
  if (rc < 2) {
    // The items are listed in ContainerParts order, not in the criteria order of the call above.
    const void *items[ContainerParts::kParts] = {&label,        &description, &owners, &type,   &props,
                                                 &references,   &groups,      &permissions, &help, &time,
                                                 owner,         changed,      &diary};
    ContainerParts parts = AllParts(asked, count, items);
    ApplyParts(container, kContainerSetters, ContainerParts::kParts, parts.part);
  }
  // Every output is freed whatever rc is, since the call may have filled some of them.
  FreeQXPermissionList(&permissions, 0);
  FreeQXInternalIdList(&groups, 0);
  FreeQXContainerOwnerObjList(&owners, 0);
  FreeQXReferenceList(&references, 0);
  FreeQXPropList(&props, 0);
  for (char *text : {label, description, help, diary}) QXHeapFree(text);
  return rc;
}

int32_t ReadManyContainers(QXControlStruct *control, ContainerListRequest &request, QXNameList *names,
                           QXReferenceTypeList *referenceTypes, const uint8_t *asked, int count,
                           jobjectArray *containers, QXStatusList *status) {
  MultipleBaseLists l;
  QXNameList got{0, nullptr};
  QXPermissionListList permissions{0, nullptr};
  QXInternalIdListList groups{0, nullptr};
  QXContainerOwnerObjListList owners{0, nullptr};
  QXTextStringList labels{0, nullptr}, descriptions{0, nullptr};
  QXUnsignedIntList types{0, nullptr};
  QXReferenceListList references{0, nullptr};
  const uint8_t *a = asked;
  // The request's own changedSince, types, attribute and owners are passed straight from the
  // criteria read by GetContainerListCriteria.
  int32_t rc = QXGetMultipleContainers(
      control, request.changedSince, names, &request.types, request.attribute, &request.owners, referenceTypes,
      &l.exists, &got, Out(a, count, 0, &permissions), Out(a, count, 1, &groups), Out(a, count, 2, &owners),
      Out(a, count, 3, &labels), Out(a, count, 4, &descriptions), Out(a, count, 5, &types),
      Out(a, count, 6, &references), Out(a, count, 7, &l.help), Out(a, count, 8, &l.owners),
      Out(a, count, 9, &l.times), Out(a, count, 10, &l.changed), Out(a, count, 11, &l.diaries),
      Out(a, count, 12, &l.props), status);
  // The array is only built when the caller supplied `containers`.
  if (rc < 2 && containers != nullptr) {
    *containers = BuildArray(cache::Container, static_cast<int>(l.exists.count), 16, OnMissing::Skip, [&](int at) {
      uint32_t i = static_cast<uint32_t>(at);
      bool present = l.Present(i);
      // A present entry takes its name from `got` when that list reaches index i; otherwise the
      // name comes from the requested `names`. For example, an absent entry at i 2 is named from
      // names->items[2].
      const QXNameList *from = present && i < got.count ? &got : names;
      char name[sizeof(QXName) + 1] = {};
      if (from != nullptr && i < from->count) memcpy(name, from->items[i], sizeof(QXName));
      // An absent entry becomes a bare named Container with no parts applied.
      if (!present) return NewContainerObject(name, ContainerParts{});
      const void *items[ContainerParts::kParts] = {
          ListItem(labels, i),      ListItem(descriptions, i), ListItem(owners, i),  ListItem(types, i),
          ListItem(l.props, i),     ListItem(references, i),   ListItem(groups, i),  ListItem(permissions, i),
          ListItem(l.help, i),      ListItem(l.times, i),      ListItem(l.owners, i), ListItem(l.changed, i),
          ListItem(l.diaries, i)};
      // AllParts still filters by `asked`, so lists that were not requested give empty records.
      return NewContainerObject(name, AllParts(asked, count, items));
    });
  }
  FreeQXNameList(&got, 0);
  FreeQXPermissionListList(&permissions, 0);
  FreeQXInternalIdListList(&groups, 0);
  FreeQXContainerOwnerObjListList(&owners, 0);
  FreeQXTextStringList(&labels, 0);
  FreeQXTextStringList(&descriptions, 0);
  FreeQXUnsignedIntList(&types, 0);
  FreeQXReferenceListList(&references, 0);
  return rc;
}

}  // namespace qxjni
