// Filters, active links and escalations on the server: read, change,
// create, delete and list them. The three families differ only in their
// member tables (workflow_rules.h); the bodies below walk the rows.
#include "ops/definitions/workflow_rules.h"

#include "ops/definitions/report_files.h"

#include <algorithm>
#include <cstring>

#include "compat/name_lists.h"
#include "ops/validate.h"
#include "qx/api/workflow.h"
#include "qx/qxfree.h"
#include "recording/result_log_calls.h"
#include "rpc/wire_menu_records.h"
#include "rpc/wire_qualifiers.h"
#include "session/connection_state.h"

namespace {

using namespace definitions;
using namespace workflow;
using qxapi::recording::Arg;
using qxapi::recording::CallArgs;

// Message numbers this file reports: 54 warns that a set call gives nothing to change, 71 warns
// about missing or empty groups, 247 refuses an escalation time, and 8923 refuses a connection
// type other than 1.
constexpr int32_t kMsgNothingToChange = 54;
constexpr int32_t kMsgNoGroups = 71;
constexpr int32_t kMsgBadEscalationTime = 247;
constexpr int32_t kMsgBadConnectType = 8923;

// ---- the families ----------------------------------------------------------------

#define ROW(kind, Rule, member, getBit, setBit, ...) \
  MemberRow { Kind::kind, offsetof(Rule, member), getBit, setBit, __VA_ARGS__ }

// Filter table. The row order here is also the order of the out and given arrays in the exported
// filter calls and of the out[] indices in Print and PrintMultiple, so all of them must change
// together.
struct FilterFamily {
  using Rule = FilterRule;
  // Each row gives the kind, the member offset, the get bit and the change bit. As their use below
  // shows, the rest are the limit, the message for exceeding it, the value sent when absent, the
  // else-list flag, and whether a create call passes the member by pointer. Example: order above
  // 1000 is refused with message 169. A get bit of 0 adds nothing to the request's option.
  static constexpr MemberRow kRows[] = {
      ROW(Number, FilterRule, order, 0, 0x2, 1000, 169, 0, false, false),
      ROW(Connect, FilterRule, forms, 0, 0x4, 0, 0, 0, false, false),
      ROW(Number, FilterRule, operations, 0, 0x8, 31, 115, 0, false, false),
      ROW(Number, FilterRule, enable, 0, 0x10, 1, 251, 1, false, false),
      ROW(Query, FilterRule, query, 0x1, 0x20, 0, 0, 0, false, false),
      ROW(FilterActions, FilterRule, actions, 0x2, 0x40, 0, 0, 0, false, false),
      ROW(FilterActions, FilterRule, elseActions, 0x4, 0x80, 0, 0, 0, true, false),
  };
  // The first trailer bits: help text in the get mask (then change diary,
  // properties, owner, last changed by) and in the change mask (then owner,
  // change diary, properties).
  static constexpr uint32_t kGetTrailer = 0x8;
  // Starting at 0x100, the set trailer bits are help text 0x100, owner 0x200, change diary 0x400
  // and properties 0x800. The rename bit 0x1 sits below all the row bits.
  static constexpr uint32_t kSetTrailer = 0x100;
  // Decides whether filter-action checks follow escalation rules; false here.
  static constexpr bool kEscalation = false;
  // Each out[i] is cast by row position, so its index must follow kRows.
  static void Print(void *const out[], const qxapi::ObjectTrailer &trailer,
                    const QXPropList *properties) {
    qxapi::FilterResults r;
    r.order = static_cast<const uint32_t *>(out[0]);
    r.schemas = static_cast<const QXWorkflowConnectStruct *>(out[1]);
    r.operations = static_cast<const uint32_t *>(out[2]);
    r.enable = static_cast<const uint32_t *>(out[3]);
    r.query = static_cast<const QXQualifierStruct *>(out[4]);
    r.actions = static_cast<const QXFilterActionList *>(out[5]);
    r.elseActions = static_cast<const QXFilterActionList *>(out[6]);
    r.trailer = trailer;
    r.properties = properties;
    qxapi::PrintResultsQXGetFilter(r);
  }
  using Multiple = GetMultipleFiltersResult;
  // The queue class a get-several request is sent on.
  static constexpr int kMultipleQueue = kQueueFast;
  // Each out[i] here is a list, one entry per rule, cast by the same row positions as Print.
  static void PrintMultiple(void *const out[], const QXBooleanList *exists, const QXNameList *names,
                            const qxapi::ObjectTrailerLists &trailer,
                            const QXPropListList *properties) {
    qxapi::MultipleFilterResults r;
    r.exists = exists;
    r.names = names;
    r.order = static_cast<const QXUnsignedIntList *>(out[0]);
    r.schemas = static_cast<const QXWorkflowConnectList *>(out[1]);
    r.operations = static_cast<const QXUnsignedIntList *>(out[2]);
    r.enable = static_cast<const QXUnsignedIntList *>(out[3]);
    r.query = static_cast<const QXQualifierList *>(out[4]);
    r.actions = static_cast<const QXFilterActionListList *>(out[5]);
    r.elseActions = static_cast<const QXFilterActionListList *>(out[6]);
    r.trailer = trailer;
    r.properties = properties;
    qxapi::PrintResultsQXGetMultipleFilters(r);
  }
  static void PrintList(const QXNameList *names) { qxapi::PrintResultsQXGetListFilter(names); }
};

// Active-link table. As with filters, the row order must match the arrays of the active-link calls
// and the indices in Print and PrintMultiple.
struct ActiveLinkFamily {
  using Rule = ActiveLinkRule;
  // Control field and focus field have limit 0, so their values are not checked. They are also
  // passed by pointer even to the create call.
  static constexpr MemberRow kRows[] = {
      ROW(Number, ActiveLinkRule, order, 0, 0x2, 1000, 169, 0, false, false),
      ROW(Connect, ActiveLinkRule, forms, 0, 0x4, 0, 0, 0, false, false),
      ROW(Ids, ActiveLinkRule, groups, 0x1, 0x8, 0, 0, 0, false, false),
      ROW(Number, ActiveLinkRule, executeMask, 0, 0x10, 0x1fffff, 187, 0, false, false),
      ROW(Number, ActiveLinkRule, controlField, 0, 0x20, 0, 0, 0, false, true),
      ROW(Number, ActiveLinkRule, focusField, 0, 0x40, 0, 0, 0, false, true),
      ROW(Number, ActiveLinkRule, enable, 0, 0x80, 1, 251, 1, false, false),
      ROW(Query, ActiveLinkRule, query, 0x2, 0x100, 0, 0, 0, false, false),
      ROW(LinkActions, ActiveLinkRule, actions, 0x4, 0x200, 0, 0, 0, false, false),
      ROW(LinkActions, ActiveLinkRule, elseActions, 0x8, 0x400, 0, 0, 0, true, false),
  };
  // The get trailer starts at 0x10. The set trailer starts at 0x800, so help text takes 0x800 and
  // properties take 0x4000.
  static constexpr uint32_t kGetTrailer = 0x10;
  static constexpr uint32_t kSetTrailer = 0x800;
  static constexpr bool kEscalation = false;
  // Ten outputs are read by position, from order at out[0] to else actions at out[9].
  static void Print(void *const out[], const qxapi::ObjectTrailer &trailer,
                    const QXPropList *properties) {
    qxapi::ActiveLinkResults r;
    r.order = static_cast<const uint32_t *>(out[0]);
    r.schemas = static_cast<const QXWorkflowConnectStruct *>(out[1]);
    r.groups = static_cast<const QXInternalIdList *>(out[2]);
    r.executeMask = static_cast<const uint32_t *>(out[3]);
    r.controlField = static_cast<const QXInternalId *>(out[4]);
    r.focusField = static_cast<const QXInternalId *>(out[5]);
    r.enable = static_cast<const uint32_t *>(out[6]);
    r.query = static_cast<const QXQualifierStruct *>(out[7]);
    r.actions = static_cast<const QXActiveLinkActionList *>(out[8]);
    r.elseActions = static_cast<const QXActiveLinkActionList *>(out[9]);
    r.trailer = trailer;
    r.properties = properties;
    qxapi::PrintResultsQXGetActiveLink(r);
  }
  using Multiple = GetMultipleActiveLinksResult;
  // The queue class a get-several request is sent on.
  static constexpr int kMultipleQueue = kQueueList;
  static void PrintMultiple(void *const out[], const QXBooleanList *exists, const QXNameList *names,
                            const qxapi::ObjectTrailerLists &trailer,
                            const QXPropListList *properties) {
    qxapi::MultipleActiveLinkResults r;
    r.exists = exists;
    r.names = names;
    r.order = static_cast<const QXUnsignedIntList *>(out[0]);
    r.schemas = static_cast<const QXWorkflowConnectList *>(out[1]);
    r.groups = static_cast<const QXInternalIdListList *>(out[2]);
    r.executeMask = static_cast<const QXUnsignedIntList *>(out[3]);
    r.controlField = static_cast<const QXInternalIdList *>(out[4]);
    r.focusField = static_cast<const QXInternalIdList *>(out[5]);
    r.enable = static_cast<const QXUnsignedIntList *>(out[6]);
    r.query = static_cast<const QXQualifierList *>(out[7]);
    r.actions = static_cast<const QXActiveLinkActionListList *>(out[8]);
    r.elseActions = static_cast<const QXActiveLinkActionListList *>(out[9]);
    r.trailer = trailer;
    r.properties = properties;
    qxapi::PrintResultsQXGetMultipleActiveLinks(r);
  }
  static void PrintList(const QXNameList *names) { qxapi::PrintResultsQXGetListActiveLink(names); }
};

// Escalation table. Time replaces order and the connection row comes second, matching the out[]
// indices below.
struct EscalationFamily {
  using Rule = EscalationRule;
  // Time has no number limit; CheckRow sends it to CheckEscalationTime instead.
  static constexpr MemberRow kRows[] = {
      ROW(Time, EscalationRule, time, 0, 0x2, 0, 0, 0, false, false),
      ROW(Connect, EscalationRule, forms, 0, 0x4, 0, 0, 0, false, false),
      ROW(Number, EscalationRule, enable, 0, 0x8, 1, 251, 1, false, false),
      ROW(Query, EscalationRule, query, 0x1, 0x10, 0, 0, 0, false, false),
      ROW(FilterActions, EscalationRule, actions, 0x2, 0x20, 0, 0, 0, false, false),
      ROW(FilterActions, EscalationRule, elseActions, 0x4, 0x40, 0, 0, 0, true, false),
  };
  static constexpr uint32_t kGetTrailer = 0x8;
  static constexpr uint32_t kSetTrailer = 0x80;
  // Makes filter-action checks follow escalation rules for this family.
  static constexpr bool kEscalation = true;
  static void Print(void *const out[], const qxapi::ObjectTrailer &trailer,
                    const QXPropList *properties) {
    qxapi::EscalationResults r;
    r.time = static_cast<const QXEscalationTmStruct *>(out[0]);
    r.schemas = static_cast<const QXWorkflowConnectStruct *>(out[1]);
    r.enable = static_cast<const uint32_t *>(out[2]);
    r.query = static_cast<const QXQualifierStruct *>(out[3]);
    r.actions = static_cast<const QXFilterActionList *>(out[4]);
    r.elseActions = static_cast<const QXFilterActionList *>(out[5]);
    r.trailer = trailer;
    r.properties = properties;
    qxapi::PrintResultsQXGetEscalation(r);
  }
  using Multiple = GetMultipleEscalationsResult;
  // The queue class a get-several request is sent on.
  static constexpr int kMultipleQueue = kQueueFast;
  static void PrintMultiple(void *const out[], const QXBooleanList *exists, const QXNameList *names,
                            const qxapi::ObjectTrailerLists &trailer,
                            const QXPropListList *properties) {
    qxapi::MultipleEscalationResults r;
    r.exists = exists;
    r.names = names;
    r.time = static_cast<const QXEscalationTmList *>(out[0]);
    r.schemas = static_cast<const QXWorkflowConnectList *>(out[1]);
    r.enable = static_cast<const QXUnsignedIntList *>(out[2]);
    r.query = static_cast<const QXQualifierList *>(out[3]);
    r.actions = static_cast<const QXFilterActionListList *>(out[4]);
    r.elseActions = static_cast<const QXFilterActionListList *>(out[5]);
    r.trailer = trailer;
    r.properties = properties;
    qxapi::PrintResultsQXGetMultipleEscalations(r);
  }
  static void PrintList(const QXNameList *names) { qxapi::PrintResultsQXGetListEscalation(names); }
};
#undef ROW

// Rows per family: 7 for filters, 10 for active links and 6 for escalations. This count sizes
// every per-row array below.
template <typename F>
constexpr size_t kRowCount = sizeof F::kRows / sizeof F::kRows[0];

// ---- what each kind of member needs --------------------------------------------

struct KindTraits {
  // The bytes of one member in the rule record, used to copy it or zero it.
  size_t size;
  // Frees one member of a single-rule reply that the caller did not ask for.
  xdrproc_t codec;
  xdrproc_t listCodec;  // of the member's list in a get-several reply
};
// The final return is reached only for a kind outside the switch; it gives size 0 and no codecs.
KindTraits TraitsOf(Kind kind) {
  switch (kind) {
    case Kind::Number:
      return {sizeof(uint32_t), AsProc<uint32_t>(xdr_QXUInt), AsProc(xdr_QXUnsignedIntList)};
    case Kind::Connect:
      return {sizeof(QXWorkflowConnectStruct), AsProc(xdr_QXWorkflowConnectStruct),
              AsProc(xdr_QXWorkflowConnectList)};
    case Kind::Ids:
      return {sizeof(QXInternalIdList), AsProc(xdr_QXInternalIdList),
              AsProc(xdr_QXInternalIdListList)};
    case Kind::Query:
      return {sizeof(QXQualifierStruct), AsProc(xdr_QXQualifierStruct),
              AsProc(xdr_QXQualifierList)};
    case Kind::FilterActions:
      return {sizeof(QXFilterActionList), AsProc(xdr_QXFilterActionList),
              AsProc(xdr_QXFilterActionListList)};
    case Kind::LinkActions:
      return {sizeof(QXActiveLinkActionList), AsProc(xdr_QXActiveLinkActionList),
              AsProc(xdr_QXActiveLinkActionListList)};
    case Kind::Time:
      return {sizeof(QXEscalationTmStruct), AsProc(xdr_QXEscalationTmStruct),
              AsProc(xdr_QXEscalationTmList)};
  }
  return {0, nullptr, nullptr};
}

// Returns the address of a row's member inside a rule record, using the byte offset from the
// table.
char *At(void *rule, const MemberRow &row) { return static_cast<char *>(rule) + row.offset; }

// A member as the command log's argument.
Arg ArgOf(const MemberRow &row, const void *given, bool create) {
  switch (row.kind) {
    case Kind::Number:
      // A create call passes by-value numbers as addresses of its own parameters, so the log gets
      // the value. Set calls and by-pointer rows log the pointer, which is null when the member is
      // absent.
      if (create && !row.byPointer)
        return Arg(given != nullptr ? *static_cast<const uint32_t *>(given) : 0u);
      return Arg(static_cast<const uint32_t *>(given));
    case Kind::Connect: return Arg(static_cast<const QXWorkflowConnectStruct *>(given));
    case Kind::Ids: return Arg(static_cast<const QXInternalIdList *>(given));
    case Kind::Query: return Arg(static_cast<const QXQualifierStruct *>(given));
    case Kind::FilterActions: return Arg(static_cast<const QXFilterActionList *>(given));
    case Kind::LinkActions: return Arg(static_cast<const QXActiveLinkActionList *>(given));
    case Kind::Time: return Arg(static_cast<const QXEscalationTmStruct *>(given));
  }
  return Arg();
}

// Reads any list's count through QXNameList, so every list kind passed here must begin with the
// same count field.
uint32_t ListCount(const void *list) { return static_cast<const QXNameList *>(list)->count; }

// ---- get ------------------------------------------------------------------------

template <typename F>
class GetRuleBody : public DefinitionBody<NameOptionArgs, RuleResult<typename F::Rule>> {
  using Base = DefinitionBody<NameOptionArgs, RuleResult<typename F::Rule>>;

