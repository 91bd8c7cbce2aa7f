// The records of the user, group, role and application-state procedures,
// pinned by hand-written bytes in both directions and read back by the test
// server's own codecs.
#include "wire_fixture.h"

#include <functional>

#include "rpc/wire_user_records.h"
#include "tw_users.h"

namespace {

// Casts away const so string literals can sit in the records' char pointer fields; nothing may
// write through the pointer it returns.
char *S(const char *text) { return const_cast<char *>(text); }

// The blank control record of protocol 12: all zero but the last-chunk byte.
const std::string kBlank = "00x96 00000001 ";

// Expands to two arguments, the test server's generated codec for the named type cast to xdrproc_t
// and that type's size, which fill the last two parameters of MakeRow and ExpectServerAgrees.
#define SERVER(type) reinterpret_cast<xdrproc_t>(xdr_##type), sizeof(type)

// Each row hides its record type inside check, so records of different types can share one array
// and one loop.
struct Row {
  const char *name;
  std::function<void()> check;
};

// Every record built here starts zeroed with control byte 1, which is what kBlank's 100 bytes
// encode. So a field that fill leaves alone goes out as zeros, as in the row without a password.
template <typename T>
Row MakeRow(const char *name, Codec<T> codec, std::function<void(T *)> fill,
            const std::string &hex, xdrproc_t server, size_t serverSize) {
  // Captures by copy, since hex is a reference to a temporary that is gone before the rows run.
  return {name, [=] {
            T record;
            // Zeroing makes unset pointers null and fills fixed char arrays with NULs, which gives
            // the zero runs in the expected bytes.
            std::memset(&record, 0, sizeof record);
            record.control.controlByte = 1;
            fill(&record);
            Bytes expected = Hex(kBlank + hex);
            ExpectBothWays(codec, &record, expected);
            ExpectServerAgrees(server, serverSize, expected);
          }};
}

// These outlive the rows that point at them. The group's name 'ab' plus 254 zeros fills 256 bytes.
QXName groupNames[] = {"ab"};
QXGroupInfoStruct group{3, 1, {1, groupNames}, 4};
// 0x20000001 shows up unchanged as the word 20000001.
QXRoleInfoStruct role{0x20000001, "R", 2};
// Fifteen characters and the NUL make the 16 bytes an entry id takes on the wire.
QXEntryId entryId = "000000000000007";

using WireUserRecords = WireTest;

TEST_F(WireUserRecords, EveryRecordHasItsHandWrittenBytes) {
  const Row rows[] = {
      MakeRow<VerifyUserResult>(
          "rights: each flag one word", xdr_VerifyUserResult_v12,
          [](VerifyUserResult *r) {
            // Only the first and third of the four flag words are 1, so admin and customize sit in
            // those places and the two untouched flags stay zero.
            r->admin = 1;
            r->customize = 1;
          },
          "00000001 00000000 00000001 00000000", SERVER(tw_verify_user_result_v12)),
      MakeRow<GetListGroupArgs>(
          "group request: 255-byte user, counted password", xdr_GetListGroupArgs_v12,
          [](GetListGroupArgs *r) {
            // 'Joe' plus 253 zeros is 256 bytes, the 255-byte field and one pad byte. The password
            // is counted as 2 and padded with two zeros to four bytes.
            std::strcpy(r->user, "Joe");
            r->password = S("pw");
          },
          "'Joe' 00x253 00000002 'pw' 0000", SERVER(tw_get_list_group_args_v12)),
      MakeRow<GetListGroupArgs>(
          "group request without password", xdr_GetListGroupArgs_v12,
          [](GetListGroupArgs *) {}, "00x256 00000000", SERVER(tw_get_list_group_args_v12)),
      MakeRow<GetListGroupResult>(
          "groups: id, type, names, category", xdr_GetListGroupResult_v12,
          [](GetListGroupResult *r) { r->groups = {1, &group}; },
          "00000001 00000003 00000001 00000001 'ab' 00x254 00000004 00000000",
          SERVER(tw_get_list_group_result_v12)),
      MakeRow<GetListRoleArgs>(
          "role request", xdr_GetListRoleArgs_v12,
          [](GetListRoleArgs *r) {
            // Each name is one character plus 255 zeros: 256 bytes per 255-byte field.
            std::strcpy(r->application, "A");
            std::strcpy(r->user, "u");
          },
          "'A' 00x255 'u' 00x255 00000000", SERVER(tw_get_list_role_args_v12)),
      MakeRow<GetListRoleResult>(
          "roles: id, 255-byte name, type", xdr_GetListRoleResult_v12,
          [](GetListRoleResult *r) { r->roles = {1, &role}; },
          "00000001 20000001 'R' 00x255 00000002 00000000", SERVER(tw_get_list_role_result_v12)),
      MakeRow<ApplicationArgs>(
          "application name", xdr_ApplicationArgs_v12,
          [](ApplicationArgs *r) { std::strcpy(r->application, "A"); }, "'A' 00x255",
          SERVER(tw_application_args_v12)),
      MakeRow<GetApplicationStateResult>(
          "current state", xdr_GetApplicationStateResult_v12,
          [](GetApplicationStateResult *r) { std::strcpy(r->state, "On"); },
          "'On' 00x254 00000000", SERVER(tw_get_application_state_result_v12)),
      MakeRow<SetApplicationStateArgs>(
          "new state", xdr_SetApplicationStateArgs_v12,
          [](SetApplicationStateArgs *r) {
            // 'On' plus 254 zeros again fills 256 bytes.
            std::strcpy(r->application, "A");
            std::strcpy(r->state, "On");
          },
          "'A' 00x255 'On' 00x254", SERVER(tw_set_application_state_args_v12)),
      MakeRow<EntryIdListResult>(
          "entry ids: 16 bytes each", xdr_EntryIdListResult_v12,
          [](EntryIdListResult *r) { r->ids = {1, &entryId}; },
          "00000001 '000000000000007' 00 00000000", SERVER(tw_entry_id_list_result_v12)),
  };
  for (const Row &row : rows) {
    // Names the failing row in any failure message.
    SCOPED_TRACE(row.name);
    row.check();
  }
}

// The protocol-7 codec. 301 goes out as 0000012d, 'x' is counted 1 and padded to four bytes, and
// the null last field is the final zero word.
TEST_F(WireUserRecords, ServerUtilityReplyIsTheStatusListAlone) {
  QXStatusStruct entry{2, 301, S("x"), nullptr};
  StatusListResult reply{{1, &entry}};
  Bytes expected = Hex("00000001 00000002 0000012d 00000001 'x' 000000 00000000");
  ExpectBothWays(xdr_StatusListResult_v7, &reply, expected);
  ExpectServerAgrees(SERVER(tw_status_only), expected);
}

}  // namespace
