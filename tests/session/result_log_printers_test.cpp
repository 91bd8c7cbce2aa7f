// The result log's exact text: the frame of a result record, the labelled
// lines, the value forms, the wrapped lists, the record printers, the names
// of server options and statistics, and what each call prints. The texts
// below are worked out by hand from the log's format.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "recording/result_log.h"
#include "recording/result_log_calls.h"
#include "session/session_state.h"

namespace {

using namespace qxapi;

// A session whose result log is a temporary file, made the thread's current
// session while the test runs.
class ResultLogTest : public ::testing::Test {
 protected:
  // Each test gets a fresh zeroed session with recording switched on and a temporary update-mode
  // file as its result log. The name copied into apiName is what the record header prints as
  // "QXGetEntry results".
  void SetUp() override {
    session_ = new QXSessionState{};
    session_->recordingOn = 1;
    session_->resultLog = std::tmpfile();
    // An ASSERT inside SetUp ends the setup at once, so a missing temporary file fails the test
    // before any printer can write to a null stream.
    ASSERT_NE(session_->resultLog, nullptr);
    std::strcpy(session_->apiName, "QXGetEntry");
    // The printers take no session argument, so they must find this session as the thread's
    // current one; without this call none of their output would reach the file.
    SetCurrentSession(session_);
    // Clearing the decoder table stops diary and status-history decoding from using decoders that
    // an earlier test registered. With an empty table, decoding counts as failed.
    SetHistoryDecoders({});
  }
  void TearDown() override {
    // Decoders are cleared and the current session is unset before the file is closed and the
    // session deleted, so no later print can reach a closed stream or freed state.
    SetHistoryDecoders({});
    SetCurrentSession(nullptr);
    std::fclose(session_->resultLog);
    delete session_;
  }
  // Everything written since the last call.
  std::string Take() {
    // Take reads the bytes between taken_ and the current end, then moves the mark to that end, so
    // each expectation sees only the output of the calls made since the previous Take.
    FILE *file = session_->resultLog;
    // Flushing first pushes buffered output into the file; without it, ftell and fread would miss
    // text still held in the stream's buffer.
    std::fflush(file);
    long end = std::ftell(file);
    // The buffer is sized from the two offsets; for example, taken_ 20 and end 57 give 37 bytes.
    // The resize below trims it if fread returns fewer.
    std::string text(static_cast<size_t>(end - taken_), '\0');
    std::fseek(file, taken_, SEEK_SET);
    size_t n = std::fread(text.data(), 1, text.size(), file);
    text.resize(n);
    // An update stream must be repositioned between a read and the next write. Seeking to the end
    // also makes later printer output land after the text already taken.
    std::fseek(file, 0, SEEK_END);
    taken_ = end;
    return text;
  }
  // Owned by the fixture: created in SetUp and deleted in TearDown.
  QXSessionState *session_ = nullptr;
  // Offset in the log file up to which Take has already returned text.
  long taken_ = 0;
};

// Builds an integer value struct; every other field stays zero from the value initialiser.
QXValueStruct Integer(int32_t n) {
  QXValueStruct v{};
  v.dataType = QX_DATA_TYPE_INTEGER;
  v.value.integerValue = n;
  return v;
}
// Builds a char value that points at the caller's text without copying it, so the text must
// outlive the struct; string literals do.
QXValueStruct Chars(const char *text) {
  QXValueStruct v{};
  v.dataType = QX_DATA_TYPE_CHAR;
  v.value.text = const_cast<char *>(text);
  return v;
}

// ---- Frame ---------------------------------------------------------------------

TEST_F(ResultLogTest, RecordFrameHeaderReturnCodesAndStatusList) {
  // The second entry has a message type outside the named ones and null texts. The frame prints
  // its type as "<unknown type = 7>" and prints the Message and Appended labels with nothing after
  // them.
  QXStatusStruct entries[2] = {{QX_MSG_WARNING, 8036, const_cast<char *>("Text left over"),
                                const_cast<char *>("12")},
                               {7, 5, nullptr, nullptr}};
  QXStatusList status{2, entries};
  // The record prints the header, then the return code line, then whatever the callback writes,
  // then the status list. The callback receives the last argument, here null.
  WriteResultRecord(session_, 1, &status, [](void *) { PrintResultLine("RESULTS\n"); }, nullptr);
  EXPECT_EQ(Take(),
            "\n   QXGetEntry results\n"
            "Return Code: WARNING\n"
            "RESULTS\n"
            "Status List: 2 items\n"
            "Status Struct:\n"
            "   Message type: WARNING\n"
            "   Message number: 8036\n"
            "   Message: Text left over\n"
            "   Appended: 12\n"
            "Status Struct:\n"
            "   Message type: <unknown type = 7>\n"
            "   Message number: 5\n"
            "   Message:\n"
            "   Appended:\n");

  // Codes 0 to 4 have names; any other code, negative ones included, prints "<unknown return>".
  const struct {
    int32_t code;
    const char *text;
  } codes[] = {{0, "OK"}, {1, "WARNING"}, {2, "ERROR"}, {3, "FATAL"}, {4, "BAD STATUS"},
               {5, "<unknown return>"}, {-1, "<unknown return>"}};
  for (const auto &c : codes) {
    PrintReturnCode(c.code);
    EXPECT_EQ(Take(), std::string("Return Code: ") + c.text + "\n") << c.code;
  }
}

// With return code ERROR the results callback is skipped. With loggingFlags 0x20 it is skipped
// even on OK, and a trailing true argument prints the results whatever the flags.
TEST_F(ResultLogTest, ResultsOnlyBelowErrorAndWithoutTheNoDataFlag) {
  QXStatusList empty{0, nullptr};
  auto results = [](void *) { PrintResultLine("RESULTS\n"); };
  const std::string head = "\n   QXGetEntry results\n";
  const std::string tail = "Status List: 0 items\n";
  WriteResultRecord(session_, 2, &empty, results, nullptr);
  EXPECT_EQ(Take(), head + "Return Code: ERROR\n" + tail);
  // Setting 0x20 alone makes an OK record print no results; the next call shows that a trailing
  // true overrides it.
  session_->loggingFlags = 0x20;
  WriteResultRecord(session_, 0, &empty, results, nullptr);
  EXPECT_EQ(Take(), head + "Return Code: OK\n" + tail);
  // The calls that print whatever the flags.
  WriteResultRecord(session_, 0, &empty, results, nullptr, true);
  EXPECT_EQ(Take(), head + "Return Code: OK\nRESULTS\n" + tail);
  // One log file: an empty line ends each record.
  session_->loggingFlags = 0x10;
  // RecordEarlyResult writes a record with no results and hands back the code it was given, 3
  // here, so a caller can return it directly. With flag 0x10 the record ends with an extra
  // newline.
  EXPECT_EQ(RecordEarlyResult(session_, 3, &empty), 3);
  EXPECT_EQ(Take(), head + "Return Code: FATAL\n" + tail + "\n");
  // Without recording nothing is written, and the code comes back.
  session_->recordingOn = 0;
  // With recording off, neither the record nor a plain PrintResultLine writes anything, yet the
  // code is still returned. Recording is switched back on before Take, so only the empty output is
  // checked.
  EXPECT_EQ(RecordEarlyResult(session_, 2, &empty), 2);
  PrintResultLine("x\n");
  session_->recordingOn = 1;
  EXPECT_EQ(Take(), "");
}

// Long and unsigned long print their 32-bit extremes exactly. Booleans print TRUE for 1 and FALSE
// for 0, reals use six decimals, and a null string leaves only the label.
TEST_F(ResultLogTest, LabelledLinesKeep32BitValues) {
  PrintString("Label:", "text");
  PrintString("Label:", nullptr);
  PrintInt("Int:", -5);
  PrintLong("Long:", INT32_MIN);
  PrintULong("ULong:", UINT32_MAX);
  PrintBoolean("Bool:", 1);
  PrintBoolean("Bool:", 0);
  PrintReal("Real:", 0.25);
  EXPECT_EQ(Take(),
            "Label: text\nLabel:\nInt: -5\nLong: -2147483648\nULong: 4294967295\n"
            "Bool: TRUE\nBool: FALSE\nReal: 0.250000\n");
}

// Nested adds three blanks to a prefix until the prefix reaches 45 blanks, where it returns an
// empty string: a 0-blank prefix gives 3 blanks, 44 gives 47, and 45 gives 0.
TEST_F(ResultLogTest, NestedRecordsLoseTheirPrefixFromFortyFiveBlanks) {
  EXPECT_STREQ(Nested(""), "   ");
  EXPECT_EQ(std::string(Nested(std::string(44, ' ').c_str())), std::string(47, ' '));
  EXPECT_STREQ(Nested(std::string(45, ' ').c_str()), "");
  // The items of a list deep in a record start at the line's beginning.
  QXContainerOwnerObject owner{1, ""};
  QXContainerOwnerObjList list{1, &owner};
  std::string deep(45, ' ');
  // The list header keeps the 45-blank prefix, but Nested of that prefix is empty. The struct and
  // its fields therefore print from column zero, with only their own three blanks.
  PrintQXContainerOwnerObjList(deep.c_str(), &list);
  EXPECT_EQ(Take(), deep + "Container Owner Object List: 1 items\nContainer Owner Object:\n   Type: 1\n");
}

// ---- Values --------------------------------------------------------------------------

TEST_F(ResultLogTest, ValueFormsByDataType) {
  // One row per data type: the raw 32-bit word or text pointer stored in the value, and the exact
  // line the printer must produce for prefix "   ".
  struct Case {
    QXDataType type;
    uint32_t word;
    const char *text;
    const char *expected;
  };
  // Tags 30, 31, 32, 35, 36 and 37 print only their name in brackets, with no value. Tags 33 and
  // 99 print the undefined form with the number.
  const Case cases[] = {
      {0, 0, nullptr, "   Value: NULL\n"},
      {1, 3, nullptr, "   Value: (keyword) 3\n"},
      {2, static_cast<uint32_t>(-7), nullptr, "   Value: (integer) -7\n"},
      {4, 0, "abc", "   Value: (char) abc\n"},
      {4, 0, nullptr, "   Value: (char)\n"},
      {6, 2, nullptr, "   Value: (enumerated) 2\n"},
      {7, static_cast<uint32_t>(-1), nullptr, "   Value: (timestamp) -1\n"},
      {8, 5, nullptr, "   Value: (bitmask) 5\n"},
      {10, 0, "1.25", "   Value: (decimal) 1.25\n"},
      {13, 2460000, nullptr, "   Value: (date) 2460000\n"},
      {14, 3600, nullptr, "   Value: (timeofday) 3600\n"},
      {40, UINT32_MAX, nullptr, "   Value: (ulong) 4294967295\n"},
      {42, 0, "v", "   Value: (view) v\n"},
      {43, 0, "d", "   Value: (display) d\n"},
      {30, 0, nullptr, "   Value: (join)\n"},
      {31, 0, nullptr, "   Value: (trim)\n"},
      {32, 0, nullptr, "   Value: (control)\n"},
      {35, 0, nullptr, "   Value: (page)\n"},
      {36, 0, nullptr, "   Value: (pageholder)\n"},
      {37, 0, nullptr, "   Value: (attachmentpool)\n"},
      {33, 0, nullptr, "   Value: <undefined data type tag = 33>\n"},
      {99, 0, nullptr, "   Value: <undefined data type tag = 99>\n"},
  };
  for (const Case &c : cases) {
    QXValueStruct value{};
    value.dataType = c.type;
    // Text-bearing cases set the text pointer, and type 4 does so even when it is null, so that
    // case prints "(char)" with nothing after. The rest fill the 32-bit word, which prints signed
    // for integer and timestamp (-7, -1) and unsigned for ulong.
    if (c.text != nullptr || c.type == 4) value.value.text = const_cast<char *>(c.text);
    else value.value.unsignedValue = c.word;
    PrintQXValueStruct("   ", &value);
    EXPECT_EQ(Take(), c.expected) << c.type;
  }
  // Real is kept out of the table because its value lives in a double rather than the 32-bit word;
  // it prints with six decimals.
  QXValueStruct real{};
  real.dataType = QX_DATA_TYPE_REAL;
  real.value.realValue = 1.5;
  PrintQXValueStruct("", &real);
  EXPECT_EQ(Take(), "Value: (real) 1.500000\n");
}

// Each byte prints as two uppercase hex digits. The detail lines start nine blanks in, both for
// prefix "   " here and for the empty prefix below.
TEST_F(ResultLogTest, ByteListDumpsThirtyFiveBytesPerLine) {
  unsigned char three[] = {0x01, 0xAB, 0xFF};
  QXByteList small{7, 3, three};
  QXValueStruct value{};
  value.dataType = QX_DATA_TYPE_BYTES;
  value.value.byteList = &small;
  PrintQXValueStruct("   ", &value);
  EXPECT_EQ(Take(), "   Value: (bytelist) type - 7 with 3 bytes\n         01ABFF\n");

  // The 71 bytes holding 0 to 70 fill two lines of 35 bytes each (0x00 to 0x22, then 0x23 to 0x45)
  // and leave the single byte 0x46 on a third line.
  std::vector<unsigned char> bytes(71);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  QXByteList large{0, 71, bytes.data()};
  value.value.byteList = &large;
  PrintQXValueStruct("", &value);
  std::string expected = "Value: (bytelist) type - 0 with 71 bytes\n";
  expected += "         000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F202122\n";
  expected += "         232425262728292A2B2C2D2E2F303132333435363738393A3B3C3D3E3F404142434445\n";
  expected += "         46\n";
  EXPECT_EQ(Take(), expected);
  // 9 + 35 * 2 columns per full line.
  EXPECT_EQ(expected.find('\n', 41) - 41, 79u);
}

TEST_F(ResultLogTest, AttachmentCurrencyAndCoordinateValues) {
  // The attachment's sizes and name print as detail lines that, for prefix "   ", start thirteen
  // blanks in, below a header with no value.
  QXAttachStruct attachment{const_cast<char *>("a.txt"), 100, 40, {}};
  QXValueStruct value{};
  value.dataType = QX_DATA_TYPE_ATTACH;
  value.value.attachment = &attachment;
  PrintQXValueStruct("   ", &value);
  EXPECT_EQ(Take(),
            "   Value: (attachment)\n"
            "             Original Size: 100\n"
            "             Compressed Size: 40\n"
            "             Name: a.txt\n");
  // From a prefix of 40 blanks on, the detail lines lose their indentation.
  std::string deep(40, ' ');
  PrintQXValueStruct(deep.c_str(), &value);
  EXPECT_EQ(Take(), deep + "Value: (attachment)\nOriginal Size: 100\nCompressed Size: 40\nName: a.txt\n");

  // An empty functional currency value prints as "<null>" rather than as an empty text.
  QXFuncCurrencyStruct functional{const_cast<char *>(""), "EUR"};
  // For prefix "   " the currency fields sit nine blanks in, and each functional currency struct's
  // fields sit three blanks deeper. The conversion date prints as a plain number.
  QXCurrencyStruct currency{const_cast<char *>("12.50"), "USD", 1000, {1, &functional}};
  value.dataType = QX_DATA_TYPE_CURRENCY;
  value.value.currency = &currency;
  PrintQXValueStruct("   ", &value);
  EXPECT_EQ(Take(),
            "   Value: (currency)\n"
            "         Value          : 12.50\n"
            "         Currency Code  : USD\n"
            "         Conversion Date: 1000\n"
            "         Functional Currency List: 1 items\n"
            "         Functional Currency Struct:\n"
            "            Value          : <null>\n"
            "            Currency Code  : EUR\n");

  // Coordinates print one signed pair per line, ten blanks in, after a header that carries the
  // count.
  QXCoordStruct points[] = {{1, -2}, {3, 4}};
  QXCoordList coords{2, points};
  value.dataType = QX_DATA_TYPE_COORDS;
  value.value.coordList = &coords;
  PrintQXValueStruct("", &value);
  EXPECT_EQ(Take(), "Value: (coordlist)  2 items\n          x: 1, y: -2\n          x: 3, y: 4\n");
}

// ---- Wrapped lists ----------------------------------------------------------------------

TEST_F(ResultLogTest, FortyIdsWrapAtSeventyEightColumns) {
  // Forty consecutive four-digit ids; each prints as the id plus ", ", taking six columns.
  std::vector<QXInternalId> ids;
  for (QXInternalId id = 1000; id < 1040; ++id) ids.push_back(id);
  QXInternalIdList list{40, ids.data()};
  // The first line starts with the label and "(40)  " (21 columns) and holds nine ids, ending at
  // column 74. Continuation lines start with the three-blank prefix and hold twelve ids, also 74
  // columns, since one more would reach 80 and pass 78. The last id has no comma.
  PrintQXInternalIdList("Field Id List:", "   ", &list);
  const std::string expected =
      "Field Id List: (40)  1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008,\n"
      "   1009, 1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020,\n"
      "   1021, 1022, 1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032,\n"
      "   1033, 1034, 1035, 1036, 1037, 1038, 1039\n";
  EXPECT_EQ(Take(), expected);
}

TEST_F(ResultLogTest, LongNamesStandAloneAndEmptyLists) {
  // A 100-character name cannot sit beside the label, so it goes on a line of its own after the
  // prefix, even though it is longer than a line there too.
  const std::string longName(100, 'n');
  QXName names[2] = {};
  std::strcpy(names[0], "ab");
  std::strcpy(names[1], longName.c_str());
  QXNameList list{2, names};
  PrintQXNameList("Schema List:", "   ", &list);
  EXPECT_EQ(Take(), "Schema List: (2)  ab,\n   " + longName + "\n");
  // A single long name still moves to the next line, leaving the header as "(1) " with one
  // trailing blank.
  QXNameList alone{1, &names[1]};
  PrintQXNameList("Schema List:", "   ", &alone);
  EXPECT_EQ(Take(), "Schema List: (1) \n   " + longName + "\n");
  // An empty list prints the count and the two blanks with nothing after them.
  QXNameList empty{0, nullptr};
  PrintQXNameList("Schema List:", "   ", &empty);
  EXPECT_EQ(Take(), "Schema List: (0)  \n");

  // Two short server names fit on the header line, separated by ", " and with no trailing comma.
  QXServerName servers[2] = {"alpha", "beta"};
  QXServerNameList serverList{2, servers};
  PrintQXServerNameList("Server List:", "   ", &serverList);
  EXPECT_EQ(Take(), "Server List: (2)  alpha, beta\n");
  // Enum items print as the name followed by its number in brackets, joined like the other wrapped
  // lists.
  QXEnumItemStruct items[2] = {{"Open", 0}, {"Closed", 10}};
  QXEnumItemList custom{2, items};
  PrintQXEnumItemList("   Enum values:", "      ", &custom);
  EXPECT_EQ(Take(), "   Enum values: (2)  Open (0), Closed (10)\n");
}

// ---- Diary and status history ----------------------------------------------------------

// A decoder that records itself as the local decoders do and hands back
// two entries.
int32_t TestDiaryDecoder(QXControlStruct *, const char *text, QXDiaryList *list, QXStatusList *status) {
  // The decoder renames the session's call before writing, so its own record header reads
  // "QXDecodeDiary results" in the middle of the outer output.
  QXSessionState *session = CurrentSession();
  std::strcpy(session->apiName, "QXDecodeDiary");
  list->count = 2;
  // Items come zero-filled from the library's heap allocator, so the second entry's text stays
  // null and prints as an indented blank line.
  list->items = static_cast<QXDiaryStruct *>(QXHeapCalloc(2, sizeof(QXDiaryStruct)));
  std::strcpy(list->items[0].user, "Demo");
  list->items[0].timestamp = 1000;
  list->items[0].text = static_cast<char *>(QXHeapAlloc(std::strlen(text) + 1));
  std::strcpy(list->items[0].text, text);
  std::strcpy(list->items[1].user, "Ann");
  list->items[1].timestamp = 2000;
  // The nested record goes through the same frame as any call, with the list as the callback's
  // argument; code 0 lets the diary list print.
  WriteResultRecord(session, 0, status, [](void *l) { PrintResultsQXDecodeDiary(static_cast<QXDiaryList *>(l)); },
                    list);
  return 0;
}

// Fills three history slots but leaves the middle one zeroed, which prints as its index with
// nothing after "1 - ".
int32_t TestHistoryDecoder(QXControlStruct *, const char *, QXStatusHistoryList *list, QXStatusList *) {
  list->count = 3;
  list->items = static_cast<QXStatusHistoryStruct *>(QXHeapCalloc(3, sizeof(QXStatusHistoryStruct)));
  std::strcpy(list->items[0].user, "Ann");
  list->items[0].timestamp = 10;
  std::strcpy(list->items[2].user, "Bob");
  list->items[2].timestamp = 20;
  return 0;
}

// Returns whatever AppendStatus gives after adding error 339 with empty text, so the printer sees
// a failure and a status list holding it.
int32_t FailingDiaryDecoder(QXControlStruct *, const char *, QXDiaryList *, QXStatusList *status) {
  return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, 339, ""));
}

