// The plain server calls a menu's expansion reaches: rows of an SQL
// statement, a process on the server, and a file of the server fetched in
// chunks (not exported).
#include <cstring>

#include "ops/definitions/definition_body.h"
#include "ops/definitions/server_calls.h"
#include "qx/api/server_calls.h"
#include "qx/qxfree.h"
#include "recording/result_log.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_menu_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

// Message numbers the Check methods pass to Refuse; 154 is instead reported by the file fetch's
// HandOver when a chunk cannot be appended.
constexpr int32_t kMsgNoOutList = 105;
constexpr int32_t kMsgNoCommand = 117;
constexpr int32_t kMsgNoSQL = 261;
constexpr int32_t kMsgNoMemory = 154;

// Calls on queue class 2 keep the reply's cache id for queue class 1.
template <typename Args, typename Result>
class ListQueueBody : public DefinitionBody<Args, Result> {
 public:
  // Both arguments are ignored, so every list call built on this body gives kQueueFast whatever
  // the session holds.
  int CacheIdQueue(const QXSessionState *, int) const override { return kQueueFast; }
};

class GetListSQLBody : public ListQueueBody<GetListSQLArgs, GetListSQLResult> {
 public:
  GetListSQLBody(const char *sql, uint32_t maxRows, QXValueListList *rows, uint32_t *matches)
      : sql_(sql), rows_(rows), matches_(matches) {
    args_.command = Text(sql);
    args_.maxRows = maxRows;
    // Matches are asked for only when the caller gave somewhere to put the count, and HandOver
    // writes it only then.
    args_.wantMatches = matches != nullptr ? 1 : 0;
  }
  void ClearOutputs() override { ZeroCounts(rows_); }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    // Checks run in order: control record, SQL text, out list. A null or empty SQL gives 261 even
    // when rows is also null.
    if (sql_ == nullptr || sql_[0] == '\0') return Refuse(status, kMsgNoSQL);
    return rows_ == nullptr ? Refuse(status, kMsgNoOutList) : result;
  }
  CallArgs RecordedArgs() const override {
    // The SQL is recorded through LoggedSqlCommand; the other three arguments are recorded as
    // passed.
    return {LoggedSqlCommand(sql_), args_.maxRows, rows_, matches_};
  }
  void HandOver(QXSessionState *, void *reply) override {
    GetListSQLResult *got = ReplyOf(reply);
    // Hands the reply's row list to the caller's list, using the XDR routine of that list type.
    Take(rows_, &got->rows, xdr_QXValueListList);
    if (matches_ != nullptr) *matches_ = got->matches;
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListSQL(rows_, matches_); }

 private:
  const char *sql_;
  QXValueListList *rows_;
  uint32_t *matches_;
};

class ExecuteProcessBody : public ListQueueBody<ExecuteProcessArgs, ExecuteProcessResult> {
 public:
  ExecuteProcessBody(const char *command, int32_t *returnStatus, char **output)
      : command_(command), returnStatus_(returnStatus), output_(output) {
    args_.command = Text(command);
    // The server is asked to wait only when the caller wants the return status or the output; with
    // both null there is nothing for HandOver to fill.
    args_.wait = returnStatus != nullptr || output != nullptr ? 1 : 0;
  }
  void ClearOutputs() override {
    // Only the outputs the caller supplied are reset.
    if (returnStatus_ != nullptr) *returnStatus_ = 0;
    if (output_ != nullptr) *output_ = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    return command_ == nullptr || command_[0] == '\0' ? Refuse(status, kMsgNoCommand) : result;
  }
  CallArgs RecordedArgs() const override { return {command_, returnStatus_, output_}; }
  void HandOver(QXSessionState *, void *reply) override {
    ExecuteProcessResult *got = ReplyOf(reply);
    if (returnStatus_ != nullptr) *returnStatus_ = got->returnStatus;
    TakeText(output_, &got->output);
  }
  void PrintResults() override { qxapi::PrintResultsQXExecuteProcess(returnStatus_, output_); }

 private:
  const char *command_;
  int32_t *returnStatus_;
  char **output_;
};

