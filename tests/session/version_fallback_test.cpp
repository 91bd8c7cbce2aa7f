// Servers of protocol 11 and 10 over TCP: the client steps each call down
// to the server's version, and the loopback server, which reads the older
// layouts with its own generated codecs, serves it as a protocol-12 server
// would. Where the older version lacks the procedure, the call is refused
// with 288 and nothing is sent.
#include <algorithm>
#include <gtest/gtest.h>
#include <rpc/rpc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qx/api/alerts.h"
#include "qx/api/bulk.h"
#include "qx/api/char_menus.h"
#include "qx/api/containers.h"
#include "qx/api/definition_transfer.h"
#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/api/fields.h"
#include "qx/api/forms.h"
#include "qx/api/server_admin.h"
#include "qx/api/server_calls.h"
#include "qx/api/server_maintenance.h"
#include "qx/api/session.h"
#include "qx/api/support_file.h"
#include "qx/api/users.h"
#include "qx/api/vuis.h"
#include "qx/api/workflow.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/api/server_maintenance.h"
#include "qxcrypto/text_cipher.h"
#include "entry_session.h"
#include "qxtest/definition_store.h"
#include "qxtest/entry_store.h"
#include "qxtest/maintenance_store.h"
#include "qxtest/older_layouts.h"
#include "qxtest/rpc_server.h"
#include "qxtest/rule_store.h"
#include "qxtest/support_store.h"
#include "qxtest/transfer_store.h"
#include "qxtest/user_store.h"
#include "server_codec.h"
#include "session_workdir.h"
#include "tw_older.h"
#include "tw_older_definitions.h"

namespace {

using qxtest::OlderCall;
using qxtest::Reply;
using qxtest::RpcCall;

// Shorthand for qxtest::IntegerValue: Integer(8, 5) is a field-value pair for field 8 holding 5,
// the field that every entry case here reads and writes.
constexpr auto Integer = qxtest::IntegerValue;

// The last call of `procedure` among `calls`, or null.
const RpcCall *LastCall(const std::vector<RpcCall> &calls, uint32_t procedure) {
  const RpcCall *found = nullptr;
  // Each match overwrites the previous one, so the latest send wins. When a call is re-sent after
  // a version step-down, the pointer names the final attempt. Dereferencing it needs `calls` to
  // still exist; a bare null check does not.
  for (const RpcCall &call : calls)
    if (call.procedure == procedure) found = &call;
  return found;
}

// Looks at every entry, not only the first, because a refusal can come with other messages around
// it. An empty list (numItems 0) gives false.
bool HasEntry(const QXStatusList &status, int32_t number) {
  for (uint32_t i = 0; i < status.numItems; ++i)
    if (status.statusList[i].messageNum == number) return true;
  return false;
}

// The entry, user and definition stores on one loopback server of the
// given versions.
struct Server {
  // Each store installs its handlers on rpc before the versions are set and the server starts, so
  // the first request already finds them. low and high bound the protocol versions the server
  // accepts. RunCase and several tests later narrow them with SetVersions on the running server.
  explicit Server(uint32_t low, uint32_t high) {
    entries.Install(rpc);
    users.Install(rpc);
    definitions.Install(rpc);
    maintenance.Install(rpc);
    transfer.Install(rpc);
    rules.Install(rpc);
    support.Install(rpc);
    // The entry store reads the definition store's cache id through this pointer, which lets entry
    // replies carry the id that definition changes move (the cache-id test checks this). Both
    // stores live in this object, so the pointer stays valid as long as the server does.
    entries.definitionsCacheId = &definitions.cacheId;
    rpc.SetVersions(low, high);
    // A failed start is only recorded as a failure here. The object is still built, and Open goes
    // on to read its port.
    EXPECT_TRUE(rpc.Start());
  }
  // The destructor body runs before any member is destroyed, so the server stops while every store
  // it calls into still exists.
  ~Server() { rpc.Stop(); }
  // Joins the older-layout decodes each store recorded, store after store in a fixed order:
  // entries, users, definitions, maintenance, transfer, rules, support. The result is grouped by
  // store, not by time, so callers look calls up by procedure.
  std::vector<OlderCall> Older() const {
    std::vector<OlderCall> all = entries.older.Calls();
    for (const OlderCall &call : users.older.Calls()) all.push_back(call);
    for (const OlderCall &call : definitions.older.Calls()) all.push_back(call);
    for (const OlderCall &call : maintenance.older.Calls()) all.push_back(call);
    for (const OlderCall &call : transfer.older.Calls()) all.push_back(call);
    for (const OlderCall &call : rules.older.Calls()) all.push_back(call);
    for (const OlderCall &call : support.older.Calls()) all.push_back(call);
    return all;
  }
  // Lists the procedure number of every request the server recorded since the last ClearCalls.
  // Duplicates are kept, so counting one number tells how often it was sent.
  std::vector<uint32_t> Procedures() const {
    std::vector<uint32_t> out;
    for (const RpcCall &call : rpc.Calls()) out.push_back(call.procedure);
    return out;
  }
  qxtest::EntryStore entries;
  qxtest::UserStore users;
  qxtest::DefinitionStore definitions;
  qxtest::MaintenanceStore maintenance;
  qxtest::TransferStore transfer;
  qxtest::RuleStore rules;
  qxtest::SupportStore support;
  // Declared last, so it is constructed after the stores it is handed to in the constructor and
  // destroyed before them.
  qxtest::RpcServer rpc;
};

// The bytes after a control record of the generation `Control` codes.
template <typename Control, bool_t (*Codec)(XDR *, Control *)>
std::vector<uint8_t> BodyAfterControl(const std::vector<uint8_t> &bytes) {
  // Value-initialized so that xdr_free, which follows every decode, only meets null or decoded
  // pointers, even when the decode stops early.
  Control control{};
  // The decode runs over a copy because xdrmem_create takes a writable buffer; the caller's bytes
  // are not touched.
  std::vector<uint8_t> copy(bytes);
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(copy.data()), static_cast<u_int>(copy.size()),
                XDR_DECODE);
  bool done = Codec(&stream, &control);
  // The stream position after the control record is the split point: everything from here on is
  // the procedure's own arguments.
  size_t end = xdr_getpos(&stream);
  xdr_destroy(&stream);
  // Only the end offset is kept, so whatever the decode allocated is released at once.
  xdr_free(reinterpret_cast<xdrproc_t>(Codec), reinterpret_cast<char *>(&control));
  // A failed decode is reported, yet the tail from wherever decoding stopped is still returned,
  // and the caller's own comparison then shows the difference.
  EXPECT_TRUE(done);
  return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
}
// Cuts the protocol-12 control record off a request. Bodies sent at different versions can then be
// compared without their control records, whose layouts differ.
constexpr auto BodyAfterNewestControl = BodyAfterControl<tw_control_v12, xdr_tw_control_v12>;
// Cuts a protocol-7 control record. The tests apply it to requests sent at 8, 9 and 10 as well,
// and decode those requests' control records with tw_control_v7.
constexpr auto BodyAfterOldestControl = BodyAfterControl<tw_control_v7, xdr_tw_control_v7>;

// Each test opens a session of user "Demo" on a server of its own.
class VersionFallbackTest : public ::testing::Test {
 protected:
  // Every test works inside its own work directory, whose path Open hands to the client as
  // QXREGISTRYDIR.
  void SetUp() override { ASSERT_TRUE(workDir_.Enter("qxfallback")); }
  // The session is closed and the server stopped before the directory is left.
  void TearDown() override {
    Close();
    ASSERT_TRUE(workDir_.Leave());
  }
  // Can be called again within a test, once per version: it closes the earlier session and server
  // first. The new server's port reaches the client through QXTCPPORT. The control record is
  // zeroed before it is filled, so nothing of a previous session, such as its id or cache id,
  // carries over. Initialization may end with a warning (any result below 2 passes).
  void Open(uint32_t low, uint32_t high, const char *locale = "") {
    Close();
    server_ = std::make_unique<Server>(low, high);
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    setenv("QXTCPPORT", std::to_string(server_->rpc.port()).c_str(), 1);
    std::memset(&control_, 0, sizeof control_);
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.password, "secret");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
    // Empty by default. The generation-1 record test passes sixteen characters here to see the
    // older record keep fifteen.
    std::strcpy(control_.locale, locale);
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
  }
  // Terminates only an open session (non-zero id) and then zeroes the id, so a second Close, such
  // as TearDown's after a test's own, does not terminate again. Tests that call QXTermination
  // themselves zero the id for the same reason. The server is destroyed, and so stopped, before
  // QXTCPPORT is removed.
  void Close() {
    if (control_.sessionId != 0) QXTermination(&control_, &status_);
    control_.sessionId = 0;
    FreeQXStatusList(&status_, 0);
    server_.reset();
    unsetenv("QXTCPPORT");
  }
  // A regular form without fields.
  int32_t CreateRegularForm(const char *name) {
    // Only the type is set; every optional argument is null. The raw result is returned so that
    // each caller chooses whether a warning passes.
    QXCompoundSchema regular{};
    regular.schemaType = 1;
    return QXCreateSchema(&control_, name, &regular, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &status_);
  }
  // A new entry of "Form" with field 8 = `value`.
  std::string Made(int32_t value) {
    // The id buffer is value-initialized, so a failed create returns an empty string after the
    // expectation has already failed.
    QXFieldValueStruct item = Integer(8, value);
    QXFieldValueList values{1, &item};
    QXEntryId id{};
    EXPECT_EQ(QXCreateEntry(&control_, "Form", &values, id, &status_), 0);
    return id;
  }

  // Opens a bulk transaction and queues a create with field 8 = `value`.
  void BeginWithCreate(int32_t value) {
    // Inside the transaction the create is only queued. Its result is checked, but the id it fills
    // stays unused. The entry's real id arrives in the results of QXEndBulkEntryTransaction; in
    // the protocol-10 bulk test the queued create comes back as the third entry.
    ASSERT_EQ(QXBeginBulkEntryTransaction(&control_, &status_), 0);
    QXFieldValueStruct item = Integer(8, value);
    QXFieldValueList values{1, &item};
    QXEntryId made{};
    ASSERT_EQ(QXCreateEntry(&control_, "Form", &values, made, &status_), 0);
  }

  // Null until Open. Replacing or resetting it destroys the old Server, which stops it.
  std::unique_ptr<Server> server_;
  qxtest::SessionWorkDir workDir_;
  // A non-zero sessionId marks an open session for Close. Open zeroes the whole record before each
  // initialization.
  QXControlStruct control_{};
  // Freed by Close, and by RunCase just before a case runs, so the message numbers RunCase
  // collects come from the case alone.
  QXStatusList status_{};
};

// One call of the matrix: what it returns and a text of what it gave back.
struct Outcome {
  int32_t result;
  // A text built from the call's outputs, so runs at different versions compare by string
  // equality. It is empty where a call gives nothing worth comparing; the result, the message
  // numbers and the request bytes then tell the runs apart.
  std::string given;
};

// One row of the version matrix. name labels traces and selects entries of the failing and refusal
// sets. procedure is the RPC number the call must send, and the number Offered and Protocol7Built
// are asked about. call runs against the session and status list that RunCase passes in.
struct Case {
  const char *name;
  uint32_t procedure;
  std::function<Outcome(QXControlStruct *, QXStatusList *)> call;
  // When false, the matrix compares whole argument records instead of the bytes after a control
  // record.
  bool withControl = true;  // false: a server-utility request, on a session of its own
};

// Every value is printed as an integer whatever its data type, which suits the integer field 8
// these calls read. Example: one value of field 8 holding 5 gives "8=5;", the text the fallback
// tests expect for the seeded entry.
std::string ValuesText(const QXFieldValueList &values) {
  std::string text;
  for (uint32_t i = 0; i < values.count; ++i)
    text += std::to_string(values.items[i].fieldId) + "=" +
            std::to_string(values.items[i].value.value.integerValue) + ";";
  return text;
}

// Each entry's id, then its values: character values as texts, the
// others as integers.
std::string WithFieldsText(const QXEntryListFieldValueList &entries) {
  // Example: entry 3, with field 1 holding its id, field 8 holding 3 and character field 20
  // holding "drei", gives "000000000000003:1=000000000000003;8=3;20=drei; ". An entry without an
  // id shows "?". An entry with no value list shows only its id and colon, and the continue also
  // skips its trailing space.
  std::string text;
  for (uint32_t i = 0; i < entries.count; ++i) {
    const QXEntryListFieldValueStruct &entry = entries.items[i];
    text += entry.entryId.count > 0 ? std::string(entry.entryId.items[0]) : std::string("?");
    text += ":";
    if (entry.entryValues == nullptr) continue;
    for (uint32_t k = 0; k < entry.entryValues->count; ++k) {
      const QXFieldValueStruct &value = entry.entryValues->items[k];
      text += std::to_string(value.fieldId) + "=";
      text += value.value.dataType == QX_DATA_TYPE_CHAR && value.value.value.text != nullptr
                  ? std::string(value.value.value.text)
                  : std::to_string(value.value.value.integerValue);
      text += ";";
    }
    text += " ";
  }
  return text;
}

// Each name is followed by a comma, so "Alpha" and "Beta" give "Alpha,Beta," and an empty list
// gives an empty text. The protocol-7 alias check counts these commas to know how many empty
// aliases to expect. Works for any list type with count and items.
template <typename L>
std::string NamesText(const L &names) {
  std::string text;
  for (uint32_t i = 0; i < names.count; ++i) text += std::string(names.items[i]) + ",";
  return text;
}

// A list menu of one value item; the menu points into the object.
struct OneItemMenu {
  // The menu's list points at the member item, and the item points at the caller's value text. The
  // object must therefore stay where it was built, and the value must outlive it, which is why
  // copies are deleted. Menu type 1 is the list type MenuLabelsText reads; item type 1 goes with
  // the value member set here.
  OneItemMenu(const char *label, const char *value) {
    std::strcpy(item.label, label);
    item.itemType = 1;
    item.u.value = const_cast<char *>(value);
    menu.menuType = 1;
    menu.u.listMenu = {1, &item};
  }
  OneItemMenu(const OneItemMenu &) = delete;
  OneItemMenu &operator=(const OneItemMenu &) = delete;
  QXCharMenuItemStruct item{};
  QXCharMenuStruct menu{};
};

// A menu's type, then the labels of a list menu's items.
std::string MenuLabelsText(const QXCharMenuStruct &menu) {
  // Only a type-1 menu has its labels read; any other type yields the bare number. Example: a menu
  // built as OneItemMenu("Red", "r") gives "1,Red".
  std::string text = std::to_string(menu.menuType);
  if (menu.menuType == 1)
    for (uint32_t i = 0; i < menu.u.listMenu.count; ++i)
      text += std::string(",") + menu.u.listMenu.items[i].label;
  return text;
}

// The names of a get-several reply with their owners and last changers;
// frees the lists.
std::string OwnedNamesText(QXBooleanList *exists, QXNameList *names, QXAccessNameList *owners,
                           QXAccessNameList *changed) {
  // Three NamesText parts are joined by "|", so one name each gives "A,|B,|C,". The existence
  // flags are freed without being compared. All four lists are freed here, so callers must not
  // free them again.
  std::string text = NamesText(*names) + "|" + NamesText(*owners) + "|" + NamesText(*changed);
  FreeQXBooleanList(exists, 0);
  FreeQXNameList(names, 0);
  FreeQXAccessNameList(owners, 0);
  FreeQXAccessNameList(changed, 0);
  return text;
}

// The view and the field every case finds: the first ids the store gives.
constexpr QXInternalId kView = 536870913;
// RunCase checks both ids right after creating the view and the field. A change in the ids the
// store hands out therefore fails there, instead of in every case that uses them.
constexpr QXInternalId kField = 536870913;

// The entry "000000000000001" (field 8 = 5) exists when a case runs.
QXEntryId kFirst = "000000000000001";
// The list borrows the global kFirst, so it stays valid after the function returns. The entry it
// names is the one RunCase makes with Made(5).
QXEntryIdList FirstId() { return QXEntryIdList{1, &kFirst}; }

// Creates a rule on "Form" by its create procedure: a filter (23) that
// sends message 10001, an active link (40) or an escalation (50, every 300
// seconds) that runs a process.
int32_t CreateRule(uint32_t procedure, const char *name, const char *owner, QXControlStruct *c,
                   QXStatusList *s) {
  // The rule's connection is type 1 with a form list holding "Form" alone. These lists live on
  // this frame, which is enough because every create below returns before they go.
  QXName form = "Form";
  QXNameList forms{1, &form};
  QXWorkflowConnectStruct connect{};
  connect.type = 1;
  connect.u.formList = &forms;
  QXFilterActionStruct action{};
  action.action = 2;
  action.u.message = {1, 10001, const_cast<char *>("careful")};
  QXFilterActionStruct process{};
  process.action = 5;
  process.u.process = const_cast<char *>("$PROCESS$ run");
  // Procedure 23 gets the message action. Any other number gets the process action, which is the
  // one the escalation (50) sends.
  QXFilterActionList actions{1, procedure == 23 ? &action : &process};
  QXActiveLinkActionStruct linkAction{};
  linkAction.action = 3;
  linkAction.u.process = const_cast<char *>("run");
  QXActiveLinkActionList linkActions{1, &linkAction};
  // Type 1 with 300 in the first union member, which GetEscalation reads back as u.interval, so
  // the escalation case's text opens "1,300".
  QXEscalationTmStruct time{1, {300}};
  // Only 40 and 50 have their own create; every other number makes a filter, and CreateRoute
  // relies on this with 23.
  switch (procedure) {
    case 40:
      return QXCreateActiveLink(c, name, 1, &connect, nullptr, 1, nullptr, nullptr, 1, nullptr,
                                &linkActions, nullptr, "Help", owner, nullptr, nullptr, s);
    case 50:
      return QXCreateEscalation(c, name, &time, &connect, 1, nullptr, &actions, nullptr, "Help",
                                owner, nullptr, nullptr, s);
    default:
      // Order 10, operation mask 3 and enable 1, in the slots GetFilter reads back as order,
      // operations and enable.
      return QXCreateFilter(c, name, 10, &connect, 3, 1, nullptr, &actions, nullptr, "Help",
                            owner, nullptr, nullptr, s);
  }
}
// Makes a filter on "Form" that sends message 10001 "careful", as the seeded "Route" and the
// filter-create case need.
int32_t CreateRoute(const char *name, const char *owner, QXControlStruct *c, QXStatusList *s) {
  return CreateRule(23, name, owner, c, s);
}

