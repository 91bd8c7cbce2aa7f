// Creating, reading, changing and deleting one entry.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "qx/utl/compress.h"

#include "compat/password_values.h"
#include "ops/entry_attachments.h"
#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/entry.h"
#include "rpc/wire_entry_records.h"
#include "session/connection_state.h"
#include "recording/result_log_calls.h"
#include "session/session_state.h"

namespace {

// A body whose request names a form: its request record, and where its
// reply holds the server's status list.
template <typename Args, typename Result>
class FormBody : public EntryBody {
 public:
  // The request's form points at the caller's string and is not copied, so the string must stay
  // valid until RunEntry returns. The const_cast exists only because the request record's field is
  // not const.
  explicit FormBody(const char *form) : form_(form) { args_.form = const_cast<char *>(form); }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  // RunEntry passes in the reply, typed as Result, and gets back its status list.
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<Result *>(reply)->status;
  }

 protected:
  // Checks the control record and the form name together.
  int32_t CheckForm(QXControlStruct *control, QXStatusList *status) {
    return CheckControlAndName(control, form_, false, status);
  }
  const char *form_;
  Args args_{};
};

// Field values sent with the request: a converted copy with the packed
// attachments and the enciphered password fields, made once the session is
// bound.
class SendsFieldValues {
 protected:
  // The converted copy lives in outgoing_. The request's list is replaced only when the caller
  // gave values, so a null list sends what Check copied. On failure the result code is returned
  // and the request is left as Check filled it.
  int32_t PrepareValues(const QXFieldValueList *values, QXFieldValueList *request,
                        QXStatusList *status) {
    int32_t result = PrepareOutgoingFieldValues(values, control_, status, &outgoing_);
    if (result != 0) return result;
    if (values != nullptr) *request = outgoing_.Sent();
    return 0;
  }
  // Frees the converted copy. The bodies call this from their Release.
  void ReleaseValues() { FreeOutgoingFieldValues(&outgoing_); }
  // Each derived Check stores the control record here before Prepare runs, because
  // PrepareOutgoingFieldValues needs it.
  QXControlStruct *control_ = nullptr;

 private:
  OutgoingFieldValues outgoing_;
};

// Creating or merging: field values out, the new entry's id back.
template <typename Args, uint32_t BulkType>
class NewEntryBody : public FormBody<Args, EntryIdResult>, SendsFieldValues {
 public:
  // Creating passes true for valuesOptional, and merging passes false.
  NewEntryBody(const char *form, QXFieldValueList *values, char *id, bool valuesOptional)
      : FormBody<Args, EntryIdResult>(form), values_(values), id_(id),
        valuesOptional_(valuesOptional) {}
  uint32_t BulkCallType() const override { return BulkType; }
  Args &request() { return this->args_; }
  // A merge also records its merge type, which QXMergeEntry writes into the request before the
  // call runs.
  qxapi::recording::CallArgs RecordedArgs() const override {
    if constexpr (std::is_same_v<Args, MergeEntryArgs>)
      return {this->form_, values_, this->args_.mergeType};
    else
      return {this->form_, values_};
  }
  void ClearOutputs() override {
    if (id_ != nullptr) id_[0] = '\0';
  }
  // The control record is kept for PrepareValues. The caller's list is copied into the request
  // even when a check fails. The conversion waits for Prepare.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    this->control_ = control;
    int32_t result = this->CheckForm(control, status);
    if (result == 0) result = CheckFieldValueList(values_, valuesOptional_, status);
    if (values_ != nullptr) this->args_.values = *values_;
    return result;
  }
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    return PrepareValues(values_, &this->args_.values, status);
  }
  void Release() override { ReleaseValues(); }
  void PrintResults() override {
    if constexpr (std::is_same_v<Args, MergeEntryArgs>)
      qxapi::PrintResultsQXMergeEntry(id_);
    else
      qxapi::PrintResultsQXCreateEntry(id_);
  }
  // strnlen is bounded one byte short of the reply's id field, so created_ always ends in a
  // terminator even if the server's id does not. For example, a 15-character id copies 15 bytes
  // plus the terminator, and 16 bytes go to the caller.
  void HandOver(QXSessionState *, void *reply) override {
    const auto *created = static_cast<const EntryIdResult *>(reply);
    size_t length = strnlen(created->id, sizeof created->id - 1);
    std::memcpy(created_, created->id, length);
    created_[length] = '\0';
    if (id_ != nullptr) std::memcpy(id_, created_, length + 1);
    // Records that a reply reached this point; Merged relies on it.
    answered_ = true;
  }
  // The session keeps the id of the last entry made without an error.
  void Merged(QXSessionState *session, QXStatusList *status) override {
    // Only an answered call whose status list is empty, or whose first item is below error,
    // replaces the session's last created id.
    if (answered_ && (status->numItems == 0 || status->statusList[0].messageType < QX_MSG_ERROR))
      std::memcpy(session->lastCreatedEntryId, created_, sizeof created_);
  }

 private:
  QXFieldValueList *values_;
  char *id_;
  bool valuesOptional_;
  bool answered_ = false;
  char created_[sizeof(QXEntryId)] = {};
};

