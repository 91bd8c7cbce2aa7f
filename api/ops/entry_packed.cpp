// Entry lists with field values: the server's compressed packed text,
// fetched in chunks, joined, expanded and parsed.
//
// The packed text: the number of entries E, the number of matches and the
// number of fields F, one per line; F lines of field ids; then per entry its
// id line (parts separated by "|") and, for every field but field 1, the
// value as "type\length\data" followed by one separator byte. Every count
// and length is checked against what is left of the text.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "compat/password_values.h"
#include "qx/api/base64.h"
#include "qx/api/entry_lists.h"
#include "qx/qxfree.h"
#include "qx/utl/compress.h"

#include "ops/entry_attachments.h"
#include "ops/entry_engine.h"
#include "recording/result_log_calls.h"
#include "ops/entry_lists.h"
#include "ops/validate.h"
#include "records/qual_text_codec.h"
#include "rpc/wire_entry_records.h"
#include "rpc/wire_transcode.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

constexpr int32_t kMsgOutputMissing = 105;

// A cursor over the expanded text; it cuts lines and fields in place.
class PackedReader {
 public:
  PackedReader(char *text, size_t length) : at_(text), end_(text + length) {}
  // The text up to the next `stop` byte, which is overwritten with a NUL.
  bool Until(char stop, char **field, size_t *length) {
    auto *found = static_cast<char *>(std::memchr(at_, stop, static_cast<size_t>(end_ - at_)));
    if (found == nullptr) return false;
    *field = at_;
    *length = static_cast<size_t>(found - at_);
    *found = '\0';
    at_ = found + 1;
    return true;
  }
  bool Number(char stop, uint64_t *value) {
    char *field = nullptr;
    size_t length = 0;
    return Until(stop, &field, &length) && Decimal(field, length, value);
  }
  // Exactly `length` bytes, then one separator byte, which becomes the NUL.
  bool Data(size_t length, char **data) {
    if (length >= static_cast<size_t>(end_ - at_)) return false;
    *data = at_;
    at_[length] = '\0';
    at_ += length + 1;
    return true;
  }
  size_t Left() const { return static_cast<size_t>(end_ - at_); }

