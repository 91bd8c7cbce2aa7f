// Filters, active links and escalations created, read, changed, listed and
// deleted against the loopback server's rule store, with the requests as
// the server's codecs read them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "definition_session.h"
#include "qx/api/server.h"
#include "qx/api/session_config.h"
#include "qx/api/workflow.h"
#include "qx/qxfree.h"
#include "qxtest/rule_store.h"
#include "qxtest/support_store.h"
#include "tw_rules.h"

namespace {

// Lets string literals fill the char * members of the action structs. The pointee is still a
// literal, so nothing may write through the result.
char *S(const char *text) { return const_cast<char *>(text); }

// The wire text can count its trailing NUL, as with "Form B" sent with length 7. strnlen stops at
// the first NUL within the count, so the string built here is the six visible characters.
std::string Counted(const tw_counted &text) {
  return std::string(text.tw_counted_val, strnlen(text.tw_counted_val, text.tw_counted_len));
}

// Fixture that installs a rule store on the loopback server and builds shared inputs. These are a
// connection of type 1 to "Form A" and "Form B", a qualifier, two filter actions (a message and a
// process) and one active-link process action. The helpers pass pointers to these members, so they
// must live as long as each call.
class WorkflowRulesTest : public qxtest::DefinitionSessionTest {
 protected:
  // The arrays are filled in place, and formList_ and filterList_ point into them. The members are
  // declared in the order that lets those pointers be set in their initializers.
  WorkflowRulesTest() {
    rules_.Install(server_.server);
    std::strcpy(forms_[0], "Form A");
    std::strcpy(forms_[1], "Form B");
    connect_.type = 1;
    connect_.u.formList = &formList_;
    query_.operation = 5;
    query_.u.fieldId = 7;
    filterActions_[0].action = 2;
    filterActions_[0].u.message = {1, 10001, S("careful")};
    filterActions_[1].action = 5;
    filterActions_[1].u.process = S("$PROCESS$ run");
    linkActions_[0].action = 3;
    linkActions_[0].u.process = S("run");
  }
  // Stops the server in the destructor body, so it is stopped before rules_, which was installed
  // into it, is destroyed with the derived members.
  ~WorkflowRulesTest() override { server_.server.Stop(); }

  // Creates a filter with order 10 and operation set 3 on connect_, with help "Help". enable
  // defaults to 1.
  int32_t CreateFilter(const char *name, uint32_t enable = 1) {
    return QXCreateFilter(&control_, name, 10, &connect_, 3, enable, &query_, &filterList_,
                          nullptr, "Help", nullptr, nullptr, nullptr, &status_);
  }
  // Always changes the filter named "Route". Each null argument means that property is not given.
  int32_t SetFilter(const char *newName, uint32_t *order, QXWorkflowConnectStruct *connect,
                    uint32_t *operations, uint32_t *enable, const char *help = nullptr) {
    return QXSetFilter(&control_, "Route", newName, order, connect, operations, enable, nullptr,
                       nullptr, nullptr, help, nullptr, nullptr, nullptr, &status_);
  }
  // Creates an active link with the single "run" action on connect_. groups may be null or empty,
  // and mask defaults to 1.
  int32_t CreateActiveLink(const char *name, QXInternalIdList *groups, uint32_t mask = 1) {
    return QXCreateActiveLink(&control_, name, 1, &connect_, groups, mask, nullptr, nullptr, 1,
                              nullptr, &linkList_, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &status_);
  }

