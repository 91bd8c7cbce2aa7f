// Checks of filter, escalation and active-link actions, automation calls and
// escalation times.
#include <cstddef>

#include "ops/validate_rules.h"
#include "qx/qxfree.h"

using namespace qxcheck;

namespace {

// Caps the items of every filter, escalation and active-link action list: CheckActionList refuses
// a list of 26 or more actions with 182 before any single action is examined.
constexpr uint32_t kMaxActions = 25;
constexpr TextRule kProcessRule{117, 255, 117, false};
constexpr TextRule kCommandRule{261, UINT32_MAX, 261, false};

// Text of at most 255 server characters (null passes).
bool Over255(const char *text) { return Length(Ptr(text)) > 255; }

// A message number below 10000 belongs to the system and is refused.
int32_t CheckUserMessage(bool typeAllowed, int32_t number, const char *text, uint32_t textMaximum,
                         QXStatusList *status) {
  // The checks run in a fixed order, so a message with a refused type reports only 137 even when
  // its number and text are also wrong.
  if (!typeAllowed) return Refuse(status, 137);
  // Refuses with 138 any number that InRange places in the range 0 to 9999; for example 10001
  // passes this line, and so does a negative number.
  if (InRange(number, 0, 9999)) return Refuse(status, 138);
  // A null text is refused with 291 just like one longer than `textMaximum`, so every user message
  // needs some text.
  if (text == nullptr || Length(Ptr(text)) > textMaximum) return Refuse(status, 291);
  return 0;
}

// Sample form and sample server of set-fields and push-fields actions.
int32_t CheckSamples(const QXName &form, const QXServerName &server, QXStatusList *status) {
  // The form is checked first; the server is checked only when the form passes, so at most one of
  // the two is reported.
  int32_t result = ApplyRule(Fixed(form), kOptionalNameRule, status);
  return result != 0 ? result : ApplyRule(Fixed(server), kOptionalServerRule, status);
}

// The nine texts of the advanced notify record, with their numbers.
struct AdvancedText {
  // A pointer to member, so one loop in CheckNotify can read each advanced text through
  // `notifyAdvanced->*text`.
  char *QXNotifyAdvancedStruct::*text;
  int32_t number;
};
// Table order decides the report: when several advanced texts are too long, the first in this
// order gives the message number.
const AdvancedText kAdvancedTexts[] = {
    {&QXNotifyAdvancedStruct::from, 8974},           {&QXNotifyAdvancedStruct::replyTo, 8975},
    {&QXNotifyAdvancedStruct::cc, 8976},             {&QXNotifyAdvancedStruct::bcc, 8977},
    {&QXNotifyAdvancedStruct::organization, 8978},   {&QXNotifyAdvancedStruct::mailboxName, 8979},
    {&QXNotifyAdvancedStruct::headerTemplate, 8737}, {&QXNotifyAdvancedStruct::footerTemplate, 8738},
    {&QXNotifyAdvancedStruct::contentTemplate, 8739},
};

// Checks run in a fixed order and stop at the first refusal; the subject is repaired before its
// length is measured, and the field list may be emptied before the advanced texts are checked.
int32_t CheckNotify(QXNotifyAction &notify, QXStatusList *status) {
  // Mechanism 0 and every mechanism above 99 are refused with 136.
  if (notify.notifyMechanism == 0 || notify.notifyMechanism > 99) return Refuse(status, 136);
  if (notify.notifyPriority > 10) return Refuse(status, 204);
  if (Over255(notify.user)) return Refuse(status, 202);
  if (notify.notifyText == nullptr) return Refuse(status, 162);
  // A null subject becomes an empty text; a non-zero result, such as 154 when the empty text
  // cannot be allocated, is passed on unchanged.
  int32_t result = EmptyForNull(&notify.subjectText, status);
  if (result != 0) return result;
  if (Over255(notify.subjectText)) return Refuse(status, 254);
  // Types 0 to 3 pass; type 0 then has its list emptied below.
  if (notify.fieldIdListType > 3) return Refuse(status, 163);
  if (notify.fieldIdListType == 0) {
    // No field list goes with type 0; the items are released so that none
    // is lost when the list is emptied.
    QXHeapFree(notify.fieldIdList.items);
    // The pointer and count are reset together so that later code sees a list with no items rather
    // than a released one.
    notify.fieldIdList.items = nullptr;
    notify.fieldIdList.count = 0;
  }
  // The advanced record is optional; without it no advanced text is checked.
  if (notify.notifyAdvanced != nullptr) {
    for (const AdvancedText &row : kAdvancedTexts)
      if (Length(Ptr(notify.notifyAdvanced->*row.text), true) > 255) return Refuse(status, row.number);
  }
  return 0;
}

// What a filter or escalation action of one kind is checked with.
struct FilterKind {
  // Compared with the `action` field of a filter action to find its row.
  uint32_t kind;
  int32_t escalationNumber;  // refused in escalations with this number (0: allowed)
  bool elseListOnly;         // ... only in an escalation's else list
  // Called only after the escalation test in CheckFilterAction has let the action through.
  int32_t (*check)(QXFilterActionStruct &, QXStatusList *);
};

// Searched row by row; an action kind with no row is refused with 422 in escalations and 135
// elsewhere. For example, a log action in an escalation's main list is checked for its file name,
// while in the else list it is refused with 46.
const FilterKind kFilterKinds[] = {
    {QX_FILTER_NOTIFY, 0, false, [](QXFilterActionStruct &a, QXStatusList *s) { return CheckNotify(a.u.notify, s); }},
    {QX_FILTER_MESSAGE, 46, false,
     [](QXFilterActionStruct &a, QXStatusList *s) {
       const QXFilterStatusStruct &m = a.u.message;
       // Filter message types 0, 1 and 2 are allowed, and the text may be at most 255 characters.
       return CheckUserMessage(m.messageType < 3, m.messageNum, m.messageText, 255, s);
     }},
    {QX_FILTER_LOG, 46, true,
     [](QXFilterActionStruct &a, QXStatusList *s) { return Over255(a.u.logFile) ? Refuse(s, 109) : 0; }},
    {QX_FILTER_FIELDS, 0, false,
     [](QXFilterActionStruct &a, QXStatusList *s) { return CheckSetFieldsAction(&a.u.setFields, s); }},
    {QX_FILTER_PROCESS, 0, false,
     [](QXFilterActionStruct &a, QXStatusList *s) { return ApplyRule(Ptr(a.u.process), kProcessRule, s); }},
    {QX_FILTER_FIELDP, 0, false,
     [](QXFilterActionStruct &a, QXStatusList *s) { return CheckPushFieldsAction(&a.u.pushFields, s); }},
    {QX_FILTER_SQL, 0, false,
     [](QXFilterActionStruct &a, QXStatusList *s) { return CheckSQLAction(&a.u.sqlCommand, s); }},
    {QX_FILTER_GOTO, 0, false,
     [](QXFilterActionStruct &a, QXStatusList *s) { return CheckGotoAction(&a.u.gotoAction, s); }},
    {QX_FILTER_CALLGUIDE, 422, false,
     [](QXFilterActionStruct &a, QXStatusList *s) { return CheckCallGuideAction(&a.u.callGuide, true, s); }},
    {QX_FILTER_EXITGUIDE, 422, false, [](QXFilterActionStruct &, QXStatusList *) { return 0; }},
    {QX_FILTER_GOTOGUIDELABEL, 422, false,
     [](QXFilterActionStruct &a, QXStatusList *s) { return CheckGotoGuideLabel(a.u.gotoGuide.label, s); }},
};

// Every parameter is checked before the macro's own name and text, so a bad parameter is reported
// ahead of a missing name.
int32_t CheckMacro(QXActiveLinkMacroStruct &macro, QXStatusList *status) {
  QXMacroParmList &parms = macro.macroParms;
  // A count given without items is refused before any parameter is read.
  if (ItemsMissing(&parms)) return Refuse(status, kMsgItemsMissing);
  int32_t result = FirstRefusal(parms.count, parms.items, [status](QXMacroParmStruct &p) {
    if (IsEmpty(p.name)) return Refuse(status, 199);
    int32_t repaired = EmptyForNull(&p.value, status);
    if (repaired != 0) return repaired;
    return Over255(p.value) ? Refuse(status, 200) : 0;
  });
  if (result != 0) return result;
  return (IsEmpty(macro.macroName) || IsEmpty(macro.macroText)) ? Refuse(status, 196) : 0;
}

// Refuses field id 0 with 314, repairs a null character menu to an empty text, then limits its
// length to 254 with 103.
int32_t CheckCharacteristics(QXFieldCharacteristicsStruct &c, QXStatusList *status) {
  if (c.fieldId == 0) return Refuse(status, 314);
  int32_t result = EmptyForNull(&c.charMenu, status);
  if (result != 0) return result;
  if (Length(Ptr(c.charMenu)) > 254) return Refuse(status, 103);
  result = CheckPropList(&c.props, true, status);
  // Only an error from the property list stops the check; a lower result such as a warning lets
  // the focus and access checks go on.
  if (result >= QX_RETURN_ERROR) return result;
  if (c.focus > 1) return Refuse(status, 227);
  if (c.accessOption > 3) return Refuse(status, 228);
  return 0;
}

using ActiveLinkCheck = int32_t (*)(QXActiveLinkActionStruct &, QXStatusList *);
// Indexed by action kind; null: the kind is unknown.
const ActiveLinkCheck kActiveLinkKinds[] = {
    nullptr,
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckMacro(a.u.macro, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckSetFieldsAction(&a.u.setFields, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return ApplyRule(Ptr(a.u.process), kProcessRule, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) {
      // Active-link messages allow types 0, 1, 2, 5 and 6, with texts up to 4095 characters
      // instead of the filter limit of 255.
      const QXMessageStruct &m = a.u.message;
      static const uint32_t kTypes[] = {0, 1, 2, 5, 6};
      return CheckUserMessage(OneOf(m.messageType, kTypes), m.messageNum, m.messageText, 4095, s);
    },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckCharacteristics(a.u.characteristics, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckDDE(&a.u.dde, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckPushFieldsAction(&a.u.pushFields, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckSQLAction(&a.u.sqlCommand, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckAutomation(&a.u.automation, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckOpenDialogAction(&a.u.openDlg, s); },
    [](QXActiveLinkActionStruct &, QXStatusList *) { return 0; },
    [](QXActiveLinkActionStruct &, QXStatusList *) { return 0; },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckCallGuideAction(&a.u.callGuide, false, s); },
    [](QXActiveLinkActionStruct &, QXStatusList *) { return 0; },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckGotoGuideLabel(a.u.gotoGuide.label, s); },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) {
      return CheckWaitAction(a.u.waitAction.continueButtonTitle, s);
    },
    [](QXActiveLinkActionStruct &a, QXStatusList *s) { return CheckGotoAction(&a.u.gotoAction, s); },
};

// The size limit applies only when the list has items; WalkList then reports a missing list or
// item with `missingNumber` and runs `check` on each action.
template <class List, class Check>
int32_t CheckActionList(List *list, int32_t missingNumber, QXStatusList *status, Check check) {
  if (!NoItems(list) && list->count > kMaxActions) return Refuse(status, 182);
  return WalkList(list, missingNumber, false, 0, status, check);
}

// A group counts as present when it has a count or an items pointer, so a count without items
// still reaches CheckFieldAssignList and is refused there.
bool Present(const QXFieldAssignList &list) { return list.count > 0 || list.items != nullptr; }

}  // namespace

// A missing list or action is reported with 284 in escalations and with 116 in filters.
int32_t CheckFilterActionList(QXFilterActionList *list, bool escalation, bool elseList, QXStatusList *status) {
  return CheckActionList(list, escalation ? 284 : 116, status, [&](QXFilterActionStruct &action) {
    return CheckFilterAction(&action, escalation, elseList, status);
  });
}

int32_t CheckFilterAction(QXFilterActionStruct *action, bool escalation, bool elseList, QXStatusList *status) {
  if (action == nullptr) return Refuse(status, escalation ? 284 : 116);
  for (const FilterKind &row : kFilterKinds) {
    if (row.kind != action->action) continue;
    if (escalation && row.escalationNumber != 0 && (elseList || !row.elseListOnly))
      return Refuse(status, row.escalationNumber);
    return row.check(*action, status);
  }
  return Refuse(status, escalation ? 422 : 135);
}

int32_t CheckActiveLinkActionList(QXActiveLinkActionList *list, QXStatusList *status) {
  return CheckActionList(list, 189, status,
                         [status](QXActiveLinkActionStruct &a) { return CheckActiveLinkAction(&a, status); });
}

// The table has 18 entries, so kinds 0 and 18 and above are refused with 190; kinds 11, 12 and 14
// pass with no further check.
int32_t CheckActiveLinkAction(QXActiveLinkActionStruct *action, QXStatusList *status) {
  if (action == nullptr) return Refuse(status, 189);
  constexpr size_t kKinds = sizeof kActiveLinkKinds / sizeof kActiveLinkKinds[0];
  if (action->action >= kKinds || kActiveLinkKinds[action->action] == nullptr) return Refuse(status, 190);
  return kActiveLinkKinds[action->action](*action, status);
}

// The assignments are checked before the sample names; push-fields actions below follow the same
// order.
int32_t CheckSetFieldsAction(QXSetFieldsActionStruct *action, QXStatusList *status) {
  int32_t result = CheckFieldAssignList(&action->fieldList, status);
  return result != 0 ? result : CheckSamples(action->sampleSchema, action->sampleServer, status);
}

int32_t CheckPushFieldsAction(QXPushFieldsActionStruct *action, QXStatusList *status) {
  int32_t result = CheckPushFieldsList(&action->pushFieldsList, status);
  return result != 0 ? result : CheckSamples(action->sampleSchema, action->sampleServer, status);
}

int32_t CheckSQLAction(const QXSQLStruct *sql, QXStatusList *status) {
  // A null record is refused with 195 before its command is read.
  if (sql == nullptr) return Refuse(status, 195);
  return ApplyRule(Ptr(sql->command), kCommandRule, status);
}

int32_t CheckGotoAction(const QXGotoActionStruct *action, QXStatusList *status) {
  if (action == nullptr) return Refuse(status, 195);
  // Tag 1 needs a non-zero field id or value; tags that InRange places in 2 to 4 pass as they are,
  // and every other tag, 0 included, is refused with 8724.
  if (action->tag == 1) return action->fieldIdOrValue == 0 ? Refuse(status, 195) : 0;
  return InRange(action->tag, 2, 4) ? 0 : Refuse(status, 8724);
}

int32_t CheckGotoGuideLabel(const char *label, QXStatusList *status) {
  return ApplyRule(Ptr(label), {8723, 128, 8723, true}, status);
}

int32_t CheckWaitAction(const char *title, QXStatusList *status) {
  return ApplyRule(Ptr(title), {8725, 64, 8725, true}, status);
}

int32_t CheckCallGuideAction(QXCallGuideStruct *call, bool inFilter, QXStatusList *status) {
  if (call == nullptr) return Refuse(status, 8721);
  // Only filters repair an empty server name to "@"; an active link with an empty name goes to the
  // server rule unchanged.
  if (inFilter && call->serverName[0] == '\0') {
    call->serverName[0] = '@';
    call->serverName[1] = '\0';
  }
  int32_t result = ApplyRule(Fixed(call->serverName), {150, 64, 103, false}, status);
  if (result == 0) result = ApplyRule(Fixed(call->guideName), {8722, 254, 103, false}, status);
  if (result != 0) return result;
  // As with open-dialog actions, only the first group present is checked: given input pairs, the
  // output pairs and the samples are not examined.
  if (Present(call->inputValueFieldPairs)) return CheckFieldAssignList(&call->inputValueFieldPairs, status);
  if (Present(call->outputValueFieldPairs)) return CheckFieldAssignList(&call->outputValueFieldPairs, status);
  return CheckSamples(call->sampleGuide, call->sampleServer, status);
}

int32_t CheckOpenDialogAction(QXOpenDialogStruct *dialog, QXStatusList *status) {
  if (dialog == nullptr) return Refuse(status, 8720);
  int32_t result = ApplyRule(Fixed(dialog->serverName), {150, 64, 103, false}, status);
  if (result == 0) result = ApplyRule(Fixed(dialog->schemaName), {151, 254, 103, false}, status);
  if (result != 0) return result;
  // Only the first group the dialog carries is examined.
  if (Present(dialog->inputValueFieldPairs)) return CheckFieldAssignList(&dialog->inputValueFieldPairs, status);
  if (Present(dialog->outputValueFieldPairs)) return CheckFieldAssignList(&dialog->outputValueFieldPairs, status);
  // The qualifier is checked only when its operation is not QX_COND_OP_NONE, and it is checked as
  // optional.
  if (dialog->query.operation != QX_COND_OP_NONE) return CheckQualifier(&dialog->query, true, status);
  if (dialog->sortOrderList.count > 0 || dialog->sortOrderList.items != nullptr)
    return CheckSortList(&dialog->sortOrderList, status);
  // Message types 6 and above are refused with 137; the message text may be null, since Over255
  // lets null pass.
  if (dialog->msg.messageType >= 6) return Refuse(status, 137);
  if (Over255(dialog->msg.messageText)) return Refuse(status, 291);
  if (!InRange(dialog->windowMode, 0, 11)) return Refuse(status, 118);
  if (Length(Ptr(dialog->targetLocation), true) > 255) return Refuse(status, 559);
  return 0;
}

// ---- Automation ----

namespace {

// Shared by automation server names and method parameter names.
constexpr TextRule kComServerRule{8707, 1024, 8707, false};
// Shared by the class id of an automation call and the interface id of each method.
constexpr TextRule kComInterfaceRule{8708, 128, 8708, false};

// A method's interface id or a parameter's name under `rule`, then its
// value; a refused value adds 8706.
int32_t CheckCOMTextAndValue(const char *text, const TextRule &rule, QXCOMValueStruct *value, QXStatusList *status) {
  int32_t result = ApplyRule(Ptr(text), rule, status);
  if (result != 0) return result;
  // A refused value adds 8706 to whatever CheckCOMValue appended itself, so a too long value id
  // leaves both 8708 and 8706 on the list.
  return CheckCOMValue(value, status) != 0 ? Refuse(status, 8706) : 0;
}

}  // namespace

// Server name, action, class id and the method list are checked in that order, stopping at the
// first refusal; the method list is required.
int32_t CheckAutomation(QXAutomationStruct *automation, QXStatusList *status) {
  if (automation == nullptr) return Refuse(status, 8704);
  int32_t result = ApplyRule(Ptr(automation->autoServerName), kComServerRule, status);
  if (result == 0) result = ApplyRule(Ptr(automation->action), {8715, 2000, 8715, false}, status);
  if (result == 0) result = ApplyRule(Ptr(automation->clsId), kComInterfaceRule, status);
  return result != 0 ? result : CheckCOMMethodList(&automation->methodList, false, status);
}

int32_t CheckCOMMethodList(QXCOMMethodList *list, bool optional, QXStatusList *status) {
  // A missing list is reported with 8705; each method is checked by CheckCOMMethod.
  return WalkList(list, 8705, optional, 8709, status,
                  [status](QXCOMMethodStruct &m) { return CheckCOMMethod(&m, status); });
}

int32_t CheckCOMMethod(QXCOMMethodStruct *method, QXStatusList *status) {
  if (method == nullptr) return Refuse(status, 8711);
  int32_t result = CheckCOMTextAndValue(method->methodIId, kComInterfaceRule, &method->methodValue, status);
  // A method's parameter list may be absent or empty.
  return result != 0 ? result : CheckCOMMethodParmList(&method->parameterList, true, status);
}

int32_t CheckCOMMethodParmList(QXCOMMethodParmList *list, bool optional, QXStatusList *status) {
  return WalkList(list, 8712, optional, 8714, status,
                  [status](QXCOMMethodParmStruct &p) { return CheckCOMMethodParm(&p, status); });
}

int32_t CheckCOMMethodParm(QXCOMMethodParmStruct *parm, QXStatusList *status) {
  if (parm == nullptr) return Refuse(status, 8713);
  // A parameter's name is held to the same rule as the automation server name.
  return CheckCOMTextAndValue(parm->parmName, kComServerRule, &parm->parmValue, status);
}

int32_t CheckCOMValue(QXCOMValueStruct *value, QXStatusList *status) {
  // A null value yields 8706 without appending anything; the caller's Refuse makes the only entry.
  if (value == nullptr) return 8706;
  if (Length(Ptr(value->valueIId)) > 128) return Refuse(status, 8708);
  switch (value->valueType) {
    case 0:
    case 1:
      return 0;
    case 2:
      // Data type 2 goes through the general value check with no status list, so its refusal
      // number comes back without an entry and the caller turns it into 8706.
      return CheckValue(&value->u.value, nullptr);
    default:
      return 8706;
  }
}

int32_t CheckEscalationTime(const QXEscalationTmStruct *time) {
  // No time at all passes; the caller decides whether one is needed.
  if (time == nullptr) return 0;
  switch (time->escalationTmType) {
    case QX_ESCALATION_TYPE_INTERVAL:
      // Intervals must be positive: 0 gives 247.
      return time->u.interval <= 0 ? 247 : 0;
    case QX_ESCALATION_TYPE_TIMEMARK: {
      const QXDaySchedule &d = time->u.date;
      // A time mark needs at least one day from either the month-day or the week-day mask, at
      // least one hour, and a minute below 60. For example, weekday set, hourmask set and minute
      // 59 passes, and minute 60 gives 250.
      if (d.monthday == 0 && d.weekday == 0) return 248;
      if (d.hourmask == 0) return 249;
      return d.minute >= 60 ? 250 : 0;
    }
    default:
      // Every time type other than interval and time mark is refused with 246.
      return 246;
  }
}
