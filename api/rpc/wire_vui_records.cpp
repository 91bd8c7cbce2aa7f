#include "rpc/wire_vui_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

// Every layout takes the generation of its control record and the codecs
// of the members that protocols 10 and 11 carry narrower: the view locale in
// 16 bytes, the owner and the last changer in 31, an owner of at most 31
// characters.
// Protocol 7 (not Located) has neither a view locale nor a view type (they
// read as empty and 0), and bounds its names at 31.
template <WireControlCodec Gen, auto Locale = xdr_QXLocale, auto Locales = xdr_QXLocaleList,
          auto UserName = xdr_QXName, auto UserNames = xdr_QXNameList, uint32_t Owner = 255,
          uint32_t Name = 255, auto ViewName = xdr_QXName, bool Located = true>
struct Vuis {
  template <auto Member, auto Codec>
  using IfLocated = std::conditional_t<Located, M<Member, Codec>, Absent>;

  using G = GetVUIResult;
  using GetVUIResultLayout =
      Layout<Control<G, Gen>, M<&G::name, ViewName>, IfLocated<&G::locale, Locale>,
             IfLocated<&G::vuiType, xdr_QXUInt>, M<&G::properties, xdr_QXPropList>,
             M<&G::helpText, xdr_QXCountedText>, M<&G::timestamp, xdr_QXTimestamp>,
             M<&G::owner, UserName>, M<&G::lastChanged, UserName>,
             M<&G::changeDiary, xdr_QXCountedText>, Status<G>>;

  using D = VUIDefinitionArgs;
  template <typename... Mask>
  using VUIDefinition =
      Layout<Control<D, Gen>, M<&D::form, WireString<Name>>, M<&D::vuiId, xdr_QXInternalId>,
             M<&D::name, WireString<Name>>, IfLocated<&D::locale, WireString<16>>,
             IfLocated<&D::vuiType, xdr_QXUInt>, Mask..., M<&D::properties, xdr_QXPropList>,
             M<&D::helpText, WireString<kNoMax>>, M<&D::owner, WireString<Owner>>,
             M<&D::changeDiary, WireString<kNoMax>>>;
  using SetVUILayout = VUIDefinition<M<&D::changeMask, xdr_QXUInt>>;
  using CreateVUILayout = VUIDefinition<>;
  using DeleteVUILayout =
      Layout<Control<D, Gen>, M<&D::form, WireString<Name>>, M<&D::vuiId, xdr_QXInternalId>>;

  using R = GetMultipleVUIsResult;
  using GetMultipleVUIsResultLayout =
      Layout<Control<R, Gen>, M<&R::exists, xdr_QXBooleanList>,
             M<&R::ids, xdr_QXInternalIdList>, M<&R::names, xdr_QXNameList>,
             M<&R::locales, Locales>, M<&R::vuiTypes, xdr_QXUnsignedIntList>,
             M<&R::properties, xdr_QXPropListList>, M<&R::helpTexts, xdr_QXCountedTextList>,
             M<&R::timestamps, xdr_QXTimestampList>, M<&R::owners, UserNames>,
             M<&R::lastChanged, UserNames>, M<&R::changeDiaries, xdr_QXCountedTextList>,
             Status<R>>;
};
using Newest = Vuis<G3>;
using Older = Vuis<G2, xdr_QXLocale16, xdr_QXLocaleList16, xdr_QXName31, xdr_QXNameList31, 31>;
using Oldest = Vuis<G1, xdr_QXLocale16, xdr_QXLocaleList16, xdr_QXName31, xdr_QXNameList31, 31>;
using V7 = Vuis<G1, xdr_QXLocale16, xdr_QXLocaleList16, xdr_QXName31, xdr_QXNameList31, 31, 31,
                xdr_QXName31, false>;

}  // namespace

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_vui_records.def"
#undef QX_WIRE_RECORD
