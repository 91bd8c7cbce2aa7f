// Session variables and configuration, the server-log settings reaching the
// replies' log texts, and localized values against the loopback server over
// TCP.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "file_text.h"
#include "info_server.h"
#include "qx/api/session_config.h"
#include "qxtest/localized_values.h"

namespace {

using namespace sessiontest;

using LocalizedSeen = qxtest::LocalizedValues::Call;

// The fixture builds on SessionServerTest, which supplies Open, Ask, control_, status_, server_
// and workDir_; SetUp adds the localized-value handlers to the server's RPC side once the base
// setup is done.
class SessionConfigTest : public SessionServerTest {
 protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    localized_.Install(server_.rpc());
  }
  // Variable 6 with a nonzero low byte keeps the session through termination, as the kept-session
  // test shows, so it is cleared before the base teardown ends the session.
  void TearDown() override {
    // A kept session would outlive the test.
    if (control_.sessionId != 0) Set(6, Integer(0));
    SessionServerTest::TearDown();
    server_.rpc().Stop();  // no handler runs after the values are gone
  }

  // Each maker returns a zeroed value of one type; Text stores only the pointer, so its string
  // must outlive every use of the value.
  static QXValueStruct Integer(int32_t v) {
    QXValueStruct value{};
    value.dataType = QX_DATA_TYPE_INTEGER;
    value.value.integerValue = v;
    return value;
  }
  static QXValueStruct Unsigned(uint32_t v) {
    QXValueStruct value{};
    value.dataType = QX_DATA_TYPE_ULONG;
    value.value.unsignedValue = v;
    return value;
  }
  static QXValueStruct Text(const char *text) {
    QXValueStruct value{};
    value.dataType = QX_DATA_TYPE_CHAR;
    value.value.text = const_cast<char *>(text);
    return value;
  }

  // The value is passed by the address of this local copy, so the caller's struct is never
  // changed.
  int32_t Set(int32_t id, QXValueStruct value) {
    return QXSetSessionVariable(&control_, id, &value, &status_);
  }
  // The variable's value; texts are copied out and freed.
  int32_t Get(int32_t id, QXValueStruct *value, std::string *text = nullptr,
              bool *isNull = nullptr) {
    int32_t result = QXGetSessionVariable(&control_, id, value, &status_);
    if (value->dataType == QX_DATA_TYPE_CHAR) {
      // A null text shows up only through isNull; in text it becomes "", the same as an empty
      // string.
      if (isNull != nullptr) *isNull = value->value.text == nullptr;
      if (text != nullptr) *text = value->value.text != nullptr ? value->value.text : "";
      FreeQXValueStruct(value, 0);
      value->dataType = QX_DATA_TYPE_CHAR;  // the type stays readable
    }
    return result;
  }

  // QXGetLocalizedValue of a plain message; the value's text into `text`.
  int32_t Localized(const char *name, std::string *text = nullptr, QXTimestamp *stamp = nullptr,
                    uint32_t type = 0) {
    // snprintf cuts the name to fit the request's array, and the action index is always 6.
    QXLocalizedRequestStruct request{};
    std::snprintf(request.name, sizeof request.name, "%s", name);
    request.messageType = type;
    request.actionIndex = 6;
    QXValueStruct value{};
    // The value starts typed 4, and its text is read back only if the reply leaves that type in
    // place.
    value.dataType = 4;
    int32_t result = QXGetLocalizedValue(&control_, &request, &value, stamp, &status_);
    if (text != nullptr) *text = value.dataType == 4 && value.value.text ? value.value.text : "";
    // The value is freed whatever the result, including on failure.
    FreeQXValueStruct(&value, 0);
    return result;
  }

  // The calls are returned as a copy taken under the lock, so tests can inspect them while
  // handlers keep appending.
  std::vector<LocalizedSeen> Seen() {
    std::lock_guard<std::mutex> hold(localized_.lock);
    return localized_.calls;
  }
  // The given entries become the status the handler sends with its following replies.
  void ReplyStatus(std::vector<qxtest::LocalizedValues::Status> entries) {
    std::lock_guard<std::mutex> hold(localized_.lock);
    localized_.replyStatus = std::move(entries);
  }

