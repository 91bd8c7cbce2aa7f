// The records of the server administration procedures, pinned by
// hand-written bytes in both directions and read back by the test server's
// own codecs.
#include "wire_fixture.h"

#include "rpc/wire_admin_records.h"
#include "tw_admin.h"

namespace {

// The blank control record of protocol 12: all zero but the last-chunk byte.
const std::string kBlank = "00x96 00000001 ";

using WireAdminRecords = WireTest;

TEST_F(WireAdminRecords, SetServerInfoRequestIsTheOptionList) {
  char text[] = "pw";
  QXServerInfoStruct items[2] = {};
  items[0].operation = 151;
  items[0].value.dataType = QX_DATA_TYPE_CHAR;
  items[0].value.value.text = text;
  items[1].operation = 20;
  items[1].value.dataType = QX_DATA_TYPE_INTEGER;
  items[1].value.value.integerValue = -2;
  SetServerInfoArgs record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  record.options = {2, items};
  // Count, then per option its number, data type and value: the text
  // counted and padded to a word, the integer one word.
  Bytes expected = Hex(kBlank + "00000002 00000097 00000004 00000002 'pw' 0000 "
                                "00000014 00000002 fffffffe");
  ExpectBothWays(xdr_SetServerInfoArgs_v12, &record, expected);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_set_info_args_v12),
                     sizeof(tw_set_info_args_v12), expected);
}

TEST_F(WireAdminRecords, SignalRequestIsKindAndCountedArgument) {
  char argument[] = "abcde";
  char empty[] = "";
  QXSignalStruct items[2] = {{3, argument}, {7, empty}};
  SignalArgs record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  record.signals = {2, items};
  Bytes expected = Hex(kBlank + "00000002 00000003 00000005 'abcde' 000000 00000007 00000000");
  ExpectBothWays(xdr_SignalArgs_v12, &record, expected);
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_signal_args_v12), sizeof(tw_signal_args_v12),
                     expected);
}

}  // namespace
