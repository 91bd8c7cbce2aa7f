/*
 * Builds the shared procedure codecs from compile-time layouts, each a list of M<member, codec>
 * pairs coded in the order listed. The .def file included at the end turns each QX_WIRE_RECORD
 * entry into a function that calls its layout's Code, so every layout here must be a WireLayout.
 * Layouts take the control-record codec as C and a name width as N, which lets one in-memory
 * record serve every version. Extend appends members to an older layout. Hand-written codecs cover
 * the user-info lists per name width and localized requests whose tail depends on their kind.
 */
#include "rpc/wire_shared_records.h"

namespace {

// The control codecs of the three generations: protocols 7 to 10, protocol 11, and protocol 12.
constexpr WireControlCodec G1 = xdr_WireControlRecord_v7;
constexpr WireControlCodec G2 = xdr_WireControlRecord_v11;
constexpr WireControlCodec G3 = xdr_WireControlRecord_v12;

template <typename... Members>
using Layout = WireLayout<Members...>;

// A layout followed by more members.
template <typename Head, typename... More>
struct ExtendLayout;
// Unpacking the head's members puts the new ones after them: Extend<Layout<A, B>, C> is Layout<A,
// B, C>. A head that is not a Layout matches only the undefined primary template, so it fails to
// compile.
template <typename... Members, typename... More>
struct ExtendLayout<Layout<Members...>, More...> {
  using type = Layout<Members..., More...>;
};
template <typename Head, typename... More>
using Extend = typename ExtendLayout<Head, More...>::type;

// Every reply layout in this file ends with the status list; this names that member for record
// type R.
template <typename R>
using Status = M<&R::status, xdr_QXStatusList>;

// ---- replies --------------------------------------------------------------

template <auto C>
using StatusLayout = Layout<M<&StatusResult::control, C>, Status<StatusResult>>;

// A reply of the control record, one member and the status list.
template <typename R, auto C, auto Member, auto Codec>
using ReplyLayout = Layout<M<&R::control, C>, M<Member, Codec>, Status<R>>;

// The names codec is a parameter because the name width differs between protocol 7 and later.
template <auto C, auto Names>
using NameListLayout = ReplyLayout<NameListResult, C, &NameListResult::names, Names>;
template <auto C>
using IdListLayout =
    ReplyLayout<InternalIdListResult, C, &InternalIdListResult::ids, xdr_QXInternalIdList>;
template <auto C>
using CreatedIdLayout = ReplyLayout<CreatedIdResult, C, &CreatedIdResult::id, xdr_QXInternalId>;
template <auto C>
using TextLayout = ReplyLayout<TextResult, C, &TextResult::text, xdr_QXCountedText>;
template <auto C>
using WireNamesLayout =
    ReplyLayout<WireNameListResult, C, &WireNameListResult::names, xdr_QXTextStringList>;
// Users is one of the two user-info list codecs defined below, chosen by the user-name width.
template <auto C, auto Users>
using UserListLayout = ReplyLayout<GetListUserResult, C, &GetListUserResult::users, Users>;

template <auto C>
using SupportFileResultLayout =
    Layout<M<&GetSupportFileResult::control, C>,
           M<&GetSupportFileResult::updated, xdr_QXTimestamp>,
           M<&GetSupportFileResult::content, xdr_QXCountedText>, Status<GetSupportFileResult>>;

// ---- requests -------------------------------------------------------------

template <auto C>
using ControlLayout = Layout<M<&ControlArgs::control, C>>;

template <auto C>
using ControlUIntLayout =
    Layout<M<&ControlUIntArgs::control, C>, M<&ControlUIntArgs::value, xdr_QXUInt>>;

// N is the longest name the version allows, such as 31 or 255.
template <auto C, uint32_t N>
using NameLayout = Layout<M<&NameArgs::control, C>, M<&NameArgs::name, WireString<N>>>;

template <auto C, uint32_t N>
using NameOptionLayout =
    Layout<M<&NameOptionArgs::control, C>, M<&NameOptionArgs::name, WireString<N>>,
           M<&NameOptionArgs::option, xdr_QXUInt>>;

template <auto C, uint32_t N>
using FormObjectLayout =
    Layout<M<&FormObjectArgs::control, C>, M<&FormObjectArgs::form, WireString<N>>,
           M<&FormObjectArgs::objectId, xdr_QXInternalId>,
           M<&FormObjectArgs::selector, xdr_QXUInt>>;

template <auto C, uint32_t N>
using FormTimeLayout = Layout<M<&FormTimeArgs::control, C>, M<&FormTimeArgs::form, WireString<N>>,
                              M<&FormTimeArgs::changedSince, xdr_QXTimestamp>>;

// Protocols 8 and 9 end the request before the property list.
template <auto C, typename... Properties>
using GetListWorkflowLayoutOf =
    Layout<M<&GetListWorkflowArgs::control, C>, M<&GetListWorkflowArgs::form, WireString<255>>,
           M<&GetListWorkflowArgs::changedSince, xdr_QXTimestamp>, Properties...>;
// Leaving Properties empty gives the protocol 8 and 9 request; this alias appends the property
// list.
template <auto C>
using GetListWorkflowLayout =
    GetListWorkflowLayoutOf<C, M<&GetListWorkflowArgs::properties, xdr_QXPropList>>;

template <auto C, uint32_t N>
using FormIdListHead =
    Layout<M<&FormIdListArgs::control, C>, M<&FormIdListArgs::form, WireString<N>>,
           M<&FormIdListArgs::ids, xdr_QXInternalIdList>, M<&FormIdListArgs::selector, xdr_QXUInt>>;
// Protocol 7 uses 31-byte form names and stops after the selector.
template <auto C>
using FormIdListLayout7 = FormIdListHead<C, 31>;
// Later versions take 255-byte form names and append changedSince after the selector.
template <auto C>
using FormIdListLayout =
    Extend<FormIdListHead<C, 255>, M<&FormIdListArgs::changedSince, xdr_QXTimestamp>>;

template <auto C>
using GetListUserLayout =
    Layout<M<&GetListUserArgs::control, C>, M<&GetListUserArgs::listKind, xdr_QXUInt>,
           M<&GetListUserArgs::changedSince, xdr_QXTimestamp>>;

// Protocol 7: no changed-since time.
template <auto C>
using GetListUserLayout7 =
    Layout<M<&GetListUserArgs::control, C>, M<&GetListUserArgs::listKind, xdr_QXUInt>>;

// The user-name codec is a parameter because the name is 31 bytes on the wire through protocol 11.
template <auto C, auto UserName>
using ImpersonateLayout =
    Layout<M<&SetImpersonatedUserArgs::control, C>, M<&SetImpersonatedUserArgs::user, UserName>,
           M<&SetImpersonatedUserArgs::cacheId, xdr_QXInt>>;

// Support files: the keys that every request of the family opens with.
using S = SupportFileArgs;
// Every support-file request starts with these four members; each procedure's layout below appends
// its own tail.
template <auto C, uint32_t N>
using SupportFileKeys = Layout<M<&S::control, C>, M<&S::fileType, xdr_QXUInt>,
                               M<&S::name, WireString<N>>, M<&S::fieldId, xdr_QXInternalId>>;
template <auto C, uint32_t N>
using GetSupportFileLayout =
    Extend<SupportFileKeys<C, N>, M<&S::fileId, xdr_QXInternalId>, M<&S::wanted, xdr_QXUInt>>;
template <auto C, uint32_t N>
using SetSupportFileLayout = Extend<SupportFileKeys<C, N>, M<&S::fileId, xdr_QXInternalId>,
                                    M<&S::content, xdr_QXCountedText>>;
template <auto C, uint32_t N>
using DeleteSupportFileLayout = Extend<SupportFileKeys<C, N>, M<&S::fileId, xdr_QXInternalId>>;
// The list request leaves out fileId and goes straight from fieldId to changedSince.
template <auto C, uint32_t N>
using ListSupportFileLayout = Extend<SupportFileKeys<C, N>, M<&S::changedSince, xdr_QXTimestamp>>;

// Server-utility requests.
using U = CreateUserArgs;
// No control record. host and access have fixed widths; UserMax sets the user width and is reused
// for argument11 in the protocol 10 form.
template <uint32_t UserMax>
using CreateUserLayout7 =
    Layout<M<&U::host, WireString<65>>, M<&U::access, WireString<16>>,
           M<&U::user, WireString<UserMax>>, M<&U::argument5, WireString<31>>,
           M<&U::argument6, WireString<kNoMax>>, M<&U::argument8, xdr_QXUInt>,
           M<&U::numbers, xdr_QXUnsignedIntList>, M<&U::groups, xdr_QXInternalIdList>>;
template <uint32_t UserMax>
using CreateUserLayout10 =
    Extend<CreateUserLayout7<UserMax>, M<&U::argument10, WireString<kNoMax>>,
           M<&U::argument11, WireString<UserMax>>, M<&U::argument12, WireString<kNoMax>>>;

template <uint32_t N>
using UtilityNameLayout =
    Layout<M<&UtilityNameArgs::host, WireString<65>>, M<&UtilityNameArgs::access, WireString<16>>,
           M<&UtilityNameArgs::name, WireString<N>>>;

using G = CreateGroupArgs;
template <uint32_t N>
using CreateGroupLayout7 =
    Layout<M<&G::host, WireString<65>>, M<&G::access, WireString<16>>, M<&G::name, WireString<N>>,
           M<&G::groupId, xdr_QXInternalId>, M<&G::value1, xdr_QXUInt>>;
// Protocol 10 appends value2 and a text after value1.
template <uint32_t N>
using CreateGroupLayout10 =
    Extend<CreateGroupLayout7<N>, M<&G::value2, xdr_QXUInt>, M<&G::text, WireString<kNoMax>>>;

// Active-link SQL (procedure 116) and processes (117).
using A = ActiveLinkCallArgs;
// The members procedures 116 and 117 share before their tails diverge.
template <auto C>
using ActiveLinkHead = Layout<M<&A::control, C>, M<&A::name, xdr_QXName>,
                              M<&A::argument3, xdr_QXUInt>, M<&A::argument4, xdr_QXInt>,
                              M<&A::argument5, xdr_QXInt>>;
// SQL adds the two field-value lists, then argument8 and wanted, with no argument6.
template <auto C>
using ActiveLinkSQLLayout =
    Extend<ActiveLinkHead<C>, M<&A::first, xdr_EntryFieldValueList>,
           M<&A::second, xdr_EntryFieldValueList>, M<&A::argument8, xdr_QXUInt>,
           M<&A::wanted, xdr_QXUInt>>;
// Process puts argument6 before the two lists and drops argument8.
template <auto C>
using ActiveLinkProcessLayout =
    Extend<ActiveLinkHead<C>, M<&A::argument6, xdr_QXInt>, M<&A::first, xdr_EntryFieldValueList>,
           M<&A::second, xdr_EntryFieldValueList>, M<&A::wanted, xdr_QXUInt>>;

// Localized values (procedures 99 and 114).
template <auto C>
using GetLocalizedValueLayout =
    Layout<M<&GetLocalizedValueArgs::control, C>,
           M<&GetLocalizedValueArgs::request, xdr_QXLocalizedRequest>,
           M<&GetLocalizedValueArgs::wanted, xdr_QXUInt>>;
template <auto C>
using LocalizedValueLayout =
    Layout<M<&GetLocalizedValueResult::control, C>,
           M<&GetLocalizedValueResult::value, xdr_QXValueStruct>,
           M<&GetLocalizedValueResult::timestamp, xdr_QXTimestamp>,
           Status<GetLocalizedValueResult>>;
template <auto C>
using GetMultipleLocalizedValuesLayout =
    Layout<M<&GetMultipleLocalizedValuesArgs::control, C>,
           M<&GetMultipleLocalizedValuesArgs::requests, xdr_QXLocalizedRequestList>,
           M<&GetMultipleLocalizedValuesArgs::wanted, xdr_QXUInt>>;
template <auto C>
using MultipleLocalizedValuesLayout =
    Layout<M<&GetMultipleLocalizedValuesResult::control, C>,
           M<&GetMultipleLocalizedValuesResult::values, xdr_QXValueList>,
           M<&GetMultipleLocalizedValuesResult::timestamps, xdr_QXTimestampList>,
           Status<GetMultipleLocalizedValuesResult>>;

// The user records of procedure 46.
template <auto UserName>
bool_t UserInfo(XDR *stream, QXUserInfoStruct *user) {
  using I = QXUserInfoStruct;
  // Only the user-name codec changes between versions; the times, the notify mechanism and the
  // e-mail address have one layout.
  return WireRecord<M<&I::userName, UserName>, M<&I::connectTime, xdr_QXTimestamp>,
                    M<&I::lastAccess, xdr_QXTimestamp>,
                    M<&I::defaultNotifyMechanism, xdr_QXUInt>,
                    M<&I::emailAddress, WireString<kNoMax>>>(stream, user);
}

}  // namespace

