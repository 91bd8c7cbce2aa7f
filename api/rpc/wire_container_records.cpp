#include "rpc/wire_container_records.h"

#include <cstdlib>

#include "rpc/wire_form_records.h"
#include "rpc/wire_layout_v12.h"
#include "rpc/wire_shared_records.h"

namespace {

using namespace wirev12;

// Every layout takes the generation of its control record and the codecs
// of the names of users: protocols 10 and 11 carry the owner and the last
// changer in 31 bytes, and accept an owner of at most 31 characters.
// Protocol 7 (Name 31) also bounds the names of containers at 31, carries
// one owner object in place of the owner list, and names references and the
// containers of a list in 31 bytes.
template <WireControlCodec Gen, auto UserName = xdr_QXName, auto UserNames = xdr_QXNameList,
          uint32_t Owner = 255, uint32_t Name = 255, auto Owners = xdr_QXContainerOwnerObjList,
          auto References = xdr_QXReferenceList, auto Infos = xdr_QXContainerInfoList>
struct Containers {
  using G = GetContainerArgs;
  using GetContainerLayout = Layout<Control<G, Gen>, M<&G::name, WireString<Name>>,
                                    M<&G::wanted, xdr_QXUInt>,
                                    M<&G::referenceTypes, xdr_QXReferenceTypeList>>;

  using C = GetContainerResult;
  using GetContainerResultLayout =
      Layout<Control<C, Gen>, M<&C::permissions, xdr_QXPermissionList>,
             M<&C::subAdminGroups, xdr_QXInternalIdList>,
             M<&C::owners, Owners>, M<&C::label, xdr_QXCountedText>,
             M<&C::description, xdr_QXCountedText>, M<&C::type, xdr_QXUInt>,
             M<&C::references, References>, M<&C::helpText, xdr_QXCountedText>,
             M<&C::timestamp, xdr_QXTimestamp>, M<&C::owner, UserName>,
             M<&C::lastChanged, UserName>, M<&C::changeDiary, xdr_QXCountedText>,
             M<&C::properties, xdr_QXPropList>, Status<C>>;

  using D = ContainerDefinitionArgs;
  // Set and create differ only in the new name after the mask word.
  template <typename... NewName>
  using ContainerDefinition =
      Layout<Control<D, Gen>, M<&D::name, WireString<Name>>, M<&D::changeMask, xdr_QXUInt>,
             NewName..., M<&D::permissions, xdr_QXPermissionList>,
             M<&D::subAdminGroups, xdr_QXInternalIdList>,
             M<&D::owners, Owners>, M<&D::label, WireString<kNoMax>>,
             M<&D::description, WireString<kNoMax>>, M<&D::type, xdr_QXUInt>,
             M<&D::references, References>, M<&D::removeFlag, xdr_QXBoolean>,
             M<&D::helpText, WireString<kNoMax>>, M<&D::owner, WireString<Owner>>,
             M<&D::changeDiary, WireString<kNoMax>>, M<&D::properties, xdr_QXPropList>>;
  using SetContainerLayout = ContainerDefinition<M<&D::newName, WireString<Name>>>;
  using CreateContainerLayout = ContainerDefinition<>;

  using L = GetListContainerArgs;
  // Protocols 8 and 9 send no property list.
  template <typename Properties = M<&L::properties, xdr_QXPropList>>
  using GetListContainerLayoutOf =
      Layout<Control<L, Gen>, M<&L::changedSince, xdr_QXTimestamp>,
             M<&L::types, xdr_QXContainerTypeList>, M<&L::attributes, xdr_QXUInt>,
             M<&L::owners, Owners>, Properties>;
  using GetListContainerLayout = GetListContainerLayoutOf<>;

  // The delete request of protocols 8 and 9: the name alone.
  using DeleteContainerLayoutV8 =
      Layout<Control<NameOptionArgs, Gen>, M<&NameOptionArgs::name, WireString<Name>>>;

  using R = GetListContainerResult;
  using GetListContainerResultLayout =
      Layout<Control<R, Gen>, M<&R::containers, Infos>, Status<R>>;

  using A = GetMultipleContainersArgs;
  using GetMultipleContainersLayout =
      Layout<Control<A, Gen>, M<&A::names, xdr_QXNameList>, M<&A::wanted, xdr_QXUInt>,
             M<&A::changedSince, xdr_QXTimestamp>, M<&A::types, xdr_QXContainerTypeList>,
             M<&A::attributes, xdr_QXUInt>, M<&A::owners, xdr_QXContainerOwnerObjList>,
             M<&A::referenceTypes, xdr_QXReferenceTypeList>>;