TEST_F(ResultLogTest, DiaryValuePrintsTheDecodersRecordThenTheEntries) {
  // The table holds the diary decoder first and the status-history decoder second.
  SetHistoryDecoders({TestDiaryDecoder, TestHistoryDecoder});
  // Field 5 carries the diary type and is decoded as a diary. Field 15 is printed as status
  // history even though its value is plain char text.
  QXFieldValueStruct fields[2] = {};
  fields[0].fieldId = 5;
  fields[0].value.dataType = QX_DATA_TYPE_DIARY;
  fields[0].value.value.text = const_cast<char *>("first");
  fields[1].fieldId = 15;
  fields[1].value = Chars("encoded");
  QXFieldValueList list{2, fields};
  // The diary field prints its Field Id, then the decoder's whole record at column zero, then the
  // Value line with the decoded entries indented under the field. The history field prints each
  // item with its index.
  PrintQXFieldValueList("", &list);
  EXPECT_EQ(Take(),
            "Field Value List: 2 items\n"
            "   Field Value Struct:\n"
            "      Field Id: 5\n"
            "\n   QXDecodeDiary results\n"
            "Return Code: OK\n"
            "Diary List: 2 diary entries\n"
            "    1000   Demo\n"
            "       first\n"
            "    2000   Ann\n"
            "      \n"
            "Status List: 0 items\n"
            "      Value: (diary) 2 diary entries\n"
            "          1000   Demo\n"
            "             first\n"
            "          2000   Ann\n"
            "            \n"
            "   Field Value Struct:\n"
            "      Field Id: 15\n"
            "      Value: 3 stat hist items\n"
            "          0 - 10   Ann\n"
            "          1 - \n"
            "          2 - 20   Bob\n");
  // The outer record keeps the outer call's name.
  EXPECT_STREQ(session_->apiName, "QXGetEntry");
}

