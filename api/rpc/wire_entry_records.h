// The request and reply records of the single-entry procedures: get, set,
// create, delete and merge an entry, and fetch an attachment's bytes.
// Protocol 12 layouts; every record begins with the control record.
#ifndef QX_API_RPC_WIRE_ENTRY_RECORDS_H
#define QX_API_RPC_WIRE_ENTRY_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_values.h"

struct GetEntryArgs {
  WireControlRecord control;
  char *form;
  QXEntryIdList id;
  QXInternalIdList fieldIds;
  uint32_t wanted;  // 1: the field values
};

struct GetEntryResult {
  WireControlRecord control;
  QXFieldValueList values;
  QXStatusList status;
};

struct SetEntryArgs {
  WireControlRecord control;
  char *form;
  QXEntryIdList id;
  QXFieldValueList values;
  int32_t getTime;
  uint32_t option;
};

struct CreateEntryArgs {
  WireControlRecord control;
  char *form;
  QXFieldValueList values;
};

struct DeleteEntryArgs {
  WireControlRecord control;
  char *form;
  QXEntryIdList id;
  uint32_t option;
};

struct MergeEntryArgs {
  WireControlRecord control;
  char *form;
  QXFieldValueList values;
  uint32_t mergeType;
};

struct EntryIdResult {  // the id of a created or merged entry
  WireControlRecord control;
  QXEntryId id;
  QXStatusList status;
};

struct GetEntryBLOBArgs {
  WireControlRecord control;
  char *form;
  QXEntryIdList id;
  uint32_t fieldId;
};
// The attachment's bytes arrive as a TextResult, read with raw bytes on.

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_entry_records.def"
#undef QX_WIRE_RECORD

#endif