  qxtest::LocalizedValues localized_;
};

// ---- session variables ------------------------------------------------------

TEST_F(SessionConfigTest, EveryVariableKeepsItsTypeAndRefusesOtherTypes) {
  Open();
  struct Case {
    int32_t id;
    QXValueStruct value;  // a value of the variable's type
    QXValueStruct wrong;  // a value of another type
  };
  // Every id from 1 to 9 and from 1955 to 1961, except 1957, is paired with a value of its own
  // type and one of another type.
  const Case cases[] = {
      {1, Integer(64000), Unsigned(1)},     {2, Integer(30), Text("30")},
      {3, Integer(301), Unsigned(301)},     {4, Integer(1801), Unsigned(1)},
      {5, Unsigned(0), Integer(390621)},    {6, Integer(0), Unsigned(1)},
      {7, Integer(-7), Unsigned(7)},        {8, Integer(88), Text("x")},
      {9, Integer(1), Unsigned(1)},         {1955, Integer(0), Unsigned(0)},
      {1956, Integer(42), Unsigned(42)},    {1958, Integer(0), Unsigned(1)},
      {1959, Unsigned(0xfedcba98u), Integer(5)}, {1960, Text("client-7"), Integer(1)},
      {1961, Integer(1), Unsigned(1)},
  };
  // For each id: set, read back with the same type, then a set of the wrong type returns 2, adds
  // no entry and leaves the value as it was.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Set(c.id, c.value), 0);
    EXPECT_EQ(status_.numItems, 0u);
    QXValueStruct got{};
    std::string text;
    EXPECT_EQ(Get(c.id, &got, &text), 0);
    EXPECT_EQ(got.dataType, c.value.dataType);
    if (c.value.dataType == QX_DATA_TYPE_CHAR)
      EXPECT_EQ(text, c.value.value.text);
    else
      EXPECT_EQ(got.value.unsignedValue, c.value.value.unsignedValue);
    // Another type: 2, no entry, nothing changed.
    EXPECT_EQ(Set(c.id, c.wrong), QX_RETURN_ERROR);
    EXPECT_EQ(status_.numItems, 0u);
    QXValueStruct again{};
    std::string textAgain;
    EXPECT_EQ(Get(c.id, &again, &textAgain), 0);
    EXPECT_EQ(again.value.unsignedValue, got.value.unsignedValue);
    EXPECT_EQ(textAgain, text);
  }
}

// Ids 10, 11 and 1957 refuse any set; unknown ids refuse both set and get; none of them adds a
// status entry.
TEST_F(SessionConfigTest, ReadOnlyAndUnknownIdsGiveTwoWithoutAnEntry) {
  Open();
  for (int32_t id : {10, 11, 1957}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Set(id, Text("x.log")), QX_RETURN_ERROR);
    EXPECT_EQ(status_.numItems, 0u);
  }
  for (int32_t id : {0, 12, -1, 1954, 1962, 301}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Set(id, Integer(1)), QX_RETURN_ERROR);
    EXPECT_EQ(status_.numItems, 0u);
    QXValueStruct got{};
    EXPECT_EQ(Get(id, &got), QX_RETURN_ERROR);
    EXPECT_EQ(status_.numItems, 0u);
  }
  // Flag 9 takes 0 or 1 only; the byte variables keep the low byte.
  EXPECT_EQ(Set(9, Integer(2)), QX_RETURN_ERROR);
  EXPECT_EQ(Set(1961, Integer(2)), QX_RETURN_ERROR);
  // 0x102 is 258, and its low byte 0x02 is what reads back.
  EXPECT_EQ(Set(1955, Integer(0x102)), 0);
  QXValueStruct got{};
  EXPECT_EQ(Get(1955, &got), 0);
  EXPECT_EQ(got.value.integerValue, 2);
  // A null value is refused like a wrong type.
  EXPECT_EQ(QXSetSessionVariable(&control_, 2, nullptr, &status_), QX_RETURN_ERROR);
}

