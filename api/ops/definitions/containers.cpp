// Containers on the server: read, change, create and delete one, and list
// the containers of some types.
#include <cstring>

#include "ops/definitions/definition_body.h"
#include "ops/validate.h"
#include "qx/api/containers.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_container_records.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_shared_records.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

constexpr int32_t kMsgNothingToChange = 54;
constexpr int32_t kMsgNoOutList = 105;

// A list whose count is given must carry its items (165).
template <typename List>
int32_t CheckListItems(const List *list, QXStatusList *status) {
  return list != nullptr ? CheckItemsPresent(list->count, list->items, status) : 0;
}

// ---- QXGetContainer ----------------------------------------------------------

struct ContainerOutputs {
  QXPermissionList *permissions;
  QXInternalIdList *subAdminGroups;
  QXContainerOwnerObjList *owners;
  char **label;
  char **description;
  uint32_t *type;
  QXReferenceList *references;
  char **helpText;
  char *owner;
  QXTimestamp *timestamp;
  char *lastChanged;
  char **changeDiary;
  QXPropList *properties;
};

class GetContainerBody : public DefinitionBody<GetContainerArgs, GetContainerResult> {
 public:
  GetContainerBody(const char *name, QXReferenceTypeList *referenceTypes,
                   const ContainerOutputs &out)
      : name_(name), referenceTypes_(referenceTypes), out_(out) {
    args_.name = Text(name);
    if (referenceTypes != nullptr) args_.referenceTypes = *referenceTypes;
    args_.wanted = MaskOf({{out.permissions, 0x1}, {out.subAdminGroups, 0x2}, {out.owners, 0x4},
                           {out.label, 0x8}, {out.description, 0x10}, {out.type, 0x20},
                           {out.references, 0x40}, {out.helpText, 0x80},
                           {out.changeDiary, 0x100}, {out.properties, 0x200},
                           {out.owner, 0x400}, {out.lastChanged, 0x800}});
  }
  void ClearOutputs() override {
    const ContainerOutputs &o = out_;
    for (uint32_t *count : {o.permissions ? &o.permissions->count : nullptr,
                            o.subAdminGroups ? &o.subAdminGroups->count : nullptr,
                            o.owners ? &o.owners->count : nullptr,
                            o.references ? &o.references->count : nullptr,
                            o.properties ? &o.properties->count : nullptr, o.type})
      if (count != nullptr) *count = 0;
    for (char **text : {o.label, o.description, o.helpText, o.changeDiary})
      if (text != nullptr) *text = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    EmptyTrailerNames(out_);
    int32_t result = CheckControlAndName(control, name_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    return CheckListItems(referenceTypes_, status);
  }
  CallArgs RecordedArgs() const override { return {name_, referenceTypes_}; }
  void HandOver(QXSessionState *, void *reply) override {
    GetContainerResult *got = ReplyOf(reply);
    const ContainerOutputs &o = out_;
    Take(o.permissions, &got->permissions, xdr_QXPermissionList);
    Take(o.subAdminGroups, &got->subAdminGroups, xdr_QXInternalIdList);
    Take(o.owners, &got->owners, xdr_QXContainerOwnerObjList);
    TakeText(o.label, &got->label);
    TakeText(o.description, &got->description);
    if (o.type != nullptr) *o.type = got->type;
    Take(o.references, &got->references, xdr_QXReferenceList);
    TakeTrailer(o, got);
    Take(o.properties, &got->properties, xdr_QXPropList);
  }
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
  const char *name_;
  QXReferenceTypeList *referenceTypes_;
  ContainerOutputs out_;
};

// ---- QXSetContainer and QXCreateContainer ------------------------------------

struct ContainerInputs {
  QXPermissionList *permissions;
  QXInternalIdList *subAdminGroups;
  QXContainerOwnerObjList *owners;
  const char *label;
  const char *description;
  uint32_t *type;
  QXReferenceList *references;
  QXBoolean removeFlag;
  const char *helpText;
  const char *owner;
  const char *changeDiary;
  QXPropList *properties;
};

class ContainerDefinitionBody : public DefinitionBody<ContainerDefinitionArgs, StatusResult> {
 public:
  ContainerDefinitionBody(const char *name, const ContainerInputs &in) : name_(name), in_(in) {}

