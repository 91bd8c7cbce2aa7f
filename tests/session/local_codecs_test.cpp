// The local codec calls: status-history and diary texts, compact qualifier
// and assignment texts with their character set, and what they record. The
// texts below are worked out by hand from the record layouts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qx/api/codecs.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "qx/utl/charset.h"
#include "ops/local_codecs.h"
#include "records/qual_text_codec.h"
#include "recording/result_log.h"
#include "session/session_state.h"
#include "session_workdir.h"

namespace {

// The texts' separators.
const std::string R = "\x03";
// As the rows below show, a status-history record is the time, byte 4 and the user, closed by byte
// 3; a diary record adds byte 4 and the text before its byte 3.
const std::string P = "\x04";

// Opens a local session over a UTF-8 multibyte setup in its own work directory and keeps a pointer
// to the session state, whose fields the tests set directly.
class LocalCodecsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // InitMbutilExt returns the set it replaces, which TearDown restores last.
    previousCharset_ = InitMbutilExt(CS_UTF8);
    ASSERT_TRUE(workDir_.Enter("local_codecs"));
    ASSERT_EQ(QXInitialization(&control_, &status_), 0);
    session_ = qxapi::FindSession(control_.sessionId).get();
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    // A result log opened by RecordResults is closed and detached before QXTermination, so the
    // session no longer holds the test's FILE.
    if (session_ != nullptr && session_->resultLog != nullptr) {
      std::fclose(session_->resultLog);
      session_->resultLog = nullptr;
      session_->recordingOn = 0;
    }
    // Its result is not checked; status_ is freed next whatever it holds.
    QXTermination(&control_, &status_);
    FreeQXStatusList(&status_, 0);
    workDir_.Leave();
    InitMbutilExt(previousCharset_);
  }
  // The one status entry of the last call; its full text ends with the
  // appended text.
  void ExpectOnly(uint32_t type, int32_t number, const char *appended = nullptr) {
    // Exactly one entry must be present. The appended text may be the whole text or its tail after
    // " : ", so "13" matches both "13" and "... : 13".
    ASSERT_EQ(status_.numItems, 1u);
    EXPECT_EQ(status_.statusList[0].messageType, type);
    EXPECT_EQ(status_.statusList[0].messageNum, number);
    if (appended != nullptr) {
      ASSERT_NE(status_.statusList[0].appendedText, nullptr);
      std::string full = status_.statusList[0].appendedText;
      std::string tail = std::string(" : ") + appended;
      EXPECT_TRUE(full == appended ||
                  (full.size() >= tail.size() && full.compare(full.size() - tail.size(), tail.size(), tail) == 0))
          << full;
    }
  }
  // Recording into a result log of the test's own.
  void RecordResults() {
    // A tmpfile is removed when it is closed.
    session_->resultLog = std::tmpfile();
    ASSERT_NE(session_->resultLog, nullptr);
    session_->recordingOn = 1;
  }
  std::string ResultLog() {
    // Flushes, reads from the start up to the current end and seeks back to the end, so later
    // writes append and each call returns everything logged so far.
    FILE *file = session_->resultLog;
    std::fflush(file);
    long end = std::ftell(file);
    std::string text(static_cast<size_t>(end), '\0');
    std::rewind(file);
    // fread may return fewer bytes than ftell reported, so the string is cut to what was read.
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fseek(file, 0, SEEK_END);
    return text;
  }

  qxtest::SessionWorkDir workDir_;
  QXControlStruct control_{};
  QXStatusList status_{};
  QXSessionState *session_ = nullptr;
  CharsetCode previousCharset_ = CS_UTF8;
};

// strncpy copies at most size - 1 bytes into a zeroed record, so the user stays terminated and
// longer names are cut.
QXStatusHistoryStruct HistoryItem(const char *user, QXTimestamp time) {
  QXStatusHistoryStruct item{};
  std::strncpy(item.user, user, sizeof item.user - 1);
  item.timestamp = time;
  return item;
}

// Stores the text pointer, not a copy, so the caller's text must outlive the entry.
QXDiaryStruct DiaryEntry(const char *user, QXTimestamp time, const char *text) {
  QXDiaryStruct entry{};
  std::strncpy(entry.user, user, sizeof entry.user - 1);
  entry.timestamp = time;
  entry.text = const_cast<char *>(text);
  return entry;
}

// ---- status history --------------------------------------------------------------

