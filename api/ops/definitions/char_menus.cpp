// Character menus on the server: read one or several, change, create,
// delete and list them, and have the server expand a server-side menu.
#include <cstring>

#include "ops/definitions/definition_body.h"
#include "ops/validate.h"
#include "qx/api/char_menus.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_menu_records.h"
#include "rpc/wire_shared_records.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

// Message numbers for a request with nothing to change, a missing out list and a refresh code
// outside 1 to 3.
constexpr int32_t kMsgNothingToChange = 54;
constexpr int32_t kMsgNoOutList = 105;
constexpr int32_t kMsgBadRefreshCode = 207;

// Only 1, 2 and 3 pass, so both 0 and 4 are refused with kMsgBadRefreshCode.
bool RefreshCodeValid(uint32_t code) { return code >= 1 && code <= 3; }

// ---- QXGetCharMenu -----------------------------------------------------------

struct CharMenuOutputs {
  // Each pointer may be null, meaning that output is not wanted.
  uint32_t *refreshCode;
  QXCharMenuStruct *menu;
  char **helpText;
  QXTimestamp *timestamp;
  char *owner;
  char *lastChanged;
  char **changeDiary;
  QXPropList *properties;
};

class GetCharMenuBody : public DefinitionBody<NameOptionArgs, GetCharMenuResult> {
 public:
  GetCharMenuBody(const char *name, const CharMenuOutputs &out) : name_(name), out_(out) {
    args_.name = Text(name);
    // One bit for each wanted output. For example, with only menu and helpText given, the option
    // is 0x1|0x2 = 0x3. refreshCode and timestamp have no bit and are filled whenever their
    // pointers are given.
    args_.option = MaskOf({{out.menu, 0x1}, {out.helpText, 0x2}, {out.changeDiary, 0x4},
                           {out.properties, 0x8}, {out.owner, 0x10}, {out.lastChanged, 0x20}});
  }
  void ClearOutputs() override {
    const CharMenuOutputs &o = out_;
    if (o.refreshCode != nullptr) *o.refreshCode = 0;
    if (o.menu != nullptr) o.menu->menuType = 0;
    if (o.timestamp != nullptr) *o.timestamp = 0;
    ZeroCounts(o.properties);
    // Text outputs are set to null so that a call that stops early leaves no stale pointers for
    // the caller.
    for (char **text : {o.helpText, o.changeDiary})
      if (text != nullptr) *text = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Runs before the name check, so the trailer outputs are emptied even when the check fails.
    EmptyTrailerNames(out_);
    return CheckControlAndName(control, name_, false, status);
  }
  CallArgs RecordedArgs() const override { return {name_}; }
  void HandOver(QXSessionState *, void *reply) override {
    GetCharMenuResult *got = ReplyOf(reply);
    const CharMenuOutputs &o = out_;
    if (o.refreshCode != nullptr) *o.refreshCode = got->refreshCode;
    // Take moves the reply's records into the outputs that were given; TakeTrailer handles the
    // help text, timestamp, owner, last-changed and diary fields.
    Take(o.menu, &got->menu, xdr_QXCharMenuStruct);
    TakeTrailer(o, got);
    Take(o.properties, &got->properties, xdr_QXPropList);
  }
  void PrintResults() override {
    const CharMenuOutputs &o = out_;
    qxapi::CharMenuResults r;
    r.refreshCode = o.refreshCode;
    r.menu = o.menu;
    r.trailer = TrailerOf(o);
    r.properties = o.properties;
    qxapi::PrintResultsQXGetCharMenu(r);
  }

 private:
  const char *name_;
  CharMenuOutputs out_;
};

// ---- QXSetCharMenu and QXCreateCharMenu --------------------------------------

struct CharMenuInputs {
  // A null member means that part is not sent.
  QXCharMenuStruct *menu;
  const char *helpText;
  const char *owner;
  const char *changeDiary;
  QXPropList *properties;
};

// The request carries a copy of the caller's menu, so that a conversion for
// an older server never touches the caller's record.
class CharMenuDefinitionBody : public DefinitionBody<CharMenuDefinitionArgs, StatusResult> {
 public:
  CharMenuDefinitionBody(const char *name, const CharMenuInputs &in) : name_(name), in_(in) {}
  // Without a menu, args_.menu keeps its default value. A failed copy is reset so that Release
  // never frees a partial copy.
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    if (in_.menu == nullptr) return 0;
    int32_t code = CopyQXCharMenuStruct(&args_.menu, in_.menu);
    if (code == 0) return 0;
    args_.menu = QXCharMenuStruct{};
    Refuse(status, code);
    return QX_RETURN_ERROR;
  }
  void Release() override { FreeQXCharMenuStruct(&args_.menu, 0); }

 protected:
  void Fill() {
    args_.name = Text(name_);
    args_.helpText = Text(in_.helpText);
    args_.owner = Text(in_.owner);
    args_.changeDiary = Text(in_.changeDiary);
    // Struct assignment: the request shares the caller's property data.
    if (in_.properties != nullptr) args_.properties = *in_.properties;
  }

  const char *name_;
  CharMenuInputs in_;
};

