// The shared procedure records, pinned by hand-written bytes in both
// directions and read back by the test server's own codecs; the width and
// layout changes between protocol versions.
#include "wire_fixture.h"

#include <functional>
#include <type_traits>
#include <utility>

#include "rpc/wire_admin_records.h"
#include "rpc/wire_entry_records.h"
#include "rpc/wire_maintenance_records.h"
#include "rpc/wire_shared_records.h"
#include "rpc/wire_transfer_records.h"
#include "rpc/wire_user_records.h"
#include "tw_older_v7.h"
#include "tw_wire.h"

namespace {

// Casts away const so that string literals can fill the char * members of the records. Nothing in
// this file writes through these pointers.
char *S(const char *text) { return const_cast<char *>(text); }

// The control record every row starts from: all zero but the last-chunk
// byte, so its bytes are the blank form of each generation.
const char *const kBlank1 = "00x136 00000001 ";  // 7 to 10
// Each blank is a run of zero bytes followed by the word 1 for the control byte that MakeRow sets.
// Before any payload, generations 7 to 10 therefore take 136 + 4 = 140 bytes, generation 11 takes
// 184 and generation 12 takes 100.
const char *const kBlank2 = "00x180 00000001 ";  // 11: spare text, six strings, properties
const char *const kBlank3 = "00x96 00000001 ";   // 12: strings for user, password, spare

// The specialization exists only when T has a member named control. Records such as CreateUserArgs
// fall back to false_type, and their rows carry no blank prefix.
template <typename T, typename = void>
struct HasControl : std::false_type {};
template <typename T>
struct HasControl<T, std::void_t<decltype(std::declval<T>().control)>> : std::true_type {};

// One named check. The name goes to SCOPED_TRACE, so a failing assertion shows which record it
// came from.
struct Row {
  std::string name;
  std::function<void()> check;
};

// The check runs later, inside the test body, so everything it uses is captured by value. Any
// pointer that fill stores must therefore point at storage that outlives Rows(). A row with no
// server codec skips the server comparison.
template <typename T>
Row MakeRow(const char *name, Codec<T> codec, std::function<void(T *)> fill, std::string hex,
            xdrproc_t server = nullptr, size_t serverSize = 0) {
  return {name, [=] {
            T record;
            // Zero-filling first turns every member that fill leaves alone into a null pointer, an
            // empty count or zero. These are what the bare 00000000 words in the expected bytes
            // stand for.
            std::memset(&record, 0, sizeof record);
            // if constexpr drops this statement for records without control, so the template still
            // compiles for them. The 1 becomes the last word of each kBlank.
            if constexpr (HasControl<T>::value) record.control.controlByte = 1;
            fill(&record);
            Bytes expected = Hex(hex);
            // The same bytes are checked in both directions: the codec's encoding of record, and
            // the decoding of expected.
            ExpectBothWays(codec, &record, expected);
            // The test server's codec then reads the same bytes, so two independently written
            // codecs must agree.
            if (server != nullptr) ExpectServerAgrees(server, serverSize, expected);
          }};
}

// The keys that every support-file request opens with.
void SupportKeys(SupportFileArgs *r) {
  // These four values make every support-file row open with 00000001 00000001 'F' 000000 00000002
  // 00000003 after the blank. That is fileType, the name's length, the name padded to four bytes,
  // then fieldId and fileId.
  r->fileType = 1;
  r->name = S("F");
  r->fieldId = 2;
  r->fileId = 3;
}

// Expands to the last two arguments of MakeRow or ExpectServerAgrees: the test server's codec cast
// to xdrproc_t, and the size of its record type.
#define SERVER(type) reinterpret_cast<xdrproc_t>(xdr_##type), sizeof(type)

// The fill lambdas capture nothing, and the rows run after Rows() returns. These samples therefore
// live at namespace scope so that the pointers they lend stay valid.
QXStatusStruct noteX{2, 8, S("x"), nullptr};
QXName nameAb = "ab";
QXInternalId ids34[] = {3, 4};
QXInternalId id1[] = {1};
char *wireNames[] = {S("f")};
uint32_t four[] = {1, 2, 3, 4};
QXInternalId group5[] = {5};

// In result rows, the trailing 00000000 after the payload is the empty status list. The status v11
// and v12 rows show this, since they send nothing else after the blank.
std::vector<Row> Rows() {
  // The blanks are copied into std::string so that + can join them to each row's payload.
  std::string b1 = kBlank1, b2 = kBlank2, b3 = kBlank3;
  return {
      MakeRow<StatusResult>(
          "status v7", xdr_StatusResult_v7, [](StatusResult *r) { r->status = {1, &noteX}; },
          b1 + "00000001 00000002 00000008 00000001 'x' 000000 00000000",
          SERVER(tw_status_result_v7)),
      MakeRow<StatusResult>("status v11", xdr_StatusResult_v11, [](StatusResult *) {},
                            b2 + "00000000", SERVER(tw_status_result_v11)),
      MakeRow<StatusResult>("status v12", xdr_StatusResult_v12, [](StatusResult *) {},
                            b3 + "00000000", SERVER(tw_status_result_v12)),
      MakeRow<NameListResult>(
          "31-byte names v7", xdr_NameList31Result_v7,
          [](NameListResult *r) { r->names = {1, &nameAb}; },
          b1 + "00000001 'ab' 00x30 00000000", SERVER(tw_name31_list_result_v7)),
      MakeRow<NameListResult>(
          "names v12", xdr_NameListResult_v12, [](NameListResult *r) { r->names = {1, &nameAb}; },
          b3 + "00000001 'ab' 00x254 00000000", SERVER(tw_name_list_result_v12)),
      MakeRow<InternalIdListResult>(
          "ids v11", xdr_InternalIdListResult_v11,
          [](InternalIdListResult *r) { r->ids = {2, ids34}; },
          b2 + "00000002 00000003 00000004 00000000", SERVER(tw_id_list_result_v11)),
      MakeRow<CreatedIdResult>("created id v12", xdr_CreatedIdResult_v12,
                               [](CreatedIdResult *r) { r->id = 0x20000001; },
                               b3 + "20000001 00000000", SERVER(tw_created_id_result_v12)),
      MakeRow<TextResult>(
          "text v12", xdr_TextResult_v12, [](TextResult *r) { r->text = {3, S("hi")}; },
          b3 + "00000003 'hi' 00 00 00000000", SERVER(tw_text_result_v12)),
      MakeRow<WireNameListResult>(
          "counted names v8", xdr_WireNameListResult_v8,
          [](WireNameListResult *r) { r->names = {1, wireNames}; },
          b1 + "00000001 00000002 'f' 00 0000 00000000", SERVER(tw_wire_names_result_v8)),
      MakeRow<ControlArgs>("control only v12", xdr_ControlArgs_v12, [](ControlArgs *) {}, b3,
                           SERVER(tw_control_args_v12)),
      MakeRow<ControlUIntArgs>(
          "user list kind v7 (no time)", xdr_ControlUIntArgs_v7,
          [](ControlUIntArgs *r) { r->value = 2; }, b1 + "00000002",
          SERVER(tw_control_uint_args_v7)),
      MakeRow<GetListUserArgs>(
          "user list v7 (no changed-since time)", xdr_GetListUserArgs_v7,
          [](GetListUserArgs *r) {
            r->listKind = 1;
            // Protocol 7 sends only the list kind, so the changedSince set here must be dropped.
            // The v8 row below adds it as 00000005.
            r->changedSince = 5;
          },
          b1 + "00000001", SERVER(tw_get_list_user_args_v7)),
      MakeRow<GetListUserArgs>(
          "user list v8", xdr_GetListUserArgs_v8,
          [](GetListUserArgs *r) {
            r->listKind = 1;
            r->changedSince = 5;
          },
          b1 + "00000001 00000005", SERVER(tw_get_list_user_args_v8)),
      MakeRow<FormObjectArgs>(
          "form object v7", xdr_FormObjectArgs_v7,
          [](FormObjectArgs *r) {
            r->form = S("F");
            r->objectId = 0x20000001;
            // The form name goes out as length 1 and 'F' padded with three zero bytes. objectId
            // and selector follow as plain words.
            r->selector = 1;
          },
          b1 + "00000001 'F' 000000 20000001 00000001", SERVER(tw_form_object_args_v7)),
      MakeRow<FormIdListArgs>(
          "form ids v12", xdr_FormIdListArgs_v12,
          [](FormIdListArgs *r) {
            r->form = S("F");
            r->ids = {1, id1};
            r->selector = 2;
          },
          b3 + "00000001 'F' 000000 00000001 00000001 00000002 00000000",
          SERVER(tw_form_id_list_args_v12)),
      MakeRow<FormIdListArgs>(
          "form ids v7 (no time)", xdr_FormIdListArgs_v7,
          [](FormIdListArgs *r) {
            r->form = S("F");
            r->ids = {1, id1};
            // The v12 form of this request ends with an extra 00000000 that v7 lacks. This row has
            // no server codec, so only the client codec is pinned.
            r->selector = 2;
          },
          b1 + "00000001 'F' 000000 00000001 00000001 00000002"),
      MakeRow<GetListWorkflowArgs>(
          "workflow list v10", xdr_GetListWorkflowArgs_v10,
          [](GetListWorkflowArgs *r) {
            r->form = S("F");
            // changedSince follows the padded form name as 00000005, before the final 00000000.
            r->changedSince = 5;
          },
          b1 + "00000001 'F' 000000 00000005 00000000", SERVER(tw_get_list_workflow_args_v10)),
      MakeRow<NameArgs>(
          "delete at v9: name only", xdr_NameArgs_v8, [](NameArgs *r) { r->name = S("F"); },
          b1 + "00000001 'F' 000000"),
      MakeRow<NameOptionArgs>(
          "delete at v10: name and option", xdr_NameOptionArgs_v8,
          [](NameOptionArgs *r) {
            r->name = S("F");
            // Both delete rows use v8 codecs. The name-only record stops after the padded name,
            // while this one adds the option as 00000001.
            r->option = 1;
          },
          b1 + "00000001 'F' 000000 00000001"),
      MakeRow<SetImpersonatedUserArgs>(
          "impersonate v11 (31-byte user)", xdr_SetImpersonatedUserArgs_v11,
          [](SetImpersonatedUserArgs *r) {
            std::strcpy(r->user, "u");
            // In v11 the user is a fixed 32-byte field with no length word: 'u' plus 31 zeros. The
            // v12 row below widens it to 256 bytes, 'u' plus 255 zeros.
            r->cacheId = 9;
          },
          b2 + "'u' 00x31 00000009"),
      MakeRow<SetImpersonatedUserArgs>(
          "impersonate v12", xdr_SetImpersonatedUserArgs_v12,
          [](SetImpersonatedUserArgs *r) {
            std::strcpy(r->user, "u");
            r->cacheId = 9;
          },
          b3 + "'u' 00x255 00000009", SERVER(tw_set_impersonated_user_args_v12)),
      MakeRow<SupportFileArgs>(
          "get support file v7", xdr_GetSupportFileArgs_v7,
          SupportKeys,
          b1 + "00000001 00000001 'F' 000000 00000002 00000003 00000000",
          SERVER(tw_get_support_file_args_v7)),
      MakeRow<SupportFileArgs>(
          "set support file v12", xdr_SetSupportFileArgs_v12,
          [](SupportFileArgs *r) {
            SupportKeys(r);
            // Content goes out as its count followed by its bytes as given: 'ab' plus two pad
            // bytes, with no NUL added. By contrast, the counted names of v8 send 'f' with its NUL
            // as length 2.
            r->content = {2, S("ab")};
          },
          b3 + "00000001 00000001 'F' 000000 00000002 00000003 00000002 'ab' 0000"),
      MakeRow<SupportFileArgs>(
          "delete support file v11", xdr_DeleteSupportFileArgs_v11,
          SupportKeys,
          b2 + "00000001 00000001 'F' 000000 00000002 00000003"),
      MakeRow<SupportFileArgs>(
          "list support files v8", xdr_GetListSupportFileArgs_v8,
          [](SupportFileArgs *r) {
            SupportKeys(r);
            // In its last word, listing sends changedSince, 00000006, where the other support-file
            // requests send fileId 3.
            r->changedSince = 6;
          },
          b1 + "00000001 00000001 'F' 000000 00000002 00000006"),
      MakeRow<GetSupportFileResult>(
          "support file reply v12", xdr_GetSupportFileResult_v12,
          [](GetSupportFileResult *r) {
            r->updated = 7;
            // The reply is the updated time 7, then the content, then the empty status list.
            r->content = {2, S("ab")};
          },
          b3 + "00000007 00000002 'ab' 0000 00000000", SERVER(tw_get_support_file_result_v12)),
      MakeRow<CreateUserArgs>(
          "create user v10", xdr_CreateUserArgs_v10,
          [](CreateUserArgs *r) {
            *r = {S("h"), S("a"), S("u"), S("p"), S(""), 1, {4, four}, {1, group5},
                  S(""), S("x"), S("")};
          },
          "00000001 'h' 000000 00000001 'a' 000000 00000001 'u' 000000 00000001 'p' 000000\n"
          "00000000 00000001 00000004 00000001 00000002 00000003 00000004 00000001 00000005\n"
          "00000000 00000001 'x' 000000 00000000",
          SERVER(tw_create_user_args_v10)),
      MakeRow<CreateUserArgs>(
          "create user v7 (eight items)", xdr_CreateUserArgs_v7,
          [](CreateUserArgs *r) {
            *r = {S("h"), S("a"), S("u"), S("p"), S(""), 1, {4, four}, {0, nullptr},
                  S("never"), S("sent"), S("")};
          },
          "00000001 'h' 000000 00000001 'a' 000000 00000001 'u' 000000 00000001 'p' 000000\n"
          "00000000 00000001 00000004 00000001 00000002 00000003 00000004 00000000"),
      MakeRow<UtilityNameArgs>(
          "delete user v12", xdr_UtilityNameArgs_v12,
          [](UtilityNameArgs *r) { *r = {S("h"), S("a"), S("n")}; },
          "00000001 'h' 000000 00000001 'a' 000000 00000001 'n' 000000",
          SERVER(tw_utility_name_args_v12)),
      MakeRow<CreateGroupArgs>(
          "create group v7", xdr_CreateGroupArgs_v7,
          [](CreateGroupArgs *r) { *r = {S("h"), S("a"), S("g"), 3, 1, 0, nullptr}; },
          "00000001 'h' 000000 00000001 'a' 000000 00000001 'g' 000000 00000003 00000001",
          SERVER(tw_create_group_args_v7)),
      MakeRow<CreateGroupArgs>(
          "create group v10", xdr_CreateGroupArgs_v10,
          [](CreateGroupArgs *r) { *r = {S("h"), S("a"), S("g"), 3, 1, 2, S("t")}; },
          "00000001 'h' 000000 00000001 'a' 000000 00000001 'g' 000000 00000003 00000001\n"
          "00000002 00000001 't' 000000"),
      MakeRow<ActiveLinkCallArgs>(
          "active-link SQL v12", xdr_GetListSQLForActiveLinkArgs_v12,
          [](ActiveLinkCallArgs *r) {
            std::strcpy(r->name, "L");
            r->argument3 = 1;
            r->argument4 = -1;
            r->argument5 = 2;
            // The expected bytes hold two zero words after argument5, so the 99 set here must not
            // reach the wire.
            r->argument6 = 99;  // not part of this request
            r->argument8 = 3;
            r->wanted = 7;
          },
          b3 + "'L' 00x255 00000001 ffffffff 00000002 00000000 00000000 00000003 00000007",
          SERVER(tw_sql_for_active_link_args_v12)),
      MakeRow<ActiveLinkCallArgs>(
          "active-link process v11", xdr_ExecuteProcessForActiveLinkArgs_v11,
          [](ActiveLinkCallArgs *r) {
            std::strcpy(r->name, "L");
            r->argument3 = 1;
            r->argument4 = -1;
            r->argument5 = 2;
            r->argument6 = 4;
            // Here argument6 (4) is sent and the two words after it are zero, so argument8's 99
            // must not appear. Both active-link requests end with wanted, 00000007, and both use a
            // 256-byte name field.
            r->argument8 = 99;  // not part of this request
            r->wanted = 7;
          },
          b2 + "'L' 00x255 00000001 ffffffff 00000002 00000004 00000000 00000000 00000007",
          SERVER(tw_process_for_active_link_args_v11)),
  };
}

// The protocol-7 records of the entry statistics, the group list, export
// and import, the form-cache check and procedures 26 and 27.
QXInternalId id8[] = {8};
// Writable arrays, because the text members are char *. They sit at namespace scope so that the
// captureless fill lambdas can point at them after Protocol7Rows() returns.
char textAb[] = "ab";
char textC[] = "c";

// Every record here is of the protocol-7 generation, so each starts from kBlank1.
std::vector<Row> Protocol7Rows() {
  std::string b1 = kBlank1;
  return {
      MakeRow<EntryStatisticsArgs>(
          "statistics v7", xdr_GetEntryStatisticsArgs_v7,
          [](EntryStatisticsArgs *r) {
            r->form = S("F");
            // The tag selects the union arm, and field id 8 follows the tag. After the statistic,
            // groupBy goes out as count 1 and id 8.
            r->target.tag = 1;
            r->target.u.fieldId = 8;
            r->statistic = 1;
            r->groupBy = {1, id8};
          },
          b1 + "00000001 'F' 000000 00000000 00000001 00000008 00000001 00000001 00000008",
          SERVER(tw_statistics_args_v7)),
      MakeRow<GetListGroupArgs>(
          "group list v7 (no password)", xdr_GetListGroupArgs_v7,
          [](GetListGroupArgs *r) {
            std::strcpy(r->user, "Ann");
            // Only the user is sent, in a 32-byte field: 'Ann' plus 29 zeros. The password set
            // here must not appear.
            r->password = S("p");
          },
          b1 + "'Ann' 00x29", SERVER(tw_get_list_group_args_v7)),
      MakeRow<ExportArgs>(
          "export v7 (no view type)", xdr_ExportArgs_v7,
          [](ExportArgs *r) {
            // static keeps the pointer stored in items valid after the lambda returns. The item
            // name 'Form' fills 32 bytes: 4 letters plus 28 zeros.
            static WireStructItem item{1, "Form", {}};
            r->items = {1, &item};
            r->displayTag = S("");
            // vuiType 3 is set but has no place in the v7 bytes.
            r->vuiType = 3;
          },
          b1 + "00000001 00000001 'Form' 00x28 00000000", SERVER(tw_export_args_v7)),
      MakeRow<ImportArgs>(
          "import v7", xdr_ImportArgs_v7,
          [](ImportArgs *r) {
            static WireStructItem item{5, "A", {}};
            r->items = {1, &item};
            r->buffer = {1, textC};
            // The item name 'A' takes 32 bytes, 1 plus 31 zeros. The buffer follows as a counted,
            // padded text, then option 2.
            r->option = 2;
          },
          b1 + "00000001 00000005 'A' 00x31 00000001 'c' 000000 00000002",
          SERVER(tw_import_args_v7)),
      MakeRow<ValidateFormCacheArgs>(
          "form cache v7 (two times)", xdr_ValidateFormCacheArgs_v7,
          [](ValidateFormCacheArgs *r) {
            r->form = S("F");
            r->times[0] = 1;
            r->times[1] = 2;
            // Protocol 7 carries only two times, so times[2] = 3 must not appear after 00000001
            // 00000002.
            r->times[2] = 3;
          },
          b1 + "00000001 'F' 000000 00000001 00000002", SERVER(tw_form_cache_args_v7)),
      MakeRow<ValidateFormCacheResult>(
          "form cache reply v7 (31-byte menus, no guides)", xdr_ValidateFormCacheResult_v7,
          [](ValidateFormCacheResult *r) {
            // The menu's length 3 never goes out, because its name travels in a fixed 32 bytes:
            // 'ab' plus 30 zeros. static keeps the pointer valid when the row runs.
            static QXCountedText menu{3, textAb};
            r->formLastChanged = 7;
            r->activeLinks = 1;
            r->changedActiveLinks = 2;
            r->changedMenus = {1, &menu};
            r->groupsLastChanged = 4;
            r->userLastChanged = 5;
          },
          b1 + "00000007 00000001 00000002 00000001 'ab' 00x30 00000004 00000005 00000000",
          SERVER(tw_form_cache_result_v7)),
      MakeRow<Proc26Result>(
          "procedure 26 reply", xdr_Proc26Result_v7,
          [](Proc26Result *r) {
            r->ids = {1, id8};
            r->shortText = {2, textAb};
            r->text = {1, textC};
            r->time = 9;
            std::strcpy(r->firstName, "x");
            // firstName and secondName are fixed 32-byte fields, one letter plus 31 zeros. Two
            // zero words end the reply. shortText 'ab' goes out as length 2 with two pad bytes and
            // no NUL.
            std::strcpy(r->secondName, "y");
          },
          b1 + "00000001 00000008 00000002 'ab' 0000 00000001 'c' 000000 00000009 'x' 00x31 "
               "'y' 00x31 00000000 00000000",
          SERVER(tw_proc26_result_v7)),
      MakeRow<Proc27Args>(
          "procedure 27 request", xdr_Proc27Args_v7,
          [](Proc27Args *r) {
            r->name = S("n");
            r->option = 2;
            r->secondName = S("m");
            r->texts.ids = {1, id8};
            r->texts.shortText = S("");
            r->texts.text = S("t");
            r->texts.shortName = S("");
            // Empty strings go out as a bare length 00000000. That is how shortText, shortName and
            // lastText appear around the counted 't'.
            r->texts.lastText = S("");
          },
          b1 + "00000001 'n' 000000 00000002 00000001 'm' 000000 00000001 00000008 00000000 "
               "00000001 't' 000000 00000000 00000000",
          SERVER(tw_proc27_args_v7)),
  };
}

using WireRecords = WireTest;

// Each row builds a fresh record, so a failing row leaves nothing behind for the next one.
TEST_F(WireRecords, SharedRecordsPinnedBothWaysAndServerAgrees) {
  for (const Row &row : Rows()) {
    SCOPED_TRACE(row.name);
    row.check();
  }
}

// This is the same loop over the protocol-7 table, kept as its own test so each table reports on
// its own.
TEST_F(WireRecords, Protocol7RecordsPinnedBothWaysAndServerAgrees) {
  for (const Row &row : Protocol7Rows()) {
    SCOPED_TRACE(row.name);
    row.check();
  }
}

TEST_F(WireRecords, NameBoundsFollowTheProtocolVersion) {
  // Forty characters is too long for v7 names and v10 user names but fits v8 names and v12 users,
  // as the expected values below require.
  std::string forty(40, 'n');
  struct Case {
    const char *name;
    std::function<bool()> encodes;
    bool expected;
  };
  // Each factory returns a closure that encodes one record holding the 40-character name. forty is
  // captured by reference, which holds because forty and cases both live until the test ends.
  // codec is captured by value because the factory's parameter does not outlive the call.
  auto nameArgs = [&](Codec<NameArgs> codec) {
    return [&, codec] {
      NameArgs args{};
      args.name = forty.data();
      bool ok = false;
      // Only the ok flag is judged; the returned bytes are ignored.
      Encode(codec, &args, &ok);
      return ok;
    };
  };
  auto createUser = [&](Codec<CreateUserArgs> codec) {
    return [&, codec] {
      CreateUserArgs args{};
      args.user = forty.data();
      bool ok = false;
      Encode(codec, &args, &ok);
      return ok;
    };
  };
  // Each pair of cases straddles the version where the name bound widens.
  const Case cases[] = {
      {"name v7", nameArgs(xdr_NameArgs_v7), false},
      {"name v8", nameArgs(xdr_NameArgs_v8), true},
      {"create user v10", createUser(xdr_CreateUserArgs_v10), false},
      {"create user v12", createUser(xdr_CreateUserArgs_v12), true},
  };
  // The closures run here, while forty is still alive.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encodes(), c.expected);
  }
}

