// The key-exchange records and the enciphered-call envelope, pinned by bytes
// worked out by hand.
#include "rpc/wire_key_exchange.h"
#include "wire_fixture.h"

namespace {

using WireKeyExchangeTest = WireTest;

// A control record with cache id 7 and nothing else (generation 3: 100
// bytes; generation 1: 140 bytes).
const char kControl12[] = "00000007 00x96 ";
const char kControl7[] = "00000007 00x136 ";

TEST_F(WireKeyExchangeTest, EnvelopeCarriesCountedPaddedPayloadAndSerial) {
  uint8_t payload[] = {0xde, 0xad, 0xbe, 0xef, 0x01};
  EncryptedCallArgs args{{5, payload}, -2};
  ExpectBothWays(xdr_EncryptedCallArgs_v8, &args,
                 Hex("00000005 deadbeef 01 000000 fffffffe"),
                 [](const EncryptedCallArgs &back) {
                   ASSERT_EQ(back.payload.count, 5u);
                   EXPECT_EQ(back.payload.bytes[4], 0x01);
                   EXPECT_EQ(back.keySerial, -2);
                 });
  EncryptedCallResult result{{0, nullptr}, 9};
  ExpectBothWays(xdr_EncryptedCallResult_v8, &result, Hex("00000000 00000009"));
  // A payload count beyond the bytes that follow does not decode.
  Decoded<EncryptedCallResult> short_(xdr_EncryptedCallResult_v8);
  EXPECT_FALSE(Decode(xdr_EncryptedCallResult_v8, Hex("00000010 01020304 00000000"),
                      &short_.record));
}

// The envelope reply read into a connection's kept buffer: the same bytes
// as EncryptedCallResult; a payload beyond the buffer grows it as its bytes
// arrive (across read steps, padding after the last), a smaller one reuses
// it, and a count beyond the bytes that follow fails without reserving what
// it claims.
TEST_F(WireKeyExchangeTest, KeptReplyReadsIntoTheConnectionsBuffer) {
  qx::crypto::BlobBuffer kept{};
  KeptEncryptedCallResult small{&kept, 0, 0};
  Bytes smallWire = Hex("00000005 deadbeef 01 000000 00000009");
  ASSERT_TRUE(Decode(xdr_KeptEncryptedCallResult_v8, smallWire, &small));
  ASSERT_EQ(small.count, 5u);
  EXPECT_EQ(small.trailer, 9u);
  EXPECT_BYTES(Hex("deadbeef01"), Bytes(kept.bytes, kept.bytes + 5));
  EXPECT_BYTES(smallWire, Encode(xdr_KeptEncryptedCallResult_v8, &small));

  const uint32_t bigCount = 200001;  // 0x00030d41: four read steps, 3 bytes of padding
  Bytes bigWire = Hex("00030d41");
  for (uint32_t i = 0; i < bigCount; ++i) bigWire.push_back(static_cast<uint8_t>(i * 7 + 1));
  Bytes tail = Hex("000000 fffffffe");
  bigWire.insert(bigWire.end(), tail.begin(), tail.end());
  KeptEncryptedCallResult big{&kept, 0, 0};
  ASSERT_TRUE(Decode(xdr_KeptEncryptedCallResult_v8, bigWire, &big));
  ASSERT_EQ(big.count, bigCount);
  EXPECT_EQ(big.trailer, 0xfffffffeu);
  EXPECT_BYTES(Bytes(bigWire.begin() + 4, bigWire.begin() + 4 + bigCount),
               Bytes(kept.bytes, kept.bytes + bigCount));
  const uint8_t *grown = kept.bytes;
  EXPECT_TRUE(Decode(xdr_KeptEncryptedCallResult_v8, smallWire, &small));
  EXPECT_EQ(grown, kept.bytes);

  qx::crypto::BlobBuffer fresh{};
  KeptEncryptedCallResult claim{&fresh, 0, 0};
  EXPECT_FALSE(Decode(xdr_KeptEncryptedCallResult_v8, Hex("10000000 01020304 00000000"), &claim));
  EXPECT_LE(fresh.capacity, 64u * 1024);
  qx::crypto::ReleaseBlobBuffer(&fresh);
  qx::crypto::ReleaseBlobBuffer(&kept);
}

TEST_F(WireKeyExchangeTest, ExchangeAndConfirmInBothGenerations) {
  struct Row {
    const char *name;
    Codec<ExchangeKeyArgs> exchange;
    Codec<ExchangeKeyResult> exchangeReply;
    Codec<ConfirmKeyArgs> confirm;
    const char *control;
  } rows[] = {
      {"protocol 12", xdr_ExchangeKeyArgs_v12, xdr_ExchangeKeyResult_v12, xdr_ConfirmKeyArgs_v12,
       kControl12},
      {"protocol 8", xdr_ExchangeKeyArgs_v8, xdr_ExchangeKeyResult_v8, xdr_ConfirmKeyArgs_v8,
       kControl7},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    ExchangeKeyArgs exchange{};
    exchange.control.cacheId = 7;
    for (uint32_t i = 0; i < kKeyRandomSize; ++i) exchange.clientRandom[i] = static_cast<uint8_t>(i + 1);
    // The 20 random bytes travel as they are, without a count.
    ExpectBothWays(row.exchange, &exchange,
                   Hex(std::string(row.control) + "0102030405060708090a0b0c0d0e0f1011121314"));

    ExchangeKeyResult reply{};
    reply.control.cacheId = 7;
    std::memset(reply.serverRandom, 0xab, kKeyRandomSize);
    reply.keySerial = 0x01020304;
    ExpectBothWays(row.exchangeReply, &reply,
                   Hex(std::string(row.control) + "abx20 01020304 00000000"),
                   [](const ExchangeKeyResult &back) { EXPECT_EQ(back.keySerial, 0x01020304); });

    uint8_t secret[] = {0x11, 0x22, 0x33};
    ConfirmKeyArgs confirm{};
    confirm.control.cacheId = 7;
    confirm.keySerial = 0x01020304;
    confirm.secret = {3, secret};
    ExpectBothWays(row.confirm, &confirm,
                   Hex(std::string(row.control) + "01020304 00000003 112233 00"));
  }
}

}  // namespace
