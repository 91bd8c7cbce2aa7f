// Support files: reading one into the caller's stream, storing one from it,
// deleting one and listing the ids of a name's files. The content travels
// in chunks of the session's response size, one call per chunk; the file's
// bytes cross the wire unconverted.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/support_file.h"
#include "qx/qxfree.h"
#include "rpc/wire_shared_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

constexpr int32_t kMsgNoStream = 295;
constexpr int32_t kMsgBadFileType = 296;
constexpr int32_t kMsgStreamWriteFailed = 301;
constexpr int32_t kMsgStreamReadFailed = 316;
constexpr int32_t kMsgNoOutList = 105;
constexpr uint32_t kHighestFileType = 1;
// The chunk size when the session's response size is not a positive number.
constexpr int32_t kDefaultResponseSize = 500000;

int32_t Refuse(QXStatusList *status, int32_t number, const char *text = "") {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, text));
}

size_t ChunkSize(const QXSessionState *session) {
  return static_cast<size_t>(session->responseChunkSize > 0 ? session->responseChunkSize
                                                            : kDefaultResponseSize);
}

// What every call of the family shares: the request naming the file, the
// checks of the control record, the file type and the name.
template <typename Result>
class SupportFileBody : public EntryBody {
 public:
  SupportFileBody(uint32_t fileType, const char *name, QXInternalId fieldId) : name_(name) {
    args_.fileType = fileType;
    args_.name = const_cast<char *>(name);
    args_.fieldId = fieldId;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<Result *>(reply)->status;
  }

 protected:
  int32_t CheckKeys(QXControlStruct *control, QXStatusList *status, bool nameOptional) {
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    if (result == 0 && args_.fileType > kHighestFileType)
      result = Refuse(status, kMsgBadFileType);
    if (result == 0) result = CheckName(name_, nameOptional, status);
    return result;
  }
  // A chunk loop that stops on a local failure: the reply's status entries
  // are merged first, then the failure's entry follows them.
  void FailAfterReply(QXStatusList *replyStatus, int32_t number, const char *text) {
    MergeStatusLists(replyStatus, status_, status_);
    Refuse(status_, number, text);
    failed_ = true;
  }
  bool HandOverFailed() const override { return failed_; }

  const char *name_;
  SupportFileArgs args_{};
  QXStatusList *status_ = nullptr;
  QXSessionState *session_ = nullptr;
  bool failed_ = false;
};

// Reading: the server answers in chunks until one carries the last-chunk
// flag; each chunk's bytes are written to the caller's stream as they come.
class GetSupportFileBody : public SupportFileBody<GetSupportFileResult> {
 public:
  GetSupportFileBody(uint32_t fileType, const char *name, QXInternalId fieldId,
                     QXInternalId fileId, FILE *stream, QXTimestamp *updated)
      : SupportFileBody(fileType, name, fieldId), stream_(stream), updated_(updated) {
    args_.fileId = fileId;
    args_.wanted = stream != nullptr ? 1 : 0;
  }
  ~GetSupportFileBody() override { Release(); }
  void ClearOutputs() override {
    if (updated_ != nullptr) *updated_ = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    return CheckKeys(control, status, false);
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *) override {
    args_.control.controlFlags4 = static_cast<uint32_t>(ChunkSize(session));
    args_.control.controlLong2 = 0;
    session_ = session;
    session->chunkTransfer = 1;
    session->chunkTransferNext = 0;
    session->wire.rawBytes = 1;
    return 0;
  }
  bool CallAgain(void *reply) override {
    auto *chunk = static_cast<GetSupportFileResult *>(reply);
    args_.control.controlLong2 = chunk->control.controlLong2;
    args_.control.cacheId = chunk->control.cacheId;
    if (updated_ != nullptr && *updated_ == 0) *updated_ = chunk->updated;
    // A chunk the server answers with an error ends the transfer, whether
    // or not it carries the last-chunk flag.
    const bool refused = chunk->status.numItems > 0 &&
                         chunk->status.statusList[0].messageType >= QX_MSG_ERROR;
    const bool last = chunk->control.controlByte == 1 || refused;
    bool written = true;
    if (stream_ != nullptr && chunk->content.length > 0 && chunk->content.text != nullptr) {
      size_t length = chunk->content.length;
      written = std::fwrite(chunk->content.text, 1, length, stream_) == length;
    }
    // Bytes still in the stream's buffer after the last chunk must reach the
    // file too, or a full disk would pass unnoticed.
    if (written && last && stream_ != nullptr) written = std::fflush(stream_) == 0;
    std::free(chunk->content.text);  // each chunk's bytes are done with here
    chunk->content = QXCountedText{};
    if (!written) {
      FailAfterReply(&chunk->status, kMsgStreamWriteFailed, GetErrnoText(""));
      return false;
    }
    return !last;
  }
  void Release() override {
    if (session_ == nullptr) return;
    session_->wire.rawBytes = 0;
    // A transfer the caller's stream broke off leaves the client as it is.
    if (!failed_) qxapi::CloseQueueClient(session_, control_, kQueueFast);
    session_->chunkTransfer = 0;
    session_->chunkTransferNext = 0;
    session_ = nullptr;
  }

