// Values on the wire: every data type pinned by hand-written bytes in both
// directions, the attachment forms of each protocol, field values of the
// password field, and bad data types.
#include "wire_fixture.h"

#include <functional>

#include "rpc/wire_values.h"
#include "tw_wire.h"

namespace {

// protocol is written to context.protocolVersion before the row's round trip, because the
// attachment rows differ only in it.
struct ValueRow {
  const char *name;
  uint32_t protocol;
  std::function<void(QXValueStruct *)> fill;
  const char *hex;
};

// Storage the rows point into; they live as long as the test.
unsigned char byteData[] = {0xab};
QXByteList byteList{1, 1, byteData};
unsigned char attachData[] = {'x', 'y', 'z'};
// The location starts with a null buffer; ValueRows points it at attachData.
QXAttachStruct attachment{const_cast<char *>("a.txt"), 10, 3,
                          QXLocStruct{QX_LOC_BUFFER, {nullptr}}};
QXFuncCurrencyStruct euro{const_cast<char *>("0.90"), "EUR"};
// The amount and code are followed by 100 (word 00000064) and a functional list of one euro entry.
QXCurrencyStruct currency{const_cast<char *>("1.00"), "USD", 100, QXFuncCurrencyList{1, &euro}};
QXCoordStruct point{1, 2};
QXCoordList coords{1, &point};

// The caller always writes type 11. The wire tag is 00000031 for protocols 12 and 8 and 0000000b
// for protocol 7, so the codec picks the tag from the protocol.
void Attachment(QXValueStruct *v) {
  v->dataType = 11;
  v->value.attachment = &attachment;
}

// Text travels as a length word, then its bytes padded to four: "ab" becomes 00000002 'ab' 0000,
// while "1.25" needs no pad.
void Text(QXValueStruct *v, uint32_t type, const char *text) {
  v->dataType = type;
  v->value.text = const_cast<char *>(text);
}

std::vector<ValueRow> ValueRows() {
  // Fills in the shared attachment's buffer each time the rows are built, before any row encodes
  // it.
  attachment.location.u.buf.bufferSize = 3;
  attachment.location.u.buf.buffer = attachData;
  // Builds a fill that sets a type and the unsigned member. Types 0, 30, 31 and 32 get 0, and
  // their rows hold only the type word, so no payload goes out for them.
  auto number = [](uint32_t type, uint32_t n) {
    return [=](QXValueStruct *v) {
      v->dataType = type;
      v->value.unsignedValue = n;
    };
  };
  return {
      {"null", 12, number(0, 0), "00000000"},
      {"keyword", 12, number(1, 5), "00000001 00000005"},
      {"integer", 12, number(2, 0xfffffffe), "00000002 fffffffe"},
      {"real", 12,
       [](QXValueStruct *v) {
         v->dataType = 3;
         // 1.5 is the big-endian IEEE double 3ff80000 00000000.
         v->value.realValue = 1.5;
       },
       "00000003 3ff80000 00000000"},
      {"character", 12, [](QXValueStruct *v) { Text(v, 4, "ab"); }, "00000004 00000002 'ab' 0000"},
      {"diary", 12, [](QXValueStruct *v) { Text(v, 5, "d"); }, "00000005 00000001 'd' 000000"},
      {"enumeration", 12, number(6, 3), "00000006 00000003"},
      {"time", 12, number(7, 0x5f000000), "00000007 5f000000"},
      {"bitmask", 12, number(8, 0x81), "00000008 00000081"},
      {"byte list", 12,
       [](QXValueStruct *v) {
         // The list goes out as a present word, its type, a count and one unit word holding
         // 000000ab.
         v->dataType = 9;
         v->value.byteList = &byteList;
       },
       "00000009 00000001 00000001 00000001 000000ab  # present, type 1, one byte as a unit"},
      {"decimal", 12, [](QXValueStruct *v) { Text(v, 10, "1.25"); }, "0000000a 00000004 '1.25'"},
      {"attachment, protocol 12", 12,
       Attachment,
       "00000031 00000001 00000005 'a.txt' 000000 0000000a 00000003\n"
       "00000002 00000003 'xyz' 00  # buffer location: counted bytes"},
      {"attachment, protocol 8", 8,
       Attachment,
       "00000031 00000001 00000005 'a.txt' 000000 0000000a 00000003\n"
       "00000002 00000003 'xyz' 00"},
      {"attachment, protocol 7", 7,
       Attachment,
       "0000000b 00000001 00000005 'a.txt' 000000 0000000a 00000003\n"
       "00000002 00000003 00000078 00000079 0000007a  # bytes as units"},
      {"currency", 12,
       [](QXValueStruct *v) {
         v->dataType = 12;
         // The amount is counted. 'USD' 00 is four fixed bytes, then 00000064 and the functional
         // list with its single euro entry.
         v->value.currency = &currency;
       },
       "0000000c 00000001 00000004 '1.00' 'USD' 00 00000064\n"
       "00000001 00000004 '0.90' 'EUR' 00"},
      {"date", 12, number(13, 2440588), "0000000d 00253d8c"},
      {"time of day", 12, number(14, 3600), "0000000e 00000e10"},
      {"join", 12, number(30, 0), "0000001e"},
      {"trim", 12, number(31, 0), "0000001f"},
      {"control", 12, number(32, 0), "00000020"},
      {"unsigned", 12, number(40, 0xffffffff), "00000028 ffffffff"},
      {"coordinates", 12,
       [](QXValueStruct *v) {
         v->dataType = 41;
         v->value.coordList = &coords;
       },
       "00000029 00000001 00000001 00000001 00000002"},
      {"view", 12, [](QXValueStruct *v) { Text(v, 42, "v"); }, "0000002a 00000001 'v' 000000"},
      {"display", 12, [](QXValueStruct *v) { Text(v, 43, "w"); }, "0000002b 00000001 'w' 000000"},
  };
}

using WireValues = WireTest;

TEST_F(WireValues, EveryDataTypePinnedBothWaysAndServerAgrees) {
  for (const ValueRow &row : ValueRows()) {
    SCOPED_TRACE(row.name);
    context.protocolVersion = row.protocol;
    QXValueStruct value{};
    row.fill(&value);
    // Kept so both the decoded type and the caller's record can be checked after the attachment is
    // sent under tag 31 or b.
    uint32_t typeBefore = value.dataType;
    Bytes expected = Hex(row.hex);
    ExpectBothWays(xdr_QXValueStruct, &value, expected, [&](const QXValueStruct &back) {
      EXPECT_EQ(back.dataType, typeBefore) << "an attachment arrives as type 11";
    });
    EXPECT_EQ(value.dataType, typeBefore) << "the caller's record is never retagged";
    ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_value), sizeof(tw_value), expected);
  }
}

