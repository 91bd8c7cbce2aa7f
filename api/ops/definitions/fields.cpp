// Fields of a form on the server: read one or many, change, create, delete
// one or several, list their ids, and the name list of a form (reached by
// ordinal only, without log records).
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "compat/name_lists.h"
#include "ops/definitions/definition_body.h"
#include "ops/validate.h"
#include "qx/api/fields.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_field_records.h"
#include "rpc/wire_shared_records.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

// Checks the caller's arguments for each field call, packs them into a request, and copies the
// server's reply into the caller's outputs. Each exported entry point builds a body object on its
// stack that holds the request in args_, then passes it to RunEntry with its entry tag. The body
// supplies Check, Prepare where needed, the arguments to record, HandOver of the reply and
// PrintResults. Set and create share FieldDefinitionBody, whose Fill copies the inputs into the
// request only after all of their checks have passed. Read calls pass a selector mask built from
// the output pointers, and ClearOutputs empties each given output.
constexpr int32_t kMsgNothingToChange = 54;
constexpr int32_t kMsgNoPermissions = 50;
constexpr int32_t kMsgNoOutList = 105;
constexpr int32_t kMsgBadDataType = 110;
constexpr int32_t kMsgBadDefault = 111;
constexpr int32_t kMsgBadOption = 118;
constexpr int32_t kMsgBadCreateMode = 119;
constexpr int32_t kMsgDefaultTypeMismatch = 166;
constexpr int32_t kMsgLimitTypeMismatch = 167;
constexpr int32_t kMsgNoFieldId = 178;
constexpr int32_t kMsgDefaultTooLong = 180;
constexpr int32_t kMsgBothSetOptions = 182;
constexpr int32_t kMsgMissingRecord = 233;
constexpr int32_t kMsgNoExistsList = 292;
// Upper bound on ServerCharLength of a character or display default; a 255-unit text passes and a
// 256-unit one is refused with kMsgDefaultTooLong.
constexpr uint32_t kLongestDefaultText = 255;


// Diary counts as text here, so a diary default without text also goes as a null value, but
// CheckDefault does not limit a diary's length.
bool IsText(uint32_t dataType) {
  return dataType == QX_DATA_TYPE_CHAR || dataType == QX_DATA_TYPE_DIARY ||
         dataType == QX_DATA_TYPE_DISPLAY;
}

// A text default value without its text goes as a null value.
QXValueStruct DefaultToSend(const QXValueStruct *value) {
  // Both a missing default and a text default with a null text pointer become a value-initialized
  // struct, so the request never carries a text type with no text behind it.
  if (value == nullptr) return QXValueStruct{};
  if (IsText(value->dataType) && value->value.text == nullptr) return QXValueStruct{};
  return *value;
}

// The checks of a default value that both the set and the create calls
// make: the value check (then 111) and the length of a character value.
int32_t CheckDefault(QXValueStruct *value, QXStatusList *status) {
  // A missing default passes, so set and create may leave it out.
  if (value == nullptr) return 0;
  // Any error from CheckValue is turned into a refusal with kMsgBadDefault.
  if (CheckValue(value, status) >= QX_RETURN_ERROR) return Refuse(status, kMsgBadDefault);
  // Only character and display values are length-checked; a diary default of any length passes
  // this step.
  const bool sized = value->dataType == QX_DATA_TYPE_CHAR || value->dataType == QX_DATA_TYPE_DISPLAY;
  if (sized && ServerCharLength(value->value.text) > kLongestDefaultText)
    return Refuse(status, kMsgDefaultTooLong);
  return 0;
}

// Either pointer may be null, which skips that check. Example: option 0 or 5 gives kMsgBadOption,
// and createMode 3 gives kMsgBadCreateMode, the option being tested first.
int32_t CheckScalars(const uint32_t *option, const uint32_t *createMode, QXStatusList *status) {
  if (option != nullptr && (*option < 1 || *option > 4)) return Refuse(status, kMsgBadOption);
  if (createMode != nullptr && *createMode != 1 && *createMode != 2)
    return Refuse(status, kMsgBadCreateMode);
  return 0;
}

// ---- QXGetField --------------------------------------------------------------

