// The records of the server maintenance procedures, pinned by hand-written
// bytes in both directions and read back by the test server's own codecs.
#include "wire_fixture.h"

#include "rpc/wire_maintenance_records.h"
#include "rpc/wire_qualifiers.h"
#include "tw_maintenance.h"

namespace {

// The blank control record of protocol 12: all zero but the last-chunk byte.
const std::string kBlank = "00x96 00000001 ";

using WireMaintenanceRecords = WireTest;

QXValueStruct Integer(int32_t value) {
  QXValueStruct out{};
  out.dataType = QX_DATA_TYPE_INTEGER;
  out.value.integerValue = value;
  return out;
}

TEST_F(WireMaintenanceRecords, FullTextItemsCarryTheArmOfTheirType) {
  char text[] = "ab";
  QXValueStruct listed[2] = {Integer(7), {}};
  listed[1].dataType = QX_DATA_TYPE_CHAR;
  listed[1].value.text = text;
  QXFullTextInfoStruct items[3] = {};
  items[0].infoType = 1;
  items[0].u.value = Integer(5);
  items[1].infoType = 2;
  items[1].u.valueList = {2, listed};
  items[2].infoType = 0;
  SetFullTextInfoArgs record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  record.info = {3, items};
  // Type 1: one value (data type, then the integer); type 2: a counted list
  // of values; type 0: the type alone.
  Bytes expected = Hex(kBlank + "00000003 "
                                "00000001 00000002 00000005 "
                                "00000002 00000002 00000002 00000007 00000004 00000002 'ab' 0000 "
                                "00000000");
  ExpectBothWays(xdr_SetFullTextInfoArgs_v12, &record, expected,
                 [](const SetFullTextInfoArgs &back) {
                   ASSERT_EQ(back.info.count, 3u);
                   ASSERT_EQ(back.info.items[1].u.valueList.count, 2u);
                   EXPECT_STREQ(back.info.items[1].u.valueList.items[1].value.text, "ab");
                 });
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_set_fulltext_args_v12),
                     sizeof(tw_set_fulltext_args_v12), expected);
}

TEST_F(WireMaintenanceRecords, FullTextTypeWithoutAnArmFailsBothWays) {
  QXFullTextInfoStruct item{};
  item.infoType = 7;
  SetFullTextInfoArgs record;
  std::memset(&record, 0, sizeof record);
  record.info = {1, &item};
  bool ok = true;
  Encode(xdr_SetFullTextInfoArgs_v12, &record, &ok);
  EXPECT_FALSE(ok);
  GetFullTextInfoResult reply;
  std::memset(&reply, 0, sizeof reply);
  EXPECT_FALSE(Decode(xdr_GetFullTextInfoResult_v12,
                      Hex(kBlank + "00000001 00000007 00000000"), &reply));
  qxrpc_xdr_free(nullptr, AsProc(xdr_GetFullTextInfoResult_v12), &reply);
}

TEST_F(WireMaintenanceRecords, FormCacheCheckIsNameAndThreeTimesAndItsReplySevenResults) {
  char form[] = "Orders";
  ValidateFormCacheArgs request;
  std::memset(&request, 0, sizeof request);
  request.control.controlByte = 1;
  request.form = form;
  request.times[0] = 10;
  request.times[1] = -1;
  request.times[2] = 30;
  Bytes asked = Hex(kBlank + "00000006 'Orders' 0000 0000000a ffffffff 0000001e");
  ExpectBothWays(xdr_ValidateFormCacheArgs_v12, &request, asked);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_validate_form_cache_args_v12),
                     sizeof(tw_validate_form_cache_args_v12), asked);

  // The two name lists travel as counted texts with their NUL.
  Bytes answered = Hex(kBlank + "00000001 00000002 00000003 "
                                "00000001 00000003 'M1' 00 00 "
                                "00000004 00000005 "
                                "00000000 "
                                "00000000");
  ValidateFormCacheResult reply;
  std::memset(&reply, 0, sizeof reply);
  ASSERT_TRUE(Decode(xdr_ValidateFormCacheResult_v12, answered, &reply));
  EXPECT_EQ(reply.changedActiveLinks, 3);
  ASSERT_EQ(reply.changedMenus.count, 1u);
  EXPECT_STREQ(reply.changedMenus.items[0].text, "M1");
  EXPECT_EQ(reply.userLastChanged, 5);
  EXPECT_EQ(reply.changedGuides.count, 0u);
  EXPECT_EQ(ToHexText(answered), ToHexText(Encode(xdr_ValidateFormCacheResult_v12, &reply)));
  qxrpc_xdr_free(nullptr, AsProc(xdr_ValidateFormCacheResult_v12), &reply);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_validate_form_cache_result_v12),
                     sizeof(tw_validate_form_cache_result_v12), answered);
}

TEST_F(WireMaintenanceRecords, RatioSetRequestIsTheDateList) {
  QXTimestamp dates[2] = {100, 200};
  TimestampListArgs request;
  std::memset(&request, 0, sizeof request);
  request.control.controlByte = 1;
  request.times = {2, dates};
  Bytes expected = Hex(kBlank + "00000002 00000064 000000c8");
  ExpectBothWays(xdr_TimestampListArgs_v12, &request, expected);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_timestamp_list_args_v12),
                     sizeof(tw_timestamp_list_args_v12), expected);
}

