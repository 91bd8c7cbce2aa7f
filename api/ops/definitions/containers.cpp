// Containers on the server: read one or several, change, create and delete
// one, and list the containers of some types; the entry points of
// applications.
#include <cstring>

#include "ops/definitions/definition_body.h"
#include "ops/validate.h"
#include "qx/api/containers.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_container_records.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_shared_records.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

// Message numbers this file appends to the status list: 54 is the warning when a set has nothing
// to change, 105 is the error for a missing required output list, and 103 is the error for a
// display tag too long for its field.
constexpr int32_t kMsgNothingToChange = 54;
constexpr int32_t kMsgNoOutList = 105;
constexpr int32_t kMsgTooLong = 103;

// A list whose count is given must carry its items (165).
template <typename List>
int32_t CheckListItems(const List *list, QXStatusList *status) {
  // A null list passes with 0. Only a list the caller actually gave is checked for items behind
  // its count.
  return list != nullptr ? CheckItemsPresent(list->count, list->items, status) : 0;
}

// A list of types checked and put into the request only when it has items
// (else the request keeps its empty list).
template <typename List>
int32_t SendTypes(List *given, List *sent, QXStatusList *status) {
  // A null list or a count of 0 returns 0 without any check, so the request list stays zeroed.
  if (given == nullptr || given->count == 0) return 0;
  int32_t result = CheckListItems(given, status);
  // The header is copied only when the check stayed below the error level, so a list that only
  // drew a warning is still sent.
  if (result < QX_RETURN_ERROR) *sent = *given;
  return result;
}

// ---- QXGetContainer ----------------------------------------------------------

struct ContainerOutputs {
  // Each member is an optional out-parameter. A null member clears its bit in the wanted mask, and
  // HandOver then frees that part of the reply instead of handing it over.
  QXPermissionList *permissions;
  QXInternalIdList *subAdminGroups;
  QXContainerOwnerObjList *owners;
  char **label;
  char **description;
  uint32_t *type;
  QXReferenceList *references;
  char **helpText;
  // This is a caller buffer, not a pointer to be filled. TakeName copies a whole QXName into it,
  // so it must hold at least sizeof(QXName) bytes.
  char *owner;
  QXTimestamp *timestamp;
  char *lastChanged;
  char **changeDiary;
  QXPropList *properties;
};