 private:
  QXControlStruct *control_ = nullptr;
  FILE *stream_;
  QXTimestamp *updated_;
};

// Storing: the stream's content goes in chunks of the response size, the
// last one with the last-chunk flag.
class SetSupportFileBody : public SupportFileBody<StatusResult> {
 public:
  SetSupportFileBody(uint32_t fileType, const char *name, QXInternalId fieldId,
                     QXInternalId fileId, FILE *stream)
      : SupportFileBody(fileType, name, fieldId), stream_(stream) {
    args_.fileId = fileId;
  }
  ~SetSupportFileBody() override { Release(); }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckKeys(control, status, false);
    if (result != 0) return result;
    long size = -1;
    if (stream_ != nullptr && std::fseek(stream_, 0, SEEK_END) == 0) {
      size = std::ftell(stream_);
      std::rewind(stream_);
    }
    if (size <= 0) return Refuse(status, kMsgNoStream);
    left_ = static_cast<size_t>(size);
    return 0;
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    chunkSize_ = ChunkSize(session);
    args_.control.controlFlags4 = static_cast<uint32_t>(chunkSize_);
    args_.control.controlByte = 0;
    buffer_ = static_cast<char *>(std::malloc(chunkSize_ + 1));
    if (buffer_ == nullptr) return Refuse(status, kMsgNoMemory);
    session_ = session;
    session->wire.rawBytes = 1;
    return ReadChunk() ? 0 : Refuse(status, kMsgStreamReadFailed, GetErrnoText(""));
  }
  bool CallAgain(void *reply) override {
    auto *answer = static_cast<StatusResult *>(reply);
    // A chunk the server refused ends the transfer.
    if (answer->status.numItems > 0 && answer->status.statusList[0].messageType >= QX_MSG_ERROR)
      return false;
    args_.control.controlLong2 = answer->control.controlLong2;
    args_.control.cacheId = answer->control.cacheId;
    left_ -= args_.content.length;
    if (left_ == 0) return false;
    if (!ReadChunk()) {
      FailAfterReply(&answer->status, kMsgStreamReadFailed, GetErrnoText(""));
      return false;
    }
    return true;
  }
  void Release() override {
    if (session_ != nullptr) session_->wire.rawBytes = 0;
    session_ = nullptr;
    std::free(buffer_);
    buffer_ = nullptr;
    args_.content = QXCountedText{};
  }

 private:
  // The next chunk into the buffer, flagged as the last when nothing is
  // left after it. A stream that ends before the size it had is a failed
  // read: a shortened file is never stored as the whole.
  bool ReadChunk() {
    size_t length = left_ <= chunkSize_ ? left_ : chunkSize_;
    if (std::fread(buffer_, 1, length, stream_) != length) {
      if (errno == 0) errno = EIO;
      return false;
    }
    buffer_[length] = '\0';
    args_.content.length = static_cast<uint32_t>(length);
    args_.content.text = buffer_;
    args_.control.controlByte = length == left_ ? 1 : 0;
    return true;
  }

  FILE *stream_;
  size_t left_ = 0;
  size_t chunkSize_ = 0;
  char *buffer_ = nullptr;
};

