// The argument checks of the entry points: each family as a table of cases
// with the exact message numbers and appended texts at the boundaries, and
// the repairs the checks make on the caller's records.
#include "validate_fixture.h"

namespace {

char *Text(const char *literal) { return const_cast<char *>(literal); }

// A text allocated on the API heap, as the caller's records hold them.
char *HeapText(const std::string &text) {
  char *copy = static_cast<char *>(QXHeapAlloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// ---- Lengths in the server's character set ----

TEST(ServerCharLength, CountsBytesInTheServersCharacterSet) {
  const std::string latin1 = Repeat("\xE9", 10);  // ten e-acute in ISO 8859-1
  const std::string utf8 = Repeat("\xC3\xA9", 10);
  EXPECT_EQ(ServerCharLength("abc"), 0u) << "no current session";
  {
    SessionScope same(CS_UTF8, CS_UTF8);
    EXPECT_EQ(ServerCharLength(nullptr), 0u);
    EXPECT_EQ(ServerCharLength(""), 0u);
    EXPECT_EQ(ServerCharLength(utf8.c_str()), 20u);
  }
  {
    SessionScope growing(CS_8859_1, CS_UTF8);
    EXPECT_EQ(ServerCharLength(latin1.c_str()), 20u) << "converted length when it grows";
    EXPECT_EQ(ServerCharLength("plain"), 5u);
  }
  {
    SessionScope shrinking(CS_UTF8, CS_8859_1);
    EXPECT_EQ(ServerCharLength(utf8.c_str()), 20u) << "byte length when the conversion is shorter";
  }
}

// ---- Control record and names ----

class ControlRecordTest : public ::testing::Test {
 protected:
  ControlRecordTest() : session_(CS_8859_1, CS_UTF8) {
    control_.sessionId = session_.state()->number;
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "localhost");
  }
  SessionScope session_;
  QXControlStruct control_{};
};

TEST_F(ControlRecordTest, RefusesInOrderWithTheField) {
  const std::string latin1User = Repeat("\xE9", 128);  // 256 bytes on the server
  const std::string latin1Password = Repeat("\xE9", 16);
  struct Row {
    const char *name;
    std::function<void(QXControlStruct &, QXSessionState &)> change;
    std::string entries;
  };
  const std::vector<Row> rows = {
      {"valid", [](QXControlStruct &, QXSessionState &) {}, ""},
      {"empty user", [](QXControlStruct &c, QXSessionState &) { c.user[0] = '\0'; }, "149"},
      {"empty user with a user-name source",
       [](QXControlStruct &c, QXSessionState &s) {
         c.user[0] = '\0';
         s.userNameSource = &s;
       },
       ""},
      {"user of 254", [](QXControlStruct &c, QXSessionState &) { FillField(c.user, 254); }, ""},
      {"user filling its field", [](QXControlStruct &c, QXSessionState &) { FillField(c.user, 255); }, "103 User"},
      {"user growing past 254",
       [&](QXControlStruct &c, QXSessionState &) { std::strcpy(c.user, latin1User.c_str()); }, "103 User"},
      {"password of 30", [](QXControlStruct &c, QXSessionState &) { FillField(c.password, 30); }, ""},
      {"password of 31", [](QXControlStruct &c, QXSessionState &) { FillField(c.password, 31); }, "103 Password"},
      {"password growing past 30",
       [&](QXControlStruct &c, QXSessionState &) { std::strcpy(c.password, latin1Password.c_str()); },
       "103 Password"},
      {"authentication of 2047",
       [](QXControlStruct &c, QXSessionState &) { FillField(c.authentication, 2047); }, ""},
      {"authentication of 2048",
       [](QXControlStruct &c, QXSessionState &) { FillField(c.authentication, 2048); },
       "103 Authentication String"},
      {"empty server", [](QXControlStruct &c, QXSessionState &) { c.server[0] = '\0'; }, "150"},
      {"known character set", [](QXControlStruct &c, QXSessionState &) { std::strcpy(c.charset, "UTF-8"); }, ""},
      {"unknown character set",
       [](QXControlStruct &c, QXSessionState &) { std::strcpy(c.charset, "no-such-set"); }, "8853"},
      {"first refusal only",
       [](QXControlStruct &c, QXSessionState &) {
         FillField(c.password, 31);
         c.server[0] = '\0';
         std::strcpy(c.charset, "no-such-set");
       },
       "103 Password"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    QXControlStruct control = control_;
    session_.state()->userNameSource = nullptr;
    row.change(control, *session_.state());
    Status status;
    int32_t result = CheckControlRecord(&control, &status.list);
    EXPECT_EQ(Entries(status.list), row.entries);
    EXPECT_EQ(result, row.entries.empty() ? 0 : 2);
  }
}

TEST(ControlRecord, SessionLookup) {
  QXControlStruct control{};
  std::strcpy(control.user, "Demo");
  std::strcpy(control.server, "localhost");
  {
    Status status;
    EXPECT_EQ(CheckControlRecord(nullptr, &status.list), 3);
    EXPECT_EQ(Entries(status.list), "") << "no session and no record: nothing appended";
  }
  {
    Status status;
    control.sessionId = 0x7fffffff;
    EXPECT_EQ(CheckControlRecord(&control, &status.list), 3);
    EXPECT_EQ(Entries(status.list), "161");
  }
  {
    SessionScope session;
    Status status;
    EXPECT_EQ(CheckControlRecord(nullptr, &status.list), 2);
    EXPECT_EQ(Entries(status.list), "149");
  }
}

TEST(Names, LimitsInServerCharacters) {
  SessionScope session(CS_8859_1, CS_UTF8);
  static const std::string n254 = Repeat("a", 254), n255 = Repeat("a", 255);
  static const std::string grows254 = Repeat("\xE9", 127), grows256 = Repeat("\xE9", 128);
  static const std::string s64 = Repeat("s", 64), s65 = Repeat("s", 65);
  QXControlStruct control{};
  control.sessionId = session.state()->number;
  std::strcpy(control.user, "Demo");
  std::strcpy(control.server, "localhost");
  QXControlStruct *c = &control;
  RunCases({
      {"null name", [](QXStatusList *s) { return CheckName(nullptr, false, s); }, "102"},
      {"null optional name", [](QXStatusList *s) { return CheckName(nullptr, true, s); }, ""},
      {"empty name", [](QXStatusList *s) { return CheckName("", false, s); }, "102"},
      {"empty optional name", [](QXStatusList *s) { return CheckName("", true, s); }, ""},
      {"name of 254", [](QXStatusList *s) { return CheckName(n254.c_str(), false, s); }, ""},
      {"name of 255", [](QXStatusList *s) { return CheckName(n255.c_str(), false, s); }, "103"},
      {"optional name of 255", [](QXStatusList *s) { return CheckName(n255.c_str(), true, s); }, "103"},
      {"name of 254 after conversion", [](QXStatusList *s) { return CheckName(grows254.c_str(), false, s); }, ""},
      {"name growing to 256", [](QXStatusList *s) { return CheckName(grows256.c_str(), false, s); }, "103"},
      {"server of 64", [](QXStatusList *s) { return CheckServerName(s64.c_str(), false, s); }, ""},
      {"server of 65", [](QXStatusList *s) { return CheckServerName(s65.c_str(), false, s); }, "103"},
      {"empty server", [](QXStatusList *s) { return CheckServerName("", false, s); }, "102"},
      {"empty optional server", [](QXStatusList *s) { return CheckServerName("", true, s); }, ""},
      {"control and name", [c](QXStatusList *s) { return CheckControlAndName(c, "Form", false, s); }, ""},
      {"control and missing name", [c](QXStatusList *s) { return CheckControlAndName(c, "", false, s); }, "102"},
      {"rename without new name", [c](QXStatusList *s) { return CheckControlAndRename(c, "Form", "", s); }, ""},
      {"rename without name", [c](QXStatusList *s) { return CheckControlAndRename(c, "", "New", s); }, "102"},
      {"rename to a long name",
       [c](QXStatusList *s) { return CheckControlAndRename(c, "Form", n255.c_str(), s); }, "103"},
      {"list args", [c](QXStatusList *s) { return CheckControlAndListArgs(c, nullptr, false, s); }, ""},
      {"list args long name",
       [c](QXStatusList *s) { return CheckControlAndListArgs(c, n255.c_str(), true, s); }, "103"},
      {"list args without output", [c](QXStatusList *s) { return CheckControlAndListArgs(c, "", true, s); }, "105"},
      {"items present", [](QXStatusList *s) { return CheckItemsPresent(0, nullptr, s); }, ""},
      {"items missing", [](QXStatusList *s) { return CheckItemsPresent(2, nullptr, s); }, "165"},
  });
}

}  // namespace
