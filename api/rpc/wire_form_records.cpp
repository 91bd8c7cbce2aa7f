/*
 * Codes form-definition records over XDR, namely the form kind (join, view, vendor), inheritance
 * and data mappings, permissions, indexes, archive and audit settings, and the protocol layouts of
 * the form procedures. CompoundSchema switches on the kind word and takes its view, vendor and
 * join codecs as template arguments, so each protocol's form kind is that one switch with
 * different arms. The archive setting is held in the API record but travels split: ArchiveToWire
 * moves two option bits of its type into a separate word, and ArchiveFromWire puts them back after
 * decoding and takes over the decoded pointers. The Forms template picks each member's codec or
 * leaves it absent for a control-record generation and protocol step, and the macro over
 * wire_form_records.def binds the layouts to public codec names.
 */
#include "rpc/wire_form_records.h"

#include "rpc/wire_layout_v12.h"

#include <cstdlib>

namespace {

using namespace wirev12;

// Archive-type bit whose destination is a form name; it is tested before the path bits, so a type
// with both codes the form name.
constexpr uint32_t kArchiveToForm = 0x1;
// Either of these bits makes the destination a directory path.
constexpr uint32_t kArchiveToPath = 0x4 | 0x8;
// Only the low four type bits travel in the type word; the codec fails on any other bit.
constexpr uint32_t kWireArchiveTypes = 0xF;
// Travels instead as bit 1 of the separate option word.
constexpr uint32_t kArchiveOption1 = 0x20;
// Travels as bit 2 of the option word.
constexpr uint32_t kArchiveOption2 = 0x40;

// Form name bounded at 255, used by the layouts outside Forms.
template <typename R>
using Form = M<&R::form, WireString<255>>;

// Protocol 7 names the member forms in 31 bytes and sends the version-7
// qualifier.
template <auto Name = xdr_QXName, auto Qualifier = xdr_QXQualifierStruct>
bool_t JoinSchema(XDR *stream, QXCompoundSchema *schema) {
  // The join arm of the union; J names its type so the member pointers below can refer to it.
  auto &join = schema->u.join;
  using J = std::remove_reference_t<decltype(join)>;
  // Member A, member B, the join qualifier, then an option word; the name and qualifier codecs are
  // template arguments so protocol 7 can swap both.
  return WireRecord<M<&J::joinMemberA, Name>, M<&J::joinMemberB, Name>,
                    M<&J::joinQualifier, Qualifier>, M<&J::option, xdr_QXUInt>>(stream, &join);
}

// The form kind of protocols 8 to 11: the table names of views and vendor
// forms travel in 256 characters (2048 from protocol 12).
bool_t ViewSchemaV8(XDR *stream, QXViewSchema *view) {
  // Table name, then key field name; the vendor form below puts its name before the table name.
  return WireRecord<M<&QXViewSchema::tableName, WireCharVectorOf<256, QX_MAX_TABLE_NAME_SIZE>>,
                    M<&QXViewSchema::keyFieldName, xdr_QXName>>(stream, view);
}
bool_t VendorSchemaV8(XDR *stream, QXVendorSchema *vendor) {
  return WireRecord<M<&QXVendorSchema::vendorName, xdr_QXName>,
                    M<&QXVendorSchema::tableName, WireCharVectorOf<256, QX_MAX_TABLE_NAME_SIZE>>>(stream, vendor);
}

// Protocol 7: the key field and the vendor in 31 bytes; the view ends with a
// text that no member holds (sent empty, dropped when read).
bool_t ViewSchemaV7(XDR *stream, QXViewSchema *view) {
  if (!WireRecord<M<&QXViewSchema::tableName, WireCharVectorOf<256, QX_MAX_TABLE_NAME_SIZE>>,
                  M<&QXViewSchema::keyFieldName, xdr_QXName31>>(stream, view))
    return FALSE;
  // No member holds the trailing text, so freeing stops after the members.
  if (stream->x_op == XDR_FREE) return TRUE;
  // Encoding sends an empty string; the null pointer on decode lets the string codec allocate the
  // received text.
  char empty[] = "";
  char *trailing = stream->x_op == XDR_ENCODE ? empty : nullptr;
  bool_t done = WireString<kNoMax>(stream, &trailing);
  // The decoded text belongs to no member, so it is freed straight after reading.
  if (stream->x_op == XDR_DECODE) std::free(trailing);
  // A failure on the trailing text still fails the whole view record.
  return done;
}
bool_t VendorSchemaV7(XDR *stream, QXVendorSchema *vendor) {
  return WireRecord<M<&QXVendorSchema::vendorName, xdr_QXName31>,
                    M<&QXVendorSchema::tableName, WireCharVectorOf<256, QX_MAX_TABLE_NAME_SIZE>>>(stream, vendor);
}

// The arm codecs are template arguments so every protocol's form kind reuses this one switch.
template <auto View, auto Vendor, auto Join = JoinSchema<>>
bool_t CompoundSchema(XDR *stream, QXCompoundSchema *schema) {
  if (!xdr_QXUInt(stream, &schema->schemaType)) return FALSE;
  switch (schema->schemaType) {
    // Kinds 0, 1 and 4 have no body.
    case 0: case 1: case 4: return TRUE;
    case 2: return Join(stream, schema);
    case 3: return View(stream, &schema->u.view);
    case 5: return Vendor(stream, &schema->u.vendor);
    // Any other kind fails.
    default: return FALSE;
  }
}

// ---- procedure layouts ------------------------------------------------------

// Every layout takes the generation of its control record; the layouts of
// protocols 10 and 11 also carry the form kind in its older form, no audit
// definition, and the names of users in 31 bytes (an owner of at most 31
// characters).
// Protocols 8 and 9 (Before10) have no inheritance lists, no archive and
// no trailing word of the set request, and their indexes carry no name.
// Protocol 7 (V7) sends the form kind in its version-7 form, no default
// view, and names of 31 characters.
template <WireControlCodec Gen, bool Newest = true, bool Before10 = false, bool V7 = false>
struct Forms {
  // Members absent whenever Before10 is set, which V7 also sets.
  template <auto Member, auto Codec>
  using From10 = std::conditional_t<Before10, Absent, M<Member, Codec>>;
  // Members absent only from the protocol 7 layout.
  template <auto Member, auto Codec>
  using Since8 = std::conditional_t<V7, Absent, M<Member, Codec>>;
  template <typename R>
  using Form = M<&R::form, WireString<V7 ? 31 : 255>>;
  // Indexes lose their name and reserved word whenever Before10 is set, protocol 7 included.
  static constexpr auto Indexes = Before10 ? xdr_QXIndexList_v7 : xdr_QXIndexList;
  static constexpr auto IndexLists = Before10 ? xdr_QXIndexListList_v7 : xdr_QXIndexListList;
  // Newest is tested first, then V7; every other older layout uses the protocol 8 form kind.
  static constexpr auto Schema = Newest ? xdr_QXCompoundSchema
                                 : V7   ? xdr_QXCompoundSchema_v7
                                        : xdr_QXCompoundSchema_v8;
  // Only two list codecs: the protocol 12 form for Newest, the protocol 8 form for every older
  // layout.
  static constexpr auto Schemas =
      Newest ? xdr_QXCompoundSchemaList : xdr_QXCompoundSchemaList_v8;
  static constexpr auto UserName = Newest ? xdr_QXName : xdr_QXName31;
  static constexpr auto UserNames = Newest ? xdr_QXNameList : xdr_QXNameList31;
  static constexpr uint32_t Owner = Newest ? 255 : 31;
  // Audit definitions travel only in the Newest layout; elsewhere the member is Absent.
  template <typename R>
  using Audit = std::conditional_t<Newest, M<&R::audit, xdr_QXAuditInfoStruct>, Absent>;
  template <typename R>
  using Audits = std::conditional_t<Newest, M<&R::audits, xdr_QXAuditInfoList>, Absent>;

