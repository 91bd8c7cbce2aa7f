// The server-information request and reply, pinned by bytes worked out by
// hand for the newest and the oldest control-record generation, read the
// same way by the test server's generated codecs.
#include "rpc/wire_server_info.h"
#include "tw_session.h"
#include "wire_fixture.h"

namespace {

using WireServerInfoTest = WireTest;

// A control record with cache id 7 and nothing else: generation 3 is 100
// bytes (2 numbers, 2 empty strings, an empty byte list of type 0, 7 empty
// strings, 4 words, an empty property list, 7 words and the flag).
const char kControl12[] = "00000007 00x96 ";
// Generation 1 is 140 bytes: 2 numbers, 31 + 1 pad, 31 + 1 pad, 16, the
// empty byte list, 4 words, 7 words and the flag.
const char kControl7[] = "00000007 00x136 ";

TEST_F(WireServerInfoTest, RequestOfTwoOptionsInBothGenerations) {
  uint32_t options[] = {55, 4};
  struct Row {
    const char *name;
    Codec<InfoRequestArgs> codec;
    const char *control;
    xdrproc_t server;
    size_t serverSize;
  } rows[] = {
      {"protocol 12", xdr_InfoRequestArgs_v12, kControl12,
       reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v12), sizeof(tw_info_args_v12)},
      {"protocol 7", xdr_InfoRequestArgs_v7, kControl7,
       reinterpret_cast<xdrproc_t>(xdr_tw_info_args_v7), sizeof(tw_info_args_v7)},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    InfoRequestArgs args{};
    args.control.cacheId = 7;
    args.options = {2, options};
    Bytes expected = Hex(std::string(row.control) + " 00000002 00000037 00000004");
    ExpectBothWays(row.codec, &args, expected, [](const InfoRequestArgs &back) {
      EXPECT_EQ(back.control.cacheId, 7);
      ASSERT_EQ(back.options.count, 2u);
      EXPECT_EQ(back.options.items[1], 4u);
    });
    ExpectServerAgrees(row.server, row.serverSize, expected);
  }
}

TEST_F(WireServerInfoTest, ReplyOfOneTextOption) {
  Bytes bytes = Hex(std::string(kControl12) +
                    "00000001 00000037 00000004 00000005 'UTF-8' 000000"  // option 55: "UTF-8"
                    "00000000");                                          // no status entries
  Decoded<ServerInfoResult> reply(xdr_ServerInfoResult_v12);
  ASSERT_TRUE(Decode(xdr_ServerInfoResult_v12, bytes, &reply.record));
  EXPECT_EQ(reply.record.control.cacheId, 7);
  ASSERT_EQ(reply.record.info.count, 1u);
  EXPECT_EQ(reply.record.info.items[0].operation, 55u);
  EXPECT_EQ(reply.record.info.items[0].value.dataType, QX_DATA_TYPE_CHAR);
  EXPECT_STREQ(reply.record.info.items[0].value.value.text, "UTF-8");
  EXPECT_EQ(reply.record.status.numItems, 0u);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_info_result_v12),
                     sizeof(tw_info_result_v12), bytes);
}

TEST_F(WireServerInfoTest, GarbledRepliesFailAndLeaveNothingBehind) {
  const char *cases[] = {
      // a value of a data type no value has
      "00000001 00000037 0000000f 00000000 00000000",
      // the list stops inside its second item
      "00000002 00000037 00000002 00000001 00000004",
      // a text longer than the bytes that follow
      "00000001 00000037 00000004 00000100 'abcd'",
  };
  for (const char *tail : cases) {
    SCOPED_TRACE(tail);
    Decoded<ServerInfoResult> reply(xdr_ServerInfoResult_v12);
    EXPECT_FALSE(Decode(xdr_ServerInfoResult_v12, Hex(std::string(kControl12) + tail),
                        &reply.record));
  }
}

}  // namespace
