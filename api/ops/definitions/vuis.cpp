// Views (VUIs) of a form on the server: read, change, create and delete
// one, and list the ids of a form's views.
#include <cstring>

#include "ops/definitions/definition_body.h"
#include "ops/validate.h"
#include "qx/api/vuis.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_vui_records.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

// Message numbers this file appends to the status list: 54 as a warning when QXSetVUI gives
// nothing to change, 178 when QXCreateVUI gets no id pointer, and 233 when QXGetMultipleVUIs gets
// no form name.
constexpr int32_t kMsgNothingToChange = 54;
constexpr int32_t kMsgNoVuiId = 178;
constexpr int32_t kMsgMissingRecord = 233;

// ---- QXGetVUI ----------------------------------------------------------------

struct VuiOutputs {
  // These are the caller's output pointers for one view. A null pointer means the caller does not
  // want that value.
  char *name;
  char *locale;
  uint32_t *vuiType;
  QXPropList *properties;
  char **helpText;
  QXTimestamp *timestamp;
  char *owner;
  char *lastChanged;
  char **changeDiary;
};

// Body of one QXGetVUI call. The constructor builds the request from the form, the view id and the
// set of wanted outputs, and HandOver moves the reply into the caller's outputs.
class GetVUIBody : public DefinitionBody<FormObjectArgs, GetVUIResult> {
 public:
  // Only five outputs add a bit to the selector; name, locale, type and timestamp have none.
  // Example: with properties and owner given and the rest null, the selector is 0x1 | 0x8 = 0x9.
  GetVUIBody(const char *form, QXInternalId vuiId, const VuiOutputs &out) : form_(form), out_(out) {
    args_.form = Text(form);
    args_.objectId = vuiId;
    args_.selector = MaskOf({{out.properties, 0x1}, {out.helpText, 0x2}, {out.changeDiary, 0x4},
                             {out.owner, 0x8}, {out.lastChanged, 0x10}});
  }
  // Resets only the outputs that hold a list count or a heap text pointer, so those read as empty
  // when nothing is handed over.
  void ClearOutputs() override {
    if (out_.properties != nullptr) out_.properties->count = 0;
    if (out_.helpText != nullptr) *out_.helpText = nullptr;
    if (out_.changeDiary != nullptr) *out_.changeDiary = nullptr;
  }
  // The trailer name buffers are emptied before the check runs, so they hold empty text even when
  // the check refuses the call.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    EmptyTrailerNames(out_);
    return CheckControlAndName(control, form_, false, status);
  }
  // The command log gets only the form and the view id, not the output pointers.
  CallArgs RecordedArgs() const override { return {form_, args_.objectId}; }
  void HandOver(QXSessionState *, void *reply) override {
    GetVUIResult *got = ReplyOf(reply);
    TakeName(out_.name, got->name);
    if (out_.locale != nullptr) {
      // The whole fixed-size locale is copied and its last byte is forced to zero. The caller's
      // buffer therefore ends in a terminator even when the reply's locale fills every byte.
      std::memcpy(out_.locale, got->locale, sizeof(QXLocale));
      out_.locale[sizeof(QXLocale) - 1] = '\0';
    }
    if (out_.vuiType != nullptr) *out_.vuiType = got->vuiType;
    Take(out_.properties, &got->properties, xdr_QXPropList);
    // The remaining outputs go to the shared trailer helper, which works on the same VuiOutputs
    // record that EmptyTrailerNames and TrailerOf read.
    TakeTrailer(out_, got);
  }
  void PrintResults() override {
    qxapi::VuiResults r;
    r.name = out_.name;
    // The locale buffer goes to the printer as a QXLocale, the type whose bytes HandOver copied
    // into it.
    r.locale = reinterpret_cast<const QXLocale *>(out_.locale);
    r.type = out_.vuiType;
    r.properties = out_.properties;
    r.trailer = TrailerOf(out_);
    qxapi::PrintResultsQXGetVUI(r);
  }

 private:
  const char *form_;
  VuiOutputs out_;
};

// ---- QXSetVUI and QXCreateVUI ------------------------------------------------

struct VuiInputs {
  // Values for the set and create calls; null means not given. For a set call, each non-null input
  // turns on its change-mask bit.
  const char *locale;
  uint32_t *vuiType;
  QXPropList *properties;
  const char *helpText;
  const char *owner;
  const char *changeDiary;
};

// Shared by QXSetVUI and QXCreateVUI, which send the same request record. Each subclass supplies
// its own Check and calls CheckDefinition, then Fill.
template <typename Result>
class VUIDefinitionBody : public DefinitionBody<VUIDefinitionArgs, Result> {
 public:
  VUIDefinitionBody(const char *form, const char *name, const VuiInputs &in)
      : form_(form), name_(name), in_(in) {}