TEST_F(SessionConfigTest, InitialValuesAndTextsOfAFreshSession) {
  // The three numbers in the open string become variables 2, 3 and 4 (120, 300, 1800); variable 1
  // starts at 500000, variable 1955 at 1, and variables 5 and 1959 are type 40 with value 0.
  Open("120,300,1800");
  struct Case {
    int32_t id;
    QXDataType type;
    int32_t integer;
  };
  const Case cases[] = {{1, 2, 500000}, {2, 2, 120}, {3, 2, 300}, {4, 2, 1800}, {5, 40, 0},
                        {6, 2, 0},      {9, 2, 0},   {1955, 2, 1}, {1956, 2, 0}, {1959, 40, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    QXValueStruct got{};
    EXPECT_EQ(Get(c.id, &got), 0);
    EXPECT_EQ(got.dataType, c.type);
    EXPECT_EQ(got.value.integerValue, c.integer);
  }
  // Without recording the log names are null texts; no entry created yet
  // gives an empty id.
  for (int32_t id : {10, 11}) {
    QXValueStruct got{};
    bool isNull = false;
    EXPECT_EQ(Get(id, &got, nullptr, &isNull), 0);
    EXPECT_EQ(got.dataType, QX_DATA_TYPE_CHAR);
    EXPECT_TRUE(isNull) << id;
  }
  QXValueStruct got{};
  // The text is preset to "x", so reading "" back proves it was written.
  std::string id = "x";
  EXPECT_EQ(Get(1957, &got, &id), 0);
  EXPECT_EQ(id, "");
  // Recording: the log names.
  std::string command = workDir_.path() + "/cmd.log";
  std::string result = workDir_.path() + "/res.log";
  // Once recording has started, variables 10 and 11 return the command and result log paths
  // exactly as passed.
  ASSERT_EQ(QXStartRecording(&control_, command.c_str(), result.c_str(), &status_), 0);
  std::string name;
  EXPECT_EQ(Get(10, &got, &name), 0);
  EXPECT_EQ(name, command);
  EXPECT_EQ(Get(11, &got, &name), 0);
  EXPECT_EQ(name, result);
  EXPECT_EQ(QXStopRecording(&control_, &status_), 0);
}

// Without a status list, three calls return 4 at once; with an unknown session id, each of four
// calls returns the fatal code with entry 161, even the configuration read of id 4711, so the
// session check comes before the id check.
TEST_F(SessionConfigTest, NoStatusListAndNoSession) {
  QXValueStruct value = Integer(1);
  EXPECT_EQ(QXSetSessionVariable(&control_, 2, &value, nullptr), QX_RETURN_BAD_STATUS);
  EXPECT_EQ(QXGetSessionVariable(&control_, 2, &value, nullptr), QX_RETURN_BAD_STATUS);
  EXPECT_EQ(QXSetLogging(&control_, 1, 1, nullptr, nullptr), QX_RETURN_BAD_STATUS);
  control_.sessionId = 0x7fff0002;
  // The unary plus turns each captureless lambda into a plain function pointer, so all four share
  // one type in the initializer list.
  for (auto call : {+[](QXControlStruct *c, QXValueStruct *v, QXStatusList *s) {
                      return QXSetSessionVariable(c, 2, v, s);
                    },
                    +[](QXControlStruct *c, QXValueStruct *v, QXStatusList *s) {
                      return QXGetSessionVariable(c, 2, v, s);
                    },
                    +[](QXControlStruct *c, QXValueStruct *v, QXStatusList *s) {
                      return QXSetSessionConfiguration(c, 2, v, s);
                    },
                    +[](QXControlStruct *c, QXValueStruct *v, QXStatusList *s) {
                      return QXGetSessionConfiguration(c, 4711, v, s);
                    }}) {
    FreeQXStatusList(&status_, 0);
    EXPECT_EQ(call(&control_, &value, &status_), QX_RETURN_FATAL);
    EXPECT_TRUE(HasEntry(status_, 161));
  }
  EXPECT_EQ(QXSetLogging(&control_, 1, 1, nullptr, &status_), QX_RETURN_FATAL);
  // The id is reset to 0 so that TearDown, which acts only on a nonzero session id, leaves the
  // unknown session alone.
  control_.sessionId = 0;
}

TEST_F(SessionConfigTest, ClientIdentityIsCutAndSentAndANullTextEmptiesIt) {
  Open();
  // A 200-character identity is cut to 128 characters when it is stored.
  const std::string longText(200, 'c');
  EXPECT_EQ(Set(1960, Text(longText.c_str())), 0);
  QXValueStruct got{};
  std::string text;
  EXPECT_EQ(Get(1960, &got, &text), 0);
  EXPECT_EQ(text, std::string(128, 'c'));

  EXPECT_EQ(Set(1960, Text("desk-17")), 0);
  // The server sees the identity in property 2 of the request's properties.
  ASSERT_EQ(Ask({1}), 0);
  ASSERT_FALSE(server_.seen().empty());
  EXPECT_EQ(server_.seen().back().properties[2], "desk-17");

  // A null text empties the identity; the next call makes one anew.
  EXPECT_EQ(Set(1960, Text(nullptr)), 0);
  EXPECT_EQ(Get(1960, &got, &text), 0);
  EXPECT_EQ(text, "");
  ASSERT_EQ(Ask({1}), 0);
  EXPECT_FALSE(server_.seen().back().properties[2].empty());
}

TEST_F(SessionConfigTest, KeepSessionVariableKeepsTheSessionAtTermination) {
  Open();
  ASSERT_EQ(Ask({1}), 0);
  // The handle is kept to show that termination with the keep flag returns 0 but leaves sessionId
  // unchanged.
  uintptr_t handle = control_.sessionId;
  ASSERT_EQ(Set(6, Integer(0x201)), 0);  // the low byte: 1
  EXPECT_EQ(QXTermination(&control_, &status_), 0);
  EXPECT_EQ(control_.sessionId, handle);
  QXValueStruct got{};
  EXPECT_EQ(Get(6, &got), 0);  // the session is still there
  EXPECT_EQ(got.value.integerValue, 1);
  ASSERT_EQ(Set(6, Integer(0x200)), 0);  // low byte 0: the next termination ends it
  EXPECT_EQ(QXTermination(&control_, &status_), 0);
  // With the flag's low byte at 0, termination ends the session and clears sessionId to 0.
  EXPECT_EQ(control_.sessionId, 0u);
}

// ---- session configuration ---------------------------------------------------

TEST_F(SessionConfigTest, ConfigurationPassesItsIdsAndRefusesOthersWith8948) {
  Open();
  QXValueStruct value = Integer(45);
  // Configuration reaches variable 2 and the client identity 1960 the same way the variable calls
  // do.
  EXPECT_EQ(QXSetSessionConfiguration(&control_, 2, &value, &status_), 0);
  QXValueStruct got{};
  EXPECT_EQ(QXGetSessionConfiguration(&control_, 2, &got, &status_), 0);
  EXPECT_EQ(got.value.integerValue, 45);
  QXValueStruct identity = Text("cfg-client");
  EXPECT_EQ(QXSetSessionConfiguration(&control_, 1960, &identity, &status_), 0);
  EXPECT_EQ(QXGetSessionConfiguration(&control_, 1960, &got, &status_), 0);
  EXPECT_STREQ(got.value.text, "cfg-client");
  FreeQXValueStruct(&got, 0);
  // Reading the command-log name: a null text without recording.
  EXPECT_EQ(QXGetSessionConfiguration(&control_, 10, &got, &status_), 0);
  EXPECT_EQ(got.value.text, nullptr);

  struct Case {
    bool set;
    int32_t id;
  };
  // The variables of the table that configuration does not reach, and ids
  // outside the table.
  const Case refused[] = {{true, 10}, {true, 11}, {true, 1956}, {true, 1955}, {true, 0},
                          {false, 1956}, {false, 1957}, {false, 12}, {false, -3}};
  for (const Case &c : refused) {
    SCOPED_TRACE(c.id);
    // The list is not emptied first: an earlier entry stays.
    FreeQXStatusList(&status_, 0);
    AppendStatus(&status_, QX_MSG_NOTE, 1, "");
    int32_t result = c.set ? QXSetSessionConfiguration(&control_, c.id, &value, &status_)
                           : QXGetSessionConfiguration(&control_, c.id, &got, &status_);
    EXPECT_EQ(result, QX_RETURN_ERROR);
    ASSERT_EQ(status_.numItems, 2u);
    EXPECT_EQ(status_.statusList[0].messageNum, 8948);
    // The id as an unsigned number behind the catalog text.
    std::string appended = status_.statusList[0].appendedText;
    // A negative id is shown as its unsigned value, so -3 appears as 4294967293.
    std::string id = " : " + std::to_string(static_cast<uint32_t>(c.id));
    // Only the tail of the text is compared, and min keeps substr in range when the text is
    // shorter than the suffix.
    EXPECT_EQ(appended.substr(appended.size() - std::min(appended.size(), id.size())), id);
  }
  // QXGetSessionVariable reads what configuration refuses.
  EXPECT_EQ(QXGetSessionVariable(&control_, 1956, &got, &status_), 0);
}

// ---- variables in the requests -------------------------------------------------

TEST_F(SessionConfigTest, ControlWordsAndTimeOutReachTheRequest) {
  Open();
  // Variables 2, 7, 8 and 9 are set here, and each of them shows up in the fields of the next
  // request.
  ASSERT_EQ(Set(2, Integer(30)), 0);
  ASSERT_EQ(Set(7, Integer(9)), 0);
  ASSERT_EQ(Set(8, Integer(8)), 0);
  ASSERT_EQ(Set(9, Integer(1)), 0);
  ASSERT_EQ(Localized("Greeting"), 0);
  std::vector<LocalizedSeen> seen = Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].timeout, 30u);  // the normal time-out of this call
  EXPECT_EQ(seen[0].variable7, 9u);
  EXPECT_EQ(seen[0].variable8, 8u);
  // Variable 9 at 1 appears as bit 0 of flags3, and setting it back to 0 clears that bit.
  EXPECT_EQ(seen[0].flags3 & 1u, 1u);
  ASSERT_EQ(Set(9, Integer(0)), 0);
  ASSERT_EQ(Localized("Greeting"), 0);
  EXPECT_EQ(Seen().back().flags3 & 1u, 0u);
}

