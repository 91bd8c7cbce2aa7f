// Forms on the server: read one or many, change, create, delete, and list
// their names (with or without aliases). The archive definition is
// translated between its API record and its wire form (ArchiveToWire,
// ArchiveFromWire); name lists arrive as counted texts.
#include <cstring>

#include "compat/name_lists.h"
#include "records/record_heap.h"
#include "ops/definitions/definition_body.h"
#include "ops/validate.h"
#include "qx/api/forms.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_shared_records.h"

namespace {

using namespace definitions;
using qxapi::recording::CallArgs;

// Implements the exported form calls as request bodies, each passed to RunEntry with its entry id
// and the caller's status list. A body checks and packs the caller's arguments into its args_
// record, names them for recording, hands the reply over to the caller's output pointers and
// prints them. Read calls turn each non-null output into a bit of an option mask, so only wanted
// parts are asked for; the set call builds a change mask the same way from non-null inputs.
// SetSchemaBody and CreateSchemaBody share one definition check and fill in SchemaDefinitionBody.
// Bodies that report from HandOver use the status list that their Check stored.
constexpr int32_t kMsgNothingToChange = 54;
// kMsgNothingToChange goes with the warning when a set call has no input to send; kMsgNoOutList
// refuses a list call whose names output is null.
constexpr int32_t kMsgNoOutList = 105;


// Runs checks in order and stops at the first result of 2 or more.
template <typename... Checks>
int32_t FirstFailure(Checks... checks) {
  int32_t result = 0;
  ((result < QX_RETURN_ERROR ? (void)(result = checks()) : (void)0), ...);
  // Only a result at or above QX_RETURN_ERROR survives. A warning from one check is overwritten by
  // the next, and a run with no failure returns 0, so callers never see warnings from here. With
  // checks returning 0, 1, 2 and 5, the fourth never runs and 2 is returned.
  return result >= QX_RETURN_ERROR ? result : 0;
}

// ---- QXGetSchema -------------------------------------------------------------

struct SchemaOutputs {
  // The field order must match the brace list in QXGetSchema, which fills this aggregate by
  // position.
  QXCompoundSchema *schema;
  QXSchemaInheritanceList *inheritance;
  QXPermissionList *permissions;
  QXInternalIdList *subAdminGroups;
  QXEntryListFieldList *listFields;
  QXSortList *sortList;
  QXIndexList *indexes;
  QXArchiveInfoStruct *archive;
  QXAuditInfoStruct *audit;
  char *defaultVui;
  char **helpText;
  // No Take call names timestamp, owner, lastChanged, helpText or changeDiary; only
  // EmptyTrailerNames, TakeTrailer and TrailerOf receive them, with the whole struct.
  QXTimestamp *timestamp;
  char *owner;
  char *lastChanged;
  char **changeDiary;
  QXPropList *properties;
};

// Reads one form. Only the outputs the caller supplied get a bit in the option mask, and the
// inheritance list has no bit at all, though it is still cleared and taken like the others.
class GetSchemaBody : public DefinitionBody<NameOptionArgs, GetSchemaResult> {
 public:
  GetSchemaBody(const char *name, const SchemaOutputs &out) : name_(name), out_(out) {}
  // Resets each supplied output to empty: list counts to 0, archive and audit records to
  // value-initialized, text pointers to null and the schema type to 0. Null outputs are skipped,
  // and the defaultVui, owner and lastChanged buffers and the timestamp are not touched.
  void ClearOutputs() override {
    if (out_.schema != nullptr) out_.schema->schemaType = 0;
    for (uint32_t *count : {out_.inheritance ? &out_.inheritance->count : nullptr,
                            out_.permissions ? &out_.permissions->count : nullptr,
                            out_.subAdminGroups ? &out_.subAdminGroups->count : nullptr,
                            out_.listFields ? &out_.listFields->count : nullptr,
                            out_.sortList ? &out_.sortList->count : nullptr,
                            out_.indexes ? &out_.indexes->count : nullptr,
                            out_.properties ? &out_.properties->count : nullptr})
      if (count != nullptr) *count = 0;
    if (out_.archive != nullptr) *out_.archive = QXArchiveInfoStruct{};
    if (out_.audit != nullptr) *out_.audit = QXAuditInfoStruct{};
    if (out_.helpText != nullptr) *out_.helpText = nullptr;
    if (out_.changeDiary != nullptr) *out_.changeDiary = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    EmptyTrailerNames(out_);
    args_.name = Text(name_);
    // defaultVui, timestamp and inheritance have no bit of their own in this mask.
    args_.option = MaskOf({{out_.schema, 0x1}, {out_.permissions, 0x2},
                           {out_.subAdminGroups, 0x4}, {out_.listFields, 0x8},
                           {out_.sortList, 0x10}, {out_.indexes, 0x20}, {out_.helpText, 0x40},
                           {out_.changeDiary, 0x80}, {out_.properties, 0x100},
                           {out_.archive, 0x200}, {out_.audit, 0x400}, {out_.owner, 0x800},
                           {out_.lastChanged, 0x1000}});
    // For a read, only the control record and the name are checked, and that result is the result
    // of Check.
    return CheckControlAndName(control, name_, false, status);
  }
  CallArgs RecordedArgs() const override { return {name_}; }
  // Moves each reply part to its output through Take, passing the XDR routine of its type. The
  // archive alone is translated by ArchiveFromWire, because the API and wire records differ; when
  // the caller wants no archive, the wire record goes to Drop instead.
  void HandOver(QXSessionState *, void *reply) override {
    GetSchemaResult *got = ReplyOf(reply);
    Take(out_.schema, &got->schema, xdr_QXCompoundSchema);
    Take(out_.inheritance, &got->inheritance, xdr_QXSchemaInheritanceList);
    Take(out_.permissions, &got->permissions, xdr_QXPermissionList);
    Take(out_.subAdminGroups, &got->subAdminGroups, xdr_QXInternalIdList);
    Take(out_.listFields, &got->listFields, xdr_QXEntryListFieldList);
    Take(out_.sortList, &got->sortList, xdr_QXSortList);
    Take(out_.indexes, &got->indexes, xdr_QXIndexList);
    if (out_.archive != nullptr)
      ArchiveFromWire(&got->archive, out_.archive);
    else
      Drop(xdr_WireArchiveInfo, &got->archive);
    Take(out_.audit, &got->audit, xdr_QXAuditInfoStruct);
    // defaultVui is a plain char buffer, so it is filled by TakeName rather than Take.
    TakeName(out_.defaultVui, got->defaultVui);
    TakeTrailer(out_, got);
    Take(out_.properties, &got->properties, xdr_QXPropList);
  }
  // Prints the same outputs except inheritance; the trailing text outputs go together in one
  // trailer built by TrailerOf.
  void PrintResults() override {
    qxapi::SchemaResults r;
    r.schema = out_.schema;
    r.permissions = out_.permissions;
    r.subAdminGroups = out_.subAdminGroups;
    r.listFields = out_.listFields;
    r.sortList = out_.sortList;
    r.indexes = out_.indexes;
    r.archive = out_.archive;
    r.audit = out_.audit;
    r.defaultVui = out_.defaultVui;
    r.trailer = TrailerOf(out_);
    r.properties = out_.properties;
    qxapi::PrintResultsQXGetSchema(r);
  }