struct FieldOutputs {
  // Caller buffer that receives the name, written with at most sizeof(QXName) bytes.
  char *name;
  QXFieldMappingStruct *mapping;
  uint32_t *dataType;
  uint32_t *option;
  uint32_t *createMode;
  uint32_t *bitOption;
  QXValueStruct *defaultValue;
  QXPermissionList *permissions;
  QXFieldLimitStruct *limit;
  QXDisplayInstanceList *display;
  // Pointer outputs receive text handed over from the reply; ClearOutputs sets them to null first.
  char **helpText;
  QXTimestamp *timestamp;
  char *owner;
  char *lastChanged;
  char **changeDiary;
};


// Reads one field; only the outputs the caller passed non-null are asked for, through the selector
// bits set in the constructor.
class GetFieldBody : public DefinitionBody<FormObjectArgs, GetFieldResult> {
 public:
  GetFieldBody(const char *form, QXInternalId fieldId, const FieldOutputs &out)
      : form_(form), out_(out) {
    args_.form = Text(form);
    args_.objectId = fieldId;
    // The scalar outputs (dataType, option, createMode, bitOption) and the name have no bit here
    // and are copied from the reply whenever their pointer is given.
    args_.selector = MaskOf({{out.mapping, 0x1}, {out.defaultValue, 0x2},
                             {out.permissions, 0x4}, {out.limit, 0x8}, {out.display, 0x10},
                             {out.helpText, 0x20}, {out.changeDiary, 0x40}, {out.owner, 0x80},
                             {out.lastChanged, 0x100}});
  }
  // Resets only the tag or count member of each given structured output, and the text pointers to
  // null, so those outputs read as empty if no reply is handed over.
  void ClearOutputs() override {
    if (out_.mapping != nullptr) out_.mapping->fieldType = 0;
    if (out_.defaultValue != nullptr) out_.defaultValue->dataType = 0;
    if (out_.permissions != nullptr) out_.permissions->count = 0;
    if (out_.limit != nullptr) out_.limit->dataType = 0;
    if (out_.display != nullptr) {
      out_.display->commonProperties.count = 0;
      out_.display->count = 0;
    }
    if (out_.helpText != nullptr) *out_.helpText = nullptr;
    if (out_.changeDiary != nullptr) *out_.changeDiary = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // The trailer name buffers are emptied before the checks, so they are empty even when a check
    // refuses the call.
    EmptyTrailerNames(out_);
    return CheckControlAndName(control, form_, false, status);
  }
  // Only the form and the field id are recorded; the output pointers are not.
  CallArgs RecordedArgs() const override { return {form_, args_.objectId}; }
  void HandOver(QXSessionState *, void *reply) override {
    GetFieldResult *got = ReplyOf(reply);
    if (out_.name != nullptr) {
      // A field without a name is named by its id.
      if (got->name[0] == '\0')
        std::snprintf(out_.name, sizeof(QXName), "%" PRIu32, args_.objectId);
      else
        TakeName(out_.name, got->name);
    }
    // Take is given the reply member and its xdr routine; a null output pointer is passed along as
    // given.
    Take(out_.mapping, &got->mapping, xdr_QXFieldMappingStruct);
    // The four scalar outputs are copied in one loop, each only when the caller gave its pointer.
    for (auto [out, member] : {std::pair{out_.dataType, got->dataType},
                               std::pair{out_.option, got->option},
                               std::pair{out_.createMode, got->createMode},
                               std::pair{out_.bitOption, got->bitOption}})
      if (out != nullptr) *out = member;
    Take(out_.defaultValue, &got->defaultValue, xdr_QXValueStruct);
    Take(out_.permissions, &got->permissions, xdr_QXPermissionList);
    Take(out_.limit, &got->limit, xdr_QXFieldLimitStruct);
    Take(out_.display, &got->display, xdr_QXDisplayInstanceList);
    // The help text, timestamp, owner, last-changed name and change diary are copied by the shared
    // trailer routine.
    TakeTrailer(out_, got);
  }
  void PrintResults() override {
    qxapi::FieldResults r;
    r.name = out_.name;
    r.mapping = out_.mapping;
    r.dataType = out_.dataType;
    r.option = out_.option;
    r.createMode = out_.createMode;
    r.bitOption = out_.bitOption;
    r.defaultValue = out_.defaultValue;
    r.permissions = out_.permissions;
    r.limit = out_.limit;
    r.display = out_.display;
    // The trailer outputs are printed as one group built by TrailerOf.
    r.trailer = TrailerOf(out_);
    qxapi::PrintResultsQXGetField(r);
  }

 private:
  const char *form_;
  FieldOutputs out_;
};