 protected:
  // The checks both calls make after their own: name, locale (at most 64
  // characters here; the request's 16 bytes are the wire's limit), property
  // list and owner.
  int32_t CheckDefinition(QXStatusList *status) {
    int32_t result;
    // A check that only warns does not stop the next one, and its warning is not kept. The result
    // is 0 unless some check reaches QX_RETURN_ERROR.
    if ((result = CheckName(name_, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckServerName(in_.locale, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckPropList(in_.properties, true, status)) >= QX_RETURN_ERROR) return result;
    // An error from the owner check comes back as QX_RETURN_ERROR, not as the check's own value.
    return CheckName(in_.owner, true, status) >= QX_RETURN_ERROR ? QX_RETURN_ERROR : 0;
  }
  // Called only after every check returned 0, so the request is filled from inputs that already
  // passed.
  void Fill(QXInternalId vuiId) {
    auto &a = this->args_;
    a.form = Text(form_);
    a.vuiId = vuiId;
    a.name = Text(name_);
    a.locale = Text(in_.locale);
    // An absent type is sent as 0. For QXSetVUI its change bit 0x40 is then clear, so the 0 is not
    // applied as a change.
    a.vuiType = in_.vuiType != nullptr ? *in_.vuiType : 0;
    if (in_.properties != nullptr) a.properties = *in_.properties;
    a.helpText = Text(in_.helpText);
    a.owner = Text(in_.owner);
    a.changeDiary = Text(in_.changeDiary);
  }

  const char *form_;
  const char *name_;
  VuiInputs in_;
};

// QXSetVUI sends only the members whose change-mask bit is set.
class SetVUIBody : public VUIDefinitionBody<StatusResult> {
 public:
  SetVUIBody(const char *form, QXInternalId vuiId, const char *name, const VuiInputs &in)
      : VUIDefinitionBody(form, name, in), vuiId_(vuiId) {}
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, form_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    const VuiInputs &in = in_;
    // Example: with helpText and locale given and everything else null, the mask is 0x4 | 0x20 =
    // 0x24.
    args_.changeMask = MaskOf({{name_, 0x1}, {in.properties, 0x2}, {in.helpText, 0x4},
                               {in.owner, 0x8}, {in.changeDiary, 0x10}, {in.locale, 0x20},
                               {in.vuiType, 0x40}});
    // When no member is given, nothing is sent. The warning goes to the status, its value becomes
    // the call's result, and EndsAfterChecks ends the run.
    if (args_.changeMask == 0) {
      nothingToChange_ = true;
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, kMsgNothingToChange, ""));
    }
    // The definition checks run only once the mask is known to be non-empty.
    result = CheckDefinition(status);
    if (result == 0) Fill(vuiId_);
    return result;
  }
  bool EndsAfterChecks() const override { return nothingToChange_; }
  // The log keeps the type as the caller's pointer, which is null when the type is absent.
  CallArgs RecordedArgs() const override {
    const VuiInputs &in = in_;
    return {form_, vuiId_, name_, in.locale, in.vuiType, in.properties, in.helpText, in.owner,
            in.changeDiary};
  }

 private:
  QXInternalId vuiId_;
  bool nothingToChange_ = false;
};

// QXCreateVUI: the caller's *vuiId is the id asked for, and HandOver writes back the id the server
// gave.
class CreateVUIBody : public VUIDefinitionBody<CreatedIdResult> {
 public:
  CreateVUIBody(const char *form, QXInternalId *vuiId, const char *name, uint32_t vuiType,
                const VuiInputs &in)
      : VUIDefinitionBody(form, name, in), vuiId_(vuiId), vuiType_(vuiType) {
    // The type arrives by value, so the inputs point at this body's own copy. A copied body would
    // still point at the original's member.
    in_.vuiType = &vuiType_;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, form_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    // This is refused before the definition checks because Fill reads *vuiId_.
    if (vuiId_ == nullptr) return Refuse(status, kMsgNoVuiId);
    result = CheckDefinition(status);
    if (result == 0) Fill(*vuiId_);
    return result;
  }
  CallArgs RecordedArgs() const override {
    const VuiInputs &in = in_;
    // Unlike QXSetVUI, the log gets the type's value and the id pointer.
    return {form_, vuiId_, name_, in.locale, vuiType_, in.properties, in.helpText, in.owner,
            in.changeDiary};
  }
  // The id the server gave, whatever id was asked for.
  void HandOver(QXSessionState *, void *reply) override { *vuiId_ = ReplyOf(reply)->id; }
  void PrintResults() override { qxapi::PrintResultsQXCreateVUI(vuiId_); }

