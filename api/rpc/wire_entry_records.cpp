#include "rpc/wire_entry_records.h"

namespace {

constexpr WireControlCodec G3 = xdr_WireControlRecord_v12;

template <typename... Members>
using Layout = WireLayout<Members...>;

template <typename R>
using Control = M<&R::control, G3>;
template <typename R>
using Form = M<&R::form, WireString<255>>;
template <typename R>
using Status = M<&R::status, xdr_QXStatusList>;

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