TEST_F(ResultLogTest, FailedDecodingPrintsTheFailureAndTheDecodersStatus) {
  QXValueStruct diary{};
  diary.dataType = QX_DATA_TYPE_DIARY;
  diary.value.text = const_cast<char *>("broken");
  // A failing diary decoder and no history decoder cover both failure forms in one test.
  SetHistoryDecoders({FailingDiaryDecoder, nullptr});
  PrintQXValueStruct("", &diary);
  std::string text = Take();
  // The first 51 characters are the 38-character failure line followed by the 13 characters of
  // "Status List: ". The item count and the status lines that follow come from the decoder.
  EXPECT_EQ(text.substr(0, 51), "Value: (diary)   DECODE DIARY FAILURE\nStatus List: ");
  EXPECT_NE(text.find("   Message number: 339\n"), std::string::npos);
  // Without a registered decoder the decoding counts as failed.
  QXFieldValueStruct history{15, Chars("x")};
  QXFieldValueList list{1, &history};
  // The missing history decoder yields the failure text and an empty status list; the status list
  // starts at column zero rather than under the field.
  PrintQXFieldValueList("", &list);
  EXPECT_EQ(Take(),
            "Field Value List: 1 items\n   Field Value Struct:\n      Field Id: 15\n"
            "      Value:   DECODE STATUS-HISTORY FAILURE\nStatus List: 0 items\n");
}

// ---- Record printers ------------------------------------------------------------------------

