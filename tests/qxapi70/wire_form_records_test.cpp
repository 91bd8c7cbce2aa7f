// The form-definition records and the form procedures' records: pinned by
// hand-written bytes, read back unchanged by the test server's generated
// codecs, and refused on every discriminant they do not know.
#include "wire_fixture.h"

#include <functional>

#include "compat/name_lists.h"
#include "records/record_heap.h"
#include "rpc/wire_form_records.h"
#include "tw_forms.h"

namespace {

// Casts away const so string literals can fill the char * members of API records; in these tests
// such records are only encoded or translated, and anything decoded goes into separate records.
char *S(const char *text) { return const_cast<char *>(text); }

// Expands to two arguments: the test server's generated codec cast to xdrproc_t, and the size of
// its record. These fill the codec and size parameters of ExpectServerAgrees, or the server and
// size fields of a procedure Case.
#define SERVER(name) reinterpret_cast<xdrproc_t>(xdr_##name), sizeof(name)

// The blank protocol-12 control record (all zero but the last-chunk byte).
const std::string kBlank = "00x96 00000001 ";
// A 255-byte name "N" on the wire, padded to 256 bytes; an empty one.
std::string Name(const char *letter) { return std::string("'") + letter + "' 00x255 "; }
// An empty name is the same 256 bytes, all zero. Name("I") gives one letter and 255 zero bytes,
// which is also 256, so either one fills a fixed name slot.
const std::string kNoName = "00x256 ";

template <typename T>
void Clear(T *record) {
  // Zeroes every byte, so members a test leaves unset encode as zero words, empty fixed names and
  // null pointers, which is what the pinned byte strings assume.
  std::memset(static_cast<void *>(record), 0, sizeof *record);
}

using WireFormRecords = WireTest;

// Pins the index record both ways and checks that the server's codec reads the same layout. It
// then shows that the count word cannot exceed the fixed array.
TEST_F(WireFormRecords, IndexCarriesSixteenFieldIdsWhateverItsCount) {
  QXIndexStruct index;
  Clear(&index);
  index.fieldCount = 2;
  index.fieldIds[0] = 5;
  index.fieldIds[1] = 6;
  index.unique = 1;
  std::strcpy(index.indexName, "I");
  index.reserved = 7;
  // Count 2, ids 5 and 6, fourteen zero ids as 56 zero bytes, unique 1, the 256-byte name, then
  // reserved 7: 4 + 64 + 4 + 256 + 4 = 332 bytes.
  const Bytes bytes = Hex("00000002 00000005 00000006 00x56  00000001 " + Name("I") + "00000007");
  ExpectBothWays(xdr_QXIndexStruct, &index, bytes, [](const QXIndexStruct &back) {
    EXPECT_EQ(back.fieldCount, 2u);
    EXPECT_EQ(back.fieldIds[1], 6u);
    EXPECT_STREQ(back.indexName, "I");
  });
  ExpectServerAgrees(SERVER(tw_index), bytes);

  // A count beyond the sixteen ids fails both ways.
  index.fieldCount = 17;
  bool ok = true;
  // With count 17 the encoder must fail, because the count cannot claim more than the sixteen ids
  // the record holds.
  Encode(xdr_QXIndexStruct, &index, &ok);
  EXPECT_FALSE(ok);
  Bytes tooMany = bytes;
  // Byte 3 is the low byte of the big-endian count word, so this turns the pinned count 2 into 17
  // and leaves the rest unchanged.
  tooMany[3] = 17;
  Decoded<QXIndexStruct> back(xdr_QXIndexStruct);
  EXPECT_FALSE(Decode(xdr_QXIndexStruct, tooMany, &back.record));
}

// The compound schema is a union chosen by its first word. Types 2, 3 and 5 carry members, types
// 0, 1 and 4 carry only the type word, and type 6 is refused both ways.
TEST_F(WireFormRecords, FormKindsEveryArm) {
  QXCompoundSchema view;
  Clear(&view);
  view.schemaType = 3;
  std::strcpy(view.u.view.tableName, "T");
  std::strcpy(view.u.view.keyFieldName, "K");
  // The table name is 2048 chars of four bytes each.
  const Bytes viewBytes = Hex("00000003 00000054 00x8188 " + Name("K"));
  ExpectBothWays(xdr_QXCompoundSchema, &view, viewBytes, [](const QXCompoundSchema &back) {
    EXPECT_STREQ(back.u.view.tableName, "T");
    EXPECT_STREQ(back.u.view.keyFieldName, "K");
  });
  ExpectServerAgrees(SERVER(tw_compound), viewBytes);

  QXCompoundSchema vendor;
  Clear(&vendor);
  vendor.schemaType = 5;
  std::strcpy(vendor.u.vendor.vendorName, "V");
  std::strcpy(vendor.u.vendor.tableName, "T");
  // Type 5 puts the 256-byte vendor name before the table name, the reverse of the view arm's
  // order.
  const Bytes vendorBytes = Hex("00000005 " + Name("V") + "00000054 00x8188");
  ExpectBothWays(xdr_QXCompoundSchema, &vendor, vendorBytes);
  ExpectServerAgrees(SERVER(tw_compound), vendorBytes);

  QXCompoundSchema join;
  Clear(&join);
  join.schemaType = 2;
  std::strcpy(join.u.join.joinMemberA, "A");
  std::strcpy(join.u.join.joinMemberB, "B");
  join.u.join.option = 3;
  // Type 2: both 256-byte member names, a zero word for the member the test leaves unset, then
  // option 3.
  const Bytes joinBytes = Hex("00000002 " + Name("A") + Name("B") + "00000000 00000003");
  ExpectBothWays(xdr_QXCompoundSchema, &join, joinBytes);
  ExpectServerAgrees(SERVER(tw_compound), joinBytes);

  for (uint32_t plain : {0u, 1u, 4u}) {
    QXCompoundSchema schema;
    Clear(&schema);
    schema.schemaType = plain;
    // The type word alone, big-endian: plain 4 gives 00 00 00 04 and nothing follows it.
    const Bytes bytes = {0, 0, 0, static_cast<uint8_t>(plain)};
    ExpectBothWays(xdr_QXCompoundSchema, &schema, bytes);
    ExpectServerAgrees(SERVER(tw_compound), bytes);
  }

  QXCompoundSchema unknown;
  Clear(&unknown);
  unknown.schemaType = 6;
  bool ok = true;
  Encode(xdr_QXCompoundSchema, &unknown, &ok);
  EXPECT_FALSE(ok);
  Decoded<QXCompoundSchema> back(xdr_QXCompoundSchema);
  EXPECT_FALSE(Decode(xdr_QXCompoundSchema, Hex("00000006"), &back.record));
}

// The API archive type and what the wire carries: the option word between
// enable and the type word, the type word holding only 0x1, 0x2, 0x4, 0x8.
TEST_F(WireFormRecords, ArchiveTranslatedToTheWire) {
  // Each case pairs an API archive type with the option and type words ArchiveToWire must produce.
  // For example, 0x62 splits into option 3 and type 0x2, 0x25 into option 1 and type 0x5, 0x40
  // into option 2 and type 0, and 0x18 reaches the wire as type 0x8.
  struct Case {
    uint32_t apiType;
    const char *destination;
    std::string wire;
  } cases[] = {
      {0x25, "F", "00000001 00000001 00000005 " + Name("F")},
      {0x40, nullptr, "00000001 00000002 00000000 "},
      {0x62, nullptr, "00000001 00000003 00000002 "},
      {0x21, "F", "00000001 00000001 00000001 " + Name("F")},
      {0x04, "/a", "00000001 00000000 00000004 00000002 '/a' 0000 "},
      {0x18, "/b", "00000001 00000000 00000008 00000002 '/b' 0000 "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.apiType);
    QXArchiveInfoStruct api;
    Clear(&api);
    api.enable = 1;
    api.archiveType = c.apiType;
    // Bit 0x1 selects the fixed form name as the destination. The other types with a destination
    // use the path pointer, which the wire carries as a counted string: length 2, '/a', then two
    // pad bytes.
    if (c.destination != nullptr && (c.apiType & 1) != 0)
      std::strcpy(api.archiveDest.formName, c.destination);
    else if (c.destination != nullptr)
      api.archiveDest.dirPath = S(c.destination);
    // Every case is followed by the four time words, a zero word and the 256-byte archiveFrom
    // name.
    api.archiveTmInfo = {1, 2, 3, 4};
    std::strcpy(api.archiveFrom, "G");
    WireArchiveInfo wire;
    ArchiveToWire(&api, &wire);
    const Bytes bytes =
        Hex(c.wire + "00000001 00000002 00000003 00000004  00000000 " + Name("G"));
    bool ok = false;
    EXPECT_BYTES(bytes, Encode(xdr_WireArchiveInfo, &wire, &ok));
    EXPECT_TRUE(ok);
    ExpectServerAgrees(SERVER(tw_archive), bytes);
  }
}

// The reverse translation adds 0x20 for option 1 and 0x40 for option 2 to the wire type. Option 3
// adds both, so option 3 with type 0x1 gives 0x61, while option 4 adds nothing.
TEST_F(WireFormRecords, ArchiveTranslatedFromTheWire) {
  struct Case {
    uint32_t option, wireType, apiType;
  } cases[] = {{3, 0x1, 0x61}, {1, 0x1, 0x21}, {2, 0x2, 0x42}, {4, 0x1, 0x1}, {0, 0x0, 0x0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.option);
    // Only wire type 0x1 is followed by a destination, the 256-byte form name. The other cases use
    // types without a path bit, so nothing follows their type word.
    std::string destination = (c.wireType & 1) != 0 ? Name("F") : "";
    char head[40];
    std::snprintf(head, sizeof head, "00000001 %08x %08x ", c.option, c.wireType);
    // After the head and any destination come 16 zero bytes for the time words, a zero word and an
    // empty archiveFrom name.
    const Bytes bytes = Hex(head + destination + "00x16 00000000 " + kNoName);
    Decoded<WireArchiveInfo> wire(xdr_WireArchiveInfo);
    ASSERT_TRUE(Decode(xdr_WireArchiveInfo, bytes, &wire.record));
    QXArchiveInfoStruct api;
    ArchiveFromWire(&wire.record, &api);
    EXPECT_EQ(api.archiveType, c.apiType);
    if ((c.wireType & 1) != 0) {
      EXPECT_STREQ(api.archiveDest.formName, "F");
    }
  }
  // A path reaches the caller as the decoded text itself.
  Decoded<WireArchiveInfo> wire(xdr_WireArchiveInfo);
  ASSERT_TRUE(Decode(xdr_WireArchiveInfo,
                     Hex("00000001 00000000 00000008 00000002 '/p' 0000 00x16 00000000 " + kNoName),
                     &wire.record));
  // Taken before translation so the test can show that ArchiveFromWire hands over this same
  // pointer rather than a copy.
  char *path = wire.record.info.archiveDest.dirPath;
  QXArchiveInfoStruct api;
  ArchiveFromWire(&wire.record, &api);
  EXPECT_EQ(api.archiveDest.dirPath, path);
  EXPECT_STREQ(path, "/p");
  std::free(path);
}

// The wire type word admits only its low four bits: 0x10 in a record fails to encode, and a
// decoded type word of 0x20 is refused.
TEST_F(WireFormRecords, ArchiveTypeBitsBeyondTheWireFormFail) {
  WireArchiveInfo archive;
  Clear(&archive);
  archive.info.archiveType = 0x10;
  bool ok = true;
  Encode(xdr_WireArchiveInfo, &archive, &ok);
  EXPECT_FALSE(ok);
  Decoded<WireArchiveInfo> back(xdr_WireArchiveInfo);
  EXPECT_FALSE(Decode(xdr_WireArchiveInfo,
                      Hex("00000001 00000000 00000020 00x16 00000000 " + kNoName), &back.record));
}

// Every procedure record, filled in each member, is read back unchanged by
// the test server's codec of the same procedure.
QXPermissionStruct permissions[] = {{3, 1}, {4, 2}};
// File-scope arrays that the procedure records point into; several records share them, and they
// outlive every encode in the test below.
QXInternalId ids[] = {7, 8};
QXEntryListFieldStruct listFields[] = {{1, 20, " "}};
QXSortStruct sorts[] = {{1, 2}};
QXIndexStruct indexes[] = {{1, {1}, 1, "I", 0}};
QXName names[] = {"Alpha", "Beta"};
uint32_t types[] = {1, 2};
// One mapping whose id list points at ids, and one inheritance entry pointing at that mapping, so
// counted lists are encoded nested two levels deep.
QXDataMappingInfoStruct mappings[] = {{1, "S", "T", {2, ids}, 1, 2, 3}};
QXSchemaInheritanceStruct inherits[] = {{"Base", 1, 2, {1, mappings}}};
QXPropStruct props[1];
QXBoolean flags[] = {1, 0};

// A join-arm schema (type 2) with both member names set and every other byte zero.
QXCompoundSchema JoinOf(const char *a, const char *b) {
  QXCompoundSchema schema;
  Clear(&schema);
  schema.schemaType = 2;
  std::strcpy(schema.u.join.joinMemberA, a);
  std::strcpy(schema.u.join.joinMemberB, b);
  return schema;
}

// For each case, the kit encodes a fully filled request or reply and must decode and re-encode it
// to the same bytes. The server's codec for that procedure must then read exactly those bytes and
// write them back.
TEST_F(WireFormRecords, ProcedureRecordsAgreeWithTheServer) {
  props[0].propertyTag = 9;
  props[0].value.dataType = static_cast<QXDataType>(2);
  props[0].value.value.integerValue = 4;
  QXCompoundSchema schemas[] = {JoinOf("A", "B"), JoinOf("C", "D")};
  char help[] = "Help";

  struct Case {
    const char *what;
    std::function<Bytes()> encode;
    xdrproc_t server;
    size_t size;
  };
  // Builds one closure per case so that encoding runs inside the loop under SCOPED_TRACE. The
  // record type T comes from fill's return type, which decltype names without calling fill.
  auto encoded = [](auto codec, auto fill) {
    return [codec, fill] {
      using T = std::remove_pointer_t<decltype(fill(nullptr))>;
      T record;
      Clear(&record);
      // A control byte of 1 becomes the final word 00000001 of kBlank, the only nonzero part of a
      // blank control record.
      record.control.controlByte = 1;
      fill(&record);
      bool ok = false;
      Bytes bytes = Encode(codec, &record, &ok);
      EXPECT_TRUE(ok);
      // Decoded by the kit and encoded again: the same bytes.
      Decoded<T> back(codec);
      EXPECT_TRUE(Decode(codec, bytes, &back.record));
      EXPECT_BYTES(bytes, Encode(codec, &back.record));
      return bytes;
    };
  };
  // Shared by the set and create cases, so both requests are checked against one record with every
  // member set; changeMask 0x3FFF has fourteen bits set.
  auto definition = [&](SchemaDefinitionArgs *r) {
    if (r == nullptr) return r;
    r->form = S("F");
    r->changeMask = 0x3FFF;
    r->newName = S("G");
    r->schema = schemas[0];
    r->inheritance = {1, inherits};
    r->permissions = {2, permissions};
    r->subAdminGroups = {2, ids};
    r->listFields = {1, listFields};
    r->sortList = {1, sorts};
    r->indexes = {1, indexes};
    // Type 4 has a path bit, so the destination is the dirPath pointer rather than the fixed form
    // name.
    r->archive.info.archiveType = 4;
    r->archive.info.archiveDest.dirPath = S("/x");
    r->archive.option = 3;
    r->audit.enable = 1;
    std::strcpy(r->audit.formName, "Audit");
    r->defaultVui = S("Default");
    r->helpText = S("Help");
    r->owner = S("Owner");
    r->changeDiary = S("Diary");
    r->properties = {1, props};
    r->finalWord = 0;
    return r;
  };
  QXInternalIdList fieldIds{2, ids};
  // Length 5 covers "Help" plus its NUL, the way NameListToWireNames counts lengths. The second
  // entry is an absent text of length 0.
  QXCountedText counted[] = {{5, help}, {0, nullptr}};
  QXNameList nameList{2, names};
  QXPermissionList permissionLists[] = {{2, permissions}, {0, nullptr}};
  WireArchiveInfo archives[2];
  // Zeroes both entries. Only the first is filled, so the multiple-schemas reply also sends one
  // all-zero archive.
  Clear(&archives);
  archives[0].option = 1;
  archives[0].info.archiveType = 1;
  std::strcpy(archives[0].info.archiveDest.formName, "Archive");

  Case cases[] = {
      {"get schema reply", encoded(xdr_GetSchemaResult_v12, [&](GetSchemaResult *r) {
         if (r == nullptr) return r;
         r->schema = schemas[0];
         r->inheritance = {1, inherits};
         r->permissions = {2, permissions};
         r->subAdminGroups = {2, ids};
         r->listFields = {1, listFields};
         r->sortList = {1, sorts};
         r->indexes = {1, indexes};
         r->archive = archives[0];
         r->audit.auditType = 2;
         std::strcpy(r->defaultVui, "Default");
         r->helpText = counted[0];
         r->timestamp = 77;
         std::strcpy(r->owner, "Owner");
         std::strcpy(r->lastChanged, "Changer");
         r->changeDiary = counted[0];
         r->properties = {1, props};
         return r;
       }), SERVER(tw_get_schema_result_v12)},
      {"set schema", encoded(xdr_SetSchemaArgs_v12, definition), SERVER(tw_set_schema_args_v12)},
      {"create schema", encoded(xdr_CreateSchemaArgs_v12, definition),
       SERVER(tw_create_schema_args_v12)},
      {"list schema", encoded(xdr_GetListSchemaArgs_v12, [&](ListSchemaArgs *r) {
         if (r == nullptr) return r;
         r->changedSince = 5;
         r->name = S("N");
         r->formType = 2;
         r->fieldIds = fieldIds;
         r->properties = {1, props};
         return r;
       }), SERVER(tw_list_schema_args_v12)},
      {"list schema with alias", encoded(xdr_GetListSchemaWithAliasArgs_v12, [&](ListSchemaArgs *r) {
         if (r == nullptr) return r;
         r->name = S("N");
         r->secondName = S("Label");
         r->fieldIds = fieldIds;
         return r;
       }), SERVER(tw_list_schema_alias_args_v12)},
      {"list reply", encoded(xdr_GetListSchemaResult_v12, [&](CountedNamesResult *r) {
         if (r == nullptr) return r;
         r->names = {2, counted};
         return r;
       }), SERVER(tw_list_schema_result_v12)},
      {"list with alias reply", encoded(xdr_GetListSchemaWithAliasResult_v12, [&](CountedNamesResult *r) {
         if (r == nullptr) return r;
         r->names = {2, counted};
         r->aliases = {1, counted};
         return r;
       }), SERVER(tw_list_schema_alias_result_v12)},
      {"multiple schemas, field ids given", encoded(xdr_GetMultipleSchemasArgs_v12, [&](GetMultipleSchemasArgs *r) {
         if (r == nullptr) return r;
         r->names = nameList;
         r->wanted = 0x1FFFF;
         r->changedSince = 3;
         r->formTypes = {2, types};
         // fieldIds is a pointer. This case sets it and the next case leaves it null, so the
         // server sees both the null and the non-null form.
         r->fieldIds = &fieldIds;
         return r;
       }), SERVER(tw_multiple_schemas_args_v12)},
      {"multiple schemas, no field ids", encoded(xdr_GetMultipleSchemasArgs_v12, [&](GetMultipleSchemasArgs *r) {
         if (r == nullptr) return r;
         r->wanted = 1;
         return r;
       }), SERVER(tw_multiple_schemas_args_v12)},
      {"multiple schemas reply", encoded(xdr_GetMultipleSchemasResult_v12, [&](GetMultipleSchemasResult *r) {
         if (r == nullptr) return r;
         r->exists = {2, flags};
         r->names = nameList;
         r->schemas = {2, schemas};
         r->permissions = {2, permissionLists};
         r->archives = {2, archives};
         r->helpTexts = {2, counted};
         r->owners = nameList;
         r->lastChanged = nameList;
         // Only one diary while the other lists hold two, showing that each list carries its own
         // count.
         r->changeDiaries = {1, counted};
         return r;
       }), SERVER(tw_multiple_schemas_result_v12)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = c.encode();
    // An empty result means encoding failed, and the server would then have nothing to read back.
    ASSERT_FALSE(bytes.empty());
    ExpectServerAgrees(c.server, c.size, bytes);
  }
}

// A name-and-option request and the get reply's head, pinned: the form
// name, then the wanted mask; the reply's first members in order.
TEST_F(WireFormRecords, SetRequestPinned) {
  // A changeMask of only 0x1 still sends every member after the 100-byte blank control record.
  // Zeroed members appear as zero words, an all-zero archive and audit, and empty names.
  SchemaDefinitionArgs args;
  Clear(&args);
  args.control.controlByte = 1;
  args.form = S("F");
  args.changeMask = 0x1;
  args.newName = S("G");
  args.finalWord = 0;
  const Bytes bytes = Hex(kBlank +
                          "00000001 'F' 000000 00000001 00000001 'G' 000000 "  // form, mask, new name
                          "00000000 00000000 00000000 00000000 00000000 00000000 00000000 "
                          "00000000 00000000 00000000 00x16 00000000 " + kNoName +  // archive
                          "00000000 00000000 " + kNoName + "00000000 "               // audit
                          "00000000 00000000 00000000 00000000 00000000 "  // texts, properties
                          "00000000");                                    // final word
  ExpectBothWays(xdr_SetSchemaArgs_v12, &args, bytes);
}

}  // namespace

// ---- name and text lists between their wire form and the API records ----

namespace {

// Wire texts as a reply decodes them: owned copies.
QXCountedTextList WireTexts(std::initializer_list<std::pair<const char *, uint32_t>> items) {
  // Lengths are taken as given rather than from the text, so a test can pass length 2 for "a" or a
  // null text with length 0. Each text is a strdup copy inside a calloc array.
  QXCountedTextList list{static_cast<uint32_t>(items.size()),
                         static_cast<QXCountedText *>(std::calloc(items.size(), sizeof(QXCountedText)))};
  uint32_t i = 0;
  for (const auto &item : items) {
    list.items[i].length = item.second;
    if (item.first != nullptr) list.items[i].text = strdup(item.first);
    ++i;
  }
  return list;
}

// Conversion consumes the wire list, leaving its items null, and the caller owns the fixed-size
// names array; a null text becomes an empty name.
TEST(NameLists, WireNamesBecomeFixedNamesUpToTheLongestAllowed) {
  QXCountedTextList wire = WireTexts({{"a", 2}, {nullptr, 0}});
  QXNameList names{};
  ASSERT_EQ(WireNamesToNameList(&wire, &names), 0);
  EXPECT_EQ(wire.items, nullptr);
  ASSERT_EQ(names.count, 2u);
  EXPECT_STREQ(names.items[0], "a");
  EXPECT_STREQ(names.items[1], "");
  std::free(names.items);

  // 254 characters with length 255 is the longest name that fits; 255 characters with length 256
  // is refused with 103.
  const std::string longest(254, 'n'), tooLong(255, 'n');
  wire = WireTexts({{longest.c_str(), 255}});
  ASSERT_EQ(WireNamesToNameList(&wire, &names), 0);
  EXPECT_EQ(std::string(names.items[0]), longest);
  std::free(names.items);

  wire = WireTexts({{"a", 2}, {tooLong.c_str(), 256}});
  // Preset to a nonzero count to show that a failure clears the names list, and that the wire list
  // is still emptied.
  names = {3, nullptr};
  EXPECT_EQ(WireNamesToNameList(&wire, &names), 103);
  EXPECT_EQ(names.count, 0u);
  EXPECT_EQ(names.items, nullptr);
  EXPECT_EQ(wire.items, nullptr);
}

// The wire length counts the terminating NUL, so "abc" goes out as length 4. The names array is
// consumed, and the result is released with the wire codec's free.
TEST(NameLists, NamesTravelWithTheirNul) {
  QXNameList names{1, static_cast<QXName *>(std::calloc(1, sizeof(QXName)))};
  std::strcpy(names.items[0], "abc");
  QXCountedTextList wire{};
  ASSERT_EQ(NameListToWireNames(&names, &wire), 0);
  EXPECT_EQ(names.items, nullptr);
  ASSERT_EQ(wire.count, 1u);
  EXPECT_EQ(wire.items[0].length, 4u);
  EXPECT_STREQ(wire.items[0].text, "abc");
  Free(xdr_QXCountedTextList, &wire);
}

// Text lists take over each decoded text pointer instead of copying it, and a null text stays
// null; the test then frees each text and the array.
TEST(NameLists, TextsKeepTheirPointers) {
  QXCountedTextList wire = WireTexts({{"one", 4}, {nullptr, 0}});
  char *first = wire.items[0].text;
  QXTextStringList texts{};
  ASSERT_EQ(WireTextsToTextList(&wire, &texts), 0);
  ASSERT_EQ(texts.count, 2u);
  EXPECT_EQ(texts.items[0], first);
  EXPECT_EQ(texts.items[1], nullptr);
  std::free(texts.items[0]);
  std::free(texts.items);
}

// A rule's form list is turned over in place, in its own list header:
// counted texts from a reply become names, a request's names counted texts
// with their NUL. A failing item of a reply list is left empty and the
// items after it are still turned over, so the caller frees only names.
TEST(NameLists, WorkflowConnectionsTurnTheirFormListOverInPlace) {
  QXNameList header{};
  QXCountedTextList wire = WireTexts({{"Form", 5}, {nullptr, 0}});
  // The reply's counted-text list is copied into a name-list header, which holds the wire list
  // until the conversion rewrites that header in place.
  std::memcpy(&header, &wire, sizeof header);
  QXWorkflowConnectStruct connect{1, {&header}};
  // The connection's form-list pointer must stay the same; only what the header holds changes.
  ASSERT_EQ(ConvertWorkflowConnectReply(&connect), 0);
  EXPECT_EQ(connect.u.formList, &header);
  ASSERT_EQ(header.count, 2u);
  EXPECT_STREQ(header.items[0], "Form");
  EXPECT_STREQ(header.items[1], "");

  // Turns the same header back into a request: "Form" becomes length 5 and the empty name becomes
  // length 1, each counting its NUL.
  ASSERT_EQ(ConvertWorkflowConnectRequest(&connect), 0);
  std::memcpy(&wire, &header, sizeof wire);
  ASSERT_EQ(wire.count, 2u);
  EXPECT_EQ(wire.items[0].length, 5u);
  EXPECT_STREQ(wire.items[0].text, "Form");
  EXPECT_EQ(wire.items[1].length, 1u);
  Free(xdr_QXCountedTextList, &wire);

  QXWorkflowConnectStruct none{0, {nullptr}};
  EXPECT_EQ(ConvertWorkflowConnectReply(&none), 0);
  EXPECT_EQ(ConvertWorkflowConnectRequest(&none), 0);

  const std::string tooLong(255, 'n');
  QXNameList headers[3] = {};
  // The middle list holds a 255-character name with length 256, one past the longest name allowed.
  QXCountedTextList wires[3] = {WireTexts({{"A", 2}}), WireTexts({{tooLong.c_str(), 256}}),
                                WireTexts({{"C", 2}})};
  QXWorkflowConnectStruct items[3] = {};
  for (int i = 0; i < 3; ++i) {
    std::memcpy(&headers[i], &wires[i], sizeof headers[i]);
    items[i] = {1, {&headers[i]}};
  }
  QXWorkflowConnectList list{3, items};
  // The list conversion reports the failure but still converts the third entry. The failing
  // entry's header is left empty, so only entries 0 and 2 have arrays to free.
  EXPECT_EQ(ConvertWorkflowConnectReplyList(&list), 103);
  EXPECT_STREQ(headers[0].items[0], "A");
  EXPECT_EQ(headers[1].count, 0u);
  EXPECT_EQ(headers[1].items, nullptr);
  ASSERT_EQ(headers[2].count, 1u);
  EXPECT_STREQ(headers[2].items[0], "C");
  std::free(headers[0].items);
  std::free(headers[2].items);
}

// Without memory for the new array every conversion reports 154, leaves
// both lists empty and leaks nothing.
TEST(NameLists, NoMemoryGives154AndEmptyLists) {
  QXCountedTextList wire = WireTexts({{"a", 2}});
  QXNameList names{};
  // Makes the first record-heap allocation fail, which in each of these conversions is the new
  // array.
  qx::rec::heapFailAt(1);
  EXPECT_EQ(WireNamesToNameList(&wire, &names), 154);
  EXPECT_EQ(names.count, 0u);
  EXPECT_EQ(wire.items, nullptr);

  wire = WireTexts({{"a", 2}});
  QXTextStringList texts{};
  qx::rec::heapFailAt(1);
  EXPECT_EQ(WireTextsToTextList(&wire, &texts), 154);
  EXPECT_EQ(texts.count, 0u);
  EXPECT_EQ(wire.items, nullptr);

  // Allocation 2 is the first name's text, so failing at 3 happens after one text already exists,
  // and the wire list must still come back empty.
  for (uint64_t failing : {1u, 3u}) {  // the array, then the second name's text
    names = {2, static_cast<QXName *>(std::calloc(2, sizeof(QXName)))};
    std::strcpy(names.items[0], "a");
    std::strcpy(names.items[1], "b");
    qx::rec::heapFailAt(failing);
    EXPECT_EQ(NameListToWireNames(&names, &wire), 154);
    EXPECT_EQ(wire.count, 0u);
    EXPECT_EQ(wire.items, nullptr);
  }
  // Reset to 0 after the last case so the failure point set above does not stay in place.
  qx::rec::heapFailAt(0);
}

}  // namespace