// ---- server-log settings -------------------------------------------------------

using qxtest::FileText;

TEST_F(SessionConfigTest, ServerLogTextGoesWhereTheLoggingSettingsSay) {
  Open();
  ReplyStatus({{0, 8914, "server log line\n"}});
  struct Case {
    uint32_t kinds, where;
    std::string written;
    bool kept;
  };
  // Only mask 0x02 writes the line into the file; entry 8914 is dropped from the status list for
  // 0x02 with destination 1 and for 0x01 with destination 0, and kept in every other row.
  const Case cases[] = {
      {0x02, 1, "server log line\n", false},
      {0x02, 3, "server log line\n", true},
      {0x01, 0, "", false},
      {0x10, 2, "", true},
      {0x04, 1, "", true},  // no server log asked for: the entry is left alone
      {0x00, 0, "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.kinds) + "/" + std::to_string(c.where));
    // Each row gets a fresh temporary file, so its check reads only that row's output.
    FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(QXSetLogging(&control_, c.kinds, c.where, file, &status_), 0);
    EXPECT_EQ(Localized("Greeting"), 0);
    EXPECT_EQ(FileText(file), c.written);
    EXPECT_EQ(HasEntry(status_, 8914), c.kept);
    EXPECT_EQ(Seen().back().logKinds, c.kinds);  // the mask travels in every request
    std::fclose(file);
  }
  ASSERT_EQ(QXSetLogging(&control_, 0, 0, nullptr, &status_), 0);
}

TEST_F(SessionConfigTest, FailedLogWriteGivesWarning8915) {
  Open();
  ReplyStatus({{0, 8914, "line"}});
  std::string path = workDir_.path() + "/readonly.log";
  FILE *make = std::fopen(path.c_str(), "w");
  ASSERT_NE(make, nullptr);
  std::fclose(make);
  // The reply's log line cannot be written, which turns an otherwise successful call into a
  // warning whose only entry is 8915.
  FILE *file = std::fopen(path.c_str(), "r");  // writes fail
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(QXSetLogging(&control_, 0x02, 1, file, &status_), 0);
  EXPECT_EQ(Localized("Greeting"), QX_RETURN_WARNING);
  ASSERT_EQ(status_.numItems, 1u);
  EXPECT_EQ(status_.statusList[0].messageType, QX_MSG_WARNING);
  EXPECT_EQ(status_.statusList[0].messageNum, 8915);
  // Logging is reset before the file is closed below.
  ASSERT_EQ(QXSetLogging(&control_, 0, 0, nullptr, &status_), 0);
  std::fclose(file);
}

// ---- localized values -----------------------------------------------------------

TEST_F(SessionConfigTest, LocalizedValueAndTimeStampAsAsked) {
  Open();
  std::string text;
  // The stamp is preset to 5, so reading 1700000000 back proves the reply wrote it; the reply's
  // cache id 91 also lands in control_.cacheId.
  QXTimestamp stamp = 5;
  EXPECT_EQ(Localized("Greeting", &text, &stamp), 0);
  EXPECT_EQ(text, "text of Greeting");
  EXPECT_EQ(stamp, 1700000000);
  EXPECT_EQ(status_.numItems, 0u);
  EXPECT_EQ(control_.cacheId, 91);
  // Without a time stamp only the value is asked for; a workflow message
  // carries its action index.
  EXPECT_EQ(Localized("Approve", &text, nullptr, 2), 0);
  std::vector<LocalizedSeen> seen = Seen();
  ASSERT_EQ(seen.size(), 2u);
  // wanted acts as a mask: value 1 plus stamp 2 gives 3, value only gives 1, and the
  // unasked-results test shows 2 for a stamp alone and 0 for neither.
  EXPECT_EQ(seen[0].wanted, 3u);
  EXPECT_EQ(seen[1].wanted, 1u);
  // The message type 2 and the action index 6 set by Localized travel in the request.
  EXPECT_EQ(seen[1].types[0], 2u);
  EXPECT_EQ(seen[1].actionIndexes[0], 6);
}

TEST_F(SessionConfigTest, CommunicationMessagesAreAnsweredLocally) {
  Open();
  // Names 90 to 94 of message type 0 are answered without any request, giving an empty text and a
  // stamp of 0.
  for (const char *name : {"90", "91", "92", "93", "94"}) {
    std::string text = "x";
    QXTimestamp stamp = 5;
    EXPECT_EQ(Localized(name, &text, &stamp), 0) << name;
    EXPECT_EQ(text, "");
    EXPECT_EQ(stamp, 0);
  }
  EXPECT_TRUE(Seen().empty());
  // Of another kind, or another name, they go to the server.
  EXPECT_EQ(Localized("93", nullptr, nullptr, 1), 0);
  EXPECT_EQ(Localized("95"), 0);
  EXPECT_EQ(Seen().size(), 2u);
}

TEST_F(SessionConfigTest, ServerWithoutLocalizedValuesGives9056) {
  // With server option 140 at 0, both the single and the list call return 2 with entry 9056, clear
  // their outputs and send nothing, even for name 93.
  server_.integerOptions[140] = 0;
  Open();
  std::string text = "x";
  QXTimestamp stamp = 5;
  EXPECT_EQ(Localized("Greeting", &text, &stamp), QX_RETURN_ERROR);
  EXPECT_TRUE(HasEntry(status_, 9056));
  EXPECT_EQ(text, "");
  EXPECT_EQ(stamp, 0);
  // Even for a communication message.
  EXPECT_EQ(Localized("93"), QX_RETURN_ERROR);
  QXLocalizedRequestStruct request{"A", 0, 0, 0};
  QXLocalizedRequestList list{1, &request};
  QXValueList values{};
  EXPECT_EQ(QXGetMultipleLocalizedValues(&control_, &list, &values, nullptr, &status_),
            QX_RETURN_ERROR);
  EXPECT_TRUE(HasEntry(status_, 9056));
  EXPECT_TRUE(Seen().empty());
}

TEST_F(SessionConfigTest, ServersBeforeProtocol8HaveNoLocalizedValues) {
  // At protocol 7 the call is refused with 288 before any request is sent, and no entry 91 is
  // added.
  server_.rpc().SetVersions(7, 7);
  Open();
  std::string text = "x";
  EXPECT_EQ(Localized("Greeting", &text), QX_RETURN_ERROR);
  // Protocol 7 has no procedure 99: refused before anything is sent.
  EXPECT_TRUE(HasEntry(status_, 288));
  EXPECT_FALSE(HasEntry(status_, 91));
  EXPECT_EQ(text, "");
  EXPECT_TRUE(Seen().empty());
}

TEST_F(SessionConfigTest, NullRequestsGiveFourWithoutAnEntry) {
  Open();
  QXValueStruct value{};
  // With a null request the single call returns 4 and leaves the status list untouched.
  EXPECT_EQ(QXGetLocalizedValue(&control_, nullptr, &value, nullptr, &status_),
            QX_RETURN_BAD_STATUS);
  EXPECT_EQ(status_.numItems, 0u);
  // The list call refuses before anything else: the status list is not
  // even looked at.
  AppendStatus(&status_, QX_MSG_NOTE, 1, "");
  QXValueList values{};
  EXPECT_EQ(QXGetMultipleLocalizedValues(&control_, nullptr, &values, nullptr, &status_),
            QX_RETURN_BAD_STATUS);
  EXPECT_EQ(status_.numItems, 1u);
  EXPECT_TRUE(Seen().empty());
}

TEST_F(SessionConfigTest, MultipleLocalizedValuesOneEach) {
  Open();
  // All three requests go out in one procedure-114 request; name 93 is answered by the server
  // here, unlike in the single call.
  QXLocalizedRequestStruct requests[3] = {{"A", 0, 0, 0}, {"93", 0, 0, 0}, {"C", 1, 0, 3}};
  QXLocalizedRequestList list{3, requests};
  QXValueList values{};
  QXTimestampList stamps{};
  EXPECT_EQ(QXGetMultipleLocalizedValues(&control_, &list, &values, &stamps, &status_), 0);
  ASSERT_EQ(values.count, 3u);
  ASSERT_EQ(stamps.count, 3u);
  EXPECT_STREQ(values.items[0].value.text, "text of A");
  EXPECT_STREQ(values.items[1].value.text, "text of 93");  // no local answer here
  EXPECT_STREQ(values.items[2].value.text, "text of C");
  EXPECT_EQ(stamps.items[2], 1700000002);
  FreeQXValueList(&values, 0);
  FreeQXTimestampList(&stamps, 0);
  std::vector<LocalizedSeen> seen = Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].procedure, 114u);
  EXPECT_EQ(seen[0].wanted, 3u);
  EXPECT_EQ(seen[0].actionIndexes[2], 3);

  // Values only.
  EXPECT_EQ(QXGetMultipleLocalizedValues(&control_, &list, &values, nullptr, &status_), 0);
  EXPECT_EQ(values.count, 3u);
  FreeQXValueList(&values, 0);
  // Without a stamp list, only the value bit is asked for.
  EXPECT_EQ(Seen().back().wanted, 1u);
}

TEST_F(SessionConfigTest, ResultsNotAskedForAreNotKept) {
  Open();
  {
    std::lock_guard<std::mutex> hold(localized_.lock);
    // The handler then sends results that were not asked for, and the client drops them instead of
    // handing them back.
    localized_.sendUnasked = true;
  }
  QXTimestamp stamp = 0;
  QXLocalizedRequestStruct request{"A", 0, 0, 0};
  EXPECT_EQ(QXGetLocalizedValue(&control_, &request, nullptr, &stamp, &status_), 0);
  // A stamp alone asks with mask 2, and neither output asks with mask 0.
  EXPECT_EQ(Seen().back().wanted, 2u);
  QXLocalizedRequestList list{1, &request};
  EXPECT_EQ(QXGetMultipleLocalizedValues(&control_, &list, nullptr, nullptr, &status_), 0);
  EXPECT_EQ(Seen().back().wanted, 0u);
  // The leak check at exit finds nothing left of the unasked results.
}

}  // namespace
