// Forms created, read, changed, listed and deleted against the loopback
// server's definition store over TCP; each request checked as the server
// decoded it with its own codecs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "definition_session.h"
#include "qx/api/forms.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qxtest/definition_store.h"
#include "qxtest/server_records.h"
#include "tw_forms.h"

namespace {

using qxtest::DefinitionStore;

// An archive schedule the checks accept: every day at one o'clock.
constexpr QXDaySchedule kDaily{1, 1, 2, 0};

// Fixture over DefinitionSessionTest, providing control_, status_, store_, workDir_ and the
// request helpers used below.
class FormsTest : public qxtest::DefinitionSessionTest {
 protected:
  // A regular form (schemaType 1) with a permission for group 3. It stores default view "Default"
  // and owner "Owner", and help "Help" unless the caller passes another. A null help goes as the
  // empty text.
  int32_t Create(const char *name, QXArchiveInfoStruct *archive = nullptr,
                 const char *help = "Help", QXIndexList *indexes = nullptr) {
    QXCompoundSchema regular{};
    regular.schemaType = 1;
    QXPermissionStruct permission{3, 1};
    QXPermissionList permissions{1, &permission};
    return QXCreateSchema(&control_, name, &regular, nullptr, &permissions, nullptr, nullptr,
                          nullptr, indexes, archive, nullptr, "Default", help, "Owner",
                          nullptr, nullptr, &status_);
  }
  // Reads the whole file into one string, for the golden-file comparison.
  std::string ReadFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// One QXGetSchema with the outputs a mask asks for; what the call did not
// ask for stays as it was.
struct SchemaOuts {
  QXCompoundSchema schema{};
  QXSchemaInheritanceList inheritance{};
  QXPermissionList permissions{};
  QXInternalIdList subAdmins{};
  QXEntryListFieldList listFields{};
  QXSortList sort{};
  QXIndexList indexes{};
  QXArchiveInfoStruct archive{};
  QXAuditInfoStruct audit{};
  // Fixed caller-owned buffers. help and diary are allocated by the call and freed in the
  // destructor.
  char defaultVui[255] = "";
  char *help = nullptr;
  QXTimestamp time = 0;
  char owner[255] = "";
  char lastChanged[255] = "";
  char *diary = nullptr;
  QXPropList props{};
  // Frees every member whether or not the call filled it, since unfilled members stay zeroed.
  ~SchemaOuts() {
    FreeQXCompoundSchema(&schema, 0);
    FreeQXSchemaInheritanceList(&inheritance, 0);
    FreeQXPermissionList(&permissions, 0);
    FreeQXInternalIdList(&subAdmins, 0);
    FreeQXEntryListFieldList(&listFields, 0);
    FreeQXSortList(&sort, 0);
    FreeQXIndexList(&indexes, 0);
    FreeQXArchiveInfoStruct(&archive, 0);
    FreeQXAuditInfoStruct(&audit, 0);
    std::free(help);
    std::free(diary);
    FreeQXPropList(&props, 0);
  }
  // Bit i of `given` passes output i (in parameter order, 16 outputs).
  int32_t Get(QXControlStruct *control, const char *name, uint32_t given, QXStatusList *status) {
    // Same bit-to-output scheme as in the fields test, with 16 outputs. So 0xFFFF passes all of
    // them, and 1 << 7 passes only archive.
    auto at = [given](int bit, auto *out) { return (given >> bit) & 1 ? out : nullptr; };
    return QXGetSchema(control, name, at(0, &schema), at(1, &inheritance), at(2, &permissions),
                       at(3, &subAdmins), at(4, &listFields), at(5, &sort), at(6, &indexes),
                       at(7, &archive), at(8, &audit), at(9, defaultVui), at(10, &help),
                       at(11, &time), at(12, owner), at(13, lastChanged), at(14, &diary),
                       at(15, &props), status);
  }
};

// The option of call 7 holds bits only for outputs that need server work. All 16 outputs give
// 0x1FFF. Inheritance, default view and time give 0. Owner and last changed give 0x1800; archive
// and audit give 0x600.
TEST_F(FormsTest, GetSchemaAsksForTheGivenOutputsOnly) {
  ASSERT_EQ(Create("Form"), 0);
  struct Case {
    const char *what;
    uint32_t given;
    uint32_t mask;
  } cases[] = {
      {"the form kind only", 0x1, 0x1},
      {"every output", 0xFFFF, 0x1FFF},
      {"inheritance, default view and time: no bits", (1 << 1) | (1 << 9) | (1 << 11), 0},
      {"owner and last changed", (1 << 12) | (1 << 13), 0x1800},
      {"archive and audit", (1 << 7) | (1 << 8), 0x600},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SchemaOuts out;
    ASSERT_EQ(out.Get(&control_, "Form", c.given, &status_), 0);
    auto sent = Last<tw_name_option_args_v12>(7, CODEC(tw_name_option_args_v12));
    ASSERT_TRUE(sent);
    EXPECT_STREQ((*sent)->name, "Form");
    EXPECT_EQ((*sent)->option, c.mask);
  }
  SchemaOuts all;
  ASSERT_EQ(all.Get(&control_, "Form", 0xFFFF, &status_), 0);
  EXPECT_EQ(all.schema.schemaType, 1u);
  ASSERT_EQ(all.permissions.count, 1u);
  EXPECT_EQ(all.permissions.items[0].groupId, 3u);
  EXPECT_STREQ(all.defaultVui, "Default");
  EXPECT_STREQ(all.help, "Help");
  EXPECT_STREQ(all.owner, "Owner");
  EXPECT_STREQ(all.lastChanged, "Demo");
  EXPECT_NE(all.time, 0);
  // After a get, the control carries the store's cache id.
  EXPECT_EQ(control_.cacheId, store_.cacheId);
}

// Each archive type maps to a wire option and a destination type, and reading it back restores the
// original type. For example, 0x25 goes as option 1 with type 5, 0x42 as option 2 with type 2, and
// 0x1 as option 0 with type 1.
TEST_F(FormsTest, ArchiveTranslatedOnTheWayOutAndBack) {
  struct Case {
    uint32_t apiType;
    uint32_t option, wireType;
  } cases[] = {{0x25, 1, 0x5}, {0x42, 2, 0x2}, {0x62, 3, 0x2}, {0x1, 0, 0x1}};
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.apiType);
    // A distinct form per case, because a second create of the same name would be refused.
    std::string name = "Archived" + std::to_string(n++);
    QXArchiveInfoStruct archive{};
    archive.archiveType = c.apiType;
    archive.archiveTmInfo = kDaily;
    // Only odd archive types carry a destination form name. On the wire an odd destination type
    // holds that form.
    if (c.apiType & 1) std::strcpy(archive.archiveDest.formName, "Archive");
    std::strcpy(archive.archiveFrom, "Source");
    ASSERT_EQ(Create(name.c_str(), &archive), 0) << FirstNumber();
    auto sent = Last<tw_create_schema_args_v12>(9, CODEC(tw_create_schema_args_v12));
    ASSERT_TRUE(sent);
    const tw_archive &wire = (*sent)->definition.archive;
    EXPECT_EQ(wire.option, c.option);
    EXPECT_EQ(wire.destination.type, c.wireType);
    if (c.wireType & 1) {
      EXPECT_STREQ(wire.destination.tw_archive_destination_u.form, "Archive");
    }