// Reads one container by name. The constructor builds the request and the wanted mask from which
// outputs are non-null. Check validates the control record, the name and the reference types.
// HandOver moves the wanted reply members to the caller's outputs and frees the rest.
class GetContainerBody : public DefinitionBody<GetContainerArgs, GetContainerResult> {
 public:
  GetContainerBody(const char *name, QXReferenceTypeList *referenceTypes,
                   const ContainerOutputs &out)
      : name_(name), referenceTypes_(referenceTypes), out_(out) {
    args_.name = Text(name);
    // Only the list header is copied into the request; the items stay the caller's.
    if (referenceTypes != nullptr) args_.referenceTypes = *referenceTypes;
    // For example, a call that gives only label and type gets 0x8 | 0x20 = 0x28. The timestamp
    // output has no bit of its own; TakeTrailer fills it whenever it is given.
    args_.wanted = MaskOf({{out.permissions, 0x1}, {out.subAdminGroups, 0x2}, {out.owners, 0x4},
                           {out.label, 0x8}, {out.description, 0x10}, {out.type, 0x20},
                           {out.references, 0x40}, {out.helpText, 0x80},
                           {out.changeDiary, 0x100}, {out.properties, 0x200},
                           {out.owner, 0x400}, {out.lastChanged, 0x800}});
  }
  // Resets the given lists, the type and the text pointers. The owner and lastChanged buffers are
  // emptied in Check by EmptyTrailerNames, and the timestamp is left as it is.
  void ClearOutputs() override {
    const ContainerOutputs &o = out_;
    ZeroCounts(o.permissions, o.subAdminGroups, o.owners, o.references, o.properties);
    if (o.type != nullptr) *o.type = 0;
    for (char **text : {o.label, o.description, o.helpText, o.changeDiary})
      if (text != nullptr) *text = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // This runs before any check can fail, so even a refused call leaves the two name buffers
    // empty.
    EmptyTrailerNames(out_);
    int32_t result = CheckControlAndName(control, name_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    // A null reference type list yields 0, so the result is then that of the control and name
    // check only if that check returned below error.
    return CheckListItems(referenceTypes_, status);
  }
  CallArgs RecordedArgs() const override { return {name_, referenceTypes_}; }
  // Every reply member is either moved to its output or freed with its codec. Take zeroes what it
  // moved, so the reply no longer refers to memory the caller now owns.
  void HandOver(QXSessionState *, void *reply) override {
    GetContainerResult *got = ReplyOf(reply);
    const ContainerOutputs &o = out_;
    Take(o.permissions, &got->permissions, xdr_QXPermissionList);
    Take(o.subAdminGroups, &got->subAdminGroups, xdr_QXInternalIdList);
    Take(o.owners, &got->owners, xdr_QXContainerOwnerObjList);
    TakeText(o.label, &got->label);
    TakeText(o.description, &got->description);
    // A plain value, so it is copied and there is nothing to free when it is not wanted.
    if (o.type != nullptr) *o.type = got->type;
    Take(o.references, &got->references, xdr_QXReferenceList);
    // Covers help text, timestamp, owner, last changer and change diary through the same-named
    // members of ContainerOutputs.
    TakeTrailer(o, got);
    Take(o.properties, &got->properties, xdr_QXPropList);
  }
  // The result log gets a view that points at the caller's outputs, so it shows what HandOver left
  // there.
  void PrintResults() override {
    const ContainerOutputs &o = out_;
    qxapi::ContainerResults r;
    r.permissions = o.permissions;
    r.subAdminGroups = o.subAdminGroups;
    r.owners = o.owners;
    r.label = o.label;
    r.description = o.description;
    r.type = o.type;
    r.references = o.references;
    r.trailer = TrailerOf(o);
    r.properties = o.properties;
    qxapi::PrintResultsQXGetContainer(r);
  }

 private:
  // The caller's pointer is kept, possibly null, for the checks and the recorded arguments. The
  // request itself holds Text(name), which turns a null name into the empty text.
  const char *name_;
  QXReferenceTypeList *referenceTypes_;
  ContainerOutputs out_;
};

// ---- QXSetContainer and QXCreateContainer ------------------------------------

struct ContainerInputs {
  // Inputs shared by set and create. Pointer members let set tell an absent value from a zero one,
  // because a non-null pointer sets its change bit.
  QXPermissionList *permissions;
  QXInternalIdList *subAdminGroups;
  QXContainerOwnerObjList *owners;
  const char *label;
  const char *description;
  uint32_t *type;
  QXReferenceList *references;
  // A plain value that is always sent. It has no bit in the change mask, so on its own it never
  // makes a set change anything.
  QXBoolean removeFlag;
  const char *helpText;
  const char *owner;
  const char *changeDiary;
  QXPropList *properties;
};

// Base class for set and create. It keeps the name and inputs; each subclass's Check runs its own
// name checks, then CheckDefinition, then Fill.
class ContainerDefinitionBody : public DefinitionBody<ContainerDefinitionArgs, StatusResult> {
 public:
  ContainerDefinitionBody(const char *name, const ContainerInputs &in) : name_(name), in_(in) {}

