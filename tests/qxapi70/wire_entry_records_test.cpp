// The single-entry records, the records of a bulk entry transaction's end
// and of a service entry, pinned by hand-written bytes in both directions.
#include "wire_fixture.h"

#include <functional>

#include "rpc/wire_entry_records.h"
#include "tw_bulk.h"

namespace {

// Casts away const so string literals can fill the records' char * fields; nothing may write
// through the result, as a literal's storage is read-only.
char *S(const char *text) { return const_cast<char *>(text); }

// The blank protocol-12 control record (all zero but the last-chunk byte).
const std::string kBlank = "00x96 00000001 ";
// Form "F", then one entry id.
const std::string kFormAndId = "00000001 'F' 000000  00000001 '000000000000001' 00 ";
const std::string kOneValue = "00000001 00000008 00000002 00000005 ";  // field 8 = integer 5

// Fifteen digits and the terminator, the same 16 bytes that show on the wire as the quoted digits
// and one zero byte; every counted id list in this file points at this one global.
QXEntryId entryId = "000000000000001";
// Two field ids, encoded as the count 2 and then 3 and 4.
QXInternalId fields34[] = {3, 4};
// Its value is written by OneValue, so it stays zero until the first call.
QXFieldValueStruct fieldEight{8, {}};

// Rewrites the shared global on each call and returns a one-item list pointing at it, so every
// record built from it aliases the same struct; kOneValue is its encoding: count 1, field 8, type
// 2, value 5.
QXFieldValueList OneValue() {
  fieldEight.value.dataType = static_cast<QXDataType>(2);
  fieldEight.value.value.integerValue = 5;
  return {1, &fieldEight};
}

// Zeroing first makes every field the fill leaves alone encode as zero words or empty lists, and
// setting the last-chunk byte makes the control record match kBlank, so the tail spells out only
// what the fill sets.
template <typename T>
void Pinned(Codec<T> codec, const std::function<void(T *)> &fill, const std::string &tail) {
  T record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  fill(&record);
  ExpectBothWays(codec, &record, Hex(kBlank + tail));
}

using WireEntryRecords = WireTest;

TEST_F(WireEntryRecords, RequestsAndRepliesPinnedBothWays) {
  // The tail is the form, the one-item id list, the field id list (count 2, then 3 and 4) and the
  // wanted word 1.
  Pinned<GetEntryArgs>(xdr_GetEntryArgs_v12, [](GetEntryArgs *r) {
    r->form = S("F");
    r->id = {1, &entryId};
    r->fieldIds = {2, fields34};
    r->wanted = 1;
  }, kFormAndId + "00000002 00000003 00000004  00000001");
  // After the values comes one zero word for the part the memset left empty.
  Pinned<GetEntryResult>(xdr_GetEntryResult_v12, [](GetEntryResult *r) { r->values = OneValue(); },
                         kOneValue + "00000000");
  Pinned<SetEntryArgs>(xdr_SetEntryArgs_v12, [](SetEntryArgs *r) {
    r->form = S("F");
    r->id = {1, &entryId};
    r->values = OneValue();
    // 16 travels as 00000010, ahead of the option word 0.
    r->getTime = 16;
    r->option = 0;
  }, kFormAndId + kOneValue + "00000010 00000000");
  // There is no id list here: the form is followed directly by the values.
  Pinned<CreateEntryArgs>(xdr_CreateEntryArgs_v12, [](CreateEntryArgs *r) {
    r->form = S("F");
    r->values = OneValue();
  }, "00000001 'F' 000000 " + kOneValue);
  Pinned<DeleteEntryArgs>(xdr_DeleteEntryArgs_v12, [](DeleteEntryArgs *r) {
    r->form = S("F");
    r->id = {1, &entryId};
    r->option = 2;
  }, kFormAndId + "00000002");
  Pinned<MergeEntryArgs>(xdr_MergeEntryArgs_v12, [](MergeEntryArgs *r) {
    r->form = S("F");
    r->values = OneValue();
    r->mergeType = 3;
  }, "00000001 'F' 000000 " + kOneValue + "00000003");
  // The id is a fixed array copied inline, so no count word precedes its digits, unlike the
  // counted id lists above.
  Pinned<EntryIdResult>(xdr_EntryIdResult_v12, [](EntryIdResult *r) {
    std::memcpy(r->id, entryId, sizeof entryId);
  }, "'000000000000001' 00  00000000");
  Pinned<GetEntryBLOBArgs>(xdr_GetEntryBLOBArgs_v12, [](GetEntryBLOBArgs *r) {
    r->form = S("F");
    r->id = {1, &entryId};
    r->fieldId = 9;
  }, kFormAndId + "00000009");
}

TEST_F(WireEntryRecords, FormNameLongerThanTheWireBoundIsRefused) {
  // Protocol 7 bounds the form name at 31 characters, later ones at 255.
  const std::pair<Codec<DeleteEntryArgs>, size_t> bounds[] = {{xdr_DeleteEntryArgs_v12, 255},
                                                              {xdr_DeleteEntryArgs_v7, 31}};
  // Each codec must refuse a name one character longer than its bound and accept a name of exactly
  // the bound.
  for (const auto &[codec, bound] : bounds) {
    SCOPED_TRACE(bound);
    std::string name(bound + 1, 'f');
    DeleteEntryArgs record;
    std::memset(&record, 0, sizeof record);
    record.form = S(name.c_str());
    bool ok = true;
    Encode(codec, &record, &ok);
    EXPECT_FALSE(ok);
    // Shrinking to the bound and taking c_str again gives the longest name the codec must still
    // accept.
    name.resize(bound);
    record.form = S(name.c_str());
    // ok still holds false from the refused call, so this passes only if Encode also sets ok on
    // success.
    Encode(codec, &record, &ok);
    EXPECT_TRUE(ok);
  }
  // A 31-byte name arrives whole in the version-7 bounded string.
  DeleteEntryArgs record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  const std::string name(31, 'f');
  record.form = S(name.c_str());
  // The length word 0x1f is 31, the name fills 31 bytes and one pad byte rounds it to 32, then two
  // zero words follow for the empty id list and the option.
  ExpectBothWays(xdr_DeleteEntryArgs_v7, &record,
                 Hex("00x136 00000001 0000001f '" + name + "' 00 00000000 00000000"));
}

// A fresh control record, zero except the last-chunk byte, that encodes as kBlank; every bulk
// call, result and reply below needs its own.
WireControlRecord Blank() {
  WireControlRecord control{};
  control.controlByte = 1;
  return control;
}

TEST_F(WireEntryRecords, BulkRequestCarriesEachCallWholeWithItsOwnControlRecord) {
  // Four calls cover a create, an XML set, a delete and the bare type-0 call.
  BulkEntryCallArgs calls[4];
  std::memset(calls, 0, sizeof calls);
  calls[0].callType = kBulkCreate;
  calls[0].u.create.control = Blank();
  calls[0].u.create.form = S("F");
  calls[0].u.create.values = OneValue();
  calls[1].callType = kBulkXMLSet;
  calls[1].u.xmlSet.control = Blank();
  // The null fifth text travels as a lone zero length word; "F" goes as length 1 plus three pad
  // bytes, "<a/>" as length 4 with no padding, and "ab" as length 2 plus two pad bytes.
  const char *texts[6] = {"F", "1", "x", "<a/>", nullptr, "ab"};
  for (int i = 0; i < 6; ++i) calls[1].u.xmlSet.texts[i] = S(texts[i]);
  calls[2].callType = kBulkDelete;
  calls[2].u.remove.control = Blank();
  calls[2].u.remove.form = S("F");
  calls[2].u.remove.id = {1, &entryId};
  calls[2].u.remove.option = 2;
  // Type 0 has no arm, so only its type word goes out.
  calls[3].callType = kBulkNone;
  EndBulkEntryTransactionArgs request{};
  request.control = Blank();
  request.calls = {4, calls};
  // Each call is its type word (create 1, XML set 6, delete 3, none 0) followed by its whole
  // record, starting with that record's own control.
  Bytes expected = Hex(kBlank +
                       "00000004                                  # four calls\n"
                       "00000001 " + kBlank + "00000001 'F' 000000 " + kOneValue +
                       "                                          # create\n"
                       "00000006 " + kBlank +
                       "00000001 'F' 000000  00000001 '1' 000000  00000001 'x' 000000 "
                       "00000004 '<a/>'  00000000  00000002 'ab' 0000  # XML set\n"
                       "00000003 " + kBlank + kFormAndId + "00000002  # delete\n"
                       "00000000                                  # type 0: the type only\n");
  // The callback checks a few decoded fields in addition to the byte comparison.
  ExpectBothWays(xdr_EndBulkEntryTransactionArgs_v12, &request, expected,
                 [](const EndBulkEntryTransactionArgs &back) {
                   ASSERT_EQ(back.calls.count, 4u);
                   EXPECT_EQ(back.calls.items[0].u.create.values.items[0].fieldId, 8u);
                   EXPECT_STREQ(back.calls.items[1].u.xmlSet.texts[3], "<a/>");
                   EXPECT_EQ(back.calls.items[2].u.remove.option, 2u);
                   EXPECT_EQ(back.calls.items[3].callType, 0u);
                 });
  // The test server's codec, given its own record size, must agree with the same bytes.
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_end_bulk_args_v12),
                     sizeof(tw_end_bulk_args_v12), expected);
}