// Built once on first use and shared by both matrix tests. Each case runs on a fresh server seeded
// by RunCase, so a case that changes, deletes or adds data leaves nothing behind for the next.
// Each lambda fills only local buffers and frees what the library gave back, so it can run at
// every version in turn.
const std::vector<Case> &Cases() {
  static const std::vector<Case> cases = {
      {"GetEntry", 1,
       [](QXControlStruct *c, QXStatusList *s) {
         QXEntryIdList id = FirstId();
         QXFieldValueList values{};
         int32_t r = QXGetEntry(c, "Form", &id, nullptr, &values, s);
         std::string text = ValuesText(values);
         FreeQXFieldValueList(&values, 0);
         return Outcome{r, text};
       }},
      {"SetEntry", 2,
       [](QXControlStruct *c, QXStatusList *s) {
         QXEntryIdList id = FirstId();
         QXFieldValueStruct item = Integer(8, 6);
         QXFieldValueList values{1, &item};
         return Outcome{QXSetEntry(c, "Form", &id, &values, 0, 0, s), ""};
       }},
      {"CreateEntry", 3,
       [](QXControlStruct *c, QXStatusList *s) {
         QXFieldValueStruct item = Integer(8, 7);
         QXFieldValueList values{1, &item};
         QXEntryId id{};
         int32_t r = QXCreateEntry(c, "Form", &values, id, s);
         // The new entry's id is the given text, so an older protocol passes only when the server
         // hands out the same id as at 12.
         return Outcome{r, id};
       }},
      {"DeleteEntry", 4,
       [](QXControlStruct *c, QXStatusList *s) {
         QXEntryIdList id = FirstId();
         return Outcome{QXDeleteEntry(c, "Form", &id, 0, s), ""};
       }},
      {"MergeEntry", 37,
       [](QXControlStruct *c, QXStatusList *s) {
         QXFieldValueStruct item = Integer(8, 9);
         QXFieldValueList values{1, &item};
         QXEntryId id{};
         // A merge of field 8 = 9 with merge type 1. As with a create, the returned id is what
         // gets compared.
         int32_t r = QXMergeEntry(c, "Form", &values, 1, id, s);
         return Outcome{r, id};
       }},
      {"GetListEntry", 5,
       [](QXControlStruct *c, QXStatusList *s) {
         QXEntryListList list{};
         uint32_t matches = 0;
         int32_t r = QXGetListEntry(c, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list,
                                    &matches, s);
         // Only the number of listed entries and the match count are compared, as "count/matches".
         std::string text = std::to_string(list.count) + "/" + std::to_string(matches);
         FreeQXEntryListList(&list, 0);
         return Outcome{r, text};
       }},
      {"GetListEntryWithFields", 73,
       [](QXControlStruct *c, QXStatusList *s) {
         // Asks for fields 1 and 8, so the seeded entry lists its id and field 8 through
         // WithFieldsText.
         QXEntryListFieldStruct wanted[2] = {{1, 10, ""}, {8, 10, ""}};
         QXEntryListFieldList fields{2, wanted};
         QXEntryListFieldValueList entries{};
         uint32_t matches = 0;
         int32_t r = QXGetListEntryWithFields(c, "Form", nullptr, &fields, nullptr, 0, 0, 0,
                                              &entries, &matches, s);
         std::string text = WithFieldsText(entries) + "/" + std::to_string(matches);
         FreeQXEntryListFieldValueList(&entries, 0);
         return Outcome{r, text};
       }},
      {"GetMultipleEntries", 67,
       [](QXControlStruct *c, QXStatusList *s) {
         QXEntryIdList id = FirstId();
         QXEntryIdListList ids{1, &id};
         QXBooleanList exists{};
         QXFieldValueListList values{};
         int32_t r = QXGetMultipleEntries(c, "Form", &ids, nullptr, &exists, &values, s);
         // The existence count comes first, then that entry's values, but only when exactly one
         // value list came back; the seeded entry would give "18=5;".
         std::string text = std::to_string(exists.count) +
                            (values.count == 1 ? ValuesText(values.items[0]) : "");
         FreeQXBooleanList(&exists, 0);
         FreeQXFieldValueListList(&values, 0);
         return Outcome{r, text};
       }},
      {"GetListEntryBlocks", 135,
       [](QXControlStruct *c, QXStatusList *s) {
         QXEntryBlockList blocks{};
         uint32_t returned = 0, matches = 0;
         // Only the counts of returned entries and matches are compared; the blocks themselves are
         // freed unread.
         int32_t r = QXGetListEntryBlocks(c, "Form", nullptr, nullptr, nullptr, 2, 0, 0, 0,
                                          &blocks, &returned, &matches, s);
         FreeQXEntryBlockList(&blocks, 0);
         return Outcome{r, std::to_string(returned) + "/" + std::to_string(matches)};
       }},
      {"ServiceEntry", 136,
       [](QXControlStruct *c, QXStatusList *s) {
         QXEntryIdList id = FirstId();
         QXFieldValueList out{};
         // Nothing read back is compared; the result, the message numbers and the request body
         // decide this case.
         int32_t r = QXServiceEntry(c, "Form", &id, nullptr, nullptr, &out, s);
         FreeQXFieldValueList(&out, 0);
         return Outcome{r, ""};
       }},
      {"VerifyUser", 32,
       [](QXControlStruct *c, QXStatusList *s) {
         // Every flag starts at 9, so a flag the reply leaves untouched shows as 9 rather than
         // passing for a 0.
         QXBoolean admin = 9, sub = 9, customize = 9;
         int32_t r = QXVerifyUser(c, &admin, &sub, &customize, s);
         return Outcome{r, std::to_string(admin) + std::to_string(sub) + std::to_string(customize)};
       }},
      {"GetListGroup", 33,
       [](QXControlStruct *c, QXStatusList *s) {
         QXGroupInfoList groups{};
         // RunCase seeds one group whose names are "Admins" and "Staff", so a faithful reply gives
         // "Admins,Staff,".
         int32_t r = QXGetListGroup(c, "Ann", nullptr, &groups, s);
         std::string text;
         for (uint32_t i = 0; i < groups.count; ++i)
           for (uint32_t j = 0; j < groups.items[i].groupName.count; ++j)
             text += std::string(groups.items[i].groupName.items[j]) + ",";
         FreeQXGroupInfoList(&groups, 0);
         return Outcome{r, text};
       }},
      {"GetListRole", 126,
       [](QXControlStruct *c, QXStatusList *s) {
         QXRoleInfoList roles{};
         int32_t r = QXGetListRole(c, "App", "Ann", nullptr, &roles, s);
         // Only the number of roles is compared.
         std::string text = std::to_string(roles.count);
         FreeQXRoleInfoList(&roles, 0);
         return Outcome{r, text};
       }},
      {"GetApplicationState", 128,
       [](QXControlStruct *c, QXStatusList *s) {
         // RunCase stores "Down" as the state of "App", so the reply text should be "Down".
         char state[256] = "";
         int32_t r = QXGetApplicationState(c, "App", state, s);
         return Outcome{r, state};
       }},
      {"SetApplicationState", 129,
       [](QXControlStruct *c, QXStatusList *s) {
         return Outcome{QXSetApplicationState(c, "App", "Up", s), ""};
       }},
      {"DeleteUser", 91,
       [](QXControlStruct *, QXStatusList *s) {
         // A server-utility call that takes no control record. The port comes from the QXTCPPORT
         // that Open set.
         int32_t port = std::atoi(std::getenv("QXTCPPORT"));
         return Outcome{QXDeleteUser("127.0.0.1", port, "key", "Ann", s), ""};
       },
       false},
      {"GetListApplicationState", 127,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{};
         int32_t r = QXGetListApplicationState(c, &names, s);
         std::string text = std::to_string(names.count);
         FreeQXNameList(&names, 0);
         return Outcome{r, text};
       }},
      {"GetListUser", 46,
       [](QXControlStruct *c, QXStatusList *s) {
         QXUserInfoList users{};
         // RunCase seeds a single user, "Ann", so the text holds her name and mail field once.
         int32_t r = QXGetListUser(c, 0, 0, &users, s);
         std::string text;
         for (uint32_t i = 0; i < users.count; ++i)
           text += std::string(users.items[i].userName) + "," + users.items[i].emailAddress + ";";
         FreeQXUserInfoList(&users, 0);
         return Outcome{r, text};
       }},
      // The definition calls. A view (kView of "Form") and a container ("Box")
      // exist, both owned by "Demo".
      {"DeleteSchema", 10,
       [](QXControlStruct *c, QXStatusList *s) { return Outcome{QXDeleteSchema(c, "None", 0, s), ""}; }},
      {"GetListSchema", 11,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{};
         // The seeded forms' names, each with a trailing comma.
         int32_t r = QXGetListSchema(c, 0, 0, nullptr, nullptr, nullptr, &names, s);
         std::string text = NamesText(names);
         FreeQXNameList(&names, 0);
         return Outcome{r, text};
       }},
      {"GetListSchemaWithAlias", 101,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{}, aliases{};
         int32_t r = QXGetListSchemaWithAlias(c, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                              &names, &aliases, s);
         // Names and aliases in two parts. At 7 the alias part is checked on its own, because it
         // is emulated there.
         std::string text = NamesText(names) + "|" + NamesText(aliases);
         FreeQXNameList(&names, 0);
         FreeQXNameList(&aliases, 0);
         return Outcome{r, text};
       }},
      {"GetListField", 15,
       [](QXControlStruct *c, QXStatusList *s) {
         QXInternalIdList ids{};
         // Only the number of field ids is compared.
         int32_t r = QXGetListField(c, "Form", 1, 0, &ids, s);
         std::string text = std::to_string(ids.count);
         FreeQXInternalIdList(&ids, 0);
         return Outcome{r, text};
       }},
      {"DeleteField", 43,
       [](QXControlStruct *c, QXStatusList *s) { return Outcome{QXDeleteField(c, "Form", 7, 0, s), ""}; }},
      {"DeleteMultipleFields", 56,
       [](QXControlStruct *c, QXStatusList *s) {
         // Field 7 is not the form's field (that is kField), so this delete, like DeleteField's,
         // fails at 12 and belongs to the failing set.
         QXInternalId id = 7;
         QXInternalIdList ids{1, &id};
         return Outcome{QXDeleteMultipleFields(c, "Form", &ids, 0, s), ""};
       }},
      {"GetNameListForSchema", 60,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{};
         int32_t r = QXGetNameListForSchema(c, "Form", &names, s);
         std::string text = NamesText(names);
         FreeQXNameList(&names, 0);
         return Outcome{r, text};
       }},
      {"GetVUI", 62,
       [](QXControlStruct *c, QXStatusList *s) {
         // At 12 this gives "View,en_US,3,Demo,Demo". At 7 the locale and type come back empty and
         // 0, which is why this case runs in its own test rather than in the matrix at 7.
         char name[256] = "", locale[65] = "", owner[256] = "", changed[256] = "";
         uint32_t type = 0;
         int32_t r = QXGetVUI(c, "Form", kView, name, locale, &type, nullptr, nullptr, nullptr,
                              owner, changed, nullptr, s);
         return Outcome{r, std::string(name) + "," + locale + "," + std::to_string(type) + "," +
                               owner + "," + changed};
       }},
      {"SetVUI", 63,
       [](QXControlStruct *c, QXStatusList *s) {
         // Renames the view and puts "Ann" in the owner slot, the slot the owner-length test fills
         // with 32 and 31 characters.
         return Outcome{QXSetVUI(c, "Form", kView, "Renamed", nullptr, nullptr, nullptr, nullptr,
                                 "Ann", nullptr, s),
                        ""};
       }},
      {"CreateVUI", 64,
       [](QXControlStruct *c, QXStatusList *s) {
         QXInternalId id = 0;
         // Carries locale "fr_FR" and type 1, which protocol 7 cannot carry; this is the create
         // the protocol-7 view test expects to be refused with 310. The new id is the given text.
         int32_t r = QXCreateVUI(c, "Form", &id, "Second", "fr_FR", 1, nullptr, nullptr, "Ann",
                                 nullptr, s);
         return Outcome{r, std::to_string(id)};
       }},
      {"DeleteVUI", 65,
       [](QXControlStruct *c, QXStatusList *s) { return Outcome{QXDeleteVUI(c, "Form", kView, s), ""}; }},
      {"GetListVUI", 66,
       [](QXControlStruct *c, QXStatusList *s) {
         QXInternalIdList ids{};
         int32_t r = QXGetListVUI(c, "Form", 0, &ids, s);
         // Gives the id only when exactly one view is listed, which should be the seeded kView.
         std::string text = ids.count == 1 ? std::to_string(ids.items[0]) : "";
         FreeQXInternalIdList(&ids, 0);
         return Outcome{r, text};
       }},
      {"GetMultipleVUIs", 88,
       [](QXControlStruct *c, QXStatusList *s) {
         QXBooleanList exists{};
         QXNameList names{};
         QXLocaleList locales{};
         QXAccessNameList owners{}, changed{};
         // Procedure 88 is offered only from protocol 10 on, so the matrix expects 288 at 9 and
         // below.
         int32_t r = QXGetMultipleVUIs(c, "Form", nullptr, 0, &exists, nullptr, &names, &locales,
                                       nullptr, nullptr, nullptr, nullptr, &owners, &changed,
                                       nullptr, s);
         std::string text = NamesText(names) + "|" + NamesText(owners) + "|" + NamesText(changed);
         for (uint32_t i = 0; i < locales.count; ++i) text += std::string("|") + locales.items[i];
         FreeQXBooleanList(&exists, 0);
         FreeQXNameList(&names, 0);
         FreeQXLocaleList(&locales, 0);
         FreeQXAccessNameList(&owners, 0);
         FreeQXAccessNameList(&changed, 0);
         return Outcome{r, text};
       }},
      {"GetContainer", 74,
       [](QXControlStruct *c, QXStatusList *s) {
         char owner[256] = "", changed[256] = "";
         char *label = nullptr;
         int32_t r = QXGetContainer(c, "Box", nullptr, nullptr, nullptr, nullptr, &label, nullptr,
                                    nullptr, nullptr, nullptr, owner, nullptr, changed, nullptr,
                                    nullptr, s);
         // The label comes back allocated, or null when there is none, and is freed with
         // QXHeapFree.
         std::string text = std::string(label != nullptr ? label : "") + "," + owner + "," + changed;
         QXHeapFree(label);
         return Outcome{r, text};
       }},
      {"SetContainer", 75,
       [](QXControlStruct *c, QXStatusList *s) {
         // Nothing is read back. The request body after the control record is what shows that the
         // older layouts carry the new label and the owner.
         return Outcome{QXSetContainer(c, "Box", nullptr, nullptr, nullptr, nullptr, "Relabelled",
                                       nullptr, nullptr, nullptr, 0, nullptr, "Ann", nullptr,
                                       nullptr, s),
                        ""};
       }},
      {"CreateContainer", 76,
       [](QXControlStruct *c, QXStatusList *s) {
         return Outcome{QXCreateContainer(c, "Crate", nullptr, nullptr, nullptr, "Label", nullptr,
                                          1, nullptr, 0, nullptr, "Ann", nullptr, nullptr, s),
                        ""};
       }},
      {"DeleteContainer", 77,
       [](QXControlStruct *c, QXStatusList *s) { return Outcome{QXDeleteContainer(c, "Box", 0, s), ""}; }},
      {"GetListContainer", 78,
       [](QXControlStruct *c, QXStatusList *s) {
         QXContainerInfoList list{};
         // Only the number of containers listed is compared.
         int32_t r = QXGetListContainer(c, 0, nullptr, 0, nullptr, nullptr, &list, s);
         std::string text = std::to_string(list.count);
         FreeQXContainerInfoList(&list, 0);
         return Outcome{r, text};
       }},
      {"GetMultipleContainers", 85,
       [](QXControlStruct *c, QXStatusList *s) {
         QXBooleanList exists{};
         QXNameList names{};
         QXAccessNameList owners{}, changed{};
         int32_t r = QXGetMultipleContainers(c, 0, nullptr, nullptr, 0, nullptr, nullptr, &exists,
                                             &names, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, &owners, nullptr, &changed,
                                             nullptr, nullptr, s);
         // Procedure 85 is above 81, so Offered refuses it at 7 and the matrix expects 288 there.
         return Outcome{r, OwnedNamesText(&exists, &names, &owners, &changed)};
       }},
      {"GetSchema", 7,
       [](QXControlStruct *c, QXStatusList *s) {
         QXCompoundSchema schema{};
         QXAuditInfoStruct audit{};
         char owner[256] = "", changed[256] = "";
         int32_t r = QXGetSchema(c, "Form", &schema, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, &audit, nullptr, nullptr, nullptr, owner,
                                 changed, nullptr, nullptr, s);
         // Type, audit enable flag, owner and last changer. A view (type 3) adds its table name,
         // the member that protocol 11 bounds.
         std::string text = std::to_string(schema.schemaType) + "," +
                            std::to_string(audit.enable) + "," + owner + "," + changed;
         if (schema.schemaType == 3) text += std::string(",") + schema.u.view.tableName;
         FreeQXCompoundSchema(&schema, 0);
         FreeQXAuditInfoStruct(&audit, 0);
         return Outcome{r, text};
       }},
      {"SetSchema", 8,
       [](QXControlStruct *c, QXStatusList *s) {
         return Outcome{QXSetSchema(c, "Form", nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Help",
                                    "Ann", nullptr, nullptr, nullptr, s),
                        ""};
       }},
      {"CreateSchema", 9,
       [](QXControlStruct *c, QXStatusList *s) {
         QXCompoundSchema view{};
         view.schemaType = 3;
         // A view of table "ext_table" keyed on "Key", created as "Second" with owner "Ann".
         std::strcpy(view.u.view.tableName, "ext_table");
         std::strcpy(view.u.view.keyFieldName, "Key");
         return Outcome{QXCreateSchema(c, "Second", &view, nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                       "Ann", nullptr, nullptr, s),
                        ""};
       }},
      {"GetMultipleSchemas", 86,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{};
         QXCompoundSchemaList schemas{};
         QXAuditInfoList audits{};
         QXAccessNameList owners{}, changed{};
         int32_t r = QXGetMultipleSchemas(c, 0, nullptr, nullptr, nullptr, nullptr, &names,
                                          &schemas, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, &audits, nullptr, nullptr, nullptr,
                                          &owners, &changed, nullptr, nullptr, s);
         // Names, owners and changers, then each schema's type; procedure 86 is refused at 7.
         std::string text = NamesText(names) + "|" + NamesText(owners) + "|" + NamesText(changed);
         for (uint32_t i = 0; i < schemas.count; ++i)
           text += "|" + std::to_string(schemas.items[i].schemaType);
         FreeQXNameList(&names, 0);
         FreeQXCompoundSchemaList(&schemas, 0);
         FreeQXAuditInfoList(&audits, 0);
         FreeQXAccessNameList(&owners, 0);
         FreeQXAccessNameList(&changed, 0);
         return Outcome{r, text};
       }},
      {"GetField", 12,
       [](QXControlStruct *c, QXStatusList *s) {
         char name[256] = "", owner[256] = "", changed[256] = "";
         // bits starts at 9 so that a missing option word would show. RunCase's field is made with
         // option 0, so at 11 it reads 0, exactly as at 12.
         uint32_t type = 0, option = 0, mode = 0, bits = 9;
         QXFieldLimitStruct limit{};
         int32_t r = QXGetField(c, "Form", kField, name, nullptr, &type, &option, &mode, &bits,
                                nullptr, nullptr, &limit, nullptr, nullptr, nullptr, owner,
                                changed, nullptr, s);
         std::string text = std::string(name) + "," + std::to_string(type) + "," +
                            std::to_string(option) + "," + std::to_string(mode) + "," +
                            std::to_string(bits) + "," + std::to_string(limit.dataType) + "," +
                            std::to_string(limit.u.integerLimit.lowRange) + "-" +
                            std::to_string(limit.u.integerLimit.highRange) + "," + owner + "," +
                            changed;
         FreeQXFieldLimitStruct(&limit, 0);
         return Outcome{r, text};
       }},
      {"SetField", 13,
       [](QXControlStruct *c, QXStatusList *s) {
         QXFieldLimitStruct limit{};
         // The new limit runs from 2 to 8. Data type 2 goes with the integer-limit member set
         // here, as in RunCase's field of range 1 to 9.
         limit.dataType = static_cast<QXDataType>(2);
         limit.u.integerLimit = {2, 8};
         return Outcome{QXSetField(c, "Form", kField, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, &limit, nullptr, "Help", "Ann", nullptr, 0,
                                   s),
                        ""};
       }},
      {"CreateField", 14,
       [](QXControlStruct *c, QXStatusList *s) {
         QXInternalId id = 0;
         QXFieldLimitStruct limit{};
         limit.dataType = static_cast<QXDataType>(11);
         // The third attachment word is 0, and so is the option argument. Protocol 11 carries
         // neither, so non-zero values would not survive the older request and the compared bodies
         // would differ (see MembersThatProtocol11LacksReadAsEmpty).
         limit.u.attachmentLimit = {1000, 1, 0};
         int32_t r = QXCreateField(c, "Form", &id, 0, "Files", nullptr, 11, 1, 1, 0, nullptr,
                                   nullptr, &limit, nullptr, nullptr, "Ann", nullptr, s);
         return Outcome{r, std::to_string(id)};
       }},
      {"GetMultipleFields", 79,
       [](QXControlStruct *c, QXStatusList *s) {
         QXBooleanList exists{};
         QXNameList names{};
         QXFieldLimitList limits{};
         QXAccessNameList owners{}, changed{};
         int32_t r = QXGetMultipleFields(c, "Form", nullptr, &exists, nullptr, &names, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         &limits, nullptr, nullptr, nullptr, &owners, &changed,
                                         nullptr, s);
         std::string text = NamesText(names) + "|" + NamesText(owners) + "|" + NamesText(changed);
         for (uint32_t i = 0; i < limits.count; ++i)
           text += "|" + std::to_string(limits.items[i].dataType);
         FreeQXBooleanList(&exists, 0);
         FreeQXNameList(&names, 0);
         FreeQXFieldLimitList(&limits, 0);
         FreeQXAccessNameList(&owners, 0);
         FreeQXAccessNameList(&changed, 0);
         return Outcome{r, text};
       }},
      // The character-menu calls: menu "Menu" of "Ann" exists.
      {"GetCharMenu", 16,
       [](QXControlStruct *c, QXStatusList *s) {
         uint32_t refresh = 0;
         QXCharMenuStruct menu{};
         char owner[256] = "", changed[256] = "";
         int32_t r = QXGetCharMenu(c, "Menu", &refresh, &menu, nullptr, nullptr, owner, changed,
                                   nullptr, nullptr, s);
         // Refresh code, owner, last changer, then the menu labels. The seeded "Menu" was made
         // with refresh 2 and owner "Ann" and holds "Red", so the text opens "2,Ann," and ends
         // ",1,Red".
         std::string text = std::to_string(refresh) + "," + owner + "," + changed + "," +
                            MenuLabelsText(menu);
         FreeQXCharMenuStruct(&menu, 0);
         return Outcome{r, text};
       }},
      {"CreateCharMenu", 18,
       [](QXControlStruct *c, QXStatusList *s) {
         // Owner "Bob" and refresh 3. The menu object lives until the call returns, which its
         // pointers require.
         OneItemMenu blue("Blue", "b");
         return Outcome{
             QXCreateCharMenu(c, "Other", 3, &blue.menu, nullptr, "Bob", nullptr, nullptr, s), ""};
       }},
      {"GetListCharMenu", 20,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{};
         int32_t r = QXGetListCharMenu(c, 0, nullptr, nullptr, nullptr, &names, s);
         std::string text = NamesText(names);
         FreeQXNameList(&names, 0);
         return Outcome{r, text};
       }},
      {"GetMultipleCharMenus", 87,
       [](QXControlStruct *c, QXStatusList *s) {
         QXBooleanList exists{};
         QXNameList names{};
         QXAccessNameList owners{}, changed{};
         int32_t r = QXGetMultipleCharMenus(c, 0, nullptr, &exists, &names, nullptr, nullptr,
                                            nullptr, nullptr, &owners, &changed, nullptr, nullptr,
                                            s);
         // Procedure 87 is refused at 7 with 288.
         return Outcome{r, OwnedNamesText(&exists, &names, &owners, &changed)};
       }},
      {"SetCharMenu", 17,
       [](QXControlStruct *c, QXStatusList *s) {
         OneItemMenu green("Green", "g");
         // New refresh 3 and a one-item "Green" list replace the seeded menu's.
         uint32_t refresh = 3;
         return Outcome{QXSetCharMenu(c, "Menu", nullptr, &refresh, &green.menu, "Help", nullptr,
                                      nullptr, nullptr, s),
                        ""};
       }},
      {"DeleteCharMenu", 19,
       [](QXControlStruct *c, QXStatusList *s) {
         return Outcome{QXDeleteCharMenu(c, "Menu", 0, s), ""};
       }},
      // The test server expands a query menu into the items of the list
      // menu its form names.
      {"ExpandQueryMenu", 55,
       [](QXControlStruct *c, QXStatusList *s) {
         // Schema "Menu" names the seeded list menu, so the expanded text should be "1,Red"; both
         // label and value come from field 8.
         QXCharMenuStruct query{};
         query.menuType = 2;
         std::strcpy(query.u.queryMenu.schema, "Menu");
         std::strcpy(query.u.queryMenu.server, "@");
         query.u.queryMenu.labelField[0] = 8;
         query.u.queryMenu.valueField = 8;
         QXCharMenuStruct expanded{};
         int32_t r = QXExpandCharMenu(c, &query, &expanded, s);
         std::string text = MenuLabelsText(expanded);
         FreeQXCharMenuStruct(&expanded, 0);
         return Outcome{r, text};
       }},
      // The support-file calls: file 1 of "Form" holds "content".
      {"GetSupportFile", 68,
       [](QXControlStruct *c, QXStatusList *s) {
         // The file's contents are written into a temporary stream, which is rewound and read back
         // (at most 32 bytes) and followed by the stored time. RunCase stored "content" under the
         // same key (1, "Form", 0, 1).
         FILE *stream = std::tmpfile();
         QXTimestamp updated = 0;
         int32_t r = QXGetSupportFile(c, 1, "Form", 0, 1, stream, &updated, s);
         std::string text(32, '\0');
         std::rewind(stream);
         text.resize(std::fread(&text[0], 1, text.size(), stream));
         std::fclose(stream);
         return Outcome{r, text + "," + std::to_string(updated)};
       }},
      {"SetSupportFile", 69,
       [](QXControlStruct *c, QXStatusList *s) {
         FILE *stream = std::tmpfile();
         std::fputs("other", stream);
         int32_t r = QXSetSupportFile(c, 1, "Form", 0, 2, stream, s);
         std::fclose(stream);
         return Outcome{r, ""};
       }},
      {"DeleteSupportFile", 71,
       [](QXControlStruct *c, QXStatusList *s) {
         return Outcome{QXDeleteSupportFile(c, 1, "Form", 0, 1, s), ""};
       }},
      {"GetListSupportFile", 72,
       [](QXControlStruct *c, QXStatusList *s) {
         QXInternalIdList ids{};
         int32_t r = QXGetListSupportFile(c, 1, "Form", 0, 0, &ids, s);
         // Gives the id only when exactly one file is listed.
         std::string text = ids.count == 1 ? std::to_string(ids.items[0]) : "";
         FreeQXInternalIdList(&ids, 0);
         return Outcome{r, text};
       }},
      // The administration calls: the alert users and candidates are
      // scripted on the server.
      {"GetListAlertUser", 104,
       [](QXControlStruct *c, QXStatusList *s) {
         QXAccessNameList users{};
         int32_t r = QXGetListAlertUser(c, &users, s);
         // RunCase scripts "Ann" and "Bob", so the reply should give "Ann,Bob,".
         std::string text = NamesText(users);
         FreeQXAccessNameList(&users, 0);
         return Outcome{r, text};
       }},
      {"GetListExtSchemaCandidates", 106,
       [](QXControlStruct *c, QXStatusList *s) {
         QXCompoundSchemaList schemas{};
         // The seeded candidate types 1 and 4 give "1,4,".
         int32_t r = QXGetListExtSchemaCandidates(c, 1, &schemas, s);
         std::string text;
         for (uint32_t i = 0; i < schemas.count; ++i)
           text += std::to_string(schemas.items[i].schemaType) + ",";
         FreeQXCompoundSchemaList(&schemas, 0);
         return Outcome{r, text};
       }},
      {"GetMultipleExtFieldCandidates", 107,
       [](QXControlStruct *c, QXStatusList *s) {
         QXCompoundSchema form{};
         form.schemaType = 1;
         QXFieldMappingList mappings{};
         QXFieldLimitList limits{};
         QXUnsignedIntList types{};
         // The one seeded limit, running from 1 to 9, gives its data type followed by ":1-9,".
         int32_t r = QXGetMultipleExtFieldCandidates(c, &form, &mappings, &limits, &types, s);
         std::string text;
         for (uint32_t i = 0; i < limits.count; ++i)
           text += std::to_string(limits.items[i].dataType) + ":" +
                   std::to_string(limits.items[i].u.integerLimit.lowRange) + "-" +
                   std::to_string(limits.items[i].u.integerLimit.highRange) + ",";
         FreeQXFieldMappingList(&mappings, 0);
         FreeQXFieldLimitList(&limits, 0);
         FreeQXUnsignedIntList(&types, 0);
         return Outcome{r, text};
       }},
      {"Export", 34,
       [](QXControlStruct *c, QXStatusList *s) {
         // Item type 1, "Form", with no sub-list. The reply should be the export text RunCase
         // seeded, and "<null>" tells a missing text apart from an empty one.
         QXStructItemStruct item{1, "Form", {0, nullptr}};
         QXStructItemList items{1, &item};
         char *text = nullptr;
         int32_t r = QXExport(c, &items, nullptr, 0, nullptr, &text, s);
         std::string got = text != nullptr ? text : "<null>";
         QXHeapFree(text);
         return Outcome{r, got};
       }},
      {"Import", 35,
       [](QXControlStruct *c, QXStatusList *s) {
         // Option 7 fits in the low four bits, the only option bits sent below 10 (see the export
         // and import test), so every version sends the same option.
         QXStructItemStruct item{5, "FilterA", {0, nullptr}};
         QXStructItemList items{1, &item};
         return Outcome{QXImport(c, &items, "Definition text", 7, s), ""};
       }},
      // The filter calls: filter "Route" of "Ann" exists.
      {"GetFilter", 21,
       [](QXControlStruct *c, QXStatusList *s) {
         uint32_t order = 0, operations = 0, enable = 0;
         QXWorkflowConnectStruct connect{};
         QXFilterActionList actions{};
         char owner[256] = "", changed[256] = "";
         int32_t r = QXGetFilter(c, "Route", &order, &connect, &operations, &enable, nullptr,
                                 &actions, nullptr, nullptr, nullptr, owner, changed, nullptr,
                                 nullptr, s);
         // Order, operations and enable come first. RunCase's "Route" was made with 10, 3 and 1
         // and owner "Ann", so the text runs "10,3,1,Ann," then the changer, then ",Form," from
         // the connection and "10001:careful" from its message action.
         std::string text = std::to_string(order) + "," + std::to_string(operations) + "," +
                            std::to_string(enable) + "," + owner + "," + changed;
         if (connect.type == 1 && connect.u.formList != nullptr)
           text += "," + NamesText(*connect.u.formList);
         for (uint32_t i = 0; i < actions.count; ++i)
           if (actions.items[i].action == 2)
             text += std::to_string(actions.items[i].u.message.messageNum) + ":" +
                     actions.items[i].u.message.messageText;
         FreeQXWorkflowConnectStruct(&connect, 0);
         FreeQXFilterActionList(&actions, 0);
         return Outcome{r, text};
       }},
      {"CreateFilter", 23,
       [](QXControlStruct *c, QXStatusList *s) {
         return Outcome{CreateRoute("Other", "Bob", c, s), ""};
       }},
      {"SetFilter", 22,
       [](QXControlStruct *c, QXStatusList *s) {
         QXFilterActionStruct action{};
         action.action = 3;
         // A log-file action (3), a new name "Routed" and order 20; nothing is read back.
         action.u.logFile = const_cast<char *>("/tmp/route.log");
         QXFilterActionList actions{1, &action};
         uint32_t order = 20;
         return Outcome{QXSetFilter(c, "Route", "Routed", &order, nullptr, nullptr, nullptr,
                                    nullptr, &actions, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, s),
                        ""};
       }},
      {"GetListFilter", 25,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{};
         int32_t r = QXGetListFilter(c, "Form", 0, nullptr, &names, s);
         std::string text = NamesText(names);
         FreeQXNameList(&names, 0);
         return Outcome{r, text};
       }},
      {"GetMultipleFilters", 83,
       [](QXControlStruct *c, QXStatusList *s) {
         QXBooleanList exists{};
         QXNameList names{};
         QXAccessNameList owners{}, changed{};
         int32_t r = QXGetMultipleFilters(c, 0, nullptr, &exists, &names, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, &owners, &changed, nullptr, nullptr, s);
         // Procedure 83 is refused at 7 with 288.
         return Outcome{r, OwnedNamesText(&exists, &names, &owners, &changed)};
       }},
      // The active-link and escalation calls: "Show" and "Late" of "Ann".
      {"GetActiveLink", 38,
       [](QXControlStruct *c, QXStatusList *s) {
         uint32_t order = 0, mask = 0;
         QXActiveLinkActionList actions{};
         char owner[256] = "", changed[256] = "";
         int32_t r = QXGetActiveLink(c, "Show", &order, nullptr, nullptr, &mask, nullptr,
                                     nullptr, nullptr, nullptr, &actions, nullptr, nullptr,
                                     nullptr, owner, changed, nullptr, nullptr, s);
         // Order, mask, owner, changer and the number of actions.
         std::string text = std::to_string(order) + "," + std::to_string(mask) + "," + owner +
                            "," + changed + "," + std::to_string(actions.count);
         FreeQXActiveLinkActionList(&actions, 0);
         return Outcome{r, text};
       }},
      {"CreateActiveLink", 40,
       [](QXControlStruct *c, QXStatusList *s) {
         // Same shape as the seeded "Show" (a process action on "Form"), with owner "Bob".
         return Outcome{CreateRule(40, "Other", "Bob", c, s), ""};
       }},
      {"GetMultipleActiveLinks", 82,
       [](QXControlStruct *c, QXStatusList *s) {
         QXBooleanList exists{};
         QXNameList names{};
         QXAccessNameList owners{}, changed{};
         int32_t r = QXGetMultipleActiveLinks(
             c, 0, nullptr, &exists, &names, nullptr, nullptr, nullptr, nullptr, nullptr,
             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &owners, &changed,
             nullptr, nullptr, s);
         return Outcome{r, OwnedNamesText(&exists, &names, &owners, &changed)};
       }},
      {"SetActiveLink", 39,
       [](QXControlStruct *c, QXStatusList *s) {
         QXActiveLinkActionStruct action{};
         // Action 12 with closeAll 1 closes every window, which protocol 7 cannot express. The
         // matrix therefore expects 310 for this case at 7, with no set request sent.
         action.action = 12;
         action.u.closeWnd.closeAll = 1;
         QXActiveLinkActionList actions{1, &action};
         return Outcome{QXSetActiveLink(c, "Show", "Shown", nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, &actions, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, s),
                        ""};
       }},
      {"GetListActiveLink", 42,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{};
         int32_t r = QXGetListActiveLink(c, "Form", 0, nullptr, &names, s);
         std::string text = NamesText(names);
         FreeQXNameList(&names, 0);
         return Outcome{r, text};
       }},
      {"DeleteActiveLink", 41,
       [](QXControlStruct *c, QXStatusList *s) {
         return Outcome{QXDeleteActiveLink(c, "Show", 0, s), ""};
       }},
      {"GetListSQLForActiveLink", 116,
       [](QXControlStruct *c, QXStatusList *s) {
         QXFieldValueStruct item = Integer(8, 4);
         QXFieldValueList keywords{1, &item};
         QXValueListList rows{};
         uint32_t matches = 0;
         char *command = nullptr;
         // RunCase seeds rows {"a","b"} and {"c"} and the command "run it". The text should
         // therefore run "2/", then the match count, then "/run it,a,b,c".
         int32_t r = QXGetListSQLForActiveLink(c, "Show", 2, 3, 1700000000, &keywords, nullptr, 5,
                                               &rows, &matches, &command, s);
         std::string text = std::to_string(rows.count) + "/" + std::to_string(matches) + "/" +
                            (command != nullptr ? command : "(none)");
         for (uint32_t i = 0; i < rows.count; ++i)
           for (uint32_t k = 0; k < rows.items[i].count; ++k)
             if (rows.items[i].items[k].value.text != nullptr)
               text += std::string(",") + rows.items[i].items[k].value.text;
         FreeQXValueListList(&rows, 0);
         QXHeapFree(command);
         return Outcome{r, text};
       }},
      {"ExecuteProcessForActiveLink", 117,
       [](QXControlStruct *c, QXStatusList *s) {
         QXFieldValueStruct item = Integer(8, 4);
         QXFieldValueList parameters{1, &item};
         int32_t returned = 0;
         char *output = nullptr, *command = nullptr;
         // Built from the status, output and command that RunCase seeds, so every version must
         // hand back the same three.
         int32_t r = QXExecuteProcessForActiveLink(c, "Show", 2, 3, 9, 1700000000, nullptr,
                                                   &parameters, &returned, &output, &command, s);
         std::string text = std::to_string(returned) + "/" + (output != nullptr ? output : "(none)") +
                            "/" + (command != nullptr ? command : "(none)");
         QXHeapFree(output);
         QXHeapFree(command);
         return Outcome{r, text};
       }},
      {"GetEscalation", 48,
       [](QXControlStruct *c, QXStatusList *s) {
         QXEscalationTmStruct time{};
         char owner[256] = "", changed[256] = "";
         int32_t r = QXGetEscalation(c, "Late", &time, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, owner, changed, nullptr, nullptr,
                                     s);
         // "Late" was made by CreateRule(50), so the text opens "1,300,Ann,".
         return Outcome{r, std::to_string(time.escalationTmType) + "," +
                               std::to_string(time.u.interval) + "," + owner + "," + changed};
       }},
      {"SetEscalation", 49,
       [](QXControlStruct *c, QXStatusList *s) {
         // An interval of 600 replaces the seeded escalation's 300.
         QXEscalationTmStruct time{1, {600}};
         return Outcome{QXSetEscalation(c, "Late", "Later", &time, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, s),
                        ""};
       }},
      {"GetListEscalation", 52,
       [](QXControlStruct *c, QXStatusList *s) {
         QXNameList names{};
         int32_t r = QXGetListEscalation(c, "Form", 0, nullptr, &names, s);
         std::string text = NamesText(names);
         FreeQXNameList(&names, 0);
         return Outcome{r, text};
       }},
      {"GetMultipleEscalations", 84,
       [](QXControlStruct *c, QXStatusList *s) {
         QXBooleanList exists{};
         QXNameList names{};
         QXAccessNameList owners{}, changed{};
         int32_t r = QXGetMultipleEscalations(c, 0, nullptr, &exists, &names, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, &owners, &changed, nullptr, nullptr, s);
         // Procedure 84 is refused at 7 with 288.
         return Outcome{r, OwnedNamesText(&exists, &names, &owners, &changed)};
       }},
      {"ValidateFormCache", 94,
       [](QXControlStruct *c, QXStatusList *s) {
         QXTimestamp changed = 0;
         uint32_t links = 0, changedLinks = 0;
         QXNameList menus{}, guides{};
         // Sends three times: 1, 2 and 3. Protocol 7 sends only two, and the matrix allows for
         // this by zeroing the last word of the expected body.
         int32_t r = QXValidateFormCache(c, "Form", 1, 2, 3, &changed, &links, &changedLinks,
                                         &menus, nullptr, nullptr, &guides, s);
         // The menus part should show the "Menu" that RunCase names as changed.
         std::string text = std::to_string(changed) + "," + std::to_string(links) + "," +
                            NamesText(menus) + "|" + NamesText(guides);
         FreeQXNameList(&menus, 0);
         FreeQXNameList(&guides, 0);
         return Outcome{r, text};
       }},
  };
  return cases;
}

