// The tables of the version fallback, row by row: the stub table's status
// placement, the step rows and the procedure ranges.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/api/session.h"
#include "qxtest/entry_store.h"
#include "qx/qxfree.h"
#include "session/session_state.h"
#include "session_workdir.h"

#include "compat/action_converters.h"
#include "compat/password_values.h"
#include "compat/version_steps.h"
#include "ops/users_internal.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "records/record_heap.h"
#include "rpc/wire_entry_records.h"
#include "rpc/wire_container_records.h"
#include "rpc/wire_context.h"
#include "rpc/wire_maintenance_records.h"
#include "rpc/wire_field_records.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_maintenance_records.h"
#include "rpc/wire_menu_records.h"
#include "rpc/wire_procedures.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_rule_records.h"
#include "rpc/wire_user_records.h"
#include "rpc/wire_transfer_records.h"
#include "rpc/wire_vui_records.h"
#include "tw_older_actions.h"

#include "filling_stream.h"
#include "tw_admin.h"
#include "tw_bulk.h"
#include "tw_key_exchange.h"
#include "tw_localized.h"
#include "tw_maintenance.h"
#include "tw_rules.h"
#include "tw_support.h"
#include "tw_transfer.h"
#include "tw_users.h"

namespace {

using qx::compat::FailedCallStub;
using qx::compat::LocateReplyStatus;
using qx::compat::ProcedureInVersion;

// Where a reply keeps its status list: the reply itself for 90 to 93,
// right after the control record for 134, nowhere for 98, and its last
// member for every other reply.
TEST(VersionStepsTest, TheLocatorFindsEveryStubsStatusList) {
  // StubTable returns the whole stub array and writes its length into count, so this loop covers
  // every row of every version, and a new row is checked here without any change to the test.
  size_t count = 0;
  const StubInfo *stubs = StubTable(&count);
  ASSERT_GT(count, 0u);
  for (size_t i = 0; i < count; ++i) {
    const StubInfo &stub = stubs[i];
    // The trace names the operation and the version, so a failing row among the many this loop
    // visits can be told apart in the output.
    SCOPED_TRACE(std::string(stub.operation) + " v" + std::to_string(stub.version));
    // Each row is the one stub of its procedure and version.
    EXPECT_EQ(FindStub(stub.procedure, stub.version), &stub);
    // A reply buffer of exactly the stub's reply size, zero-filled by the vector. The locator is
    // judged only by where its returned pointer falls inside this buffer, so the bytes themselves
    // never matter.
    std::vector<char> reply(stub.replySize);
    QXStatusList *found = LocateReplyStatus(&stub, reply.data());
    char *base = reply.data();
    // The special procedures are tested before the general last-member rule, since that rule would
    // give the wrong expectation for each of them.
    if (stub.procedure == 98) {
      EXPECT_EQ(found, nullptr);
    } else if (stub.procedure >= 90 && stub.procedure <= 93) {
      EXPECT_EQ(reinterpret_cast<char *>(found), base);
    } else if (stub.procedure == 134) {
      // The first check places status right after the control record. The second ties that offset
      // to sizeof(WireControlRecord), so any member inserted ahead of status in
      // EndBulkEntryTransactionResult fails here.
      EXPECT_EQ(reinterpret_cast<char *>(found),
                base + offsetof(EndBulkEntryTransactionResult, status));
      EXPECT_EQ(offsetof(EndBulkEntryTransactionResult, status), sizeof(WireControlRecord));
    } else {
      ASSERT_NE(found, nullptr);
      // The list must end exactly at the end of the reply. For a 40-byte reply whose status list
      // took 16 bytes, found would have to be base + 24.
      EXPECT_EQ(reinterpret_cast<char *>(found) + sizeof(QXStatusList), base + stub.replySize);
    }
  }
  // The failed-call stub is asked with a null reply buffer and must still answer nullptr, so a
  // refused request's stub can go through the locator with no reply to search.
  EXPECT_EQ(LocateReplyStatus(FailedCallStub(), nullptr), nullptr);
}

TEST(VersionStepsTest, ProcedureRangesFollowTheVersionsThatOfferThem) {
  // Each row is one edge of a procedure's range of versions. {26, 9, true} with {26, 10, false}
  // marks the last version offering 26, while {82, 7, false} with {82, 8, true} marks the first
  // version offering 82.
  struct Row {
    uint32_t procedure, version;
    bool offered;
  } rows[] = {
      {1, 7, true},     {26, 9, true},    {26, 10, false},  {82, 7, false},  {82, 8, true},
      {88, 7, false},   {95, 7, false},   {102, 7, false},  {108, 7, false}, {118, 7, false},
      {94, 7, true},    {100, 7, true},
      {89, 12, false},  {99, 7, false},   {99, 8, true},    {105, 12, false}, {114, 7, false},
      {119, 8, false},  {119, 9, true},   {124, 9, false},  {124, 10, true}, {130, 12, false},
      {134, 10, true},  {135, 10, false}, {135, 11, true},  {136, 11, false}, {136, 12, true},
  };
  // The failure message carries the procedure and the version, since all rows share this one
  // EXPECT and could not otherwise be told apart.
  for (const Row &row : rows)
    EXPECT_EQ(ProcedureInVersion(row.procedure, row.version), row.offered)
        << row.procedure << " at " << row.version;
}

// Procedures offered at 9 and 8 that the step 10 -> 9 refuses with 288, so
// that they have no stub there: a version-9 request for several views names
// forms, not a form and view ids, and cannot carry the caller's request.
// (Entry points, 125, are not offered below 10 at all.) The refusals are
// rows of RefusalsNameTheirNumberAndLeaveTheFailedCallStub.
bool RefusedBelow10(uint32_t procedure) {
  // The set is static and is built on the first call only. A procedure missing from it that is
  // offered below 10 is expected to have a stub there.
  static const std::set<uint32_t> refused{88};
  return refused.count(procedure) != 0;
}

// Every protocol-12 stub has a stub in each older version that offers its
// procedure, down to 8 (or is refused with 288).
TEST(VersionStepsTest, EveryOlderStubIsReachedAndNoNewestStubIsStranded) {
  // Only protocol-12 rows start a walk; older rows are reached as targets of FindStub, not as
  // starting points.
  size_t count = 0;
  const StubInfo *stubs = StubTable(&count);
  for (size_t i = 0; i < count; ++i) {
    const StubInfo &stub = stubs[i];
    if (stub.version != 12) continue;
    SCOPED_TRACE(stub.operation);
    for (uint32_t version : {11u, 10u, 9u, 8u}) {
      // A version that does not offer the procedure is skipped first, so a procedure first offered
      // at 10 is never looked up at 9 or 8.
      if (!ProcedureInVersion(stub.procedure, version)) continue;
      // The refusal skip applies only below 10, so a refused procedure still needs its stubs at 11
      // and 10.
      if (version < 10 && RefusedBelow10(stub.procedure)) continue;
      // Streaming the version into the failure tells a gap at 9 apart from a gap at 8 for the same
      // procedure.
      EXPECT_NE(FindStub(stub.procedure, version), nullptr) << version;
    }
  }
}

// The engine on records built by hand, in a session of its own (nothing is
// sent: the steps run before any call).
class StepEngineTest : public ::testing::Test {
 protected:
  // Each test works in a directory of its own. QXREGISTRYDIR is pointed at it before
  // QXInitialization, so the session starts with that directory already in its environment.
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("qxsteps"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    // control_ was value-initialized, so each strcpy leaves a NUL-terminated string with zeros
    // after it.
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.password, "secret");
    std::strcpy(control_.server, "127.0.0.1");
    std::strcpy(control_.charset, "UTF-8");
    // Results 0 and 1 both let the test go on; only 2 and above stop it.
    ASSERT_LT(QXInitialization(&control_, &status_), 2);
    // The session record is looked up by the id that initialization wrote into control_. The tests
    // read its stored error, scratch record, reply buffers and password buffer directly through
    // session_.
    session_ = qxapi::FindSession(control_.sessionId).get();
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    // QXTermination writes into status_, so the list is freed only after it. The directory is left
    // last, once the session has ended.
    QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    ASSERT_TRUE(workDir_.Leave());
  }
  // Steps `args` of the stub of `procedure` at `from` down to `to`.
  int32_t Step(uint32_t procedure, uint32_t from, uint32_t to, void *args,
               const StubInfo **stub) {
    *stub = FindStub(procedure, from);
    EXPECT_NE(*stub, nullptr);
    // StepRequestDown rewrites *stub. The tests expect the stub of version `to` after a successful
    // step and FailedCallStub() after a refusal, which is why the caller passes a pointer it can
    // inspect afterwards.
    return qx::compat::StepRequestDown(session_, &control_, stub, args, to);
  }

  // The work directory outlives the session: SetUp enters it before initialization, and TearDown
  // leaves it after termination.
  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_{};
  QXStatusList status_{};
  // Set in SetUp; every test of this fixture reaches the session's fields through it.
  QXSessionState *session_ = nullptr;
};

TEST_F(StepEngineTest, ARequestSteppedTo10CarriesTheOlderControlFields) {
  // The locale in 16 bytes: at most 15 and a NUL, cut at a whole character.
  struct Row {
    const char *locale;
    const char *kept;
  } rows[] = {
      {"fr_FR.UTF-8@euro", "fr_FR.UTF-8@eur"},
      {"abcdefghijklmn\xc3\xa9", "abcdefghijklmn"},  // the 15th byte starts a character
      {"de_DE", "de_DE"},
      {nullptr, ""},
  };
  // Worked rows: "fr_FR.UTF-8@euro" has 16 bytes, one more than the field holds with its NUL, so
  // the final 'o' goes. In the second row bytes 15 and 16 are one two-byte character, so both go
  // and 14 remain. The null locale leaves the field all zeros.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.kept);
    // args is rebuilt for each row, so nothing one row's step wrote into the older control fields
    // is seen by the next row.
    GetEntryArgs args{};
    char user[] = "Demo";
    // The string keeps the locale's bytes alive while args points into them. The null row stays
    // null in args rather than becoming an empty string.
    std::string locale = row.locale != nullptr ? row.locale : "";
    args.control.user = user;
    args.control.locale = row.locale != nullptr ? &locale[0] : nullptr;
    const StubInfo *stub = nullptr;
    // A step from 12 straight to 10 must succeed and leave the version-10 stub of procedure 1 in
    // stub.
    ASSERT_EQ(Step(1, 12, 10, &args, &stub), 0);
    EXPECT_EQ(stub, FindStub(1, 10));
    // The user name is copied into the fixed older field, while args.control.user must still point
    // at the caller's buffer, as checked below.
    EXPECT_STREQ(args.control.userName31, "Demo");
    // All 16 bytes of the field are compared, not just the text up to its NUL, so anything after
    // the kept text must be zero. For the same reason, want is padded with NULs to the same 16
    // bytes.
    std::string field(args.control.locale16, sizeof args.control.locale16);
    std::string want(row.kept);
    want.resize(sizeof args.control.locale16, '\0');
    EXPECT_EQ(field, want);
    // The generation-3 members stay as they were, for a retry.
    EXPECT_EQ(args.control.user, user);
  }
}