TEST_F(WireEntryRecords, BulkReplyHasTheStatusListBeforeThePerCallResults) {
  // Type 1, message 55 and two null texts: this goes out as 00000001 00000037 followed by two zero
  // words.
  QXStatusStruct warning{1, 55, nullptr, nullptr};
  // 302 travels as 0000012e.
  QXStatusStruct error{2, 302, nullptr, nullptr};
  BulkEntryResult results[4];
  std::memset(results, 0, sizeof results);
  results[0].callType = kBulkMerge;
  results[0].u.entryId.control = Blank();
  std::memcpy(results[0].u.entryId.id, "000000000000042", 16);
  results[1].callType = kBulkSet;
  results[1].u.status.control = Blank();
  results[1].u.status.status = {1, &error};
  results[2].callType = kBulkXMLCreate;
  results[2].u.text.control = Blank();
  results[2].u.text.text = {4, S("<a/>")};
  results[3].callType = kBulkXMLDelete;
  results[3].u.status.control = Blank();
  // The reply's own control and the whole-request status come before the result list.
  EndBulkEntryTransactionResult reply{};
  reply.control = Blank();
  reply.status = {1, &warning};
  reply.results = {4, results};
  // Each result is its type word (merge 4, set 2, XML create 5, XML delete 7) followed by its
  // record; the empty status of the XML delete is a single zero word.
  Bytes expected = Hex(kBlank +
                       "00000001 00000001 00000037 00000000 00000000  # the whole request's status\n"
                       "00000004                                  # four results\n"
                       "00000004 " + kBlank + "'000000000000042' 00  00000000  # merge: id, status\n"
                       "00000002 " + kBlank + "00000001 00000002 0000012e 00000000 00000000\n"
                       "00000005 " + kBlank + "00000004 '<a/>'  00000000  # XML create: text, status\n"
                       "00000007 " + kBlank + "00000000           # XML delete: status\n");
  ExpectBothWays(xdr_EndBulkEntryTransactionResult_v12, &reply, expected,
                 [](const EndBulkEntryTransactionResult &back) {
                   ASSERT_EQ(back.status.numItems, 1u);
                   EXPECT_EQ(back.status.statusList[0].messageNum, 55);
                   ASSERT_EQ(back.results.count, 4u);
                   EXPECT_STREQ(back.results.items[0].u.entryId.id, "000000000000042");
                   EXPECT_EQ(back.results.items[1].u.status.status.statusList[0].messageNum, 302);
                   EXPECT_STREQ(back.results.items[2].u.text.text.text, "<a/>");
                 });
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_end_bulk_result_v12),
                     sizeof(tw_end_bulk_result_v12), expected);
}

