// Definitions in and out of the server as definition text: export (to the
// caller's text or stream), import (from a text or stream) and un-import.
//
// Both directions move the text in chunks, one call each, with the session's
// byte conversion off: the bytes are a compressed block (or, on the way in,
// the plain text when compressing fails), so the character-set conversion
// happens here, on the whole text, before compressing or after expanding.
// An export's first chunk opens with an 8-byte header in network order:
// {compressed flag, total length of the data of all chunks}.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compat/name_lists.h"
#include "ops/definition_text.h"
#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/definition_transfer.h"
#include "qx/qxfree.h"
#include "qx/utl/compress.h"
#include "qx/utl/xmlencoding.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_transcode.h"
#include "rpc/wire_transfer_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

constexpr int32_t kMsgNoOutText = 155;
constexpr int32_t kMsgNoImportText = 156;
constexpr int32_t kMsgNoFile = 295;
constexpr int32_t kMsgFileWriteFailed = 301;
// The session's response size leaves no room for an import chunk.
constexpr int32_t kMsgResponseTooSmall = 9720;

// What an import chunk leaves of the response size for the rest of the call.
constexpr int32_t kImportChunkReserve = 500;

int32_t Refuse(QXStatusList *status, int32_t number, const char *text = "") {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, text));
}

bool FirstIsError(const QXStatusList &status) {
  return status.numItems > 0 && status.statusList != nullptr &&
         status.statusList[0].messageType >= QX_MSG_ERROR;
}

// The steps the export calls share: the items and tag go out once, chunks
// are collected in one buffer of the length the first chunk announces.
class ExportBody : public EntryBody {
 public:
  ExportBody(const QXStructItemList *items, const char *displayTag, uint32_t vuiType,
             const QXWorkflowLockStruct *lock, char **text, FILE *file, bool toFile)
      : items_(items), displayTag_(displayTag), vuiType_(vuiType), lock_(lock), text_(text),
        file_(file), toFile_(toFile) {}
  ~ExportBody() override { Release(); }
  void ClearOutputs() override {
    if (text_ != nullptr) *text_ = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    status_ = status;
    int32_t code = CheckControlRecord(control, status);
    if (code < QX_RETURN_ERROR) code = CheckStructItemList(items_, false, status);
    if (code >= QX_RETURN_ERROR) return code;
    if (toFile_ && file_ == nullptr) return Refuse(status, kMsgNoFile);
    if (!toFile_ && text_ == nullptr) return Refuse(status, kMsgNoOutText);
    return code;
  }
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {items_, displayTag_, vuiType_, lock_};
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<TextResult *>(reply)->status;
  }
  int TimeoutKind(int) const override { return SelectExportTimeout(items_); }
  int CacheIdQueue(const QXSessionState *, int) const override { return kQueueFast; }
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    int32_t code = ConvertStructItemsRequest(items_, &args_.items);
    if (code != 0) return Refuse(status, code);
    args_.control.controlFlags4 = static_cast<uint32_t>(session->responseChunkSize);
    args_.control.controlLong2 = 0;
    args_.displayTag = const_cast<char *>(displayTag_ != nullptr ? displayTag_ : "");
    args_.vuiType = vuiType_;
    if (lock_ != nullptr) {
      args_.lock.lockType = lock_->lockType;
      std::memcpy(args_.lock.lockKey, lock_->lockKey, sizeof args_.lock.lockKey);
      args_.lock.lockKey[sizeof args_.lock.lockKey - 1] = '\0';
    }
    client_ = session->wire.clientCharset;
    server_ = session->wire.serverCharset;
    session_ = session;
    session->wire.rawBytes = 1;
    return 0;
  }
  bool CallAgain(void *reply) override {
    auto *chunk = static_cast<TextResult *>(reply);
    args_.control.cacheId = chunk->control.cacheId;
    args_.control.controlLong2 = chunk->control.controlLong2;
    const bool refused = FirstIsError(chunk->status);
    // The stream export takes a first chunk whatever the status says.
    const bool take = !refused || (toFile_ && !data_.Started());
    const bool hasData = chunk->text.length > 0 && chunk->text.text != nullptr;
    int32_t failure = take && hasData ? data_.Collect(chunk->text.text, chunk->text.length) : 0;
    std::free(chunk->text.text);
    chunk->text = QXCountedText{};
    if (failure != 0) {
      Fail(&chunk->status, failure);
      return false;
    }
    // A refused chunk ends the transfer, with or without the last-chunk
    // flag: nothing more would come.
    done_ = chunk->control.controlByte == 1 || refused;
    return !done_;
  }
  void Release() override {
    if (session_ == nullptr) return;
    session_->wire.rawBytes = 0;
    qxapi::CloseQueueClient(session_, control_, kQueueList);
    FreeWireStructItems(&args_.items);
    session_ = nullptr;
  }
  void HandOver(QXSessionState *, void *reply) override {
    if (!done_ || failed_ || !data_.Started()) return;
    QXStatusList *replyStatus = &static_cast<TextResult *>(reply)->status;
    char *text = nullptr;
    size_t length = 0;
    int32_t code = data_.Finish(client_, server_, &text, &length);
    if (code != 0) return Fail(replyStatus, code);
    if (!toFile_) {
      *text_ = text;
      return;
    }
    // A stream export whose last reply brought nothing writes nothing only
    // when nothing came at all; data collected before it is the export.
    bool written = std::fwrite(text, 1, length, file_) == length && std::fflush(file_) == 0;
    QXHeapFree(text);
    if (!written) Fail(replyStatus, kMsgFileWriteFailed, GetErrnoText(""));
  }
  bool HandOverFailed() const override { return failed_; }

 private:
  // A local failure after a reply: the reply's entries first, then the
  // failure's.
  void Fail(QXStatusList *replyStatus, int32_t number, const char *text = "") {
    MergeStatusLists(replyStatus, status_, status_);
    Refuse(status_, number, text);
    failed_ = true;
  }

  const QXStructItemList *items_;
  const char *displayTag_;
  uint32_t vuiType_;
  const QXWorkflowLockStruct *lock_;
  char **text_;
  FILE *file_;
  bool toFile_;
  ExportArgs args_{};
  QXControlStruct *control_ = nullptr;
  QXStatusList *status_ = nullptr;
  QXSessionState *session_ = nullptr;
  CharsetCode client_ = CS_UTF8;
  CharsetCode server_ = CS_UTF8;
  ExportData data_;
  bool done_ = false;
  bool failed_ = false;
};

