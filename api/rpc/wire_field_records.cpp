/*
 * Codes field-definition records over XDR: field mappings, the limits of each data type,
 * enumeration limits, currency details and display instances, in the protocol 12 layout and in
 * each older form a protocol still needs. Small per-type codecs are built with WireRecord, and
 * FieldLimit switches on the data-type word to pick one of them; the older limit codecs are that
 * same switch given older arm codecs. The Fields template picks, for one control-record generation
 * and protocol step, the codec of every member of the get, set, create and get-several field
 * procedures. The macro over wire_field_records.def at the end binds those layouts, and the list
 * and delete-several layouts, to public codec names.
 */
#include "rpc/wire_field_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

// Namespace-level form member bounded at 255 characters, used by the list and delete-several
// layouts; the Fields layouts use their own Form bounded by NameBound.
template <typename R>
using Form = M<&R::form, WireString<255>>;

// The limits of each data type, one codec per arm.
template <typename Limits, typename... Members>
bool_t Arm(XDR *stream, Limits *limits) {
  // Codes the given members in the order listed, so the template argument order is the wire order
  // and reordering them changes the layout.
  return WireRecord<Members...>(stream, limits);
}

bool_t IntegerLimits(XDR *s, QXIntegerLimits *l) {
  using L = QXIntegerLimits;
  // Two signed long words, low bound then high bound.
  return Arm<L, M<&L::lowRange, xdr_QXLong>, M<&L::highRange, xdr_QXLong>>(s, l);
}
bool_t RealLimits(XDR *s, QXRealLimits *l) {
  using L = QXRealLimits;
  // The precision word follows the two doubles.
  return Arm<L, M<&L::lowRange, xdr_QXDouble>, M<&L::highRange, xdr_QXDouble>,
             M<&L::precision, xdr_QXInt>>(s, l);
}
bool_t CharLimits(XDR *s, QXCharLimits *l) {
  using L = QXCharLimits;
  // Six members in wire order; only the menu name's codec differs in the protocol 7 variant below.
  return Arm<L, M<&L::maximumLength, xdr_QXUInt>, M<&L::menuStyle, xdr_QXUInt>,
             M<&L::queryByExample, xdr_QXUInt>, M<&L::charMenu, xdr_QXName>,
             M<&L::pattern, WireString<256>>, M<&L::fullTextOption, xdr_QXUInt>>(s, l);
}
// Protocol 7: the menu name in 31 bytes.
bool_t CharLimitsV7(XDR *s, QXCharLimits *l) {
  using L = QXCharLimits;
  return Arm<L, M<&L::maximumLength, xdr_QXUInt>, M<&L::menuStyle, xdr_QXUInt>,
             M<&L::queryByExample, xdr_QXUInt>, M<&L::charMenu, xdr_QXName31>,
             M<&L::pattern, WireString<256>>, M<&L::fullTextOption, xdr_QXUInt>>(s, l);
}
bool_t DiaryLimits(XDR *s, QXDiaryLimits *l) {
  // A single word, the full-text option.
  return Arm<QXDiaryLimits, M<&QXDiaryLimits::fullTextOption, xdr_QXUInt>>(s, l);
}
bool_t DecimalLimits(XDR *s, QXDecimalLimits *l) {
  using L = QXDecimalLimits;
  // The decimal bounds travel as unbounded strings, not numbers, followed by the precision.
  return Arm<L, M<&L::lowRange, WireString<kNoMax>>, M<&L::highRange, WireString<kNoMax>>,
             M<&L::precision, xdr_QXInt>>(s, l);
}
bool_t AttachmentLimits(XDR *s, QXAttachmentLimits *l) {
  using L = QXAttachmentLimits;
  // Three words; the protocol 10 and 11 variant below stops after the second.
  return Arm<L, M<&L::maximumSize, xdr_QXULong>, M<&L::attachmentType, xdr_QXUInt>,
             M<&L::fullTextOption, xdr_QXUInt>>(s, l);
}
// Protocols 10 and 11: no third word (it reads as 0).
bool_t AttachmentLimitsV10(XDR *s, QXAttachmentLimits *l) {
  using L = QXAttachmentLimits;
  return Arm<L, M<&L::maximumSize, xdr_QXULong>, M<&L::attachmentType, xdr_QXUInt>>(s, l);
}
bool_t CurrencyLimits(XDR *s, QXCurrencyLimits *l) {
  using L = QXCurrencyLimits;
  // Two currency-detail lists close the record, the functional list before the allowable one.
  return Arm<L, M<&L::lowRange, WireString<kNoMax>>, M<&L::highRange, WireString<kNoMax>>,
             M<&L::precision, xdr_QXInt>, M<&L::functionalCurrencies, xdr_QXCurrencyDetailList>,
             M<&L::allowableCurrencies, xdr_QXCurrencyDetailList>>(s, l);
}
bool_t DateLimits(XDR *s, QXDateLimits *l) {
  using L = QXDateLimits;
  // Minimum and maximum date as signed words.
  return Arm<L, M<&L::minimumDate, xdr_QXInt>, M<&L::maximumDate, xdr_QXInt>>(s, l);
}
bool_t TableLimits(XDR *s, QXTableLimits *l) {
  using L = QXTableLimits;
  // Seven members; TableLimitsV8 drops the last two, and TableLimitsV7 also swaps in the version-7
  // qualifier and a 31-byte form name.
  return Arm<L, M<&L::numberOfColumns, xdr_QXUInt>, M<&L::qualifier, xdr_QXQualifierStruct>,
             M<&L::maximumRows, xdr_QXUInt>, M<&L::schema, xdr_QXName>,
             M<&L::server, xdr_QXServerName>, M<&L::sampleSchema, xdr_QXName>,
             M<&L::sampleServer, xdr_QXServerName>>(s, l);
}
// Protocols 8 and 9: a table limit without the sample form and server.
bool_t TableLimitsV8(XDR *s, QXTableLimits *l) {
  using L = QXTableLimits;
  return Arm<L, M<&L::numberOfColumns, xdr_QXUInt>, M<&L::qualifier, xdr_QXQualifierStruct>,
             M<&L::maximumRows, xdr_QXUInt>, M<&L::schema, xdr_QXName>,
             M<&L::server, xdr_QXServerName>>(s, l);
}
// Protocol 7: a table limit of the version-7 qualifier and a form name in
// 31 bytes.
bool_t TableLimitsV7(XDR *s, QXTableLimits *l) {
  using L = QXTableLimits;
  return Arm<L, M<&L::numberOfColumns, xdr_QXUInt>, M<&L::qualifier, xdr_QXQualifierStruct_v7>,
             M<&L::maximumRows, xdr_QXUInt>, M<&L::schema, xdr_QXName31>,
             M<&L::server, xdr_QXServerName>>(s, l);
}
// Protocol 7: no data source (it reads as 0).
bool_t ColumnLimitsV7(XDR *s, QXColumnLimits *l) {
  using L = QXColumnLimits;
  // Parent, data field and column length, with no data-source word between them.
  return Arm<L, M<&L::parent, xdr_QXULong>, M<&L::dataField, xdr_QXULong>,
             M<&L::colLength, xdr_QXUInt>>(s, l);
}
bool_t ColumnLimits(XDR *s, QXColumnLimits *l) {
  using L = QXColumnLimits;
  // Here the data-source word sits between the data field and the column length.
  return Arm<L, M<&L::parent, xdr_QXULong>, M<&L::dataField, xdr_QXULong>,
             M<&L::dataSource, xdr_QXUInt>, M<&L::colLength, xdr_QXUInt>>(s, l);
}
// Data types 42 and 43 carry only this length word, coded straight into the member FieldLimit
// passes.
bool_t LengthLimit(XDR *s, uint32_t *maximumLength) { return xdr_QXUInt(s, maximumLength); }

