/*
 * Encodes and decodes, on one XDR stream, filter, active-link and escalation rules, with their
 * assignments and actions and the request and reply records built from them, in the wire forms of
 * protocols 7 to 12. A small union engine (Arm, Bare, Union) codes a kind word and then the arm of
 * that kind. Tables of codecs pick, for each protocol, the codec that each arm or record slot
 * uses: AssignForm is switched by a flag, and each older RuleActions and ActionArms table inherits
 * a newer one and overrides what changed. Assignments nest through arithmetic, function and push
 * records back into Assign, which counts its depth in a thread-local counter and fails once it
 * passes kMaxRuleDepth. Rules takes the control-record generation, the user-name codecs, the owner
 * bound, the action table and the name bound, and builds Layout sequences for the get, set, create
 * and get-multiple calls. QX_WIRE_RECORD turns each entry of the included definition table into an
 * exported codec over one of those layouts.
 */
#include "rpc/wire_rule_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "rpc/wire_form_records.h"
#include "rpc/wire_layout_v12.h"
#include "rpc/wire_menu_records.h"
#include "rpc/wire_qualifiers.h"
#include "rpc/wire_shared_records.h"

namespace {

using namespace wirev12;

// ---- the union engine -------------------------------------------------------

// One arm of a union: its kind, the member of the record's union it fills
// and that member's codec.
template <uint32_t Kind, auto Member, auto Codec>
struct Arm {
  // The kind-word value that selects this arm. Union compares the coded tag against it, so two
  // arms with the same kKind cannot both be reached.
  static constexpr uint32_t kKind = Kind;
  template <typename U>
  static bool_t Code(XDR *stream, U *body) {
    // Applies the member codec to the union member named by the pointer-to-member. On decode the
    // codec fills that member, and on encode it reads it, so one arm type serves both directions.
    return Codec(stream, &(body->*Member));
  }
};
// An arm with nothing after its kind.
template <uint32_t Kind>
struct Bare {
  // A kind with no body. Only the kind word itself travels.
  static constexpr uint32_t kKind = Kind;
  template <typename U>
  static bool_t Code(XDR *, U *) {
    // Nothing is read or written, so the stream stays just after the kind word and the union
    // member is left untouched.
    return TRUE;
  }
};

// A union inside a record: the kind word `Tag`, then the arm of that kind
// over the union member `Body`. A kind no arm lists fails.
template <auto Tag, auto Body, typename... Arms>
struct Union {
  template <typename R>
  static bool_t Code(XDR *stream, R *record) {
    // A reference into the record. On decode the kind just read lands in the record's own tag
    // before any arm is chosen, and on encode the record's tag is the value written.
    uint32_t &kind = record->*Tag;
    // A failed kind word ends the coding before any arm runs.
    if (!xdr_QXUInt(stream, &kind)) return FALSE;
    // Holds the result of the matched arm. It stays FALSE when no arm matches.
    bool_t done = FALSE;
    // Tries the arms from left to right. The comma expression makes a matching arm count as listed
    // whatever its codec returns, and || stops at the first match, so when two arms share a kind
    // only the first ever runs. Example: kind 3 of an assignment skips arms 0, 1 and 2, codes
    // `process` as a string bounded at 256 and stops there.
    const bool listed =
        ((kind == Arms::kKind ? (done = Arms::Code(stream, &(record->*Body)), true) : false) || ...);
    // A listed kind returns the result of its codec. An unlisted kind, for example 9 in an
    // assignment, fails without coding any body.
    return listed ? done : FALSE;
  }
};

// The nesting of the assignment being coded on this thread.
thread_local int ruleDepth = 0;
// Scope guard for the assignment depth. Each live instance adds one to ruleDepth, and its
// destructor takes it back off on every return path, early failures included. The counter
// therefore equals the number of Assign calls active on this thread.
struct RuleLevel {
  RuleLevel() { ++ruleDepth; }
  ~RuleLevel() { --ruleDepth; }
  // The check runs after the increment, so the level that fails is the first one to push the count
  // past kMaxRuleDepth.
  bool TooDeep() const { return ruleDepth > kMaxRuleDepth; }
};

// Codes a record held through a pointer member with that record's own codec. The assignment arms
// and the advanced block of a notify use it.
template <auto Codec, typename T>
constexpr auto Optional = WireOptional<Codec, T>;
// Text has no length bound. Text256 is bounded at 256 characters, and the other WireString widths
// below bound their strings the same way.
constexpr auto Text = WireString<kNoMax>;
constexpr auto Text256 = WireString<256>;

// ---- assignments ------------------------------------------------------------

bool_t xdr_QXDDEStruct(XDR *stream, QXDDEStruct *dde) {
  using D = QXDDEStruct;
  // Six members in wire order. This same record serves assignment kind 6 and active-link action 6.
  return WireRecord<M<&D::serviceName, Text>, M<&D::topic, Text>, M<&D::item, Text>,
                    M<&D::action, xdr_QXUInt>, M<&D::pathToProgram, Text>,
                    M<&D::command, Text>>(stream, dde);
}

// Server, command, the index of the value taken, then the options for no match and for several
// matches.
bool_t xdr_QXAssignSQLStruct(XDR *stream, QXAssignSQLStruct *sql) {
  using S = QXAssignSQLStruct;
  return WireRecord<M<&S::server, xdr_QXServerName>, M<&S::sqlCommand, Text>,
                    M<&S::valueIndex, xdr_QXUInt>, M<&S::noMatchOption, xdr_QXUInt>,
                    M<&S::multiMatchOption, xdr_QXUInt>>(stream, sql);
}

// One engine for both forms of the assignment family: the protocol-7 form
// has 31-byte form names, the version-7 qualifier, and no assignment of
// type 8 (a filter API call); everything nested inside takes the same form.
template <bool V7>
struct AssignForm {
  // Form names take 31 bytes at protocol 7 and the current name codec otherwise. Every field
  // record nested inside this form uses the same choice.
  static constexpr auto FormName = V7 ? xdr_QXName31 : xdr_QXName;
  // A field assignment's qualifier follows the protocol of its form: the version-7 qualifier codec
  // nests the version-7 operands.
  static constexpr auto Qualifier = V7 ? xdr_QXQualifierStruct_v7 : xdr_QXQualifierStruct;

  // Both operands are whole assignments coded through Assign. Each nested arithmetic therefore
  // adds its operands to the same depth count.
  static bool_t ArithOp(XDR *stream, QXArithOpAssignStruct *op) {
    using A = QXArithOpAssignStruct;
    return WireRecord<M<&A::operation, xdr_QXUInt>, M<&A::operandLeft, Assign>,
                      M<&A::operandRight, Assign>>(stream, op);
  }
  // Function parameter lists and filter-API input lists are lists of assignments. Each element
  // goes back through Assign and its depth guard.
  static bool_t List(XDR *stream, QXAssignList *list) { return WireList<Assign>(stream, list); }
  static bool_t Function(XDR *stream, QXFunctionAssignStruct *function) {
    using F = QXFunctionAssignStruct;
    return WireRecord<M<&F::functionCode, xdr_QXUInt>, M<&F::parameterList, List>>(stream,
                                                                                  function);
  }
  // Reached only through the kind-8 arm of the current form. Its service name uses the current
  // name codec.
  static bool_t FilterApi(XDR *stream, QXAssignFilterApiStruct *api) {
    using F = QXAssignFilterApiStruct;
    return WireRecord<M<&F::serviceName, xdr_QXName>, M<&F::inputValues, List>,
                      M<&F::valueIndex, xdr_QXUInt>>(stream, api);
  }

