// Searching the entries of a form: the entry list fetched in chunks, entry
// blocks and their local decoding, and statistics over the matches.
#include <cstdlib>
#include <cstring>

#include "qx/api/entry_lists.h"
#include "qx/qxfree.h"
#include "qx/utl/compress.h"

#include "ops/entry_engine.h"
#include "recording/result_log_calls.h"
#include "ops/entry_lists.h"
#include "ops/validate.h"
#include "rpc/wire_context.h"
#include "rpc/wire_entry_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

constexpr int32_t kMsgOutputMissing = 105;
constexpr int32_t kMsgBadStatistic = 126;
constexpr int32_t kMsgBadBlockIndex = 441;
constexpr int32_t kMsgNoBlockList = 442;

// Appends an ERROR with message 105 and empty text for an out-parameter the call cannot run
// without; what AppendStatus returns becomes the call's result.
uint32_t OutputMissing(QXStatusList *status) {
  return AppendStatus(status, QX_MSG_ERROR, kMsgOutputMissing, "");
}

// A body whose request is a search of a form.
template <typename Result>
class SearchBody : public EntryBody {
 public:
  // The request is built once by SearchArgs, and the caller's qualifier, field list and sort list
  // structs are assigned into it. The server is asked for the match count only when the caller
  // gave an out-parameter for it.
  SearchBody(const char *form, QXQualifierStruct *qualifier, QXEntryListFieldList *fields,
             QXSortList *sort, uint32_t first, uint32_t max, QXBoolean useLocale, bool wantMatches)
      : form_(form), qualifier_(qualifier), fields_(fields), sort_(sort),
        args_(SearchArgs(form, qualifier, fields, sort, first, max, useLocale, wantMatches)) {}
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<Result *>(reply)->status;
  }

 protected:
  // Keeps the control and the status list for CallAgain, HandOver, NoError and Release. It must
  // run from Check, which the engine calls before Prepare and any reply. The checks stop at the
  // first one that fails.
  int32_t CheckArgs(QXControlStruct *control, QXStatusList *status) {
    control_ = control;
    status_ = status;
    return CheckSearch(control, form_, qualifier_, fields_, sort_, status);
  }
  // True when neither the caller's list nor the reply's holds an ERROR.
  bool NoError(void *reply) const {
    return !HasError(status_) && !HasError(&static_cast<Result *>(reply)->status);
  }
  const char *form_;
  QXQualifierStruct *qualifier_;
  QXEntryListFieldList *fields_;
  QXSortList *sort_;
  QXControlStruct *control_ = nullptr;
  QXStatusList *status_ = nullptr;
  // Set in Prepare; null until then.
  QXSessionState *session_ = nullptr;
  ListEntryArgs args_;
};

