// Server maintenance calls: the full-text search settings, cancelling the
// server's work for a session, setting the impersonated user on every
// queue's connection, the form-cache check, candidates for external forms
// and fields, and currency ratio sets.
#include <cstdlib>
#include <cstring>

#include "compat/name_lists.h"
#include "ops/entry_engine.h"
#include "ops/option_list_body.h"
#include "ops/validate.h"
#include "qx/api/server_maintenance.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_maintenance_records.h"
#include "rpc/wire_server_info.h"
#include "rpc/wire_shared_records.h"
#include "session/connection_state.h"
#include "session/session_state.h"

namespace {

// Traits for OptionListBody. The output list is optional, the control record is checked, and the
// request is checked with CheckFullTextInfoRequest.
struct FullTextInfoCall {
  using Ids = QXFullTextInfoRequestList;
  using List = QXFullTextInfoList;
  using Result = GetFullTextInfoResult;
  static constexpr bool kOutputRequired = false;
  static constexpr bool kChecksControl = true;
  static constexpr auto CheckIds = CheckFullTextInfoRequest;
  static constexpr auto Free = FreeQXFullTextInfoList;
  static constexpr auto Print = qxapi::PrintResultsQXGetFullTextInfo;
};

class SetFullTextInfoBody : public EntryBody {
 public:
  explicit SetFullTextInfoBody(const QXFullTextInfoList *info) : info_(info) {}
  qxapi::recording::CallArgs RecordedArgs() const override { return {info_}; }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t code = CheckControlRecord(control, status);
    if (code < QX_RETURN_ERROR) code = CheckFullTextInfoList(info_, status);
    if (code >= QX_RETURN_ERROR) return code;
    // The wire arguments take a shallow copy of the caller's list, so the caller's items go out as
    // they are. This happens only after both checks pass.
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

// The seven out-parameters of the form-cache check (each may be null).
struct FormCacheOutputs {
  QXTimestamp *formLastChanged;
  uint32_t *activeLinks;
  uint32_t *changedActiveLinks;
  QXNameList *changedMenus;
  QXTimestamp *groupsLastChanged;
  QXTimestamp *userLastChanged;
  QXNameList *changedGuides;
};

// The wire lists of a form-cache reply: a wanted one becomes the caller's
// name list, an unwanted one is released.
class ValidateFormCacheBody : public EntryBody {
 public:
  ValidateFormCacheBody(const char *form, const QXTimestamp (&times)[3],
                        const FormCacheOutputs &out)
      : form_(form), out_(out) {
    // The three timestamps go straight into the wire arguments, and RecordedArgs reads them back
    // from there.
    std::memcpy(args_.times, times, sizeof args_.times);
  }
  qxapi::recording::CallArgs RecordedArgs() const override {
    return {form_, args_.times[0], args_.times[1], args_.times[2]};
  }
  // Only outputs the caller supplied are reset. Timestamps and counts become 0 and name lists
  // become empty.
  void ClearOutputs() override {
    for (QXTimestamp *t : {out_.formLastChanged, out_.groupsLastChanged, out_.userLastChanged})
      if (t != nullptr) *t = 0;
    for (uint32_t *n : {out_.activeLinks, out_.changedActiveLinks})
      if (n != nullptr) *n = 0;
    for (QXNameList *list : {out_.changedMenus, out_.changedGuides})
      if (list != nullptr) *list = QXNameList{};
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // The status list is kept because HandOver receives none, and TakeNames reports conversion
    // errors to it.
    status_ = status;
    return CheckControlRecord(control, status);
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override {
    // A null form name goes out as an empty text.
    args_.form = const_cast<char *>(form_ != nullptr ? form_ : "");
    return &args_;
  }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<ValidateFormCacheResult *>(reply);
    auto give = [](auto *out, auto value) {
      if (out != nullptr) *out = value;
    };
    give(out_.formLastChanged, got->formLastChanged);
    // The reply's active-link counts are cast to the caller's unsigned outputs.
    give(out_.activeLinks, static_cast<uint32_t>(got->activeLinks));
    give(out_.changedActiveLinks, static_cast<uint32_t>(got->changedActiveLinks));
    give(out_.groupsLastChanged, got->groupsLastChanged);
    give(out_.userLastChanged, got->userLastChanged);
    TakeNames(&got->changedMenus, out_.changedMenus);
    TakeNames(&got->changedGuides, out_.changedGuides);
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<ValidateFormCacheResult *>(reply)->status;
  }
  void PrintResults() override {
    qxapi::FormCacheResults results;
    results.formLastChanged = out_.formLastChanged;
    // The printer takes the counts as signed pointers, so the same storage is reread as int32_t.
    results.activeLinks = reinterpret_cast<const int32_t *>(out_.activeLinks);
    results.changedActiveLinks = reinterpret_cast<const int32_t *>(out_.changedActiveLinks);
    results.changedMenus = out_.changedMenus;
    results.groupsLastChanged = out_.groupsLastChanged;
    results.userLastChanged = out_.userLastChanged;
    results.changedGuides = out_.changedGuides;
    qxapi::PrintResultsQXValidateFormCache(results);
  }