TEST_F(WireRecords, UserListsCarryShortNamesUntilProtocol12) {
  QXUserInfoStruct user{};
  std::strcpy(user.userName, "joe");
  user.connectTime = 1;
  user.lastAccess = 2;
  user.defaultNotifyMechanism = 3;
  user.emailAddress = S("j@x");
  GetListUserResult reply{};
  // Set by hand, because this record is not built through MakeRow. It yields the final 00000001 of
  // each blank.
  reply.control.controlByte = 1;
  reply.users = {1, &user};
  // This tail is shared by both generations: connect time 1, last access 2, notify mechanism 3,
  // the email as length 3 plus 'j@x' and one pad byte, then the empty status list.
  std::string tail = "00000001 00000002 00000003 00000003 'j@x' 00 00000000";
  // Up to v10 the user name is a 32-byte field, 'joe' plus 29 zeros. v12 widens it to 256 bytes,
  // 'joe' plus 253 zeros.
  ExpectBothWays(xdr_GetListUserResult_v10, &reply,
                 Hex(std::string(kBlank1) + "00000001 'joe' 00x29 " + tail));
  ExpectBothWays(xdr_GetListUserResult_v12, &reply,
                 Hex(std::string(kBlank3) + "00000001 'joe' 00x253 " + tail));
}

