// Several entries of a form fetched by id: the server sends the values of
// all entries as one stream cut into chunks, in which a text may be cut in
// two at a boundary. The chunks are joined into one flat array, cut texts
// mended, and the array split into one value list per entry.
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "qx/api/entry_lists.h"
#include "qx/qxfree.h"

#include "compat/password_values.h"
#include "ops/entry_attachments.h"
#include "ops/entry_engine.h"
#include "recording/result_log_calls.h"
#include "ops/entry_lists.h"
#include "ops/validate.h"
#include "rpc/wire_entry_records.h"
#include "session/session_state.h"

namespace {

// Message number that Check appends when the caller gives no existence list.
constexpr int32_t kMsgExistsMissing = 292;

// Collects the chunked reply for QXGetMultipleEntries: the existence list comes from the first
// chunk, every chunk's values are gathered in stream_, and HandOver splits them into one value
// list per entry once the last chunk has arrived cleanly.
class MultipleBody : public EntryBody {
 public:
  MultipleBody(const char *form, QXEntryIdListList *ids, QXInternalIdList *fieldIds,
               QXBooleanList *exists, QXFieldValueListList *values)
      : form_(form), ids_(ids), fieldIds_(fieldIds), exists_(exists), values_(values) {
    args_.form = const_cast<char *>(form);
    if (ids != nullptr) args_.ids = *ids;
    if (fieldIds != nullptr) args_.fieldIds = *fieldIds;
    // Values are asked of the server only when the caller gave a list to receive them.
    args_.wanted = values != nullptr ? 1 : 0;
  }
  qxapi::recording::CallArgs RecordedArgs() const override { return {form_, ids_, fieldIds_}; }
  void PrintResults() override { qxapi::PrintResultsQXGetMultipleEntries(values_); }
  // The outputs are cleared only once the session is found and the
  // existence list is known to be given.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    // Without an existence list nothing is cleared and the call stops with an error.
    if (exists_ == nullptr)
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgExistsMissing, ""));
    *exists_ = QXBooleanList{};
    if (values_ != nullptr) *values_ = QXFieldValueListList{};
    int32_t result = CheckControlAndName(control, form_, false, status);
    // Entry ids are checked only after the control and form name pass; a null id list skips this
    // check and ends the call through EndsAfterChecks.
    if (result == 0 && ids_ != nullptr) result = CheckEntryIdListList(ids_, false, status);
    return result;
  }
  bool EndsAfterChecks() const override { return ids_ == nullptr; }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  int32_t Prepare(QXSessionState *session, QXStatusList *) override {
    // Every chunk is sized by the session's responseChunkSize; requests after the first take their
    // control from ContinueChunks in Chunk.
    args_.control.controlFlags4 = static_cast<uint32_t>(session->responseChunkSize);
    args_.control.controlLong2 = 0;
    return 0;
  }
  // Takes one chunk and frees what is left of it; true while more follow.
  bool CallAgain(void *reply) override {
    auto *chunk = static_cast<MultipleEntriesResult *>(reply);
    bool again = Chunk(chunk);
    // Chunk has already moved out and zeroed what it kept, so only what remains is freed here,
    // such as a joined first value.
    FreeQXBooleanList(&chunk->exists, 0);
    FreeQXFieldValueListList(&chunk->values, 0);
    return again;
  }
  bool Chunk(MultipleEntriesResult *chunk) {
    // Set first, so any early return leaves the fetch marked finished.
    done_ = true;
    if (chunk->status.numItems > 0 && chunk->status.statusList[0].messageType >= QX_MSG_ERROR)
      return false;
    // Only the first chunk's existence list is kept; it is zeroed in the chunk so the free in
    // CallAgain leaves it alone.
    if (first_) {
      *exists_ = chunk->exists;
      chunk->exists = QXBooleanList{};
    }
    first_ = false;
    // With no value output, the first chunk is enough.
    if (values_ == nullptr) return false;
    if (!Take(chunk)) {
      failed_ = true;
      return false;
    }
    // A controlByte of 1 marks the last chunk; otherwise the request control is advanced and done_
    // cleared until another chunk comes.
    if (chunk->control.controlByte == 1) return false;
    ContinueChunks(&args_.control, chunk->control, nullptr);
    done_ = false;
    return true;
  }
  void HandOver(QXSessionState *session, void *reply) override {
    // Values are split only after a finished fetch with no failure and no error in either status
    // list.
    if (!done_ || failed_ || values_ == nullptr) return;
    if (HasError(status_) || HasError(&static_cast<MultipleEntriesResult *>(reply)->status))
      return;
    failed_ = !Split(session);
  }
  bool HandOverFailed() const override { return failed_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<MultipleEntriesResult *>(reply)->status;
  }

 private:
  int32_t Error(int32_t number) {
    return static_cast<int32_t>(AppendStatus(status_, QX_MSG_ERROR, number, ""));
  }
  bool Take(MultipleEntriesResult *chunk) {
    int32_t rc = stream_.Take(&chunk->values, chunk->chunkValues, chunk->perEntry);
    if (rc != 0) return Error(rc), false;
    return true;
  }
  bool Split(const QXSessionState *session) {
    // The entry count is the length of the existence list; each resulting list then has its
    // attachments expanded and password values prepared, and the first failure stops the loop.
    if (int32_t rc = stream_.Split(exists_->count, fieldIds_, values_)) return Error(rc), false;
    for (uint32_t i = 0; i < values_->count; ++i)
      if (ExpandAttachments(&values_->items[i], status_) != 0 ||
          qx::compat::PreparePasswordValues(session, &values_->items[i], status_) != 0)
        return false;
    return true;
  }

  const char *form_;
  QXEntryIdListList *ids_;
  QXInternalIdList *fieldIds_;
  QXBooleanList *exists_;
  QXFieldValueListList *values_;
  QXStatusList *status_ = nullptr;
  MultipleEntriesArgs args_{};
  MultipleValueStream stream_;
  bool first_ = true;
  bool done_ = false;
  bool failed_ = false;
};

}  // namespace

