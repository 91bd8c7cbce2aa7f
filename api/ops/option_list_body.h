// The calls that send a list of option ids and take back one value per id
// (server information, server statistics, full-text information): the ids
// are checked, sent as a plain list of numbers, and the reply's list is
// moved to the caller's out-parameter, or freed when the caller gave none.
#ifndef QX_API_OPS_OPTION_LIST_BODY_H
#define QX_API_OPS_OPTION_LIST_BODY_H

#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "rpc/wire_server_info.h"
#include "session/connection_state.h"

// Call says what differs between the calls:
//   Ids, List, Result  the id list, the value list and the reply record;
//   CheckIds           the ids' check;
//   Free, Print        the value list's free and result-log printer;
//   kOutputRequired    the call refuses a null out-parameter (and clears the
//                      whole list), else a null one has its values freed;
//   kChecksControl     the control record is checked with the ids.
template <typename Call>
class OptionListBody : public EntryBody {
 public:
  using Ids = typename Call::Ids;
  using List = typename Call::List;
  using Result = typename Call::Result;

  OptionListBody(const Ids *ids, List *values) : ids_(ids), values_(values) {}
  qxapi::recording::CallArgs RecordedArgs() const override { return {ids_}; }
  void ClearOutputs() override {
    if (values_ == nullptr) return;
    if (Call::kOutputRequired) *values_ = List{};
    else values_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t code = 0;
    if (Call::kOutputRequired && values_ == nullptr)
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoOutput, ""));
    if (Call::kChecksControl) code = CheckControlRecord(control, status);
    if (code < QX_RETURN_ERROR) code = Call::CheckIds(ids_, status);
    if (code >= QX_RETURN_ERROR) return code;
    if (ids_ != nullptr) args_.options = {ids_->count, ids_->items};
    return code;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<Result *>(reply);
    if (values_ != nullptr) *values_ = got->info;
    else Call::Free(&got->info, 0);
    got->info = List{};
  }
  QXStatusList *ReplyStatus(void *reply) override { return &static_cast<Result *>(reply)->status; }
  void PrintResults() override { Call::Print(values_); }

 private:
  const Ids *ids_;
  List *values_;
  InfoRequestArgs args_{};
};

#endif
