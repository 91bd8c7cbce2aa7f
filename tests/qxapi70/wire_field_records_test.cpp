// The field-definition records (mappings, limits of every data type,
// display instances), the container records (owners, references, container
// information), character menus of every type, the field, view, container,
// entry-point and menu procedures' records: every
// arm read back unchanged by the test server's generated codecs, a few
// pinned by hand-written bytes, and every unknown discriminant refused.
#include "wire_fixture.h"

#include <functional>

#include "rpc/wire_container_records.h"
#include "rpc/wire_field_records.h"
#include "rpc/wire_form_records.h"
#include "rpc/wire_menu_records.h"
#include "rpc/wire_vui_records.h"
#include "tw_menus.h"
#include "tw_older_v7_definitions.h"

namespace {

// Casts away const so literals can fill the records' char * fields; nothing may write through the
// result.
char *S(const char *text) { return const_cast<char *>(text); }

// Expands to the test server's codec, cast to xdrproc_t, and the size of its record: the two
// server-side arguments the agreement helpers take.
#define SERVER(name) reinterpret_cast<xdrproc_t>(xdr_##name), sizeof(name)

// Zeroes the whole object. Passing an array zeroes every element, since sizeof *record is then the
// array's size, and the void * cast lets memset take any record type.
template <typename T>
void Clear(T *record) {
  std::memset(static_cast<void *>(record), 0, sizeof *record);
}

using WireFieldRecords = WireTest;

// Fixed-width names, which the version-7 enum limit below sends without length words.
QXName enumNames[] = {"Open", "Closed"};
// Name and number pairs; the first is pinned below as "Low" followed by 10.
QXEnumItemStruct enumItems[] = {{"Low", 10}, {"High", 20}};
// Code and precision pairs; the lists below point at one or both entries.
QXCurrencyDetailStruct currencies[] = {{"USD", 2}, {"EUR", 2}};

TEST_F(WireFieldRecords, EveryLimitArmAgreesWithTheServer) {
  // Each case names the data type discriminant and fills only that arm; types 0, 7 and 9 carry
  // nothing past the discriminant.
  struct Case {
    uint32_t type;
    std::function<void(QXFieldLimitStruct *)> fill;
  } cases[] = {
      {0, [](QXFieldLimitStruct *) {}},
      {7, [](QXFieldLimitStruct *) {}},
      {9, [](QXFieldLimitStruct *) {}},
      {2, [](QXFieldLimitStruct *l) { l->u.integerLimit = {-5, 5}; }},
      {3, [](QXFieldLimitStruct *l) { l->u.realLimit = {0.5, 9.5, 2}; }},
      {4, [](QXFieldLimitStruct *l) {
         l->u.charLimit.maximumLength = 40;
         std::strcpy(l->u.charLimit.charMenu, "Menu");
         l->u.charLimit.pattern = S("[a-z]");
       }},
      {5, [](QXFieldLimitStruct *l) { l->u.diaryLimit.fullTextOption = 1; }},
      {6, [](QXFieldLimitStruct *l) {
         l->u.enumLimit.listStyle = 1;
         // List style 1 selects the regular names.
         l->u.enumLimit.u.enumRegularLimits = {2, enumNames};
       }},
      {8, [](QXFieldLimitStruct *l) {
         l->u.bitmaskLimit.listStyle = 2;
         // Type 8 shares the enum shape, and style 2 selects the custom items.
         l->u.bitmaskLimit.u.enumCustomLimits = {2, enumItems};
       }},
      {6, [](QXFieldLimitStruct *l) {
         // Style 3 selects the query arm, the third enum variant covered here.
         l->u.enumLimit.listStyle = 3;
         std::strcpy(l->u.enumLimit.u.enumQueryLimits.schema, "Lookup");
         l->u.enumLimit.u.enumQueryLimits.nameFieldId = 8;
       }},
      {10, [](QXFieldLimitStruct *l) { l->u.decimalLimit = {S("1.5"), S("9.5"), 1}; }},
      {11, [](QXFieldLimitStruct *l) { l->u.attachmentLimit = {1000, 1, 0}; }},
      {12, [](QXFieldLimitStruct *l) {
         // The minimum and maximum texts and precision 2 come first, then two lists over the same
         // array, the second taking only its first entry.
         l->u.currencyLimit = {S("0"), S("100"), 2, {2, currencies}, {1, currencies}};
       }},
      {13, [](QXFieldLimitStruct *l) { l->u.dateLimit = {1, 99}; }},
      {33, [](QXFieldLimitStruct *l) {
         l->u.tableLimit.numberOfColumns = 3;
         std::strcpy(l->u.tableLimit.schema, "Rows");
         std::strcpy(l->u.tableLimit.server, "host");
       }},
      {34, [](QXFieldLimitStruct *l) { l->u.columnLimit = {5, 6, 1, 20}; }},
      {42, [](QXFieldLimitStruct *l) { l->u.viewLimit.maximumLength = 7; }},
      {43, [](QXFieldLimitStruct *l) { l->u.displayLimit.maximumLength = 8; }},
  };
  // Each case starts from a zeroed limit, so no bytes left in the union by one arm reach another.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    QXFieldLimitStruct limit;
    Clear(&limit);
    limit.dataType = static_cast<QXDataType>(c.type);
    c.fill(&limit);
    // Encodes with the client codec and requires the test server's codec to agree on the same
    // bytes.
    AgreedBytes(xdr_QXFieldLimitStruct, &limit, SERVER(tw_field_limit));
  }
}

TEST_F(WireFieldRecords, LimitsPinned) {
  QXFieldLimitStruct limit;
  Clear(&limit);
  limit.dataType = static_cast<QXDataType>(12);
  // Type 12 is 0000000c. "0" goes as length 1 plus three pad bytes and "100" as length 3 plus one.
  // The one currency's code travels with no length word, followed by its precision 2, and the
  // empty second list is a single zero word.
  limit.u.currencyLimit = {S("0"), S("100"), 2, {1, currencies}, {0, nullptr}};
  ExpectBothWays(xdr_QXFieldLimitStruct, &limit,
                 Hex("0000000c 00000001 '0' 000000 00000003 '100' 00 00000002 "
                     "00000001 'USD' 00 00000002  00000000"));
  Clear(&limit);
  limit.dataType = static_cast<QXDataType>(6);
  limit.u.enumLimit.listStyle = 2;
  limit.u.enumLimit.u.enumCustomLimits = {1, enumItems};
  // Style 2 with one custom item: count 1, the fixed-width name with no length word, then 10 as
  // 0000000a.
  ExpectBothWays(xdr_QXFieldLimitStruct, &limit,
                 Hex("00000006 00000002 00000001 'Low' 00x253 0000000a"));
}