 private:
  void TakeNames(QXCountedTextList *wire, QXNameList *out) {
    if (out == nullptr) {
      // An unwanted list is freed with the wire's own free routine and zeroed, so releasing the
      // reply does not free it again.
      qxrpc_xdr_free(nullptr, AsProc<QXCountedTextList>(xdr_QXCountedTextList), wire);
      *wire = QXCountedTextList{};
      return;
    }
    // A wanted list is converted into the caller's name list. A non-zero return is appended as an
    // error, using the code as the message number.
    int32_t code = WireNamesToNameList(wire, out);
    if (code != 0) AppendStatus(status_, QX_MSG_ERROR, code, "");
  }

  const char *form_;
  FormCacheOutputs out_;
  ValidateFormCacheArgs args_{};
  QXStatusList *status_ = nullptr;
};

// The calls of queue class 2 that keep the cache id for queue class 1.
class CandidatesBody : public EntryBody {
 public:
  // Every call on these bodies names kQueueFast, whatever the session or queue.
  int CacheIdQueue(const QXSessionState *, int) const override { return kQueueFast; }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // There is no input list to check, so only the control record is checked.
    return CheckControlRecord(control, status);
  }
};

class ExtSchemaCandidatesBody : public CandidatesBody {
 public:
  ExtSchemaCandidatesBody(uint32_t kind, QXCompoundSchemaList *schemas) : schemas_(schemas) {
    args_.value = kind;
  }
  qxapi::recording::CallArgs RecordedArgs() const override { return {args_.value}; }
  void ClearOutputs() override {
    // Only the count is reset, and the items pointer is left as it was.
    if (schemas_ != nullptr) schemas_->count = 0;
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<ExtSchemaCandidatesResult *>(reply);
    *schemas_ = got->schemas;
    // The reply's list is zeroed after the move, so the items now belong to the caller and are not
    // freed with the reply.
    got->schemas = QXCompoundSchemaList{};
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<ExtSchemaCandidatesResult *>(reply)->status;
  }

 private:
  QXCompoundSchemaList *schemas_;
  ControlUIntArgs args_{};
};

class ExtFieldCandidatesBody : public CandidatesBody {
 public:
  ExtFieldCandidatesBody(const QXCompoundSchema *form, QXFieldMappingList *mappings,
                         QXFieldLimitList *limits, QXUnsignedIntList *dataTypes)
      : form_(form), mappings_(mappings), limits_(limits), dataTypes_(dataTypes) {
    // This is a struct copy of the caller's form. QXGetMultipleExtFieldCandidates has already
    // refused a null form.
    args_.form = *form;
  }
  qxapi::recording::CallArgs RecordedArgs() const override { return {form_}; }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<ExtFieldCandidatesResult *>(reply);
    *mappings_ = got->mappings;
    *limits_ = got->limits;
    *dataTypes_ = got->dataTypes;
    got->mappings = QXFieldMappingList{};
    got->limits = QXFieldLimitList{};
    got->dataTypes = QXUnsignedIntList{};
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<ExtFieldCandidatesResult *>(reply)->status;
  }
  void PrintResults() override {
    qxapi::PrintResultsQXGetMultipleExtFieldCandidates(mappings_, limits_, dataTypes_);
  }