  static bool Decimal(const char *text, size_t length, uint64_t *value) {
    if (length == 0 || length > 18) return false;
    uint64_t v = 0;
    for (size_t i = 0; i < length; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    *value = v;
    return true;
  }

 private:
  char *at_;
  char *end_;
};

// A signed decimal of a value's data ("-" allowed), within 32 bits.
bool Integer(const char *text, int64_t *value) {
  bool negative = *text == '-';
  uint64_t magnitude = 0;
  if (!PackedReader::Decimal(text + negative, std::strlen(text + negative), &magnitude) ||
      magnitude > (negative ? 0x80000000ull : 0xffffffffull))
    return false;
  *value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

}  // namespace

bool HoldsText(uint32_t dataType) {
  return dataType == QX_DATA_TYPE_CHAR || dataType == QX_DATA_TYPE_DIARY ||
         dataType == QX_DATA_TYPE_DECIMAL || dataType == QX_DATA_TYPE_VIEW ||
         dataType == QX_DATA_TYPE_DISPLAY;
}

namespace {

char *HeapText(const char *text, size_t length) {
  auto *copy = static_cast<char *>(QXHeapAlloc(length + 1));
  if (copy == nullptr) return nullptr;
  if (length > 0) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

class PackedParser {
 public:
  PackedParser(const QXWireContext &charsets, char *text, size_t length)
      : charsets_(charsets), reader_(text, length) {}

  int32_t Parse(QXEntryListFieldValueList *out, uint32_t *matches) {
    uint64_t entries = 0, matched = 0, fields = 0;
    if (!reader_.Number('\n', &entries) || !reader_.Number('\n', &matched) ||
        !reader_.Number('\n', &fields))
      return kMsgBlockUndecodable;
    // Every field id and every entry takes at least two bytes of the text.
    if (fields > reader_.Left() / 2 || entries > reader_.Left() / 2 || matched > UINT32_MAX)
      return kMsgBlockUndecodable;
    std::vector<uint32_t> ids;
    for (uint64_t i = 0; i < fields; ++i) {
      uint64_t id = 0;
      if (!reader_.Number('\n', &id) || id > UINT32_MAX) return kMsgBlockUndecodable;
      ids.push_back(static_cast<uint32_t>(id));
    }
    // Each field once; every value but that of field 1 takes at least five
    // bytes of each entry, so the list grows with the text, never beyond.
    std::vector<uint32_t> sorted(ids);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
      return kMsgBlockUndecodable;
    size_t written = static_cast<size_t>(fields) - static_cast<size_t>(
                                                       std::count(ids.begin(), ids.end(), 1u));
    if (written > 0 && entries > reader_.Left() / (5 * written)) return kMsgBlockUndecodable;
    QXEntryListFieldValueList list{};
    int32_t result = Entries(entries, ids, &list);
    if (result != 0) {
      FreeQXEntryListFieldValueList(&list, 0);
      return result;
    }
    *out = list;
    *matches = static_cast<uint32_t>(matched);
    return 0;
  }

 private:
  int32_t Entries(uint64_t count, const std::vector<uint32_t> &ids,
                  QXEntryListFieldValueList *list) {
    // An empty reply leaves the list empty: nothing is allocated that the
    // free routines, which look only at counted items, would miss.
    if (count == 0) return 0;
    list->items = static_cast<QXEntryListFieldValueStruct *>(
        QXHeapCalloc(count, sizeof(QXEntryListFieldValueStruct)));
    if (list->items == nullptr) return kMsgNoMemory;
    list->count = static_cast<uint32_t>(count);
    for (uint32_t e = 0; e < list->count; ++e) {
      QXEntryListFieldValueStruct &entry = list->items[e];
      entry.entryValues = static_cast<QXFieldValueList *>(QXHeapCalloc(1, sizeof(QXFieldValueList)));
      if (entry.entryValues == nullptr) return kMsgNoMemory;
      if (!ids.empty()) {
        entry.entryValues->items = static_cast<QXFieldValueStruct *>(
            QXHeapCalloc(ids.size(), sizeof(QXFieldValueStruct)));
        if (entry.entryValues->items == nullptr) return kMsgNoMemory;
      }
      entry.entryValues->count = static_cast<uint32_t>(ids.size());
      char *line = nullptr;
      size_t length = 0;
      if (!reader_.Until('\n', &line, &length)) return kMsgBlockUndecodable;
      std::string idLine = ServerText(line, length);
      if (SplitEntryIdText(idLine.c_str(), &entry.entryId) != 0) return kMsgNoMemory;
      for (size_t k = 0; k < ids.size(); ++k) {
        QXFieldValueStruct &value = entry.entryValues->items[k];
        value.fieldId = ids[k];
        int32_t result = ids[k] == 1 ? Text(idLine, QX_DATA_TYPE_CHAR, &value.value)
                                     : Value(&value.value);
        if (result != 0) return result;
      }
    }
    return 0;
  }

  std::string ServerText(const char *text, size_t length) {
    std::string out;
    if (charsets_.clientCharset == charsets_.serverCharset)
      out.assign(text, length);
    else
      TranscodeToClient(text, length, charsets_.serverCharset, charsets_.clientCharset, &out);
    return out;
  }

  static int32_t Text(const std::string &text, uint32_t dataType, QXValueStruct *value) {
    value->value.text = HeapText(text.data(), text.size());
    if (value->value.text == nullptr) return kMsgNoMemory;
    value->dataType = static_cast<QXDataType>(dataType);
    return 0;
  }

  int32_t Value(QXValueStruct *value) {
    uint64_t type = 0, length = 0;
    char *data = nullptr;
    if (!reader_.Number('\\', &type) || !reader_.Number('\\', &length) ||
        !reader_.Data(static_cast<size_t>(length), &data))
      return kMsgBlockUndecodable;
    value->dataType = static_cast<QXDataType>(type);
    int64_t number = 0;
    switch (type) {
      case QX_DATA_TYPE_KEYWORD: case QX_DATA_TYPE_DATE: case QX_DATA_TYPE_INTEGER:
      case QX_DATA_TYPE_ENUM: case QX_DATA_TYPE_TIME: case QX_DATA_TYPE_BITMASK:
      case QX_DATA_TYPE_TIME_OF_DAY:
        if (!Integer(data, &number)) return kMsgBlockUndecodable;
        value->value.integerValue = static_cast<int32_t>(number);
        return 0;
      case QX_DATA_TYPE_REAL:
        value->value.realValue = DecodeXdrDouble(data);
        return 0;
      case QX_DATA_TYPE_CHAR: case QX_DATA_TYPE_DIARY: case QX_DATA_TYPE_DECIMAL:
      case QX_DATA_TYPE_VIEW: case QX_DATA_TYPE_DISPLAY:
        return Text(ServerText(data, length), static_cast<uint32_t>(type), value);
      case QX_DATA_TYPE_BYTES: return Bytes(data, static_cast<size_t>(length), value);
      case QX_DATA_TYPE_ATTACH: return Attachment(data, static_cast<size_t>(length), value);
      case QX_DATA_TYPE_CURRENCY: {
        auto *currency = static_cast<QXCurrencyStruct *>(QXHeapCalloc(1, sizeof(QXCurrencyStruct)));
        if (currency == nullptr) return kMsgNoMemory;
        value->value.currency = currency;
        return qx::qual::DecodeCurrencyText(data, currency);
      }
      default:
        return 0;
    }
  }

  // "type\count\bytes", the count within the value's data.
  static int32_t Bytes(char *data, size_t length, QXValueStruct *value) {
    PackedReader inner(data, length);
    uint64_t kind = 0, count = 0;
    if (!inner.Number('\\', &kind) || !inner.Number('\\', &count) || count > inner.Left() ||
        kind > UINT32_MAX)
      return kMsgBlockUndecodable;
    auto *bytes = static_cast<QXByteList *>(QXHeapCalloc(1, sizeof(QXByteList)));
    if (bytes == nullptr) return kMsgNoMemory;
    value->value.byteList = bytes;
    bytes->type = static_cast<uint32_t>(kind);
    if (count == 0) return 0;
    bytes->bytes = static_cast<unsigned char *>(QXHeapAlloc(static_cast<size_t>(count)));
    if (bytes->bytes == nullptr) return kMsgNoMemory;
    std::memcpy(bytes->bytes, data + (length - inner.Left()), static_cast<size_t>(count));
    bytes->count = static_cast<uint32_t>(count);
    return 0;
  }

  // "original;compressed;name": the sizes and name of an attachment whose
  // data stays on the server.
  int32_t Attachment(char *data, size_t length, QXValueStruct *value) {
    PackedReader inner(data, length);
    uint64_t original = 0, compressed = 0;
    if (!inner.Number(';', &original) || !inner.Number(';', &compressed) ||
        original > INT32_MAX || compressed > INT32_MAX)
      return kMsgBlockUndecodable;
    auto *attach = static_cast<QXAttachStruct *>(QXHeapCalloc(1, sizeof(QXAttachStruct)));
    if (attach == nullptr) return kMsgNoMemory;
    value->value.attachment = attach;
    attach->originalSize = static_cast<int32_t>(original);
    attach->compressedSize = static_cast<int32_t>(compressed);
    std::string name = ServerText(data + (length - inner.Left()), inner.Left());
    attach->name = HeapText(name.data(), name.size());
    return attach->name != nullptr ? 0 : kMsgNoMemory;
  }

  const QXWireContext &charsets_;
  PackedReader reader_;
};

// The entry list with field values: the compressed packed text in chunks
// of at most the session's largest reply size, joined in order. A server
// below protocol 10 sends structured chunks of entries instead, each entry
// with the chunk's number of values; they are joined entry by entry.
class WithFieldsBody : public EntryBody {
 public:
  WithFieldsBody(ListEntryArgs args, QXQualifierStruct *qualifier, QXEntryListFieldList *fields,
                 QXSortList *sort, QXEntryListFieldValueList *entries, uint32_t *matches)
      : args_(args), qualifier_(qualifier), fields_(fields), sort_(sort), entries_(entries),
        matches_(matches) {}
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {static_cast<const char *>(args_.form), qualifier_, fields_, sort_,
            args_.firstRetrieve, args_.maxRetrieve, static_cast<uint32_t>(args_.useLocale),
            entries_, matches_};
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListEntryWithFields(entries_, matches_); }
  void ClearOutputs() override {
    if (entries_ != nullptr) entries_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    status_ = status;
    int32_t result = CheckSearch(control, args_.form, qualifier_, fields_, sort_, status);
    if (result == 0 && entries_ == nullptr)
      result = static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgOutputMissing, ""));
    return result;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  int32_t Prepare(QXSessionState *session, QXStatusList *) override {
    session_ = session;
    args_.control.controlFlags4 = static_cast<uint32_t>(session->responseChunkSize);
    args_.control.controlLong2 = 0;
    ClearCancel(session);
    session->wire.rawBytes = 1;
    session->listEntryWithFieldsV9Reply = 0;
    return 0;
  }
  bool CallAgain(void *reply) override {
    session_->listEntryWithFieldsV9Reply = Structured() ? 1 : 0;
    if (Structured()) {
      // The chunk's entries move to the joined list; what a refused chunk
      // still holds goes here.
      auto *chunk = static_cast<ListEntryWithFieldsResult *>(reply);
      bool again = TakeStructured(chunk);
      FreeQXEntryListFieldValueList(&chunk->entries, 0);
      return again;
    }
    auto *chunk = static_cast<TextResult *>(reply);
    bool again = Take(chunk);
    std::free(chunk->text.text);
    chunk->text = QXCountedText{};
    return again;
  }
  void Release() override {
    session_->wire.rawBytes = 0;
    session_->listEntryWithFieldsV9Reply = 0;
    CloseListQueueClient(session_, control_);
  }
  ~WithFieldsBody() override {
    FreeQXEntryListFieldValueList(&structured_, 0);
    FreeQXEntryIdList(&lastId_, 0);
  }
  void HandOver(QXSessionState *session, void *reply) override {
    if (!done_ || failed_ || HasError(status_) || HasError(ReplyStatus(reply))) return;
    if (Structured()) {
      HandOverEntries(session, &structured_, structuredMatches_);
      return;
    }
    char *text = nullptr;
    int length = 0;
    if (cmpexpandbuffer(joined_.data(), static_cast<int>(joined_.size()), &text, &length) != 0 ||
        text == nullptr) {
      // The call ends normally, with the entry in the list.
      std::free(text);
      AppendStatus(status_, QX_MSG_ERROR, kMsgExpandFailed, "");
      return;
    }
    uint32_t matches = 0;
    QXEntryListFieldValueList parsed{};
    int32_t result = ParsePackedEntryList(session->wire, text, static_cast<size_t>(length),
                                          &parsed, &matches);
    std::free(text);
    if (result != 0) {
      AppendStatus(status_, QX_MSG_ERROR, result, "");
      failed_ = true;
      return;
    }
    HandOverEntries(session, &parsed, matches);
  }
  bool HandOverFailed() const override { return failed_; }
  QXStatusList *ReplyStatus(void *reply) override {
    if (Structured()) return &static_cast<ListEntryWithFieldsResult *>(reply)->status;
    return &static_cast<TextResult *>(reply)->status;
  }