// The _v7 list codes user names through the 31-byte name codec, and the _v12 list through the full
// QXName.
QX_WIRE_LIST(xdr_QXUserInfoList_v7, QXUserInfoList, UserInfo<xdr_QXName31>)
QX_WIRE_LIST(xdr_QXUserInfoList_v12, QXUserInfoList, UserInfo<xdr_QXName>)

// The name, the kind, and for a kind other than 0 the branch and the action
// index of the workflow item.
bool_t xdr_QXLocalizedRequest(XDR *stream, QXLocalizedRequestStruct *request) {
  using R = QXLocalizedRequestStruct;
  // If the name or the kind fails, the function stops before reaching the optional tail.
  if (!WireRecord<M<&R::name, xdr_QXName>, M<&R::messageType, xdr_QXUInt>>(stream, request))
    return 0;
  // When decoding, messageType was just filled from the wire, so the branch follows the received
  // kind. Kind 0 codes two members; kind 1 codes four, adding ifElse and actionIndex.
  return request->messageType == 0 ||
         WireRecord<M<&R::ifElse, xdr_QXInt>, M<&R::actionIndex, xdr_QXInt>>(stream, request);
}
// Each list element uses the same kind-dependent layout, so elements on the wire can differ in
// length.
QX_WIRE_LIST(xdr_QXLocalizedRequestList, QXLocalizedRequestList, xdr_QXLocalizedRequest)

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_shared_records.def"
#undef QX_WIRE_RECORD