 public:
  // The caller's out array must hold exactly kRowCount<F> pointers, since that many are copied.
  // Example: a filter get that asks for query and owner sends option 0x1 | (0x8 << 3) = 0x41.
  GetRuleBody(const char *name, void *const out[], const TrailerOutputs &trailer)
      : name_(name), trailer_(trailer) {
    std::memcpy(out_, out, sizeof out_);
    uint32_t wanted = 0;
    for (size_t i = 0; i < kRowCount<F>; ++i)
      if (out_[i] != nullptr) wanted |= F::kRows[i].getBit;
    const uint32_t t = F::kGetTrailer;
    wanted |= MaskOf({{trailer.helpText, t}, {trailer.changeDiary, t << 1},
                      {trailer.properties, t << 2}, {trailer.owner, t << 3},
                      {trailer.lastChanged, t << 4}});
    this->args_.name = Text(name);
    this->args_.option = wanted;
  }
  // Leaves every wanted output empty. Record kinds get their leading 32-bit field zeroed; list
  // kinds get a zero count.
  void ClearOutputs() override {
    for (size_t i = 0; i < kRowCount<F>; ++i) {
      if (out_[i] == nullptr) continue;
      const MemberRow &row = F::kRows[i];
      if (row.kind == Kind::Number || row.kind == Kind::Connect || row.kind == Kind::Time ||
          row.kind == Kind::Query)
        std::memset(out_[i], 0, sizeof(uint32_t));  // the number, or the record's kind
      else
        static_cast<QXNameList *>(out_[i])->count = 0;
    }
    // The trailer timestamp goes to 0, the property counts to zero, and both heap text pointers to
    // null.
    if (trailer_.timestamp != nullptr) *trailer_.timestamp = 0;
    ZeroCounts(trailer_.properties);
    for (char **text : {trailer_.helpText, trailer_.changeDiary})
      if (text != nullptr) *text = nullptr;
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    // Kept so HandOver can report a connection that fails to convert.
    this->status_ = status;
    // The trailer name buffers are emptied before the check, so they read empty even when the
    // check refuses the call.
    EmptyTrailerNames(trailer_);
    return CheckControlAndName(control, name_, false, status);
  }
  // Only the rule name goes to the command log.
  CallArgs RecordedArgs() const override { return {name_}; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = Base::ReplyOf(reply);
    for (size_t i = 0; i < kRowCount<F>; ++i) {
      const MemberRow &row = F::kRows[i];
      const KindTraits traits = TraitsOf(row.kind);
      void *member = At(&got->rule, row);
      // An unwanted member is freed with its codec and zeroed in the reply.
      if (out_[i] == nullptr) {
        qxrpc_xdr_free(nullptr, traits.codec, member);
        std::memset(member, 0, traits.size);
        continue;
      }
      // A wanted member is copied bit for bit into the caller's output and then zeroed in the
      // reply. After that, the reply no longer refers to what the caller now holds.
      std::memcpy(out_[i], member, traits.size);
      std::memset(member, 0, traits.size);
      if (row.kind == Kind::Connect) {
        // The connection arrives in wire form and is converted in place in the caller's output. A
        // failure is reported to the status, but the remaining rows are still handed over.
        int32_t code = ConvertWorkflowConnectReply(static_cast<QXWorkflowConnectStruct *>(out_[i]));
        if (code != 0) Refuse(this->status_, code);
      }
    }
    TakeTrailer(trailer_, got);
    Take(trailer_.properties, &got->properties, xdr_QXPropList);
  }
  // Print reads the outputs in row order through the same out_ array that HandOver filled.
  void PrintResults() override { F::Print(out_, TrailerOf(trailer_), trailer_.properties); }