  static bool_t Assign(XDR *stream, QXAssignStruct *assign) {
    // The guard lives until Assign returns, so every assignment nested below this one counts
    // against the same limit. An assignment that is too deep fails before its kind word is coded.
    RuleLevel level;
    if (level.TooDeep()) return FALSE;
    using A = QXAssignStruct;
    using U = decltype(A::u);
    // Protocol 7 lists no type 8: a second arm of type 0 stands in for it.
    using FilterApiArm =
        std::conditional_t<V7, Bare<0>,
                           Arm<8, &U::filterApi, Optional<FilterApi, QXAssignFilterApiStruct>>>;
    return Union<&A::assignType, &A::u, Bare<0>, Arm<1, &U::value, xdr_QXValueStruct>,
                 Arm<2, &U::field, Optional<Field, QXAssignFieldStruct>>,
                 Arm<3, &U::process, Text256>,
                 Arm<4, &U::arithOp, Optional<ArithOp, QXArithOpAssignStruct>>,
                 Arm<5, &U::function, Optional<Function, QXFunctionAssignStruct>>,
                 Arm<6, &U::dde, Optional<xdr_QXDDEStruct, QXDDEStruct>>,
                 Arm<7, &U::sql, Optional<xdr_QXAssignSQLStruct, QXAssignSQLStruct>>,
                 FilterApiArm>::Code(stream, assign);
  }

  // Server, form and qualifier come first. A kind word follows whose only listed arms are 1 (field
  // id), 4 (status history) and 6 (currency part), so kind 0 or any other kind fails. The two
  // match options come last. This codec has no depth guard of its own.
  static bool_t Field(XDR *stream, QXAssignFieldStruct *field) {
    using F = QXAssignFieldStruct;
    using U = decltype(F::u);
    return WireRecord<M<&F::server, xdr_QXServerName>, M<&F::schema, FormName>,
                      M<&F::qualifier, Qualifier>,
                      Union<&F::tag, &F::u, Arm<1, &U::fieldId, xdr_QXULong>,
                            Arm<4, &U::statusHistory, xdr_QXStatusHistoryValue>,
                            Arm<6, &U::currencyField, Optional<xdr_QXCurrencyPart, QXCurrencyPart>>>,
                      M<&F::noMatchOption, xdr_QXUInt>, M<&F::multiMatchOption, xdr_QXUInt>>(
        stream, field);
  }