class SetCharMenuBody : public CharMenuDefinitionBody {
 public:
  SetCharMenuBody(const char *name, const char *newName, uint32_t *refreshCode,
                  const CharMenuInputs &in)
      : CharMenuDefinitionBody(name, in), newName_(newName), refreshCode_(refreshCode) {}
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndRename(control, name_, newName_, status);
    if (result >= QX_RETURN_ERROR) return result;
    // A rename needs a non-empty newName that differs from name. With name "A", a newName of "A"
    // or "" is not a rename.
    const bool renames =
        newName_ != nullptr && newName_[0] != '\0' && std::strcmp(newName_, name_) != 0;
    const CharMenuInputs &in = in_;
    // A refresh code, when given, must lie in 1 to 3. When there is no rename and every input is
    // null, the call gives a warning and ends through EndsAfterChecks, so no request is sent.
    if (!renames || refreshCode_ != nullptr) {
      if (refreshCode_ != nullptr && !RefreshCodeValid(*refreshCode_))
        return Refuse(status, kMsgBadRefreshCode);
      if (refreshCode_ == nullptr && in.menu == nullptr && in.helpText == nullptr &&
          in.owner == nullptr && in.changeDiary == nullptr && in.properties == nullptr) {
        nothingToChange_ = true;
        return static_cast<int32_t>(
            AppendStatus(status, QX_MSG_WARNING, kMsgNothingToChange, ""));
      }
    }
    if ((result = CheckCharMenu(in.menu, true, 0, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckName(in.owner, true, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckPropList(in.properties, true, status)) >= QX_RETURN_ERROR) return result;
    Fill();
    // For example, a rename that also changes only helpText gives 0x1|0x8 = 0x9. newName is sent
    // only for a rename.
    args_.changeMask = MaskOf({{renames ? newName_ : nullptr, 0x1}, {refreshCode_, 0x2},
                               {in.menu, 0x4}, {in.helpText, 0x8}, {in.owner, 0x10},
                               {in.changeDiary, 0x20}, {in.properties, 0x40}});
    args_.newName = Text(renames ? newName_ : nullptr);
    // With no refresh code, 0 is sent, and the mask has no 0x2 bit.
    args_.refreshCode = refreshCode_ != nullptr ? *refreshCode_ : 0;
    return result;
  }
  bool EndsAfterChecks() const override { return nothingToChange_; }
  CallArgs RecordedArgs() const override {
    const CharMenuInputs &in = in_;
    return {name_, newName_, refreshCode_, in.menu, in.helpText, in.owner, in.changeDiary,
            in.properties};
  }

 private:
  const char *newName_;
  uint32_t *refreshCode_;
  bool nothingToChange_ = false;
};

class CreateCharMenuBody : public CharMenuDefinitionBody {
 public:
  CreateCharMenuBody(const char *name, uint32_t refreshCode, const CharMenuInputs &in)
      : CharMenuDefinitionBody(name, in) {
    // Stored here so that Check validates the very value that is sent.
    args_.refreshCode = refreshCode;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, name_, false, status);
    if (result >= QX_RETURN_ERROR) return result;
    if (!RefreshCodeValid(args_.refreshCode)) return Refuse(status, kMsgBadRefreshCode);
    if ((result = CheckCharMenu(in_.menu, false, 0, status)) >= QX_RETURN_ERROR) return result;
    if ((result = CheckName(in_.owner, true, status)) >= QX_RETURN_ERROR) return result;
    // Properties are checked only when there is at least one. A null or empty list is then sent as
    // an empty QXPropList, replacing whatever Fill copied.
    const bool hasProperties = in_.properties != nullptr && in_.properties->count > 0;
    if (hasProperties && (result = CheckPropList(in_.properties, false, status)) >= QX_RETURN_ERROR)
      return result;
    Fill();
    if (!hasProperties) args_.properties = QXPropList{};
    return result;
  }
  CallArgs RecordedArgs() const override {
    const CharMenuInputs &in = in_;
    return {name_, args_.refreshCode, in.menu, in.helpText, in.owner, in.changeDiary,
            in.properties};
  }
};

// ---- QXDeleteCharMenu and QXGetListCharMenu ----------------------------------