// Each refusal also leaves the session's stored error set. The closing step at the end shows that
// a later request still steps down normally.
TEST_F(StepEngineTest, RefusalsNameTheirNumberAndLeaveTheFailedCallStub) {
  // 31 'n' characters and a NUL. The row for procedure 1 expects the step to 11 to refuse this
  // user name with 103, and the role row does the same with it.
  char longName[32];
  std::memset(longName, 'n', 31);
  longName[31] = '\0';
  char user[] = "Demo";
  struct Row {
    const char *name;
    uint32_t procedure, from, to;
    std::function<void *()> args;
    int32_t number;
  };
  // These records are static and some are shared by several rows: field, set, typed, currency,
  // owner and others. Each lambda resets what it uses to {} before filling it, so a value set for
  // one row never reaches the next.
  static GetEntryArgs entry;
  static GetListRoleArgs role;
  static EndBulkEntryTransactionArgs bulk;
  static BulkEntryCallArgs call;
  static ListEntryArgs list;
  static SchemaDefinitionArgs schema;
  static FormIdListArgs ids;
  static GetMultipleEntryPointsArgs points;
  static SetEntryArgs set;
  static QXFieldValueStruct date;
  static FieldDefinitionArgs field;
  // A string, so a 32-byte owner can be made with assign and handed over as a char pointer into
  // it.
  static std::string owner;
  static CharMenuDefinitionArgs menu;
  static ExtFieldCandidatesArgs candidates;
  static XMLEntryArgs xml;
  static TimestampListArgs times;
  static GetListGroupArgs group;
  static std::string groupPassword;
  static CreateEntryArgs create;
  static QXFieldValueStruct typed;
  static QXQualifierStruct inner;
  static QXRelOpStruct relation;
  static QXCurrencyPart currency;
  static QXQueryOperand query;
  static EntryStatisticsArgs statistics;
  static MergeEntryArgs merge;
  static MultipleEntriesArgs several;
  static ExportArgs exported;
  static ImportArgs imported;
  static WireStructItem item;
  static QXCountedText element;
  static ExecuteProcessArgs process;
  static std::string command;
  static NameArgs named;
  static ValidateFormCacheArgs cache;
  // 32 'f' characters and a NUL. The protocol-7 form and name rows expect 103 for this, while
  // Protocol7TakesWholeNamesAndWalksDeepQualifiersWithoutRecursion shows that 30 bytes pass.
  char form32[33];
  std::memset(form32, 'f', 32);
  form32[32] = '\0';
  // A search whose qualifier is NOT `inner`.
  auto search = [&](QXQualifierStruct made) {
    // The given qualifier is copied into the static inner, and the list's qualifier is a NOT
    // (operation 3) pointing at it. Every refusal found through search therefore has to be found
    // one level down.
    list = {};
    list.control.user = user;
    list.form = const_cast<char *>("F");
    inner = made;
    list.qualifier.operation = 3;
    list.qualifier.u.notQualifier = &inner;
    return static_cast<void *>(&list);
  };
  // A search comparing field 1 with `operand`.
  auto comparing = [&](QXFieldValueOrArithStruct operand) {
    // relation is static because the local q handed to search points at it, and that pointer is
    // kept in inner after this lambda has returned.
    relation = {};
    relation.operation = 1;
    relation.operandLeft.tag = 1;
    relation.operandLeft.u.fieldId = 1;
    relation.operandRight = operand;
    QXQualifierStruct q{};
    // Operation 4 makes q a relational comparison, and search then puts it under the NOT, so
    // operands are checked two levels below the list's qualifier.
    q.operation = 4;
    q.u.relationalOperation = &relation;
    return search(q);
  };
  // Rows run in order on one session. Each row's lambda builds its record and returns a pointer to
  // it, and the step must give the row's number.
  const Row rows[] = {
      {"no procedure 135 at 10", 135, 12, 10, [&] { list = {}; return static_cast<void *>(&list); }, 288},
      {"several views by form at 9", 88, 12, 9,
       [&] { ids = {}; ids.control.user = user; return static_cast<void *>(&ids); }, 288},
      {"several views by form at 8", 88, 12, 8,
       [&] { ids = {}; ids.control.user = user; return static_cast<void *>(&ids); }, 288},
      {"several entry points at 9", 125, 12, 9,
       [&] { points = {}; points.control.user = user; return static_cast<void *>(&points); }, 288},
      {"a date value at 8", 2, 12, 8,
       [&] { set = {}; set.control.user = user; date = {}; date.fieldId = 9;
             // Data type 13, the type of the date rows, fails the step to 8 with 283. The date
             // field and date default value rows further down get the same number.
             date.value.dataType = static_cast<QXDataType>(13); set.values = {1, &date};
             return static_cast<void *>(&set); }, 283},
      {"a control user of 31 bytes", 1, 12, 11,
       [&] { entry = {}; entry.control.user = longName; return static_cast<void *>(&entry); }, 103},
      {"a role user of 31 bytes", 126, 12, 11,
       [&] { role = {}; role.control.user = user; std::strcpy(role.user, longName);
             // role.user is a fixed array filled with the 31-byte name, and the step to 11 refuses
             // it with 103, just as for the control user in the row above.
             return static_cast<void *>(&role); }, 103},
      {"a bulk call of type 9", 134, 12, 11,
       [&] { bulk = {}; call = {}; call.callType = 9; bulk.calls = {1, &call};
             // The bulk record holds one call of type 9, and that single call is enough to refuse
             // the whole request with 310 when stepping to 11.
             return static_cast<void *>(&bulk); }, 310},
      {"a form kind above 5", 9, 12, 11,
       [&] { schema = {}; schema.control.user = user; schema.schema.schemaType = 6;
             // schemaType 6 is one above the 5 the row's name gives as the boundary. The
             // candidates row for procedure 107 uses the same 6.
             return static_cast<void *>(&schema); }, 310},
      {"a field limit of data type 44", 14, 12, 11,
       [&] { field = {}; field.control.user = user;
             field.limit.dataType = static_cast<QXDataType>(44);
             return static_cast<void *>(&field); }, 310},
      {"a field owner of 32 bytes", 13, 12, 11,
       [&] { field = {}; field.control.user = user; owner.assign(32, 'o');
             // The 32-byte owner is kept in the static string, so field.owner still points at live
             // bytes after the lambda has returned. The menu row reuses the same string.
             field.owner = &owner[0]; return static_cast<void *>(&field); }, 103},
      {"a menu owner of 32 bytes", 17, 12, 11,
       [&] { menu = {}; menu.control.user = user; owner.assign(32, 'o');
             menu.owner = &owner[0]; return static_cast<void *>(&menu); }, 103},
      {"candidates of a form kind above 5", 107, 12, 11,
       [&] { candidates = {}; candidates.control.user = user; candidates.form.schemaType = 6;
             // The row after this one starts from the protocol-11 stub, not 12: a bulk request
             // already at 11 is refused with 288 when asked to go on to 10.
             return static_cast<void *>(&candidates); }, 310},
      {"a protocol-11 bulk call met again", 134, 11, 10,
       [&] { bulk = {}; return static_cast<void *>(&bulk); }, 288},
      {"an XML entry call at 8", 121, 12, 8,
       [&] { xml = {}; xml.control.user = user; return static_cast<void *>(&xml); }, 288},
      {"the currency ratio sets at 8", 123, 12, 8,
       [&] { times = {}; times.control.user = user; return static_cast<void *>(&times); }, 288},
      {"a field mapping of kind 5 at 9", 13, 12, 9,
       [&] { field = {}; field.control.user = user; field.mapping.fieldType = 5;
             // A field mapping of kind 5 is refused with 310 on the way to 9. The protocol-7 rows
             // of the next test refuse kind 4, and kind 1 when it is marked changed.
             return static_cast<void *>(&field); }, 310},
      {"a date field at 8", 14, 12, 8,
       [&] { field = {}; field.control.user = user; field.dataType = 13;
             field.limit.dataType = static_cast<QXDataType>(13);
             return static_cast<void *>(&field); }, 283},
      {"a date default value at 8", 13, 12, 8,
       [&] { field = {}; field.control.user = user;
             // The date default value alone, with the field's own data type left at 0, is enough
             // for 283 at 8.
             field.defaultValue.dataType = static_cast<QXDataType>(13);
             return static_cast<void *>(&field); }, 283},
      {"a group password that is no enciphered block", 33, 12, 9,
       [&] { group = {}; group.control.user = user; groupPassword.assign(40, 'x');
             // 40 'x' characters are not an enciphered block, and the step to 9 gives 9004 for
             // them. TheGroupPasswordIsScrambledInto30CharactersBelow10 shows a real 120-character
             // block passing.
             group.password = &groupPassword[0]; return static_cast<void *>(&group); }, 9004},
      // Protocol 7.
      {"an attachment-pool value at 7", 2, 12, 7,
       [&] { set = {}; set.control.user = user; set.form = const_cast<char *>("F");
             // The value rows at 7 use data types 37, 42 and 43. All three are among those
             // FieldValuesKnownToV7 refuses, and each gives 283.
             typed = {}; typed.fieldId = 9; typed.value.dataType = static_cast<QXDataType>(37);
             set.values = {1, &typed}; return static_cast<void *>(&set); }, 283},
      {"a view value at 7", 3, 12, 7,
       [&] { create = {}; create.control.user = user; create.form = const_cast<char *>("F");
             typed = {}; typed.fieldId = 9; typed.value.dataType = static_cast<QXDataType>(42);
             create.values = {1, &typed}; return static_cast<void *>(&create); }, 283},
      {"a form name of 32 bytes at 7", 1, 12, 7,
       [&] { entry = {}; entry.control.user = user; entry.form = form32;
             // form32 holds 32 bytes, two more than the 30 that protocol 7 is shown accepting for
             // a form name.
             return static_cast<void *>(&entry); }, 103},
      {"a qualifier held in a field at 7", 5, 12, 7,
       [&] { QXQualifierStruct q{}; q.operation = 5; q.u.fieldId = 4; return search(q); }, 310},
      {"a currency operand at 7", 5, 12, 7,
       [&] { QXFieldValueOrArithStruct o{}; o.tag = 6; currency = {};
             // Operation 5 in the row above sits under the NOT that search adds, so its 310 shows
             // the step looks below the top of the qualifier. Here tag 6 points the operand at the
             // static currency part, one level deeper still, and is refused with 310.
             o.u.currencyField = &currency; return comparing(o); }, 310},
      {"a date operand at 7", 5, 12, 7,
       [&] { QXFieldValueOrArithStruct o{}; o.tag = 2;
             // Tag 2 is a literal value. Its data type 13 gives 283, the same number as the date
             // value rows, even though it sits inside a comparison.
             o.u.value.dataType = static_cast<QXDataType>(13); return comparing(o); }, 283},
      {"a query on a form of 31 bytes at 7", 5, 12, 7,
       [&] { QXFieldValueOrArithStruct o{}; o.tag = 53; query = {};
             // The query's form is 31 'q' bytes, with the zeroed record supplying the NUL. That is
             // one past the 30 bytes protocol 7 takes, so 103.
             std::memset(query.schema, 'q', 31); o.u.query = &query; return comparing(o); },
       103},
      {"a procedure new in 8 at 7", 83, 12, 7,
       [&] { list = {}; return static_cast<void *>(&list); }, 288},
      {"statistics over a qualifier held in a field at 7", 6, 12, 7,
       [&] { statistics = {}; statistics.control.user = user;
             // Operation 5 directly on the statistics qualifier, with no NOT around it, gives the
             // same 310 as the nested search row.
             statistics.form = const_cast<char *>("F"); statistics.qualifier.operation = 5;
             return static_cast<void *>(&statistics); }, 310},
      {"statistics of a currency field at 7", 6, 12, 7,
       [&] { statistics = {}; statistics.control.user = user;
             // target is the statistics operand. Tag 6 makes it a currency field, refused with 310
             // like the currency operand of a search.
             statistics.form = const_cast<char *>("F"); statistics.target.tag = 6;
             currency = {}; statistics.target.u.currencyField = &currency;
             return static_cast<void *>(&statistics); }, 310},
      {"a merged display value at 7", 37, 12, 7,
       [&] { merge = {}; merge.control.user = user; merge.form = const_cast<char *>("F");
             // Data type 43 in a merge's values is refused with 283, as in the set and create
             // rows.
             typed = {}; typed.fieldId = 9; typed.value.dataType = static_cast<QXDataType>(43);
             merge.values = {1, &typed}; return static_cast<void *>(&merge); }, 283},
      {"several entries of a form of 32 bytes at 7", 67, 12, 7,
       [&] { several = {}; several.control.user = user; several.form = form32;
             return static_cast<void *>(&several); }, 103},
      {"an export item named in 31 bytes at 7", 34, 12, 7,
       [&] { exported = {}; exported.control.user = user; item = {};
             // itemName is filled with 31 'i' bytes, and the zeroed item supplies the NUL; an
             // export item name of that length gives 103 at 7.
             std::memset(item.itemName, 'i', 31); exported.items = {1, &item};
             return static_cast<void *>(&exported); }, 103},
      {"an export item with selected elements at 7", 34, 12, 7,
       [&] { exported = {}; exported.control.user = user; item = {};
             // The short item name "Form" passes the name check, so this 310 comes from the one
             // selected element. Its 5 counts "name" and its NUL, like the other counted texts
             // here.
             std::strcpy(item.itemName, "Form"); element = {5, const_cast<char *>("name")};
             item.selectedElements = {1, &element}; exported.items = {1, &item};
             return static_cast<void *>(&exported); }, 310},
      {"an import item with selected elements at 7", 35, 12, 7,
       [&] { imported = {}; imported.control.user = user; item = {};
             // The import row mirrors the export row above with procedure 35 and gets the same
             // 310.
             std::strcpy(item.itemName, "Form"); element = {5, const_cast<char *>("name")};
             item.selectedElements = {1, &element}; imported.items = {1, &item};
             return static_cast<void *>(&imported); }, 310},
      {"a process command too short for its password block at 7", 61, 12, 7,
       [&] { process = {}; process.control.user = user; command.assign(30, '+');
             // command is 30 '+' characters, and the row expects 310 for it at 7.
             process.command = &command[0]; return static_cast<void *>(&process); }, 310},
      {"a procedure-60 name of 32 bytes at 7", 60, 12, 7,
       [&] { named = {}; named.control.user = user; named.name = form32;
             return static_cast<void *>(&named); }, 103},
      {"a form-cache form of 32 bytes at 7", 94, 12, 7,
       [&] { cache = {}; cache.control.user = user; cache.form = form32;
             return static_cast<void *>(&cache); }, 103},
  };
  // For each row three things must agree: the returned number, the stub replaced by
  // FailedCallStub(), and the session's storedCallError holding that same number.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const StubInfo *stub = nullptr;
    EXPECT_EQ(Step(row.procedure, row.from, row.to, row.args(), &stub), row.number);
    EXPECT_EQ(stub, FailedCallStub());
    EXPECT_EQ(session_->storedCallError, row.number);
  }
  // The next call is not affected.
  entry = {};
  // entry was cleared because earlier rows left a 31-byte user and a 32-byte form in it. With only
  // a short user set, the step from 12 to 11 must give 0 and reach FindStub(1, 11).
  entry.control.user = user;
  const StubInfo *stub = nullptr;
  EXPECT_EQ(Step(1, 12, 11, &entry, &stub), 0);
  EXPECT_EQ(stub, FindStub(1, 11));
}