TEST_F(LocalCodecsTest, StatusHistoryEncodesRecordByRecord) {
  std::string longUser(254, 'u');
  QXStatusHistoryStruct longest{};
  std::memset(longest.user, 'v', sizeof longest.user);  // 255 bytes, no terminator
  longest.timestamp = 7;
  // Worked rows: -1 prints as 4294967295, which is 2^32 - 1; an empty user gives a bare byte 3
  // whatever its time; a 255-byte user without a terminator gives only its first 254 bytes, the
  // same as a 254-byte name.
  struct Row {
    const char *name;
    std::vector<QXStatusHistoryStruct> items;
    std::string text;
  } rows[] = {
      {"second status without history",
       {HistoryItem("Ann", 1000), HistoryItem("", 0), HistoryItem("Bob", 2000)},
       "1000" + P + "Ann" + R + R + "2000" + P + "Bob" + R},
      {"negative time in unsigned decimal", {HistoryItem("x", -1)}, "4294967295" + P + "x" + R},
      {"empty user ignores the time", {HistoryItem("", 55)}, R},
      {"user of 254 bytes", {HistoryItem(longUser.c_str(), 0)}, "0" + P + longUser + R},
      {"unterminated user cut to 254 bytes", {longest}, "7" + P + std::string(254, 'v') + R},
  };
  for (Row &row : rows) {
    SCOPED_TRACE(row.name);
    QXStatusHistoryList list{static_cast<uint32_t>(row.items.size()), row.items.data()};
    // A non-null value that the call must overwrite.
    char *text = reinterpret_cast<char *>(1);
    ASSERT_EQ(QXEncodeStatusHistory(&control_, &list, &text, &status_), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), row.text);
    // Encoded texts are library heap memory, freed with QXHeapFree.
    QXHeapFree(text);
  }
}

// A null output is refused with 155. A null list, a zero count or null items give 0, a null text
// and no entries. A missing status list gives 4.
TEST_F(LocalCodecsTest, StatusHistoryEmptyListsAndMissingOutput) {
  QXStatusHistoryStruct item = HistoryItem("Ann", 1);
  QXStatusHistoryList list{1, &item};
  EXPECT_EQ(QXEncodeStatusHistory(&control_, &list, nullptr, &status_), 2);
  ExpectOnly(QX_MSG_ERROR, 155);
  // Set non-null so each call must clear it.
  char *text = reinterpret_cast<char *>(1);
  QXStatusHistoryList empty{0, &item}, noItems{1, nullptr};
  for (const QXStatusHistoryList *given : {static_cast<const QXStatusHistoryList *>(nullptr),
                                           static_cast<const QXStatusHistoryList *>(&empty),
                                           static_cast<const QXStatusHistoryList *>(&noItems)}) {
    EXPECT_EQ(QXEncodeStatusHistory(&control_, given, &text, &status_), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(status_.numItems, 0u);
  }
  EXPECT_EQ(QXEncodeStatusHistory(&control_, &list, &text, nullptr), 4);
  QXStatusHistoryList out{};
  EXPECT_EQ(QXDecodeStatusHistory(&control_, "x", nullptr, &status_), 2);
  ExpectOnly(QX_MSG_ERROR, 155);
  // Preset so the empty decode below must reset it.
  out.count = 9;
  EXPECT_EQ(QXDecodeStatusHistory(&control_, "", &out, &status_), 0);
  EXPECT_EQ(out.count, 0u);
  EXPECT_EQ(QXDecodeStatusHistory(&control_, nullptr, &out, &status_), 0);
  // No session: 3 with ERROR 161; a null control record names none.
  QXControlStruct stranger{};
  // An id that belongs to no open session.
  stranger.sessionId = 987654;
  EXPECT_EQ(QXDecodeStatusHistory(&stranger, "x", &out, &status_), 3);
  ExpectOnly(QX_MSG_ERROR, 161);
  // A null control record also gives 3.
  EXPECT_EQ(QXDecodeStatusHistory(nullptr, "x", &out, &status_), 3);
}

TEST_F(LocalCodecsTest, StatusHistoryDecodesItemsByPosition) {
  // The first row's text with Bob's time at 4294967295, to see it come back as -1.
  std::string text = "1000" + P + "Ann" + R + R + "4294967295" + P + "Bob" + R;
  QXStatusHistoryList list{};
  ASSERT_EQ(QXDecodeStatusHistory(&control_, text.c_str(), &list, &status_), 0);
  ASSERT_EQ(list.count, 3u);
  EXPECT_STREQ(list.items[0].user, "Ann");
  EXPECT_EQ(list.items[0].timestamp, 1000);
  EXPECT_STREQ(list.items[1].user, "");
  EXPECT_EQ(list.items[1].timestamp, 0);
  EXPECT_STREQ(list.items[2].user, "Bob");
  // 4294967295 decodes back to -1 in the signed 32-bit timestamp.
  EXPECT_EQ(list.items[2].timestamp, -1);
  // And back to the same text.
  char *again = nullptr;
  // Encoding the decoded list gives the input text byte for byte.
  ASSERT_EQ(QXEncodeStatusHistory(&control_, &list, &again, &status_), 0);
  EXPECT_EQ(std::string(again), text);
  QXHeapFree(again);
  // Frees the decoded items; the list itself is on the stack, hence 0.
  FreeQXStatusHistoryList(&list, 0);
}

TEST_F(LocalCodecsTest, MalformedStatusHistoryIsRefused) {
  // Each row is refused with 340, and the list is left empty even though count starts at 5.
  const std::string rows[] = {
      "1000" + P + "Ann",                  // no closing byte 3
      "1000Ann" + R,                       // no byte 4
      "1" + P + "A" + R + "2B" + R,        // the second record lacks its byte 4
      "1" + P + "A" + R + "2" + P + "B",   // the last record lacks its byte 3
      "12" + R + "3" + P + "x" + R,        // byte 4 only after the record's end
  };
  for (const std::string &text : rows) {
    SCOPED_TRACE(text);
    QXStatusHistoryList list{};
    list.count = 5;
    EXPECT_EQ(QXDecodeStatusHistory(&control_, text.c_str(), &list, &status_), 2);
    ExpectOnly(QX_MSG_ERROR, 340);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.items, nullptr);
  }
}