 protected:
  // The checks both calls make after the name: permissions (empty
  // allowed), owner objects, references, owner, then the property list as
  // `checkProperties` says. The sub-administrator list is not checked.
  int32_t CheckDefinition(bool checkProperties, QXStatusList *status) {
    int32_t result;
    if ((result = CheckPermissionList(in_.permissions, true, status)) >= QX_RETURN_ERROR)
      return result;
    if ((result = CheckContainerOwnerObjList(in_.owners, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckReferenceList(in_.references, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckName(in_.owner, true, status)) >= QX_RETURN_ERROR) return result;
    if (checkProperties && (result = CheckPropList(in_.properties, true, status)) >= QX_RETURN_ERROR)
      return result;
    return 0;
  }
  void Fill() {
    auto &a = args_;
    a.name = Text(name_);
    if (in_.permissions != nullptr) a.permissions = *in_.permissions;
    if (in_.subAdminGroups != nullptr) a.subAdminGroups = *in_.subAdminGroups;
    if (in_.owners != nullptr) a.owners = *in_.owners;
    a.label = Text(in_.label);
    a.description = Text(in_.description);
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

class SetContainerBody : public ContainerDefinitionBody {
 public:
  SetContainerBody(const char *name, const char *newName, const ContainerInputs &in)
      : ContainerDefinitionBody(name, in), newName_(newName) {}
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndRename(control, name_, newName_, status);
    if (result >= QX_RETURN_ERROR) return result;
    // A rename only when the new name is given, not empty and differs byte-wise.
    bool renames = newName_ != nullptr && newName_[0] != '\0' && std::strcmp(newName_, name_) != 0;
    const ContainerInputs &in = in_;
    args_.changeMask = MaskOf({{renames ? newName_ : nullptr, 0x1}, {in.permissions, 0x2},
                               {in.subAdminGroups, 0x4}, {in.owners, 0x8}, {in.type, 0x10},
                               {in.references, 0x20}, {in.label, 0x40},
                               {in.description, 0x80}, {in.helpText, 0x100}, {in.owner, 0x200},
                               {in.changeDiary, 0x400}, {in.properties, 0x800}});
    if (args_.changeMask == 0) {
      nothingToChange_ = true;
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, kMsgNothingToChange, ""));
    }
    result = CheckDefinition(true, status);
    if (result != 0) return result;
    Fill();
    args_.newName = Text(renames ? newName_ : nullptr);
    return 0;
  }
  bool EndsAfterChecks() const override { return nothingToChange_; }
  CallArgs RecordedArgs() const override {
    const ContainerInputs &in = in_;
    return {name_,       newName_,      in.permissions, in.subAdminGroups,
            in.owners,   in.label,      in.description, in.type,
            in.references, static_cast<uint32_t>(in.removeFlag), in.helpText, in.owner,
            in.changeDiary, in.properties};
  }

 private:
  const char *newName_;
  bool nothingToChange_ = false;
};

class CreateContainerBody : public ContainerDefinitionBody {
 public:
  CreateContainerBody(const char *name, uint32_t type, const ContainerInputs &in)
      : ContainerDefinitionBody(name, in), type_(type) {
    in_.type = &type_;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, name_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    bool hasProperties = in_.properties != nullptr && in_.properties->count > 0;
    result = CheckDefinition(hasProperties, status);
    if (result != 0) return result;
    Fill();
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

class DeleteContainerBody : public DefinitionBody<NameOptionArgs, StatusResult> {
 public:
  DeleteContainerBody(const char *name, uint32_t option) : name_(name) {
    args_.name = Text(name);
    args_.option = option;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    return CheckControlAndName(control, name_, false, status);
  }
  CallArgs RecordedArgs() const override { return {name_, args_.option}; }

 private:
  const char *name_;
};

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
    if (properties != nullptr) args_.properties = *properties;
  }
  void ClearOutputs() override {
    if (out_ != nullptr) out_->count = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    if ((result = CheckListItems(types_, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckContainerOwnerObjList(owners_, status)) >= QX_RETURN_ERROR) return result;
    return out_ == nullptr ? Refuse(status, kMsgNoOutList) : result;
  }
  CallArgs RecordedArgs() const override {
    return {args_.changedSince, types_, args_.attributes, owners_};
  }
  void HandOver(QXSessionState *, void *reply) override {
    Take(out_, &ReplyOf(reply)->containers, xdr_QXContainerInfoList);
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListContainer(out_); }

 private:
  QXContainerTypeList *types_;
  QXContainerOwnerObjList *owners_;
  QXContainerInfoList *out_;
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
  GetContainerBody body(name, referenceTypes,
                        {permissions, subAdminGroups, owners, label, description, type,
                         references, helpText, owner, timestamp, lastChanged, changeDiary,
                         properties});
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
  CreateContainerBody body(name, type,
                           {permissions, subAdminGroups, owners, label, description, nullptr,
                            references, removeFlag, helpText, owner, changeDiary, properties});
  return RunEntry(Entry_QXCreateContainer, control, status, body);
}

QX_EXPORT int32_t QXDeleteContainer(QXControlStruct *control, const char *name,
                                    uint32_t deleteOption, QXStatusList *status) {
  DeleteContainerBody body(name, deleteOption);
  return RunEntry(Entry_QXDeleteContainer, control, status, body);
}

QX_EXPORT int32_t QXGetListContainer(QXControlStruct *control, QXTimestamp changedSince,
                                     QXContainerTypeList *types, uint32_t attributes,
                                     QXContainerOwnerObjList *owners, QXPropList *properties,
                                     QXContainerInfoList *containers, QXStatusList *status) {
  GetListContainerBody body(changedSince, types, attributes, owners, properties, containers);
  return RunEntry(Entry_QXGetListContainer, control, status, body);
}

}  // extern "C"