 private:
  // The call went to a server below protocol 10.
  bool Structured() const { return session_ != nullptr && session_->wire.protocolVersion < 10; }

  // Gives the caller the entries (the list is emptied), their passwords in
  // the form of the server's protocol.
  void HandOverEntries(QXSessionState *session, QXEntryListFieldValueList *list, uint32_t matches) {
    *entries_ = *list;
    *list = QXEntryListFieldValueList{};
    for (uint32_t i = 0; i < entries_->count && !failed_; ++i)
      failed_ = qx::compat::PreparePasswordValues(session, entries_->items[i].entryValues,
                                                  status_) != 0;
    if (failed_) return;
    if (matches_ != nullptr) *matches_ = matches;
    qxapi::StoreCacheId(session, control_, kQueueFast);
    session->lastMatchCount = matches_ != nullptr ? matches : entries_->count;
  }

  // One chunk of either form: a server ERROR in it ends the fetch; `join`
  // adds it to what came before (0, or the number that ends the call);
  // then the next chunk is asked for unless this one was the last.
  template <typename Chunk, typename Join>
  bool TakeChunk(Chunk *chunk, Join join) {
    done_ = true;
    if (chunk->status.numItems > 0 && chunk->status.statusList[0].messageType >= QX_MSG_ERROR)
      return false;
    int32_t result = join(chunk);
    if (result != 0) {
      AppendStatus(status_, QX_MSG_ERROR, result, "");
      failed_ = true;
      return false;
    }
    if (chunk->control.controlByte == 1) return false;
    failed_ = !ContinueChunks(&args_.control, chunk->control, session_);
    done_ = failed_;
    return !failed_;
  }