    SchemaOuts out;
    ASSERT_EQ(out.Get(&control_, name.c_str(), 1 << 7, &status_), 0);
    EXPECT_EQ(out.archive.archiveType, c.apiType);
    EXPECT_STREQ(out.archive.archiveFrom, "Source");
    if (c.apiType & 1) {
      EXPECT_STREQ(out.archive.archiveDest.formName, "Archive");
    }
  }
}

// Members a server sends though nobody asked for them are released with
// the reply (the leak checker of the sanitizer build would report them).
TEST_F(FormsTest, UnaskedMembersOfTheReplyAreFreed) {
  // Archive type 0xA with a directory destination, created and then read with the store answering
  // the whole record.
  QXArchiveInfoStruct archive{};
  archive.archiveType = 0xA;
  archive.archiveTmInfo = kDaily;
  archive.archiveDest.dirPath = const_cast<char *>("/var/archive");
  ASSERT_EQ(Create("Full", &archive), 0);
  store_.answerEverything = true;
  SchemaOuts out;
  // Only the form kind is asked for. The archive type staying 0 and help staying null show that
  // the unasked members were released, not handed over.
  ASSERT_EQ(out.Get(&control_, "Full", 0x1, &status_), 0);
  EXPECT_EQ(out.schema.schemaType, 1u);
  EXPECT_EQ(out.archive.archiveType, 0u);
  EXPECT_EQ(out.help, nullptr);
}