 private:
  const char *name_;
  SchemaOutputs out_;
};

// ---- QXSetSchema and QXCreateSchema ------------------------------------------

struct SchemaInputs {
  QXCompoundSchema *schema;
  QXSchemaInheritanceList *inheritance;
  QXPermissionList *permissions;
  QXInternalIdList *subAdminGroups;
  QXEntryListFieldList *listFields;
  QXSortList *sortList;
  QXIndexList *indexes;
  QXArchiveInfoStruct *archive;
  QXAuditInfoStruct *audit;
  const char *defaultVui;
  const char *helpText;
  const char *owner;
  const char *changeDiary;
  QXPropList *properties;
};

// Both requests carry the definition; a null input goes as an empty list,
// an empty text or a zeroed record, and the inheritance list always empty.
class SchemaDefinitionBody : public DefinitionBody<SchemaDefinitionArgs, StatusResult> {
 public:
  SchemaDefinitionBody(const char *name, const SchemaInputs &in) : name_(name), in_(in) {}

 protected:
  // Runs the input checks through FirstFailure in this order and returns 0 or the first error.
  // subAdminGroups, audit, defaultVui, helpText and changeDiary get no check here. The schema
  // check is told !create, and an inheritance list is only checked for present items.
  int32_t CheckDefinition(QXStatusList *status, bool create) {
    const SchemaInputs &in = in_;
    return FirstFailure(
        [&] { return CheckCompoundSchema(in.schema, !create, status); },
        [&] {
          return in.inheritance != nullptr
                     ? CheckItemsPresent(in.inheritance->count, in.inheritance->items, status)
                     : 0;
        },
        [&] { return CheckPermissionList(in.permissions, true, status); },
        [&] { return CheckEntryListFieldList(in.listFields, status); },
        [&] { return CheckSortList(in.sortList, status); },
        [&] { return CheckIndexList(in.indexes, status); },
        [&] { return CheckArchiveInfo(in.archive, status); },
        [&] { return CheckName(in.owner, true, status); },
        [&] {
          // On create, a missing or empty property list skips its check, so a create with null
          // properties passes. On set, CheckPropList runs even for a null list.
          bool items = in.properties != nullptr && in.properties->count > 0;
          return create && !items ? 0 : CheckPropList(in.properties, true, status);
        });
  }
  // Fills args_ once the checks have passed. The name and texts go through Text, the lists through
  // Copy and the archive through ArchiveToWire; the schema and audit records are assigned only
  // when given. Inheritance is never filled.
  void FillDefinition() {
    args_.form = Text(name_);
    if (in_.schema != nullptr) args_.schema = *in_.schema;
    Copy(&args_.permissions, in_.permissions);
    Copy(&args_.subAdminGroups, in_.subAdminGroups);
    Copy(&args_.listFields, in_.listFields);
    Copy(&args_.sortList, in_.sortList);
    Copy(&args_.indexes, in_.indexes);
    ArchiveToWire(in_.archive, &args_.archive);
    if (in_.audit != nullptr) args_.audit = *in_.audit;
    args_.defaultVui = Text(in_.defaultVui);
    args_.helpText = Text(in_.helpText);
    args_.owner = Text(in_.owner);
    args_.changeDiary = Text(in_.changeDiary);
    Copy(&args_.properties, in_.properties);
  }
  template <typename L>
  static void Copy(L *to, const L *from) {
    // A null source leaves the args_ member as it was.
    if (from != nullptr) *to = *from;  // the request only reads the caller's items
  }