// What one case gives against a server of `version`.
struct CaseRun {
  Outcome outcome;
  // Only the procedures sent by the case itself, because RunCase clears the recorder after
  // reconnecting.
  std::vector<uint32_t> procedures;
  std::vector<RpcCall> calls;
  // The server's decodes of the case's requests by its older-layout codecs, each with its version
  // and the record as a protocol-12 server would hold it.
  std::vector<OlderCall> older;
  // The message numbers in the status list after the case, in order.
  std::vector<int32_t> numbers;
};

// Whether protocol `version` offers the procedure of a case (GetMultipleVUIs
// by form and ids has no protocol-9 form).
bool Offered(uint32_t procedure, uint32_t version) {
  // Rules are tried in order, so the protocol-7 cut comes first: at 7 every procedure above 81 is
  // absent except 90 to 94, 100 and 101. Example: at 7, 85 gives false, 91 gives true, and 88 is
  // already false here. Later rules: 136 needs 12, 135 needs 11, and 124 to 134 and 88 need 10.
  // Anything else is offered at every version.
  if (version == 7 && procedure > 81 && (procedure < 90 || procedure > 94) && procedure != 100 &&
      procedure != 101)
    return false;
  if (procedure == 136) return version >= 12;
  if (procedure == 135) return version >= 11;
  if (procedure >= 124 && procedure <= 134) return version >= 10;
  if (procedure == 88) return version >= 10;
  return true;
}

