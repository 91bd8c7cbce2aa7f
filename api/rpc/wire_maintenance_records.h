// The records of the server maintenance procedures: full-text information
// (53 set, 54 get), the form-cache check (94), the candidates for external
// forms (106) and their fields (107), currency ratio sets (123), and the
// alert registration (102, 103) and count (115), and procedure 58, which
// no call of the interface sends.
#ifndef QX_API_RPC_WIRE_MAINTENANCE_RECORDS_H
#define QX_API_RPC_WIRE_MAINTENANCE_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_values.h"
#include "qx/qxrecords.h"

struct GetFullTextInfoResult {  // 54
  WireControlRecord control;
  QXFullTextInfoList info;
  QXStatusList status;
};

struct SetFullTextInfoArgs {  // 53
  WireControlRecord control;
  QXFullTextInfoList info;
};

struct ValidateFormCacheArgs {  // 94
  WireControlRecord control;
  char *form;
  QXTimestamp times[3];
};

struct ValidateFormCacheResult {  // 94
  WireControlRecord control;
  QXTimestamp formLastChanged;
  int32_t activeLinks;
  int32_t changedActiveLinks;
  QXCountedTextList changedMenus;
  QXTimestamp groupsLastChanged;
  QXTimestamp userLastChanged;
  QXCountedTextList changedGuides;
  QXStatusList status;
};

struct ExtSchemaCandidatesResult {  // 106
  WireControlRecord control;
  QXCompoundSchemaList schemas;
  QXStatusList status;
};

struct ExtFieldCandidatesArgs {  // 107
  WireControlRecord control;
  QXCompoundSchema form;
};

struct ExtFieldCandidatesResult {  // 107
  WireControlRecord control;
  QXFieldMappingList mappings;
  QXFieldLimitList limits;
  QXUnsignedIntList dataTypes;
  QXStatusList status;
};

struct TimestampListArgs {  // 123
  WireControlRecord control;
  QXTimestampList times;
};

struct AlertRegistrationArgs {  // 102, 103
  WireControlRecord control;
  char *clientAddress;
  uint32_t port;
  uint32_t flags;
  char *serverAddress;
};

// The qualification travels in its protocol-7 form in every version.
struct GetAlertCountArgs {  // 115
  WireControlRecord control;
  QXQualifierStruct qualifier;
};

struct GetAlertCountResult {  // 115
  WireControlRecord control;
  uint32_t count;
  QXStatusList status;
};

struct Proc58Args {  // 58
  WireControlRecord control;
  uint32_t word1;
  uint32_t word2;
  char *name;
  uint32_t id;
  QXCountedText text;
  // Protocol 10 and older: the name cut to 31 bytes at a whole character,
  // filled by the request's step down from protocol 11.
  char name31[32];
};

// An item: its type, then for types 1 and 3 to 6 a value, for type 2 a
// value list, for 0 nothing; any other type fails.
bool_t xdr_QXFullTextInfoStruct(XDR *stream, QXFullTextInfoStruct *info);
bool_t xdr_QXFullTextInfoList(XDR *stream, QXFullTextInfoList *list);

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_maintenance_records.def"
#undef QX_WIRE_RECORD

#endif