 protected:
  // The checks both calls make after the name: permissions (empty
  // allowed), owner objects, references, owner, then the property list as
  // `checkProperties` says. The sub-administrator list is not checked.
  int32_t CheckDefinition(bool checkProperties, QXStatusList *status) {
    int32_t result;
    // Each step stops only at the error level. A lower result, such as a warning, is overwritten
    // by the next step and the method still ends with 0; the warning stays only in the status
    // list.
    if ((result = CheckPermissionList(in_.permissions, true, status)) >= QX_RETURN_ERROR)
      return result;
    if ((result = CheckContainerOwnerObjList(in_.owners, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckReferenceList(in_.references, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckName(in_.owner, true, status)) >= QX_RETURN_ERROR) return result;
    // When checkProperties is false, the property list is not looked at at all.
    if (checkProperties && (result = CheckPropList(in_.properties, true, status)) >= QX_RETURN_ERROR)
      return result;
    return 0;
  }
  void Fill() {
    auto &a = args_;
    // Every text input goes through Text, so a null label, description, help text, owner or diary
    // is sent as the empty text.
    a.name = Text(name_);
    if (in_.permissions != nullptr) a.permissions = *in_.permissions;
    if (in_.subAdminGroups != nullptr) a.subAdminGroups = *in_.subAdminGroups;
    if (in_.owners != nullptr) a.owners = *in_.owners;
    a.label = Text(in_.label);
    a.description = Text(in_.description);
    // A null type is sent as 0. For a set, the missing 0x10 change bit is what tells the server to
    // ignore it.
    a.type = in_.type != nullptr ? *in_.type : 0;
    if (in_.references != nullptr) a.references = *in_.references;
    a.removeFlag = in_.removeFlag;
    a.helpText = Text(in_.helpText);
    a.owner = Text(in_.owner);
    a.changeDiary = Text(in_.changeDiary);
    if (in_.properties != nullptr) a.properties = *in_.properties;
  }

  const char *name_;
  ContainerInputs in_;
};

// Changes an existing container. Only the inputs that are given, plus a real rename, become change
// bits. A call with none of them ends after the checks with warning 54.
class SetContainerBody : public ContainerDefinitionBody {
 public:
  SetContainerBody(const char *name, const char *newName, const ContainerInputs &in)
      : ContainerDefinitionBody(name, in), newName_(newName) {}
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Validates the control record, the old name and the new name together, before the rename rule
    // below is applied.
    int32_t result = CheckControlAndRename(control, name_, newName_, status);
    if (result >= QX_RETURN_ERROR) return result;
    // A rename only when the new name is given, not empty and differs byte-wise.
    bool renames = newName_ != nullptr && newName_[0] != '\0' && std::strcmp(newName_, name_) != 0;
    const ContainerInputs &in = in_;
    // For example, name "A" with newName "A", a label and properties gives 0x40 | 0x800 = 0x840.
    // The equal new name drops out, so bit 0x1 stays clear.
    args_.changeMask = MaskOf({{renames ? newName_ : nullptr, 0x1}, {in.permissions, 0x2},
                               {in.subAdminGroups, 0x4}, {in.owners, 0x8}, {in.type, 0x10},
                               {in.references, 0x20}, {in.label, 0x40},
                               {in.description, 0x80}, {in.helpText, 0x100}, {in.owner, 0x200},
                               {in.changeDiary, 0x400}, {in.properties, 0x800}});
    // A zero mask, for example newName equal to name with every other input null, is answered with
    // warning 54 and no request is filled.
    if (args_.changeMask == 0) {
      nothingToChange_ = true;
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, kMsgNothingToChange, ""));
    }
    // CheckDefinition returns only 0 or an error-level result, so this stops on errors alone. Fill
    // runs only after every check has passed.
    result = CheckDefinition(true, status);
    if (result != 0) return result;
    Fill();
    // When there is no rename, the empty text is sent; that includes a null, empty or unchanged
    // new name.
    args_.newName = Text(renames ? newName_ : nullptr);
    return 0;
  }
  // This is true only after Check found the zero change mask. It tells the engine that this call
  // has nothing to send.
  bool EndsAfterChecks() const override { return nothingToChange_; }
  CallArgs RecordedArgs() const override {
    const ContainerInputs &in = in_;
    // The recorder gets the arguments in API order, with removeFlag widened to uint32_t.
    return {name_,       newName_,      in.permissions, in.subAdminGroups,
            in.owners,   in.label,      in.description, in.type,
            in.references, static_cast<uint32_t>(in.removeFlag), in.helpText, in.owner,
            in.changeDiary, in.properties};
  }

 private:
  const char *newName_;
  bool nothingToChange_ = false;
};

// Creates a container. The type is a by-value argument, so it is stored in the body and reached
// through in_.type like the set's optional type.
class CreateContainerBody : public ContainerDefinitionBody {
 public:
  CreateContainerBody(const char *name, uint32_t type, const ContainerInputs &in)
      : ContainerDefinitionBody(name, in), type_(type) {
    // in_.type points into this object. The pointer is valid only while the body stays where it
    // was built, so the body must not be copied.
    in_.type = &type_;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, name_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    // For example, a property list with count 0 counts as absent: it is neither checked nor sent.
    bool hasProperties = in_.properties != nullptr && in_.properties->count > 0;
    result = CheckDefinition(hasProperties, status);
    if (result != 0) return result;
    Fill();
    // Fill copied any given header, including one with count 0. This replaces it with a zeroed
    // record, so the request carries a list only when it has items.
    if (!hasProperties) args_.properties = QXPropList{};
    args_.changeMask = 0;  // the word the set request's change mask travels in
    return 0;
  }
  CallArgs RecordedArgs() const override {
    const ContainerInputs &in = in_;
    return {name_,     in.permissions, in.subAdminGroups, in.owners, in.label, in.description,
            type_,     in.references,  static_cast<uint32_t>(in.removeFlag), in.helpText,
            in.owner,  in.changeDiary, in.properties};
  }