// Protocol 7: the procedures whose layouts are built, and those refused
// with 288 there.
bool Protocol7Built(uint32_t procedure) {
  static const std::set<uint32_t> built{1, 2, 3, 4, 5, 46,
                                        // entry, administration, user and group calls
                                        6, 32, 33, 34, 35, 37, 44, 45, 53, 54, 58, 59, 60,
                                        61, 67, 73, 80, 81, 90, 91, 92, 93, 94, 100,
                                        // filter, active-link and escalation calls
                                        21, 22, 23, 24, 25, 38, 39, 40, 41, 42, 48, 49, 50, 51, 52,
                                        // the definition calls of forms, fields, menus,
                                        // views and containers, and the emulated form
                                        // list with aliases (a view's locale and type do
                                        // not exist at 7: GetVUI and CreateVUI are pinned
                                        // on their own)
                                        7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                        43, 55, 56, 63, 65, 66, 74, 75, 76, 77, 78, 79, 101,
                                        // the support-file calls
                                        68, 69, 71, 72};
  // A procedure counts as built when it is listed, or when Offered already refuses it at 7, since
  // those cases still have to show the 288 refusal. Example: 85 is not listed but is refused at 7,
  // so it runs. 62 and 64 are listed nowhere yet offered, so the matrix skips them at 7 and the
  // view test covers them.
  return built.count(procedure) != 0 || !Offered(procedure, 7);
}

class VersionMatrixTest : public VersionFallbackTest {
 protected:
  // Every run starts from nothing: a new protocol-12 server and session, the same seed data, then
  // a new session on that server narrowed to `version` alone. Recorders are cleared and the status
  // list freed only after the reconnect, so the run captures the case's own traffic and messages.
  // The run at 12 and each older run of a case therefore start from identical state.
  CaseRun RunCase(const Case &c, uint32_t version) {
    // The data is made at protocol 12; the case runs in a new session on
    // the server of `version`.
    Open(12, 12);
    // The seeded entry, field 8 = 5, made before the rest of the seed; it is the entry FirstId
    // names.
    Made(5);
    {
      // Each store is filled under its own lock, since the running server reads these stores while
      // it serves requests.
      std::lock_guard<std::mutex> hold(server_->users.lock);
      // One group with id 3 and the names "Admins" and "Staff", which the group-list case reports.
      server_->users.groups = {{3, 0, {"Admins", "Staff"}, 1}};
      server_->users.stateNames = {"Up"};
      server_->users.states["App"] = "Down";
      server_->users.roles = {{4, "Clerk", 1}};
      server_->users.users = {{"Ann", 10, 20, 1, "ann@example.com"}};
    }
    {
      std::lock_guard<std::mutex> hold(server_->maintenance.lock);
      server_->maintenance.alertUsers = {"Ann", "Bob"};
      server_->maintenance.schemaTypes = {1, 4};
      server_->maintenance.fieldLimits = {{1, 9}};
      server_->maintenance.formCacheNumbers[0] = 7;
      server_->maintenance.changedMenus = {"Menu"};
    }
    {
      std::lock_guard<std::mutex> hold(server_->transfer.lock);
      server_->transfer.exportText = "# Definition\nForm text\n";
    }
    {
      std::lock_guard<std::mutex> hold(server_->rules.lock);
      server_->rules.sqlRows = {{"a", "b"}, {"c"}};
      server_->rules.processStatus = 3;
      server_->rules.processOutput = "done";
      server_->rules.returnedCommand = "run it";
    }
    {
      std::lock_guard<std::mutex> hold(server_->support.lock);
      server_->support.files[{1, "Form", 0, 1}] = {"content", 1700000000};
    }
    // A list menu "Menu" of "Ann".
    OneItemMenu red("Red", "r");
    // The seeded "Menu": refresh 2, owner "Ann", one item "Red".
    EXPECT_EQ(QXCreateCharMenu(&control_, "Menu", 2, &red.menu, nullptr, "Ann", nullptr, nullptr,
                               &status_),
              0);
    // A filter "Route", an active link "Show" and an escalation "Late", all
    // of "Ann" on "Form".
    EXPECT_EQ(CreateRoute("Route", "Ann", &control_, &status_), 0);
    EXPECT_LT(CreateRule(40, "Show", "Ann", &control_, &status_), 2);  // a warning: no groups
    // The escalation with its 300-second interval, which the escalation read case expects back.
    EXPECT_EQ(CreateRule(50, "Late", "Ann", &control_, &status_), 0);
    // A view and a container of "Demo".
    QXInternalId view = 0;
    EXPECT_EQ(QXCreateVUI(&control_, "Form", &view, "View", "en_US", 3, nullptr, nullptr,
                          nullptr, nullptr, &status_),
              0);
    EXPECT_EQ(view, kView);
    EXPECT_EQ(QXCreateContainer(&control_, "Box", nullptr, nullptr, nullptr, "Label", nullptr, 1,
                                nullptr, 0, nullptr, nullptr, nullptr, nullptr, &status_),
              0);
    // A regular form "Form" with an integer field.
    EXPECT_EQ(CreateRegularForm("Form"), 0);
    // The form's one field, "Count": an integer limit from 1 to 9, whose id must come out as
    // kField.
    QXFieldLimitStruct limit{};
    limit.dataType = static_cast<QXDataType>(2);
    limit.u.integerLimit = {1, 9};
    QXInternalId field = 0;
    EXPECT_LT(QXCreateField(&control_, "Form", &field, 0, "Count", nullptr, 2, 1, 1, 0, nullptr,
                            nullptr, &limit, nullptr, nullptr, nullptr, nullptr, &status_),
              2);
    EXPECT_EQ(field, kField);
    // The seed stays in the server's stores; only the session is renewed. The new session runs
    // against a server that accepts `version` alone, so every call of the case is stepped down to
    // it.
    QXTermination(&control_, &status_);
    server_->rpc.SetVersions(version, version);
    EXPECT_LT(QXInitialization(&control_, &status_), 2);
    // Clearing after the reconnect leaves out the new session's opening calls.
    server_->rpc.ClearCalls();
    server_->entries.older.Clear();
    server_->users.older.Clear();
    server_->definitions.older.Clear();
    server_->maintenance.older.Clear();
    server_->transfer.older.Clear();
    server_->rules.older.Clear();
    server_->support.older.Clear();
    FreeQXStatusList(&status_, 0);
    CaseRun run;
    // The case runs on the fixture's session, with its status list freshly emptied.
    run.outcome = c.call(&control_, &status_);
    run.procedures = server_->Procedures();
    run.calls = server_->rpc.Calls();
    run.older = server_->Older();
    for (uint32_t i = 0; i < status_.numItems; ++i)
      run.numbers.push_back(status_.statusList[i].messageNum);
    return run;
  }
};

// Protocol 7 views have neither a locale nor a type: a view read at 7 comes
// back with an empty locale and type 0, otherwise as at 12; a view made at
// 7 with a locale and a type is refused (310) with nothing sent, rather
// than made without them.
TEST_F(VersionMatrixTest, Protocol7ViewsCarryNoLocaleOrType) {
  for (const Case &c : Cases()) {
    // Only GetVUI (62) and CreateVUI (64), the two cases the matrix skips at 7.
    if (c.procedure != 62 && c.procedure != 64) continue;
    SCOPED_TRACE(c.name);
    CaseRun newest = RunCase(c, 12);
    CaseRun older = RunCase(c, 7);
    // A read at 7 succeeds with the same result and messages as at 12; only the locale and type
    // differ.
    if (c.procedure == 62) {
      EXPECT_EQ(older.outcome.result, newest.outcome.result);
      EXPECT_EQ(older.numbers, newest.numbers);
      EXPECT_EQ(newest.outcome.given, "View,en_US,3,Demo,Demo");
      EXPECT_EQ(older.outcome.given, "View,,0,Demo,Demo");
      continue;
    }
    EXPECT_EQ(newest.outcome.result, 0);
    EXPECT_EQ(older.outcome.result, QX_RETURN_ERROR);
    EXPECT_EQ(older.numbers, std::vector<int32_t>{310});
    // The refusal happens in the client: no create reaches the server.
    EXPECT_EQ(std::count(older.procedures.begin(), older.procedures.end(), 64u), 0);
  }
}

// For each case, a run at 12 gives the reference result, text, messages and request body after the
// control record. Every older run must match them, and the server's older-layout decode at that
// version must hold the body a protocol-12 server reads. Cases an older protocol lacks must
// instead be refused, with nothing sent under their procedure.
TEST_F(VersionMatrixTest, EveryCallAtOlderProtocolsGivesWhatProtocol12Gives) {
  for (const Case &c : Cases()) {
    SCOPED_TRACE(c.name);
    CaseRun newest = RunCase(c, 12);
    // Only the deletes of what does not exist fail at 12.
    static const std::set<std::string> failing{"DeleteSchema", "DeleteField",
                                               "DeleteMultipleFields"};
    // Comparing two booleans makes both an unlisted failure and a listed success fail, with the
    // given text and message numbers printed.
    EXPECT_EQ(newest.outcome.result == QX_RETURN_ERROR, failing.count(c.name) != 0)
        << newest.outcome.given << " " << ::testing::PrintToString(newest.numbers);
    // The last send of the case's own procedure at 12. A server-utility request has no control
    // record to cut, so its whole arguments are the reference.
    const RpcCall *sent = LastCall(newest.calls, c.procedure);
    ASSERT_NE(sent, nullptr);
    std::vector<uint8_t> newestBody =
        c.withControl ? BodyAfterNewestControl(sent->arguments) : sent->arguments;
    for (uint32_t version : {11u, 10u, 9u, 8u, 7u}) {
      // At 7 only built layouts run; the rest, such as GetVUI and CreateVUI, are covered by their
      // own test.
      if (version == 7 && !Protocol7Built(c.procedure)) continue;
      SCOPED_TRACE(version);
      CaseRun older = RunCase(c, version);
      // Protocol 7 closes one window only: closing all of them is refused.
      static const std::set<std::string> refusedAt7{"SetActiveLink"};
      // Checked before Offered because procedure 39 is offered at 7; it is this case's close-all
      // action that protocol 7 cannot carry.
      if (version == 7 && refusedAt7.count(c.name) != 0) {
        EXPECT_EQ(older.outcome.result, QX_RETURN_ERROR);
        EXPECT_EQ(older.numbers, std::vector<int32_t>{310});
        for (uint32_t procedure : older.procedures) EXPECT_NE(procedure, c.procedure);
        continue;
      }
      // Not offered: the client answers with 288 alone and sends nothing under the case's
      // procedure, though the session's own calls may go.
      if (!Offered(c.procedure, version)) {
        EXPECT_EQ(older.outcome.result, QX_RETURN_ERROR);
        EXPECT_EQ(older.numbers, std::vector<int32_t>{288});
        for (uint32_t procedure : older.procedures) EXPECT_NE(procedure, c.procedure);
        continue;
      }
      if (version == 7 && c.procedure == 101) {
        // Emulated by the form list: the same names, each with an empty
        // alias; procedure 101 is never called.
        EXPECT_EQ(older.outcome.result, newest.outcome.result);
        EXPECT_EQ(older.numbers, newest.numbers);
        // The names are everything before the first "|", and each comma closes one name. So
        // "Form," expects "Form,|,": one empty alias followed by its comma.
        std::string names = newest.outcome.given.substr(0, newest.outcome.given.find('|'));
        EXPECT_EQ(older.outcome.given,
                  names + "|" + std::string(std::count(names.begin(), names.end(), ','), ','));
        EXPECT_EQ(std::count(older.procedures.begin(), older.procedures.end(), 101u), 0);
        // Exactly one form list (11) is sent, and no call of 101.
        EXPECT_EQ(std::count(older.procedures.begin(), older.procedures.end(), 11u), 1);
        continue;
      }
      EXPECT_EQ(older.outcome.result, newest.outcome.result);
      EXPECT_EQ(older.outcome.given, newest.outcome.given);
      EXPECT_EQ(older.numbers, newest.numbers);
      // The last decode of this procedure, which must be at the version the server was narrowed
      // to.
      const OlderCall *seen = nullptr;
      for (const OlderCall &call : older.older)
        if (call.procedure == c.procedure) seen = &call;
      ASSERT_NE(seen, nullptr);
      EXPECT_EQ(seen->version, version);
      // The server read, member by member, what a protocol-12 server reads.
      if (!c.withControl) {
        // Whole records are compared, because the server-utility request has no control record.
        EXPECT_EQ(seen->newest, newestBody);
        continue;
      }
      // The control record read by the older codec must still hold the session's user and password
      // as given.
      EXPECT_EQ(seen->user, "Demo");
      EXPECT_EQ(seen->password, "secret");
      std::vector<uint8_t> wanted = newestBody;
      // Protocol 7's form-cache check sends two times: the third reads as none.
      if (version == 7 && c.procedure == 94 && wanted.size() >= 4)
        std::fill(wanted.end() - 4, wanted.end(), 0);
      // For ValidateFormCache at 7, the expected body ends in 0 where 12 sent 3: times 1, 2 and 3
      // compare as 1, 2 and 0. The size check keeps that fill inside the body.
      EXPECT_EQ(BodyAfterNewestControl(seen->newest), wanted);
    }
  }
}