// Asking for the archive hands over an allocated dirPath, which the SchemaOuts destructor frees
// through FreeQXArchiveInfoStruct.
TEST_F(FormsTest, ArchivePathReachesTheCallerAndIsTheCallersToFree) {
  QXArchiveInfoStruct archive{};
  archive.archiveType = 0xA;
  archive.archiveTmInfo = kDaily;
  archive.archiveDest.dirPath = const_cast<char *>("/var/archive");
  ASSERT_EQ(Create("Pathed", &archive), 0);
  SchemaOuts out;
  ASSERT_EQ(out.Get(&control_, "Pathed", 1 << 7, &status_), 0);
  EXPECT_EQ(out.archive.archiveType, 0xAu);
  EXPECT_STREQ(out.archive.archiveDest.dirPath, "/var/archive");
}

TEST_F(FormsTest, SetSchemaWithNothingToChangeWarnsWithoutCalling) {
  ASSERT_EQ(Create("Form"), 0);
  // A null new name, an empty one and the current name all count as no rename. With no other input
  // each one warns with 54, returns 1 and leaves exactly one status entry.
  for (const char *newName : {static_cast<const char *>(nullptr), "", "Form"}) {
    SCOPED_TRACE(newName == nullptr ? "(null)" : newName);
    EXPECT_EQ(QXSetSchema(&control_, "Form", newName, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr, &status_),
              1);
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_WARNING);
    EXPECT_EQ(FirstNumber(), 54);
  }
  // None of the three reached set-schema, call 8.
  EXPECT_EQ(CallsOf(8), 0u);
}

// A rename that changes only letter case sends mask 0x1, and the store then holds the form under
// "FORM".
TEST_F(FormsTest, SetSchemaSendsTheChangeMaskOfTheGivenInputs) {
  ASSERT_EQ(Create("Form"), 0);
  // A rename in letter case only is a rename.
  ASSERT_EQ(QXSetSchema(&control_, "Form", "FORM", nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, &status_),
            0);
  auto renamed = Last<tw_set_schema_args_v12>(8, CODEC(tw_set_schema_args_v12));
  ASSERT_TRUE(renamed);
  EXPECT_EQ((*renamed)->mask, 0x1u);
  EXPECT_STREQ((*renamed)->new_name, "FORM");
  EXPECT_EQ(store_.forms.count("FORM"), 1u);

  // Same name, an audit and a help text: no rename bit, empty new name.
  QXAuditInfoStruct audit{};
  audit.enable = 1;
  audit.auditType = 2;
  std::strcpy(audit.formName, "Audit");
  QXArchiveInfoStruct archive{};
  archive.archiveType = 0x62;
  archive.archiveTmInfo = kDaily;
  // New name equal to the current one, plus archive, audit and help, gives the three bits 0x2000,
  // 0x1000 and 0x80 and an empty new_name. Archive type 0x62 becomes option 3 with destination
  // type 2, as in the translation test.
  ASSERT_EQ(QXSetSchema(&control_, "FORM", "FORM", nullptr, nullptr, nullptr, nullptr, nullptr,
                        nullptr, nullptr, &archive, &audit, nullptr, "New help", nullptr, nullptr,
                        nullptr, nullptr, &status_),
            0);
  auto changed = Last<tw_set_schema_args_v12>(8, CODEC(tw_set_schema_args_v12));
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)->mask, 0x2000u | 0x1000u | 0x80u);
  EXPECT_STREQ((*changed)->new_name, "");
  EXPECT_EQ((*changed)->definition.archive.option, 3u);
  EXPECT_EQ((*changed)->definition.archive.destination.type, 2u);
  EXPECT_EQ((*changed)->definition.inheritance.tw_inheritance_list_len, 0u);
  EXPECT_EQ((*changed)->final_word, 0u);

  SchemaOuts out;
  // Reads back archive, audit and help (bits 7, 8, 10) to confirm that all three were stored.
  ASSERT_EQ(out.Get(&control_, "FORM", (1 << 7) | (1 << 8) | (1 << 10), &status_), 0);
  EXPECT_STREQ(out.help, "New help");
  EXPECT_EQ(out.audit.auditType, 2u);
  EXPECT_STREQ(out.audit.formName, "Audit");
  EXPECT_EQ(out.archive.archiveType, 0x62u);
}