TEST_F(ResultLogTest, FlatListPrinters) {
  // Sort order 1 prints ASCENDING; 9 has no name and prints in the undefined form with its number.
  QXSortStruct sorts[2] = {{7, 1}, {8, 9}};
  QXSortList sortList{2, sorts};
  PrintQXSortList("", &sortList);
  EXPECT_EQ(Take(),
            "Sort List: 2 items\n"
            "   Sort Struct:\n      Field Id: 7\n      Sort Order: ASCENDING\n"
            "   Sort Struct:\n      Field Id: 8\n      Sort Order: <undefined sort order = 9>\n");

  // Permission 2 prints CHANGE; 5 prints in the undefined form.
  QXPermissionStruct permissions[2] = {{3, 2}, {4, 5}};
  QXPermissionList permissionList{2, permissions};
  PrintQXPermissionList("   ", &permissionList);
  EXPECT_EQ(Take(),
            "   Permission List: 2 items\n"
            "      Permission Struct:\n         Group id: 3\n         Permissions: CHANGE\n"
            "      Permission Struct:\n         Group id: 4\n         Permissions: <undefined permission = 5>\n");

  // The separator prints as stored, so its own blanks follow the blank after "Separator:".
  QXEntryListFieldStruct column{536870913, 20, " | "};
  QXEntryListFieldList columns{1, &column};
  PrintQXEntryListFieldList("", &columns);
  EXPECT_EQ(Take(),
            "Entry List Field List: 1 items\n   Entry List Field Struct:\n      Field Id: 536870913\n"
            "      Column Width: 20\n      Separator:  | \n");

  // Only the first fieldCount ids print, one Field Id line each, followed by the unique flag as
  // TRUE or FALSE.
  QXIndexStruct index{};
  index.fieldCount = 2;
  index.fieldIds[0] = 8;
  index.fieldIds[1] = 9;
  index.unique = 1;
  QXIndexList indexes{1, &index};
  PrintQXIndexList("", &indexes);
  EXPECT_EQ(Take(),
            "Index List: 1 items\n   Index Struct:\n      Number of Index Fields: 2\n"
            "      Field Id: 8\n      Field Id: 9\n      Unique Flag: TRUE\n");

  // Type 1 owners print no Name line, so "ignored" never appears; the type 2 owner prints its
  // name.
  QXContainerOwnerObject owners[2] = {{1, "ignored"}, {2, "Form"}};
  QXContainerOwnerObjList ownerList{2, owners};
  PrintQXContainerOwnerObjList("", &ownerList);
  EXPECT_EQ(Take(),
            "Container Owner Object List: 2 items\n"
            "   Container Owner Object:\n      Type: 1\n"
            "   Container Owner Object:\n      Type: 2\n      Name: Form\n");
}

TEST_F(ResultLogTest, EntryUserGroupAndBulkLists) {
  // The entry id's parts join with '|' on a single line.
  QXEntryId ids[3] = {"000000000000001", "000000000000002", "000000000000003"};
  QXEntryListStruct entry{{3, ids}, const_cast<char *>("Short")};
  QXEntryListList entries{1, &entry};
  PrintQXEntryListList(&entries);
  EXPECT_EQ(Take(),
            "Entry List List: 1 items\n   Entry List Struct:\n"
            "      Entry Id: 000000000000001|000000000000002|000000000000003\n"
            "      Short Description: Short\n");

  unsigned char data[4] = {};
  // Each block prints only its size, so neither the zeroed data nor the null pointer of the empty
  // block adds anything.
  QXEntryBlockStruct blocks[2] = {{4, data}, {0, nullptr}};
  QXEntryBlockList blockList{2, blocks};
  PrintQXEntryBlockList(&blockList);
  EXPECT_EQ(Take(), "Entry Block List: 2 items\nEntry Block:\n   Block size: 4\nEntry Block:\n   Block size: 0\n");

  QXName names[1] = {"Staff"};
  // Group type 3 has no name and prints the undefined form; the names print as a wrapped list with
  // their count.
  QXGroupInfoStruct group{12, 3, {1, names}, 0};
  QXGroupInfoList groups{1, &group};
  PrintQXGroupInfoList(&groups);
  EXPECT_EQ(Take(),
            "Group Info List: 1 items\n   Group Info Struct:\n      Group id: 12\n"
            "      Group type: <undefined group type = 3>\n      Group name(s): (1)  Staff\n");

  // A null email prints the label alone. Connect time and last access print as signed numbers, -1
  // included.
  QXUserInfoStruct user{"Demo", 100, -1, 2, nullptr};
  QXUserInfoList users{1, &user};
  PrintQXUserInfoList(&users);
  EXPECT_EQ(Take(),
            "User Info List: 1 items\n   User Info Struct:\n      User name: Demo\n"
            "      Connect time: 100\n      Last access: -1\n      Email address:\n"
            "      Default notify mechanism: 2\n");

  // Bulk statuses use their own " : " layout. An unknown message type prints "<unknown type>"
  // without its number, and a null message leaves the bare label. An empty appended text omits the
  // Appended line, while a non-empty one prints it.
  QXStatusStruct problems[2] = {{QX_MSG_ERROR, 302, const_cast<char *>("Entry does not exist"),
                                 const_cast<char *>("")},
                                {4, 1, nullptr, const_cast<char *>("more")}};
  // Each result's union member is chosen by callType: 1 prints an entry id and 5 prints returned
  // text. 8 prints only its call type line, with no status list.
  QXBulkEntryReturn results[3] = {};
  results[0].callType = 1;
  std::strcpy(results[0].u.entryIdReturn.entryId, "000000000000009");
  results[1].callType = 5;
  results[1].u.textReturn.text = const_cast<char *>("text back");
  results[1].u.textReturn.callStatus = {2, problems};
  results[2].callType = 8;
  QXBulkEntryReturnList bulk{3, results};
  PrintQXBulkEntryReturnList(&bulk);
  EXPECT_EQ(Take(),
            "Bulk Entry Result List : 3 items\n"
            "   Entry Call Type : 1\n"
            "      Entry id: 000000000000009\n"
            "      Status List : 0 items\n"
            "   Entry Call Type : 5\n"
            "      text back\n"
            "      Status List : 2 items\n"
            "         Status Struct :\n"
            "            Message type : ERROR\n"
            "            Message number : 302\n"
            "            Message: Entry does not exist\n"
            "         Status Struct :\n"
            "            Message type : <unknown type>\n"
            "            Message number : 1\n"
            "            Message:\n"
            "            Appended: more\n"
            "   Entry Call Type : 8\n");
}

TEST_F(ResultLogTest, FieldLimitsCompoundSchemasAndMenus) {
  // A date limit prints its two bounds as plain numbers under a DATE header.
  QXFieldLimitStruct date{};
  date.dataType = QX_DATA_TYPE_DATE;
  date.u.dateLimit = {2299161, 5373120};
  PrintQXFieldLimitStruct("", &date);
  EXPECT_EQ(Take(), "Field Limit Struct: DATE\n   Minium Date : 2299161\n   Maxium Date : 5373120\n");

  QXFieldLimitStruct attach{};
  attach.dataType = QX_DATA_TYPE_ATTACH;
  // Attach type 2 prints LINK; the limit's fields sit three blanks under the header.
  attach.u.attachmentLimit = {1024, 2, 0};
  PrintQXFieldLimitStruct("   ", &attach);
  EXPECT_EQ(Take(),
            "   Field Limit Struct: ATTACHMENT\n      Maximum Size: 1024\n      Attach Type: LINK\n"
            "      FullText Options: 0\n");

  // Unknown datatype 77 prints only the header with its number.
  QXFieldLimitStruct unknown{};
  unknown.dataType = 77;
  PrintQXFieldLimitStruct("", &unknown);
  EXPECT_EQ(Take(), "Field Limit Struct: <undefined datatype = 77>\n");

  // A view schema prints its table name after the label, with no colon.
  QXCompoundSchema view{};
  view.schemaType = QX_SCHEMA_VIEW;
  std::strcpy(view.u.view.tableName, "T_ORDERS");
  PrintQXCompoundSchema("", &view);
  EXPECT_EQ(Take(), "Compound Schema Info: VIEW\n   View table name T_ORDERS\n");

  QXCharMenuStruct menu{};
  menu.menuType = QX_CHAR_MENU_QUERY;
  QXCharMenuQueryStruct &query = menu.u.queryMenu;
  std::strcpy(query.schema, "Users");
  std::strcpy(query.server, "srv");
  query.labelField[0] = 8;
  query.labelField[2] = 101;
  query.valueField = 8;
  PrintQXCharMenuStruct("", &menu);
  EXPECT_EQ(Take(),
            "Char Menu Struct:\n"
            "   Type of Menu: QUERY\n"
            "   Char Menu Query Struct:\n"
            "      Schema name: Users\n"
            "      Server name: srv\n"
            "      Qualifier Struct:\n"
            "         Operation: <none>\n"
            "      Label Field Id: 8, 101\n"
            "      Value Field Id: 8\n"
            "      Sort on Label: FALSE\n"
            "      Sample Schema name: \n"
            "      Sample Server name: \n");
}