// ---- diary ---------------------------------------------------------------------------

TEST_F(LocalCodecsTest, DiaryEncodesEntryByEntry) {
  // A null diary text encodes like an empty one, with byte 4 straight before byte 3, and -2 prints
  // as 4294967294.
  std::vector<QXDiaryStruct> entries = {DiaryEntry("Ann", 100, "first note"), DiaryEntry("Bob", 200, nullptr),
                                        DiaryEntry("Cy", -2, "")};
  QXDiaryList list{3, entries.data()};
  char *text = nullptr;
  ASSERT_EQ(QXEncodeDiary(&control_, &list, &text, &status_), 0);
  EXPECT_EQ(std::string(text), "100" + P + "Ann" + P + "first note" + R + "200" + P + "Bob" + P + R +
                                   "4294967294" + P + "Cy" + P + R);
  QXHeapFree(text);
  // A null output pointer is refused with 155, as for the status history.
  EXPECT_EQ(QXEncodeDiary(&control_, &list, nullptr, &status_), 2);
  ExpectOnly(QX_MSG_ERROR, 155);
  QXDiaryList empty{};
  text = reinterpret_cast<char *>(1);
  // An empty list gives a null text, as for the status history.
  EXPECT_EQ(QXEncodeDiary(&control_, &empty, &text, &status_), 0);
  EXPECT_EQ(text, nullptr);
}

TEST_F(LocalCodecsTest, DiaryDecodesUsersCutAndTextsWhole) {
  // Users are cut to 254 bytes: 40 bytes stay whole, and 300 become 254.
  std::string user40(40, 'a'), user300(300, 'b');
  // 253 single bytes and a two-byte character: the character does not fit.
  std::string split = std::string(253, 'c') + "\xC3\xA9";
  std::string text = "100" + P + user40 + P + "line one\nline two" + R + "200" + P + user300 + P + R + "300" +
                     P + split + P + "x" + R;
  QXDiaryList list{};
  ASSERT_EQ(QXDecodeDiary(&control_, text.c_str(), &list, &status_), 0);
  ASSERT_EQ(list.count, 3u);
  EXPECT_EQ(std::string(list.items[0].user), user40);
  EXPECT_EQ(list.items[0].timestamp, 100);
  EXPECT_STREQ(list.items[0].text, "line one\nline two");
  // Bob's empty text decodes as an empty string, not as null.
  EXPECT_EQ(std::string(list.items[1].user), std::string(254, 'b'));
  ASSERT_NE(list.items[1].text, nullptr);
  EXPECT_STREQ(list.items[1].text, "");
  // 253 single bytes plus the two-byte character make 255, over 254, so the whole character is
  // dropped and 253 bytes remain.
  EXPECT_EQ(std::string(list.items[2].user), std::string(253, 'c'));
  EXPECT_STREQ(list.items[2].text, "x");
  FreeQXDiaryList(&list, 0);
}

TEST_F(LocalCodecsTest, MalformedDiaryIsRefused) {
  // Diary errors carry 339, where the status-history decoder reports 340.
  const std::string rows[] = {
      "100" + P + "Ann" + R,                                // one byte 4
      "100" + P + "Ann" + P + "text",                       // no byte 3
      "100Ann" + R,                                         // no byte 4 at all
      "1" + P + "A" + P + "t" + R + "junk",                 // a second record cut short
  };
  for (const std::string &text : rows) {
    SCOPED_TRACE(text);
    QXDiaryList list{};
    EXPECT_EQ(QXDecodeDiary(&control_, text.c_str(), &list, &status_), 2);
    ExpectOnly(QX_MSG_ERROR, 339);
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.items, nullptr);
  }
}

// ---- compact texts ------------------------------------------------------------------

QXQualifierStruct *FieldEquals(QXInternalId field, QXValueStruct value) {
  // Builds the qualifier with QXHeapCalloc so FreeQXQualifierStruct can release it. The relation
  // has the field on the left (tag 1) and the given value on the right (tag 2), which takes over
  // any text the value holds.
  auto *q = static_cast<QXQualifierStruct *>(QXHeapCalloc(1, sizeof(QXQualifierStruct)));
  q->operation = QX_COND_OP_REL_OP;
  q->u.relationalOperation = static_cast<QXRelOpStruct *>(QXHeapCalloc(1, sizeof(QXRelOpStruct)));
  // Operation 1 of the relational record, as used in every compact text below.
  q->u.relationalOperation->operation = 1;
  q->u.relationalOperation->operandLeft.tag = 1;
  q->u.relationalOperation->operandLeft.u.fieldId = field;
  q->u.relationalOperation->operandRight.tag = 2;
  q->u.relationalOperation->operandRight.u.value = value;
  return q;
}

