// Server maintenance calls: the full-text search settings.
#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/server_maintenance.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_maintenance_records.h"
#include "rpc/wire_server_info.h"
#include "rpc/wire_shared_records.h"

namespace {

class GetFullTextInfoBody : public EntryBody {
 public:
  GetFullTextInfoBody(const QXFullTextInfoRequestList *types, QXFullTextInfoList *info)
      : types_(types), info_(info) {}
  qxapi::recording::CallArgs RecordedArgs() const override { return {types_}; }
  void ClearOutputs() override {
    if (info_ != nullptr) info_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t code = CheckControlRecord(control, status);
    if (code < QX_RETURN_ERROR) code = CheckFullTextInfoRequest(types_, status);
    if (code >= QX_RETURN_ERROR) return code;
    args_.options = {types_->count, types_->items};
    return code;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<GetFullTextInfoResult *>(reply);
    if (info_ != nullptr) *info_ = got->info;
    else FreeQXFullTextInfoList(&got->info, 0);
    got->info = QXFullTextInfoList{};
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<GetFullTextInfoResult *>(reply)->status;
  }
  void PrintResults() override { qxapi::PrintResultsQXGetFullTextInfo(info_); }

 private:
  const QXFullTextInfoRequestList *types_;
  QXFullTextInfoList *info_;
  InfoRequestArgs args_{};
};

class SetFullTextInfoBody : public EntryBody {
 public:
  explicit SetFullTextInfoBody(const QXFullTextInfoList *info) : info_(info) {}
  qxapi::recording::CallArgs RecordedArgs() const override { return {info_}; }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t code = CheckControlRecord(control, status);
    if (code < QX_RETURN_ERROR) code = CheckFullTextInfoList(info_, status);
    if (code >= QX_RETURN_ERROR) return code;
    args_.info = *info_;
    return code;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<StatusResult *>(reply)->status;
  }

 private:
  const QXFullTextInfoList *info_;
  SetFullTextInfoArgs args_{};
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetFullTextInfo(QXControlStruct *control,
                                    const QXFullTextInfoRequestList *types,
                                    QXFullTextInfoList *info, QXStatusList *status) {
  GetFullTextInfoBody body(types, info);
  return RunEntry(Entry_QXGetFullTextInfo, control, status, body);
}

QX_EXPORT int32_t QXSetFullTextInfo(QXControlStruct *control, const QXFullTextInfoList *info,
                                    QXStatusList *status) {
  SetFullTextInfoBody body(info);
  return RunEntry(Entry_QXSetFullTextInfo, control, status, body);
}

}  // extern "C"