 private:
  const QXCompoundSchema *form_;
  QXFieldMappingList *mappings_;
  QXFieldLimitList *limits_;
  QXUnsignedIntList *dataTypes_;
  ExtFieldCandidatesArgs args_{};
};

class CurrencyRatioSetsBody : public EntryBody {
 public:
  CurrencyRatioSetsBody(const QXTimestampList *dates, QXTextStringList *sets)
      : dates_(dates), sets_(sets) {
    // With no dates given, the request's timestamp list stays empty.
    if (dates != nullptr) args_.times = *dates;
  }
  qxapi::recording::CallArgs RecordedArgs() const override { return {dates_}; }
  void ClearOutputs() override {
    if (sets_ != nullptr) *sets_ = QXTextStringList{};
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckControlRecord(control, status);
  }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<WireNameListResult *>(reply);
    // The wire list decodes into the caller's form already.
    if (sets_ == nullptr) return;  // the reply block frees what nobody takes
    *sets_ = got->names;
    got->names = QXTextStringList{};
  }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<WireNameListResult *>(reply)->status;
  }
  void PrintResults() override { qxapi::PrintResultsQXGetMultipleCurrencyRatioSets(sets_); }

 private:
  const QXTimestampList *dates_;
  QXTextStringList *sets_;
  TimestampListArgs args_{};
};

int32_t FirstType(const QXStatusList *status) {
  return status->numItems > 0 && status->statusList != nullptr
             ? static_cast<int32_t>(status->statusList[0].messageType)
             : QX_RETURN_OK;
}

// Clears the caller's status list and leaves a single error in it. Used for refusals made before
// any session is looked up.
int32_t RefuseBeforeSession(QXStatusList *status, int32_t number) {
  FreeQXStatusList(status, 0);
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, number, ""));
}

// The message number used for a kind out of range or a null form.
constexpr int32_t kMsgMissingRecord = 233;
// The message number used for an output list that is not given.
constexpr int32_t kMsgNoOutList = 105;
// Kinds 0 through 5 are accepted. For example, kind 5 goes to the server and kind 6 is refused.
constexpr uint32_t kCandidateKinds = 6;

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetFullTextInfo(QXControlStruct *control,
                                    const QXFullTextInfoRequestList *types,
                                    QXFullTextInfoList *info, QXStatusList *status) {
  OptionListBody<FullTextInfoCall> body(types, info);
  return RunEntry(Entry_QXGetFullTextInfo, control, status, body);
}

QX_EXPORT int32_t QXSetFullTextInfo(QXControlStruct *control, const QXFullTextInfoList *info,
                                    QXStatusList *status) {
  SetFullTextInfoBody body(info);
  return RunEntry(Entry_QXSetFullTextInfo, control, status, body);
}


QX_EXPORT int32_t QXValidateFormCache(QXControlStruct *control, const char *form,
                                      QXTimestamp time1, QXTimestamp time2, QXTimestamp time3,
                                      QXTimestamp *formLastChanged, uint32_t *activeLinks,
                                      uint32_t *changedActiveLinks, QXNameList *changedMenus,
                                      QXTimestamp *groupsLastChanged, QXTimestamp *userLastChanged,
                                      QXNameList *changedGuides, QXStatusList *status) {
  const QXTimestamp times[3] = {time1, time2, time3};
  FormCacheOutputs out{formLastChanged,   activeLinks,     changedActiveLinks, changedMenus,
                       groupsLastChanged, userLastChanged, changedGuides};
  ValidateFormCacheBody body(form, times, out);
  return RunEntry(Entry_QXValidateFormCache, control, status, body);
}

