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

// Procedures 26 to 31 of protocols 7 to 9, which serve no call of this
// library: their records exist so that every procedure of those protocols
// has its stub. 26 asks by a name and an option word (NameOptionArgs), 29
// and 31 by a name (NameArgs), 30 by a time; 27 and 28 send the records
// below. The replies are status replies, 30 a list of 31-byte names, and 26
// the record below.
struct Proc26Result {
  WireControlRecord control;
  QXInternalIdList ids;
  QXCountedText shortText;  // at most 256 bytes
  QXCountedText text;
  QXTimestamp time;
  QXName firstName;   // 31 bytes on the wire
  QXName secondName;  // 31 bytes on the wire
  QXCountedText lastText;
  QXStatusList status;
};

// The members that 27 and 28 end with.
struct Proc27Texts {
  QXInternalIdList ids;
  char *shortText;  // at most 256 characters
  char *text;
  char *shortName;  // at most 31 characters
  char *lastText;
};

struct Proc27Args {
  WireControlRecord control;
  char *name;  // at most 31 characters
  uint32_t option;
  char *secondName;  // at most 31 characters
  Proc27Texts texts;
};

struct Proc28Args {
  WireControlRecord control;
  char *name;  // at most 31 characters
  Proc27Texts texts;
};

struct TimestampArgs {  // 30
  WireControlRecord control;
  QXTimestamp time;
};

// Signal items: the kind, then the argument as an unbounded string.
bool_t xdr_QXSignalList(XDR *stream, QXSignalList *list);

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_admin_records.def"
#undef QX_WIRE_RECORD

#endif
