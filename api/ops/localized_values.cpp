// Localized message texts and values from the server: one request, or a
// list of them.
#include <cstring>

#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/session_config.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_shared_records.h"
#include "session/connection_state.h"

namespace {

// Runs the two localized-value exports through RunEntry, each with a body that checks the
// arguments, prepares against the session, and moves the reply into the caller's outputs. Both
// bodies share LocalizedBody, which holds the wire request and the control record seen in Check.
// Its Prepare step refuses a server whose profile lacks the localized flag, emptying the outputs
// and appending ERROR 9056. The single-value call also answers plain messages named "90" to "94"
// locally, with empty outputs. HandOver moves each taken reply field and resets it, so the frees
// that follow release only what the caller did not take.
constexpr int32_t kMsgNotLocalized = 9056;

// The numbers of the call driver's communication errors: a plain message
// of one of these names is answered without asking the server, which may be
// the one that cannot be reached.
bool CommunicationMessage(const QXLocalizedRequestStruct &request) {
  if (request.messageType != 0) return false;
  // The comparison is bounded by the size of the name field, so "90" matches but "900" or "9" does
  // not.
  for (const char *name : {"90", "91", "92", "93", "94"})
    if (std::strncmp(request.name, name, sizeof request.name) == 0) return true;
  return false;
}

// What both calls share: the request and reply records, the localized
// server test after binding, and where the cache id is kept.
template <typename Args, typename Result>
class LocalizedBody : public EntryBody {
 public:
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<Result *>(reply)->status;
  }
  bool AnsweredLocally() const override { return answered_; }
  // The list-queue call travels on the fast queue to servers of protocol 7
  // and later, and its cache id belongs there.
  int CacheIdQueue(const QXSessionState *session, int) const override {
    // Sessions whose protocol version is below kOldestVersion keep the cache id on the list queue.
    return session->wire.protocolVersion < kOldestVersion ? kQueueList : kQueueFast;
  }

 protected:
  // 0 when the server serves localized values; else the outputs are
  // emptied and ERROR 9056 appended.
  int32_t RequireLocalizedServer(QXSessionState *session, QXStatusList *status) {
    const QXServerProfile *profile = qxapi::FindServerProfile(session, control_->server);
    if (profile != nullptr && profile->localizedServer != 0) return 0;
    ClearOutputs();
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNotLocalized, ""));
  }

  // Set by Check and read by RequireLocalizedServer to find the server's profile, so Check must
  // run before Prepare.
  QXControlStruct *control_ = nullptr;
  Args args_{};
  bool answered_ = false;
};

class LocalizedValueBody
    : public LocalizedBody<GetLocalizedValueArgs, GetLocalizedValueResult> {
 public:
  LocalizedValueBody(const QXLocalizedRequestStruct *request, QXValueStruct *value,
                     QXTimestamp *timestamp)
      : request_(request), value_(value), timestamp_(timestamp) {}
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {request_, value_, timestamp_};
  }
  void ClearOutputs() override {
    if (value_ != nullptr) std::memset(value_, 0, sizeof *value_);
    if (timestamp_ != nullptr) *timestamp_ = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    // The request is copied below and read again in Prepare, so a null one is refused here, after
    // the control record's own check.
    if (request_ == nullptr) return QX_RETURN_BAD_STATUS;
    args_.request = *request_;
    // For example, a value out-parameter with a null timestamp sends only QX_LOCALIZED_WANT_VALUE.
    args_.wanted = (value_ != nullptr ? QX_LOCALIZED_WANT_VALUE : 0u) |
                   (timestamp_ != nullptr ? QX_LOCALIZED_WANT_TIMESTAMP : 0u);
    return result;
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    int32_t result = RequireLocalizedServer(session, status);
    // The communication test runs only after the server passed the localized test; a refused
    // server still gets ERROR 9056.
    if (result == 0 && CommunicationMessage(*request_)) {
      ClearOutputs();
      // Makes AnsweredLocally report true; the outputs stay empty.
      answered_ = true;
    }
    return result;
  }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<GetLocalizedValueResult *>(reply);
    if (value_ != nullptr) {
      *value_ = got->value;
      // Resetting the reply's value leaves the free below nothing the caller now owns.
      got->value = QXValueStruct{};
    }
    // A value sent although not asked for is not kept in the reply block.
    FreeQXValueStruct(&got->value, 0);
    if (timestamp_ != nullptr) *timestamp_ = got->timestamp;
  }
  void PrintResults() override { qxapi::PrintResultsQXGetLocalizedValue(value_, timestamp_); }

 private:
  const QXLocalizedRequestStruct *request_;
  QXValueStruct *value_;
  QXTimestamp *timestamp_;
};

class MultipleLocalizedValuesBody
    : public LocalizedBody<GetMultipleLocalizedValuesArgs, GetMultipleLocalizedValuesResult> {
 public:
  MultipleLocalizedValuesBody(const QXLocalizedRequestList *requests, QXValueList *values,
                              QXTimestampList *timestamps)
      : requests_(requests), values_(values), timestamps_(timestamps) {}
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {requests_, values_, timestamps_};
  }
  void ClearOutputs() override {
    // Only the counts are zeroed; the items pointers are left as they were.
    if (values_ != nullptr) values_->count = 0;
    if (timestamps_ != nullptr) timestamps_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    control_ = control;
    // The request list is copied before the control record is checked; the export has already
    // refused a null list.
    args_.requests = *requests_;
    args_.wanted = (values_ != nullptr ? QX_LOCALIZED_WANT_VALUE : 0u) |
                   (timestamps_ != nullptr ? QX_LOCALIZED_WANT_TIMESTAMP : 0u);
    return CheckControlRecord(control, status);
  }
  int32_t Prepare(QXSessionState *session, QXStatusList *status) override {
    return RequireLocalizedServer(session, status);
  }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<GetMultipleLocalizedValuesResult *>(reply);
    if (values_ != nullptr) {
      *values_ = got->values;
      got->values = QXValueList{};
    }
    if (timestamps_ != nullptr) {
      *timestamps_ = got->timestamps;
      got->timestamps = QXTimestampList{};
    }
    // These release only the lists no out-parameter took.
    FreeQXValueList(&got->values, 0);
    FreeQXTimestampList(&got->timestamps, 0);
  }
  void PrintResults() override {
    qxapi::PrintResultsQXGetMultipleLocalizedValues(requests_, values_, timestamps_);
  }

 private:
  const QXLocalizedRequestList *requests_;
  QXValueList *values_;
  QXTimestampList *timestamps_;
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetLocalizedValue(QXControlStruct *control,
                                      const QXLocalizedRequestStruct *request,
                                      QXValueStruct *value, QXTimestamp *timestamp,
                                      QXStatusList *status) {
  LocalizedValueBody body(request, value, timestamp);
  return RunEntry(Entry_QXGetLocalizedValue, control, status, body);
}

QX_EXPORT int32_t QXGetMultipleLocalizedValues(QXControlStruct *control,
                                               const QXLocalizedRequestList *requests,
                                               QXValueList *values, QXTimestampList *timestamps,
                                               QXStatusList *status) {
  // Refused before the body is built because Check dereferences the request list.
  if (requests == nullptr) return QX_RETURN_BAD_STATUS;
  MultipleLocalizedValuesBody body(requests, values, timestamps);
  return RunEntry(Entry_QXGetMultipleLocalizedValues, control, status, body);
}

}  // extern "C"