// The two index field ids travel in order. A null help goes as "".
TEST_F(FormsTest, CreateAndDeleteSendTheirArguments) {
  QXIndexStruct index{};
  index.fieldCount = 2;
  index.fieldIds[0] = 536870913;
  index.fieldIds[1] = 536870914;
  QXIndexList indexes{1, &index};
  ASSERT_EQ(Create("Indexed", nullptr, nullptr, &indexes), 0);
  auto created = Last<tw_create_schema_args_v12>(9, CODEC(tw_create_schema_args_v12));
  ASSERT_TRUE(created);
  EXPECT_STREQ((*created)->form, "Indexed");
  EXPECT_STREQ((*created)->definition.help, "");  // a null text goes as the empty text
  ASSERT_EQ((*created)->definition.indexes.tw_index_list_len, 1u);
  EXPECT_EQ((*created)->definition.indexes.tw_index_list_val[0].field_ids[1], 536870914u);
  // A second create of the name: the server's refusal reaches the caller.
  EXPECT_EQ(Create("Indexed"), 2);
  EXPECT_EQ(FirstNumber(), DefinitionStore::kFormExists);

  // Delete option 2 travels as the option of call 10. Deleting again fails with kNoSuchForm.
  ASSERT_EQ(QXDeleteSchema(&control_, "Indexed", 2, &status_), 0);
  auto deleted = Last<tw_name_option_args_v12>(10, CODEC(tw_name_option_args_v12));
  ASSERT_TRUE(deleted);
  EXPECT_STREQ((*deleted)->name, "Indexed");
  EXPECT_EQ((*deleted)->option, 2u);
  EXPECT_EQ(QXDeleteSchema(&control_, "Indexed", 0, &status_), 2);
  EXPECT_EQ(FirstNumber(), DefinitionStore::kNoSuchForm);
}