// Copies into QXHeapAlloc memory so the library's free calls can release the text.
QXValueStruct Chars(const char *text) {
  QXValueStruct v{};
  v.dataType = QX_DATA_TYPE_CHAR;
  v.value.text = static_cast<char *>(QXHeapAlloc(std::strlen(text) + 1));
  std::strcpy(v.value.text, text);
  return v;
}

QXValueStruct Integer(int32_t n) {
  QXValueStruct v{};
  v.dataType = QX_DATA_TYPE_INTEGER;
  v.value.integerValue = n;
  return v;
}

// Frees the heap-built root passing 1, where structs held on the stack in this file pass 0.
struct QualifierOwner {
  QXQualifierStruct *q;
  ~QualifierOwner() { FreeQXQualifierStruct(q, 1); }
};

// The text's bytes stay UTF-8, but its length count follows the codec set: -1 counts the 5 bytes,
// Latin-1 counts 3 characters, and both the server set and the plain call count in the server's
// set, which is Latin-1 here.
TEST_F(LocalCodecsTest, QualifierTextLengthsCountInTheChosenCharacterSet) {
  QualifierOwner plain{FieldEquals(8, Integer(5))};
  QualifierOwner accented{FieldEquals(8, Chars("\xC3\xA9t\xC3\xA9"))};  // 5 UTF-8 bytes, 3 Latin-1
  // The server's set for the last two rows.
  session_->wire.serverCharset = CS_8859_1;
  struct Row {
    const char *name;
    QXQualifierStruct *q;
    CharsetCode charset;
    bool plainCall;
    std::string text;
  } rows[] = {
      {"integer", plain.q, -1, false, "4\\1\\1\\8\\2\\2\\5\\"},
      {"bytes as they are", accented.q, -1, false, "4\\1\\1\\8\\2\\4\\5\\\xC3\xA9t\xC3\xA9\\"},
      {"UTF-8", accented.q, CS_UTF8, false, "4\\1\\1\\8\\2\\4\\5\\\xC3\xA9t\xC3\xA9\\"},
      {"Latin-1", accented.q, CS_8859_1, false, "4\\1\\1\\8\\2\\4\\3\\\xC3\xA9t\xC3\xA9\\"},
      {"server set", accented.q, QX_CODEC_SERVER_CHARSET, false, "4\\1\\1\\8\\2\\4\\3\\\xC3\xA9t\xC3\xA9\\"},
      {"plain call counts in the server set", accented.q, 0, true, "4\\1\\1\\8\\2\\4\\3\\\xC3\xA9t\xC3\xA9\\"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    char *text = nullptr;
    int32_t rc = row.plainCall ? QXEncodeQXQualifierStruct(&control_, row.q, &text, &status_)
                               : QXEncodeQXQualifierStructC(&control_, row.charset, row.q, &text, &status_);
    ASSERT_EQ(rc, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), row.text);
    QXHeapFree(text);
    // The session's codec character set is back at its old value.
    EXPECT_EQ(session_->codecCharset, -1);
    // The codec module's own setting is reset as well.
    EXPECT_EQ(qx::qual::CodecCharset(), -1);
  }
  // The decoder reads the Latin-1 count back into the whole UTF-8 text.
  QXQualifierStruct decoded{};
  // rows[3] holds the count 3; read in Latin-1, it spans all 5 bytes of the UTF-8 text.
  ASSERT_EQ(QXDecodeQXQualifierStructC(&control_, CS_8859_1, rows[3].text.c_str(), &decoded, &status_), 0);
  ASSERT_EQ(decoded.operation, QX_COND_OP_REL_OP);
  EXPECT_STREQ(decoded.u.relationalOperation->operandRight.u.value.value.text, "\xC3\xA9t\xC3\xA9");
  FreeQXQualifierStruct(&decoded, 0);
  EXPECT_EQ(session_->codecCharset, -1);
}

TEST_F(LocalCodecsTest, QualifierFollowedByMoreTextWarnsWithTheOffset) {
  QXQualifierStruct q{};
  // The qualifier's last backslash is byte 13.
  EXPECT_EQ(QXDecodeQXQualifierStruct(&control_, "4\\1\\1\\8\\2\\2\\5\\extra", &q, &status_), 1);
  ExpectOnly(QX_MSG_WARNING, 8036, "13");
  ASSERT_EQ(q.operation, QX_COND_OP_REL_OP);
  EXPECT_EQ(q.u.relationalOperation->operandRight.u.value.value.integerValue, 5);
  FreeQXQualifierStruct(&q, 0);
  // The same text without the tail gives 0 and no status entry.
  EXPECT_EQ(QXDecodeQXQualifierStruct(&control_, "4\\1\\1\\8\\2\\2\\5\\", &q, &status_), 0);
  EXPECT_EQ(status_.numItems, 0u);
  FreeQXQualifierStruct(&q, 0);
}

