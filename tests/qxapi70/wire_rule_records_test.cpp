// The records of filters, active links and escalations: every action kind
// and every assignment tag read back unchanged by the test server's
// generated codecs, escalation times and the kind-12 rules pinned by
// hand-written bytes, unknown kinds refused and deep nesting refused.
#include "wire_fixture.h"

#include <functional>

#include "rpc/wire_qualifiers.h"
#include "rpc/wire_rule_records.h"
#include "tw_older_rules_v7.h"
#include "tw_rules.h"

namespace {

// Casts away const so that string literals can fill the char * members of the samples. Nothing in
// this file writes through these pointers.
char *S(const char *text) { return const_cast<char *>(text); }

// Expands to the test server's generated codec cast to xdrproc_t, plus the size of its record
// type. These are the two arguments AgreedBytes and ExpectServerAgrees take after the client side.
#define SERVER(name) reinterpret_cast<xdrproc_t>(xdr_##name), sizeof(name)

using WireRuleRecords = WireTest;

// Sample members every action kind is built from; each assignment tag once.
struct Samples {
  // Order matters here. Members that are copied, such as field into historyField or inner into
  // arith, must be filled before the copy. Members taken by address, such as currency, may be
  // filled afterwards.
  Samples() {
    std::strcpy(field.server, "srv");
    std::strcpy(field.schema, "Source");
    field.qualifier.operation = 5;
    field.qualifier.u.fieldId = 7;
    field.tag = 1;
    field.u.fieldId = 536870913;
    field.noMatchOption = 2;
    field.multiMatchOption = 3;
    // historyField and currencyField start as copies of field. They share its server, form,
    // qualifier and match options, and differ only in tag and union arm.
    historyField = field;
    historyField.tag = 4;
    historyField.u.statusHistory = {1, 2};
    currencyField = field;
    currencyField.tag = 6;
    currencyField.u.currencyField = &currency;
    std::strcpy(currency.currencyCode, "USD");
    currency.fieldId = 9;
    currency.partTag = 1;

    // inner holds two simple assignments, an integer 5 and a process. They serve as operands of
    // the arithmetic, function and filter-API arms.
    inner[0].assignType = 1;
    inner[0].u.value.dataType = static_cast<QXDataType>(QX_DATA_TYPE_INTEGER);
    inner[0].u.value.value.integerValue = 5;
    inner[1].assignType = 3;
    inner[1].u.process = S("$PROCESS$ echo");
    // arith holds copies of inner[0] and inner[1]. function and api point at the inner array
    // itself.
    arith = {1, inner[0], inner[1]};
    function = {4, {2, inner}};
    dde = {S("svc"), S("topic"), S("item"), 1, S("/bin/x"), S("cmd")};
    std::strcpy(sql.server, "db");
    sql.sqlCommand = S("SELECT 1");
    sql.valueIndex = 1;
    std::strcpy(api.serviceName, "Svc");
    api.inputValues = {2, inner};
    api.valueIndex = 2;

    // assigns holds one assignment of each type from 0 to 8, in order, so a list built from it
    // covers every assignment tag.
    QXAssignStruct *a = assigns;
    a[0].assignType = 0;
    a[1] = inner[0];
    a[2].assignType = 2, a[2].u.field = &field;
    a[3] = inner[1];
    a[4].assignType = 4, a[4].u.arithOp = &arith;
    a[5].assignType = 5, a[5].u.function = &function;
    a[6].assignType = 6, a[6].u.dde = &dde;
    a[7].assignType = 7, a[7].u.sql = &sql;
    a[8].assignType = 8, a[8].u.filterApi = &api;
    // Entries 0 to 8 pair a distinct field id with each assignment. Entries 9 and 10 add type-2
    // assignments over the status-history and currency tags, giving the 11 entries that setFields
    // lists.
    for (uint32_t i = 0; i < 9; ++i) fieldAssigns[i] = {536870913 + i, assigns[i]};
    // The braces leave the union zeroed, so the field pointer is assigned in the next statement.
    fieldAssigns[9] = {2, {2, {}}};
    fieldAssigns[9].assignment.u.field = &historyField;
    fieldAssigns[10] = {3, {2, {}}};
    fieldAssigns[10].assignment.u.field = &currencyField;
    pushes[0] = {field, inner[0]};
    pushes[1] = {historyField, assigns[8]};

    setFields.fieldList = {11, fieldAssigns};
    std::strcpy(setFields.sampleServer, "sample");
    std::strcpy(setFields.sampleSchema, "Sample");
    pushFields.pushFieldsList = {2, pushes};
    std::strcpy(pushFields.sampleServer, "sample");

    // static locals keep these arrays alive for every Samples object. The pointers stored in
    // notify, macro, characteristics and dialog therefore remain valid wherever those members are
    // copied.
    static QXInternalId ids[] = {1, 2, 3};
    advanced = {S("from"), S("reply"), S("cc"), S("bcc"), S("org"), S("box"), S("head"),
                S("foot"), S("body"), 1, 2, 3};
    notify = {S("Demo"), S("text"), 1, 2, 99, S("subject"), 2, {3, ids}, 1, 0, &advanced};
    filterMessage = {1, 8000, S("careful")};
    message = {5, 9000, S("prompt"), 1};
    std::strcpy(statement.server, "db");
    statement.command = S("UPDATE t SET a = 1");
    std::strcpy(guide.serverName, "srv");
    std::strcpy(guide.guideName, "Guide");
    guide.guideMode = 1;
    guide.guideTableId = 536870920;
    guide.inputValueFieldPairs = {2, fieldAssigns};
    guide.outputValueFieldPairs = {1, fieldAssigns + 3};
    go = {2, 500};
    label.label = S("there");
    wait.continueButtonTitle = S("Go on");
    // parms[1] has a null value, so an absent parameter text is covered too.
    static QXMacroParmStruct parms[2] = {{"p1", S("v1")}, {"p2", nullptr}};
    std::strcpy(macro.macroName, "Macro");
    macro.macroText = S("Report: \001" "22=/tmp/x");
    macro.macroParms = {2, parms};
    static QXPropStruct props[1];
    props[0].propertyTag = 20;
    props[0].value.dataType = static_cast<QXDataType>(QX_DATA_TYPE_CHAR);
    props[0].value.value.text = S("prop");
    characteristics = {1, 536870913, S("Menu"), {1, props}, 1, 2};
    std::strcpy(dialog.serverName, "srv");
    std::strcpy(dialog.schemaName, "Form");
    std::strcpy(dialog.vuiLabel, "Default");
    dialog.closeBox = 1;
    dialog.inputValueFieldPairs = {1, fieldAssigns + 1};
    dialog.outputValueFieldPairs = {1, fieldAssigns + 2};
    dialog.windowMode = 4;
    dialog.targetLocation = S("Current");
    dialog.query.operation = 5;
    dialog.query.u.fieldId = 3;
    dialog.suppressEmptyLst = 1;
    // dialog.msg is a copy of message, which is already filled at this point.
    dialog.msg = message;
    dialog.pollingInterval = 30;
    dialog.reportString = S("rep");
    static QXSortStruct sorts[1] = {{7, 1}};
    dialog.sortOrderList = {1, sorts};
    // The first COM parameter carries field id 8; the second carries a copy of inner[0]'s integer
    // value.
    comParms[0] = {S("parm"), 1, {S("iid"), 4, 1, {}}};
    comParms[0].parmValue.u.fieldId = 8;
    comParms[1] = {S("value"), 2, {nullptr, 0, 2, {}}};
    comParms[1].parmValue.u.value = inner[0].u.value;
    methods[0] = {S("Open"), S("iid"), 1, {nullptr, 0, 0, {}}, {2, comParms}};
    automation = {S("Excel.Application"), S("{00000000}"), S("run"), 1, {1, methods}};
  }