  // A structured chunk: every entry must hold the chunk's number of values,
  // or the reply is refused (9009) before any of it is read. The number of
  // matches is the first chunk's.
  bool TakeStructured(ListEntryWithFieldsResult *chunk) {
    return TakeChunk(chunk, [this](ListEntryWithFieldsResult *c) {
      for (uint32_t i = 0; i < c->entries.count; ++i) {
        const QXFieldValueList *values = c->entries.items[i].entryValues;
        uint32_t held = values != nullptr ? values->count : 0;
        if (c->perEntry < 0 || held != static_cast<uint32_t>(c->perEntry))
          return kMsgBlockUndecodable;
      }
      if (first_) structuredMatches_ = c->matches;
      first_ = false;
      return JoinEntryListChunks(&c->entries, &lastId_, &structured_);
    });
  }

  // A piece of the packed text, appended to the joined bytes.
  bool Take(TextResult *chunk) {
    return TakeChunk(chunk, [this](TextResult *c) {
      bool grown = c->text.length <= joined_.max_size() - joined_.size();
      try {
        if (grown) joined_.append(c->text.text != nullptr ? c->text.text : "", c->text.length);
      } catch (const std::bad_alloc &) {
        grown = false;
      }
      return grown ? 0 : kMsgNoMemory;
    });
  }