  const char *name_;
  SchemaInputs in_;
};

// Changes a form and may rename it. Only non-null inputs set a bit in the change mask, and a call
// that sets no bit ends after Check with a warning.
class SetSchemaBody : public SchemaDefinitionBody {
 public:
  SetSchemaBody(const char *name, const char *newName, const SchemaInputs &in)
      : SchemaDefinitionBody(name, in), newName_(newName) {}
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    int32_t result = CheckControlAndRename(control, name_, newName_, status);
    if (result >= QX_RETURN_ERROR) return result;
    // A rename counts only for a non-empty newName that differs from name. Renaming Orders to
    // Orders sets no 0x1 bit, and with no other input the call ends as nothing to change.
    const bool renamed = newName_ != nullptr && newName_[0] != '\0' &&
                         (name_ == nullptr || std::strcmp(newName_, name_) != 0);
    const SchemaInputs &in = in_;
    args_.changeMask =
        (renamed ? 0x1u : 0u) |
        MaskOf({{in.schema, 0x2}, {in.permissions, 0x4}, {in.subAdminGroups, 0x8},
                {in.listFields, 0x10}, {in.sortList, 0x20}, {in.indexes, 0x40},
                {in.helpText, 0x80}, {in.owner, 0x100}, {in.changeDiary, 0x200},
                {in.properties, 0x400}, {in.defaultVui, 0x800}, {in.archive, 0x1000},
                {in.audit, 0x2000}});
    // With no bit set, nothing is sent: nothingToChange_ makes EndsAfterChecks true, and the level
    // of the warning, as returned by AppendStatus, becomes the result.
    if (args_.changeMask == 0) {
      nothingToChange_ = true;
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, kMsgNothingToChange, ""));
    }
    // CheckDefinition returns only 0 or an error, so any nonzero result stops here, before args_
    // are filled.
    result = CheckDefinition(status, false);
    if (result != 0) return result;
    FillDefinition();
    // newName goes as an empty text unless the rename was counted.
    args_.newName = Text(renamed ? newName_ : "");
    return 0;
  }
  bool EndsAfterChecks() const override { return nothingToChange_; }
  // The inheritance position is recorded as nullptr whatever the caller passed.
  CallArgs RecordedArgs() const override {
    const SchemaInputs &in = in_;
    return {name_,          newName_,       in.schema,     nullptr,       in.permissions,
            in.subAdminGroups, in.listFields, in.sortList, in.indexes,     in.archive,
            in.audit,       in.defaultVui,  in.helpText,   in.owner,      in.changeDiary,
            in.properties};
  }

 private:
  const char *newName_;
  bool nothingToChange_ = false;
};