// The query's qualification is held in place but travels as an optional
// record: always present when sent; absent on receipt leaves it empty.
bool_t InlineOptionalQualifier(XDR *s, QXQualifierStruct *q) {
  // Starting at 1 makes an encoder always send the flag as present; on decode the received word
  // overwrites it.
  uint32_t present = 1;
  // Only 0 or 1 is a valid flag; any other word fails the codec.
  if (!xdr_QXUInt(s, &present) || present > 1) return FALSE;
  if (present == 0) {
    *q = QXQualifierStruct{};
    return TRUE;
  }
  return xdr_QXQualifierStruct(s, q);
}

bool_t EnumQuery(XDR *s, QXEnumQuery *q) {
  using Q = QXEnumQuery;
  // The qualifier sits between the form and server names and the two field ids, so the query is
  // coded in three steps chained with &&, stopping at the first failure.
  return WireRecord<M<&Q::schema, xdr_QXName>, M<&Q::server, xdr_QXServerName>>(s, q) &&
         InlineOptionalQualifier(s, &q->qualifier) &&
         WireRecord<M<&Q::nameFieldId, xdr_QXULong>, M<&Q::numberFieldId, xdr_QXULong>>(s, q);
}

// ---- procedure layouts ------------------------------------------------------

// Every layout takes the generation of its control record; the layouts of
// protocols 10 and 11 also have no option word after the create mode, field
// limits in their older form, and the names of users in 31 bytes (an owner
// of at most 31 characters).
// Protocols 8 and 9 (Before10): mappings without kind 5, table limits
// without the sample form and server.
// Protocol 7 (V7): mappings of kinds 0 to 3 (none in the set request),
// limits in their version-7 form, names of 31 bytes.
template <WireControlCodec Gen, bool Newest = true, bool Before10 = false, bool V7 = false>
struct Fields {
  // Order matters: Newest wins, then V7, then Before10, and the remaining older layouts take the
  // protocol 10 codec. V7 layouts also set Before10, so testing V7 first keeps them from getting
  // the protocol 8 codec.
  static constexpr auto Limit = Newest     ? xdr_QXFieldLimitStruct
                                : V7       ? xdr_QXFieldLimitStruct_v7
                                : Before10 ? xdr_QXFieldLimitStruct_v8
                                           : xdr_QXFieldLimitStruct_v10;
  // The same choice for the list form used by the get-several reply.
  static constexpr auto Limits = Newest     ? xdr_QXFieldLimitList
                                 : V7       ? xdr_QXFieldLimitList_v7
                                 : Before10 ? xdr_QXFieldLimitList_v8
                                            : xdr_QXFieldLimitList_v10;
  // Mappings depend only on V7 and Before10, so the protocol 10 and 11 layouts share the protocol
  // 12 mapping codec.
  static constexpr auto Mapping = V7         ? xdr_QXFieldMappingStruct_v7
                                  : Before10 ? xdr_QXFieldMappingStruct_v8
                                             : xdr_QXFieldMappingStruct;
  static constexpr auto Mappings = V7         ? xdr_QXFieldMappingList_v7
                                   : Before10 ? xdr_QXFieldMappingList_v8
                                              : xdr_QXFieldMappingList;
  // Form and field names are bounded at 31 characters for protocol 7 and at 255 otherwise.
  static constexpr uint32_t NameBound = V7 ? 31 : 255;
  static constexpr auto FieldName = V7 ? xdr_QXName31 : xdr_QXName;
  static constexpr auto FieldNames = V7 ? xdr_QXNameList31 : xdr_QXNameList;
  template <typename R>
  using Form = M<&R::form, WireString<NameBound>>;
  // Members added in protocol 8; in the V7 layout they become Absent and take no wire space.
  template <auto Member, auto Codec>
  using Since8 = std::conditional_t<V7, Absent, M<Member, Codec>>;
  // Owner and last-changed names are full names only in the Newest layout; every older layout uses
  // 31 bytes.
  static constexpr auto UserName = Newest ? xdr_QXName : xdr_QXName31;
  static constexpr auto UserNames = Newest ? xdr_QXNameList : xdr_QXNameList31;
  // Bound on the owner string of the set and create requests, matching the user-name width.
  static constexpr uint32_t Owner = Newest ? 255 : 31;
  // Members only the Newest layout carries, such as the bit option.
  template <auto Member, auto Codec>
  using Newer = std::conditional_t<Newest, M<Member, Codec>, Absent>;

