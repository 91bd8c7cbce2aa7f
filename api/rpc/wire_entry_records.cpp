/*
 * Defines the wire layouts of the entry procedures and binds each one to its codec through the
 * entry .def table. Entry<G, FormChars> builds every entry request and reply layout around one
 * control-record generation G, with the form name bounded at FormChars. Protocol-7 variants also
 * swap in version-7 qualifier and operand codecs. The namespace-level aliases take generation 3.
 * The bulk-transaction records embed whole entry requests and replies, each chosen by call type
 * from a small tagged-union table. At the end, each QX_WIRE_RECORD row becomes a codec function
 * that calls its layout's Code.
 */
#include "rpc/wire_entry_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

// Codes the N text slots in index order, each as an unbounded string, and stops at the first
// failure. N comes from the array type, so XMLTextArgs<4> codes exactly 4 strings.
template <size_t N>
bool_t WireTexts(XDR *stream, char *(*texts)[N]) {
  for (char *&text : *texts)
    if (!WireString<kNoMax>(stream, &text)) return FALSE;
  return TRUE;
}

// This namespace-level Form, fixed at 255, serves ServiceEntryLayout. Inside Entry the member
// template Form shadows it with the FormChars bound.
template <typename R>
using Form = M<&R::form, WireString<255>>;

// Every layout takes the generation of its control record: the entry
// procedures differ between protocols 10, 11 and 12 in nothing else.
// Protocol 7 bounds the form name at 31 characters.
template <WireControlCodec G, uint32_t FormChars = 255>
struct Entry {
  // The form name is bounded at FormChars; with 31, a longer name does not travel.
  template <typename R>
  using Form = M<&R::form, WireString<FormChars>>;
  // Each layout below opens with its record's control member, coded with generation G.
  template <typename R>
  using C = Control<R, G>;

  using GetEntryLayout =
      Layout<C<GetEntryArgs>, Form<GetEntryArgs>, M<&GetEntryArgs::id, xdr_QXEntryIdList>,
             M<&GetEntryArgs::fieldIds, xdr_QXInternalIdList>, M<&GetEntryArgs::wanted, xdr_QXUInt>>;
  using GetEntryResultLayout =
      Layout<C<GetEntryResult>, M<&GetEntryResult::values, xdr_QXFieldValueList>,
             Status<GetEntryResult>>;
  using SetEntryLayout =
      Layout<C<SetEntryArgs>, Form<SetEntryArgs>, M<&SetEntryArgs::id, xdr_QXEntryIdList>,
             M<&SetEntryArgs::values, xdr_QXFieldValueList>,
             M<&SetEntryArgs::getTime, xdr_QXTimestamp>, M<&SetEntryArgs::option, xdr_QXUInt>>;
  using CreateEntryLayout = Layout<C<CreateEntryArgs>, Form<CreateEntryArgs>,
                                   M<&CreateEntryArgs::values, xdr_QXFieldValueList>>;
  using DeleteEntryLayout =
      Layout<C<DeleteEntryArgs>, Form<DeleteEntryArgs>,
             M<&DeleteEntryArgs::id, xdr_QXEntryIdList>, M<&DeleteEntryArgs::option, xdr_QXUInt>>;
  using MergeEntryLayout =
      Layout<C<MergeEntryArgs>, Form<MergeEntryArgs>,
             M<&MergeEntryArgs::values, xdr_QXFieldValueList>,
             M<&MergeEntryArgs::mergeType, xdr_QXUInt>>;
  using EntryIdResultLayout =
      Layout<C<EntryIdResult>, M<&EntryIdResult::id, xdr_QXEntryId>, Status<EntryIdResult>>;
  using GetEntryBLOBLayout =
      Layout<C<GetEntryBLOBArgs>, Form<GetEntryBLOBArgs>,
             M<&GetEntryBLOBArgs::id, xdr_QXEntryIdList>,
             M<&GetEntryBLOBArgs::fieldId, xdr_QXULong>>;

