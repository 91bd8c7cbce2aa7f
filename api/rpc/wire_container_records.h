// The protocol-12 records of the container procedures: get (74), set (75),
// create (76), list (78), get several (85), the entry points of applications
// (125), and the container sub-records they carry: owner
// objects, references (a server object by name, or an external reference
// carrying its permitted groups, then its value) and container information.
// A reference of any other kind fails its codec: encoding, decoding and
// freeing alike.
#ifndef QX_API_RPC_WIRE_CONTAINER_RECORDS_H
#define QX_API_RPC_WIRE_CONTAINER_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_values.h"

bool_t xdr_QXContainerTypeList(XDR *stream, QXContainerTypeList *list);
// The reference types a caller wants travel as container types.
bool_t xdr_QXReferenceTypeList(XDR *stream, QXReferenceTypeList *list);
bool_t xdr_QXContainerOwnerObj(XDR *stream, QXContainerOwnerObject *owner);
bool_t xdr_QXContainerOwnerObjList(XDR *stream, QXContainerOwnerObjList *list);
bool_t xdr_QXContainerOwnerObjListList(XDR *stream, QXContainerOwnerObjListList *list);
bool_t xdr_QXReferenceStruct(XDR *stream, QXReferenceStruct *reference);
bool_t xdr_QXReferenceList(XDR *stream, QXReferenceList *list);
bool_t xdr_QXReferenceListList(XDR *stream, QXReferenceListList *list);
bool_t xdr_QXContainerInfo(XDR *stream, QXContainerInfo *info);
bool_t xdr_QXContainerInfoList(XDR *stream, QXContainerInfoList *list);
// Protocol 7: one owner object in place of the owner list (an empty list is
// type 0 and an empty name), references and container lists by 31-byte
// names.
bool_t xdr_QXContainerOwner_v7(XDR *stream, QXContainerOwnerObjList *owners);
bool_t xdr_QXReferenceStruct_v7(XDR *stream, QXReferenceStruct *reference);
bool_t xdr_QXReferenceList_v7(XDR *stream, QXReferenceList *list);
bool_t xdr_QXContainerInfo_v7(XDR *stream, QXContainerInfo *info);
bool_t xdr_QXContainerInfoList_v7(XDR *stream, QXContainerInfoList *list);

struct GetContainerArgs {
  WireControlRecord control;
  char *name;
  uint32_t wanted;
  QXReferenceTypeList referenceTypes;
};

struct GetContainerResult {
  WireControlRecord control;
  QXPermissionList permissions;
  QXInternalIdList subAdminGroups;
  QXContainerOwnerObjList owners;
  QXCountedText label;
  QXCountedText description;
  uint32_t type;
  QXReferenceList references;
  QXCountedText helpText;
  QXTimestamp timestamp;
  QXName owner;
  QXName lastChanged;
  QXCountedText changeDiary;
  QXPropList properties;
  QXStatusList status;
};

// Procedures 75 (with the change mask and the new name) and 76 (the mask
// word sent as 0, no new name).
struct ContainerDefinitionArgs {
  WireControlRecord control;
  char *name;
  uint32_t changeMask;
  char *newName;
  QXPermissionList permissions;
  QXInternalIdList subAdminGroups;
  QXContainerOwnerObjList owners;
  char *label;
  char *description;
  uint32_t type;
  QXReferenceList references;
  QXBoolean removeFlag;
  char *helpText;
  char *owner;
  char *changeDiary;
  QXPropList properties;
};

struct GetListContainerArgs {
  WireControlRecord control;
  QXTimestamp changedSince;
  QXContainerTypeList types;
  uint32_t attributes;
  QXContainerOwnerObjList owners;
  QXPropList properties;
};

struct GetListContainerResult {
  WireControlRecord control;
  QXContainerInfoList containers;
  QXStatusList status;
};

// Procedure 85: several containers by name, or every container when no
// name is asked.
struct GetMultipleContainersArgs {
  WireControlRecord control;
  QXNameList names;
  uint32_t wanted;
  QXTimestamp changedSince;
  QXContainerTypeList types;
  uint32_t attributes;
  QXContainerOwnerObjList owners;
  QXReferenceTypeList referenceTypes;
};

struct GetMultipleContainersResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXNameList names;
  QXPermissionListList permissions;
  QXInternalIdListList subAdminGroups;
  QXContainerOwnerObjListList owners;
  QXCountedTextList labels;
  QXCountedTextList descriptions;
  QXUnsignedIntList types;
  QXReferenceListList references;
  QXCountedTextList helpTexts;
  QXTimestampList timestamps;
  QXNameList ownerNames;
  QXNameList lastChanged;
  QXCountedTextList changeDiaries;
  QXPropListList properties;
  QXStatusList status;
};

// Procedure 125: the entry points of some applications (of every one when
// no name is asked). The display tag travels as a fixed 255-byte field.
struct GetMultipleEntryPointsArgs {
  WireControlRecord control;
  uint32_t wanted;
  QXTimestamp changedSince;
  QXNameList applications;
  QXReferenceTypeList referenceTypes;
  QXName displayTag;
  uint32_t viewType;
  uint32_t selector;
};

// Names and types always come back; the other lists as the mask asks.
struct GetMultipleEntryPointsResult {
  WireControlRecord control;
  QXNameList names;
  QXUnsignedIntList types;
  QXCountedTextList displayLabels;
  QXNameList ownerApplications;
  QXCountedTextList ownerApplicationLabels;
  QXPermissionListList permissions;
  QXContainerOwnerObjListList owners;
  QXCountedTextList descriptions;
  QXReferenceListList references;
  QXCountedTextList helpTexts;
  QXTimestampList timestamps;
  QXPropListList properties;
  QXStatusList status;
};

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_container_records.def"
#undef QX_WIRE_RECORD

#endif