  using G = GetFieldResult;
  using GetFieldResultLayout =
      Layout<Control<G, Gen>, M<&G::name, FieldName>, M<&G::mapping, Mapping>,
             M<&G::dataType, xdr_QXUInt>, M<&G::option, xdr_QXUInt>,
             M<&G::createMode, xdr_QXUInt>, Newer<&G::bitOption, xdr_QXUInt>,
             M<&G::defaultValue, xdr_QXValueStruct>, M<&G::permissions, xdr_QXPermissionList>,
             M<&G::limit, Limit>, M<&G::display, xdr_QXDisplayInstanceList>,
             M<&G::helpText, xdr_QXCountedText>, M<&G::timestamp, xdr_QXTimestamp>,
             M<&G::owner, UserName>, M<&G::lastChanged, UserName>,
             M<&G::changeDiary, xdr_QXCountedText>, Status<G>>;

  using D = FieldDefinitionArgs;
  // From the option to the change diary: what both requests end with.
  template <typename... Head>
  using FieldDefinition =
      Layout<Head..., M<&D::option, xdr_QXUInt>, M<&D::createMode, xdr_QXUInt>,
             Newer<&D::bitOption, xdr_QXUInt>, M<&D::defaultValue, xdr_QXValueStruct>,
             M<&D::permissions, xdr_QXPermissionList>, M<&D::limit, Limit>,
             M<&D::display, xdr_QXDisplayInstanceList>, M<&D::helpText, WireString<kNoMax>>,
             M<&D::owner, WireString<Owner>>, M<&D::changeDiary, WireString<kNoMax>>>;
  using SetFieldLayout =
      FieldDefinition<Control<D, Gen>, Form<D>, M<&D::fieldId, xdr_QXInternalId>,
                      M<&D::name, WireString<NameBound>>, M<&D::changeMask, xdr_QXUInt>,
                      Since8<&D::mapping, Mapping>>;
  using CreateFieldLayout =
      FieldDefinition<Control<D, Gen>, Form<D>, M<&D::fieldId, xdr_QXInternalId>,
                      M<&D::reservedId, xdr_QXBoolean>, M<&D::name, WireString<NameBound>>,
                      M<&D::mapping, Mapping>, M<&D::dataType, xdr_QXUInt>>;