// Creates a form. The name check, CheckDefinition with create set, and the fill each run only
// after the previous step returned 0. There is no change mask, so every field of args_ is filled.
class CreateSchemaBody : public SchemaDefinitionBody {
 public:
  using SchemaDefinitionBody::SchemaDefinitionBody;
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    int32_t result = CheckControlAndName(control, name_, false, status);
    if (result == 0) result = CheckDefinition(status, true);
    if (result == 0) FillDefinition();
    return result;
  }
  CallArgs RecordedArgs() const override {
    const SchemaInputs &in = in_;
    return {name_,       in.schema,   nullptr,        in.permissions, in.subAdminGroups,
            in.listFields, in.sortList, in.indexes,   in.archive,     in.audit,
            in.defaultVui, in.helpText, in.owner,     in.changeDiary, in.properties};
  }
};

// ---- QXDeleteSchema ----------------------------------------------------------

// ---- QXGetListSchema and QXGetListSchemaWithAlias ----------------------------

class ListSchemaBody : public DefinitionBody<ListSchemaArgs, CountedNamesResult> {
 public:
  // args_ are set here rather than in Check, so they hold the inputs whether or not Check
  // succeeds. fieldIds and properties are assigned only when given.
  ListSchemaBody(QXTimestamp changedSince, uint32_t formType, const char *name,
                 QXInternalIdList *fieldIds, const char *secondName, QXPropList *properties,
                 QXNameList *names, QXNameList *aliases, bool withAliases)
      : name_(name), secondName_(secondName), names_(names), aliases_(aliases),
        withAliases_(withAliases), fieldIds_(fieldIds), properties_(properties) {
    args_.changedSince = changedSince;
    args_.formType = formType;
    args_.name = Text(name);
    args_.secondName = Text(secondName);
    if (fieldIds != nullptr) args_.fieldIds = *fieldIds;
    if (properties != nullptr) args_.properties = *properties;
  }
  void ClearOutputs() override {
    if (names_ != nullptr) names_->count = 0;
    // The aliases count is reset only in the alias variant.
    if (withAliases_ && aliases_ != nullptr) aliases_->count = 0;
  }
  // Stores the status list for Convert, which reports into it later from HandOver. Only the alias
  // variant checks the name. A null names output is refused, because HandOver always converts into
  // it.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    if (result == 0 && withAliases_) result = CheckName(name_, true, status);
    if (result == 0 && names_ == nullptr) result = Refuse(status, kMsgNoOutList);
    return result;
  }
  CallArgs RecordedArgs() const override {
    if (withAliases_)
      return {args_.changedSince, args_.formType, name_, fieldIds_, secondName_, properties_};
    return {args_.changedSince, args_.formType, name_, fieldIds_, properties_};
  }
  // Names always go through Convert. Aliases are converted only when the caller passed a list,
  // which the plain variant never does, so there the wire aliases always go to Drop.
  void HandOver(QXSessionState *, void *reply) override {
    CountedNamesResult *got = ReplyOf(reply);
    Convert(&got->names, names_);
    if (aliases_ != nullptr)
      Convert(&got->aliases, aliases_);
    else
      Drop(xdr_QXCountedTextList, &got->aliases);
  }
  void PrintResults() override {
    if (withAliases_)
      qxapi::PrintResultsQXGetListSchemaWithAlias(names_, aliases_);
    else
      qxapi::PrintResultsQXGetListSchema(names_);
  }

 private:
  // A list that cannot be converted comes back empty, with its ERROR.
  void Convert(QXCountedTextList *wire, QXNameList *names) {
    // WireNamesToNameList returns 0 on success; any other code is recorded through Refuse into the
    // status list kept by Check.
    int32_t code = WireNamesToNameList(wire, names);
    if (code != 0) Refuse(status_, code);
  }

  const char *name_;
  const char *secondName_;
  QXNameList *names_;
  QXNameList *aliases_;
  bool withAliases_;
  QXInternalIdList *fieldIds_;
  QXPropList *properties_;
};