  // A field id followed by the assignment that sets it. These make up set-fields lists and the
  // value pairs of guides and dialogs.
  static bool_t FieldAssign(XDR *stream, QXFieldAssignStruct *assign) {
    return WireRecord<M<&QXFieldAssignStruct::fieldId, xdr_QXULong>,
                      M<&QXFieldAssignStruct::assignment, Assign>>(stream, assign);
  }
  // A counted list of field assignments in this form.
  static bool_t FieldAssigns(XDR *stream, QXFieldAssignList *list) {
    return WireList<FieldAssign>(stream, list);
  }
  static bool_t Push(XDR *stream, QXPushFieldsStruct *push) {
    using P = QXPushFieldsStruct;
    // The target is a field record and the source is an assignment, which goes through the depth
    // guard.
    return WireRecord<M<&P::target, Field>, M<&P::source, Assign>>(stream, push);
  }
  // A counted list of push records in this form.
  static bool_t Pushes(XDR *stream, QXPushFieldsList *list) { return WireList<Push>(stream, list); }
};
using CurrentAssign = AssignForm<false>;
using Protocol7Assign = AssignForm<true>;

// ---- action members ---------------------------------------------------------

bool_t xdr_QXNotifyAdvancedStruct(XDR *stream, QXNotifyAdvancedStruct *advanced) {
  using N = QXNotifyAdvancedStruct;
  // Nine strings bounded at 256, then three unsigned long words.
  return WireRecord<M<&N::from, Text256>, M<&N::replyTo, Text256>, M<&N::cc, Text256>,
                    M<&N::bcc, Text256>, M<&N::organization, Text256>,
                    M<&N::mailboxName, Text256>, M<&N::headerTemplate, Text256>,
                    M<&N::footerTemplate, Text256>, M<&N::contentTemplate, Text256>,
                    M<&N::word1, xdr_QXULong>, M<&N::word2, xdr_QXULong>,
                    M<&N::word3, xdr_QXULong>>(stream, advanced);
}

// The full notify of the current form. The field list is followed by behaviour, permission and the
// advanced block, which is held behind a pointer and goes through Optional.
bool_t xdr_QXNotifyAction(XDR *stream, QXNotifyAction *notify) {
  using N = QXNotifyAction;
  return WireRecord<M<&N::user, Text256>, M<&N::notifyText, Text>,
                    M<&N::notifyPriority, xdr_QXUInt>, M<&N::notifyMechanism, xdr_QXUInt>,
                    M<&N::notifyMechanismXRef, xdr_QXULong>, M<&N::subjectText, Text256>,
                    M<&N::fieldIdListType, xdr_QXUInt>, M<&N::fieldIdList, xdr_QXInternalIdList>,
                    M<&N::notifyBehavior, xdr_QXUInt>, M<&N::notifyPermission, xdr_QXUInt>,
                    M<&N::notifyAdvanced, Optional<xdr_QXNotifyAdvancedStruct, QXNotifyAdvancedStruct>>>(
      stream, notify);
}

// Active-link message text may run to 4096 characters. The filter status record below allows only
// 256.
bool_t xdr_QXMessageStruct(XDR *stream, QXMessageStruct *message) {
  using S = QXMessageStruct;
  return WireRecord<M<&S::messageType, xdr_QXUInt>, M<&S::messageNum, xdr_QXLong>,
                    M<&S::messageText, WireString<4096>>,
                    M<&S::usePromptingPane, xdr_QXBoolean>>(stream, message);
}

// The status message of filter action 2: type, number and text bounded at 256.
bool_t xdr_QXFilterStatusStruct(XDR *stream, QXFilterStatusStruct *message) {
  using S = QXFilterStatusStruct;
  return WireRecord<M<&S::messageType, xdr_QXUInt>, M<&S::messageNum, xdr_QXLong>,
                    M<&S::messageText, Text256>>(stream, message);
}

// The current set-fields layout: the list, then the sample server and form. Protocols 8 and 9 send
// the list alone (xdr_SetFieldsV8).
bool_t xdr_QXSetFieldsActionStruct(XDR *stream, QXSetFieldsActionStruct *set) {
  using S = QXSetFieldsActionStruct;
  return WireRecord<M<&S::fieldList, xdr_QXFieldAssignList>,
                    M<&S::sampleServer, xdr_QXServerName>, M<&S::sampleSchema, xdr_QXName>>(
      stream, set);
}

// The same shape as set fields, carrying a push list.
bool_t xdr_QXPushFieldsActionStruct(XDR *stream, QXPushFieldsActionStruct *push) {
  using P = QXPushFieldsActionStruct;
  return WireRecord<M<&P::pushFieldsList, xdr_QXPushFieldsList>,
                    M<&P::sampleServer, xdr_QXServerName>, M<&P::sampleSchema, xdr_QXName>>(
      stream, push);
}

// Server, then an unbounded command string. Filter action 7 and active-link action 8 both use it.
bool_t xdr_QXSQLStruct(XDR *stream, QXSQLStruct *sql) {
  return WireRecord<M<&QXSQLStruct::server, xdr_QXServerName>, M<&QXSQLStruct::command, Text>>(
      stream, sql);
}

// The full guide call. Both value-pair lists and the sample names follow the four leading members
// that the protocol-8 variant keeps.
bool_t xdr_QXCallGuideStruct(XDR *stream, QXCallGuideStruct *guide) {
  using G = QXCallGuideStruct;
  return WireRecord<M<&G::serverName, xdr_QXServerName>, M<&G::guideName, xdr_QXName>,
                    M<&G::guideMode, xdr_QXUInt>, M<&G::guideTableId, xdr_QXULong>,
                    M<&G::inputValueFieldPairs, xdr_QXFieldAssignList>,
                    M<&G::outputValueFieldPairs, xdr_QXFieldAssignList>,
                    M<&G::sampleServer, xdr_QXServerName>, M<&G::sampleGuide, xdr_QXName>>(
      stream, guide);
}

// Not a union. The tag word and the field id or value are both coded whatever the tag holds.
bool_t xdr_QXGotoActionStruct(XDR *stream, QXGotoActionStruct *go) {
  using G = QXGotoActionStruct;
  return WireRecord<M<&G::tag, xdr_QXUInt>, M<&G::fieldIdOrValue, xdr_QXULong>>(stream, go);
}
// The label alone, bounded at 128 characters.
bool_t xdr_QXGotoGuideLabelStruct(XDR *stream, QXGotoGuideLabelStruct *label) {
  return WireString<128>(stream, &label->label);
}
// The title of the continue button alone, bounded at 64 characters.
bool_t xdr_QXWaitStruct(XDR *stream, QXWaitStruct *wait) {
  return WireString<64>(stream, &wait->continueButtonTitle);
}
// Only the close-all flag travels.
bool_t xdr_QXExitGuideStruct(XDR *stream, QXExitGuideStruct *exit) {
  return xdr_QXBoolean(stream, &exit->closeAll);
}
// Only the close-all flag travels. Protocol 7 codes active-link kind 12 without it.
bool_t xdr_QXCloseWindowStruct(XDR *stream, QXCloseWindowStruct *close) {
  return xdr_QXBoolean(stream, &close->closeAll);
}

// A current-form name and an unbounded value. xdr_MacroParmV7 is the variant with 31-byte names.
bool_t xdr_QXMacroParmStruct(XDR *stream, QXMacroParmStruct *parm) {
  return WireRecord<M<&QXMacroParmStruct::name, xdr_QXName>,
                    M<&QXMacroParmStruct::value, Text>>(stream, parm);
}
// Defines the counted-list codec for macro parameters from the element codec.
QX_WIRE_LIST(xdr_QXMacroParmList, QXMacroParmList, xdr_QXMacroParmStruct)

bool_t xdr_QXActiveLinkMacroStruct(XDR *stream, QXActiveLinkMacroStruct *macro) {
  using A = QXActiveLinkMacroStruct;
  // Macro name, unbounded text and the parameter list.
  return WireRecord<M<&A::macroName, xdr_QXName>, M<&A::macroText, Text>,
                    M<&A::macroParms, xdr_QXMacroParmList>>(stream, macro);
}

// Starts with the option word. The protocol-8 and protocol-7 variants below start at the field id
// instead and bound the menu differently.
bool_t xdr_QXFieldCharacteristicsStruct(XDR *stream, QXFieldCharacteristicsStruct *chars) {
  using C = QXFieldCharacteristicsStruct;
  return WireRecord<M<&C::option, xdr_QXUInt>, M<&C::fieldId, xdr_QXULong>,
                    M<&C::charMenu, WireString<255>>, M<&C::props, xdr_QXPropList>,
                    M<&C::focus, xdr_QXUInt>, M<&C::accessOption, xdr_QXUInt>>(stream, chars);
}

// Fifteen members in order, with the query in the current qualifier form. Protocol 7 stops after
// the output value pairs (xdr_OpenDialogV7).
bool_t xdr_QXOpenDialogStruct(XDR *stream, QXOpenDialogStruct *dialog) {
  using D = QXOpenDialogStruct;
  return WireRecord<M<&D::serverName, xdr_QXServerName>, M<&D::schemaName, xdr_QXName>,
                    M<&D::vuiLabel, xdr_QXName>, M<&D::closeBox, xdr_QXBoolean>,
                    M<&D::inputValueFieldPairs, xdr_QXFieldAssignList>,
                    M<&D::outputValueFieldPairs, xdr_QXFieldAssignList>,
                    M<&D::windowMode, xdr_QXInt>, M<&D::targetLocation, Text>,
                    M<&D::query, xdr_QXQualifierStruct>, M<&D::noMatchContinue, xdr_QXBoolean>,
                    M<&D::suppressEmptyLst, xdr_QXBoolean>, M<&D::msg, xdr_QXMessageStruct>,
                    M<&D::pollingInterval, xdr_QXLong>, M<&D::reportString, Text>,
                    M<&D::sortOrderList, xdr_QXSortList>>(stream, dialog);
}

using ComBody = decltype(QXCOMValueStruct::u);
// Interface id and transaction id, then a value union: kind 0 carries nothing, 1 a field id and 2
// a value. Any other kind fails.
bool_t xdr_QXCOMValueStruct(XDR *stream, QXCOMValueStruct *value) {
  using V = QXCOMValueStruct;
  return WireRecord<M<&V::valueIId, WireString<128>>, M<&V::transId, xdr_QXULong>,
                    Union<&V::valueType, &V::u, Bare<0>, Arm<1, &ComBody::fieldId, xdr_QXULong>,
                          Arm<2, &ComBody::value, xdr_QXValueStruct>>>(stream, value);
}

// Parameter names may run to 1025 characters.
bool_t xdr_QXCOMMethodParmStruct(XDR *stream, QXCOMMethodParmStruct *parm) {
  using P = QXCOMMethodParmStruct;
  return WireRecord<M<&P::parmName, WireString<1025>>, M<&P::parmType, xdr_QXUInt>,
                    M<&P::parmValue, xdr_QXCOMValueStruct>>(stream, parm);
}
// Counted list of COM method parameters.
QX_WIRE_LIST(xdr_QXCOMMethodParmList, QXCOMMethodParmList, xdr_QXCOMMethodParmStruct)

bool_t xdr_QXCOMMethodStruct(XDR *stream, QXCOMMethodStruct *method) {
  using C = QXCOMMethodStruct;
  // Method name and interface id bounded at 128, then type, return value and parameters.
  return WireRecord<M<&C::methodName, WireString<128>>, M<&C::methodIId, WireString<128>>,
                    M<&C::methodType, xdr_QXUInt>, M<&C::methodValue, xdr_QXCOMValueStruct>,
                    M<&C::parameterList, xdr_QXCOMMethodParmList>>(stream, method);
}
// Counted list of COM methods.
QX_WIRE_LIST(xdr_QXCOMMethodList, QXCOMMethodList, xdr_QXCOMMethodStruct)

bool_t xdr_QXAutomationStruct(XDR *stream, QXAutomationStruct *automation) {
  using A = QXAutomationStruct;
  // Server name bounded at 1025, class id at 128 and action at 2000 characters, then the
  // visibility flag and the method list.
  return WireRecord<M<&A::autoServerName, WireString<1025>>, M<&A::clsId, WireString<128>>,
                    M<&A::action, WireString<2000>>, M<&A::isVisible, xdr_QXBoolean>,
                    M<&A::methodList, xdr_QXCOMMethodList>>(stream, automation);
}

// ---- the procedure records ----------------------------------------------------

// Runs the layouts one after the other.
template <typename... Parts>
struct Sequence {
  // Runs each part's Code on the same record in order. && stops at the first part that fails, so
  // later parts are not coded and the whole call returns FALSE.
  template <typename R>
  static bool_t Code(XDR *stream, R *record) {
    return (Parts::Code(stream, record) && ...);
  }
};

// The action codecs of the rules of a protocol: the actions of protocols
// 10 to 12; filter actions of 9 and active-link actions of 8 and 9 at
// protocol 9; filter actions of 8 at protocol 8.
struct RuleActionsV10 {
  // Connect codes a rule's form connection and Query codes its qualifier. Filters and Links code
  // the action list of one rule, and FilterLists and LinkLists code the lists of lists in
  // get-multiple replies.
  static constexpr auto Connect = xdr_QXWorkflowConnectStruct;
  static constexpr auto Query = xdr_QXQualifierStruct;
  static constexpr auto Filters = xdr_QXFilterActionList;
  static constexpr auto FilterLists = xdr_QXFilterActionListList;
  static constexpr auto Links = xdr_QXActiveLinkActionList;
  static constexpr auto LinkLists = xdr_QXActiveLinkActionListList;
};
// Keeps the current connection and qualifier. Filter lists take their protocol-9 form, and
// active-link lists take the _v8 form that the active-link actions use at both 8 and 9.
struct RuleActionsV9 : RuleActionsV10 {
  static constexpr auto Filters = xdr_QXFilterActionList_v9;
  static constexpr auto FilterLists = xdr_QXFilterActionListList_v9;
  static constexpr auto Links = xdr_QXActiveLinkActionList_v8;
  static constexpr auto LinkLists = xdr_QXActiveLinkActionListList_v8;
};
// Only the filter lists step back, to their protocol-8 form. Active links keep the form inherited
// from RuleActionsV9.
struct RuleActionsV8 : RuleActionsV9 {
  static constexpr auto Filters = xdr_QXFilterActionList_v8;
  static constexpr auto FilterLists = xdr_QXFilterActionListList_v8;
};
// Protocol 7: its own actions, and the forms and the query of a rule in
// their version-7 forms.
struct RuleActionsV7 : RuleActionsV8 {
  // Overrides the connection, the qualifier and the action lists of a single rule. The
  // list-of-lists codecs stay as inherited from RuleActionsV8.
  static constexpr auto Connect = xdr_QXWorkflowConnectStruct_v7;
  static constexpr auto Query = xdr_QXQualifierStruct_v7;
  static constexpr auto Filters = xdr_QXFilterActionList_v7;
  static constexpr auto Links = xdr_QXActiveLinkActionList_v7;
};

// Order, form connection, operations word, enable flag and query, then the actions and the else
// actions. Both action lists use the same codec from A.
template <typename A>
bool_t FilterRuleOf(XDR *stream, FilterRule *rule) {
  using R = FilterRule;
  return WireRecord<M<&R::order, xdr_QXUInt>, M<&R::forms, A::Connect>,
                    M<&R::operations, xdr_QXUInt>, M<&R::enable, xdr_QXUInt>,
                    M<&R::query, A::Query>, M<&R::actions, A::Filters>,
                    M<&R::elseActions, A::Filters>>(stream, rule);
}

// After order and forms an active link carries its group ids, execute mask, control and focus
// field ids and enable flag, then query and actions.
template <typename A>
bool_t ActiveLinkRuleOf(XDR *stream, ActiveLinkRule *rule) {
  using R = ActiveLinkRule;
  return WireRecord<M<&R::order, xdr_QXUInt>, M<&R::forms, A::Connect>,
                    M<&R::groups, xdr_QXInternalIdList>, M<&R::executeMask, xdr_QXUInt>,
                    M<&R::controlField, xdr_QXULong>, M<&R::focusField, xdr_QXULong>,
                    M<&R::enable, xdr_QXUInt>, M<&R::query, A::Query>,
                    M<&R::actions, A::Links>, M<&R::elseActions, A::Links>>(stream, rule);
}

// An escalation starts with its time union instead of an order and has no operations word.
template <typename A>
bool_t EscalationRuleOf(XDR *stream, EscalationRule *rule) {
  using R = EscalationRule;
  return WireRecord<M<&R::time, xdr_QXEscalationTmStruct>,
                    M<&R::forms, A::Connect>, M<&R::enable, xdr_QXUInt>,
                    M<&R::query, A::Query>, M<&R::actions, A::Filters>,
                    M<&R::elseActions, A::Filters>>(stream, rule);
}

// Every layout takes the generation of its control record, the codecs of
// the names of users and the action codecs: protocols 10 and 11 carry the
// owner and the last changer in 31 bytes, and accept an owner of at most 31
// characters; protocols 9 and 8 also send their older actions.
template <WireControlCodec Gen, auto UserName = xdr_QXName, auto UserNames = xdr_QXNameList,
          uint32_t Owner = 255, typename Actions = RuleActionsV10, uint32_t Name = 255>
struct Rules {
  // The members of a get reply after the rule's own ones.
  template <typename R>
  using GetTrailer =
      Layout<M<&R::helpText, xdr_QXCountedText>, M<&R::timestamp, xdr_QXTimestamp>,
             M<&R::owner, UserName>, M<&R::lastChanged, UserName>,
             M<&R::changeDiary, xdr_QXCountedText>, M<&R::properties, xdr_QXPropList>, Status<R>>;
  // Set and create requests send help text and change diary as plain strings and bound the owner
  // at Owner characters: 255 by default and 31 in the older instances.
  template <typename R>
  using RequestTrailer =
      Layout<M<&R::helpText, Text>, M<&R::owner, WireString<Owner>>, M<&R::changeDiary, Text>,
             M<&R::properties, xdr_QXPropList>>;
  // The head of a set request (name, change mask, new name) or of a create
  // request (the name alone).
  template <typename R>
  using SetHead = Layout<Control<R, Gen>, M<&R::name, WireString<Name>>, M<&R::changeMask, xdr_QXUInt>,
                         M<&R::newName, WireString<Name>>>;
  // A create request carries the name alone. In both heads the name is bounded at Name, which is
  // 31 only for Before8.
  template <typename R>
  using CreateHead = Layout<Control<R, Gen>, M<&R::name, WireString<Name>>>;
  // The trailer of a get-multiple reply: one list for each member of GetTrailer, in the same
  // order, with the status last.
  template <typename R>
  using MultipleTrailer =
      Layout<M<&R::helpTexts, xdr_QXCountedTextList>, M<&R::timestamps, xdr_QXTimestampList>,
             M<&R::owners, UserNames>, M<&R::lastChanged, UserNames>,
             M<&R::changeDiaries, xdr_QXCountedTextList>, M<&R::properties, xdr_QXPropListList>,
             Status<R>>;