TEST_F(WireFieldRecords, UnknownKindsFailEveryWay) {
  QXFieldLimitStruct limit;
  Clear(&limit);
  // 14 (0000000e) is no limit arm, and it is refused both from the record and from its bytes.
  limit.dataType = static_cast<QXDataType>(14);
  Refused(xdr_QXFieldLimitStruct, &limit, Hex("0000000e"));
  limit.dataType = static_cast<QXDataType>(6);
  // A known data type with an unknown list style fails at the second word.
  limit.u.enumLimit.listStyle = 4;
  Refused(xdr_QXFieldLimitStruct, &limit, Hex("00000006 00000004"));
  QXFieldMappingStruct mapping;
  Clear(&mapping);
  // Mapping types run from 0 to 5, so 6 is refused.
  mapping.fieldType = 6;
  Refused(xdr_QXFieldMappingStruct, &mapping, Hex("00000006"));
}

TEST_F(WireFieldRecords, EveryMappingArmAgreesWithTheServer) {
  // Each mapping type from 0 to 5 is tried; types 0 and 1 are sent with nothing filled past the
  // discriminant.
  for (uint32_t type = 0; type <= 5; ++type) {
    SCOPED_TRACE(type);
    QXFieldMappingStruct mapping;
    Clear(&mapping);
    mapping.fieldType = type;
    if (type == 2) mapping.u.join = {1, 536870913};
    if (type == 3 || type == 4) std::strcpy(mapping.u.externalFieldName, "COLUMN_A");
    if (type == 5) {
      std::strcpy(mapping.u.fifth.name, "Fifth");
      mapping.u.fifth.word1 = 1;
      mapping.u.fifth.word2 = 2;
    }
    AgreedBytes(xdr_QXFieldMappingStruct, &mapping, SERVER(tw_field_mapping));
  }
  QXFieldMappingStruct join;
  Clear(&join);
  join.fieldType = 2;
  join.u.join = {1, 9};
  // The join arm is its two words after the type: 00000002, then 00000001 and 00000009.
  ExpectBothWays(xdr_QXFieldMappingStruct, &join, Hex("00000002 00000001 00000009"));
}

// Global so that the display instances below can point at it; its one property is filled inside
// the procedure test.
QXPropStruct props[1];
// The first instance carries the one property and the second an empty list.
QXDisplayInstanceStruct instances[] = {{536870920, {1, props}}, {536870921, {0, nullptr}}};
QXPermissionStruct permissions[] = {{3, 1}};
QXInternalId ids[] = {7, 8};
QXName names[] = {"Alpha", "Beta"};
QXBoolean flags[] = {1, 0};

TEST_F(WireFieldRecords, ProcedureRecordsAgreeWithTheServer) {
  props[0].propertyTag = 9;
  props[0].value.dataType = static_cast<QXDataType>(2);
  props[0].value.value.integerValue = 4;
  // The common properties come first, then the two instances.
  QXDisplayInstanceList display{{1, props}, 2, instances};
  char help[] = "Help";
  // Length 5 counts "Help" and its terminator; the second text is empty.
  QXCountedText counted[] = {{5, help}, {0, nullptr}};
  QXFieldLimitStruct limits[2];
  // Passing the array clears both limits.
  Clear(&limits);
  limits[0].dataType = static_cast<QXDataType>(2);
  limits[0].u.integerLimit = {1, 9};
  QXFieldMappingStruct mappings[2];
  Clear(&mappings);
  mappings[0].fieldType = 1;
  // The second slot of each parallel list below is left empty or zero.
  QXDisplayInstanceList displays[] = {display, {}};

  GetFieldResult get;
  Clear(&get);
  std::strcpy(get.name, "Status");
  get.mapping.fieldType = 1;
  get.dataType = 6;
  get.option = 1;
  get.createMode = 2;
  get.bitOption = 0x10;
  get.defaultValue.dataType = static_cast<QXDataType>(6);
  get.defaultValue.value.enumValue = 1;
  get.permissions = {1, permissions};
  get.limit = limits[0];
  get.display = display;
  get.helpText = counted[0];
  get.timestamp = 5;
  std::strcpy(get.owner, "Owner");
  get.changeDiary = counted[0];
  AgreedBytes(xdr_GetFieldResult_v12, &get, SERVER(tw_get_field_result_v12));

  // One definition record feeds both the set and the create codecs, and each must agree with its
  // own server counterpart.
  FieldDefinitionArgs def;
  Clear(&def);
  def.form = S("F");
  def.fieldId = 536870913;
  def.reservedId = 1;
  def.name = S("Status");
  def.changeMask = 0x2080;
  def.mapping.fieldType = 1;
  def.dataType = 2;
  def.option = 1;
  def.createMode = 1;
  def.defaultValue.dataType = static_cast<QXDataType>(2);
  def.permissions = {1, permissions};
  def.limit = limits[0];
  def.display = display;
  def.helpText = S("Help");
  def.owner = S("Owner");
  AgreedBytes(xdr_SetFieldArgs_v12, &def, SERVER(tw_set_field_args_v12));
  AgreedBytes(xdr_CreateFieldArgs_v12, &def, SERVER(tw_create_field_args_v12));

  GetListFieldArgs list;
  Clear(&list);
  list.form = S("F");
  list.fieldType = 31;
  list.changedSince = 4;
  AgreedBytes(xdr_GetListFieldArgs_v12, &list, SERVER(tw_list_field_args_v12));

  // Two field ids with selector 1, as the multiple-field delete sends them.
  FormIdListArgs remove;
  Clear(&remove);
  remove.form = S("F");
  remove.ids = {2, ids};
  remove.selector = 1;
  AgreedBytes(xdr_DeleteMultipleFieldsArgs_v12, &remove, SERVER(tw_delete_fields_args_v12));

  // Every list has two entries, parallel by index; the second entries are zeroed limits and
  // mappings, an empty display and an empty help text.
  GetMultipleFieldsResult many;
  Clear(&many);
  many.exists = {2, flags};
  many.ids = {2, ids};
  many.names = {2, names};
  many.mappings = {2, mappings};
  many.limits = {2, limits};
  many.display = {2, displays};
  many.helpTexts = {2, counted};
  many.owners = {2, names};
  AgreedBytes(xdr_GetMultipleFieldsResult_v12, &many, SERVER(tw_multiple_fields_result_v12));
}