// The reply holds only a status list, so there is no output to clear or hand over.
class DeleteEntryBody : public FormBody<DeleteEntryArgs, StatusResult> {
 public:
  DeleteEntryBody(const char *form, QXEntryIdList *id, uint32_t option)
      : FormBody(form), id_(id), option_(option) {}
  qxapi::recording::CallArgs RecordedArgs() const override { return {form_, id_, option_}; }
  uint32_t BulkCallType() const override { return kBulkDelete; }
  // The entry id is checked only after the form passes. The option is always copied.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckForm(control, status);
    if (result == 0) result = CheckEntryId(id_, false, status);
    if (id_ != nullptr) args_.id = *id_;
    args_.option = option_;
    return result;
  }

 private:
  QXEntryIdList *id_;
  uint32_t option_;
};

// Reading field values of one entry: the wanted fields out, their values
// back with attachments expanded.
template <typename Args>
class EntryValuesBody : public FormBody<Args, GetEntryResult> {
 public:
  EntryValuesBody(const char *form, QXEntryIdList *id, QXInternalIdList *fieldIds,
                  QXFieldValueList *values)
      : FormBody<Args, GetEntryResult>(form), id_(id), fieldIds_(fieldIds), values_(values) {}
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {this->form_, id_, fieldIds_};
  }
  // The caller's list is reset to empty before the call, so a failed call hands back no stale
  // pointers.
  void ClearOutputs() override {
    if (values_ != nullptr) *values_ = QXFieldValueList{};
  }
  // The status list is kept for the expansion errors HandOver adds. The id is checked only when
  // one is given. wanted is 1 only when there is an output list to fill.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    int32_t result = this->CheckForm(control, status);
    if (result == 0 && id_ != nullptr) result = CheckEntryId(id_, false, status);
    if (id_ != nullptr) this->args_.id = *id_;
    if (fieldIds_ != nullptr) this->args_.fieldIds = *fieldIds_;
    this->args_.wanted = values_ != nullptr ? 1 : 0;
    return result;
  }
  // A call with no entry id ends once the checks are done, and Check skips the id check in that
  // case.
  bool EndsAfterChecks() const override { return id_ == nullptr; }
  // The values move from the reply to the caller, and the reply's list is zeroed so whatever frees
  // the reply does not free them too. If attachment expansion fails, the password values are not
  // prepared, because || stops at the first failure.
  void HandOver(QXSessionState *session, void *reply) override {
    auto *got = static_cast<GetEntryResult *>(reply);
    if (values_ != nullptr) {
      *values_ = got->values;
      got->values = QXFieldValueList{};
      // The values belong to the caller even when one does not expand.
      expandFailed_ = ExpandAttachments(values_, status_) != 0 ||
                      qx::compat::PreparePasswordValues(session, values_, status_) != 0;
    }
  }
  // Tells RunEntry that expansion or password preparation failed after the values were handed
  // over.
  bool HandOverFailed() const override { return expandFailed_; }
  void PrintResults() override { qxapi::PrintResultsQXGetEntry(values_); }

 protected:
  QXEntryIdList *id_;
  QXInternalIdList *fieldIds_;
  QXFieldValueList *values_;
  QXStatusList *status_ = nullptr;
  bool expandFailed_ = false;
};
using GetEntryBody = EntryValuesBody<GetEntryArgs>;