TEST_F(ResultLogTest, QualifiersAndAssignments) {
  // A relational qualifier prints its operation, then both operands, each with its tag and either
  // the field id or the value.
  QXRelOpStruct relation{};
  relation.operation = QX_REL_OP_GREATER;
  relation.operandLeft.tag = QX_FIELD;
  relation.operandLeft.u.fieldId = 7;
  relation.operandRight.tag = QX_VALUE;
  relation.operandRight.u.value = Integer(3);
  QXQualifierStruct qualifier{};
  qualifier.operation = QX_COND_OP_REL_OP;
  qualifier.u.relationalOperation = &relation;
  PrintQXQualifierStruct("", &qualifier);
  EXPECT_EQ(Take(),
            "Qualifier Struct:\n"
            "   Operation: RELATIONAL OPERATION\n"
            "   Relational Operation:\n"
            "      Operation: GREATER\n"
            "      Field, Value, or Arithmetic Struct:\n"
            "         Tag: FIELD\n"
            "         Field Id: 7\n"
            "      Field, Value, or Arithmetic Struct:\n"
            "         Tag: VALUE\n"
            "         Value: (integer) 3\n");

  // The function code used here prints UPPER, and its argument list goes through the assign
  // printer three blanks deeper.
  QXAssignStruct arguments[1] = {};
  arguments[0].assignType = QX_ASSIGN_TYPE_VALUE;
  arguments[0].u.value = Chars("x");
  QXFunctionAssignStruct function{QX_ASSIGN_TYPE_NONE + 14, {1, arguments}};
  QXAssignStruct assign{};
  assign.assignType = QX_ASSIGN_TYPE_FUNCTION;
  assign.u.function = &function;
  PrintQXAssignStruct("", &assign);
  EXPECT_EQ(Take(),
            "Assign Value: FUNCTION\n"
            "   Function:\n"
            "      Function code: UPPER\n"
            "      Function arguments: 1 items\n"
            "         Assign Value: VALUE\n"
            "            Value: (char) x\n");
  // Code 27 has no name and prints in the undefined form.
  function.functionCode = 27;
  PrintQXAssignStruct("", &assign);
  EXPECT_NE(Take().find("      Function code: <undefined function = 27>\n"), std::string::npos);
}

TEST_F(ResultLogTest, WorkflowActionLists) {
  // A zeroed SQL action prints its server and "NULL" for the missing command. Action 42 has no
  // name and prints only the undefined header.
  QXFilterActionStruct actions[2] = {};
  actions[0].action = QX_FILTER_SQL;
  std::strcpy(actions[0].u.sqlCommand.server, "db");
  actions[1].action = 42;
  QXFilterActionList filterList{2, actions};
  PrintQXFilterActionList("", "Filter If", &filterList);
  EXPECT_EQ(Take(),
            "Filter If Action List: 2 items\n"
            "   Filter Action Struct: DIRECT SQL\n"
            "      SQL Struct:\n"
            "         Server: db\n"
            "         SQL Command: NULL\n"
            "   Filter Action Struct: <undefined action = 42>\n");

  // A parameter with a value prints as "name =  value", while one with a null value prints only
  // its name. The missing macro text leaves its label alone.
  QXMacroParmStruct parms[2] = {{"p1", const_cast<char *>("v1")}, {"p2", nullptr}};
  QXActiveLinkActionStruct macro{};
  macro.action = QX_ACTIVE_LINK_MACRO;
  std::strcpy(macro.u.macro.macroName, "M");
  macro.u.macro.macroParms = {2, parms};
  QXActiveLinkActionList linkList{1, &macro};
  PrintQXActiveLinkActionList("", "Else", &linkList);
  EXPECT_EQ(Take(),
            "Active Link Else Action List: 1 items\n"
            "   Active Link Action Struct: MACRO\n"
            "      Active Link Macro Struct:\n"
            "         Macro Name: M\n"
            "         Macro Text:\n"
            "         Macro Parms: 2\n"
            "            Macro parm (1): p1 =  v1\n"
            "            Macro parm (2): p2\n");
}

TEST_F(ResultLogTest, PropertyDisplayStatisticsAndContainerPrinters) {
  // The first two property structs feed the display instance list; the third feeds the plain
  // property list.
  QXPropStruct common{1, Chars("c")}, specific{2, Integer(3)}, single{60, Integer(1)};
  QXPropList props{1, &single};
  PrintQXPropList("", &props);
  EXPECT_EQ(Take(), "Property List: 1 items\n   Property Struct:\n      Property Tag: 60\n      Value: (integer) 1\n");

  // The common properties print under their own heading, then each instance's VUI id, with its
  // properties two levels deeper.
  QXDisplayInstanceStruct instance{536870912, {1, &specific}};
  QXDisplayInstanceList display{{1, &common}, 1, &instance};
  PrintQXDisplayInstanceList("", &display);
  EXPECT_EQ(Take(),
            "Display Instance List\n"
            "   Common Properties:\n"
            "      Property List: 1 items\n"
            "         Property Struct:\n"
            "            Property Tag: 1\n"
            "            Value: (char) c\n"
            "   VUI Specific Properties: 1 items\n"
            "      For VUI Id: 536870912\n"
            "         Property List: 1 items\n"
            "            Property Struct:\n"
            "               Property Tag: 2\n"
            "               Value: (integer) 3\n");

  // The first group value prints after "Grouped by" and each later one on a new line after " then
  // by". The result value follows after "Stat".
  QXValueStruct groups[2] = {Chars("Open"), Integer(2)};
  QXStatisticsResultStruct result{{2, groups}, Integer(7)};
  QXStatisticsResultList results{1, &result};
  PrintQXStatisticsResultList("", &results);
  EXPECT_EQ(Take(),
            "Statistics Result List: 1 items\nGrouped by Value: (char) Open\n then by Value: (integer) 2\n"
            "   Stat Value: (integer) 7\n");

  // Container info nests the owner list three blanks deeper than the container's own fields.
  QXContainerOwnerObject owner{3, "Form"};
  QXContainerInfo container{"Guide", 2, {1, &owner}};
  QXContainerInfoList containers{1, &container};
  PrintQXContainerInfoList("", &containers);
  EXPECT_EQ(Take(),
            "Container Info List: 1 items\n   Container Info:\n      Name: Guide\n      Type: 2\n"
            "      Container Owner Object List: 1 items\n         Container Owner Object:\n"
            "            Type: 3\n            Name: Form\n");

  QXRoleInfoStruct role{5, "Admin", 0};
  QXRoleInfoList roles{1, &role};
  PrintQXRoleInfoList(&roles);
  EXPECT_EQ(Take(), "Role Info List: 1 items\n   Role Info Struct:\n      Role id: 5\n      Role name: Admin\n");

  // Reference data type 0 prints the name as "QX Reference", while data type 1 prints the external
  // reference's group list and value. Null labels and descriptions print their labels alone.
  QXInternalId group = 3;
  QXReferenceStruct references[2] = {};
  references[0].label = const_cast<char *>("L");
  references[0].type = 32795;
  std::strcpy(references[0].reference.u.name, "Help");
  references[1].description = const_cast<char *>("D");
  references[1].type = 2;
  references[1].reference.dataType = 1;
  references[1].reference.u.externalReference = {{1, &group}, Chars("http://x")};
  QXReferenceList referenceList{2, references};
  PrintQXReferenceList("", &referenceList);
  EXPECT_EQ(Take(),
            "Container Reference List: 2 items\n"
            "   Container Reference Struct:\n      Label: L\n      Description:\n      Type: 32795\n"
            "      Data Type: 0\n      QX Reference: Help\n"
            "   Container Reference Struct:\n      Label:\n      Description: D\n      Type: 2\n"
            "      Data Type: 1\n      External Reference:\n      Group List: (1)  3\n"
            "      Value: (char) http://x\n");
}