// The chunks of a server file gathered into one text that always ends with
// a zero byte; the request carries the session's reply size and, from the
// second chunk on, where the last one ended.
class FetchServerFileBody : public DefinitionBody<FileNameArgs, TextResult> {
 public:
  FetchServerFileBody(const char *name, char **out) : out_(out) { args_.name = Text(name); }
  // Frees a partly gathered or unclaimed buffer. After a successful hand-over buffer_ is null, so
  // the caller's text is not freed here.
  ~FetchServerFileBody() override { QXHeapFree(buffer_); }
  void ClearOutputs() override {
    if (out_ != nullptr) *out_ = nullptr;
  }
  int32_t Check(QXControlStruct *, QXStatusList *status) override {
    // The control record is not checked here. The list is kept so that HandOver can report 154
    // after the last chunk.
    status_ = status;
    return 0;
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *) override {
    // A session reply size of zero or less is sent as 0. controlLong2 starts at 0 so the first
    // chunk comes from the file's start.
    args_.control.controlFlags4 = static_cast<uint32_t>(
        session->responseChunkSize > 0 ? session->responseChunkSize : 0);
    args_.control.controlLong2 = 0;
    return 0;
  }
  bool CallAgain(void *reply) override {
    auto *chunk = ReplyOf(reply);
    // The reply's position and cache id go into the next request, so the server continues where
    // this chunk ended.
    args_.control.controlLong2 = chunk->control.controlLong2;
    args_.control.cacheId = chunk->control.cacheId;
    const bool refused = chunk->status.numItems > 0 &&
                         chunk->status.statusList[0].messageType >= QX_MSG_ERROR;
    const size_t length = chunk->text.text != nullptr ? chunk->text.length : 0;
    // The extra byte keeps the text zero-ended: with 10 bytes held and a 5-byte chunk, the buffer
    // grows to 16 and byte 15 becomes the zero.
    if (length > 0 && !failed_) {
      auto *grown = static_cast<char *>(QXHeapRealloc(buffer_, size_ + length + 1));
      if (grown == nullptr) {
        failed_ = true;
      } else {
        buffer_ = grown;
        std::memcpy(buffer_ + size_, chunk->text.text, length);
        size_ += length;
        buffer_[size_] = '\0';
      }
    }
    // The chunk's text is dropped whether or not it was copied.
    Drop(xdr_QXCountedText, &chunk->text);
    // Fetching stops when the first status entry is an error, memory ran out, a chunk came empty,
    // or controlByte is 1. Otherwise CallAgain returns true and one more chunk is requested.
    done_ = refused || failed_ || length == 0 || chunk->control.controlByte == 1;
    return !done_;
  }
  // Once, after the last chunk.
  void HandOver(QXSessionState *, void *) override {
    // HandOver does nothing unless the chunk loop finished by itself.
    if (!done_) return;
    if (failed_) {
      Refuse(status_, kMsgNoMemory);
    } else if (out_ != nullptr) {
      *out_ = buffer_;
      // Clearing buffer_ passes ownership of the text to the caller, so the destructor does not
      // free it.
      buffer_ = nullptr;
    }
  }
  bool HandOverFailed() const override { return failed_; }

 private:
  char **out_;
  char *buffer_ = nullptr;
  size_t size_ = 0;
  bool failed_ = false;
  bool done_ = false;
};

}  // namespace

int32_t QXFetchServerFile(QXControlStruct *control, const char *name, char **text,
                          QXStatusList *status) {
  FetchServerFileBody body(name, text);
  // The body lives on the stack for the whole run, so any buffer it still holds is freed when this
  // call returns.
  return RunEntry(Entry_QXFetchServerFile, control, status, body);
}

extern "C" {

QX_EXPORT int32_t QXGetListSQL(QXControlStruct *control, const char *sql, uint32_t maxRows,
                               QXValueListList *rows, uint32_t *matches, QXStatusList *status) {
  GetListSQLBody body(sql, maxRows, rows, matches);
  return RunEntry(Entry_QXGetListSQL, control, status, body);
}

QX_EXPORT int32_t QXExecuteProcess(QXControlStruct *control, const char *command,
                                   int32_t *returnStatus, char **output, QXStatusList *status) {
  ExecuteProcessBody body(command, returnStatus, output);
  return RunEntry(Entry_QXExecuteProcess, control, status, body);
}

}  // extern "C"