// Protocol 7 takes a form name that fills its bounded string, and a search
// whose qualifier is far deeper than any stack would allow to recurse.
// The definitions protocol 7 cannot hold are refused before anything is
// sent: a custom enumeration (8949), a name that does not fit its 31-byte
// field (103), a mapping kind, menu type or limit data type the older form
// lacks (310), a new field of a data type protocol 7 lacks (283); what it
// can hold steps down to the version-7 stub.
TEST_F(StepEngineTest, Protocol7DefinitionsRefuseWhatTheOlderFormsCannotHold) {
  // user and form are local arrays captured by reference, and every row is stepped before this
  // function returns.
  char user[] = "Demo";
  char form[] = "Form";
  // 31 characters: the length each name row below expects to be refused with 103.
  const std::string long31(31, 'n');
  // The argument records are static. Each builder resets its record with {} before filling it, so
  // rows sharing a record start clean.
  static FieldDefinitionArgs field;
  static SchemaDefinitionArgs schema;
  static CharMenuDefinitionArgs menu;
  static ContainerDefinitionArgs container;
  static QXCharMenuStruct child;
  static QXCharMenuItemStruct item;
  static QXName names[2];
  static QXContainerOwnerObject owners[2];
  static SupportFileArgs support;
  static VUIDefinitionArgs vui;
  static ExpandQueryMenuArgs expand;
  // These give the support-file rows their boundary: 30 bytes step down, while 31 and 32 are
  // refused with 103.
  static std::string name30(30, 's'), name31(31, 's'), name32(32, 's');
  // Writable char arrays, because the view and form fields take char pointers. noLocale is the
  // empty string that several rows treat as no value at all.
  static char defaultView[] = "View", locale[] = "fr_FR", noLocale[] = "";
  // newField gives the field and its limit the same data type, with form and name both "Form", so
  // each row changes only the member it tests.
  auto newField = [&](uint32_t dataType) {
    field = {};
    field.control.user = user;
    field.form = form;
    field.name = form;
    field.dataType = dataType;
    field.limit.dataType = static_cast<QXDataType>(dataType);
    return &field;
  };
  // enumeration builds a data-type-6 field with two regular names, "Open" and `second`. List style
  // 1 with short names steps down, styles 2 and 3 give 8949, and a 31-character second name gives
  // 103.
  auto enumeration = [&](uint32_t style, const std::string &second) {
    FieldDefinitionArgs *f = newField(6);
    f->limit.u.enumLimit.listStyle = style;
    std::strcpy(names[0], "Open");
    std::strcpy(names[1], second.c_str());
    // The limit points at the static names array, so both names stay valid after the lambda
    // returns.
    f->limit.u.enumLimit.u.enumRegularLimits = {2, names};
    return static_cast<void *>(f);
  };
  // newSchema sets only the form type, and a row then sets a vendor, a join member, a new name or
  // a default view. A default view of "View" gives 310, while an empty one steps down.
  auto newSchema = [&](uint32_t type) {
    schema = {};
    schema.control.user = user;
    schema.form = form;
    schema.schema.schemaType = type;
    return &schema;
  };
  auto newMenu = [&](uint32_t type) {
    menu = {};
    menu.control.user = user;
    menu.name = form;
    menu.menu.menuType = type;
    return &menu;
  };
  // The locale and the VUI type are the two view settings the rows vary. "fr_FR" or type 1 is
  // refused with 310, while an empty locale with type 0 steps down, so an empty locale counts as
  // none.
  auto newVui = [&](char *viewLocale, uint32_t type) {
    vui = {};
    vui.control.user = user;
    vui.form = form;
    vui.name = form;
    vui.locale = viewLocale;
    vui.vuiType = type;
    return static_cast<void *>(&vui);
  };
  // newQuery builds an expand-query request whose query uses field 8 for its first label and for
  // its value, which passes at 7. Rows add a deeper label level, a field-held qualifier or a
  // 31-byte form to get 310 or 103.
  auto newQuery = [&](const char *queryForm) {
    expand = {};
    expand.control.user = user;
    std::strcpy(expand.query.schema, queryForm);
    expand.query.labelField[0] = 8;
    expand.query.valueField = 8;
    return &expand;
  };
  struct Row {
    const char *name;
    uint32_t procedure;
    std::function<void *()> args;
    int32_t number;
  };
  // Every row steps from 12 to 7 in one go. 0 means the request reached the version-7 stub; any
  // other number is the expected refusal.
  const Row rows[] = {
      {"a regular enumeration", 14, [&] { return enumeration(1, "Closed"); }, 0},
      {"a custom enumeration", 14, [&] { return enumeration(2, "Closed"); }, 8949},
      {"a query enumeration", 13, [&] { return enumeration(3, "Closed"); }, 8949},
      {"an enumeration name of 31 bytes", 14, [&] { return enumeration(1, long31); }, 103},
      {"a vendor mapping", 14,
       [&] { auto *f = newField(2); f->mapping.fieldType = 4; return static_cast<void *>(f); },
       310},
      {"a view mapping of 31 bytes", 14,
       [&] { auto *f = newField(2); f->mapping.fieldType = 3;
             // externalFieldName gets 31 characters, and a view mapping of that length gives 103.
             // The kind-4 vendor mapping above gives 310 with no name at all.
             std::strcpy(f->mapping.u.externalFieldName, long31.c_str());
             return static_cast<void *>(f); }, 103},
      {"a changed field's mapping is not sent", 13,
       [&] { auto *f = newField(2); f->mapping.fieldType = 4; return static_cast<void *>(f); }, 0},
      {"a new date field", 14, [&] { return static_cast<void *>(newField(13)); }, 283},
      {"a view-field limit", 13, [&] { return static_cast<void *>(newField(42)); }, 310},
      {"a table limit on a qualification held in a field", 13,
       [&] { auto *f = newField(33); f->limit.u.tableLimit.qualifier.operation = 5;
             return static_cast<void *>(f); }, 310},
      {"a character menu name of 31 bytes", 13,
       [&] { auto *f = newField(4); std::strcpy(f->limit.u.charLimit.charMenu, long31.c_str());
             return static_cast<void *>(f); }, 103},
      {"a vendor form", 9,
       [&] { auto *f = newSchema(5); std::strcpy(f->schema.u.vendor.vendorName, "Vend");
             return static_cast<void *>(f); }, 0},
      {"a vendor name of 31 bytes", 9,
       [&] { auto *f = newSchema(5); std::strcpy(f->schema.u.vendor.vendorName, long31.c_str());
             return static_cast<void *>(f); }, 103},
      {"a join of a member form of 31 bytes", 8,
       [&] { auto *f = newSchema(2); std::strcpy(f->schema.u.join.joinMemberB, long31.c_str());
             return static_cast<void *>(f); }, 103},
      {"a form renamed to 32 bytes", 8,
       [&] { auto *f = newSchema(1); static std::string name32(32, 'f');
             f->newName = &name32[0]; return static_cast<void *>(f); }, 103},
      {"a server-side menu", 18, [&] { return static_cast<void *>(newMenu(5)); }, 310},
      {"a data-dictionary menu", 17, [&] { return static_cast<void *>(newMenu(6)); }, 310},
      {"a child menu of a data-dictionary menu", 18,
       [&] { auto *m = newMenu(1); child = {}; child.menuType = 6; item = {};
             // The top menu is type 1 and only its submenu is type 6, so this 310 shows the step
             // checks menus nested inside list items, not just the top menu.
             std::strcpy(item.label, "Sub"); item.itemType = 2; item.u.subMenu = &child;
             m->menu.u.listMenu = {1, &item}; return static_cast<void *>(m); }, 310},
      {"a menu label of 31 bytes", 18,
       [&] { auto *m = newMenu(1); item = {}; std::strcpy(item.label, long31.c_str());
             // Item type 0 with a 31-character label gives 103, so label length is checked for
             // plain items too.
             item.itemType = 0; m->menu.u.listMenu = {1, &item};
             return static_cast<void *>(m); }, 103},
      {"a query menu on a form of 30 bytes", 18,
       [&] { auto *m = newMenu(2); std::memset(m->menu.u.queryMenu.schema, 'q', 30);
             return static_cast<void *>(m); }, 0},
      {"a support file of a form of 30 bytes", 72,
       [&] { support = {}; support.control.user = user; support.name = &name30[0];
             return static_cast<void *>(&support); }, 0},
      {"a support file of a form of 31 bytes", 72,
       [&] { support = {}; support.control.user = user; support.name = &name31[0];
             return static_cast<void *>(&support); }, 103},
      {"a support file of a form of 32 bytes", 69,
       [&] { support = {}; support.control.user = user; support.name = &name32[0];
             return static_cast<void *>(&support); }, 103},
      {"a container without owners", 76,
       [&] { container = {}; container.control.user = user; container.name = form;
             return static_cast<void *>(&container); }, 0},
      {"a container of two owners", 75,
       [&] { container = {}; container.control.user = user; container.name = form;
             // Both owners are kept in the static owners array so the list can point at them after
             // the lambda returns.
             owners[0] = {2, "A"}; owners[1] = {2, "B"}; container.owners = {2, owners};
             return static_cast<void *>(&container); }, 310},
      // What protocol 7 would drop from a definition the caller sets.
      {"a changed field's new mapping", 13,
       [&] { auto *f = newField(2); f->changeMask = 0x400; f->mapping.fieldType = 1;
             // Procedure 13 passed with a kind-4 mapping and a zero change mask, but is refused
             // here once changeMask is 0x400. As the rows pair them, the mapping of a set-field
             // call is checked only when the mask marks it changed.
             return static_cast<void *>(f); }, 310},
      {"a column with a data source", 13,
       [&] { auto *f = newField(34); f->limit.u.columnLimit.dataSource = 1;
             return static_cast<void *>(f); }, 310},
      {"a column without a data source", 13,
       [&] { auto *f = newField(34); f->limit.u.columnLimit = {9, 8, 0, 20};
             return static_cast<void *>(f); }, 0},
      {"a form with a default view", 9,
       [&] { auto *f = newSchema(1); f->defaultVui = defaultView; return static_cast<void *>(f); },
       310},
      {"a changed form with no default view", 8,
       [&] { auto *f = newSchema(1); f->defaultVui = noLocale; return static_cast<void *>(f); }, 0},
      {"a view of a locale", 64, [&] { return newVui(locale, 0); }, 310},
      {"a changed view of a type", 63, [&] { return newVui(nullptr, 1); }, 310},
      {"a view of neither", 64, [&] { return newVui(noLocale, 0); }, 0},
      {"a query menu of a second label level", 18,
       [&] { auto *m = newMenu(2); m->menu.u.queryMenu.labelField[4] = 9;
             // labelField[4] set to 9, on an otherwise baseline query menu, gives 310.
             return static_cast<void *>(m); }, 310},
      {"an SQL menu of a second label column", 17,
       [&] { auto *m = newMenu(4); m->menu.u.sqlMenu.labelIndex[1] = 2;
             // At 7 the rows allow only labelIndex[0] to be set: index 1 set to 2 gives 310, while
             // the next row, setting index 0 to 1, steps down.
             return static_cast<void *>(m); }, 310},
      {"an SQL menu of one label column", 17,
       [&] { auto *m = newMenu(4); m->menu.u.sqlMenu.labelIndex[0] = 1;
             return static_cast<void *>(m); }, 0},
      // Expanding a query menu: the same query menu checks.
      {"an expanded query menu", 55, [&] { return static_cast<void *>(newQuery("Menu")); }, 0},
      {"an expanded query menu on a form of 31 bytes", 55,
       [&] { return static_cast<void *>(newQuery(long31.c_str())); }, 103},
      {"an expanded query menu of a third label level", 55,
       [&] { auto *q = newQuery("Menu"); q->query.labelField[2] = 7;
             // A third label level, labelField[2], gives 310; newQuery already uses labelField[0].
             return static_cast<void *>(q); }, 310},
      {"an expanded query menu on a qualification held in a field", 55,
       [&] { auto *q = newQuery("Menu"); q->query.qualifier.operation = 5;
             return static_cast<void *>(q); }, 310},
      {"a container owner of 31 bytes", 76,
       [&] { container = {}; container.control.user = user; container.name = form;
             // owners[0] starts as {2, ""} and then gets a 31-character name copied into its fixed
             // ownerName array.
             owners[0] = {2, ""}; std::strcpy(owners[0].ownerName, long31.c_str());
             container.owners = {1, owners}; return static_cast<void *>(&container); }, 103},
  };
  // For every row the stub must match the result: the procedure's version-7 stub after 0, and
  // FailedCallStub() after a refusal.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const StubInfo *stub = nullptr;
    EXPECT_EQ(Step(row.procedure, 12, 7, row.args(), &stub), row.number);
    EXPECT_EQ(stub, row.number == 0 ? FindStub(row.procedure, 7) : FailedCallStub());
  }
}

TEST_F(StepEngineTest, Protocol7TakesWholeNamesAndWalksDeepQualifiersWithoutRecursion) {
  char user[] = "Demo";
  // 30 bytes and the NUL fill the older field; one byte more is refused.
  std::string form30(30, 'f'), form31(31, 'f');
  // entry is reused for both names; only entry.form changes between the steps.
  GetEntryArgs entry{};
  entry.control.user = user;
  entry.form = &form30[0];
  const StubInfo *stub = nullptr;
  // 30 bytes and the NUL fill the field exactly, and the step leaves entry.form pointing at the
  // same whole text.
  EXPECT_EQ(Step(1, 12, 7, &entry, &stub), 0);
  EXPECT_EQ(stub, FindStub(1, 7));
  EXPECT_STREQ(entry.form, form30.c_str());
  entry.form = &form31[0];
  // One byte more is refused with 103 rather than cut to fit, unlike the locale and the
  // procedure-58 name, which are cut at 10.
  EXPECT_EQ(Step(1, 12, 7, &entry, &stub), 103);
  entry.form = &form30[0];

  // 100000 nested NOTs around a qualifier held in a field, then around
  // nothing.
  std::vector<QXQualifierStruct> chain(100000);
  // Each of the first 99999 records is a NOT pointing at the next, so the qualifier is as deep as
  // the vector is long, with every record on the heap.
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    chain[i].operation = 3;
    chain[i].u.notQualifier = &chain[i + 1];
  }
  for (uint32_t last : {5u, 0u}) {
    SCOPED_TRACE(last);
    // The last record is reset before each pass, so the pass with 0 keeps nothing from the pass
    // with 5.
    chain.back() = QXQualifierStruct{};
    chain.back().operation = last;
    ListEntryArgs list{};
    list.control.user = user;
    list.form = const_cast<char *>("F");
    // list.qualifier is a copy of the first record, and its pointer leads into the rest of the
    // chain.
    list.qualifier = chain.front();
    // With operation 5 at the bottom, the step must get through all 100000 levels to refuse with
    // 310. With 0 there is nothing to refuse, and it gives 0.
    EXPECT_EQ(Step(5, 12, 7, &list, &stub), last == 5 ? 310 : 0);
  }
}

TEST(VersionStepsTest, FieldValuesKnownToV7RefuseTheTypesProtocol7Lacks) {
  // A null list and a list with no items are both accepted.
  EXPECT_TRUE(qx::compat::FieldValuesKnownToV7(nullptr));
  QXFieldValueList none{};
  EXPECT_TRUE(qx::compat::FieldValuesKnownToV7(&none));
  for (uint32_t type : {0u, 2u, 4u, 11u, 12u, 13u, 14u, 34u, 37u, 40u, 42u, 43u}) {
    SCOPED_TRACE(type);
    // Three items with only the middle one typed; items 0 and 2 stay type 0, so a refusal shows
    // the check reaches past the first item.
    QXFieldValueStruct items[3]{};
    items[1].value.dataType = static_cast<QXDataType>(type);
    QXFieldValueList values{3, items};
    // Of the twelve types tried, 12, 13, 14, 37, 42 and 43 are refused, and 0, 2, 4, 11, 34 and 40
    // pass.
    bool refused = type == 12 || type == 13 || type == 14 || type == 37 || type == 42 || type == 43;
    EXPECT_EQ(qx::compat::FieldValuesKnownToV7(&values), !refused);
  }
}

// The name of procedure 58 goes to protocol 10 in at most 31 bytes, cut at
// a whole character; the caller's text stays for a retry at 11.
TEST_F(StepEngineTest, Proc58NameIsCutTo31BytesAtAWholeCharacter) {
  // Thirty 'n' characters. Each long row adds two bytes after them, so the cut falls inside those
  // two bytes.
  const std::string thirty(30, 'n');
  struct Row {
    std::string name;
    std::string sent;
  } rows[] = {
      {thirty + "ab", thirty + "a"},
      {thirty + "\xc3\xa9", thirty},  // the 31st byte starts a character
      {"short", "short"},
  };
  char user[] = "Demo";
  // Worked rows: "ab" after the 30 bytes makes 32, so the 31 kept are the 30 and 'a'. The two-byte
  // character in bytes 31 and 32 cannot be split, so only the 30 remain. "short" is kept whole.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.sent);
    Proc58Args args{};
    // A copy per row. args.name is checked to still point at this copy after the step.
    std::string name = row.name;
    args.control.user = user;
    args.name = &name[0];
    const StubInfo *stub = nullptr;
    // From 12 to 10 the step must succeed and leave the version-10 stub, with the cut text in
    // args.name31.
    ASSERT_EQ(Step(58, 12, 10, &args, &stub), 0);
    EXPECT_EQ(stub, FindStub(58, 10));
    EXPECT_STREQ(args.name31, row.sent.c_str());
    EXPECT_EQ(args.name, &name[0]);
  }
}

// Below protocol 10 the client-identity block "n:identity:host" keeps the n
// bytes of the identity, then zero bytes to its unchanged length.
TEST(VersionStepsTest, TheIdentityBlockKeepsOnlyItsIdentityBelow10) {
  struct Row {
    const char *name;
    std::string block;  // the bytes, with the text's NUL where it has one
    std::string want;
  } rows[] = {
      {"prefix, identity and host", std::string("5:abcde:xyz", 12),
       std::string("abcde") + std::string(7, '\0')},
      {"an identity holding colons", std::string("5:ab:cd:rest", 13),
       std::string("ab:cd") + std::string(8, '\0')},
      {"an empty identity", std::string("0::host", 8), std::string(8, '\0')},
      {"n beyond the block is clamped", std::string("99:abc", 7),
       std::string("abc") + std::string(4, '\0')},
      {"no leading digits", std::string("abc:def", 8), std::string("abc:def", 8)},
      {"no colon", std::string("12345", 6), std::string("12345", 6)},
      {"already rewritten", std::string("abcde") + std::string(7, '\0'),
       std::string("abcde") + std::string(7, '\0')},
      {"no terminating NUL", std::string("5:abcde:xyz"), std::string("5:abcde:xyz")},
  };
  // Worked row: "5:abcde:xyz" with its NUL is 12 bytes. n is 5, so "abcde" moves to the front and
  // the other 7 bytes become zero. In "99:abc" only "abc" follows the colon, so n is clamped to 3
  // and 4 zeros follow.
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The bytes are copied into a vector so StripLengthPrefix can rewrite them in place through
    // the block's pointer.
    std::vector<unsigned char> bytes(row.block.begin(), row.block.end());
    // The count is the number of bytes in the row, NUL included where there is one.
    QXByteList block{7, static_cast<uint32_t>(bytes.size()), bytes.data()};
    qx::compat::StripLengthPrefix(&block);
    // The count never changes; only the bytes inside it are rewritten.
    EXPECT_EQ(block.count, row.block.size());
    // Rows without leading digits, without a colon, already rewritten or without a NUL come back
    // byte for byte.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), row.want);
  }
  // An empty block with a null pointer must be accepted and left with count 0.
  QXByteList empty{7, 0, nullptr};
  qx::compat::StripLengthPrefix(&empty);
  EXPECT_EQ(empty.count, 0u);
}