// A view's locale: 65 bytes in the reply, string<16> in the requests.
TEST_F(WireFieldRecords, ViewLocaleWidths) {
  GetVUIResult got;
  Clear(&got);
  got.control.controlByte = 1;
  std::strcpy(got.name, "V");
  std::strcpy(got.locale, "de_DE");
  got.vuiType = 2;
  // After the control come the name ('V' filling a 256-byte field), the locale ('de_DE' in 65
  // bytes padded to 68, that is 5 + 60 + 3) and the view type 2.
  const std::string head = "00x96 00000001 'V' 00x255 'de_DE' 00x60 000000 00000002 ";
  const Bytes reply = Hex(head + "00000000 00000000 00000000 00x256 00x256 00000000 00000000");
  ExpectBothWays(xdr_GetVUIResult_v12, &got, reply);
  ExpectServerAgrees(SERVER(tw_get_vui_result_v12), reply);

  VUIDefinitionArgs create;
  Clear(&create);
  create.control.controlByte = 1;
  create.form = S("F");
  create.vuiId = 9;
  create.name = S("V");
  create.locale = S("de_DE");
  create.vuiType = 2;
  // In the request the locale is counted: length 5, "de_DE" and three pad bytes, between the view
  // id 9 and the view type 2.
  const Bytes request = Hex("00x96 00000001 00000001 'F' 000000 00000009 00000001 'V' 000000 "
                            "00000005 'de_DE' 000000 00000002 00000000 00000000 00000000 00000000");
  ExpectBothWays(xdr_CreateVUIArgs_v12, &create, request);
  ExpectServerAgrees(SERVER(tw_create_vui_args_v12), request);
  // The set and delete codecs then read the same record, the set one with a change mask.
  create.changeMask = 0x40;
  AgreedBytes(xdr_SetVUIArgs_v12, &create, SERVER(tw_set_vui_args_v12));
  AgreedBytes(xdr_DeleteVUIArgs_v12, &create, SERVER(tw_delete_vui_args_v12));

  // Sixteen bytes travel; seventeen fail the encoding rather than be cut.
  create.locale = S("en_US.UTF-8@euro");
  AgreedBytes(xdr_CreateVUIArgs_v12, &create, SERVER(tw_create_vui_args_v12));
  // Seventeen characters, one past the bound.
  create.locale = S("en_US.UTF-8@euro1");
  bool ok = true;
  Encode(xdr_CreateVUIArgs_v12, &create, &ok);
  EXPECT_FALSE(ok);
}

using WireContainerRecords = WireTest;

// The second owner's name is empty.
QXContainerOwnerObject owners[] = {{1, "Form A"}, {2, ""}};
int32_t containerTypes[] = {1, 2};
uint32_t referenceTypes[] = {32793};

// Kind 1: its permitted groups, then its value, after the common head.
QXReferenceStruct External() {
  QXReferenceStruct r;
  Clear(&r);
  r.label = S("L");
  r.description = S("");
  r.type = 3;
  r.reference.dataType = 1;
  r.reference.u.externalReference.groupList = {2, ids};
  r.reference.u.externalReference.value.dataType = static_cast<QXDataType>(2);
  r.reference.u.externalReference.value.value.integerValue = 4;
  return r;
}

TEST_F(WireContainerRecords, ReferencesPinnedAndReadByTheServer) {
  QXReferenceStruct external = External();
  // The label 'L' goes as length 1 plus three pad bytes and the empty description as one zero
  // word. Then come type 3, kind 1, the group list (count 2, then 7 and 8) and the value, type 2
  // with integer 4.
  const Bytes externalBytes = Hex("00000001 'L' 000000 00000000 00000003 00000001 "
                                  "00000002 00000007 00000008 00000002 00000004");
  ExpectBothWays(xdr_QXReferenceStruct, &external, externalBytes, [](const QXReferenceStruct &r) {
    EXPECT_EQ(r.reference.u.externalReference.groupList.count, 2u);
    EXPECT_EQ(r.reference.u.externalReference.value.value.integerValue, 4);
  });
  ExpectServerAgrees(SERVER(tw_reference), externalBytes);

  // The clear leaves the kind at 0, which is the name arm: after the empty label, the empty
  // description and type 2 comes a fixed 256-byte name with no length word.
  QXReferenceStruct named;
  Clear(&named);
  named.type = 2;
  std::strcpy(named.reference.u.name, "Form A");
  const Bytes namedBytes =
      Hex("00000000 00000000 00000002 00000000 'Form A' 00x250");
  ExpectBothWays(xdr_QXReferenceStruct, &named, namedBytes);
  ExpectServerAgrees(SERVER(tw_reference), namedBytes);

  // The name fills a 256-byte field ('Box' then 253 zeros), followed by type 4 and a one-owner
  // list holding type 1 and a 256-byte name.
  QXContainerInfo info{"Box", 4, {1, owners}};
  ExpectBothWays(xdr_QXContainerInfo, &info,
                 Hex("'Box' 00x253 00000004 00000001 00000001 'Form A' 00x250"));
}

TEST_F(WireContainerRecords, UnknownReferenceKindFailsEveryWay) {
  QXReferenceStruct bad = External();
  // Kind 2 has no arm.
  bad.reference.dataType = 2;
  bool ok = true;
  Encode(xdr_QXReferenceStruct, &bad, &ok);
  EXPECT_FALSE(ok);
  // A list holding the bad reference fails as a whole.
  QXReferenceList list{1, &bad};
  Encode(xdr_QXReferenceList, &list, &ok);
  EXPECT_FALSE(ok);

  Decoded<QXReferenceStruct> back(xdr_QXReferenceStruct);
  // These bytes match the external bytes up to the kind word, which is 2 here.
  EXPECT_FALSE(Decode(xdr_QXReferenceStruct,
                      Hex("00000001 'L' 000000 00000000 00000003 00000002 00000000"),
                      &back.record));
  // Freeing the record left by the failed decode must also report failure.
  XDR freeing{};
  freeing.x_op = XDR_FREE;
  EXPECT_FALSE(xdr_QXReferenceStruct(&freeing, &back.record));
}