TEST_F(ResultLogTest, EntryValuesAndFullTextLists) {
  // The second entry has no id parts and a null value list. It prints an empty Entry Id with a
  // trailing blank and the field/value heading with nothing under it.
  QXEntryId id = "000000000000001";
  QXFieldValueStruct field{8, Integer(5)};
  QXFieldValueList values{1, &field};
  QXEntryListFieldValueStruct entries[2] = {{{1, &id}, &values}, {{0, nullptr}, nullptr}};
  QXEntryListFieldValueList list{2, entries};
  PrintQXEntryListFieldValueList(&list);
  EXPECT_EQ(Take(),
            "Entry List Field Value List: 2 items\n"
            "Entry List Struct:\n   Entry Id: 000000000000001\n   Entry Field/Value List:\n"
            "   Field Value List: 1 items\n      Field Value Struct:\n         Field Id: 8\n"
            "         Value: (integer) 5\n"
            "Entry List Struct:\n   Entry Id: \n   Entry Field/Value List:\n");

  // The info type chooses the union member: the collection directory holds one value and the
  // stop-word list holds a value list. Type 9 prints only the undefined header.
  QXValueStruct stopWord = Chars("a");
  QXFullTextInfoStruct info[3] = {};
  info[0].infoType = QX_FULLTEXT_COLLECTION_DIR;
  info[0].u.value = Chars("/ft");
  info[1].infoType = QX_FULLTEXT_STOPWORD;
  info[1].u.valueList = {1, &stopWord};
  info[2].infoType = 9;
  QXFullTextInfoList fullText{3, info};
  PrintQXFullTextInfoList(&fullText);
  EXPECT_EQ(Take(),
            "FullText Info List: 3 items\n"
            "   FullText Info Struct: COLLECTION DIRECTORY\n      Value: (char) /ft\n"
            "   FullText Info Struct: STOPWORD LIST\n      Value List: 1 items\n         Value: (char) a\n"
            "   FullText Info Struct: <undefined infoType = 9>\n");
}

TEST_F(ResultLogTest, MappingsSchemasArchivesAndAudits) {
  // A join mapping prints its schema index and field id; the fifth mapping type prints only the
  // undefined tag line.
  QXFieldMappingStruct mapping{};
  mapping.fieldType = QX_FIELD_MAPPING_JOIN;
  mapping.u.join = {1, 536870914};
  PrintQXFieldMappingStruct("", &mapping);
  EXPECT_EQ(Take(), "Field Mapping:\n   Field type: JOIN\n   Schema Index: 1\n   Field Id: 536870914\n");
  mapping.fieldType = QX_FIELD_MAPPING_FIFTH;
  PrintQXFieldMappingStruct("", &mapping);
  EXPECT_EQ(Take(), "Field Mapping:\n   Field type: <undefined field type tag = 5>\n");

  // A join schema prints both member names, its zeroed qualifier and the option.
  QXCompoundSchema join{};
  join.schemaType = QX_SCHEMA_JOIN;
  std::strcpy(join.u.join.joinMemberA, "Orders");
  std::strcpy(join.u.join.joinMemberB, "Lines");
  join.u.join.option = 1;
  PrintQXCompoundSchema("", &join);
  EXPECT_EQ(Take(),
            "Compound Schema Info: JOIN\n   Join member A Orders\n   Join member B Lines\n"
            "   Qualifier Struct:\n      Operation: <none>\n   Join option 1\n");

  // With archive type 5, the form, the four time fields, the qualifier and the source form all
  // print. With type 0 only Type prints, and even Enable is skipped.
  QXArchiveInfoStruct archive{};
  archive.enable = 1;
  archive.archiveType = 5;
  std::strcpy(archive.archiveDest.formName, "Arch");
  archive.archiveTmInfo = {1, 2, 4, 30};
  std::strcpy(archive.archiveFrom, "Src");
  PrintQXArchiveInfoStruct("", &archive);
  EXPECT_EQ(Take(),
            "Archive Struct:\n   Type: 5\n   Enable: 1\n   Form: Arch\n   Monthday: 1\n   Weekday: 2\n"
            "   Hourmask: 4\n   Minute: 30\n   Qualifier Struct:\n      Operation: <none>\n   ArchiveFrom: Src\n");
  archive.archiveType = 0;
  PrintQXArchiveInfoStruct("", &archive);
  EXPECT_EQ(Take(), "Archive Struct:\n   Type: 0\n");

  // The audit prints its type, enable flag, form and empty qualifier.
  QXAuditInfoStruct audit{1, 1, "AuditForm", {}};
  PrintQXAuditInfoStruct("", &audit);
  EXPECT_EQ(Take(),
            "Audit Struct:\n   Type: 1\n   Enable: 1\n   Form: AuditForm\n   Qualifier Struct:\n"
            "      Operation: <none>\n");
}

TEST_F(ResultLogTest, EnumLimitsAndMenusOfEveryShape) {
  // Custom enum style prints the items as a wrapped list under "Enum values:".
  QXEnumItemStruct items[2] = {{"New", 0}, {"Done", 5}};
  QXFieldLimitStruct custom{};
  custom.dataType = QX_DATA_TYPE_ENUM;
  custom.u.enumLimit.listStyle = QX_ENUM_STYLE_CUSTOM;
  custom.u.enumLimit.u.enumCustomLimits = {2, items};
  PrintQXFieldLimitStruct("", &custom);
  EXPECT_EQ(Take(), "Field Limit Struct: ENUMERATED\n   Enum values: (2)  New (0), Done (5)\n");

  // Query style on a bitmask limit prints the source schema, the server, the zeroed qualifier and
  // both field ids.
  QXFieldLimitStruct query{};
  query.dataType = QX_DATA_TYPE_BITMASK;
  query.u.bitmaskLimit.listStyle = QX_ENUM_STYLE_QUERY;
  QXEnumQuery &q = query.u.bitmaskLimit.u.enumQueryLimits;
  std::strcpy(q.schema, "S");
  std::strcpy(q.server, "srv");
  q.nameFieldId = 8;
  q.numberFieldId = 1;
  PrintQXFieldLimitStruct("", &query);
  EXPECT_EQ(Take(),
            "Field Limit Struct: BITMASK\n   Bitmask values query:\n   Schema Name: S\n   Server Name: srv\n"
            "   Qualifier Struct:\n      Operation: <none>\n   Name Field Id: 8\n   Number Field Id: 1\n");

  // File location 2 prints CLIENT. Unknown location 7 replaces the whole File Location line with
  // the undefined form.
  QXCharMenuStruct file{};
  file.menuType = QX_CHAR_MENU_FILE;
  file.u.fileMenu = {2, const_cast<char *>("menu.txt")};
  PrintQXCharMenuStruct("", &file);
  EXPECT_EQ(Take(), "Char Menu Struct:\n   Type of Menu: FILE\n      File Location: CLIENT\n      Filename: menu.txt\n");
  file.u.fileMenu.fileLocation = 7;
  PrintQXCharMenuStruct("", &file);
  EXPECT_EQ(Take(),
            "Char Menu Struct:\n   Type of Menu: FILE\n      <undefined file location = 7>\n      Filename: menu.txt\n");

  // A zeroed menu prints type NONE. The sub-menu item's menu prints at the item's own depth, with
  // its fields three blanks deeper.
  QXCharMenuStruct none{};
  QXCharMenuItemStruct entries[2] = {};
  std::strcpy(entries[0].label, "A");
  entries[0].itemType = QX_MENU_TYPE_VALUE;
  entries[0].u.value = const_cast<char *>("a");
  std::strcpy(entries[1].label, "Sub");
  entries[1].itemType = QX_MENU_TYPE_MENU;
  entries[1].u.subMenu = &none;
  QXCharMenuStruct list{};
  list.menuType = QX_CHAR_MENU_LIST;
  list.u.listMenu = {2, entries};
  PrintQXCharMenuStruct("", &list);
  EXPECT_EQ(Take(),
            "Char Menu Struct:\n   Type of Menu: LIST\n   Character Menu List: 2 items\n"
            "      Char Menu Item Struct:\n         Label: A\n         Type : 1\n         Value: a\n"
            "      Char Menu Item Struct:\n         Label: Sub\n         Type : 2\n"
            "         Char Menu Struct:\n            Type of Menu: NONE\n");
  // Menu type 9 prints only the undefined form and skips the list.
  list.menuType = 9;
  PrintQXCharMenuStruct("", &list);
  EXPECT_EQ(Take(), "Char Menu Struct:\n   Type of Menu: <undefined menu type = 9>\n");
}