  // Kinds outside 1 to 11 leave the union zeroed, which is how kinds 0 and 12 are formed. The
  // returned action holds pointers into this Samples, so it must not outlive it.
  QXFilterActionStruct Filter(uint32_t kind) {
    QXFilterActionStruct action{};
    action.action = kind;
    auto &u = action.u;
    switch (kind) {
      case 1: u.notify = notify; break;
      case 2: u.message = filterMessage; break;
      case 3: u.logFile = S("/var/log/f"); break;
      case 4: u.setFields = setFields; break;
      case 5: u.process = S("$PROCESS$ run"); break;
      case 6: u.pushFields = pushFields; break;
      case 7: u.sqlCommand = statement; break;
      case 8: u.gotoAction = go; break;
      case 9: u.callGuide = guide; break;
      case 10: u.exitGuide.closeAll = 1; break;
      case 11: u.gotoGuide = label; break;
      default: break;
    }
    return action;
  }

  // Kinds outside 1 to 17 leave the union zeroed. Kind 11 sets a form name that the codec does not
  // send; the list test checks that it comes back empty.
  QXActiveLinkActionStruct ActiveLink(uint32_t kind) {
    QXActiveLinkActionStruct action{};
    action.action = kind;
    auto &u = action.u;
    switch (kind) {
      case 1: u.macro = macro; break;
      case 2: u.setFields = setFields; break;
      case 3: u.process = S("run"); break;
      case 4: u.message = message; break;
      case 5: u.characteristics = characteristics; break;
      case 6: u.dde = dde; break;
      case 7: u.pushFields = pushFields; break;
      case 8: u.sqlCommand = statement; break;
      case 9: u.automation = automation; break;
      case 10: u.openDlg = dialog; break;
      case 11: std::strcpy(u.commitChanges.schemaName, "Form"); break;
      case 12: u.closeWnd.closeAll = 1; break;
      case 13: u.callGuide = guide; break;
      case 14: u.exitGuide.closeAll = 0; break;
      case 15: u.gotoGuide = label; break;
      case 16: u.waitAction = wait; break;
      case 17: u.gotoAction = go; break;
      default: break;
    }
    return action;
  }