QX_EXPORT int32_t QXGetListExtSchemaCandidates(QXControlStruct *control, uint32_t kind,
                                               QXCompoundSchemaList *schemas,
                                               QXStatusList *status) {
  // Without a status list nothing can be reported, so this returns before the session or any
  // refusal.
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  // The count is reset before validation, so a refused call also leaves an empty list.
  if (schemas != nullptr) schemas->count = 0;
  if (kind >= kCandidateKinds) return RefuseBeforeSession(status, kMsgMissingRecord);
  if (schemas == nullptr) return RefuseBeforeSession(status, kMsgNoOutList);
  ExtSchemaCandidatesBody body(kind, schemas);
  return RunEntry(Entry_QXGetListExtSchemaCandidates, control, status, body);
}

QX_EXPORT int32_t QXGetMultipleExtFieldCandidates(QXControlStruct *control,
                                                  const QXCompoundSchema *form,
                                                  QXFieldMappingList *mappings,
                                                  QXFieldLimitList *limits,
                                                  QXUnsignedIntList *dataTypes,
                                                  QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  if (form == nullptr) return RefuseBeforeSession(status, kMsgMissingRecord);
  // All three output lists are required, and any one missing refuses the call.
  if (mappings == nullptr || limits == nullptr || dataTypes == nullptr)
    return RefuseBeforeSession(status, kMsgNoOutList);
  ExtFieldCandidatesBody body(form, mappings, limits, dataTypes);
  return RunEntry(Entry_QXGetMultipleExtFieldCandidates, control, status, body);
}

QX_EXPORT int32_t QXGetMultipleCurrencyRatioSets(QXControlStruct *control,
                                                 const QXTimestampList *dates,
                                                 QXTextStringList *ratioSets,
                                                 QXStatusList *status) {
  // There are no checks up front, and a null dates list is allowed.
  CurrencyRatioSetsBody body(dates, ratioSets);
  return RunEntry(Entry_QXGetMultipleCurrencyRatioSets, control, status, body);
}

// Procedure 47 on the connection of every queue class in turn, each bound
// for the call; nothing is kept in the session.
QX_EXPORT int32_t QXSetImpersonatedUserOnConnections(QXControlStruct *control, const char *user,
                                                     QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  // Each queue takes the call lock for its own call only and releases it before the next one. A
  // failure returns at once, so later queues are not tried and earlier ones keep the change.
  for (int queue : {kQueueAdmin, kQueueFast, kQueueList}) {
    osmutexlock(&session->callLock);
    SetImpersonatedUserArgs args{};
    qxapi::LoadRPCControlStruct(control, queue, kProgramClassMain, &args.control, true, status);
    // The zero-initialised args keep the last byte NUL, so a longer user name is cut to fit.
    if (user != nullptr) std::strncpy(args.user, user, sizeof args.user - 1);
    args.cacheId = 0;
    qxapi::CallRequest request{FindStub(47, kNewestVersion), session->normalTimeout, 92, queue,
                               kProgramClassMain, &args.control, &args};
    void *reply = nullptr;
    // A stub that is not found counts as a failed call.
    bool done = request.stub != nullptr && qxapi::CallServerLocked(control, request, &reply, status);
    if (done) {
      auto *answer = static_cast<StatusResult *>(reply);
      control->cacheId = answer->control.cacheId;
      control->operationTime = answer->control.operationTime;
      MergeStatusLists(&answer->status, status, status);
      // After each successful call the returned cache id is stored for that queue.
      qxapi::StoreCacheId(session.get(), control, queue);
    }
    qxapi::ReleaseWireControl(&args.control);
    osmutexunlock(&session->callLock);
    if (!done) {
      // A generic failure is added only when the status list does not already hold an error.
      if (FirstType(status) < QX_RETURN_ERROR) AppendStatus(status, QX_MSG_ERROR, kMsgCallFailed, "");
      return QX_RETURN_ERROR;
    }
  }
  return FirstType(status);
}