  // A get reply: control record and rule, then GetTrailer.
  template <typename R, auto RuleCodec>
  using RuleResultLayout = Sequence<Layout<Control<R, Gen>, M<&R::rule, RuleCodec>>, GetTrailer<R>>;
  // A set request: head, rule, then the request trailer. The rule sits between the new name and
  // the help text.
  template <typename R, auto RuleCodec>
  using SetRuleLayout = Sequence<SetHead<R>, Layout<M<&R::rule, RuleCodec>>, RequestTrailer<R>>;
  // A create request: control record and name, rule, then the request trailer.
  template <typename R, auto RuleCodec>
  using CreateRuleLayout =
      Sequence<CreateHead<R>, Layout<M<&R::rule, RuleCodec>>, RequestTrailer<R>>;

  // The rule codecs of this instance's action table, shared by its get, set and create layouts.
  static constexpr auto Filter = FilterRuleOf<Actions>;
  static constexpr auto ActiveLink = ActiveLinkRuleOf<Actions>;
  static constexpr auto Escalation = EscalationRuleOf<Actions>;
  using GetFilterResultLayout = RuleResultLayout<GetFilterResult, Filter>;
  using GetActiveLinkResultLayout = RuleResultLayout<GetActiveLinkResult, ActiveLink>;
  using GetEscalationResultLayout = RuleResultLayout<GetEscalationResult, Escalation>;
  using SetFilterLayout = SetRuleLayout<FilterDefinitionArgs, Filter>;
  using CreateFilterLayout = CreateRuleLayout<FilterDefinitionArgs, Filter>;
  using SetActiveLinkLayout = SetRuleLayout<ActiveLinkDefinitionArgs, ActiveLink>;
  using CreateActiveLinkLayout = CreateRuleLayout<ActiveLinkDefinitionArgs, ActiveLink>;
  using SetEscalationLayout = SetRuleLayout<EscalationDefinitionArgs, Escalation>;
  using CreateEscalationLayout = CreateRuleLayout<EscalationDefinitionArgs, Escalation>;