TEST_F(FormsTest, ListedNamesBecomeANameList) {
  ASSERT_EQ(Create("Alpha"), 0);
  ASSERT_EQ(Create("Beta"), 0);
  QXNameList names{};
  QXInternalId ids[] = {8};
  QXInternalIdList fieldIds{1, ids};
  // Since 12, type 3 and the field ids go out in call 11. The null name goes as "". Names come
  // back in creation order.
  ASSERT_EQ(QXGetListSchema(&control_, 12, 3, nullptr, &fieldIds, nullptr, &names, &status_), 0);
  ASSERT_EQ(names.count, 2u);
  EXPECT_STREQ(names.items[0], "Alpha");
  EXPECT_STREQ(names.items[1], "Beta");
  FreeQXNameList(&names, 0);
  auto sent = Last<tw_list_schema_args_v12>(11, CODEC(tw_list_schema_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_EQ((*sent)->since, 12);
  EXPECT_EQ((*sent)->type, 3u);
  EXPECT_STREQ((*sent)->name, "");
  EXPECT_EQ((*sent)->field_ids.tw_ids_len, 1u);

  // A name of 255 characters from the server: the list comes back empty
  // with ERROR 103.
  store_.extraNames.push_back(std::string(255, 'x'));
  // A non-zero count before the call shows that a failed list resets it to 0.
  names.count = 7;
  // A 255-character name from the server fails the whole list with ERROR 103. One character less
  // fits, giving three names.
  EXPECT_EQ(QXGetListSchema(&control_, 0, 0, nullptr, nullptr, nullptr, &names, &status_), 2);
  EXPECT_EQ(FirstNumber(), 103);
  EXPECT_EQ(names.count, 0u);
  // 254 characters still fit.
  store_.extraNames.back().pop_back();
  ASSERT_EQ(QXGetListSchema(&control_, 0, 0, nullptr, nullptr, nullptr, &names, &status_), 0);
  ASSERT_EQ(names.count, 3u);
  EXPECT_EQ(std::strlen(names.items[2]), 254u);
  FreeQXNameList(&names, 0);
}

// The store maps "Alpha" to alias "First". The name filter and the second name travel in call 101.
TEST_F(FormsTest, ListWithAliasesHandsOverOrFreesTheAliases) {
  ASSERT_EQ(Create("Alpha"), 0);
  store_.aliases["Alpha"] = "First";
  QXNameList names{}, aliases{};
  ASSERT_EQ(QXGetListSchemaWithAlias(&control_, 0, 1, "A", nullptr, "Label", nullptr, &names,
                                     &aliases, &status_),
            0);
  ASSERT_EQ(aliases.count, 1u);
  EXPECT_STREQ(aliases.items[0], "First");
  FreeQXNameList(&names, 0);
  FreeQXNameList(&aliases, 0);
  auto sent = Last<tw_list_schema_alias_args_v12>(101, CODEC(tw_list_schema_alias_args_v12));
  ASSERT_TRUE(sent);
  EXPECT_STREQ((*sent)->name, "A");
  EXPECT_STREQ((*sent)->second_name, "Label");
  // No alias output: the names still come, the aliases are released.
  ASSERT_EQ(QXGetListSchemaWithAlias(&control_, 0, 1, nullptr, nullptr, nullptr, nullptr, &names,
                                     nullptr, &status_),
            0);
  ASSERT_EQ(names.count, 1u);
  EXPECT_STREQ(names.items[0], "Alpha");
  FreeQXNameList(&names, 0);
}

// Outputs of QXGetMultipleSchemas: exists, optionally names, schemas, permissions, archives, help
// and owners. The destructor frees each of them.
struct MultipleOuts {
  QXBooleanList exists{};
  QXNameList names{};
  QXCompoundSchemaList schemas{};
  QXArchiveInfoList archives{};
  QXTextStringList help{};
  QXAccessNameList owners{};
  QXPermissionListList permissions{};
  ~MultipleOuts() {
    FreeQXBooleanList(&exists, 0);
    FreeQXNameList(&names, 0);
    FreeQXCompoundSchemaList(&schemas, 0);
    FreeQXArchiveInfoList(&archives, 0);
    FreeQXTextStringList(&help, 0);
    FreeQXAccessNameList(&owners, 0);
    FreeQXPermissionListList(&permissions, 0);
  }
  int32_t Get(QXControlStruct *control, QXNameList *asked, bool withNames, QXStatusList *status) {
    return QXGetMultipleSchemas(control, 0, nullptr, asked, nullptr, &exists,
                                withNames ? &names : nullptr, &schemas, nullptr, &permissions,
                                nullptr, nullptr, nullptr, nullptr, &archives, nullptr, nullptr,
                                &help, nullptr, &owners, nullptr, nullptr, nullptr, status);
  }
};

// "Missing" does not exist. Every list still has two entries, and exists marks the second one 0.
TEST_F(FormsTest, GetMultipleSchemasHandsOverTranslatedLists) {
  QXArchiveInfoStruct archive{};
  archive.archiveType = 0x21;
  archive.archiveTmInfo = kDaily;
  std::strcpy(archive.archiveDest.formName, "Archive");
  ASSERT_EQ(Create("Alpha", &archive), 0);
  QXName asked[] = {"Alpha", "Missing"};
  QXNameList askedList{2, asked};
  MultipleOuts out;
  ASSERT_EQ(out.Get(&control_, &askedList, true, &status_), 0);
  auto sent = Last<tw_multiple_schemas_args_v12>(86, CODEC(tw_multiple_schemas_args_v12));
  ASSERT_TRUE(sent);
  // Seven wanted bits for the seven outputs given. No field-id filter is sent, so field_ids is
  // null.
  EXPECT_EQ((*sent)->wanted, 0x1u | 0x2u | 0x4u | 0x8u | 0x200u | 0x800u | 0x8000u);
  EXPECT_EQ((*sent)->field_ids, nullptr);
  ASSERT_EQ(out.exists.count, 2u);
  EXPECT_EQ(out.exists.items[0], 1);
  EXPECT_EQ(out.exists.items[1], 0);
  ASSERT_EQ(out.archives.count, 2u);
  // Archive type 0x21 comes back translated to its original value, with its destination form name.
  EXPECT_EQ(out.archives.items[0].archiveType, 0x21u);
  EXPECT_STREQ(out.archives.items[0].archiveDest.formName, "Archive");
  ASSERT_EQ(out.help.count, 2u);
  EXPECT_STREQ(out.help.items[0], "Help");
  ASSERT_EQ(out.owners.count, 2u);
  EXPECT_STREQ(out.owners.items[0], "Owner");
}

// The result log of QXGetMultipleSchemas: one block per item, the asked
// name or "???" when the names were not asked for.
TEST_F(FormsTest, GetMultipleSchemasResultLogMatchesTheGoldenFiles) {
  ASSERT_EQ(Create("Alpha"), 0);
  QXName asked[] = {"Alpha", "Missing"};
  QXNameList askedList{2, asked};
  // Recording is started around a single QXGetMultipleSchemas call, then stopped, and the result
  // log is compared with the golden file for that name setting.
  for (bool withNames : {true, false}) {
    SCOPED_TRACE(withNames);
    const std::string command = workDir_.path() + "/multiple.cmd";
    const std::string result = workDir_.path() + "/multiple.res";
    ASSERT_EQ(QXStartRecording(&control_, command.c_str(), result.c_str(), &status_), 0);
    MultipleOuts out;
    ASSERT_EQ(out.Get(&control_, &askedList, withNames, &status_), 0);
    ASSERT_EQ(QXStopRecording(&control_, &status_), 0);
    const std::string golden = std::string(QX_SOURCE_DIR) + "/tests/session/golden/" +
                               (withNames ? "multiple_schemas_named.res" : "multiple_schemas.res");
    EXPECT_EQ(ReadFile(result), ReadFile(golden));
    // Removed so that the next pass of the loop starts with fresh files.
    std::remove(result.c_str());
    std::remove(command.c_str());
  }
}

}  // namespace