 private:
  QXInternalId *vuiId_;
  uint32_t vuiType_;
};

// ---- QXDeleteVUI and QXGetListVUI --------------------------------------------

class DeleteVUIBody : public DefinitionBody<VUIDefinitionArgs, StatusResult> {
 public:
  // Sends VUIDefinitionArgs with only the form and the view id filled in.
  DeleteVUIBody(const char *form, QXInternalId vuiId) : form_(form) {
    args_.form = Text(form);
    args_.vuiId = vuiId;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckControlAndName(control, form_, false, status);
  }
  CallArgs RecordedArgs() const override { return {form_, args_.vuiId}; }

 private:
  const char *form_;
};

// QXGetListVUI: returns the ids of a form's views changed since the given time.
class GetListVUIBody : public DefinitionBody<FormTimeArgs, InternalIdListResult> {
 public:
  GetListVUIBody(const char *form, QXTimestamp changedSince, QXInternalIdList *ids)
      : form_(form), ids_(ids) {
    args_.form = Text(form);
    args_.changedSince = changedSince;
  }
  void ClearOutputs() override {
    // A call that hands nothing over leaves the list with a count of zero.
    if (ids_ != nullptr) ids_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // The last argument tells the shared check whether the output list is missing.
    return CheckControlAndListArgs(control, form_, ids_ == nullptr, status);
  }
  CallArgs RecordedArgs() const override { return {form_, args_.changedSince}; }
  void HandOver(QXSessionState *, void *reply) override {
    Take(ids_, &ReplyOf(reply)->ids, xdr_QXInternalIdList);
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListVUI(ids_); }

 private:
  const char *form_;
  QXInternalIdList *ids_;
};

// ---- QXGetMultipleVUIs -------------------------------------------------------

struct MultipleVuiOutputs {
  // Each output is a list with one entry per view in the reply; null means not wanted.
  QXBooleanList *exists;
  QXInternalIdList *ids;
  QXNameList *names;
  QXLocaleList *locales;
  QXUnsignedIntList *vuiTypes;
  QXPropListList *properties;
  QXTextStringList *helpTexts;
  QXTimestampList *timestamps;
  QXAccessNameList *owners;
  QXAccessNameList *lastChanged;
  QXTextStringList *changeDiaries;
};

// QXGetMultipleVUIs reads several views of one form at once, each output a parallel list.
class GetMultipleVUIsBody : public DefinitionBody<FormIdListArgs, GetMultipleVUIsResult> {
 public:
  GetMultipleVUIsBody(const char *form, QXInternalIdList *ids, QXTimestamp changedSince,
                      const MultipleVuiOutputs &out)
      : form_(form), ids_(ids), out_(out) {
    args_.form = Text(form);
    if (ids != nullptr) args_.ids = *ids;
    args_.changedSince = changedSince;
    // The exists list takes the highest bit, 0x400, even though it comes first in the outputs.
    // Example: with exists and names wanted, the selector is 0x400 | 0x2 = 0x402.
    args_.selector = MaskOf({{out.ids, 0x1}, {out.names, 0x2}, {out.locales, 0x4},
                             {out.vuiTypes, 0x8}, {out.properties, 0x10}, {out.helpTexts, 0x20},
                             {out.timestamps, 0x40}, {out.owners, 0x80},
                             {out.lastChanged, 0x100}, {out.changeDiaries, 0x200},
                             {out.exists, 0x400}});
  }
  void ClearOutputs() override {
    const MultipleVuiOutputs &o = out_;
    // Each given list's count is set to zero. Absent lists appear as null in the braced list and
    // are skipped.
    for (uint32_t *count :
         {o.exists ? &o.exists->count : nullptr, o.ids ? &o.ids->count : nullptr,
          o.names ? &o.names->count : nullptr, o.locales ? &o.locales->count : nullptr,
          o.vuiTypes ? &o.vuiTypes->count : nullptr,
          o.properties ? &o.properties->count : nullptr,
          o.helpTexts ? &o.helpTexts->count : nullptr,
          o.timestamps ? &o.timestamps->count : nullptr, o.owners ? &o.owners->count : nullptr,
          o.lastChanged ? &o.lastChanged->count : nullptr,
          o.changeDiaries ? &o.changeDiaries->count : nullptr})
      if (count != nullptr) *count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Kept for HandOver, where the trailer lists report into it.
    status_ = status;
    // Only the control record is checked here; the form name waits for Prepare.
    return CheckControlRecord(control, status);
  }
  CallArgs RecordedArgs() const override { return {form_, ids_, args_.changedSince}; }
  // The form name is required, and refused only once the connection is
  // bound: nothing is sent.
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    return form_ == nullptr ? Refuse(status, kMsgMissingRecord) : 0;
  }
  void HandOver(QXSessionState *, void *reply) override {
    GetMultipleVUIsResult *got = ReplyOf(reply);
    const MultipleVuiOutputs &o = out_;
    Take(o.exists, &got->exists, xdr_QXBooleanList);
    Take(o.ids, &got->ids, xdr_QXInternalIdList);
    Take(o.names, &got->names, xdr_QXNameList);
    Take(o.locales, &got->locales, xdr_QXLocaleList);
    Take(o.vuiTypes, &got->vuiTypes, xdr_QXUnsignedIntList);
    Take(o.properties, &got->properties, xdr_QXPropListList);
    // The trailer lists are handed over through views_, which PrintResults reads back through
    // TrailerListsOf.
    TakeTrailerLists(o, got, &views_, status_);
  }
  void PrintResults() override {
    const MultipleVuiOutputs &o = out_;
    qxapi::MultipleVuiResults r;
    r.exists = o.exists;
    r.ids = o.ids;
    r.name = o.names;
    r.locale = o.locales;
    r.type = o.vuiTypes;
    r.properties = o.properties;
    r.trailer = TrailerListsOf(o, views_);
    qxapi::PrintResultsQXGetMultipleVUIs(r);
  }

 private:
  const char *form_;
  QXInternalIdList *ids_;
  MultipleVuiOutputs out_;
  TrailerViews views_;
};

}  // namespace

