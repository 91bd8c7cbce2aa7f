#include "rpc/wire_vui_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

using G = GetVUIResult;
using GetVUIResultLayout =
    Layout<Control<G>, M<&G::name, xdr_QXName>, M<&G::locale, xdr_QXLocale>,
           M<&G::vuiType, xdr_QXUInt>, M<&G::properties, xdr_QXPropList>,
           M<&G::helpText, xdr_QXCountedText>, M<&G::timestamp, xdr_QXTimestamp>,
           M<&G::owner, xdr_QXName>, M<&G::lastChanged, xdr_QXName>,
           M<&G::changeDiary, xdr_QXCountedText>, Status<G>>;

using D = VUIDefinitionArgs;
template <typename... Mask>
using VUIDefinition =
    Layout<Control<D>, M<&D::form, WireString<255>>, M<&D::vuiId, xdr_QXInternalId>,
           M<&D::name, WireString<255>>, M<&D::locale, WireString<16>>,
           M<&D::vuiType, xdr_QXUInt>, Mask..., M<&D::properties, xdr_QXPropList>,
           M<&D::helpText, WireString<kNoMax>>, M<&D::owner, WireString<255>>,
           M<&D::changeDiary, WireString<kNoMax>>>;
using SetVUILayout = VUIDefinition<M<&D::changeMask, xdr_QXUInt>>;
using CreateVUILayout = VUIDefinition<>;
using DeleteVUILayout =
    Layout<Control<D>, M<&D::form, WireString<255>>, M<&D::vuiId, xdr_QXInternalId>>;

using R = GetMultipleVUIsResult;
using GetMultipleVUIsResultLayout =
    Layout<Control<R>, M<&R::exists, xdr_QXBooleanList>, M<&R::ids, xdr_QXInternalIdList>,
           M<&R::names, xdr_QXNameList>, M<&R::locales, xdr_QXLocaleList>,
           M<&R::vuiTypes, xdr_QXUnsignedIntList>, M<&R::properties, xdr_QXPropListList>,
           M<&R::helpTexts, xdr_QXCountedTextList>, M<&R::timestamps, xdr_QXTimestampList>,
           M<&R::owners, xdr_QXNameList>, M<&R::lastChanged, xdr_QXNameList>,
           M<&R::changeDiaries, xdr_QXCountedTextList>, Status<R>>;

}  // namespace

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_vui_records.def"
#undef QX_WIRE_RECORD