TEST_F(WireValues, DataTypesOutsideTheTableFailEncodeDecodeAndFree) {
  // Types between table ranges and past its end; each must make encode, decode and free all return
  // false.
  for (uint32_t type : {15u, 29u, 33u, 34u, 37u, 39u, 44u, 48u, 50u, 0xffffffffu}) {
    SCOPED_TRACE(type);
    QXValueStruct value{};
    value.dataType = type;
    bool ok = true;
    Encode(xdr_QXValueStruct, &value, &ok);
    EXPECT_FALSE(ok);
    // A valid character value whose type word is then overwritten. For a type below 256 only the
    // last byte changes, so 44 becomes 0000002c.
    Bytes wire = Hex("00000004 00000001 'a' 000000");
    wire[3] = static_cast<uint8_t>(type);
    wire[0] = static_cast<uint8_t>(type >> 24);
    Decoded<QXValueStruct> back(xdr_QXValueStruct);
    EXPECT_FALSE(Decode(xdr_QXValueStruct, wire, &back.record));
    XDR freeing{};
    // A free pass over what the failed decode left must also reject the type.
    freeing.x_op = XDR_FREE;
    EXPECT_FALSE(xdr_QXValueStruct(&freeing, &back.record));
  }
  // A location outside its table fails the attachment; the protocol-7 form
  // cannot carry a file name.
  QXAttachStruct named{const_cast<char *>("n"), 0, 0, QXLocStruct{3, {nullptr}}};
  QXValueStruct value{};
  value.dataType = 11;
  value.value.attachment = &named;
  // ok is reused across three encodes, and the EXPECT_TRUE after the second shows Encode also
  // reports success, not only failure.
  bool ok = true;
  Encode(xdr_QXValueStruct, &value, &ok);
  EXPECT_FALSE(ok);
  named.location.locationType = QX_LOC_FILENAME;
  named.location.u.fileName = const_cast<char *>("/tmp/f");
  Encode(xdr_QXValueStruct, &value, &ok);
  EXPECT_TRUE(ok);
  // The same filename attachment that just encoded must now fail, since the protocol-7 form cannot
  // carry a name.
  context.protocolVersion = 7;
  Encode(xdr_QXValueStruct, &value, &ok);
  EXPECT_FALSE(ok);
}