// The XML entry calls and the currency ratio sets go down to protocol 9 on
// their own layouts; the step to 9 rewrites the identity block, the steps
// above it do not.
TEST_F(StepEngineTest, CallsNewInProtocol9ReachTheirProtocol9Stubs) {
  char user[] = "Demo";
  // The five procedures 119 to 123 each need stubs at 10 and at 9.
  for (uint32_t procedure : {119u, 120u, 121u, 122u, 123u}) {
    SCOPED_TRACE(procedure);
    // Each target version builds a fresh record and block, so the check at 9 is not affected by a
    // rewrite from the step to 10.
    for (uint32_t to : {10u, 9u}) {
      // Every one of these records begins with its control record.
      TimestampListArgs args{};
      args.control.user = user;
      std::string text("5:abcde:xyz", 12);
      std::vector<unsigned char> bytes(text.begin(), text.end());
      // The block points into bytes, so what the step writes in place is read back from the vector
      // below.
      args.control.authenticationBlock = {7, static_cast<uint32_t>(bytes.size()), bytes.data()};
      const StubInfo *stub = nullptr;
      ASSERT_EQ(Step(procedure, 12, to, &args, &stub), 0);
      EXPECT_EQ(stub, FindStub(procedure, to));
      std::string kept(bytes.begin(), bytes.end());
      // At 10 the block is unchanged. At 9 it becomes "abcde" and seven zeros, the same result
      // StripLengthPrefix gives for these 12 bytes.
      EXPECT_EQ(kept, to == 9 ? std::string("abcde") + std::string(7, '\0') : text);
    }
  }
}

// The group-list password below protocol 10: a short password and the
// enciphered block of a longer one both arrive as 30 scrambled characters
// in the session's buffer; the caller's text is left as it was, and a retry
// leaves the re-formed request alone.
TEST_F(StepEngineTest, TheGroupPasswordIsScrambledInto30CharactersBelow10) {
  char user[] = "Demo";
  char block[qxapi::kUserPasswordBlock] = {};
  // A 29-character password is enciphered here, so the middle row can send its block and expect
  // the plain text back after the step.
  ASSERT_EQ(qxapi::EncipherUserPassword("a password of 29 characters..", block), 0);
  // 120 characters is the block length the middle row sends as its password.
  ASSERT_EQ(std::strlen(block), 120u);
  struct Row {
    const char *sent;
    const char *password;
  } rows[] = {{"secret", "secret"}, {block, "a password of 29 characters.."}, {"", ""}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.password);
    std::string sent(row.sent);
    GetListGroupArgs args{};
    args.control.user = user;
    // The scramble key comes from the operation time, so the same 1234567 is given to
    // OperationTimeScrambleKey when unscrambling below.
    args.control.operationTime = 1234567;
    // args.password points into sent, a copy, so the check below shows the step did not write
    // through it.
    args.password = &sent[0];
    const StubInfo *stub = nullptr;
    ASSERT_EQ(Step(33, 12, 9, &args, &stub), 0);
    EXPECT_EQ(stub, FindStub(33, 9));
    EXPECT_EQ(sent, row.sent);
    // After the step, args.password points at the session's own buffer, groupPassword31, not at
    // the caller's text.
    ASSERT_EQ(args.password, session_->groupPassword31);
    // A non-empty password always arrives as 30 characters, whether short or long; an empty one
    // stays empty.
    EXPECT_EQ(std::strlen(args.password), row.password[0] != '\0' ? 30u : 0u);
    // 32 bytes are copied, so the 30 characters and their NUL fit with the last byte zero.
    char text[32] = {};
    std::memcpy(text, args.password, sizeof text);
    qx::crypto::UnscrambleText(qx::crypto::OperationTimeScrambleKey(1234567), text);
    EXPECT_STREQ(text, row.password);
    std::string once(args.password);
    // The retry starts from the version-10 stub with args.password already pointing at the session
    // buffer. It must give 0 and leave those 30 characters as they are.
    stub = FindStub(33, 10);
    ASSERT_EQ(qx::compat::StepRequestDown(session_, &control_, &stub, &args, 9), 0);
    EXPECT_EQ(std::string(args.password), once);
  }
}

// A protocol-9 group list has no category word: group 7 reads as category
// 1, every other group as category 0.
TEST(VersionStepsTest, AProtocol9GroupListGivesGroup7Category1) {
  std::vector<uint8_t> bytes;
  // word appends a value as four bytes, most significant first, which is the XDR byte order.
  auto word = [&](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
  };
  // Two groups follow.
  word(2);
  word(3);  // group 3, type 0, one name "Admins" in 31 bytes and a pad byte
  word(0);
  word(1);
  std::string name("Admins");
  // The name is padded with NULs to 32 bytes.
  name.resize(32, '\0');
  bytes.insert(bytes.end(), name.begin(), name.end());
  word(7);  // group 7, type 1, no names
  word(1);
  word(0);
  QXWireContext context;
  context.clientCharset = CS_UTF8;
  context.serverCharset = CS_UTF8;
  // Protocol 9 is set so the v7 decoder reads the layout that has no category word, and so must
  // fill in the class itself.
  context.protocolVersion = 9;
  // The previous wire context is saved and put back right after decoding, before any ASSERT could
  // leave the test early with this context still selected.
  QXWireContext *previous = SelectWireContext(&context);
  QXGroupInfoList groups{};
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(bytes.data()), static_cast<u_int>(bytes.size()),
                XDR_DECODE);
  bool decoded = xdr_QXGroupInfoList_v7(&stream, &groups);
  size_t read = xdr_getpos(&stream);
  xdr_destroy(&stream);
  SelectWireContext(previous);
  ASSERT_TRUE(decoded);
  // All 60 bytes must be read: four words and 32 name bytes for group 3, then three words for
  // group 7.
  EXPECT_EQ(read, bytes.size());
  ASSERT_EQ(groups.count, 2u);
  EXPECT_EQ(groups.items[0].groupId, 3u);
  EXPECT_EQ(groups.items[0].groupClass, 0u);
  ASSERT_EQ(groups.items[0].groupName.count, 1u);
  EXPECT_STREQ(groups.items[0].groupName.items[0], "Admins");
  EXPECT_EQ(groups.items[1].groupId, 7u);
  EXPECT_EQ(groups.items[1].groupType, 1u);
  // Group 7's class is 1 although no byte in the stream gave it; group 3 above gets 0.
  EXPECT_EQ(groups.items[1].groupClass, 1u);
  EXPECT_EQ(groups.items[1].groupName.count, 0u);
  // The decoder allocated the items and the name lists, so they are freed with the matching free
  // function.
  FreeQXGroupInfoList(&groups, 0);
}

// ---- Action and menu converters between protocols 8, 9 and 10 ----------------

QXFilterActionStruct FilterOfKind(uint32_t kind) {
  // A value-initialized action with only its kind set, so every union member the caller leaves
  // alone is zero.
  QXFilterActionStruct action{};
  action.action = kind;
  return action;
}

QXActiveLinkActionStruct LinkOfKind(uint32_t kind) {
  QXActiveLinkActionStruct action{};
  action.action = kind;
  return action;
}

// The converter tests fill their targets with 0xA5 first, so all zeros afterwards means the
// converter cleared the whole target.
bool AllZero(const void *record, size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(record);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// One conversion per row: the number it gives, and what the target keeps.
TEST(ActionConvertersTest, EachStepKeepsWhatItsTargetLayoutCarries) {
  // Static, so the pointers stored in the actions and captured by the row lambdas stay valid for
  // the whole test.
  static QXNotifyAdvancedStruct advanced{};
  static QXFieldAssignStruct assign{};
  // Only the field id is set. The rows compare a pointer to this record or a list count, not its
  // contents.
  assign.fieldId = 536870913;
  struct Row {
    const char *name;
    std::function<int(QXFilterActionStruct *, QXActiveLinkActionStruct *)> convert;
    int expected;
    std::function<void(const QXFilterActionStruct &, const QXActiveLinkActionStruct &)> check;
  };
  using namespace qx::compat;
  // notify sets the protocol-9 members (behavior, permission and the advanced record) beside the
  // older user, priority and field list type, so each row can see which side kept what.
  QXFilterActionStruct notify = FilterOfKind(1);
  notify.u.notify.user = const_cast<char *>("Demo");
  notify.u.notify.notifyPriority = 3;
  notify.u.notify.fieldIdListType = 2;
  notify.u.notify.notifyBehavior = 1;
  notify.u.notify.notifyPermission = 2;
  notify.u.notify.notifyAdvanced = &advanced;
  // The call guide carries a table id, a name, one input pair and a sample guide; going up to 10
  // keeps only the first two.
  QXFilterActionStruct guide = FilterOfKind(9);
  guide.u.callGuide.guideTableId = 77;
  std::strcpy(guide.u.callGuide.guideName, "Guide");
  guide.u.callGuide.inputValueFieldPairs = {1, &assign};
  std::strcpy(guide.u.callGuide.sampleGuide, "Sample");
  // The set-fields action has one assignment plus sample form and server names; going down to 9
  // keeps the list and drops the samples.
  QXFilterActionStruct set = FilterOfKind(4);
  set.u.setFields.fieldList = {1, &assign};
  std::strcpy(set.u.setFields.sampleSchema, "Form");
  std::strcpy(set.u.setFields.sampleServer, "host");
  QXActiveLinkActionStruct change = LinkOfKind(5);
  // The round trip below expects option 0 after it, and the other members of this brace list back
  // unchanged.
  change.u.characteristics = {4, 536870920, const_cast<char *>("Menu"), {}, 1, 2};
  QXActiveLinkActionStruct close = LinkOfKind(12);
  close.u.closeWnd.closeAll = 1;

  // Each row gives the number its conversion must return and a check of the target it wrote. A row
  // writes either the filter target or the link target, never both.
  const Row rows[] = {
      {"filter kind 12 down to 8",
       [](QXFilterActionStruct *t, QXActiveLinkActionStruct *) {
         QXFilterActionStruct source = FilterOfKind(12);
         source.u.gotoGuide.label = const_cast<char *>("x");
         // Filter kind 12 has no protocol-8 form, so the result is 310 and an all-zero target.
         return ConvertQXFilterActionStructV9ToV8(&source, t);
       },
       310, [](const QXFilterActionStruct &t, const QXActiveLinkActionStruct &) {
         // All zeros rather than 0xA5 show that the refused conversion cleared the target instead
         // of leaving it untouched.
         EXPECT_TRUE(AllZero(&t, sizeof t));
       }},
      {"notify down to 8 loses what protocol 9 added",
       [&](QXFilterActionStruct *t, QXActiveLinkActionStruct *) {
         return ConvertQXFilterActionStructV9ToV8(&notify, t);
       },
       0, [](const QXFilterActionStruct &t, const QXActiveLinkActionStruct &) {
         EXPECT_STREQ(t.u.notify.user, "Demo");
         EXPECT_EQ(t.u.notify.notifyPriority, 3u);
         EXPECT_EQ(t.u.notify.fieldIdListType, 2u);
         // The three members that protocol 9 added come out as zero and null at 8, while user,
         // priority and field list type survive.
         EXPECT_EQ(t.u.notify.notifyBehavior, 0u);
         EXPECT_EQ(t.u.notify.notifyPermission, 0u);
         EXPECT_EQ(t.u.notify.notifyAdvanced, nullptr);
       }},
      {"notify 9 to 10 keeps its protocol-9 members",
       [&](QXFilterActionStruct *t, QXActiveLinkActionStruct *) {
         return ConvertQXFilterActionStructV9ToV10(&notify, t);
       },
       0, [](const QXFilterActionStruct &t, const QXActiveLinkActionStruct &) {
         EXPECT_EQ(t.u.notify.notifyBehavior, 1u);
         // Going up from 9, the advanced record pointer is kept.
         EXPECT_NE(t.u.notify.notifyAdvanced, nullptr);
       }},
      {"call guide up to 10 keeps its table and starts without lists",
       [&](QXFilterActionStruct *t, QXActiveLinkActionStruct *) {
         return ConvertQXFilterActionStructV9ToV10(&guide, t);
       },
       0, [](const QXFilterActionStruct &t, const QXActiveLinkActionStruct &) {
         EXPECT_EQ(t.u.callGuide.guideTableId, 77u);
         EXPECT_STREQ(t.u.callGuide.guideName, "Guide");
         // The guide's input pairs start empty at 10, with count 0 and a null array, and the
         // sample guide is empty.
         EXPECT_EQ(t.u.callGuide.inputValueFieldPairs.count, 0u);
         EXPECT_EQ(t.u.callGuide.inputValueFieldPairs.items, nullptr);
         EXPECT_STREQ(t.u.callGuide.sampleGuide, "");
       }},
      {"set fields down to 9 keep the list, not the samples",
       [&](QXFilterActionStruct *t, QXActiveLinkActionStruct *) {
         return ConvertQXFilterActionStructV10ToV9(&set, t);
       },
       0, [&](const QXFilterActionStruct &t, const QXActiveLinkActionStruct &) {
         // The items pointer is the very same as the source's: the assignments are shared, not
         // copied.
         EXPECT_EQ(t.u.setFields.fieldList.items, &assign);
         EXPECT_STREQ(t.u.setFields.sampleSchema, "");
         EXPECT_STREQ(t.u.setFields.sampleServer, "");
       }},
      {"change field down to 9 and back: option 0, the rest kept",
       [&](QXFilterActionStruct *, QXActiveLinkActionStruct *t) {
         QXActiveLinkActionStruct down{};
         int rc = ConvertQXActiveLinkActionStructV10ToV9(&change, &down);
         // A failing step down returns its own number; otherwise the step back up gives the result
         // the row checks.
         return rc != 0 ? rc : ConvertQXActiveLinkActionStructV9ToV10(&down, t);
       },
       0, [](const QXFilterActionStruct &, const QXActiveLinkActionStruct &t) {
         // The option comes back as 0 after the round trip through 9, while field, menu, focus and
         // access option are unchanged.
         EXPECT_EQ(t.u.characteristics.option, 0u);
         EXPECT_EQ(t.u.characteristics.fieldId, 536870920u);
         EXPECT_STREQ(t.u.characteristics.charMenu, "Menu");
         EXPECT_EQ(t.u.characteristics.focus, 1u);
         EXPECT_EQ(t.u.characteristics.accessOption, 2u);
       }},
      {"close window keeps its close-all flag down to 9",
       [&](QXFilterActionStruct *, QXActiveLinkActionStruct *t) {
         return ConvertQXActiveLinkActionStructV10ToV9(&close, t);
       },
       0, [](const QXFilterActionStruct &, const QXActiveLinkActionStruct &t) {
         // Kind 12 and its close-all flag both survive the step to 9.
         EXPECT_EQ(t.action, 12u);
         EXPECT_EQ(t.u.closeWnd.closeAll, 1);
       }},
      {"an active-link kind no layout has",
       [](QXFilterActionStruct *, QXActiveLinkActionStruct *t) {
         QXActiveLinkActionStruct source = LinkOfKind(18);
         // Link kind 18 has no form at 9, so the result is 310 with an all-zero target.
         return ConvertQXActiveLinkActionStructV10ToV9(&source, t);
       },
       310, [](const QXFilterActionStruct &, const QXActiveLinkActionStruct &t) {
         EXPECT_TRUE(AllZero(&t, sizeof t));
       }},
      {"a missing source",
       [](QXFilterActionStruct *t, QXActiveLinkActionStruct *) {
         // A null source gives 233; the row's check is empty because nothing is asserted about the
         // target.
         return ConvertQXFilterActionStructV10ToV9(nullptr, t);
       },
       233, [](const QXFilterActionStruct &, const QXActiveLinkActionStruct &) {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Both targets are filled with 0xA5 before each conversion, so a member a converter leaves
    // unwritten reads 0xA5 instead of passing as zero.
    QXFilterActionStruct filter;
    QXActiveLinkActionStruct link;
    std::memset(&filter, 0xA5, sizeof filter);
    std::memset(&link, 0xA5, sizeof link);
    // ASSERT, so a wrong number skips the row's checks on a target the converter may not have
    // written.
    ASSERT_EQ(row.convert(&filter, &link), row.expected);
    row.check(filter, link);
  }
}

// A list whose second item the target layout cannot carry gives 310 and
// an empty list; nothing the source points at is touched.
TEST(ActionConvertersTest, AListFailsWholeAtItsFirstUnknownKind) {
  // The first item, kind 5, converts; the second, kind 12, does not.
  QXFilterActionStruct items[] = {FilterOfKind(5), FilterOfKind(12)};
  items[0].u.process = const_cast<char *>("run");
  QXFilterActionList source{2, items};
  // target starts with a count of 7 and a pointer into source, so count 0 and a null items pointer
  // afterwards show that the failure reset both.
  QXFilterActionList target{7, reinterpret_cast<QXFilterActionStruct *>(&source)};
  EXPECT_EQ(qx::compat::ConvertQXFilterActionListV10ToV9(&source, &target), 310);
  EXPECT_EQ(target.count, 0u);
  EXPECT_EQ(target.items, nullptr);
  // The first item's text is untouched, so the failed list conversion did not clear or free what
  // the source points at.
  EXPECT_STREQ(items[0].u.process, "run");
  QXFilterActionList empty{};
  // An empty source converts with 0 and leaves target.items null rather than making an empty
  // array.
  EXPECT_EQ(qx::compat::ConvertQXFilterActionListV9ToV8(&empty, &target), 0);
  EXPECT_EQ(target.items, nullptr);
}

// Encodes `list` with the kit's codec and decodes the bytes with the test
// server's: both must read the same number of bytes.
template <typename List, typename Server>
bool KitToServer(bool_t (*kit)(XDR *, List *), List *list, bool_t (*server)(XDR *, Server *),
                 Server *read) {
  QXWireContext context;
  context.clientCharset = CS_UTF8;
  context.serverCharset = CS_UTF8;
  context.protocolVersion = 9;
  // The kit's codec runs under protocol 9 with UTF-8 on both sides. The previous context is
  // restored before the server's codec decodes.
  QXWireContext *previous = SelectWireContext(&context);
  std::vector<char> buffer(1 << 16);
  XDR out;
  xdrmem_create(&out, buffer.data(), static_cast<u_int>(buffer.size()), XDR_ENCODE);
  bool encoded = kit(&out, list);
  u_int length = xdr_getpos(&out);
  xdr_destroy(&out);
  SelectWireContext(previous);
  // A kit that cannot encode gives false, which is the outcome the unknown-kind check at the end
  // of the filter test expects.
  if (!encoded) return false;
  XDR in;
  xdrmem_create(&in, buffer.data(), length, XDR_DECODE);
  // The server's decode must also stop exactly at the encoded length, so a true result after
  // reading fewer bytes still fails.
  bool decoded = server(&in, read) && xdr_getpos(&in) == length;
  xdr_destroy(&in);
  return decoded;
}

TEST(ActionConvertersTest, ConvertedFiltersTravelInTheLayoutsOf9And8) {
  QXFieldAssignStruct assign{};
  assign.fieldId = 8;
  // Assignment type 3 with a process text gives the assignment something to encode beyond the
  // field id.
  assign.assignment.assignType = 3;
  assign.assignment.u.process = const_cast<char *>("date");
  QXNotifyAdvancedStruct advanced{};
  // The server reads word1 = 5 back as words[0] of the advanced record.
  advanced.word1 = 5;
  // A notify, a set-fields and a call-guide action: the kinds whose members the conversions
  // change.
  QXFilterActionStruct items[3] = {FilterOfKind(1), FilterOfKind(4), FilterOfKind(9)};
  items[0].u.notify.user = const_cast<char *>("Demo");
  items[0].u.notify.notifyText = const_cast<char *>("changed");
  items[0].u.notify.subjectText = const_cast<char *>("subject");
  items[0].u.notify.notifyBehavior = 1;
  items[0].u.notify.notifyPermission = 2;
  items[0].u.notify.notifyAdvanced = &advanced;
  items[1].u.setFields.fieldList = {1, &assign};
  std::strcpy(items[1].u.setFields.sampleSchema, "Sample");
  std::strcpy(items[2].u.callGuide.guideName, "Guide");
  items[2].u.callGuide.guideTableId = 536870999;
  items[2].u.callGuide.outputValueFieldPairs = {1, &assign};
  QXFilterActionList v10{3, items};

  QXFilterActionList v9{}, v8{};
  // Each conversion allocates a new items array, and both are freed with QXHeapFree at the end.
  ASSERT_EQ(qx::compat::ConvertQXFilterActionListV10ToV9(&v10, &v9), 0);
  ASSERT_EQ(qx::compat::ConvertQXFilterActionListV9ToV8(&v9, &v8), 0);

  tw_filter_actions_v9 read9{};
  ASSERT_TRUE(KitToServer(xdr_QXFilterActionList_v9, &v9, xdr_tw_filter_actions_v9, &read9));
  ASSERT_EQ(read9.tw_filter_actions_v9_len, 3u);
  // The protocol-9 layout still carries behavior and the advanced record, so the server reads 1
  // and 5.
  EXPECT_EQ(read9.tw_filter_actions_v9_val[0].tw_filter_action_v9_u.notify.behavior, 1u);
  EXPECT_EQ(read9.tw_filter_actions_v9_val[0].tw_filter_action_v9_u.notify.advanced->words[0], 5u);
  ASSERT_EQ(read9.tw_filter_actions_v9_val[1].tw_filter_action_v9_u.set_fields.tw_field_assigns_len, 1u);
  EXPECT_EQ(read9.tw_filter_actions_v9_val[1].tw_filter_action_v9_u.set_fields.tw_field_assigns_val[0].field_id, 8u);
  // At protocol 9 the call guide travels in the server's protocol-8 guide record, with its name
  // and table id.
  const tw_call_guide_v8 &guide = read9.tw_filter_actions_v9_val[2].tw_filter_action_v9_u.call_guide;
  EXPECT_STREQ(reinterpret_cast<const char *>(guide.guide), "Guide");
  EXPECT_EQ(guide.table_id, 536870999u);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_filter_actions_v9), reinterpret_cast<char *>(&read9));

  tw_filter_actions_v8 read8{};
  ASSERT_TRUE(KitToServer(xdr_QXFilterActionList_v8, &v8, xdr_tw_filter_actions_v8, &read8));
  ASSERT_EQ(read8.tw_filter_actions_v8_len, 3u);
  // At protocol 8 the notify keeps its user, text and subject.
  const tw_notify_v8 &notify = read8.tw_filter_actions_v8_val[0].tw_filter_action_v8_u.notify;
  EXPECT_STREQ(notify.user, "Demo");
  EXPECT_STREQ(notify.text, "changed");
  EXPECT_STREQ(notify.subject, "subject");
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_filter_actions_v8), reinterpret_cast<char *>(&read8));

  // The older codecs refuse what their layout has no arm for.
  QXFilterActionStruct unknown = FilterOfKind(12);
  // Kind 12 is already refused by the converters; here the v9 codec itself must refuse to encode
  // it.
  QXFilterActionList bad{1, &unknown};
  // none is never decoded into, because the kit's encode fails before the server's codec runs, so
  // it is not freed.
  tw_filter_actions_v9 none{};
  EXPECT_FALSE(KitToServer(xdr_QXFilterActionList_v9, &bad, xdr_tw_filter_actions_v9, &none));
  QXHeapFree(v9.items);
  QXHeapFree(v8.items);
}

