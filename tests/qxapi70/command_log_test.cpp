// The command log's exact text: the writers of the API calls over every
// element of the grammar, the masks of secrets, the pause and timing records
// and the flags that steer them. Each expected text is worked out by hand
// from the log format.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "qx/qxrecords.h"
#include "qx/utl/charset.h"
#include "recording/command_log.h"
#include "session/session_state.h"

namespace {

using qxapi::recording::CallArgs;

// The test's clock: readings handed out in order.
std::deque<QXTimeOfDay> gReadings;
// Hands out the queued readings front first; when none is left it records a failure and yields
// zero so the recorder carries on, and TearDown fails on any reading left over, so each test
// queues exactly as many readings as the recorder takes.
void TestClock(QXTimeOfDay *now) {
  if (gReadings.empty()) {
    *now = QXTimeOfDay{0, 0};
    ADD_FAILURE() << "clock read more often than expected";
    return;
  }
  *now = gReadings.front();
  gReadings.pop_front();
}

// Flushes and rewinds to read everything written so far, then truncates and rewinds again, so the
// next call returns only text written after this one; RunCases relies on this to compare each
// case's record alone.
std::string Drain(FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  EXPECT_EQ(ftruncate(fileno(file), 0), 0);
  std::rewind(file);
  return text;
}

// A registered session, current on the thread, recording into two
// temporary files.
class CommandLogTest : public ::testing::Test {
 protected:
  // The session must be registered and current before any Record call can find it; loggingFlags 1
  // records commands only and, as FlagsChooseFilesClockAndEmptyLines shows, never reads the clock,
  // so tests that keep it queue no readings.
  void SetUp() override {
    session_.reset(new QXSessionState());
    session_->magic = QX_SESSION_MAGIC;
    ASSERT_TRUE(qxapi::RegisterSession(session_.get()));
    qxapi::SetCurrentSession(session_.get());
    session_->commandLog = std::tmpfile();
    session_->resultLog = std::tmpfile();
    session_->recordingOn = 1;
    session_->loggingFlags = 1;
    // Every clock reading the recorder takes goes to TestClock from here until TearDown passes
    // nullptr.
    qxapi::recording::SetRecordingClock(TestClock);
    gReadings.clear();
  }
  // Undoes SetUp in reverse: the clock hook is removed and both logs are closed before the session
  // stops being current and is unregistered.
  void TearDown() override {
    EXPECT_TRUE(gReadings.empty()) << "clock readings left";
    qxapi::recording::SetRecordingClock(nullptr);
    std::fclose(session_->commandLog);
    std::fclose(session_->resultLog);
    qxapi::SetCurrentSession(nullptr);
    qxapi::UnregisterSession(session_.get());
  }
  std::string Commands() { return Drain(session_->commandLog); }
  std::string Results() { return Drain(session_->resultLog); }