TEST_F(WireMaintenanceRecords, AlertRegistrationIsAddressesPortAndFlags) {
  char client[] = "10.0.0.7";
  AlertRegistrationArgs request;
  std::memset(&request, 0, sizeof request);
  request.control.controlByte = 1;
  request.clientAddress = client;
  request.port = 1800;
  request.flags = 5;
  // A null server address goes out as an empty text.
  Bytes expected = Hex(kBlank + "00000008 '10.0.0.7' 00000708 00000005 00000000");
  ExpectBothWays(xdr_AlertRegistrationArgs_v12, &request, expected);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_alert_registration_args_v12),
                     sizeof(tw_alert_registration_args_v12), expected);
}

// The alert count's qualification in its protocol-7 form: a NOT over an
// AND of a relation {field 7 = "ab"} and a relation whose right operand is
// a query on a form named in 31 bytes (no qualifier of its own).
TEST_F(WireMaintenanceRecords, AlertCountQualificationHasTheProtocol7Form) {
  char text[] = "ab";
  QXQueryOperand query{};
  std::strcpy(query.schema, "Orders");
  std::strcpy(query.server, "srv");
  query.valueField = 8;
  query.multiValueCode = 1;
  QXRelOpStruct first{};
  first.operation = 1;
  first.operandLeft.tag = 1;
  first.operandLeft.u.fieldId = 7;
  first.operandRight.tag = 2;
  first.operandRight.u.value.dataType = QX_DATA_TYPE_CHAR;
  first.operandRight.u.value.value.text = text;
  QXRelOpStruct second{};
  second.operation = 3;
  second.operandLeft.tag = 99;
  second.operandLeft.u.fieldId = 1;
  second.operandRight.tag = 53;
  second.operandRight.u.query = &query;
  QXQualifierStruct left{}, right{}, both{};
  left.operation = 4;
  left.u.relationalOperation = &first;
  right.operation = 4;
  right.u.relationalOperation = &second;
  both.operation = 1;
  both.u.andor.left = &left;
  both.u.andor.right = &right;
  GetAlertCountArgs request;
  std::memset(&request, 0, sizeof request);
  request.control.controlByte = 1;
  request.qualifier.operation = 3;
  request.qualifier.u.notQualifier = &both;
  Bytes expected = Hex(kBlank +
                       "00000003 00000001 "                    // NOT, present
                       "00000001 00000001 "                    // AND, left present
                       "00000004 00000001 00000001 "           // relation, present, EQUAL
                       "00000001 00000007 "                    // field 7
                       "00000002 00000004 00000002 'ab' 0000 "  // value "ab"
                       "00000001 "                             // right present
                       "00000004 00000001 00000003 "           // relation, present, operation 3
                       "00000063 00000001 "                    // tag 99, field 1
                       "00000035 00000001 "                    // query, present
                       "'Orders' 00x26 "                       // form name in 31 bytes, padded
                       "'srv' 00x65 "                          // server in 65 bytes, padded
                       "00000000 00000008 00000001");          // no qualifier, field, code
  ExpectBothWays(xdr_GetAlertCountArgs_v12, &request, expected);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_alert_count_args_v12),
                     sizeof(tw_alert_count_args_v12), expected);
}

TEST_F(WireMaintenanceRecords, Proc58RequestIsTwoWordsNameIdAndCountedText) {
  char name[] = "Obj";
  char text[] = "xyz";
  Proc58Args request;
  std::memset(&request, 0, sizeof request);
  request.control.controlByte = 1;
  request.word1 = 1;
  request.word2 = 2;
  request.name = name;
  request.id = 9;
  request.text = {3, text};
  Bytes expected = Hex(kBlank + "00000001 00000002 00000003 'Obj' 00 00000009 00000003 'xyz' 00");
  ExpectBothWays(xdr_Proc58Args_v12, &request, expected);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_proc58_args_v12),
                     sizeof(tw_proc58_args_v12), expected);
}

// Protocols 7 to 10 send the name from its 31-byte field (filled by the
// step down from 11), after the generation-1 control record.
TEST_F(WireMaintenanceRecords, Proc58RequestOfProtocol10SendsTheNameOf31Bytes) {
  Proc58Args request;
  std::memset(&request, 0, sizeof request);
  request.control.controlByte = 1;
  request.word1 = 1;
  request.word2 = 2;
  std::memset(request.name31, 'n', 31);
  request.id = 9;
  Bytes expected = Hex("00x136 00000001 00000001 00000002 0000001f '" + std::string(31, 'n') +
                       "' 00 00000009 00000000");
  ExpectBothWays(xdr_Proc58Args_v7, &request, expected, [](const Proc58Args &back) {
    EXPECT_EQ(std::string(back.name31), std::string(31, 'n'));
    EXPECT_EQ(back.name, nullptr);
  });
}

// What only the newer form carries fails the protocol-7 form.
TEST_F(WireMaintenanceRecords, Protocol7QualifierRefusesOperation5AndNewerOperandTags) {
  QXQualifierStruct byField{};
  byField.operation = 5;
  byField.u.fieldId = 3;
  bool ok = true;
  Encode(xdr_QXQualifierStruct, &byField, &ok);
  EXPECT_TRUE(ok);
  Encode(xdr_QXQualifierStruct_v7, &byField, &ok);
  EXPECT_FALSE(ok);
  // Tags 6, 24, 26 and 54 with a word behind them.
  for (const char *bytes : {"00000006 00000000", "00000018 00000001", "0000001a 00000001",
                            "00000036 00000000"}) {
    SCOPED_TRACE(bytes);
    QXFieldValueOrArithStruct back{};
    EXPECT_FALSE(Decode(xdr_QXFieldValueOrArithStruct_v7, Hex(bytes), &back));
  }
}

}  // namespace