  // Rest is spliced in after the sort list and before firstRetrieve. Locale takes the slot between
  // maxRetrieve and wantMatches. For example, ListEntryBlocksLayout places blockSize right after
  // the sort list.
  template <typename Locale, typename... Rest>
  using SearchWith = Layout<C<ListEntryArgs>, Form<ListEntryArgs>,
                            M<&ListEntryArgs::qualifier, xdr_QXQualifierStruct>,
                            M<&ListEntryArgs::fields, xdr_QXEntryListFieldList>,
                            M<&ListEntryArgs::sort, xdr_QXSortList>, Rest...,
                            M<&ListEntryArgs::firstRetrieve, xdr_QXUInt>,
                            M<&ListEntryArgs::maxRetrieve, xdr_QXUInt>, Locale,
                            M<&ListEntryArgs::wantMatches, xdr_QXUInt>>;
  // Search fills the Locale slot with the useLocale boolean, so every layout built from it sends
  // that flag.
  template <typename... Rest>
  using Search = SearchWith<M<&ListEntryArgs::useLocale, xdr_QXBoolean>, Rest...>;
  using ListEntryLayout = Search<>;
  // Protocols 8 and 9: no locale flag before the match-count word.
  using ListEntryLayoutV8 = SearchWith<Absent>;
  using ListEntryBlocksLayout = Search<M<&ListEntryArgs::blockSize, xdr_QXUInt>>;
  // Protocol 7: the qualifier in its version-7 form, and neither the locale
  // flag nor the match-count word.
  using ListEntryLayoutV7 =
      Layout<C<ListEntryArgs>, Form<ListEntryArgs>,
             M<&ListEntryArgs::qualifier, xdr_QXQualifierStruct_v7>,
             M<&ListEntryArgs::fields, xdr_QXEntryListFieldList>,
             M<&ListEntryArgs::sort, xdr_QXSortList>,
             M<&ListEntryArgs::firstRetrieve, xdr_QXUInt>,
             M<&ListEntryArgs::maxRetrieve, xdr_QXUInt>>;
  using ListEntryResultLayout =
      Layout<C<ListEntryResult>, M<&ListEntryResult::entries, xdr_QXEntryListList>,
             M<&ListEntryResult::matches, xdr_QXUInt>, Status<ListEntryResult>>;
  using ListEntryBlocksResultLayout =
      Layout<C<ListEntryBlocksResult>, M<&ListEntryBlocksResult::blocks, xdr_QXEntryBlockList>,
             M<&ListEntryBlocksResult::returned, xdr_QXUInt>,
             M<&ListEntryBlocksResult::matches, xdr_QXUInt>, Status<ListEntryBlocksResult>>;
  using EntryStatisticsLayout =
      Layout<C<EntryStatisticsArgs>, Form<EntryStatisticsArgs>,
             M<&EntryStatisticsArgs::qualifier, xdr_QXQualifierStruct>,
             M<&EntryStatisticsArgs::target, xdr_QXFieldValueOrArithStruct>,
             M<&EntryStatisticsArgs::statistic, xdr_QXUInt>,
             M<&EntryStatisticsArgs::groupBy, xdr_QXInternalIdList>>;
  // Protocol 7: the qualifier and the operand to compute in their
  // version-7 forms.
  using EntryStatisticsLayoutV7 =
      Layout<C<EntryStatisticsArgs>, Form<EntryStatisticsArgs>,
             M<&EntryStatisticsArgs::qualifier, xdr_QXQualifierStruct_v7>,
             M<&EntryStatisticsArgs::target, xdr_QXFieldValueOrArithStruct_v7>,
             M<&EntryStatisticsArgs::statistic, xdr_QXUInt>,
             M<&EntryStatisticsArgs::groupBy, xdr_QXInternalIdList>>;
  using EntryStatisticsResultLayout =
      Layout<C<EntryStatisticsResult>,
             M<&EntryStatisticsResult::results, xdr_QXStatisticsResultList>,
             Status<EntryStatisticsResult>>;
  using MultipleEntriesLayout =
      Layout<C<MultipleEntriesArgs>, Form<MultipleEntriesArgs>,
             M<&MultipleEntriesArgs::ids, xdr_QXEntryIdListList>,
             M<&MultipleEntriesArgs::fieldIds, xdr_QXInternalIdList>,
             M<&MultipleEntriesArgs::wanted, xdr_QXUInt>>;
  using MultipleEntriesResultLayout =
      Layout<C<MultipleEntriesResult>, M<&MultipleEntriesResult::exists, xdr_QXBooleanList>,
             M<&MultipleEntriesResult::values, xdr_QXFieldValueListList>,
             M<&MultipleEntriesResult::chunkValues, xdr_QXInt>,
             M<&MultipleEntriesResult::perEntry, xdr_QXInt>, Status<MultipleEntriesResult>>;

