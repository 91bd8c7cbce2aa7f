// Converter units of containers: the Container object both ways (its texts
// are char[] fields, cut to their limits on a character), name lists as
// Container arrays, container list rows, and the criteria of the container
// reads.
#include <string.h>

#include "jni_calls.h"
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

}  // namespace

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

jobject NewContainerObject(const char *name, const ContainerParts &parts) {
  jobject object = nullptr;
  if (name != nullptr) {
    jobject key = NewNameID(name);
    object = Construct(cache::Container, row::Container::init_2, key);
    DeleteLocal(key);
  } else {
    object = Construct(cache::Container, row::Container::init);
  }
  ApplyParts(object, kContainerSetters, ContainerParts::kParts, parts.part);
  return object;
}

jobjectArray NewContainerObjects(const QXNameList *names) {
  if (names == nullptr || names->count == 0) return nullptr;
  return BuildArray(cache::Container, static_cast<int>(names->count), 3, OnMissing::Skip, [&](int i) {
    char name[sizeof(QXName) + 1] = {};
    memcpy(name, names->items[i], sizeof(QXName));
    return NewContainerObject(name, ContainerParts{});
  });
}

jobjectArray NewContainerListInfos(const QXContainerInfoList *list) {
  return NewUnitObjects(kListInfoUnit, list, sizeof(QXContainerInfo));
}

ContainerListRequest::~ContainerListRequest() {
  FreeQXContainerTypeList(&types, 0);
  FreeQXContainerOwnerObjList(&owners, 0);
  FreeQXNameList(&names, 0);
}

void GetContainerListCriteria(jobject criteria, ContainerListRequest &request) {
  GetUnitRecord(kSinceUnit, criteria, &request);
  GetUnitRecord(kListCriteriaUnit, criteria, &request);
  GetUnitRecord(kMultiCriteriaUnit, criteria, &request);
}

void GetContainerReferenceTypes(jobject criteria, QXReferenceTypeList &types) {
  if (!IsInstance(criteria, cache::ContainerCriteria)) return;
  jobjectArray array = static_cast<jobjectArray>(
      CallObject(criteria, Mid(cache::ContainerCriteria, row::ContainerCriteria::getReferenceTypes)));
  GetReferenceTypeList(array, types);
  DeleteLocal(array);
}

}  // namespace qxjni
