// The records of the server administration procedures (protocol 12).
#ifndef QX_API_RPC_WIRE_ADMIN_RECORDS_H
#define QX_API_RPC_WIRE_ADMIN_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_values.h"

struct SetServerInfoArgs {  // 44
  WireControlRecord control;
  QXServerInfoList options;
};

struct SignalArgs {  // 100
  WireControlRecord control;
  QXSignalList signals;
};

// Signal items: the kind, then the argument as an unbounded string.
bool_t xdr_QXSignalList(XDR *stream, QXSignalList *list);

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_admin_records.def"
#undef QX_WIRE_RECORD

#endif