// Frees values still held, which happens when Split never ran or failed partway.
MultipleValueStream::~MultipleValueStream() {
  for (QXFieldValueStruct &value : flat_) FreeQXFieldValueStruct(&value, 0);
}

// A first value that carries on the text the last chunk ended with is joined
// to it.
int32_t MultipleValueStream::Take(QXFieldValueListList *chunk, int32_t chunkValues, int32_t perEntry) {
  // The first chunk's values per entry are kept; a later chunk with a different figure is refused
  // below.
  if (first_) perEntry_ = perEntry;
  first_ = false;
  // The chunk's lists are flattened in order into one sequence of pointers.
  std::vector<QXFieldValueStruct *> values;
  for (uint32_t i = 0; i < chunk->count; ++i) {
    QXFieldValueList &list = chunk->items[i];
    for (uint32_t j = 0; j < list.count; ++j) values.push_back(&list.items[j]);
  }
  // A stream that says something else than it holds is refused.
  if (chunkValues < 0 || values.size() != static_cast<size_t>(chunkValues) || perEntry != perEntry_ ||
      perEntry_ < 0)
    return kMsgBlockUndecodable;
  // The field id the next chunk may carry on.
  uint32_t chunkLast = values.empty() ? lastFieldId_ : values.back()->fieldId;
  size_t next = 0;
  // Example: the last chunk ended with field 8 holding "abc" and this one starts with field 8
  // holding "def"; the kept text becomes "abcdef", and next=1 keeps the piece from being appended,
  // so CallAgain frees it.
  if (!values.empty() && !flat_.empty() && lastFieldId_ != 0 && lastFieldId_ != 15 &&
      values[0]->fieldId == lastFieldId_ && HoldsText(values[0]->value.dataType) &&
      flat_.back().value.dataType == values[0]->value.dataType) {
    char *&kept = flat_.back().value.value.text;
    const char *piece = values[0]->value.value.text != nullptr ? values[0]->value.value.text : "";
    size_t keptLength = kept != nullptr ? std::strlen(kept) : 0;
    size_t pieceLength = std::strlen(piece);
    // A null kept text counts as empty; the join uses the QX heap so the QX free routines can
    // release it.
    auto *joined = static_cast<char *>(QXHeapAlloc(keptLength + pieceLength + 1));
    if (joined == nullptr) return kMsgNoMemory;
    if (keptLength > 0) std::memcpy(joined, kept, keptLength);
    std::memcpy(joined + keptLength, piece, pieceLength + 1);
    QXHeapFree(kept);
    kept = joined;
    next = 1;
  }
  try {
    // Reserving first means a bad_alloc happens before any value is moved, and the push_backs
    // below cannot reallocate.
    flat_.reserve(flat_.size() + values.size() - next);
  } catch (const std::bad_alloc &) {
    return kMsgNoMemory;
  }
  for (size_t i = next; i < values.size(); ++i) {
    // Ownership moves: the value is copied and zeroed in the chunk, so freeing the chunk leaves it
    // alone.
    flat_.push_back(*values[i]);
    *values[i] = QXFieldValueStruct{};
  }
  lastFieldId_ = chunkLast;
  return 0;
}

