// The procedure records that many procedures share: status-only, name-list,
// id-list, created-id and text replies, control-only and name requests, the
// form requests, and the records of user lists, impersonation, support
// files, the server-utility calls and active-link SQL and processes.
//
// Every record begins with the control record of its protocol generation
// (generation 1 for protocols 7 to 10, 2 for 11, 3 for 12), except the
// server-utility requests, which carry none. One in-memory record serves all
// versions of a family; the codec of each version (named for the first
// protocol version of its layout) walks the members its layout has, with the
// name widths of that version. The full list of codecs, with their layouts,
// is wire_shared_records.def.
#ifndef QX_API_RPC_WIRE_SHARED_RECORDS_H
#define QX_API_RPC_WIRE_SHARED_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_values.h"

struct StatusResult {
  WireControlRecord control;
  QXStatusList status;
};

struct NameListResult {  // 31-byte names up to protocol 7, 255-byte names later
  WireControlRecord control;
  QXNameList names;
  QXStatusList status;
};

struct InternalIdListResult {
  WireControlRecord control;
  QXInternalIdList ids;
  QXStatusList status;
};

struct CreatedIdResult {
  WireControlRecord control;
  QXInternalId id;
  QXStatusList status;
};

struct TextResult {
  WireControlRecord control;
  QXCountedText text;
  QXStatusList status;
};

struct WireNameListResult {  // names as counted texts
  WireControlRecord control;
  QXTextStringList names;
  QXStatusList status;
};

struct GetListUserResult {
  WireControlRecord control;
  QXUserInfoList users;
  QXStatusList status;
};

struct GetSupportFileResult {
  WireControlRecord control;
  QXTimestamp updated;
  QXCountedText content;
  QXStatusList status;
};

struct ControlArgs {
  WireControlRecord control;
};

struct ControlUIntArgs {
  WireControlRecord control;
  uint32_t value;
};

struct NameArgs {
  WireControlRecord control;
  char *name;
};

struct NameOptionArgs {
  WireControlRecord control;
  char *name;
  uint32_t option;  // requested-items mask of get procedures, delete option of deletes
};

struct FormObjectArgs {
  WireControlRecord control;
  char *form;
  QXInternalId objectId;
  uint32_t selector;
};

struct FormTimeArgs {
  WireControlRecord control;
  char *form;
  QXTimestamp changedSince;
};

struct GetListWorkflowArgs {
  WireControlRecord control;
  char *form;
  QXTimestamp changedSince;
  QXPropList properties;
};

struct FormIdListArgs {
  WireControlRecord control;
  char *form;
  QXInternalIdList ids;
  uint32_t selector;         // delete option or requested-lists mask
  QXTimestamp changedSince;  // from protocol 8
};

struct GetListUserArgs {
  WireControlRecord control;
  uint32_t listKind;
  QXTimestamp changedSince;  // from protocol 8
};

// Localized values (procedures 99 and 114). A request is its name and kind;
// a kind other than 0 carries the branch and action index as well.
struct GetLocalizedValueArgs {
  WireControlRecord control;
  QXLocalizedRequestStruct request;
  uint32_t wanted;  // 1: the value, 2: the time stamp
};

struct GetLocalizedValueResult {
  WireControlRecord control;
  QXValueStruct value;
  QXTimestamp timestamp;
  QXStatusList status;
};

struct GetMultipleLocalizedValuesArgs {
  WireControlRecord control;
  QXLocalizedRequestList requests;
  uint32_t wanted;  // 1: the values, 2: the time stamps
};

struct GetMultipleLocalizedValuesResult {
  WireControlRecord control;
  QXValueList values;
  QXTimestampList timestamps;
  QXStatusList status;
};

struct SetImpersonatedUserArgs {
  WireControlRecord control;
  QXName user;  // 31 bytes on the wire through protocol 11
  int32_t cacheId;
};

// The requests of procedures 68 to 72: each sends the members its
// procedure names (get: up to `wanted`; set: up to fileId, then `content`;
// delete: up to fileId; list: up to fileId, then `changedSince`).
struct SupportFileArgs {
  WireControlRecord control;
  uint32_t fileType;
  char *name;
  QXInternalId fieldId;
  QXInternalId fileId;
  uint32_t wanted;
  QXCountedText content;
  QXTimestamp changedSince;
};

// Server-utility requests: no control record.
struct CreateUserArgs {
  char *host;
  char *access;
  char *user;
  char *argument5;
  char *argument6;
  uint32_t argument8;
  QXUnsignedIntList numbers;  // always four
  QXInternalIdList groups;
  char *argument10;  // from protocol 10
  char *argument11;
  char *argument12;
};

struct UtilityNameArgs {
  char *host;
  char *access;
  char *name;
};

struct CreateGroupArgs {
  char *host;
  char *access;
  char *name;
  QXInternalId groupId;
  uint32_t value1;
  uint32_t value2;  // from protocol 10
  char *text;
};

// The requests of procedures 116 (no argument6) and 117 (no argument8).
struct ActiveLinkCallArgs {
  WireControlRecord control;
  QXName name;
  uint32_t argument3;
  int32_t argument4;
  int32_t argument5;
  int32_t argument6;
  QXFieldValueList first;
  QXFieldValueList second;
  uint32_t argument8;
  uint32_t wanted;
};

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_shared_records.def"
#undef QX_WIRE_RECORD

// The user lists of procedure 46 (31-byte names through protocol 11).
bool_t xdr_QXUserInfoList_v7(XDR *stream, QXUserInfoList *list);
bool_t xdr_QXUserInfoList_v12(XDR *stream, QXUserInfoList *list);

// One localized request, and a list of them.
bool_t xdr_QXLocalizedRequest(XDR *stream, QXLocalizedRequestStruct *request);
bool_t xdr_QXLocalizedRequestList(XDR *stream, QXLocalizedRequestList *list);

#endif