  using R = GetMultipleFieldsResult;
  using GetMultipleFieldsResultLayout =
      Layout<Control<R, Gen>, M<&R::exists, xdr_QXBooleanList>,
             M<&R::ids, xdr_QXInternalIdList>, M<&R::names, FieldNames>,
             M<&R::mappings, Mappings>, M<&R::dataTypes, xdr_QXUnsignedIntList>,
             M<&R::options, xdr_QXUnsignedIntList>, M<&R::createModes, xdr_QXUnsignedIntList>,
             Newer<&R::bitOptions, xdr_QXUnsignedIntList>, M<&R::defaultValues, xdr_QXValueList>,
             M<&R::permissions, xdr_QXPermissionListList>, M<&R::limits, Limits>,
             M<&R::display, xdr_QXDisplayInstanceListList>,
             M<&R::helpTexts, xdr_QXCountedTextList>, M<&R::timestamps, xdr_QXTimestampList>,
             M<&R::owners, UserNames>, M<&R::lastChanged, UserNames>,
             M<&R::changeDiaries, xdr_QXCountedTextList>, Status<R>>;
};
using Newest = Fields<G3>;
using Before10 = Fields<G1, false, true>;
using Older = Fields<G2, false>;
using Oldest = Fields<G1, false>;
using V7 = Fields<G1, false, true, true>;