  using G = GetSchemaResult;
  using GetSchemaResultLayout =
      Layout<Control<G, Gen>, M<&G::schema, Schema>,
             From10<&G::inheritance, xdr_QXSchemaInheritanceList>,
             M<&G::permissions, xdr_QXPermissionList>,
             M<&G::subAdminGroups, xdr_QXInternalIdList>,
             M<&G::listFields, xdr_QXEntryListFieldList>, M<&G::sortList, xdr_QXSortList>,
             M<&G::indexes, Indexes>, From10<&G::archive, xdr_WireArchiveInfo>, Audit<G>,
             Since8<&G::defaultVui, xdr_QXName>, M<&G::helpText, xdr_QXCountedText>,
             M<&G::timestamp, xdr_QXTimestamp>, M<&G::owner, UserName>,
             M<&G::lastChanged, UserName>, M<&G::changeDiary, xdr_QXCountedText>,
             M<&G::properties, xdr_QXPropList>, Status<G>>;

  using D = SchemaDefinitionArgs;
  // The definition members from the form kind to the property list; the
  // set request puts its change mask and new name before them.
  template <typename... Head>
  using Definition =
      Layout<Head..., M<&D::schema, Schema>, From10<&D::inheritance, xdr_QXSchemaInheritanceList>,
             M<&D::permissions, xdr_QXPermissionList>,
             M<&D::subAdminGroups, xdr_QXInternalIdList>,
             M<&D::listFields, xdr_QXEntryListFieldList>, M<&D::sortList, xdr_QXSortList>,
             M<&D::indexes, Indexes>, From10<&D::archive, xdr_WireArchiveInfo>, Audit<D>,
             Since8<&D::defaultVui, WireString<255>>, M<&D::helpText, WireString<kNoMax>>,
             M<&D::owner, WireString<Owner>>, M<&D::changeDiary, WireString<kNoMax>>,
             M<&D::properties, xdr_QXPropList>>;
  // Then appends members after a Definition layout, because Definition already ends with the
  // property list and the set request needs one more word after it.
  template <typename Def, typename... More>
  struct Then;
  // The partial specialization unpacks the Layout's members and rebuilds it with More after them.
  template <typename... Members, typename... More>
  struct Then<Layout<Members...>, More...> {
    using type = Layout<Members..., More...>;
  };
  using SetSchemaLayout =
      typename Then<Definition<Control<D, Gen>, Form<D>, M<&D::changeMask, xdr_QXUInt>,
                               M<&D::newName, WireString<V7 ? 31 : 255>>>,
                    From10<&D::finalWord, xdr_QXUInt>>::type;
  using CreateSchemaLayout = Definition<Control<D, Gen>, Form<D>>;