TEST(ActionConvertersTest, ConvertedActiveLinksTravelInTheLayoutOf8And9) {
  // Kinds 5, 12 and 11: characteristics, close window, and a kind whose body the test leaves
  // zeroed.
  QXActiveLinkActionStruct items[3] = {LinkOfKind(5), LinkOfKind(12), LinkOfKind(11)};
  items[0].u.characteristics = {4, 536870920, const_cast<char *>("Menu"), {}, 1, 2};
  items[1].u.closeWnd.closeAll = 1;
  QXActiveLinkActionList v10{3, items};
  QXActiveLinkActionList v9{};
  // The list is converted to 9 and then sent with the protocol-8 codec, which the test name says
  // serves both 8 and 9.
  ASSERT_EQ(qx::compat::ConvertQXActiveLinkActionListV10ToV9(&v10, &v9), 0);
  tw_active_link_actions_v8 read{};
  ASSERT_TRUE(KitToServer(xdr_QXActiveLinkActionList_v8, &v9, xdr_tw_active_link_actions_v8, &read));
  ASSERT_EQ(read.tw_active_link_actions_v8_len, 3u);
  const tw_characteristics_v8 &chars =
      read.tw_active_link_actions_v8_val[0].tw_active_link_action_v8_u.characteristics;
  EXPECT_EQ(chars.field_id, 536870920u);
  EXPECT_STREQ(chars.menu, "Menu");
  EXPECT_EQ(chars.focus, 1u);
  EXPECT_EQ(chars.access, 2u);
  EXPECT_EQ(read.tw_active_link_actions_v8_val[1].tw_active_link_action_v8_u.close_all_windows, 1);
  // The kind-11 action arrives with its kind.
  EXPECT_EQ(read.tw_active_link_actions_v8_val[2].kind, 11u);
  xdr_free(reinterpret_cast<xdrproc_t>(xdr_tw_active_link_actions_v8), reinterpret_cast<char *>(&read));
  QXHeapFree(v9.items);

  // The close-window action of protocols 8 and 9 by hand: the count, kind
  // 12 and the close-all flag as one word.
  QXActiveLinkActionList close{1, &items[1]};
  // The 64-byte buffer starts zeroed, and only its first 12 bytes are written.
  char bytes[64] = {};
  XDR out;
  xdrmem_create(&out, bytes, sizeof bytes, XDR_ENCODE);
  ASSERT_TRUE(xdr_QXActiveLinkActionList_v8(&out, &close));
  ASSERT_EQ(xdr_getpos(&out), 12u);
  xdr_destroy(&out);
  // Each XDR word is four big-endian bytes, so count 1, kind 12 and flag 1 are these twelve bytes.
  const unsigned char expected[12] = {0, 0, 0, 1, 0, 0, 0, 12, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
}

// A list menu whose child is a query menu: the converted menu owns its own
// texts and child, and the child's sample names stay behind.
TEST(ActionConvertersTest, MenusConvertIntoCopiesOfTheirOwn) {
  // The child query menu has a form, a sample form, a sample server and value field 8; only the
  // form and value field survive in the copy.
  QXCharMenuStruct child{};
  child.menuType = QX_CHAR_MENU_QUERY;
  std::strcpy(child.u.queryMenu.schema, "Form");
  std::strcpy(child.u.queryMenu.sampleSchema, "Sample");
  std::strcpy(child.u.queryMenu.sampleServer, "host");
  child.u.queryMenu.valueField = 8;
  // Two items: a value item "1" and a submenu item pointing at the child.
  QXCharMenuItemStruct items[2]{};
  std::strcpy(items[0].label, "One");
  items[0].itemType = QX_MENU_TYPE_VALUE;
  items[0].u.value = const_cast<char *>("1");
  std::strcpy(items[1].label, "More");
  items[1].itemType = QX_MENU_TYPE_MENU;
  items[1].u.subMenu = &child;
  QXCharMenuStruct menu{};
  menu.menuType = QX_CHAR_MENU_LIST;
  menu.u.listMenu = {2, items};

  QXCharMenuStruct v9{};
  ASSERT_EQ(qx::compat::ConvertQXCharMenuStructV10ToV9(&menu, &v9), 0);
  ASSERT_EQ(v9.u.listMenu.count, 2u);
  // The converted list has its own item array and its own value text, equal in content to the
  // caller's.
  EXPECT_NE(v9.u.listMenu.items, items);
  EXPECT_STREQ(v9.u.listMenu.items[0].u.value, "1");
  EXPECT_NE(v9.u.listMenu.items[0].u.value, items[0].u.value);
  QXCharMenuStruct *copied = v9.u.listMenu.items[1].u.subMenu;
  ASSERT_NE(copied, nullptr);
  // The submenu is a new record, not the caller's child.
  EXPECT_NE(copied, &child);
  EXPECT_STREQ(copied->u.queryMenu.schema, "Form");
  EXPECT_EQ(copied->u.queryMenu.valueField, 8u);
  EXPECT_STREQ(copied->u.queryMenu.sampleSchema, "");
  EXPECT_STREQ(copied->u.queryMenu.sampleServer, "");
  // The caller's child keeps its sample form; only the copy loses it.
  EXPECT_STREQ(child.u.queryMenu.sampleSchema, "Sample");

  // The list of whole menus of the get-several reply, up from 9.
  QXCharMenuStructList several{1, &v9};
  QXCharMenuStructList up{};
  // Going back up from 9 gives a list of one whole menu whose nested child still has value field
  // 8.
  ASSERT_EQ(qx::compat::ConvertQXCharMenuListV9ToV10(&several, &up), 0);
  ASSERT_EQ(up.count, 1u);
  EXPECT_EQ(up.items[0].u.listMenu.items[1].u.subMenu->u.queryMenu.valueField, 8u);
  // up and v9 each own their copies, so both are freed; the caller's menu and child are stack
  // records and are not.
  FreeQXCharMenuStructList(&up, 0);
  FreeQXCharMenuStruct(&v9, 0);

  QXCharMenuStruct unknown{};
  // Menu type 7 has no protocol-9 form, giving 310 both for the single menu and for a list holding
  // it.
  unknown.menuType = 7;
  QXCharMenuStruct target{};
  EXPECT_EQ(qx::compat::ConvertQXCharMenuStructV10ToV9(&unknown, &target), 310);
  QXCharMenuStructList unknownList{1, &unknown};
  EXPECT_EQ(qx::compat::ConvertQXCharMenuListV9ToV10(&unknownList, &up), 310);
  // After the failed list conversion, up.items is null.
  EXPECT_EQ(up.items, nullptr);
}

// Two set-filter requests stepped down one after the other share the
// session's scratch record: the second request carries its own actions
// alone, and the first call's array is gone (ASan reads any stale use).
TEST_F(StepEngineTest, RuleRequestsReuseOneScratchRecordAndSeeNothingOfEachOther) {
  // Three filter actions for the first request, and one goto action, {2, 40}, for the second.
  QXFilterActionStruct first[3] = {FilterOfKind(5), FilterOfKind(5), FilterOfKind(3)};
  QXFilterActionStruct second[1] = {FilterOfKind(8)};
  second[0].u.gotoAction = {2, 40};
  QXFilterActionList actions{3, first}, elseActions{};
  // The second argument is the version the lists are at; from 10 the lists are rewritten into the
  // session's scratch record, which this first call makes.
  ASSERT_EQ(qx::compat::StepFilterActionsDown(session_, 10, &actions, &elseActions), 0);
  QXActionScratch *scratch = session_->actionScratch;
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(actions.count, 3u);
  // actions now points at the scratch copy, not at first.
  EXPECT_NE(actions.items, first);
  // A retry of the same request keeps the lists it holds.
  QXFilterActionStruct *held = actions.items;
  // The retry passes the lists already converted, and the held array must come back unchanged.
  ASSERT_EQ(qx::compat::StepFilterActionsDown(session_, 10, &actions, &elseActions), 0);
  EXPECT_EQ(actions.items, held);

  QXFilterActionList next{1, second}, nextElse{1, first};
  // The second request has one action and an else list of one, and the same scratch record serves
  // it.
  ASSERT_EQ(qx::compat::StepFilterActionsDown(session_, 10, &next, &nextElse), 0);
  EXPECT_EQ(session_->actionScratch, scratch);
  ASSERT_EQ(next.count, 1u);
  EXPECT_EQ(next.items[0].action, 8u);
  // The goto action keeps its value, 40.
  EXPECT_EQ(next.items[0].u.gotoAction.fieldIdOrValue, 40u);
  EXPECT_EQ(nextElse.count, 1u);
  // Down to 8 from the lists of 9: a slot of its own.
  QXFilterActionList older = next;
  // older starts as a copy of next's list head, so after the step only older moves to a new array
  // and next keeps its own; the tag 2 survives.
  ASSERT_EQ(qx::compat::StepFilterActionsDown(session_, 9, &older, nullptr), 0);
  EXPECT_NE(older.items, next.items);
  EXPECT_EQ(older.items[0].u.gotoAction.tag, 2u);

  // 1000 more calls: each makes its two arrays and drops the previous two.
  uint64_t before = qx::rec::heapAllocations();
  // Each pass converts a list of one and a list of three from the caller's arrays.
  for (int i = 0; i < 1000; ++i) {
    QXFilterActionList a{1, second}, b{3, first};
    ASSERT_EQ(qx::compat::StepFilterActionsDown(session_, 10, &a, &b), 0);
    ASSERT_EQ(a.items[0].action, 8u);
    ASSERT_EQ(b.count, 3u);
  }
  // 1000 passes with two lists each make exactly 2000 allocations, two per pass, so the scratch
  // record is not made again.
  EXPECT_EQ(qx::rec::heapAllocations() - before, 2000u);
  EXPECT_EQ(session_->actionScratch, scratch);

  QXActiveLinkActionStruct link = LinkOfKind(18);
  QXActiveLinkActionList links{1, &link};
  // Link kind 18 is refused with 310, and the caller's list is left pointing at link.
  EXPECT_EQ(qx::compat::StepActiveLinkActionsDown(session_, 10, &links, nullptr), 310);
  EXPECT_EQ(links.items, &link);
}

TEST_F(StepEngineTest, AScratchRecordThatCannotBeMadeGives154) {
  QXFilterActionStruct item = FilterOfKind(5);
  QXFilterActionList actions{1, &item};
  // heapFailAt(1) fails the next heap allocation, here the scratch record itself; heapFailAt(0)
  // turns failing off again.
  qx::rec::heapFailAt(1);
  EXPECT_EQ(qx::compat::StepFilterActionsDown(session_, 10, &actions, nullptr), 154);
  qx::rec::heapFailAt(0);
  // With no scratch record made, the session keeps none and the caller's list is left as it was.
  EXPECT_EQ(session_->actionScratch, nullptr);
  EXPECT_EQ(actions.items, &item);
  // Made at the next call; its list array failing gives 154 as well.
  QXActiveLinkActionStruct link = LinkOfKind(3);
  QXActiveLinkActionList links{1, &link};
  // heapFailAt(2) lets the scratch record be made and fails the second allocation, the list array.
  qx::rec::heapFailAt(2);
  EXPECT_EQ(qx::compat::StepActiveLinkActionsDown(session_, 10, &links, nullptr), 154);
  qx::rec::heapFailAt(0);
  // The scratch record made on this call stays on the session even though the call failed.
  EXPECT_NE(session_->actionScratch, nullptr);
  EXPECT_EQ(links.items, &link);
}

// The step 8 -> 7 of the rule calls: names of at most 31 characters, form
// names of at most 30 bytes, the version-7 query and actions; the older
// action lists are the session's deep copies, whose notify texts are cut
// while the caller's stay whole.
TEST_F(StepEngineTest, Protocol7RuleRequestsTakeOnlyWhatProtocol7Carries) {
  char user[] = "Demo";
  // name30 passes and name31 is refused for the rule names. name32 serves only procedure 51, and
  // text is 300 characters for the notify cut.
  std::string name30(30, 'r'), name31(31, 'r'), name32(32, 'r'), text(300, 't');
  // The 5 counts the four letters of "Form" and its NUL.
  QXCountedText forms[1] = {{5, const_cast<char *>("Form")}};
  QXCountedTextList formList{1, forms};
  QXFilterActionStruct notify = FilterOfKind(1);
  notify.u.notify.notifyText = &text[0];
  QXFilterActionStruct callGuide = FilterOfKind(9);
  // request builds a filter definition with the 30-byte names, forms.type 1 with the one-form
  // list, and the given actions. Each call returns a fresh record by value.
  auto request = [&](QXFilterActionStruct *actions, uint32_t count) {
    FilterDefinitionArgs args{};
    args.control.user = user;
    args.name = &name30[0];
    args.newName = &name30[0];
    args.rule.forms.type = 1;
    args.rule.forms.u.formList = reinterpret_cast<QXNameList *>(&formList);
    args.rule.actions = {count, actions};
    return args;
  };
  const StubInfo *stub = nullptr;

  FilterDefinitionArgs taken = request(&notify, 1);
  // Procedure 22 goes from 12 to 7 in one step.
  ASSERT_EQ(Step(22, 12, 7, &taken, &stub), 0);
  EXPECT_EQ(stub, FindStub(22, 7));
  ASSERT_NE(taken.rule.actions.items, &notify);
  // The notify text in the session's copy is cut to 255 of its 300 characters, while the caller's
  // notify still points at its full text.
  EXPECT_EQ(std::string(taken.rule.actions.items[0].u.notify.notifyText), text.substr(0, 255));
  EXPECT_EQ(notify.u.notify.notifyText, &text[0]);
  EXPECT_EQ(text.size(), 300u);
  // A retry keeps the lists it holds.
  QXFilterActionStruct *held = taken.rule.actions.items;
  // The retry starts from the version-8 stub with the converted lists in place, and the actions
  // pointer must not change.
  stub = FindStub(22, 8);
  ASSERT_EQ(qx::compat::StepRequestDown(session_, &control_, &stub, &taken, 7), 0);
  EXPECT_EQ(taken.rule.actions.items, held);

  // Each refusal spoils one part of an otherwise passing request and names the number it must
  // give.
  struct Refusal {
    const char *label;
    std::function<void(FilterDefinitionArgs &)> spoil;
    int32_t number;
  } refusals[] = {
      {"a name of 31", [&](auto &a) { a.name = &name31[0]; }, 103},
      {"a new name of 31", [&](auto &a) { a.newName = &name31[0]; }, 103},
      {"a form of 31 bytes",
       [&](auto &a) {
         // Count 32 is the 31 'f' characters and their NUL, one byte past the 30 that form names
         // may take here.
         static QXCountedText longForm[1] = {{32, const_cast<char *>("fffffffffffffffffffffffffffffff")}};
         static QXCountedTextList longForms{1, longForm};
         a.rule.forms.u.formList = reinterpret_cast<QXNameList *>(&longForms);
       },
       103},
      {"a query held in a field", [&](auto &a) { a.rule.query.operation = 5; }, 310},
      {"a call guide after a notify", [&](auto &a) { a.rule.elseActions = {1, &callGuide}; }, 310},
  };
  // Each refusal starts from a fresh request, so only its own change is in it.
  for (const Refusal &r : refusals) {
    SCOPED_TRACE(r.label);
    FilterDefinitionArgs args = request(&notify, 1);
    r.spoil(args);
    EXPECT_EQ(Step(22, 12, 7, &args, &stub), r.number);
    // A refused step leaves FailedCallStub() in stub.
    EXPECT_EQ(stub, qx::compat::FailedCallStub());
  }

  // Every family: the get, delete and list requests bound their names, to
  // 30 bytes where protocol 7 narrows them; the delete of an escalation
  // carries its name as a bounded string of 31.
  for (uint32_t procedure : {21u, 24u, 38u, 41u, 48u, 51u}) {
    SCOPED_TRACE(procedure);
    // For 51 the longest accepted name is name31 and the refused one name32; the other procedures
    // use name30 and name31.
    const std::string &longest = procedure == 51 ? name31 : name30;
    const std::string &tooLong = procedure == 51 ? name32 : name31;
    NameOptionArgs args{};
    args.control.user = user;
    args.name = const_cast<char *>(longest.c_str());
    EXPECT_EQ(Step(procedure, 12, 7, &args, &stub), 0);
    EXPECT_EQ(stub, FindStub(procedure, 7));
    args.name = const_cast<char *>(tooLong.c_str());
    EXPECT_EQ(Step(procedure, 12, 7, &args, &stub), 103);
  }
  for (uint32_t procedure : {25u, 42u, 52u}) {
    // The list calls of filters, active links and escalations refuse a 31-byte form with 103.
    GetListWorkflowArgs args{};
    args.control.user = user;
    args.form = &name31[0];
    EXPECT_EQ(Step(procedure, 12, 7, &args, &stub), 103);
  }
  QXActiveLinkActionStruct closeAll = LinkOfKind(12);
  // closeAll set to 1 is refused at 7 with 310; cleared to 0, the same action steps down.
  closeAll.u.closeWnd.closeAll = 1;
  ActiveLinkDefinitionArgs link{};
  link.control.user = user;
  link.name = &name30[0];
  link.rule.actions = {1, &closeAll};
  EXPECT_EQ(Step(39, 12, 7, &link, &stub), 310);
  closeAll.u.closeWnd.closeAll = 0;
  link.rule.actions = {1, &closeAll};
  EXPECT_EQ(Step(39, 12, 7, &link, &stub), 0);
  EscalationDefinitionArgs escalation{};
  escalation.control.user = user;
  escalation.name = &name30[0];
  // A call guide in an escalation's actions is refused with 310, as it is in a filter's else
  // actions.
  escalation.rule.actions = {1, &callGuide};
  EXPECT_EQ(Step(50, 12, 7, &escalation, &stub), 310);
}

// 1000 reads from a protocol-10 server: every reply lands in the one block
// of the protocol-10 stub, made at the first call; the protocol-12 and 11
// stubs of the procedure never get one.
// An entry store on a loopback server of one protocol, and a session of
// user "Demo" on it.
class EntrySession {
 public:
  // The order matters: the store is installed before the server starts, and the port is known only
  // after Start, so QXTCPPORT is set between Start and QXInitialization.
  bool Open(uint32_t version, const char *dir) {
    if (!workDir_.Enter(dir)) return false;
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    store.Install(server_);
    server_.SetVersions(version, version);
    if (!server_.Start()) return false;
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
    std::strcpy(control.user, "Demo");
    std::strcpy(control.server, "127.0.0.1");
    std::strcpy(control.charset, "UTF-8");
    // As in the fixture, initialization results 0 and 1 count as success.
    return QXInitialization(&control, &status) < 2;
  }
  ~EntrySession() {
    // The session is ended before the server stops, and the port variable is removed so it cannot
    // reach a later test.
    QXTermination(&control, &status);
    FreeQXStatusList(&status, 0);
    server_.Stop();
    unsetenv("QXTCPPORT");
    EXPECT_TRUE(workDir_.Leave());
  }
  // Public, so tests can put entries into the store under its lock and pass control and status to
  // the API.
  qxtest::EntryStore store;
  QXControlStruct control{};
  QXStatusList status{};

 private:
  qxtest::SessionWorkDir workDir_;
  qxtest::RpcServer server_;
};

TEST(VersionStepsRepeatTest, RepeatedCallsAt10ReuseTheStubsReplyBlock) {
  EntrySession open;
  ASSERT_TRUE(open.Open(10, "qxrepeat"));
  QXControlStruct &control = open.control;
  QXStatusList &status = open.status;
  QXFieldValueStruct item{};
  item.fieldId = 8;
  // One integer value, data type 2 holding 5 in field 8, is enough to create the entry.
  item.value.dataType = static_cast<QXDataType>(2);
  item.value.value.integerValue = 5;
  QXFieldValueList values{1, &item};
  QXEntryId id{};
  ASSERT_EQ(QXCreateEntry(&control, "Form", &values, id, &status), 0);
  QXEntryIdList ids{1, &id};
  QXSessionState *session = qxapi::FindSession(control.sessionId).get();
  ASSERT_NE(session, nullptr);
  // Reads the reply buffer that the session holds for procedure 1's stub at a given version,
  // indexed by that stub's slot.
  auto block = [&](uint32_t version) { return session->stubReplyBuffers[FindStub(1, version)->slot]; };
  void *first = nullptr;
  for (int i = 0; i < 1000; ++i) {
    QXFieldValueList got{};
    ASSERT_EQ(QXGetEntry(&control, "Form", &ids, nullptr, &got, &status), 0);
    ASSERT_EQ(got.count, 1u);
    // Each reply's values are freed, so only the stub's reply block can carry over from one call
    // to the next.
    FreeQXFieldValueList(&got, 0);
    // The block is recorded after the first read and must be the same pointer after every later
    // one.
    if (i == 0) first = block(10);
    ASSERT_EQ(block(10), first);
  }
  EXPECT_NE(first, nullptr);
  // Versions 11 and 12 were never used on this server, so their slots stay null.
  EXPECT_EQ(block(11), nullptr);
  EXPECT_EQ(block(12), nullptr);
}

// A password value returned by a read, put into the form the server takes
// back: scrambled into 30 characters for protocol 9 and below, enciphered
// into the 120-character block under the general password key from 10.
std::string Deciphered(const char *text) {
  // GetKeyBlock(1, ...) fills the key block that the text key then uses.
  uint8_t block[qx::crypto::kKeyBlockSize];
  EXPECT_TRUE(qx::crypto::GetKeyBlock(1, block));
  qx::crypto::TextKey key{qx::crypto::kKeyBlockSize, block};
  std::string copy(text);
  // The text is grown to kPasswordBlockChars and a NUL so decrypting in place has a full block to
  // work on; c_str() then cuts the result at its first NUL.
  copy.resize(qx::crypto::kPasswordBlockChars + 1, '\0');
  EXPECT_EQ(qx::crypto::DecryptTextFromBase64(&key, &copy[0]), 0);
  return copy.c_str();
}

std::string Unscrambled(const char *text) {
  // At most 30 characters are copied into a zeroed 31-byte array, so the scrambled text always
  // ends with a NUL.
  char copy[31] = {};
  std::strncpy(copy, text, 30);
  qx::crypto::UnscrambleText(qx::crypto::GetKeySet()->scramblerKey1, copy);
  return copy;
}

QXValueStruct TextValue(const char *text) {
  QXValueStruct value{};
  value.dataType = static_cast<QXDataType>(QX_DATA_TYPE_CHAR);
  // size counts the NUL, so the heap copy is a whole C string; each test frees it with
  // FreeQXValueStruct.
  size_t size = std::strlen(text) + 1;
  value.value.text = static_cast<char *>(QXHeapAlloc(size));
  std::memcpy(value.value.text, text, size);
  return value;
}

TEST(PasswordValueTest, ReturnedPasswordsTakeTheFormOfTheServersProtocol) {
  // A 40-character password is cut to 30 when scrambled for protocol 9.
  const std::string forty(40, 'p');
  struct Row {
    uint32_t version;
    const char *text;
    std::string (*read)(const char *);
    size_t length;
    std::string back;
  } rows[] = {
      {9, forty.c_str(), Unscrambled, 30, std::string(30, 'p')},
      {8, "secret", Unscrambled, 30, "secret"},
      {10, "secret", Deciphered, 120, "secret"},
      {12, "", Deciphered, 120, ""},
  };
  // For each version, the prepared text must have the row's length, must not contain the plain
  // "secret", and must read back to the row's text.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.version);
    QXValueStruct value = TextValue(row.text);
    QXStatusList status{};
    // PreparePasswordValue returns 0 and adds no status item for any of these rows.
    ASSERT_EQ(qx::compat::PreparePasswordValue(row.version, CS_UTF8, &value, &status), 0);
    ASSERT_NE(value.value.text, nullptr);
    EXPECT_EQ(std::strlen(value.value.text), row.length);
    EXPECT_EQ(std::string(value.value.text).find("secret"), std::string::npos);
    EXPECT_EQ(row.read(value.value.text), row.back);
    EXPECT_EQ(status.numItems, 0u);
    FreeQXValueStruct(&value, 0);
  }
}

