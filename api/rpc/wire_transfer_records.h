// The records of the definition-transfer procedures: export (34), import
// (35) and un-import (124). The items name the objects; their selected
// elements travel as counted texts, so the entry point converts the
// caller's name lists into a wire item list before sending.
#ifndef QX_API_RPC_WIRE_TRANSFER_RECORDS_H
#define QX_API_RPC_WIRE_TRANSFER_RECORDS_H

#include "rpc/wire_core.h"

struct WireStructItem {
  uint32_t itemType;
  QXName itemName;
  QXCountedTextList selectedElements;
};
QX_DECLARE_LIST(WireStructItemList, WireStructItem);

struct ExportArgs {  // 34
  WireControlRecord control;
  WireStructItemList items;
  char *displayTag;
  uint32_t vuiType;
  QXWorkflowLockStruct lock;
};

struct ImportArgs {  // 35 and 124
  WireControlRecord control;
  WireStructItemList items;
  QXCountedText buffer;
  uint32_t option;
};

// Items: type, opaque[255] name, selected elements as counted texts.
bool_t xdr_QXStructItemList_v8(XDR *stream, WireStructItemList *list);
// Protocol 7: type and opaque[31] name only.
bool_t xdr_QXStructItemList_v7(XDR *stream, WireStructItemList *list);
// Lock type, then the key as opaque[31].
bool_t xdr_QXWorkflowLockStruct(XDR *stream, QXWorkflowLockStruct *lock);

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_transfer_records.def"
#undef QX_WIRE_RECORD

#endif