// Running a service on an entry: input values prepared as for a change,
// output values back as for a read.
class ServiceEntryBody : public EntryValuesBody<ServiceEntryArgs>, SendsFieldValues {
 public:
  ServiceEntryBody(const char *form, QXEntryIdList *id, QXFieldValueList *input,
                   QXInternalIdList *fieldIds, QXFieldValueList *values)
      : EntryValuesBody(form, id, fieldIds, values), input_(input) {}
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {form_, id_, input_, fieldIds_};
  }
  void PrintResults() override { qxapi::PrintResultsQXServiceEntry(values_); }
  // control_ is set before the base Check so PrepareValues has it. The input list is optional and
  // is checked only when the base checks pass and an id was given.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    int32_t result = EntryValuesBody::Check(control, status);
    if (result == 0 && id_ != nullptr) result = CheckFieldValueList(input_, true, status);
    if (input_ != nullptr) args_.values = *input_;
    return result;
  }
  // The input list is converted like a change's values. The output side is handled by
  // EntryValuesBody's HandOver.
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    return PrepareValues(input_, &args_.values, status);
  }
  void Release() override { ReleaseValues(); }

 private:
  QXFieldValueList *input_;
};

class SetEntryBody : public FormBody<SetEntryArgs, StatusResult>, SendsFieldValues {
 public:
  SetEntryBody(const char *form, QXEntryIdList *id, QXFieldValueList *values, QXTimestamp getTime,
               uint32_t option)
      : FormBody(form), id_(id), values_(values) {
    args_.getTime = getTime;
    args_.option = option;
  }
  uint32_t BulkCallType() const override { return kBulkSet; }
  // A null or empty value list ends the call before any session is bound.
  bool EndsBeforeSession() const override { return values_ == nullptr || values_->count == 0; }
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {form_, id_, values_, args_.getTime, args_.option};
  }
  bool EndsAfterChecks() const override { return id_ == nullptr; }
  // The checks run in this order: the form, then the id if given, then the value list. Later
  // checks are skipped once one fails. The id and values are copied into the request whatever the
  // checks returned.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    int32_t result = CheckForm(control, status);
    if (result == 0 && id_ != nullptr) result = CheckEntryId(id_, false, status);
    if (result == 0) result = CheckFieldValueList(values_, true, status);
    if (id_ != nullptr) args_.id = *id_;
    args_.values = *values_;
    return result;
  }
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    return PrepareValues(values_, &args_.values, status);
  }
  void Release() override { ReleaseValues(); }

 private:
  QXEntryIdList *id_;
  QXFieldValueList *values_;
};