// Protocol 7 has no form list with aliases: the call is served by the form
// list, with an empty alias per name, in a call nested inside the first on
// the same thread (the session's call lock is re-entrant). A deadlock fails
// the test instead of hanging it.
TEST_F(VersionFallbackTest, Protocol7ListsFormsWithEmptyAliasesThroughTheFormList) {
  // Two forms are made at 12, so the form list has something to return at 7.
  Open(12, 12);
  for (const char *form : {"Alpha", "Beta"}) {
    QXCompoundSchema regular{};
    regular.schemaType = 1;
    ASSERT_EQ(QXCreateSchema(&control_, form, &regular, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, &status_),
              0);
  }
  QXTermination(&control_, &status_);
  // The server is narrowed to 7 and the session renewed; clearing afterwards keeps only the list
  // calls below.
  server_->rpc.SetVersions(7, 7);
  ASSERT_LT(QXInitialization(&control_, &status_), 2);
  server_->rpc.ClearCalls();
  FreeQXStatusList(&status_, 0);

  // The calls run on another thread so that a hang can be noticed; the main thread only waits on
  // the future.
  auto run = std::async(std::launch::async, [this] {
    QXNameList plain{};
    // The plain list is the reference that both emulated lists must equal.
    EXPECT_EQ(QXGetListSchema(&control_, 0, 0, nullptr, nullptr, nullptr, &plain, &status_), 0);
    std::string listed = NamesText(plain);
    EXPECT_EQ(listed, "Alpha,Beta,");
    // Two rounds, showing that the emulation can run again after its first use.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      QXNameList names{}, aliases{};
      EXPECT_EQ(QXGetListSchemaWithAlias(&control_, 0, 0, nullptr, nullptr, nullptr, nullptr,
                                         &names, &aliases, &status_),
                0);
      EXPECT_EQ(NamesText(names), listed);
      EXPECT_EQ(aliases.count, names.count);
      for (uint32_t i = 0; i < aliases.count; ++i) EXPECT_STREQ(aliases.items[i], "");
      FreeQXNameList(&names, 0);
      FreeQXNameList(&aliases, 0);
    }
    FreeQXNameList(&plain, 0);
  });
  // After 60 seconds without a result the process ends at once with _Exit. Without it, the
  // std::async future's destructor would block waiting for the stuck thread.
  if (run.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the nested form-list call did not return";
    std::_Exit(1);
  }
  // get() passes on anything the lambda threw.
  run.get();
  std::vector<uint32_t> procedures = server_->Procedures();
  EXPECT_EQ(std::count(procedures.begin(), procedures.end(), 101u), 0);
  // Three form lists: the plain one, and one per round of the alias emulation.
  EXPECT_EQ(std::count(procedures.begin(), procedures.end(), 11u), 3);
}

// Protocol 7 bounds the names of definitions at 31 characters: a name of 31
// arrives whole, one of 32 is refused with 103 before anything is sent, and
// a container of two owners (protocol 7 carries one) with 310.
TEST_F(VersionFallbackTest, Protocol7DefinitionNamesFitTheirBoundOrAreRefused) {
  Open(7, 7);
  // Protocol 7 narrows a name into 31 bytes: 30 and the NUL.
  const std::string name30(30, 'c'), name31(31, 'c'), name32(32, 'c');
  // A name of 30 fits and is sent; the delete fails only because no such container exists.
  EXPECT_EQ(QXDeleteContainer(&control_, name30.c_str(), 0, &status_), QX_RETURN_ERROR);
  const OlderCall *seen = nullptr;
  std::vector<OlderCall> older = server_->Older();
  for (const OlderCall &call : older)
    if (call.procedure == 77) seen = &call;
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->version, 7u);
  // The name as XDR writes a string: a length word of 30, then its bytes. It is searched for
  // anywhere in the server's newest-form reading of the request.
  std::vector<uint8_t> whole = {0, 0, 0, 30};
  whole.insert(whole.end(), name30.begin(), name30.end());
  EXPECT_NE(std::search(seen->newest.begin(), seen->newest.end(), whole.begin(), whole.end()),
            seen->newest.end());

  // Two owners, where protocol 7 carries one.
  QXContainerOwnerObject owners[2] = {{2, "Form"}, {2, "Other"}};
  QXContainerOwnerObjList two{2, owners};
  // Each refusal holds a label for traces, the call to make, and the message number that must come
  // first.
  struct Refusal {
    const char *what;
    std::function<int32_t(QXStatusList *)> call;
    int32_t number;
  } refusals[] = {
      {"a container name of 32", [&](QXStatusList *s) {
         return QXDeleteContainer(&control_, name32.c_str(), 0, s); }, 103},
      {"a container name of 31", [&](QXStatusList *s) {
         return QXDeleteContainer(&control_, name31.c_str(), 0, s); }, 103},
      {"an entry's form name of 31", [&](QXStatusList *s) {
         QXFieldValueStruct item = Integer(8, 1);
         QXFieldValueList values{1, &item};
         QXEntryId id{};
         return QXCreateEntry(&control_, name31.c_str(), &values, id, s); }, 103},
      {"a new field's name of 31", [&](QXStatusList *s) {
         QXFieldLimitStruct limit{};
         limit.dataType = static_cast<QXDataType>(2);
         limit.u.integerLimit = {1, 9};
         QXInternalId field = 0;
         return QXCreateField(&control_, "Form", &field, 0, name31.c_str(), nullptr, 2, 1, 1, 0,
                              nullptr, nullptr, &limit, nullptr, nullptr, nullptr, nullptr, s); },
       103},
      {"a field's form name of 31", [&](QXStatusList *s) {
         char name[256] = "";
         return QXGetField(&control_, name31.c_str(), kField, name, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, s); }, 103},
      {"a form name of 32", [&](QXStatusList *s) {
         return QXDeleteSchema(&control_, name32.c_str(), 0, s); }, 103},
      {"a view name of 32", [&](QXStatusList *s) {
         return QXSetVUI(&control_, "Form", 1, name32.c_str(), nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, s); }, 103},
      {"two container owners", [&](QXStatusList *s) {
         return QXCreateContainer(&control_, "Crate", nullptr, nullptr, &two, "Label", nullptr,
                                  1, nullptr, 0, nullptr, nullptr, nullptr, nullptr, s); }, 310},
      {"two owners to list by", [&](QXStatusList *s) {
         QXContainerInfoList list{};
         int32_t r = QXGetListContainer(&control_, 0, nullptr, 0, &two, nullptr, &list, s);
         FreeQXContainerInfoList(&list, 0);
         return r; }, 310},
  };
  for (const Refusal &refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    // Cleared for each refusal, so the final check sees only what that refusal sent.
    server_->rpc.ClearCalls();
    // A fresh status list for each refusal, freed at the end of its round.
    QXStatusList status{};
    EXPECT_EQ(refusal.call(&status), QX_RETURN_ERROR);
    // The refusal comes first (a new field adds its warning 50 behind it).
    ASSERT_GE(status.numItems, 1u);
    EXPECT_EQ(status.statusList[0].messageType, static_cast<uint32_t>(QX_MSG_ERROR));
    EXPECT_EQ(status.statusList[0].messageNum, refusal.number);
    // Only a second entry, when present, is checked; it must be the warning 50 that the field
    // create adds.
    if (status.numItems > 1) {
      EXPECT_EQ(status.statusList[1].messageNum, 50);
    }
    EXPECT_TRUE(server_->Procedures().empty());
    FreeQXStatusList(&status, 0);
  }
}

// The server's cache id moves with every change of a definition, and every
// reply carries it, entry calls too: the caller's control record keeps the
// latest, at 12 and at an older protocol alike.
TEST_F(VersionFallbackTest, EveryReplyCarriesTheCacheIdADefinitionChangeMoves) {
  // The same check at 12 and at 10, each on a new server.
  for (uint32_t version : {12u, 10u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    Made(1);
    // After the entry create, the session's cache id already equals the server's.
    const int32_t before = control_.cacheId;
    EXPECT_EQ(before, server_->definitions.cacheId.load());
    // A new form moves the server's cache id, and the create's reply brings the new id back.
    ASSERT_EQ(CreateRegularForm("Other"), 0);
    const int32_t after = server_->definitions.cacheId.load();
    EXPECT_NE(after, before);
    EXPECT_EQ(control_.cacheId, after);
    // Zeroed so that the following read must write the id back from its reply.
    control_.cacheId = 0;
    QXEntryIdList id = FirstId();
    QXFieldValueList values{};
    ASSERT_EQ(QXGetEntry(&control_, "Form", &id, nullptr, &values, &status_), 0);
    FreeQXFieldValueList(&values, 0);
    EXPECT_EQ(control_.cacheId, after);
    // A read changes nothing.
    QXFieldValueList again{};
    ASSERT_EQ(QXGetEntry(&control_, "Form", &id, nullptr, &again, &status_), 0);
    FreeQXFieldValueList(&again, 0);
    // Two reads leave the server's id where the form create put it.
    EXPECT_EQ(server_->definitions.cacheId.load(), after);
  }
}

// At 10 with a 16-character locale, the generation-1 record keeps fifteen characters and a NUL,
// and the server decodes "abcdefghijklmno".
TEST_F(VersionFallbackTest, AGenerationOneControlRecordCarriesTheLocaleIn15BytesAndItsNul) {
  Open(10, 10, "abcdefghijklmnop");
  Made(5);
  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *create = LastCall(calls, 3);
  ASSERT_NE(create, nullptr);
  ASSERT_EQ(create->version, 10u);
  const std::vector<uint8_t> &bytes = create->arguments;
  // Offsets in the generation-1 record: two words at 0 to 7, the user at 8 to 39, the password at
  // 40 to 71 and the locale at 72 to 87. 88 bytes is the least these slices need.
  ASSERT_GE(bytes.size(), 88u);
  // cacheId, operationTime, then the user in 31 bytes and a pad byte.
  std::vector<uint8_t> user(bytes.begin() + 8, bytes.begin() + 40);
  std::vector<uint8_t> wantUser(32, 0);
  std::memcpy(wantUser.data(), "Demo", 4);
  EXPECT_EQ(user, wantUser);
  // The password (31 bytes and a pad) is scrambled: no clear text.
  std::string password(bytes.begin() + 40, bytes.begin() + 72);
  EXPECT_EQ(password.find("secret"), std::string::npos);
  // The locale: 16 bytes, the first 15 of the text and a NUL.
  std::vector<uint8_t> locale(bytes.begin() + 72, bytes.begin() + 88);
  std::vector<uint8_t> wantLocale = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                                     'i', 'j', 'k', 'l', 'm', 'n', 'o', 0};
  EXPECT_EQ(locale, wantLocale);
  std::vector<OlderCall> older = server_->Older();
  ASSERT_FALSE(older.empty());
  // The server's last older-layout decode, that of the entry create, holds the locale cut to
  // fifteen characters.
  EXPECT_EQ(older.back().locale, "abcdefghijklmno");
}

// Protocol 7 reads the password of an SQL or process command from a block
// behind its leading "+": bytes 1 to 30 hold the password scrambled under a
// key of the byte sum of the text from byte 31 on, or 30 blanks when the
// password is empty. The block is written into a copy: the caller's text
// stays. A "+" command too short for the block is refused before anything
// is sent.
TEST_F(VersionFallbackTest, AProtocol7CommandCarriesThePasswordBlockInACopy) {
  Open(7, 7);
  const std::string rest = "SELECT 1";  // byte sum 83+69+76+69+67+84+32+49 = 529
  // One "+", thirty placeholder bytes for the block, then the rest: 1 + 30 + 8 = 39 bytes, the
  // length word expected on the wire.
  const std::string given = "+" + std::string(30, 'x') + rest;
  struct Row {
    const char *name;
    uint32_t procedure;
    const char *password;
  } rows[] = {{"SQL, no password", 59, ""}, {"process, a password", 61, "secret"}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The block is built from the control record's password, so each row sets it first.
    std::strcpy(control_.password, row.password);
    // The call gets a copy, compared afterwards with `given` to show the caller's text is left as
    // it was.
    std::string command = given;
    server_->rpc.ClearCalls();
    if (row.procedure == 59) {
      QXValueListList values{};
      uint32_t matches = 0;
      EXPECT_EQ(QXGetListSQL(&control_, command.c_str(), 0, &values, &matches, &status_), 0);
      FreeQXValueListList(&values, 0);
    } else {
      int32_t returned = 0;
      char *output = nullptr;
      EXPECT_EQ(QXExecuteProcess(&control_, command.c_str(), &returned, &output, &status_), 0);
      QXHeapFree(output);
    }
    FreeQXStatusList(&status_, 0);
    EXPECT_EQ(command, given);
    // The block as worked out by hand: blanks, or "secret" scrambled under
    // the key of the text "529".
    char block[31] = {};
    if (row.password[0] == '\0') {
      std::memset(block, ' ', 30);
    } else {
      std::strcpy(block, row.password);
      // The key is built from the text "529", the decimal byte sum noted above.
      qx::crypto::ScrambleText(qx::crypto::ScrambleKeyFromText("529"), block);
    }
    // Length word 39, the "+", the 30-byte block, "SELECT 1", and one pad byte bringing 39 up to
    // 40.
    std::vector<uint8_t> wanted = {0, 0, 0, 39, '+'};
    wanted.insert(wanted.end(), block, block + 30);
    wanted.insert(wanted.end(), rest.begin(), rest.end());
    wanted.push_back(0);  // padding to four bytes
    std::vector<RpcCall> calls = server_->rpc.Calls();
    const RpcCall *sent = LastCall(calls, row.procedure);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->version, 7u);
    EXPECT_NE(std::search(sent->arguments.begin(), sent->arguments.end(), wanted.begin(),
                          wanted.end()),
              sent->arguments.end());
  }
  // 30 bytes: no room for the block behind the "+".
  std::string shortCommand = "+" + std::string(29, 'x');
  server_->rpc.ClearCalls();
  QXValueListList values{};
  uint32_t matches = 0;
  // A "+" with 29 bytes behind it: the call returns 2 with a single message 310, the caller's text
  // is unchanged, and no SQL request (59) goes out.
  EXPECT_EQ(QXGetListSQL(&control_, shortCommand.c_str(), 0, &values, &matches, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 310);
  EXPECT_EQ(shortCommand, "+" + std::string(29, 'x'));
  std::vector<RpcCall> calls = server_->rpc.Calls();
  EXPECT_EQ(LastCall(calls, 59), nullptr);
}

// The protocol-7 form-cache reply names changed menus in 31 bytes each,
// which hold 30 and a NUL: a name that fills all 31 without a NUL arrives
// terminated after 30. A reply cut inside its control record is a decode
// error, never an empty success.
TEST_F(VersionFallbackTest, Protocol7FormCacheRepliesAreTerminatedOrRefused) {
  Open(7, 7);
  {
    std::lock_guard<std::mutex> hold(server_->maintenance.lock);
    // A 40-character name, longer than the 31-byte field, and a short one.
    server_->maintenance.changedMenus = {std::string(40, 'm'), "Short"};
  }
  QXTimestamp changed = 0;
  uint32_t links = 0, changedLinks = 0;
  QXNameList menus{}, guides{};
  ASSERT_EQ(QXValidateFormCache(&control_, "Form", 1, 2, 3, &changed, &links, &changedLinks,
                                &menus, nullptr, nullptr, &guides, &status_),
            0);
  ASSERT_EQ(menus.count, 2u);
  // The long name comes back as its first 30 characters.
  EXPECT_EQ(std::string(menus.items[0]), std::string(30, 'm'));
  EXPECT_STREQ(menus.items[1], "Short");
  EXPECT_EQ(guides.count, 0u);
  FreeQXNameList(&menus, 0);
  FreeQXNameList(&guides, 0);

  // Both replies are the same short byte run, so the call made again after the first failure meets
  // the same cut reply.
  server_->rpc.Script(94, {Reply::Success({0, 0, 0, 1, 0, 0}), Reply::Success({0, 0, 0, 1, 0, 0})});
  EXPECT_EQ(QXValidateFormCache(&control_, "Form", 1, 2, 3, &changed, &links, &changedLinks,
                                &menus, nullptr, nullptr, &guides, &status_),
            2);
  EXPECT_NE(status_.numItems, 0u);
  // Message 91, with the menu list left empty and its items null: no partial result is handed
  // back.
  EXPECT_EQ(status_.statusList[0].messageNum, 91);
  EXPECT_EQ(menus.count, 0u);
  EXPECT_EQ(menus.items, nullptr);
}

TEST_F(VersionFallbackTest, AProtocol11SignOffNamesTheUserIn31Bytes) {
  // At 11, the sign-off sent at termination carries the user in a 31-byte field with a pad byte,
  // then the cache id; the bytes after the control record are compared exactly.
  Open(11, 11);
  QXBoolean admin, sub, customize;
  ASSERT_EQ(QXVerifyUser(&control_, &admin, &sub, &customize, &status_), 0);
  // The session's end signs the connection off with procedure 47.
  ASSERT_LT(QXTermination(&control_, &status_), 2);
  // Zeroed so that Close does not terminate the session a second time.
  control_.sessionId = 0;
  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *call = LastCall(calls, 47);
  ASSERT_NE(call, nullptr);
  ASSERT_EQ(call->version, 11u);
  // After the generation-2 control record: "Demo" in a 31-byte field and its
  // pad byte, then the cache id being signed off (one word).
  tw_control_v11 control{};
  std::vector<uint8_t> copy(call->arguments);
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(copy.data()), static_cast<u_int>(copy.size()),
                XDR_DECODE);
  // The generation-2 control record is decoded with the protocol-11 codec; its end position marks
  // where the sign-off's own arguments begin.
  ASSERT_TRUE(xdr_tw_control_v11(&stream, &control));
  size_t end = xdr_getpos(&stream);
  xdr_destroy(&stream);
  EXPECT_EQ(std::string(control.user, strnlen(control.user, 31)), "Demo");
  // The cache id is kept before the record is freed, to build the expected word.
  int32_t cacheId = control.cache_id;
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_control_v11), reinterpret_cast<char *>(&control));
  std::vector<uint8_t> rest(call->arguments.begin() + static_cast<std::ptrdiff_t>(end),
                            call->arguments.end());
  std::vector<uint8_t> want(32, 0);
  std::memcpy(want.data(), "Demo", 4);
  uint32_t word = static_cast<uint32_t>(cacheId);
  // The cache id as one big-endian word, most significant byte first, as XDR writes integers.
  for (int shift : {24, 16, 8, 0}) want.push_back(static_cast<uint8_t>(word >> shift));
  EXPECT_EQ(rest, want);
}