TEST_F(ResultLogTest, OperandKinds) {
  // A negate operation prints only its right operand.
  QXArithOpStruct negate{};
  negate.operation = QX_ARITH_OP_NEGATE;
  negate.operandRight.tag = QX_FIELD;
  negate.operandRight.u.fieldId = 7;
  QXCurrencyPart part{9, 4, "USD"};
  struct Case {
    QXFieldValueOrArithStruct operand;
    const char *expected;
  };
  Case cases[4] = {};
  cases[0].operand.tag = QX_ARITHMETIC;
  cases[0].operand.u.arithOp = &negate;
  cases[0].expected =
      "Field, Value, or Arithmetic Struct:\n   Tag: ARITHMETIC\n   Arithmetic Operation:\n"
      "      Operation: NEGATE (unary minus)\n      Field, Value, or Arithmetic Struct:\n"
      "         Tag: FIELD\n         Field Id: 7\n";
  // Status history {2, 2} prints index 2 and TIME for the second member.
  cases[1].operand.tag = QX_STAT_HISTORY;
  cases[1].operand.u.statusHistory = {2, 2};
  cases[1].expected =
      "Field, Value, or Arithmetic Struct:\n   Tag: STAT HISTORY\n   Enumerated value index: 2\n"
      "   User or Time: TIME\n";
  cases[2].operand.tag = QX_CURRENCY_FLD_TRAN;
  cases[2].operand.u.currencyField = &part;
  cases[2].expected =
      "Field, Value, or Arithmetic Struct:\n   Tag: CURRENCY FIELD TRAN\n   Field Id: 9\n"
      "   Currency part tag: 4\n   Currency Code: USD\n";
  // Tag 12 has no name and prints the undefined form.
  cases[3].operand.tag = 12;
  cases[3].expected = "Field, Value, or Arithmetic Struct:\n   Tag: <undefined tag value = 12>\n";
  for (const Case &c : cases) {
    PrintQXFieldValueOrArithStruct("", &c.operand);
    EXPECT_EQ(Take(), c.expected) << c.operand.tag;
  }
}

TEST_F(ResultLogTest, SetFieldsAndNotifyActions) {
  // A set-fields action prints each field assignment, then the sample server and schema at the
  // list's depth.
  QXFieldAssignStruct assignment{};
  assignment.fieldId = 8;
  assignment.assignment.assignType = QX_ASSIGN_TYPE_VALUE;
  assignment.assignment.u.value = Integer(1);
  QXActiveLinkActionStruct fields{};
  fields.action = QX_ACTIVE_LINK_FIELDS;
  fields.u.setFields.fieldList = {1, &assignment};
  std::strcpy(fields.u.setFields.sampleServer, "s");
  std::strcpy(fields.u.setFields.sampleSchema, "f");
  QXActiveLinkActionList links{1, &fields};
  PrintQXActiveLinkActionList("", "If", &links);
  EXPECT_EQ(Take(),
            "Active Link If Action List: 1 items\n"
            "   Active Link Action Struct: FIELDS\n"
            "      Field Assign List: 1 items\n"
            "         Field Assign Struct:\n"
            "            Field Id: 8\n"
            "            Assign Value: VALUE\n"
            "               Value: (integer) 1\n"
            "         Sample Server: s\n"
            "         Sample Schema: f\n");

  // Mechanism 99 prints CROSS-REFERENCE and then the cross-reference field id. Field id list type
  // 2 prints LIST and the ids as a wrapped list. Zero behavior and permission print as 0, and the
  // null subject prints as a bare label.
  QXInternalId listed[2] = {1, 2};
  QXFilterActionStruct notify{};
  notify.action = QX_FILTER_NOTIFY;
  QXNotifyAction &n = notify.u.notify;
  n.user = const_cast<char *>("Demo");
  n.notifyText = const_cast<char *>("Hi");
  n.notifyPriority = 1;
  n.notifyMechanism = 99;
  n.notifyMechanismXRef = 536870915;
  n.fieldIdListType = 2;
  n.fieldIdList = {2, listed};
  QXFilterActionList filters{1, &notify};
  PrintQXFilterActionList("", "Filter If", &filters);
  EXPECT_EQ(Take(),
            "Filter If Action List: 1 items\n"
            "   Filter Action Struct: NOTIFY\n"
            "      Notify Struct:\n"
            "         User: Demo\n"
            "         Text: Hi\n"
            "         Priority: 1\n"
            "         Subject:\n"
            "         Behavior: 0\n"
            "         Permission: 0\n"
            "         Mechanism: CROSS-REFERENCE\n"
            "            Cross reference field id: 536870915\n"
            "         Field Id List: LIST\n"
            "            Field List: (2)  1, 2\n");
}

// ---- Server information and statistics ---------------------------------------------------------

TEST_F(ResultLogTest, ServerOptionAndStatisticNameTables) {
  // Ids with and without names, by hand from the tables.
  const struct {
    uint32_t id;
    const char *name;
  } options[] = {{1, "DB TYPE"}, {2, nullptr}, {3, nullptr}, {4, "VERSION"}, {6, "USE /etc/passwd"},
                 {18, nullptr}, {19, nullptr}, {26, nullptr}, {35, nullptr}, {40, nullptr}, {42, nullptr},
                 {114, nullptr}, {49, "SERVER FULL (DNS) HOSTNAME"}, {197, "PER-THREAD LOGGING"},
                 {246, "RPC CLIENT XDR SIZE LIMIT"}, {247, nullptr}, {0, nullptr}},
    statistics[] = {{1, "START TIME"}, {3, nullptr}, {4, nullptr}, {6, nullptr}, {11, nullptr},
                    {14, "QXxxxEntry SECONDS"}, {52, "NUMBER SQL DB OPERTIONS"},
                    {54, "NUMBER FULLTEXT SEARCH OPERTIONS"}, {73, "NUMBER ESCALATION FIELDS-FILTER API ACTIONS"},
                    {74, nullptr}};
  // Null entries expect no name: ServerOptionName returns null for ids without an entry, id 0
  // included, and for ids beyond the named ones, such as 247.
  for (const auto &o : options) {
    const char *name = ServerOptionName(o.id);
    EXPECT_STREQ(name, o.name) << o.id;
  }
  for (const auto &s : statistics) EXPECT_STREQ(ServerStatisticName(s.id), s.name) << s.id;
  // Counting names over ids 0 to 399 pins the size of both tables, so adding or removing any name
  // changes 233 or 65.
  int optionNames = 0, statisticNames = 0;
  for (uint32_t id = 0; id < 400; ++id) {
    optionNames += ServerOptionName(id) != nullptr;
    statisticNames += ServerStatisticName(id) != nullptr;
  }
  EXPECT_EQ(optionNames, 233);
  EXPECT_EQ(statisticNames, 65);
}