  std::unique_ptr<QXSessionState> session_;
};

// The four-line head of every record: for QXGetEntry and ge it is "#", "# QXGetEntry", "#" and
// "ge", each ended by a newline; the call's arguments follow on their own lines.
std::string Head(const char *call, const char *code) {
  return std::string("#\n# ") + call + "\n#\n" + code + "\n";
}

QXValueStruct Integer(int32_t v) {
  QXValueStruct value{};
  value.dataType = QX_DATA_TYPE_INTEGER;
  value.value.integerValue = v;
  return value;
}

QXValueStruct Text(const char *t) {
  QXValueStruct value{};
  value.dataType = QX_DATA_TYPE_CHAR;
  value.value.text = const_cast<char *>(t);
  return value;
}

struct Case {
  const char *name;
  std::function<void()> write;
  std::string expected;
};

// Runs the cases in order, reading back after each write; since read drains the log, one case's
// text never spills into the next, and the caller picks which log is read and may add checks
// inside read.
void RunCases(CommandLogTest &test, std::initializer_list<Case> cases,
              const std::function<std::string()> &read) {
  for (const Case &c : cases) {
    c.write();
    EXPECT_EQ(read(), c.expected) << c.name;
  }
}

// ---- Entries and lists ------------------------------------------------------

TEST_F(CommandLogTest, EntryCallsWriteTheirHeadListsAndNumbers) {
  // A 15-digit entry id; the ge record below writes the form, the id count 1, the id, the field-id
  // count 2 and both ids, one per line, while absent lists come out as their count 0.
  QXEntryId id = "000000000000001";
  QXEntryIdList ids{1, &id};
  QXInternalId fieldIdItems[] = {1, 536870913};
  QXInternalIdList fieldIds{2, fieldIdItems};
  QXEntryIdList joinParts[2] = {{1, &id}, {0, nullptr}};
  QXEntryIdListList idLists{2, joinParts};
  QXLocStruct file{};
  file.locationType = 1;
  file.u.fileName = const_cast<char *>("/tmp/out.bin");
  // A locator of type 2 is written as the memory-buffer note and a null locator as the
  // NULL-locator note, while type 1 writes its file name.
  QXLocStruct buffer{};
  buffer.locationType = 2;
  uint32_t matches = 0;
  QXSortStruct sortItems[] = {{7, 2}};
  QXSortList sort{1, sortItems};
  QXEntryListFieldStruct columnItems[1] = {{1, 10, " "}};
  QXEntryListFieldList columns{1, columnItems};

  RunCases(*this, {
      {"ge", [&] { RecordQXGetEntry({"Form", &ids, &fieldIds}); },
       Head("QXGetEntry", "ge") + "Form\n1\n000000000000001\n2\n1\n536870913\n"},
      {"ge, absent name and lists", [&] { RecordQXGetEntry({nullptr, nullptr, nullptr}); },
       Head("QXGetEntry", "ge") + "\n0\n0\n"},
      {"gme", [&] { RecordQXGetMultipleEntries({"F", &idLists, nullptr}); },
       Head("QXGetMultipleEntries", "gme") + "F\n2\n1\n000000000000001\n0\n0\n"},
      {"geb to a file", [&] { RecordQXGetEntryBLOB({"F", &ids, 536870920u, &file}); },
       Head("QXGetEntryBLOB", "geb") + "F\n1\n000000000000001\n536870920\n/tmp/out.bin\n"},
      {"geb to a buffer", [&] { RecordQXGetEntryBLOB({"F", &ids, 9u, &buffer}); },
       Head("QXGetEntryBLOB", "geb") + "F\n1\n000000000000001\n9\n<Call was made with memory buffer>\n"},
      {"geb without locator", [&] { RecordQXGetEntryBLOB({"F", &ids, 9u, nullptr}); },
       Head("QXGetEntryBLOB", "geb") + "F\n1\n000000000000001\n9\n<Call was made with NULL locator>\n"},
      {"de", [&] { RecordQXDeleteEntry({"F", &ids, 2u}); },
       Head("QXDeleteEntry", "de") + "F\n1\n000000000000001\n2\n"},
      {"gle with the match count asked", [&] {
         // The numbers 0 and 100 are written as they are; the last two lines are T and T, for the
         // flag 1 and for the match-count pointer being present, while glewf below passes 0 and no
         // match pointer and gets F and F.
         RecordQXGetListEntry({"F", nullptr, &columns, &sort, 0u, 100u, 1u, nullptr, &matches});
       },
       Head("QXGetListEntry", "gle") + "F\n0\n1\n1\n10\n \n1\n7\n2\n0\n100\nT\nT\n"},
      {"glewf without the match count", [&] {
         RecordQXGetListEntryWithFields({"F", nullptr, nullptr, nullptr, 5u, 6u, 0u});
       },
       Head("QXGetListEntryWithFields", "glewf") + "F\n0\n0\n0\n5\n6\nF\nF\n"},
      {"gleb", [&] {
         RecordQXGetListEntryBlocks({"F", nullptr, nullptr, nullptr, 1u, 2u, 3u, 1u, nullptr, &matches, nullptr});
       },
       Head("QXGetListEntryBlocks", "gleb") + "F\n0\n0\n0\n1\n2\n3\nF\nT\nT\n"},
      {"stat without target", [&] { RecordQXGetEntryStatistics({"F", nullptr, nullptr, 1u, &fieldIds}); },
       Head("QXGetEntryStatistics", "stat") + "F\n0\n\n1\n2\n1\n536870913\n"},
      {"gmep", [&] { RecordQXGetMultipleEntryPoints({3u, nullptr, nullptr, nullptr, &matches, 4u}); },
       Head("QXGetMultipleEntryPoints", "gmep") + "3\n0\n0\n\n0\n4\n"},
      {"ebet writes its number as the third line", [&] { RecordQXEndBulkEntryTransaction({5u}); },
       Head("QXEndBulkEntryTransaction", "ebet") + "5\n"},
      {"bbet writes no third line", [&] { RecordQXBeginBulkEntryTransaction({}); },
       Head("QXBeginBulkEntryTransaction", "bbet")},
      {"gscs writes an empty third line", [&] { RecordQXGetServerCharSet({}); },
       Head("QXGetServerCharSet", "gscs") + "\n"},
      {"proc", [&] { RecordQXExecuteProcess({"ls -l", &matches}); },
       Head("QXExecuteProcess", "proc") + "ls -l\nT\n"},
  }, [&] { return Commands(); });
}

TEST_F(CommandLogTest, ValuesOfEveryDataTypeAndLongTexts) {
  unsigned char bytes[] = {0xab, 0x01};
  QXByteList byteList{7, 2, bytes};
  QXAttachStruct attach{};
  attach.name = const_cast<char *>("a.txt");
  attach.location.locationType = 1;
  attach.location.u.fileName = const_cast<char *>("/tmp/x");
  QXAttachStruct unnamed{};
  unnamed.location.locationType = 2;
  QXCurrencyStruct currency{const_cast<char *>("1.50"), "USD", 100, {0, nullptr}};
  QXCoordStruct points[] = {{-1, 2}};
  QXCoordList coords{1, points};
  // Ten properties, one per kind of value part; the cv record writes the count 10 and then each as
  // its tag, its type line and its payload, so property 1 is 1, 1, 5 and the real 1.5 is written
  // as 1.500000.
  QXPropStruct props[10]{};
  props[0].propertyTag = 1;
  props[0].value.dataType = QX_DATA_TYPE_KEYWORD;
  props[0].value.value.keyword = 5;
  props[1].propertyTag = 2;
  props[1].value.dataType = QX_DATA_TYPE_REAL;
  props[1].value.value.realValue = 1.5;
  props[2].propertyTag = 3;
  props[2].value.dataType = QX_DATA_TYPE_BYTES;
  props[2].value.value.byteList = &byteList;
  props[3].propertyTag = 4;
  props[3].value.dataType = QX_DATA_TYPE_ATTACH;
  props[3].value.value.attachment = &attach;
  props[4].propertyTag = 5;
  props[4].value.dataType = QX_DATA_TYPE_CURRENCY;
  props[4].value.value.currency = &currency;
  props[5].propertyTag = 6;
  props[5].value.dataType = QX_DATA_TYPE_COORDS;
  props[5].value.value.coordList = &coords;
  props[6].propertyTag = 7;  // null value: nothing after the type
  props[7].propertyTag = 8;
  props[7].value = Integer(-3);
  props[8].propertyTag = 9;
  props[8].value.dataType = QX_DATA_TYPE_ATTACH;
  props[8].value.value.attachment = &unnamed;
  props[9].propertyTag = 10;
  props[9].value.dataType = QX_DATA_TYPE_TABLE;  // display-only: nothing after the type
  QXPropList propList{10, props};

  RunCases(*this, {
      {"cv with a property of every kind of value part", [&] {
         uint32_t vui = 536870913;
         RecordQXCreateVUI({"F", &vui, "Default", "", 1u, &propList, nullptr, "Demo", nullptr});
       },
       Head("QXCreateVUI", "cv") + "F\n536870913\nDefault\n\n1\n10\n" +
           "1\n1\n5\n" "2\n3\n1.500000\n" "3\n9\n7\n2\nab\n1\n\n" "4\n11\na.txt\n1\n/tmp/x\n"
           "5\n12\n1.50\nUSD\n100\n" "6\n41\n1\n-1\n2\n" "7\n0\n" "8\n2\n-3\n" "9\n11\n2\n" "10\n33\n" +
           "\nDemo\n\n"},
  }, [&] { return Commands(); });

  // L: at most 1023 bytes, whole characters of the client character set,
  // line breaks as blanks.
  InitMbutilExt(CS_UTF8);
  // 2000 bytes are cut down to their first 1023.
  std::string longText(2000, 'a');
  // 1022 single-byte characters, then a two-byte one: keeping it would take 1024 bytes, so the cut
  // falls before it and also drops the trailing c, leaving 1022 bytes.
  std::string cutBeforeTwoByteCharacter = std::string(1022, 'b') + "\xc3\xa9" + "c";
  const struct {
    std::string text;
    std::string written;
  } longTexts[] = {
      {longText, std::string(1023, 'a')},
      {std::string(1023, 'a'), std::string(1023, 'a')},
      {cutBeforeTwoByteCharacter, std::string(1022, 'b')},
      {"one\ntwo\r\nthree", "one two  three"},
  };
  for (const auto &t : longTexts) {
    RecordQXCreateCharMenu({"M", 1u, nullptr, t.text.c_str(), nullptr, nullptr, nullptr});
    // The text lands after the name M, the 1 and the 0 of the absent menu, so its length limit and
    // its blanks in place of line breaks are seen on a line of their own.
    EXPECT_EQ(Commands(), Head("QXCreateCharMenu", "cc") + "M\n1\n0\n" + t.written + "\n\n\n0\n")
        << t.text.size();
  }
}

TEST_F(CommandLogTest, PasswordsAreNeverWritten) {
  // Fields 102 and 123 are masked as **** and their type line is written as 4 even when the value
  // is an integer; field 8 keeps its type 2, and field 7's newline becomes a blank.
  QXFieldValueStruct items[4]{};
  items[0].fieldId = 102;
  items[0].value = Text("secret");
  items[1].fieldId = 8;
  items[1].value = Integer(5);
  items[2].fieldId = 123;
  items[2].value = Integer(77);  // masked whatever its type
  items[3].fieldId = 7;
  items[3].value = Text("a\nb");
  QXFieldValueList values{4, items};
  QXEntryId id = "ID";
  QXEntryIdList ids{1, &id};

  // In se the int32_t -1 comes out as 4294967295, its unsigned reading; glg writes T or F for the
  // user, then the user and a password note only for a non-empty password, while glr writes the
  // note even for a null password or a null user.
  RunCases(*this, {
      {"se", [&] { RecordQXSetEntry({"F", &ids, &values, int32_t{-1}, 2u}); },
       Head("QXSetEntry", "se") + "F\n1\nID\n4\n102\n4\n****\n8\n2\n5\n123\n4\n****\n7\n4\na b\n" +
           "4294967295\n2\n"},
      {"ce", [&] { RecordQXCreateEntry({"F", &values}); },
       Head("QXCreateEntry", "ce") + "F\n4\n102\n4\n****\n8\n2\n5\n123\n4\n****\n7\n4\na b\n"},
      {"glg with a password", [&] { RecordQXGetListGroup({"Demo", "secret"}); },
       Head("QXGetListGroup", "glg") + "T\nDemo\n<password here>\n"},
      {"glg with an empty password", [&] { RecordQXGetListGroup({"Demo", ""}); },
       Head("QXGetListGroup", "glg") + "T\nDemo\n\n"},
      {"glg without user", [&] { RecordQXGetListGroup({nullptr, "secret"}); },
       Head("QXGetListGroup", "glg") + "F\n"},
      {"glr without password", [&] { RecordQXGetListRole({"App", "Demo", nullptr}); },
       Head("QXGetListRole", "glr") + "App\nT\nDemo\n<password here>\n"},
      {"glr without user", [&] { RecordQXGetListRole({"App", nullptr, "secret"}); },
       Head("QXGetListRole", "glr") + "App\nF\n<password here>\n"},
      {"imp never writes the definition", [&] { RecordQXImport({nullptr, "<definitions/>", 4u}); },
       Head("QXImport", "imp") + "0\n****** FILE NAME ******\n4\n"},
  }, [&] {
    // Besides the exact text, each case's log must not hold the word secret anywhere, which also
    // covers the import definition and the role password.
    std::string text = Commands();
    EXPECT_EQ(text.find("secret"), std::string::npos);
    return text;
  });
}

// ---- Forms, fields and menus ------------------------------------------------

TEST_F(CommandLogTest, FormAndFieldCallsWriteTypesOptionsAndParts) {
  // 1026 is 1024 plus 2 and is written as type 2 followed by T, and 1 as type 1 followed by F; gls
  // likewise splits 1025 into 1 and T and 1028 into 4 and T, with no count line before the types.
  uint32_t types[] = {1, 1026};
  QXUnsignedIntList formTypes{2, types};
  QXName names[1] = {"a"};
  QXNameList nameList{1, names};
  QXFieldLimitStruct charLimits{};
  charLimits.dataType = QX_DATA_TYPE_CHAR;
  charLimits.u.charLimit = {255, 1, 2, "Menu", const_cast<char *>("%"), 0};
  QXFieldLimitStruct noLimits{};
  QXValueStruct defaultValue = Text("x");
  QXValueStruct nullValue{};
  QXFieldMappingStruct joinMapping{};
  joinMapping.fieldType = 2;
  joinMapping.u.join.formIndex = 1;
  joinMapping.u.join.memberFieldId = 8;
  QXPermissionStruct permissionItems[] = {{3, 2}};
  QXPermissionList permissions{1, permissionItems};
  uint32_t fieldId = 536870999;
  QXCompoundSchema view{};
  view.schemaType = 3;
  std::strcpy(view.u.view.tableName, "T1");
  std::strcpy(view.u.view.keyFieldName, "ID");
  QXArchiveInfoStruct archive{};
  archive.archiveType = 1;
  archive.enable = 1;
  std::strcpy(archive.archiveDest.formName, "Arch");
  // Each of the three masks is written as its count of set bits and then the bit numbers:
  // 0x40000001 as 2, 0, 30; 0x41 as 2, 0, 6; 0x800001 as 2, 0, 23; 15 follows as it is.
  archive.archiveTmInfo = {0x40000001, 0x41, 0x800001, 15};
  QXAuditInfoStruct audit{1, 2, "Aud", {}};

  RunCases(*this, {
      {"gls with hidden forms", [&] { RecordQXGetListSchema({0, 1025u, nullptr, nullptr, nullptr}); },
       Head("QXGetListSchema", "gls") + "0\n1\nT\n0\n0\n"},
      {"gls of a reduced type 4 names its form", [&] { RecordQXGetListSchema({7, 1028u, "Join", nullptr, nullptr}); },
       Head("QXGetListSchema", "gls") + "7\n4\nT\nJoin\n0\n0\n"},
      {"glsa", [&] { RecordQXGetListSchemaWithAlias({0, 5u, "V", nullptr, "alias"}); },
       Head("QXGetListSchemaWithAlias", "glsa") + "0\n5\nF\nV\nalias\n0\n"},
      {"gms writes no count line", [&] { RecordQXGetMultipleSchemas({9, &formTypes, &nameList, nullptr}); },
       Head("QXGetMultipleSchemas", "gms") + "9\nT\n1\nF\n2\nT\nF\nT\n1\na\n"},
      {"gms without lists", [&] { RecordQXGetMultipleSchemas({9, nullptr, nullptr, nullptr}); },
       Head("QXGetMultipleSchemas", "gms") + "9\nF\nF\nF\n"},
      {"gmxfc of an absent compound schema", [&] { RecordQXGetMultipleExtFieldCandidates({nullptr}); },
       Head("QXGetMultipleExtFieldCandidates", "gmxfc") + "1\n"},
      {"ss writes F for every absent option", [&] {
         // Every absent option comes out as a single F line; the next case shows a present option
         // as T followed by its parts.
         RecordQXSetSchema({"F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
       },
       Head("QXSetSchema", "ss") + "F\nF\nF\nF\nF\nF\nF\nF\nF\nF\nF\nF\nF\nF\nF\n"},
      {"ss with archive and audit", [&] {
         RecordQXSetSchema({"F", "G", &view, nullptr, &permissions, nullptr, nullptr, nullptr, nullptr,
                            &archive, &audit, nullptr, nullptr, nullptr, nullptr, nullptr});
       },
       Head("QXSetSchema", "ss") + "F\nT\nG\nT\n3\nT1\nID\nT\n1\n3\n2\nF\nF\nF\nF\n" +
           "T\n1\nArch\n1\n0\nF\n2\n0\n30\n2\n0\n6\n2\n0\n23\n15\n" + "T\n1\n2\nAud\n0\n" +
           "F\nF\nF\nF\nF\n"},
      {"cs writes nothing for absent archive and audit", [&] {
         // Unlike ss, cs writes an absent list as its count 0 rather than as F.
         RecordQXCreateSchema({"F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, "VUI", "help", "Demo", nullptr, nullptr});
       },
       Head("QXCreateSchema", "cs") + "F\n1\n0\n0\n0\n0\n0\nVUI\nhelp\nDemo\n\n0\n"},
      {"ssf", [&] {
         RecordQXSetField({"F", 8u, nullptr, &joinMapping, nullptr, nullptr, nullptr, &defaultValue,
                           nullptr, &charLimits, nullptr, nullptr, nullptr, nullptr});
       },
       Head("QXSetField", "ssf") + "F\n8\n4\nF\nT\n2\n1\n8\nF\nF\nF\nT\nx\nF\nT\nF\n255\n1\n2\nMenu\n%\n0\n" +
           "F\nF\nF\nF\n"},
      {"csf without default value and limits", [&] {
         RecordQXCreateField({"F", &fieldId, 1u, "Name", nullptr, 4u, 1u, 2u, 3u, &nullValue, &permissions,
                              &noLimits, nullptr, nullptr, "Demo", nullptr});
       },
       Head("QXCreateField", "csf") + "F\n536870999\nT\nName\n4\n1\n2\n3\nF\n1\n3\n2\nF\n0\n0\n\nDemo\n\n\n"},
      {"csf with default value and limits", [&] {
         RecordQXCreateField({"F", &fieldId, 0u, "Name", &joinMapping, 4u, 1u, 2u, 3u, &defaultValue,
                              nullptr, &charLimits, nullptr, nullptr, nullptr, nullptr});
       },
       Head("QXCreateField", "csf") + "F\n536870999\nF\nName\n4\n1\n2\n3\nT\nx\n0\nT\nF\n255\n1\n2\nMenu\n%\n0\n" +
           "0\n0\n\n\n\n2\n1\n8\n"},
  }, [&] { return Commands(); });
}

TEST_F(CommandLogTest, CharacterMenusWalkTheirItemsAndParts) {
  QXCharMenuStruct file{};
  file.menuType = 3;
  file.u.fileMenu = {1, const_cast<char *>("f.txt")};
  QXCharMenuItemStruct items[2]{};
  std::strcpy(items[0].label, "A");
  items[0].itemType = 1;
  items[0].u.value = const_cast<char *>("a");
  std::strcpy(items[1].label, "Sub");
  items[1].itemType = 2;
  items[1].u.subMenu = &file;
  QXCharMenuStruct list{};
  list.menuType = 1;
  // The list's second item holds the file menu, which is written inline in the item's place as its
  // type 3, then 1 and the file name, before the list goes on.
  list.u.listMenu = {2, items};
  QXCharMenuStruct query{};
  query.menuType = 2;
  std::strcpy(query.u.queryMenu.schema, "S");
  std::strcpy(query.u.queryMenu.server, "srv");
  // The two label fields share one line, written as 3 4.
  query.u.queryMenu.labelField[0] = 3;
  query.u.queryMenu.labelField[1] = 4;
  query.u.queryMenu.valueField = 5;
  query.u.queryMenu.sortOnLabel = 1;
  QXCharMenuStruct sql{};
  sql.menuType = 4;
  std::strcpy(sql.u.sqlMenu.server, "srv");
  sql.u.sqlMenu.sqlCommand = const_cast<char *>("select 1");
  // Label indexes 1 to 5 share one line, and the value index -1 is written signed on the next.
  for (int i = 0; i < 5; ++i) sql.u.sqlMenu.labelIndex[i] = i + 1;
  sql.u.sqlMenu.valueIndex = -1;
  QXCharMenuStruct dd{};
  dd.menuType = 6;
  dd.u.dataDictionaryMenu.nameType = 1;
  dd.u.dataDictionaryMenu.valueFormat = 2;
  dd.u.dataDictionaryMenu.structType = 2;
  dd.u.dataDictionaryMenu.u.fieldMenu.fieldType = 4;
  std::strcpy(dd.u.dataDictionaryMenu.u.fieldMenu.schema, "S");
  QXFieldValueStruct keyword{};
  keyword.fieldId = 123;
  // Field 123 is masked in a server-side menu's keyword list just as in entries, and the record
  // for this menu carries no type line of its own.
  keyword.value = Text("stored secret");
  QXCharMenuSSStruct serverSide{};
  std::strcpy(serverSide.menuName, "SS");
  serverSide.keywordList = {1, &keyword};
  serverSide.serverName = const_cast<char *>("srv");

  RunCases(*this, {
      {"list menu with a sub-menu", [&] { RecordQXExpandCharMenu({&list}); },
       Head("QXExpandCharMenu", "ec") + "1\n2\nA\n1\na\nSub\n2\n3\n1\nf.txt\n"},
      {"query menu", [&] { RecordQXExpandCharMenu({&query}); },
       Head("QXExpandCharMenu", "ec") + "2\nS\nsrv\n0\n3 4\n5\nT\n\n\n"},
      {"SQL menu stops after the fifth index", [&] { RecordQXExpandCharMenu({&sql}); },
       Head("QXExpandCharMenu", "ec") + "4\nsrv\nselect 1\n1 2 3 4 5\n-1\n"},
      {"data-dictionary menu", [&] { RecordQXExpandCharMenu({&dd}); },
       Head("QXExpandCharMenu", "ec") + "6\n\n1\n2\n2\n4\nS\n"},
      {"absent menu", [&] { RecordQXExpandCharMenu({static_cast<QXCharMenuStruct *>(nullptr)}); },
       Head("QXExpandCharMenu", "ec") + "0\n"},
      {"server-side menu, without its type line", [&] { RecordQXExpandSSMenu({&serverSide}); },
       Head("QXExpandSSMenu", "essm") + "SS\n1\n123\n4\n****\n0\n0\nsrv\n\n"},
  }, [&] { return Commands(); });
}

// ---- Qualifiers, assignments and workflow ----------------------------------

TEST_F(CommandLogTest, QualifiersOperandsAndAssignmentsInPrefixOrder) {
  // (field 7 = 3) AND NOT <absent>
  QXRelOpStruct relation{};
  // Written in prefix order: AND as 1, the relational qualifier 4 with operation 1, the field
  // operand as tag 1 and id 7, the value operand as tag 2, type 2 and 3, then NOT as 3 and its
  // absent operand as 0.
  relation.operation = 1;
  relation.operandLeft.tag = 1;
  relation.operandLeft.u.fieldId = 7;
  relation.operandRight.tag = 2;
  relation.operandRight.u.value = Integer(3);
  QXQualifierStruct compare{};
  compare.operation = 4;
  compare.u.relationalOperation = &relation;
  QXQualifierStruct negation{};
  negation.operation = 3;
  QXQualifierStruct both{};
  both.operation = 1;
  both.u.andor.left = &compare;
  both.u.andor.right = &negation;

  // -($field 8$) as an operand, a currency part and a status-history value.
  QXArithOpStruct negate{};
  // Operation 6 uses only the right operand: stat writes the tag 3, the operation 6, the field tag
  // 1 and the id 8, with no left operand.
  negate.operation = 6;
  negate.operandRight.tag = 1;
  negate.operandRight.u.fieldId = 8;
  QXFieldValueOrArithStruct arith{};
  arith.tag = 3;
  arith.u.arithOp = &negate;
  // A currency part writes its field 9, the 4 and the code EUR after the tag 6.
  QXCurrencyPart part{9, 4, "EUR"};
  QXFieldValueOrArithStruct currency{};
  currency.tag = 6;
  currency.u.currencyField = &part;
  QXFieldValueOrArithStruct history{};
  history.tag = 4;
  history.u.statusHistory = {2, 1};

  // A left-deep chain of ORs deeper than the walk's stack.
  const int chain = 200;
  std::vector<QXQualifierStruct> ors(chain);
  // The leaf has operation 0 and writes only 0; the walk writes each OR's 2 on the way down and
  // then the 201 leaf zeros, one for the deepest left and one for each right.
  QXQualifierStruct leaf{};
  for (int i = 0; i < chain; ++i) {
    ors[i].operation = 2;
    // Each OR's left points at the next one, the last at the leaf, and every right at the shared
    // leaf, so the tree is 200 levels deep on its left side.
    ors[i].u.andor.left = i + 1 < chain ? &ors[i + 1] : &leaf;
    ors[i].u.andor.right = &leaf;
  }
  std::string chainText;
  for (int i = 0; i < chain; ++i) chainText += "2\n";
  // 200 lines of 2 followed by 201 lines of 0, the text the deep chain must produce.
  for (int i = 0; i <= chain; ++i) chainText += "0\n";

  // Assignments: -(2), a field from another form, a function of a process.
  QXAssignStruct two{};
  two.assignType = 1;
  two.u.value = Integer(2);
  QXArithOpAssignStruct negateTwo{};
  negateTwo.operation = 6;
  negateTwo.operandRight = two;
  QXAssignStruct negated{};
  negated.assignType = 4;
  negated.u.arithOp = &negateTwo;
  QXAssignFieldStruct other{};
  std::strcpy(other.server, "srv");
  std::strcpy(other.schema, "Other");
  other.tag = 1;
  other.u.fieldId = 536870913;
  other.noMatchOption = 1;
  other.multiMatchOption = 2;
  QXAssignStruct fromField{};
  fromField.assignType = 2;
  fromField.u.field = &other;
  QXAssignStruct process{};
  process.assignType = 3;
  process.u.process = const_cast<char *>("echo");
  QXFunctionAssignStruct function{};
  function.functionCode = 12;
  function.parameterList = {1, &process};
  QXAssignStruct call{};
  call.assignType = 5;
  call.u.function = &function;
  // With DDE action 3 the command is left out, so the record goes from the path straight to F for
  // the null item; action 1 in ActionsOfEveryKind writes its command, then T and the item.
  QXDDEStruct dde{const_cast<char *>("svc"), const_cast<char *>("topic"), nullptr, 3,
                  const_cast<char *>("/bin/x"), const_cast<char *>("never")};
  QXAssignStruct ddeAssign{};
  ddeAssign.assignType = 6;
  ddeAssign.u.dde = &dde;

  // dcasn of an empty text and lqs of blanks and tabs write not even a head, and lqs drops leading
  // blanks and tabs from the text it records.
  RunCases(*this, {
      {"gac", [&] { RecordQXGetAlertCount({&both}); },
       Head("QXGetAlertCount", "gac") + "1\n4\n1\n1\n7\n2\n2\n3\n3\n0\n"},
      {"absent qualifier", [&] { RecordQXEncodeQXQualifierStruct({static_cast<QXQualifierStruct *>(nullptr)}); },
       Head("QXEncodeQXQualifierStruct", "ecqal") + "0\n"},
      {"deep chain", [&] { RecordQXGetAlertCount({&ors[0]}); }, Head("QXGetAlertCount", "gac") + chainText},
      {"stat with arithmetic target", [&] { RecordQXGetEntryStatistics({"F", nullptr, &arith, 2u, nullptr}); },
       Head("QXGetEntryStatistics", "stat") + "F\n0\n3\n6\n1\n8\n2\n0\n"},
      {"stat with currency target", [&] { RecordQXGetEntryStatistics({"F", nullptr, &currency, 2u, nullptr}); },
       Head("QXGetEntryStatistics", "stat") + "F\n0\n6\n9\n4\nEUR\n2\n0\n"},
      {"stat with status-history target", [&] { RecordQXGetEntryStatistics({"F", nullptr, &history, 2u, nullptr}); },
       Head("QXGetEntryStatistics", "stat") + "F\n0\n4\n1\n2\n2\n0\n"},
      {"negated value", [&] { RecordQXEncodeQXAssignStruct({&negated}); },
       Head("QXEncodeQXAssignStruct", "ecasn") + "4\n6\n1\n2\n2\n"},
      {"field of another form", [&] { RecordQXEncodeQXAssignStruct({&fromField}); },
       Head("QXEncodeQXAssignStruct", "ecasn") + "2\nsrv\nOther\n1\n536870913\n0\n1\n2\n"},
      {"function of a process", [&] { RecordQXEncodeQXAssignStruct({&call}); },
       Head("QXEncodeQXAssignStruct", "ecasn") + "5\n12\n1\n3\necho\n"},
      {"DDE action 3 writes no command", [&] { RecordQXEncodeQXAssignStruct({&ddeAssign}); },
       Head("QXEncodeQXAssignStruct", "ecasn") + "6\nsvc\ntopic\n3\n/bin/x\nF\n"},
      {"dcqal names its text", [&] { RecordQXDecodeQXQualifierStruct({"1\\4\\"}); },
       Head("QXDecodeQXQualifierStruct", "dcqal") + "1\\4\\\n"},
      {"dcasn of an empty text records nothing", [&] { RecordQXDecodeQXAssignStruct({""}); }, ""},
      {"lqs without leading blanks", [&] { RecordQXLoadQXQualifierStruct({"F", "VUI", " \t'1' = 2"}); },
       Head("QXLoadQXQualifierStruct", "lqs") + "F\nVUI\n'1' = 2\n"},
      {"lqs of blanks records nothing", [&] { RecordQXLoadQXQualifierStruct({"F", "VUI", " \t "}); }, ""},
  }, [&] { return Commands(); });
}

TEST_F(CommandLogTest, WorkflowObjectsWriteActionsConnectionsAndTimes) {
  QXFilterActionStruct filterActions[3]{};
  filterActions[0].action = 2;
  filterActions[0].u.message = {1, 4000, const_cast<char *>("careful")};
  filterActions[1].action = 8;
  filterActions[1].u.gotoAction = {1, 536870913};
  filterActions[2].action = 1;
  QXNotifyAction &notify = filterActions[2].u.notify;
  notify.user = const_cast<char *>("Demo");
  notify.notifyText = const_cast<char *>("hi");
  notify.notifyPriority = 1;
  // The mechanism 99 and its cross-reference 77 are written as numbers near the end of the notify
  // part, followed by the field-list type 2, the count 1 and the id 1.
  notify.notifyMechanism = 99;
  notify.notifyMechanismXRef = 77;
  notify.fieldIdListType = 2;
  QXInternalId notifyFields[] = {1};
  notify.fieldIdList = {1, notifyFields};
  QXFilterActionList filters{3, filterActions};

  QXActiveLinkActionStruct linkActions[3]{};
  linkActions[0].action = 4;
  // The last member, 1, comes out as T after the text ask.
  linkActions[0].u.message = {5, 10, const_cast<char *>("ask"), 1};
  linkActions[1].action = 11;
  std::strcpy(linkActions[1].u.commitChanges.schemaName, "F");
  linkActions[2].action = 17;  // goto: nothing more
  QXActiveLinkActionList links{3, linkActions};

  QXName formNames[1] = {"F"};
  QXNameList forms{1, formNames};
  QXWorkflowConnectStruct connect{};
  connect.type = 1;
  connect.u.formList = &forms;
  QXEscalationTmStruct interval{};
  interval.escalationTmType = 1;
  interval.u.interval = 300;
  QXEscalationTmStruct days{};
  days.escalationTmType = 2;
  // The same three masks as the archive time in the form test, written the same way after the time
  // type 2.
  days.u.date = {0x40000001, 0x41, 0x800001, 15};

  uint32_t order = 5;
  RunCases(*this, {
      {"cf", [&] {
         RecordQXCreateFilter({"Flt", 500u, &connect, 1u, 1u, nullptr, &filters, nullptr, nullptr, "Demo",
                               nullptr, nullptr});
       },
       Head("QXCreateFilter", "cf") + "Flt\n500\n1\n1\nF\n1\n1\n0\n" + "3\n2\n1\n4000\ncareful\n8\n1\n536870913\n" +
           "1\nDemo\nhi\n1\n\n0\n0\n99\n77\n2\n1\n1\n" + "0\n\nDemo\n\n0\n"},
      {"sal with absent connection", [&] {
         RecordQXSetActiveLink({"AL", nullptr, &order, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, &links, nullptr, nullptr, nullptr, nullptr, nullptr});
       },
       Head("QXSetActiveLink", "sal") + "AL\nF\nT\n5\n0\nF\nF\nF\nF\nF\nF\nF\n" +
           "T\n3\n4\n5\n10\nask\nT\n11\nT\n17\n" + "F\nF\nF\nF\nF\n"},
      {"ces with an interval", [&] {
         RecordQXCreateEscalation({"Esc", &interval, nullptr, 1u, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr});
       },
       Head("QXCreateEscalation", "ces") + "Esc\n1\n300\n0\nF\n1\n0\n0\n0\n\n\n\n0\n"},
      {"ses with a day schedule", [&] {
         RecordQXSetEscalation({"Esc", nullptr, &days, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr});
       },
       Head("QXSetEscalation", "ses") + "Esc\nF\nT\n2\n2\n0\n30\n2\n0\n6\n2\n0\n23\n15\n0\nF\nF\nF\nF\nF\nF\nF\nF\nF\n"},
      {"ses without time", [&] {
         // The null time comes out as F, and the connection as its type 1, the count 1 and the
         // form name F, followed by F lines.
         RecordQXSetEscalation({"Esc", nullptr, static_cast<QXEscalationTmStruct *>(nullptr), &connect});
       },
       Head("QXSetEscalation", "ses") + "Esc\nF\nF\n1\n1\nF\nF\nF\nF\nF\nF\nF\nF\nF\n"},
  }, [&] { return Commands(); });
}

TEST_F(CommandLogTest, ContainersServerSettingsSignalsAndTransfers) {
  // Only the owner of type 2 has its name written; the name of the type-1 owner never reaches the
  // log.
  QXContainerOwnerObject owners[2] = {{1, "ignored"}, {2, "App"}};
  QXContainerOwnerObjList ownerList{2, owners};
  QXReferenceStruct references[2]{};
  references[0].label = const_cast<char *>("L");
  references[0].type = 2;
  references[0].reference.dataType = 0;
  std::strcpy(references[0].reference.u.name, "Guide");
  references[1].type = 32768;
  references[1].reference.dataType = 1;
  references[1].reference.u.externalReference.value = Text("http://x");
  QXReferenceList referenceList{2, references};
  QXServerInfoStruct info[2]{};
  info[0].operation = 6;
  info[0].value = Text("pw");  // a plain option is written as given
  info[1].operation = 10;      // the database password is not
  info[1].value = Text("secret");
  QXServerInfoList infoList{2, info};
  // The second signal's number and text are not written; it comes out only as two empty lines
  // after the first signal's 1 and arg.
  QXSignalStruct signals[2] = {{1, const_cast<char *>("arg")}, {2147483600u, const_cast<char *>("x")}};
  QXSignalList signalList{2, signals};
  QXStructItemStruct structItems[2]{};
  structItems[0].itemType = 3;
  std::strcpy(structItems[0].itemName, "View");
  structItems[1].itemType = 1;
  std::strcpy(structItems[1].itemName, "Form");
  QXName selected[1] = {"Default"};
  structItems[1].selectedElements = {1, selected};
  QXStructItemList structList{2, structItems};
  // The type 0x40000001 is written in decimal as 1073741825.
  QXStructItemStruct plainItem{0x40000001, "Form", {0, nullptr}};
  QXStructItemList plainList{1, &plainItem};
  // The lock key is written as **** and the file name as a placeholder line.
  QXWorkflowLockStruct lock{1, "key"};
  QXLocalizedRequestStruct requests[2] = {{"Msg", 1, 7, 0}, {"Plain", 0, 7, 0}};
  QXLocalizedRequestList requestList{2, requests};
  QXValueStruct three = Integer(3);
  char out[64];

  RunCases(*this, {
      {"glco", [&] { RecordQXGetListContainer({0, nullptr, 1u, &ownerList}); },
       Head("QXGetListContainer", "glco") + "0\n0\n1\n2\n1\n2\nApp\n"},
      {"sco with references", [&] {
         RecordQXSetContainer({"C", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &referenceList,
                               1u, nullptr, nullptr, nullptr, nullptr});
       },
       Head("QXSetContainer", "sco") + "C\nF\nF\nF\nF\nF\nF\nF\nT\n2\nL\n\n2\n0\nGuide\n\n\n32768\n1\n0\nhttp://x\nT\n" +
           "F\nF\nF\nF\n"},
      {"ssi", [&] { RecordQXSetServerInfo({&infoList}); }, Head("QXSetServerInfo", "ssi") + "2\n6\n4\npw\n10\n4\n****\n"},
      {"ssc with a value", [&] { RecordQXSetSessionConfiguration({3u, &three}); },
       Head("QXSetSessionConfiguration", "ssc") + "3\n2\n3\n"},
      {"ssc without value", [&] { RecordQXSetSessionConfiguration({3u, nullptr}); },
       Head("QXSetSessionConfiguration", "ssc") + "3\n"},
      {"sig", [&] { RecordQXSignal({&signalList}); }, Head("QXSignal", "sig") + "2\n1\narg\n\n\n"},
      {"exp of a view", [&] { RecordQXExport({&structList, "Tag", 2u, &lock, "file.def"}); },
       Head("QXExport", "exp") + "1\n2\n3\nView\n1\nForm\n1\nDefault\nTag\n2\n1\n****\n****** FILE NAME ******\n"},
      {"exp without view", [&] {
         RecordQXExportToFile({&plainList, "Tag", 2u, static_cast<QXWorkflowLockStruct *>(nullptr), "f"});
       },
       Head("QXExportToFile", "exp") + "2\n1\n1073741825\nForm\n0\n****** FILE NAME ******\n"},
      {"glv", [&] { RecordQXGetLocalizedValue({&requests[0], out, nullptr}); },
       Head("QXGetLocalizedValue", "glv") + "1\nMsg\n7\nT\nF\n"},
      {"gmlv", [&] { RecordQXGetMultipleLocalizedValues({&requestList, nullptr, out}); },
       Head("QXGetMultipleLocalizedValues", "gmlv") + "2\n1\nMsg\n7\n0\nPlain\nF\nT\n"},
      {"glv of an absent request", [&] {
         RecordQXGetLocalizedValue({static_cast<QXLocalizedRequestStruct *>(nullptr), nullptr, nullptr});
       },
       Head("QXGetLocalizedValue", "glv") + "0\n\nF\nF\n"},
  }, [&] { return Commands(); });
}

TEST_F(CommandLogTest, ActionsOfEveryKindAndTheRemainingRecordForms) {
  // Active-link actions.
  QXActiveLinkActionStruct links[9]{};
  QXMacroParmStruct parm{"p", const_cast<char *>("v")};
  links[0].action = 1;
  std::strcpy(links[0].u.macro.macroName, "M");
  links[0].u.macro.macroText = const_cast<char *>("T");
  links[0].u.macro.macroParms = {1, &parm};
  QXPropStruct label{};
  label.propertyTag = 20;
  label.value = Text("lbl");
  links[1].action = 5;
  links[1].u.characteristics = {1, 8, const_cast<char *>("Menu"), {1, &label}, 1, 2};
  QXPushFieldsStruct push{};
  std::strcpy(push.target.server, "s");
  std::strcpy(push.target.schema, "F2");
  push.target.tag = 1;
  push.target.u.fieldId = 9;
  push.target.noMatchOption = 1;
  push.target.multiMatchOption = 2;
  push.source.assignType = 1;
  push.source.u.value = Integer(4);
  links[2].action = 7;
  links[2].u.pushFields.pushFieldsList = {1, &push};
  links[3].action = 7;  // an empty push list writes nothing for the list
  QXFieldAssignStruct input{};
  input.fieldId = 3;
  input.assignment.assignType = 3;
  input.assignment.u.process = const_cast<char *>("p");
  links[4].action = 10;
  QXOpenDialogStruct &dialog = links[4].u.openDlg;
  std::strcpy(dialog.serverName, "s");
  std::strcpy(dialog.schemaName, "D");
  dialog.closeBox = 1;
  dialog.inputValueFieldPairs = {1, &input};
  dialog.windowMode = 2;
  dialog.suppressEmptyLst = 1;
  dialog.msg = {2, 55, const_cast<char *>("m"), 0};
  dialog.pollingInterval = 5;
  links[5].action = 6;
  links[5].u.dde = {const_cast<char *>("svc"), const_cast<char *>("t"), const_cast<char *>("i"), 1,
                    const_cast<char *>("/p"), const_cast<char *>("c")};
  links[6].action = 16;
  links[6].u.waitAction.continueButtonTitle = const_cast<char *>("Continue");
  links[7].action = 13;
  std::strcpy(links[7].u.callGuide.serverName, "s");
  std::strcpy(links[7].u.callGuide.guideName, "G");
  links[7].u.callGuide.guideMode = 1;
  links[8].action = 8;
  QXActiveLinkActionList linkList{9, links};

  // Filter actions.
  QXFilterActionStruct filters[7]{};
  QXNotifyAdvancedStruct advanced{};
  char texts[9][2] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
  // The pointers are listed in the order the notify record writes them, so a to i in the expected
  // text check that order.
  char **fields[] = {&advanced.from, &advanced.replyTo, &advanced.cc, &advanced.bcc, &advanced.organization,
                     &advanced.mailboxName, &advanced.headerTemplate, &advanced.footerTemplate,
                     &advanced.contentTemplate};
  for (int i = 0; i < 9; ++i) *fields[i] = texts[i];
  filters[0].action = 1;
  filters[0].u.notify.user = const_cast<char *>("u");
  filters[0].u.notify.notifyPriority = 2;
  filters[0].u.notify.subjectText = const_cast<char *>("sub");
  filters[0].u.notify.notifyBehavior = 1;
  filters[0].u.notify.notifyPermission = 2;
  filters[0].u.notify.notifyMechanism = 2;
  filters[0].u.notify.fieldIdListType = 1;
  filters[0].u.notify.notifyAdvanced = &advanced;
  // Written after the assignment type 7 as server, command and the three numbers, then come the
  // sample server and form of the set-fields action.
  QXAssignSQLStruct sql{"s", const_cast<char *>("select"), 1, 2, 3};
  QXFieldAssignStruct setField{};
  setField.fieldId = 5;
  setField.assignment.assignType = 7;
  setField.assignment.u.sql = &sql;
  filters[1].action = 4;
  filters[1].u.setFields.fieldList = {1, &setField};
  std::strcpy(filters[1].u.setFields.sampleServer, "ss");
  std::strcpy(filters[1].u.setFields.sampleSchema, "sf");
  filters[2].action = 3;
  filters[2].u.logFile = const_cast<char *>("/tmp/log");
  filters[3].action = 7;
  std::strcpy(filters[3].u.sqlCommand.server, "s");
  filters[3].u.sqlCommand.command = const_cast<char *>("delete");
  filters[4].action = 10;
  filters[4].u.exitGuide.closeAll = 1;
  filters[5].action = 11;
  filters[5].u.gotoGuide.label = const_cast<char *>("L1");
  filters[6].action = 12;
  QXFilterActionList filterList{7, filters};

  // Assignment through a filter API, operands of a query and a value set.
  QXAssignStruct one{};
  one.assignType = 1;
  one.u.value = Integer(1);
  QXAssignFilterApiStruct api{"api", {1, &one}, 2};
  QXAssignStruct viaApi{};
  viaApi.assignType = 8;
  viaApi.u.filterApi = &api;
  QXQueryOperand queryOperand{"F", "s", nullptr, 8, 2};
  QXFieldValueOrArithStruct query{};
  query.tag = 53;
  query.u.query = &queryOperand;
  QXValueStruct setValues[2] = {Integer(1), Text("x")};
  QXFieldValueOrArithStruct valueSet{};
  valueSet.tag = 5;
  valueSet.u.valueSet = {2, setValues};

  // Compound forms, diaries, status histories, full-text information.
  QXCompoundSchema join{};
  join.schemaType = 2;
  std::strcpy(join.u.join.joinMemberA, "A");
  std::strcpy(join.u.join.joinMemberB, "B");
  join.u.join.option = 1;
  QXCompoundSchema vendor{};
  vendor.schemaType = 5;
  std::strcpy(vendor.u.vendor.vendorName, "V");
  std::strcpy(vendor.u.vendor.tableName, "T");
  QXDiaryStruct diary{"u", 100, const_cast<char *>("t")};
  QXDiaryList diaryList{1, &diary};
  // The second entry, an empty user and 0, still writes its two lines.
  QXStatusHistoryStruct history[2] = {{"u", 5}, {"", 0}};
  QXStatusHistoryList historyList{2, history};
  QXValueStruct x = Text("x");
  QXFullTextInfoStruct fullText[3]{};
  fullText[0].infoType = 1;
  fullText[0].u.value = Integer(7);
  fullText[1].infoType = 2;
  fullText[1].u.valueList = {1, &x};
  fullText[2].infoType = 7;
  QXFullTextInfoList fullTextList{3, fullText};
  QXIndexStruct index{};
  index.fieldCount = 2;
  index.fieldIds[0] = 1;
  index.fieldIds[1] = 2;
  index.unique = 1;
  QXIndexList indexes{1, &index};
  QXPropStruct common{};
  common.propertyTag = 1;
  common.value = Integer(1);
  QXDisplayInstanceStruct instance{536870912, {0, nullptr}};
  QXDisplayInstanceList display{{1, &common}, 1, &instance};

  RunCases(*this, {
      {"cal", [&] {
         RecordQXCreateActiveLink({"AL", 0u, nullptr, nullptr, 0u, nullptr, nullptr, 0u, nullptr, &linkList});
       },
       Head("QXCreateActiveLink", "cal") + "AL\n0\n0\nF\n0\n0\n0\n0\n0\n0\n9\n" +
           "1\nM\nT\n1\np\nv\n" "5\n1\n8\nT\nMenu\n1\n20\n4\nlbl\nT\n2\n" +
           "7\n1\ns\nF2\n1\n9\n0\n1\n2\n1\n2\n4\n\n\n" "7\n\n\n" +
           "10\ns\nD\n\nT\n1\n3\n3\np\n0\n2\n\n0\nF\nT\n2\n55\nm\nF\n5\n\n0\n" +
           "6\nsvc\nt\n1\n/p\nc\nT\ni\n" "16\nContinue\n" "13\ns\nG\n1\n\n\n" "8\n" +
           "0\n\n\n\n0\n"},
      {"cf", [&] {
         RecordQXCreateFilter({"Flt", 1u, nullptr, 0u, 0u, nullptr, nullptr, &filterList});
       },
       Head("QXCreateFilter", "cf") + "Flt\n1\n0\nF\n0\n0\n0\n0\n7\n" +
           "1\nu\n\n2\nsub\n1\n2\n2\na\nb\nc\nd\ne\nf\ng\nh\ni\n1\n" "4\n1\n5\n7\ns\nselect\n1\n2\n3\nss\nsf\n" +
           "3\n/tmp/log\n" "7\ns\ndelete\n" "10\nT\n" "11\nL1\n" "12\n" + "\n\n\n0\n"},
      {"filter API", [&] { RecordQXEncodeQXAssignStruct({&viaApi}); },
       Head("QXEncodeQXAssignStruct", "ecasn") + "8\napi\n1\n1\n2\n1\n2\n"},
      {"query operand", [&] { RecordQXGetEntryStatistics({"F", nullptr, &query, 1u, nullptr}); },
       Head("QXGetEntryStatistics", "stat") + "F\n0\n53\nF\ns\n0\n8\n2\n1\n0\n"},
      {"value set", [&] { RecordQXGetEntryStatistics({"F", nullptr, &valueSet, 1u, nullptr}); },
       Head("QXGetEntryStatistics", "stat") + "F\n0\n5\n2\n2\n1\n4\nx\n1\n0\n"},
      {"join form", [&] { RecordQXGetMultipleExtFieldCandidates({&join}); },
       Head("QXGetMultipleExtFieldCandidates", "gmxfc") + "2\nA\nB\n0\n1\n"},
      {"vendor form", [&] { RecordQXGetMultipleExtFieldCandidates({&vendor}); },
       Head("QXGetMultipleExtFieldCandidates", "gmxfc") + "5\nV\nT\n"},
      {"ecdia", [&] { RecordQXEncodeDiary({&diaryList}); }, Head("QXEncodeDiary", "ecdia") + "1\nu\n100\nt\n"},
      {"echst", [&] { RecordQXEncodeStatusHistory({&historyList}); },
       Head("QXEncodeStatusHistory", "echst") + "2\nu\n5\n\n0\n"},
      {"sft", [&] { RecordQXSetFullTextInfo({&fullTextList}); },
       Head("QXSetFullTextInfo", "sft") + "3\n1\n2\n7\n2\n1\n4\nx\n7\n"},
      {"cs with an index", [&] {
         RecordQXCreateSchema({"F", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &indexes});
       },
       Head("QXCreateSchema", "cs") + "F\n1\n0\n0\n0\n0\n1\n2\n1\n2\nT\n\n\n\n\n0\n"},
      {"ssf with display instances", [&] {
         RecordQXSetField({"F", 8u, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &display});
       },
       Head("QXSetField", "ssf") + "F\n8\n0\nF\nF\nF\nF\nF\nF\nF\nF\n" + "T\n1\n1\n2\n1\n1\n536870912\n0\n" +
           "F\nF\nF\n"},
  }, [&] { return Commands(); });

  // Field limits of every data type, as the optional limits of ssf.
  auto limit = [](QXDataType type) {
    // A zeroed limit of one data type, so each block below sets only the members its type writes.
    QXFieldLimitStruct l{};
    l.dataType = type;
    return l;
  };
  QXName enumNames[2] = {"a", "b"};
  QXEnumItemStruct enumItem{"x", 1};
  QXFieldLimitStruct limits[13];
  limits[0] = limit(QX_DATA_TYPE_ENUM);
  limits[0].u.enumLimit.listStyle = 1;
  limits[0].u.enumLimit.u.enumRegularLimits = {2, enumNames};
  limits[1] = limit(QX_DATA_TYPE_BITMASK);
  limits[1].u.bitmaskLimit.listStyle = 2;
  limits[1].u.bitmaskLimit.u.enumCustomLimits = {1, &enumItem};
  limits[2] = limit(QX_DATA_TYPE_ENUM);
  limits[2].u.enumLimit.listStyle = 3;
  std::strcpy(limits[2].u.enumLimit.u.enumQueryLimits.schema, "F");
  std::strcpy(limits[2].u.enumLimit.u.enumQueryLimits.server, "s");
  limits[2].u.enumLimit.u.enumQueryLimits.nameFieldId = 1;
  limits[2].u.enumLimit.u.enumQueryLimits.numberFieldId = 2;
  limits[3] = limit(QX_DATA_TYPE_REAL);
  limits[3].u.realLimit = {1.0, 2.5, 3};
  limits[4] = limit(QX_DATA_TYPE_INTEGER);
  limits[4].u.integerLimit = {-5, 5};
  limits[5] = limit(QX_DATA_TYPE_DATE);
  limits[5].u.dateLimit = {1, 2};
  limits[6] = limit(QX_DATA_TYPE_DIARY);
  limits[6].u.diaryLimit.fullTextOption = 1;
  limits[7] = limit(QX_DATA_TYPE_DECIMAL);
  limits[7].u.decimalLimit = {const_cast<char *>("1.0"), const_cast<char *>("9.9"), 2};
  limits[8] = limit(QX_DATA_TYPE_ATTACH);
  // Of these three numbers only 100 and 1 appear in the record.
  limits[8].u.attachmentLimit = {100, 9, 1};
  limits[9] = limit(QX_DATA_TYPE_TABLE);
  limits[9].u.tableLimit.numberOfColumns = 3;
  limits[9].u.tableLimit.maximumRows = 10;
  std::strcpy(limits[9].u.tableLimit.schema, "F");
  std::strcpy(limits[9].u.tableLimit.server, "s");
  limits[10] = limit(QX_DATA_TYPE_COLUMN);
  limits[10].u.columnLimit = {1, 2, 1, 4};
  limits[11] = limit(QX_DATA_TYPE_VIEW);
  limits[11].u.viewLimit.maximumLength = 80;
  limits[12] = limit(QX_DATA_TYPE_NULL);
  // Each entry follows the T of present limits; every type's block starts with F except
  // QX_DATA_TYPE_NULL, whose block is the single line T.
  const char *written[13] = {
      "F\n2\na\nb\n", "F\n1\nx\n1\n", "F\nF\ns\n0\n1\n2\n", "F\n1.000000\n2.500000\n3\n", "F\n-5\n5\n",
      "F\n1\n2\n", "F\n1\n", "F\n1.0\n9.9\n2\n", "F\n100\n1\n", "F\nF\ns\n0\n10\n3\n\n\n", "F\n1\n2\n1\n4\n",
      "F\n80\n", "T\n",
  };
  for (int i = 0; i < 13; ++i) {
    RecordQXSetField({"F", 8u, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &limits[i]});
    EXPECT_EQ(Commands(), Head("QXSetField", "ssf") + "F\n8\n0\nF\nF\nF\nF\nF\nF\nF\nT\n" + written[i] +
                              "F\nF\nF\nF\n")
        << "limits of data type " << limits[i].dataType;
  }
}

TEST_F(CommandLogTest, InternalCommandsOfTheProcessCallAreNotRecorded) {
  QXFieldValueList none{0, nullptr};
  // Only the exact @-prefixed command names with code 9999 are skipped; the same name with code 1,
  // without the @ or with text after it is recorded in full.
  const struct {
    const char *command;
    uint32_t code;
    bool recorded;
  } cases[] = {
      {"@MirovexDeleteAlert", 9999, false},
      {"@MirovexApplicationCommand", 9999, false},
      {"@MirovexDeleteUserCentralFile", 9999, false},
      {"@MirovexDeleteAlert", 1, true},
      {"MirovexDeleteAlert", 9999, true},
      {"@MirovexDeleteAlert more", 9999, true},
  };
  for (const auto &c : cases) {
    RecordQXExecuteProcessForActiveLink({c.command, c.code, 1, 2u, 3u, &none, &none, nullptr, nullptr});
    std::string expected =
        c.recorded ? Head("QXExecuteProcessForActiveLink", "epal") + c.command + "\n" +
                         std::to_string(c.code) + "\n1\n2\n3\n0\n0\nF\nF\n"
                   : "";
    EXPECT_EQ(Commands(), expected) << c.command << " " << c.code;
  }
  // The SQL list records nothing without command or result.
  QXValueListList result{};
  // glsql skips an empty command and a null result pointer alike.
  RecordQXGetListSQL({"", 5u, &result});
  RecordQXGetListSQL({"select 1", 5u, nullptr});
  EXPECT_EQ(Commands(), "");
  // With a result the record is the command, the 5 and F for the null fourth argument.
  RecordQXGetListSQL({"select 1", 5u, &result, nullptr});
  EXPECT_EQ(Commands(), Head("QXGetListSQL", "glsql") + "select 1\n5\nF\n");
}

TEST_F(CommandLogTest, EveryWriterWritesItsHeadWithoutArguments) {
  size_t count = 0;
  const qxapi::recording::CommandRow *rows = qxapi::recording::CommandTable(&count);
  ASSERT_EQ(count, 120u);  // every call but the two decoders, which only have hooks
  std::set<std::string> codes;
  for (size_t i = 0; i < count; ++i) {
    // Every writer gets the same three texts, enough for those that skip a record when a text is
    // missing; only the head is compared.
    rows[i].writer(CallArgs{"x", "y", "z"});
    std::string text = Commands();
    std::string head = Head(rows[i].call, rows[i].code);
    // The decoders and the SQL and loader calls skip when their texts are
    // missing; with these texts every writer writes.
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << rows[i].call << ": " << text;
    // Each writer also stores its call name in the session.
    EXPECT_STREQ(session_->apiName, rows[i].call);
    codes.insert(rows[i].code);
  }
  EXPECT_EQ(codes.size(), count - 1);  // both export calls write "exp"
}

// ---- Frame: pauses, timing and flags ---------------------------------------

TEST_F(CommandLogTest, PauseRecordsInSecondsOrMillisecondsBeforeTheCommand) {
  // 0x02 writes the pause in whole seconds under st, rounded: 3.6 s gives 4 and 0.499999 s gives
  // 0, which writes nothing; 0x04 writes milliseconds under msst: 0.5005 s gives 501 and 400
  // microseconds gives 0; with both, seconds win.
  const struct {
    int32_t flags;
    QXTimeOfDay lastFinish;
    QXTimeOfDay start;
    std::string pause;
  } cases[] = {
      {0x02, {100, 0}, {103, 600000}, "#\n# (Pause)\n#\nst\n4\n"},
      {0x02, {100, 0}, {100, 499999}, ""},  // rounds to 0
      {0x06, {100, 0}, {102, 0}, "#\n# (Pause)\n#\nst\n2\n"},  // seconds win
      {0x04, {100, 900000}, {101, 400500}, "#\n# (Pause)\n#\nmsst\n501\n"},
      {0x04, {100, 0}, {100, 400}, ""},
      {0x0c, {100, 0}, {101, 0}, "#\n# (Pause)\n#\nmsst\n1000\n"},
  };
  for (const auto &c : cases) {
    session_->loggingFlags = c.flags;
    session_->lastFinishTime = c.lastFinish;
    session_->callStartTime = QXTimeOfDay{};
    // One reading per call: the start time, which is kept as callStartTime; the pause is that
    // reading minus lastFinishTime.
    gReadings = {c.start};
    RecordQXGetSchema({"F"});
    EXPECT_EQ(Commands(), c.pause + Head("QXGetSchema", "gs") + "F\n") << c.flags;
    EXPECT_EQ(session_->callStartTime.tv_sec, c.start.tv_sec);
  }
}

TEST_F(CommandLogTest, TimingLinesAndInnerCalls) {
  // 0x0a is 0x02 and 0x08: pauses in seconds plus timing lines.
  session_->loggingFlags = 0x0a;
  session_->lastFinishTime = {990, 0};
  // Outer call at 1000.25; an inner call at 1001 writes no pause and times
  // itself; the outer call ends at 1002.750001.
  gReadings = {{1000, 250000}, {1001, 0}, {1001, 500000}, {1002, 750001}};
  // The outer call reads 1000.25; the pause since 990 is 10.25 s, written as 10.
  RecordQXGetSchema({"Outer"});
  // Made while callStartTime is set, this call counts as inner: it reads 1001, writes no pause and
  // sets innerCallActive.
  RecordQXGetField({"Outer", 8u});
  EXPECT_EQ(Commands(), "#\n# (Pause)\n#\nst\n10\n" + Head("QXGetSchema", "gs") + "Outer\n" +
                            Head("QXGetField", "gsf") + "Outer\n8\n");
  EXPECT_EQ(session_->innerCallActive, 1);
  // The first timing reads 1001.5 and closes the inner call, writing its three lines and leaving
  // the outer start in place.
  RecordTiming();
  EXPECT_EQ(session_->innerCallActive, 0);
  EXPECT_EQ(session_->callStartTime.tv_sec, 1000);  // the outer call goes on
  // The second timing reads 1002.750001 and closes the outer call: 1002.750001 minus 1000.25 is
  // 2.500001, and 1001 s after the epoch is 00:16:41.
  RecordTiming();
  EXPECT_EQ(Results(),
            "Start Time:    1001.000000 (Thu Jan 01 1970 00:16:41)\n"
            "Finish Time:   1001.500000 (Thu Jan 01 1970 00:16:41)\n"
            "Elapsed Time:  0.500000\n"
            "Start Time:    1000.250000 (Thu Jan 01 1970 00:16:40)\n"
            "Finish Time:   1002.750001 (Thu Jan 01 1970 00:16:43)\n"
            "Elapsed Time:  2.500001\n");
  // Closing the outer call clears callStartTime and moves lastFinishTime to its finish.
  EXPECT_EQ(session_->callStartTime.tv_sec, 0);
  EXPECT_EQ(session_->lastFinishTime.tv_sec, 1002);
  EXPECT_EQ(session_->lastFinishTime.tv_usec, 750001);
}

TEST_F(CommandLogTest, FlagsChooseFilesClockAndEmptyLines) {
  // 1: commands only, no clock read, no pause and no timing lines.
  session_->loggingFlags = 1;
  // Flag 1 alone reads no clock: no readings are queued, so any read would fail through TestClock.
  RecordQXGetSchema({"F"});
  RecordTiming();
  EXPECT_EQ(Commands(), Head("QXGetSchema", "gs") + "F\n");
  EXPECT_EQ(Results(), "");

  // 0x02 without 0x08: the clock runs, no timing lines.
  session_->loggingFlags = 0x02;
  session_->lastFinishTime = {50, 0};
  // Two readings: the start, then the finish taken by RecordTiming, which becomes lastFinishTime
  // although no timing line is written.
  gReadings = {{50, 100}, {51, 0}};
  RecordQXGetSchema({"F"});
  RecordTiming();
  EXPECT_EQ(Commands(), Head("QXGetSchema", "gs") + "F\n");
  EXPECT_EQ(Results(), "");
  EXPECT_EQ(session_->lastFinishTime.tv_sec, 51);

  // 0x10: commands go into the result log; each result record ends with an
  // empty line.
  session_->loggingFlags = 0x11;
  // 0x11 reads no clock either, as no readings are queued; the command goes to the result log and
  // the record there ends with an empty line.
  RecordQXGetSchema({"F"});
  RecordTiming();
  EXPECT_EQ(Commands(), "");
  EXPECT_EQ(Results(), Head("QXGetSchema", "gs") + "F\n\n");

  // The decoders' hooks: the name and the clock, no record.
  session_->loggingFlags = 0x08;
  gReadings = {{70, 0}};
  // With 0x08 the decoder hook takes one reading as callStartTime and stores the call name,
  // writing nothing; the start is cleared afterwards so the next step sees no open call.
  RecordQXDecodeDiary("encoded");
  EXPECT_STREQ(session_->apiName, "QXDecodeDiary");
  EXPECT_EQ(session_->callStartTime.tv_sec, 70);
  EXPECT_EQ(Commands(), "");
  session_->callStartTime = QXTimeOfDay{};

  // No session on the thread: nothing, no crash.
  qxapi::SetCurrentSession(nullptr);
  // With no current session each of these returns without writing anything or reading the clock.
  RecordQXGetSchema({"F"});
  RecordTiming();
  RecordCommandHead("QXGetSchema", "gs", "F");
  qxapi::SetCurrentSession(session_.get());
  EXPECT_EQ(Commands(), "");
}

TEST_F(CommandLogTest, CommandHeadNamesLongCallsWithinItsField) {
  std::string longName(80, 'Q');
  // A null argument gives an empty line; the 80-character name is written whole but kept to its
  // first 50 characters in apiName.
  RecordCommandHead(longName.c_str(), "xx", nullptr);
  EXPECT_EQ(Commands(), "#\n# " + longName + "\n#\nxx\n\n");
  EXPECT_EQ(std::string(session_->apiName), std::string(50, 'Q'));
  // The next head is written as usual, with the long name leaving nothing behind.
  RecordCommandHead("QXGetFilter", "gf", "Flt");
  EXPECT_EQ(Commands(), Head("QXGetFilter", "gf") + "Flt\n");
}

}  // namespace