  using R = GetMultipleSchemasResult;
  using GetMultipleSchemasResultLayout =
      Layout<Control<R, Gen>, M<&R::exists, xdr_QXBooleanList>, M<&R::names, xdr_QXNameList>,
             M<&R::schemas, Schemas>, From10<&R::inheritance, xdr_QXSchemaInheritanceListList>,
             M<&R::permissions, xdr_QXPermissionListList>,
             M<&R::subAdminGroups, xdr_QXInternalIdListList>,
             M<&R::listFields, xdr_QXEntryListFieldListList>,
             M<&R::sortLists, xdr_QXSortListList>, M<&R::indexes, IndexLists>,
             From10<&R::archives, xdr_WireArchiveInfoList>, Audits<R>,
             M<&R::defaultVuis, xdr_QXNameList>, M<&R::helpTexts, xdr_QXCountedTextList>,
             M<&R::timestamps, xdr_QXTimestampList>, M<&R::owners, UserNames>,
             M<&R::lastChanged, UserNames>, M<&R::changeDiaries, xdr_QXCountedTextList>,
             M<&R::properties, xdr_QXPropListList>, Status<R>>;
};
using Newest = Forms<G3>;
using Older = Forms<G2, false>;
using Oldest = Forms<G1, false>;
using Before10 = Forms<G1, false, true>;
using V7 = Forms<G1, false, true, true>;

// The list requests and replies differ between protocols 10, 11 and 12 only
// in the generation of their control record.
using L = ListSchemaArgs;
// Protocols 8 and 9 send no property list.
template <WireControlCodec Gen, typename Properties, typename... Second>
using ListSchemaArgsLayout =
    Layout<Control<L, Gen>, M<&L::changedSince, xdr_QXTimestamp>, M<&L::name, WireString<255>>,
           M<&L::formType, xdr_QXUInt>, M<&L::fieldIds, xdr_QXInternalIdList>, Second...,
           Properties>;
using ListProperties = M<&L::properties, xdr_QXPropList>;
// The plain list request: nothing in the second-name slot.
template <WireControlCodec Gen, typename Properties = ListProperties>
using ListSchemaLayout = ListSchemaArgsLayout<Gen, Properties>;
// The alias variant puts the second name just before the property slot.
template <WireControlCodec Gen, typename Properties = ListProperties>
using ListSchemaWithAliasLayout =
    ListSchemaArgsLayout<Gen, Properties, M<&L::secondName, WireString<255>>>;

using C = CountedNamesResult;
// Names, then status.
template <WireControlCodec Gen>
using ListSchemaResultLayout =
    Layout<Control<C, Gen>, M<&C::names, xdr_QXCountedTextList>, Status<C>>;
// Names, then aliases as a parallel list, then status.
template <WireControlCodec Gen>
using ListSchemaWithAliasResultLayout =
    Layout<Control<C, Gen>, M<&C::names, xdr_QXCountedTextList>,
           M<&C::aliases, xdr_QXCountedTextList>, Status<C>>;

// Protocol 7: no field-id list and no property list; the names come back
// as 31-byte fixed names.
using ListSchemaLayoutV7 =
    Layout<Control<L, G1>, M<&L::changedSince, xdr_QXTimestamp>, M<&L::name, WireString<31>>,
           M<&L::formType, xdr_QXUInt>>;
using ListSchemaResultLayoutV7 =
    Layout<Control<C, G1>, M<&C::names, xdr_QXCountedTextList_v7>, Status<C>>;

// The field-id list is held by pointer and coded by WireOptional.
inline bool_t OptionalIdList(XDR *stream, QXInternalIdList **list) {
  return WireOptional<xdr_QXInternalIdList>(stream, list);
}
using A = GetMultipleSchemasArgs;
// Names, a wanted word, the changed-since stamp, form types, then the optional field-id list.
template <WireControlCodec Gen>
using GetMultipleSchemasLayout =
    Layout<Control<A, Gen>, M<&A::names, xdr_QXNameList>, M<&A::wanted, xdr_QXUInt>,
           M<&A::changedSince, xdr_QXTimestamp>, M<&A::formTypes, xdr_QXUnsignedIntList>,
           M<&A::fieldIds, OptionalIdList>>;

}  // namespace