  using MF = GetMultipleFiltersResult;
  using MultipleFiltersLayout = Sequence<
      Layout<Control<MF, Gen>, M<&MF::exists, xdr_QXBooleanList>, M<&MF::names, xdr_QXNameList>,
             M<&MF::orders, xdr_QXUnsignedIntList>, M<&MF::forms, xdr_QXWorkflowConnectList>,
             M<&MF::operations, xdr_QXUnsignedIntList>, M<&MF::enables, xdr_QXUnsignedIntList>,
             M<&MF::queries, xdr_QXQualifierList>, M<&MF::actions, Actions::FilterLists>,
             M<&MF::elseActions, Actions::FilterLists>>,
      MultipleTrailer<MF>>;
  using MA = GetMultipleActiveLinksResult;
  using MultipleActiveLinksLayout = Sequence<
      Layout<Control<MA, Gen>, M<&MA::exists, xdr_QXBooleanList>, M<&MA::names, xdr_QXNameList>,
             M<&MA::orders, xdr_QXUnsignedIntList>, M<&MA::forms, xdr_QXWorkflowConnectList>,
             M<&MA::groups, xdr_QXInternalIdListList>,
             M<&MA::executeMasks, xdr_QXUnsignedIntList>,
             M<&MA::controlFields, xdr_QXInternalIdList>, M<&MA::focusFields, xdr_QXInternalIdList>,
             M<&MA::enables, xdr_QXUnsignedIntList>, M<&MA::queries, xdr_QXQualifierList>,
             M<&MA::actions, Actions::LinkLists>,
             M<&MA::elseActions, Actions::LinkLists>>,
      MultipleTrailer<MA>>;
  using ME = GetMultipleEscalationsResult;
  using MultipleEscalationsLayout = Sequence<
      Layout<Control<ME, Gen>, M<&ME::exists, xdr_QXBooleanList>, M<&ME::names, xdr_QXNameList>,
             M<&ME::times, xdr_QXEscalationTmList>, M<&ME::forms, xdr_QXWorkflowConnectList>,
             M<&ME::enables, xdr_QXUnsignedIntList>, M<&ME::queries, xdr_QXQualifierList>,
             M<&ME::actions, Actions::FilterLists>,
             M<&ME::elseActions, Actions::FilterLists>>,
      MultipleTrailer<ME>>;
};
using Newest = Rules<G3>;
using Older = Rules<G2, xdr_QXName31, xdr_QXNameList31, 31>;
using Oldest = Rules<G1, xdr_QXName31, xdr_QXNameList31, 31>;
using Before10 = Rules<G1, xdr_QXName31, xdr_QXNameList31, 31, RuleActionsV9>;
using Before9 = Rules<G1, xdr_QXName31, xdr_QXNameList31, 31, RuleActionsV8>;
using Before8 = Rules<G1, xdr_QXName31, xdr_QXNameList31, 31, RuleActionsV7, 31>;

// Protocol 7: the get and delete requests of a rule and the list request
// with names of at most 31 characters; the list reply's names in 31 bytes.
using GetRuleLayoutV7 = Layout<Control<NameOptionArgs, G1>, M<&NameOptionArgs::name, WireString<31>>,
                               M<&NameOptionArgs::option, xdr_QXUInt>>;
using DeleteRuleLayoutV7 =
    Layout<Control<NameOptionArgs, G1>, M<&NameOptionArgs::name, WireString<31>>>;
using GetListRuleLayoutV7 =
    Layout<Control<GetListWorkflowArgs, G1>, M<&GetListWorkflowArgs::form, WireString<31>>,
           M<&GetListWorkflowArgs::changedSince, xdr_QXTimestamp>>;
using RuleNamesResultLayoutV7 =
    Layout<Control<MenuNamesResult, G1>, M<&MenuNamesResult::names, xdr_QXCountedTextList_v7>,
           Status<MenuNamesResult>>;

// Depends only on the control-record generation. Carries rows, match count and command text, then
// the status.
template <WireControlCodec G>
using ActiveLinkSQLResultLayout =
    Layout<Control<ActiveLinkSQLResult, G>, M<&ActiveLinkSQLResult::rows, xdr_QXValueListList>,
           M<&ActiveLinkSQLResult::matches, xdr_QXUInt>,
           M<&ActiveLinkSQLResult::command, xdr_QXCountedText>, Status<ActiveLinkSQLResult>>;
using PR = ActiveLinkProcessResult;
// The return status, output and command text of a process run, then the status.
template <WireControlCodec G>
using ActiveLinkProcessResultLayout =
    Layout<Control<PR, G>, M<&PR::returnStatus, xdr_QXInt>, M<&PR::output, xdr_QXCountedText>,
           M<&PR::command, xdr_QXCountedText>, Status<PR>>;

}  // namespace