// ---- QXSetField and QXCreateField --------------------------------------------

struct FieldInputs {
  // Every member may be null; for set a null means that part is left unchanged, since it adds no
  // bit to the change mask.
  QXFieldMappingStruct *mapping;
  uint32_t *option;
  uint32_t *createMode;
  uint32_t *bitOption;
  QXValueStruct *defaultValue;
  QXPermissionList *permissions;
  QXFieldLimitStruct *limit;
  QXDisplayInstanceList *display;
  const char *helpText;
  const char *owner;
  const char *changeDiary;
};

// Shared by set and create; the derived classes run their checks and then call Fill with the field
// id to send.
class FieldDefinitionBody : public DefinitionBody<FieldDefinitionArgs, StatusResult> {
 public:
  FieldDefinitionBody(const char *form, const char *name, const FieldInputs &in)
      : form_(form), name_(name), in_(in) {}

 protected:
  // The request's definition members; a null input goes as zero, an empty
  // text or an empty list.
  void Fill(QXInternalId fieldId) {
    // Fill runs only at the end of a successful Check, so a refused call leaves the request
    // unfilled.
    args_.form = Text(form_);
    args_.fieldId = fieldId;
    args_.name = Text(name_);
    if (in_.mapping != nullptr) args_.mapping = *in_.mapping;
    if (in_.option != nullptr) args_.option = *in_.option;
    if (in_.createMode != nullptr) args_.createMode = *in_.createMode;
    if (in_.bitOption != nullptr) args_.bitOption = *in_.bitOption;
    // The default is always passed through DefaultToSend, so a text default without text is sent
    // as a null value.
    args_.defaultValue = DefaultToSend(in_.defaultValue);
    if (in_.permissions != nullptr) args_.permissions = *in_.permissions;
    if (in_.limit != nullptr) args_.limit = *in_.limit;
    if (in_.display != nullptr) args_.display = *in_.display;
    args_.helpText = Text(in_.helpText);
    args_.owner = Text(in_.owner);
    args_.changeDiary = Text(in_.changeDiary);
  }

  const char *form_;
  const char *name_;
  FieldInputs in_;
};