 private:
  const char *name_;
  // Holds one output pointer per row, in kRows order; null means not wanted.
  void *out_[kRowCount<F>];
  TrailerOutputs trailer_;
};

// ---- set and create ----------------------------------------------------------------

// The request carries copies of the caller's workflow connection (its form
// names in their wire form); every other member is the caller's own.
template <typename F>
class DefineRuleBody : public DefinitionBody<RuleDefinitionArgs<typename F::Rule>, StatusResult> {
 public:
  // The create flag selects the create checks and a zero change mask; newName is used only by set
  // calls.
  DefineRuleBody(bool create, const char *name, const char *newName, const void *const given[],
                 const TrailerInputs &in)
      : create_(create), name_(name), newName_(newName), in_(in) {
    // The given array must hold kRowCount<F> entries, each null when that member is not given.
    std::memcpy(given_, given, sizeof given_);
  }

  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    this->status_ = status;
    // Kept for Merged, which applies the report files under this control record.
    control_ = control;
    // Set calls also check the new name alongside the old one.
    int32_t result = create_ ? CheckControlAndName(control, name_, false, status)
                             : CheckControlAndRename(control, name_, newName_, status);
    if (result >= QX_RETURN_ERROR) return result;
    // A rename needs a set call and a new name that is non-empty and differs from the old one.
    // Example: name "A" with newName "A" is not a rename, so bit 0x1 stays clear.
    renames_ = !create_ && newName_ != nullptr && newName_[0] != '\0' &&
               std::strcmp(newName_, name_) != 0;
    // A set call with no rename and nothing sent only warns, and the run ends without sending. A
    // create call always goes on.
    if (!create_ && !renames_ && NothingGiven()) {
      nothingToChange_ = true;
      return static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, kMsgNothingToChange, ""));
    }
    for (size_t i = 0; i < kRowCount<F>; ++i) {
      int32_t code = CheckRow(F::kRows[i], given_[i], status);
      // The highest code so far is kept. A row's warning, such as message 71 for no groups,
      // therefore becomes the call's result unless something worse follows.
      if (code > result) result = code;
      if (result >= QX_RETURN_ERROR) return result;
    }
    // Properties count as present only when the list has at least one item.
    const bool hasProperties = in_.properties != nullptr && in_.properties->count > 0;
    int32_t code = CheckName(in_.owner, true, status);
    // The property list is checked on every set call, but on create only when it has items. An
    // error from the owner check skips the property check.
    if (code < QX_RETURN_ERROR && (!create_ || hasProperties))
      code = std::max(code, CheckPropList(in_.properties, true, status));
    if (code > result) result = code;
    if (result >= QX_RETURN_ERROR) return result;
    // Fill runs only when no check reached QX_RETURN_ERROR, so warnings still let the request go.
    Fill(hasProperties);
    return result;
  }
  bool EndsAfterChecks() const override { return nothingToChange_; }

  // Runs before sending. The connection copy and the report files go into the request here, after
  // Check and Fill built the rest.
  int32_t Prepare(QXSessionState *, QXStatusList *status) override {
    for (size_t i = 0; i < kRowCount<F>; ++i) {
      const MemberRow &row = F::kRows[i];
      // Only a sent connection is copied. A null connection or one of type 0 leaves the request's
      // member as Fill left it.
      if (row.kind != Kind::Connect || !Sent(row, given_[i])) continue;
      auto *copy = reinterpret_cast<QXWorkflowConnectStruct *>(At(&this->args_.rule, row));
      int32_t code = CopyQXWorkflowConnectStruct(
          copy, static_cast<const QXWorkflowConnectStruct *>(given_[i]));
      if (code == 0) code = ConvertWorkflowConnectRequest(copy);
      // Each family has one Connect row, so one pointer covers the copy. It is recorded even when
      // copying or converting failed, so Release frees whatever was built.
      copied_ = copy;
      if (code != 0) {
        Refuse(status, code);
        return QX_RETURN_ERROR;
      }
    }
    // Report files named in the active-link actions the request carries.
    QXActiveLinkActionList *lists[kRowCount<F>];
    // Collects the request's own active-link action lists, which Fill copied from the caller.
    // Filters and escalations have none, so nothing is prepared for them.
    size_t count = 0;
    for (size_t i = 0; i < kRowCount<F>; ++i)
      if (F::kRows[i].kind == Kind::LinkActions)
        lists[count++] = reinterpret_cast<QXActiveLinkActionList *>(At(&this->args_.rule, F::kRows[i]));
    // reports_.Prepare works on the lists in the request, not on the caller's.
    return count > 0 ? reports_.Prepare(lists, count, status) : 0;
  }
  // Once the server took the rule: the report files stored and deleted
  // under the name the rule has now.
  void Merged(QXSessionState *, QXStatusList *status) override {
    // After a rename, the report files follow the new name.
    reports_.Apply(control_, renames_ ? newName_ : name_, status);
  }
  void Release() override {
    reports_.ReleaseCopies();
    // Frees the converted connection copy; the pointer is then cleared so a second Release frees
    // nothing.
    if (copied_ != nullptr)
      qxrpc_xdr_free(nullptr, AsProc<QXWorkflowConnectStruct>(xdr_QXWorkflowConnectStruct),
                     copied_);
    copied_ = nullptr;
  }

  CallArgs RecordedArgs() const override {
    CallArgs args;
    // The rule's arguments start at slot 2. The order is name, then the new name on set calls
    // only, one slot per row, then help text, owner, change diary and properties. Example: an
    // active-link set call writes slots 2 to 17.
    int position = 2;
    args.at[position++] = Arg(name_);
    if (!create_) args.at[position++] = Arg(newName_);
    for (size_t i = 0; i < kRowCount<F>; ++i) args.at[position++] = ArgOf(F::kRows[i], given_[i], create_);
    args.at[position++] = Arg(in_.helpText);
    args.at[position++] = Arg(in_.owner);
    args.at[position++] = Arg(in_.changeDiary);
    args.at[position++] = Arg(in_.properties);
    return args;
  }

 protected:
  // A connection of type 0 counts as none.
  static bool Sent(const MemberRow &row, const void *given) {
    // Null is never sent. A connection must also have a non-zero type, while any other non-null
    // member counts as sent even when it is empty.
    if (given == nullptr) return false;
    return row.kind != Kind::Connect ||
           static_cast<const QXWorkflowConnectStruct *>(given)->type != 0;
  }
  // True only when no row is sent and no trailer input is given. An empty else list still counts
  // as given.
  bool NothingGiven() const {
    for (size_t i = 0; i < kRowCount<F>; ++i)
      if (Sent(F::kRows[i], given_[i])) return false;
    return in_.helpText == nullptr && in_.owner == nullptr && in_.changeDiary == nullptr &&
           in_.properties == nullptr;
  }

  int32_t CheckRow(const MemberRow &row, const void *given, QXStatusList *status) const {
    switch (row.kind) {
      case Kind::Number:
        // A limit of 0 means no check. Example: enable 2 on a filter exceeds the limit of 1 and is
        // refused with message 251.
        if (given != nullptr && row.limit != 0 && *static_cast<const uint32_t *>(given) > row.limit)
          return Refuse(status, row.limitError);
        return 0;
      case Kind::Time:
        // A create call must give a time, and any given time must pass CheckEscalationTime.
        if ((given == nullptr && create_) ||
            (given != nullptr && CheckEscalationTime(static_cast<const QXEscalationTmStruct *>(given)) != 0))
          return Refuse(status, kMsgBadEscalationTime);
        return 0;
      case Kind::Connect: {
        // An unsent connection passes. Only type 1 is accepted, and its form list is checked only
        // when it holds names.
        if (!Sent(row, given)) return 0;
        const auto *connect = static_cast<const QXWorkflowConnectStruct *>(given);
        if (connect->type != 1) return Refuse(status, kMsgBadConnectType);
        if (connect->u.formList != nullptr && connect->u.formList->count > 0)
          return CheckNameList(connect->u.formList, false, status);
        return 0;
      }
      case Kind::Ids:
        // Groups that are missing on create, or given but empty, only produce a warning; the call
        // still goes on.
        if ((given == nullptr && create_) || (given != nullptr && ListCount(given) == 0))
          return static_cast<int32_t>(AppendStatus(status, QX_MSG_WARNING, kMsgNoGroups, ""));
        return 0;
      case Kind::Query:
        // The qualifier goes to CheckQualifier even when none was given.
        return CheckQualifier(static_cast<QXQualifierStruct *>(const_cast<void *>(given)), true,
                              status);
      case Kind::FilterActions:
      case Kind::LinkActions: {
        // The action list is required by the create call; an else list is
        // checked only when it has items.
        if (row.elseList ? (given == nullptr || ListCount(given) == 0) : (given == nullptr && !create_))
          return 0;
        // A create call with no action list reaches the check below with a null list.
        void *list = const_cast<void *>(given);
        if (row.kind == Kind::LinkActions)
          return CheckActiveLinkActionList(static_cast<QXActiveLinkActionList *>(list), status);
        // The filter-action check receives the family's escalation flag and whether this row is
        // the else list.
        return CheckFilterActionList(static_cast<QXFilterActionList *>(list), F::kEscalation,
                                     row.elseList, status);
      }
    }
    return 0;
  }

  // The request: every member, with its value when the caller gave none.
  void Fill(bool hasProperties) {
    auto &a = this->args_;
    a.name = Text(name_);
    a.newName = Text(renames_ ? newName_ : nullptr);
    // Example: a renamed filter given order and owner gets the mask 0x1 | 0x2 | 0x200 = 0x203.
    uint32_t mask = renames_ ? 0x1 : 0;
    for (size_t i = 0; i < kRowCount<F>; ++i) {
      const MemberRow &row = F::kRows[i];
      char *member = At(&a.rule, row);
      // The change bit follows Sent, so a connection of type 0 sets no bit.
      if (Sent(row, given_[i])) mask |= row.setBit;
      if (row.kind == Kind::Number) {
        // An absent number is sent as the row's absent value, for example enable 1, with its
        // change bit clear.
        const uint32_t value =
            given_[i] != nullptr ? *static_cast<const uint32_t *>(given_[i]) : row.absent;
        std::memcpy(member, &value, sizeof value);
      } else if (row.kind == Kind::Time && given_[i] == nullptr) {
        // Only set calls reach here, because create requires a time. The time sent is an interval
        // of 300 with its change bit clear.
        auto *time = reinterpret_cast<QXEscalationTmStruct *>(member);
        time->escalationTmType = QX_ESCALATION_TYPE_INTERVAL;
        time->u.interval = 300;
      } else if (row.kind == Kind::Connect) {
        // Filled by Prepare with the converted copy.
      } else if (given_[i] != nullptr && !(row.elseList && ListCount(given_[i]) == 0)) {
        // This is a bitwise copy of the caller's record, so the request refers to whatever that
        // record points at. An empty else list is not copied.
        std::memcpy(member, given_[i], TraitsOf(row.kind).size);
      }
    }
    const uint32_t t = F::kSetTrailer;
    mask |= MaskOf({{in_.helpText, t}, {in_.owner, t << 1}, {in_.changeDiary, t << 2},
                    {in_.properties, t << 3}});
    // Create calls send a change mask of 0; the mask matters only to set calls.
    a.changeMask = create_ ? 0 : mask;
    a.helpText = Text(in_.helpText);
    a.owner = Text(in_.owner);
    a.changeDiary = Text(in_.changeDiary);
    // A set call sends any given property list; a create call sends only one that has items.
    if (in_.properties != nullptr && (!create_ || hasProperties)) a.properties = *in_.properties;
  }

  bool create_;
  const char *name_;
  const char *newName_;
  // Holds one input pointer per row, in kRows order.
  const void *given_[kRowCount<F>];
  TrailerInputs in_;
  // Set in Check and read by Fill and Merged.
  bool renames_ = false;
  bool nothingToChange_ = false;
  // The converted connection copy inside args_, freed by Release.
  void *copied_ = nullptr;
  QXControlStruct *control_ = nullptr;
  // The report files named in active-link actions: prepared before sending, applied once the
  // server takes the rule, and their copies released in Release.
  ReportFiles reports_;
};