// ---- the unions -----------------------------------------------------------------

// The assignment codecs of both forms.
#define QX_ASSIGN_CODECS(Form, suffix)                                              \
  bool_t xdr_QXAssignStruct##suffix(XDR *stream, QXAssignStruct *assign) {          \
    return Form::Assign(stream, assign);                                            \
  }                                                                                 \
  bool_t xdr_QXAssignFieldStruct##suffix(XDR *stream, QXAssignFieldStruct *field) { \
    return Form::Field(stream, field);                                              \
  }                                                                                 \
  bool_t xdr_QXFieldAssignStruct##suffix(XDR *stream, QXFieldAssignStruct *assign) { \
    return Form::FieldAssign(stream, assign);                                       \
  }                                                                                 \
  bool_t xdr_QXFieldAssignList##suffix(XDR *stream, QXFieldAssignList *list) {      \
    return Form::FieldAssigns(stream, list);                                        \
  }                                                                                 \
  bool_t xdr_QXPushFieldsList##suffix(XDR *stream, QXPushFieldsList *list) {        \
    return Form::Pushes(stream, list);                                              \
  }
// The empty suffix produces the current exported names, such as xdr_QXAssignStruct, and _v7
// produces xdr_QXAssignStruct_v7. Both sets are defined outside the anonymous namespace.
QX_ASSIGN_CODECS(CurrentAssign, )
QX_ASSIGN_CODECS(Protocol7Assign, _v7)
#undef QX_ASSIGN_CODECS