TEST_F(WireContainerRecords, ProcedureRecordsAgreeWithTheServer) {
  QXReferenceStruct refs[2] = {External(), External()};
  // The second reference switches to kind 0 and writes its name over the union.
  refs[1].reference.dataType = 0;
  std::strcpy(refs[1].reference.u.name, "Guide");
  char help[] = "Help";
  QXCountedText text{5, help};

  GetContainerArgs get;
  Clear(&get);
  get.name = S("Box");
  get.wanted = 0xC00;
  get.referenceTypes = {1, referenceTypes};
  AgreedBytes(xdr_GetContainerArgs_v12, &get, SERVER(tw_get_container_args_v12));

  GetContainerResult got;
  Clear(&got);
  got.permissions = {1, permissions};
  got.subAdminGroups = {2, ids};
  got.owners = {2, owners};
  got.label = text;
  got.type = 1;
  got.references = {2, refs};
  got.helpText = text;
  got.timestamp = 5;
  std::strcpy(got.owner, "Owner");
  std::strcpy(got.lastChanged, "Editor");
  AgreedBytes(xdr_GetContainerResult_v12, &got, SERVER(tw_get_container_result_v12));

  ContainerDefinitionArgs def;
  Clear(&def);
  def.name = S("Box");
  // The set record goes out with all twelve low mask bits set; the same record, with its mask
  // cleared, then feeds the create codec.
  def.changeMask = 0xFFF;
  def.newName = S("Crate");
  def.permissions = {1, permissions};
  def.owners = {2, owners};
  def.label = S("Label");
  def.type = 2;
  def.references = {2, refs};
  def.removeFlag = 1;
  def.owner = S("Owner");
  AgreedBytes(xdr_SetContainerArgs_v12, &def, SERVER(tw_set_container_args_v12));
  def.changeMask = 0;
  AgreedBytes(xdr_CreateContainerArgs_v12, &def, SERVER(tw_create_container_args_v12));

  GetListContainerArgs list;
  Clear(&list);
  list.changedSince = 9;
  list.types = {2, containerTypes};
  list.attributes = 1;
  list.owners = {1, owners};
  AgreedBytes(xdr_GetListContainerArgs_v12, &list, SERVER(tw_get_list_container_args_v12));

  // The second container has no owners.
  QXContainerInfo infos[] = {{"Box", 1, {2, owners}}, {"Crate", 2, {0, nullptr}}};
  GetListContainerResult listed;
  Clear(&listed);
  listed.containers = {2, infos};
  AgreedBytes(xdr_GetListContainerResult_v12, &listed,
              SERVER(tw_get_list_container_result_v12));

  QXName containerNames[] = {"Box", "Crate"};
  GetMultipleContainersArgs several;
  Clear(&several);
  several.names = {2, containerNames};
  several.wanted = 0x7FFF;
  several.changedSince = 3;
  several.types = {2, containerTypes};
  several.attributes = 1;
  several.owners = {1, owners};
  several.referenceTypes = {1, referenceTypes};
  AgreedBytes(xdr_GetMultipleContainersArgs_v12, &several,
              SERVER(tw_get_multiple_containers_args_v12));

  QXBoolean found[] = {1, 0};
  // In each parallel list the second entry is empty.
  QXContainerOwnerObjList ownerLists[] = {{2, owners}, {}};
  QXReferenceList referenceLists[] = {{2, refs}, {}};
  QXCountedText texts[] = {text, {}};
  uint32_t types[] = {1, 0};
  GetMultipleContainersResult many;
  Clear(&many);
  many.exists = {2, found};
  many.names = {2, containerNames};
  many.owners = {2, ownerLists};
  many.labels = {2, texts};
  many.types = {2, types};
  many.references = {2, referenceLists};
  many.ownerNames = {2, containerNames};
  AgreedBytes(xdr_GetMultipleContainersResult_v12, &many,
              SERVER(tw_multiple_containers_result_v12));
}

}  // namespace

namespace {

// The entry points of applications (125): the display tag is a fixed field
// of 255 bytes, padded to 256, before the view type and the selector.
TEST_F(WireContainerRecords, EntryPointRecordsAgreeWithTheServer) {
  QXName applications[] = {"Desk", "Fleet"};
  GetMultipleEntryPointsArgs ask;
  Clear(&ask);
  ask.wanted = 0x3FF;
  ask.changedSince = 12;
  ask.applications = {2, applications};
  ask.referenceTypes = {1, referenceTypes};
  std::strcpy(ask.displayTag, "Tag");
  ask.viewType = 7;
  ask.selector = 9;
  // AgreedBytes hands back the encoded bytes, so the tail can be checked as well.
  Bytes sent = AgreedBytes(xdr_GetMultipleEntryPointsArgs_v12, &ask,
                           SERVER(tw_get_multiple_entry_points_args_v12));
  // 'Tag' plus 253 zeros fills the 256-byte display tag, then come the view type 7 and the
  // selector 9.
  const Bytes tail = Hex("'Tag' 00x253 00000007 00000009");
  // Guards the subtraction below against a short encoding.
  ASSERT_GE(sent.size(), tail.size());
  EXPECT_BYTES(Bytes(sent.end() - static_cast<std::ptrdiff_t>(tail.size()), sent.end()), tail);

  QXReferenceStruct refs[1] = {External()};
  QXReferenceList referenceLists[] = {{1, refs}, {}};
  QXContainerOwnerObjList ownerLists[] = {{2, owners}, {}};
  QXPermissionList permissionLists[] = {{1, permissions}, {}};
  char label[] = "Start";
  // Length 6 counts "Start" and its terminator; many lists of the reply share these arrays.
  QXCountedText texts[] = {{6, label}, {}};
  uint32_t types[] = {1, 2};
  QXTimestamp times[] = {5, 6};
  GetMultipleEntryPointsResult got;
  Clear(&got);
  got.names = {2, applications};
  got.types = {2, types};
  got.displayLabels = {2, texts};
  got.ownerApplications = {2, applications};
  got.ownerApplicationLabels = {2, texts};
  got.permissions = {2, permissionLists};
  got.owners = {2, ownerLists};
  got.descriptions = {2, texts};
  got.references = {2, referenceLists};
  got.helpTexts = {2, texts};
  got.timestamps = {2, times};
  AgreedBytes(xdr_GetMultipleEntryPointsResult_v12, &got,
              SERVER(tw_multiple_entry_points_result_v12));
}

}  // namespace

