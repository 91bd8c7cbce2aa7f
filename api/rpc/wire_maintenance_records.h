// The records of the server maintenance procedures: full-text information
// (53 set, 54 get).
#ifndef QX_API_RPC_WIRE_MAINTENANCE_RECORDS_H
#define QX_API_RPC_WIRE_MAINTENANCE_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_values.h"

struct GetFullTextInfoResult {  // 54
  WireControlRecord control;
  QXFullTextInfoList info;
  QXStatusList status;
};

struct SetFullTextInfoArgs {  // 53
  WireControlRecord control;
  QXFullTextInfoList info;
};

// An item: its type, then for types 1 and 3 to 6 a value, for type 2 a
// value list, for 0 nothing; any other type fails.
bool_t xdr_QXFullTextInfoStruct(XDR *stream, QXFullTextInfoStruct *info);
bool_t xdr_QXFullTextInfoList(XDR *stream, QXFullTextInfoList *list);

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_maintenance_records.def"
#undef QX_WIRE_RECORD

#endif