// Import and un-import: the text, converted to the server character set and
// compressed, goes in slices of the response size less the reserve.
class ImportBody : public EntryBody {
 public:
  ImportBody(const QXStructItemList *items, const char *text, uint32_t option, bool unImport)
      : items_(items), text_(text), option_(option), unImport_(unImport) {}
  ~ImportBody() override { Release(); }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t code = CheckControlRecord(control, status);
    if (code < QX_RETURN_ERROR) code = CheckStructItemList(items_, true, status);
    if (code >= QX_RETURN_ERROR) return code;
    if (text_ == nullptr || text_[0] == '\0') return Refuse(status, kMsgNoImportText);
    return code;
  }
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {items_, nullptr, option_};
  }
  // A response size that leaves no positive chunk would never end the
  // transfer: refused before anything is sent.
  bool EndsBeforeBind(QXSessionState *session, QXStatusList *status, int32_t *result) override {
    if (session->responseChunkSize > kImportChunkReserve) return false;
    *result = Refuse(status, kMsgResponseTooSmall);
    return true;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<StatusResult *>(reply)->status;
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    CharsetCode client = session->wire.clientCharset;
    CharsetCode server = session->wire.serverCharset;
    CharsetCode from = unImport_ ? client : ImportCharset(text_, client);
    std::string text(text_);
    if (from != server) {
      std::string converted;
      if (!TranscodeToServer(text.data(), text.size(), from, server, &converted) ||
          converted.empty())
        return Refuse(status, kMsgNoImportText);
      char *rewritten = nullptr;
      mbxmlsetencoding(converted.c_str(), server, &rewritten);
      if (rewritten != nullptr) converted = rewritten;
      std::free(rewritten);
      text.swap(converted);
    }
    char *block = nullptr;
    int blockLength = 0;
    if (cmpcompressbuffer(0, text.data(), static_cast<int>(text.size()), &block, &blockLength) ==
            0 &&
        block != nullptr) {
      data_ = block;
      left_ = static_cast<size_t>(blockLength);
    } else {
      // The plain text travels with its terminating zero byte.
      std::free(block);
      data_ = static_cast<char *>(std::malloc(text.size() + 1));
      if (data_ == nullptr) return Refuse(status, kMsgNoMemory);
      std::memcpy(data_, text.c_str(), text.size() + 1);
      left_ = text.size() + 1;
    }
    int32_t code = ConvertStructItemsRequest(items_, &args_.items);
    if (code != 0) return Refuse(status, code);
    session_ = session;
    session->wire.rawBytes = 1;
    chunkSize_ = static_cast<size_t>(session->responseChunkSize - kImportChunkReserve);
    args_.control.controlFlags4 = static_cast<uint32_t>(session->responseChunkSize);
    args_.control.controlLong2 = 0;
    args_.option = option_;
    NextChunk(data_);
    return 0;
  }
  bool CallAgain(void *reply) override {
    auto *answer = static_cast<StatusResult *>(reply);
    args_.control.cacheId = answer->control.cacheId;
    args_.control.controlLong2 = answer->control.controlLong2;
    left_ -= args_.buffer.length;
    // A refused chunk ends the transfer: the server has let go of the text.
    if (left_ == 0 || FirstIsError(answer->status)) return false;
    NextChunk(args_.buffer.text + args_.buffer.length);
    return true;
  }
  void Release() override {
    if (session_ != nullptr) session_->wire.rawBytes = 0;
    session_ = nullptr;
    FreeWireStructItems(&args_.items);
    std::free(data_);
    data_ = nullptr;
    args_.buffer = QXCountedText{};
  }

 private:
  void NextChunk(char *at) {
    size_t length = left_ > chunkSize_ ? chunkSize_ : left_;
    args_.buffer = QXCountedText{static_cast<uint32_t>(length), at};
    args_.control.controlByte = length == left_ ? 1 : 0;
  }

  const QXStructItemList *items_;
  const char *text_;
  uint32_t option_;
  bool unImport_;
  ImportArgs args_{};
  QXSessionState *session_ = nullptr;
  char *data_ = nullptr;
  size_t left_ = 0;
  size_t chunkSize_ = 0;
};

