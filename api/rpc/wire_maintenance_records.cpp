/*
 * Codes the protocol records for full-text info, the form-cache check, external schema and field
 * candidates, alert registration and counts, and procedure 58. Each record is a layout: an ordered
 * member list whose Code runs the member codecs in turn. The control-record codec is a template
 * parameter that defaults to the protocol-12 one, so older generations reuse the same list. Where
 * protocol 7 differs in more than its control record, a separate V7 layout replaces members. The
 * .def file pairs each codec name with its layout, and the macro at the end turns each entry into
 * a function.
 */
#include "rpc/wire_maintenance_records.h"

#include "rpc/wire_field_records.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_layout_v12.h"
#include "rpc/wire_qualifiers.h"

bool_t xdr_QXFullTextInfoStruct(XDR *stream, QXFullTextInfoStruct *info) {
  // The type word comes first and selects the arm, so on decode the switch sees the value just
  // read; type 0 carries nothing, and an unknown type fails the record.
  if (!xdr_QXUInt(stream, &info->infoType)) return FALSE;
  switch (info->infoType) {
    case 0: return TRUE;
    case 1:
    case 3:
    case 4:
    case 5:
    case 6: return xdr_QXValueStruct(stream, &info->u.value);
    case 2: return xdr_QXValueList(stream, &info->u.valueList);
    default: return FALSE;
  }
}

QX_WIRE_LIST(xdr_QXFullTextInfoList, QXFullTextInfoList, xdr_QXFullTextInfoStruct)