// ---- form-definition records -------------------------------------------------

bool_t xdr_QXCompoundSchema(XDR *stream, QXCompoundSchema *schema) {
  // Protocol 12: full view and vendor codecs with the default join.
  return CompoundSchema<xdr_QXViewSchema, xdr_QXVendorSchema>(stream, schema);
}
bool_t xdr_QXCompoundSchema_v8(XDR *stream, QXCompoundSchema *schema) {
  // Protocols 8 to 11 swap only the view and vendor codecs.
  return CompoundSchema<ViewSchemaV8, VendorSchemaV8>(stream, schema);
}
bool_t xdr_QXCompoundSchema_v7(XDR *stream, QXCompoundSchema *schema) {
  // Protocol 7 swaps all three arms.
  return CompoundSchema<ViewSchemaV7, VendorSchemaV7,
                        JoinSchema<xdr_QXName31, xdr_QXQualifierStruct_v7>>(stream, schema);
}
QX_WIRE_LIST(xdr_QXCompoundSchemaList, QXCompoundSchemaList, xdr_QXCompoundSchema)
QX_WIRE_LIST(xdr_QXCompoundSchemaList_v8, QXCompoundSchemaList, xdr_QXCompoundSchema_v8)

bool_t xdr_QXDataMappingInfoStruct(XDR *stream, QXDataMappingInfoStruct *mapping) {
  using P = QXDataMappingInfoStruct;
  // Type, source and target names, field ids, then three option words.
  return WireRecord<M<&P::mappingType, xdr_QXUInt>, M<&P::sourceName, xdr_QXName>,
                    M<&P::targetName, xdr_QXName>, M<&P::fieldIds, xdr_QXInternalIdList>,
                    M<&P::mappingOption1, xdr_QXUInt>, M<&P::mappingOption2, xdr_QXUInt>,
                    M<&P::mappingOption3, xdr_QXUInt>>(stream, mapping);
}
QX_WIRE_LIST(xdr_QXDataMappingInfoList, QXDataMappingInfoList, xdr_QXDataMappingInfoStruct)

