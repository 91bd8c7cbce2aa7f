// Creating, reading, changing and deleting one entry.
#include <cstring>

#include "ops/entry_attachments.h"
#include "ops/entry_engine.h"
#include "ops/validate.h"
#include "qx/api/entry.h"
#include "rpc/wire_entry_records.h"
#include "session/connection_state.h"

namespace {

// A body whose request names a form: its request record, and where its
// reply holds the server's status list.
template <typename Args, typename Result>
class FormBody : public EntryBody {
 public:
  explicit FormBody(const char *form) : form_(form) { args_.form = const_cast<char *>(form); }
  WireControlRecord *RequestControl() override { return &args_.control; }
  void *Request() override { return &args_; }
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<Result *>(reply)->status;
  }

 protected:
  int32_t CheckForm(QXControlStruct *control, QXStatusList *status) {
    return CheckControlAndName(control, form_, false, status);
  }
  const char *form_;
  Args args_{};
};

// Field values sent with the request: prepared into an outgoing copy that
// carries the packed attachments.
class OutgoingFieldValues {
 protected:
  int32_t PrepareValues(const QXFieldValueList *values, QXFieldValueList *request,
                        QXStatusList *status) {
    if (outgoing_.Load(values, status) != 0) return QX_RETURN_ERROR;
    if (values != nullptr) *request = outgoing_.List();
    return 0;
  }
  void ReleaseValues() { outgoing_.Clear(); }

 private:
  OutgoingValues outgoing_;
};

// Creating or merging: field values out, the new entry's id back.
template <typename Args>
class NewEntryBody : public FormBody<Args, EntryIdResult>, OutgoingFieldValues {
 public:
  NewEntryBody(const char *form, QXFieldValueList *values, char *id, bool valuesOptional)
      : FormBody<Args, EntryIdResult>(form), values_(values), id_(id),
        valuesOptional_(valuesOptional) {}
  Args &request() { return this->args_; }
  void ClearOutputs() override {
    if (id_ != nullptr) id_[0] = '\0';
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = this->CheckForm(control, status);
    if (result == 0) result = CheckFieldValueList(values_, valuesOptional_, status);
    if (values_ != nullptr) this->args_.values = *values_;
    return result;
  }
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    return PrepareValues(values_, &this->args_.values, status);
  }
  void Release() override { ReleaseValues(); }
  void HandOver(QXSessionState *, void *reply) override {
    const auto *created = static_cast<const EntryIdResult *>(reply);
    if (id_ != nullptr) {
      size_t length = strnlen(created->id, sizeof created->id - 1);
      std::memcpy(id_, created->id, length);
      id_[length] = '\0';
    }
  }

 private:
  QXFieldValueList *values_;
  char *id_;
  bool valuesOptional_;
};

class DeleteEntryBody : public FormBody<DeleteEntryArgs, StatusResult> {
 public:
  DeleteEntryBody(const char *form, QXEntryIdList *id, uint32_t option)
      : FormBody(form), id_(id), option_(option) {}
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

class GetEntryBody : public FormBody<GetEntryArgs, GetEntryResult> {
 public:
  GetEntryBody(const char *form, QXEntryIdList *id, QXInternalIdList *fieldIds,
               QXFieldValueList *values)
      : FormBody(form), id_(id), fieldIds_(fieldIds), values_(values) {}
  void ClearOutputs() override {
    if (values_ != nullptr) *values_ = QXFieldValueList{};
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    int32_t result = CheckForm(control, status);
    if (result == 0 && id_ != nullptr) result = CheckEntryId(id_, false, status);
    if (id_ != nullptr) args_.id = *id_;
    if (fieldIds_ != nullptr) args_.fieldIds = *fieldIds_;
    args_.wanted = values_ != nullptr ? 1 : 0;
    return result;
  }
  bool EndsAfterChecks() const override { return id_ == nullptr; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = static_cast<GetEntryResult *>(reply);
    if (values_ != nullptr) {
      *values_ = got->values;
      got->values = QXFieldValueList{};
      // The values belong to the caller even when one does not expand.
      expandFailed_ = ExpandAttachments(values_, status_) != 0;
    }
  }
  bool HandOverFailed() const override { return expandFailed_; }

 private:
  QXEntryIdList *id_;
  QXInternalIdList *fieldIds_;
  QXFieldValueList *values_;
  QXStatusList *status_ = nullptr;
  bool expandFailed_ = false;
};

class SetEntryBody : public FormBody<SetEntryArgs, StatusResult>, OutgoingFieldValues {
 public:
  SetEntryBody(const char *form, QXEntryIdList *id, QXFieldValueList *values, QXTimestamp getTime,
               uint32_t option)
      : FormBody(form), id_(id), values_(values) {
    args_.getTime = getTime;
    args_.option = option;
  }
  bool EndsBeforeSession() const override { return values_ == nullptr || values_->count == 0; }
  bool EndsAfterChecks() const override { return id_ == nullptr; }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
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

}  // namespace

extern "C" {

QX_EXPORT int32_t QXSetEntry(QXControlStruct *control, const char *form, QXEntryIdList *entryId,
                             QXFieldValueList *fieldValues, QXTimestamp getTime, uint32_t option,
                             QXStatusList *status) {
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
  NewEntryBody<CreateEntryArgs> body(form, fieldValues, entryId, true);
  return RunEntry(Entry_QXCreateEntry, control, status, body);
}

QX_EXPORT int32_t QXMergeEntry(QXControlStruct *control, const char *form,
                               QXFieldValueList *fieldValues, uint32_t mergeType,
                               QXEntryId entryId, QXStatusList *status) {
  NewEntryBody<MergeEntryArgs> body(form, fieldValues, entryId, false);
  body.request().mergeType = mergeType;
  return RunEntry(Entry_QXMergeEntry, control, status, body);
}

QX_EXPORT int32_t QXDeleteEntry(QXControlStruct *control, const char *form,
                                QXEntryIdList *entryId, uint32_t option, QXStatusList *status) {
  DeleteEntryBody body(form, entryId, option);
  return RunEntry(Entry_QXDeleteEntry, control, status, body);
}

}  // extern "C"
