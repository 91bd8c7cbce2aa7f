// Result-log printers of qualifiers, operands, assignments and workflow
// actions.
#include <cstring>

#include "recording/result_log.h"

namespace qxapi {

namespace {

// Names a message type. Code 5 is named PROMPT only when prompt is true; PrintMessage passes true
// and PrintFilterMessage passes false. Every other code goes through the NameOf table.
const char *MessageTypeName(uint32_t type, bool prompt) {
  if (prompt && type == 5) return "PROMPT";
  return NameOf({{QX_MSG_NOTE, "NOTE"}, {QX_MSG_WARNING, "WARNING"}, {QX_MSG_ERROR, "ERROR"}}, type);
}

// Shared by PrintArithmetic and PrintArithAssign so that both name operations the same way.
// Unknown codes get whatever NameOf returns, and callers pass a fallback format for them.
const char *ArithmeticName(uint32_t operation) {
  return NameOf({{QX_ARITH_OP_ADD, "ADD"},
                 {QX_ARITH_OP_SUBTRACT, "SUBTRACT"},
                 {QX_ARITH_OP_MULTIPLY, "MULTIPLY"},
                 {QX_ARITH_OP_DIVIDE, "DIVIDE"},
                 {QX_ARITH_OP_MODULO, "MODULO"},
                 {QX_ARITH_OP_NEGATE, "NEGATE (unary minus)"}},
                operation);
}

const char *FunctionName(uint32_t code) {
  // Indexed directly by function code, so each entry's position is its code. Slots 0 and 27
  // through 31 are nullptr, and the last entry, DECRYPT, is code 48.
  static const char *const kNames[] = {
      nullptr,      "DATE",       "TIME",        "MONTH",       "DAY",          "YEAR",
      "WEEKDAY",    "HOUR",       "MINUTE",      "SECOND",      "TRUNC",        "ROUND",
      "CONVERT",    "LENGTH",     "UPPER",       "LOWER",       "SUBSTR",       "LEFT",
      "RIGHT",      "LTRIM",      "RTRIM",       "LPAD",        "RPAD",         "REPLACE",
      "STRSTR",     "MIN",        "MAX",         nullptr,       nullptr,        nullptr,
      nullptr,      nullptr,      "DATEADD",     "DATEDIFF",    "DATENAME",     "DATENUM",
      "CURRCONVERT", "CURRSETDATE", "CURRSETTYPE", "CURRSETVALUE", "LENGTHC",     "LEFTC",
      "RIGHTC",     "LPADC",      "RPADC",       "STRSTRC",     "SUBSTRC",      "ENCRYPT",
      "DECRYPT"};
  // The bound check keeps codes past the end from indexing the table. For example, 13 gives
  // LENGTH, 28 lands on a nullptr slot, and 49 fails the check and gives nullptr.
  return code < sizeof kNames / sizeof kNames[0] ? kNames[code] : nullptr;
}

// Prints the operation name, then the left and right operands one level deeper. Operands can hold
// arithmetic, so recursion passes through PrintQXFieldValueOrArithStruct and PrintArithmetic for
// as deep as the expression goes.
void PrintRelation(const char *prefix, const QXRelOpStruct *relation) {
  if (relation == nullptr) return;
  PrintResultLine("%sRelational Operation:\n", prefix);
  PrintNamedCode(Text(prefix, "   Operation: "),
                 NameOf({{QX_REL_OP_EQUAL, "EQUAL"},
                         {QX_REL_OP_GREATER, "GREATER"},
                         {QX_REL_OP_GREATER_EQUAL, "GREATER_EQUAL"},
                         {QX_REL_OP_LESS, "LESS"},
                         {QX_REL_OP_LESS_EQUAL, "LESS_EQUAL"},
                         {QX_REL_OP_NOT_EQUAL, "NOT_EQUAL"},
                         {QX_REL_OP_LIKE, "LIKE"},
                         {QX_REL_OP_IN, "IN"}},
                        relation->operation),
                 "<undefined operation = %u>", relation->operation);
  Text nested = Nested(prefix);
  PrintQXFieldValueOrArithStruct(nested, &relation->operandLeft);
  PrintQXFieldValueOrArithStruct(nested, &relation->operandRight);
}

void PrintArithmetic(const char *prefix, const QXArithOpStruct *arith) {
  if (arith == nullptr) return;
  PrintResultLine("%sArithmetic Operation:\n", prefix);
  PrintNamedCode(Text(prefix, "   Operation: "), ArithmeticName(arith->operation),
                 "<undefined operation = %u>", arith->operation);
  Text nested = Nested(prefix);
  // NEGATE takes one operand, so only the right one is printed for it. Every other operation
  // prints left then right.
  if (arith->operation != QX_ARITH_OP_NEGATE) PrintQXFieldValueOrArithStruct(nested, &arith->operandLeft);
  PrintQXFieldValueOrArithStruct(nested, &arith->operandRight);
}

void PrintCurrencyPart(const char *prefix, const QXCurrencyPart *part) {
  if (part == nullptr) return;
  PrintMembers(prefix, part, {QX_MEMBER(QXCurrencyPart, fieldId, "   Field Id:"),
                              QX_MEMBER(QXCurrencyPart, partTag, "   Currency part tag:")});
  // The currency code line appears only for part tag 4; other tags show just the field id and tag.
  if (part->partTag == 4)
    PrintMembers(prefix, part, {QX_MEMBER(QXCurrencyPart, currencyCode, "   Currency Code:")});
}

void PrintQueryOperand(const char *prefix, const QXQueryOperand *query) {
  if (query == nullptr) return;
  PrintMembers(prefix, query, {QX_MEMBER(QXQueryOperand, schema, "   Schema:"),
                               QX_MEMBER(QXQueryOperand, server, "   Server:")});
  // The qualifier here is a pointer. A null one prints nothing, because PrintQXQualifierStruct
  // returns early.
  PrintQXQualifierStruct(Nested(prefix), query->qualifier);
  PrintMembers(prefix, query, {QX_MEMBER(QXQueryOperand, valueField, "   Value Field Id:")});
  PrintNamedCode(Text(prefix, "   Multi Value Code: "),
                 NameOf({{1, "ERROR"}, {2, "FIRST"}, {3, "SET"}}, query->multiValueCode),
                 "<undefined multi-match value = %u>", query->multiValueCode);
}

// The caller supplies the user-or-time label text, so the label can differ between call sites
// while the values print the same way.
void PrintStatusHistoryOperand(const char *prefix, const char *userOrTimeLabel,
                               const QXStatusHistoryValue &value) {
  PrintULong(Text(prefix, "   Enumerated value index:"), value.enumValue);
  PrintNamedCode(Text(prefix, userOrTimeLabel), NameOf({{1, "USER"}, {2, "TIME"}}, value.userOrTime),
                 "<undefined value = %u>", value.userOrTime);
}

// Does nothing for a null field. Labels here carry no leading spaces, and the caller's prefix
// alone sets the indentation.
void PrintAssignField(const char *prefix, const QXAssignFieldStruct *field) {
  if (field == nullptr) return;
  using F = QXAssignFieldStruct;
  PrintMembers(prefix, field, {QX_MEMBER(F, server, "Server:"), QX_MEMBER(F, schema, "Schema:")});
  PrintNamedCode(Text(prefix, "Tag: "),
                 NameOf({{QX_FIELD, "FIELD"}, {QX_STAT_HISTORY, "STAT_HISTORY"},
                         {QX_CURRENCY_FLD, "CURRENCY FIELD"}},
                        field->tag),
                 "<undefined tag = %u>", field->tag);
  // Only the union member matching the tag is read. An unknown tag adds no lines here, but the
  // qualifier below still prints.
  switch (field->tag) {
    case QX_FIELD: PrintMembers(prefix, field, {QX_MEMBER(F, u.fieldId, "Field Id:")}); break;
    case QX_STAT_HISTORY:
      PrintMembers(prefix, field, {QX_MEMBER(F, u.statusHistory.enumValue, "Enumerated value index:")});
      PrintNamedCode(Text(prefix, "User or Time: "),
                     NameOf({{1, "USER"}, {2, "TIME"}}, field->u.statusHistory.userOrTime),
                     "<undefined value = %u>", field->u.statusHistory.userOrTime);
      break;
    case QX_CURRENCY_FLD:
      // The currency part is a pointer and is skipped when null. Unlike PrintCurrencyPart, all
      // three members print whatever the part tag is.
      if (const QXCurrencyPart *part = field->u.currencyField) {
        PrintMembers(prefix, part, {QX_MEMBER(QXCurrencyPart, fieldId, "Field Id:"),
                                    QX_MEMBER(QXCurrencyPart, partTag, "Currency part tag:"),
                                    QX_MEMBER(QXCurrencyPart, currencyCode, "Currency Code:")});
      }
      break;
    default: break;
  }
  // The qualifier is printed at the same prefix as the other lines, after the tag-specific ones.
  PrintQXQualifierStruct(prefix, &field->qualifier);
}

// Used both by the DDE assignment and by the active-link DDE action. The action passes the address
// of its embedded struct.
void PrintDde(const char *prefix, const QXDDEStruct *dde) {
  if (dde == nullptr) return;
  PrintResultLine("%sDDE Struct:\n", prefix);
  PrintMembers(prefix, dde, {QX_MEMBER(QXDDEStruct, serviceName, "   Service name:"),
                             QX_MEMBER(QXDDEStruct, topic, "   Topic:"),
                             QX_MEMBER(QXDDEStruct, action, "   Action:"),
                             QX_MEMBER(QXDDEStruct, pathToProgram, "   Path to Program:"),
                             QX_MEMBER(QXDDEStruct, command, "   Command:"),
                             QX_MEMBER(QXDDEStruct, item, "   Item:")});
}

void PrintAssignSql(const char *prefix, const QXAssignSQLStruct *sql) {
  if (sql == nullptr) return;
  using S = QXAssignSQLStruct;
  PrintMembers(prefix, sql, {QX_MEMBER(S, server, "Server:"), QX_MEMBER(S, sqlCommand, "SQL Command:"),
                             QX_MEMBER(S, valueIndex, "Value Index:")});
  // No-match codes 1 and 2 and multi-match codes 1 to 4 have names. Other codes go to
  // PrintNamedCode with the raw value.
  PrintNamedCode(Text(prefix, "No Match Option: "), NameOf({{1, "ERROR"}, {2, "NULL"}}, sql->noMatchOption),
                 "<undefined option = %u>", sql->noMatchOption);
  PrintNamedCode(Text(prefix, "Multi Match Option: "),
                 NameOf({{1, "ERROR"}, {2, "NULL"}, {3, "FIRST"}, {4, "PICKLIST"}}, sql->multiMatchOption),
                 "<undefined option = %u>", sql->multiMatchOption);
}

// Mutually recursive with PrintQXAssignStruct through PrintFilterApi. Each nested input list
// indents one more level.
void PrintAssignList(const char *prefix, const QXAssignList &list) {
  PrintResultLine("%sAssign List: %u items\n", prefix, Count(&list));
  Text item = Nested(prefix);
  EachItem(&list, [&](const QXAssignStruct &assign, uint32_t) { PrintQXAssignStruct(item, &assign); });
}

void PrintFilterApi(const char *prefix, const QXAssignFilterApiStruct *api) {
  if (api == nullptr) return;
  PrintResultLine("%s   Assign Filter Api Struct\n", prefix);
  PrintMembers(prefix, api, {QX_MEMBER(QXAssignFilterApiStruct, serviceName, "Service Name:")});
  PrintResultLine("%sInput Values List:\n", prefix);
  // The input list prints at the same prefix as this struct's other lines; PrintAssignList nests
  // only its items.
  PrintAssignList(prefix, api->inputValues);
  // valueIndex is cast to int32_t and printed with %d, so it appears as a signed number.
  PrintResultLine("%sValue Index: %d\n", prefix, static_cast<int32_t>(api->valueIndex));
}

void PrintArithAssign(const char *prefix, const QXArithOpAssignStruct *arith) {
  if (arith == nullptr) return;
  PrintResultLine("%sArithmetic Operation:\n", prefix);
  PrintNamedCode(Text(prefix, "   Operation: "), ArithmeticName(arith->operation),
                 "<undefined operation = %u>", arith->operation);
  Text operand = Nested(prefix);
  // NEGATE has a single operand, so its Left operand heading and value are skipped. The Right
  // operand always prints.
  if (arith->operation != QX_ARITH_OP_NEGATE) {
    PrintResultLine("%sLeft operand:\n", operand.c_str());
    PrintQXAssignStruct(Nested(operand), &arith->operandLeft);
  }
  PrintResultLine("%sRight operand:\n", operand.c_str());
  // Each operand heading sits one level in, and the operand itself another level deeper.
  PrintQXAssignStruct(Nested(operand), &arith->operandRight);
}

void PrintFunction(const char *prefix, const QXFunctionAssignStruct *function) {
  if (function == nullptr) return;
  PrintResultLine("%sFunction:\n", prefix);
  // Unknown codes, including the null gaps in FunctionName's table, fall to the fallback format
  // with the raw code.
  PrintNamedCode(Text(prefix, "   Function code: "), FunctionName(function->functionCode),
                 "<undefined function = %u>", function->functionCode);
  PrintResultLine("%s   Function arguments: %u items\n", prefix, Count(&function->parameterList));
  // Arguments are printed two levels below prefix, under the count line.
  Text argument = Nested(Nested(prefix));
  EachItem(&function->parameterList,
           [&](const QXAssignStruct &assign, uint32_t) { PrintQXAssignStruct(argument, &assign); });
}

// ---- Workflow action blocks ------------------------------------------------

void PrintSampleLines(const char *prefix, const QXServerName &server, const QXName &schema) {
  // The length is capped at the size of the referenced type, and %.*s prints at most that many
  // characters. The same applies to the schema line below.
  PrintResultLine("%s   Sample Server: %.*s\n", prefix, static_cast<int>(strnlen(server, sizeof server)), server);
  PrintResultLine("%s   Sample Schema: %.*s\n", prefix, static_cast<int>(strnlen(schema, sizeof schema)), schema);
}

void PrintSetFields(const char *prefix, const QXSetFieldsActionStruct &fields) {
  // Set Fields prints its assignment list, then the sample server and schema lines at the same
  // prefix.
  PrintQXFieldAssignList(prefix, &fields.fieldList);
  PrintSampleLines(prefix, fields.sampleServer, fields.sampleSchema);
}

void PrintPushFields(const char *prefix, const QXPushFieldsActionStruct &push) {
  PrintResultLine("%sPush Fields List: %u items\n", prefix, Count(&push.pushFieldsList));
  Text item = Nested(prefix);
  Text member = Nested(item);
  // Each pair prints its target field and then its source assignment, both two levels below prefix
  // under a per-pair heading.
  EachItem(&push.pushFieldsList, [&](const QXPushFieldsStruct &pair, uint32_t) {
    PrintResultLine("%sPush Fields Struct:\n", item.c_str());
    PrintAssignField(member, &pair.target);
    PrintQXAssignStruct(member, &pair.source);
  });
  PrintSampleLines(prefix, push.sampleServer, push.sampleSchema);
}

void PrintSql(const char *prefix, const QXSQLStruct &sql) {
  PrintResultLine("%sSQL Struct:\n", prefix);
  PrintMembers(prefix, &sql, {QX_MEMBER(QXSQLStruct, server, "   Server:")});
  // A null command prints the word NULL instead.
  PrintResultLine("%s   SQL Command: %s\n", prefix, sql.command != nullptr ? sql.command : "NULL");
}

void PrintGoto(const char *prefix, const QXGotoActionStruct &action) {
  struct GotoTag {
    uint32_t tag;
    const char *name;
    const char *label;
  };
  // Each row links a goto tag to its name and to the label used for fieldIdOrValue.
  static const GotoTag kTags[] = {{1, "FIELD XREF", "   Field Id:"},
                                  {2, "ABSOLUTE ORDER", "   Execution Order:"},
                                  {3, "OFFSET FORWARD", "   Execution Order Advance By:"},
                                  {4, "OFFSET BACKWARD", "   Execution Order Backup By:"}};
  PrintResultLine("%sGoto Action Struct:\n", prefix);
  // Linear search over the four rows: the first match prints the tag name and the value under that
  // tag's label, then returns. For example, tag 3 prints "OFFSET FORWARD" and "Execution Order
  // Advance By:".
  for (const GotoTag &tag : kTags) {
    if (tag.tag != action.tag) continue;
    PrintResultLine("%s   Tag: %s\n", prefix, tag.name);
    PrintULong(Text(prefix, tag.label), action.fieldIdOrValue);
    return;
  }
  // Reached only when no row matched. It prints the raw tag and no value line.
  PrintResultLine("%s   Tag: <unknown tag = %u>\n", prefix, action.tag);
}

void PrintCallGuide(const char *prefix, const QXCallGuideStruct &guide) {
  using G = QXCallGuideStruct;
  PrintResultLine("%sCall Guide Struct:\n", prefix);
  PrintMembers(prefix, &guide, {QX_MEMBER(G, serverName, "   Server Name:"),
                                QX_MEMBER(G, guideName, "   Guide Name:"),
                                QX_MEMBER(G, guideMode, "   Guide Mode:"),
                                QX_MEMBER(G, guideTableId, "   Guide Table Id:"),
                                QX_MEMBER(G, sampleServer, "   Sample Server Name:"),
                                QX_MEMBER(G, sampleGuide, "   Sample Guide Name:")});
}

void PrintExitGuide(const char *prefix, const QXExitGuideStruct &guide) {
  PrintResultLine("%sExit Guide Struct:\n", prefix);
  PrintMembers(prefix, &guide, {QX_MEMBER(QXExitGuideStruct, closeAll, "   Close All Windows:")});
}

void PrintGotoGuideLabel(const char *prefix, const QXGotoGuideLabelStruct &label) {
  PrintResultLine("%sGoto Guide Label Struct:\n", prefix);
  PrintMembers(prefix, &label, {QX_MEMBER(QXGotoGuideLabelStruct, label, "   Label:")});
}

void PrintProcess(const char *prefix, const char *process) { PrintString(Text(prefix, "   Process:"), process); }

// Prints the notify members, the mechanism, optional advanced settings, then the field id list
// selection.
void PrintNotify(const char *prefix, const QXNotifyAction &notify) {
  using N = QXNotifyAction;
  PrintResultLine("%sNotify Struct:\n", prefix);
  PrintMembers(prefix, &notify, {QX_MEMBER(N, user, "   User:"), QX_MEMBER(N, notifyText, "   Text:"),
                                 QX_MEMBER(N, notifyPriority, "   Priority:"),
                                 QX_MEMBER(N, subjectText, "   Subject:"),
                                 QX_MEMBER(N, notifyBehavior, "   Behavior:"),
                                 QX_MEMBER(N, notifyPermission, "   Permission:")});
  // A known mechanism prints its name. Any other code prints as a bare number rather than a
  // placeholder.
  if (const char *mechanism = NameOf({{1, "ALERT"}, {2, "E-MAIL"}, {3, "DEFAULT"}, {99, "CROSS-REFERENCE"}},
                                     notify.notifyMechanism))
    PrintResultLine("%s   Mechanism: %s\n", prefix, mechanism);
  else
    PrintResultLine("%s   Mechanism: %u\n", prefix, notify.notifyMechanism);
  // Only the cross-reference mechanism (99) adds the field id that supplies the target.
  if (notify.notifyMechanism == 99)
    PrintResultLine("%s      Cross reference field id: %d\n", prefix,
                    static_cast<int32_t>(notify.notifyMechanismXRef));
  // The advanced block is optional; a null pointer skips all of its lines.
  if (const QXNotifyAdvancedStruct *advanced = notify.notifyAdvanced) {
    using A = QXNotifyAdvancedStruct;
    PrintMembers(prefix, advanced, {QX_MEMBER(A, from, "   From user:"), QX_MEMBER(A, replyTo, "   Reply To:"),
                                    QX_MEMBER(A, cc, "   Cc user:"), QX_MEMBER(A, bcc, "   Bcc user:"),
                                    QX_MEMBER(A, organization, "   Organization:"),
                                    QX_MEMBER(A, mailboxName, "   Mailbox name:"),
                                    QX_MEMBER(A, headerTemplate, "   Header template:"),
                                    QX_MEMBER(A, footerTemplate, "   Footer template:"),
                                    QX_MEMBER(A, contentTemplate, "   Content template:")});
  }
  PrintNamedCode(Text(prefix, "   Field Id List: "),
                 NameOf({{0, "NONE"}, {1, "ALL"}, {2, "LIST"}, {3, "CHANGED"}}, notify.fieldIdListType),
                 "<undefined type = %u>", notify.fieldIdListType);
  // The field list is printed only for list type 2. For NONE, ALL and CHANGED the type line alone
  // says which fields apply.
  if (notify.fieldIdListType == 2)
    PrintQXInternalIdList(Text(prefix, "      Field List:"), Text(prefix, "         "), &notify.fieldIdList);
}

void PrintFilterMessage(const char *prefix, const QXFilterStatusStruct &message) {
  PrintResultLine("%sFilter Status Struct:\n", prefix);
  // Passes false, so code 5 is not named PROMPT for filter messages.
  PrintNamedCode(Text(prefix, "   Message type: "), MessageTypeName(message.messageType, false),
                 "<undefined type = %u>", message.messageType);
  PrintMembers(prefix, &message, {QX_MEMBER(QXFilterStatusStruct, messageNum, "   Message number:"),
                                  QX_MEMBER(QXFilterStatusStruct, messageText, "   Message:")});
}

void PrintMessage(const char *prefix, const QXMessageStruct &message) {
  using M = QXMessageStruct;
  PrintResultLine("%sMessage Struct:\n", prefix);
  // Passes true, so code 5 is named PROMPT for active-link messages.
  PrintNamedCode(Text(prefix, "   Message type: "), MessageTypeName(message.messageType, true),
                 "<undefined type = %u>", message.messageType);
  PrintMembers(prefix, &message, {QX_MEMBER(M, messageNum, "   Message number:"),
                                  QX_MEMBER(M, messageText, "   Message:"),
                                  QX_MEMBER(M, usePromptingPane, "   Use Prompting Pane?:")});
}

void PrintMacro(const char *prefix, const QXActiveLinkMacroStruct &macro) {
  PrintResultLine("%sActive Link Macro Struct:\n", prefix);
  PrintMembers(prefix, &macro, {QX_MEMBER(QXActiveLinkMacroStruct, macroName, "   Macro Name:"),
                                QX_MEMBER(QXActiveLinkMacroStruct, macroText, "   Macro Text:")});
  PrintResultLine("%s   Macro Parms: %u\n", prefix, Count(&macro.macroParms));
  // Parameters are numbered from 1 in the output; the third one (i = 2) prints as "Macro parm
  // (3)".
  EachItem(&macro.macroParms, [&](const QXMacroParmStruct &parm, uint32_t i) {
    // The name is printed with %.*s, capped by strnlen at the name array's size.
    int nameLength = static_cast<int>(strnlen(parm.name, sizeof parm.name));
    // A parameter with a value prints "name =  value"; a null value prints the name only.
    if (parm.value != nullptr)
      PrintResultLine("%s      Macro parm (%d): %.*s =  %s\n", prefix, static_cast<int>(i + 1), nameLength,
                      parm.name, parm.value);
    else
      PrintResultLine("%s      Macro parm (%d): %.*s\n", prefix, static_cast<int>(i + 1), nameLength, parm.name);
  });
}

void PrintCharacteristics(const char *prefix, const QXFieldCharacteristicsStruct &field) {
  using C = QXFieldCharacteristicsStruct;
  PrintResultLine("%sField Characteristics Struct:\n", prefix);
  PrintMembers(prefix, &field, {QX_MEMBER(C, fieldId, "   Field Id:")});
  // A null menu name prints the word NULL.
  PrintResultLine("%s   Char Menu: %s\n", prefix, field.charMenu != nullptr ? field.charMenu : "NULL");
  // The property list is printed one level deeper, between the field id and the focus/access
  // lines.
  PrintQXPropList(Nested(prefix), &field.props);
  PrintMembers(prefix, &field, {QX_MEMBER(C, focus, "   Reset Focus:"),
                                QX_MEMBER(C, accessOption, "   Access option:")});
}

void PrintAutomation(const char *prefix, const QXAutomationStruct &automation) {
  using A = QXAutomationStruct;
  PrintResultLine("%sOutbound Automation Struct:\n", prefix);
  PrintMembers(prefix, &automation, {QX_MEMBER(A, autoServerName, "   Auto Server Name:"),
                                     QX_MEMBER(A, isVisible, "   Automation Server Showing Flag:"),
                                     QX_MEMBER(A, clsId, "   Class Id:"),
                                     QX_MEMBER(A, action, "   Automation Action:")});
}

void PrintOpenDialog(const char *prefix, const QXOpenDialogStruct &dialog) {
  using O = QXOpenDialogStruct;
  PrintResultLine("%sOpen Dialog Struct:\n", prefix);
  // Members print in a fixed order: window identity, the input and output assignment lists one
  // level in, window options, qualifier, message, report, sort list, then the empty-list flag.
  PrintMembers(prefix, &dialog, {QX_MEMBER(O, serverName, "   Server Name:"),
                                 QX_MEMBER(O, schemaName, "   Schema Name:"),
                                 QX_MEMBER(O, vuiLabel, "   VUI Label:"),
                                 QX_MEMBER(O, closeBox, "   Close Box Showing Flag:")});
  Text nested = Nested(prefix);
  PrintResultLine("%s   Input Values:\n", prefix);
  PrintQXFieldAssignList(nested, &dialog.inputValueFieldPairs);
  PrintResultLine("%s   Output Values:\n", prefix);
  PrintQXFieldAssignList(nested, &dialog.outputValueFieldPairs);
  PrintMembers(prefix, &dialog, {QX_MEMBER(O, windowMode, "   Window Mode:"),
                                 QX_MEMBER(O, targetLocation, "   Target Location:"),
                                 QX_MEMBER(O, noMatchContinue, "   No Match Continue:"),
                                 QX_MEMBER(O, pollingInterval, "   Polling Interval:")});
  PrintQXQualifierStruct(nested, &dialog.query);
  // The embedded message goes through PrintMessage, so its code 5 is named PROMPT.
  PrintMessage(nested, dialog.msg);
  PrintMembers(prefix, &dialog, {QX_MEMBER(O, reportString, "   Report String:")});
  PrintQXSortList(nested, &dialog.sortOrderList);
  PrintMembers(prefix, &dialog, {QX_MEMBER(O, suppressEmptyLst, "   Suppress Empty List:")});
}

void PrintCloseWindow(const char *prefix, const QXCloseWindowStruct &close) {
  PrintResultLine("%sClose Window Struct:\n", prefix);
  PrintMembers(prefix, &close, {QX_MEMBER(QXCloseWindowStruct, closeAll, "   Close All Windows:")});
}

void PrintWait(const char *prefix, const QXWaitStruct &wait) {
  PrintResultLine("%sWait Struct:\n", prefix);
  PrintMembers(prefix, &wait, {QX_MEMBER(QXWaitStruct, continueButtonTitle, "   Continue Button Title:")});
}

// One row per action kind: its name and the printer of its block.
template <typename Action>
struct ActionKind {
  // Matched against each action's action code. Each table row is checked in order.
  uint32_t kind;
  const char *name;
  // Receives the block prefix, one level below the action's heading line.
  void (*print)(const char *prefix, const Action &action);
};

// Expands to an ActionKind row whose printer is a captureless lambda. Such a lambda converts to
// the plain function pointer that print holds, so body can refer only to p and a.
#define QX_ACTION(Type, kind, name, body) \
  ActionKind<Type> { kind, name, [](const char *p, const Type &a) { body; } }

// Filter action rows, searched in order by PrintActions. If a kind number appeared twice, only its
// first row would ever be used.
const ActionKind<QXFilterActionStruct> kFilterKinds[] = {
    QX_ACTION(QXFilterActionStruct, 1, "NOTIFY", PrintNotify(p, a.u.notify)),
    QX_ACTION(QXFilterActionStruct, 2, "MESSAGE", PrintFilterMessage(p, a.u.message)),
    QX_ACTION(QXFilterActionStruct, 3, "LOG FILE", PrintString(Text(p, "   Filename:"), a.u.logFile)),
    QX_ACTION(QXFilterActionStruct, 4, "SET FIELDS", PrintSetFields(p, a.u.setFields)),
    QX_ACTION(QXFilterActionStruct, 5, "PROCESS", PrintProcess(p, a.u.process)),
    QX_ACTION(QXFilterActionStruct, 6, "PUSH FIELDS", PrintPushFields(p, a.u.pushFields)),
    QX_ACTION(QXFilterActionStruct, 7, "DIRECT SQL", PrintSql(p, a.u.sqlCommand)),
    QX_ACTION(QXFilterActionStruct, 8, "GOTO", PrintGoto(p, a.u.gotoAction)),
    QX_ACTION(QXFilterActionStruct, 9, "CALL GUIDE", PrintCallGuide(p, a.u.callGuide)),
    QX_ACTION(QXFilterActionStruct, 10, "EXIT GUIDE", PrintExitGuide(p, a.u.exitGuide)),
    QX_ACTION(QXFilterActionStruct, 11, "GOTO GUIDE LABEL", PrintGotoGuideLabel(p, a.u.gotoGuide)),
};

// Active-link action rows. Several printers are shared with the filter table under different kind
// numbers; for example, PUSH FIELDS is 6 there and 7 here.
const ActionKind<QXActiveLinkActionStruct> kActiveLinkKinds[] = {
    QX_ACTION(QXActiveLinkActionStruct, 1, "MACRO", PrintMacro(p, a.u.macro)),
    QX_ACTION(QXActiveLinkActionStruct, 2, "FIELDS", PrintSetFields(p, a.u.setFields)),
    QX_ACTION(QXActiveLinkActionStruct, 3, "PROCESS", PrintProcess(p, a.u.process)),
    QX_ACTION(QXActiveLinkActionStruct, 4, "MESSAGE", PrintMessage(p, a.u.message)),
    QX_ACTION(QXActiveLinkActionStruct, 5, "SET FIELD CHARACTERISTICS",
              PrintCharacteristics(p, a.u.characteristics)),
    QX_ACTION(QXActiveLinkActionStruct, 6, "DDE", PrintDde(p, &a.u.dde)),
    QX_ACTION(QXActiveLinkActionStruct, 7, "PUSH FIELDS", PrintPushFields(p, a.u.pushFields)),
    QX_ACTION(QXActiveLinkActionStruct, 8, "DIRECT SQL", PrintSql(p, a.u.sqlCommand)),
    QX_ACTION(QXActiveLinkActionStruct, 9, "AUTOMATION", PrintAutomation(p, a.u.automation)),
    QX_ACTION(QXActiveLinkActionStruct, 10, "OPEN WINDOW", PrintOpenDialog(p, a.u.openDlg)),
    QX_ACTION(QXActiveLinkActionStruct, 11, "COMMIT CHANGES", (void)p),
    QX_ACTION(QXActiveLinkActionStruct, 12, "CLOSE WINDOW", PrintCloseWindow(p, a.u.closeWnd)),
    QX_ACTION(QXActiveLinkActionStruct, 13, "CALL GUIDE", PrintCallGuide(p, a.u.callGuide)),
    QX_ACTION(QXActiveLinkActionStruct, 14, "EXIT GUIDE", PrintExitGuide(p, a.u.exitGuide)),
    QX_ACTION(QXActiveLinkActionStruct, 15, "GOTO GUIDE LABEL", PrintGotoGuideLabel(p, a.u.gotoGuide)),
    QX_ACTION(QXActiveLinkActionStruct, 16, "WAIT", PrintWait(p, a.u.waitAction)),
    QX_ACTION(QXActiveLinkActionStruct, 17, "GOTO", PrintGoto(p, a.u.gotoAction)),
};

#undef QX_ACTION

// Prints each action as a heading naming its kind, one level below prefix, then the kind's block
// one level deeper. The list type and action type are deduced from the arguments.
template <typename List, typename Action, size_t N>
void PrintActions(const char *prefix, const char *heading, const List *list,
                  const ActionKind<Action> (&kinds)[N]) {
  Text item = Nested(prefix);
  Text block = Nested(item);
  EachItem(list, [&](const Action &action, uint32_t) {
    // Scans every row for each action, so the cost grows with the table size. The first matching
    // row prints, then the lambda returns.
    for (const ActionKind<Action> &kind : kinds) {
      if (kind.kind != action.action) continue;
      PrintResultLine("%s%s%s\n", item.c_str(), heading, kind.name);
      kind.print(block, action);
      return;
    }
    // Reached only when no row matches. The raw action code is printed and no block follows.
    PrintResultLine("%s%s<undefined action = %u>\n", item.c_str(), heading, action.action);
  });
}

}  // namespace

// Walks the qualifier tree depth-first. AND and OR print both children, NOT prints one, and a
// relational leaf continues through PrintRelation. A null child ends its branch silently, because
// of the early return.
void PrintQXQualifierStruct(const char *prefix, const QXQualifierStruct *qualifier) {
  if (qualifier == nullptr) return;
  PrintResultLine("%sQualifier Struct:\n", prefix);
  Text nested = Nested(prefix);
  Text operation(prefix, "   Operation: ");
  switch (qualifier->operation) {
    case QX_COND_OP_NONE: PrintResultLine("%s<none>\n", operation.c_str()); break;
    case QX_COND_OP_AND:
    case QX_COND_OP_OR:
      // AND and OR share one case, and the operation code alone picks the word printed.
      PrintResultLine("%s%s\n", operation.c_str(), qualifier->operation == QX_COND_OP_AND ? "AND" : "OR");
      PrintQXQualifierStruct(nested, qualifier->u.andor.left);
      PrintQXQualifierStruct(nested, qualifier->u.andor.right);
      break;
    case QX_COND_OP_NOT:
      PrintResultLine("%sNOT\n", operation.c_str());
      PrintQXQualifierStruct(nested, qualifier->u.notQualifier);
      break;
    case QX_COND_OP_REL_OP:
      PrintResultLine("%sRELATIONAL OPERATION\n", operation.c_str());
      // The relation's operands can hold arithmetic and queries. A query holds its own qualifier,
      // so recursion can come back here through PrintQueryOperand.
      PrintRelation(nested, qualifier->u.relationalOperation);
      break;
    default: PrintResultLine("%s<undefined operation = %u>\n", operation.c_str(), qualifier->operation);
  }
}

// Prints the tag name, then the value for that tag. Field ids, local variables, status history,
// queries and currency parts print at prefix; values, arithmetic and value sets print one level
// deeper.
void PrintQXFieldValueOrArithStruct(const char *prefix, const QXFieldValueOrArithStruct *operand) {
  if (operand == nullptr) return;
  PrintResultLine("%sField, Value, or Arithmetic Struct:\n", prefix);
  const char *name = NameOf({{QX_FIELD, "FIELD"},
                             {QX_FIELD_TRAN, "FIELD TRAN"},
                             {QX_FIELD_DB, "FIELD DB"},
                             {QX_FIELD_CURRENT, "FIELD (current screen)"},
                             {QX_VALUE, "VALUE"},
                             {QX_ARITHMETIC, "ARITHMETIC"},
                             {QX_STAT_HISTORY, "STAT HISTORY"},
                             {QX_VALUE_SET, "VALUE SET"},
                             {QX_LOCAL_VARIABLE, "LOCAL VARIABLE"},
                             {QX_QUERY, "QUERY"},
                             {QX_CURRENCY_FLD, "CURRENCY FIELD"},
                             {QX_CURRENCY_FLD_TRAN, "CURRENCY FIELD TRAN"},
                             {QX_CURRENCY_FLD_DB, "CURRENCY FIELD DB"},
                             {QX_CURRENCY_FLD_CURRENT, "CURRENCY FIELD (current screen)"}},
                            operand->tag);
  PrintNamedCode(Text(prefix, "   Tag: "), name, "<undefined tag value = %u>", operand->tag);
  Text nested = Nested(prefix);
  // The four field tags share the field id line, and the four currency tags share
  // PrintCurrencyPart, since each group reads the same union member.
  switch (operand->tag) {
    case QX_FIELD:
    case QX_FIELD_TRAN:
    case QX_FIELD_DB:
    case QX_FIELD_CURRENT: PrintULong(Text(prefix, "   Field Id:"), operand->u.fieldId); break;
    case QX_VALUE: PrintQXValueStruct(nested, &operand->u.value); break;
    case QX_ARITHMETIC: PrintArithmetic(nested, operand->u.arithOp); break;
    case QX_STAT_HISTORY: PrintStatusHistoryOperand(prefix, "   User or Time: ", operand->u.statusHistory); break;
    case QX_VALUE_SET: PrintQXValueList(nested, &operand->u.valueSet); break;
    case QX_LOCAL_VARIABLE: PrintULong(Text(prefix, "   Local Variable number:"), operand->u.variableNumber); break;
    case QX_QUERY: PrintQueryOperand(prefix, operand->u.query); break;
    case QX_CURRENCY_FLD:
    case QX_CURRENCY_FLD_TRAN:
    case QX_CURRENCY_FLD_DB:
    case QX_CURRENCY_FLD_CURRENT: PrintCurrencyPart(prefix, operand->u.currencyField); break;
    default: break;
  }
}

// Does nothing for a null assignment. Otherwise it prints the type line and then that type's union
// member one level deeper. NONE and unknown types stop after the type line.
void PrintQXAssignStruct(const char *prefix, const QXAssignStruct *assign) {
  if (assign == nullptr) return;
  const char *name = NameOf({{QX_ASSIGN_TYPE_NONE, "NONE"},
                             {QX_ASSIGN_TYPE_VALUE, "VALUE"},
                             {QX_ASSIGN_TYPE_FIELD, "FIELD"},
                             {QX_ASSIGN_TYPE_PROCESS, "PROCESS"},
                             {QX_ASSIGN_TYPE_ARITH, "ARITH"},
                             {QX_ASSIGN_TYPE_FUNCTION, "FUNCTION"},
                             {QX_ASSIGN_TYPE_DDE, "DDE"},
                             {QX_ASSIGN_TYPE_SQL, "SQL"},
                             {QX_ASSIGN_TYPE_FILTER_API, "FILTER API"}},
                            assign->assignType);
  PrintNamedCode(Text(prefix, "Assign Value: "), name, "<undefined assign type tag = %u>", assign->assignType);
  Text nested = Nested(prefix);
  // Several cases recurse: field qualifiers, arithmetic operands, function arguments and filter
  // API inputs can all lead back here.
  switch (assign->assignType) {
    case QX_ASSIGN_TYPE_VALUE: PrintQXValueStruct(nested, &assign->u.value); break;
    case QX_ASSIGN_TYPE_FIELD: PrintAssignField(nested, assign->u.field); break;
    case QX_ASSIGN_TYPE_PROCESS: PrintString(Text(nested, "Process:"), assign->u.process); break;
    case QX_ASSIGN_TYPE_ARITH: PrintArithAssign(nested, assign->u.arithOp); break;
    case QX_ASSIGN_TYPE_FUNCTION: PrintFunction(nested, assign->u.function); break;
    case QX_ASSIGN_TYPE_DDE: PrintDde(nested, assign->u.dde); break;
    case QX_ASSIGN_TYPE_SQL: PrintAssignSql(nested, assign->u.sql); break;
    case QX_ASSIGN_TYPE_FILTER_API: PrintFilterApi(nested, assign->u.filterApi); break;
    default: break;
  }
}

void PrintQXFieldAssignList(const char *prefix, const QXFieldAssignList *list) {
  // Prints a count line, then each entry's field id one level in and its assignment two levels in.
  PrintResultLine("%sField Assign List: %u items\n", prefix, Count(list));
  Text item = Nested(prefix);
  EachItem(list, [&](const QXFieldAssignStruct &field, uint32_t) {
    PrintResultLine("%sField Assign Struct:\n", item.c_str());
    PrintULong(Text(item, "   Field Id:"), field.fieldId);
    PrintQXAssignStruct(Nested(item), &field.assignment);
  });
}

void PrintQXFilterActionList(const char *prefix, const char *word, const QXFilterActionList *list) {
  // word is placed before "Action List", so one function can head different action lists.
  PrintResultLine("%s%s Action List: %u items\n", prefix, word, Count(list));
  PrintActions(prefix, "Filter Action Struct: ", list, kFilterKinds);
}

void PrintQXActiveLinkActionList(const char *prefix, const char *word, const QXActiveLinkActionList *list) {
  // As for filters, word goes into the heading, here between "Active Link" and "Action List".
  PrintResultLine("%sActive Link %s Action List: %u items\n", prefix, word, Count(list));
  PrintActions(prefix, "Active Link Action Struct: ", list, kActiveLinkKinds);
}

}  // namespace qxapi