namespace {

using WireMenuRecords = WireTest;

// A query menu: its five label field ids always travel, then the value
// field, the sort flag and the sample form and server.
TEST_F(WireMenuRecords, QueryMenuCarriesFiveLabelFields) {
  QXCharMenuStruct menu;
  Clear(&menu);
  menu.menuType = 2;
  QXCharMenuQueryStruct &q = menu.u.queryMenu;
  std::strcpy(q.schema, "F");
  std::strcpy(q.server, "S");
  q.labelField[0] = 8;
  q.labelField[1] = 9;
  q.valueField = 6;
  q.sortOnLabel = 1;
  // Type 2, the schema 'F' in 256 bytes, the server 'S' in 68, a zero qualifier word, the five
  // label fields (8, 9 and three zeros), value field 6 and sort flag 1, then the empty sample form
  // and server.
  const Bytes bytes = Hex("00000002 'F' 00x255 'S' 00x67 00000000 "
                          "00000008 00000009 00000000 00000000 00000000 00000006 00000001 "
                          "00x256 00x68");
  ExpectBothWays(xdr_QXCharMenuStruct, &menu, bytes, [](const QXCharMenuStruct &r) {
    EXPECT_EQ(r.u.queryMenu.labelField[1], 9u);
    EXPECT_EQ(r.u.queryMenu.valueField, 6u);
  });
  ExpectServerAgrees(SERVER(tw_menu), bytes);
}

// A child-menu item without its child goes out with presence word 0.
TEST_F(WireMenuRecords, ChildItemWithoutChildSendsPresenceZero) {
  QXCharMenuItemStruct item;
  Clear(&item);
  std::strcpy(item.label, "Red");
  item.itemType = 2;
  // The label fills 256 bytes, then come item type 2 and presence word 0.
  const Bytes bytes = Hex("'Red' 00x253 00000002 00000000");
  ExpectBothWays(xdr_QXCharMenuItemStruct, &item, bytes,
                 [](const QXCharMenuItemStruct &r) { EXPECT_EQ(r.u.subMenu, nullptr); });
  ExpectServerAgrees(SERVER(tw_menu_item), bytes);
}

TEST_F(WireMenuRecords, EveryMenuArmAgreesWithTheServer) {
  // Static storage lets the non-capturing lambdas in the cases below name these objects.
  static QXCharMenuStruct child;
  Clear(&child);
  static QXCharMenuItemStruct childItems[1];
  Clear(&childItems[0]);
  std::strcpy(childItems[0].label, "Inner");
  childItems[0].itemType = 1;
  childItems[0].u.value = S("1");
  child.menuType = 1;
  // The child is a one-item list menu, reached from the second item.
  child.u.listMenu = {1, childItems};
  static QXCharMenuItemStruct items[4];
  for (auto &item : items) Clear(&item);
  std::strcpy(items[0].label, "Red");
  items[0].itemType = 1;
  items[0].u.value = S("r");
  std::strcpy(items[1].label, "More");
  items[1].itemType = 2;
  items[1].u.subMenu = &child;
  // Type 2 with a null child, which goes out with presence word 0.
  items[2].itemType = 2;  // no child
  // The clear leaves this item at type 0.
  std::strcpy(items[3].label, "Nothing");
  static QXFieldValueStruct keyword{};
  keyword.fieldId = 4;
  keyword.value.dataType = static_cast<QXDataType>(2);
  keyword.value.value.integerValue = 7;
  static QXQualifierStruct field{};
  field.operation = 5;
  field.u.fieldId = 536870913;

  struct Case {
    const char *name;
    std::function<void(QXCharMenuStruct *)> fill;
  } cases[] = {
      {"none", [](QXCharMenuStruct *) {}},
      {"list", [](QXCharMenuStruct *m) { m->u.listMenu = {4, items}; }},
      {"query",
       [](QXCharMenuStruct *m) {
         std::strcpy(m->u.queryMenu.schema, "Form");
         m->u.queryMenu.qualifier.operation = 5;
         m->u.queryMenu.qualifier.u.fieldId = 3;
         // The last of the five label fields.
         m->u.queryMenu.labelField[4] = 7;
       }},
      {"file",
       [](QXCharMenuStruct *m) {
         m->u.fileMenu.fileLocation = 1;
         m->u.fileMenu.filename = S("colors");
       }},
      {"sql",
       [](QXCharMenuStruct *m) {
         std::strcpy(m->u.sqlMenu.server, "@");
         m->u.sqlMenu.sqlCommand = S("select a, b from t");
         m->u.sqlMenu.labelIndex[0] = 1;
         m->u.sqlMenu.labelIndex[1] = 2;
         m->u.sqlMenu.valueIndex = 2;
       }},
      {"server side",
       [](QXCharMenuStruct *m) {
         std::strcpy(m->u.serverSideMenu.menuName, "Remote");
         // keyword and field are the statics above.
         m->u.serverSideMenu.keywordList = {1, &keyword};
         m->u.serverSideMenu.qualifierList = {1, &field};
       }},
      {"data dictionary, forms",
       [](QXCharMenuStruct *m) {
         m->u.dataDictionaryMenu.structType = 1;
         m->u.dataDictionaryMenu.u.formMenu.includeHidden = 1;
       }},
      {"data dictionary, fields",
       [](QXCharMenuStruct *m) {
         m->u.dataDictionaryMenu.structType = 2;
         std::strcpy(m->u.dataDictionaryMenu.u.fieldMenu.schema, "Form");
       }},
      {"data dictionary, nothing", [](QXCharMenuStruct *) {}},
  };
  // Menu types run parallel to the cases: the last three share type 6, and the "nothing" case
  // leaves its dictionary kind at 0.
  const uint32_t types[] = {0, 1, 2, 3, 4, 5, 6, 6, 6};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    SCOPED_TRACE(cases[i].name);
    QXCharMenuStruct menu;
    Clear(&menu);
    menu.menuType = types[i];
    cases[i].fill(&menu);
    AgreedBytes(xdr_QXCharMenuStruct, &menu, SERVER(tw_menu));
  }
}