// At 11 a name holds 30 characters and its NUL. 31 is refused with 103, both as an argument and as
// the session's own user, and 30 goes.
TEST_F(VersionFallbackTest, NamesThatDoNotFitTheOlderFieldAreRefusedWith103AndNothingIsSent) {
  Open(11, 11);
  server_->rpc.ClearCalls();
  std::string thirtyOne(31, 'n');
  QXGroupInfoList groups{};
  EXPECT_EQ(QXGetListGroup(&control_, thirtyOne.c_str(), nullptr, &groups, &status_),
            QX_RETURN_ERROR);
  EXPECT_TRUE(HasEntry(status_, 103));
  FreeQXGroupInfoList(&groups, 0);
  // The session's own user name: one byte too many for 31 bytes and a NUL.
  std::strcpy(control_.user, thirtyOne.c_str());
  QXEntryIdList id = FirstId();
  QXFieldValueList values{};
  EXPECT_EQ(QXGetEntry(&control_, "Form", &id, nullptr, &values, &status_), QX_RETURN_ERROR);
  EXPECT_TRUE(HasEntry(status_, 103));
  // Neither the group list (33) nor the entry read (1) reached the server.
  for (const RpcCall &call : server_->rpc.Calls()) {
    EXPECT_NE(call.procedure, 33u);
    EXPECT_NE(call.procedure, 1u);
  }
  // Thirty bytes fit.
  std::strcpy(control_.user, "Demo");
  std::string thirty(30, 'n');
  EXPECT_EQ(QXGetListGroup(&control_, thirty.c_str(), nullptr, &groups, &status_), 0);
  FreeQXGroupInfoList(&groups, 0);
}

TEST_F(VersionFallbackTest, DefinitionOwnersOfMoreThan31CharactersAreRefusedAt11) {
  // At 11 an owner of 32 is refused before sending, for views and containers alike. An owner of 31
  // is sent but reads back as 30.
  Open(11, 11);
  QXInternalId view = 0;
  ASSERT_EQ(QXCreateVUI(&control_, "Form", &view, "View", "en_US", 3, nullptr, nullptr, nullptr,
                        nullptr, &status_),
            0);
  server_->rpc.ClearCalls();
  std::string thirtyTwo(32, 'o');
  EXPECT_EQ(QXSetVUI(&control_, "Form", view, nullptr, nullptr, nullptr, nullptr, nullptr,
                     thirtyTwo.c_str(), nullptr, &status_),
            QX_RETURN_ERROR);
  EXPECT_TRUE(HasEntry(status_, 103));
  EXPECT_EQ(QXCreateContainer(&control_, "Box", nullptr, nullptr, nullptr, "Label", nullptr, 1,
                              nullptr, 0, nullptr, thirtyTwo.c_str(), nullptr, nullptr, &status_),
            QX_RETURN_ERROR);
  EXPECT_TRUE(HasEntry(status_, 103));
  // Both refusals came before any request.
  EXPECT_TRUE(server_->rpc.Calls().empty());
  // Thirty-one fit the request; the reply's fixed field of 31 bytes holds
  // 30 and its NUL.
  std::string thirtyOne(31, 'o');
  ASSERT_EQ(QXSetVUI(&control_, "Form", view, nullptr, nullptr, nullptr, nullptr, nullptr,
                     thirtyOne.c_str(), nullptr, &status_),
            0);
  char owner[256] = "", changed[256] = "", locale[65] = "";
  ASSERT_EQ(QXGetVUI(&control_, "Form", view, nullptr, locale, nullptr, nullptr, nullptr, nullptr,
                     owner, changed, nullptr, &status_),
            0);
  // The request carried 31 characters, but the reply's field holds only 30 and its NUL.
  EXPECT_EQ(std::string(owner), std::string(30, 'o'));
  EXPECT_STREQ(changed, "Demo");
  EXPECT_STREQ(locale, "en_US");
}

// A rule owner goes at 11 and 10 in at most 31 characters and comes back
// from the 31-byte fixed field; a longer one is refused before any call.
TEST_F(VersionFallbackTest, RuleOwnersOfMoreThan31CharactersAreRefusedBelow12) {
  // At 11 and at 10, each rule create (filter 23, active link 40, escalation 50) with a
  // 32-character owner is refused with 103.
  for (uint32_t version : {11u, 10u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    server_->rpc.ClearCalls();
    std::string thirtyTwo(32, 'o'), thirtyOne(31, 'o');
    for (uint32_t create : {23u, 40u, 50u}) {
      EXPECT_EQ(CreateRule(create, "Long", thirtyTwo.c_str(), &control_, &status_),
                QX_RETURN_ERROR);
      EXPECT_TRUE(HasEntry(status_, 103)) << create;
      // (The session's own first calls may go; the rule does not.)
      for (uint32_t procedure : server_->Procedures()) EXPECT_NE(procedure, create);
    }
    // A 31-character owner goes. The filter read back gives 30, and the server decodes the read in
    // that version's layout.
    ASSERT_EQ(CreateRoute("Route", thirtyOne.c_str(), &control_, &status_), 0);
    char owner[256] = "", changed[256] = "";
    ASSERT_EQ(QXGetFilter(&control_, "Route", nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, owner, changed, nullptr, nullptr,
                          &status_),
              0);
    EXPECT_EQ(std::string(owner), std::string(30, 'o'));
    EXPECT_STREQ(changed, "Demo");
    bool read = false;
    for (const OlderCall &call : server_->Older())
      if (call.procedure == 21 && call.version == version) read = true;
    EXPECT_TRUE(read);
  }
}

// What protocol 11 does not carry reads as empty: the field option word,
// the third word of attachment limits, the audit definition.
TEST_F(VersionFallbackTest, MembersThatProtocol11LacksReadAsEmpty) {
  // The server accepts 11 and 12, so the form and field are created with their audit and
  // attachment members intact. SetVersions below makes the reads go at 11.
  Open(11, 12);
  QXAuditInfoStruct audit{};
  audit.enable = 1;
  audit.auditType = 1;
  std::strcpy(audit.formName, "Log");
  QXCompoundSchema regular{};
  regular.schemaType = 1;
  ASSERT_LT(QXCreateSchema(&control_, "Form", &regular, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, &audit, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &status_),
            2);
  QXFieldLimitStruct limit{};
  limit.dataType = static_cast<QXDataType>(11);
  limit.u.attachmentLimit = {1000, 1, 1};
  QXInternalId field = 0;
  ASSERT_LT(QXCreateField(&control_, "Form", &field, 0, "Files", nullptr, 11, 1, 1, 1, nullptr,
                          nullptr, &limit, nullptr, nullptr, nullptr, nullptr, &status_),
            2);
  // The server speaks 11 from now on.
  server_->rpc.SetVersions(11, 11);
  server_->rpc.ClearCalls();
  uint32_t bits = 9;
  QXFieldLimitStruct got{};
  // Preset to 9, so a member the reply leaves alone would show instead of passing for the expected
  // 0.
  got.u.attachmentLimit.fullTextOption = 9;
  ASSERT_EQ(QXGetField(&control_, "Form", field, nullptr, nullptr, nullptr, nullptr, nullptr, &bits,
                       nullptr, nullptr, &got, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &status_),
            0);
  EXPECT_EQ(bits, 0u);
  EXPECT_EQ(got.dataType, static_cast<QXDataType>(11));
  EXPECT_EQ(got.u.attachmentLimit.maximumSize, 1000u);
  EXPECT_EQ(got.u.attachmentLimit.attachmentType, 1u);
  EXPECT_EQ(got.u.attachmentLimit.fullTextOption, 0u);
  FreeQXFieldLimitStruct(&got, 0);
  QXAuditInfoStruct read{};
  // enable starts at 9 for the same reason.
  read.enable = 9;
  ASSERT_EQ(QXGetSchema(&control_, "Form", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, &read, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, &status_),
            0);
  EXPECT_EQ(read.enable, 0u);
  EXPECT_EQ(read.formName[0], '\0');
  FreeQXAuditInfoStruct(&read, 0);
  std::vector<RpcCall> calls = server_->rpc.Calls();
  // Both the field read (12) and the form read (7) went at 11.
  for (uint32_t procedure : {12u, 7u}) {
    ASSERT_NE(LastCall(calls, procedure), nullptr);
    EXPECT_EQ(LastCall(calls, procedure)->version, 11u);
  }
}

// Table names of views and vendor forms that protocol 11 cannot carry (more
// than 255 bytes) are refused with 103 before anything is sent.
TEST_F(VersionFallbackTest, TableNamesProtocol11CannotCarryAreRefused) {
  Open(11, 11);
  server_->rpc.ClearCalls();
  // A vendor form with a 300-byte table name and a view with 256 bytes, both beyond the 255 that
  // protocol 11 carries.
  QXCompoundSchema kinds[2]{};
  kinds[0].schemaType = 5;
  std::strcpy(kinds[0].u.vendor.vendorName, "Vendor");
  std::memset(kinds[0].u.vendor.tableName, 't', 300);
  kinds[1].schemaType = 3;
  std::memset(kinds[1].u.view.tableName, 't', 256);
  const int32_t numbers[] = {103, 103};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    FreeQXStatusList(&status_, 0);
    EXPECT_EQ(QXCreateSchema(&control_, "Form", &kinds[i], nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, &status_),
              QX_RETURN_ERROR);
    EXPECT_TRUE(HasEntry(status_, numbers[i])) << status_.statusList[0].messageNum;
  }
  // Neither refused create (9) was sent.
  for (const RpcCall &call : server_->rpc.Calls()) EXPECT_NE(call.procedure, 9u);
  // A table name of 255 bytes goes.
  kinds[1].u.view.tableName[255] = '\0';
  // With byte 255 set to NUL, the name is 255 't' characters, the most protocol 11 carries; the
  // view also needs its key field.
  std::strcpy(kinds[1].u.view.keyFieldName, "Key");
  EXPECT_LT(QXCreateSchema(&control_, "View", &kinds[1], nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &status_),
            2);
  QXCompoundSchema read{};
  ASSERT_EQ(QXGetSchema(&control_, "View", &read, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, &status_),
            0);
  EXPECT_EQ(read.schemaType, 3u);
  EXPECT_EQ(std::string(read.u.view.tableName), std::string(255, 't'));
  EXPECT_STREQ(read.u.view.keyFieldName, "Key");
  FreeQXCompoundSchema(&read, 0);
}

// Each word is written as qxtest::PutUint32 writes it, four bytes apiece, so Words({3, 1, 2, 5})
// is 16 bytes.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t word : words) qxtest::PutUint32(out, word);
  return out;
}

// A protocol-9 list request has no locale flag: first, max and the
// match-count word end it.
TEST_F(VersionFallbackTest, AProtocol9ListRequestEndsWithFirstMaxAndTheMatchCountWord) {
  Open(9, 9);
  Made(5);
  server_->rpc.ClearCalls();
  QXEntryListList list{};
  uint32_t matches = 0;
  // First 2, max 5 and the match-count flag 1, the three values the body must end with.
  ASSERT_EQ(QXGetListEntry(&control_, "Form", nullptr, nullptr, nullptr, 2, 5, 1, &list, &matches,
                           &status_),
            0);
  FreeQXEntryListList(&list, 0);
  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *sent = LastCall(calls, 5);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->version, 9u);
  std::vector<uint8_t> body = BodyAfterOldestControl(sent->arguments);
  // "Form" (length and 4 bytes), the empty qualifier (operation 0), no
  // fields, no sort, first 2, max 5, the match-count word 1.
  std::vector<uint8_t> want = Words({4});
  // The expected body is the length 4, the four bytes of "Form", then six words: 32 bytes in all.
  want.insert(want.end(), {'F', 'o', 'r', 'm'});
  for (uint32_t word : {0u, 0u, 0u, 2u, 5u, 1u}) qxtest::PutUint32(want, word);
  EXPECT_EQ(body, want);
}

// A protocol-8 signal request carries the codes alone, in order.
TEST_F(VersionFallbackTest, AProtocol8SignalRequestCarriesTheCodesInOrder) {
  Open(8, 8);
  server_->rpc.ClearCalls();
  char a[] = "a", b[] = "b", c[] = "c";
  // Three signals, each with a text; only the codes go at 8.
  QXSignalStruct items[] = {{1, a}, {2, b}, {5, c}};
  QXSignalList signals{3, items};
  QXSignal(&control_, &signals, &status_);  // the server has no handler: only the bytes count
  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *sent = LastCall(calls, 100);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->version, 8u);
  // A count word of 3, then codes 1, 2 and 5 in the order given.
  EXPECT_EQ(BodyAfterOldestControl(sent->arguments), Words({3, 1, 2, 5}));
  tw_signal_args_v8 args;
  // The whole request also decodes with the protocol-8 signal codec.
  ASSERT_TRUE(qxtest::Decode(reinterpret_cast<xdrproc_t>(xdr_tw_signal_args_v8), sent->arguments,
                             &args));
  ASSERT_EQ(args.codes.codes_len, 3u);
  EXPECT_EQ(args.codes.codes_val[2], 5);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_signal_args_v8), reinterpret_cast<char *>(&args));
}

// Entry values of data types 12 to 14 do not go below protocol 9: 283 and
// nothing sent at 8; the same request is sent at 9, and text and integer
// values go at 8.
TEST_F(VersionFallbackTest, DateValuesAreRefusedAt8WithNothingSent) {
  // Data type 13 lies inside the 12-to-14 range; the value itself plays no part.
  QXFieldValueStruct date = Integer(9, 0);
  date.value.dataType = static_cast<QXDataType>(13);
  date.value.value.dateValue = 2451545;
  for (uint32_t version : {8u, 9u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    QXEntryIdList id = FirstId();
    Made(5);
    server_->rpc.ClearCalls();
    QXFieldValueList values{1, &date};
    int32_t result = QXSetEntry(&control_, "Form", &id, &values, 0, 0, &status_);
    bool sent = LastCall(server_->rpc.Calls(), 2) != nullptr;
    // At 8 nothing is sent for the date value, while a text value and an integer value then go
    // through at 8.
    if (version == 8) {
      EXPECT_EQ(result, QX_RETURN_ERROR);
      EXPECT_TRUE(HasEntry(status_, 283));
      EXPECT_FALSE(sent);
      char text[] = "text";
      QXFieldValueStruct items[2] = {Integer(8, 6), Integer(9, 0)};
      items[1].value.dataType = static_cast<QXDataType>(QX_DATA_TYPE_CHAR);
      items[1].value.value.text = text;
      QXFieldValueList plain{2, items};
      EXPECT_EQ(QXSetEntry(&control_, "Form", &id, &plain, 0, 0, &status_), 0);
      std::vector<RpcCall> calls = server_->rpc.Calls();
      const RpcCall *call = LastCall(calls, 2);
      ASSERT_NE(call, nullptr);
      EXPECT_EQ(call->version, 8u);
    } else {
      EXPECT_TRUE(sent);
    }
  }
}

// The client-identity block "n:identity:host": whole at 10, the identity
// alone and zero bytes to the same length at 9.
TEST_F(VersionFallbackTest, BelowProtocol10TheIdentityBlockCarriesTheIdentityAlone) {
  std::string atTen;
  for (uint32_t version : {10u, 9u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    // The identity "ab:cd" has five characters, which is why the protocol-10 block opens
    // "5:ab:cd:".
    std::strcpy(control_.authentication, "ab:cd");
    server_->rpc.ClearCalls();
    QXBoolean admin = 0, subAdmin = 0, customize = 0;
    ASSERT_EQ(QXVerifyUser(&control_, &admin, &subAdmin, &customize, &status_), 0);
    std::vector<RpcCall> calls = server_->rpc.Calls();
    const RpcCall *sent = LastCall(calls, 32);
    ASSERT_NE(sent, nullptr);
    tw_control_v7 control;
    ASSERT_TRUE(qxtest::Decode(reinterpret_cast<xdrproc_t>(xdr_tw_control_v7), sent->arguments,
                               &control));
    const tw_byte_list &block = control.authentication;
    std::string bytes(reinterpret_cast<const char *>(block.bytes.bytes_val), block.bytes.bytes_len);
    if (version == 10) {
      atTen = bytes;
      // The length and identity come first, and the block ends in a NUL.
      EXPECT_EQ(bytes.compare(0, 8, "5:ab:cd:"), 0) << bytes;
      EXPECT_EQ(bytes.back(), '\0');
    } else {
      EXPECT_EQ(bytes.size(), atTen.size());
      // At 9 the block is "ab:cd" followed by zero bytes up to the length measured at 10, so the
      // loop must run 10 first.
      EXPECT_EQ(bytes, std::string("ab:cd") + std::string(atTen.size() - 5, '\0'));
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_control_v7), reinterpret_cast<char *>(&control));
  }
}

// At 9 the group-list password travels scrambled in 30 characters, and the
// groups come without their category word: group 7 is of category 1,
// every other group of category 0.
TEST_F(VersionFallbackTest, AProtocol9GroupListSendsTheScrambledPasswordAndNamesCategoriesById) {
  Open(9, 9);
  {
    std::lock_guard<std::mutex> hold(server_->users.lock);
    // Group 3 of class 0 and group 7 of class 1. The reply at 9 carries no class, so the ids
    // decide it.
    server_->users.groups = {{3, 0, {"Admins"}, 1}, {7, 1, {"Staff"}, 0}};
  }
  server_->rpc.ClearCalls();
  QXGroupInfoList groups{};
  ASSERT_EQ(QXGetListGroup(&control_, "Ann", "secret", &groups, &status_), 0);
  ASSERT_EQ(groups.count, 2u);
  EXPECT_EQ(groups.items[0].groupId, 3u);
  EXPECT_EQ(groups.items[0].groupClass, 0u);
  EXPECT_STREQ(groups.items[0].groupName.items[0], "Admins");
  EXPECT_EQ(groups.items[1].groupId, 7u);
  EXPECT_EQ(groups.items[1].groupClass, 1u);
  FreeQXGroupInfoList(&groups, 0);

  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *sent = LastCall(calls, 33);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->version, 9u);
  tw_get_list_group_args_v8 args;
  ASSERT_TRUE(qxtest::Decode(reinterpret_cast<xdrproc_t>(xdr_tw_get_list_group_args_v8),
                             sent->arguments, &args));
  EXPECT_EQ(std::string(args.user, strnlen(args.user, sizeof args.user)), "Ann");
  ASSERT_NE(args.password, nullptr);
  // Exactly 30 characters travel, scrambled; unscrambling with the key from the request's
  // operation time gives back "secret".
  ASSERT_EQ(std::strlen(args.password), 30u);
  char password[32] = {};
  std::memcpy(password, args.password, 30);
  qx::crypto::UnscrambleText(qx::crypto::OperationTimeScrambleKey(args.control.operation_time),
                             password);
  EXPECT_STREQ(password, "secret");
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_get_list_group_args_v8),
           reinterpret_cast<char *>(&args));
}

