// The single-entry records pinned by hand-written bytes in both directions.
#include "wire_fixture.h"

#include <functional>

#include "rpc/wire_entry_records.h"

namespace {

char *S(const char *text) { return const_cast<char *>(text); }

// The blank protocol-12 control record (all zero but the last-chunk byte).
const std::string kBlank = "00x96 00000001 ";
// Form "F", then one entry id.
const std::string kFormAndId = "00000001 'F' 000000  00000001 '000000000000001' 00 ";
const std::string kOneValue = "00000001 00000008 00000002 00000005 ";  // field 8 = integer 5

QXEntryId entryId = "000000000000001";
QXInternalId fields34[] = {3, 4};
QXFieldValueStruct fieldEight{8, {}};

QXFieldValueList OneValue() {
  fieldEight.value.dataType = static_cast<QXDataType>(2);
  fieldEight.value.value.integerValue = 5;
  return {1, &fieldEight};
}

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
  Pinned<GetEntryArgs>(xdr_GetEntryArgs_v12, [](GetEntryArgs *r) {
    r->form = S("F");
    r->id = {1, &entryId};
    r->fieldIds = {2, fields34};
    r->wanted = 1;
  }, kFormAndId + "00000002 00000003 00000004  00000001");
  Pinned<GetEntryResult>(xdr_GetEntryResult_v12, [](GetEntryResult *r) { r->values = OneValue(); },
                         kOneValue + "00000000");
  Pinned<SetEntryArgs>(xdr_SetEntryArgs_v12, [](SetEntryArgs *r) {
    r->form = S("F");
    r->id = {1, &entryId};
    r->values = OneValue();
    r->getTime = 16;
    r->option = 0;
  }, kFormAndId + kOneValue + "00000010 00000000");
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
  std::string name(256, 'f');
  DeleteEntryArgs record;
  std::memset(&record, 0, sizeof record);
  record.form = S(name.c_str());
  bool ok = true;
  Encode(xdr_DeleteEntryArgs_v12, &record, &ok);
  EXPECT_FALSE(ok);
  name.resize(255);
  record.form = S(name.c_str());
  Encode(xdr_DeleteEntryArgs_v12, &record, &ok);
  EXPECT_TRUE(ok);
}

}  // namespace