TEST_F(ResultLogTest, ServerInfoItemsAndSecretsNeverPrinted) {
  // Options 151 and 10 are secret, so their values print as "****", shown as char even for the
  // integer of option 10. Option 300 has no name.
  QXServerInfoStruct items[4] = {{4, Chars("12.1.0")}, {300, Integer(1)}, {151, Chars("s3cret")},
                                 {10, Integer(77)}};
  QXServerInfoList list{4, items};
  PrintQXServerInfoList(&list);
  std::string text = Take();
  EXPECT_EQ(text,
            "Server Info List: 4 items\n"
            "   Server Info Struct: VERSION\n"
            "      Value: (char) 12.1.0\n"
            "   Server Info Struct: <undefined operation = 300>\n"
            "      Value: (integer) 1\n"
            "   Server Info Struct: DSO USER PASSWORD\n"
            "      Value: (char) ****\n"
            "   Server Info Struct: DB PASSWORD\n"
            "      Value: (char) ****\n");
  // Each id in this set must be reported as secret by IsSecretServerOption.
  for (uint32_t secret : {10u, 151u, 152u, 153u, 154u, 161u, 163u, 164u, 165u})
    EXPECT_TRUE(IsSecretServerOption(secret)) << secret;
  EXPECT_FALSE(IsSecretServerOption(129));  // the public key

  QXValueStruct seconds{};
  seconds.dataType = QX_DATA_TYPE_REAL;
  seconds.value.realValue = 2.5;
  // Statistics use their own name table: 13 prints API SECONDS. Id 10 has no statistic name, and
  // its value is not masked in the statistics list.
  QXServerInfoStruct statistic[2] = {{13, seconds}, {10, Chars("not a secret here")}};
  QXServerInfoList statistics{2, statistic};
  PrintServerStatisticsList(&statistics);
  EXPECT_EQ(Take(),
            "Server Info List: 2 items\n"
            "   Server Info Struct: API SECONDS\n"
            "      Value: (real) 2.500000\n"
            "   Server Info Struct: <undefined operation = 10>\n"
            "      Value: (char) not a secret here\n");
  // An empty list prints only the header with 0 items.
  QXServerInfoList empty{0, nullptr};
  PrintQXServerInfoList(&empty);
  EXPECT_EQ(Take(), "Server Info List: 0 items\n");
}

// ---- Results by call -----------------------------------------------------------------------------

TEST_F(ResultLogTest, CallsPrintOnlyTheOutputsTheCallerGave) {
  // Null output pointers are skipped, so each call prints lines only for the outputs the caller
  // gave.
  QXEntryListList none{0, nullptr};
  PrintResultsQXGetListEntry(&none, nullptr);
  EXPECT_EQ(Take(), "Entry List List: 0 items\n");
  uint32_t matches = 12;
  PrintResultsQXGetListEntry(nullptr, &matches);
  EXPECT_EQ(Take(), "Number of matches: 12\n");
  // A non-null pointer to a null command still prints the label, with nothing after it.
  char *command = nullptr;
  PrintResultsQXGetListSQLForActiveLink(nullptr, &matches, &command);
  EXPECT_EQ(Take(), "Number of Matches: 12\nReturned Command:\n");
  PrintResultsQXCreateEntry("000000000000004");
  EXPECT_EQ(Take(), "Entry id: 000000000000004\n");
  QXBoolean yes = 1, no = 0;
  // The null middle flag prints no line at all.
  PrintResultsQXVerifyUser(&yes, nullptr, &no);
  EXPECT_EQ(Take(), "Admin Flag: TRUE\nCustomize Flag: FALSE\n");
  QXTimestamp stamp = 5;
  QXValueStruct text = Chars("Hallo");
  // The localized value goes through the value printer under its own label, followed by the
  // timestamp.
  PrintResultsQXGetLocalizedValue(&text, &stamp);
  EXPECT_EQ(Take(), "Localized Value: (char) Hallo\nTimestamp: 5\n");
}

TEST_F(ResultLogTest, MultipleObjectsPrintMembersOnlyForExistingOnes) {
  QXBoolean exists[3] = {0, 1, 0};
  QXBooleanList existList{3, exists};
  QXInternalId ids[2] = {7, 8};
  QXInternalIdList idList{2, ids};
  QXName names[3] = {"", "Status", ""};
  QXNameList nameList{3, names};
  uint32_t types[3] = {0, 6, 0};
  QXUnsignedIntList typeList{3, types};
  MultipleFieldResults fields;
  fields.exists = &existList;
  fields.ids = &idList;
  fields.name = &nameList;
  fields.dataType = &typeList;
  PrintResultsQXGetMultipleFields(fields);
  EXPECT_EQ(Take(),
            "Field ID: 7\n   Exists?: FALSE\n"
            "Field ID: 8\n   Exists?: TRUE\n   Field Name: Status\n   Data Type: 6\n"
            "Field ID: ???\n   Exists?: FALSE\n");

  // A schema that does not exist prints only its name and FALSE.
  QXName schemas[1] = {"Orders"};
  QXNameList schemaNames{1, schemas};
  QXBoolean missing = 0;
  QXBooleanList missingList{1, &missing};
  MultipleSchemaResults forms;
  forms.exists = &missingList;
  forms.names = &schemaNames;
  PrintResultsQXGetMultipleSchemas(forms);
  EXPECT_EQ(Take(), "Schema Name: Orders\n   Exists?: FALSE\n");
}

TEST_F(ResultLogTest, DottedAddressLeastSignificantByteFirst) {
  char buffer[16];
  // The lowest byte becomes the first dotted field and the highest the last. The 16-byte buffer
  // holds the longest form, 15 characters plus the terminator.
  EXPECT_STREQ(FormatDottedAddress(0x0100007fu, buffer), "127.0.0.1");
  EXPECT_STREQ(FormatDottedAddress(0xffffffffu, buffer), "255.255.255.255");
  EXPECT_STREQ(FormatDottedAddress(0x04030201u, buffer), "1.2.3.4");
}

}  // namespace

namespace {

// One unindented block per entry point: name and type, then the outputs
// the caller gave that have an item for it; no exists line.
TEST_F(ResultLogTest, EntryPointsPrintOneBlockEachWithoutIndentation) {
  // The item count comes from the names. Types and labels print for each item, but timestamps only
  // where the list has one, so the second block has no time line.
  QXName names[] = {"Open Desk", "New Trip"};
  QXNameList nameList{2, names};
  uint32_t types[] = {1, 2};
  QXUnsignedIntList typeList{2, types};
  char start[] = "Start", trip[] = "Trip";
  char *labels[] = {start, trip};
  QXTextStringList labelList{2, labels};
  QXTimestamp times[] = {5};
  QXTimestampList timeList{1, times};
  qxapi::MultipleEntryPointResults r;
  r.names = &nameList;
  r.types = &typeList;
  r.displayLabels = &labelList;
  r.timestamps = &timeList;
  qxapi::PrintResultsQXGetMultipleEntryPoints(r);
  EXPECT_EQ(Take(),
            "Entry Point Name: Open Desk\n"
            "Entry Point Type: 1\n"
            "Entry Point Display Label: Start\n"
            "Last Update Time: 5\n"
            "Entry Point Name: New Trip\n"
            "Entry Point Type: 2\n"
            "Entry Point Display Label: Trip\n");
}

}  // namespace

namespace {

// Escalation times of several escalations: an interval, a day schedule as
// three masks of eight hexadecimal digits and the minute, and a type the
// log does not know.
TEST_F(ResultLogTest, MultipleEscalationTimesPrintOneLineEach) {
  QXName names[] = {"Hourly", "Nightly", "Odd"};
  QXNameList nameList{3, names};
  QXBoolean exists[] = {1, 1, 1};
  QXBooleanList existList{3, exists};
  // Type 1 prints the interval. Type 2 prints the three masks as 0x and eight hex digits, with
  // 0x40 shown as 0x00000040, then the minute. Type 7 prints as an unknown type with its number.
  QXEscalationTmStruct times[3]{};
  times[0].escalationTmType = 1;
  times[0].u.interval = 3600;
  times[1].escalationTmType = 2;
  times[1].u.date = {0x1, 0x40, 0x1000, 30};
  times[2].escalationTmType = 7;
  QXEscalationTmList timeList{3, times};
  MultipleEscalationResults r;
  r.exists = &existList;
  r.names = &nameList;
  r.time = &timeList;
  PrintResultsQXGetMultipleEscalations(r);
  EXPECT_EQ(Take(),
            "Escalation Name: Hourly\n   Exists?: TRUE\n   Fire Interval: 3600\n"
            "Escalation Name: Nightly\n   Exists?: TRUE\n"
            "   Fire Times: mdy 0x00000001 wkdy 0x00000040 hr 0x00001000 min 30\n"
            "Escalation Name: Odd\n   Exists?: TRUE\n   Unknown Type: 7\n");
}

}  // namespace