// ---- list -----------------------------------------------------------------------------

template <typename F>
class GetListRuleBody : public DefinitionBody<GetListWorkflowArgs, MenuNamesResult> {
 public:
  GetListRuleBody(const char *form, QXTimestamp changedSince, QXPropList *properties,
                  QXNameList *out)
      : form_(form), out_(out) {
    args_.form = Text(form);
    args_.changedSince = changedSince;
    // A given property list is copied into the request; without one, that member stays as
    // constructed.
    if (properties != nullptr) args_.properties = *properties;
  }
  void ClearOutputs() override { ZeroCounts(out_); }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    status_ = status;
    // The third argument marks a missing output list.
    return CheckControlAndListArgs(control, form_, out_ == nullptr, status);
  }
  CallArgs RecordedArgs() const override { return {form_, args_.changedSince}; }
  void HandOver(QXSessionState *, void *reply) override {
    // The reply's names are converted into the caller's list, and a failed conversion is reported
    // to the status.
    int32_t code = WireNamesToNameList(&ReplyOf(reply)->names, out_);
    if (code != 0) Refuse(status_, code);
  }
  void PrintResults() override { F::PrintList(out_); }

 private:
  const char *form_;
  QXNameList *out_;
};

// ---- get several -------------------------------------------------------------------