namespace {

using namespace wirev12;

// The three times of the form-cache check, one int each.
bool_t WireTimes(XDR *stream, QXTimestamp (*times)[3]) {
  // Three timestamps back to back, with no count word.
  return xdr_QXTimestamp(stream, &(*times)[0]) && xdr_QXTimestamp(stream, &(*times)[1]) &&
         xdr_QXTimestamp(stream, &(*times)[2]);
}

template <WireControlCodec G = G3>
using GetFullTextInfoLayout =
    Layout<Control<GetFullTextInfoResult, G>,
           M<&GetFullTextInfoResult::info, xdr_QXFullTextInfoList>, Status<GetFullTextInfoResult>>;
template <WireControlCodec G = G3>
using SetFullTextInfoLayout =
    Layout<Control<SetFullTextInfoArgs, G>, M<&SetFullTextInfoArgs::info, xdr_QXFullTextInfoList>>;


template <WireControlCodec G = G3>
using ValidateFormCacheArgsLayout =
    Layout<Control<ValidateFormCacheArgs, G>, M<&ValidateFormCacheArgs::form, WireString<255>>,
           M<&ValidateFormCacheArgs::times, WireTimes>>;
template <WireControlCodec G = G3, typename R = ValidateFormCacheResult>
using ValidateFormCacheResultLayout =
    Layout<Control<R, G>, M<&R::formLastChanged, xdr_QXTimestamp>, M<&R::activeLinks, xdr_QXInt>,
           M<&R::changedActiveLinks, xdr_QXInt>, M<&R::changedMenus, xdr_QXCountedTextList>,
           M<&R::groupsLastChanged, xdr_QXTimestamp>, M<&R::userLastChanged, xdr_QXTimestamp>,
           M<&R::changedGuides, xdr_QXCountedTextList>, Status<R>>;
// Protocol 7: two times after a form name of at most 31 characters; the
// reply's changed menus as version-7 names and no changed guides.
bool_t WireTwoTimes(XDR *stream, QXTimestamp (*times)[3]) {
  // The third time is not coded in either direction and keeps whatever it held.
  return xdr_QXTimestamp(stream, &(*times)[0]) && xdr_QXTimestamp(stream, &(*times)[1]);
}
using ValidateFormCacheArgsLayoutV7 =
    Layout<Control<ValidateFormCacheArgs, G1>, M<&ValidateFormCacheArgs::form, WireString<31>>,
           M<&ValidateFormCacheArgs::times, WireTwoTimes>>;
using ValidateFormCacheResultLayoutV7 =
    Layout<Control<ValidateFormCacheResult, G1>,
           M<&ValidateFormCacheResult::formLastChanged, xdr_QXTimestamp>,
           M<&ValidateFormCacheResult::activeLinks, xdr_QXInt>,
           M<&ValidateFormCacheResult::changedActiveLinks, xdr_QXInt>,
           M<&ValidateFormCacheResult::changedMenus, xdr_QXCountedTextList_v7>,
           M<&ValidateFormCacheResult::groupsLastChanged, xdr_QXTimestamp>,
           M<&ValidateFormCacheResult::userLastChanged, xdr_QXTimestamp>,
           Status<ValidateFormCacheResult>>;
template <WireControlCodec G = G3, auto Schemas = xdr_QXCompoundSchemaList>
using ExtSchemaCandidatesLayout =
    Layout<Control<ExtSchemaCandidatesResult, G>,
           M<&ExtSchemaCandidatesResult::schemas, Schemas>,
           Status<ExtSchemaCandidatesResult>>;
template <WireControlCodec G = G3, auto Schema = xdr_QXCompoundSchema>
using ExtFieldCandidatesArgsLayout =
    Layout<Control<ExtFieldCandidatesArgs, G>, M<&ExtFieldCandidatesArgs::form, Schema>>;
// The wire order is mappings, then limits, then data types, whatever the order of the template
// parameters.
template <WireControlCodec G = G3, auto Limits = xdr_QXFieldLimitList,
          auto Mappings = xdr_QXFieldMappingList, typename R = ExtFieldCandidatesResult>
using ExtFieldCandidatesResultLayout =
    Layout<Control<R, G>, M<&R::mappings, Mappings>, M<&R::limits, Limits>, M<&R::dataTypes, xdr_QXUnsignedIntList>, Status<R>>;
template <WireControlCodec G = G3>
using TimestampListLayout =
    Layout<Control<TimestampListArgs, G>, M<&TimestampListArgs::times, xdr_QXTimestampList>>;

template <WireControlCodec G = G3, typename R = AlertRegistrationArgs>
using AlertRegistrationLayout =
    Layout<Control<R, G>, M<&R::clientAddress, WireString<65>>, M<&R::port, xdr_QXUInt>,
           M<&R::flags, xdr_QXUInt>, M<&R::serverAddress, WireString<16>>>;
// Every generation, protocol 12 included, codes the qualifier with the version-7 codec.
template <WireControlCodec G = G3>
using GetAlertCountArgsLayout =
    Layout<Control<GetAlertCountArgs, G>, M<&GetAlertCountArgs::qualifier, xdr_QXQualifierStruct_v7>>;
template <WireControlCodec G = G3>
using GetAlertCountResultLayout =
    Layout<Control<GetAlertCountResult, G>, M<&GetAlertCountResult::count, xdr_QXUInt>,
           Status<GetAlertCountResult>>;

// A string of at most N characters held in a char[N + 1] field of the
// record (nothing to free).
template <uint32_t N>
bool_t WireStringField(XDR *stream, char (*field)[N + 1]) {
  // The string lives in the record's own array, so freeing has nothing to release.
  if (stream->x_op == XDR_FREE) return TRUE;
  // A local copy of the array's address is passed, so the transcoder cannot repoint the field
  // itself.
  char *text = *field;
  return XDRTranscodeString(stream, &text, N);
}

// Name is a parameter so the version-7 layout can swap in the 31-character array field while the
// words, id and text stay in place.
template <WireControlCodec G = G3, typename Name = M<&Proc58Args::name, WireString<255>>,
          typename R = Proc58Args>
using Proc58Layout = Layout<Control<R, G>, M<&R::word1, xdr_QXUInt>, M<&R::word2, xdr_QXUInt>,
                            Name, M<&R::id, xdr_QXULong>, M<&R::text, xdr_QXCountedText>>;
// Protocol 10 and older: the name in at most 31 characters.
using Proc58LayoutV7 = Proc58Layout<G1, M<&Proc58Args::name31, WireStringField<31>>>;

}  // namespace

// The layout arrives as variadic arguments because its template argument lists contain commas.
#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_maintenance_records.def"
#undef QX_WIRE_RECORD