bool_t xdr_QXSchemaInheritanceStruct(XDR *stream, QXSchemaInheritanceStruct *item) {
  using I = QXSchemaInheritanceStruct;
  // Form name, inherit flag, options, then the data mappings.
  return WireRecord<M<&I::schemaName, xdr_QXName>, M<&I::inheritFlag, xdr_QXBoolean>,
                    M<&I::inheritOptions, xdr_QXUInt>,
                    M<&I::dataMappings, xdr_QXDataMappingInfoList>>(stream, item);
}
QX_WIRE_LIST(xdr_QXSchemaInheritanceList, QXSchemaInheritanceList, xdr_QXSchemaInheritanceStruct)
QX_WIRE_LIST(xdr_QXSchemaInheritanceListList, QXSchemaInheritanceListList,
             xdr_QXSchemaInheritanceList)

bool_t xdr_QXPermissionStruct(XDR *stream, QXPermissionStruct *permission) {
  using P = QXPermissionStruct;
  // Group id, then the permission word.
  return WireRecord<M<&P::groupId, xdr_QXULong>, M<&P::permission, xdr_QXUInt>>(stream,
                                                                                permission);
}
QX_WIRE_LIST(xdr_QXPermissionList, QXPermissionList, xdr_QXPermissionStruct)
QX_WIRE_LIST(xdr_QXPermissionListList, QXPermissionListList, xdr_QXPermissionList)
QX_WIRE_LIST(xdr_QXSortListList, QXSortListList, xdr_QXSortList)

bool_t xdr_QXIndexStruct(XDR *stream, QXIndexStruct *index) {
  // The count is checked against QX_MAX_INDEX_FIELDS, then every element of fieldIds is coded
  // whatever the count, so the count does not set how many ids are on the wire.
  if (!xdr_QXUInt(stream, &index->fieldCount) || index->fieldCount > QX_MAX_INDEX_FIELDS)
    return FALSE;
  for (QXInternalId &id : index->fieldIds)
    if (!xdr_QXULong(stream, &id)) return FALSE;
  using I = QXIndexStruct;
  // The unique flag, the name and a reserved word close the protocol 12 index.
  return WireRecord<M<&I::unique, xdr_QXBoolean>, M<&I::indexName, xdr_QXName>,
                    M<&I::reserved, xdr_QXUInt>>(stream, index);
}
QX_WIRE_LIST(xdr_QXIndexList, QXIndexList, xdr_QXIndexStruct)
QX_WIRE_LIST(xdr_QXIndexListList, QXIndexListList, xdr_QXIndexList)

// Protocols 7 to 9: no index name and no word after the unique flag; a
// decoded index has an empty name.
bool_t xdr_QXIndexStruct_v7(XDR *stream, QXIndexStruct *index) {
  // The same count check and id loop as the full index codec.
  if (!xdr_QXUInt(stream, &index->fieldCount) || index->fieldCount > QX_MAX_INDEX_FIELDS)
    return FALSE;
  for (QXInternalId &id : index->fieldIds)
    if (!xdr_QXULong(stream, &id)) return FALSE;
  return xdr_QXBoolean(stream, &index->unique);
}
QX_WIRE_LIST(xdr_QXIndexList_v7, QXIndexList, xdr_QXIndexStruct_v7)
QX_WIRE_LIST(xdr_QXIndexListList_v7, QXIndexListList, xdr_QXIndexList_v7)