  ListEntryArgs args_;
  QXQualifierStruct *qualifier_;
  QXEntryListFieldList *fields_;
  QXSortList *sort_;
  QXEntryListFieldValueList *entries_;
  uint32_t *matches_;
  QXControlStruct *control_ = nullptr;
  QXStatusList *status_ = nullptr;
  QXSessionState *session_ = nullptr;
  std::string joined_;
  // The structured chunks joined so far, the id of their last entry and
  // the number of matches.
  QXEntryListFieldValueList structured_{};
  QXEntryIdList lastId_{};
  uint32_t structuredMatches_ = 0;
  bool first_ = true;
  bool done_ = false;
  bool failed_ = false;
};

}  // namespace

double DecodeXdrDouble(const char *base64) {
  unsigned char *bytes = nullptr;
  uint32_t length = 0;
  double value = 0;
  if (base64 != nullptr && *base64 != '\0' && Base64Decode(base64, &bytes, &length) == 0 &&
      length == 8) {
    XDR stream;
    qxrpc_xdrmem_create(nullptr, &stream, reinterpret_cast<char *>(bytes), 8, XDR_DECODE);
    if (!qxrpc_xdr_double(&stream, &value)) value = 0;
    XDR_DESTROY(&stream);
  }
  QXHeapFree(bytes);
  return value;
}

int32_t SplitEntryIdText(const char *text, QXEntryIdList *id) {
  size_t parts = 1;
  for (const char *p = text; *p != '\0'; ++p) parts += *p == '|';
  id->items = static_cast<QXEntryId *>(QXHeapCalloc(parts, sizeof(QXEntryId)));
  if (id->items == nullptr) return kMsgNoMemory;
  id->count = static_cast<uint32_t>(parts);
  for (size_t i = 0; i < parts; ++i) {
    size_t length = std::strcspn(text, "|");
    std::memcpy(id->items[i], text, std::min(length, sizeof(QXEntryId) - 1));
    text += length + (text[length] == '|');
  }
  return 0;
}

int32_t ParsePackedEntryList(const QXWireContext &charsets, char *text, size_t length,
                             QXEntryListFieldValueList *entries, uint32_t *matches) {
  *entries = QXEntryListFieldValueList{};
  return PackedParser(charsets, text, length).Parse(entries, matches);
}