 private:
  uint32_t type_;
};

// ---- QXDeleteContainer and QXGetListContainer --------------------------------

class GetListContainerBody
    : public DefinitionBody<GetListContainerArgs, GetListContainerResult> {
 public:
  GetListContainerBody(QXTimestamp changedSince, QXContainerTypeList *types, uint32_t attributes,
                       QXContainerOwnerObjList *owners, QXPropList *properties,
                       QXContainerInfoList *out)
      : types_(types), owners_(owners), out_(out) {
    args_.changedSince = changedSince;
    if (types != nullptr) args_.types = *types;
    args_.attributes = attributes;
    if (owners != nullptr) args_.owners = *owners;
    // The type, owner and property filters are copied into the request here; Check validates only
    // the type and owner lists.
    if (properties != nullptr) args_.properties = *properties;
  }
  void ClearOutputs() override {
    // Only the count is reset; the items pointer is left as it is.
    if (out_ != nullptr) out_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    if ((result = CheckListItems(types_, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckContainerOwnerObjList(owners_, status)) >= QX_RETURN_ERROR) return result;
    // The output list is checked last, so a bad control record, type list or owner list is
    // reported before a missing output. When the output is present, the owner check's result,
    // which may be a warning, is returned.
    return out_ == nullptr ? Refuse(status, kMsgNoOutList) : result;
  }
  CallArgs RecordedArgs() const override {
    return {args_.changedSince, types_, args_.attributes, owners_};
  }
  void HandOver(QXSessionState *, void *reply) override {
    // The whole container list is moved to the caller, or freed when there is no output; the null
    // case is already refused in Check.
    Take(out_, &ReplyOf(reply)->containers, xdr_QXContainerInfoList);
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListContainer(out_); }

 private:
  QXContainerTypeList *types_;
  QXContainerOwnerObjList *owners_;
  QXContainerInfoList *out_;
};

// ---- QXGetMultipleContainers -------------------------------------------------

struct MultipleContainerOutputs {
  // Parallel output lists, one entry per container, each optional and tied to its own bit in the
  // wanted mask.
  QXBooleanList *exists;
  QXNameList *names;
  QXPermissionListList *permissions;
  QXInternalIdListList *subAdminGroups;
  QXContainerOwnerObjListList *owners;
  QXTextStringList *labels;
  QXTextStringList *descriptions;
  QXUnsignedIntList *types;
  QXReferenceListList *references;
  QXTextStringList *helpTexts;
  QXAccessNameList *ownerNames;
  QXTimestampList *timestamps;
  QXAccessNameList *lastChanged;
  QXTextStringList *changeDiaries;
  QXPropListList *properties;
};

// The trailer lists under the names the shared hand-over expects (this
// call's owners list has its own name beside the owner objects).
struct ContainerTrailerLists {
  // Built once in the constructor from the outputs. HandOver and PrintResults both read it through
  // TakeTrailerLists and TrailerListsOf.
  QXTextStringList *helpTexts;
  QXTimestampList *timestamps;
  QXAccessNameList *owners;
  QXAccessNameList *lastChanged;
  QXTextStringList *changeDiaries;
};
// Its members are references bound to the reply's own lists, so TakeTrailerLists moves and zeroes
// them in place. A new one is built for each reply in HandOver.
struct ContainerTrailerReply {
  QXCountedTextList &helpTexts;
  QXTimestampList &timestamps;
  QXNameList &owners;
  QXNameList &lastChanged;
  QXCountedTextList &changeDiaries;
};

// Reads several containers at once, selected by names, types, owners and a change time. Only the
// input lists that have items are validated and sent. The reply's parallel lists are handed over
// or freed, and the text and access name lists are converted on the way.
class GetMultipleContainersBody
    : public DefinitionBody<GetMultipleContainersArgs, GetMultipleContainersResult> {
 public:
  GetMultipleContainersBody(QXTimestamp changedSince, QXNameList *names,
                            QXContainerTypeList *types, uint32_t attributes,
                            QXContainerOwnerObjList *owners, QXReferenceTypeList *referenceTypes,
                            const MultipleContainerOutputs &out)
      : names_(names), types_(types), owners_(owners), referenceTypes_(referenceTypes),
        out_(out),
        trailer_{out.helpTexts, out.timestamps, out.ownerNames, out.lastChanged,
                 out.changeDiaries} {
    args_.changedSince = changedSince;
    args_.attributes = attributes;
    const MultipleContainerOutputs &o = out;
    // For example, asking only for exists and labels gives 0x1 | 0x20 = 0x21.
    args_.wanted = MaskOf({{o.exists, 0x1}, {o.names, 0x2}, {o.permissions, 0x4},
                           {o.subAdminGroups, 0x8}, {o.owners, 0x10}, {o.labels, 0x20},
                           {o.descriptions, 0x40}, {o.types, 0x80}, {o.references, 0x100},
                           {o.helpTexts, 0x200}, {o.timestamps, 0x400}, {o.ownerNames, 0x800},
                           {o.lastChanged, 0x1000}, {o.changeDiaries, 0x2000},
                           {o.properties, 0x4000}});
  }
  void ClearOutputs() override {
    const MultipleContainerOutputs &o = out_;
    ZeroCounts(o.exists, o.names, o.permissions, o.subAdminGroups, o.owners, o.labels,
               o.descriptions, o.types, o.references, o.helpTexts, o.ownerNames, o.timestamps,
               o.lastChanged, o.changeDiaries, o.properties);
  }
  // Each input list is checked, and sent, only when it has items.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Saved here so that HandOver's text conversions can append their errors to the caller's
    // status list. HandOver therefore relies on Check having run first.
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    // Any nonzero result from the control check ends the call here, including one below the error
    // level.
    if (result != 0) return result;
    if ((result = SendNames(names_, &args_.names, status)) >= QX_RETURN_ERROR) return result;
    if ((result = SendTypes(types_, &args_.types, status)) >= QX_RETURN_ERROR) return result;
    // The owner filter is treated like SendNames and SendTypes: validated and copied only when it
    // has items.
    if (owners_ != nullptr && owners_->count > 0) {
      if ((result = CheckContainerOwnerObjList(owners_, status)) >= QX_RETURN_ERROR)
        return result;
      args_.owners = *owners_;
    }
    if ((result = SendTypes(referenceTypes_, &args_.referenceTypes, status)) >= QX_RETURN_ERROR)
      return result;
    // The value returned is that of the reference type step alone, so a warning from an earlier
    // list is not carried into it.
    return result;
  }
  CallArgs RecordedArgs() const override {
    return {args_.changedSince, names_, types_, args_.attributes, owners_, referenceTypes_};
  }
  void HandOver(QXSessionState *, void *reply) override {
    GetMultipleContainersResult *got = ReplyOf(reply);
    const MultipleContainerOutputs &o = out_;
    Take(o.exists, &got->exists, xdr_QXBooleanList);
    Take(o.names, &got->names, xdr_QXNameList);
    Take(o.permissions, &got->permissions, xdr_QXPermissionListList);
    Take(o.subAdminGroups, &got->subAdminGroups, xdr_QXInternalIdListList);
    Take(o.owners, &got->owners, xdr_QXContainerOwnerObjListList);
    TakeTexts(o.labels, &got->labels, status_);
    TakeTexts(o.descriptions, &got->descriptions, status_);
    Take(o.types, &got->types, xdr_QXUnsignedIntList);
    Take(o.references, &got->references, xdr_QXReferenceListList);
    ContainerTrailerReply trailer{got->helpTexts, got->timestamps, got->ownerNames,
                                  got->lastChanged, got->changeDiaries};
    // Help texts and change diaries are converted from the wire texts, and timestamps are moved.
    // The owner and last changer lists become access name lists, and their headers are kept in
    // views_ for the log.
    TakeTrailerLists(trailer_, &trailer, &views_, status_);
    Take(o.properties, &got->properties, xdr_QXPropListList);
  }
  void PrintResults() override {
    const MultipleContainerOutputs &o = out_;
    qxapi::MultipleContainerResults r;
    r.exists = o.exists;
    r.names = o.names;
    r.permissions = o.permissions;
    r.subAdminGroups = o.subAdminGroups;
    r.owners = o.owners;
    r.label = o.labels;
    r.description = o.descriptions;
    r.type = o.types;
    r.references = o.references;
    // The log sees the owner lists only through views_, and only for the lists the caller asked
    // for.
    r.trailer = TrailerListsOf(trailer_, views_);
    r.properties = o.properties;
    qxapi::PrintResultsQXGetMultipleContainers(r);
  }

 private:
  QXNameList *names_;
  QXContainerTypeList *types_;
  QXContainerOwnerObjList *owners_;
  QXReferenceTypeList *referenceTypes_;
  MultipleContainerOutputs out_;
  ContainerTrailerLists trailer_;
  // Copies of the owner and last changer list headers, filled by HandOver; PrintResults reads them
  // afterwards.
  TrailerViews views_;
};