TEST_F(WireEntryRecords, CallTypeAboveSevenFailsTheWholeRecord) {
  BulkEntryCallArgs call{};
  // 8 is one past the last type, 7.
  call.callType = 8;
  bool ok = true;
  Encode(xdr_BulkEntryCall_v12, &call, &ok);
  EXPECT_FALSE(ok);
  Decoded<EndBulkEntryTransactionArgs> request(xdr_EndBulkEntryTransactionArgs_v12);
  // There are two calls: the first is a valid bare type 0 and the second has type 8, and that one
  // bad call fails the whole request.
  EXPECT_FALSE(Decode(xdr_EndBulkEntryTransactionArgs_v12,
                      Hex(kBlank + "00000002 00000000 00000008"), &request.record));
  Decoded<EndBulkEntryTransactionResult> reply(xdr_EndBulkEntryTransactionResult_v12);
  // A reply with no status items and one result of type 9 fails the same way.
  EXPECT_FALSE(Decode(xdr_EndBulkEntryTransactionResult_v12,
                      Hex(kBlank + "00000000 00000001 00000009"), &reply.record));
}

TEST_F(WireEntryRecords, ServiceEntryRequestPinnedBothWays) {
  ServiceEntryArgs request{};
  request.control = Blank();
  request.form = S("F");
  request.id = {1, &entryId};
  request.values = OneValue();
  request.fieldIds = {2, fields34};
  request.wanted = 1;
  // The order is form, id list, values, field id list, then wanted.
  Bytes expected = Hex(kBlank + kFormAndId + kOneValue + "00000002 00000003 00000004  00000001");
  ExpectBothWays(xdr_ServiceEntryArgs_v12, &request, expected);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_service_entry_args_v12),
                     sizeof(tw_service_entry_args_v12), expected);
  // Each emptied list shrinks to a single zero count word.
  request.values = {};
  request.fieldIds = {};
  request.wanted = 0;
  ExpectBothWays(xdr_ServiceEntryArgs_v12, &request,
                 Hex(kBlank + kFormAndId + "00000000  00000000  00000000"));
}

}  // namespace