TEST(PasswordValueTest, NoMemoryMakesTheValueNullWith154AndTheNextValueIsPrepared) {
  QXValueStruct value = TextValue("secret");
  QXStatusList status{};
  qx::rec::heapFailAt(1);
  // With the first allocation failing, the call returns 2, turns the value into a NULL data type
  // with a null text, and adds a single status item, 154.
  EXPECT_EQ(qx::compat::PreparePasswordValue(10, CS_UTF8, &value, &status), 2);
  qx::rec::heapFailAt(0);
  EXPECT_EQ(value.dataType, static_cast<QXDataType>(QX_DATA_TYPE_NULL));
  EXPECT_EQ(value.value.text, nullptr);
  ASSERT_EQ(status.numItems, 1u);
  EXPECT_EQ(status.statusList[0].messageNum, 154);
  FreeQXStatusList(&status, 0);
  // A fresh value prepared afterwards deciphers normally, so the failure left nothing behind that
  // affects the next call.
  value = TextValue("secret");
  EXPECT_EQ(qx::compat::PreparePasswordValue(10, CS_UTF8, &value, &status), 0);
  EXPECT_EQ(Deciphered(value.value.text), "secret");
  FreeQXValueStruct(&value, 0);
}

// The entry reads hand the login password field (102) over in its
// protected form; other character values stay as the server sent them.
TEST(PasswordValueTest, EntryReadsProtectThePasswordFieldTheyReturn) {
  // The same read runs against servers of protocol 12 and 10, each with its own session and store.
  for (uint32_t version : {12u, 10u}) {
    SCOPED_TRACE(version);
    EntrySession open;
    ASSERT_TRUE(open.Open(version, "qxpasswords"));
    qxtest::EntryStore &store = open.store;
    QXControlStruct &control = open.control;
    QXStatusList &status = open.status;
    {
      // The store is written under its lock because the server is already running.
      std::lock_guard<std::mutex> hold(store.lock);
      std::string key = qxtest::EntryStore::Key("Form", "000000000000001");
      // Field 8 holds an integer while 102 and 103 hold texts; only the character values are
      // compared below.
      store.entries[key][8] = 5;
      store.entries[key][102] = "secret";
      store.entries[key][103] = "plain";
      store.created = 1;
    }
    QXEntryId id = "000000000000001";
    QXEntryIdList one{1, &id};
    QXEntryIdListList ids{1, &one};
    QXBooleanList exists{};
    QXFieldValueListList got{};
    QXInternalId wanted[] = {8, 102, 103};
    QXInternalIdList fields{3, wanted};
    // One list holding one entry id, and three fields asked for.
    ASSERT_EQ(QXGetMultipleEntries(&control, "Form", &ids, &fields, &exists, &got, &status), 0);
    std::map<uint32_t, std::string> texts;
    ASSERT_EQ(got.count, 1u);
    for (uint32_t i = 0; i < got.items[0].count; ++i) {
      const QXFieldValueStruct &item = got.items[0].items[i];
      // Only character values are collected, so field 8's integer is skipped.
      if (item.value.dataType == static_cast<QXDataType>(QX_DATA_TYPE_CHAR))
        texts[item.fieldId] = item.value.value.text;
    }
    FreeQXBooleanList(&exists, 0);
    FreeQXFieldValueListList(&got, 0);
    EXPECT_EQ(texts[103], "plain");
    // At both protocols, field 102 arrives as a block of kPasswordBlockChars that deciphers to
    // "secret".
    ASSERT_EQ(texts[102].size(), qx::crypto::kPasswordBlockChars);
    EXPECT_EQ(Deciphered(texts[102].c_str()), "secret");
  }
}

}  // namespace