class DeleteSupportFileBody : public SupportFileBody<StatusResult> {
 public:
  DeleteSupportFileBody(uint32_t fileType, const char *name, QXInternalId fieldId,
                        QXInternalId fileId)
      : SupportFileBody(fileType, name, fieldId) {
    args_.fileId = fileId;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckKeys(control, status, false);
  }
};

class GetListSupportFileBody : public SupportFileBody<InternalIdListResult> {
 public:
  GetListSupportFileBody(uint32_t fileType, const char *name, QXInternalId fieldId,
                         QXTimestamp changedSince, QXInternalIdList *fileIds)
      : SupportFileBody(fileType, name != nullptr ? name : "", fieldId), fileIds_(fileIds) {
    args_.changedSince = changedSince;
  }
  void ClearOutputs() override {
    if (fileIds_ != nullptr) fileIds_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckKeys(control, status, true);
    if (result == 0 && fileIds_ == nullptr) result = Refuse(status, kMsgNoOutList);
    return result;
  }
  void HandOver(QXSessionState *, void *reply) override {
    auto *answer = static_cast<InternalIdListResult *>(reply);
    *fileIds_ = answer->ids;
    answer->ids = QXInternalIdList{};
  }

 private:
  QXInternalIdList *fileIds_;
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetSupportFile(QXControlStruct *control, uint32_t fileType, const char *name,
                                   QXInternalId fieldId, QXInternalId fileId, FILE *stream,
                                   QXTimestamp *updated, QXStatusList *status) {
  GetSupportFileBody body(fileType, name, fieldId, fileId, stream, updated);
  return RunEntry(Entry_QXGetSupportFile, control, status, body);
}

QX_EXPORT int32_t QXSetSupportFile(QXControlStruct *control, uint32_t fileType, const char *name,
                                   QXInternalId fieldId, QXInternalId fileId, FILE *stream,
                                   QXStatusList *status) {
  SetSupportFileBody body(fileType, name, fieldId, fileId, stream);
  return RunEntry(Entry_QXSetSupportFile, control, status, body);
}

QX_EXPORT int32_t QXCreateSupportFile(QXControlStruct *control, uint32_t fileType,
                                      const char *name, QXInternalId fieldId,
                                      QXInternalId fileId, FILE *stream, QXStatusList *status) {
  SetSupportFileBody body(fileType, name, fieldId, fileId, stream);
  return RunEntry(Entry_QXCreateSupportFile, control, status, body);
}

QX_EXPORT int32_t QXDeleteSupportFile(QXControlStruct *control, uint32_t fileType,
                                      const char *name, QXInternalId fieldId,
                                      QXInternalId fileId, QXStatusList *status) {
  DeleteSupportFileBody body(fileType, name, fieldId, fileId);
  return RunEntry(Entry_QXDeleteSupportFile, control, status, body);
}

QX_EXPORT int32_t QXGetListSupportFile(QXControlStruct *control, uint32_t fileType,
                                       const char *name, QXInternalId fieldId,
                                       QXTimestamp changedSince, QXInternalIdList *fileIds,
                                       QXStatusList *status) {
  GetListSupportFileBody body(fileType, name, fieldId, changedSince, fileIds);
  return RunEntry(Entry_QXGetListSupportFile, control, status, body);
}

}  // extern "C"