// User and group creation at 9: the members that protocol 10 appends are
// not sent; the rest arrives as at 12.
TEST_F(VersionFallbackTest, Protocol9UserAndGroupCreationEndBeforeTheProtocol10Members) {
  Open(9, 9);
  server_->rpc.ClearCalls();
  QXInternalId groupIds[] = {3, 9};
  QXInternalIdList groupList{2, groupIds};
  uint32_t words[4] = {11, 22, 33, 44};
  EXPECT_EQ(QXCreateUser("127.0.0.1", 0, "acc", "Joe", "five", "six", &groupList, 8, words,
                         "ten", "eleven", "twelve", &status_),
            0);
  EXPECT_EQ(QXCreateGroup("127.0.0.1", 0, "acc", "Staff", 7, 1, 2, "text", &status_), 0);
  std::vector<RpcCall> calls = server_->rpc.Calls();
  for (uint32_t procedure : {90u, 92u}) {
    const RpcCall *sent = LastCall(calls, procedure);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->version, 9u);
  }
  std::lock_guard<std::mutex> hold(server_->users.lock);
  std::vector<qxtest::UserStore::Call> created;
  for (const auto &call : server_->users.calls)
    if (call.procedure == 90 || call.procedure == 92) created.push_back(call);
  ASSERT_EQ(created.size(), 2u);
  // At 9 the last three texts arrive empty. Of the four words, 22, 33 and 44 arrive and the first
  // reads as 0; the group ids 3 and 9 follow.
  EXPECT_EQ(created[0].texts,
            (std::vector<std::string>{"acc", "Joe", "five", "six", "", "", ""}));
  EXPECT_EQ(created[0].numbers, (std::vector<uint32_t>{8, 0, 22, 33, 44, 3, 9}));
  // The group's text arrives empty, and its third number, 2, arrives as 0.
  EXPECT_EQ(created[1].texts, (std::vector<std::string>{"acc", "Staff", ""}));
  EXPECT_EQ(created[1].numbers, (std::vector<uint32_t>{7, 1, 0}));
}

// The calls that protocol 9 brought: sent at 9 in its layout, refused with
// 288 at 8 with nothing sent.
TEST_F(VersionFallbackTest, CurrencyRatioSetsGoAt9AndAreRefusedAt8) {
  QXTimestamp times[] = {1000, 2000};
  QXTimestampList dates{2, times};
  for (uint32_t version : {9u, 8u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    server_->rpc.ClearCalls();
    QXTextStringList sets{};
    int32_t result = QXGetMultipleCurrencyRatioSets(&control_, &dates, &sets, &status_);
    FreeQXTextStringList(&sets, 0);
    std::vector<RpcCall> calls = server_->rpc.Calls();
    const RpcCall *sent = LastCall(calls, 123);
    if (version == 8) {
      EXPECT_EQ(result, QX_RETURN_ERROR);
      EXPECT_TRUE(HasEntry(status_, 288));
      EXPECT_EQ(sent, nullptr);
      continue;
    }
    // The server has no handler: only the bytes count.
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->version, 9u);
    // A count word of 2, then the two times.
    EXPECT_EQ(BodyAfterOldestControl(sent->arguments), Words({2, 1000, 2000}));
  }
}

// Below protocol 10 an export carries no workflow lock: one that asks for a
// lock is refused with 8830 and nothing is sent, one without goes without
// the lock's 36 bytes. An import sends the low four option bits only.
TEST_F(VersionFallbackTest, Below10ExportsGoWithoutTheLockAndImportsWithFourOptionBits) {
  QXStructItemStruct item{1, "Form", {0, nullptr}};
  QXStructItemList items{1, &item};
  // `none` is all zero; `locked` asks for a lock of type 1 with key "key".
  QXWorkflowLockStruct none{}, locked{1, "key"};
  std::vector<uint8_t> bodyAt10;
  for (uint32_t version : {10u, 9u, 8u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    server_->rpc.ClearCalls();
    char *text = nullptr;
    int32_t result = QXExport(&control_, &items, nullptr, 0, &locked, &text, &status_);
    QXHeapFree(text);
    text = nullptr;
    bool sent = LastCall(server_->rpc.Calls(), 34) != nullptr;
    // Below 10 the locked export is refused with 8830 and not sent; at 10 it goes.
    EXPECT_EQ(result == QX_RETURN_ERROR, version < 10);
    EXPECT_EQ(HasEntry(status_, 8830), version < 10);
    EXPECT_EQ(sent, version == 10);
    FreeQXStatusList(&status_, 0);
    server_->rpc.ClearCalls();
    EXPECT_EQ(QXExport(&control_, &items, nullptr, 0, &none, &text, &status_), 0);
    QXHeapFree(text);
    std::vector<RpcCall> calls = server_->rpc.Calls();
    const RpcCall *exported = LastCall(calls, 34);
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported->version, version);
    std::vector<uint8_t> body = BodyAfterOldestControl(exported->arguments);
    // The loop runs 10 first, so bodyAt10 is set before 9 and 8 are compared with it.
    if (version == 10) {
      bodyAt10 = body;
    } else {
      // The lock: a type word and 31 bytes padded to 32.
      ASSERT_EQ(body.size() + 36, bodyAt10.size());
      // Together with the size check, this shows the older body equals the start of the
      // protocol-10 body, so the lock's bytes were at its end.
      EXPECT_TRUE(std::equal(body.begin(), body.end(), bodyAt10.begin()));
    }
    server_->rpc.ClearCalls();
    EXPECT_EQ(QXImport(&control_, &items, "Definition text", 0x37, &status_), 0);
    calls = server_->rpc.Calls();
    const RpcCall *imported = LastCall(calls, 35);
    ASSERT_NE(imported, nullptr);
    // The option word is the last four bytes of the request.
    std::vector<uint8_t> option(imported->arguments.end() - 4, imported->arguments.end());
    // Below 10 only the low four bits of 0x37 go: 0x37 & 0xF = 0x7.
    EXPECT_EQ(option, Words({version == 10 ? 0x37u : 0x7u}));
  }
}

// Filter actions below 10: set fields and call guides lose their sample
// names and the guide its field lists; at 8 the notify also loses its
// behaviour, permission and advanced block. A filter made at 9 or 8 reads
// back with what that protocol carries, and a second create reuses the
// request's scratch record without a trace of the first.
TEST_F(VersionFallbackTest, Below10FilterActionsTravelInTheirOlderForm) {
  QXName form = "Form";
  QXNameList forms{1, &form};
  QXWorkflowConnectStruct connect{};
  connect.type = 1;
  connect.u.formList = &forms;
  char from[] = "from@example.com";
  QXNotifyAdvancedStruct advanced{};
  advanced.from = from;
  QXFilterActionStruct actions[3] = {};
  actions[0].action = 1;
  // The notify has mechanism 1, behaviour 3, permission 2 and an advanced block. At 9 all of it
  // comes back; at 8 the behaviour, permission and block are lost.
  QXNotifyAction &notify = actions[0].u.notify;
  notify.user = const_cast<char *>("Ann");
  notify.notifyText = const_cast<char *>("text");
  notify.subjectText = const_cast<char *>("subject");
  notify.notifyMechanism = 1;
  notify.notifyBehavior = 3;
  notify.notifyPermission = 2;
  notify.notifyAdvanced = &advanced;
  // One assignment of 5 to field 8, shared by the set-fields action and the guide's field pairs.
  QXFieldAssignStruct assign{};
  assign.fieldId = 8;
  assign.assignment.assignType = 1;
  assign.assignment.u.value.dataType = QX_DATA_TYPE_INTEGER;
  assign.assignment.u.value.value.integerValue = 5;
  actions[1].action = 4;
  actions[1].u.setFields.fieldList = {1, &assign};
  std::strcpy(actions[1].u.setFields.sampleServer, "sample");
  std::strcpy(actions[1].u.setFields.sampleSchema, "Sample");
  actions[2].action = 9;
  QXCallGuideStruct &guide = actions[2].u.callGuide;
  std::strcpy(guide.serverName, "server");
  std::strcpy(guide.guideName, "Guide");
  guide.guideMode = 1;
  guide.guideTableId = 7;
  guide.inputValueFieldPairs = {1, &assign};
  std::strcpy(guide.sampleGuide, "Sample");
  for (uint32_t version : {9u, 8u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    // `one` holds only the guide action, for the second create.
    QXFilterActionList three{3, actions}, one{1, &actions[2]};
    ASSERT_EQ(QXCreateFilter(&control_, "Older", 10, &connect, 3, 1, nullptr, &three, nullptr,
                             "Help", "Ann", nullptr, nullptr, &status_),
              0);
    QXFilterActionList got{};
    ASSERT_EQ(QXGetFilter(&control_, "Older", nullptr, nullptr, nullptr, nullptr, nullptr, &got,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &status_),
              0);
    ASSERT_EQ(got.count, 3u);
    const QXNotifyAction &back = got.items[0].u.notify;
    EXPECT_STREQ(back.notifyText, "text");
    // Behaviour and permission survive at 9 and read 0 at 8.
    EXPECT_EQ(back.notifyBehavior, version == 9 ? 3u : 0u);
    EXPECT_EQ(back.notifyPermission, version == 9 ? 2u : 0u);
    EXPECT_EQ(back.notifyAdvanced != nullptr, version == 9);
    if (version == 9 && back.notifyAdvanced != nullptr) {
      EXPECT_STREQ(back.notifyAdvanced->from, from);
    }
    EXPECT_EQ(got.items[1].u.setFields.fieldList.count, 1u);
    EXPECT_STREQ(got.items[1].u.setFields.sampleServer, "");
    EXPECT_STREQ(got.items[1].u.setFields.sampleSchema, "");
    const QXCallGuideStruct &guideBack = got.items[2].u.callGuide;
    EXPECT_STREQ(guideBack.guideName, "Guide");
    EXPECT_EQ(guideBack.guideTableId, 7u);
    // Both protocols drop the guide's field pairs and sample, while its name and table id come
    // back.
    EXPECT_EQ(guideBack.inputValueFieldPairs.count, 0u);
    EXPECT_STREQ(guideBack.sampleGuide, "");
    FreeQXFilterActionList(&got, 0);
    // The caller's actions are untouched, and a second request of one
    // action carries that action alone.
    EXPECT_EQ(actions[1].u.setFields.fieldList.count, 1u);
    EXPECT_STREQ(guide.sampleGuide, "Sample");
    // Cleared so that the second create's request is the only one recorded.
    server_->rpc.ClearCalls();
    ASSERT_EQ(QXCreateFilter(&control_, "Single", 10, &connect, 3, 1, nullptr, &one, nullptr,
                             "Help", "Ann", nullptr, nullptr, &status_),
              0);
    ASSERT_EQ(QXGetFilter(&control_, "Single", nullptr, nullptr, nullptr, nullptr, nullptr, &got,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          &status_),
              0);
    // The single-action create reads back as one guide action (9), with nothing left over from the
    // three-action create.
    ASSERT_EQ(got.count, 1u);
    EXPECT_EQ(got.items[0].action, 9u);
    FreeQXFilterActionList(&got, 0);
  }
}

// An active link's change-field action below 10 has no option word: the
// request ends with the actions {kind 5, field, empty menu, no properties,
// focus, access}, no else-actions and the trailer.
TEST_F(VersionFallbackTest, AProtocol9ChangeFieldActionHasNoOptionWord) {
  Open(9, 9);
  QXName form = "Form";
  QXNameList forms{1, &form};
  QXWorkflowConnectStruct connect{};
  connect.type = 1;
  connect.u.formList = &forms;
  QXActiveLinkActionStruct action{};
  action.action = 5;
  // Option 4, field 8, an empty menu, no properties, focus 1 and access 2.
  action.u.characteristics = {4, 8, const_cast<char *>(""), {0, nullptr}, 1, 2};
  QXActiveLinkActionList actions{1, &action};
  server_->rpc.ClearCalls();
  EXPECT_LT(QXCreateActiveLink(&control_, "Change", 1, &connect, nullptr, 1, nullptr, nullptr, 1,
                               nullptr, &actions, nullptr, "Help", "Ann", nullptr, nullptr,
                               &status_),
            2);
  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *sent = LastCall(calls, 40);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->version, 9u);
  // The expected tail: one action, kind 5, field 8, a menu of length 0, no properties, focus 1,
  // access 2, no else-actions, then "Help" as length 4 and its bytes. Owner "Ann" follows as
  // length 3 and its bytes padded to four, then the two zero words. The option 4 appears nowhere
  // in it.
  std::vector<uint8_t> want = Words({1, 5, 8, 0, 0, 1, 2, 0, 4});
  want.insert(want.end(), {'H', 'e', 'l', 'p'});
  for (uint32_t word : {3u}) qxtest::PutUint32(want, word);
  want.insert(want.end(), {'A', 'n', 'n', 0});
  for (uint32_t word : {0u, 0u}) qxtest::PutUint32(want, word);  // no diary, no properties
  ASSERT_GE(sent->arguments.size(), want.size());
  std::vector<uint8_t> tail(sent->arguments.end() - static_cast<std::ptrdiff_t>(want.size()),
                            sent->arguments.end());
  EXPECT_EQ(tail, want);
  // The server read the option as 0 and the rest in place.
  QXActiveLinkActionList got{};
  ASSERT_EQ(QXGetActiveLink(&control_, "Change", nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &got, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &status_),
            0);
  ASSERT_EQ(got.count, 1u);
  // The option reads 0 while the members after it keep their places.
  EXPECT_EQ(got.items[0].u.characteristics.option, 0u);
  EXPECT_EQ(got.items[0].u.characteristics.fieldId, 8u);
  EXPECT_EQ(got.items[0].u.characteristics.focus, 1u);
  EXPECT_EQ(got.items[0].u.characteristics.accessOption, 2u);
  FreeQXActiveLinkActionList(&got, 0);
}

// A form at 9 travels without inheritance, archive and index names: the
// request reads whole in the protocol-9 layout, and the form read back
// keeps its index fields and unique flag with an empty index name.
TEST_F(VersionFallbackTest, AProtocol9FormCarriesItsIndexesWithoutNames) {
  Open(9, 9);
  server_->rpc.ClearCalls();
  QXCompoundSchema regular{};
  regular.schemaType = 1;
  // An index on two fields, unique, named "ByKey".
  QXIndexStruct index{};
  index.fieldCount = 2;
  index.fieldIds[0] = 1;
  index.fieldIds[1] = 8;
  index.unique = 1;
  std::strcpy(index.indexName, "ByKey");
  QXIndexList indexes{1, &index};
  ASSERT_EQ(QXCreateSchema(&control_, "Indexed", &regular, nullptr, nullptr, nullptr, nullptr,
                           nullptr, &indexes, nullptr, nullptr, nullptr, nullptr, "Ann", nullptr,
                           nullptr, &status_),
            0);
  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *sent = LastCall(calls, 9);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->version, 9u);
  std::vector<uint8_t> body = BodyAfterOldestControl(sent->arguments);
  tw_create_schema_body_v8 read;
  ASSERT_TRUE(qxtest::Decode(reinterpret_cast<xdrproc_t>(xdr_tw_create_schema_body_v8), body,
                             &read));
  // The request decodes whole in the older schema layout, with the index's fields and unique flag.
  ASSERT_EQ(read.definition.indexes.tw_index_list_v7_len, 1u);
  const tw_index_v7 &wire = read.definition.indexes.tw_index_list_v7_val[0];
  EXPECT_EQ(wire.field_count, 2u);
  EXPECT_EQ(wire.field_ids[1], 8u);
  EXPECT_EQ(wire.unique, 1u);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_create_schema_body_v8),
           reinterpret_cast<char *>(&read));

  QXCompoundSchema schema{};
  QXIndexList back{};
  QXSchemaInheritanceList inheritance{};
  ASSERT_EQ(QXGetSchema(&control_, "Indexed", &schema, &inheritance, nullptr, nullptr, nullptr,
                        nullptr, &back, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, &status_),
            0);
  EXPECT_EQ(inheritance.count, 0u);
  ASSERT_EQ(back.count, 1u);
  EXPECT_EQ(back.items[0].fieldCount, 2u);
  EXPECT_EQ(back.items[0].fieldIds[0], 1u);
  EXPECT_EQ(back.items[0].fieldIds[1], 8u);
  EXPECT_EQ(back.items[0].unique, 1);
  // The name does not travel at 9, so it reads back empty.
  EXPECT_STREQ(back.items[0].indexName, "");
  FreeQXIndexList(&back, 0);
  FreeQXSchemaInheritanceList(&inheritance, 0);
  FreeQXCompoundSchema(&schema, 0);
}

// A field at 9: a table limit travels without its sample form and server
// (the request reads whole in the protocol-9 layout).
TEST_F(VersionFallbackTest, AProtocol9TableFieldTravelsWithoutItsSample) {
  Open(9, 9);
  server_->rpc.ClearCalls();
  QXFieldLimitStruct limit{};
  // A table limit (data type 33): three columns, at most 50 rows, form "Other" on "srv", sample
  // "Sample".
  limit.dataType = static_cast<QXDataType>(33);
  limit.u.tableLimit.numberOfColumns = 3;
  limit.u.tableLimit.maximumRows = 50;
  std::strcpy(limit.u.tableLimit.schema, "Other");
  std::strcpy(limit.u.tableLimit.server, "srv");
  std::strcpy(limit.u.tableLimit.sampleSchema, "Sample");
  QXInternalId id = 0;
  int32_t made = QXCreateField(&control_, "Form", &id, 0, "Table", nullptr, 33, 1, 1, 0, nullptr,
                               nullptr, &limit, nullptr, nullptr, "Ann", nullptr, &status_);
  ASSERT_LE(made, QX_RETURN_WARNING);  // a field without permissions is a warning
  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *sent = LastCall(calls, 14);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->version, 9u);
  tw_create_field_body_v8 read;
  ASSERT_TRUE(qxtest::Decode(reinterpret_cast<xdrproc_t>(xdr_tw_create_field_body_v8),
                             BodyAfterOldestControl(sent->arguments), &read));
  ASSERT_EQ(read.limit.data_type, 33u);
  const tw_table_limits_v8 &table = read.limit.tw_field_limit_v8_u.table;
  EXPECT_EQ(table.columns, 3u);
  EXPECT_EQ(table.max_rows, 50u);
  // The form name travels while the sample does not, and the whole request decodes in the older
  // layout.
  EXPECT_EQ(std::string(table.form, strnlen(table.form, sizeof table.form)), "Other");
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_create_field_body_v8),
           reinterpret_cast<char *>(&read));
}