namespace {

// The protocol-12 procedure table: every procedure with its operation.
const struct {
  // The rows are kept in ascending procedure order, and kServerRecords must match them row by row.
  uint32_t procedure;
  const char *operation;
} kProtocol12[] = {
    {1, "GetEntry"}, {2, "SetEntry"}, {3, "CreateEntry"}, {4, "DeleteEntry"},
    {5, "GetListEntry"}, {6, "GetEntryStatistics"}, {7, "GetSchema"}, {8, "SetSchema"},
    {9, "CreateSchema"}, {10, "DeleteSchema"}, {11, "GetListSchema"}, {12, "GetField"},
    {13, "SetField"}, {14, "CreateField"}, {15, "GetListField"}, {16, "GetCharMenu"},
    {17, "SetCharMenu"}, {18, "CreateCharMenu"}, {19, "DeleteCharMenu"},
    {20, "GetListCharMenu"}, {21, "GetFilter"}, {22, "SetFilter"}, {23, "CreateFilter"},
    {24, "DeleteFilter"}, {25, "GetListFilter"}, {32, "VerifyUser"}, {33, "GetListGroup"},
    {34, "Export"}, {35, "Import"}, {36, "GetServerInfo"}, {37, "MergeEntry"},
    {38, "GetActiveLink"}, {39, "SetActiveLink"}, {40, "CreateActiveLink"},
    {41, "DeleteActiveLink"}, {42, "GetListActiveLink"}, {43, "DeleteField"},
    {44, "SetServerInfo"}, {45, "GetFile"}, {46, "GetListUser"}, {47, "SetImpersonatedUser"},
    {48, "GetEscalation"}, {49, "SetEscalation"}, {50, "CreateEscalation"},
    {51, "DeleteEscalation"}, {52, "GetListEscalation"}, {53, "SetFullTextInfo"},
    {54, "GetFullTextInfo"}, {55, "ExpandQueryMenu"}, {56, "DeleteMultipleFields"},
    {57, "GetServerStatistics"}, {58, "Proc58"}, {59, "GetListSQL"}, {60, "Proc60"},
    {61, "ExecuteProcess"}, {62, "GetVUI"}, {63, "SetVUI"}, {64, "CreateVUI"},
    {65, "DeleteVUI"}, {66, "GetListVUI"}, {67, "GetMultipleEntries"}, {68, "GetSupportFile"},
    {69, "SetSupportFile"}, {70, "Proc70"}, {71, "DeleteSupportFile"},
    {72, "GetListSupportFile"}, {73, "GetListEntryWithFields"}, {74, "GetContainer"},
    {75, "SetContainer"}, {76, "CreateContainer"}, {77, "DeleteContainer"},
    {78, "GetListContainer"}, {79, "GetMultipleFields"}, {80, "GetEntryBLOB"}, {81, "Cancel"},
    {82, "GetMultipleActiveLinks"}, {83, "GetMultipleFilters"}, {84, "GetMultipleEscalations"},
    {85, "GetMultipleContainers"}, {86, "GetMultipleSchemas"}, {87, "GetMultipleCharMenus"},
    {88, "GetMultipleVUIs"}, {90, "CreateUser"}, {91, "DeleteUser"}, {92, "CreateGroup"},
    {93, "DeleteGroup"}, {94, "ValidateFormCache"}, {95, "ExchangeKey"}, {96, "ConfirmKey"},
    {97, "GetServerInfoPlain"}, {98, "EncryptedCall"}, {99, "GetLocalizedValue"},
    {100, "Signal"}, {101, "GetListSchemaWithAlias"}, {102, "RegisterForAlerts"},
    {103, "DeregisterForAlerts"}, {104, "GetListAlertUser"},
    {106, "GetListExtSchemaCandidates"}, {107, "GetMultipleExtFieldCandidates"},
    {108, "ExpandSSMenu"}, {114, "GetMultipleLocalizedValues"}, {115, "GetAlertCount"},
    {116, "GetListSQLForActiveLink"}, {117, "ExecuteProcessForActiveLink"},
    {118, "ExpandServerMenu"}, {119, "XMLCreateEntry"}, {120, "XMLSetEntry"},
    {121, "XMLGetEntry"}, {122, "XMLDeleteEntry"}, {123, "GetMultipleCurrencyRatioSets"},
    {124, "UnImport"}, {125, "GetMultipleEntryPoints"}, {126, "GetListRole"},
    {127, "GetListApplicationState"}, {128, "GetApplicationState"},
    {129, "SetApplicationState"}, {132, "Proc132"}, {133, "Proc133"},
    {134, "EndBulkEntryTransaction"}, {135, "GetListEntryBlocks"}, {136, "ServiceEntry"},
};
// The count is checked at compile time, so a row added here without one in kServerRecords fails to
// build.
static_assert(sizeof kProtocol12 / sizeof kProtocol12[0] == 121, "121 procedures");

// Every procedure of protocol 12 has exactly one stub row of that version,
// under its operation name, with both codecs, and no row of protocol 12
// names a procedure outside the table.
TEST(ProcedureTableTest, EveryProtocol12ProcedureHasExactlyOneStubRow) {
  size_t count = 0;
  const StubInfo *stubs = StubTable(&count);
  std::set<uint32_t> listed;
  for (const auto &row : kProtocol12) {
    listed.insert(row.procedure);
    SCOPED_TRACE(row.operation);
    // Counts the protocol-12 stubs for this procedure; exactly one must exist.
    int rows = 0;
    for (size_t i = 0; i < count; ++i) {
      const StubInfo &stub = stubs[i];
      if (stub.version != 12 || stub.procedure != row.procedure) continue;
      ++rows;
      EXPECT_STREQ(stub.operation, row.operation);
      // Both the argument codec and the reply codec must be set for the row.
      EXPECT_NE(stub.argCodec, nullptr);
      EXPECT_NE(stub.replyCodec, nullptr);
    }
    EXPECT_EQ(rows, 1) << row.procedure;
  }
  // This second pass finds protocol-12 stubs whose procedure is absent from the table.
  for (size_t i = 0; i < count; ++i) {
    if (stubs[i].version == 12) {
      EXPECT_EQ(listed.count(stubs[i].procedure), 1u) << stubs[i].operation;
    }
  }
}

}  // namespace