  using Y = GetMultipleContainersResult;
  using GetMultipleContainersResultLayout =
      Layout<Control<Y, Gen>, M<&Y::exists, xdr_QXBooleanList>, M<&Y::names, xdr_QXNameList>,
             M<&Y::permissions, xdr_QXPermissionListList>,
             M<&Y::subAdminGroups, xdr_QXInternalIdListList>,
             M<&Y::owners, xdr_QXContainerOwnerObjListList>,
             M<&Y::labels, xdr_QXCountedTextList>, M<&Y::descriptions, xdr_QXCountedTextList>,
             M<&Y::types, xdr_QXUnsignedIntList>, M<&Y::references, xdr_QXReferenceListList>,
             M<&Y::helpTexts, xdr_QXCountedTextList>, M<&Y::timestamps, xdr_QXTimestampList>,
             M<&Y::ownerNames, UserNames>, M<&Y::lastChanged, UserNames>,
             M<&Y::changeDiaries, xdr_QXCountedTextList>,
             M<&Y::properties, xdr_QXPropListList>, Status<Y>>;
};
using Newest = Containers<G3>;
using Older = Containers<G2, xdr_QXName31, xdr_QXNameList31, 31>;
using Oldest = Containers<G1, xdr_QXName31, xdr_QXNameList31, 31>;
using V7 = Containers<G1, xdr_QXName31, xdr_QXNameList31, 31, 31, xdr_QXContainerOwner_v7,
                     xdr_QXReferenceList_v7, xdr_QXContainerInfoList_v7>;

using E = GetMultipleEntryPointsArgs;
template <WireControlCodec Gen>
using EntryPointsLayout =
    Layout<Control<E, Gen>, M<&E::wanted, xdr_QXUInt>, M<&E::changedSince, xdr_QXTimestamp>,
           M<&E::applications, xdr_QXNameList>, M<&E::referenceTypes, xdr_QXReferenceTypeList>,
           M<&E::displayTag, xdr_QXName>, M<&E::viewType, xdr_QXUInt>,
           M<&E::selector, xdr_QXUInt>>;
using GetMultipleEntryPointsLayout = EntryPointsLayout<G3>;

using P = GetMultipleEntryPointsResult;
template <WireControlCodec Gen>
using EntryPointsResultLayout =
    Layout<Control<P, Gen>, M<&P::names, xdr_QXNameList>, M<&P::types, xdr_QXUnsignedIntList>,
           M<&P::displayLabels, xdr_QXCountedTextList>,
           M<&P::ownerApplications, xdr_QXNameList>,
           M<&P::ownerApplicationLabels, xdr_QXCountedTextList>,
           M<&P::permissions, xdr_QXPermissionListList>,
           M<&P::owners, xdr_QXContainerOwnerObjListList>,
           M<&P::descriptions, xdr_QXCountedTextList>,
           M<&P::references, xdr_QXReferenceListList>,
           M<&P::helpTexts, xdr_QXCountedTextList>, M<&P::timestamps, xdr_QXTimestampList>,
           M<&P::properties, xdr_QXPropListList>, Status<P>>;
using GetMultipleEntryPointsResultLayout = EntryPointsResultLayout<G3>;

}  // namespace

QX_WIRE_LIST(xdr_QXContainerTypeList, QXContainerTypeList, xdr_QXInt)
QX_WIRE_LIST(xdr_QXReferenceTypeList, QXReferenceTypeList, xdr_QXUInt)

bool_t xdr_QXContainerOwnerObj(XDR *stream, QXContainerOwnerObject *owner) {
  using O = QXContainerOwnerObject;
  return WireRecord<M<&O::ownerType, xdr_QXUInt>, M<&O::ownerName, xdr_QXName>>(stream, owner);
}
QX_WIRE_LIST(xdr_QXContainerOwnerObjList, QXContainerOwnerObjList, xdr_QXContainerOwnerObj)
QX_WIRE_LIST(xdr_QXContainerOwnerObjListList, QXContainerOwnerObjListList,
             xdr_QXContainerOwnerObjList)