// The entry list, fetched in chunks of at most the session's largest reply
// size and joined in order. The entries of each chunk move into the joined
// list as they are.
class ListEntryBody : public SearchBody<ListEntryResult> {
 public:
  ListEntryBody(const char *form, QXQualifierStruct *qualifier, QXEntryListFieldList *fields,
                QXSortList *sort, uint32_t first, uint32_t max, QXBoolean useLocale,
                QXEntryListList *entries, uint32_t *matches)
      : SearchBody(form, qualifier, fields, sort, first, max, useLocale, matches != nullptr),
        entries_(entries), matches_(matches) {}
  // Positions follow the call's parameters, so the form comes first (position 2) and the status
  // list is not recorded.
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {form_,           qualifier_, fields_, sort_, args_.firstRetrieve, args_.maxRetrieve,
            static_cast<uint32_t>(args_.useLocale), entries_,  matches_};
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListEntry(entries_, matches_); }
  // After a successful HandOver, joined_ is already empty, so only chunks joined by a failed or
  // cancelled fetch are freed here.
  ~ListEntryBody() override { FreeQXEntryListList(&joined_, 0); }
  // Only the count is reset; the items pointer of the caller's list is left as it is.
  void ClearOutputs() override {
    if (entries_ != nullptr) entries_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckArgs(control, status);
    // The entry list is required, so a null one is reported only after the search checks have
    // passed.
    if (result == 0 && entries_ == nullptr) result = static_cast<int32_t>(OutputMissing(status));
    return result;
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *) override {
    session_ = session;
    // The session's chunk size tells the server the largest chunk to send. A continuation word of
    // 0 asks for the first chunk.
    args_.control.controlFlags4 = static_cast<uint32_t>(session->responseChunkSize);
    args_.control.controlLong2 = 0;
    // Resets the cancel flag so that a cancel left from an earlier call does not stop this fetch.
    ClearCancel(session);
    return 0;
  }
  // Called after each chunk. The match count is taken from the first chunk only. The entries are
  // appended before the last-chunk test, so the final chunk is joined too. For example, chunks of
  // 100, 100 and 37 entries join into 237.
  bool CallAgain(void *reply) override {
    auto *chunk = static_cast<ListEntryResult *>(reply);
    if (first_) matchCount_ = chunk->matches;
    first_ = false;
    // When the joined list cannot grow, an ERROR is appended and the loop stops. HandOverFailed
    // then ends the call with 2.
    if (!AppendEntries(&joined_, &chunk->entries)) {
      AppendStatus(status_, QX_MSG_ERROR, kMsgNoMemory, "");
      failed_ = true;
      return false;
    }
    // A control byte of 1 marks the last chunk, which ends the loop without a further call.
    if (chunk->control.controlByte == 1) return false;
    // A cancel seen between chunks also marks the call failed, so HandOver hands nothing out.
    failed_ = !ContinueChunks(&args_.control, chunk->control, session_);
    return !failed_;
  }
  // Runs once the last call is done, also after a failure.
  void Release() override { CloseListQueueClient(session_, control_); }
  void HandOver(QXSessionState *session, void *reply) override {
    auto *chunk = static_cast<ListEntryResult *>(reply);
    // Nothing is handed out after a failure, or when the loop stopped before the chunk that closes
    // the list.
    if (failed_ || chunk->control.controlByte != 1) return;
    *entries_ = joined_;
    // The joined list now belongs to the caller. Resetting it keeps the destructor from freeing
    // the caller's entries.
    joined_ = QXEntryListList{};
    if (matches_ != nullptr) *matches_ = matchCount_;
    qxapi::StoreCacheId(session, control_, kQueueFast);
    // The last match count is the server's count when the caller asked for it, otherwise the
    // number of entries returned. Example: 237 returned of 1000 matching gives 1000 with
    // numMatches given, 237 without.
    if (NoError(reply)) session->lastMatchCount = matches_ != nullptr ? matchCount_ : entries_->count;
  }
  bool HandOverFailed() const override { return failed_; }

 private:
  QXEntryListList *entries_;
  uint32_t *matches_;
  QXEntryListList joined_{};
  uint32_t matchCount_ = 0;
  bool first_ = true;
  bool failed_ = false;
};

// Like the entry list, but the server returns the entries packed in blocks, which QXGetEntryBlock
// opens one at a time. The whole result comes in one call.
class ListEntryBlocksBody : public SearchBody<ListEntryBlocksResult> {
 public:
  ListEntryBlocksBody(const char *form, QXQualifierStruct *qualifier,
                      QXEntryListFieldList *fields, QXSortList *sort, uint32_t blockSize,
                      uint32_t first, uint32_t max, QXBoolean useLocale, QXEntryBlockList *blocks,
                      uint32_t *returned, uint32_t *matches)
      : SearchBody(form, qualifier, fields, sort, first, max, useLocale, matches != nullptr),
        blocks_(blocks), returned_(returned), matches_(matches) {
    // SearchArgs leaves the block size unset, so it is filled in here.
    args_.blockSize = blockSize;
  }  qxapi::recording::CallArgs RecordedArgs() const override {
    return {form_,
            qualifier_,
            fields_,
            sort_,
            args_.blockSize,
            args_.firstRetrieve,
            args_.maxRetrieve,
            static_cast<uint32_t>(args_.useLocale),
            blocks_,
            returned_,
            matches_};
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListEntryBlocks(blocks_, matches_); }

