// The localized-value records, pinned by hand-worked bytes both ways and
// read back by the test server's own codecs: a plain request carries its
// kind alone, a workflow request two more numbers.
#include "wire_fixture.h"

#include "rpc/wire_shared_records.h"
#include "tw_localized.h"

namespace {

// The blank control records (all zero but the last-chunk byte).
const std::string kBlank1 = "00x136 00000001 ";  // protocols 8 to 10
// Both blank records end in a control-byte word of 1, so every record built below sets controlByte
// to 1 to match them.
const std::string kBlank3 = "00x96 00000001 ";   // protocol 12

// Lets string literals fill the records' char pointer fields.
char *S(const char *text) { return const_cast<char *>(text); }

// Expands to the test server's codec, cast to xdrproc_t, followed by its record size, the two
// arguments ExpectServerAgrees takes before the bytes.
#define SERVER(type) reinterpret_cast<xdrproc_t>(xdr_##type), sizeof(type)

using WireLocalized = WireTest;

// Only a message type of 0 stops after the type word; any other type also sends the branch and the
// action index.
TEST_F(WireLocalized, RequestKindDecidesWhatFollowsTheName) {
  struct Case {
    const char *what;
    uint32_t type;
    int32_t ifElse, actionIndex;
    std::string after;  // the bytes after the 256 bytes of the name
  };
  const Case cases[] = {
      {"plain message", 0, 7, 8, "00000000"},  // branch and index not sent
      {"workflow item", 2, 1, -1, "00000002 00000001 ffffffff"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    GetLocalizedValueArgs args{};
    args.control.controlByte = 1;
    std::strcpy(args.request.name, "93");
    args.request.messageType = c.type;
    args.request.ifElse = c.ifElse;
    args.request.actionIndex = c.actionIndex;
    args.wanted = 3;
    // Expected bytes: the control record, then the 256-byte name ("93" plus 254 zero bytes), then
    // the per-case tail, then wanted (3).
    Bytes expected = Hex(kBlank3 + "'93' 00x254 " + c.after + " 00000003");
    ExpectBothWays(xdr_GetLocalizedValueArgs_v12, &args, expected,
                   [&](const GetLocalizedValueArgs &back) {
                     EXPECT_STREQ(back.request.name, "93");
                     EXPECT_EQ(back.request.messageType, c.type);
                     // A plain message never puts the branch or the index on the wire, so the
                     // values read back are compared only for a workflow item.
                     if (c.type != 0) {
                       EXPECT_EQ(back.request.actionIndex, c.actionIndex);
                     }
                   });
    // The test server's own codec must accept the same bytes.
    ExpectServerAgrees(SERVER(tw_get_localized_value_args_v12), expected);

    // Protocols 8 to 10: the same behind the first-generation control record.
    Bytes older = Hex(kBlank1 + "'93' 00x254 " + c.after + " 00000003");
    ExpectBothWays(xdr_GetLocalizedValueArgs_v8, &args, older);
    ExpectServerAgrees(SERVER(tw_get_localized_value_args_v8), older);
  }
}

// Request B has type 1, which counts as non-plain, so its branch 0 and index 4 follow its name
// while A's type 0 stands alone.
TEST_F(WireLocalized, RequestListAndRepliesPinned) {
  QXLocalizedRequestStruct requests[2] = {};
  std::strcpy(requests[0].name, "A");
  std::strcpy(requests[1].name, "B");
  requests[1].messageType = 1;
  requests[1].ifElse = 0;
  requests[1].actionIndex = 4;
  GetMultipleLocalizedValuesArgs list{};
  list.control.controlByte = 1;
  list.requests = {2, requests};
  list.wanted = 1;
  Bytes listBytes = Hex(kBlank3 + "00000002 'A' 00x255 00000000 'B' 00x255 00000001 00000000 00000004 00000001");
  ExpectBothWays(xdr_GetMultipleLocalizedValuesArgs_v12, &list, listBytes);
  ExpectServerAgrees(SERVER(tw_get_multiple_localized_values_args_v12), listBytes);

  // Message number 8914 is 0x22d2; "log" goes as count 3 with one pad byte, and the empty text
  // goes as a bare zero count.
  QXStatusStruct note{0, 8914, S("log"), S("")};
  GetLocalizedValueResult one{};
  one.control.controlByte = 1;
  one.value.dataType = 4;
  one.value.value.text = S("hi");
  one.timestamp = 0x01020304;
  one.status = {1, &note};
  // The status list's count of 1 comes before its single entry, after the text value and the
  // timestamp.
  Bytes oneBytes = Hex(kBlank3 + "00000004 00000002 'hi' 0000 01020304 " +
                       "00000001 00000000 000022d2 00000003 'log' 00 00000000");
  ExpectBothWays(xdr_GetLocalizedValueResult_v12, &one, oneBytes,
                 [](const GetLocalizedValueResult &back) {
                   EXPECT_STREQ(back.value.value.text, "hi");
                   EXPECT_EQ(back.status.statusList[0].messageNum, 8914);
                 });
  ExpectServerAgrees(SERVER(tw_get_localized_value_result_v12), oneBytes);

  // The second value is left zeroed, so it goes out as its type word 0 alone; the last zero word
  // of the reply is its empty status list.
  QXValueStruct values[2] = {};
  values[0].dataType = 2;
  values[0].value.integerValue = 5;
  QXTimestamp stamps[2] = {10, 11};
  GetMultipleLocalizedValuesResult many{};
  many.control.controlByte = 1;
  many.values = {2, values};
  many.timestamps = {2, stamps};
  Bytes manyBytes = Hex(kBlank3 + "00000002 00000002 00000005 00000000 " +
                        "00000002 0000000a 0000000b 00000000");
  ExpectBothWays(xdr_GetMultipleLocalizedValuesResult_v12, &many, manyBytes);
  ExpectServerAgrees(SERVER(tw_get_multiple_localized_values_result_v12), manyBytes);
}

TEST_F(WireLocalized, CutRequestFailsCleanly) {
  // A workflow request whose action index is missing.
  Bytes cut = Hex(kBlank3 + "'x' 00x255 00000003 00000001");
  Decoded<GetLocalizedValueArgs> back(xdr_GetLocalizedValueArgs_v12);
  EXPECT_FALSE(Decode(xdr_GetLocalizedValueArgs_v12, cut, &back.record));
}

}  // namespace