  using W = ListEntryWithFieldsResult;
  using ListEntryWithFieldsResultLayout =
      Layout<C<W>, M<&W::entries, xdr_QXEntryListFieldValueList>, M<&W::matches, xdr_QXUInt>,
             M<&W::chunkValues, xdr_QXInt>, M<&W::perEntry, xdr_QXInt>, Status<W>>;

  // Control record, then exactly N strings; the XML bulk calls use N of 4, 6 and 5.
  template <size_t N>
  using XMLTextLayout = Layout<C<XMLTextArgs<N>>, M<&XMLTextArgs<N>::texts, WireTexts<N>>>;
};

using GetEntryLayout = Entry<G3>::GetEntryLayout;
using GetEntryResultLayout = Entry<G3>::GetEntryResultLayout;
using SetEntryLayout = Entry<G3>::SetEntryLayout;
using CreateEntryLayout = Entry<G3>::CreateEntryLayout;
using DeleteEntryLayout = Entry<G3>::DeleteEntryLayout;
using MergeEntryLayout = Entry<G3>::MergeEntryLayout;
using EntryIdResultLayout = Entry<G3>::EntryIdResultLayout;
using GetEntryBLOBLayout = Entry<G3>::GetEntryBLOBLayout;
using ListEntryLayout = Entry<G3>::ListEntryLayout;
using ListEntryBlocksLayout = Entry<G3>::ListEntryBlocksLayout;
using ListEntryResultLayout = Entry<G3>::ListEntryResultLayout;
using ListEntryResultLayoutV7 =
    Layout<Control<ListEntryResult, G1>, M<&ListEntryResult::entries, xdr_QXEntryListList_v7>,
           M<&ListEntryResult::matches, xdr_QXUInt>, Status<ListEntryResult>>;
using ListEntryBlocksResultLayout = Entry<G3>::ListEntryBlocksResultLayout;
using EntryStatisticsLayout = Entry<G3>::EntryStatisticsLayout;
using EntryStatisticsResultLayout = Entry<G3>::EntryStatisticsResultLayout;
using MultipleEntriesLayout = Entry<G3>::MultipleEntriesLayout;
using MultipleEntriesResultLayout = Entry<G3>::MultipleEntriesResultLayout;
// The namespace-level XML layouts always use generation 3, unlike the BulkArms tables, which take
// their own generation.
template <size_t N>
using XMLTextLayout = Entry<G3>::XMLTextLayout<N>;

using ServiceEntryLayout =
    Layout<Control<ServiceEntryArgs>, Form<ServiceEntryArgs>,
           M<&ServiceEntryArgs::id, xdr_QXEntryIdList>,
           M<&ServiceEntryArgs::values, xdr_EntryFieldValueList>,
           M<&ServiceEntryArgs::fieldIds, xdr_QXInternalIdList>,
           M<&ServiceEntryArgs::wanted, xdr_QXUInt>>;

// A union of records tagged with a call type: the type, then the arm of
// that type (none for type 0). A type without an arm fails the codec.
template <typename Arm>
struct ArmRow {
  // The call-type value that selects this row.
  uint32_t type;
  // The arm's codec; null marks a type that carries no arm bytes.
  bool_t (*code)(XDR *, Arm *);
};
// Treats the union storage as record R and runs layout L on it. The arm must hold an R whenever
// the type selects this row.
template <typename Arm, typename R, typename L>
bool_t ArmOf(XDR *stream, Arm *arm) {
  return L::Code(stream, reinterpret_cast<R *>(arm));
}
template <typename Arm, size_t N>
bool_t WireTagged(XDR *stream, uint32_t *type, Arm *arm, const ArmRow<Arm> (&rows)[N]) {
  // The type is coded first, so on decode it is read before the rows are searched.
  if (!xdr_QXUInt(stream, type)) return FALSE;
  // Rows are searched in order and the first match wins. A null code succeeds without coding any
  // more bytes.
  for (const ArmRow<Arm> &row : rows)
    if (row.type == *type) return row.code == nullptr || row.code(stream, arm);
  // A type with no row fails on every operation, freeing included.
  return FALSE;
}