namespace {

// The test server's own codecs of each protocol-12 procedure, in the order
// of the table above: its request and its reply record.
struct ServerRecords {
  // One row per protocol-12 procedure, holding the test server's codecs and record sizes for its
  // request and its reply.
  uint32_t procedure;
  xdrproc_t request;
  size_t requestSize;
  xdrproc_t reply;
  size_t replySize;
};
// TW expands to four initializers, each codec cast to xdrproc_t followed by the size of its record
// type, so a row names each type only once.
#define TW(request, reply)                                                       \
  reinterpret_cast<xdrproc_t>(xdr_##request), sizeof(request),                   \
      reinterpret_cast<xdrproc_t>(xdr_##reply), sizeof(reply)
// Rows must follow kProtocol12's order, because the record test asserts that the procedure numbers
// match index by index.
const ServerRecords kServerRecords[] = {
    {1, TW(tw_get_entry_args_v12, tw_get_entry_result_v12)},
    {2, TW(tw_set_entry_args_v12, tw_status_result_v12)},
    {3, TW(tw_create_entry_args_v12, tw_entry_id_result_v12)},
    {4, TW(tw_delete_entry_args_v12, tw_status_result_v12)},
    {5, TW(tw_list_entry_args_v12, tw_list_entry_result_v12)},
    {6, TW(tw_statistics_args_v12, tw_statistics_result_v12)},
    {7, TW(tw_name_option_args_v12, tw_get_schema_result_v12)},
    {8, TW(tw_set_schema_args_v12, tw_status_result_v12)},
    {9, TW(tw_create_schema_args_v12, tw_status_result_v12)},
    {10, TW(tw_name_option_args_v12, tw_status_result_v12)},
    {11, TW(tw_list_schema_args_v12, tw_list_schema_result_v12)},
    {12, TW(tw_form_object_args_v12, tw_get_field_result_v12)},
    {13, TW(tw_set_field_args_v12, tw_status_result_v12)},
    {14, TW(tw_create_field_args_v12, tw_created_id_result_v12)},
    {15, TW(tw_list_field_args_v12, tw_id_list_result_v12)},
    {16, TW(tw_name_option_args_v12, tw_get_menu_result_v12)},
    {17, TW(tw_set_menu_args_v12, tw_status_result_v12)},
    {18, TW(tw_create_menu_args_v12, tw_status_result_v12)},
    {19, TW(tw_name_option_args_v12, tw_status_result_v12)},
    {20, TW(tw_list_menu_args_v12, tw_counted_names_result_v12)},
    {21, TW(tw_name_option_args_v12, tw_get_filter_result_v12)},
    {22, TW(tw_set_filter_args_v12, tw_status_result_v12)},
    {23, TW(tw_create_filter_args_v12, tw_status_result_v12)},
    {24, TW(tw_name_option_args_v12, tw_status_result_v12)},
    {25, TW(tw_list_workflow_args_v12, tw_counted_names_result_v12)},
    {32, TW(tw_control_args_v12, tw_verify_user_result_v12)},
    {33, TW(tw_get_list_group_args_v12, tw_get_list_group_result_v12)},
    {34, TW(tw_export_args_v12, tw_text_result_v12)},
    {35, TW(tw_import_args_v12, tw_status_result_v12)},
    {36, TW(tw_info_args_v12, tw_info_result_v12)},
    {37, TW(tw_merge_entry_args_v12, tw_entry_id_result_v12)},
    {38, TW(tw_name_option_args_v12, tw_get_active_link_result_v12)},
    {39, TW(tw_set_active_link_args_v12, tw_status_result_v12)},
    {40, TW(tw_create_active_link_args_v12, tw_status_result_v12)},
    {41, TW(tw_name_option_args_v12, tw_status_result_v12)},
    {42, TW(tw_list_workflow_args_v12, tw_counted_names_result_v12)},
    {43, TW(tw_form_object_args_v12, tw_status_result_v12)},
    {44, TW(tw_set_info_args_v12, tw_status_result_v12)},
    {45, TW(tw_file_args_v12, tw_text_result_v12)},
    {46, TW(tw_get_list_user_args_v12, tw_get_list_user_result_v12)},
    {47, TW(tw_set_impersonated_user_args_v12, tw_status_result_v12)},
    {48, TW(tw_name_option_args_v12, tw_get_escalation_result_v12)},
    {49, TW(tw_set_escalation_args_v12, tw_status_result_v12)},
    {50, TW(tw_create_escalation_args_v12, tw_status_result_v12)},
    {51, TW(tw_name_option_args_v12, tw_status_result_v12)},
    {52, TW(tw_list_workflow_args_v12, tw_counted_names_result_v12)},
    {53, TW(tw_set_fulltext_args_v12, tw_status_result_v12)},
    {54, TW(tw_info_args_v12, tw_get_fulltext_result_v12)},
    {55, TW(tw_expand_query_args_v12, tw_expand_query_result_v12)},
    {56, TW(tw_delete_fields_args_v12, tw_status_result_v12)},
    {57, TW(tw_info_args_v12, tw_info_result_v12)},
    {58, TW(tw_proc58_args_v12, tw_text_result_v12)},
    {59, TW(tw_list_sql_args_v12, tw_list_sql_result_v12)},
    {60, TW(tw_name_args_v12, tw_name_list_result_v12)},
    {61, TW(tw_process_args_v12, tw_process_result_v12)},
    {62, TW(tw_form_object_args_v12, tw_get_vui_result_v12)},
    {63, TW(tw_set_vui_args_v12, tw_status_result_v12)},
    {64, TW(tw_create_vui_args_v12, tw_created_id_result_v12)},
    {65, TW(tw_delete_vui_args_v12, tw_status_result_v12)},
    {66, TW(tw_form_time_args_v12, tw_id_list_result_v12)},
    {67, TW(tw_multiple_entries_args_v12, tw_multiple_entries_result_v12)},
    {68, TW(tw_support_get_args_v12, tw_get_support_file_result_v12)},
    {69, TW(tw_support_set_args_v12, tw_status_result_v12)},
    {70, TW(tw_support_set_args_v12, tw_status_result_v12)},
    {71, TW(tw_support_delete_args_v12, tw_status_result_v12)},
    {72, TW(tw_support_list_args_v12, tw_support_id_list_result_v12)},
    {73, TW(tw_list_entry_args_v12, tw_text_result_v12)},
    {74, TW(tw_get_container_args_v12, tw_get_container_result_v12)},
    {75, TW(tw_set_container_args_v12, tw_status_result_v12)},
    {76, TW(tw_create_container_args_v12, tw_status_result_v12)},
    {77, TW(tw_name_option_args_v12, tw_status_result_v12)},
    {78, TW(tw_get_list_container_args_v12, tw_get_list_container_result_v12)},
    {79, TW(tw_form_ids_args_v12, tw_multiple_fields_result_v12)},
    {80, TW(tw_get_blob_args_v12, tw_text_result_v12)},
    {81, TW(tw_control_args_v12, tw_status_result_v12)},
    {82, TW(tw_get_multiple_args_v12, tw_multiple_active_links_result_v12)},
    {83, TW(tw_get_multiple_args_v12, tw_multiple_filters_result_v12)},
    {84, TW(tw_get_multiple_args_v12, tw_multiple_escalations_result_v12)},
    {85, TW(tw_get_multiple_containers_args_v12, tw_multiple_containers_result_v12)},
    {86, TW(tw_multiple_schemas_args_v12, tw_multiple_schemas_result_v12)},
    {87, TW(tw_get_multiple_args_v12, tw_multiple_menus_result_v12)},
    {88, TW(tw_form_id_list_args_v12, tw_multiple_vuis_result_v12)},
    {90, TW(tw_create_user_args_v12, tw_status_only)},
    {91, TW(tw_utility_name_args_v12, tw_status_only)},
    {92, TW(tw_create_group_args_v12, tw_status_only)},
    {93, TW(tw_utility_name_args_v12, tw_status_only)},
    {94, TW(tw_validate_form_cache_args_v12, tw_validate_form_cache_result_v12)},
    {95, TW(tw_exchange_key_args_v12, tw_exchange_key_result_v12)},
    {96, TW(tw_confirm_key_args_v12, tw_text_result_v12)},
    {97, TW(tw_info_args_v12, tw_info_result_v12)},
    {98, TW(tw_envelope_args, tw_envelope_result)},
    {99, TW(tw_get_localized_value_args_v12, tw_get_localized_value_result_v12)},
    {100, TW(tw_signal_args_v12, tw_status_result_v12)},
    {101, TW(tw_list_schema_alias_args_v12, tw_list_schema_alias_result_v12)},
    {102, TW(tw_alert_registration_args_v12, tw_status_result_v12)},
    {103, TW(tw_alert_registration_args_v12, tw_status_result_v12)},
    {104, TW(tw_control_args_v12, tw_name_list_result_v12)},
    {106, TW(tw_control_uint_args_v12, tw_schema_candidates_result_v12)},
    {107, TW(tw_field_candidates_args_v12, tw_field_candidates_result_v12)},
    {108, TW(tw_expand_ss_args_v12, tw_menu_result_v12)},
    {114, TW(tw_get_multiple_localized_values_args_v12,
             tw_get_multiple_localized_values_result_v12)},
    {115, TW(tw_alert_count_args_v12, tw_alert_count_result_v12)},
    {116, TW(tw_sql_for_active_link_args_v12, tw_sql_for_active_link_result_v12)},
    {117, TW(tw_process_for_active_link_args_v12, tw_process_for_active_link_result_v12)},
    {118, TW(tw_menu_result_v12, tw_menu_result_v12)},
    {119, TW(tw_xml_entry_args_v12, tw_text_result_v12)},
    {120, TW(tw_xml_set_entry_args_v12, tw_text_result_v12)},
    {121, TW(tw_xml_entry_args_v12, tw_text_result_v12)},
    {122, TW(tw_xml_delete_entry_args_v12, tw_status_result_v12)},
    {123, TW(tw_timestamp_list_args_v12, tw_wire_names_result_v12)},
    {124, TW(tw_import_args_v12, tw_status_result_v12)},
    {125, TW(tw_get_multiple_entry_points_args_v12, tw_multiple_entry_points_result_v12)},
    {126, TW(tw_get_list_role_args_v12, tw_get_list_role_result_v12)},
    {127, TW(tw_control_args_v12, tw_name_list_result_v12)},
    {128, TW(tw_application_args_v12, tw_get_application_state_result_v12)},
    {129, TW(tw_set_application_state_args_v12, tw_status_result_v12)},
    {132, TW(tw_application_args_v12, tw_entry_id_list_result_v12)},
    {133, TW(tw_application_args_v12, tw_entry_id_list_result_v12)},
    {134, TW(tw_end_bulk_args_v12, tw_end_bulk_result_v12)},
    {135, TW(tw_list_entry_blocks_args_v12, tw_list_entry_blocks_result_v12)},
    {136, TW(tw_service_entry_args_v12, tw_get_entry_result_v12)},
};
#undef TW
// Checked against the 121 of kProtocol12, so the two tables keep the same length.
static_assert(sizeof kServerRecords / sizeof kServerRecords[0] == 121, "121 procedures");

// The schedules of the filling stream; each is tried from every start.
struct Schedule {
  // The words the filling stream hands out as a codec decodes, starting from a chosen index.
  std::vector<uint32_t> words;
  // Whether the server fills records from it too. Data type 11 is the
  // protocol-7 attachment, which the kit reads and then sends in the later
  // form (49) to a protocol-12 server: only the kit fills from a schedule
  // that holds it.
  bool serverFills;
};
// Each schedule is tried from every start index, so {1, 2, 0, 3} yields four different fill
// sequences.
const Schedule kSchedules[] = {
    {{1, 2, 0, 3}, true},
    {{2, 1, 4, 0, 5, 3, 1}, true},
    {{1, 6, 2, 0, 7, 3, 8, 1, 9}, true},
    {{1}, true},
    {{1, 1, 0}, true},
    // Arms numbered above the small counts: data types, limits, actions.
    {{1, 12, 0, 13, 2, 10, 1, 14, 0, 33, 1, 34, 2, 40, 1, 42, 0, 43, 1, 49, 0, 41}, true},
    // Operand tags of fields, currency parts, variables and queries.
    {{1, 4, 50, 2, 53, 0, 54, 1, 99, 3, 24, 4, 52, 1, 6, 0, 26, 2, 51, 1, 55, 0, 12}, true},
    {{1, 11, 0, 12, 2, 11, 1, 14, 0, 11, 1, 13}, false},
};
// Words a filled record may take before the stream gives only zeros.
constexpr size_t kFillBudget = 400;

// A record of `size` zeroed bytes that `codec` frees at the end.
class CodedRecord {
 public:
  // calloc zeroes the record, so every pointer in it starts null.
  CodedRecord(xdrproc_t codec, size_t size) : codec_(codec), data_(std::calloc(1, size)) {}
  ~CodedRecord() {
    // xdr_free releases what the codec allocated inside the record, and std::free then releases
    // the record itself.
    xdr_free(codec_, static_cast<char *>(data_));
    std::free(data_);
  }
  // Copying is deleted, since two copies would free the same record twice.
  CodedRecord(const CodedRecord &) = delete;
  CodedRecord &operator=(const CodedRecord &) = delete;
  void *data() { return data_; }

 private:
  xdrproc_t codec_;
  void *data_;
};

using WireBytes = std::vector<uint8_t>;

// xdr_sizeof gives the encoded size, and four spare bytes are added. The vector is cut back to the
// stream position on success, or to nothing on failure.
bool EncodeWith(xdrproc_t codec, void *record, WireBytes *out) {
  unsigned long size = xdr_sizeof(codec, record);
  out->assign(size + 4, 0);
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(out->data()), static_cast<u_int>(out->size()),
                XDR_ENCODE);
  bool done = codec(&stream, record, 0) != 0;
  out->resize(done ? xdr_getpos(&stream) : 0);
  xdr_destroy(&stream);
  return done;
}

// Each byte becomes two hex digits, with a space every four bytes: {0,0,0,1,0,0,0,12} gives
// "00000001 0000000c".
std::string HexOf(const WireBytes &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0 && i % 4 == 0) text += ' ';
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// side is "kit" or "server" and is used in messages; size is what CodedRecord allocates for the
// codec's record.
struct Codec {
  const char *side;
  xdrproc_t codec;
  size_t size;
};

// NotFilled means the writer could not decode from the schedule at all, which does not count as a
// failure.
enum class Filled { NotFilled, Agreed, Disagreed };

// Fills a record of `writer` from the schedule, encodes it, has `reader`
// decode exactly those bytes and encode them back unchanged. `bytes` gets
// what the writer sent; `why` what went wrong.
Filled FillAndCompare(const Codec &writer, const Codec &reader, const std::vector<uint32_t> &plan,
                      size_t start, WireBytes *bytes, std::string *why) {
  // First the writer's codec decodes a record from the filling stream, which is bounded by
  // kFillBudget words.
  CodedRecord filled(writer.codec, writer.size);
  {
    qxtest::FillingStream fill(plan, start, kFillBudget);
    // The stream lives in a scope of its own, so it is destroyed before the record is used.
    if (!writer.codec(fill.stream(), filled.data(), 0)) return Filled::NotFilled;
  }
  // Next the filled record is encoded; a writer that cannot encode what it decoded disagrees with
  // itself.
  if (!EncodeWith(writer.codec, filled.data(), bytes)) {
    *why = std::string(writer.side) + " cannot encode the record it decoded";
    return Filled::Disagreed;
  }
  CodedRecord read(reader.codec, reader.size);
  WireBytes copy(*bytes);
  // The stream is given only bytes->size(), so the appended byte is never read.
  copy.push_back(0);  // never a zero-size stream
  XDR stream;
  xdrmem_create(&stream, reinterpret_cast<char *>(copy.data()), static_cast<u_int>(bytes->size()),
                XDR_DECODE);
  bool decoded = reader.codec(&stream, read.data(), 0) != 0;
  size_t used = xdr_getpos(&stream);
  xdr_destroy(&stream);
  // The reader must decode exactly the writer's bytes, no fewer.
  if (!decoded || used != bytes->size()) {
    *why = std::string(reader.side) + (decoded ? " reads " : " stops after ") +
           std::to_string(used) + " of the " + std::to_string(bytes->size()) + " bytes of " +
           writer.side + ": " + HexOf(*bytes);
    return Filled::Disagreed;
  }
  WireBytes again;
  // Finally the reader encodes the record back, and the result must equal the writer's bytes.
  if (!EncodeWith(reader.codec, read.data(), &again) || again != *bytes) {
    size_t at = 0;
    while (at < again.size() && at < bytes->size() && again[at] == (*bytes)[at]) ++at;
    // The first differing byte is rounded down to its word, so a difference at byte 13 is reported
    // from byte 12.
    at &= ~size_t{3};
    // from shows the bytes from `at` to the end, clamped so that a shorter encoding yields an
    // empty string.
    auto from = [at](const WireBytes &all) {
      return HexOf(WireBytes(all.begin() + static_cast<std::ptrdiff_t>(std::min(at, all.size())),
                             all.end()));
    };
    *why = std::string(reader.side) + " writes back, from byte " + std::to_string(at) + ": " +
           from(again) + "\n  for " + writer.side + "'s " + from(*bytes);
    return Filled::Disagreed;
  }
  return Filled::Agreed;
}

// Every row of the protocol-12 table: its request and its reply record,
// filled by the kit's codec and by the test server's, go through the other
// side's codec and back byte for byte, over every schedule that fills them.
// Each record must be filled by at least one schedule on each side.
TEST(ProcedureTableTest, EveryProtocol12RecordAgreesWithTheServersCodec) {
  QXWireContext context;
  context.protocolVersion = 12;
  // Protocol 12 applies to every codec here, held by the scope until the test ends.
  WireContextScope scope(&context);
  // The smallest number of distinct records the kit filled for any one record, printed at the end;
  // it starts at the largest size_t.
  size_t fewestShapes = ~size_t{0};
  std::string fewestAt;
  for (size_t i = 0; i < sizeof kServerRecords / sizeof kServerRecords[0]; ++i) {
    const ServerRecords &row = kServerRecords[i];
    // Index i of both tables must name the same procedure, since the server codecs are matched to
    // the kit's stubs by index.
    ASSERT_EQ(row.procedure, kProtocol12[i].procedure) << "the two tables list the same procedures";
    const StubInfo *stub = FindStub(row.procedure, 12);
    ASSERT_NE(stub, nullptr) << row.procedure;
    const struct {
      const char *record;
      Codec kit, server;
    } records[] = {
        {"request", {"kit", stub->argCodec, stub->argSize}, {"server", row.request, row.requestSize}},
        {"reply", {"kit", stub->replyCodec, stub->replySize}, {"server", row.reply, row.replySize}},
    };
    for (const auto &record : records) {
      // Each record is tried in both directions: first the kit writes and the server reads, then
      // the server writes and the kit reads.
      for (bool kitWrites : {true, false}) {
        const Codec &writer = kitWrites ? record.kit : record.server;
        const Codec &reader = kitWrites ? record.server : record.kit;
        SCOPED_TRACE(std::string(stub->operation) + " " + record.record + " written by " +
                     writer.side);
        std::set<WireBytes> shapes;
        int failures = 0;
        for (const Schedule &plan : kSchedules) {
          // Schedules holding protocol-7 words are filled only on the kit's side.
          if (!kitWrites && !plan.serverFills) continue;
          for (size_t start = 0; start < plan.words.size(); ++start) {
            WireBytes bytes;
            std::string why;
            Filled outcome = FillAndCompare(writer, reader, plan.words, start, &bytes, &why);
            // Distinct byte strings are counted, so two schedules that give the same record count
            // once.
            if (outcome == Filled::Agreed) shapes.insert(bytes);
            // At most two failure messages per record and direction, so one broken codec does not
            // flood the output.
            if (outcome == Filled::Disagreed && ++failures <= 2) ADD_FAILURE() << why;
          }
        }
        // Each record must be filled at least once in each direction.
        EXPECT_FALSE(shapes.empty()) << "no schedule fills the record";
        // Only the kit's side counts toward the fewest-records figure.
        if (kitWrites && shapes.size() < fewestShapes) {
          fewestShapes = shapes.size();
          fewestAt = std::string(stub->operation) + " " + record.record;
        }
      }
    }
  }
  std::cout << "[ filled   ] fewest different records the kit filled: " << fewestShapes << " ("
            << fewestAt << ")\n";
}

}  // namespace