bool_t xdr_QXDaySchedule(XDR *stream, QXDaySchedule *schedule) {
  using S = QXDaySchedule;
  // Month day, weekday and hour mask as signed words, then the minute.
  return WireRecord<M<&S::monthday, xdr_QXLong>, M<&S::weekday, xdr_QXLong>,
                    M<&S::hourmask, xdr_QXLong>, M<&S::minute, xdr_QXUInt>>(stream, schedule);
}

bool_t xdr_WireArchiveInfo(XDR *stream, WireArchiveInfo *archive) {
  QXArchiveInfoStruct &info = archive->info;
  // Enable, the option word, then the type; the option word sits between enable and type on the
  // wire although it comes from type bits in the API record.
  if (!xdr_QXUInt(stream, &info.enable) || !xdr_QXUInt(stream, &archive->option) ||
      !xdr_QXUInt(stream, &info.archiveType) || (info.archiveType & ~kWireArchiveTypes) != 0)
    return FALSE;
  // With no destination bit nothing is coded for the destination and this step passes.
  bool_t destination = TRUE;
  // Example: type 0x1 codes a form name, 0x8 a path of up to 256 characters, 0x2 nothing.
  if ((info.archiveType & kArchiveToForm) != 0)
    destination = xdr_QXName(stream, &info.archiveDest.formName);
  else if ((info.archiveType & kArchiveToPath) != 0)
    destination = WireString<256>(stream, &info.archiveDest.dirPath);
  using I = QXArchiveInfoStruct;
  // Schedule, archive qualifier and source form always follow the destination.
  return destination &&
         WireRecord<M<&I::archiveTmInfo, xdr_QXDaySchedule>, M<&I::query, xdr_QXQualifierStruct>,
                    M<&I::archiveFrom, xdr_QXName>>(stream, &info);
}
QX_WIRE_LIST(xdr_WireArchiveInfoList, WireArchiveInfoList, xdr_WireArchiveInfo)

bool_t xdr_QXAuditInfoStruct(XDR *stream, QXAuditInfoStruct *audit) {
  using I = QXAuditInfoStruct;
  return WireRecord<M<&I::enable, xdr_QXUInt>, M<&I::auditType, xdr_QXUInt>,
                    M<&I::formName, xdr_QXName>, M<&I::query, xdr_QXQualifierStruct>>(stream,
                                                                                    audit);
}
QX_WIRE_LIST(xdr_QXAuditInfoList, QXAuditInfoList, xdr_QXAuditInfoStruct)

void ArchiveToWire(const QXArchiveInfoStruct *api, WireArchiveInfo *wire) {
  *wire = WireArchiveInfo{};
  // A null API record leaves the zeroed wire record.
  if (api == nullptr) return;
  wire->info = *api;  // the path, if any, is only read while the request is encoded
  // Example: archiveType 0x61 gives option 3 (0x20 sets 1, 0x40 sets 2) and wire type 0x1.
  wire->option = ((api->archiveType & kArchiveOption1) != 0 ? 1u : 0u) |
                 ((api->archiveType & kArchiveOption2) != 0 ? 2u : 0u);
  // Clearing the option bits keeps the type within kWireArchiveTypes, so the codec accepts it.
  wire->info.archiveType = api->archiveType & kWireArchiveTypes;
}

void ArchiveFromWire(WireArchiveInfo *wire, QXArchiveInfoStruct *api) {
  *api = wire->info;
  // Option 1 or 3 restores 0x20 and option 2 or 3 restores 0x40, ORed onto the decoded type.
  if (wire->option == 1 || wire->option == 3) api->archiveType |= kArchiveOption1;
  if (wire->option == 2 || wire->option == 3) api->archiveType |= kArchiveOption2;
  wire->info = QXArchiveInfoStruct{};  // the path and the qualifications are the caller's now
}

// Each entry of the .def file becomes a public codec that forwards to its layout's Code.
#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_form_records.def"
#undef QX_WIRE_RECORD
