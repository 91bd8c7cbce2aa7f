// The request and reply records of the single-entry procedures: get, set,
// create, delete and merge an entry, and fetch an attachment's bytes.
// Protocol 12 layouts; every record begins with the control record.
#ifndef QX_API_RPC_WIRE_ENTRY_RECORDS_H
#define QX_API_RPC_WIRE_ENTRY_RECORDS_H

#include "rpc/wire_core.h"
#include "rpc/wire_qualifiers.h"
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

// The search of a form shared by the list procedures. `blockSize` travels
// only in the entry-block request, before `firstRetrieve`.
struct ListEntryArgs {
  WireControlRecord control;
  char *form;
  QXQualifierStruct qualifier;
  QXEntryListFieldList fields;
  QXSortList sort;
  uint32_t blockSize;
  uint32_t firstRetrieve;
  uint32_t maxRetrieve;
  QXBoolean useLocale;
  uint32_t wantMatches;  // 1: the number of matches
};

struct ListEntryResult {
  WireControlRecord control;
  QXEntryListList entries;
  uint32_t matches;
  QXStatusList status;
};

struct ListEntryBlocksResult {
  WireControlRecord control;
  QXEntryBlockList blocks;
  uint32_t returned;
  uint32_t matches;
  QXStatusList status;
};

struct EntryStatisticsArgs {
  WireControlRecord control;
  char *form;
  QXQualifierStruct qualifier;
  QXFieldValueOrArithStruct target;
  uint32_t statistic;
  QXInternalIdList groupBy;
};

struct EntryStatisticsResult {
  WireControlRecord control;
  QXStatisticsResultList results;
  QXStatusList status;
};

struct MultipleEntriesArgs {
  WireControlRecord control;
  char *form;
  QXEntryIdListList ids;
  QXInternalIdList fieldIds;
  uint32_t wanted;  // 1: the field values
};

// One chunk of the values of every requested entry, as lists of up to
// `perEntry` values.
struct MultipleEntriesResult {
  WireControlRecord control;
  QXBooleanList exists;
  QXFieldValueListList values;
  int32_t chunkValues;
  int32_t perEntry;
  QXStatusList status;
};

#define QX_WIRE_RECORD(codec, Type, ...) bool_t codec(XDR *stream, Type *record);
#include "rpc/wire_entry_records.def"
#undef QX_WIRE_RECORD

#endif