  // Only the search checks run here; the block list out-parameter is checked by
  // QXGetListEntryBlocks before the engine starts.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckArgs(control, status);
  }
  // Block bytes pass unconverted.
  int32_t Prepare(QXSessionState *session, QXStatusList *) override {
    session_ = session;
    session->wire.rawBytes = 1;
    return 0;
  }
  // Restores converted bytes for the session's later calls, including after a failed call.
  void Release() override { session_->wire.rawBytes = 0; }
  void HandOver(QXSessionState *session, void *reply) override {
    auto *got = static_cast<ListEntryBlocksResult *>(reply);
    *blocks_ = got->blocks;
    // The reply's list is emptied after the move, so only the caller's list refers to the blocks.
    got->blocks = QXEntryBlockList{};
    if (returned_ != nullptr) *returned_ = got->returned;
    if (matches_ != nullptr) *matches_ = got->matches;
    // Unlike the entry list, the last match count is set here without looking for an ERROR in
    // either status list.
    session->lastMatchCount = matches_ != nullptr ? got->matches : got->returned;
  }

 private:
  QXEntryBlockList *blocks_;
  uint32_t *returned_;
  uint32_t *matches_;
};

// Statistics over the entries of a form that match a qualifier, computed by the server in a single
// call.
class StatisticsBody : public EntryBody {
 public:
  StatisticsBody(const char *form, QXQualifierStruct *qualifier,
                 QXFieldValueOrArithStruct *target, uint32_t statistic, QXInternalIdList *groupBy,
                 QXStatisticsResultList *results)
      : form_(form), qualifier_(qualifier), target_(target), groupBy_(groupBy), results_(results) {
    // The request takes the form pointer and struct copies of whichever of qualifier, target and
    // group-by list were given; the rest stay zeroed from args_{}.
    args_.form = const_cast<char *>(form);
    if (qualifier != nullptr) args_.qualifier = *qualifier;
    if (target != nullptr) args_.target = *target;
    args_.statistic = statistic;
    if (groupBy != nullptr) args_.groupBy = *groupBy;
  }
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {form_, qualifier_, target_, args_.statistic, groupBy_};
  }
  void PrintResults() override { qxapi::PrintResultsQXGetEntryStatistics(results_); }
  void ClearOutputs() override {
    if (results_ != nullptr) results_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    int32_t result = CheckControlAndName(control, form_, false, status);
    if (result == 0) result = CheckQualifier(qualifier_, true, status);
    // The target is checked only when given with a non-zero tag, so a missing or empty target
    // passes.
    if (result == 0 && target_ != nullptr && target_->tag != 0)
      result = CheckFieldValueOrArith(target_, status);
    // The statistic must lie in 1..5; 0 or 6, for example, gives ERROR 126.
    if (result == 0 && (args_.statistic < 1 || args_.statistic > 5))
      result = static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgBadStatistic, ""));
    if (result == 0 && results_ == nullptr) result = static_cast<int32_t>(OutputMissing(status));
    return result;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *session, void *reply) override {
    auto *got = static_cast<EntryStatisticsResult *>(reply);
    *results_ = got->results;
    // Emptied after the move so that the results are held only by the caller's list.
    got->results = QXStatisticsResultList{};
    // The reply's cache id is kept on the fast queue's connection.
    qxapi::StoreCacheId(session, control_, kQueueFast);
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<EntryStatisticsResult *>(reply)->status;
  }

 private:
  const char *form_;
  QXQualifierStruct *qualifier_;
  QXFieldValueOrArithStruct *target_;
  QXInternalIdList *groupBy_;
  QXStatisticsResultList *results_;
  QXControlStruct *control_ = nullptr;
  EntryStatisticsArgs args_{};
};

}  // namespace

// Each check returns 0 or its failing result, and the first failure ends the chain, so at most one
// ERROR comes from it.
int32_t CheckSearch(QXControlStruct *control, const char *form, QXQualifierStruct *qualifier,
                    QXEntryListFieldList *fields, QXSortList *sort, QXStatusList *status) {
  int32_t result = CheckControlAndName(control, form, false, status);
  if (result == 0) result = CheckQualifier(qualifier, true, status);
  if (result == 0) result = CheckEntryListFieldList(fields, status);
  if (result == 0) result = CheckSortList(sort, status);
  return result;
}