namespace {

// ---- the action unions of every layout ----------------------------------------

// Protocols 8 and 9: set fields and push fields are their lists alone, and a
// call guide has no field lists and no sample names.
bool_t xdr_SetFieldsV8(XDR *stream, QXSetFieldsActionStruct *set) {
  // Protocols 8 and 9 code set-fields assignments in the current form and omit the sample names.
  return xdr_QXFieldAssignList(stream, &set->fieldList);
}
bool_t xdr_PushFieldsV8(XDR *stream, QXPushFieldsActionStruct *push) {
  // The push list alone, in the current assignment form.
  return xdr_QXPushFieldsList(stream, &push->pushFieldsList);
}
bool_t xdr_CallGuideV8(XDR *stream, QXCallGuideStruct *guide) {
  using G = QXCallGuideStruct;
  // The first four members of the full guide call.
  return WireRecord<M<&G::serverName, xdr_QXServerName>, M<&G::guideName, xdr_QXName>,
                    M<&G::guideMode, xdr_QXUInt>, M<&G::guideTableId, xdr_QXULong>>(stream,
                                                                                   guide);
}
// Protocol 8: the notify ends with its field list (no behaviour, permission
// or advanced block).
bool_t xdr_NotifyV8(XDR *stream, QXNotifyAction *notify) {
  using N = QXNotifyAction;
  // Protocol 8's notify: the current members up to and including the field list.
  return WireRecord<M<&N::user, Text256>, M<&N::notifyText, Text>,
                    M<&N::notifyPriority, xdr_QXUInt>, M<&N::notifyMechanism, xdr_QXUInt>,
                    M<&N::notifyMechanismXRef, xdr_QXULong>, M<&N::subjectText, Text256>,
                    M<&N::fieldIdListType, xdr_QXUInt>,
                    M<&N::fieldIdList, xdr_QXInternalIdList>>(stream, notify);
}
// Protocols 8 and 9: field characteristics without the leading option word.
bool_t xdr_CharacteristicsV8(XDR *stream, QXFieldCharacteristicsStruct *chars) {
  using C = QXFieldCharacteristicsStruct;
  // The members of the full record without the option word. On decode that word is never written.
  return WireRecord<M<&C::fieldId, xdr_QXULong>, M<&C::charMenu, WireString<255>>,
                    M<&C::props, xdr_QXPropList>, M<&C::focus, xdr_QXUInt>,
                    M<&C::accessOption, xdr_QXUInt>>(stream, chars);
}

// Protocol 7: the notify text of at most 256 characters; assignments in
// their version-7 form; names of macros, their parameters, forms, views and
// guides in 31 bytes, the menu of the field characteristics in at most 31
// characters; a window opens without the members protocol 8 added after its
// field lists, and a call guide has no loop-table field.
bool_t xdr_NotifyV7(XDR *stream, QXNotifyAction *notify) {
  using N = QXNotifyAction;
  // Differs from xdr_NotifyV8 only in bounding the notify text at 256.
  return WireRecord<M<&N::user, Text256>, M<&N::notifyText, Text256>,
                    M<&N::notifyPriority, xdr_QXUInt>, M<&N::notifyMechanism, xdr_QXUInt>,
                    M<&N::notifyMechanismXRef, xdr_QXULong>, M<&N::subjectText, Text256>,
                    M<&N::fieldIdListType, xdr_QXUInt>,
                    M<&N::fieldIdList, xdr_QXInternalIdList>>(stream, notify);
}
// Set fields in the protocol-7 assignment form, so nested field records use 31-byte form names and
// version-7 qualifiers.
bool_t xdr_SetFieldsV7(XDR *stream, QXSetFieldsActionStruct *set) {
  return xdr_QXFieldAssignList_v7(stream, &set->fieldList);
}
// Push fields in the protocol-7 assignment form.
bool_t xdr_PushFieldsV7(XDR *stream, QXPushFieldsActionStruct *push) {
  return xdr_QXPushFieldsList_v7(stream, &push->pushFieldsList);
}
// The parameter name takes 31 bytes, and the value stays unbounded.
bool_t xdr_MacroParmV7(XDR *stream, QXMacroParmStruct *parm) {
  return WireRecord<M<&QXMacroParmStruct::name, xdr_QXName31>,
                    M<&QXMacroParmStruct::value, Text>>(stream, parm);
}
// The parameter list is built in place with WireList over xdr_MacroParmV7.
bool_t xdr_MacroV7(XDR *stream, QXActiveLinkMacroStruct *macro) {
  using A = QXActiveLinkMacroStruct;
  return WireRecord<M<&A::macroName, xdr_QXName31>, M<&A::macroText, Text>,
                    M<&A::macroParms, WireList<xdr_MacroParmV7, QXMacroParmList>>>(stream, macro);
}
// The same members as xdr_CharacteristicsV8, with the menu bounded at 31 instead of 255.
bool_t xdr_CharacteristicsV7(XDR *stream, QXFieldCharacteristicsStruct *chars) {
  using C = QXFieldCharacteristicsStruct;
  return WireRecord<M<&C::fieldId, xdr_QXULong>, M<&C::charMenu, WireString<31>>,
                    M<&C::props, xdr_QXPropList>, M<&C::focus, xdr_QXUInt>,
                    M<&C::accessOption, xdr_QXUInt>>(stream, chars);
}
// The first six members of the full record, with 31-byte schema and view names and value pairs in
// protocol-7 form.
bool_t xdr_OpenDialogV7(XDR *stream, QXOpenDialogStruct *dialog) {
  using D = QXOpenDialogStruct;
  return WireRecord<M<&D::serverName, xdr_QXServerName>, M<&D::schemaName, xdr_QXName31>,
                    M<&D::vuiLabel, xdr_QXName31>, M<&D::closeBox, xdr_QXBoolean>,
                    M<&D::inputValueFieldPairs, xdr_QXFieldAssignList_v7>,
                    M<&D::outputValueFieldPairs, xdr_QXFieldAssignList_v7>>(stream, dialog);
}
// Server, 31-byte guide name and mode. The guide table id is not coded.
bool_t xdr_CallGuideV7(XDR *stream, QXCallGuideStruct *guide) {
  using G = QXCallGuideStruct;
  return WireRecord<M<&G::serverName, xdr_QXServerName>, M<&G::guideName, xdr_QXName31>,
                    M<&G::guideMode, xdr_QXUInt>>(stream, guide);
}

// The codecs of the arms whose layout changes between protocols.
struct ActionArmsV10 {
  static constexpr bool kVersion7 = false;
  // The arm codecs whose layout changes between protocols. Every other arm uses one codec at all
  // protocols.
  static constexpr auto Notify = xdr_QXNotifyAction;
  static constexpr auto SetFields = xdr_QXSetFieldsActionStruct;
  static constexpr auto PushFields = xdr_QXPushFieldsActionStruct;
  static constexpr auto CallGuide = xdr_QXCallGuideStruct;
  static constexpr auto Characteristics = xdr_QXFieldCharacteristicsStruct;
  static constexpr auto Macro = xdr_QXActiveLinkMacroStruct;
  static constexpr auto OpenDialog = xdr_QXOpenDialogStruct;
};
// Protocol 9 keeps the current notify, macro and dialog codecs but uses the shorter set-fields,
// push-fields, guide-call and characteristics codecs.
struct ActionArmsV9 : ActionArmsV10 {
  static constexpr auto SetFields = xdr_SetFieldsV8;
  static constexpr auto PushFields = xdr_PushFieldsV8;
  static constexpr auto CallGuide = xdr_CallGuideV8;
  static constexpr auto Characteristics = xdr_CharacteristicsV8;
};
// Protocol 8 differs from 9 only in its notify.
struct ActionArmsV8 : ActionArmsV9 {
  static constexpr auto Notify = xdr_NotifyV8;
};
// Protocol 7 has no filter kinds 9 to 11, and its close-window action
// carries nothing.
struct ActionArmsV7 : ActionArmsV8 {
  static constexpr bool kVersion7 = true;
  static constexpr auto Notify = xdr_NotifyV7;
  static constexpr auto SetFields = xdr_SetFieldsV7;
  static constexpr auto PushFields = xdr_PushFieldsV7;
  static constexpr auto CallGuide = xdr_CallGuideV7;
  static constexpr auto Characteristics = xdr_CharacteristicsV7;
  static constexpr auto Macro = xdr_MacroV7;
  static constexpr auto OpenDialog = xdr_OpenDialogV7;
};

// An arm that the layouts of protocol 7 lack: a second arm of kind 0
// stands in for it there.
template <typename A, typename Newer>
using Since8 = std::conditional_t<A::kVersion7, Bare<0>, Newer>;

// Under ActionArmsV7, kinds 9, 10 and 11 become duplicate Bare<0> arms that never match, so those
// kinds fail at protocol 7.
template <typename A>
bool_t FilterAction(XDR *stream, QXFilterActionStruct *action) {
  using F = QXFilterActionStruct;
  using U = decltype(F::u);
  // Messages, log files, processes, SQL and goto use one layout at every protocol. Here log files
  // and processes are unbounded strings.
  return Union<&F::action, &F::u, Bare<0>, Arm<1, &U::notify, A::Notify>,
               Arm<2, &U::message, xdr_QXFilterStatusStruct>, Arm<3, &U::logFile, Text>,
               Arm<4, &U::setFields, A::SetFields>, Arm<5, &U::process, Text>,
               Arm<6, &U::pushFields, A::PushFields>, Arm<7, &U::sqlCommand, xdr_QXSQLStruct>,
               Arm<8, &U::gotoAction, xdr_QXGotoActionStruct>,
               Since8<A, Arm<9, &U::callGuide, A::CallGuide>>,
               Since8<A, Arm<10, &U::exitGuide, xdr_QXExitGuideStruct>>,
               Since8<A, Arm<11, &U::gotoGuide, xdr_QXGotoGuideLabelStruct>>>::Code(stream,
                                                                                  action);
}

// Kind 11 (commit changes) carries nothing: its form name stays home. Kind
// 12 carries its close-all flag from protocol 8 on.
template <typename A>
bool_t ActiveLinkAction(XDR *stream, QXActiveLinkActionStruct *action) {
  using L = QXActiveLinkActionStruct;
  using U = decltype(L::u);
  using CloseWindow =
      std::conditional_t<A::kVersion7, Bare<12>, Arm<12, &U::closeWnd, xdr_QXCloseWindowStruct>>;
  // Kind 11 is bare at every protocol, and kind 12 is bare under ActionArmsV7. Kinds 0 to 17 are
  // all listed at every protocol, and the process string is bounded at 256, unlike the filter one.
  return Union<&L::action, &L::u, Bare<0>, Arm<1, &U::macro, A::Macro>,
               Arm<2, &U::setFields, A::SetFields>, Arm<3, &U::process, Text256>,
               Arm<4, &U::message, xdr_QXMessageStruct>,
               Arm<5, &U::characteristics, A::Characteristics>,
               Arm<6, &U::dde, xdr_QXDDEStruct>, Arm<7, &U::pushFields, A::PushFields>,
               Arm<8, &U::sqlCommand, xdr_QXSQLStruct>,
               Arm<9, &U::automation, xdr_QXAutomationStruct>,
               Arm<10, &U::openDlg, A::OpenDialog>, Bare<11>, CloseWindow,
               Arm<13, &U::callGuide, A::CallGuide>,
               Arm<14, &U::exitGuide, xdr_QXExitGuideStruct>,
               Arm<15, &U::gotoGuide, xdr_QXGotoGuideLabelStruct>,
               Arm<16, &U::waitAction, xdr_QXWaitStruct>,
               Arm<17, &U::gotoAction, xdr_QXGotoActionStruct>>::Code(stream, action);
}

}  // namespace