struct MultipleTrailerOutputs {
  // Parallel lists, one entry per rule, each wanted when non-null.
  QXTextStringList *helpTexts;
  QXTimestampList *timestamps;
  QXAccessNameList *owners;
  QXAccessNameList *lastChanged;
  QXTextStringList *changeDiaries;
  QXPropListList *properties;
};

// The reply holds one list per row, in row order, right after the names.
template <typename F>
QXNameList *ListAt(typename F::Multiple *reply, size_t row) {
  using R = typename F::Multiple;
  // Checks at compile time that exactly kRowCount<F> list headers, each the size of a QXNameList,
  // lie between names and helpTexts. Example: for active links, row 2 (groups) sits three headers
  // after names.
  static_assert(offsetof(R, helpTexts) == offsetof(R, names) + (kRowCount<F> + 1) * sizeof(QXNameList),
                "one list header per row after the names");
  // Reaching a row list by offset relies on every row list having the size of QXNameList, which
  // the assertion enforces.
  return reinterpret_cast<QXNameList *>(reinterpret_cast<char *>(&reply->names) +
                                        (row + 1) * sizeof(QXNameList));
}

// The wanted mask has one bit per list in reply order: exists, names, the
// rows, then the trailer lists.
template <typename F>
class GetMultipleRulesBody : public DefinitionBody<GetMultipleArgs, typename F::Multiple> {
  using Base = DefinitionBody<GetMultipleArgs, typename F::Multiple>;