// A null qualifier, field list or sort list leaves its member zeroed from args{}.
ListEntryArgs SearchArgs(const char *form, QXQualifierStruct *qualifier,
                         QXEntryListFieldList *fields, QXSortList *sort, uint32_t first,
                         uint32_t max, QXBoolean useLocale, bool wantMatches) {
  ListEntryArgs args{};
  args.form = const_cast<char *>(form);
  if (qualifier != nullptr) args.qualifier = *qualifier;
  if (fields != nullptr) args.fields = *fields;
  if (sort != nullptr) args.sort = *sort;
  args.firstRetrieve = first;
  args.maxRetrieve = max;
  args.useLocale = useLocale;
  args.wantMatches = wantMatches ? 1 : 0;
  return args;
}

// A null list has no ERROR. Any entry whose type is ERROR or higher counts.
bool HasError(const QXStatusList *status) {
  for (uint32_t i = 0; status != nullptr && i < status->numItems; ++i)
    if (status->statusList[i].messageType >= QX_MSG_ERROR) return true;
  return false;
}

void ClearCancel(QXSessionState *session) {
  // The release store pairs with the acquire load in Cancelled, so the flag crosses threads in
  // order.
  __atomic_store_n(&session->connectionsReset, 0, __ATOMIC_RELEASE);
}

bool Cancelled(QXSessionState *session) {
  return __atomic_load_n(&session->connectionsReset, __ATOMIC_ACQUIRE) != 0;
}

// Copies the continuation word and cache id from the reply into the next request. With a null
// session, the cancel flag is not checked and the result is true.
bool ContinueChunks(WireControlRecord *request, const WireControlRecord &reply,
                    QXSessionState *session) {
  request->controlLong2 = reply.controlLong2;
  request->cacheId = reply.cacheId;
  // Another thread may cancel the fetch between two chunks.
  return session == nullptr || !Cancelled(session);
}

void CloseListQueueClient(QXSessionState *session, QXControlStruct *control) {
  // A call that travelled on a list-queue connection of its own leaves a
  // client on the list program behind; it is not kept between list calls.
  if (session == nullptr || session->currentConnection[kQueueList] == nullptr) return;
  // The server record is looked up by the control's server name; a missing record or client leaves
  // nothing to close.
  QXServerRecord *record = qxapi::FindServerRecord(session, control->server);
  if (record != nullptr && record->mainClient != nullptr) {
    CLNT_DESTROY(record->mainClient);
    // Cleared after destruction so that a later call cannot destroy the same client again.
    record->mainClient = nullptr;
  }
}

bool AppendEntries(QXEntryListList *joined, QXEntryListList *chunk) {
  // An empty chunk leaves both lists untouched.
  if (chunk->count == 0) return true;
  // The total is summed in size_t before the byte count is taken; the joined count is stored back
  // as 32 bits.
  size_t total = size_t{joined->count} + chunk->count;
  auto *grown = static_cast<QXEntryListStruct *>(
      QXHeapRealloc(joined->items, total * sizeof(QXEntryListStruct)));
  // On failure neither list is changed, since joined->items is only replaced after success.
  if (grown == nullptr) return false;
  // The items are copied byte for byte, so what each entry points to now belongs to the joined
  // list. Only the chunk's array is freed, and the chunk is reset so nothing is freed twice.
  std::memcpy(grown + joined->count, chunk->items, chunk->count * sizeof(QXEntryListStruct));
  joined->items = grown;
  joined->count = static_cast<uint32_t>(total);
  std::free(chunk->items);
  *chunk = QXEntryListList{};
  return true;
}

int32_t DecodeEntryBlock(const unsigned char *data, uint32_t length,
                         QXEntryListFieldValueList *entries) {
  char *expanded = nullptr;
  int expandedLength = 0;
  int result = cmpexpandbuffer(data, static_cast<int>(length), &expanded, &expandedLength);
  // A failed expansion returns its own number, with any partial buffer freed.
  if (result != 0) {
    std::free(expanded);
    return result;
  }
  // The entry list is left as the caller passed it in this case.
  if (expanded == nullptr) return 0;  // not a compressed block: nothing to open
  // Opened outside any call: the block's texts pass as they are.
  QXWireContext plain;
  QXWireContext *current = CurrentWireContext();
  // The texts are read with the current call's character sets when a call is running, otherwise
  // with a default context.
  WireContextScope charsets(current != nullptr ? current : &plain);
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, expanded, static_cast<uint32_t>(expandedLength), XDR_DECODE);
  bool decoded = xdr_QXEntryListFieldValueList(&stream, entries) != 0;
  XDR_DESTROY(&stream);
  std::free(expanded);
  // Only after the expanded buffer is freed does a decoded list go back to the caller.
  if (decoded) return 0;
  // A block that does not decode is refused whole, never handed out in part.
  FreeQXEntryListFieldValueList(entries, 0);
  return kMsgBlockUndecodable;
}

