// Rows of workflow actions: the filter and escalation actions (kinds 1 to
// 11), the active-link actions (kinds 1 to 17) and the forms they share.
// Each action is one `action` element holding the element of its kind; a
// kind without an arm fails the list with the number the caller's object
// reports (135 filters, 422 escalations, 190 active links).
#include <cstddef>

#include "common/xml_exception.h"
#include "writer/actions.h"
#include "writer/expressions.h"

namespace qx::xml::rows {

using xercesc::DOMElement;

namespace {

// ---- shared forms ----------------------------------------------------------
constexpr XmlNameId kSortOrderW[] = {N_ascending};
// The sort order is spelled with words from this table. Its row is marked kRequired, so the row
// reader refuses a sort element whose sortOrder child never came.
constexpr WordTable kSortOrders = Words(1, kSortOrderW, N_descending);
constexpr Row kSortR[] = {
    R(N_fieldID, offsetof(QXSortStruct, fieldId), Conv::Signed),
    W(N_sortOrder, offsetof(QXSortStruct, sortOrder), kSortOrders, When::Always, kRequired),
};
constexpr RowSet kSort = Set(kSortR);
// A sort item is one sort element whose rows start at offset 0 of each QXSortStruct in the list.
constexpr Row kSortItem = N(N_sort, 0, kSort);
constexpr Row kSetFieldItem = N(N_setField, 0, kFieldAssignRows);
// A list spec pairs an item's row with the item's size, which is the stride between items. Each
// setField element fills one QXFieldAssignStruct through the shared field-assignment rows.
constexpr ListSpec kSetFieldItems = {&kSetFieldItem, sizeof(QXFieldAssignStruct)};
constexpr Row kSetFieldsR[] = {
    L(N_setFieldList, offsetof(QXSetFieldsActionStruct, fieldList), kSetFieldItems),
    R(N_sampleServer, offsetof(QXSetFieldsActionStruct, sampleServer), Conv::Name, When::Always, kTextIfNonEmpty),
    R(N_sampleForm, offsetof(QXSetFieldsActionStruct, sampleSchema), Conv::Name, When::Always, kTextIfNonEmpty),
};
constexpr RowSet kSetFields = Set(kSetFieldsR);
// The command row sits at offset 0, so the run-process text goes to the start of the action union.
// kFileName, kLabel, kCloseAll and kFormName read the same way.
constexpr Row kCommandR[] = {R(N_command, 0, Conv::Text)};
constexpr RowSet kCommand = Set(kCommandR);
// The target is read through nested rows. The source is read through the arms of kAssign, chosen
// by which child element appears.
constexpr Row kPushFieldR[] = {
    N(N_targetField, offsetof(QXPushFieldsStruct, target), kAssignFieldRows),
    A(N_targetFieldValue, offsetof(QXPushFieldsStruct, source), kAssign),
};
constexpr RowSet kPushField = Set(kPushFieldR);
constexpr Row kPushFieldItem = N(N_pushField, 0, kPushField);
constexpr ListSpec kPushFieldItems = {&kPushFieldItem, sizeof(QXPushFieldsStruct)};
constexpr Row kPushFieldsR[] = {
    L(N_pushFieldList, offsetof(QXPushFieldsActionStruct, pushFieldsList), kPushFieldItems),
    R(N_sampleServer, offsetof(QXPushFieldsActionStruct, sampleServer), Conv::Name, When::Always, kTextIfNonEmpty),
    R(N_sampleForm, offsetof(QXPushFieldsActionStruct, sampleSchema), Conv::Name, When::Always, kTextIfNonEmpty),
};
constexpr RowSet kPushFields = Set(kPushFieldsR);
constexpr Row kSqlR[] = {
    R(N_serverName, offsetof(QXSQLStruct, server), Conv::Name),
    R(N_sqlCommand, offsetof(QXSQLStruct, command), Conv::Text),
};
constexpr RowSet kSql = Set(kSqlR);
// All four arms store into fieldIdOrValue, and the element that appears sets tag to the arm's
// code. For example, <offsetForward>5</offsetForward> leaves tag 3 and fieldIdOrValue 5.
constexpr Arm kGotoArms[] = {
    {1, R(N_fieldIDReference, offsetof(QXGotoActionStruct, fieldIdOrValue), Conv::Signed)},
    {2, R(N_absoluteOrder, offsetof(QXGotoActionStruct, fieldIdOrValue), Conv::Signed)},
    {3, R(N_offsetForward, offsetof(QXGotoActionStruct, fieldIdOrValue), Conv::Signed)},
    {4, R(N_offsetBackward, offsetof(QXGotoActionStruct, fieldIdOrValue), Conv::Signed)},
};
constexpr ArmSet kGotoTags = Arms(kGotoArms, offsetof(QXGotoActionStruct, tag));
// The goto arms are all read from one executionOrder element at offset 0 of QXGotoActionStruct.
constexpr Row kGotoR[] = {A(N_executionOrder, 0, kGotoTags)};
constexpr RowSet kGoto = Set(kGotoR);
#define QX_G(m) offsetof(QXCallGuideStruct, m)
constexpr Row kCallGuideR[] = {
    R(N_serverName, QX_G(serverName), Conv::Name),
    R(N_guideName, QX_G(guideName), Conv::Name),
    R(N_guideMode, QX_G(guideMode), Conv::Signed),
    R(N_loopTableFieldID, QX_G(guideTableId), Conv::Signed),
    R(N_sampleServer, QX_G(sampleServer), Conv::Name, When::Always, kTextIfNonEmpty),
    R(N_sampleGuide, QX_G(sampleGuide), Conv::Name, When::Always, kTextIfNonEmpty),
};
#undef QX_G
constexpr RowSet kCallGuide = Set(kCallGuideR);
// The flag is the whole member. Filter kind 10 and active-link kinds 12 and 14 share this set.
constexpr Row kCloseAllR[] = {R(N_closeAll, 0, Conv::Flag)};
constexpr RowSet kCloseAll = Set(kCloseAllR);
constexpr Row kLabelR[] = {R(N_label, 0, Conv::Text)};
constexpr RowSet kLabel = Set(kLabelR);

// ---- filter and escalation actions -----------------------------------------
constexpr XmlNameId kIncludeW[] = {N_none, N_all, N_selected, N_changed};
constexpr WordTable kFieldInclude = Words(0, kIncludeW);
// These are the first three words of the active-link message table below, in the same order.
constexpr XmlNameId kFilterMessageW[] = {N_note, N_warning, N_error};
constexpr WordTable kFilterMessageTypes = Words(0, kFilterMessageW);
#define QX_AD(m) offsetof(QXNotifyAdvancedStruct, m)
// The content template comes before the footer template.
constexpr Row kNotifyAdvancedR[] = {
    R(N_from, QX_AD(from), Conv::Text, When::NonNull),
    R(N_replyTo, QX_AD(replyTo), Conv::Text, When::NonNull),
    R(N_cc, QX_AD(cc), Conv::Text, When::NonNull),
    R(N_bcc, QX_AD(bcc), Conv::Text, When::NonNull),
    R(N_organization, QX_AD(organization), Conv::Text, When::NonNull),
    R(N_mailboxName, QX_AD(mailboxName), Conv::Text, When::NonNull),
    R(N_headerTemplate, QX_AD(headerTemplate), Conv::Text, When::NonNull),
    R(N_contentTemplate, QX_AD(contentTemplate), Conv::Text, When::NonNull),
    R(N_footerTemplate, QX_AD(footerTemplate), Conv::Text, When::NonNull),
};
#undef QX_AD
constexpr RowSet kNotifyAdvanced = Set(kNotifyAdvancedR);
// Each fieldID element fills one QXInternalId-sized item with an unsigned value.
constexpr Row kFieldIdItem = R(N_fieldID, 0, Conv::UnsignedBlank);
constexpr ListSpec kFieldIdItems = {&kFieldIdItem, sizeof(QXInternalId)};
#define QX_N(m) offsetof(QXNotifyAction, m)
constexpr Row kNotifyR[] = {
    R(N_user, QX_N(user), Conv::Text),
    R(N_notifyText, QX_N(notifyText), Conv::Text, When::NonEmpty),
    R(N_priority, QX_N(notifyPriority), Conv::Signed),
    R(N_mechanism, QX_N(notifyMechanism), Conv::Signed),
    R(N_mechanismXRef, QX_N(notifyMechanismXRef), Conv::Signed),
    R(N_subject, QX_N(subjectText), Conv::Text),
    R(N_behavior, QX_N(notifyBehavior), Conv::Signed),
    R(N_permission, QX_N(notifyPermission), Conv::Signed),
    N(N_unknown, QX_N(notifyAdvanced), kNotifyAdvanced, When::Always, kPtr),
    W(N_fieldIncludeType, QX_N(fieldIdListType), kFieldInclude),
    L(N_fieldIDList, QX_N(fieldIdList), kFieldIdItems, When::Listed),
};
#undef QX_N
constexpr RowSet kNotify = Set(kNotifyR);
constexpr Row kFilterMessageR[] = {
    W(N_messageType, offsetof(QXFilterStatusStruct, messageType), kFilterMessageTypes),
    R(N_messageText, offsetof(QXFilterStatusStruct, messageText), Conv::Text, When::NonEmpty),
    R(N_messageNumber, offsetof(QXFilterStatusStruct, messageNum), Conv::Signed),
};
constexpr RowSet kFilterMessage = Set(kFilterMessageR);
constexpr Row kFileNameR[] = {R(N_fileName, 0, Conv::Text)};
constexpr RowSet kFileName = Set(kFileNameR);

// Every filter arm's nested rows start at the union u, so all arms share that storage, while the
// action member holds the code. For example, <sql> sets action to 7 and reads server and command
// into u through kSql.
constexpr uint32_t kF = offsetof(QXFilterActionStruct, u);
constexpr Arm kFilterArms[] = {
    {1, N(N_notify, kF, kNotify)},           {2, N(N_message, kF, kFilterMessage)},
    {3, N(N_logToFile, kF, kFileName)},      {4, N(N_setFields, kF, kSetFields)},
    {5, N(N_runProcess, kF, kCommand)},      {6, N(N_pushFields, kF, kPushFields)},
    {7, N(N_sql, kF, kSql)},                 {8, N(N_goto, kF, kGoto)},
    {9, N(N_callGuide, kF, kCallGuide)},     {10, N(N_exitGuide, kF, kCloseAll)},
    {11, N(N_gotoGuide, kF, kLabel)},
};
// Filters and escalations share these eleven arms and differ only in the error number raised for a
// kind without an arm.
constexpr ArmSet kFilterKinds = Arms(kFilterArms, offsetof(QXFilterActionStruct, action), kErrFilterAction);
constexpr ArmSet kEscalationKinds = Arms(kFilterArms, offsetof(QXFilterActionStruct, action), kErrEscalationAction);
// Each action element of a filter or escalation list is read by these arms at offset 0 of a
// QXFilterActionStruct.
constexpr Row kFilterActionItem = A(N_action, 0, kFilterKinds);
constexpr Row kEscalationActionItem = A(N_action, 0, kEscalationKinds);

// ---- active-link actions ---------------------------------------------------
constexpr XmlNameId kMessageTypeW[] = {N_note, N_warning, N_error, N_unknown, N_unknown, N_prompt, N_accessibility};
constexpr WordTable kMessageTypes = Words(0, kMessageTypeW);
constexpr XmlNameId kFocusW[] = {N_unchanged, N_setToField};
constexpr WordTable kFocus = Words(0, kFocusW);
constexpr XmlNameId kAccessW[] = {N_unchanged, N_readOnly, N_readWrite, N_disabled};
constexpr WordTable kAccessOptions = Words(0, kAccessW);
constexpr XmlNameId kWindowModeW[] = {N_dialog,          N_search,           N_submit,          N_modifyListOnly,
                                      N_modifyDetailOnly, N_modifySplitWindow, N_displayListOnly, N_displayDetailOnly,
                                      N_displaySplitWindow, N_report,       N_modify,          N_display};
constexpr WordTable kWindowModes = Words(0, kWindowModeW);

// Macro parameters with a value only.
int WriteMacroParameters(Ctx &ctx, DOMElement *list, const void *member) {
  // Parameters skipped here are absent from the document, so reading it back yields only the
  // parameters that had values.
  const auto *parms = static_cast<const QXMacroParmList *>(member);
  for (uint32_t i = 0; parms->items && i < parms->count; ++i) {
    const QXMacroParmStruct &p = parms->items[i];
    if (!p.value || !*p.value) continue;
    DOMElement *parameter = ctx.Append(list, N_macroParameter);
    ctx.AppendText(parameter, N_name, p.name);
    ctx.AppendText(parameter, N_value, p.value);
  }
  return 0;
}

// Read back: each parameter's name and value.
constexpr Row kMacroParmR[] = {
    R(N_name, offsetof(QXMacroParmStruct, name), Conv::Name),
    R(N_value, offsetof(QXMacroParmStruct, value), Conv::Text),
};
constexpr RowSet kMacroParm = Set(kMacroParmR);
constexpr Row kMacroParmItem = N(N_macroParameter, 0, kMacroParm);
constexpr ListSpec kMacroParms = {&kMacroParmItem, sizeof(QXMacroParmStruct)};
// The read-back set holds the parameter list at offset 0, so it fills the macroParms member
// itself, one QXMacroParmStruct per macroParameter element.
constexpr Row kMacroParmsReadR[] = {L(N_macroParameterList, 0, kMacroParms)};
constexpr RowSet kMacroParmsRead = Set(kMacroParmsReadR);
// The parameter-list row pairs the write hook with kMacroParmsRead. Writing drops empty values,
// while reading goes through the ordinary list rows above.
constexpr Row kMacroR[] = {
    R(N_macroName, offsetof(QXActiveLinkMacroStruct, macroName), Conv::Name),
    R(N_macroText, offsetof(QXActiveLinkMacroStruct, macroText), Conv::Text),
    H(N_macroParameterList, offsetof(QXActiveLinkMacroStruct, macroParms), Conv::Into, WriteMacroParameters,
      When::Always, 0, &kMacroParmsRead),
};
constexpr RowSet kMacro = Set(kMacroR);
constexpr Row kMessageR[] = {
    W(N_messageType, offsetof(QXMessageStruct, messageType), kMessageTypes),
    R(N_messageText, offsetof(QXMessageStruct, messageText), Conv::Text, When::NonEmpty),
    R(N_messageNumber, offsetof(QXMessageStruct, messageNum), Conv::Signed),
    R(N_usePromptPane, offsetof(QXMessageStruct, usePromptingPane), Conv::Flag),
};
constexpr RowSet kMessage = Set(kMessageR);
#define QX_CF(m) offsetof(QXFieldCharacteristicsStruct, m)
// Property items come from kPropertyItems, a table this file only references.
constexpr Row kChangeFieldR[] = {
    R(N_fieldID, QX_CF(fieldId), Conv::Signed),
    R(N_menuNameReference, QX_CF(charMenu), Conv::Text, When::NonEmpty),
    L(N_propertyList, QX_CF(props), kPropertyItems),
    W(N_focus, QX_CF(focus), kFocus),
    W(N_accessOption, QX_CF(accessOption), kAccessOptions),
    R(N_option, QX_CF(option), Conv::Signed),
};
#undef QX_CF
constexpr RowSet kChangeField = Set(kChangeFieldR);
constexpr Row kFormNameR[] = {R(N_formName, 0, Conv::Name)};
constexpr RowSet kFormName = Set(kFormNameR);
constexpr Row kWaitR[] = {R(N_continueButtonLabel, 0, Conv::Text, When::NonEmpty)};
constexpr RowSet kWait = Set(kWaitR);

// The input and output lists share the field-assignment rows and differ only in their element
// names.
constexpr Row kInputFieldItem = N(N_inputField, 0, kFieldAssignRows);
constexpr ListSpec kInputFields = {&kInputFieldItem, sizeof(QXFieldAssignStruct)};
constexpr Row kOutputFieldItem = N(N_outputField, 0, kFieldAssignRows);
constexpr ListSpec kOutputFields = {&kOutputFieldItem, sizeof(QXFieldAssignStruct)};
#define QX_OW(m) offsetof(QXOpenDialogStruct, m)
// The qualification is read through the kQualifier arms. The sort list reuses kSortItems, which is
// defined near the end of this file with external linkage.
constexpr Row kOpenWindowR[] = {
    R(N_serverName, QX_OW(serverName), Conv::Name),
    R(N_formName, QX_OW(schemaName), Conv::Name),
    R(N_viewLabel, QX_OW(vuiLabel), Conv::Name),
    R(N_showCloseButton, QX_OW(closeBox), Conv::Flag),
    L(N_inputFieldList, QX_OW(inputValueFieldPairs), kInputFields, When::NonZero),
    L(N_outputFieldList, QX_OW(outputValueFieldPairs), kOutputFields, When::NonZero),
    W(N_windowMode, QX_OW(windowMode), kWindowModes),
    R(N_targetLocation, QX_OW(targetLocation), Conv::Text),
    A(N_qualification, QX_OW(query), kQualifier),
    R(N_noMatchContinue, QX_OW(noMatchContinue), Conv::Flag),
    R(N_suppressEmptyList, QX_OW(suppressEmptyLst), Conv::Flag),
    N(N_message, QX_OW(msg), kMessage),
    R(N_pollingInterval, QX_OW(pollingInterval), Conv::Signed),
    R(N_reportString, QX_OW(reportString), Conv::Text, When::NonEmpty),
    L(N_sortList, QX_OW(sortOrderList), kSortItems),
};
#undef QX_OW
constexpr RowSet kOpenWindow = Set(kOpenWindowR);

#define QX_MP(m) offsetof(QXCOMMethodParmStruct, m)
// Each method parameter's value, and the method's return value below, is read through the shared
// kComValueRows.
constexpr Row kMethodParameterR[] = {
    R(N_parameterName, QX_MP(parmName), Conv::Text),
    R(N_parameterType, QX_MP(parmType), Conv::Signed),
    N(N_parameterValue, QX_MP(parmValue), kComValueRows),
};
#undef QX_MP
constexpr RowSet kMethodParameter = Set(kMethodParameterR);
constexpr Row kMethodParameterItem = N(N_methodParameter, 0, kMethodParameter);
constexpr ListSpec kMethodParameters = {&kMethodParameterItem, sizeof(QXCOMMethodParmStruct)};
#define QX_ME(m) offsetof(QXCOMMethodStruct, m)
constexpr Row kMethodR[] = {
    R(N_methodName, QX_ME(methodName), Conv::Text),
    R(N_methodIdentifier, QX_ME(methodIId), Conv::Text),
    R(N_methodType, QX_ME(methodType), Conv::Signed),
    N(N_methodReturnValue, QX_ME(methodValue), kComValueRows),
    L(N_methodParameterList, QX_ME(parameterList), kMethodParameters),
};
#undef QX_ME
constexpr RowSet kMethod = Set(kMethodR);
constexpr Row kMethodItem = N(N_comMethod, 0, kMethod);
constexpr ListSpec kMethods = {&kMethodItem, sizeof(QXCOMMethodStruct)};
#define QX_AU(m) offsetof(QXAutomationStruct, m)
// The action element here is matched within this row set, so it is read as the automation's text
// member, not as a new item of the enclosing action list.
constexpr Row kAutomationR[] = {
    R(N_automationServerName, QX_AU(autoServerName), Conv::Text),
    R(N_classID, QX_AU(clsId), Conv::Text),
    R(N_action, QX_AU(action), Conv::Text),
    R(N_visible, QX_AU(isVisible), Conv::Flag),
    L(N_comMethodList, QX_AU(methodList), kMethods),
};
#undef QX_AU
constexpr RowSet kAutomation = Set(kAutomationR);

constexpr uint32_t kAL = offsetof(QXActiveLinkActionStruct, u);
// Seventeen arms with codes 1 to 17, all at the union. Several reuse the filter sets, under other
// codes: sql is code 7 for filters but 8 here, and goto is 8 there but 17 here.
constexpr Arm kActiveLinkArms[] = {
    {1, N(N_macro, kAL, kMacro)},            {2, N(N_setFields, kAL, kSetFields)},
    {3, N(N_runProcess, kAL, kCommand)},     {4, N(N_message, kAL, kMessage)},
    {5, N(N_changeField, kAL, kChangeField)}, {6, N(N_dde, kAL, kDdeRows)},
    {7, N(N_pushFields, kAL, kPushFields)},  {8, N(N_sql, kAL, kSql)},
    {9, N(N_oleAutomation, kAL, kAutomation)}, {10, N(N_openWindow, kAL, kOpenWindow)},
    {11, N(N_commitChanges, kAL, kFormName)}, {12, N(N_closeWindow, kAL, kCloseAll)},
    {13, N(N_callGuide, kAL, kCallGuide)},   {14, N(N_exitGuide, kAL, kCloseAll)},
    {15, N(N_gotoGuide, kAL, kLabel)},       {16, N(N_wait, kAL, kWait)},
    {17, N(N_goto, kAL, kGoto)},
};
// An action whose kind has no arm fails the list with kErrActiveLinkAction.
constexpr ArmSet kActiveLinkKinds =
    Arms(kActiveLinkArms, offsetof(QXActiveLinkActionStruct, action), kErrActiveLinkAction);
constexpr Row kActiveLinkActionItem = A(N_action, 0, kActiveLinkKinds);

}  // namespace

// These four specs are exported for other tables. Filter and escalation items share
// QXFilterActionStruct as their stride.
const ListSpec kSortItems = {&kSortItem, sizeof(QXSortStruct)};
const ListSpec kFilterActions = {&kFilterActionItem, sizeof(QXFilterActionStruct)};
const ListSpec kEscalationActions = {&kEscalationActionItem, sizeof(QXFilterActionStruct)};
const ListSpec kActiveLinkActions = {&kActiveLinkActionItem, sizeof(QXActiveLinkActionStruct)};

}  // namespace qx::xml::rows