 public:
  // The out array must hold kRowCount<F> pointers, one list per row.
  GetMultipleRulesBody(QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
                       QXNameList *outNames, void *const out[], const MultipleTrailerOutputs &trailer)
      : names_(names), exists_(exists), outNames_(outNames), trailer_(trailer) {
    std::memcpy(out_, out, sizeof out_);
    this->args_.changedSince = changedSince;
    // Row bits start at 0x4 and the trailer bits follow the last row. Example: filters use 0x4 to
    // 0x100 for rows, so help texts get 0x200 and properties 0x4000. For active links, help texts
    // get 0x1000.
    uint32_t bit = 0x4;
    uint32_t wanted = MaskOf({{exists, 0x1}, {outNames, 0x2}});
    for (size_t i = 0; i < kRowCount<F>; ++i, bit <<= 1)
      if (out_[i] != nullptr) wanted |= bit;
    wanted |= MaskOf({{trailer.helpTexts, bit}, {trailer.timestamps, bit << 1},
                      {trailer.owners, bit << 2}, {trailer.lastChanged, bit << 3},
                      {trailer.changeDiaries, bit << 4}, {trailer.properties, bit << 5}});
    this->args_.wanted = wanted;
  }
  // Get-several requests go on the family's queue class, whatever value is passed in.
  int CallQueue(int) const override { return F::kMultipleQueue; }
  void ClearOutputs() override {
    ZeroCounts(exists_, outNames_, trailer_.helpTexts, trailer_.timestamps, trailer_.owners,
               trailer_.lastChanged, trailer_.changeDiaries, trailer_.properties);
    // Row lists are zeroed through QXNameList, which relies on the same header layout as ListAt.
    for (void *list : out_) ZeroCounts(static_cast<QXNameList *>(list));
  }
  int32_t Check(QXControlStruct *control, QXStatusList *status) override {
    this->status_ = status;
    int32_t result = CheckControlRecord(control, status);
    // Any nonzero result, a warning included, stops the check before the names go into the
    // request.
    if (result != 0) return result;
    return SendNames(names_, &this->args_.names, status);
  }
  CallArgs RecordedArgs() const override { return {this->args_.changedSince, names_}; }
  void HandOver(QXSessionState *, void *reply) override {
    auto *got = Base::ReplyOf(reply);
    Take(exists_, &got->exists, xdr_QXBooleanList);
    Take(outNames_, &got->names, xdr_QXNameList);
    for (size_t i = 0; i < kRowCount<F>; ++i) {
      const MemberRow &row = F::kRows[i];
      // Each row list is moved to the caller or freed. The reply's header is then reset to an
      // empty list, so the reply no longer refers to it.
      QXNameList *list = ListAt<F>(got, i);
      auto *out = static_cast<QXNameList *>(out_[i]);
      if (out == nullptr) {
        qxrpc_xdr_free(nullptr, TraitsOf(row.kind).listCodec, list);
      } else {
        *out = *list;
        // Connection lists are converted in the caller's copy. A failure is reported and the
        // handover goes on.
        if (row.kind == Kind::Connect) {
          int32_t code =
              ConvertWorkflowConnectReplyList(reinterpret_cast<QXWorkflowConnectList *>(out));
          if (code != 0) Refuse(this->status_, code);
        }
      }
      *list = QXNameList{};
    }
    // The trailer lists go through views_, which PrintResults reads back.
    TakeTrailerLists(trailer_, got, &views_, this->status_);
    Take(trailer_.properties, &got->properties, xdr_QXPropListList);
  }
  void PrintResults() override {
    F::PrintMultiple(out_, exists_, outNames_, TrailerListsOf(trailer_, views_),
                     trailer_.properties);
  }

 private:
  QXNameList *names_;
  QXBooleanList *exists_;
  QXNameList *outNames_;
  void *out_[kRowCount<F>];
  MultipleTrailerOutputs trailer_;
  TrailerViews views_;
};

// The Run helpers build a family's body on the stack and let RunEntry drive it under the given
// entry row.
template <typename F>
int32_t RunGetMultiple(EntryRow row, QXControlStruct *control, QXTimestamp changedSince,
                       QXNameList *names, QXBooleanList *exists, QXNameList *outNames,
                       void *const out[], const MultipleTrailerOutputs &trailer,
                       QXStatusList *status) {
  GetMultipleRulesBody<F> body(changedSince, names, exists, outNames, out, trailer);
  return RunEntry(row, control, status, body);
}

template <typename F>
int32_t RunGet(EntryRow row, QXControlStruct *control, const char *name, void *const out[],
               const TrailerOutputs &trailer, QXStatusList *status) {
  GetRuleBody<F> body(name, out, trailer);
  return RunEntry(row, control, status, body);
}

// Body defaults to DefineRuleBody<F>; set and create share it and differ only by the create flag.
template <typename F, typename Body = DefineRuleBody<F>>
int32_t RunDefine(EntryRow row, bool create, QXControlStruct *control, const char *name,
                  const char *newName, const void *const given[], const TrailerInputs &in,
                  QXStatusList *status) {
  Body body(create, name, newName, given, in);
  return RunEntry(row, control, status, body);
}