extern "C" {

QX_EXPORT int32_t QXGetListEntry(QXControlStruct *control, const char *form,
                                 QXQualifierStruct *qualifier,
                                 QXEntryListFieldList *entryListFields, QXSortList *sortList,
                                 uint32_t firstRetrieve, uint32_t maxRetrieve,
                                 QXBoolean useLocale, QXEntryListList *entryList,
                                 uint32_t *numMatches, QXStatusList *status) {
  ListEntryBody body(form, qualifier, entryListFields, sortList, firstRetrieve, maxRetrieve,
                     useLocale, entryList, numMatches);
  // The whole chunked fetch, with its cancel checks and joining, runs inside RunEntry through
  // ListEntryBody.
  return RunEntry(Entry_QXGetListEntry, control, status, body);
}

QX_EXPORT int32_t QXGetListEntryBlocks(QXControlStruct *control, const char *form,
                                       QXQualifierStruct *qualifier,
                                       QXEntryListFieldList *entryListFields,
                                       QXSortList *sortList, uint32_t blockSize,
                                       uint32_t firstRetrieve, uint32_t maxRetrieve,
                                       QXBoolean useLocale, QXEntryBlockList *blocks,
                                       uint32_t *numReturned, uint32_t *numMatches,
                                       QXStatusList *status) {
  // Without a status list no message can be given, so the call returns at once.
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  // The block list is checked here, before the engine runs. The status list is emptied first so
  // that the ERROR 105 is its only entry.
  if (blocks == nullptr) {
    FreeQXStatusList(status, 0);
    return static_cast<int32_t>(OutputMissing(status));
  }
  ListEntryBlocksBody body(form, qualifier, entryListFields, sortList, blockSize, firstRetrieve,
                           maxRetrieve, useLocale, blocks, numReturned, numMatches);
  return RunEntry(Entry_QXGetListEntryBlocks, control, status, body);
}

// Works on blocks already fetched, with no session and no server call.
QX_EXPORT int32_t QXGetEntryBlock(QXEntryBlockList *blocks, uint32_t blockIndex,
                                  QXEntryListFieldValueList *entries, QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  // The output is reset before the remaining checks, so an error still leaves an empty list.
  if (entries != nullptr) *entries = QXEntryListFieldValueList{};
  if (blocks == nullptr)
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoBlockList, "entryBlockList"));
  if (entries == nullptr) return static_cast<int32_t>(OutputMissing(status));
  // The index is zero-based. With 3 blocks, index 3 or more gives ERROR 441, and so does a list
  // without items.
  if (blockIndex >= blocks->count || blocks->items == nullptr)
    return static_cast<int32_t>(
        AppendStatus(status, QX_MSG_ERROR, kMsgBadBlockIndex, "entryBlockList"));
  const QXEntryBlockStruct &block = blocks->items[blockIndex];
  int32_t result = DecodeEntryBlock(block.block, block.blockSize, entries);
  // The decoding failure's number, the expansion's own or 9009, becomes the message number of the
  // ERROR.
  if (result != 0) return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, result, ""));
  return QX_RETURN_OK;
}

QX_EXPORT int32_t QXGetEntryStatistics(QXControlStruct *control, const char *form,
                                       QXQualifierStruct *qualifier,
                                       QXFieldValueOrArithStruct *target, uint32_t statistic,
                                       QXInternalIdList *groupBy,
                                       QXStatisticsResultList *results, QXStatusList *status) {
  // A single call with no chunk loop: RunEntry checks, sends and hands over through
  // StatisticsBody.
  StatisticsBody body(form, qualifier, target, statistic, groupBy, results);
  return RunEntry(Entry_QXGetEntryStatistics, control, status, body);
}

}  // extern "C"
