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

// Running a service on an entry: input values in, output values back (the
// reply is a GetEntryResult).
struct ServiceEntryArgs {
  WireControlRecord control;
  char *form;
  QXEntryIdList id;
  QXFieldValueList values;
  QXInternalIdList fieldIds;
  uint32_t wanted;  // 1: the output values
};

// The entry calls made as XML texts carry their texts in order, unbounded:
// create 4, set 6, delete 5.
template <size_t N>
struct XMLTextArgs {
  WireControlRecord control;
  char *texts[N];
};
using XMLEntryArgs = XMLTextArgs<4>;
using XMLSetEntryArgs = XMLTextArgs<6>;
using XMLDeleteEntryArgs = XMLTextArgs<5>;

// A bulk entry transaction: the queued calls, each the whole request of the
// call with its own control record, tagged with its call type (1 create,
// 2 set, 3 delete, 4 merge, 5 XML create, 6 XML set, 7 XML delete; 0 carries
// nothing). Any other type fails the codec.
enum BulkEntryCallType : uint32_t {
  kBulkNone = 0,
  kBulkCreate = 1,
  kBulkSet = 2,
  kBulkDelete = 3,
  kBulkMerge = 4,
  kBulkXMLCreate = 5,
  kBulkXMLSet = 6,
  kBulkXMLDelete = 7,
};
union BulkEntryCallArm {
  CreateEntryArgs create;
  SetEntryArgs set;
  DeleteEntryArgs remove;
  MergeEntryArgs merge;
  XMLEntryArgs xmlCreate;
  XMLSetEntryArgs xmlSet;
  XMLDeleteEntryArgs xmlDelete;
};
struct BulkEntryCallArgs {
  uint32_t callType;
  BulkEntryCallArm u;
};
QX_DECLARE_LIST(BulkEntryCallList, BulkEntryCallArgs);

struct EndBulkEntryTransactionArgs {
  WireControlRecord control;
  BulkEntryCallList calls;  // in queue order
};

// One queued call's reply, by the same call type: create and merge give an
// entry id, set, delete and XML delete a status list, XML create and set a
// text.
union BulkEntryResultArm {
  EntryIdResult entryId;  // 1, 4
  StatusResult status;    // 2, 3, 7
  TextResult text;        // 5, 6
};
struct BulkEntryResult {
  uint32_t callType;
  BulkEntryResultArm u;
};
QX_DECLARE_LIST(BulkEntryResultList, BulkEntryResult);

// The transaction's status list comes before the per-call results.
struct EndBulkEntryTransactionResult {
  WireControlRecord control;
  QXStatusList status;
  BulkEntryResultList results;
};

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

// The entry list with field values of protocols 9 and older (73): one
// chunk of entries, each with a list of `perEntry` values, the number of
// matches and of the values the chunk holds.
struct ListEntryWithFieldsResult {
  WireControlRecord control;
  QXEntryListFieldValueList entries;
  uint32_t matches;
  int32_t chunkValues;
  int32_t perEntry;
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