template <typename F>
int32_t RunGetList(EntryRow row, QXControlStruct *control, const char *form,
                   QXTimestamp changedSince, QXPropList *properties, QXNameList *names,
                   QXStatusList *status) {
  GetListRuleBody<F> body(form, changedSince, properties, names);
  return RunEntry(row, control, status, body);
}

}  // namespace

extern "C" {

// ---- filters ----------------------------------------------------------------------------

QX_EXPORT int32_t QXGetFilter(QXControlStruct *control, const char *name, uint32_t *order,
                              QXWorkflowConnectStruct *connect, uint32_t *operations,
                              uint32_t *enable, QXQualifierStruct *query,
                              QXFilterActionList *actions, QXFilterActionList *elseActions,
                              char **helpText, QXTimestamp *timestamp, char *owner,
                              char *lastChanged, char **changeDiary, QXPropList *properties,
                              QXStatusList *status) {
  // The order of this array must match FilterFamily::kRows.
  void *const out[] = {order, connect, operations, enable, query, actions, elseActions};
  return RunGet<FilterFamily>(Entry_QXGetFilter, control, name, out,
                              {helpText, timestamp, owner, lastChanged, changeDiary, properties},
                              status);
}

QX_EXPORT int32_t QXSetFilter(QXControlStruct *control, const char *name, const char *newName,
                              uint32_t *order, QXWorkflowConnectStruct *connect,
                              uint32_t *operations, uint32_t *enable, QXQualifierStruct *query,
                              QXFilterActionList *actions, QXFilterActionList *elseActions,
                              const char *helpText, const char *owner, const char *changeDiary,
                              QXPropList *properties, QXStatusList *status) {
  // In a set call every member is a pointer, and a null one keeps its change bit clear.
  const void *const given[] = {order, connect, operations, enable, query, actions, elseActions};
  return RunDefine<FilterFamily>(Entry_QXSetFilter, false, control, name, newName, given,
                                 {helpText, owner, changeDiary, properties}, status);
}

QX_EXPORT int32_t QXCreateFilter(QXControlStruct *control, const char *name, uint32_t order,
                                 QXWorkflowConnectStruct *connect, uint32_t operations,
                                 uint32_t enable, QXQualifierStruct *query,
                                 QXFilterActionList *actions, QXFilterActionList *elseActions,
                                 const char *helpText, const char *owner,
                                 const char *changeDiary, QXPropList *properties,
                                 QXStatusList *status) {
  // By-value create arguments are passed by address, so order, operations and enable are never
  // null here. The parameters outlive the body, which ends within this call.
  const void *const given[] = {&order, connect, &operations, &enable, query, actions, elseActions};
  return RunDefine<FilterFamily>(Entry_QXCreateFilter, true, control, name, nullptr, given,
                                 {helpText, owner, changeDiary, properties}, status);
}

QX_EXPORT int32_t QXDeleteFilter(QXControlStruct *control, const char *name,
                                 uint32_t deleteOption, QXStatusList *status) {
  // Deletion goes through the shared by-name body with the caller's delete option.
  DeleteByNameBody body(name, deleteOption);
  return RunEntry(Entry_QXDeleteFilter, control, status, body);
}

QX_EXPORT int32_t QXGetListFilter(QXControlStruct *control, const char *formName,
                                  QXTimestamp changedSince, QXPropList *properties,
                                  QXNameList *names, QXStatusList *status) {
  return RunGetList<FilterFamily>(Entry_QXGetListFilter, control, formName, changedSince,
                                  properties, names, status);
}

// ---- active links ---------------------------------------------------------------------------

QX_EXPORT int32_t QXGetActiveLink(QXControlStruct *control, const char *name, uint32_t *order,
                                  QXWorkflowConnectStruct *connect, QXInternalIdList *groups,
                                  uint32_t *executeMask, QXInternalId *controlField,
                                  QXInternalId *focusField, uint32_t *enable,
                                  QXQualifierStruct *query, QXActiveLinkActionList *actions,
                                  QXActiveLinkActionList *elseActions, char **helpText,
                                  QXTimestamp *timestamp, char *owner, char *lastChanged,
                                  char **changeDiary, QXPropList *properties,
                                  QXStatusList *status) {
  // Ten outputs in ActiveLinkFamily::kRows order.
  void *const out[] = {order,      connect, groups, executeMask, controlField,
                       focusField, enable,  query,  actions,     elseActions};
  return RunGet<ActiveLinkFamily>(
      Entry_QXGetActiveLink, control, name, out,
      {helpText, timestamp, owner, lastChanged, changeDiary, properties}, status);
}

QX_EXPORT int32_t QXSetActiveLink(QXControlStruct *control, const char *name,
                                  const char *newName, uint32_t *order,
                                  QXWorkflowConnectStruct *connect, QXInternalIdList *groups,
                                  uint32_t *executeMask, QXInternalId *controlField,
                                  QXInternalId *focusField, uint32_t *enable,
                                  QXQualifierStruct *query, QXActiveLinkActionList *actions,
                                  QXActiveLinkActionList *elseActions, const char *helpText,
                                  const char *owner, const char *changeDiary,
                                  QXPropList *properties, QXStatusList *status) {
  const void *const given[] = {order,      connect, groups, executeMask, controlField,
                               focusField, enable,  query,  actions,     elseActions};
  return RunDefine<ActiveLinkFamily>(
      Entry_QXSetActiveLink, false, control, name, newName, given,
      {helpText, owner, changeDiary, properties}, status);
}

QX_EXPORT int32_t QXCreateActiveLink(QXControlStruct *control, const char *name, uint32_t order,
                                     QXWorkflowConnectStruct *connect, QXInternalIdList *groups,
                                     uint32_t executeMask, QXInternalId *controlField,
                                     QXInternalId *focusField, uint32_t enable,
                                     QXQualifierStruct *query, QXActiveLinkActionList *actions,
                                     QXActiveLinkActionList *elseActions, const char *helpText,
                                     const char *owner, const char *changeDiary,
                                     QXPropList *properties, QXStatusList *status) {
  // Control field and focus field stay pointers on create, matching their by-pointer rows. Order,
  // execute mask and enable are addresses of the parameters.
  const void *const given[] = {&order,     connect, groups, &executeMask, controlField,
                               focusField, &enable, query,  actions,      elseActions};
  return RunDefine<ActiveLinkFamily>(
      Entry_QXCreateActiveLink, true, control, name, nullptr, given,
      {helpText, owner, changeDiary, properties}, status);
}

QX_EXPORT int32_t QXDeleteActiveLink(QXControlStruct *control, const char *name,
                                     uint32_t deleteOption, QXStatusList *status) {
  DeleteByNameBody body(name, deleteOption);
  return RunEntry(Entry_QXDeleteActiveLink, control, status, body);
}

QX_EXPORT int32_t QXGetListActiveLink(QXControlStruct *control, const char *formName,
                                      QXTimestamp changedSince, QXPropList *properties,
                                      QXNameList *names, QXStatusList *status) {
  return RunGetList<ActiveLinkFamily>(Entry_QXGetListActiveLink, control, formName,
                                      changedSince, properties, names, status);
}

// ---- escalations ------------------------------------------------------------------------------

QX_EXPORT int32_t QXGetEscalation(QXControlStruct *control, const char *name,
                                  QXEscalationTmStruct *time, QXWorkflowConnectStruct *connect,
                                  uint32_t *enable, QXQualifierStruct *query,
                                  QXFilterActionList *actions, QXFilterActionList *elseActions,
                                  char **helpText, QXTimestamp *timestamp, char *owner,
                                  char *lastChanged, char **changeDiary, QXPropList *properties,
                                  QXStatusList *status) {
  // Six outputs in EscalationFamily::kRows order, with time first.
  void *const out[] = {time, connect, enable, query, actions, elseActions};
  return RunGet<EscalationFamily>(
      Entry_QXGetEscalation, control, name, out,
      {helpText, timestamp, owner, lastChanged, changeDiary, properties}, status);
}

QX_EXPORT int32_t QXSetEscalation(QXControlStruct *control, const char *name,
                                  const char *newName, QXEscalationTmStruct *time,
                                  QXWorkflowConnectStruct *connect, uint32_t *enable,
                                  QXQualifierStruct *query, QXFilterActionList *actions,
                                  QXFilterActionList *elseActions, const char *helpText,
                                  const char *owner, const char *changeDiary,
                                  QXPropList *properties, QXStatusList *status) {
  // Time may be null on a set call; the request then carries an interval of 300 with its change
  // bit clear.
  const void *const given[] = {time, connect, enable, query, actions, elseActions};
  return RunDefine<EscalationFamily>(Entry_QXSetEscalation, false, control, name, newName, given,
                                     {helpText, owner, changeDiary, properties}, status);
}

QX_EXPORT int32_t QXCreateEscalation(QXControlStruct *control, const char *name,
                                     QXEscalationTmStruct *time,
                                     QXWorkflowConnectStruct *connect, uint32_t enable,
                                     QXQualifierStruct *query, QXFilterActionList *actions,
                                     QXFilterActionList *elseActions, const char *helpText,
                                     const char *owner, const char *changeDiary,
                                     QXPropList *properties, QXStatusList *status) {
  // Time stays a pointer on create, and CheckRow refuses the call when it is null.
  const void *const given[] = {time, connect, &enable, query, actions, elseActions};
  return RunDefine<EscalationFamily>(Entry_QXCreateEscalation, true, control, name, nullptr,
                                     given, {helpText, owner, changeDiary, properties}, status);
}

QX_EXPORT int32_t QXDeleteEscalation(QXControlStruct *control, const char *name,
                                     uint32_t deleteOption, QXStatusList *status) {
  DeleteByNameBody body(name, deleteOption);
  return RunEntry(Entry_QXDeleteEscalation, control, status, body);
}

QX_EXPORT int32_t QXGetListEscalation(QXControlStruct *control, const char *formName,
                                      QXTimestamp changedSince, QXPropList *properties,
                                      QXNameList *names, QXStatusList *status) {
  return RunGetList<EscalationFamily>(Entry_QXGetListEscalation, control, formName,
                                      changedSince, properties, names, status);
}

// ---- several at once ---------------------------------------------------------------------------

QX_EXPORT int32_t QXGetMultipleFilters(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
    QXNameList *outNames, QXUnsignedIntList *orders, QXWorkflowConnectList *connects,
    QXUnsignedIntList *operations, QXUnsignedIntList *enables, QXQualifierList *queries,
    QXFilterActionListList *actions, QXFilterActionListList *elseActions,
    QXTextStringList *helpTexts, QXTimestampList *timestamps, QXAccessNameList *owners,
    QXAccessNameList *lastChanged, QXTextStringList *changeDiaries, QXPropListList *properties,
    QXStatusList *status) {
  // The lists follow FilterFamily::kRows, the order in which ListAt finds them in the reply.
  void *const out[] = {orders, connects, operations, enables, queries, actions, elseActions};
  return RunGetMultiple<FilterFamily>(
      Entry_QXGetMultipleFilters, control, changedSince, names, exists, outNames, out,
      {helpTexts, timestamps, owners, lastChanged, changeDiaries, properties}, status);
}

QX_EXPORT int32_t QXGetMultipleActiveLinks(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
    QXNameList *outNames, QXUnsignedIntList *orders, QXWorkflowConnectList *connects,
    QXInternalIdListList *groups, QXUnsignedIntList *executeMasks,
    QXInternalIdList *controlFields, QXInternalIdList *focusFields, QXUnsignedIntList *enables,
    QXQualifierList *queries, QXActiveLinkActionListList *actions,
    QXActiveLinkActionListList *elseActions, QXTextStringList *helpTexts,
    QXTimestampList *timestamps, QXAccessNameList *owners, QXAccessNameList *lastChanged,
    QXTextStringList *changeDiaries, QXPropListList *properties, QXStatusList *status) {
  // The ten lists follow ActiveLinkFamily::kRows, the order in which ListAt finds them in the
  // reply.
  void *const out[] = {orders,      connects, groups,  executeMasks, controlFields,
                       focusFields, enables,  queries, actions,      elseActions};
  return RunGetMultiple<ActiveLinkFamily>(
      Entry_QXGetMultipleActiveLinks, control, changedSince, names, exists, outNames, out,
      {helpTexts, timestamps, owners, lastChanged, changeDiaries, properties}, status);
}

QX_EXPORT int32_t QXGetMultipleEscalations(
    QXControlStruct *control, QXTimestamp changedSince, QXNameList *names, QXBooleanList *exists,
    QXNameList *outNames, QXEscalationTmList *times, QXWorkflowConnectList *connects,
    QXUnsignedIntList *enables, QXQualifierList *queries, QXFilterActionListList *actions,
    QXFilterActionListList *elseActions, QXTextStringList *helpTexts,
    QXTimestampList *timestamps, QXAccessNameList *owners, QXAccessNameList *lastChanged,
    QXTextStringList *changeDiaries, QXPropListList *properties, QXStatusList *status) {
  // The six lists follow EscalationFamily::kRows, with times first, as ListAt expects.
  void *const out[] = {times, connects, enables, queries, actions, elseActions};
  return RunGetMultiple<EscalationFamily>(
      Entry_QXGetMultipleEscalations, control, changedSince, names, exists, outNames, out,
      {helpTexts, timestamps, owners, lastChanged, changeDiaries, properties}, status);
}

}  // extern "C"
