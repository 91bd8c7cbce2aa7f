// The server-information and character-set entry points.
#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/server.h"
#include "qx/utl/charset.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_server_info.h"
#include "session/connection_state.h"

namespace {

int32_t Fail(QXStatusList *status, int32_t number) {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, ""));
}

class ServerInfoBody : public EntryBody {
 public:
  ServerInfoBody(const QXServerInfoRequestList *options, QXServerInfoList *values)
      : options_(options), values_(values) {}
  qxapi::recording::CallArgs RecordedArgs() const override { return {options_}; }
  void ClearOutputs() override {
    if (values_ != nullptr) *values_ = QXServerInfoList{};
  }
  int32_t Check(QXControlStruct *, QXStatusList *status) override {
    if (values_ == nullptr) return Fail(status, kMsgNoOutput);
    int32_t checked = CheckServerInfoRequest(options_, status);
    if (checked >= QX_RETURN_ERROR) return checked;
    args_.options = {options_->count, options_->items};
    return 0;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *info = static_cast<ServerInfoResult *>(reply);
    *values_ = info->info;
    info->info = QXServerInfoList{};
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<ServerInfoResult *>(reply)->status;
  }
  void PrintResults() override { qxapi::PrintResultsQXGetServerInfo(values_); }

 private:
  const QXServerInfoRequestList *options_;
  QXServerInfoList *values_;
  InfoRequestArgs args_{};
};

class CharSetBody : public EntryBody {
 public:
  CharSetBody(char *name, bool server) : name_(name), server_(server) {}
  void ClearOutputs() override {
    if (name_ != nullptr) name_[0] = '\0';
  }
  int32_t Check(QXControlStruct *, QXStatusList *status) override {
    return name_ == nullptr ? Fail(status, kMsgNoOutput) : 0;
  }
  void HandOver(QXSessionState *session, void *) override {
    mbcharsetname(server_ ? session->wire.serverCharset : session->wire.clientCharset, name_);
  }
  // The character-set name is printed whatever the logging flags.
  bool ResultsWhateverFlags() const override { return true; }
  void PrintResults() override {
    if (server_) qxapi::PrintResultsQXGetServerCharSet(name_);
    else qxapi::PrintResultsQXGetClientCharSet(name_);
  }

 private:
  char *name_;
  bool server_;
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetServerInfo(QXControlStruct *control,
                                  const QXServerInfoRequestList *optionIds,
                                  QXServerInfoList *values, QXStatusList *status) {
  ServerInfoBody body(optionIds, values);
  return RunEntry(Entry_QXGetServerInfo, control, status, body);
}

QX_EXPORT int32_t QXGetServerCharSet(QXControlStruct *control, char *nameBuffer,
                                     QXStatusList *status) {
  CharSetBody body(nameBuffer, true);
  return RunEntry(Entry_QXGetServerCharSet, control, status, body);
}

QX_EXPORT int32_t QXGetClientCharSet(QXControlStruct *control, char *nameBuffer,
                                     QXStatusList *status) {
  CharSetBody body(nameBuffer, false);
  return RunEntry(Entry_QXGetClientCharSet, control, status, body);
}

}  // extern "C"