  // Several members point at others of the same object, such as currency, field, inner and
  // fieldAssigns. A copy of Samples would still point into the original, so each test builds its
  // own in place.
  QXAssignFieldStruct field{}, historyField{}, currencyField{};
  QXCurrencyPart currency{};
  QXAssignStruct inner[2]{};
  QXArithOpAssignStruct arith{};
  QXFunctionAssignStruct function{};
  QXDDEStruct dde{};
  QXAssignSQLStruct sql{};
  QXAssignFilterApiStruct api{};
  QXAssignStruct assigns[9]{};
  QXFieldAssignStruct fieldAssigns[11]{};
  QXPushFieldsStruct pushes[2]{};
  QXSetFieldsActionStruct setFields{};
  QXPushFieldsActionStruct pushFields{};
  QXNotifyAdvancedStruct advanced{};
  QXNotifyAction notify{};
  QXFilterStatusStruct filterMessage{};
  QXMessageStruct message{};
  QXSQLStruct statement{};
  QXCallGuideStruct guide{};
  QXGotoActionStruct go{};
  QXGotoGuideLabelStruct label{};
  QXWaitStruct wait{};
  QXActiveLinkMacroStruct macro{};
  QXFieldCharacteristicsStruct characteristics{};
  QXOpenDialogStruct dialog{};
  QXCOMMethodParmStruct comParms[2]{};
  QXCOMMethodStruct methods[1]{};
  QXAutomationStruct automation{};
};

// Every filter kind from 0 to 11 and every active-link kind from 0 to 17 goes through AgreedBytes
// against the test server. Kind 0 is the all-zero action.
TEST_F(WireRuleRecords, EveryActionKindAndAssignmentTagAgreesWithTheServer) {
  Samples s;
  for (uint32_t kind = 0; kind <= 11; ++kind) {
    SCOPED_TRACE("filter action " + std::to_string(kind));
    QXFilterActionStruct action = s.Filter(kind);
    AgreedBytes(xdr_QXFilterActionStruct, &action, SERVER(tw_filter_action));
  }
  for (uint32_t kind = 0; kind <= 17; ++kind) {
    SCOPED_TRACE("active-link action " + std::to_string(kind));
    QXActiveLinkActionStruct action = s.ActiveLink(kind);
    AgreedBytes(xdr_QXActiveLinkActionStruct, &action, SERVER(tw_active_link_action));
  }
  // The lists and lists of lists of both families.
  QXFilterActionStruct filters[3] = {s.Filter(4), s.Filter(1), s.Filter(9)};
  // Three actions of different kinds must survive in one counted list.
  QXFilterActionList filterList{3, filters};
  AgreedBytes(xdr_QXFilterActionList, &filterList, SERVER(tw_filter_actions));
  QXActiveLinkActionStruct links[3] = {s.ActiveLink(10), s.ActiveLink(9), s.ActiveLink(11)};
  QXActiveLinkActionList linkList{3, links};
  // The second inner list is empty, so a zero count must decode among non-empty lists.
  QXActiveLinkActionList lists[2] = {linkList, {}};
  QXActiveLinkActionListList listList{2, lists};
  // This nesting is checked by a round trip through the client codec, probing values two and three
  // levels down.
  Bytes bytes = Encode(xdr_QXActiveLinkActionListList, &listList);
  Decoded<QXActiveLinkActionListList> back(xdr_QXActiveLinkActionListList);
  ASSERT_TRUE(Decode(xdr_QXActiveLinkActionListList, bytes, &back.record));
  ASSERT_EQ(back.record.count, 2u);
  ASSERT_EQ(back.record.items[0].count, 3u);
  EXPECT_STREQ(back.record.items[0].items[0].u.openDlg.reportString, "rep");
  EXPECT_STREQ(back.record.items[0].items[1].u.automation.methodList.items[0].parameterList
                   .items[0].parmName,
               "parm");
  // Kind 11 brings nothing back: the form name stayed home.
  EXPECT_EQ(back.record.items[0].items[2].u.commitChanges.schemaName[0], '\0');
}

// A set-fields action by hand: two field assignments (a value and a
// field of another form), the sample server and form; then in the form of
// protocol 7.
TEST_F(WireRuleRecords, SetFieldsActionBytesByHand) {
  QXAssignFieldStruct field{};
  std::strcpy(field.server, "s");
  std::strcpy(field.schema, "F");
  field.tag = 1;
  field.u.fieldId = 8;
  field.noMatchOption = 1;
  field.multiMatchOption = 2;
  QXFieldAssignStruct assigns[2]{};
  assigns[0].fieldId = 7;
  assigns[0].assignment.assignType = 1;
  assigns[0].assignment.u.value.dataType = static_cast<QXDataType>(QX_DATA_TYPE_INTEGER);
  assigns[0].assignment.u.value.value.integerValue = 5;
  assigns[1].fieldId = 9;
  assigns[1].assignment.assignType = 2;
  assigns[1].assignment.u.field = &field;
  QXFilterActionStruct action{};
  action.action = 4;
  action.u.setFields.fieldList = {2, assigns};
  Bytes expected = Hex(R"(
    00000004                       # kind: set fields
    00000002                       # two field assignments
    00000007 00000001 00000002 00000005   # field 7 := integer 5
    00000009 00000002 00000001     # field 9 := a field, present
    73 00x64 00x3                # server "s", 65 bytes + 3 pad
    46 00x254 00                 # form "F", 255 bytes + 1 pad
    00000000                       # no qualifier
    00000001 00000008              # tag 1: field 8
    00000001 00000002              # no match, multiple matches
    00x65 00x3                     # sample server, empty
    00x255 00                      # sample form, empty
  )");
  ExpectBothWays(xdr_QXFilterActionStruct, &action, expected);
  ExpectServerAgrees(SERVER(tw_filter_action), expected);
  // Protocol 7: the form in 31 bytes, no sample server or form.
  Bytes older = Hex(R"(
    00000004 00000002
    00000007 00000001 00000002 00000005
    00000009 00000002 00000001
    73 00x64 00x3                # server "s", 65 bytes + 3 pad
    46 00x30 00                  # form "F", 31 bytes + 1 pad
    00000000 00000001 00000008 00000001 00000002
  )");
  // Set after the expected bytes are built. Protocol 7 has no sample server, so this text must not
  // reach the older encoding.
  std::strcpy(action.u.setFields.sampleServer, "not sent");
  bool ok = false;
  EXPECT_BYTES(older, Encode(xdr_QXFilterActionStruct_v7, &action, &ok));
  // The bytes must match and ok must also come back true.
  EXPECT_TRUE(ok);
  ExpectServerAgrees(SERVER(tw_filter_action_v7), older);
}

TEST_F(WireRuleRecords, EscalationTimesByHand) {
  struct Case {
    QXEscalationTmStruct time;
    const char *bytes;
  } cases[] = {
      {{0, {}}, "00000000"},
      {{1, {300}}, "00000001 0000012c"},
      {{2, {}}, "00000002 00000001 00000002 00000003 00000004"},
  };
  // The braces above initialize only the union's first member, so the date arm of the third case
  // is assigned here. In case 1, 300 appears on the wire as 0000012c.
  cases[2].time.u.date = {1, 2, 3, 4};
  for (Case &c : cases) {
    SCOPED_TRACE(c.bytes);
    ExpectBothWays(xdr_QXEscalationTmStruct, &c.time, Hex(c.bytes));
    ExpectServerAgrees(SERVER(tw_escalation_time), Hex(c.bytes));
  }
  // Tag 3 has no arm, so neither this record nor the bytes 00000003 00000007 may pass.
  QXEscalationTmStruct unknown{3, {7}};
  Refused(xdr_QXEscalationTmStruct, &unknown, Hex("00000003 00000007"));
}

TEST_F(WireRuleRecords, KindTwelveFailsForFiltersAndIsOneFlagForActiveLinks) {
  Samples s;
  // Kind 12 is 0000000c. Filters have no arm for it, while for active links it is the close-window
  // action followed by its closeAll flag, 00000001.
  QXFilterActionStruct filter = s.Filter(12);
  Refused(xdr_QXFilterActionStruct, &filter, Hex("0000000c 00000001"));
  QXActiveLinkActionStruct close = s.ActiveLink(12);
  ExpectBothWays(xdr_QXActiveLinkActionStruct, &close, Hex("0000000c 00000001"));
  // Kind 11 goes out as its kind word alone, 0000000b, even though ActiveLink(11) set a form name.
  QXActiveLinkActionStruct commit = s.ActiveLink(11);
  ExpectBothWays(xdr_QXActiveLinkActionStruct, &commit, Hex("0000000b"));
}

TEST_F(WireRuleRecords, UnknownKindsTagsAndTypesAreRefused) {
  Samples s;
  QXActiveLinkActionStruct link = s.ActiveLink(0);
  // 18, or 00000012, is one past the 17 active-link kinds the samples cover.
  link.action = 18;
  Refused(xdr_QXActiveLinkActionStruct, &link, Hex("00000012"));
  QXAssignStruct assign{};
  // Type 9 is one past the nine assignment types held in assigns.
  assign.assignType = 9;
  Refused(xdr_QXAssignStruct, &assign, Hex("00000009"));
  QXAssignFieldStruct field = s.field;
  // Tag 2 is not among the tags the samples use. Only encoding is tried: ok starts true, so only
  // the codec can make it false.
  field.tag = 2;
  QXAssignStruct viaField{};
  viaField.assignType = 2;
  viaField.u.field = &field;
  bool ok = true;
  Encode(xdr_QXAssignStruct, &viaField, &ok);
  EXPECT_FALSE(ok);
  // Connection type 2 has no arm.
  QXWorkflowConnectStruct connect{2, {}};
  Refused(xdr_QXWorkflowConnectStruct, &connect, Hex("00000002"));
  // A failure deep inside a list frees what was decoded before it.
  Bytes partial = Hex("00000002 00000003 00000006 'abc' 00 00000005 00000004 'abcd' 0000000c");
  Decoded<QXFilterActionList> list(xdr_QXFilterActionList);
  EXPECT_FALSE(Decode(xdr_QXFilterActionList, partial, &list.record));
}

// The forms of a rule: a type word, a presence word and the names as counted
// texts with their NUL.
TEST_F(WireRuleRecords, WorkflowConnectCarriesCountedNames) {
  // Lengths count the NUL: "A" is 2 and "Bc" is 3.
  QXCountedText names[2] = {{2, S("A")}, {3, S("Bc")}};
  QXCountedTextList wire{2, names};
  QXWorkflowConnectStruct connect{};
  connect.type = 1;
  // formList is declared as a QXNameList pointer, but the codec reads a counted-text list there,
  // as the decode check in the protocol-7 test shows. The list is therefore passed through a cast.
  connect.u.formList = reinterpret_cast<QXNameList *>(&wire);
  // The bytes are type 1, presence 1, count 2, then length 2 with 'A', NUL and two pad bytes, then
  // length 3 with 'Bc', NUL and one pad byte.
  Bytes expected = Hex("00000001 00000001 00000002 00000002 41 00 0000 00000003 'Bc' 00 00");
  bool ok = false;
  EXPECT_BYTES(expected, Encode(xdr_QXWorkflowConnectStruct, &connect, &ok));
  EXPECT_TRUE(ok);
  ExpectServerAgrees(SERVER(tw_workflow_connect), expected);
  // A null list goes out as presence 00000000 with nothing after it.
  QXWorkflowConnectStruct none{1, {}};
  ExpectBothWays(xdr_QXWorkflowConnectStruct, &none, Hex("00000001 00000000"));
}

// Arithmetic assignments and negated qualifiers nest; 1000 levels decode,
// one more is refused.
TEST_F(WireRuleRecords, NestingDeeperThanTheLimitIsRefused) {
  // negated(n) writes n - 1 prefixes of 00000003 00000001 before a final 00000000. For example,
  // negated(3) puts two prefixes over one leaf, three levels in all.
  auto negated = [](int levels) {
    std::string text;
    for (int i = 1; i < levels; ++i) text += "00000003 00000001 ";
    return Hex(text + "00000000");
  };
  Decoded<QXQualifierStruct> fitsQualifier(xdr_QXQualifierStruct);
  EXPECT_TRUE(Decode(xdr_QXQualifierStruct, negated(kMaxQualifierDepth), &fitsQualifier.record));
  Decoded<QXQualifierStruct> deepQualifier(xdr_QXQualifierStruct);
  EXPECT_FALSE(
      Decode(xdr_QXQualifierStruct, negated(kMaxQualifierDepth + 1), &deepQualifier.record));

  // nested(n) opens n - 1 arithmetic levels, each followed by the next level, then one leaf
  // 00000000, then n - 1 zero words that close the pending second operands. For example, nested(2)
  // is 00000004 00000001 00000001 00000000 00000000.
  auto nested = [](int levels) {
    std::string text;
    for (int i = 1; i < levels; ++i) text += "00000004 00000001 00000001 ";
    text += "00000000";
    for (int i = 1; i < levels; ++i) text += " 00000000";
    return Hex(text);
  };
  Decoded<QXAssignStruct> fits(xdr_QXAssignStruct);
  EXPECT_TRUE(Decode(xdr_QXAssignStruct, nested(kMaxRuleDepth), &fits.record));
  Decoded<QXAssignStruct> deep(xdr_QXAssignStruct);
  EXPECT_FALSE(Decode(xdr_QXAssignStruct, nested(kMaxRuleDepth + 1), &deep.record));
}

// ---- protocol 7 -------------------------------------------------------------------

// The samples with nothing protocol 7 lacks: no qualifier operation 5, no
// assignment of type 8.
struct SamplesV7 : Samples {
  // This runs after the base constructor, so the base's pointers into field, historyField and
  // currencyField stay in place. Only the parts protocol 7 lacks are removed.
  SamplesV7() {
    for (QXAssignFieldStruct *f : {&field, &historyField, &currencyField}) f->qualifier = {};
    assigns[8] = inner[0];
    // fieldAssigns[8] and pushes[1] hold copies of assigns[8] taken in the base constructor, so
    // each copy must be replaced separately.
    fieldAssigns[8].assignment = inner[0];
    pushes[1].source = inner[0];
    // The push targets are copies of field and historyField, so their qualifiers are cleared too.
    for (QXPushFieldsStruct &push : pushes) push.target.qualifier = {};
  }
};

TEST_F(WireRuleRecords, EveryVersion7ActionKindAgreesWithTheServer) {
  SamplesV7 s;
  // The loop stops at filter kind 8, because the v7 codec refuses kinds 9 to 11, as tested below.
  for (uint32_t kind = 0; kind <= 8; ++kind) {
    SCOPED_TRACE(kind);
    QXFilterActionStruct action = s.Filter(kind);
    AgreedBytes(xdr_QXFilterActionStruct_v7, &action, SERVER(tw_filter_action_v7));
  }
  for (uint32_t kind = 0; kind <= 17; ++kind) {
    SCOPED_TRACE(kind);
    QXActiveLinkActionStruct action = s.ActiveLink(kind);
    action.u.openDlg.query = {};
    AgreedBytes(xdr_QXActiveLinkActionStruct_v7, &action, SERVER(tw_active_link_action_v7));
  }
}

// The forms of a protocol-7 rule: fixed names of 31 bytes; received, each
// becomes a counted text with its NUL, even a name of 31 bytes without one.
TEST_F(WireRuleRecords, Version7ConnectionsCarryFixedNames) {
  QXCountedText names[2] = {{2, S("A")}, {3, S("Bc")}};
  QXCountedTextList wire{2, names};
  QXWorkflowConnectStruct connect{};
  connect.type = 1;
  connect.u.formList = reinterpret_cast<QXNameList *>(&wire);
  // Each name fills 32 bytes whatever its length: 'A' plus 31 zeros, 'Bc' plus 30. The lengths 2
  // and 3 are not sent.
  Bytes expected = Hex("00000001 00000001 00000002 41 00x30 00 'Bc' 00x29 00");
  ExpectBothWays(xdr_QXWorkflowConnectStruct_v7, &connect, expected,
                 [](const QXWorkflowConnectStruct &back) {
                   auto *list = reinterpret_cast<const QXCountedTextList *>(back.u.formList);
                   ASSERT_EQ(list->count, 2u);
                   EXPECT_EQ(list->items[0].length, 2u);
                   EXPECT_STREQ(list->items[1].text, "Bc");
                 });
  ExpectServerAgrees(SERVER(tw_workflow_connect_v7), expected);

  Decoded<QXCountedTextList> whole(xdr_QXCountedTextList_v7);
  // Thirty-one letters and one zero byte fill the 32-byte name.
  ASSERT_TRUE(Decode(xdr_QXCountedTextList_v7, Hex("00000001 'abcdefghijklmnopqrstuvwxyzabcde' 00"),
                     &whole.record));
  ASSERT_EQ(whole.record.count, 1u);
  const QXCountedText &name = whole.record.items[0];
  // The length is rebuilt from the decoded text as strlen + 1. The text only has to be a prefix of
  // the 31 letters.
  EXPECT_EQ(name.length, std::strlen(name.text) + 1);
  EXPECT_EQ(std::string("abcdefghijklmnopqrstuvwxyzabcde").rfind(name.text, 0), 0u);
  QXWorkflowConnectStruct other{2, {}};
  // Type 2 has no arm in protocol 7 either.
  Refused(xdr_QXWorkflowConnectStruct_v7, &other, Hex("00000002"));
}

// What protocol 7 has no arm for fails to encode and to decode: qualifier
// operation 5, the currency-part and field tags 6, 24 to 26 and 54 to 56,
// assignments of type 8, filter kinds 9 to 11. Its close-window action is
// the kind alone.
TEST_F(WireRuleRecords, Version7FormsRefuseWhatProtocol7Lacks) {
  QXQualifierStruct field{};
  field.operation = 5;
  field.u.fieldId = 7;
  Refused(xdr_QXQualifierStruct_v7, &field, Hex("00000005 00000007"));
  // Tags 6 and 54 to 56 carry a currency part; the others carry field id 9.
  for (uint32_t tag : {6u, 24u, 25u, 26u, 54u, 55u, 56u}) {
    SCOPED_TRACE(tag);
    QXCurrencyPart part{9, 1, "USD"};
    QXFieldValueOrArithStruct operand{};
    operand.tag = tag;
    if (tag == 6 || tag >= 54)
      operand.u.currencyField = &part;
    else
      operand.u.fieldId = 9;
    // ok starts true, so only the v7 encoder can clear it. The same operand then goes through the
    // current codec, which must accept it.
    bool ok = true;
    Encode(xdr_QXFieldValueOrArithStruct_v7, &operand, &ok);
    EXPECT_FALSE(ok);
    Encode(xdr_QXFieldValueOrArithStruct, &operand, &ok);
    EXPECT_TRUE(ok) << "protocol 8 carries it";
  }
  Samples s;
  // assigns[8] is the filter-API assignment of type 8.
  Refused(xdr_QXAssignStruct_v7, &s.assigns[8], Hex("00000008 00000001 00x255 00 00000000 00000002"));
  for (uint32_t kind : {9u, 10u, 11u}) {
    SCOPED_TRACE(kind);
    QXFilterActionStruct action = s.Filter(kind);
    bool ok = true;
    Encode(xdr_QXFilterActionStruct_v7, &action, &ok);
    EXPECT_FALSE(ok);
    Decoded<QXFilterActionStruct> back(xdr_QXFilterActionStruct_v7);
    // The same kind-10 bytes are fed on every pass.
    EXPECT_FALSE(Decode(xdr_QXFilterActionStruct_v7, Hex("0000000a 00000001"), &back.record));
  }
  // ActiveLink(12) sets closeAll to 1, yet only the kind goes out, so it must come back as 0.
  QXActiveLinkActionStruct close = s.ActiveLink(12);
  ExpectBothWays(xdr_QXActiveLinkActionStruct_v7, &close, Hex("0000000c"),
                 [](const QXActiveLinkActionStruct &back) { EXPECT_EQ(back.u.closeWnd.closeAll, 0); });
}

}  // namespace