class GetListCharMenuBody : public DefinitionBody<GetListCharMenuArgs, MenuNamesResult> {
 public:
  // The input lists are struct copies that share the caller's data; a null one leaves the
  // request's default.
  GetListCharMenuBody(QXTimestamp changedSince, QXNameList *forms, QXNameList *activeLinks,
                      QXPropList *properties, QXNameList *out)
      : out_(out) {
    args_.changedSince = changedSince;
    if (forms != nullptr) args_.formNames = *forms;
    if (activeLinks != nullptr) args_.activeLinkNames = *activeLinks;
    if (properties != nullptr) args_.properties = *properties;
  }
  void ClearOutputs() override { ZeroCounts(out_); }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    // A missing out list is refused, since the reply has nowhere to go.
    return out_ == nullptr ? Refuse(status, kMsgNoOutList) : result;
  }
  CallArgs RecordedArgs() const override { return {args_.changedSince}; }
  void HandOver(QXSessionState *, void *reply) override {
    // The names are converted from the reply's wire form, and a failed conversion is reported
    // through the saved status_.
    int32_t code = WireNamesToNameList(&ReplyOf(reply)->names, out_);
    if (code != 0) Refuse(status_, code);
  }
  void PrintResults() override { qxapi::PrintResultsQXGetListCharMenu(out_); }

 private:
  QXNameList *out_;
};

// ---- QXGetMultipleCharMenus --------------------------------------------------

struct MultipleCharMenuOutputs {
  // Each list pointer may be null, meaning that column is not wanted.
  QXBooleanList *exists;
  QXNameList *names;
  QXUnsignedIntList *refreshCodes;
  QXCharMenuStructList *menus;
  QXTextStringList *helpTexts;
  QXTimestampList *timestamps;
  QXAccessNameList *owners;
  QXAccessNameList *lastChanged;
  QXTextStringList *changeDiaries;
  QXPropListList *properties;
};

class GetMultipleCharMenusBody : public DefinitionBody<GetMultipleArgs, GetMultipleCharMenusResult> {
 public:
  GetMultipleCharMenusBody(QXTimestamp changedSince, QXNameList *names,
                           const MultipleCharMenuOutputs &out)
      : names_(names), out_(out) {
    args_.changedSince = changedSince;
    const MultipleCharMenuOutputs &o = out;
    // For example, asking only for exists and menus gives 0x1|0x8 = 0x9.
    args_.wanted = MaskOf({{o.exists, 0x1}, {o.names, 0x2}, {o.refreshCodes, 0x4},
                           {o.menus, 0x8}, {o.helpTexts, 0x10}, {o.timestamps, 0x20},
                           {o.owners, 0x40}, {o.lastChanged, 0x80}, {o.changeDiaries, 0x100},
                           {o.properties, 0x200}});
  }
  void ClearOutputs() override {
    const MultipleCharMenuOutputs &o = out_;
    ZeroCounts(o.exists, o.names, o.refreshCodes, o.menus, o.helpTexts, o.timestamps, o.owners,
               o.lastChanged, o.changeDiaries, o.properties);
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    // Unlike the other checks, any non-zero result here stops the call, a warning included.
    if (result != 0) return result;
    // SendNames fills the request's name list from the caller's names.
    return SendNames(names_, &args_.names, status);
  }
  CallArgs RecordedArgs() const override { return {args_.changedSince, names_}; }
  void HandOver(QXSessionState *, void *reply) override {
    GetMultipleCharMenusResult *got = ReplyOf(reply);
    const MultipleCharMenuOutputs &o = out_;
    Take(o.exists, &got->exists, xdr_QXBooleanList);
    Take(o.names, &got->names, xdr_QXNameList);
    Take(o.refreshCodes, &got->refreshCodes, xdr_QXUnsignedIntList);
    Take(o.menus, &got->menus, xdr_QXCharMenuStructList);
    // views_ keeps what TakeTrailerLists produced, so that PrintResults can show the same trailer
    // columns.
    TakeTrailerLists(o, got, &views_, status_);
    Take(o.properties, &got->properties, xdr_QXPropListList);
  }
  void PrintResults() override {
    const MultipleCharMenuOutputs &o = out_;
    qxapi::MultipleCharMenuResults r;
    r.exists = o.exists;
    r.names = o.names;
    r.refreshCode = o.refreshCodes;
    r.menu = o.menus;
    r.trailer = TrailerListsOf(o, views_);
    r.properties = o.properties;
    qxapi::PrintResultsQXGetMultipleCharMenus(r);
  }

 private:
  QXNameList *names_;
  MultipleCharMenuOutputs out_;
  TrailerViews views_;
};

// ---- QXExpandSSMenu ----------------------------------------------------------