// The list and delete-several requests differ between protocols 10, 11 and
// 12 only in the generation of their control record.
using L = GetListFieldArgs;
// The list-fields request for one control generation; its form uses the namespace-level 255 bound.
template <WireControlCodec Gen>
using GetListFieldLayout = Layout<Control<L, Gen>, Form<L>, M<&L::fieldType, xdr_QXUInt>,
                                  M<&L::changedSince, xdr_QXTimestamp>>;

// Protocol 7: a form name of at most 31 characters.
using GetListFieldLayoutV7 =
    Layout<Control<L, G1>, M<&L::form, WireString<31>>, M<&L::fieldType, xdr_QXUInt>,
           M<&L::changedSince, xdr_QXTimestamp>>;

using I = FormIdListArgs;
// Form, the id list, then a selector word.
template <WireControlCodec Gen>
using DeleteMultipleFieldsLayout = Layout<Control<I, Gen>, Form<I>,
                                          M<&I::ids, xdr_QXInternalIdList>,
                                          M<&I::selector, xdr_QXUInt>>;

}  // namespace

// The kind word comes first, and the kind just read decides which union member the rest of the
// bytes fill.
bool_t xdr_QXFieldMappingStruct(XDR *stream, QXFieldMappingStruct *mapping) {
  if (!xdr_QXUInt(stream, &mapping->fieldType)) return FALSE;
  auto &u = mapping->u;
  switch (mapping->fieldType) {
    // Kinds 0 and 1 have no body.
    case 0: case 1: return TRUE;
    // A join mapping: the member form's index, then the field id in that form.
    case 2: return xdr_QXUInt(stream, &u.join.formIndex) && xdr_QXULong(stream, &u.join.memberFieldId);
    // Kinds 3 and 4 share the external field-name arm.
    case 3: case 4: return xdr_QXName(stream, &u.externalFieldName);
    // Kind 5: a name followed by two words.
    case 5:
      return xdr_QXName(stream, &u.fifth.name) && xdr_QXUInt(stream, &u.fifth.word1) &&
             xdr_QXUInt(stream, &u.fifth.word2);
    // Unknown kinds fail, since their length on the wire is unknown.
    default: return FALSE;
  }
}
// Builds the list codec from the element codec; the _v8 and _v7 lists below do the same with their
// element codecs.
QX_WIRE_LIST(xdr_QXFieldMappingList, QXFieldMappingList, xdr_QXFieldMappingStruct)

bool_t xdr_QXFieldMappingStruct_v8(XDR *stream, QXFieldMappingStruct *mapping) {
  // On encode a kind above 4 is refused before any byte is written, so a protocol 8 or 9 message
  // never carries kind 5.
  if (stream->x_op == XDR_ENCODE && mapping->fieldType > kLastMappingV8) return FALSE;
  if (!xdr_QXFieldMappingStruct(stream, mapping)) return FALSE;
  // On decode the full codec has already read the body, and a received kind 5 is rejected
  // afterwards; freeing passes for any kind.
  return stream->x_op != XDR_DECODE || mapping->fieldType <= kLastMappingV8;
}
QX_WIRE_LIST(xdr_QXFieldMappingList_v8, QXFieldMappingList, xdr_QXFieldMappingStruct_v8)