extern "C" {

// Each exported call builds its body on the stack and lets RunEntry drive it under that call's
// entry row. The body lives only for the one call.
QX_EXPORT int32_t QXGetVUI(QXControlStruct *control, const char *form, QXInternalId vuiId,
                           char *name, char *locale, uint32_t *vuiType, QXPropList *properties,
                           char **helpText, QXTimestamp *timestamp, char *owner,
                           char *lastChanged, char **changeDiary, QXStatusList *status) {
  GetVUIBody body(form, vuiId,
                  {name, locale, vuiType, properties, helpText, timestamp, owner, lastChanged,
                   changeDiary});
  return RunEntry(Entry_QXGetVUI, control, status, body);
}

QX_EXPORT int32_t QXSetVUI(QXControlStruct *control, const char *form, QXInternalId vuiId,
                           const char *name, const char *locale, uint32_t *vuiType,
                           QXPropList *properties, const char *helpText, const char *owner,
                           const char *changeDiary, QXStatusList *status) {
  SetVUIBody body(form, vuiId, name, {locale, vuiType, properties, helpText, owner, changeDiary});
  return RunEntry(Entry_QXSetVUI, control, status, body);
}

QX_EXPORT int32_t QXCreateVUI(QXControlStruct *control, const char *form, QXInternalId *vuiId,
                              const char *name, const char *locale, uint32_t vuiType,
                              QXPropList *properties, const char *helpText, const char *owner,
                              const char *changeDiary, QXStatusList *status) {
  // The type slot of the inputs starts null. The constructor then points it at the body's own copy
  // of vuiType.
  CreateVUIBody body(form, vuiId, name, vuiType,
                     {locale, nullptr, properties, helpText, owner, changeDiary});
  return RunEntry(Entry_QXCreateVUI, control, status, body);
}

QX_EXPORT int32_t QXDeleteVUI(QXControlStruct *control, const char *form, QXInternalId vuiId,
                              QXStatusList *status) {
  DeleteVUIBody body(form, vuiId);
  return RunEntry(Entry_QXDeleteVUI, control, status, body);
}

QX_EXPORT int32_t QXGetListVUI(QXControlStruct *control, const char *form,
                               QXTimestamp changedSince, QXInternalIdList *vuiIds,
                               QXStatusList *status) {
  GetListVUIBody body(form, changedSince, vuiIds);
  return RunEntry(Entry_QXGetListVUI, control, status, body);
}

QX_EXPORT int32_t QXGetMultipleVUIs(QXControlStruct *control, const char *form,
                                    QXInternalIdList *vuiIds, QXTimestamp changedSince,
                                    QXBooleanList *exists, QXInternalIdList *ids,
                                    QXNameList *names, QXLocaleList *locales,
                                    QXUnsignedIntList *vuiTypes, QXPropListList *properties,
                                    QXTextStringList *helpTexts, QXTimestampList *timestamps,
                                    QXAccessNameList *owners, QXAccessNameList *lastChanged,
                                    QXTextStringList *changeDiaries, QXStatusList *status) {
  GetMultipleVUIsBody body(form, vuiIds, changedSince,
                           {exists, ids, names, locales, vuiTypes, properties, helpTexts,
                            timestamps, owners, lastChanged, changeDiaries});
  return RunEntry(Entry_QXGetMultipleVUIs, control, status, body);
}

}  // extern "C"