namespace {
// A reference whose server object is named by `ObjectName` (255 bytes from
// protocol 8, 31 at 7).
template <auto ObjectName>
bool_t Reference(XDR *stream, QXReferenceStruct *reference) {
  using F = QXReferenceStruct;
  if (!WireRecord<M<&F::label, WireString<kNoMax>>, M<&F::description, WireString<kNoMax>>,
                  M<&F::type, xdr_QXUInt>>(stream, reference))
    return FALSE;
  QXReferenceData &target = reference->reference;
  if (!xdr_QXUInt(stream, &target.dataType)) return FALSE;
  switch (target.dataType) {
    case 0: return ObjectName(stream, &target.u.name);
    case 1:
      return xdr_QXInternalIdList(stream, &target.u.externalReference.groupList) &&
             xdr_QXValueStruct(stream, &target.u.externalReference.value);
    default: return FALSE;
  }
}
}  // namespace

bool_t xdr_QXReferenceStruct(XDR *stream, QXReferenceStruct *reference) {
  return Reference<xdr_QXName>(stream, reference);
}
QX_WIRE_LIST(xdr_QXReferenceList, QXReferenceList, xdr_QXReferenceStruct)
QX_WIRE_LIST(xdr_QXReferenceListList, QXReferenceListList, xdr_QXReferenceList)

bool_t xdr_QXContainerInfo(XDR *stream, QXContainerInfo *info) {
  using I = QXContainerInfo;
  return WireRecord<M<&I::name, xdr_QXName>, M<&I::type, xdr_QXUInt>,
                    M<&I::ownerObjList, xdr_QXContainerOwnerObjList>>(stream, info);
}
QX_WIRE_LIST(xdr_QXContainerInfoList, QXContainerInfoList, xdr_QXContainerInfo)

// Protocol 7 carries one owner object where newer protocols carry a list.
// An empty list travels as type 0 and an empty name, and reads back as an
// empty list; a list of more than one owner cannot travel (the version step
// refuses it before); a single owner reads back as a one-item list.
namespace {
bool_t OwnerToSend(const QXContainerOwnerObjList &owners, QXContainerOwnerObject *one) {
  *one = QXContainerOwnerObject{};
  if (owners.count > 1 || (owners.count == 1 && owners.items == nullptr)) return FALSE;
  if (owners.count == 1) *one = owners.items[0];
  return TRUE;
}
bool_t OwnerReceived(const QXContainerOwnerObject &one, QXContainerOwnerObjList *owners) {
  *owners = QXContainerOwnerObjList{};
  if (one.ownerType == 0 && one.ownerName[0] == '\0') return TRUE;
  auto *item = static_cast<QXContainerOwnerObject *>(std::calloc(1, sizeof one));
  if (item == nullptr) return FALSE;
  *item = one;
  *owners = {1, item};
  return TRUE;
}
}  // namespace

bool_t xdr_QXContainerOwner_v7(XDR *stream, QXContainerOwnerObjList *owners) {
  if (stream->x_op == XDR_FREE) return xdr_QXContainerOwnerObjList(stream, owners);
  QXContainerOwnerObject one{};
  if (stream->x_op == XDR_ENCODE && !OwnerToSend(*owners, &one)) return FALSE;
  if (!xdr_QXUInt(stream, &one.ownerType) || !xdr_QXName31(stream, &one.ownerName)) return FALSE;
  return stream->x_op == XDR_ENCODE || OwnerReceived(one, owners);
}

// A reference of protocol 7: a server object by a 31-byte name.
bool_t xdr_QXReferenceStruct_v7(XDR *stream, QXReferenceStruct *reference) {
  return Reference<xdr_QXName31>(stream, reference);
}
QX_WIRE_LIST(xdr_QXReferenceList_v7, QXReferenceList, xdr_QXReferenceStruct_v7)

// A container of a protocol-7 list: {name, type, owner name, owner type},
// read as a container with an owner list of that one owner (none for type 0
// and an empty name).
bool_t xdr_QXContainerInfo_v7(XDR *stream, QXContainerInfo *info) {
  if (stream->x_op == XDR_FREE) return xdr_QXContainerInfo(stream, info);
  QXContainerOwnerObject one{};
  if (stream->x_op == XDR_ENCODE && !OwnerToSend(info->ownerObjList, &one)) return FALSE;
  int32_t ownerType = static_cast<int32_t>(one.ownerType);
  if (!xdr_QXName31(stream, &info->name) || !xdr_QXUInt(stream, &info->type) ||
      !xdr_QXName31(stream, &one.ownerName) || !xdr_QXInt(stream, &ownerType))
    return FALSE;
  one.ownerType = static_cast<uint32_t>(ownerType);
  return stream->x_op == XDR_ENCODE || OwnerReceived(one, &info->ownerObjList);
}
QX_WIRE_LIST(xdr_QXContainerInfoList_v7, QXContainerInfoList, xdr_QXContainerInfo_v7)

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_container_records.def"
#undef QX_WIRE_RECORD