// Changes an existing field; the change mask tells the server which of the inputs to apply.
class SetFieldBody : public FieldDefinitionBody {
 public:
  SetFieldBody(const char *form, QXInternalId fieldId, const char *newName, const FieldInputs &in,
               uint32_t setOptions)
      : FieldDefinitionBody(form, newName, in), fieldId_(fieldId), setOptions_(setOptions) {}
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Kept for the base class, which reads status_ after Check returns.
    status_ = status;
    int32_t result = CheckControlAndName(control, form_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    const FieldInputs &in = in_;
    // Bits 0x1 to 0x800 pair with the new name and the inputs, so the mask is zero only when no
    // change was passed.
    args_.changeMask =
        MaskOf({{name_, 0x1}, {in.option, 0x2}, {in.createMode, 0x4}, {in.defaultValue, 0x8},
                {in.permissions, 0x10}, {in.limit, 0x20}, {in.display, 0x40},
                {in.helpText, 0x80}, {in.owner, 0x100}, {in.changeDiary, 0x200},
                {in.mapping, 0x400}, {in.bitOption, 0x800}});
    // With nothing to change the call ends with the kMsgNothingToChange warning and
    // EndsAfterChecks stops it before anything is sent.
    if (args_.changeMask == 0) {
      nothingToChange_ = true;
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, kMsgNothingToChange, ""));
    }
    // The two low bits of setOptions go to bits 12 and 13 after the empty test, so options alone
    // never count as a change. Example: setOptions 2 adds 0x2000; setOptions 3 adds 0x3000 here
    // and is refused later in Prepare.
    args_.changeMask |= (setOptions_ & 0x3u) << 12;
    // Each check runs only if the one before it passed, and the first error is returned as it
    // stands.
    if ((result = CheckName(name_, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckFieldMapping(in.mapping, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckScalars(in.option, in.createMode, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckDefault(in.defaultValue, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckPermissionList(in.permissions, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckFieldLimit(in.limit, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckDisplayInstanceList(in.display, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckName(in.owner, true, status)) >= QX_RETURN_ERROR) return result;
    // The field keeps its id; the new name, which may be null, goes through Fill as the request's
    // name.
    Fill(fieldId_);
    return 0;
  }
  // Read after Check, so it is true only when the change mask came out empty.
  bool EndsAfterChecks() const override { return nothingToChange_; }
  // Both set-field options together are refused only once the connection
  // is bound, and nothing is sent.
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    return (setOptions_ & 0x3u) == 0x3u ? Refuse(status, kMsgBothSetOptions) : 0;
  }
  // Every input pointer is recorded as given, null ones included; setOptions is not recorded.
  CallArgs RecordedArgs() const override {
    const FieldInputs &in = in_;
    return {form_,         fieldId_,       name_,        in.mapping,    in.option,
            in.createMode, in.bitOption,   in.defaultValue, in.permissions, in.limit,
            in.display,    in.helpText,    in.owner,     in.changeDiary};
  }

 private:
  QXInternalId fieldId_;
  uint32_t setOptions_;
  bool nothingToChange_ = false;
};

// Creates a field; option, createMode and bitOption come by value and are always sent.
class CreateFieldBody : public FieldDefinitionBody {
 public:
  CreateFieldBody(const char *form, QXInternalId *fieldId, QXBoolean reservedId, const char *name,
                  uint32_t dataType, uint32_t option, uint32_t createMode, uint32_t bitOption,
                  const FieldInputs &in)
      : FieldDefinitionBody(form, name, in), fieldId_(fieldId), dataType_(dataType),
        option_(option), createMode_(createMode), bitOption_(bitOption) {
    // Stored straight into the request; it is not checked and goes to the server with the
    // requested id.
    args_.reservedId = reservedId;
    // Points the shared inputs at this object's own copies, so CheckScalars always checks option
    // and createMode and Fill always sends all three; these pointers stay valid only as long as
    // this body lives.
    in_.option = &option_;
    in_.createMode = &createMode_;
    in_.bitOption = &bitOption_;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, form_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    // The id is both read for the request and written with the server's answer, so a null pointer
    // is refused right after the control and form checks.
    if (fieldId_ == nullptr) return Refuse(status, kMsgNoFieldId);
    const FieldInputs &in = in_;
    if ((result = CheckName(name_, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckFieldMapping(in.mapping, true, status)) >= QX_RETURN_ERROR) return result;
    // Field types outside the range from integer to display are refused. Example: a dataType one
    // below QX_DATA_TYPE_INTEGER gives kMsgBadDataType before the default is looked at.
    if (dataType_ < QX_DATA_TYPE_INTEGER || dataType_ > QX_DATA_TYPE_DISPLAY)
      return Refuse(status, kMsgBadDataType);
    if ((result = CheckScalars(in.option, in.createMode, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckDefaultOfType(in.defaultValue, status)) >= QX_RETURN_ERROR) return result;
    // A non-control field without permissions only gets a kMsgNoPermissions warning and the call
    // goes on; with permissions, or for a control field, the list is checked and an error stops
    // the call.
    if (dataType_ != QX_DATA_TYPE_CONTROL &&
        (in.permissions == nullptr || in.permissions->count == 0)) {
      AppendStatus(status, QX_MSG_WARNING, kMsgNoPermissions, "");
    } else if ((result = CheckPermissionList(in.permissions, true, status)) >= QX_RETURN_ERROR) {
      return result;
    }
    if ((result = CheckFieldLimit(in.limit, status)) >= QX_RETURN_ERROR) return result;
    // A limit must either have no type (0) or the type of the new field. Example: an integer field
    // with a character limit gives kMsgLimitTypeMismatch.
    if (in.limit != nullptr && in.limit->dataType != 0 && in.limit->dataType != dataType_)
      return Refuse(status, kMsgLimitTypeMismatch);
    if ((result = CheckDisplayInstanceList(in.display, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckName(in.owner, true, status)) >= QX_RETURN_ERROR) return result;
    // The requested id is sent; HandOver then overwrites it with the id in the reply.
    Fill(*fieldId_);
    args_.dataType = dataType_;
    return 0;
  }
  CallArgs RecordedArgs() const override {
    const FieldInputs &in = in_;
    // reservedId is read back from the request, where the constructor stored it.
    return {form_,      fieldId_,     static_cast<uint32_t>(args_.reservedId), name_,
            in.mapping, dataType_,    option_,      createMode_,
            bitOption_, in.defaultValue, in.permissions, in.limit,
            in.display, in.helpText,  in.owner,     in.changeDiary};
  }
  // Create replies carry an id as well as a status, so the status is found inside CreatedIdResult
  // rather than in the body's declared result.
  QXStatusList *ReplyStatus(void *reply) override {
    return &static_cast<CreatedIdResult *>(reply)->status;
  }
  // The id the server gave, whatever id was asked for.
  void HandOver(QXSessionState *, void *reply) override {
    *fieldId_ = static_cast<CreatedIdResult *>(reply)->id;
  }

 private:
  // Adds type rules to CheckDefault based on the new field's data type.
  int32_t CheckDefaultOfType(QXValueStruct *value, QXStatusList *status) {
    if (value == nullptr) return 0;
    switch (dataType_) {
      // Attachment, table, column and view fields take no default value: any default with a
      // non-zero type is refused with kMsgBadDefault.
      case QX_DATA_TYPE_ATTACH: case QX_DATA_TYPE_TABLE: case QX_DATA_TYPE_COLUMN:
      case QX_DATA_TYPE_VIEW:
        return value->dataType != 0 ? Refuse(status, kMsgBadDefault) : 0;
      default: break;
    }
    // Any non-zero result from the shared check ends this one, as CheckDefault returns only zero
    // or its refusal.
    int32_t result = CheckDefault(value, status);
    if (result != 0) return result;
    // A keyword default is accepted for any field type, as is one with type 0. Example: a
    // character default on an integer field gives kMsgDefaultTypeMismatch.
    if (value->dataType != 0 && value->dataType != QX_DATA_TYPE_KEYWORD &&
        value->dataType != dataType_)
      return Refuse(status, kMsgDefaultTypeMismatch);
    return 0;
  }

  QXInternalId *fieldId_;
  uint32_t dataType_, option_, createMode_, bitOption_;
};

// ---- QXDeleteField and QXDeleteMultipleFields ------------------------------

class DeleteFieldBody : public DefinitionBody<FormObjectArgs, StatusResult> {
 public:
  // The delete option travels in the request's selector member, in the place a read call would put
  // its mask.
  DeleteFieldBody(const char *form, QXInternalId fieldId, uint32_t option) : form_(form) {
    args_.form = Text(form);
    args_.objectId = fieldId;
    args_.selector = option;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckControlAndName(control, form_, false, status);
  }
  // The option is recorded from the selector where the constructor put it.
  CallArgs RecordedArgs() const override { return {form_, args_.objectId, args_.selector}; }

 private:
  const char *form_;
};

// Deletes several fields of one form in a single request carrying the id list and the option.
class DeleteMultipleFieldsBody : public DefinitionBody<FormIdListArgs, StatusResult> {
 public:
  DeleteMultipleFieldsBody(const char *form, QXInternalIdList *ids, uint32_t option)
      : form_(form), ids_(ids) {
    args_.form = Text(form);
    // The caller's list struct is copied into the request; a null list leaves the request's list
    // empty until Check refuses the call.
    if (ids != nullptr) args_.ids = *ids;
    args_.selector = option;
  }
  // The id list is required: a missing one is refused before anything is
  // recorded or sent.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, form_, false, status);
    if (result == 0 && ids_ == nullptr) result = Refuse(status, kMsgMissingRecord);
    return result;
  }
  CallArgs RecordedArgs() const override { return {form_, ids_, args_.selector}; }

 private:
  const char *form_;
  QXInternalIdList *ids_;
};

// ---- QXGetListField and QXGetNameListForSchema -------------------------------

// Where each list request keeps the form name.
char *&FormOf(GetListFieldArgs &args) { return args.form; }
// The name list request keeps the form in its name member, so FieldListBody writes the form
// through this overload.
char *&FormOf(NameArgs &args) { return args.name; }

// Member names the list inside the reply, so one body serves both list calls: the caller's list
// pointer receives that member in HandOver.
template <typename Args, typename Result, typename List, List Result::*Member>
class FieldListBody : public DefinitionBody<Args, Result> {
 public:
  FieldListBody(const char *form, List *list) : form_(form), list_(list) {
    FormOf(this->args_) = Text(form);
  }
  void ClearOutputs() override {
    // A null list has nothing to clear; Check refuses it afterwards.
    if (list_ != nullptr) list_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, form_, false, status);
    // A null list is refused with kMsgNoOutList, which lets HandOver write through list_ without a
    // test.
    if (result == 0 && list_ == nullptr) result = Refuse(status, kMsgNoOutList);
    return result;
  }
  void HandOver(QXSessionState *, void *reply) override {
    *list_ = this->ReplyOf(reply)->*Member;
    this->ReplyOf(reply)->*Member = List{};
  }

 protected:
  const char *form_;
  List *list_;
};

class GetListFieldBody : public FieldListBody<GetListFieldArgs, InternalIdListResult,
                                              QXInternalIdList, &InternalIdListResult::ids> {
 public:
  // fieldType and changedSince are sent as given; this body does not check them.
  GetListFieldBody(const char *form, uint32_t fieldType, QXTimestamp changedSince,
                   QXInternalIdList *ids)
      : FieldListBody(form, ids) {
    args_.fieldType = fieldType;
    args_.changedSince = changedSince;
  }
  // The output list is not recorded, only the form and the two filters.
  CallArgs RecordedArgs() const override { return {form_, args_.fieldType, args_.changedSince}; }
  void PrintResults() override { qxapi::PrintResultsQXGetListField(list_); }
};

using NameListForSchemaBody =
    FieldListBody<NameArgs, NameListResult, QXNameList, &NameListResult::names>;

// ---- QXGetMultipleFields ------------------------------------------------------

struct MultipleFieldOutputs {
  // Required: the entry point refuses the call when this is null and a status list is given.
  QXBooleanList *exists;
  QXInternalIdList *ids;
  QXNameList *names;
  QXFieldMappingList *mappings;
  QXUnsignedIntList *dataTypes;
  QXUnsignedIntList *options;
  QXUnsignedIntList *createModes;
  QXUnsignedIntList *bitOptions;
  QXValueList *defaultValues;
  QXPermissionListList *permissions;
  QXFieldLimitList *limits;
  QXDisplayInstanceListList *display;
  QXTextStringList *helpTexts;
  QXTimestampList *timestamps;
  QXAccessNameList *owners;
  QXAccessNameList *lastChanged;
  QXTextStringList *changeDiaries;
};

// Reads several fields of one form; it passes the requested id list and a selector of the wanted
// outputs.
class GetMultipleFieldsBody : public DefinitionBody<FormIdListArgs, GetMultipleFieldsResult> {
 public:
  GetMultipleFieldsBody(const char *form, QXInternalIdList *ids, const MultipleFieldOutputs &out)
      : form_(form), ids_(ids), out_(out) {
    args_.form = Text(form);
    if (ids != nullptr) args_.ids = *ids;
    // The exists list has no selector bit, and bitOptions takes the highest bit, 0x8000.
    args_.selector = MaskOf({{out.ids, 0x1}, {out.names, 0x2}, {out.mappings, 0x4},
                             {out.dataTypes, 0x8}, {out.options, 0x10}, {out.createModes, 0x20},
                             {out.defaultValues, 0x40}, {out.permissions, 0x80},
                             {out.limits, 0x100}, {out.display, 0x200}, {out.helpTexts, 0x400},
                             {out.timestamps, 0x800}, {out.owners, 0x1000},
                             {out.lastChanged, 0x2000}, {out.changeDiaries, 0x4000},
                             {out.bitOptions, 0x8000}});
  }
  void ClearOutputs() override {
    const MultipleFieldOutputs &o = out_;
    // Builds the count member of each given list, or null for a missing one, and zeroes those that
    // are present.
    for (uint32_t *count :
         {o.exists ? &o.exists->count : nullptr, o.ids ? &o.ids->count : nullptr,
          o.names ? &o.names->count : nullptr, o.mappings ? &o.mappings->count : nullptr,
          o.dataTypes ? &o.dataTypes->count : nullptr, o.options ? &o.options->count : nullptr,
          o.createModes ? &o.createModes->count : nullptr,
          o.bitOptions ? &o.bitOptions->count : nullptr,
          o.defaultValues ? &o.defaultValues->count : nullptr,
          o.permissions ? &o.permissions->count : nullptr, o.limits ? &o.limits->count : nullptr,
          o.display ? &o.display->count : nullptr, o.helpTexts ? &o.helpTexts->count : nullptr,
          o.timestamps ? &o.timestamps->count : nullptr, o.owners ? &o.owners->count : nullptr,
          o.lastChanged ? &o.lastChanged->count : nullptr,
          o.changeDiaries ? &o.changeDiaries->count : nullptr})
      if (count != nullptr) *count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Kept so TakeTrailerLists can report into the caller's status list during HandOver.
    status_ = status;
    return CheckControlAndName(control, form_, false, status);
  }
  CallArgs RecordedArgs() const override { return {form_, ids_}; }
  void HandOver(QXSessionState *, void *reply) override {
    GetMultipleFieldsResult *got = ReplyOf(reply);
    const MultipleFieldOutputs &o = out_;
    Take(o.exists, &got->exists, xdr_QXBooleanList);
    Take(o.ids, &got->ids, xdr_QXInternalIdList);
    Take(o.names, &got->names, xdr_QXNameList);
    Take(o.mappings, &got->mappings, xdr_QXFieldMappingList);
    Take(o.dataTypes, &got->dataTypes, xdr_QXUnsignedIntList);
    Take(o.options, &got->options, xdr_QXUnsignedIntList);
    Take(o.createModes, &got->createModes, xdr_QXUnsignedIntList);
    Take(o.bitOptions, &got->bitOptions, xdr_QXUnsignedIntList);
    Take(o.defaultValues, &got->defaultValues, xdr_QXValueList);
    Take(o.permissions, &got->permissions, xdr_QXPermissionListList);
    Take(o.limits, &got->limits, xdr_QXFieldLimitList);
    Take(o.display, &got->display, xdr_QXDisplayInstanceListList);
    // Help texts, timestamps, owners, last-changed names and change diaries are copied by the
    // shared routine, which also fills views_ for PrintResults.
    TakeTrailerLists(o, got, &views_, status_);
  }
  void PrintResults() override {
    const MultipleFieldOutputs &o = out_;
    qxapi::MultipleFieldResults r;
    r.exists = o.exists;
    // The ids returned by the server are printed when any came back; otherwise the requested id
    // list is printed.
    r.ids = o.ids != nullptr && o.ids->count > 0 ? o.ids : ids_;
    r.names = o.names;
    r.mapping = o.mappings;
    r.dataType = o.dataTypes;
    r.option = o.options;
    r.createMode = o.createModes;
    r.bitOption = o.bitOptions;
    r.defaultValue = o.defaultValues;
    r.permissions = o.permissions;
    r.limit = o.limits;
    r.display = o.display;
    r.trailer = TrailerListsOf(o, views_);
    qxapi::PrintResultsQXGetMultipleFields(r);
  }

 private:

  const char *form_;
  QXInternalIdList *ids_;
  MultipleFieldOutputs out_;
  // Filled by TakeTrailerLists and read only by PrintResults, so it must be written before
  // printing.
  TrailerViews views_;
};

}  // namespace

extern "C" {

// Reads one field; each output pointer may be null and is then neither asked for nor written.
QX_EXPORT int32_t QXGetField(QXControlStruct *control, const char *form, QXInternalId fieldId,
                             char *name, QXFieldMappingStruct *mapping, uint32_t *dataType,
                             uint32_t *option, uint32_t *createMode, uint32_t *bitOption,
                             QXValueStruct *defaultValue, QXPermissionList *permissions,
                             QXFieldLimitStruct *limit, QXDisplayInstanceList *display,
                             char **helpText, QXTimestamp *timestamp, char *owner,
                             char *lastChanged, char **changeDiary, QXStatusList *status) {
  // The outputs are gathered in the member order of FieldOutputs, so the braced list must keep
  // that order.
  GetFieldBody body(form, fieldId,
                    {name, mapping, dataType, option, createMode, bitOption, defaultValue,
                     permissions, limit, display, helpText, timestamp, owner, lastChanged,
                     changeDiary});
  return RunEntry(Entry_QXGetField, control, status, body);
}

QX_EXPORT int32_t QXSetField(QXControlStruct *control, const char *form, QXInternalId fieldId,
                             const char *newName, QXFieldMappingStruct *mapping,
                             uint32_t *option, uint32_t *createMode, uint32_t *bitOption,
                             QXValueStruct *defaultValue, QXPermissionList *permissions,
                             QXFieldLimitStruct *limit, QXDisplayInstanceList *display,
                             const char *helpText, const char *owner, const char *changeDiary,
                             uint32_t setOptions, QXStatusList *status) {
  // Inputs are grouped in FieldInputs order; a null input leaves that part of the field unchanged.
  SetFieldBody body(form, fieldId, newName,
                    {mapping, option, createMode, bitOption, defaultValue, permissions, limit,
                     display, helpText, owner, changeDiary},
                    setOptions);
  return RunEntry(Entry_QXSetField, control, status, body);
}

QX_EXPORT int32_t QXCreateField(QXControlStruct *control, const char *form, QXInternalId *fieldId,
                                QXBoolean reservedId, const char *name,
                                QXFieldMappingStruct *mapping, uint32_t dataType, uint32_t option,
                                uint32_t createMode, uint32_t bitOption,
                                QXValueStruct *defaultValue, QXPermissionList *permissions,
                                QXFieldLimitStruct *limit, QXDisplayInstanceList *display,
                                const char *helpText, const char *owner, const char *changeDiary,
                                QXStatusList *status) {
  // The three null inputs are replaced by the constructor with pointers to its by-value copies of
  // option, createMode and bitOption.
  CreateFieldBody body(form, fieldId, reservedId, name, dataType, option, createMode, bitOption,
                       {mapping, nullptr, nullptr, nullptr, defaultValue, permissions, limit,
                        display, helpText, owner, changeDiary});
  return RunEntry(Entry_QXCreateField, control, status, body);
}

QX_EXPORT int32_t QXDeleteField(QXControlStruct *control, const char *form, QXInternalId fieldId,
                                uint32_t option, QXStatusList *status) {
  // The body lives on this stack, so RunEntry's whole run, reply handover included, happens within
  // this call.
  DeleteFieldBody body(form, fieldId, option);
  return RunEntry(Entry_QXDeleteField, control, status, body);
}

QX_EXPORT int32_t QXDeleteMultipleFields(QXControlStruct *control, const char *form,
                                         QXInternalIdList *fieldIds, uint32_t option,
                                         QXStatusList *status) {
  // A null fieldIds list reaches Check, which refuses it with kMsgMissingRecord.
  DeleteMultipleFieldsBody body(form, fieldIds, option);
  return RunEntry(Entry_QXDeleteMultipleFields, control, status, body);
}

QX_EXPORT int32_t QXGetListField(QXControlStruct *control, const char *form, uint32_t fieldType,
                                 QXTimestamp changedSince, QXInternalIdList *fieldIds,
                                 QXStatusList *status) {
  // A null fieldIds is refused in Check with kMsgNoOutList.
  GetListFieldBody body(form, fieldType, changedSince, fieldIds);
  return RunEntry(Entry_QXGetListField, control, status, body);
}

QX_EXPORT int32_t QXGetNameListForSchema(QXControlStruct *control, const char *form,
                                         QXNameList *names, QXStatusList *status) {
  // Uses the same list body as QXGetListField, with the name list as the output.
  NameListForSchemaBody body(form, names);
  return RunEntry(Entry_QXGetNameListForSchema, control, status, body);
}

QX_EXPORT int32_t QXGetMultipleFields(
    QXControlStruct *control, const char *form, QXInternalIdList *fieldIds, QXBooleanList *exists,
    QXInternalIdList *ids, QXNameList *names, QXFieldMappingList *mappings,
    QXUnsignedIntList *dataTypes, QXUnsignedIntList *options, QXUnsignedIntList *createModes,
    QXUnsignedIntList *bitOptions, QXValueList *defaultValues, QXPermissionListList *permissions,
    QXFieldLimitList *limits, QXDisplayInstanceListList *display, QXTextStringList *helpTexts,
    QXTimestampList *timestamps, QXAccessNameList *owners, QXAccessNameList *lastChanged,
    QXTextStringList *changeDiaries, QXStatusList *status) {
  // The outputs are grouped in MultipleFieldOutputs order, exists first.
  GetMultipleFieldsBody body(form, fieldIds,
                             {exists, ids, names, mappings, dataTypes, options, createModes,
                              bitOptions, defaultValues, permissions, limits, display, helpTexts,
                              timestamps, owners, lastChanged, changeDiaries});
  // The exists list is required, and refused before the session is looked
  // up (a missing status list still gives 4).
  if (status != nullptr && exists == nullptr) {
    // The given outputs are emptied and the status list is reset before the refusal is added, so
    // the status holds only kMsgNoExistsList.
    body.ClearOutputs();
    FreeQXStatusList(status, 0);
    return Refuse(status, kMsgNoExistsList);
  }
  // With no status list a null exists list also reaches RunEntry, which runs the body's Check.
  return RunEntry(Entry_QXGetMultipleFields, control, status, body);
}

}  // extern "C"