int32_t MultipleValueStream::Split(size_t entries, const QXInternalIdList *fieldIds, QXFieldValueListList *out) {
  size_t per = static_cast<size_t>(perEntry_ > 0 ? perEntry_ : 0);
  // The flat values must fill every entry exactly; for example, 3 entries of 4 values need 12.
  if (flat_.size() != entries * per) return kMsgBlockUndecodable;
  // Nothing is allocated for no entries or no values: the free routines
  // look only at counted items and would miss it.
  QXFieldValueListList lists{};
  if (entries > 0) {
    lists.items = static_cast<QXFieldValueList *>(QXHeapCalloc(entries, sizeof(QXFieldValueList)));
    if (lists.items == nullptr) return kMsgNoMemory;
  }
  lists.count = static_cast<uint32_t>(entries);
  // With per at 0, every list stays zeroed from the calloc, so the entry count still holds.
  for (size_t i = 0; i < entries && per > 0; ++i) {
    QXFieldValueList &list = lists.items[i];
    list.items = static_cast<QXFieldValueStruct *>(QXHeapCalloc(per, sizeof(QXFieldValueStruct)));
    // Values already moved into earlier lists were zeroed in flat_, so freeing lists releases them
    // exactly once.
    if (list.items == nullptr) {
      FreeQXFieldValueListList(&lists, 0);
      return kMsgNoMemory;
    }
    list.count = static_cast<uint32_t>(per);
    for (size_t k = 0; k < per; ++k) {
      QXFieldValueStruct &value = flat_[i * per + k];
      // A value sent without a field id takes the k-th requested id; for example, entry 1, k=2
      // with per 4 reads flat_[6].
      if (value.fieldId == 0 && fieldIds != nullptr && k < fieldIds->count) value.fieldId = fieldIds->items[k];
      list.items[k] = value;
      value = QXFieldValueStruct{};
    }
  }
  // Every remaining slot was zeroed, so clearing leaves the destructor nothing to free.
  flat_.clear();
  *out = lists;
  return 0;
}

extern "C" QX_EXPORT int32_t QXGetMultipleEntries(QXControlStruct *control, const char *form,
                                                  QXEntryIdListList *entryIds,
                                                  QXInternalIdList *fieldIds,
                                                  QXBooleanList *exists,
                                                  QXFieldValueListList *fieldValues,
                                                  QXStatusList *status) {
  // RunEntry drives the body's checks, requests and hand-over for this call.
  MultipleBody body(form, entryIds, fieldIds, exists, fieldValues);
  return RunEntry(Entry_QXGetMultipleEntries, control, status, body);
}