  qxtest::RuleStore rules_;
  QXName forms_[2]{};
  QXNameList formList_{2, forms_};
  QXWorkflowConnectStruct connect_{};
  QXQualifierStruct query_{};
  QXFilterActionStruct filterActions_[2]{};
  QXFilterActionList filterList_{2, filterActions_};
  QXActiveLinkActionStruct linkActions_[1]{};
  QXActiveLinkActionList linkList_{1, linkActions_};
};

TEST_F(WorkflowRulesTest, FilterCreatedThenReadWithTheAskedOutputs) {
  ASSERT_EQ(CreateFilter("Route", 0), 0);
  auto created = Last<tw_create_filter_args_v12>(23, CODEC(tw_create_filter_args_v12));
  ASSERT_TRUE(created);
  // The request as the server's codec decoded it. It is checked field by field against what
  // CreateFilter passed.
  const tw_filter_definition &sent = (*created)->definition;
  EXPECT_EQ(sent.order, 10u);
  EXPECT_EQ(sent.operations, 3u);
  EXPECT_EQ(sent.enable, 0u);
  ASSERT_EQ(sent.forms.type, 1u);
  const tw_form_names &names = *sent.forms.tw_workflow_connect_u.forms;
  ASSERT_EQ(names.tw_form_names_len, 2u);
  // The count 7 includes the NUL, so the comparison on the next line goes through Counted.
  EXPECT_EQ(names.tw_form_names_val[1].tw_counted_len, 7u);  // with its NUL
  EXPECT_EQ(Counted(names.tw_form_names_val[1]), "Form B");
  EXPECT_EQ(sent.actions.tw_filter_actions_len, 2u);
  // No else actions were passed, so the else list travels empty.
  EXPECT_EQ(sent.else_actions.tw_filter_actions_len, 0u);
  // The caller's connection keeps its names.
  EXPECT_EQ(connect_.u.formList, &formList_);
  EXPECT_STREQ(formList_.items[1], "Form B");

  uint32_t order = 0, operations = 0, enable = 9;
  QXWorkflowConnectStruct connect{};
  QXFilterActionList actions{};
  char owner[255] = "x";
  char *help = nullptr;
  ASSERT_EQ(QXGetFilter(&control_, "Route", &order, &connect, &operations, &enable, nullptr,
                        &actions, nullptr, &help, nullptr, owner, nullptr, nullptr, nullptr,
                        &status_),
            0);
  auto asked = Last<tw_name_option_args_v12>(21, CODEC(tw_name_option_args_v12));
  // The option is the OR of one bit per output given beyond the scalars. owner, help and actions
  // yield 0x2 | 0x8 | 0x40.
  EXPECT_EQ((*asked)->option, 0x2u | 0x8u | 0x40u);
  EXPECT_EQ(order, 10u);
  EXPECT_EQ(operations, 3u);
  EXPECT_EQ(enable, 0u);
  EXPECT_STREQ(owner, "Demo");
  EXPECT_STREQ(help, "Help");
  ASSERT_EQ(connect.type, 1u);
  ASSERT_NE(connect.u.formList, nullptr);
  ASSERT_EQ(connect.u.formList->count, 2u);
  EXPECT_STREQ(connect.u.formList->items[0], "Form A");
  ASSERT_EQ(actions.count, 2u);
  EXPECT_STREQ(actions.items[0].u.message.messageText, "careful");
  EXPECT_STREQ(actions.items[1].u.process, "$PROCESS$ run");
  FreeQXWorkflowConnectStruct(&connect, 0);
  FreeQXFilterActionList(&actions, 0);
  // help comes back on the library heap and goes back through QXHeapFree, not std::free.
  QXHeapFree(help);

  // A second create under the same name fails with kRuleExists. After the delete, a read with
  // every output null fails with kNoSuchRule.
  EXPECT_EQ(CreateFilter("Route"), 2);
  EXPECT_EQ(FirstNumber(), qxtest::RuleStore::kRuleExists);
  EXPECT_EQ(QXDeleteFilter(&control_, "Route", 0, &status_), 0);
  EXPECT_EQ(QXGetFilter(&control_, "Route", nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        &status_),
            2);
  EXPECT_EQ(FirstNumber(), qxtest::RuleStore::kNoSuchRule);
}

// The set rules, each refused (or answered) before any call: rows {new
// name, order, connection type, operation set, enable, result, number}.
TEST_F(WorkflowRulesTest, FilterSetRefusesBadArgumentsWithoutACall) {
  // Each case is checked on the client, and procedure 22 must never be called. Result 1 with 54
  // marks "nothing to change", while 2 marks a refused value.
  ASSERT_EQ(CreateFilter("Route"), 0);
  uint32_t big = 1001, ops = 32, two = 2;
  // Connections whose type has no form list behind it; the union is left zeroed.
  QXWorkflowConnectStruct typeTwo{2, {}};
  QXWorkflowConnectStruct typeZero{0, {}};
  struct Case {
    const char *what;
    const char *newName;
    uint32_t *order;
    QXWorkflowConnectStruct *connect;
    uint32_t *operations;
    uint32_t *enable;
    int32_t result;
    int32_t number;
  } cases[] = {
      {"nothing given", nullptr, nullptr, nullptr, nullptr, nullptr, 1, 54},
      {"same name, connection of type 0", "Route", nullptr, &typeZero, nullptr, nullptr, 1, 54},
      {"order above 1000", nullptr, &big, nullptr, nullptr, nullptr, 2, 169},
      {"order above 1000 with a rename", "Other", &big, nullptr, nullptr, nullptr, 2, 169},
      {"connection of type 2", nullptr, nullptr, &typeTwo, nullptr, nullptr, 2, 8923},
      {"operation set above 31", nullptr, nullptr, nullptr, &ops, nullptr, 2, 115},
      {"enable 2", nullptr, nullptr, nullptr, nullptr, &two, 2, 251},
  };
  // SCOPED_TRACE puts each case's label on any failure inside the loop.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SetFilter(c.newName, c.order, c.connect, c.operations, c.enable), c.result);
    EXPECT_EQ(FirstNumber(), c.number);
  }
  // After all seven cases not one set request reached the server.
  EXPECT_EQ(CallsOf(22), 0u);
}