TEST_F(LocalCodecsTest, CompactCodecErrorsCarryTheDetail) {
  QXQualifierStruct q{};
  // Preset fields show that a failed decode clears its output.
  q.operation = 9;
  EXPECT_EQ(QXDecodeQXQualifierStruct(&control_, "1\\4\\1\\1\\8\\2\\2\\5\\", &q, &status_), 2);
  ExpectOnly(QX_MSG_ERROR, 402, "(missing cond op -- )");
  EXPECT_EQ(q.operation, 0u);
  QXAssignStruct a{};
  a.assignType = 5;
  // Assignment errors are only required to be errors with a non-empty appended text.
  EXPECT_EQ(QXDecodeQXAssignStruct(&control_, "102\\3\\srv\\4\\Form\\1\\8\\4\\1\\1\\8\\2\\2\\", &a, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
  ASSERT_NE(status_.statusList[0].appendedText, nullptr);
  EXPECT_NE(status_.statusList[0].appendedText[0], '\0');
  // The failed decode resets the preset assignType to 0.
  EXPECT_EQ(a.assignType, 0u);
  // Missing outputs, empty inputs.
  EXPECT_EQ(QXDecodeQXQualifierStruct(&control_, "5\\9\\", nullptr, &status_), 2);
  ExpectOnly(QX_MSG_ERROR, 155);
  // Empty or null texts decode to success.
  EXPECT_EQ(QXDecodeQXAssignStruct(&control_, "", &a, &status_), 0);
  EXPECT_EQ(QXDecodeQXQualifierStruct(&control_, nullptr, &q, &status_), 0);
  QualifierOwner plain{FieldEquals(8, Integer(5))};
  EXPECT_EQ(QXEncodeQXQualifierStruct(&control_, plain.q, nullptr, &status_), 2);
  ExpectOnly(QX_MSG_ERROR, 155);
  char *text = reinterpret_cast<char *>(1);
  // A null qualifier or an empty assignment encodes to a null text with success.
  EXPECT_EQ(QXEncodeQXQualifierStruct(&control_, nullptr, &text, &status_), 0);
  EXPECT_EQ(text, nullptr);
  QXAssignStruct none{};
  EXPECT_EQ(QXEncodeQXAssignStruct(&control_, &none, &text, &status_), 0);
  EXPECT_EQ(text, nullptr);
  // Lengths cannot be counted in UTF-16 (nor in a set that is not known):
  // such a codec set is refused both ways, also as the server's set.
  QualifierOwner chars{FieldEquals(8, Chars("abc"))};
  // Saved here and restored after the loop.
  const CharsetCode server = session_->wire.serverCharset;
  session_->wire.serverCharset = CS_UTF16;
  // 999 is a set that is not known, and QX_CODEC_SERVER_CHARSET resolves to the UTF-16 set stored
  // just above.
  for (CharsetCode charset : {CS_UTF16, 999, QX_CODEC_SERVER_CHARSET}) {
    SCOPED_TRACE(charset);
    EXPECT_EQ(QXEncodeQXQualifierStructC(&control_, charset, chars.q, &text, &status_), 2);
    // Each of the three sets is refused with 8853 and no text; the decode below fails the same
    // way.
    ExpectOnly(QX_MSG_ERROR, 8853);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(QXDecodeQXAssignStructC(&control_, charset, "101\\10\\0\\abc\\", &a, &status_), 2);
    ExpectOnly(QX_MSG_ERROR, 8853);
    EXPECT_EQ(a.assignType, 0u);
  }
  session_->wire.serverCharset = server;
  // A qualifier the checks refuse is not encoded.
  QXQualifierStruct bad{};
  // An operation the checks refuse, giving 142 and a null text.
  bad.operation = 77;
  EXPECT_EQ(QXEncodeQXQualifierStruct(&control_, &bad, &text, &status_), 2);
  EXPECT_EQ(text, nullptr);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 142);
}

TEST_F(LocalCodecsTest, AssignmentTextsBothWays) {
  QXAssignStruct a{};
  a.assignType = QX_ASSIGN_TYPE_VALUE;
  a.u.value = Integer(7);
  char *text = nullptr;
  ASSERT_EQ(QXEncodeQXAssignStruct(&control_, &a, &text, &status_), 0);
  // The integer 7 as a value assignment.
  EXPECT_STREQ(text, "101\\2\\7\\");
  QXAssignStruct back{};
  // Charset -1, under which lengths count bytes as they are, as in the qualifier rows above.
  ASSERT_EQ(QXDecodeQXAssignStructC(&control_, -1, text, &back, &status_), 0);
  EXPECT_EQ(back.assignType, static_cast<uint32_t>(QX_ASSIGN_TYPE_VALUE));
  EXPECT_EQ(back.u.value.value.integerValue, 7);
  QXHeapFree(text);
  FreeQXAssignStruct(&back, 0);
  // Decoded, then encoded again: the checks before the encoding repair a
  // value whose record lacks its member to the null value. An empty
  // currency text decodes to a currency record without a value text; the
  // repair retypes the value and leaves the record where it is, so the
  // test, which owns it, keeps its pointer and frees it.
  struct Row {
    const char *text;
    const char *again;
  } rows[] = {
      {"101\\2\\7\\", "101\\2\\7\\"},
      {"101\\12\\0\\\\", "101\\0\\"},
      {"101\\12\\14\\1\\5\\3\\EUR\\0\\0\\\\", "101\\12\\14\\1\\5\\3\\EUR\\0\\0\\\\"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    ASSERT_EQ(QXDecodeQXAssignStruct(&control_, row.text, &back, &status_), 0);
    // A copy taken before encoding, since the checks may retype back.u.value.
    QXValueStruct decoded = back.u.value;
    ASSERT_EQ(QXEncodeQXAssignStruct(&control_, &back, &text, &status_), 0);
    EXPECT_STREQ(text, row.again);
    // The retype keeps the currency pointer where it was.
    EXPECT_EQ(back.u.value.value.currency, decoded.value.currency);
    QXHeapFree(text);
    // A currency record that the retype left behind: released through a
    // value of its own type, as a C caller would.
    if (decoded.dataType == QX_DATA_TYPE_CURRENCY && back.u.value.dataType == QX_DATA_TYPE_NULL)
      FreeQXValueStruct(&decoded, 0);
    FreeQXAssignStruct(&back, 0);
  }
  // Left-over text after an assignment is not looked at.
  ASSERT_EQ(QXDecodeQXAssignStruct(&control_, "101\\2\\7\\more", &back, &status_), 0);
  EXPECT_EQ(status_.numItems, 0u);
  FreeQXAssignStruct(&back, 0);
}

// ---- recording -----------------------------------------------------------------------

TEST_F(LocalCodecsTest, DecodersPrintTheirListsInTheResultLog) {
  // Output goes to the test's own tmpfile so ResultLog can read it back.
  RecordResults();
  std::string text = "1000" + P + "Ann" + P + "note" + R;
  QXDiaryList list{};
  ASSERT_EQ(QXDecodeDiary(&control_, text.c_str(), &list, &status_), 0);
  FreeQXDiaryList(&list, 0);
  // The exact record, including the empty line before its title.
  EXPECT_EQ(ResultLog(),
            "\n   QXDecodeDiary results\n"
            "Return Code: OK\n"
            "Diary List: 1 diary entries\n"
            "    1000   Ann\n"
            "       note\n"
            "Status List: 0 items\n");
}

TEST_F(LocalCodecsTest, EncodersWriteTheirCommandRecords) {
  RecordResults();
  // A command log of the test's own, closed and detached below because TearDown only handles the
  // result log.
  session_->commandLog = std::tmpfile();
  ASSERT_NE(session_->commandLog, nullptr);
  QXDiaryStruct entry = DiaryEntry("Ann", 100, "note");
  QXDiaryList list{1, &entry};
  char *text = nullptr;
  ASSERT_EQ(QXEncodeDiary(&control_, &list, &text, &status_), 0);
  QXHeapFree(text);
  QualifierOwner plain{FieldEquals(8, Integer(5))};
  ASSERT_EQ(QXEncodeQXQualifierStructC(&control_, CS_UTF8, plain.q, &text, &status_), 0);
  QXHeapFree(text);
  // Decoders of empty texts record nothing.
  QXQualifierStruct q{};
  // Decoding an empty text, which must leave no "dcqal" record.
  ASSERT_EQ(QXDecodeQXQualifierStruct(&control_, "", &q, &status_), 0);
  FILE *file = session_->commandLog;
  std::fflush(file);
  std::string commands(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  commands.resize(std::fread(commands.data(), 1, commands.size(), file));
  std::fclose(file);
  session_->commandLog = nullptr;
  EXPECT_NE(commands.find("# QXEncodeDiary\n#\necdia\n"), std::string::npos) << commands;
  EXPECT_NE(commands.find("Ann"), std::string::npos) << commands;
  EXPECT_NE(commands.find("# QXEncodeQXQualifierStruct\n#\necqal\n"), std::string::npos) << commands;
  EXPECT_EQ(commands.find("dcqal"), std::string::npos) << commands;
  std::string results = ResultLog();
  // The result log holds the encoded diary with its raw separator bytes and the compact qualifier.
  EXPECT_NE(results.find("Diary String: 100\x04" "Ann\x04note\x03\n"), std::string::npos) << results;
  EXPECT_NE(results.find("Qualifier Text: 4\\1\\1\\8\\2\\2\\5\\\n"), std::string::npos) << results;
}

// A refused diary ends its recorded call: the short result record is
// written and the call's clock stops, so the next call is not taken for one
// running inside it.
TEST_F(LocalCodecsTest, RefusedDiaryEndsItsRecordedCall) {
  RecordResults();
  // With bit 0x08 of loggingFlags set, the log is also expected to show an elapsed time.
  session_->loggingFlags |= 0x08;
  QXDiaryList list{};
  // The record has only one byte 4, so it is refused with 339 like the first malformed diary row.
  EXPECT_EQ(QXDecodeDiary(&control_, "1\x04only one part\x03", &list, &status_), 2);
  std::string log = ResultLog();
  // rfind at position 0 checks that the log starts with this header.
  EXPECT_EQ(log.rfind("\n   QXDecodeDiary results\nReturn Code: ERROR\n", 0), 0u) << log;
  EXPECT_NE(log.find("Message number: 339\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Elapsed Time:"), std::string::npos) << log;
  // The call's start time is cleared once the call ends.
  EXPECT_EQ(session_->callStartTime.tv_sec, 0);
}

TEST_F(LocalCodecsTest, ResultLogPrintsDiaryAndStatusHistoryValuesDecoded) {
  RecordResults();
  // Set beforehand to show that printing values leaves the name alone.
  std::strcpy(session_->apiName, "QXGetEntry");
  std::string diary = "1000" + P + "Ann" + P + "note" + R;
  std::string history = "10" + P + "Ann" + R + R;
  QXFieldValueStruct fields[2] = {};
  fields[0].fieldId = 15;
  // A char value of field 15 is printed as a status history and a diary-typed value as a diary;
  // the second history record is empty and prints as "1 - ".
  fields[0].value = Chars(history.c_str());
  fields[1].fieldId = 5;
  fields[1].value.dataType = QX_DATA_TYPE_DIARY;
  fields[1].value.value.text = const_cast<char *>(diary.c_str());
  QXFieldValueList values{2, fields};
  qxapi::PrintQXFieldValueList("", &values);
  // Only the Chars text is heap memory; the diary text belongs to the std::string.
  QXHeapFree(fields[0].value.value.text);
  std::string log = ResultLog();
  EXPECT_NE(log.find("      Value: 2 stat hist items\n"
                     "          0 - 10   Ann\n"
                     "          1 - \n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("      Value: (diary) 1 diary entries\n"
                     "          1000   Ann\n"
                     "             note\n"),
            std::string::npos)
      << log;
  EXPECT_STREQ(session_->apiName, "QXGetEntry");
  // A malformed diary prints the failure with the decoder's 339.
  QXValueStruct broken{};
  broken.dataType = QX_DATA_TYPE_DIARY;
  // Text without separators fails to decode, and the failure is printed in place of the list.
  broken.value.text = const_cast<char *>("no separators");
  qxapi::PrintQXValueStruct("", &broken);
  log = ResultLog();
  EXPECT_NE(log.find("Value: (diary)   DECODE DIARY FAILURE\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Message number: 339\n"), std::string::npos) << log;
}

// ---- the qualification parser -----------------------------------------------------

// A form of two fields, Status (7, an enumeration of "Open" and "Closed")
// and Count (8, an integer), without views.
class TwoFieldForm : public qx::qual::QualifierFieldCalls {
 public:
  // Counts field-list lookups, so a test can show that none happened.
  int listCalls = 0;
  int32_t getListField(QXControlStruct *, const char *form, QXInternalIdList *ids, QXStatusList *) override {
    ++listCalls;
    lastForm = form;
    ids->count = 2;
    // Allocated with QXHeapCalloc like the library's own lists.
    ids->items = static_cast<QXInternalId *>(QXHeapCalloc(2, sizeof(QXInternalId)));
    ids->items[0] = 7;
    ids->items[1] = 8;
    return 0;
  }
  // No views: both calls succeed without filling anything.
  int32_t getListVUI(QXControlStruct *, const char *, QXInternalIdList *, QXStatusList *) override { return 0; }
  int32_t getVUI(QXControlStruct *, const char *, QXInternalId, QXPropList *, QXStatusList *) override {
    return 0;
  }
  // Delegates to getField for each id and ignores its return.
  int32_t getMultipleFields(QXControlStruct *control, const char *form, const QXInternalIdList &ids,
                            std::vector<qx::qual::QualifierFieldDescription> *out, QXStatusList *status) override {
    out->resize(ids.count);
    for (uint32_t i = 0; i < ids.count; ++i) getField(control, form, ids.items[i], &(*out)[i], status);
    return 0;
  }
  // Id 7 is the enumeration Status with Open and Closed; any other id is the integer Count.
  int32_t getField(QXControlStruct *, const char *, QXInternalId id, qx::qual::QualifierFieldDescription *d,
                   QXStatusList *) override {
    d->present = true;
    if (id == 7) {
      std::strcpy(d->fieldName, "Status");
      d->dataType = QX_DATA_TYPE_ENUM;
      d->limits.dataType = QX_DATA_TYPE_ENUM;
      d->limits.u.enumLimit.listStyle = 1;
      QXNameList &names = d->limits.u.enumLimit.u.enumRegularLimits;
      // The names are allocated with QXHeapCalloc like the ids above.
      names.count = 2;
      names.items = static_cast<QXName *>(QXHeapCalloc(2, sizeof(QXName)));
      std::strcpy(names.items[0], "Open");
      std::strcpy(names.items[1], "Closed");
    } else {
      std::strcpy(d->fieldName, "Count");
      d->dataType = QX_DATA_TYPE_INTEGER;
    }
    return 0;
  }
  std::string lastForm;
};

class LoadQualifierTest : public LocalCodecsTest {
 protected:
  // The field calls are registered after the base SetUp and removed before its TearDown, so the
  // global setting does not point at a destroyed form_.
  void SetUp() override {
    LocalCodecsTest::SetUp();
    qxapi::SetQualifierFieldCalls(&form_);
  }
  void TearDown() override {
    qxapi::SetQualifierFieldCalls(nullptr);
    LocalCodecsTest::TearDown();
  }
  // The compact text of a loaded qualifier.
  std::string Compact(QXQualifierStruct *q) {
    // Uses a local status list, so status_ from the call under test is kept.
    char *text = nullptr;
    QXStatusList status{};
    EXPECT_EQ(QXEncodeQXQualifierStructC(&control_, -1, q, &text, &status), 0);
    std::string out = text != nullptr ? text : "";
    QXHeapFree(text);
    FreeQXStatusList(&status, 0);
    return out;
  }
  TwoFieldForm form_;
};

TEST_F(LoadQualifierTest, ParsesAgainstTheFormsFields) {
  // Leading blanks and tabs are skipped, and the AND of two relations encodes as one compact text.
  struct Row {
    const char *text;
    std::string compact;
  } rows[] = {
      {"'Count' = 5", "4\\1\\1\\8\\2\\2\\5\\"},
      {" \t'Status' = \"Closed\" AND 'Count' > 2",
       "1\\4\\1\\1\\7\\2\\6\\1\\4\\2\\1\\8\\2\\2\\2\\"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    QXQualifierStruct q{};
    // A null view name.
    ASSERT_EQ(QXLoadQXQualifierStruct(&control_, "Tickets", nullptr, row.text, &q, &status_), 0);
    EXPECT_EQ(form_.lastForm, "Tickets");
    EXPECT_EQ(Compact(&q), row.compact);
    FreeQXQualifierStruct(&q, 0);
  }
}

TEST_F(LoadQualifierTest, RefusalsAndEmptyTexts) {
  QXQualifierStruct q{};
  // Blanks and tabs only: an empty qualifier, and no server call.
  q.operation = 3;
  // Preset so that the empty result must clear it.
  EXPECT_EQ(QXLoadQXQualifierStruct(&control_, "Tickets", "", " \t ", &q, &status_), 0);
  EXPECT_EQ(q.operation, 0u);
  EXPECT_EQ(QXLoadQXQualifierStruct(&control_, "Tickets", "", nullptr, &q, &status_), 0);
  // No field list was fetched for the empty texts.
  EXPECT_EQ(form_.listCalls, 0);
  // A null output gives 213, a null form gives 102, and a missing status list gives 4.
  EXPECT_EQ(QXLoadQXQualifierStruct(&control_, "Tickets", "", "'Count' = 1", nullptr, &status_), 2);
  ExpectOnly(QX_MSG_ERROR, 213);
  EXPECT_EQ(QXLoadQXQualifierStruct(&control_, nullptr, "", "'Count' = 1", &q, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageNum, 102);
  EXPECT_EQ(QXLoadQXQualifierStruct(&control_, "Tickets", "", "'Count' = 1", &q, nullptr), 4);
  // A parse error: its number and where it happened; nothing is left built.
  EXPECT_EQ(QXLoadQXQualifierStruct(&control_, "Tickets", "", "'Count' = 1 AND 'Nope' = 2", &q, &status_), 2);
  ASSERT_EQ(status_.numItems, 1u);
  // A name the form does not have gives 1587, and the output stays empty.
  EXPECT_EQ(status_.statusList[0].messageNum, 1587);
  ASSERT_NE(status_.statusList[0].appendedText, nullptr);
  // The appended text names where the parse failed.
  EXPECT_NE(std::string(status_.statusList[0].appendedText).find("position "), std::string::npos);
  EXPECT_EQ(q.operation, 0u);
}

TEST_F(LoadQualifierTest, RecordsTheCallAndPrintsTheQualifier) {
  RecordResults();
  session_->commandLog = std::tmpfile();
  ASSERT_NE(session_->commandLog, nullptr);
  QXQualifierStruct q{};
  ASSERT_EQ(QXLoadQXQualifierStruct(&control_, "Tickets", "Main", "  'Count' = 5", &q, &status_), 0);
  FreeQXQualifierStruct(&q, 0);
  FILE *file = session_->commandLog;
  std::fflush(file);
  std::string commands(static_cast<size_t>(std::ftell(file)), '\0');
  std::rewind(file);
  commands.resize(std::fread(commands.data(), 1, commands.size(), file));
  std::fclose(file);
  session_->commandLog = nullptr;
  // The command record holds the call's code, the form name and the qualifier text.
  EXPECT_NE(commands.find("# QXLoadQXQualifierStruct\n#\nlqs\nTickets\n"), std::string::npos) << commands;
  EXPECT_NE(commands.find("'Count' = 5\n"), std::string::npos) << commands;
  std::string results = ResultLog();
  EXPECT_EQ(results.rfind("\n   QXLoadQXQualifierStruct results\nReturn Code: OK\n", 0), 0u) << results;
  EXPECT_NE(results.find("Status List: 0 items\n"), std::string::npos) << results;
}

// Without field calls of its own the parser asks the server, which here
// does not serve the field list: the call's failure is the load's.
TEST_F(LoadQualifierTest, WithoutRegisteredFieldCallsTheServerIsAsked) {
  // Drops the registration that SetUp made, so the failure of the server call becomes the load's
  // and q is left empty.
  qxapi::SetQualifierFieldCalls(nullptr);
  QXQualifierStruct q{};
  EXPECT_EQ(QXLoadQXQualifierStruct(&control_, "Tickets", nullptr, "'Count' = 1", &q, &status_), 2);
  ASSERT_GT(status_.numItems, 0u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_ERROR);
  EXPECT_EQ(q.operation, 0u);
}

}  // namespace