// ---- QXGetMultipleSchemas ----------------------------------------------------

struct MultipleSchemaOutputs {
  QXBooleanList *exists;
  QXNameList *names;
  QXCompoundSchemaList *schemas;
  QXSchemaInheritanceListList *inheritance;
  QXPermissionListList *permissions;
  QXInternalIdListList *subAdminGroups;
  QXEntryListFieldListList *listFields;
  QXSortListList *sortLists;
  QXIndexListList *indexes;
  QXArchiveInfoList *archives;
  QXAuditInfoList *audits;
  QXNameList *defaultVuis;
  QXTextStringList *helpTexts;
  QXTimestampList *timestamps;
  QXAccessNameList *owners;
  QXAccessNameList *lastChanged;
  QXTextStringList *changeDiaries;
  QXPropListList *properties;
};

// Reads many forms at once, filtered by names, form types and field ids. Each output list is
// filled only when the caller supplied it.
class GetMultipleSchemasBody : public DefinitionBody<GetMultipleSchemasArgs,
                                                     GetMultipleSchemasResult> {
 public:
  GetMultipleSchemasBody(QXTimestamp changedSince, QXUnsignedIntList *formTypes,
                         QXNameList *names, QXInternalIdList *fieldIds,
                         const MultipleSchemaOutputs &out)
      : formTypes_(formTypes), names_(names), fieldIds_(fieldIds), out_(out) {
    // Only changedSince goes into args_ here; the filters enter args_ in Check, after their
    // checks.
    args_.changedSince = changedSince;
  }
  // Sets the count of each supplied output list to 0; only counts are touched.
  void ClearOutputs() override {
    const MultipleSchemaOutputs &o = out_;
    for (uint32_t *count :
         {o.exists ? &o.exists->count : nullptr, o.names ? &o.names->count : nullptr,
          o.schemas ? &o.schemas->count : nullptr,
          o.inheritance ? &o.inheritance->count : nullptr,
          o.permissions ? &o.permissions->count : nullptr,
          o.subAdminGroups ? &o.subAdminGroups->count : nullptr,
          o.listFields ? &o.listFields->count : nullptr,
          o.sortLists ? &o.sortLists->count : nullptr, o.indexes ? &o.indexes->count : nullptr,
          o.archives ? &o.archives->count : nullptr, o.audits ? &o.audits->count : nullptr,
          o.defaultVuis ? &o.defaultVuis->count : nullptr,
          o.helpTexts ? &o.helpTexts->count : nullptr,
          o.timestamps ? &o.timestamps->count : nullptr, o.owners ? &o.owners->count : nullptr,
          o.lastChanged ? &o.lastChanged->count : nullptr,
          o.changeDiaries ? &o.changeDiaries->count : nullptr,
          o.properties ? &o.properties->count : nullptr})
      if (count != nullptr) *count = 0;
  }
  // Each filter enters args_ only after its check passes. A warning below QX_RETURN_ERROR from a
  // filter check lets Check go on.
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    int32_t result = CheckControlRecord(control, status);
    if (result != 0) return result;
    // A null or empty names list is neither checked nor put into args_; the same holds for form
    // types below.
    if (names_ != nullptr && names_->count > 0) {
      result = CheckNameList(names_, true, status);
      if (result >= QX_RETURN_ERROR) return result;
      args_.names = *names_;
    }
    if (formTypes_ != nullptr && formTypes_->count > 0) {
      result = CheckItemsPresent(formTypes_->count, formTypes_->items, status);
      if (result >= QX_RETURN_ERROR) return result;
      args_.formTypes = *formTypes_;
    }
    // Unlike the other filters, fieldIds is taken even with count 0, and it goes into args_ as a
    // pointer rather than by value.
    if (fieldIds_ != nullptr) {
      result = CheckItemsPresent(fieldIds_->count, fieldIds_->items, status);
      if (result >= QX_RETURN_ERROR) return result;
      args_.fieldIds = fieldIds_;
    }
    const MultipleSchemaOutputs &o = out_;
    // As in the single read, inheritance has no bit; the archive and audit bits come last.
    args_.wanted = MaskOf({{o.exists, 0x1}, {o.names, 0x2}, {o.schemas, 0x4},
                           {o.permissions, 0x8}, {o.subAdminGroups, 0x10},
                           {o.listFields, 0x20}, {o.sortLists, 0x40}, {o.indexes, 0x80},
                           {o.defaultVuis, 0x100}, {o.helpTexts, 0x200},
                           {o.timestamps, 0x400}, {o.owners, 0x800}, {o.lastChanged, 0x1000},
                           {o.changeDiaries, 0x2000}, {o.properties, 0x4000},
                           {o.archives, 0x8000}, {o.audits, 0x10000}});
    return 0;
  }
  CallArgs RecordedArgs() const override {
    return {args_.changedSince, formTypes_, names_, fieldIds_};
  }
  void HandOver(QXSessionState *, void *reply) override {
    GetMultipleSchemasResult *got = ReplyOf(reply);
    const MultipleSchemaOutputs &o = out_;
    Take(o.exists, &got->exists, xdr_QXBooleanList);
    Take(o.names, &got->names, xdr_QXNameList);
    Take(o.schemas, &got->schemas, xdr_QXCompoundSchemaList);
    Take(o.inheritance, &got->inheritance, xdr_QXSchemaInheritanceListList);
    Take(o.permissions, &got->permissions, xdr_QXPermissionListList);
    Take(o.subAdminGroups, &got->subAdminGroups, xdr_QXInternalIdListList);
    Take(o.listFields, &got->listFields, xdr_QXEntryListFieldListList);
    Take(o.sortLists, &got->sortLists, xdr_QXSortListList);
    Take(o.indexes, &got->indexes, xdr_QXIndexListList);
    // Archives need translation record by record, so they go through TakeArchives instead of Take.
    TakeArchives(&got->archives);
    Take(o.audits, &got->audits, xdr_QXAuditInfoList);
    Take(o.defaultVuis, &got->defaultVuis, xdr_QXNameList);
    // TakeTrailerLists receives status_ and fills views_, which PrintResults later reads through
    // TrailerListsOf.
    TakeTrailerLists(o, got, &views_, status_);
    Take(o.properties, &got->properties, xdr_QXPropListList);
  }
  void PrintResults() override {
    const MultipleSchemaOutputs &o = out_;
    qxapi::MultipleSchemaResults r;
    r.exists = o.exists;
    r.names = o.names;
    r.schema = o.schemas;
    r.permissions = o.permissions;
    r.subAdminGroups = o.subAdminGroups;
    r.listFields = o.listFields;
    r.sortList = o.sortLists;
    r.indexes = o.indexes;
    r.archive = o.archives;
    r.audit = o.audits;
    r.defaultVui = o.defaultVuis;
    r.trailer = TrailerListsOf(o, views_);
    r.properties = o.properties;
    qxapi::PrintResultsQXGetMultipleSchemas(r);
  }

 private:
  // Each wire archive record translated into a new array of API records.
  void TakeArchives(WireArchiveInfoList *wire) {
    // When no archives are wanted or none came back, the wire list is dropped and the output is
    // left untouched.
    if (out_.archives == nullptr || wire->count == 0) {
      Drop(xdr_WireArchiveInfoList, wire);
      return;
    }
    // A reply of 3 wire records gives a zeroed array of 3 API records, each filled by
    // ArchiveFromWire, and the output becomes {3, items}.
    auto *items = static_cast<QXArchiveInfoStruct *>(
        qx::rec::heapCalloc(wire->count, sizeof(QXArchiveInfoStruct)));
    // If the array cannot be allocated, the wire list is still dropped, kMsgListNoMemory is
    // reported and the output keeps its earlier value.
    if (items == nullptr) {
      Drop(xdr_WireArchiveInfoList, wire);
      Refuse(status_, kMsgListNoMemory);
      return;
    }
    for (uint32_t i = 0; i < wire->count; ++i) ArchiveFromWire(&wire->items[i], &items[i]);
    *out_.archives = QXArchiveInfoList{wire->count, items};
    // The wire list is dropped only after every record has been translated.
    Drop(xdr_WireArchiveInfoList, wire);
  }

  QXUnsignedIntList *formTypes_;
  QXNameList *names_;
  QXInternalIdList *fieldIds_;
  MultipleSchemaOutputs out_;
  TrailerViews views_;
};

}  // namespace