// Fetching an attachment in chunks. The first chunk begins with two
// big-endian words: a compressed flag and the data's length. Compressed
// data, and any data for a buffer, is gathered in a buffer of that length;
// raw data for a file goes straight to the file.
class GetBlobBody : public FormBody<GetEntryBLOBArgs, TextResult> {
 public:
  GetBlobBody(const char *form, QXEntryIdList *id, uint32_t fieldId, QXLocStruct *location)
      : FormBody(form), id_(id), location_(location) {
    args_.fieldId = fieldId;
  }
  // Releases the file and buffer even when RunEntry never called Release. Release returns at once
  // unless Prepare bound a session, and it clears session_, so a second call does nothing.
  ~GetBlobBody() override { Release(); }
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {form_, id_, args_.fieldId, location_};
  }
  // Only a buffer location (type 2) has outputs to reset. A file location is left as given.
  void ClearOutputs() override {
    if (location_ != nullptr && location_->locationType == 2) {
      location_->u.buf.bufferSize = 0;
      location_->u.buf.buffer = nullptr;
    }
  }
  // The location must be a file (type 1) or a buffer (type 2). Any other type, or no location, is
  // an error.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    int32_t result = CheckForm(control, status);
    if (result == 0) result = CheckEntryId(id_, false, status);
    if (result == 0 && (location_ == nullptr || (location_->locationType != 1 &&
                                                 location_->locationType != 2)))
      result = static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgBadLocationType, ""));
    if (id_ != nullptr) args_.id = *id_;
    return result;
  }
  // The server is asked for chunks of the session's chunk size, with controlLong2 0 for the first
  // chunk. rawBytes stays set on the session's wire until Release.
  int32_t Prepare(QXSessionState *session, QXStatusList *) override {
    args_.control.controlFlags4 = static_cast<uint32_t>(session->responseChunkSize);
    args_.control.controlLong2 = 0;
    session_ = session;
    session_->wire.rawBytes = 1;
    return 0;
  }
  // Takes one chunk; true while more chunks follow.
  bool CallAgain(void *reply) override {
    auto *chunk = static_cast<TextResult *>(reply);
    args_.control.controlLong2 = chunk->control.controlLong2;
    args_.control.cacheId = chunk->control.cacheId;
    // A controlByte of 1 marks the final chunk.
    lastChunk_ = chunk->control.controlByte == 1;
    bool taken =
        Take(reinterpret_cast<const unsigned char *>(chunk->text.text), chunk->text.length);
    std::free(chunk->text.text);  // each chunk's bytes are done with here
    chunk->text = QXCountedText{};
    if (!taken) failed_ = true;
    // A failed take or the final chunk stops the loop.
    return taken && !lastChunk_;
  }
  // The order matters. Compressed data is expanded first, which for a file opens it and writes it.
  // Then the file is closed. Last, the buffer goes to the caller only for a buffer location, with
  // no failure and with the final chunk seen; otherwise it is freed.
  void Release() override {
    if (session_ == nullptr) return;
    session_->wire.rawBytes = 0;
    session_ = nullptr;
    if (!failed_ && compressed_ && buffer_ != nullptr) Expand();
    // Written bytes may still sit in the stream's buffer: a write that fails
    // only when the file is closed fails the fetch too.
    if (file_ != nullptr && std::fclose(file_) != 0 && !failed_) {
      Error(kMsgWriteFailed, GetErrnoText(location_->u.fileName));
      failed_ = true;
    }
    file_ = nullptr;
    // Without lastChunk_, a fetch that stopped early would hand over a partial buffer.
    if (location_->locationType == 2 && !failed_ && lastChunk_ && buffer_ != nullptr) {
      buffer_[used_] = '\0';
      location_->u.buf.buffer = buffer_;
      location_->u.buf.bufferSize = static_cast<uint32_t>(used_);
      buffer_ = nullptr;
    }
    std::free(buffer_);
    buffer_ = nullptr;
  }

 private:
  // For example, the bytes 00 00 01 00 give 256.
  static uint32_t BigEndian(const unsigned char *p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  // Returns AppendStatus's code. Take discards it with the comma operator and returns false
  // instead.
  int32_t Error(int32_t number, const char *text = "") {
    return static_cast<int32_t>(AppendStatus(status_, QX_MSG_ERROR, number, text));
  }
  // Example: a first chunk of 20 bytes whose header says not compressed and a length of 12, for a
  // buffer. A 13-byte buffer is allocated, the 12 data bytes are copied and used_ becomes 12. Any
  // later chunk with more data is refused.
  bool Take(const unsigned char *bytes, size_t length) {
    if (bytes == nullptr || length == 0) return false;  // ends the fetch, nothing appended
    if (first_) {
      // Fewer than 8 bytes cannot hold the two header words.
      if (length < 8) return Error(kMsgExpandFailed), false;
      compressed_ = BigEndian(bytes) != 0;
      announced_ = BigEndian(bytes + 4);
      bytes += 8;
      length -= 8;
      first_ = false;
      if (compressed_ || location_->locationType == 2) {
        // The extra byte holds the terminator Release writes after the data.
        buffer_ = static_cast<unsigned char *>(std::malloc(size_t{announced_} + 1));
        if (buffer_ == nullptr) return Error(kMsgNoMemory), false;
      }
    }
    if (buffer_ != nullptr) {
      // More bytes than the header announced are refused, never written.
      if (length > announced_ - used_) return Error(kMsgExpandFailed), false;
      if (length > 0) std::memcpy(buffer_ + used_, bytes, length);
      used_ += length;
      return true;
    }
    // The file is opened only when raw data bytes arrive, so a raw fetch with no data bytes never
    // creates it.
    if (length == 0) return true;
    if (file_ == nullptr && !OpenFile()) return false;
    if (std::fwrite(bytes, 1, length, file_) != length)
      return Error(kMsgWriteFailed, GetErrnoText(location_->u.fileName)), false;
    return true;
  }
  // A null file name becomes the empty string, so fopen fails and the error names it. "wb"
  // truncates an existing file.
  bool OpenFile() {
    const char *name = location_->u.fileName != nullptr ? location_->u.fileName : "";
    file_ = std::fopen(name, "wb");
    if (file_ == nullptr) Error(kMsgAttachFileMissing, name);
    return file_ != nullptr;
  }
  // For a file, the buffer is expanded through the file's descriptor and then freed, whether or
  // not that succeeded. For a buffer, the expanded data replaces the compressed bytes and used_
  // takes its length.
  void Expand() {
    if (location_->locationType == 1) {
      if (!OpenFile()) {
        failed_ = true;
      } else if (cmpexpandbuffertofile(buffer_, static_cast<int>(used_), fileno(file_)) != 0) {
        Error(kMsgExpandFailed);
        failed_ = true;
      }
      std::free(buffer_);
      buffer_ = nullptr;
      return;
    }
    char *data = nullptr;
    int length = 0;
    if (cmpexpandbuffer(buffer_, static_cast<int>(used_), &data, &length) != 0) {
      std::free(data);
      Error(kMsgExpandFailed);
      failed_ = true;
      return;
    }
    if (data == nullptr) return;  // not a compressed block: kept as it came
    std::free(buffer_);
    buffer_ = reinterpret_cast<unsigned char *>(data);
    used_ = static_cast<size_t>(length);
  }

  QXEntryIdList *id_;
  QXLocStruct *location_;
  QXStatusList *status_ = nullptr;
  QXSessionState *session_ = nullptr;
  FILE *file_ = nullptr;
  // This holds the header's announced length plus one byte, or, after Expand, the expanded data.
  unsigned char *buffer_ = nullptr;
  size_t used_ = 0;
  uint32_t announced_ = 0;
  // Stays true until the first chunk's header has been read.
  bool first_ = true;
  bool compressed_ = false;
  bool lastChunk_ = false;
  bool failed_ = false;
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXSetEntry(QXControlStruct *control, const char *form, QXEntryIdList *entryId,
                             QXFieldValueList *fieldValues, QXTimestamp getTime, uint32_t option,
                             QXStatusList *status) {
  // RunEntry drives the body through its checks, preparation, request and reply under this call's
  // row.
  SetEntryBody body(form, entryId, fieldValues, getTime, option);
  return RunEntry(Entry_QXSetEntry, control, status, body);
}


QX_EXPORT int32_t QXGetEntry(QXControlStruct *control, const char *form, QXEntryIdList *entryId,
                             QXInternalIdList *fieldIds, QXFieldValueList *fieldValues,
                             QXStatusList *status) {
  GetEntryBody body(form, entryId, fieldIds, fieldValues);
  return RunEntry(Entry_QXGetEntry, control, status, body);
}


QX_EXPORT int32_t QXCreateEntry(QXControlStruct *control, const char *form,
                                QXFieldValueList *fieldValues, QXEntryId entryId,
                                QXStatusList *status) {
  // true: a create may send no field values.
  NewEntryBody<CreateEntryArgs, kBulkCreate> body(form, fieldValues, entryId, true);
  return RunEntry(Entry_QXCreateEntry, control, status, body);
}

QX_EXPORT int32_t QXMergeEntry(QXControlStruct *control, const char *form,
                               QXFieldValueList *fieldValues, uint32_t mergeType,
                               QXEntryId entryId, QXStatusList *status) {
  // false: a merge must have field values.
  NewEntryBody<MergeEntryArgs, kBulkMerge> body(form, fieldValues, entryId, false);
  // The constructor does not take the merge type, so it is written into the request here, before
  // RunEntry sends it.
  body.request().mergeType = mergeType;
  return RunEntry(Entry_QXMergeEntry, control, status, body);
}

QX_EXPORT int32_t QXDeleteEntry(QXControlStruct *control, const char *form,
                                QXEntryIdList *entryId, uint32_t option, QXStatusList *status) {
  DeleteEntryBody body(form, entryId, option);
  return RunEntry(Entry_QXDeleteEntry, control, status, body);
}

QX_EXPORT int32_t QXServiceEntry(QXControlStruct *control, const char *form,
                                 QXEntryIdList *entryId, QXFieldValueList *inputValues,
                                 QXInternalIdList *fieldIds, QXFieldValueList *outputValues,
                                 QXStatusList *status) {
  ServiceEntryBody body(form, entryId, inputValues, fieldIds, outputValues);
  return RunEntry(Entry_QXServiceEntry, control, status, body);
}

QX_EXPORT int32_t QXGetEntryBLOB(QXControlStruct *control, const char *form,
                                 QXEntryIdList *entryId, uint32_t fieldId,
                                 QXLocStruct *location, QXStatusList *status) {
  // The body's destructor finishes the file or buffer if RunEntry did not.
  GetBlobBody body(form, entryId, fieldId, location);
  return RunEntry(Entry_QXGetEntryBLOB, control, status, body);
}

}  // extern "C"