// Protocol 7: kinds 0 to 3, the view's field name in 31 bytes.
bool_t xdr_QXFieldMappingStruct_v7(XDR *stream, QXFieldMappingStruct *mapping) {
  if (!xdr_QXUInt(stream, &mapping->fieldType)) return FALSE;
  auto &u = mapping->u;
  // The full switch without kinds 4 and 5, with kind 3 read as a 31-byte name.
  switch (mapping->fieldType) {
    case 0: case 1: return TRUE;
    case 2: return xdr_QXUInt(stream, &u.join.formIndex) && xdr_QXULong(stream, &u.join.memberFieldId);
    case 3: return xdr_QXName31(stream, &u.externalFieldName);
    default: return FALSE;
  }
}
QX_WIRE_LIST(xdr_QXFieldMappingList_v7, QXFieldMappingList, xdr_QXFieldMappingStruct_v7)

bool_t xdr_QXEnumItemStruct(XDR *stream, QXEnumItemStruct *item) {
  using E = QXEnumItemStruct;
  // Item name, then item number.
  return WireRecord<M<&E::itemName, xdr_QXName>, M<&E::itemNumber, xdr_QXULong>>(stream, item);
}
QX_WIRE_LIST(xdr_QXEnumItemList, QXEnumItemList, xdr_QXEnumItemStruct)

bool_t xdr_QXEnumLimits(XDR *stream, QXEnumLimits *limits) {
  // The style word picks the arm: 1 a list of names, 2 name-number items, 3 a query of another
  // form.
  if (!xdr_QXUInt(stream, &limits->listStyle)) return FALSE;
  switch (limits->listStyle) {
    case 1: return xdr_QXNameList(stream, &limits->u.enumRegularLimits);
    case 2: return xdr_QXEnumItemList(stream, &limits->u.enumCustomLimits);
    case 3: return EnumQuery(stream, &limits->u.enumQueryLimits);
    default: return FALSE;
  }
}

// Protocol 7 knows enumerations by their names alone, in 31 bytes: the
// regular style. Other styles cannot travel (the version step refuses them
// with 8949 first); a received list reads as the regular style.
bool_t xdr_QXEnumLimits_v7(XDR *stream, QXEnumLimits *limits) {
  // Freeing goes through the full codec so the arm the record actually holds is released.
  if (stream->x_op == XDR_FREE) return xdr_QXEnumLimits(stream, limits);
  // On encode any style but 1 is refused; on decode the style is set to 1 before the names are
  // read into the regular arm.
  if (stream->x_op == XDR_ENCODE && limits->listStyle != 1) return FALSE;
  limits->listStyle = 1;
  return xdr_QXNameList31(stream, &limits->u.enumRegularLimits);
}

bool_t xdr_QXCurrencyDetailStruct(XDR *stream, QXCurrencyDetailStruct *detail) {
  using C = QXCurrencyDetailStruct;
  // Currency code as a fixed-size block of QX_MAX_CURRENCY_CODE_SIZE bytes, then its precision.
  return WireRecord<M<&C::currencyCode, WireFixed<QX_MAX_CURRENCY_CODE_SIZE>>,
                    M<&C::precision, xdr_QXInt>>(stream, detail);
}
QX_WIRE_LIST(xdr_QXCurrencyDetailList, QXCurrencyDetailList, xdr_QXCurrencyDetailStruct)