extern "C" {

QX_EXPORT int32_t QXGetSchema(QXControlStruct *control, const char *name, QXCompoundSchema *schema,
                              QXSchemaInheritanceList *inheritance, QXPermissionList *permissions,
                              QXInternalIdList *subAdminGroups, QXEntryListFieldList *listFields,
                              QXSortList *sortList, QXIndexList *indexes,
                              QXArchiveInfoStruct *archive, QXAuditInfoStruct *audit,
                              char *defaultVui, char **helpText, QXTimestamp *timestamp,
                              char *owner, char *lastChanged, char **changeDiary,
                              QXPropList *properties, QXStatusList *status) {
  // The outputs are packed by position into SchemaOutputs, so this list must follow that struct's
  // field order.
  GetSchemaBody body(name, {schema, inheritance, permissions, subAdminGroups, listFields,
                            sortList, indexes, archive, audit, defaultVui, helpText, timestamp,
                            owner, lastChanged, changeDiary, properties});
  return RunEntry(Entry_QXGetSchema, control, status, body);
}

QX_EXPORT int32_t QXSetSchema(QXControlStruct *control, const char *name, const char *newName,
                              QXCompoundSchema *schema, QXSchemaInheritanceList *inheritance,
                              QXPermissionList *permissions, QXInternalIdList *subAdminGroups,
                              QXEntryListFieldList *listFields, QXSortList *sortList,
                              QXIndexList *indexes, QXArchiveInfoStruct *archive,
                              QXAuditInfoStruct *audit, const char *defaultVui,
                              const char *helpText, const char *owner, const char *changeDiary,
                              QXPropList *properties, void *reserved, QXStatusList *status) {
  (void)reserved;
  // reserved is ignored; the inputs are packed by position into SchemaInputs, in its field order.
  SetSchemaBody body(name, newName,
                     {schema, inheritance, permissions, subAdminGroups, listFields, sortList,
                      indexes, archive, audit, defaultVui, helpText, owner, changeDiary,
                      properties});
  return RunEntry(Entry_QXSetSchema, control, status, body);
}

QX_EXPORT int32_t QXCreateSchema(QXControlStruct *control, const char *name,
                                 QXCompoundSchema *schema, QXSchemaInheritanceList *inheritance,
                                 QXPermissionList *permissions, QXInternalIdList *subAdminGroups,
                                 QXEntryListFieldList *listFields, QXSortList *sortList,
                                 QXIndexList *indexes, QXArchiveInfoStruct *archive,
                                 QXAuditInfoStruct *audit, const char *defaultVui,
                                 const char *helpText, const char *owner,
                                 const char *changeDiary, QXPropList *properties,
                                 QXStatusList *status) {
  CreateSchemaBody body(name, {schema, inheritance, permissions, subAdminGroups, listFields,
                               sortList, indexes, archive, audit, defaultVui, helpText, owner,
                               changeDiary, properties});
  return RunEntry(Entry_QXCreateSchema, control, status, body);
}

QX_EXPORT int32_t QXDeleteSchema(QXControlStruct *control, const char *name, uint32_t option,
                                 QXStatusList *status) {
  // Deletion needs only the name and option, so it uses DeleteByNameBody under its own entry id.
  DeleteByNameBody body(name, option);
  return RunEntry(Entry_QXDeleteSchema, control, status, body);
}

QX_EXPORT int32_t QXGetListSchema(QXControlStruct *control, QXTimestamp changedSince,
                                  uint32_t formType, const char *name,
                                  QXInternalIdList *fieldIds, QXPropList *properties,
                                  QXNameList *names, QXStatusList *status) {
  // The plain list call is the alias body with no secondName, no aliases output and withAliases
  // false, so no name check is made.
  ListSchemaBody body(changedSince, formType, name, fieldIds, nullptr, properties, names,
                      nullptr, false);
  return RunEntry(Entry_QXGetListSchema, control, status, body);
}

QX_EXPORT int32_t QXGetListSchemaWithAlias(QXControlStruct *control, QXTimestamp changedSince,
                                           uint32_t formType, const char *name,
                                           QXInternalIdList *fieldIds, const char *secondName,
                                           QXPropList *properties, QXNameList *names,
                                           QXNameList *aliases, QXStatusList *status) {
  ListSchemaBody body(changedSince, formType, name, fieldIds, secondName, properties, names,
                      aliases, true);
  return RunEntry(Entry_QXGetListSchemaWithAlias, control, status, body);
}

QX_EXPORT int32_t QXGetMultipleSchemas(
    QXControlStruct *control, QXTimestamp changedSince, QXUnsignedIntList *formTypes,
    QXNameList *names, QXInternalIdList *fieldIds, QXBooleanList *exists,
    QXNameList *schemaNames, QXCompoundSchemaList *schemas,
    QXSchemaInheritanceListList *inheritance, QXPermissionListList *permissions,
    QXInternalIdListList *subAdminGroups, QXEntryListFieldListList *listFields,
    QXSortListList *sortLists, QXIndexListList *indexes, QXArchiveInfoList *archives,
    QXAuditInfoList *audits, QXNameList *defaultVuis, QXTextStringList *helpTexts,
    QXTimestampList *timestamps, QXAccessNameList *owners, QXAccessNameList *lastChanged,
    QXTextStringList *changeDiaries, QXPropListList *properties, QXStatusList *status) {
  // schemaNames fills the names output slot, while names is the input filter.
  GetMultipleSchemasBody body(
      changedSince, formTypes, names, fieldIds,
      {exists, schemaNames, schemas, inheritance, permissions, subAdminGroups, listFields,
       sortLists, indexes, archives, audits, defaultVuis, helpTexts, timestamps, owners,
       lastChanged, changeDiaries, properties});
  return RunEntry(Entry_QXGetMultipleSchemas, control, status, body);
}

}  // extern "C"
