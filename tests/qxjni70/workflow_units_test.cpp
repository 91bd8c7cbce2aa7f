// The converters of workflow actions and assignments inside a Java VM:
// every kind of the action and assignment unions, filled by hand with every
// member set, goes C -> Java -> C and Java -> C -> Java unchanged; kinds
// outside the rows, text kinds, names cut to their buffers, the COM value's
// two forms, notifications without advanced settings, field-id objects
// created on the way, and a hostile assignment chain built in Java.
#include <gtest/gtest.h>
#include <jni.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "record_columns.h"
#include "record_fixture.h"
#include "rule_units.h"
#include "units.h"
#include "vm_fixture.h"

namespace {

using namespace qxjni;

// Copies the text with its terminator into QXHeapAlloc memory, so the record's Free functions can
// release it. A null text cannot be passed.
char *Dup(const char *text) {
  size_t n = std::strlen(text) + 1;
  char *copy = static_cast<char *>(QXHeapAlloc(n));
  std::memcpy(copy, text, n);
  return copy;
}

// A zeroed array of count T from QXHeapCalloc, so members left unset stay zero or null.
template <typename T>
T *Heap(size_t count = 1) {
  return static_cast<T *>(QXHeapCalloc(count, sizeof(T)));
}

// Sets the count and allocates zeroed items of the list's element type. Any earlier items are not
// released.
template <typename List>
void Items(List &list, uint32_t count) {
  list.count = count;
  list.items = Heap<typename std::remove_pointer<decltype(list.items)>::type>(count);
}

// A relation "field 7 = 5" as a condition held in place.
void Condition(QXQualifierStruct &q) {
  // Operation 4 holds a relational operation 1. The left operand has tag 1, a field id, and the
  // right has tag 2, an integer value of data type 2. All parts come from the heap, so
  // FreeQXQualifierStruct can release them.
  q.operation = 4;
  q.u.relationalOperation = Heap<QXRelOpStruct>();
  q.u.relationalOperation->operation = 1;
  q.u.relationalOperation->operandLeft.tag = 1;
  q.u.relationalOperation->operandLeft.u.fieldId = 7;
  q.u.relationalOperation->operandRight.tag = 2;
  q.u.relationalOperation->operandRight.u.value.dataType = 2;
  q.u.relationalOperation->operandRight.u.value.value.integerValue = 5;
}

void FillAssign(QXAssignStruct &a, uint32_t kind);

// Fills every member of an assigned field. Only tags 1, 4 and 6 set the union: a field id, a
// status-history pair, and a heap currency part with code EUR. Any other tag leaves the union
// zero. The schema name includes a two-byte UTF-8 character.
void FillAssignField(QXAssignFieldStruct &f, uint32_t tag) {
  std::strcpy(f.server, "other-server");
  std::strcpy(f.schema, "Source form \xc3\xa9");
  Condition(f.qualifier);
  f.tag = tag;
  if (tag == 1) f.u.fieldId = 536870913u;
  if (tag == 4) f.u.statusHistory = {3, 2};
  if (tag == 6) {
    f.u.currencyField = Heap<QXCurrencyPart>();
    f.u.currencyField->fieldId = 9;
    f.u.currencyField->partTag = 4;
    std::memcpy(f.u.currencyField->currencyCode, "EUR", 4);
  }
  f.noMatchOption = 2;
  // 4000000000 is above the signed 32-bit range, so the round trip shows unsigned values are kept.
  f.multiMatchOption = 4000000000u;
}

// One assignment of each kind; the nesting kinds hold a value and a process.
void FillAssign(QXAssignStruct &a, uint32_t kind) {
  // Kinds 4, 5 and 8 nest kinds 1 and 3 only, so the recursion ends after one level. Kinds without
  // a case keep just the kind.
  a.assignType = kind;
  switch (kind) {
    case 1:
      a.u.value.dataType = 4;
      a.u.value.value.text = Dup("constant \xe2\x82\xac");
      break;
    case 2:
      a.u.field = Heap<QXAssignFieldStruct>();
      FillAssignField(*a.u.field, 1);
      break;
    case 3: a.u.process = Dup("$PROCESS$ echo"); break;
    case 4:
      a.u.arithOp = Heap<QXArithOpAssignStruct>();
      a.u.arithOp->operation = 1;
      FillAssign(a.u.arithOp->operandLeft, 1);
      FillAssign(a.u.arithOp->operandRight, 3);
      break;
    case 5:
      a.u.function = Heap<QXFunctionAssignStruct>();
      a.u.function->functionCode = 48;
      Items(a.u.function->parameterList, 2);
      FillAssign(a.u.function->parameterList.items[0], 1);
      FillAssign(a.u.function->parameterList.items[1], 3);
      break;
    case 6:
      a.u.dde = Heap<QXDDEStruct>();
      a.u.dde->serviceName = Dup("service");
      a.u.dde->topic = Dup("topic");
      // A null text in the middle of the DDE record, to check that null survives the trip.
      a.u.dde->item = nullptr;
      a.u.dde->action = 3;
      a.u.dde->pathToProgram = Dup("/usr/bin/program");
      a.u.dde->command = Dup("command");
      break;
    case 7:
      a.u.sql = Heap<QXAssignSQLStruct>();
      std::strcpy(a.u.sql->server, "db");
      a.u.sql->sqlCommand = Dup("SELECT 1");
      a.u.sql->valueIndex = 1;
      a.u.sql->noMatchOption = 2;
      a.u.sql->multiMatchOption = 3;
      break;
    case 8:
      a.u.filterApi = Heap<QXAssignFilterApiStruct>();
      std::strcpy(a.u.filterApi->serviceName, "Plug-in service");
      Items(a.u.filterApi->inputValues, 2);
      FillAssign(a.u.filterApi->inputValues.items[0], 3);
      FillAssign(a.u.filterApi->inputValues.items[1], 1);
      a.u.filterApi->valueIndex = 2;
      break;
    default: break;
  }
}

// Three pairs with ids 536870913 to 536870915 and kinds 1, 2 and 4. A plain value, a field from
// another form and a nested arithmetic assignment therefore all travel inside a list.
void FillPairs(QXFieldAssignList &list) {
  Items(list, 3);
  uint32_t kinds[] = {1, 2, 4};
  for (uint32_t i = 0; i < 3; ++i) {
    list.items[i].fieldId = 536870913u + i;
    FillAssign(list.items[i].assignment, kinds[i]);
  }
}

void FillSetFields(QXSetFieldsActionStruct &s) {
  FillPairs(s.fieldList);
  std::strcpy(s.sampleServer, "sample-server");
  std::strcpy(s.sampleSchema, "Sample form");
}

// Two pushes into fields, one taking a process and one an SQL assignment.
void FillPushFields(QXPushFieldsActionStruct &p) {
  Items(p.pushFieldsList, 2);
  FillAssignField(p.pushFieldsList.items[0].target, 1);
  FillAssign(p.pushFieldsList.items[0].source, 3);
  FillAssignField(p.pushFieldsList.items[1].target, 1);
  FillAssign(p.pushFieldsList.items[1].source, 7);
  std::strcpy(p.sampleServer, "sample-server");
  std::strcpy(p.sampleSchema, "Sample form");
}

void FillSql(QXSQLStruct &s) {
  std::strcpy(s.server, "db");
  s.command = Dup("UPDATE t SET a = 1");
}

void FillCallGuide(QXCallGuideStruct &g) {
  std::strcpy(g.serverName, "guide-server");
  std::strcpy(g.guideName, "Guide");
  g.guideMode = 2;
  g.guideTableId = 536870920u;
  FillPairs(g.inputValueFieldPairs);
  FillPairs(g.outputValueFieldPairs);
  std::strcpy(g.sampleServer, "sample");
  std::strcpy(g.sampleGuide, "Sample guide");
}

// Type 1 sets a field id and type 2 an integer value of -4. Any other type leaves the union zero.
void FillComValue(QXCOMValueStruct &v, uint32_t type) {
  v.valueIId = Dup("{0000-IID}");
  v.transId = 11;
  v.valueType = type;
  if (type == 1) v.u.fieldId = 536870930u;
  if (type == 2) {
    v.u.value.dataType = 2;
    v.u.value.value.integerValue = -4;
  }
}

void FillMessage(QXMessageStruct &m) {
  m.messageType = 5;
  m.messageNum = -1;
  m.messageText = Dup("Continue?");
  m.usePromptingPane = 1;
}

using ActiveLinkFill = std::function<void(QXActiveLinkActionStruct &)>;
using FilterFill = std::function<void(QXFilterActionStruct &)>;

// Kind k of the active-link actions, every member set.
const std::vector<ActiveLinkFill> &ActiveLinkKinds() {
  // Indexed by action kind. Entry 0 is null because kind 0 has no member. The tests check that the
  // vector's size equals the row count, so each kind with a row has a filler.
  static const std::vector<ActiveLinkFill> kinds = {
      nullptr,
      [](QXActiveLinkActionStruct &a) {
        // The second macro parameter keeps a null value.
        std::strcpy(a.u.macro.macroName, "Macro one");
        a.u.macro.macroText = Dup("macro text");
        Items(a.u.macro.macroParms, 2);
        std::strcpy(a.u.macro.macroParms.items[0].name, "p1");
        a.u.macro.macroParms.items[0].value = Dup("v1");
        std::strcpy(a.u.macro.macroParms.items[1].name, "p2");
      },
      [](QXActiveLinkActionStruct &a) { FillSetFields(a.u.setFields); },
      [](QXActiveLinkActionStruct &a) { a.u.process = Dup("$PROCESS$ run"); },
      [](QXActiveLinkActionStruct &a) { FillMessage(a.u.message); },
      [](QXActiveLinkActionStruct &a) {
        a.u.characteristics.option = 1;
        a.u.characteristics.fieldId = 536870913u;
        a.u.characteristics.charMenu = Dup("Menu");
        Items(a.u.characteristics.props, 1);
        a.u.characteristics.props.items[0].propertyTag = 20;
        a.u.characteristics.props.items[0].value.dataType = 2;
        a.u.characteristics.props.items[0].value.value.integerValue = 3;
        a.u.characteristics.focus = 1;
        // The access option exceeds the signed 32-bit range.
        a.u.characteristics.accessOption = 4000000000u;
      },
      [](QXActiveLinkActionStruct &a) {
        a.u.dde.serviceName = Dup("service");
        a.u.dde.topic = Dup("topic");
        a.u.dde.item = Dup("item");
        a.u.dde.action = 2;
        a.u.dde.command = Dup("command");
      },
      [](QXActiveLinkActionStruct &a) { FillPushFields(a.u.pushFields); },
      [](QXActiveLinkActionStruct &a) { FillSql(a.u.sqlCommand); },
      [](QXActiveLinkActionStruct &a) {
        a.u.automation.autoServerName = Dup("Automation.Server");
        a.u.automation.clsId = Dup("{CLSID}");
        a.u.automation.action = Dup("action");
        a.u.automation.isVisible = 1;
        Items(a.u.automation.methodList, 1);
        QXCOMMethodStruct &m = a.u.automation.methodList.items[0];
        m.methodName = Dup("Run");
        m.methodIId = Dup("{IID}");
        m.methodType = 2;
        FillComValue(m.methodValue, 2);
        Items(m.parameterList, 2);
        m.parameterList.items[0].parmName = Dup("first");
        m.parameterList.items[0].parmType = 3;
        FillComValue(m.parameterList.items[0].parmValue, 1);
        m.parameterList.items[1].parmName = Dup("second");
        // The second parameter keeps type 0 and carries an integer COM value.
        FillComValue(m.parameterList.items[1].parmValue, 2);
      },
      [](QXActiveLinkActionStruct &a) {
        QXOpenDialogStruct &d = a.u.openDlg;
        std::strcpy(d.serverName, "dialog-server");
        std::strcpy(d.schemaName, "Dialog form");
        std::strcpy(d.vuiLabel, "Default view");
        d.closeBox = 1;
        FillPairs(d.inputValueFieldPairs);
        FillPairs(d.outputValueFieldPairs);
        d.windowMode = 3;
        d.targetLocation = Dup("_blank");
        Condition(d.query);
        d.noMatchContinue = 1;
        d.suppressEmptyLst = 1;
        FillMessage(d.msg);
        d.pollingInterval = 30;
        d.reportString = Dup("report");
        Items(d.sortOrderList, 2);
        d.sortOrderList.items[0] = {536870913u, 1};
        d.sortOrderList.items[1] = {8, 2};
      },
      [](QXActiveLinkActionStruct &a) { std::strcpy(a.u.commitChanges.schemaName, "Committed form"); },
      [](QXActiveLinkActionStruct &a) { a.u.closeWnd.closeAll = 1; },
      [](QXActiveLinkActionStruct &a) { FillCallGuide(a.u.callGuide); },
      [](QXActiveLinkActionStruct &a) { a.u.exitGuide.closeAll = 1; },
      [](QXActiveLinkActionStruct &a) { a.u.gotoGuide.label = Dup("label"); },
      [](QXActiveLinkActionStruct &a) { a.u.waitAction.continueButtonTitle = Dup("Go on"); },
      [](QXActiveLinkActionStruct &a) { a.u.gotoAction = {1, 4000000000u}; },
  };
  return kinds;
}

const std::vector<FilterFill> &FilterKinds() {
  // The same layout for filter actions, with kind 1 a notification whose every member is set.
  static const std::vector<FilterFill> kinds = {
      nullptr,
      [](QXFilterActionStruct &a) {
        QXNotifyAction &n = a.u.notify;
        n.user = Dup("Demo");
        n.notifyText = Dup("Changed");
        n.notifyPriority = 1;
        // 99 is an arbitrary value, chosen so the test can show the mechanism travels unchanged.
        n.notifyMechanism = 99;
        n.notifyMechanismXRef = 536870913u;
        n.subjectText = Dup("Subject");
        n.fieldIdListType = 2;
        Items(n.fieldIdList, 2);
        n.fieldIdList.items[0] = 1;
        n.fieldIdList.items[1] = 4000000000u;
        n.notifyBehavior = 1;
        n.notifyPermission = 2;
        n.notifyAdvanced = Heap<QXNotifyAdvancedStruct>();
        char **texts[] = {&n.notifyAdvanced->from,           &n.notifyAdvanced->replyTo,
                          &n.notifyAdvanced->cc,             &n.notifyAdvanced->bcc,
                          &n.notifyAdvanced->organization,   &n.notifyAdvanced->mailboxName,
                          &n.notifyAdvanced->headerTemplate, &n.notifyAdvanced->footerTemplate,
                          &n.notifyAdvanced->contentTemplate};
        // The text at index 4, the organization, is left null, so a null inside the advanced
        // settings travels too.
        for (int i = 0; i < 9; ++i)
          if (i != 4) *texts[i] = Dup(("text " + std::to_string(i)).c_str());
      },
      [](QXFilterActionStruct &a) {
        a.u.message.messageType = 2;
        a.u.message.messageNum = -1;
        a.u.message.messageText = Dup("Refused");
      },
      [](QXFilterActionStruct &a) { a.u.logFile = Dup("/var/log/filter.log"); },
      [](QXFilterActionStruct &a) { FillSetFields(a.u.setFields); },
      [](QXFilterActionStruct &a) { a.u.process = Dup("$PROCESS$ run"); },
      [](QXFilterActionStruct &a) { FillPushFields(a.u.pushFields); },
      [](QXFilterActionStruct &a) { FillSql(a.u.sqlCommand); },
      [](QXFilterActionStruct &a) { a.u.gotoAction = {2, 7}; },
      [](QXFilterActionStruct &a) { FillCallGuide(a.u.callGuide); },
      [](QXFilterActionStruct &a) { a.u.exitGuide.closeAll = 1; },
      [](QXFilterActionStruct &a) { a.u.gotoGuide.label = Dup("label"); },
  };
  return kinds;
}

class Workflow : public Bridge {
 protected:
  // C -> Java -> C gives the record again, and Java -> C -> Java -> C the
  // same record once more.
  template <typename Record, typename New, typename Get>
  void RoundTrip(const qx::rec::TypeDesc &desc, Record &original, New toJava, Get fromJava, void (*release)(Record *, QXBoolean)) {
    jobject object = toJava(&original);
    ASSERT_NE(object, nullptr);
    Record back;
    fromJava(object, &back);
    // Back in C, the record must equal the original member for member, pointers compared by what
    // they hold.
    EXPECT_EQ(fixture::image(desc, &back), fixture::image(desc, &original));
    jobject again = toJava(&back);
    Record twice;
    fromJava(again, &twice);
    // The second trip starts from the converted copy, so the conversion must also be stable on its
    // own output.
    EXPECT_EQ(fixture::image(desc, &twice), fixture::image(desc, &back));
    EXPECT_FALSE(g_env->ExceptionCheck());
    release(&back, 0);
    release(&twice, 0);
    release(&original, 0);
    g_env->DeleteLocalRef(object);
    g_env->DeleteLocalRef(again);
  }
  // Reads the object member at the given row of the class's member table.
  static jobject FieldOf(jobject object, const ClassCache &c, int row) {
    return g_env->GetObjectField(object, Fid(c, row));
  }
};

// Each record is zeroed before its filler runs, so members the filler does not set are zero on
// both sides of the comparison.
TEST_F(Workflow, EveryActiveLinkActionKindRoundTrips) {
  const auto &kinds = ActiveLinkKinds();
  ASSERT_EQ(kinds.size(), static_cast<size_t>(row::ActiveLinkActionInfo::init));
  for (uint32_t kind = 1; kind < kinds.size(); ++kind) {
    SCOPED_TRACE(kind);
    QXActiveLinkActionStruct action;
    std::memset(&action, 0, sizeof action);
    action.action = kind;
    kinds[kind](action);
    jobject object = NewActiveLinkAction(&action);
    // The member sits in the field of row `kind`, or, for the process, in
    // the text field that setProcess fills.
    jobject member = FieldOf(object, cache::ActiveLinkActionInfo, static_cast<int>(kind));
    EXPECT_NE(member, nullptr);
    g_env->DeleteLocalRef(member);
    g_env->DeleteLocalRef(object);
    // The round trip also releases the action, so the next kind starts from a fresh record.
    RoundTrip(qx::rec::dActiveLinkActionStruct, action, NewActiveLinkAction, GetActiveLinkAction,
              FreeQXActiveLinkActionStruct);
  }
}

TEST_F(Workflow, EveryFilterActionKindRoundTrips) {
  const auto &kinds = FilterKinds();
  ASSERT_EQ(kinds.size(), static_cast<size_t>(row::FilterActionInfo::init));
  for (uint32_t kind = 1; kind < kinds.size(); ++kind) {
    SCOPED_TRACE(kind);
    QXFilterActionStruct action;
    std::memset(&action, 0, sizeof action);
    action.action = kind;
    kinds[kind](action);
    RoundTrip(qx::rec::dFilterActionStruct, action, NewFilterAction, GetFilterAction, FreeQXFilterActionStruct);
  }
}

TEST_F(Workflow, EveryAssignmentKindAndFieldTagRoundTrips) {
  for (uint32_t kind = 1; kind < static_cast<uint32_t>(row::AssignInfo::init); ++kind) {
    SCOPED_TRACE(kind);
    QXAssignStruct assign;
    std::memset(&assign, 0, sizeof assign);
    FillAssign(assign, kind);
    RoundTrip(qx::rec::dAssignStruct, assign, NewAssign, GetAssign, FreeQXAssignStruct);
  }
  // Tags 54 to 56 name no member of an assigned field: the tag alone.
  for (uint32_t tag : {1u, 4u, 6u, 54u, 56u}) {
    SCOPED_TRACE(tag);
    QXAssignFieldStruct field;
    std::memset(&field, 0, sizeof field);
    FillAssignField(field, tag);
    RoundTrip(qx::rec::dAssignFieldStruct, field, NewAssignField, GetAssignField, FreeQXAssignFieldStruct);
  }
  // Lists of both action kinds and of field pairs keep their order.
  QXFieldAssignList pairs{0, nullptr};
  FillPairs(pairs);
  // The Java array has one element per pair, in the list's order.
  jobjectArray array = NewFieldAssigns(&pairs);
  ASSERT_EQ(g_env->GetArrayLength(array), 3);
  QXFieldAssignList back{0, nullptr};
  GetFieldAssignList(array, back);
  EXPECT_EQ(fixture::image(qx::rec::dFieldAssignList, &back), fixture::image(qx::rec::dFieldAssignList, &pairs));
  FreeQXFieldAssignList(&back, 0);
  FreeQXFieldAssignList(&pairs, 0);
}

TEST_F(Workflow, ActionListsKeepEveryKindInOrder) {
  QXActiveLinkActionList list{0, nullptr};
  // One item per kind: item i holds kind i + 1, so every kind appears once, in kind order.
  Items(list, static_cast<uint32_t>(ActiveLinkKinds().size() - 1));
  for (uint32_t i = 0; i < list.count; ++i) {
    list.items[i].action = i + 1;
    ActiveLinkKinds()[i + 1](list.items[i]);
  }
  jobjectArray array = NewActiveLinkActions(&list);
  ASSERT_EQ(g_env->GetArrayLength(array), static_cast<jsize>(list.count));
  QXActiveLinkActionList back{0, nullptr};
  GetActiveLinkActionList(array, back);
  EXPECT_EQ(fixture::image(qx::rec::dActiveLinkActionList, &back), fixture::image(qx::rec::dActiveLinkActionList, &list));
  FreeQXActiveLinkActionList(&back, 0);
  FreeQXActiveLinkActionList(&list, 0);
  // A null list gives no array at all, for either kind of action.
  EXPECT_EQ(NewActiveLinkActions(nullptr), nullptr);
  EXPECT_EQ(NewFilterActions(nullptr), nullptr);
  // A null element leaves its item zero; the others convert.
  jobjectArray sparse = g_env->NewObjectArray(2, cache::FilterActionInfo.ref, nullptr);
  QXFilterActionStruct exit{};
  exit.action = 10;
  exit.u.exitGuide.closeAll = 1;
  g_env->SetObjectArrayElement(sparse, 1, NewFilterAction(&exit));
  QXFilterActionList read{0, nullptr};
  GetFilterActionList(sparse, read);
  ASSERT_EQ(read.count, 2u);
  EXPECT_EQ(read.items[0].action, 0u);
  EXPECT_EQ(read.items[1].action, 10u);
  EXPECT_EQ(read.items[1].u.exitGuide.closeAll, 1);
  FreeQXFilterActionList(&read, 0);
}

// Kinds 0, 18 and 0xFFFFFFFF for active links, and 0, 12 and 1000 for filters. For each, Java gets
// the kind in row 0 and every other row null.
TEST_F(Workflow, KindsOutsideTheRowsConvertNothingMore) {
  // To Java: the kind alone.
  struct {
    uint32_t kind;
    bool activeLink;
  } cases[] = {{0, true}, {18, true}, {0xFFFFFFFFu, true}, {0, false}, {12, false}, {1000, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    QXActiveLinkActionStruct al;
    std::memset(&al, 0, sizeof al);
    al.action = c.kind;
    QXFilterActionStruct fa;
    std::memset(&fa, 0, sizeof fa);
    fa.action = c.kind;
    jobject object = c.activeLink ? NewActiveLinkAction(&al) : NewFilterAction(&fa);
    ASSERT_NE(object, nullptr);
    const ClassCache &cls = c.activeLink ? cache::ActiveLinkActionInfo : cache::FilterActionInfo;
    int rows = c.activeLink ? static_cast<int>(row::ActiveLinkActionInfo::init)
                            : static_cast<int>(row::FilterActionInfo::init);
    // Row 0 is a Java int. Cast back to 32 unsigned bits, 0xFFFFFFFF reads as itself.
    EXPECT_EQ(static_cast<uint32_t>(g_env->GetIntField(object, Fid(cls, 0))), c.kind);
    for (int r = 1; r < rows; ++r) EXPECT_EQ(FieldOf(object, cls, r), nullptr) << r;
  }
  // From Java: an object whose kind is 0 or past the rows gives that kind
  // and an empty union, whatever its fields hold.
  QXActiveLinkActionStruct wait{};
  wait.action = 16;
  wait.u.waitAction.continueButtonTitle = Dup("Go");
  jobject object = NewActiveLinkAction(&wait);
  for (int kind : {0, 23, 99}) {
    g_env->SetIntField(object, Fid(cache::ActiveLinkActionInfo, row::ActiveLinkActionInfo::m_action), kind);
    QXActiveLinkActionStruct back;
    GetActiveLinkAction(object, &back);
    QXActiveLinkActionStruct expected{};
    expected.action = static_cast<uint32_t>(kind);
    // Whatever the object's fields hold, only the kind comes back and the union stays zero.
    EXPECT_EQ(fixture::image(qx::rec::dActiveLinkActionStruct, &back),
              fixture::image(qx::rec::dActiveLinkActionStruct, &expected));
  }
  FreeQXActiveLinkActionStruct(&wait, 0);
  QXAssignStruct assign{};
  assign.assignType = 9;
  // Kind 9 is past the assignment rows, yet the Java object keeps it.
  jobject beyond = NewAssign(&assign);
  EXPECT_EQ(g_env->GetIntField(beyond, Fid(cache::AssignInfo, row::AssignInfo::m_assignType)), 9);
  // A null object or one of another class leaves the record zero.
  QXAssignStruct none;
  // 0x5A fills the record with nonzero bytes, so a zero kind afterwards shows the conversion wrote
  // it.
  std::memset(&none, 0x5A, sizeof none);
  GetAssign(nullptr, &none);
  EXPECT_EQ(none.assignType, 0u);
  std::memset(&none, 0x5A, sizeof none);
  // object is an active-link action, not an assignment, so the record is zeroed the same way as
  // for null.
  GetAssign(object, &none);
  EXPECT_EQ(none.assignType, 0u);
}

TEST_F(Workflow, TextKindsTravelThroughTheirSetters) {
  QXActiveLinkActionStruct al{};
  al.action = 3;
  al.u.process = Dup("$PROCESS$ run");
  jobject object = NewActiveLinkAction(&al);
  // Row 3 is skipped: for kind 3 the process reaches Java through setProcess, as the getter below
  // shows.
  for (int r = 1; r < row::ActiveLinkActionInfo::init; ++r)
    if (r != 3) {
      EXPECT_EQ(FieldOf(object, cache::ActiveLinkActionInfo, r), nullptr) << r;
    }
  jstring process = static_cast<jstring>(
      g_env->CallObjectMethod(object, Mid(cache::ActiveLinkActionInfo, row::ActiveLinkActionInfo::getProcess)));
  ASSERT_FALSE(g_env->ExceptionCheck());
  EXPECT_EQ(Text(process), "$PROCESS$ run");
  FreeQXActiveLinkActionStruct(&al, 0);
  // Filter kind 3 is the log file, kind 5 the process, kind 2 a status.
  QXFilterActionStruct fa{};
  fa.action = 5;
  fa.u.process = Dup("run");
  // The filter's process arrives in m_process, and its log-file row stays null.
  object = NewFilterAction(&fa);
  EXPECT_EQ(Text(static_cast<jstring>(FieldOf(object, cache::FilterActionInfo, row::FilterActionInfo::m_process))),
            "run");
  EXPECT_EQ(FieldOf(object, cache::FilterActionInfo, row::FilterActionInfo::m_logFile), nullptr);
  FreeQXFilterActionStruct(&fa, 0);
  fa = {};
  fa.action = 2;
  FilterKinds()[2](fa);
  object = NewFilterAction(&fa);
  // Kind 2's member is a status object, not a plain message object.
  jobject status = FieldOf(object, cache::FilterActionInfo, row::FilterActionInfo::m_message);
  ASSERT_TRUE(IsInstance(status, cache::FilterStatusInfo));
  // Type 2 and number -1 reach Java as the longs 2 and -1.
  EXPECT_EQ(g_env->GetLongField(status, Fid(cache::FilterStatusInfo, row::FilterStatusInfo::m_messageType)), 2);
  EXPECT_EQ(g_env->GetLongField(status, Fid(cache::FilterStatusInfo, row::FilterStatusInfo::m_messageNum)), -1);
  FreeQXFilterActionStruct(&fa, 0);
  QXAssignStruct processAssign{};
  FillAssign(processAssign, 3);
  // An assignment of kind 3 keeps its process text in m_process.
  object = NewAssign(&processAssign);
  EXPECT_EQ(Text(static_cast<jstring>(FieldOf(object, cache::AssignInfo, row::AssignInfo::m_process))),
            "$PROCESS$ echo");
  FreeQXAssignStruct(&processAssign, 0);
}

TEST_F(Workflow, NamesAreCutToTheirBuffersOnCharacters) {
  // An 80-byte server name keeps 64 bytes; a name of two-byte characters is
  // cut before a character that would not fit.
  std::string longServer(80, 's');
  std::u16string wide(200, u'\u00e9');
  QXFilterActionStruct guide{};
  guide.action = 9;
  // A zero C record of kind 9 gives a call-guide object whose names are replaced in Java before
  // the way back.
  jobject object = NewFilterAction(&guide);
  jobject call = FieldOf(object, cache::FilterActionInfo, row::FilterActionInfo::m_callGuide);
  ASSERT_NE(call, nullptr);
  jstring server = g_env->NewStringUTF(longServer.c_str());
  jobject serverName = g_env->NewObject(cache::ServerNameID.ref, Mid(cache::ServerNameID, row::ServerNameID::init_3), server);
  g_env->SetObjectField(call, Fid(cache::CallGuideInfo, row::CallGuideInfo::m_serverName), serverName);
  jobject guideName = g_env->NewObject(cache::NameID.ref, Mid(cache::NameID, row::NameID::init_3), Utf16(wide));
  g_env->SetObjectField(call, Fid(cache::CallGuideInfo, row::CallGuideInfo::m_guideName), guideName);
  QXFilterActionStruct back;
  GetFilterAction(object, &back);
  // Of 80 bytes, the server name keeps 64.
  EXPECT_EQ(std::string(back.u.callGuide.serverName), std::string(64, 's'));
  EXPECT_EQ(std::strlen(back.u.callGuide.guideName), 254u);  // 127 characters of two bytes
  FreeQXFilterActionStruct(&back, 0);
  // The SQL action's server is a plain String, cut the same way.
  QXFilterActionStruct sql{};
  sql.action = 7;
  object = NewFilterAction(&sql);
  jobject info = FieldOf(object, cache::FilterActionInfo, row::FilterActionInfo::m_sqlCommand);
  // The 70-byte text goes straight into the String field.
  g_env->SetObjectField(info, Fid(cache::SQLInfo, row::SQLInfo::m_server), g_env->NewStringUTF(std::string(70, 'd').c_str()));
  GetFilterAction(object, &back);
  EXPECT_EQ(std::string(back.u.sqlCommand.server), std::string(64, 'd'));
  // The object was built from a zero record, so the command stays null.
  EXPECT_EQ(back.u.sqlCommand.command, nullptr);
  FreeQXFilterActionStruct(&back, 0);
}

TEST_F(Workflow, MembersFollowTheirOwnRules) {
  // A COM value of type 1 carries the field id of getFieldId() and no value.
  QXActiveLinkActionStruct automation{};
  automation.action = 9;
  ActiveLinkKinds()[9](automation);
  // The value type changes from 2 to 1. The integer value is freed first, because the field id
  // then takes its place in the same union.
  automation.u.automation.methodList.items[0].methodValue.valueType = 1;
  FreeQXValueStruct(&automation.u.automation.methodList.items[0].methodValue.u.value, 0);
  automation.u.automation.methodList.items[0].methodValue.u.fieldId = 77;
  jobject object = NewActiveLinkAction(&automation);
  QXActiveLinkActionStruct back;
  GetActiveLinkAction(object, &back);
  const QXCOMValueStruct &value = back.u.automation.methodList.items[0].methodValue;
  EXPECT_EQ(value.valueType, 1u);
  // transId keeps 11 from FillComValue, so only the union changed meaning.
  EXPECT_EQ(value.u.fieldId, 77u);
  EXPECT_EQ(value.transId, 11u);
  FreeQXActiveLinkActionStruct(&back, 0);
  FreeQXActiveLinkActionStruct(&automation, 0);

  // A notification without advanced settings or field ids gives null
  // objects; back in C the advanced record is there with nine null texts.
  QXFilterActionStruct notify{};
  notify.action = 1;
  notify.u.notify.user = Dup("Demo");
  object = NewFilterAction(&notify);
  jobject n = FieldOf(object, cache::FilterActionInfo, row::FilterActionInfo::m_notify);
  // With no advanced record and no field ids in C, both members are null in Java.
  EXPECT_EQ(FieldOf(n, cache::NotifyActionInfo, row::NotifyActionInfo::m_notifyActionInfoAdvanced), nullptr);
  EXPECT_EQ(FieldOf(n, cache::NotifyActionInfo, row::NotifyActionInfo::m_fieldIdList), nullptr);
  QXFilterActionStruct read;
  GetFilterAction(object, &read);
  ASSERT_NE(read.u.notify.notifyAdvanced, nullptr);
  QXNotifyAdvancedStruct empty{};
  // Compared byte for byte with a zero record: all nine text pointers are null.
  EXPECT_EQ(std::memcmp(read.u.notify.notifyAdvanced, &empty, sizeof empty), 0);
  EXPECT_EQ(read.u.notify.fieldIdList.count, 0u);
  FreeQXFilterActionStruct(&read, 0);
  FreeQXFilterActionStruct(&notify, 0);

  // A field pair gets a new InternalID holding its field id.
  QXFieldAssignStruct pair{};
  // An id above the signed 32-bit range, read back from Java's long as the same positive number.
  pair.fieldId = 4000000001u;
  FillAssign(pair.assignment, 3);
  object = NewFieldAssign(&pair);
  jobject id = FieldOf(object, cache::FieldAssignInfo, row::FieldAssignInfo::m_fieldId);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(g_env->GetLongField(id, Fid(cache::InternalID, row::InternalID::m_id)), 4000000001LL);
  FreeQXFieldAssignStruct(&pair, 0);

  // An assigned field of tag 4 reads its status-history item and allocates
  // no currency part; tag 6 allocates one even when the object holds none.
  QXAssignFieldStruct field{};
  FillAssignField(field, 4);
  object = NewAssignField(&field);
  // A currency part is set on the object, but tag 4 must ignore it.
  QXCurrencyPart unused{1, 2, "USD"};
  g_env->SetObjectField(object, Fid(cache::AssignFieldInfo, row::AssignFieldInfo::m_currencyPart),
                        NewCurrencyPart(&unused));
  QXAssignFieldStruct fieldBack;
  GetAssignField(object, &fieldBack);
  EXPECT_EQ(fieldBack.u.statusHistory.enumValue, 3u);
  EXPECT_EQ(fieldBack.u.statusHistory.userOrTime, 2u);
  FreeQXAssignFieldStruct(&fieldBack, 0);
  // With tag 6 and no currency object, a zeroed currency part is still allocated.
  g_env->SetIntField(object, Fid(cache::AssignFieldInfo, row::AssignFieldInfo::m_tag), 6);
  g_env->SetObjectField(object, Fid(cache::AssignFieldInfo, row::AssignFieldInfo::m_currencyPart), nullptr);
  GetAssignField(object, &fieldBack);
  ASSERT_NE(fieldBack.u.currencyField, nullptr);
  EXPECT_EQ(fieldBack.u.currencyField->partTag, 0u);
  FreeQXAssignFieldStruct(&fieldBack, 0);
  FreeQXAssignFieldStruct(&field, 0);
}

TEST_F(Workflow, AnAssignmentChainBuiltInJavaIsCutAtTheDepthLimit) {
  // 100 000 arithmetic assignments, each the left operand of the next.
  const ClassCache &assign = cache::AssignInfo;
  const ClassCache &arith = cache::ArithOpAssignInfo;
  jobject chain = nullptr;
  // Each new assignment takes the chain so far as its left operand. The older local references are
  // deleted at once, because the fixture's local frame was pushed with room for 64.
  for (int i = 0; i < 100000; ++i) {
    jobject op = g_env->NewObject(arith.ref, Mid(arith, row::ArithOpAssignInfo::init_2), jlong{1}, chain, nullptr);
    jobject next = g_env->NewObject(assign.ref, Mid(assign, row::AssignInfo::init));
    g_env->SetIntField(next, Fid(assign, row::AssignInfo::m_assignType), 4);
    g_env->SetObjectField(next, Fid(assign, row::AssignInfo::m_arithOp), op);
    g_env->DeleteLocalRef(op);
    if (chain != nullptr) g_env->DeleteLocalRef(chain);
    chain = next;
    ASSERT_FALSE(g_env->ExceptionCheck());
  }
  QXAssignStruct record;
  // The chain is walked down its left operands. More than 100 levels must arrive, but never more
  // than kMaxUnionDepth.
  GetAssign(chain, &record);
  int depth = 0;
  for (const QXAssignStruct *a = &record; a->assignType == 4 && a->u.arithOp != nullptr;
       a = &a->u.arithOp->operandLeft)
    ++depth;
  EXPECT_GT(depth, 100);
  EXPECT_LE(depth, kMaxUnionDepth);
  // The record converts back to Java as deep as it goes.
  jobject again = NewAssign(&record);
  EXPECT_NE(again, nullptr);
  FreeQXAssignStruct(&record, 0);
  EXPECT_FALSE(g_env->ExceptionCheck());
}

// ---- rule objects ---------------------------------------------------------------------

// Every part of a rule, filled.
struct RuleValues : RuleRecord {
  // Gives every rule part a value. filterActionsKind chooses filter action lists or active-link
  // lists. The order and the second group id exceed the signed 32-bit range.
  explicit RuleValues(bool filterActionsKind) : RuleRecord(filterActionsKind) {
    std::strcpy(name, "Rule \xc3\xa9");
    helpText = Dup("help");
    timestamp = 1700000000;
    std::strcpy(owner, "Owner");
    std::strcpy(lastChanged, "Changer");
    diary = Dup("diary");
    order = 4000000000u;
    executeMask = 3;
    controlField = 536870913u;
    focusField = 7;
    enable = 1;
    opSet = 6;
    Items(groups, 2);
    groups.items[0] = 1;
    groups.items[1] = 4000000001u;
    time.escalationTmType = 2;
    time.u.date = {1, 2, 4, 30};
    connect.type = 1;
    connect.u.formList = Heap<QXNameList>();
    Items(*connect.u.formList, 2);
    std::strcpy(connect.u.formList->items[0], "Form A");
    std::strcpy(connect.u.formList->items[1], "Form B");
    Condition(query);
    Items(props, 1);
    props.items[0].propertyTag = 90;
    props.items[0].value.dataType = 4;
    props.items[0].value.value.text = Dup("property");
    if (filterActionsKind) {
      // The if and else lists each get a process (kind 5) and a goto (kind 8).
      for (QXFilterActionList *l : {&filterActions, &filterElse}) {
        Items(*l, 2);
        l->items[0].action = 5;
        l->items[0].u.process = Dup("run");
        l->items[1].action = 8;
        l->items[1].u.gotoAction = {1, 2};
      }
    } else {
      // The active-link lists each get a process (kind 3) and a close-window (kind 12).
      for (QXActiveLinkActionList *l : {&linkActions, &linkElse}) {
        Items(*l, 2);
        l->items[0].action = 3;
        l->items[0].u.process = Dup("run");
        l->items[1].action = 12;
        l->items[1].u.closeWnd.closeAll = 1;
      }
    }
  }
  // Fills one pointer per part with the address of that part, in RulePart order.
  void Parts(const void *parts[kRuleParts]) {
    for (int p = 0; p < kRuleParts; ++p) parts[p] = At(static_cast<RulePart>(p));
  }
};

// The image of part `p` at `at`, and its release.
std::string PartImage(RulePart p, const void *at, bool filterActionsKind) {
  // Name, owner and the last changer are arrays held in place. Help text and diary are pointers,
  // with null shown as "<null>". An escalation time of type 2 prints its four date fields; any
  // other type prints its interval. Every other part reads as one 32-bit number.
  switch (p) {
    case RulePart::Name:
    case RulePart::Owner:
    case RulePart::LastChanged: return static_cast<const char *>(at);
    case RulePart::HelpText:
    case RulePart::Diary: {
      const char *text = *static_cast<char *const *>(at);
      return text ? text : "<null>";
    }
    case RulePart::Groups: return fixture::image(qx::rec::dInternalIdList, at);
    case RulePart::EscalationTime: {
      const auto *t = static_cast<const QXEscalationTmStruct *>(at);
      return std::to_string(t->escalationTmType) + ":" +
             (t->escalationTmType == 2 ? std::to_string(t->u.date.monthday) + "," + std::to_string(t->u.date.weekday) +
                                             "," + std::to_string(t->u.date.hourmask) + "," +
                                             std::to_string(t->u.date.minute)
                                       : std::to_string(t->u.interval));
    }
    case RulePart::Connect: return fixture::image(qx::rec::dWorkflowConnectStruct, at);
    case RulePart::Query: return fixture::imageQualifier(static_cast<const QXQualifierStruct *>(at));
    case RulePart::Properties: return fixture::image(qx::rec::dPropList, at);
    case RulePart::Actions:
    case RulePart::ElseActions:
      return filterActionsKind ? fixture::image(qx::rec::dFilterActionList, at)
                               : fixture::image(qx::rec::dActiveLinkActionList, at);
    default: return std::to_string(*static_cast<const uint32_t *>(at));
  }
}

// Releases what GetRulePart allocated for a part. Arrays and numbers held in place need nothing.
void ReleasePart(RulePart p, void *at, bool filterActionsKind) {
  switch (p) {
    case RulePart::HelpText:
    case RulePart::Diary: QXHeapFree(*static_cast<char **>(at)); break;
    case RulePart::Groups: FreeQXInternalIdList(static_cast<QXInternalIdList *>(at), 0); break;
    case RulePart::Connect: FreeQXWorkflowConnectStruct(static_cast<QXWorkflowConnectStruct *>(at), 0); break;
    case RulePart::Query: FreeQXQualifierStruct(static_cast<QXQualifierStruct *>(at), 0); break;
    case RulePart::Properties: FreeQXPropList(static_cast<QXPropList *>(at), 0); break;
    case RulePart::Actions:
    case RulePart::ElseActions:
      if (filterActionsKind)
        FreeQXFilterActionList(static_cast<QXFilterActionList *>(at), 0);
      else
        FreeQXActiveLinkActionList(static_cast<QXActiveLinkActionList *>(at), 0);
      break;
    default: break;
  }
}

struct RuleCase {
  const char *name;
  const RuleType &type;
  int rows;  // parts of the class
};
// The row counts differ by class: 17 parts for an active link, 14 for a filter, 13 for an
// escalation.
const RuleCase kRuleCases[] = {{"ActiveLink", kActiveLinkType, 17},
                               {"Filter", kFilterType, 14},
                               {"Escalation", kEscalationType, 13}};

TEST_F(Workflow, EveryPartOfEachRuleRoundTrips) {
  for (const RuleCase &c : kRuleCases) {
    SCOPED_TRACE(c.name);
    // The type's row count must match the case, so each part of the class is read below.
    ASSERT_EQ(c.type.rowCount, c.rows);
    RuleValues values(c.type.filterActions);
    const void *parts[kRuleParts];
    values.Parts(parts);
    jobject object = NewRuleObject(c.type, parts);
    ASSERT_NE(object, nullptr);
    for (int i = 0; i < c.type.rowCount; ++i) {
      RulePart p = c.type.rows[i].part;
      SCOPED_TRACE(static_cast<int>(p));
      // A scratch area, aligned to 16, into which GetRulePart writes the part.
      alignas(16) unsigned char out[512];
      ASSERT_TRUE(GetRulePart(c.type, object, p, out));
      EXPECT_EQ(PartImage(p, out, c.type.filterActions), PartImage(p, parts[static_cast<int>(p)], c.type.filterActions));
      ReleasePart(p, out, c.type.filterActions);
    }
    // A part of another class is refused; a null object gives empty parts.
    unsigned char out[512];
    // OpSet is read only through the filter type; the other types return false for it.
    EXPECT_EQ(GetRulePart(c.type, object, RulePart::OpSet, out), &c.type == &kFilterType);
    // A null object still succeeds, and yields an empty qualifier.
    EXPECT_TRUE(GetRulePart(c.type, nullptr, RulePart::Query, out));
    EXPECT_EQ(reinterpret_cast<QXQualifierStruct *>(out)->operation, 0u);
    g_env->DeleteLocalRef(object);
  }
}

TEST_F(Workflow, RuleNumbersKeepTheirLow32BitsAndEscalationTimesTheirForm) {
  // Fields beyond 32 bits are cut to their low word.
  jobject filter = NewPlain(cache::Filter);
  // 0x100000005 keeps its low word 5. A long of -1 becomes 0xFFFFFFFF.
  g_env->SetLongField(filter, Fid(cache::Filter, row::Filter::m_order), 0x100000005LL);
  g_env->SetLongField(filter, Fid(cache::Filter, row::Filter::m_enable), -1);
  uint32_t word = 0;
  GetRulePart(kFilterType, filter, RulePart::Order, &word);
  EXPECT_EQ(word, 5u);
  GetRulePart(kFilterType, filter, RulePart::Enable, &word);
  EXPECT_EQ(word, 0xFFFFFFFFu);
  // A 32-bit value reaches Java zero-extended.
  uint32_t order = 4000000000u;
  // Every part except the order stays null.
  const void *parts[kRuleParts] = {};
  parts[static_cast<int>(RulePart::Order)] = &order;
  jobject built = NewRuleObject(kFilterType, parts);
  // 4000000000 reaches the long field as a positive number, not as a negative int.
  EXPECT_EQ(g_env->GetLongField(built, Fid(cache::Filter, row::Filter::m_order)), 4000000000LL);
  // Type 2 fills m_date and leaves m_interval; type 1 the interval, signed.
  QXEscalationTmStruct time{};
  time.escalationTmType = 2;
  time.u.date = {1, 2, 3, 4};
  jobject tm = NewEscalationTm(&time);
  EXPECT_NE(g_env->GetObjectField(tm, Fid(cache::EscalationTmInfo, row::EscalationTmInfo::m_date)), nullptr);
  // The interval stays 0 while the date member is filled.
  EXPECT_EQ(g_env->GetLongField(tm, Fid(cache::EscalationTmInfo, row::EscalationTmInfo::m_interval)), 0);
  time = {};
  time.escalationTmType = 1;
  time.u.interval = -5;
  tm = NewEscalationTm(&time);
  // The interval -5 arrives as a signed long, and the date stays null.
  EXPECT_EQ(g_env->GetLongField(tm, Fid(cache::EscalationTmInfo, row::EscalationTmInfo::m_interval)), -5);
  EXPECT_EQ(g_env->GetObjectField(tm, Fid(cache::EscalationTmInfo, row::EscalationTmInfo::m_date)), nullptr);
  QXEscalationTmStruct back;
  GetEscalationTm(tm, &back);
  EXPECT_EQ(back.escalationTmType, 1u);
  EXPECT_EQ(back.u.interval, -5);
}

TEST_F(Workflow, MultipleGetsBuildTheAskedPartsAndMarkTheMissing) {
  // Three names, the second missing on the server; lists of names and orders.
  QXBooleanList exists{0, nullptr};
  Items(exists, 3);
  exists.items[0] = 1;
  exists.items[2] = 1;
  QXNameList names{0, nullptr};
  Items(names, 3);
  std::strcpy(names.items[0], "First");
  std::strcpy(names.items[2], "Third");
  QXUnsignedIntList orders{0, nullptr};
  Items(orders, 3);
  orders.items[0] = 10;
  orders.items[2] = 30;
  const void *lists[kRuleParts] = {};
  lists[static_cast<int>(RulePart::Name)] = &names;
  lists[static_cast<int>(RulePart::Order)] = &orders;
  auto nameOf = [&](jobject o) {
    jobject n = g_env->GetObjectField(o, Fid(cache::ObjectBase, row::ObjectBase::m_name));
    return n == nullptr ? std::string("<null>")
                        : Text(static_cast<jstring>(g_env->GetObjectField(n, Fid(cache::NameID, row::NameID::m_name))));
  };
  const jfieldID orderField = Fid(cache::ActiveLink, row::ActiveLink::m_order);
  const jfieldID exist = Fid(cache::ActiveLink, row::ActiveLink::m_exist);
  // Only byte 0: names and nothing else.
  const unsigned char onlyNames[] = {1};
  jobjectArray array = NewRuleObjects(kActiveLinkType, onlyNames, 1, &exists, lists);
  ASSERT_EQ(g_env->GetArrayLength(array), 3);
  jobject first = g_env->GetObjectArrayElement(array, 0);
  EXPECT_EQ(nameOf(first), "First");
  // The order was not asked for, so it stays 0.
  EXPECT_EQ(g_env->GetLongField(first, orderField), 0);
  jobject missing = g_env->GetObjectArrayElement(array, 1);
  // The second name is marked as missing, so its object is not filled: exist is false and the name
  // is null.
  EXPECT_FALSE(g_env->GetBooleanField(missing, exist));
  EXPECT_EQ(nameOf(missing), "<null>");
  // Bytes 0 and 5 (the order of an active link; the escalation time of an
  // escalation, whose list is absent here).
  const unsigned char withOrder[] = {1, 0, 0, 0, 0, 1};
  // Bytes 0 and 5 give the third object its name and its order, 30.
  array = NewRuleObjects(kActiveLinkType, withOrder, 6, &exists, lists);
  jobject third = g_env->GetObjectArrayElement(array, 2);
  EXPECT_EQ(nameOf(third), "Third");
  EXPECT_EQ(g_env->GetLongField(third, orderField), 30);
  // For an escalation, byte 5 asks for the escalation time, but there is no list for it, so the
  // member stays null.
  array = NewRuleObjects(kEscalationType, withOrder, 6, &exists, lists);
  third = g_env->GetObjectArrayElement(array, 2);
  EXPECT_EQ(g_env->GetObjectField(third, Fid(cache::Escalation, row::Escalation::m_escalationTm)), nullptr);
  // No flags: no array.
  QXBooleanList none{0, nullptr};
  // An empty existence list gives no array at all.
  EXPECT_EQ(NewRuleObjects(kFilterType, withOrder, 6, &none, lists), nullptr);
  FreeQXBooleanList(&exists, 0);
  FreeQXNameList(&names, 0);
  FreeQXUnsignedIntList(&orders, 0);
}

}  // namespace