TEST_F(WorkflowRulesTest, FilterSetSendsTheMaskOfWhatWasGivenAndTheDefaults) {
  ASSERT_EQ(CreateFilter("Route", 0), 0);
  // A rename alone: mask 1, the enable that is absent travels as 1.
  ASSERT_EQ(SetFilter("Path", nullptr, nullptr, nullptr, nullptr), 0);
  auto sent = Last<tw_set_filter_args_v12>(22, CODEC(tw_set_filter_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->mask, 0x1u);
  EXPECT_STREQ((*sent)->new_name, "Path");
  EXPECT_EQ((*sent)->definition.enable, 1u);
  EXPECT_EQ((*sent)->definition.forms.type, 0u);
  // The server kept the stored enable (bit 16 was clear).
  uint32_t enable = 9;
  ASSERT_EQ(QXGetFilter(&control_, "Path", nullptr, nullptr, nullptr, &enable, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  EXPECT_EQ(enable, 0u);

  // Sets the name "Path" on the filter already called "Path" together with order, connection,
  // enable and help. The unchanged name adds no rename bit and travels as an empty new_name.
  uint32_t order = 4;
  ASSERT_EQ(QXSetFilter(&control_, "Path", "Path", &order, &connect_, nullptr, &enable, nullptr,
                        nullptr, nullptr, "New help", nullptr, nullptr, nullptr, &status_),
            0);
  sent = Last<tw_set_filter_args_v12>(22, CODEC(tw_set_filter_args_v12));
  // Four bits for the four inputs that differ from nothing given; 0x1 is absent because the name
  // did not change.
  EXPECT_EQ((*sent)->mask, 0x2u | 0x4u | 0x10u | 0x100u);
  EXPECT_STREQ((*sent)->new_name, "");
  EXPECT_EQ((*sent)->definition.order, 4u);
}

TEST_F(WorkflowRulesTest, EscalationTimeDefaultsAndChecks) {
  // Only the process action is passed, skipping the message action at index 0.
  QXFilterActionList processOnly{1, filterActions_ + 1};  // no messages in escalations
  // Type 2 with a date whose fields are {1, 2, 4, 30}. The read below expects hourmask 4 and
  // minute 30 back.
  QXEscalationTmStruct time{2, {}};
  time.u.date = {1, 2, 4, 30};
  ASSERT_EQ(QXCreateEscalation(&control_, "Nightly", &time, &connect_, 1, nullptr, &processOnly,
                               nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  // Without a time the set call sends an interval of 300 and leaves bit 2
  // clear; the stored time stays.
  ASSERT_EQ(QXSetEscalation(&control_, "Nightly", nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, "Help", nullptr, nullptr, nullptr, &status_),
            0);
  auto sent = Last<tw_set_escalation_args_v12>(49, CODEC(tw_set_escalation_args_v12));
  ASSERT_TRUE(sent);
  // Only help was given, so the mask is 0x80. The time still travels as type 1 with interval 300,
  // and enable as 1.
  EXPECT_EQ((*sent)->mask, 0x80u);
  EXPECT_EQ((*sent)->definition.time.type, 1u);
  EXPECT_EQ((*sent)->definition.time.tw_escalation_time_u.interval, 300);
  EXPECT_EQ((*sent)->definition.enable, 1u);
  QXEscalationTmStruct got{};
  ASSERT_EQ(QXGetEscalation(&control_, "Nightly", &got, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            &status_),
            0);
  // The stored date time survives the set that carried the default interval.
  EXPECT_EQ(got.escalationTmType, 2u);
  EXPECT_EQ(got.u.date.hourmask, 4);
  EXPECT_EQ(got.u.date.minute, 30u);

  // A missing or invalid time is 247 whatever the check found.
  QXEscalationTmStruct zero{1, {0}};
  QXEscalationTmStruct noHours{2, {}};
  noHours.u.date = {1, 0, 0, 0};
  // The null time needs its own cast so the initializer list has a single element type.
  for (QXEscalationTmStruct *bad : {static_cast<QXEscalationTmStruct *>(nullptr), &zero, &noHours}) {
    // Each bad time fails with 2 and 247 before any call.
    EXPECT_EQ(QXCreateEscalation(&control_, "Other", bad, nullptr, 1, nullptr, &processOnly,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
              2);
    EXPECT_EQ(FirstNumber(), 247);
  }
  // A set that carries the zero-interval time is refused the same way as a create.
  EXPECT_EQ(QXSetEscalation(&control_, "Nightly", nullptr, &zero, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            2);
  EXPECT_EQ(FirstNumber(), 247);
  // A rename alone of an escalation needs nothing else.
  EXPECT_EQ(QXSetEscalation(&control_, "Nightly", "Weekly", nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  // Only the successful create reached procedure 50, and only the two successful sets reached 49.
  // Every refused call stayed on the client.
  EXPECT_EQ(CallsOf(50), 1u);
  EXPECT_EQ(CallsOf(49), 2u);
}

TEST_F(WorkflowRulesTest, ActiveLinkWithoutGroupsIsCreatedWithAWarning) {
  // A null group list still creates the link, but returns 1 with warning 71; the single call to 40
  // shows the request was sent.
  EXPECT_EQ(CreateActiveLink("Open", nullptr), 1);
  EXPECT_EQ(FirstNumber(), 71);
  EXPECT_EQ(CallsOf(40), 1u);
  QXInternalIdList empty{};
  // An empty group list counts the same as a null one: created, with 71.
  EXPECT_EQ(CreateActiveLink("Close", &empty), 1);
  EXPECT_EQ(FirstNumber(), 71);

  // Groups {3, 0} together with mask 0x200000 fail with 187 before any call. The count of 40 stays
  // at 2 from "Open" and "Close".
  QXInternalId ids[] = {3, 0};
  QXInternalIdList groups{2, ids};
  EXPECT_EQ(CreateActiveLink("Bad", &groups, 0x200000), 2);
  EXPECT_EQ(FirstNumber(), 187);
  EXPECT_EQ(CallsOf(40), 2u);

  QXInternalId control = 536870913;
  // The set passes only groups and a control field. It targets "Open", since "Bad" was never
  // created.
  ASSERT_EQ(QXSetActiveLink(&control_, "Open", nullptr, nullptr, nullptr, &groups, nullptr,
                            &control, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &status_),
            0);
  auto sent = Last<tw_set_active_link_args_v12>(39, CODEC(tw_set_active_link_args_v12));
  ASSERT_TRUE(sent);
  // One bit for each of the two inputs. The enable that was not given travels as 1, and the
  // control field id arrives unchanged.
  EXPECT_EQ((*sent)->mask, 0x8u | 0x20u);
  EXPECT_EQ((*sent)->definition.control_field, 536870913u);
  EXPECT_EQ((*sent)->definition.enable, 1u);

  QXInternalIdList gotGroups{};
  QXInternalId gotControl = 0;
  QXActiveLinkActionList actions{};
  ASSERT_EQ(QXGetActiveLink(&control_, "Open", nullptr, nullptr, &gotGroups, nullptr,
                            &gotControl, nullptr, nullptr, nullptr, &actions, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  auto asked = Last<tw_name_option_args_v12>(38, CODEC(tw_name_option_args_v12));
  // The read asks for groups, control field and actions, and the request option is 0x1 | 0x4.
  EXPECT_EQ((*asked)->option, 0x1u | 0x4u);
  ASSERT_EQ(gotGroups.count, 2u);
  // The groups read back are the {3, 0} set above, with 3 first.
  EXPECT_EQ(gotGroups.items[0], 3u);
  EXPECT_EQ(gotControl, 536870913u);
  ASSERT_EQ(actions.count, 1u);
  EXPECT_STREQ(actions.items[0].u.process, "run");
  FreeQXInternalIdList(&gotGroups, 0);
  FreeQXActiveLinkActionList(&actions, 0);
}

TEST_F(WorkflowRulesTest, ListsTheRulesOfAForm) {
  ASSERT_EQ(CreateFilter("Route"), 0);
  // A second filter connected only to "Form C", so that a form filter can tell the two apart.
  QXName other[] = {"Form C"};
  QXNameList otherList{1, other};
  QXWorkflowConnectStruct elsewhere{1, {&otherList}};
  ASSERT_EQ(QXCreateFilter(&control_, "Elsewhere", 1, &elsewhere, 0, 1, nullptr, &filterList_,
                           nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  struct Case {
    const char *form;
    std::vector<std::string> names;
  } cases[] = {{"Form B", {"Route"}}, {nullptr, {"Elsewhere", "Route"}}, {"", {"Elsewhere", "Route"}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form != nullptr ? c.form : "null");
    QXNameList names{};
    ASSERT_EQ(QXGetListFilter(&control_, c.form, 0, nullptr, &names, &status_), 0);
    std::vector<std::string> got;
    for (uint32_t i = 0; i < names.count; ++i) got.push_back(names.items[i]);
    EXPECT_EQ(got, c.names);
    FreeQXNameList(&names, 0);
  }
  // The escalation list with a null form and null outputs fails with 2 and number 105.
  EXPECT_EQ(QXGetListEscalation(&control_, nullptr, 0, nullptr, nullptr, &status_), 2);
  EXPECT_EQ(FirstNumber(), 105);
  // A form name of 255 characters is refused with 103.
  const std::string longName(255, 'f');
  QXNameList names{};
  EXPECT_EQ(QXGetListActiveLink(&control_, longName.c_str(), 0, nullptr, &names, &status_), 2);
  EXPECT_EQ(FirstNumber(), 103);
}

}  // namespace

namespace {

// Report files of active links: the client files named in report sections
// stored as the active link's support files over TCP, the request carrying
// the rewritten texts, the caller's texts left alone.
class ReportFilesTest : public WorkflowRulesTest {
 protected:
  using Key = qxtest::SupportStore::Key;
  // Installs the support-file store on the same server and makes a fresh directory for client
  // files. mkdtemp rewrites the pattern buffer in place, which is then copied into dir_. Every
  // link gets the single group 3.
  ReportFilesTest() {
    support_.Install(server_.server);
    char pattern[] = "/tmp/qx_report_XXXXXX";
    dir_ = mkdtemp(pattern);
    groups_ = QXInternalIdList{1, &group_};
  }
  // Stops the server before support_ is destroyed. Then it removes each written file and, last,
  // the directory, which can only go once it is empty.
  ~ReportFilesTest() override {
    server_.server.Stop();
    for (const std::string &file : files_) std::remove(file.c_str());
    std::remove(dir_.c_str());
  }
  // A client file holding `bytes`; its path.
  std::string File(const char *name, const std::string &bytes) {
    std::string path = dir_ + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    files_.push_back(path);
    return path;
  }
  // A report section: the fields in order, each behind its marker.
  static std::string Section(std::initializer_list<std::pair<int, std::string>> fields) {
    // The marker and the number are separate literals, so "\x01" cannot swallow the digits that
    // follow. For example, {{30, "0"}, {21, "2"}} gives "\nReport: " then "\x01" "30=0" then
    // "\x01" "21=2".
    std::string text = "\nReport: ";
    for (const auto &field : fields) text += "\x01" + std::to_string(field.first) + "=" + field.second;
    return text;
  }
  // Builds an action of kind 10 whose report string points into text's own buffer. text must
  // outlive the action and must not be resized while the action is in use.
  static QXActiveLinkActionStruct OpenWindow(std::string &text) {
    QXActiveLinkActionStruct action{};
    action.action = 10;
    std::strcpy(action.u.openDlg.serverName, "here");
    std::strcpy(action.u.openDlg.schemaName, "Reports");
    action.u.openDlg.reportString = &text[0];
    return action;
  }
  // Builds a macro action of kind 1 whose macro text points into text's buffer, with the same
  // lifetime rule as OpenWindow.
  static QXActiveLinkActionStruct RunMacro(std::string &text) {
    QXActiveLinkActionStruct action{};
    action.action = 1;
    std::strcpy(action.u.macro.macroName, "Print");
    action.u.macro.macroText = &text[0];
    return action;
  }
  int32_t Create(const char *name, QXActiveLinkActionList *actions,
                 QXActiveLinkActionList *elseActions = nullptr) {
    return QXCreateActiveLink(&control_, name, 1, &connect_, &groups_, 1, nullptr, nullptr, 1,
                              nullptr, actions, elseActions, nullptr, nullptr, nullptr, nullptr,
                              &status_);
  }
  // The texts of the last create (40) or set (39) request's actions.
  std::vector<std::string> SentTexts(uint32_t procedure) {
    std::vector<std::string> texts;
    // Picks the macro text from kind 1 and the report from kind 10, skipping any other kind. The
    // then-actions are collected before the else-actions, so sent[0] is from the action list.
    auto collect = [&](const tw_active_link_actions &list) {
      for (u_int i = 0; i < list.tw_active_link_actions_len; ++i) {
        const tw_active_link_action &a = list.tw_active_link_actions_val[i];
        if (a.kind == 1) texts.push_back(a.tw_active_link_action_u.macro.text);
        if (a.kind == 10) texts.push_back(a.tw_active_link_action_u.open_dialog.report);
      }
    };
    if (procedure == 40) {
      auto sent = Last<tw_create_active_link_args_v12>(40, CODEC(tw_create_active_link_args_v12));
      // The comma operator runs both collects when a request was recorded. Otherwise the result
      // stays empty.
      if (sent) collect((*sent)->definition.actions), collect((*sent)->definition.else_actions);
    } else {
      auto sent = Last<tw_set_active_link_args_v12>(39, CODEC(tw_set_active_link_args_v12));
      if (sent) collect((*sent)->definition.actions), collect((*sent)->definition.else_actions);
    }
    return texts;
  }
  // The stored files by "type/name/field/file".
  std::map<std::string, std::string> Stored() {
    // Reads support_.files under the same lock the tests take when they edit the store directly.
    std::lock_guard<std::mutex> hold(support_.lock);
    std::map<std::string, std::string> files;
    for (const auto &file : support_.files)
      files[Named(file.first)] = file.second.bytes;
    return files;
  }
  // Builds the "type/name/field/file" key. KeyOf fixes type 1 and field 0, so KeyOf("Sales", 1) is
  // "1/Sales/0/1".
  static std::string Named(const Key &key) {
    return std::to_string(key.type) + "/" + key.name + "/" + std::to_string(key.fieldId) + "/" +
           std::to_string(key.fileId);
  }
  std::vector<int32_t> Numbers() const {
    std::vector<int32_t> numbers;
    // Every status number in order, not just the first, for calls that leave several warnings.
    for (uint32_t i = 0; i < status_.numItems; ++i) numbers.push_back(status_.statusList[i].messageNum);
    return numbers;
  }
  static std::string KeyOf(const char *name, uint32_t file) { return Named(Key{1, name, 0, file}); }

  qxtest::SupportStore support_;
  std::string dir_;
  std::vector<std::string> files_;
  QXInternalId group_ = 3;
  QXInternalIdList groups_{};
};

TEST_F(ReportFilesTest, NewClientPathBecomesSupportFileOneAndTheCallerKeepsItsText) {
  // The std::string length constructor keeps the NUL at byte 6, so the file holds all 11 bytes.
  const std::string path = File("sales.rep", std::string("report\0body", 11));
  std::string text = "Open sales" + Section({{30, "0"}, {21, "2"}, {22, " " + path}, {9, "x"}});
  const std::string before = text;
  QXActiveLinkActionStruct actions[] = {OpenWindow(text)};
  QXActiveLinkActionList list{1, actions};

  ASSERT_EQ(Create("Sales", &list), 0);
  // The path after field 22's leading space gets the marker "!1!" in front of it in the request,
  // since this is the first new file of a link with none stored.
  EXPECT_EQ(SentTexts(40), std::vector<std::string>{"Open sales" +
                                                    Section({{30, "0"}, {21, "2"}, {22, " !1!" + path}, {9, "x"}})});
  EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{KeyOf("Sales", 1), std::string("report\0body", 11)}}));
  // The caller's list, its action pointer and its text are untouched; the rewrite went into the
  // request only.
  EXPECT_EQ(list.items, actions);
  EXPECT_EQ(actions[0].u.openDlg.reportString, &text[0]);
  EXPECT_EQ(text, before);
}

TEST_F(ReportFilesTest, NewFilesAreNumberedAboveTheStoredOnesFromTheLastFound) {
  const std::string first = File("first.rep", "one");
  const std::string second = File("second.rep", "two");
  // Stored files 3 and 7 stay (field 30 is 0); a section without field 21,
  // a run-macro section whose field 21 is 1 and a section without its
  // field-22 marker are left alone.
  std::string window = "W" + Section({{30, "0"}, {21, "0"}, {22, "!3!"}}) +
                       Section({{30, "0"}, {21, "0"}, {22, "!7!"}}) +
                       Section({{30, "0"}, {22, first}}) +
                       Section({{30, "0"}, {21, "0"}, {22, first}});
  std::string macro = "M" + Section({{21, "1"}, {22, second}}) + Section({{21, "2"}}) +
                      Section({{21, "2"}, {22, second}});
  const std::string windowBefore = window, macroBefore = macro;
  QXActiveLinkActionStruct actions[] = {OpenWindow(window)};
  QXActiveLinkActionStruct elseActions[] = {RunMacro(macro)};
  QXActiveLinkActionList list{1, actions}, elseList{1, elseActions};

  // The macro action goes in as an else action, so SentTexts returns the window text first and the
  // macro text second.
  ASSERT_EQ(Create("Numbered", &list, &elseList), 0);
  const std::vector<std::string> sent = SentTexts(40);
  ASSERT_EQ(sent.size(), 2u);
  // The run-macro path is found last, so it is numbered first.
  EXPECT_EQ(sent[0], "W" + Section({{30, "0"}, {21, "0"}, {22, "!3!"}}) +
                         Section({{30, "0"}, {21, "0"}, {22, "!7!"}}) +
                         Section({{30, "0"}, {22, first}}) +
                         Section({{30, "0"}, {21, "0"}, {22, "!9!" + first}}));
  EXPECT_EQ(sent[1], "M" + Section({{21, "1"}, {22, second}}) + Section({{21, "2"}}) +
                         Section({{21, "2"}, {22, "!8!" + second}}));
  // Both new numbers lie above 7, the highest number already in the texts. Each file holds the
  // bytes of the path its marker names: 8 holds the second file's "two" and 9 the first's "one".
  // Numbers 3 and 7 add no entry.
  EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{KeyOf("Numbered", 8), "two"},
                                                  {KeyOf("Numbered", 9), "one"}}));
  EXPECT_EQ(window, windowBefore);
  EXPECT_EQ(macro, macroBefore);
}

TEST_F(ReportFilesTest, UnwantedStoredFileIsTakenOutAndDeletedUnderTheNewName) {
  // "Old" is created with the plain process action, so it starts with no report files.
  QXActiveLinkActionStruct plain[] = {linkActions_[0]};
  QXActiveLinkActionList plainList{1, plain};
  ASSERT_EQ(Create("Old", &plainList), 0);
  {
    // Two files are put straight under the new name "New", under the store's lock, so the set must
    // sort them out after the rename.
    std::lock_guard<std::mutex> hold(support_.lock);
    support_.files[Key{1, "New", 0, 12}] = {"stale", 1};
    support_.files[Key{1, "New", 0, 4}] = {"kept", 1};
  }
  // The leading "Report: not a section" lacks the newline Section puts before "Report: " and is
  // sent unchanged. Field 30 of 5 drops the "!12!" marker from "\t!12!tail", leaving "\ttail",
  // while the "!4!" section keeps file 4.
  std::string text = "Report: not a section" + Section({{30, "5"}, {21, "0"}, {22, "\t!12!tail"}}) +
                     Section({{30, "0"}, {21, "0"}, {22, "!4!"}});
  QXActiveLinkActionStruct actions[] = {OpenWindow(text)};
  QXActiveLinkActionList list{1, actions};
  ASSERT_EQ(QXSetActiveLink(&control_, "Old", "New", nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &list, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &status_),
            0);
  EXPECT_EQ(SentTexts(39), std::vector<std::string>{
                               "Report: not a section" + Section({{30, "5"}, {21, "0"}, {22, "\ttail"}}) +
                               Section({{30, "0"}, {21, "0"}, {22, "!4!"}})});
  // File 12 under "New" was deleted and file 4 kept, so only "kept" remains.
  EXPECT_EQ(Stored(), (std::map<std::string, std::string>{{KeyOf("New", 4), "kept"}}));
}

TEST_F(ReportFilesTest, FilesThatCannotBeReadGiveWarning450AndTheRuleIsStored) {
  // A path of the directory plus 261 characters, the third unreadable case after a missing file
  // and the directory itself.
  const std::string tooLong = dir_ + "/" + std::string(260, 'x');
  std::string text = "R" + Section({{30, "0"}, {21, "0"}, {22, dir_ + "/missing.rep"}}) +
                     Section({{30, "0"}, {21, "0"}, {22, dir_}}) +
                     Section({{30, "0"}, {21, "0"}, {22, tooLong}});
  QXActiveLinkActionStruct actions[] = {OpenWindow(text)};
  QXActiveLinkActionList list{1, actions};
  // Each unreadable path leaves one 450 warning, three in all, and the result is 1, not a failure.
  EXPECT_EQ(Create("Unreadable", &list), 1);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{450, 450, 450}));
  // Nothing was sent to procedure 69 and nothing stored, yet the link exists with its one action.
  EXPECT_EQ(CallsOf(69), 0u);
  EXPECT_TRUE(Stored().empty());
  QXActiveLinkActionList got{};
  EXPECT_EQ(QXGetActiveLink(&control_, "Unreadable", nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &got, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &status_),
            0);
  EXPECT_EQ(got.count, 1u);
  FreeQXActiveLinkActionList(&got, 0);
}

TEST_F(ReportFilesTest, AFailedStoreIsAWarning451AndAFailedCallTouchesNoFile) {
  const std::string path = File("refused.rep", "abc");
  std::string text = "R" + Section({{30, "0"}, {21, "0"}, {22, path}});
  QXActiveLinkActionStruct actions[] = {OpenWindow(text)};
  QXActiveLinkActionList list{1, actions};
  {
    std::lock_guard<std::mutex> hold(support_.lock);
    // The store refuses the first chunk. The create then returns 1 with warning 451 first,
    // followed by the store's own kChunkRefused number.
    support_.refuseChunk = 1;
  }
  EXPECT_EQ(Create("Refused", &list), 1);
  EXPECT_EQ(Numbers(), (std::vector<int32_t>{451, qxtest::SupportStore::kChunkRefused}));
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_WARNING);

  // The server refuses the rule (its name exists): nothing is stored.
  const size_t stores = CallsOf(69);
  EXPECT_EQ(Create("Refused", &list), 2);
  EXPECT_EQ(FirstNumber(), qxtest::RuleStore::kRuleExists);
  // The connection breaks during the call: nothing is stored either.
  // (every try of the call, the client's reconnection included).
  server_.server.Script(40, std::vector<qxtest::Reply>(4, qxtest::Reply::CloseConnection()));
  // All four scripted replies close the connection, so every try of the create fails with 2. No
  // file is stored, and the caller's text is left as built.
  EXPECT_EQ(Create("Broken", &list), 2);
  EXPECT_EQ(CallsOf(69), stores);
  EXPECT_EQ(text, "R" + Section({{30, "0"}, {21, "0"}, {22, path}}));
}

}  // namespace

namespace {

// Same fixture as WorkflowRulesTest, named for the multiple-get tests.
class MultipleRulesTest : public WorkflowRulesTest {};

TEST_F(MultipleRulesTest, FiltersAskOnlyForTheListsGiven) {
  ASSERT_EQ(CreateFilter("Route"), 0);
  QXName asked[] = {"Route", "Missing"};
  QXNameList askedList{2, asked};
  QXBooleanList exists{};
  QXNameList names{};
  // Asks for "Route" and "Missing" with only the exists and names lists, so the mask is 0x3.
  ASSERT_EQ(QXGetMultipleFilters(&control_, 0, &askedList, &exists, &names, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  auto sent = Last<tw_get_multiple_args_v12>(83, CODEC(tw_get_multiple_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->mask, 0x3u);
  ASSERT_EQ(exists.count, 2u);
  EXPECT_EQ(exists.items[0], 1);
  // "Missing" is not stored: its flag is 0, but its name is still returned in its slot.
  EXPECT_EQ(exists.items[1], 0);
  ASSERT_EQ(names.count, 2u);
  EXPECT_STREQ(names.items[1], "Missing");
  FreeQXBooleanList(&exists, 0);
  FreeQXNameList(&names, 0);
}

TEST_F(MultipleRulesTest, ActiveLinksWithEveryOutput) {
  QXInternalId ids[] = {3};
  QXInternalIdList groups{1, ids};
  ASSERT_EQ(CreateActiveLink("Open", &groups), 0);
  ASSERT_EQ(CreateActiveLink("Close", &groups), 0);
  QXBooleanList exists{};
  QXNameList names{};
  QXUnsignedIntList orders{}, masks{}, enables{};
  QXWorkflowConnectList connects{};
  QXInternalIdListList groupLists{};
  QXInternalIdList controls{}, focuses{};
  QXQualifierList queries{};
  QXActiveLinkActionListList actions{}, elseActions{};
  QXTextStringList help{}, diaries{};
  QXTimestampList times{};
  QXAccessNameList owners{}, changers{};
  QXPropListList properties{};
  // All 18 outputs are given, so the mask has all 18 low bits set: 0x3FFFF.
  ASSERT_EQ(QXGetMultipleActiveLinks(&control_, 0, nullptr, &exists, &names, &orders, &connects,
                                     &groupLists, &masks, &controls, &focuses, &enables,
                                     &queries, &actions, &elseActions, &help, &times, &owners,
                                     &changers, &diaries, &properties, &status_),
            0);
  auto sent = Last<tw_get_multiple_args_v12>(82, CODEC(tw_get_multiple_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->mask, 0x3FFFFu);
  ASSERT_EQ(names.count, 2u);
  // Items come back in name order, so "Close" is first although it was created second.
  EXPECT_STREQ(names.items[0], "Close");
  ASSERT_EQ(connects.count, 2u);
  ASSERT_NE(connects.items[1].u.formList, nullptr);
  ASSERT_EQ(connects.items[1].u.formList->count, 2u);
  EXPECT_STREQ(connects.items[1].u.formList->items[1], "Form B");
  ASSERT_EQ(groupLists.count, 2u);
  EXPECT_EQ(groupLists.items[0].items[0], 3u);
  ASSERT_EQ(actions.count, 2u);
  EXPECT_STREQ(actions.items[1].items[0].u.process, "run");
  ASSERT_EQ(owners.count, 2u);
  EXPECT_STREQ(owners.items[0], "Demo");
  // Every list owns library-heap memory and is released with its own Free function.
  FreeQXBooleanList(&exists, 0);
  FreeQXNameList(&names, 0);
  FreeQXUnsignedIntList(&orders, 0);
  FreeQXUnsignedIntList(&masks, 0);
  FreeQXUnsignedIntList(&enables, 0);
  FreeQXWorkflowConnectList(&connects, 0);
  FreeQXInternalIdListList(&groupLists, 0);
  FreeQXInternalIdList(&controls, 0);
  FreeQXInternalIdList(&focuses, 0);
  FreeQXQualifierList(&queries, 0);
  FreeQXActiveLinkActionListList(&actions, 0);
  FreeQXActiveLinkActionListList(&elseActions, 0);
  FreeQXTextStringList(&help, 0);
  FreeQXTextStringList(&diaries, 0);
  FreeQXTimestampList(&times, 0);
  FreeQXAccessNameList(&owners, 0);
  FreeQXAccessNameList(&changers, 0);
  FreeQXPropListList(&properties, 0);
}

TEST_F(MultipleRulesTest, EscalationTimesComeBackPerItem) {
  QXFilterActionList processOnly{1, filterActions_ + 1};
  // An interval time of 600 with a null connection. The read expects the interval back and a
  // connection of type 0.
  QXEscalationTmStruct time{1, {600}};
  ASSERT_EQ(QXCreateEscalation(&control_, "Tick", &time, nullptr, 1, nullptr, &processOnly,
                               nullptr, nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  QXEscalationTmList times{};
  QXWorkflowConnectList connects{};
  ASSERT_EQ(QXGetMultipleEscalations(&control_, 0, nullptr, nullptr, nullptr, &times, &connects,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, &status_),
            0);
  auto sent = Last<tw_get_multiple_args_v12>(84, CODEC(tw_get_multiple_args_v12));
  // Only times and connections are asked for, with bits 0x4 and 0x8.
  EXPECT_EQ((*sent)->mask, 0x4u | 0x8u);
  ASSERT_EQ(times.count, 1u);
  EXPECT_EQ(times.items[0].u.interval, 600);
  ASSERT_EQ(connects.count, 1u);
  EXPECT_EQ(connects.items[0].type, 0u);
  QXHeapFree(times.items);  // flat items
  FreeQXWorkflowConnectList(&connects, 0);
}

}  // namespace

namespace {

// An active link's SQL and process, and the server's redirect of them to a
// second server ("localhost" on a port of its own).
class ActiveLinkRunsTest : public WorkflowRulesTest {
 protected:
  // The second server gets its own definition store, which the redirect tests fill with rows and
  // process results.
  ActiveLinkRunsTest() { targetStore_.Install(target_.server); }
  // Each server by its own port: a session-wide port would send the
  // redirected call to the first server.
  void SetUp() override {
    WorkflowRulesTest::SetUp();
    QXTermination(&control_, &status_);
    unsetenv("QXTCPPORT");
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
    ASSERT_EQ(QXSetServerPort(&control_, "127.0.0.1", server_.port(), 0, &status_), 0);
    ASSERT_EQ(QXSetServerPort(&control_, "localhost", target_.port(), 0, &status_), 0);
  }
  // Counts the target server's calls to one procedure; each matching call adds 1 through the bool.
  size_t TargetCalls(uint32_t procedure) {
    size_t n = 0;
    for (const qxtest::RpcCall &call : target_.server.Calls()) n += call.procedure == procedure;
    return n;
  }
  // Runs the SQL of link "Open" with the fixed arguments 2, -1, 1700000000 and 5. The three
  // outputs may each be null.
  int32_t RunSQL(QXValueListList *rows, uint32_t *matches, char **command) {
    return QXGetListSQLForActiveLink(&control_, "Open", 2, -1, 1700000000, nullptr, nullptr, 5,
                                     rows, matches, command, &status_);
  }
  // Runs the process of link "Open" with the fixed arguments 2, -1, 536870913 and 1700000000.
  int32_t RunProcess(int32_t *returnStatus, char **output, char **command) {
    return QXExecuteProcessForActiveLink(&control_, "Open", 2, -1, 536870913, 1700000000,
                                         nullptr, nullptr, returnStatus, output, command,
                                         &status_);
  }

  qxtest::DefinitionStore targetStore_;
  qxtest::EntryServer target_;
};

TEST_F(ActiveLinkRunsTest, SQLAndProcessComeBackFromTheServer) {
  rules_.sqlRows = {{"a", "b"}};
  rules_.returnedCommand = "SELECT a, b";
  QXValueListList rows{};
  uint32_t matches = 0;
  char *command = nullptr;
  ASSERT_EQ(RunSQL(&rows, &matches, &command), 0);
  auto sent = Last<tw_sql_for_active_link_args_v12>(116, CODEC(tw_sql_for_active_link_args_v12));
  ASSERT_TRUE(sent);
  // Both matches and command are given, so the wanted bits are 0x3. RunSQL's 5 and -1 arrive as
  // argument_8 and argument_4.
  EXPECT_EQ((*sent)->wanted, 0x3u);
  EXPECT_EQ((*sent)->argument_8, 5u);
  EXPECT_EQ((*sent)->argument_4, -1);
  ASSERT_EQ(rows.count, 1u);
  ASSERT_EQ(rows.items[0].count, 2u);
  EXPECT_STREQ(rows.items[0].items[1].value.text, "b");
  EXPECT_EQ(matches, 1u);
  EXPECT_STREQ(command, "SELECT a, b");
  FreeQXValueListList(&rows, 0);
  QXHeapFree(command);

  rules_.processStatus = 3;
  rules_.processOutput = "done";
  int32_t returned = 0;
  char *output = nullptr;
  // Return status and output are given and the command is null, and wanted is 0x1.
  ASSERT_EQ(RunProcess(&returned, &output, nullptr), 0);
  auto process =
      Last<tw_process_for_active_link_args_v12>(117, CODEC(tw_process_for_active_link_args_v12));
  ASSERT_TRUE(process);
  EXPECT_EQ((*process)->wanted, 0x1u);
  EXPECT_EQ((*process)->argument_5, 536870913);
  EXPECT_EQ(returned, 3);
  EXPECT_STREQ(output, "done");
  QXHeapFree(output);
  // A time argument of 0 with every output null fails with 2 and 105.
  EXPECT_EQ(QXGetListSQLForActiveLink(&control_, "Open", 2, -1, 0, nullptr, nullptr, 5, nullptr,
                                      nullptr, nullptr, &status_),
            2);
  EXPECT_EQ(FirstNumber(), 105);
}

TEST_F(ActiveLinkRunsTest, RedirectRunsTheCommandOnceOnTheNamedServer) {
  // The 9 before the backslash is the length of "localhost", and the text after the next space is
  // the command. So the target runs "SELECT 1".
  rules_.redirect = "9\\localhost SELECT 1";
  targetStore_.sqlRows = {{"x"}};
  QXValueListList rows{};
  uint32_t matches = 0;
  char *command = nullptr;
  ASSERT_EQ(RunSQL(&rows, &matches, &command), 0);
  // The target gets exactly one call to procedure 59. The loop then keeps the last such call for
  // decoding.
  ASSERT_EQ(TargetCalls(59), 1u);
  std::vector<qxtest::RpcCall> calls = target_.server.Calls();
  const qxtest::RpcCall *sql = nullptr;
  for (const qxtest::RpcCall &call : calls)
    if (call.procedure == 59) sql = &call;
  qxtest::Decoded<tw_list_sql_args_v12> args(CODEC(tw_list_sql_args_v12), sql->arguments);
  ASSERT_TRUE(args.ok());
  EXPECT_STREQ(args->command, "SELECT 1");
  // The redirected request carries cache id 0 and the caller's 5 as max_rows.
  EXPECT_EQ(args->control.cache_id, 0);
  EXPECT_EQ(args->max_rows, 5u);
  ASSERT_EQ(rows.count, 1u);
  EXPECT_STREQ(rows.items[0].items[0].value.text, "x");
  // After a redirect the command output is left null.
  EXPECT_EQ(command, nullptr);
  FreeQXValueListList(&rows, 0);

  // The same redirect form for a process: the target runs "run it" through procedure 61 once, and
  // its status and output come back.
  rules_.redirect = "9\\localhost run it";
  targetStore_.processStatus = 7;
  targetStore_.processOutput = "there";
  int32_t returned = 0;
  char *output = nullptr;
  ASSERT_EQ(RunProcess(&returned, &output, nullptr), 0);
  EXPECT_EQ(TargetCalls(61), 1u);
  EXPECT_EQ(returned, 7);
  EXPECT_STREQ(output, "there");
  QXHeapFree(output);
}

// Redirects that are not followed: ERROR 9100 and nothing sent to the
// named server.
TEST_F(ActiveLinkRunsTest, MalformedOrRefusedRedirectsSendNothing) {
  // The length 65 matches the 65 characters of the name, but a name over 64 characters is refused.
  const std::string tooLong = "65\\" + std::string(65, 'h') + " SELECT 1";
  const std::string cases[] = {
      "0\\ SELECT 1",           // empty server name
      "20\\localhost SELECT",    // the length passes the text
      "9\\localhost",           // no separator
      "localhost SELECT 1",     // no length
      tooLong,                  // over 64 characters
  };
  QXValueListList rows{};
  for (const std::string &text : cases) {
    SCOPED_TRACE(text);
    rules_.redirect = text;
    // Each malformed text fails with 2 and 9100, and rows stays empty.
    EXPECT_EQ(RunSQL(&rows, nullptr, nullptr), 2);
    EXPECT_EQ(FirstNumber(), 9100);
    EXPECT_EQ(rows.count, 0u);
  }
  // The session refuses redirects to another server.
  QXValueStruct refuse{};
  refuse.dataType = QX_DATA_TYPE_INTEGER;
  refuse.value.integerValue = 1;
  // Session variable 1961 set to the integer 1 makes even a well-formed redirect fail with 9100.
  // The target server sees no call at all.
  ASSERT_EQ(QXSetSessionVariable(&control_, 1961, &refuse, &status_), 0);
  rules_.redirect = "9\\localhost SELECT 1";
  EXPECT_EQ(RunSQL(&rows, nullptr, nullptr), 2);
  EXPECT_EQ(FirstNumber(), 9100);
  EXPECT_EQ(target_.server.Calls().size(), 0u);
}

}  // namespace