extern "C" QX_EXPORT int32_t QXGetListEntryWithFields(
    QXControlStruct *control, const char *form, QXQualifierStruct *qualifier,
    QXEntryListFieldList *entryListFields, QXSortList *sortList, uint32_t firstRetrieve,
    uint32_t maxRetrieve, QXBoolean useLocale, QXEntryListFieldValueList *entries,
    uint32_t *numMatches, QXStatusList *status) {
  WithFieldsBody body(SearchArgs(form, qualifier, entryListFields, sortList, firstRetrieve,
                                 maxRetrieve, useLocale, numMatches != nullptr),
                      qualifier, entryListFields, sortList, entries, numMatches);
  return RunEntry(Entry_QXGetListEntryWithFields, control, status, body);
}

// ---- structured chunks -------------------------------------------------------

bool EntryIdListsEqual(const QXEntryIdList *a, const QXEntryIdList *b) {
  if (a == nullptr || b == nullptr || a->count != b->count) return false;
  for (uint32_t i = 0; i < a->count; ++i)
    if (std::strncmp(a->items[i], b->items[i], sizeof(QXEntryId)) != 0) return false;
  return true;
}

int32_t JoinEntryListChunks(QXEntryListFieldValueList *chunk, QXEntryIdList *lastId,
                            QXEntryListFieldValueList *joined) {
  if (chunk->count == 0) return 0;
  QXEntryIdList nextLast{};
  if (CopyQXEntryIdList(&nextLast, &chunk->items[chunk->count - 1].entryId) != 0)
    return kMsgNoMemory;
  QXEntryListFieldValueStruct &first = chunk->items[0];
  bool continues = joined->count > 0 && EntryIdListsEqual(&first.entryId, lastId);
  size_t added = chunk->count - (continues ? 1 : 0);
  if (added > 0) {
    auto *grown = static_cast<QXEntryListFieldValueStruct *>(QXHeapRealloc(
        joined->items, (joined->count + added) * sizeof(QXEntryListFieldValueStruct)));
    if (grown == nullptr) {
      FreeQXEntryIdList(&nextLast, 0);
      return kMsgNoMemory;
    }
    joined->items = grown;
  }
  if (continues) {
    QXFieldValueList *earlier = joined->items[joined->count - 1].entryValues;
    QXFieldValueList *later = first.entryValues;
    if (earlier != nullptr && later != nullptr) {
      // Where the chunk's entry begins, and where the joined entry's
      // leading run of values ends.
      uint32_t from = 0;
      while (from < later->count && later->items[from].fieldId == 0) ++from;
      uint32_t end = 0;
      while (end < earlier->count && earlier->items[end].fieldId != 0) ++end;
      if (later->count > earlier->count) {
        FreeQXEntryIdList(&nextLast, 0);
        return kMsgBlockUndecodable;
      }
      // A cut text is mended only when the later chunk still holds a value.
      QXValueStruct *cut = end > 0 && end - 1 == from && from < later->count
                               ? &earlier->items[from].value : nullptr;
      if (cut != nullptr && HoldsText(cut->dataType) &&
          later->items[from].value.dataType == cut->dataType) {
        // The boundary cut this text in two.
        const char *a = cut->value.text != nullptr ? cut->value.text : "";
        const char *b = later->items[from].value.value.text != nullptr
                            ? later->items[from].value.value.text : "";
        std::string whole = std::string(a) + b;
        char *text = HeapText(whole.data(), whole.size());
        if (text == nullptr) {
          FreeQXEntryIdList(&nextLast, 0);
          return kMsgNoMemory;
        }
        QXHeapFree(cut->value.text);
        cut->value.text = text;
        ++from;
      }
      for (uint32_t k = from; k < later->count; ++k) {
        FreeQXFieldValueStruct(&earlier->items[k], 0);
        earlier->items[k] = later->items[k];
        later->items[k] = QXFieldValueStruct{};
      }
    }
    FreeQXEntryIdList(&first.entryId, 0);
    FreeQXFieldValueList(first.entryValues, 1);
    first.entryValues = nullptr;
  }
  for (uint32_t i = continues ? 1 : 0; i < chunk->count; ++i)
    joined->items[joined->count++] = chunk->items[i];
  QXHeapFree(chunk->items);
  chunk->items = nullptr;
  chunk->count = 0;
  FreeQXEntryIdList(lastId, 0);
  *lastId = nextLast;
  return 0;
}