// ---- QXGetMultipleEntryPoints ------------------------------------------------

struct EntryPointOutputs {
  // names and types are required; the other members are optional and each has a wanted bit.
  QXNameList *names;
  QXUnsignedIntList *types;
  QXTextStringList *displayLabels;
  QXNameList *ownerApplications;
  QXTextStringList *ownerApplicationLabels;
  QXPermissionListList *permissions;
  QXContainerOwnerObjListList *owners;
  QXTextStringList *descriptions;
  QXReferenceListList *references;
  QXTextStringList *helpTexts;
  QXTimestampList *timestamps;
  QXPropListList *properties;
};

// The entry points of applications. Names and types are required outputs
// and always come back; the other outputs travel as the mask asks. The
// display tag fills a fixed field of the request: a longer tag is refused
// (103) rather than cut.
class GetMultipleEntryPointsBody
    : public DefinitionBody<GetMultipleEntryPointsArgs, GetMultipleEntryPointsResult> {
 public:
  // The view type is optional: when it is null, 0 is sent. The selector is always sent as given.
  GetMultipleEntryPointsBody(QXTimestamp changedSince, QXNameList *applications,
                             QXReferenceTypeList *referenceTypes, const char *displayTag,
                             uint32_t *viewType, uint32_t selector, const EntryPointOutputs &out)
      : applications_(applications), referenceTypes_(referenceTypes), displayTag_(displayTag),
        viewType_(viewType), out_(out) {
    args_.changedSince = changedSince;
    args_.viewType = viewType != nullptr ? *viewType : 0;
    args_.selector = selector;
    const EntryPointOutputs &o = out;
    // names and types have no bits because they are always returned. For example, display labels
    // plus timestamps gives 0x1 | 0x100 = 0x101.
    args_.wanted = MaskOf({{o.displayLabels, 0x1}, {o.ownerApplications, 0x2},
                           {o.ownerApplicationLabels, 0x4}, {o.permissions, 0x8},
                           {o.owners, 0x10}, {o.descriptions, 0x20}, {o.references, 0x40},
                           {o.helpTexts, 0x80}, {o.timestamps, 0x100}, {o.properties, 0x200}});
  }
  void ClearOutputs() override {
    const EntryPointOutputs &o = out_;
    ZeroCounts(o.names, o.types, o.displayLabels, o.ownerApplications, o.ownerApplicationLabels,
               o.permissions, o.owners, o.descriptions, o.references, o.helpTexts, o.timestamps,
               o.properties);
  }
  // The names output first: with both missing only it is reported.
  int32_t CheckBeforeSession(QXStatusList *status) override {
    // The status list is freed before either output check appends to it.
    FreeQXStatusList(status, 0);
    if (out_.names == nullptr)
      return static_cast<int32_t>(
          AppendStatus(status, QX_MSG_ERROR, kMsgNoOutList, "entryPointNameList"));
    if (out_.types == nullptr)
      return static_cast<int32_t>(
          AppendStatus(status, QX_MSG_ERROR, kMsgNoOutList, "entryPointTypeList"));
    return 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Saved for the TakeTexts calls in HandOver, which append their conversion errors here.
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    if (result != 0) return result;
    if ((result = SendNames(applications_, &args_.applications, status)) >= QX_RETURN_ERROR)
      return result;
    if ((result = SendTypes(referenceTypes_, &args_.referenceTypes, status)) >= QX_RETURN_ERROR)
      return result;
    // A null tag passes and leaves the request's field as value-initialized, so all of its bytes
    // stay zero.
    if ((result = CheckName(displayTag_, true, status)) >= QX_RETURN_ERROR) return result;
    if (displayTag_ != nullptr) {
      // The rule counts characters; the field holds bytes.
      size_t length = std::strlen(displayTag_);
      // A tag of sizeof(displayTag) - 1 bytes fits together with its terminator. One byte more is
      // refused with 103 and nothing is copied.
      if (length >= sizeof args_.displayTag) return Refuse(status, kMsgTooLong);
      // length + 1 also copies the terminating zero byte.
      std::memcpy(args_.displayTag, displayTag_, length + 1);
    }
    return result;
  }
  CallArgs RecordedArgs() const override {
    return {args_.changedSince, applications_, referenceTypes_, displayTag_, viewType_,
            args_.selector};
  }
  void HandOver(QXSessionState *, void *reply) override {
    GetMultipleEntryPointsResult *got = ReplyOf(reply);
    const EntryPointOutputs &o = out_;
    Take(o.names, &got->names, xdr_QXNameList);
    Take(o.types, &got->types, xdr_QXUnsignedIntList);
    // Each text list goes through TakeTexts. A failed conversion there leaves an error in status_
    // but does not stop the remaining outputs from being handed over.
    TakeTexts(o.displayLabels, &got->displayLabels, status_);
    Take(o.ownerApplications, &got->ownerApplications, xdr_QXNameList);
    TakeTexts(o.ownerApplicationLabels, &got->ownerApplicationLabels, status_);
    Take(o.permissions, &got->permissions, xdr_QXPermissionListList);
    Take(o.owners, &got->owners, xdr_QXContainerOwnerObjListList);
    TakeTexts(o.descriptions, &got->descriptions, status_);
    Take(o.references, &got->references, xdr_QXReferenceListList);
    TakeTexts(o.helpTexts, &got->helpTexts, status_);
    Take(o.timestamps, &got->timestamps, xdr_QXTimestampList);
    Take(o.properties, &got->properties, xdr_QXPropListList);
  }
  void PrintResults() override {
    const EntryPointOutputs &o = out_;
    qxapi::MultipleEntryPointResults r;
    r.names = o.names;
    r.types = o.types;
    r.displayLabels = o.displayLabels;
    r.ownerApplications = o.ownerApplications;
    r.ownerApplicationLabels = o.ownerApplicationLabels;
    r.permissions = o.permissions;
    r.owners = o.owners;
    r.descriptions = o.descriptions;
    r.references = o.references;
    r.helpTexts = o.helpTexts;
    r.timestamps = o.timestamps;
    r.properties = o.properties;
    qxapi::PrintResultsQXGetMultipleEntryPoints(r);
  }

 private:
  QXNameList *applications_;
  QXReferenceTypeList *referenceTypes_;
  const char *displayTag_;
  uint32_t *viewType_;
  EntryPointOutputs out_;
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetContainer(QXControlStruct *control, const char *name,
                                 QXReferenceTypeList *referenceTypes,
                                 QXPermissionList *permissions, QXInternalIdList *subAdminGroups,
                                 QXContainerOwnerObjList *owners, char **label,
                                 char **description, uint32_t *type, QXReferenceList *references,
                                 char **helpText, char *owner, QXTimestamp *timestamp,
                                 char *lastChanged, char **changeDiary, QXPropList *properties,
                                 QXStatusList *status) {
  // The brace list fills ContainerOutputs by position, so its order must match the struct's member
  // order exactly.
  GetContainerBody body(name, referenceTypes,
                        {permissions, subAdminGroups, owners, label, description, type,
                         references, helpText, owner, timestamp, lastChanged, changeDiary,
                         properties});
  // RunEntry drives the body on behalf of this entry point; the body lives on the stack for the
  // whole call.
  return RunEntry(Entry_QXGetContainer, control, status, body);
}

QX_EXPORT int32_t QXSetContainer(QXControlStruct *control, const char *name, const char *newName,
                                 QXPermissionList *permissions, QXInternalIdList *subAdminGroups,
                                 QXContainerOwnerObjList *owners, const char *label,
                                 const char *description, uint32_t *type,
                                 QXReferenceList *references, QXBoolean removeFlag,
                                 const char *helpText, const char *owner,
                                 const char *changeDiary, QXPropList *properties,
                                 QXStatusList *status) {
  SetContainerBody body(name, newName,
                        {permissions, subAdminGroups, owners, label, description, type,
                         references, removeFlag, helpText, owner, changeDiary, properties});
  return RunEntry(Entry_QXSetContainer, control, status, body);
}

QX_EXPORT int32_t QXCreateContainer(QXControlStruct *control, const char *name,
                                    QXPermissionList *permissions,
                                    QXInternalIdList *subAdminGroups,
                                    QXContainerOwnerObjList *owners, const char *label,
                                    const char *description, uint32_t type,
                                    QXReferenceList *references, QXBoolean removeFlag,
                                    const char *helpText, const char *owner,
                                    const char *changeDiary, QXPropList *properties,
                                    QXStatusList *status) {
  // nullptr is passed for the type because the body's constructor points in_.type at its own copy
  // of `type`.
  CreateContainerBody body(name, type,
                           {permissions, subAdminGroups, owners, label, description, nullptr,
                            references, removeFlag, helpText, owner, changeDiary, properties});
  return RunEntry(Entry_QXCreateContainer, control, status, body);
}

QX_EXPORT int32_t QXDeleteContainer(QXControlStruct *control, const char *name,
                                    uint32_t deleteOption, QXStatusList *status) {
  // The delete shares DeleteByNameBody, which checks the control record and the name and sends the
  // caller's option unchanged.
  DeleteByNameBody body(name, deleteOption);
  return RunEntry(Entry_QXDeleteContainer, control, status, body);
}

QX_EXPORT int32_t QXGetListContainer(QXControlStruct *control, QXTimestamp changedSince,
                                     QXContainerTypeList *types, uint32_t attributes,
                                     QXContainerOwnerObjList *owners, QXPropList *properties,
                                     QXContainerInfoList *containers, QXStatusList *status) {
  // The `containers` output is required; Check refuses a null one with 105.
  GetListContainerBody body(changedSince, types, attributes, owners, properties, containers);
  return RunEntry(Entry_QXGetListContainer, control, status, body);
}

QX_EXPORT int32_t QXGetMultipleContainers(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names,
    QXContainerTypeList *types, uint32_t attributes, QXContainerOwnerObjList *owners,
    QXReferenceTypeList *referenceTypes, QXBooleanList *exists, QXNameList *outNames,
    QXPermissionListList *permissions, QXInternalIdListList *subAdminGroups,
    QXContainerOwnerObjListList *ownerObjects, QXTextStringList *labels,
    QXTextStringList *descriptions, QXUnsignedIntList *outTypes, QXReferenceListList *references,
    QXTextStringList *helpTexts, QXAccessNameList *ownerNames, QXTimestampList *timestamps,
    QXAccessNameList *lastChanged, QXTextStringList *changeDiaries, QXPropListList *properties,
    QXStatusList *status) {
  // The input `owners` is a filter, while `ownerObjects` receives the owner objects and
  // `ownerNames` receives the owner access names.
  GetMultipleContainersBody body(
      changedSince, names, types, attributes, owners, referenceTypes,
      {exists, outNames, permissions, subAdminGroups, ownerObjects, labels, descriptions,
       outTypes, references, helpTexts, ownerNames, timestamps, lastChanged, changeDiaries,
       properties});
  return RunEntry(Entry_QXGetMultipleContainers, control, status, body);
}

}  // extern "C"

extern "C" QX_EXPORT int32_t QXGetMultipleEntryPoints(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *applications,
    QXReferenceTypeList *referenceTypes, const char *displayTag, uint32_t *viewType,
    uint32_t selector, QXNameList *names, QXUnsignedIntList *types,
    QXTextStringList *displayLabels, QXNameList *ownerApplications,
    QXTextStringList *ownerApplicationLabels, QXPermissionListList *permissions,
    QXContainerOwnerObjListList *owners, QXTextStringList *descriptions,
    QXReferenceListList *references, QXTextStringList *helpTexts, QXTimestampList *timestamps,
    QXPropListList *properties, QXStatusList *status) {
  // `names` and `types` are the two required outputs; CheckBeforeSession refuses the call when
  // either is null.
  GetMultipleEntryPointsBody body(
      changedSince, applications, referenceTypes, displayTag, viewType, selector,
      {names, types, displayLabels, ownerApplications, ownerApplicationLabels, permissions,
       owners, descriptions, references, helpTexts, timestamps, properties});
  return RunEntry(Entry_QXGetMultipleEntryPoints, control, status, body);
}