// The queued calls and their results embed whole requests and replies, each
// with a control record of the generation of the bulk call itself.
template <WireControlCodec G>
struct BulkArms {
  using E = Entry<G>;
  using StatusLayout = Layout<Control<StatusResult, G>, Status<StatusResult>>;
  using TextLayout = Layout<Control<TextResult, G>, M<&TextResult::text, xdr_QXCountedText>,
                            Status<TextResult>>;
  using CallArm = BulkEntryCallArm;
  using ResultArm = BulkEntryResultArm;
  // Maps each bulk call type to the request layout of generation G. Type 0 carries nothing, and
  // the three XML calls carry 4, 6 and 5 texts.
  static constexpr ArmRow<CallArm> kCalls[] = {
      {kBulkNone, nullptr},
      {kBulkCreate, ArmOf<CallArm, CreateEntryArgs, typename E::CreateEntryLayout>},
      {kBulkSet, ArmOf<CallArm, SetEntryArgs, typename E::SetEntryLayout>},
      {kBulkDelete, ArmOf<CallArm, DeleteEntryArgs, typename E::DeleteEntryLayout>},
      {kBulkMerge, ArmOf<CallArm, MergeEntryArgs, typename E::MergeEntryLayout>},
      {kBulkXMLCreate, ArmOf<CallArm, XMLEntryArgs, typename E::template XMLTextLayout<4>>},
      {kBulkXMLSet, ArmOf<CallArm, XMLSetEntryArgs, typename E::template XMLTextLayout<6>>},
      {kBulkXMLDelete, ArmOf<CallArm, XMLDeleteEntryArgs, typename E::template XMLTextLayout<5>>},
  };
  // Create and merge reply with an entry id; set, delete and XML delete reply with status only;
  // XML create and XML set reply with a text and status.
  static constexpr ArmRow<ResultArm> kResults[] = {
      {kBulkNone, nullptr},
      {kBulkCreate, ArmOf<ResultArm, EntryIdResult, typename E::EntryIdResultLayout>},
      {kBulkSet, ArmOf<ResultArm, StatusResult, StatusLayout>},
      {kBulkDelete, ArmOf<ResultArm, StatusResult, StatusLayout>},
      {kBulkMerge, ArmOf<ResultArm, EntryIdResult, typename E::EntryIdResultLayout>},
      {kBulkXMLCreate, ArmOf<ResultArm, TextResult, TextLayout>},
      {kBulkXMLSet, ArmOf<ResultArm, TextResult, TextLayout>},
      {kBulkXMLDelete, ArmOf<ResultArm, StatusResult, StatusLayout>},
  };
  // The call type is the union's discriminant, and u holds its arm.
  static bool_t Call(XDR *stream, BulkEntryCallArgs *call) {
    return WireTagged(stream, &call->callType, &call->u, kCalls);
  }
  static bool_t Result(XDR *stream, BulkEntryResult *result) {
    return WireTagged(stream, &result->callType, &result->u, kResults);
  }
  // A counted list of tagged calls, each coded by Call.
  static bool_t Calls(XDR *stream, BulkEntryCallList *list) { return WireList<Call>(stream, list); }
  // In the end-transaction reply below, the status list comes before these results rather than
  // last.
  static bool_t Results(XDR *stream, BulkEntryResultList *list) {
    return WireList<Result>(stream, list);
  }
  using EndLayout = Layout<Control<EndBulkEntryTransactionArgs, G>,
                           M<&EndBulkEntryTransactionArgs::calls, Calls>>;
  using EndResultLayout =
      Layout<Control<EndBulkEntryTransactionResult, G>, Status<EndBulkEntryTransactionResult>,
             M<&EndBulkEntryTransactionResult::results, Results>>;
};

// A codec routine as a layout.
template <typename R, bool_t (*F)(XDR *, R *)>
struct ItemLayout {
  // Adapts a plain codec function to the static Code interface, so a .def row can name a bulk call
  // or result as it names any Layout.
  static bool_t Code(XDR *stream, R *record) { return F(stream, record); }
};
using BulkCallLayout = ItemLayout<BulkEntryCallArgs, BulkArms<G3>::Call>;
using BulkResultLayout = ItemLayout<BulkEntryResult, BulkArms<G3>::Result>;
using EndBulkLayout = BulkArms<G3>::EndLayout;
using EndBulkResultLayout = BulkArms<G3>::EndResultLayout;

}  // namespace

// Each row expands to a codec function that forwards to its layout's Code. The layout is taken
// through __VA_ARGS__ so that template arguments with commas pass through the macro intact.
#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_entry_records.def"
#undef QX_WIRE_RECORD
