// Pieces the list calls share: the cancel flag between chunk calls, the
// list-queue client, the joining of entry-list chunks and the opening of an
// entry block.
#ifndef QX_API_OPS_ENTRY_LISTS_H
#define QX_API_OPS_ENTRY_LISTS_H

#include <cstdint>
#include <vector>

#include "qx/api/session.h"
#include "qx/qxrecords.h"
#include "qx/qxstatus.h"
#include "rpc/wire_context.h"
#include "rpc/wire_entry_records.h"

struct QXSessionState;

// An entry block whose expanded bytes do not decode.
constexpr int32_t kMsgBlockUndecodable = 9009;

bool HasError(const QXStatusList *status);

// The checks every search shares, and its request.
int32_t CheckSearch(QXControlStruct *control, const char *form, QXQualifierStruct *qualifier,
                    QXEntryListFieldList *fields, QXSortList *sort, QXStatusList *status);
ListEntryArgs SearchArgs(const char *form, QXQualifierStruct *qualifier,
                         QXEntryListFieldList *fields, QXSortList *sort, uint32_t first,
                         uint32_t max, QXBoolean useLocale, bool wantMatches);

// The session's cancel flag, set by another thread to stop a chunk loop
// before its next call.
void ClearCancel(QXSessionState *session);
bool Cancelled(QXSessionState *session);

// After a chunk that is not the last: its continuation word and cache id go
// into the next request. False when `session` (null: not asked) was
// cancelled meanwhile.
bool ContinueChunks(WireControlRecord *request, const WireControlRecord &reply,
                    QXSessionState *session);

// Closes the client a list-queue call left behind (call lock held).
void CloseListQueueClient(QXSessionState *session, QXControlStruct *control);

// Moves the chunk's entries to the end of the joined list; false (nothing
// moved) when the joined list cannot grow.
bool AppendEntries(QXEntryListList *joined, QXEntryListList *chunk);

// The values of several entries as the server streams them in chunks: each
// chunk's values join one flat array (a text that a chunk boundary cut in
// two is mended), which is then split into one list per entry.
class MultipleValueStream {
 public:
  MultipleValueStream() = default;
  ~MultipleValueStream();
  MultipleValueStream(const MultipleValueStream &) = delete;
  MultipleValueStream &operator=(const MultipleValueStream &) = delete;
  // Takes the values of one chunk (they are left empty in it). The first
  // chunk gives the number of values per entry. 0, kMsgBlockUndecodable for
  // a chunk that holds another number of values than it says or changes the
  // number per entry, or kMsgNoMemory.
  int32_t Take(QXFieldValueListList *chunk, int32_t chunkValues, int32_t perEntry);
  // Hands the values over as one list per entry, a field id of 0 taken
  // from `fieldIds` by position: 0, kMsgBlockUndecodable when the values do
  // not make `entries` lists, or kMsgNoMemory.
  int32_t Split(size_t entries, const QXInternalIdList *fieldIds, QXFieldValueListList *out);

 private:
  std::vector<QXFieldValueStruct> flat_;
  uint32_t lastFieldId_ = 0;
  int32_t perEntry_ = 0;
  bool first_ = true;
};

// Expands an entry block and decodes its entries: 0, the expansion's number,
// or kMsgBlockUndecodable (the list then stays empty).
int32_t DecodeEntryBlock(const unsigned char *data, uint32_t length,
                         QXEntryListFieldValueList *entries);

// Whether values of the data type hold a text.
bool HoldsText(uint32_t dataType);

// Parses an expanded packed entry list of `length` bytes (cut in place)
// into `entries`, texts converted from the server's to the client's
// character set of `charsets`: 0, 154, the number of a value that does not
// decode, or kMsgBlockUndecodable for text that breaks the layout (the list
// then stays empty).
int32_t ParsePackedEntryList(const QXWireContext &charsets, char *text, size_t length,
                             QXEntryListFieldValueList *entries, uint32_t *matches);
// An entry id line split at "|" into parts of at most 15 bytes: 0 or 154.
int32_t SplitEntryIdText(const char *text, QXEntryIdList *id);
// True when both ids are given and equal part by part (two empty ids are
// equal).
bool EntryIdListsEqual(const QXEntryIdList *a, const QXEntryIdList *b);
// Joins one structured chunk of an entry list to `joined`. When the chunk's
// first entry has the id kept from the previous chunk (`lastId`), it carries
// on the joined list's last entry: its values go in place, and a text the
// boundary cut in two is mended. The chunk is emptied and `lastId` becomes
// the id of its last entry. 0, 154, or kMsgBlockUndecodable when the two
// halves of an entry do not fit together.
int32_t JoinEntryListChunks(QXEntryListFieldValueList *chunk, QXEntryIdList *lastId,
                            QXEntryListFieldValueList *joined);
// The double of the base64 text of its 8-byte XDR form; 0 when the text is
// empty or does not hold one.
double DecodeXdrDouble(const char *base64);

#endif