class ExpandSSMenuBody : public DefinitionBody<ExpandSSMenuArgs, CharMenuResult> {
 public:
  ExpandSSMenuBody(QXCharMenuSSStruct *menu, QXCharMenuStruct *out) : menu_(menu), out_(out) {}
  void ClearOutputs() override {
    if (out_ != nullptr) out_->menuType = 0;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlRecord(control, status);
    if (result >= QX_RETURN_ERROR) return result;
    if ((result = CheckServerSideMenu(menu_, status)) >= QX_RETURN_ERROR) return result;
    // The whole menuName array is copied. The keyword, parameter and qualifier lists are sent only
    // when they hold at least one entry; otherwise the request keeps its defaults.
    std::memcpy(args_.menuName, menu_->menuName, sizeof args_.menuName);
    if (menu_->keywordList.count > 0) args_.keywords = menu_->keywordList;
    if (menu_->parameterList.count > 0) args_.parameters = menu_->parameterList;
    if (menu_->qualifierList.count > 0) args_.qualifiers = menu_->qualifierList;
    return result;
  }
  // Without an out menu the call ends after the checks.
  bool EndsAfterChecks() const override { return out_ == nullptr; }
  CallArgs RecordedArgs() const override { return {menu_}; }
  void HandOver(QXSessionState *, void *reply) override {
    Take(out_, &ReplyOf(reply)->menu, xdr_QXCharMenuStruct);
  }

 private:
  QXCharMenuSSStruct *menu_;
  QXCharMenuStruct *out_;
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetCharMenu(QXControlStruct *control, const char *name, uint32_t *refreshCode,
                                QXCharMenuStruct *menu, char **helpText, QXTimestamp *timestamp,
                                char *owner, char *lastChanged, char **changeDiary,
                                QXPropList *properties, QXStatusList *status) {
  // Each exported entry builds its body on the stack and lets RunEntry drive it, so the body lives
  // only for that one call.
  GetCharMenuBody body(name, {refreshCode, menu, helpText, timestamp, owner, lastChanged,
                              changeDiary, properties});
  return RunEntry(Entry_QXGetCharMenu, control, status, body);
}

QX_EXPORT int32_t QXSetCharMenu(QXControlStruct *control, const char *name, const char *newName,
                                uint32_t *refreshCode, QXCharMenuStruct *menu,
                                const char *helpText, const char *owner, const char *changeDiary,
                                QXPropList *properties, QXStatusList *status) {
  SetCharMenuBody body(name, newName, refreshCode,
                       {menu, helpText, owner, changeDiary, properties});
  return RunEntry(Entry_QXSetCharMenu, control, status, body);
}

QX_EXPORT int32_t QXCreateCharMenu(QXControlStruct *control, const char *name,
                                   uint32_t refreshCode, QXCharMenuStruct *menu,
                                   const char *helpText, const char *owner,
                                   const char *changeDiary, QXPropList *properties,
                                   QXStatusList *status) {
  CreateCharMenuBody body(name, refreshCode, {menu, helpText, owner, changeDiary, properties});
  return RunEntry(Entry_QXCreateCharMenu, control, status, body);
}

QX_EXPORT int32_t QXDeleteCharMenu(QXControlStruct *control, const char *name,
                                   uint32_t deleteOption, QXStatusList *status) {
  // Deletion has no menu-specific step and uses DeleteByNameBody with the given option.
  DeleteByNameBody body(name, deleteOption);
  return RunEntry(Entry_QXDeleteCharMenu, control, status, body);
}

QX_EXPORT int32_t QXGetListCharMenu(QXControlStruct *control, QXTimestamp changedSince,
                                    QXNameList *formNames, QXNameList *activeLinkNames,
                                    QXPropList *properties, QXNameList *names,
                                    QXStatusList *status) {
  GetListCharMenuBody body(changedSince, formNames, activeLinkNames, properties, names);
  return RunEntry(Entry_QXGetListCharMenu, control, status, body);
}

QX_EXPORT int32_t QXGetMultipleCharMenus(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
    QXNameList *outNames, QXUnsignedIntList *refreshCodes, QXCharMenuStructList *menus,
    QXTextStringList *helpTexts, QXTimestampList *timestamps, QXAccessNameList *owners,
    QXAccessNameList *lastChanged, QXTextStringList *changeDiaries, QXPropListList *properties,
    QXStatusList *status) {
  GetMultipleCharMenusBody body(changedSince, names,
                                {exists, outNames, refreshCodes, menus, helpTexts, timestamps,
                                 owners, lastChanged, changeDiaries, properties});
  return RunEntry(Entry_QXGetMultipleCharMenus, control, status, body);
}

QX_EXPORT int32_t QXExpandSSMenu(QXControlStruct *control, QXCharMenuSSStruct *menu,
                                 QXCharMenuStruct *expanded, QXStatusList *status) {
  ExpandSSMenuBody body(menu, expanded);
  return RunEntry(Entry_QXExpandSSMenu, control, status, body);
}

}  // extern "C"
