// The records of the definition-transfer procedures, pinned by hand-written
// bytes in both directions and read back by the test server's own codecs.
#include "wire_fixture.h"

#include "rpc/wire_transfer_records.h"
#include "tw_transfer.h"

namespace {

// The blank control record of protocol 12: all zero but the last-chunk byte.
const std::string kBlank = "00x96 00000001 ";

using WireTransferRecords = WireTest;

TEST_F(WireTransferRecords, ExportRequestIsItemsTagViewTypeAndLock) {
  char element[] = "Status";
  QXCountedText elements[1] = {{7, element}};
  WireStructItem item{};
  item.itemType = 5;
  std::strcpy(item.itemName, "Form");
  item.selectedElements = {1, elements};
  char tag[] = "VT";
  ExportArgs record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  record.items = {1, &item};
  record.displayTag = tag;
  record.vuiType = 3;
  record.lock.lockType = 1;
  std::strcpy(record.lock.lockKey, "k3y");
  // One item: its type, the name as opaque[255] (one pad byte), the
  // elements counted with their NUL; the tag as a string; the view type;
  // the lock's type and its key as opaque[31] (one pad byte).
  Bytes expected = Hex(kBlank +
                       "00000001 00000005 'Form' 00x252 00000001 00000007 'Status' 00 00 "
                       "00000002 'VT' 0000 00000003 "
                       "00000001 'k3y' 00x29");
  ExpectBothWays(xdr_ExportArgs_v12, &record, expected, [](const ExportArgs &back) {
    ASSERT_EQ(back.items.count, 1u);
    EXPECT_STREQ(back.items.items[0].itemName, "Form");
    ASSERT_EQ(back.items.items[0].selectedElements.count, 1u);
    EXPECT_STREQ(back.items.items[0].selectedElements.items[0].text, "Status");
    EXPECT_STREQ(back.lock.lockKey, "k3y");
  });
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_export_args_v12),
                     sizeof(tw_export_args_v12), expected);
}

TEST_F(WireTransferRecords, ImportRequestCarriesItsBytesUnconvertedWhileRaw) {
  // A compressed block holds any bytes, NUL and bytes above 127 among them.
  char bytes[] = "\x1f\x8c\x02\x00\xff";
  context.rawBytes = 1;
  Sets(CS_UTF8, CS_SJIS);
  ImportArgs record;
  std::memset(&record, 0, sizeof record);
  record.control.controlByte = 1;
  record.buffer = {5, bytes};
  record.option = 2;
  Bytes expected = Hex(kBlank + "00000000 00000005 1f8c0200 ff000000 00000002");
  ExpectBothWays(xdr_ImportArgs_v12, &record, expected, [](const ImportArgs &back) {
    ASSERT_EQ(back.buffer.length, 5u);
    EXPECT_EQ(std::memcmp(back.buffer.text, "\x1f\x8c\x02\x00\xff", 5), 0);
  });
  ExpectServerAgrees(reinterpret_cast<xdrproc_t>(xdr_tw_import_args_v12),
                     sizeof(tw_import_args_v12), expected);
}

}  // namespace