TEST_F(WireRecords, ConvertedRecordsAndBrokenRepliesFreeCleanly) {
  // A reply cut anywhere fails to decode and leaves nothing behind.
  Sets(CS_UTF8, CS_WESTERN);
  TextResult reply{};
  reply.control.controlByte = 1;
  // The user, the text and the status message hold non-ASCII bytes, so encoding and decoding both
  // pass through the conversion between the two sets chosen above.
  reply.control.user = S("J\xc3\xb6");
  reply.text = {5, S("\xc3\xa9t\xc3\xa9")};
  QXStatusStruct status{1, 2, S("\xc3\xa4"), S("b")};
  reply.status = {1, &status};
  // The full encoding is the source for every truncated input below.
  Bytes full = Encode(xdr_TextResult_v12, &reply);
  ASSERT_FALSE(full.empty());
  // Stepping by 3 moves the cut across every offset within a four-byte word: 0, 3, 6 and 9 land at
  // offsets 0, 3, 2 and 1. The full length itself is never reached, so every input in the loop is
  // short.
  for (size_t cut = 0; cut < full.size(); cut += 3) {
    // A fresh Decoded for each cut keeps one failed decode from leaving data for the next.
    Decoded<TextResult> back(xdr_TextResult_v12);
    EXPECT_FALSE(Decode(xdr_TextResult_v12, Bytes(full.begin(), full.begin() + cut),
                        &back.record));
  }
  Decoded<TextResult> back(xdr_TextResult_v12);
  // Uncut, the same bytes must decode, and each converted text must come back byte for byte.
  ASSERT_TRUE(Decode(xdr_TextResult_v12, full, &back.record));
  EXPECT_STREQ(back.record.control.user, "J\xc3\xb6");
  EXPECT_STREQ(back.record.text.text, "\xc3\xa9t\xc3\xa9");
  EXPECT_STREQ(back.record.status.statusList[0].messageText, "\xc3\xa4");
}

}  // namespace