int32_t RunImport(EntryRow row, QXControlStruct *control, const QXStructItemList *items,
                  const char *text, uint32_t option, QXStatusList *status) {
  ImportBody body(items, text, option, row == Entry_QXUnImport);
  return RunEntry(row, control, status, body);
}

}  // namespace

extern "C" {

QX_EXPORT int32_t QXExport(QXControlStruct *control, const QXStructItemList *items,
                           const char *displayTag, uint32_t vuiType,
                           const QXWorkflowLockStruct *lock, char **text, QXStatusList *status) {
  ExportBody body(items, displayTag, vuiType, lock, text, nullptr, false);
  return RunEntry(Entry_QXExport, control, status, body);
}

QX_EXPORT int32_t QXExportToFile(QXControlStruct *control, const QXStructItemList *items,
                                 const char *displayTag, uint32_t vuiType,
                                 const QXWorkflowLockStruct *lock, FILE *file,
                                 QXStatusList *status) {
  ExportBody body(items, displayTag, vuiType, lock, nullptr, file, true);
  return RunEntry(Entry_QXExportToFile, control, status, body);
}

QX_EXPORT int32_t QXImport(QXControlStruct *control, const QXStructItemList *items,
                           const char *text, uint32_t option, QXStatusList *status) {
  return RunImport(Entry_QXImport, control, items, text, option, status);
}

QX_EXPORT int32_t QXUnImport(QXControlStruct *control, const QXStructItemList *items,
                             const char *text, uint32_t option, QXStatusList *status) {
  return RunImport(Entry_QXUnImport, control, items, text, option, status);
}

QX_EXPORT int32_t QXImportFromFile(QXControlStruct *control, const QXStructItemList *items,
                                   FILE *file, uint32_t option, QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  long size = -1;
  if (file != nullptr && std::fseek(file, 0, SEEK_END) == 0) {
    size = std::ftell(file);
    std::rewind(file);
  }
  if (size <= 0) return Refuse(status, kMsgNoFile);
  auto *text = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
  if (text == nullptr) return Refuse(status, kMsgNoMemory);
  size_t got = std::fread(text, 1, static_cast<size_t>(size), file);
  text[got] = '\0';
  int32_t result = QXImport(control, items, text, option, status);
  std::free(text);
  return result;
}

}  // extern "C"