// The calls that protocol 10 brought are refused at 9 with nothing sent.
TEST_F(VersionFallbackTest, ABulkTransactionIsRefusedAt9WithNothingSent) {
  Open(9, 9);
  server_->rpc.ClearCalls();
  // The begin and the queued create succeed at 9; only the end is refused.
  BeginWithCreate(1);
  QXBulkEntryReturnList results{};
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, 1, &results, &status_), QX_RETURN_ERROR);
  EXPECT_TRUE(HasEntry(status_, 288));
  FreeQXBulkEntryReturnList(&results, 0);
  // No bulk request (134) reached the server.
  EXPECT_EQ(LastCall(server_->rpc.Calls(), 134), nullptr);
}

TEST_F(VersionFallbackTest, AProtocol10BulkRequestCarriesAControlRecordPerQueuedCall) {
  // Two entries are made first. A transaction then queues a create (field 8 = 3), a set of the
  // first entry to 9 and a delete of the second.
  Open(10, 10, "de_DE");
  std::string first = Made(1);
  std::string second = Made(2);
  QXEntryId firstId, secondId;
  std::strcpy(firstId, first.c_str());
  std::strcpy(secondId, second.c_str());
  QXEntryIdList firstList{1, &firstId}, secondList{1, &secondId};
  server_->rpc.ClearCalls();
  BeginWithCreate(3);
  QXFieldValueStruct nine = Integer(8, 9);
  QXFieldValueList change{1, &nine};
  ASSERT_EQ(QXSetEntry(&control_, "Form", &firstList, &change, 0, 0, &status_), 0);
  ASSERT_EQ(QXDeleteEntry(&control_, "Form", &secondList, 0, &status_), 0);
  QXBulkEntryReturnList results{};
  ASSERT_EQ(QXEndBulkEntryTransaction(&control_, 1, &results, &status_), 0);

  // The request as protocol 10 lays it out, read with the server's codec:
  // three calls, each opening with a generation-1 control record.
  std::vector<RpcCall> calls = server_->rpc.Calls();
  const RpcCall *bulk = LastCall(calls, 134);
  ASSERT_NE(bulk, nullptr);
  EXPECT_EQ(bulk->version, 10u);
  tw_end_bulk_args_v10 args;
  ASSERT_TRUE(qxtest::Decode(reinterpret_cast<xdrproc_t>(xdr_tw_end_bulk_args_v10),
                             bulk->arguments, &args));
  // Three calls, in queue order: create (type 1), set (2), delete (3).
  ASSERT_EQ(args.calls.calls_len, 3u);
  const tw_bulk_call_v10 *items = args.calls.calls_val;
  EXPECT_EQ(items[0].type, 1u);
  EXPECT_EQ(items[1].type, 2u);
  EXPECT_EQ(items[2].type, 3u);
  const tw_control_v7 *controls[] = {&items[0].tw_bulk_call_v10_u.create.control,
                                     &items[1].tw_bulk_call_v10_u.set.control,
                                     &items[2].tw_bulk_call_v10_u.remove.control};
  // Each queued call carries its own generation-1 control record with the session's user and
  // locale.
  for (const tw_control_v7 *control : controls) {
    EXPECT_EQ(std::string(control->user, strnlen(control->user, 31)), "Demo");
    EXPECT_EQ(std::string(control->locale, strnlen(control->locale, 16)), "de_DE");
  }
  EXPECT_STREQ(items[0].tw_bulk_call_v10_u.create.form, "Form");
  EXPECT_EQ(std::string(items[1].tw_bulk_call_v10_u.set.id.id_val[0], 15), first);
  EXPECT_EQ(std::string(items[2].tw_bulk_call_v10_u.remove.id.id_val[0], 15), second);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_end_bulk_args_v10), reinterpret_cast<char *>(&args));

  // The three results come back as the caller's items, in call order.
  ASSERT_EQ(results.count, 3u);
  EXPECT_EQ(results.items[0].callType, 1u);
  // The queued create comes back as the third entry made.
  EXPECT_STREQ(results.items[0].u.entryIdReturn.entryId, "000000000000003");
  EXPECT_EQ(results.items[1].callType, 2u);
  EXPECT_EQ(results.items[1].u.callStatus.numItems, 0u);
  EXPECT_EQ(results.items[2].callType, 3u);
  EXPECT_EQ(results.items[2].u.callStatus.numItems, 0u);
  FreeQXBulkEntryReturnList(&results, 0);
  std::lock_guard<std::mutex> hold(server_->entries.lock);
  // The server's store shows the set and the delete done.
  EXPECT_EQ(server_->entries.entries.count(qxtest::EntryStore::Key("Form", second)), 0u);
  EXPECT_EQ(server_->entries.entries[qxtest::EntryStore::Key("Form", first)][8], 9);
}

TEST_F(VersionFallbackTest, ARefusedProtocol11GoesOnAt10WhereTheLayoutAllowsIt) {
  Open(10, 11);
  std::string id = Made(5);
  // The server accepts 10 and 11, and the client uses 11.
  ASSERT_EQ(server_->rpc.Calls().back().version, 11u);
  // The server takes 11, then refuses it for the next call.
  server_->rpc.Script(1, {Reply::ProgramMismatch(10, 10)});
  // The mismatch is scripted for the read (1) alone; clearing afterwards keeps only the read's
  // traffic.
  server_->rpc.ClearCalls();
  QXEntryId entry;
  std::strcpy(entry, id.c_str());
  QXEntryIdList ids{1, &entry};
  QXFieldValueList values{};
  ASSERT_EQ(QXGetEntry(&control_, "Form", &ids, nullptr, &values, &status_), 0);
  EXPECT_EQ(ValuesText(values), "8=5;");
  FreeQXFieldValueList(&values, 0);
  std::vector<std::pair<uint32_t, uint32_t>> seen;
  for (const RpcCall &call : server_->rpc.Calls())
    if (call.procedure == 1) seen.push_back({call.procedure, call.version});
  // The read went at 11, was refused, and went again at 10, once each.
  EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 11}, {1, 10}}));
}

TEST_F(VersionFallbackTest, ABulkCallConvertedFor11AndThenRefusedGives288) {
  Open(10, 11);
  Made(5);
  server_->rpc.Script(134, {Reply::ProgramMismatch(10, 10)});
  server_->rpc.ClearCalls();
  BeginWithCreate(3);
  QXBulkEntryReturnList results{};
  EXPECT_EQ(QXEndBulkEntryTransaction(&control_, 1, &results, &status_), QX_RETURN_ERROR);
  EXPECT_TRUE(HasEntry(status_, 288));
  FreeQXBulkEntryReturnList(&results, 0);
  size_t sent = 0;
  for (const RpcCall &call : server_->rpc.Calls()) sent += call.procedure == 134 ? 1 : 0;
  // The bulk request was sent once and not repeated at 10.
  EXPECT_EQ(sent, 1u);
}

TEST_F(VersionFallbackTest, AGarbledOlderReplyFailsTheCall) {
  Open(10, 10);
  std::string id = Made(5);
  QXEntryId entry;
  std::strcpy(entry, id.c_str());
  QXEntryIdList ids{1, &entry};
  // A generation-1 control record cut short, and a value list whose count
  // runs past the end.
  std::vector<uint8_t> cut(40, 0);
  // `cut` is 40 zero bytes, too short for the reply's control record.
  std::vector<uint8_t> overlong(100, 0);
  // PutUint32 appends the count 1000 after the 100 zero bytes.
  qxtest::PutUint32(overlong, 1000);
  for (const std::vector<uint8_t> &bytes : {cut, overlong}) {
    // Twice: the driver makes the call once more after a failed one.
    server_->rpc.Script(1, {Reply::Success(bytes), Reply::Success(bytes)});
    QXFieldValueList values{};
    EXPECT_EQ(QXGetEntry(&control_, "Form", &ids, nullptr, &values, &status_), QX_RETURN_ERROR);
    // A failed reply leaves the value list empty.
    EXPECT_EQ(values.count, 0u);
    FreeQXFieldValueList(&values, 0);
  }
  // The next call reads the entry.
  QXFieldValueList values{};
  // The scripted replies are used up, so this read gets the server's own reply.
  ASSERT_EQ(QXGetEntry(&control_, "Form", &ids, nullptr, &values, &status_), 0);
  EXPECT_EQ(ValuesText(values), "8=5;");
  FreeQXFieldValueList(&values, 0);
}

// Below protocol 10 the entries with field values come back as structured
// chunks, joined entry by entry into what protocol 12 gives; a chunk whose
// entries do not hold its number of values is refused.
TEST_F(VersionFallbackTest, EntriesWithFieldsBelow10AreThoseOfProtocol12) {
  auto read = [&](std::string *text) {
    QXEntryListFieldStruct wanted[3] = {{1, 10, ""}, {8, 10, ""}, {20, 10, ""}};
    QXEntryListFieldList fields{3, wanted};
    QXEntryListFieldValueList entries{};
    uint32_t matches = 0;
    int32_t r = QXGetListEntryWithFields(&control_, "Form", nullptr, &fields, nullptr, 0, 0, 0,
                                         &entries, &matches, &status_);
    *text = WithFieldsText(entries) + "/" + std::to_string(matches);
    FreeQXEntryListFieldValueList(&entries, 0);
    return r;
  };
  // Five entries with field 8 = 1 to 5. Entry 3 also gets the text "drei" in field 20, written
  // into the store directly.
  auto seed = [&]() {
    for (int32_t value = 1; value <= 5; ++value) Made(value);
    std::lock_guard<std::mutex> hold(server_->entries.lock);
    server_->entries.entries[qxtest::EntryStore::Key("Form", "000000000000003")][20] = "drei";
  };
  Open(12, 12);
  seed();
  std::string newest;
  ASSERT_EQ(read(&newest), 0);
  EXPECT_NE(newest.find("000000000000003:1=000000000000003;8=3;20=drei;"), std::string::npos)
      << newest;
  for (uint32_t version : {9u, 8u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    seed();
    // Two entries per chunk, so five entries take three chunks: 2 + 2 + 1.
    server_->entries.listChunk = 2;
    std::string older;
    ASSERT_EQ(read(&older), 0) << HasEntry(status_, 9009);
    EXPECT_EQ(older, newest);
    // Three chunks, each asked for from where the previous one ended.
    size_t calls = 0;
    for (uint32_t procedure : server_->Procedures()) calls += procedure == 73 ? 1 : 0;
    EXPECT_EQ(calls, 3u);

    // From here on, a chunk's entries no longer hold the number of values the chunk states, so the
    // read fails with 9009 and gives no entries.
    server_->entries.perEntryOverride = 2;
    std::string refused;
    EXPECT_EQ(read(&refused), QX_RETURN_ERROR);
    EXPECT_TRUE(HasEntry(status_, 9009));
    // No entries and a match count of 0.
    EXPECT_EQ(refused, "/0");
  }
}

// Below protocol 10 a menu's query menus (child menus' too) travel without
// their sample form and server, in requests and replies; every menu call
// reaches the server in the older layout.
TEST_F(VersionFallbackTest, CharacterMenusBelow10TravelWithoutTheQuerySamples) {
  QXCharMenuStruct query{};
  query.menuType = QX_CHAR_MENU_QUERY;
  std::strcpy(query.u.queryMenu.schema, "Colors");
  std::strcpy(query.u.queryMenu.server, "@");
  query.u.queryMenu.labelField[0] = 8;
  query.u.queryMenu.valueField = 9;
  // A query menu on "Colors" with its sample form and server, the members that do not travel below
  // 10.
  std::strcpy(query.u.queryMenu.sampleSchema, "Sample");
  std::strcpy(query.u.queryMenu.sampleServer, "host");
  QXCharMenuItemStruct items[2]{};
  std::strcpy(items[0].label, "Red");
  items[0].itemType = QX_MENU_TYPE_VALUE;
  items[0].u.value = const_cast<char *>("1");
  std::strcpy(items[1].label, "More");
  items[1].itemType = QX_MENU_TYPE_MENU;
  items[1].u.subMenu = &query;
  QXCharMenuStruct nested{};
  nested.menuType = QX_CHAR_MENU_LIST;
  nested.u.listMenu = {2, items};
  QXCharMenuStruct colors{};
  colors.menuType = QX_CHAR_MENU_LIST;
  // "Colors" lists only the first item, "Red", so the query menu expands into one item.
  colors.u.listMenu = {1, items};
  // The child query menu of a read "Nested": its form, value field and sample.
  auto child = [](const QXCharMenuStruct &menu) {
    // Returns "?" unless the menu is a two-item list whose second item is a query menu, so a wrong
    // shape fails the comparison. Example: at 12 it gives "Colors,9,Sample,host"; below 10 the
    // sample parts are empty.
    if (menu.menuType != QX_CHAR_MENU_LIST || menu.u.listMenu.count != 2) return std::string("?");
    const QXCharMenuStruct *sub = menu.u.listMenu.items[1].u.subMenu;
    if (sub == nullptr || sub->menuType != QX_CHAR_MENU_QUERY) return std::string("?");
    return std::string(sub->u.queryMenu.schema) + "," + std::to_string(sub->u.queryMenu.valueField) +
           "," + sub->u.queryMenu.sampleSchema + "," + sub->u.queryMenu.sampleServer;
  };

  for (uint32_t version : {12u, 9u, 8u}) {
    SCOPED_TRACE(version);
    Open(version, version);
    // The server's data-dictionary expansion returns the menu stored as "Nested".
    server_->definitions.dictionaryMenu = "Nested";
    ASSERT_EQ(QXCreateCharMenu(&control_, "Nested", 1, &nested, nullptr, "Ann", nullptr, nullptr,
                               &status_), 0);
    ASSERT_EQ(QXCreateCharMenu(&control_, "Colors", 1, &colors, nullptr, "Ann", nullptr, nullptr,
                               &status_), 0);
    uint32_t refresh = 2;
    // Only the refresh changes, to 2, which the read must show.
    ASSERT_EQ(QXSetCharMenu(&control_, "Nested", nullptr, &refresh, nullptr, nullptr, nullptr,
                            nullptr, nullptr, &status_), 0);
    const std::string kept = version >= 10 ? "Colors,9,Sample,host" : "Colors,9,,";
    QXCharMenuStruct read{};
    uint32_t readRefresh = 0;
    ASSERT_EQ(QXGetCharMenu(&control_, "Nested", &readRefresh, &read, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &status_), 0);
    EXPECT_EQ(readRefresh, 2u);
    EXPECT_EQ(child(read), kept);
    FreeQXCharMenuStruct(&read, 0);

    // The query menu expands on the server into the items of "Colors" (55);
    // a server-side menu (108) and a data-dictionary menu (118) come back
    // as the stored menus.
    QXCharMenuStruct expanded{};
    ASSERT_EQ(QXExpandCharMenu(&control_, &query, &expanded, &status_), 0);
    EXPECT_EQ(expanded.u.listMenu.count, 1u);
    FreeQXCharMenuStruct(&expanded, 0);
    QXCharMenuStruct serverSide{};
    serverSide.menuType = QX_CHAR_MENU_SS;
    std::strcpy(serverSide.u.serverSideMenu.menuName, "Nested");
    ASSERT_EQ(QXExpandCharMenu(&control_, &serverSide, &expanded, &status_), 0);
    EXPECT_EQ(child(expanded), kept);
    FreeQXCharMenuStruct(&expanded, 0);
    QXCharMenuStruct dictionary{};
    dictionary.menuType = QX_CHAR_MENU_DATA_DICTIONARY;
    dictionary.u.dataDictionaryMenu.structType = 1;
    std::strcpy(dictionary.u.dataDictionaryMenu.server, "@");
    ASSERT_EQ(QXExpandCharMenu(&control_, &dictionary, &expanded, &status_), 0);
    EXPECT_EQ(child(expanded), kept);
    FreeQXCharMenuStruct(&expanded, 0);

    QXCharMenuStructList menus{};
    ASSERT_EQ(QXGetMultipleCharMenus(&control_, 0, nullptr, nullptr, nullptr, nullptr, &menus,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &status_), 0);
    ASSERT_EQ(menus.count, 2u);
    // child() accepts only the two-item list, so this also checks that "Nested" is the second menu
    // listed.
    EXPECT_EQ(child(menus.items[1]), kept);
    FreeQXCharMenuStructList(&menus, 0);
    ASSERT_EQ(QXDeleteCharMenu(&control_, "Nested", 0, &status_), 0);

    std::set<uint32_t> older;
    for (const OlderCall &call : server_->Older())
      if (call.version == version) older.insert(call.procedure);
    // `older` is a set, so each procedure must appear at least once at this version; the create
    // (18) runs twice but counts once.
    if (version < 12) {
      for (uint32_t procedure : {16u, 17u, 18u, 19u, 55u, 87u, 108u, 118u})
        EXPECT_EQ(older.count(procedure), 1u) << procedure;
    }
  }
}

TEST_F(VersionFallbackTest, RepeatedCallsAtProtocol10) {
  Open(10, 10);
  std::string id = Made(5);
  QXEntryId entry;
  std::strcpy(entry, id.c_str());
  QXEntryIdList ids{1, &entry};
  // 1000 reads on one session, each checked for its single value.
  for (int i = 0; i < 1000; ++i) {
    QXFieldValueList values{};
    ASSERT_EQ(QXGetEntry(&control_, "Form", &ids, nullptr, &values, &status_), 0);
    ASSERT_EQ(values.count, 1u);
    FreeQXFieldValueList(&values, 0);
  }
  size_t older = 0;
  for (const OlderCall &call : server_->Older()) older += call.procedure == 1 ? 1 : 0;
  // Every read was decoded by the older-layout codec. The entry create uses another procedure, so
  // the count is exactly 1000.
  EXPECT_EQ(older, 1000u);
}

}  // namespace