// Runs on a private session of its own, so that it goes out while a call of
// the caller's session holds that session's call lock; the caller's cache
// id tells the server whose work to cancel.
QX_EXPORT int32_t QXCancel(QXControlStruct *control, QXStatusList *status) {
  if (status == nullptr) return QX_RETURN_BAD_STATUS;
  FreeQXStatusList(status, 0);
  if (control == nullptr) return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoSession, ""));
  // The private session starts as a copy of the caller's control with the session id cleared.
  // QXInitialization fills in the new session id, which FindSession uses below.
  QXControlStruct own = *control;
  own.sessionId = 0;
  int32_t opened = QXInitialization(&own, status);
  if (opened >= QX_RETURN_ERROR) return opened;
  // The status from opening the session is cleared so that it does not mix with the cancel call's
  // status.
  FreeQXStatusList(status, 0);
  own.cacheId = control->cacheId;
  QXStatusList ending{};
  // Every return after the session opens goes through end, which terminates the private session.
  // Its status is kept apart and thrown away, so the caller's list is left alone.
  auto end = [&](int32_t code) {
    QXTermination(&own, &ending);
    FreeQXStatusList(&ending, 0);
    return code;
  };
  {
    // This only checks that the caller's session exists. The reference is dropped at the end of
    // the block, before the private lock is taken.
    qxapi::SessionRef session = GetSessionState(control, status);
    if (session == nullptr) return end(QX_RETURN_FATAL);
  }
  int32_t checked = CheckControlRecord(control, status);
  if (checked >= QX_RETURN_ERROR) return end(checked);
  qxapi::SessionRef privateSession = qxapi::FindSession(own.sessionId);
  if (privateSession == nullptr) return end(QX_RETURN_FATAL);
  osmutexlock(&privateSession->callLock);
  // The private session's own connection carries the caller's identity and
  // the caller's cache id.
  ControlArgs args{};
  int32_t bound = qxapi::LoadRPCControlStruct(&own, kQueueFast, kProgramClassMain, &args.control,
                                              true, status);
  // Binding with the private control sets its cache id, which is then replaced by the caller's.
  args.control.cacheId = control->cacheId;
  qxapi::CallRequest request{FindStub(81, kNewestVersion), privateSession->normalTimeout, 92,
                             kQueueFast, kProgramClassMain, nullptr, &args};
  void *reply = nullptr;
  // The call needs the binding below QX_RETURN_ERROR, a stub that was found, and a successful
  // server call.
  bool done = bound < QX_RETURN_ERROR && request.stub != nullptr &&
              qxapi::CallServerLocked(&own, request, &reply, status);
  if (done) {
    auto *answer = static_cast<StatusResult *>(reply);
    // The reply's cache id and operation time go into the caller's control, not the private copy.
    control->cacheId = answer->control.cacheId;
    control->operationTime = answer->control.operationTime;
    MergeStatusLists(&answer->status, status, status);
  }
  qxapi::ReleaseWireControl(&args.control);
  osmutexunlock(&privateSession->callLock);
  if (!done) {
    if (FirstType(status) < QX_RETURN_ERROR) AppendStatus(status, QX_MSG_ERROR, kMsgCallFailed, "");
    return end(QX_RETURN_ERROR);
  }
  {
    // After a successful call the caller's session is looked up again. A null status is passed so
    // that a failed lookup reports nothing, and the cache id is stored for kQueueAdmin.
    qxapi::SessionRef session = GetSessionState(control, nullptr);
    if (session != nullptr) qxapi::StoreCacheId(session.get(), control, kQueueAdmin);
  }
  return end(FirstType(status));
}

}  // extern "C"