// An unknown menu type, item type or dictionary kind fails encoding,
// decoding and freeing; menus nested deeper than the limit fail decoding.
TEST_F(WireMenuRecords, UnknownKindsAndDeepNestingFail) {
  struct Case {
    const char *name;
    Bytes bytes;
  } cases[] = {
      {"menu type 7", Hex("00000007")},
      {"item type 3", Hex("00000001 00000001 'A' 00x255 00000003")},
      {"dictionary kind 3", Hex("00000006 00x68 00000000 00000000 00000003")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each undecodable case gets a fresh record.
    Decoded<QXCharMenuStruct> back(xdr_QXCharMenuStruct);
    EXPECT_FALSE(Decode(xdr_QXCharMenuStruct, c.bytes, &back.record));
  }
  QXCharMenuStruct bad;
  Clear(&bad);
  bad.menuType = 7;
  Refused(xdr_QXCharMenuStruct, &bad, Hex("00000007"));
  XDR freeing{};
  freeing.x_op = XDR_FREE;
  // Freeing a record of menu type 7 fails as well.
  EXPECT_FALSE(xdr_QXCharMenuStruct(&freeing, &bad));
  QXCharMenuItemStruct badItem;
  Clear(&badItem);
  badItem.itemType = 3;
  bool ok = true;
  Encode(xdr_QXCharMenuItemStruct, &badItem, &ok);
  EXPECT_FALSE(ok);

  // One list item with a child, over and over: 1000 levels pass, 1001 fail.
  auto nested = [](int levels) {
    Bytes bytes;
    const Bytes level = Hex("00000001 00000001 'A' 00x255 00000002 00000001");
    for (int i = 1; i < levels; ++i) bytes.insert(bytes.end(), level.begin(), level.end());
    const Bytes last = Hex("00000000");
    bytes.insert(bytes.end(), last.begin(), last.end());
    return bytes;
  };
  Decoded<QXCharMenuStruct> deep(xdr_QXCharMenuStruct);
  // Exactly the depth limit decodes; one more level fails.
  EXPECT_TRUE(Decode(xdr_QXCharMenuStruct, nested(kMaxMenuDepth), &deep.record));
  Decoded<QXCharMenuStruct> tooDeep(xdr_QXCharMenuStruct);
  EXPECT_FALSE(Decode(xdr_QXCharMenuStruct, nested(kMaxMenuDepth + 1), &tooDeep.record));
}

TEST_F(WireMenuRecords, ProcedureRecordsAgreeWithTheServer) {
  QXCharMenuItemStruct item;
  Clear(&item);
  std::strcpy(item.label, "Red");
  item.itemType = 1;
  item.u.value = S("r");
  QXCharMenuStruct menu;
  Clear(&menu);
  menu.menuType = 1;
  menu.u.listMenu = {1, &item};
  char help[] = "Help";
  QXCountedText text{5, help};

  GetCharMenuResult got;
  Clear(&got);
  got.refreshCode = 2;
  got.menu = menu;
  got.helpText = text;
  got.timestamp = 5;
  std::strcpy(got.owner, "Owner");
  AgreedBytes(xdr_GetCharMenuResult_v12, &got, SERVER(tw_get_menu_result_v12));

  CharMenuDefinitionArgs def;
  Clear(&def);
  def.name = S("Colors");
  def.changeMask = 0x7F;
  def.newName = S("Shades");
  def.refreshCode = 1;
  def.menu = menu;
  def.helpText = S("Help");
  def.owner = S("Owner");
  def.changeDiary = S("");
  AgreedBytes(xdr_SetCharMenuArgs_v12, &def, SERVER(tw_set_menu_args_v12));
  AgreedBytes(xdr_CreateCharMenuArgs_v12, &def, SERVER(tw_create_menu_args_v12));

  QXName names[] = {"Form A", "Link B"};
  GetListCharMenuArgs list;
  Clear(&list);
  list.changedSince = 3;
  list.formNames = {1, names};
  // names + 1 makes a one-item list holding just "Link B".
  list.activeLinkNames = {1, names + 1};
  AgreedBytes(xdr_GetListCharMenuArgs_v12, &list, SERVER(tw_list_menu_args_v12));

  QXCountedText counted[] = {text, text};
  MenuNamesResult listed;
  Clear(&listed);
  listed.names = {2, counted};
  AgreedBytes(xdr_MenuNamesResult_v12, &listed, SERVER(tw_counted_names_result_v12));

  ExpandQueryMenuArgs query;
  Clear(&query);
  std::strcpy(query.query.schema, "Form");
  AgreedBytes(xdr_ExpandQueryMenuArgs_v12, &query, SERVER(tw_expand_query_args_v12));
  ExpandQueryMenuResult expanded;
  Clear(&expanded);
  expanded.items = {1, &item};
  AgreedBytes(xdr_ExpandQueryMenuResult_v12, &expanded, SERVER(tw_expand_query_result_v12));

  GetMultipleArgs several;
  Clear(&several);
  several.names = {2, names};
  several.wanted = 0x3FF;
  several.changedSince = 4;
  AgreedBytes(xdr_GetMultipleArgs_v12, &several, SERVER(tw_get_multiple_args_v12));

  QXBoolean found[] = {1, 0};
  // The second menu is value-initialized, so its type is 0.
  QXCharMenuStruct menus[] = {menu, {}};
  uint32_t codes[] = {1, 0};
  GetMultipleCharMenusResult many;
  Clear(&many);
  many.exists = {2, found};
  many.names = {2, names};
  many.refreshCodes = {2, codes};
  many.menus = {2, menus};
  many.helpTexts = {2, counted};
  many.owners = {2, names};
  AgreedBytes(xdr_GetMultipleCharMenusResult_v12, &many, SERVER(tw_multiple_menus_result_v12));

  ExpandSSMenuArgs ss;
  Clear(&ss);
  std::strcpy(ss.menuName, "Remote");
  AgreedBytes(xdr_ExpandSSMenuArgs_v12, &ss, SERVER(tw_expand_ss_args_v12));
  CharMenuResult result;
  Clear(&result);
  result.menu = menu;
  AgreedBytes(xdr_CharMenuResult_v12, &result, SERVER(tw_menu_result_v12));
}

// Protocol 7 carries one owner object: an empty list travels as type 0 and
// 31 zero bytes and reads back empty; one owner reads back as a one-item
// list; two owners cannot travel.
TEST_F(WireContainerRecords, Protocol7OwnerIsOneObject) {
  QXContainerOwnerObjList none{};
  // Type 0, then the 31-byte name field as zeros, then one pad byte.
  const Bytes noOwner = Hex("00000000 00x31 00");
  ExpectBothWays(xdr_QXContainerOwner_v7, &none, noOwner,
                 [](const QXContainerOwnerObjList &read) { EXPECT_EQ(read.count, 0u); });
  ExpectServerAgrees(SERVER(tw_owner_obj_v7), noOwner);

  QXContainerOwnerObjList one{1, owners};
  // 'Form A' and 25 zeros fill the 31 bytes, then comes the pad byte.
  const Bytes formOwner = Hex("00000001 'Form A' 00x25 00");
  ExpectBothWays(xdr_QXContainerOwner_v7, &one, formOwner,
                 [](const QXContainerOwnerObjList &read) {
                   ASSERT_EQ(read.count, 1u);
                   EXPECT_EQ(read.items[0].ownerType, 1u);
                   EXPECT_STREQ(read.items[0].ownerName, "Form A");
                 });
  ExpectServerAgrees(SERVER(tw_owner_obj_v7), formOwner);

  // Two owners do not fit in the single object.
  QXContainerOwnerObjList two{2, owners};
  bool ok = true;
  Encode(xdr_QXContainerOwner_v7, &two, &ok);
  EXPECT_FALSE(ok);

  // A name without a terminator in its 31 bytes is read terminated, as
  // every fixed name of 31 bytes is: 30 bytes and the NUL.
  Decoded<QXContainerOwnerObjList> full(xdr_QXContainerOwner_v7);
  // Owner type 2, then 31 bytes with no zero among them.
  ASSERT_TRUE(Decode(xdr_QXContainerOwner_v7, Hex("00000002 6Fx31 00"), &full.record));
  ASSERT_EQ(full.record.count, 1u);
  // Only 30 characters survive, because the last byte gives way to the terminator.
  EXPECT_EQ(std::string(full.record.items[0].ownerName), std::string(30, 'o'));
}

TEST_F(WireContainerRecords, Protocol7ContainerListAndReferencesUse31ByteNames) {
  QXContainerInfo infos[] = {{"Box", 4, {1, owners}}, {"Crate", 2, {0, nullptr}}};
  QXContainerInfoList list{2, infos};
  // Every name fills 31 bytes plus one pad byte ('Box' with 28 zeros, 'Crate' with 26). The
  // owner-less second item sends a zeroed name and a zero word and reads back with count 0.
  const Bytes listBytes = Hex("00000002 'Box' 00x28 00 00000004 'Form A' 00x25 00 00000001 "
                              "'Crate' 00x26 00 00000002 00x31 00 00000000");
  ExpectBothWays(xdr_QXContainerInfoList_v7, &list, listBytes,
                 [](const QXContainerInfoList &read) {
                   ASSERT_EQ(read.count, 2u);
                   ASSERT_EQ(read.items[0].ownerObjList.count, 1u);
                   EXPECT_STREQ(read.items[0].ownerObjList.items[0].ownerName, "Form A");
                   EXPECT_EQ(read.items[1].ownerObjList.count, 0u);
                 });
  ExpectServerAgrees(SERVER(tw_container_infos_v7), listBytes);

  QXReferenceStruct named;
  Clear(&named);
  named.type = 2;
  std::strcpy(named.reference.u.name, "Form A");
  // At version 7 the kind-0 name shrinks to 31 bytes and a pad byte.
  const Bytes namedBytes = Hex("00000000 00000000 00000002 00000000 'Form A' 00x25 00");
  ExpectBothWays(xdr_QXReferenceStruct_v7, &named, namedBytes);
  ExpectServerAgrees(SERVER(tw_reference_v7), namedBytes);
}

// The names of protocol 7's list replies: 31-byte fixed names on the wire,
// counted texts of their length and the NUL in memory.
TEST_F(WireContainerRecords, Protocol7ListNamesAreFixedNamesReadAsCountedTexts) {
  // The lengths count the terminator: 5 for "Form" and 2 for "B".
  char form[] = "Form", b[] = "B";
  QXCountedText texts[] = {{5, form}, {2, b}};
  QXCountedTextList names{2, texts};
  // 'Form' with 27 zeros and 'B' with 30 zeros each fill 31 bytes before the pad byte.
  const Bytes bytes = Hex("00000002 'Form' 00x27 00 'B' 00x30 00");
  ExpectBothWays(xdr_QXCountedTextList_v7, &names, bytes, [](const QXCountedTextList &read) {
    ASSERT_EQ(read.count, 2u);
    EXPECT_EQ(read.items[0].length, 5u);
    EXPECT_STREQ(read.items[0].text, "Form");
    EXPECT_EQ(read.items[1].length, 2u);
  });
  ExpectServerAgrees(SERVER(tw_name31_body), bytes);

  Decoded<QXCountedTextList> full(xdr_QXCountedTextList_v7);
  // One 31-byte name with no zero byte: its length reads as 31, the field width, though only 30
  // characters remain.
  ASSERT_TRUE(Decode(xdr_QXCountedTextList_v7, Hex("00000001 6Ex31 00"), &full.record));
  ASSERT_EQ(full.record.count, 1u);
  EXPECT_EQ(full.record.items[0].length, 31u);
  EXPECT_EQ(std::string(full.record.items[0].text), std::string(30, 'n'));
  // A count the bytes cannot hold is a decode error, not an allocation.
  Decoded<QXCountedTextList> garbled(xdr_QXCountedTextList_v7);
  // The count 7FFFFFFF asks for far more names than the 32 bytes that follow, so decoding fails
  // and leaves the count at 0.
  EXPECT_FALSE(Decode(xdr_QXCountedTextList_v7, Hex("7FFFFFFF 'Form' 00x28"), &garbled.record));
  EXPECT_EQ(garbled.record.count, 0u);
}

// Whether a record filled by `fill` (from zero) encodes.
template <typename T, typename Fill>
bool EncodesWith(Codec<T> codec, Fill fill) {
  // The fill takes the record by reference and starts from all zeros.
  T record;
  Clear(&record);
  fill(record);
  bool ok = true;
  Encode(codec, &record, &ok);
  return ok;
}

// The version-7 forms of field limits, mappings, menus and form kinds,
// pinned by hand-worked bytes and read back by the test server; what the
// older forms cannot hold fails the codec.
TEST_F(WireFieldRecords, Protocol7DefinitionFormsPinnedAndReadByTheServer) {
  QXFieldLimitStruct enumeration;
  Clear(&enumeration);
  enumeration.dataType = static_cast<QXDataType>(6);
  enumeration.u.enumLimit.listStyle = 1;
  enumeration.u.enumLimit.u.enumRegularLimits = {2, enumNames};
  // Version 7 has no list-style word: count 2, then 'Open' and 'Closed', each in 31 bytes plus a
  // pad byte. The style still reads back as 1.
  const Bytes enumBytes = Hex("00000006 00000002 'Open' 00x27 00 'Closed' 00x25 00");
  ExpectBothWays(xdr_QXFieldLimitStruct_v7, &enumeration, enumBytes,
                 [](const QXFieldLimitStruct &read) {
                   EXPECT_EQ(read.u.enumLimit.listStyle, 1u);
                   ASSERT_EQ(read.u.enumLimit.u.enumRegularLimits.count, 2u);
                   EXPECT_STREQ(read.u.enumLimit.u.enumRegularLimits.items[1], "Closed");
                 });
  ExpectServerAgrees(SERVER(tw_field_limit_v7), enumBytes);

  // A column carries no data source at 7.
  QXFieldLimitStruct column;
  Clear(&column);
  column.dataType = static_cast<QXDataType>(34);
  column.u.columnLimit = {1, 2, 9, 3};
  // Type 34 is 00000022. The three words are 1, 2 and the length 3; the data source 9 is left out,
  // so it reads back as 0.
  const Bytes columnBytes = Hex("00000022 00000001 00000002 00000003");
  ExpectBothWays(xdr_QXFieldLimitStruct_v7, &column, columnBytes,
                 [](const QXFieldLimitStruct &read) {
                   EXPECT_EQ(read.u.columnLimit.dataSource, 0u);
                   EXPECT_EQ(read.u.columnLimit.colLength, 3u);
                 });
  ExpectServerAgrees(SERVER(tw_field_limit_v7), columnBytes);

  QXFieldMappingStruct view;
  Clear(&view);
  view.fieldType = 3;
  std::strcpy(view.u.externalFieldName, "Name");
  // The type-3 external name travels in 31 bytes and a pad byte.
  const Bytes viewBytes = Hex("00000003 'Name' 00x27 00");
  ExpectBothWays(xdr_QXFieldMappingStruct_v7, &view, viewBytes);
  ExpectServerAgrees(SERVER(tw_field_mapping_v7), viewBytes);

  QXCharMenuStruct child;
  Clear(&child);
  QXCharMenuItemStruct items[2];
  Clear(&items[0]);
  Clear(&items[1]);
  std::strcpy(items[0].label, "Red");
  items[0].itemType = 1;
  items[0].u.value = S("r");
  std::strcpy(items[1].label, "More");
  items[1].itemType = 2;
  items[1].u.subMenu = &child;
  QXCharMenuStruct menu;
  Clear(&menu);
  menu.menuType = 1;
  menu.u.listMenu = {2, items};
  // List type 1 with two items. The first is 'Red' in 32 bytes, item type 1 and the counted value
  // 'r'. The second is 'More', item type 2, presence word 1 and the child, a bare zero menu type.
  const Bytes menuBytes = Hex("00000001 00000002 'Red' 00x28 00 00000001 00000001 'r' 000000 "
                              "'More' 00x27 00 00000002 00000001 00000000");
  ExpectBothWays(xdr_QXCharMenuStruct_v7, &menu, menuBytes);
  ExpectServerAgrees(SERVER(tw_menu_v7), menuBytes);

  // A query menu (also the request of expanding one): one label field.
  QXCharMenuQueryStruct query;
  Clear(&query);
  std::strcpy(query.schema, "Menu");
  std::strcpy(query.server, "@");
  query.labelField[0] = 8;
  query.valueField = 9;
  query.sortOnLabel = 1;
  const Bytes queryBytes =
      Hex("'Menu' 00x27 00 '@' 00x67 00000000 00000008 00000009 00000001");
  ExpectBothWays(xdr_QXCharMenuQueryStruct_v7, &query, queryBytes,
                 [](const QXCharMenuQueryStruct &read) {
                   EXPECT_STREQ(read.schema, "Menu");
                   EXPECT_EQ(read.labelField[0], 8u);
                   EXPECT_EQ(read.valueField, 9u);
                 });
  ExpectServerAgrees(SERVER(tw_menu_query_v7), queryBytes);

  QXCompoundSchema vendor;
  Clear(&vendor);
  vendor.schemaType = 5;
  std::strcpy(vendor.u.vendor.vendorName, "Vend");
  std::strcpy(vendor.u.vendor.tableName, "T");
  Bytes vendorBytes = Hex("00000005 'Vend' 00x27 00 00000054");
  vendorBytes.resize(vendorBytes.size() + 255 * 4, 0);
  ExpectBothWays(xdr_QXCompoundSchema_v7, &vendor, vendorBytes,
                 [](const QXCompoundSchema &read) {
                   EXPECT_STREQ(read.u.vendor.vendorName, "Vend");
                   EXPECT_STREQ(read.u.vendor.tableName, "T");
                 });
  ExpectServerAgrees(SERVER(tw_compound_v7), vendorBytes);

  // The view's trailing text travels empty and is dropped when read.
  QXCompoundSchema table;
  Clear(&table);
  table.schemaType = 3;
  std::strcpy(table.u.view.tableName, "T");
  std::strcpy(table.u.view.keyFieldName, "Key");
  Bytes tableBytes = Hex("00000003 00000054");
  tableBytes.resize(tableBytes.size() + 255 * 4, 0);
  // The key field name in 31 bytes and a pad byte, then the empty trailing text as one zero word.
  Bytes tail = Hex("'Key' 00x28 00 00000000");
  tableBytes.insert(tableBytes.end(), tail.begin(), tail.end());
  ExpectBothWays(xdr_QXCompoundSchema_v7, &table, tableBytes);
  ExpectServerAgrees(SERVER(tw_compound_v7), tableBytes);
  // Swaps that last zero word for a counted "ab" (length 2 plus two pad bytes); decoding must
  // still succeed.
  Bytes withText(tableBytes.begin(), tableBytes.end() - 4);
  Bytes text = Hex("00000002 'ab' 0000");
  withText.insert(withText.end(), text.begin(), text.end());
  Decoded<QXCompoundSchema> read(xdr_QXCompoundSchema_v7);
  EXPECT_TRUE(Decode(xdr_QXCompoundSchema_v7, withText, &read.record));

  // Version 7 has no custom-items style.
  EXPECT_FALSE(EncodesWith(xdr_QXFieldLimitStruct_v7, [](QXFieldLimitStruct &l) {
    l.dataType = static_cast<QXDataType>(6);
    l.u.enumLimit.listStyle = 2;
  }));
  // Nor does it have the date limit, type 13.
  EXPECT_FALSE(EncodesWith(xdr_QXFieldLimitStruct_v7, [](QXFieldLimitStruct &l) {
    l.dataType = static_cast<QXDataType>(13);
  }));
  // Nor mapping type 4.
  EXPECT_FALSE(EncodesWith(xdr_QXFieldMappingStruct_v7,
                           [](QXFieldMappingStruct &m) { m.fieldType = 4; }));
  // Nor menu type 6.
  EXPECT_FALSE(EncodesWith(xdr_QXCharMenuStruct_v7, [](QXCharMenuStruct &m) { m.menuType = 6; }));
}

}  // namespace