namespace {

// Protocol 7 (Since8 false) knows no limits of data types 12, 13, 42 and 43.
template <auto Attachment, auto Table = TableLimits, auto Char = CharLimits,
          auto Enum = xdr_QXEnumLimits, auto Column = ColumnLimits, bool Since8 = true>
bool_t FieldLimit(XDR *stream, QXFieldLimitStruct *limit) {
  // The type word is copied from the struct so encoding sends it; decoding overwrites it and the
  // enum member is set from the word read.
  uint32_t type = static_cast<uint32_t>(limit->dataType);
  if (!xdr_QXUInt(stream, &type)) return FALSE;
  limit->dataType = static_cast<QXDataType>(type);
  auto &u = limit->u;
  // Unknown types fail. Example: protocol 7 encoding a currency limit (type 12) returns FALSE at
  // the Since8 test before any currency bytes are written, since && stops first.
  switch (type) {
    // Types 0, 7 and 9 carry no limit body.
    case 0: case 7: case 9: return TRUE;
    case 2: return IntegerLimits(stream, &u.integerLimit);
    case 3: return RealLimits(stream, &u.realLimit);
    case 4: return Char(stream, &u.charLimit);
    case 5: return DiaryLimits(stream, &u.diaryLimit);
    // Enumerations (6) and bitmasks (8) share one codec but fill different union members.
    case 6: return Enum(stream, &u.enumLimit);
    case 8: return Enum(stream, &u.bitmaskLimit);
    case 10: return DecimalLimits(stream, &u.decimalLimit);
    case 11: return Attachment(stream, &u.attachmentLimit);
    case 12: return Since8 && CurrencyLimits(stream, &u.currencyLimit);
    case 13: return Since8 && DateLimits(stream, &u.dateLimit);
    case 33: return Table(stream, &u.tableLimit);
    case 34: return Column(stream, &u.columnLimit);
    // View (42) and display (43) limits are a single length word.
    case 42: return Since8 && LengthLimit(stream, &u.viewLimit.maximumLength);
    case 43: return Since8 && LengthLimit(stream, &u.displayLimit.maximumLength);
    default: return FALSE;
  }
}
}  // namespace

bool_t xdr_QXFieldLimitStruct(XDR *stream, QXFieldLimitStruct *limit) {
  // Protocol 12: every other arm codec keeps its default.
  return FieldLimit<AttachmentLimits>(stream, limit);
}
bool_t xdr_QXFieldLimitStruct_v10(XDR *stream, QXFieldLimitStruct *limit) {
  // Only the attachment arm differs from the protocol 12 codec.
  return FieldLimit<AttachmentLimitsV10>(stream, limit);
}
QX_WIRE_LIST(xdr_QXFieldLimitList, QXFieldLimitList, xdr_QXFieldLimitStruct)
QX_WIRE_LIST(xdr_QXFieldLimitList_v10, QXFieldLimitList, xdr_QXFieldLimitStruct_v10)
bool_t xdr_QXFieldLimitStruct_v8(XDR *stream, QXFieldLimitStruct *limit) {
  // Attachments as in protocol 10, and tables without the sample form and server.
  return FieldLimit<AttachmentLimitsV10, TableLimitsV8>(stream, limit);
}
QX_WIRE_LIST(xdr_QXFieldLimitList_v8, QXFieldLimitList, xdr_QXFieldLimitStruct_v8)
bool_t xdr_QXFieldLimitStruct_v7(XDR *stream, QXFieldLimitStruct *limit) {
  // Every arm that differs in protocol 7 is replaced, and Since8 false refuses types 12, 13, 42
  // and 43.
  return FieldLimit<AttachmentLimitsV10, TableLimitsV7, CharLimitsV7, xdr_QXEnumLimits_v7,
                    ColumnLimitsV7, false>(stream, limit);
}
QX_WIRE_LIST(xdr_QXFieldLimitList_v7, QXFieldLimitList, xdr_QXFieldLimitStruct_v7)

bool_t xdr_QXDisplayInstanceStruct(XDR *stream, QXDisplayInstanceStruct *instance) {
  using D = QXDisplayInstanceStruct;
  // Display instance id, then its property list.
  return WireRecord<M<&D::vuiId, xdr_QXULong>, M<&D::properties, xdr_QXPropList>>(stream,
                                                                                 instance);
}

bool_t xdr_QXDisplayInstanceList(XDR *stream, QXDisplayInstanceList *list) {
  // The properties common to every instance come before the instance list, both in one record.
  return xdr_QXPropList(stream, &list->commonProperties) &&
         WireList<xdr_QXDisplayInstanceStruct>(stream, list);
}
QX_WIRE_LIST(xdr_QXDisplayInstanceListList, QXDisplayInstanceListList, xdr_QXDisplayInstanceList)

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_field_records.def"
#undef QX_WIRE_RECORD