TEST_F(WireValues, FailedDecodesLeaveRecordsThatFreeCleanly) {
  // Each case breaks off after earlier parts have decoded, so the partial record already holds
  // allocations. Type 00000021 is 33, one of the types rejected above.
  const char *const cases[] = {
      // a list whose second value has a type outside the table
      "00000002 00000004 00000002 'ab' 0000 00000021",
      // a currency whose functional list breaks off
      "00000001 0000000c 00000001 00000001 'x' 000000 'USD' 00 00000000 00000002 "
      "00000001 'y' 000000 'EUR' 00",
      // an attachment whose buffer is cut short
      "00000001 00000031 00000001 00000001 'n' 000000 00000001 00000001 00000002 00000008 'abcd'",
      // a protocol-7 attachment of location 0 that carries bytes
      "00000001 0000000b 00000001 00000001 'n' 000000 00000000 00000000 00000000 00000001 "
      "00000041",
  };
  for (const char *hex : cases) {
    SCOPED_TRACE(hex);
    Decoded<QXValueList> back(xdr_QXValueList);
    EXPECT_FALSE(Decode(xdr_QXValueList, Hex(hex), &back.record));
  }
}

TEST_F(WireValues, PasswordFieldValuesGoOutUnconverted) {
  // Field 102 goes out as the caller's two UTF-8 bytes; field 103 is converted to the one byte fc.
  Sets(CS_UTF8, CS_WESTERN);
  QXFieldValueStruct pairs[] = {
      {102, QXValueStruct{}},
      {103, QXValueStruct{}},
  };
  Text(&pairs[0].value, 4, "\xc3\xbc");
  Text(&pairs[1].value, 4, "\xc3\xbc");
  QXFieldValueList list{2, pairs};
  Bytes expected = Hex(
      "00000002\n"
      "00000066 00000004 00000002 c3 bc 0000  # field 102 as the caller holds it\n"
      "00000067 00000004 00000001 fc 000000   # field 103 converted\n");
  EXPECT_BYTES(expected, Encode(xdr_QXFieldValueList, &list));
  // The unconverted mode used for field 102 must not stay switched on once encoding ends.
  EXPECT_EQ(context.rawText, 0);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_pair_list), sizeof(tw_pair_list),
                     expected);

  Decoded<QXFieldValueList> back(xdr_QXFieldValueList);
  ASSERT_TRUE(Decode(xdr_QXFieldValueList,
                     Hex("00000001 00000066 00000004 00000001 fc 000000"), &back.record));
  // Decoding converts field 102 back into UTF-8, so fc arrives as c3 bc.
  EXPECT_STREQ(back.record.items[0].value.value.text, "\xc3\xbc") << "decoding converts";
}

TEST_F(WireValues, PairsListsAndEntryValues) {
  QXValueStruct values[2] = {};
  values[0].dataType = 2;
  values[0].value.integerValue = 1;
  Text(&values[1], 4, "a");
  QXValueList row{2, values};
  QXValueListList rows{1, &row};
  Bytes rowsBytes =
      Hex("00000001 00000002 00000002 00000001 00000004 00000001 'a' 000000");
  EXPECT_BYTES(rowsBytes, Encode(xdr_QXValueListList, &rows));

  QXPropStruct prop{5, values[0]};
  QXPropList props{1, &prop};
  QXPropListList propLists{1, &props};
  EXPECT_BYTES(Hex("00000001 00000001 00000005 00000002 00000001"),
               Encode(xdr_QXPropListList, &propLists));

  QXEntryId id = "000000000000007";
  QXFieldValueStruct pair{1, values[1]};
  QXFieldValueList fieldValues{1, &pair};
  QXEntryListFieldValueStruct entries[] = {
      {QXEntryIdList{1, &id}, &fieldValues},
      {QXEntryIdList{1, &id}, nullptr},
  };
  QXEntryListFieldValueList list{2, entries};
  Bytes expected = Hex(
      "00000002\n"
      "00000001 '000000000000007' 00 00000001  # ids, values present\n"
      "00000001 00000001 00000004 00000001 'a' 000000\n"
      "00000001 '000000000000007' 00 00000000  # ids, no values\n");
  ExpectBothWays(xdr_QXEntryListFieldValueList, &list, expected,
                 [](const QXEntryListFieldValueList &back) {
                   ASSERT_EQ(back.count, 2u);
                   EXPECT_NE(back.items[0].entryValues, nullptr);
                   EXPECT_EQ(back.items[1].entryValues, nullptr);
                 });
  // Skips the list's count word and takes the first entry alone: 4 + 16 + 4 bytes of ids and
  // present flag, then 20 bytes of its one value pair, 44 in all, because the server codec reads a
  // single entry.
  Bytes one(expected.begin() + 4, expected.begin() + 4 + 44);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_entry_values), sizeof(tw_entry_values),
                     one);
}

}  // namespace
