// The request and reply records of the user, group, role and
// application-state procedures (32, 33, 126 to 129). Protocol 12 layouts;
// every record begins with the control record. Procedure 32 sends a bare
// control record (ControlArgs), 127 answers with a NameListResult and 129
// with a StatusResult.
#ifndef QX_API_RPC_WIRE_USER_RECORDS_H
#define QX_API_RPC_WIRE_USER_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_shared_records.h"

// The caller's rights: three one-byte flags, four bytes each on the wire.
struct VerifyUserResult {
  WireControlRecord control;
  QXBoolean admin;
  QXBoolean subAdmin;
  QXBoolean customize;
  QXStatusList status;
};

struct GetListGroupArgs {
  WireControlRecord control;
  QXName user;     // empty for none
  char *password;  // as given or enciphered (120 base64 characters); null for none
};

struct GetListGroupResult {
  WireControlRecord control;
  QXGroupInfoList groups;
  QXStatusList status;
};

struct GetListRoleArgs {
  WireControlRecord control;
  QXName application;
  QXName user;
  char *password;  // always enciphered when given; null for none
};

struct GetListRoleResult {
  WireControlRecord control;
  QXRoleInfoList roles;
  QXStatusList status;
};

// Procedure 128 (and 132, 133): one application name.
struct ApplicationArgs {
  WireControlRecord control;
  QXName application;
};

struct GetApplicationStateResult {
  WireControlRecord control;
  QXName state;
  QXStatusList status;
};

struct SetApplicationStateArgs {
  WireControlRecord control;
  QXName application;
  QXName state;
};

// The reply of procedures 132 and 133: a list of entry ids.
struct EntryIdListResult {
  WireControlRecord control;
  QXEntryIdList ids;
  QXStatusList status;
};

// The reply of the server-utility procedures (90 to 93): the status list
// alone, with no control record.
struct StatusListResult {
  QXStatusList status;
};

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_user_records.def"
#undef QX_WIRE_RECORD

// The group and role lists of protocol 12.
bool_t xdr_QXGroupInfoList_v12(XDR *stream, QXGroupInfoList *list);
// Protocols 10 and 11: group names of 31 bytes.
bool_t xdr_QXGroupInfoList_v10(XDR *stream, QXGroupInfoList *list);
// Protocols 7 to 9: no category word; decoding gives group 7 category 1 and
// every other group category 0.
bool_t xdr_QXGroupInfoList_v7(XDR *stream, QXGroupInfoList *list);
bool_t xdr_QXRoleInfoList(XDR *stream, QXRoleInfoList *list);

#endif
