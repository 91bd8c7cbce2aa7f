#include "rpc/wire_entry_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

template <typename R>
using Form = M<&R::form, WireString<255>>;

using GetEntryLayout =
    Layout<Control<GetEntryArgs>, Form<GetEntryArgs>, M<&GetEntryArgs::id, xdr_QXEntryIdList>,
           M<&GetEntryArgs::fieldIds, xdr_QXInternalIdList>, M<&GetEntryArgs::wanted, xdr_QXUInt>>;
using GetEntryResultLayout =
    Layout<Control<GetEntryResult>, M<&GetEntryResult::values, xdr_QXFieldValueList>,
           Status<GetEntryResult>>;
using SetEntryLayout =
    Layout<Control<SetEntryArgs>, Form<SetEntryArgs>, M<&SetEntryArgs::id, xdr_QXEntryIdList>,
           M<&SetEntryArgs::values, xdr_QXFieldValueList>,
           M<&SetEntryArgs::getTime, xdr_QXTimestamp>, M<&SetEntryArgs::option, xdr_QXUInt>>;
using CreateEntryLayout = Layout<Control<CreateEntryArgs>, Form<CreateEntryArgs>,
                                 M<&CreateEntryArgs::values, xdr_QXFieldValueList>>;
using DeleteEntryLayout =
    Layout<Control<DeleteEntryArgs>, Form<DeleteEntryArgs>,
           M<&DeleteEntryArgs::id, xdr_QXEntryIdList>, M<&DeleteEntryArgs::option, xdr_QXUInt>>;
using MergeEntryLayout =
    Layout<Control<MergeEntryArgs>, Form<MergeEntryArgs>,
           M<&MergeEntryArgs::values, xdr_QXFieldValueList>,
           M<&MergeEntryArgs::mergeType, xdr_QXUInt>>;
using EntryIdResultLayout =
    Layout<Control<EntryIdResult>, M<&EntryIdResult::id, xdr_QXEntryId>, Status<EntryIdResult>>;
using GetEntryBLOBLayout =
    Layout<Control<GetEntryBLOBArgs>, Form<GetEntryBLOBArgs>,
           M<&GetEntryBLOBArgs::id, xdr_QXEntryIdList>,
           M<&GetEntryBLOBArgs::fieldId, xdr_QXULong>>;
using ServiceEntryLayout =
    Layout<Control<ServiceEntryArgs>, Form<ServiceEntryArgs>,
           M<&ServiceEntryArgs::id, xdr_QXEntryIdList>,
           M<&ServiceEntryArgs::values, xdr_EntryFieldValueList>,
           M<&ServiceEntryArgs::fieldIds, xdr_QXInternalIdList>,
           M<&ServiceEntryArgs::wanted, xdr_QXUInt>>;

template <size_t N>
bool_t WireTexts(XDR *stream, char *(*texts)[N]) {
  for (char *&text : *texts)
    if (!WireString<kNoMax>(stream, &text)) return FALSE;
  return TRUE;
}
template <size_t N>
using XMLTextLayout =
    Layout<Control<XMLTextArgs<N>>, M<&XMLTextArgs<N>::texts, WireTexts<N>>>;

// A union of records tagged with a call type: the type, then the arm of
// that type (none for type 0). A type without an arm fails the codec.
template <typename Arm>
struct ArmRow {
  uint32_t type;
  bool_t (*code)(XDR *, Arm *);
};
template <typename Arm, typename R, bool_t (*Codec)(XDR *, R *)>
bool_t ArmOf(XDR *stream, Arm *arm) {
  return Codec(stream, reinterpret_cast<R *>(arm));
}
template <typename Arm, size_t N>
bool_t WireTagged(XDR *stream, uint32_t *type, Arm *arm, const ArmRow<Arm> (&rows)[N]) {
  if (!xdr_QXUInt(stream, type)) return FALSE;
  for (const ArmRow<Arm> &row : rows)
    if (row.type == *type) return row.code == nullptr || row.code(stream, arm);
  return FALSE;
}

const ArmRow<BulkEntryCallArm> kCallArms[] = {
    {kBulkNone, nullptr},
    {kBulkCreate, ArmOf<BulkEntryCallArm, CreateEntryArgs, xdr_CreateEntryArgs_v12>},
    {kBulkSet, ArmOf<BulkEntryCallArm, SetEntryArgs, xdr_SetEntryArgs_v12>},
    {kBulkDelete, ArmOf<BulkEntryCallArm, DeleteEntryArgs, xdr_DeleteEntryArgs_v12>},
    {kBulkMerge, ArmOf<BulkEntryCallArm, MergeEntryArgs, xdr_MergeEntryArgs_v12>},
    {kBulkXMLCreate, ArmOf<BulkEntryCallArm, XMLEntryArgs, xdr_XMLEntryArgs_v12>},
    {kBulkXMLSet, ArmOf<BulkEntryCallArm, XMLSetEntryArgs, xdr_XMLSetEntryArgs_v12>},
    {kBulkXMLDelete, ArmOf<BulkEntryCallArm, XMLDeleteEntryArgs, xdr_XMLDeleteEntryArgs_v12>},
};
const ArmRow<BulkEntryResultArm> kResultArms[] = {
    {kBulkNone, nullptr},
    {kBulkCreate, ArmOf<BulkEntryResultArm, EntryIdResult, xdr_EntryIdResult_v12>},
    {kBulkSet, ArmOf<BulkEntryResultArm, StatusResult, xdr_StatusResult_v12>},
    {kBulkDelete, ArmOf<BulkEntryResultArm, StatusResult, xdr_StatusResult_v12>},
    {kBulkMerge, ArmOf<BulkEntryResultArm, EntryIdResult, xdr_EntryIdResult_v12>},
    {kBulkXMLCreate, ArmOf<BulkEntryResultArm, TextResult, xdr_TextResult_v12>},
    {kBulkXMLSet, ArmOf<BulkEntryResultArm, TextResult, xdr_TextResult_v12>},
    {kBulkXMLDelete, ArmOf<BulkEntryResultArm, StatusResult, xdr_StatusResult_v12>},
};