// Filter actions in the ActionArmsV10 layouts.
bool_t xdr_QXFilterActionStruct(XDR *stream, QXFilterActionStruct *action) {
  return FilterAction<ActionArmsV10>(stream, action);
}
// Filter actions in the ActionArmsV9 layouts.
bool_t xdr_QXFilterActionStruct_v9(XDR *stream, QXFilterActionStruct *action) {
  return FilterAction<ActionArmsV9>(stream, action);
}
// Filter actions in the ActionArmsV8 layouts.
bool_t xdr_QXFilterActionStruct_v8(XDR *stream, QXFilterActionStruct *action) {
  return FilterAction<ActionArmsV8>(stream, action);
}
// Filter actions in the protocol-7 layouts, where kinds 9 to 11 fail.
bool_t xdr_QXFilterActionStruct_v7(XDR *stream, QXFilterActionStruct *action) {
  return FilterAction<ActionArmsV7>(stream, action);
}
// List codecs over each single-action form, and the lists of lists that get-multiple replies use.
QX_WIRE_LIST(xdr_QXFilterActionList_v7, QXFilterActionList, xdr_QXFilterActionStruct_v7)
QX_WIRE_LIST(xdr_QXFilterActionList_v9, QXFilterActionList, xdr_QXFilterActionStruct_v9)
QX_WIRE_LIST(xdr_QXFilterActionList_v8, QXFilterActionList, xdr_QXFilterActionStruct_v8)
QX_WIRE_LIST(xdr_QXFilterActionListList_v9, QXFilterActionListList, xdr_QXFilterActionList_v9)
QX_WIRE_LIST(xdr_QXFilterActionListList_v8, QXFilterActionListList, xdr_QXFilterActionList_v8)
QX_WIRE_LIST(xdr_QXFilterActionList, QXFilterActionList, xdr_QXFilterActionStruct)
QX_WIRE_LIST(xdr_QXFilterActionListList, QXFilterActionListList, xdr_QXFilterActionList)

bool_t xdr_QXActiveLinkActionStruct(XDR *stream, QXActiveLinkActionStruct *action) {
  // Active-link actions in the current layouts.
  return ActiveLinkAction<ActionArmsV10>(stream, action);
}
// Uses ActionArmsV9, because active-link actions share one layout at protocols 8 and 9.
bool_t xdr_QXActiveLinkActionStruct_v8(XDR *stream, QXActiveLinkActionStruct *action) {
  return ActiveLinkAction<ActionArmsV9>(stream, action);
}
// Active-link actions in the protocol-7 layouts, with kind 12 carrying nothing.
bool_t xdr_QXActiveLinkActionStruct_v7(XDR *stream, QXActiveLinkActionStruct *action) {
  return ActiveLinkAction<ActionArmsV7>(stream, action);
}
// List codecs for each active-link action form, and lists of those lists.
QX_WIRE_LIST(xdr_QXActiveLinkActionList_v7, QXActiveLinkActionList, xdr_QXActiveLinkActionStruct_v7)
QX_WIRE_LIST(xdr_QXActiveLinkActionList_v8, QXActiveLinkActionList, xdr_QXActiveLinkActionStruct_v8)
QX_WIRE_LIST(xdr_QXActiveLinkActionListList_v8, QXActiveLinkActionListList,
             xdr_QXActiveLinkActionList_v8)
QX_WIRE_LIST(xdr_QXActiveLinkActionList, QXActiveLinkActionList, xdr_QXActiveLinkActionStruct)
QX_WIRE_LIST(xdr_QXActiveLinkActionListList, QXActiveLinkActionListList,
             xdr_QXActiveLinkActionList)

namespace {
// The form-name list of a connection, in its counted-text form.
bool_t WireFormNames(XDR *stream, QXNameList **names) {
  // Codes the optional name list with the counted-text list codec by treating the pointer as a
  // QXCountedTextList pointer. The two list types must therefore share their layout.
  return WireOptional<xdr_QXCountedTextList>(stream,
                                             reinterpret_cast<QXCountedTextList **>(names));
}
using WC = decltype(QXWorkflowConnectStruct::u);
using TM = decltype(QXEscalationTmStruct::u);
}  // namespace

// Kind 0 carries nothing and kind 1 carries an optional list of form names. Any other kind fails.
bool_t xdr_QXWorkflowConnectStruct(XDR *stream, QXWorkflowConnectStruct *connect) {
  using W = QXWorkflowConnectStruct;
  return Union<&W::type, &W::u, Bare<0>, Arm<1, &WC::formList, WireFormNames>>::Code(stream,
                                                                                   connect);
}
// Counted list of form connections, used by get-multiple replies.
QX_WIRE_LIST(xdr_QXWorkflowConnectList, QXWorkflowConnectList, xdr_QXWorkflowConnectStruct)

namespace {
bool_t WireFormNames31(XDR *stream, QXNameList **names) {
  // The same as WireFormNames, with the protocol-7 counted-text list codec.
  return WireOptional<xdr_QXCountedTextList_v7>(
      stream, reinterpret_cast<QXCountedTextList **>(names));
}
}  // namespace

// The protocol-7 connection, which differs only in its form-name list codec.
bool_t xdr_QXWorkflowConnectStruct_v7(XDR *stream, QXWorkflowConnectStruct *connect) {
  using W = QXWorkflowConnectStruct;
  return Union<&W::type, &W::u, Bare<0>, Arm<1, &WC::formList, WireFormNames31>>::Code(stream,
                                                                                     connect);
}

// Kind 0 carries nothing, kind 1 an interval as a signed word and kind 2 a day schedule. Any other
// kind fails.
bool_t xdr_QXEscalationTmStruct(XDR *stream, QXEscalationTmStruct *time) {
  using T = QXEscalationTmStruct;
  return Union<&T::escalationTmType, &T::u, Bare<0>, Arm<1, &TM::interval, xdr_QXInt>,
               Arm<2, &TM::date, xdr_QXDaySchedule>>::Code(stream, time);
}
// Counted list of escalation times, used by get-multiple escalation replies.
QX_WIRE_LIST(xdr_QXEscalationTmList, QXEscalationTmList, xdr_QXEscalationTmStruct)

bool_t xdr_FilterRule(XDR *stream, FilterRule *rule) {
  // The exported single-rule codecs use the RuleActionsV10 table: the current connection,
  // qualifier and action forms.
  return FilterRuleOf<RuleActionsV10>(stream, rule);
}
bool_t xdr_ActiveLinkRule(XDR *stream, ActiveLinkRule *rule) {
  return ActiveLinkRuleOf<RuleActionsV10>(stream, rule);
}
bool_t xdr_EscalationRule(XDR *stream, EscalationRule *rule) {
  return EscalationRuleOf<RuleActionsV10>(stream, rule);
}

// Defines one exported codec for each table entry. The layout is passed through __VA_ARGS__ so
// that a type whose template arguments contain commas still counts as one argument. An entry
// naming a codec, a record type and, say, Newest::GetFilterResultLayout defines that codec as a
// call to the layout's Code.
#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_rule_records.def"
#undef QX_WIRE_RECORD