template <typename R, auto &Rows>
struct TaggedLayout {
  static bool_t Code(XDR *stream, R *record) {
    return WireTagged(stream, &record->callType, &record->u, Rows);
  }
};
using BulkCallLayout = TaggedLayout<BulkEntryCallArgs, kCallArms>;
using BulkResultLayout = TaggedLayout<BulkEntryResult, kResultArms>;

bool_t xdr_BulkEntryCallList(XDR *stream, BulkEntryCallList *list);
bool_t xdr_BulkEntryResultList(XDR *stream, BulkEntryResultList *list);
using EndBulkLayout =
    Layout<Control<EndBulkEntryTransactionArgs>,
           M<&EndBulkEntryTransactionArgs::calls, xdr_BulkEntryCallList>>;
using EndBulkResultLayout =
    Layout<Control<EndBulkEntryTransactionResult>, Status<EndBulkEntryTransactionResult>,
           M<&EndBulkEntryTransactionResult::results, xdr_BulkEntryResultList>>;

template <typename... Rest>
using Search = Layout<Control<ListEntryArgs>, Form<ListEntryArgs>,
                      M<&ListEntryArgs::qualifier, xdr_QXQualifierStruct>,
                      M<&ListEntryArgs::fields, xdr_QXEntryListFieldList>,
                      M<&ListEntryArgs::sort, xdr_QXSortList>, Rest...,
                      M<&ListEntryArgs::firstRetrieve, xdr_QXUInt>,
                      M<&ListEntryArgs::maxRetrieve, xdr_QXUInt>,
                      M<&ListEntryArgs::useLocale, xdr_QXBoolean>,
                      M<&ListEntryArgs::wantMatches, xdr_QXUInt>>;
using ListEntryLayout = Search<>;
using ListEntryBlocksLayout = Search<M<&ListEntryArgs::blockSize, xdr_QXUInt>>;
using ListEntryResultLayout =
    Layout<Control<ListEntryResult>, M<&ListEntryResult::entries, xdr_QXEntryListList>,
           M<&ListEntryResult::matches, xdr_QXUInt>, Status<ListEntryResult>>;
using ListEntryBlocksResultLayout =
    Layout<Control<ListEntryBlocksResult>, M<&ListEntryBlocksResult::blocks, xdr_QXEntryBlockList>,
           M<&ListEntryBlocksResult::returned, xdr_QXUInt>,
           M<&ListEntryBlocksResult::matches, xdr_QXUInt>, Status<ListEntryBlocksResult>>;
using EntryStatisticsLayout =
    Layout<Control<EntryStatisticsArgs>, Form<EntryStatisticsArgs>,
           M<&EntryStatisticsArgs::qualifier, xdr_QXQualifierStruct>,
           M<&EntryStatisticsArgs::target, xdr_QXFieldValueOrArithStruct>,
           M<&EntryStatisticsArgs::statistic, xdr_QXUInt>,
           M<&EntryStatisticsArgs::groupBy, xdr_QXInternalIdList>>;
using EntryStatisticsResultLayout =
    Layout<Control<EntryStatisticsResult>,
           M<&EntryStatisticsResult::results, xdr_QXStatisticsResultList>,
           Status<EntryStatisticsResult>>;
using MultipleEntriesLayout =
    Layout<Control<MultipleEntriesArgs>, Form<MultipleEntriesArgs>,
           M<&MultipleEntriesArgs::ids, xdr_QXEntryIdListList>,
           M<&MultipleEntriesArgs::fieldIds, xdr_QXInternalIdList>,
           M<&MultipleEntriesArgs::wanted, xdr_QXUInt>>;
using MultipleEntriesResultLayout =
    Layout<Control<MultipleEntriesResult>, M<&MultipleEntriesResult::exists, xdr_QXBooleanList>,
           M<&MultipleEntriesResult::values, xdr_QXFieldValueListList>,
           M<&MultipleEntriesResult::chunkValues, xdr_QXInt>,
           M<&MultipleEntriesResult::perEntry, xdr_QXInt>, Status<MultipleEntriesResult>>;

}  // namespace

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_entry_records.def"
#undef QX_WIRE_RECORD

namespace {
QX_WIRE_LIST(xdr_BulkEntryCallList, BulkEntryCallList, xdr_BulkEntryCall_v12)
QX_WIRE_LIST(xdr_BulkEntryResultList, BulkEntryResultList, xdr_QXBulkEntryReturn_v12)
}  // namespace
