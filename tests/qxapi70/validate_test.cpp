// The argument checks of the entry points: each family as a table of cases
// with the exact message numbers and appended texts at the boundaries, and
// the repairs the checks make on the caller's records.
#include "validate_fixture.h"

#include <cstdlib>

#include "demo_session.h"
#include "forked_child.h"
#include "qx/api/codecs.h"
#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qxcrypto/key_set.h"
#include "qxcrypto/text_cipher.h"
#include "server_process.h"

namespace {

// Casts away const so literals can fill the char* fields of the API records. The tests pass these
// only where the checks read the text. The repairs tested below replace null pointers with new
// texts, which the tests then release with QXHeapFree.
char *Text(const char *literal) { return const_cast<char *>(literal); }

// A text allocated on the API heap, as the caller's records hold them.
char *HeapText(const std::string &text) {
  // The text is allocated with QXHeapAlloc rather than new because the password fixture's TearDown
  // releases each option text with QXHeapFree. That holds whether the field still points at this
  // copy or at whatever PrepareServerInfoPasswords left there. The extra byte is for the
  // terminating null.
  char *copy = static_cast<char *>(QXHeapAlloc(text.size() + 1));
  // Copies size() + 1 bytes, so the terminating null from c_str() is included. For "secret" that
  // is 7 bytes into a 7-byte block.
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// ---- Lengths in the server's character set ----

TEST(ServerCharLength, CountsBytesInTheServersCharacterSet) {
  // Each of these one-byte characters becomes two bytes in UTF-8. So with a Latin-1 caller and a
  // UTF-8 server, the local length of 10 becomes a server length of 20.
  const std::string latin1 = Repeat("\xE9", 10);  // ten e-acute in ISO 8859-1
  // The same ten characters already in UTF-8, 20 bytes. With a UTF-8 caller the text needs no
  // growth on a UTF-8 server and shrinks to 10 on a Latin-1 server.
  const std::string utf8 = Repeat("\xC3\xA9", 10);
  // Without a SessionScope there is no current session to take the character sets from. The length
  // is then 0 even for a non-empty text.
  EXPECT_EQ(ServerCharLength("abc"), 0u) << "no current session";
  {
    // The first SessionScope argument is the caller's character set and the second the server's,
    // as the growing and shrinking blocks below show. With both equal, no conversion happens and
    // the byte count is returned as is.
    SessionScope same(CS_UTF8, CS_UTF8);
    // A null text and an empty text both count as 0, so callers can pass an unset field without a
    // separate null test.
    EXPECT_EQ(ServerCharLength(nullptr), 0u);
    EXPECT_EQ(ServerCharLength(""), 0u);
    // Same sets on both sides: the 20 UTF-8 bytes are counted as 20.
    EXPECT_EQ(ServerCharLength(utf8.c_str()), 20u);
  }
  {
    // Latin-1 caller, UTF-8 server: texts with characters above 0x7F grow on conversion.
    SessionScope growing(CS_8859_1, CS_UTF8);
    // Ten Latin-1 bytes convert to 20 UTF-8 bytes, and 20 is returned, not the local 10.
    EXPECT_EQ(ServerCharLength(latin1.c_str()), 20u) << "converted length when it grows";
    // Plain ASCII has the same bytes in both sets, so the conversion changes nothing: 5.
    EXPECT_EQ(ServerCharLength("plain"), 5u);
  }
  {
    // UTF-8 caller, Latin-1 server: the 20 bytes would convert to 10. The result is still 20, so
    // the function returns the larger of the local byte count and the converted count: max(20, 10)
    // = 20.
    SessionScope shrinking(CS_UTF8, CS_8859_1);
    EXPECT_EQ(ServerCharLength(utf8.c_str()), 20u) << "byte length when the conversion is shorter";
  }
}

// ---- Control record and names ----

class ControlRecordTest : public ::testing::Test {
 protected:
  // Every row of the fixture runs with a Latin-1 caller and a UTF-8 server, so the "growing" rows
  // can push a short local text past a server limit. The record starts valid, with a user and a
  // server, because an empty user gives 149 and an empty server gives 150.
  ControlRecordTest() : session_(CS_8859_1, CS_UTF8) {
    // The record names its session by number. CheckControlRecord finds the session through it; the
    // SessionLookup test shows that an unknown number gives 161 and result 3.
    control_.sessionId = session_.state()->number;
    // strcpy is bounded here only by the short literals; both fit in the fixed-size name fields.
    std::strcpy(control_.user, "Demo");
    std::strcpy(control_.server, "localhost");
  }
  // session_ is declared before control_, so it is constructed first. The constructor body can
  // then read session_.state() while filling control_.
  SessionScope session_;
  // The empty braces zero every field of the record. Password, authentication and character set
  // therefore start as empty texts, which the rows treat as valid.
  QXControlStruct control_{};
};

// Each row starts from a copy of the fixture's valid record, applies one change and expects
// exactly the listed entries. Entries are the message number, then the appended text, with several
// entries joined by ", ". The result is 0 when nothing is appended and 2 otherwise.
TEST_F(ControlRecordTest, RefusesInOrderWithTheField) {
  // A local length of 128 passes any local size test, so only the converted length of 256 can
  // cause the refusal. This shows the user limit is measured in server bytes.
  const std::string latin1User = Repeat("\xE9", 128);  // 256 bytes on the server
  // Sixteen local bytes become 32 server bytes, past the password limit of 30 shown by the
  // "password of 30" and "password of 31" rows.
  const std::string latin1Password = Repeat("\xE9", 16);
  // A table row: the trace name, a change to the copied record and to the shared session state,
  // and the entries the check must append.
  struct Row {
    const char *name;
    // The change also receives the session state because the user-name-source row makes an empty
    // user acceptable through the session rather than through the record.
    std::function<void(QXControlStruct &, QXSessionState &)> change;
    std::string entries;
  };
  // The rows give the boundaries: user 254 passes and 255 fails, password 30 and 31,
  // authentication 2047 and 2048. Texts that grow on conversion fail the same limits.
  const std::vector<Row> rows = {
      {"valid", [](QXControlStruct &, QXSessionState &) {}, ""},
      {"empty user", [](QXControlStruct &c, QXSessionState &) { c.user[0] = '\0'; }, "149"},
      {"empty user with a user-name source",
       [](QXControlStruct &c, QXSessionState &s) {
         // Empties the user, which on its own is refused with 149.
         c.user[0] = '\0';
         // With a non-null user-name source in the session, the empty user passes with no entry.
         // The row uses the state's own address only to have a non-null pointer at hand.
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
         // Three faults at once: a password one byte too long, no server, and an unknown character
         // set.
         FillField(c.password, 31);
         // An empty server alone would give 150.
         c.server[0] = '\0';
         // An unknown character set alone would give 8853. Only "103 Password" is expected, so the
         // check stops at the first refusal, and the password is checked before the server and the
         // character set.
         std::strcpy(c.charset, "no-such-set");
       },
       "103 Password"},
  };
  // The rows share session_ and its state, so each iteration undoes what the previous row changed.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // Copied by value, so a row's change never reaches control_ or the next row.
    QXControlStruct control = control_;
    // Clears the user-name source, which the previous row may have set; without this, every later
    // empty-user row would pass.
    session_.state()->userNameSource = nullptr;
    row.change(control, *session_.state());
    // A fresh status per row keeps one row's entries out of the next row's comparison.
    Status status;
    int32_t result = CheckControlRecord(&control, &status.list);
    // Entries renders the list as "number text" items joined by ", ", so "103 User" is message 103
    // with the field name appended.
    EXPECT_EQ(Entries(status.list), row.entries);
    // The result is 2 for any refusal here and 0 for a clean record. A warning gives 1 instead, as
    // the permission-list test at the end of the Forms test shows.
    EXPECT_EQ(result, row.entries.empty() ? 0 : 2);
  }
}

// Separates two failure codes: 3 when no session can be found, and 2 when a session exists but the
// record is refused.
TEST(ControlRecord, SessionLookup) {
  // The user and server are set so that, once a session is found, the record itself would pass.
  QXControlStruct control{};
  std::strcpy(control.user, "Demo");
  std::strcpy(control.server, "localhost");
  {
    Status status;
    // With no session open and no record, the result is 3 and, as the assertion shows, nothing is
    // appended. The caller sees only the code.
    EXPECT_EQ(CheckControlRecord(nullptr, &status.list), 3);
    EXPECT_EQ(Entries(status.list), "") << "no session and no record: nothing appended";
  }
  {
    Status status;
    // No SessionScope is open, so no session has this number. The lookup fails and appends 161
    // with result 3, unlike the null-record case above.
    control.sessionId = 0x7fffffff;
    // 0x7fffffff is the largest positive int32.
    EXPECT_EQ(CheckControlRecord(&control, &status.list), 3);
    EXPECT_EQ(Entries(status.list), "161");
  }
  {
    // A default SessionScope makes a current session, so a null record is no longer a lookup
    // failure.
    SessionScope session;
    Status status;
    // With a session, a null record gives result 2 and the same 149 as an empty user.
    EXPECT_EQ(CheckControlRecord(nullptr, &status.list), 2);
    EXPECT_EQ(Entries(status.list), "149");
  }
}

// Name limits are counted in server bytes: general names up to 254, server names up to 64. An
// empty or null name is refused with 102 unless the optional flag is set.
TEST(Names, LimitsInServerCharacters) {
  SessionScope session(CS_8859_1, CS_UTF8);
  // Static locals, so the captureless lambdas below can use them; a lambda may name a variable of
  // static storage duration without capturing it.
  static const std::string n254 = Repeat("a", 254), n255 = Repeat("a", 255);
  // 127 Latin-1 bytes convert to 254 UTF-8 bytes and pass. Adding one "a" gives 128 local bytes
  // and 255 on the server, which is refused with 103.
  static const std::string grows254 = Repeat("\xE9", 127), grows255 = grows254 + "a";
  // 64 and 65 characters, one on each side of the server-name limit.
  static const std::string s64 = Repeat("s", 64), s65 = Repeat("s", 65);
  // A valid record for the combined checks, so their own name arguments decide each row.
  QXControlStruct control{};
  // Ties the record to the scope's session so the control-record part of the combined checks finds
  // it.
  control.sessionId = session.state()->number;
  std::strcpy(control.user, "Demo");
  std::strcpy(control.server, "localhost");
  // A plain pointer, captured by value in the lambdas, so each case sees the same valid record.
  QXControlStruct *c = &control;
  // Each case has a name, a call that fills the given status list and returns a code, and the
  // entries the call must leave. Note the two limits here: the optional flag excuses only an
  // absent name, never one that is too long. The rename check accepts an empty new name but not an
  // empty old one.
  RunCases({
      {"null name", [](QXStatusList *s) { return CheckName(nullptr, false, s); }, "102"},
      {"null optional name", [](QXStatusList *s) { return CheckName(nullptr, true, s); }, ""},
      {"empty name", [](QXStatusList *s) { return CheckName("", false, s); }, "102"},
      {"empty optional name", [](QXStatusList *s) { return CheckName("", true, s); }, ""},
      {"name of 254", [](QXStatusList *s) { return CheckName(n254.c_str(), false, s); }, ""},
      {"name of 255", [](QXStatusList *s) { return CheckName(n255.c_str(), false, s); }, "103"},
      {"optional name of 255", [](QXStatusList *s) { return CheckName(n255.c_str(), true, s); }, "103"},
      {"name of 254 after conversion", [](QXStatusList *s) { return CheckName(grows254.c_str(), false, s); }, ""},
      {"name of 128 growing to 255", [](QXStatusList *s) { return CheckName(grows255.c_str(), false, s); }, "103"},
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

// ---- Entries and values ----

TEST(EntryIds, PartsAndLists) {
  // The entry-id checks need a current session.
  SessionScope session;
  // A static buffer lets the captureless lambdas reach it. Each make call overwrites it from index
  // 0, so a list built by make is valid only until the next make.
  static QXEntryId ids[3];
  // Builds a list over the shared buffer with one part per argument, copying each literal into its
  // fixed-size id.
  auto make = [](std::initializer_list<const char *> parts) {
    // Starts at count 0 and counts up, so the list's count always matches the number of parts
    // copied.
    QXEntryIdList list{0, ids};
    // Copies the part, then advances the count.
    for (const char *p : parts) std::strcpy(ids[list.count++], p);
    return list;
  };
  // "One part" uses 15 characters, the longest a part may be, since 16 gives 121. A list with at
  // least one non-empty part passes, and all-empty parts give 100. A null list gives 100 or 106
  // depending on the flag. A count with no items pointer gives 165.
  RunCases({
      {"one part", [&](QXStatusList *s) { QXEntryIdList l = make({"000000000000001"}); return CheckEntryId(&l, false, s); }, ""},
      {"empty and full part", [&](QXStatusList *s) { QXEntryIdList l = make({"", "1"}); return CheckEntryId(&l, false, s); }, ""},
      {"null with flag", [](QXStatusList *s) { return CheckEntryId(nullptr, true, s); }, "100"},
      {"null without flag", [](QXStatusList *s) { return CheckEntryId(nullptr, false, s); }, "106"},
      {"count without items", [](QXStatusList *s) { QXEntryIdList l{1, nullptr}; return CheckEntryId(&l, false, s); }, "165"},
      {"all parts empty", [&](QXStatusList *s) { QXEntryIdList l = make({"", ""}); return CheckEntryId(&l, false, s); }, "100"},
      {"part of 16", [&](QXStatusList *s) {
         // Starts a one-part list, then overwrites that part in place.
         QXEntryIdList l = make({"1"});
         // Sixteen bytes in the shared part, one past the limit.
         FillField(ids[0], 16);
         return CheckEntryId(&l, false, s);
       }, "121"},
  });
  // The second entry id of a list of lists with a part of 16 bytes.
  QXEntryId good[1] = {"1"};
  // A one-id list whose only part is 16 bytes, for the list-of-lists case.
  QXEntryId bad[1];
  // Sixteen bytes, refused with 121 as in the single-list case.
  FillField(bad[0], 16);
  // Two lists of one id each: the first valid, the second refused.
  QXEntryIdList lists[2] = {{1, good}, {1, bad}};
  // Covers both lists. The "list of lists" case uses only the first.
  QXEntryIdListList all{2, lists};
  // The refusal of an id inside the second list surfaces as the id's own 121, with no extra
  // list-level entry. A null list of lists passes only when optional, and gives 106 otherwise.
  RunCases({
      {"list of lists", [&](QXStatusList *s) { QXEntryIdListList one{1, lists}; return CheckEntryIdListList(&one, false, s); }, ""},
      {"second id refused", [&](QXStatusList *s) { return CheckEntryIdListList(&all, false, s); }, "121"},
      {"missing list", [](QXStatusList *s) { return CheckEntryIdListList(nullptr, false, s); }, "106"},
      {"missing optional list", [](QXStatusList *s) { return CheckEntryIdListList(nullptr, true, s); }, ""},
  });
}

// A zeroed record with its kind code set.
template <class Record, class Kind>
Record WithKind(Kind Record::*member, Kind kind) {
  // The empty braces zero every field and union member, so every pointer in the record is null
  // until a test sets it.
  Record record{};
  // Sets the kind field through the member pointer, which lets one helper serve values, operands
  // and actions.
  record.*member = kind;
  // Returned by value: each call gives a separate zeroed record.
  return record;
}

// A value of the given type with a zeroed union, so pointer-bearing types get a null pointer. That
// is the case the null-pointer test relies on.
QXValueStruct OfType(QXDataType type) { return WithKind(&QXValueStruct::dataType, type); }

// A keyword value. The Values test shows 42 is the highest keyword that passes and 43 is refused
// with 197.
QXValueStruct Keyword(uint32_t k) {
  QXValueStruct v = OfType(QX_DATA_TYPE_KEYWORD);
  // Sets the keyword after the type so the zeroed union keeps only this member set.
  v.value.keyword = k;
  return v;
}

// Boundaries for single values and their lists: keyword 42 and 43, data type 43 and 44. A refused
// item inside a field-value list gets a list-level entry after its own, so "110, 124" means data
// type 50 is refused and then the list is.
TEST(Values, TypesKeywordsAndLists) {
  // The value checks need a current session.
  SessionScope session;
  // An empty value list is refused with 203. A field-value list with a count but no items pointer
  // gives 165 even when the list is optional.
  RunCases({
      {"keyword 42", [](QXStatusList *s) { QXValueStruct v = Keyword(42); return CheckValue(&v, s); }, ""},
      {"keyword 43", [](QXStatusList *s) { QXValueStruct v = Keyword(43); return CheckValue(&v, s); }, "197"},
      {"data type 43", [](QXStatusList *s) { QXValueStruct v = OfType(43); return CheckValue(&v, s); }, ""},
      {"data type 44", [](QXStatusList *s) { QXValueStruct v = OfType(44); return CheckValue(&v, s); }, "110"},
      {"value list", [](QXStatusList *s) { QXValueStruct v[2] = {Keyword(1), OfType(2)}; QXValueList l{2, v}; return CheckValueList(&l, s); }, ""},
      {"value list refused", [](QXStatusList *s) { QXValueStruct v[2] = {Keyword(1), Keyword(99)}; QXValueList l{2, v}; return CheckValueList(&l, s); }, "197"},
      {"empty value list", [](QXStatusList *s) { QXValueList l{0, nullptr}; return CheckValueList(&l, s); }, "203"},
      {"field values", [](QXStatusList *s) {
         // Field 1 holds a valid keyword; field 2 holds type 2 with a zeroed union.
         QXFieldValueStruct f[2] = {{1, Keyword(1)}, {2, OfType(2)}};
         QXFieldValueList l{2, f};
         // false makes the list required.
         return CheckFieldValueList(&l, false, s);
       }, ""},
      {"field value refused", [](QXStatusList *s) {
         // The second item's type 50 is past the data-type limit of 43.
         QXFieldValueStruct f[2] = {{1, Keyword(1)}, {2, OfType(50)}};
         QXFieldValueList l{2, f};
         // The first item passes and the second is refused, so the entries are the item's 110 and
         // then the list's 124.
         return CheckFieldValueList(&l, false, s);
       }, "110, 124"},
      {"missing field values", [](QXStatusList *s) { return CheckFieldValueList(nullptr, false, s); }, "104"},
      {"missing optional field values", [](QXStatusList *s) { return CheckFieldValueList(nullptr, true, s); }, ""},
      {"field values without items", [](QXStatusList *s) { QXFieldValueList l{3, nullptr}; return CheckFieldValueList(&l, true, s); }, "165"},
  });
}

// A value whose type carries a pointer but whose pointer is null is not refused. Its type is
// rewritten to 0 and the check returns 0. Integer carries no pointer and keeps its type.
TEST(Values, NullPointersBecomeTheNullValue) {
  // CheckValue needs a current session.
  SessionScope session;
  // The type given to the check and the type expected afterwards.
  struct Row {
    QXDataType type;
    QXDataType after;
  };
  // OfType leaves the union zeroed, so each of the nine pointer-bearing types arrives with a null
  // pointer.
  const Row rows[] = {
      {QX_DATA_TYPE_CHAR, 0},     {QX_DATA_TYPE_DIARY, 0},   {QX_DATA_TYPE_BYTES, 0},
      {QX_DATA_TYPE_DECIMAL, 0},  {QX_DATA_TYPE_ATTACH, 0},  {QX_DATA_TYPE_COORDS, 0},
      {QX_DATA_TYPE_VIEW, 0},     {QX_DATA_TYPE_DISPLAY, 0}, {QX_DATA_TYPE_CURRENCY, 0},
      {QX_DATA_TYPE_INTEGER, QX_DATA_TYPE_INTEGER},
  };
  // One value per type, each checked on its own status.
  for (const Row &row : rows) {
    // The trace prints the type number of a failing row.
    SCOPED_TRACE(row.type);
    QXValueStruct v = OfType(row.type);
    Status status;
    // The result is 0 and nothing is refused: the null pointer is repaired rather than reported.
    EXPECT_EQ(CheckValue(&v, &status.list), 0);
    // The check rewrites the caller's record in place.
    EXPECT_EQ(v.dataType, row.after);
  }
  // Repaired inside a field-value list that is refused later on.
  QXFieldValueStruct f[2] = {{1, OfType(QX_DATA_TYPE_CHAR)}, {2, Keyword(77)}};
  // The first item needs a repair and the second is refused with keyword 77.
  QXFieldValueList list{2, f};
  Status status;
  // The list as a whole is refused, with result 2, because of the second item.
  EXPECT_EQ(CheckFieldValueList(&list, false, &status.list), 2);
  // The first item's repair has already happened and is not undone by the later refusal. Callers
  // may find their records changed even when the call fails.
  EXPECT_EQ(f[0].value.dataType, QX_DATA_TYPE_NULL);
}

// A currency value whose record lacks its value text is retyped to the null
// value, and that is all: the record is the caller's, wherever it lives, and
// is neither freed, replaced nor written. Each row runs in a child process
// of its own, so a call that frees or writes where it must not fails its row
// alone (a crash, or a leak that LeakSanitizer reports on the child's exit).
// The entry server is the test-server program, so that the children share
// no server threads with this process.
enum class Storage { Stack, Static, Heap };
// The three paths by which the currency value reaches the check: directly, inside an encoded
// qualifier, and inside an entry sent to the server.
enum class Call { Check, Encode, CreateEntry };

// Each test gets its own server process and demo session, started in SetUp and ended in TearDown.
// The entry count asserted later therefore covers only this test's rows.
class CallerCurrencyRecords : public ::testing::Test {
 protected:
  // ASSERT_TRUE in SetUp stops the test before the session is begun if the server fails to start.
  void SetUp() override {
    // QX_BINARY_DIR comes from the build. The server program is started from its bin directory.
    ASSERT_TRUE(server_.Start(std::string(QX_BINARY_DIR) + "/bin/qxtestserver"));
    // Fills control_ for the session on the server's port and records any messages in status_. The
    // rows and the final reads use this control_.
    qxtest::BeginDemoSession(workDir_, "qxcurrency", server_.port(), &control_, &status_);
  }
  // Ends the session begun in SetUp, with the same work directory, record and status.
  void TearDown() override { qxtest::EndDemoSession(workDir_, &control_, &status_); }

  // The call on `value`; its result.
  int32_t Run(Call call, QXValueStruct *value, QXStatusList *status) {
    // Each branch hands the call a value whose currency pointer is the caller's record, then
    // copies back whatever value the call left, so the child can check it.
    switch (call) {
      // The direct check needs a current session, so one is opened for this branch alone.
      case Call::Check: {
        SessionScope session;
        return CheckValue(value, status);
      }
      // A relational qualifier comparing field 8, on the left, with the value, on the right.
      case Call::Encode: {
        QXRelOpStruct relation{};
        relation.operation = 1;
        relation.operandLeft.tag = 1;
        relation.operandLeft.u.fieldId = 8;
        relation.operandRight.tag = 2;
        // The relation holds a copy of the value struct, but the copy's currency pointer still
        // points at the caller's record.
        relation.operandRight.u.value = *value;
        QXQualifierStruct qualifier{};
        qualifier.operation = 4;
        // The qualifier points at the local relation, which lives until the end of this branch.
        qualifier.u.relationalOperation = &relation;
        char *text = nullptr;
        // Encoding runs the value through the checks before writing the qualifier text.
        int32_t rc = QXEncodeQXQualifierStruct(&control_, &qualifier, &text, status);
        // The exact text is expected. Any other text, or none, sets the result to 9, which the
        // child counts as a failure since it is 2 or more.
        if (text == nullptr || std::strcmp(text, "4\\1\\1\\8\\2\\0\\") != 0) rc = 9;
        QXHeapFree(text);
        *value = relation.operandRight.u.value;
        return rc;
      }
      case Call::CreateEntry: {
        // A one-field entry for field 8 whose value is a copy sharing the caller's record.
        QXFieldValueStruct item{8, *value};
        QXFieldValueList values{1, &item};
        QXEntryId id;
        // The entry is created on the test server in the session from SetUp.
        int32_t rc = QXCreateEntry(&control_, "Form", &values, id, status);
        *value = item.value;
        return rc;
      }
    }
    // Reached only for a Call outside the enum; 9 counts as a failure in the child.
    return 9;
  }

  // In the child: 0 when the call succeeded, sent the null value, and left
  // the caller's record where and as it was; otherwise which part failed.
  int RunInChild(Storage storage, Call call) {
    // A static record, so one row tests storage that a call must never free.
    static QXCurrencyStruct staticRecord{};
    QXCurrencyStruct stackRecord{};
    // Picks the record's storage for the row. calloc zeroes the heap record, so all three start
    // with a null value text and an empty list of functional currencies.
    QXCurrencyStruct *record = storage == Storage::Stack    ? &stackRecord
                               : storage == Storage::Static ? &staticRecord
                                                            : static_cast<QXCurrencyStruct *>(std::calloc(1, sizeof(QXCurrencyStruct)));
    // A failed allocation ends the child with 1, which the parent reports as a failed row.
    if (record == nullptr) return 1;
    // Known contents, compared after the call to catch any write into the record.
    std::strcpy(record->currencyCode, "EUR");
    // 86400 is compared unchanged after the call.
    record->conversionDate = 86400;
    QXValueStruct value{};
    value.dataType = QX_DATA_TYPE_CURRENCY;
    // A currency value with no value text: the case the call must retype to the null value.
    value.value.currency = record;
    // The child's own status list, released before the result is examined.
    QXStatusList status{};
    // Results of 2 or more become failure code 2. Success, or a warning of 1, counts as 0.
    int result = Run(call, &value, &status) >= 2 ? 2 : 0;
    // Frees the status entries so a leak check on the child's exit sees no leftovers from them.
    FreeQXStatusList(&status, 0);
    // 3: the value was not retyped to the null value.
    if (result == 0 && value.dataType != QX_DATA_TYPE_NULL) result = 3;
    // 4: the value's pointer no longer points at the caller's record, so it was replaced.
    if (result == 0 && value.value.currency != record) result = 4;
    // 5: a field of the record changed. Only the fields set before the call are compared.
    if (result == 0 && (record->value != nullptr || std::strcmp(record->currencyCode, "EUR") != 0 ||
                        record->conversionDate != 86400 || record->functionalCurrencies.count != 0 ||
                        record->functionalCurrencies.items != nullptr))
      result = 5;
    // The heap record is freed by the caller, as the row names say. If the call had already freed
    // it, this second free would fail the child.
    if (storage == Storage::Heap) std::free(record);
    // Becomes the child's exit code, which the parent expects to be 0.
    return result;
  }

  // Work directory for the demo session, handed to both BeginDemoSession and EndDemoSession.
  qxtest::SessionWorkDir workDir_;
  // The server process started in SetUp; its port is handed to the session.
  qxtest::ServerProcess server_;
  // The session's control record, filled by BeginDemoSession and used by every entry call.
  QXControlStruct control_{};
  // Collects messages from the session calls and the reads in the test body.
  QXStatusList status_{};
};

// Nine rows: each of the three calls with each of the three storages. Then the entries created by
// the three create-entry rows are read back from the server.
TEST_F(CallerCurrencyRecords, AreRetypedNeverFreedOrWritten) {
  struct Row {
    const char *name;
    Storage storage;
    Call call;
  };
  // Each row runs in its own child, so a crash or leak fails only its own row.
  const Row rows[] = {
      {"check, stack record", Storage::Stack, Call::Check},
      {"check, static record", Storage::Static, Call::Check},
      {"check, heap record freed by the caller", Storage::Heap, Call::Check},
      {"encode, stack record", Storage::Stack, Call::Encode},
      {"encode, static record", Storage::Static, Call::Encode},
      {"encode, heap record freed by the caller", Storage::Heap, Call::Encode},
      {"create entry, stack record", Storage::Stack, Call::CreateEntry},
      {"create entry, static record", Storage::Static, Call::CreateEntry},
      {"create entry, heap record freed by the caller", Storage::Heap, Call::CreateEntry},
  };
  // Runs each row in a child and expects exit 0. A nonzero exit names the failing check (1 to 5),
  // and a crash gives a nonzero exit too.
  for (const Row &row : rows) {
    // ExitCodeInChild runs the lambda in the child and returns its exit code to this process.
    EXPECT_EQ(0, qxtest::ExitCodeInChild([&] { return RunInChild(row.storage, row.call); })) << row.name;
  }
  // What the entry calls sent: field 8 as the null value, in each of the
  // three entries.
  QXEntryListList list{};
  // Receives the number of matching entries from QXGetListEntry.
  uint32_t matches = 0;
  // Lists the form's entries. The null and zero arguments leave out any qualifier, field list or
  // limits.
  ASSERT_EQ(QXGetListEntry(&control_, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches, &status_), 0);
  // Three entries, one per create-entry row. The check and encode rows create none, and each test
  // starts its own server.
  ASSERT_EQ(list.count, 3u);
  for (uint32_t i = 0; i < list.count; ++i) {
    QXFieldValueList got{};
    // Reads the entry's field values into got, which must then be freed.
    ASSERT_EQ(QXGetEntry(&control_, "Form", &list.items[i].entryId, nullptr, &got, &status_), 0);
    ASSERT_EQ(got.count, 1u);
    // Only field 8 was sent, and it comes back as the only field.
    EXPECT_EQ(got.items[0].fieldId, 8u);
    // The server stored the null value, so the value sent was already retyped before it left the
    // child.
    EXPECT_EQ(got.items[0].value.dataType, QX_DATA_TYPE_NULL);
    // Frees the values QXGetEntry allocated for this entry.
    FreeQXFieldValueList(&got, 0);
  }
  // Frees the entry list QXGetListEntry allocated.
  FreeQXEntryListList(&list, 0);
}

// Entry-list fields, sort lists, name lists and enumeration items. A refused item in a name or
// item list gets a list-level 114 after its own entry.
TEST(Lists, EntryListFieldsSortsAndNames) {
  // The list checks need a current session.
  SessionScope session;
  // Static arrays, so the captureless builders can reach them. Each call rewrites both elements.
  static QXName names[2];
  static QXEnumItemStruct items[2];
  // The first name is fixed and valid; the second is filled to the given length. So "names" with
  // 254 passes and 255 is refused.
  auto nameList = [](size_t firstLength) {
    std::strcpy(names[0], "Status");
    FillField(names[1], firstLength);
    return QXNameList{2, names};
  };
  // The first item is valid; the second item's name is filled to the given length.
  auto itemList = [](size_t secondLength) {
    std::strcpy(items[0].itemName, "New");
    FillField(items[1].itemName, secondLength);
    return QXEnumItemList{2, items};
  };
  // A list field with the given id, column width and separator length. The cases show a separator
  // of 9 passes and 10 is refused for id 1.
  auto field = [](QXInternalId id, uint32_t width, size_t separator) {
    QXEntryListFieldStruct f{};
    f.fieldId = id;
    f.columnWidth = width;
    FillField(f.separator, separator);
    // Returned by value; each case wraps it in a one-item list.
    return f;
  };
  // Id 99 passes with width 0 and an overlong separator, so a field with that id is not checked at
  // all. Id 0 and width 0 are each refused with 214. A null list passes. Sort order 3 gives the
  // item's 153 and then the list's 152. An item list with count 0 is refused with 113 even though
  // the list itself is present.
  RunCases({
      {"list field", [&](QXStatusList *s) { auto f = field(1, 10, 9); QXEntryListFieldList l{1, &f}; return CheckEntryListFieldList(&l, s); }, ""},
      {"list field id 99 unchecked", [&](QXStatusList *s) { auto f = field(99, 0, 10); QXEntryListFieldList l{1, &f}; return CheckEntryListFieldList(&l, s); }, ""},
      {"list field id 0", [&](QXStatusList *s) { auto f = field(0, 10, 1); QXEntryListFieldList l{1, &f}; return CheckEntryListFieldList(&l, s); }, "214"},
      {"list field width 0", [&](QXStatusList *s) { auto f = field(1, 0, 1); QXEntryListFieldList l{1, &f}; return CheckEntryListFieldList(&l, s); }, "214"},
      {"separator without end", [&](QXStatusList *s) { auto f = field(1, 5, 10); QXEntryListFieldList l{1, &f}; return CheckEntryListFieldList(&l, s); }, "214"},
      {"no list fields", [](QXStatusList *s) { return CheckEntryListFieldList(nullptr, s); }, ""},
      {"sort orders", [](QXStatusList *s) { QXSortStruct o[2] = {{1, 1}, {2, 2}}; QXSortList l{2, o}; return CheckSortList(&l, s); }, ""},
      {"sort order 3", [](QXStatusList *s) { QXSortStruct o[2] = {{1, 1}, {2, 3}}; QXSortList l{2, o}; return CheckSortList(&l, s); }, "153, 152"},
      {"sort list without items", [](QXStatusList *s) { QXSortList l{1, nullptr}; return CheckSortList(&l, s); }, "165"},
      {"names", [&](QXStatusList *s) { QXNameList l = nameList(254); return CheckNameList(&l, false, s); }, ""},
      {"empty name", [&](QXStatusList *s) { QXNameList l = nameList(0); return CheckNameList(&l, false, s); }, "102, 114"},
      {"name of 255", [&](QXStatusList *s) { QXNameList l = nameList(255); return CheckNameList(&l, false, s); }, "103, 114"},
      {"missing names", [](QXStatusList *s) { return CheckNameList(nullptr, false, s); }, "113"},
      {"missing optional names", [](QXStatusList *s) { return CheckNameList(nullptr, true, s); }, ""},
      {"enum items", [&](QXStatusList *s) { QXEnumItemList l = itemList(10); return CheckEnumItemList(&l, false, s); }, ""},
      {"empty enum item", [&](QXStatusList *s) { QXEnumItemList l = itemList(0); return CheckEnumItemList(&l, false, s); }, "102, 114"},
      {"enum item of 255", [&](QXStatusList *s) { QXEnumItemList l = itemList(255); return CheckEnumItemList(&l, false, s); }, "103, 114"},
      {"missing enum items", [](QXStatusList *s) { QXEnumItemList l{0, nullptr}; return CheckEnumItemList(&l, false, s); }, "113"},
  });
}

// ---- Qualifiers ----

QXFieldValueOrArithStruct Tagged(uint32_t tag) { return WithKind(&QXFieldValueOrArithStruct::tag, tag); }

// An operand naming a field, built on a zeroed operand.
QXFieldValueOrArithStruct FieldOperand(QXInternalId id) {
  QXFieldValueOrArithStruct o = Tagged(QX_FIELD);
  // The field id goes in the union after the tag is set.
  o.u.fieldId = id;
  return o;
}

// Qualifier trees and their operands. An empty operation passes only at the top of an optional
// qualifier; anywhere below the top it gives 141. A refused nested qualifier adds the caller's
// entry after its own, so a bad query gives "142, 222".
TEST(Qualifiers, TreeOperandsAndArithmetic) {
  // The qualifier checks need a current session.
  SessionScope session;
  // A valid relation, field 7 equal to field 8, used as a leaf in the and-trees.
  QXRelOpStruct goodRel{QX_REL_OP_EQUAL, FieldOperand(7), FieldOperand(8)};
  // A relational qualifier pointing at that relation.
  QXQualifierStruct rel{};
  rel.operation = QX_COND_OP_REL_OP;
  rel.u.relationalOperation = &goodRel;
  // A qualifier with operation 0: no condition.
  QXQualifierStruct none{};
  // An and-node over two children, either of which may be null.
  auto andOf = [](QXQualifierStruct *l, QXQualifierStruct *r) {
    QXQualifierStruct q{};
    q.operation = QX_COND_OP_AND;
    q.u.andor.left = l;
    q.u.andor.right = r;
    return q;
  };
  // The operand is taken by value, so each case checks its own copy.
  auto operand = [](QXFieldValueOrArithStruct o, QXStatusList *s) { return CheckFieldValueOrArith(&o, s); };
  // A currency-part operand. The record lives on this lambda's stack and is checked before the
  // lambda returns. Part 3 passes with no code, part 4 needs a three-character code, and part 5 is
  // refused with 8733.
  auto currency = [operand](uint32_t part, const char *code, QXStatusList *s) {
    QXCurrencyPart p{12, part, ""};
    // Copies the code into the part's fixed-size field; the literals used are at most three
    // characters.
    std::strcpy(p.currencyCode, code);
    QXFieldValueOrArithStruct o = Tagged(QX_CURRENCY_FLD_DB);
    o.u.currencyField = &p;
    return operand(o, s);
  };
  // A valid query operand, used as the base for each query case.
  QXQueryOperand query{};
  std::strcpy(query.schema, "Form");
  std::strcpy(query.server, "server");
  // Value field 8. Value field 0 is refused with 222.
  query.valueField = 8;
  // Multi-match code 2 passes and 4 is refused with 223.
  query.multiValueCode = 2;
  // Copies the base query so each case's change stays local.
  auto queryWith = [&](std::function<void(QXQueryOperand &)> change, QXStatusList *s) {
    QXQueryOperand q = query;
    change(q);
    return CheckQueryValue(&q, s);
  };
  // Name and server faults in a query both end with 222. A too-long form name gets its 103 first,
  // while the server cases give only 222.
  RunCases({
      {"null qualifier", [](QXStatusList *s) { return CheckQualifier(nullptr, false, s); }, ""},
      {"no operation, optional", [&](QXStatusList *s) { return CheckQualifier(&none, true, s); }, ""},
      {"no operation", [&](QXStatusList *s) { return CheckQualifier(&none, false, s); }, "141"},
      {"operation 6", [](QXStatusList *s) { QXQualifierStruct q{}; q.operation = 6; return CheckQualifier(&q, true, s); }, "142"},
      {"and", [&](QXStatusList *s) { QXQualifierStruct q = andOf(&rel, &rel); return CheckQualifier(&q, false, s); }, ""},
      {"and without right", [&](QXStatusList *s) { QXQualifierStruct q = andOf(&rel, nullptr); return CheckQualifier(&q, false, s); }, "141"},
      {"no operation below the top", [&](QXStatusList *s) { QXQualifierStruct q = andOf(&none, &rel); return CheckQualifier(&q, true, s); }, "141"},
      {"not without operand", [](QXStatusList *s) { QXQualifierStruct q{}; q.operation = QX_COND_OP_NOT; return CheckQualifier(&q, false, s); }, "141"},
      {"null relation", [](QXStatusList *s) { QXQualifierStruct q{}; q.operation = QX_COND_OP_REL_OP; return CheckQualifier(&q, false, s); }, "143"},
      {"relation 9", [](QXStatusList *s) { QXRelOpStruct r{9, FieldOperand(1), FieldOperand(2)}; return CheckRelOp(&r, s); }, "144"},
      {"right operand of relation", [](QXStatusList *s) { QXRelOpStruct r{8, FieldOperand(1), Tagged(77)}; return CheckRelOp(&r, s); }, "148"},
      {"null operand", [](QXStatusList *s) { return CheckFieldValueOrArith(nullptr, s); }, "147"},
      {"tags that pass", [&](QXStatusList *s) {
         // These tags pass with a zeroed union. Tags 12 and 27 are refused with 148, so the
         // accepted tags form separate ranges, not one bound.
         for (uint32_t tag : {1u, 13u, 26u, 50u, 51u, 99u})
           if (int32_t r = operand(Tagged(tag), s)) return r;
         // Reached only when every tag passed.
         return 0;
       }, ""},
      {"tag 12", [&](QXStatusList *s) { return operand(Tagged(12), s); }, "148"},
      {"tag 27", [&](QXStatusList *s) { return operand(Tagged(27), s); }, "148"},
      {"value operand", [&](QXStatusList *s) { QXFieldValueOrArithStruct o = Tagged(QX_VALUE); o.u.value = Keyword(50); return operand(o, s); }, "197"},
      {"history selector 2", [&](QXStatusList *s) { QXFieldValueOrArithStruct o = Tagged(QX_STAT_HISTORY); o.u.statusHistory = {1, 2}; return operand(o, s); }, ""},
      {"history selector 3", [&](QXStatusList *s) { QXFieldValueOrArithStruct o = Tagged(QX_STAT_HISTORY); o.u.statusHistory = {1, 3}; return operand(o, s); }, "170"},
      {"empty value set", [&](QXStatusList *s) { return operand(Tagged(QX_VALUE_SET), s); }, "203"},
      {"currency part 3", [&](QXStatusList *s) { return currency(3, "", s); }, ""},
      {"currency code of 3", [&](QXStatusList *s) { return currency(4, "USD", s); }, ""},
      {"currency code of 2", [&](QXStatusList *s) { return currency(4, "US", s); }, "8734"},
      {"currency part 5", [&](QXStatusList *s) { return currency(5, "", s); }, "8733"},
      {"missing currency part", [&](QXStatusList *s) { return operand(Tagged(QX_CURRENCY_FLD), s); }, "8733"},
      {"variable 10", [&](QXStatusList *s) { QXFieldValueOrArithStruct o = Tagged(QX_LOCAL_VARIABLE); o.u.variableNumber = 10; return operand(o, s); }, ""},
      {"variable 11", [&](QXStatusList *s) { QXFieldValueOrArithStruct o = Tagged(QX_LOCAL_VARIABLE); o.u.variableNumber = 11; return operand(o, s); }, "220"},
      {"null query", [&](QXStatusList *s) { return operand(Tagged(QX_QUERY), s); }, "221"},
      {"query", [&](QXStatusList *s) { return queryWith([](QXQueryOperand &) {}, s); }, ""},
      {"query without form", [&](QXStatusList *s) { return queryWith([](QXQueryOperand &q) { q.schema[0] = '\0'; }, s); }, "102, 222"},
      {"query form of 255", [&](QXStatusList *s) { return queryWith([](QXQueryOperand &q) { FillField(q.schema, 255); }, s); }, "103, 222"},
      {"query without server", [&](QXStatusList *s) { return queryWith([](QXQueryOperand &q) { q.server[0] = '\0'; }, s); }, "222"},
      {"query server of 65", [&](QXStatusList *s) { return queryWith([](QXQueryOperand &q) { FillField(q.server, 65); }, s); }, "222"},
      {"query refused qualifier", [&](QXStatusList *s) {
         // Operation 9 is past the valid operations; 6 is already refused in the cases above.
         QXQualifierStruct bad{};
         bad.operation = 9;
         // The refused nested qualifier adds 142, then the query adds 222.
         return queryWith([&](QXQueryOperand &q) { q.qualifier = &bad; }, s);
       }, "142, 222"},
      {"query value field 0", [&](QXStatusList *s) { return queryWith([](QXQueryOperand &q) { q.valueField = 0; }, s); }, "222"},
      {"query multi-match 4", [&](QXStatusList *s) { return queryWith([](QXQueryOperand &q) { q.multiValueCode = 4; }, s); }, "223"},
      {"null arithmetic", [&](QXStatusList *s) { return operand(Tagged(QX_ARITHMETIC), s); }, "145"},
      {"arithmetic 7", [](QXStatusList *s) { QXArithOpStruct a{7, FieldOperand(1), FieldOperand(2)}; return CheckArithOp(&a, s); }, "146"},
      {"arithmetic left first", [](QXStatusList *s) { QXArithOpStruct a{1, Tagged(77), Tagged(0)}; return CheckArithOp(&a, s); }, "148"},
  });
  // A negation checks only its right operand and gives the unused left one
  // tag 1.
  QXArithOpStruct negate{QX_ARITH_OP_NEGATE, Tagged(77), FieldOperand(3)};
  // The left operand's tag 77 would be refused on its own.
  Status status;
  // It passes because a negation does not check its left operand.
  EXPECT_EQ(CheckArithOp(&negate, &status.list), 0);
  // The unused left operand is rewritten in the caller's record.
  EXPECT_EQ(negate.operandLeft.tag, QX_FIELD);
  // A right operand with tag 0 shows the right side is still checked.
  negate.operandRight = Tagged(0);
  EXPECT_EQ(CheckArithOp(&negate, &status.list), 2);
  // Only 148 is listed, so the first call, on the same status, appended nothing.
  EXPECT_EQ(Entries(status.list), "148");
}

// ---- Assignments ----

QXAssignStruct ValueAssign(QXValueStruct v) {
  // An assignment of a plain value, built on a zeroed record.
  QXAssignStruct a{};
  a.assignType = QX_ASSIGN_TYPE_VALUE;
  a.u.value = v;
  return a;
}

// A zeroed assignment is kind 0, which every list containing it refuses with 191.
QXAssignStruct NoAssign() { return QXAssignStruct{}; }

// A valid field source: field 8 with no-match and multi-match options 1.
QXAssignFieldStruct FieldSource() {
  QXAssignFieldStruct f{};
  f.tag = QX_FIELD;
  f.u.fieldId = 8;
  // No-match 5 is refused with 259.
  f.noMatchOption = 1;
  // Multi-match 7 passes and 8 is refused with 260.
  f.multiMatchOption = 1;
  return f;
}

// Assignment kinds and their records. A refused item in a list adds 193 after its own entry; the
// filter-API inputs add 8757 instead.
TEST(Assignments, KindsAndTheirRecords) {
  SessionScope session;
  // The process command limit: 255 passes, 256 and empty are refused with 117.
  static const std::string p255 = Repeat("p", 255), p256 = Repeat("p", 256);
  // Takes the assignment by value, so any repair stays in the copy.
  auto assign = [](QXAssignStruct a, QXStatusList *s) { return CheckAssign(&a, s); };
  // A process assignment whose command is the given text; the string outlives the call.
  auto process = [assign](const std::string &command, QXStatusList *s) {
    QXAssignStruct a{};
    a.assignType = QX_ASSIGN_TYPE_PROCESS;
    a.u.process = Text(command.c_str());
    return assign(a, s);
  };
  // A copy of the valid field source with one change, checked directly.
  auto field = [](std::function<void(QXAssignFieldStruct &)> change, QXStatusList *s) {
    QXAssignFieldStruct f = FieldSource();
    change(f);
    return CheckAssignField(&f, s);
  };
  // A valid SQL assignment: no-match 2 and multi-match 4 pass, while 3 and 5 are refused.
  auto sql = [](std::function<void(QXAssignSQLStruct &)> change, QXStatusList *s) {
    QXAssignSQLStruct q{};
    q.sqlCommand = Text("select 1");
    q.noMatchOption = 2;
    q.multiMatchOption = 4;
    change(q);
    return CheckAssignSQL(&q, s);
  };
  // A function assignment with the given code and parameters. Code 48 passes and 49 is refused
  // with 230.
  auto function = [](uint32_t code, QXAssignList parameters, QXStatusList *s) {
    QXFunctionAssignStruct f{code, parameters};
    return CheckFunctionAssign(&f, s);
  };
  // Two valid parameters and one zeroed. A count of 2 passes and a count of 3 reaches the refused
  // third one.
  QXAssignStruct params[3] = {ValueAssign(Keyword(1)), ValueAssign(Keyword(2)), NoAssign()};
  // A filter-API assignment with the given service name and number of inputs from params.
  auto filterApi = [&](const char *service, uint32_t inputs, QXStatusList *s) {
    QXAssignFilterApiStruct f{};
    // The service name is copied into its fixed-size field; an empty name is refused with 102.
    std::strcpy(f.serviceName, service);
    f.inputValues = {inputs, params};
    return CheckFilterApiAssign(&f, s);
  };
  // A function with a count but no parameters gives 231. A refused parameter gives only its own
  // 191, while list checks add 193 after an item's entry.
  RunCases({
      {"value", [&](QXStatusList *s) { return assign(ValueAssign(Keyword(3)), s); }, ""},
      {"refused value", [&](QXStatusList *s) { return assign(ValueAssign(Keyword(43)), s); }, "197"},
      {"kind 0", [&](QXStatusList *s) { return assign(NoAssign(), s); }, "191"},
      {"kind 9", [&](QXStatusList *s) { QXAssignStruct a{}; a.assignType = 9; return assign(a, s); }, "191"},
      {"process of 255", [&](QXStatusList *s) { return process(p255, s); }, ""},
      {"process of 256", [&](QXStatusList *s) { return process(p256, s); }, "117"},
      {"empty process", [&](QXStatusList *s) { return process("", s); }, "117"},
      {"null field", [&](QXStatusList *s) { QXAssignStruct a{}; a.assignType = QX_ASSIGN_TYPE_FIELD; return assign(a, s); }, "195"},
      {"field", [&](QXStatusList *s) { return field([](QXAssignFieldStruct &) {}, s); }, ""},
      {"field with refused qualifier", [&](QXStatusList *s) { return field([](QXAssignFieldStruct &f) { f.qualifier.operation = 8; }, s); }, "142"},
      {"field tag 2", [&](QXStatusList *s) { return field([](QXAssignFieldStruct &f) { f.tag = 2; }, s); }, "194"},
      {"history selector 0", [&](QXStatusList *s) { return field([](QXAssignFieldStruct &f) { f.tag = QX_STAT_HISTORY; f.u.statusHistory = {1, 0}; }, s); }, "170"},
      {"missing currency part", [&](QXStatusList *s) { return field([](QXAssignFieldStruct &f) { f.tag = QX_CURRENCY_FLD; f.u.currencyField = nullptr; }, s); }, "8733"},
      {"currency part 4 without code", [&](QXStatusList *s) {
         // Static, so the captureless inner lambda can take its address. Part 4 with an empty code
         // passes here, unlike the qualifier operand with a two-character code.
         static QXCurrencyPart part{1, 4, ""};
         // The field source's tag and part pointer are replaced together.
         return field([](QXAssignFieldStruct &f) { f.tag = QX_CURRENCY_FLD; f.u.currencyField = &part; }, s);
       }, ""},
      {"no-match 5", [&](QXStatusList *s) { return field([](QXAssignFieldStruct &f) { f.noMatchOption = 5; }, s); }, "259"},
      {"multi-match 7", [&](QXStatusList *s) { return field([](QXAssignFieldStruct &f) { f.multiMatchOption = 7; }, s); }, ""},
      {"multi-match 8", [&](QXStatusList *s) { return field([](QXAssignFieldStruct &f) { f.multiMatchOption = 8; }, s); }, "260"},
      {"sql", [&](QXStatusList *s) { return sql([](QXAssignSQLStruct &) {}, s); }, ""},
      {"null sql", [](QXStatusList *s) { return CheckAssignSQL(nullptr, s); }, "195"},
      {"sql without command", [&](QXStatusList *s) { return sql([](QXAssignSQLStruct &q) { q.sqlCommand = Text(""); }, s); }, "261"},
      {"sql no-match 3", [&](QXStatusList *s) { return sql([](QXAssignSQLStruct &q) { q.noMatchOption = 3; }, s); }, "259"},
      {"sql multi-match 5", [&](QXStatusList *s) { return sql([](QXAssignSQLStruct &q) { q.multiMatchOption = 5; }, s); }, "260"},
      {"function 48", [&](QXStatusList *s) { return function(48, {2, params}, s); }, ""},
      {"function 49", [&](QXStatusList *s) { return function(49, {0, nullptr}, s); }, "230"},
      {"null function", [](QXStatusList *s) { return CheckFunctionAssign(nullptr, s); }, "229"},
      {"function parameters missing", [&](QXStatusList *s) { return function(1, {2, nullptr}, s); }, "231"},
      {"function parameter refused", [&](QXStatusList *s) { return function(1, {3, params}, s); }, "191"},
      {"filter api", [&](QXStatusList *s) { return filterApi("Service", 2, s); }, ""},
      {"filter api third input refused", [&](QXStatusList *s) { return filterApi("Service", 3, s); }, "191, 8757"},
      {"filter api without service", [&](QXStatusList *s) { return filterApi("", 0, s); }, "102"},
      {"null arithmetic", [](QXStatusList *s) { return CheckArithOpAssign(nullptr, s); }, "145"},
      {"arithmetic 0", [](QXStatusList *s) { QXArithOpAssignStruct a{0, NoAssign(), NoAssign()}; return CheckArithOpAssign(&a, s); }, "146"},
      {"field assignments", [&](QXStatusList *s) { QXFieldAssignStruct f[1] = {{1, ValueAssign(Keyword(1))}}; QXFieldAssignList l{1, f}; return CheckFieldAssignList(&l, s); }, ""},
      {"field assignment refused", [&](QXStatusList *s) { QXFieldAssignStruct f[1] = {{1, NoAssign()}}; QXFieldAssignList l{1, f}; return CheckFieldAssignList(&l, s); }, "191, 193"},
      {"no field assignments", [](QXStatusList *s) { return CheckFieldAssignList(nullptr, s); }, "192"},
      {"field assignments without items", [](QXStatusList *s) { QXFieldAssignList l{1, nullptr}; return CheckFieldAssignList(&l, s); }, "165"},
      {"push pair", [&](QXStatusList *s) { QXPushFieldsStruct p[1] = {{FieldSource(), ValueAssign(Keyword(1))}}; QXPushFieldsList l{1, p}; return CheckPushFieldsList(&l, s); }, ""},
      {"push target refused", [&](QXStatusList *s) {
         // A valid field and value pair.
         QXPushFieldsStruct p[1] = {{FieldSource(), ValueAssign(Keyword(1))}};
         // Target tag 9 is refused with 194, then the push list adds 193.
         p[0].target.tag = 9;
         QXPushFieldsList l{1, p};
         // Push lists with count 0 are refused with 192, the same number as a missing
         // field-assignment list.
         return CheckPushFieldsList(&l, s);
       }, "194, 193"},
      {"push source refused", [&](QXStatusList *s) { QXPushFieldsStruct p[1] = {{FieldSource(), NoAssign()}}; QXPushFieldsList l{1, p}; return CheckPushFieldsList(&l, s); }, "191, 193"},
      {"no push pairs", [](QXStatusList *s) { QXPushFieldsList l{0, nullptr}; return CheckPushFieldsList(&l, s); }, "192"},
  });
  // A negation leaves its left operand as no assignment.
  QXArithOpAssignStruct negate{QX_ARITH_OP_NEGATE, ValueAssign(Keyword(1)), ValueAssign(Keyword(2))};
  // Both operands are valid on entry.
  Status status;
  // The check passes without looking at the left operand.
  EXPECT_EQ(CheckArithOpAssign(&negate, &status.list), 0);
  // The left operand is rewritten to no assignment in the caller's record, and its value is
  // discarded.
  EXPECT_EQ(negate.operandLeft.assignType, QX_ASSIGN_TYPE_NONE);
}

// DDE limits and repairs: service 64, item 32767, path and command under 256.
TEST(Assignments, DdeLimitsAndRepairs) {
  SessionScope session;
  // Service names of 64 and 65 characters.
  static const std::string s64 = Repeat("s", 64), s65 = Repeat("s", 65);
  // Items of 32767 and 32768 characters, one on each side of the item limit.
  static const std::string item32767 = Repeat("i", 32767), item32768 = Repeat("i", 32768);
  // One past the path and command limits.
  static const std::string path256 = Repeat("p", 256), command256 = Repeat("c", 256);
  // A valid DDE record: action 1 with every text set. Each case changes one field.
  auto dde = [](std::function<void(QXDDEStruct &)> change, QXStatusList *s) {
    QXDDEStruct d{};
    d.serviceName = Text("excel");
    d.topic = Text("sheet");
    d.item = Text("A1");
    d.action = 1;
    d.command = Text("run");
    change(d);
    // Checked directly on the local record, which lives until the lambda returns.
    int32_t result = CheckDDE(&d, s);
    return result;
  };
  // A null topic gives 237, the same as an overlong service. With action 2 a null command is
  // refused with 117, while action 3 repairs it, as the block below shows.
  RunCases({
      {"dde", [&](QXStatusList *s) { return dde([](QXDDEStruct &) {}, s); }, ""},
      {"null dde", [](QXStatusList *s) { return CheckDDE(nullptr, s); }, "243"},
      {"service of 64", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.serviceName = Text(s64.c_str()); }, s); }, ""},
      {"service of 65", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.serviceName = Text(s65.c_str()); }, s); }, "237"},
      {"null topic", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.topic = nullptr; }, s); }, "237"},
      {"item of 32767", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.item = Text(item32767.c_str()); }, s); }, ""},
      {"item of 32768", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.item = Text(item32768.c_str()); }, s); }, "238"},
      {"action 4", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.action = 4; }, s); }, "239"},
      {"path of 256", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.pathToProgram = Text(path256.c_str()); }, s); }, "109"},
      {"command of 256", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.command = Text(command256.c_str()); }, s); }, "117"},
      {"null command of action 2", [&](QXStatusList *s) { return dde([](QXDDEStruct &d) { d.action = 2; d.command = nullptr; }, s); }, "117"},
  });
  // A null item and the null command of action 3 become empty texts.
  QXDDEStruct d{};
  // Only the service and topic are set; item and command stay null from the zeroed record.
  d.serviceName = Text("excel");
  d.topic = Text("sheet");
  // Action 3, for which a null command is repaired rather than refused.
  d.action = 3;
  // Checked through the general assignment, so the DDE record is reached through the kind
  // dispatch.
  QXAssignStruct a{};
  a.assignType = QX_ASSIGN_TYPE_DDE;
  a.u.dde = &d;
  Status status;
  // Passes with result 0, and both null fields are replaced.
  EXPECT_EQ(CheckAssign(&a, &status.list), 0);
  // ASSERT stops the test before the string compares if a repair did not happen.
  ASSERT_NE(d.item, nullptr);
  ASSERT_NE(d.command, nullptr);
  EXPECT_STREQ(d.item, "");
  EXPECT_STREQ(d.command, "");
  // The repaired texts are released with QXHeapFree, so they come from the API heap and belong to
  // the caller after the check.
  QXHeapFree(d.item);
  QXHeapFree(d.command);
}

// ---- Workflow actions ----

QXFilterActionStruct FilterKind(uint32_t kind) { return WithKind(&QXFilterActionStruct::action, kind); }

// A filter action that runs the given command. The command may be null or empty, which the cases
// refuse with 117.
QXFilterActionStruct ProcessAction(const char *command) {
  QXFilterActionStruct a = FilterKind(QX_FILTER_PROCESS);
  a.u.process = Text(command);
  return a;
}

// Filter and escalation actions: list size, allowed kinds per context and per-kind limits.
TEST(FilterActions, ListsKindsAndEscalations) {
  SessionScope session;
  // Twenty-six valid actions, shared by the list cases through the reference capture.
  std::vector<QXFilterActionStruct> actions(26, ProcessAction("run"));
  // Checks the first count actions. The flag picks escalation or filter; the third argument stays
  // false.
  auto list = [&](uint32_t count, bool escalation, QXStatusList *s) {
    QXFilterActionList l{count, actions.data()};
    return CheckFilterActionList(&l, escalation, false, s);
  };
  // A single action checked as a filter action.
  auto filter = [](QXFilterActionStruct a, QXStatusList *s) { return CheckFilterAction(&a, false, false, s); };
  // A single action checked as an escalation action, in its main list or its else list.
  auto escalation = [](QXFilterActionStruct a, bool elseList, QXStatusList *s) {
    return CheckFilterAction(&a, true, elseList, s);
  };
  // A message action of the given type, number and text.
  auto message = [](uint32_t type, int32_t number, const char *text) {
    QXFilterActionStruct a = FilterKind(QX_FILTER_MESSAGE);
    a.u.message = {type, number, Text(text)};
    return a;
  };
  // One on each side of the 255-byte message text limit.
  static const std::string t255 = Repeat("t", 255), t256 = Repeat("t", 256);
  auto logFile = [](const char *name) {
    QXFilterActionStruct a = FilterKind(QX_FILTER_LOG);
    a.u.logFile = Text(name);
    return a;
  };
  // A goto action with the given tag and value. Tag 1 needs a nonzero value, tag 4 accepts 0, and
  // tag 5 is refused with 8724.
  auto gotoAction = [](uint32_t tag, uint32_t value) {
    QXFilterActionStruct a = FilterKind(QX_FILTER_GOTO);
    a.u.gotoAction = {tag, value};
    return a;
  };
  // A guide-label action: 128 characters pass, 129 and empty are refused with 8723.
  auto guideLabel = [](const char *label) {
    QXFilterActionStruct a = FilterKind(QX_FILTER_GOTOGUIDELABEL);
    a.u.gotoGuide.label = Text(label);
    return a;
  };
  // Labels of 128 and 129 characters.
  static const std::string label128 = Repeat("l", 128), label129 = Repeat("l", 129);
  // Twenty-five actions pass and 26 give 182. An empty list gives 116 for a filter and 284 for an
  // escalation. Messages and guide actions are refused in escalations, and logging only in an
  // escalation's else list. Kind 0 in an escalation gives 422, like the guide kinds, not the 135
  // that kind 12 gives in a filter.
  RunCases({
      {"25 actions", [&](QXStatusList *s) { return list(25, false, s); }, ""},
      {"26 actions", [&](QXStatusList *s) { return list(26, false, s); }, "182"},
      {"no filter actions", [&](QXStatusList *s) { return list(0, false, s); }, "116"},
      {"no escalation actions", [&](QXStatusList *s) { return list(0, true, s); }, "284"},
      {"actions without items", [](QXStatusList *s) { QXFilterActionList l{2, nullptr}; return CheckFilterActionList(&l, false, false, s); }, "165"},
      {"second action refused", [&](QXStatusList *s) {
         // Replaces the shared second action with a refused one.
         actions[1] = ProcessAction("");
         // The list stops at the refused action and appends only its 117.
         int32_t r = list(3, false, s);
         // Restores the valid action so the cases run after this one still see 26 valid actions.
         actions[1] = ProcessAction("run");
         return r;
       }, "117"},
      {"null action", [](QXStatusList *s) { return CheckFilterAction(nullptr, true, false, s); }, "284"},
      {"message", [&](QXStatusList *s) { return filter(message(2, 10000, "stop"), s); }, ""},
      {"message type 3", [&](QXStatusList *s) { return filter(message(3, 10000, "stop"), s); }, "137"},
      {"message number 9999", [&](QXStatusList *s) { return filter(message(0, 9999, "stop"), s); }, "138"},
      {"message without text", [&](QXStatusList *s) { return filter(message(0, 10000, nullptr), s); }, "291"},
      {"message text of 255", [&](QXStatusList *s) { return filter(message(0, 10000, t255.c_str()), s); }, ""},
      {"message text of 256", [&](QXStatusList *s) { return filter(message(0, 10000, t256.c_str()), s); }, "291"},
      {"message in an escalation", [&](QXStatusList *s) { return escalation(message(2, 10000, "stop"), false, s); }, "46"},
      {"log file of 256", [&](QXStatusList *s) { return filter(logFile(t256.c_str()), s); }, "109"},
      {"log in an escalation", [&](QXStatusList *s) { return escalation(logFile("x.log"), false, s); }, ""},
      {"log in an escalation's else list", [&](QXStatusList *s) { return escalation(logFile("x.log"), true, s); }, "46"},
      {"null process", [&](QXStatusList *s) { return filter(ProcessAction(nullptr), s); }, "117"},
      {"set fields without list", [&](QXStatusList *s) { return filter(FilterKind(QX_FILTER_FIELDS), s); }, "192"},
      {"push fields without list", [&](QXStatusList *s) { return filter(FilterKind(QX_FILTER_FIELDP), s); }, "192"},
      {"sql without command", [&](QXStatusList *s) { return filter(FilterKind(QX_FILTER_SQL), s); }, "261"},
      {"goto field", [&](QXStatusList *s) { return filter(gotoAction(1, 5), s); }, ""},
      {"goto field 0", [&](QXStatusList *s) { return filter(gotoAction(1, 0), s); }, "195"},
      {"goto backward", [&](QXStatusList *s) { return filter(gotoAction(4, 0), s); }, ""},
      {"goto tag 5", [&](QXStatusList *s) { return filter(gotoAction(5, 0), s); }, "8724"},
      {"exit guide", [&](QXStatusList *s) { return filter(FilterKind(QX_FILTER_EXITGUIDE), s); }, ""},
      {"guide label of 128", [&](QXStatusList *s) { return filter(guideLabel(label128.c_str()), s); }, ""},
      {"guide label of 129", [&](QXStatusList *s) { return filter(guideLabel(label129.c_str()), s); }, "8723"},
      {"empty guide label", [&](QXStatusList *s) { return filter(guideLabel(""), s); }, "8723"},
      {"call guide in an escalation", [&](QXStatusList *s) { return escalation(FilterKind(QX_FILTER_CALLGUIDE), false, s); }, "422"},
      {"exit guide in an escalation", [&](QXStatusList *s) { return escalation(FilterKind(QX_FILTER_EXITGUIDE), false, s); }, "422"},
      {"guide label in an escalation", [&](QXStatusList *s) { return escalation(guideLabel("x"), false, s); }, "422"},
      {"kind 12", [&](QXStatusList *s) { return filter(FilterKind(12), s); }, "135"},
      {"kind 0 in an escalation", [&](QXStatusList *s) { return escalation(FilterKind(0), false, s); }, "422"},
  });
}

// Notify limits, the nine advanced texts, and the two repairs made to a notify action.
TEST(FilterActions, NotifyLimitsAndRepairs) {
  SessionScope session;
  static const std::string t255 = Repeat("t", 255), t256 = Repeat("t", 256);
  // A valid notify base: mechanism 99, priority 10 and field-list type 3 are each the highest that
  // pass.
  auto notify = [](std::function<void(QXNotifyAction &)> change, QXStatusList *s) {
    QXFilterActionStruct a = FilterKind(QX_FILTER_NOTIFY);
    QXNotifyAction &n = a.u.notify;
    n.notifyMechanism = 99;
    n.notifyPriority = 10;
    n.user = Text("Demo");
    n.notifyText = Text("hello");
    n.subjectText = Text("subject");
    n.fieldIdListType = 3;
    // The change runs after the base values, so one field is altered per case.
    change(n);
    return CheckFilterAction(&a, false, false, s);
  };
  // Mechanisms 0 and 100 are refused with 136, priority 11 with 204 and list type 4 with 163. A
  // user of 256 is refused with 202 and a null text with 162.
  RunCases({
      {"notify", [&](QXStatusList *s) { return notify([](QXNotifyAction &) {}, s); }, ""},
      {"mechanism 0", [&](QXStatusList *s) { return notify([](QXNotifyAction &n) { n.notifyMechanism = 0; }, s); }, "136"},
      {"mechanism 100", [&](QXStatusList *s) { return notify([](QXNotifyAction &n) { n.notifyMechanism = 100; }, s); }, "136"},
      {"priority 11", [&](QXStatusList *s) { return notify([](QXNotifyAction &n) { n.notifyPriority = 11; }, s); }, "204"},
      {"user of 256", [&](QXStatusList *s) { return notify([](QXNotifyAction &n) { n.user = Text(t256.c_str()); }, s); }, "202"},
      {"no text", [&](QXStatusList *s) { return notify([](QXNotifyAction &n) { n.notifyText = nullptr; }, s); }, "162"},
      {"subject of 255", [&](QXStatusList *s) { return notify([](QXNotifyAction &n) { n.subjectText = Text(t255.c_str()); }, s); }, ""},
      {"subject of 256", [&](QXStatusList *s) { return notify([](QXNotifyAction &n) { n.subjectText = Text(t256.c_str()); }, s); }, "254"},
      {"field list type 4", [&](QXStatusList *s) { return notify([](QXNotifyAction &n) { n.fieldIdListType = 4; }, s); }, "163"},
  });
  // The nine advanced texts, each refused at 256 bytes with its own number.
  const int32_t numbers[] = {8974, 8975, 8976, 8977, 8978, 8979, 8737, 8738, 8739};
  // Each text alone at 255 passes and at 256 is refused with its own number.
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Zeroed, so the other eight texts are null and only the text under test is checked.
    QXNotifyAdvancedStruct advanced{};
    // Pointers to the nine text members, so the loop can set the i-th one.
    char **texts[] = {&advanced.from, &advanced.replyTo, &advanced.cc, &advanced.bcc, &advanced.organization,
                      &advanced.mailboxName, &advanced.headerTemplate, &advanced.footerTemplate,
                      &advanced.contentTemplate};
    *texts[i] = Text(t255.c_str());
    Status ok;
    // At 255 bytes the action passes.
    EXPECT_EQ(notify([&](QXNotifyAction &n) { n.notifyAdvanced = &advanced; }, &ok.list), 0);
    *texts[i] = Text(t256.c_str());
    Status refused;
    // One byte more, and the same action is refused with 2.
    EXPECT_EQ(notify([&](QXNotifyAction &n) { n.notifyAdvanced = &advanced; }, &refused.list), 2);
    // Only that text's own number is appended, with no action-level entry.
    EXPECT_EQ(Entries(refused.list), std::to_string(numbers[i]));
  }
  // A null subject becomes an empty text; field-list type 0 empties the list.
  QXFilterActionStruct a = FilterKind(QX_FILTER_NOTIFY);
  // Mechanism 1 and a text: the least a notify needs to pass.
  a.u.notify.notifyMechanism = 1;
  a.u.notify.notifyText = Text("hello");
  // Field-list type 0 with two ids present: the case the check empties.
  a.u.notify.fieldIdList.count = 2;
  // The ids are on the API heap, like the texts the checks allocate.
  a.u.notify.fieldIdList.items = static_cast<QXInternalId *>(QXHeapCalloc(2, sizeof(QXInternalId)));
  Status status;
  // Passes with result 0 and repairs the record.
  EXPECT_EQ(CheckFilterAction(&a, false, false, &status.list), 0);
  ASSERT_NE(a.u.notify.subjectText, nullptr);
  // The null subject became an empty text.
  EXPECT_STREQ(a.u.notify.subjectText, "");
  // The list is emptied: count 0 and a null items pointer.
  EXPECT_EQ(a.u.notify.fieldIdList.count, 0u);
  EXPECT_EQ(a.u.notify.fieldIdList.items, nullptr);
  // The repaired subject is released with QXHeapFree.
  QXHeapFree(a.u.notify.subjectText);
}

// Call-guide actions. Outside a filter the server name is required; inside one an empty server is
// replaced with "@".
TEST(FilterActions, CallGuide) {
  SessionScope session;
  // A valid guide with the given context flag and one change.
  auto guide = [](bool inFilter, std::function<void(QXCallGuideStruct &)> change, QXStatusList *s) {
    QXCallGuideStruct g{};
    std::strcpy(g.serverName, "server");
    std::strcpy(g.guideName, "Guide");
    change(g);
    return CheckCallGuideAction(&g, inFilter, s);
  };
  // A field-assignment list item of kind 0, refused with 191 and then 193.
  QXFieldAssignStruct refused[1] = {{1, NoAssign()}};
  // The guide name is refused with 8722 when empty and 103 when 255. Of the input, output and
  // sample groups only the first present is checked, as the last case shows.
  RunCases({
      {"guide", [&](QXStatusList *s) { return guide(false, [](QXCallGuideStruct &) {}, s); }, ""},
      {"null guide", [](QXStatusList *s) { return CheckCallGuideAction(nullptr, true, s); }, "8721"},
      {"empty guide name", [&](QXStatusList *s) { return guide(true, [](QXCallGuideStruct &g) { g.guideName[0] = '\0'; }, s); }, "8722"},
      {"guide name of 255", [&](QXStatusList *s) { return guide(true, [](QXCallGuideStruct &g) { FillField(g.guideName, 255); }, s); }, "103"},
      {"empty server outside a filter", [&](QXStatusList *s) { return guide(false, [](QXCallGuideStruct &g) { g.serverName[0] = '\0'; }, s); }, "150"},
      {"empty server in a filter", [&](QXStatusList *s) { return guide(true, [](QXCallGuideStruct &g) { g.serverName[0] = '\0'; }, s); }, ""},
      {"server of 65", [&](QXStatusList *s) { return guide(true, [](QXCallGuideStruct &g) { FillField(g.serverName, 65); }, s); }, "103"},
      {"input list refused", [&](QXStatusList *s) { return guide(true, [&](QXCallGuideStruct &g) { g.inputValueFieldPairs = {1, refused}; }, s); }, "191, 193"},
      {"output list refused", [&](QXStatusList *s) { return guide(true, [&](QXCallGuideStruct &g) { g.outputValueFieldPairs = {1, refused}; }, s); }, "191, 193"},
      {"sample guide of 255", [&](QXStatusList *s) { return guide(true, [](QXCallGuideStruct &g) { FillField(g.sampleGuide, 255); }, s); }, "103"},
      {"sample server of 65", [&](QXStatusList *s) { return guide(true, [](QXCallGuideStruct &g) { FillField(g.sampleServer, 65); }, s); }, "103"},
      {"only the first present group", [&](QXStatusList *s) {
         // Output refused and sample server too long, but a valid input group is present.
         return guide(true, [&](QXCallGuideStruct &g) {
           g.outputValueFieldPairs = {1, refused};
           FillField(g.sampleServer, 65);
           // Static, so the list's pointer still points at valid storage when the check runs after
           // this lambda returns.
           static QXFieldAssignStruct good[1] = {{1, ValueAssign(Keyword(1))}};
           // Input comes first, so the refused later groups are never reached and the case passes.
           g.inputValueFieldPairs = {1, good};
         }, s);
       }, ""},
  });
  // No server name set.
  QXCallGuideStruct g{};
  std::strcpy(g.guideName, "Guide");
  Status status;
  // In a filter the empty server passes.
  EXPECT_EQ(CheckCallGuideAction(&g, true, &status.list), 0);
  // The check writes "@" into the caller's server name.
  EXPECT_STREQ(g.serverName, "@");
}

// An active-link action of the given kind on a zeroed record.
QXActiveLinkActionStruct LinkKind(uint32_t kind) { return WithKind(&QXActiveLinkActionStruct::action, kind); }

// Active-link action kinds, per-kind limits, and the repairs of null texts.
TEST(ActiveLinkActions, KindsAndRepairs) {
  SessionScope session;
  // The action is taken by value, so repairs stay in the copy.
  auto link = [](QXActiveLinkActionStruct a, QXStatusList *s) { return CheckActiveLinkAction(&a, s); };
  // Message texts here allow 4095 bytes, against 255 for filter messages. Wait titles allow 64.
  static const std::string t255 = Repeat("t", 255), t256 = Repeat("t", 256), t4095 = Repeat("t", 4095),
                           t4096 = Repeat("t", 4096), w64 = Repeat("w", 64), w65 = Repeat("w", 65);
  // A message action; the fourth field is 0.
  auto message = [](uint32_t type, int32_t number, const char *text) {
    QXActiveLinkActionStruct a = LinkKind(QX_ACTIVE_LINK_MESSAGE);
    a.u.message = {type, number, Text(text), 0};
    return a;
  };
  // One shared parameter, rewritten by each macro call.
  QXMacroParmStruct parms[1] = {};
  // A macro with one parameter. A parameter without a name is refused with 199 before the macro's
  // own name and text are checked.
  auto macro = [&](const char *parmName, const char *parmValue, const char *name, const char *text) {
    std::strcpy(parms[0].name, parmName);
    parms[0].value = Text(parmValue);
    QXActiveLinkActionStruct a = LinkKind(QX_ACTIVE_LINK_MACRO);
    std::strcpy(a.u.macro.macroName, name);
    a.u.macro.macroText = Text(text);
    a.u.macro.macroParms = {1, parms};
    return a;
  };
  // A valid set-characteristics base: field 7 and a short menu. Field 0 is refused with 314.
  auto characteristics = [](std::function<void(QXFieldCharacteristicsStruct &)> change) {
    QXActiveLinkActionStruct a = LinkKind(QX_ACTIVE_LINK_SET_CHAR);
    a.u.characteristics.fieldId = 7;
    a.u.characteristics.charMenu = Text("Menu");
    change(a.u.characteristics);
    return a;
  };
  // A wait action with the given continue-button title.
  auto wait = [](const char *title) {
    QXActiveLinkActionStruct a = LinkKind(QX_ACTIVE_LINK_WAIT);
    a.u.waitAction.continueButtonTitle = Text(title);
    return a;
  };
  // Twenty-six valid commit-changes actions for the list size cases.
  std::vector<QXActiveLinkActionStruct> actions(26, LinkKind(QX_ACTIVE_LINK_COMMITCHANGES));
  // The active-link list allows 25 actions, like filters. An absent list gives 189. Kinds 0 and 18
  // give 190. Message type 6 passes and number 0 gives 138. A menu of 255 is refused with 103.
  // Kinds with required parts they lack give the numbers of those parts' own checks.
  RunCases({
      {"25 actions", [&](QXStatusList *s) { QXActiveLinkActionList l{25, actions.data()}; return CheckActiveLinkActionList(&l, s); }, ""},
      {"26 actions", [&](QXStatusList *s) { QXActiveLinkActionList l{26, actions.data()}; return CheckActiveLinkActionList(&l, s); }, "182"},
      {"no actions", [](QXStatusList *s) { return CheckActiveLinkActionList(nullptr, s); }, "189"},
      {"null action", [](QXStatusList *s) { return CheckActiveLinkAction(nullptr, s); }, "189"},
      {"kinds that pass", [&](QXStatusList *s) {
         // These kinds pass with a zeroed union.
         for (uint32_t kind : {11u, 12u, 14u})
           if (int32_t r = link(LinkKind(kind), s)) return r;
         return 0;
       }, ""},
      {"kind 0", [&](QXStatusList *s) { return link(LinkKind(0), s); }, "190"},
      {"kind 18", [&](QXStatusList *s) { return link(LinkKind(18), s); }, "190"},
      {"macro", [&](QXStatusList *s) { return link(macro("p", "v", "Macro", "text"), s); }, ""},
      {"macro parameter without name", [&](QXStatusList *s) { return link(macro("", "v", "", ""), s); }, "199"},
      {"macro parameter value of 256", [&](QXStatusList *s) { return link(macro("p", t256.c_str(), "", ""), s); }, "200"},
      {"macro without name", [&](QXStatusList *s) { return link(macro("p", "v", "", "text"), s); }, "196"},
      {"macro without text", [&](QXStatusList *s) { return link(macro("p", "v", "Macro", nullptr), s); }, "196"},
      {"message", [&](QXStatusList *s) { return link(message(6, 10000, t4095.c_str()), s); }, ""},
      {"message type 3", [&](QXStatusList *s) { return link(message(3, 10000, "x"), s); }, "137"},
      {"message number 0", [&](QXStatusList *s) { return link(message(5, 0, "x"), s); }, "138"},
      {"message text of 4096", [&](QXStatusList *s) { return link(message(0, 10000, t4096.c_str()), s); }, "291"},
      {"process of 256", [&](QXStatusList *s) { QXActiveLinkActionStruct a = LinkKind(QX_ACTIVE_LINK_PROCESS); a.u.process = Text(t256.c_str()); return link(a, s); }, "117"},
      {"characteristics", [&](QXStatusList *s) { return link(characteristics([](QXFieldCharacteristicsStruct &) {}), s); }, ""},
      {"characteristics of field 0", [&](QXStatusList *s) { return link(characteristics([](QXFieldCharacteristicsStruct &c) { c.fieldId = 0; }), s); }, "314"},
      {"characteristics menu of 255", [&](QXStatusList *s) { return link(characteristics([](QXFieldCharacteristicsStruct &c) { c.charMenu = Text(t255.c_str()); }), s); }, "103"},
      {"characteristics property refused", [&](QXStatusList *s) {
         // Static, so the list pointer stays valid after the inner lambda returns. Keyword 60 is
         // past the keyword limit.
         static QXPropStruct prop{1, Keyword(60)};
         return link(characteristics([](QXFieldCharacteristicsStruct &c) { c.props = {1, &prop}; }), s);
       }, "197"},
      {"characteristics focus 2", [&](QXStatusList *s) { return link(characteristics([](QXFieldCharacteristicsStruct &c) { c.focus = 2; }), s); }, "227"},
      {"characteristics access 4", [&](QXStatusList *s) { return link(characteristics([](QXFieldCharacteristicsStruct &c) { c.accessOption = 4; }), s); }, "228"},
      {"dde without service", [&](QXStatusList *s) { return link(LinkKind(QX_ACTIVE_LINK_DDE), s); }, "237"},
      {"sql without command", [&](QXStatusList *s) { return link(LinkKind(QX_ACTIVE_LINK_SQL), s); }, "261"},
      {"push fields without list", [&](QXStatusList *s) { return link(LinkKind(QX_ACTIVE_LINK_FIELDP), s); }, "192"},
      {"automation without server", [&](QXStatusList *s) { return link(LinkKind(QX_ACTIVE_LINK_AUTO), s); }, "8707"},
      {"dialog without server", [&](QXStatusList *s) { return link(LinkKind(QX_ACTIVE_LINK_OPENDLG), s); }, "150"},
      {"call guide outside a filter", [&](QXStatusList *s) { return link(LinkKind(QX_ACTIVE_LINK_CALLGUIDE), s); }, "150"},
      {"guide label", [&](QXStatusList *s) { return link(LinkKind(QX_ACTIVE_LINK_GOTOGUIDELABEL), s); }, "8723"},
      {"wait title of 64", [&](QXStatusList *s) { return link(wait(w64.c_str()), s); }, ""},
      {"wait title of 65", [&](QXStatusList *s) { return link(wait(w65.c_str()), s); }, "8725"},
      {"goto without field", [&](QXStatusList *s) { QXActiveLinkActionStruct a = LinkKind(QX_ACTIVE_LINK_GOTOACTION); a.u.gotoAction = {1, 0}; return link(a, s); }, "195"},
  });
  // Null macro parameter values and a null character menu become empty texts.
  QXActiveLinkActionStruct m = macro("p", nullptr, "Macro", "text");
  // A null character menu, to be repaired like the null parameter value.
  QXActiveLinkActionStruct c = characteristics([](QXFieldCharacteristicsStruct &f) { f.charMenu = nullptr; });
  Status status;
  // The null parameter value is repaired in the shared parms array.
  EXPECT_EQ(CheckActiveLinkAction(&m, &status.list), 0);
  // The same status list is reused; both calls pass.
  EXPECT_EQ(CheckActiveLinkAction(&c, &status.list), 0);
  ASSERT_NE(parms[0].value, nullptr);
  ASSERT_NE(c.u.characteristics.charMenu, nullptr);
  // The shared parameter now holds an empty text.
  EXPECT_STREQ(parms[0].value, "");
  EXPECT_STREQ(c.u.characteristics.charMenu, "");
  // Both repaired texts are released with QXHeapFree.
  QXHeapFree(parms[0].value);
  QXHeapFree(c.u.characteristics.charMenu);
}

// Of the open-dialog groups only the first present is checked; the last case shows later faults
// going unseen.
TEST(ActiveLinkActions, OpenDialogChecksOnlyTheFirstGroupPresent) {
  SessionScope session;
  static const std::string location256 = Repeat("l", 256);
  // A valid dialog: server and form names set, other groups zeroed.
  auto dialog = [](std::function<void(QXOpenDialogStruct &)> change, QXStatusList *s) {
    QXOpenDialogStruct d{};
    std::strcpy(d.serverName, "server");
    std::strcpy(d.schemaName, "Dialog");
    change(d);
    return CheckOpenDialogAction(&d, s);
  };
  // Static arrays so the captureless changes can point at them and the pointers outlive the
  // lambdas.
  static QXFieldAssignStruct good[1] = {{1, ValueAssign(Keyword(1))}};
  static QXFieldAssignStruct bad[1] = {{1, NoAssign()}};
  // Sort order 0, refused with 153 and then 152.
  static QXSortStruct badSort[1] = {{1, 0}};
  // Window modes 12 and -1 are refused with 118. A target location of 256 is refused with 559. An
  // empty form gives 151 here, where the name checks give 102.
  RunCases({
      {"dialog", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &) {}, s); }, ""},
      {"null dialog", [](QXStatusList *s) { return CheckOpenDialogAction(nullptr, s); }, "8720"},
      {"server of 65", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { FillField(d.serverName, 65); }, s); }, "103"},
      {"empty form", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.schemaName[0] = '\0'; }, s); }, "151"},
      {"form of 255", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { FillField(d.schemaName, 255); }, s); }, "103"},
      {"input refused", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.inputValueFieldPairs = {1, bad}; }, s); }, "191, 193"},
      {"input without items", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.inputValueFieldPairs = {1, nullptr}; }, s); }, "165"},
      {"output refused", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.outputValueFieldPairs = {1, bad}; }, s); }, "191, 193"},
      {"query refused", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.query.operation = 7; }, s); }, "142"},
      {"sort refused", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.sortOrderList = {1, badSort}; }, s); }, "153, 152"},
      {"message type 6", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.msg.messageType = 6; }, s); }, "137"},
      {"window mode 12", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.windowMode = 12; }, s); }, "118"},
      {"window mode -1", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.windowMode = -1; }, s); }, "118"},
      {"target location of 256", [&](QXStatusList *s) { return dialog([](QXOpenDialogStruct &d) { d.targetLocation = Text(location256.c_str()); }, s); }, "559"},
      {"later groups unchecked", [&](QXStatusList *s) {
         return dialog([](QXOpenDialogStruct &d) {
           // A valid input group, present first.
           d.inputValueFieldPairs = {1, good};
           // A refused output group after it.
           d.outputValueFieldPairs = {1, bad};
           // Mode 12, refused on its own.
           d.windowMode = 12;
         }, s);
       }, ""},
  });
}

// Automation records. A refused method adds 8709 after its own entries, and a refused parameter
// adds 8714 before that.
TEST(Automation, ServerMethodsAndValues) {
  SessionScope session;
  // Server names of 1024 and 1025, class ids of 128 and 129, actions of 2000 and 2001.
  static const std::string n1024 = Repeat("n", 1024), n1025 = Repeat("n", 1025), i128 = Repeat("i", 128),
                           i129 = Repeat("i", 129), a2000 = Repeat("a", 2000), a2001 = Repeat("a", 2001);
  // A valid method: name, interface id and value type 1.
  auto method = [](std::function<void(QXCOMMethodStruct &)> change) {
    QXCOMMethodStruct m{};
    m.methodName = Text("Open");
    m.methodIId = Text("{iid}");
    m.methodValue.valueType = 1;
    change(m);
    return m;
  };
  // Static, so the automation record can point at it after the builders return.
  static QXCOMMethodStruct methods[1];
  // Resets the shared method to the valid base before each case, so no earlier case's change
  // carries over.
  auto automation = [&](std::function<void(QXAutomationStruct &)> change, QXStatusList *s) {
    methods[0] = method([](QXCOMMethodStruct &) {});
    QXAutomationStruct a{};
    a.autoServerName = Text("Word.Application");
    a.clsId = Text("{cls}");
    a.action = Text("run");
    a.methodList = {1, methods};
    change(a);
    return CheckAutomation(&a, s);
  };
  // Replaces the shared method with a changed one and points the list at it again.
  auto withMethod = [&](std::function<void(QXCOMMethodStruct &)> change, QXStatusList *s) {
    return automation([&](QXAutomationStruct &a) { methods[0] = method(change); a.methodList = {1, methods}; }, s);
  };
  // The shared parameter, reset to the valid base in each withParm call.
  static QXCOMMethodParmStruct parm[1];
  auto withParm = [&](std::function<void(QXCOMMethodParmStruct &)> change, QXStatusList *s) {
    parm[0] = QXCOMMethodParmStruct{};
    parm[0].parmName = Text("Visible");
    change(parm[0]);
    // A method whose one parameter is the shared one.
    return withMethod([](QXCOMMethodStruct &m) { m.parameterList = {1, parm}; }, s);
  };
  // A value interface id of 129 gives 8708 before 8706. A method value of keyword 80 gives 8706
  // and 8709 but not 197, so the inner value's own entry is not kept. The three null-record checks
  // each have their own number.
  RunCases({
      {"automation", [&](QXStatusList *s) { return automation([](QXAutomationStruct &) {}, s); }, ""},
      {"null automation", [](QXStatusList *s) { return CheckAutomation(nullptr, s); }, "8704"},
      {"server of 1024", [&](QXStatusList *s) { return automation([](QXAutomationStruct &a) { a.autoServerName = Text(n1024.c_str()); }, s); }, ""},
      {"server of 1025", [&](QXStatusList *s) { return automation([](QXAutomationStruct &a) { a.autoServerName = Text(n1025.c_str()); }, s); }, "8707"},
      {"action of 2000", [&](QXStatusList *s) { return automation([](QXAutomationStruct &a) { a.action = Text(a2000.c_str()); }, s); }, ""},
      {"action of 2001", [&](QXStatusList *s) { return automation([](QXAutomationStruct &a) { a.action = Text(a2001.c_str()); }, s); }, "8715"},
      {"class id of 128", [&](QXStatusList *s) { return automation([](QXAutomationStruct &a) { a.clsId = Text(i128.c_str()); }, s); }, ""},
      {"class id of 129", [&](QXStatusList *s) { return automation([](QXAutomationStruct &a) { a.clsId = Text(i129.c_str()); }, s); }, "8708"},
      {"no methods", [&](QXStatusList *s) { return automation([](QXAutomationStruct &a) { a.methodList = {0, nullptr}; }, s); }, "8705"},
      {"method without interface", [&](QXStatusList *s) { return withMethod([](QXCOMMethodStruct &m) { m.methodIId = nullptr; }, s); }, "8708, 8709"},
      {"method value type 3", [&](QXStatusList *s) { return withMethod([](QXCOMMethodStruct &m) { m.methodValue.valueType = 3; }, s); }, "8706, 8709"},
      {"method value interface of 129", [&](QXStatusList *s) { return withMethod([](QXCOMMethodStruct &m) { m.methodValue.valueIId = Text(i129.c_str()); }, s); }, "8708, 8706, 8709"},
      {"method value refused quietly", [&](QXStatusList *s) {
         // Keyword 80 is refused, while keyword 8 in the next case passes.
         return withMethod([](QXCOMMethodStruct &m) { m.methodValue.valueType = 2; m.methodValue.u.value = Keyword(80); }, s);
       }, "8706, 8709"},
      {"method value", [&](QXStatusList *s) { return withMethod([](QXCOMMethodStruct &m) { m.methodValue.valueType = 2; m.methodValue.u.value = Keyword(8); }, s); }, ""},
      {"parameters without items", [&](QXStatusList *s) { return withMethod([](QXCOMMethodStruct &m) { m.parameterList = {1, nullptr}; }, s); }, "165, 8709"},
      {"parameter", [&](QXStatusList *s) { return withParm([](QXCOMMethodParmStruct &) {}, s); }, ""},
      {"parameter without name", [&](QXStatusList *s) { return withParm([](QXCOMMethodParmStruct &p) { p.parmName = Text(""); }, s); }, "8707, 8714, 8709"},
      {"parameter value type 9", [&](QXStatusList *s) { return withParm([](QXCOMMethodParmStruct &p) { p.parmValue.valueType = 9; }, s); }, "8706, 8714, 8709"},
      {"required parameter list", [](QXStatusList *s) { return CheckCOMMethodParmList(nullptr, false, s); }, "8712"},
      {"null method", [](QXStatusList *s) { return CheckCOMMethod(nullptr, s); }, "8711"},
      {"null parameter", [](QXStatusList *s) { return CheckCOMMethodParm(nullptr, s); }, "8713"},
  });
}

// Returns a message number directly, with no status list: 0 when valid.
TEST(EscalationTime, ReturnsNumbersWithoutAppending) {
  // A time-mark schedule with month-days, weekdays, hours and minute.
  auto day = [](int32_t monthday, int32_t weekday, int32_t hours, uint32_t minute) {
    QXEscalationTmStruct t{};
    t.escalationTmType = QX_ESCALATION_TYPE_TIMEMARK;
    t.u.date = {monthday, weekday, hours, minute};
    return t;
  };
  // An interval in seconds.
  auto interval = [](int32_t seconds) {
    QXEscalationTmStruct t{};
    t.escalationTmType = QX_ESCALATION_TYPE_INTERVAL;
    t.u.interval = seconds;
    return t;
  };
  // Type 3, which is neither kind and returns 246.
  QXEscalationTmStruct other{};
  other.escalationTmType = 3;
  // Intervals of 0 or less give 247. A time mark needs a month-day or a weekday, else 248, and at
  // least one hour, else 249. The minute must be at most 59, else 250.
  const std::pair<QXEscalationTmStruct, int32_t> rows[] = {
      {interval(1), 0},         {interval(0), 247},      {interval(-5), 247},    {day(1, 0, 1, 59), 0},
      {day(0, 1, 1, 0), 0},     {day(0, 0, 1, 0), 248},  {day(1, 1, 0, 0), 249}, {day(1, 1, 1, 60), 250},
      {other, 246},
  };
  // Compares each returned number; nothing is appended since no list is given.
  for (const auto &row : rows) EXPECT_EQ(CheckEscalationTime(&row.first), row.second);
  // A null schedule passes.
  EXPECT_EQ(CheckEscalationTime(nullptr), 0);
}

// ---- Forms, fields and properties ----

TEST(Forms, SchemasIndexesArchivesAndProperties) {
  // Compound forms, indexes, archives, properties, display instances and permissions.
  SessionScope session;
  // A valid join of A and B; each case changes one part.
  auto join = [](std::function<void(QXCompoundSchema &)> change, QXStatusList *s) {
    QXCompoundSchema c{};
    c.schemaType = QX_SCHEMA_JOIN;
    std::strcpy(c.u.join.joinMemberA, "A");
    std::strcpy(c.u.join.joinMemberB, "B");
    change(c);
    // false makes the form required.
    return CheckCompoundSchema(&c, false, s);
  };
  // A form of the given kind with a zeroed union.
  auto schemaOf = [](uint32_t type, bool optional, QXStatusList *s) {
    QXCompoundSchema c{};
    c.schemaType = type;
    return CheckCompoundSchema(&c, optional, s);
  };
  // Two indexes, the first always valid with one field. Sixteen fields pass, and 17 or 0 are
  // refused with 211.
  auto indexes = [](uint32_t fields, QXStatusList *s) {
    QXIndexStruct i[2] = {};
    i[0].fieldCount = 1;
    i[1].fieldCount = fields;
    QXIndexList l{2, i};
    return CheckIndexList(&l, s);
  };
  // An archive setting: enable flag, kind, destination form and schedule.
  auto archive = [](uint32_t enable, uint32_t type, const char *form, QXDaySchedule schedule, QXStatusList *s) {
    QXArchiveInfoStruct a{};
    a.enable = enable;
    a.archiveType = type;
    std::strcpy(a.archiveDest.formName, form);
    a.archiveTmInfo = schedule;
    return CheckArchiveInfo(&a, s);
  };
  // Static so the builders can point at it. The second property holds keyword 43, refused with
  // 197.
  static QXPropStruct props[2] = {{1, Keyword(1)}, {2, Keyword(43)}};
  // The instances vector lives until the check returns, so its data pointer stays valid.
  auto display = [](std::vector<QXDisplayInstanceStruct> instances, QXPropList common, QXStatusList *s) {
    QXDisplayInstanceList l{common, static_cast<uint32_t>(instances.size()), instances.data()};
    return CheckDisplayInstanceList(&l, false, s);
  };
  // A schedule with every field set to 1, which passes the time-mark checks.
  const QXDaySchedule everyDay{1, 1, 1, 1};
  // A disabled archive of kind 0 passes, but enabled it gives 8995, as does kind 4. A form-kind
  // archive needs a form name (8993). The schedule faults give the same numbers as escalation
  // times. Display instances refuse a view used twice with 257. Permission 3 gives 128 and then
  // 127.
  RunCases({
      {"regular, view, dialog and vendor forms", [&](QXStatusList *s) {
         // These kinds pass with a zeroed union.
         for (uint32_t t : {1u, 3u, 4u, 5u})
           if (int32_t r = schemaOf(t, false, s)) return r;
         return 0;
       }, ""},
      {"form kind 0", [&](QXStatusList *s) { return schemaOf(0, false, s); }, "265"},
      {"optional form kind 0", [&](QXStatusList *s) { return schemaOf(0, true, s); }, ""},
      {"null form", [](QXStatusList *s) { return CheckCompoundSchema(nullptr, false, s); }, "265"},
      {"form kind 6", [&](QXStatusList *s) { return schemaOf(6, false, s); }, "269"},
      {"join", [&](QXStatusList *s) { return join([](QXCompoundSchema &) {}, s); }, ""},
      {"join member of 255", [&](QXStatusList *s) { return join([](QXCompoundSchema &c) { FillField(c.u.join.joinMemberB, 255); }, s); }, "103, 266"},
      {"join qualifier refused", [&](QXStatusList *s) { return join([](QXCompoundSchema &c) { c.u.join.joinQualifier.operation = 9; }, s); }, "142, 267"},
      {"index of 16 fields", [&](QXStatusList *s) { return indexes(16, s); }, ""},
      {"index of 17 fields", [&](QXStatusList *s) { return indexes(17, s); }, "211"},
      {"index of no fields", [&](QXStatusList *s) { return indexes(0, s); }, "211"},
      {"null archive", [](QXStatusList *s) { return CheckArchiveInfo(nullptr, s); }, ""},
      {"no archive, disabled schedule", [&](QXStatusList *s) { return archive(0, 0, "", everyDay, s); }, ""},
      {"no archive with an enabled schedule", [&](QXStatusList *s) { return archive(1, 0, "", everyDay, s); }, "8995"},
      {"archive to a form", [&](QXStatusList *s) { return archive(1, 1, "Archive", everyDay, s); }, ""},
      {"archive to a form without name", [&](QXStatusList *s) { return archive(1, 1, "", everyDay, s); }, "8993"},
      {"archive without hours", [&](QXStatusList *s) { return archive(1, 2, "", {1, 1, 0, 0}, s); }, "249"},
      {"archive minute 60", [&](QXStatusList *s) { return archive(1, 1, "Archive", {1, 1, 1, 60}, s); }, "250"},
      {"archive kind 4", [&](QXStatusList *s) { return archive(1, 4, "", everyDay, s); }, "8995"},
      {"properties", [&](QXStatusList *s) { QXPropList l{1, props}; return CheckPropList(&l, false, s); }, ""},
      {"property refused", [&](QXStatusList *s) { props[1].value = Keyword(43); QXPropList l{2, props}; return CheckPropList(&l, false, s); }, "197"},
      {"no properties", [](QXStatusList *s) { return CheckPropList(nullptr, false, s); }, "212"},
      {"no optional properties", [](QXStatusList *s) { return CheckPropList(nullptr, true, s); }, ""},
      {"display instances", [&](QXStatusList *s) { return display({{1, {1, props}}, {2, {}}}, {}, s); }, ""},
      {"display instances with one view twice", [&](QXStatusList *s) { return display({{1, {}}, {2, {}}, {1, {}}}, {}, s); }, "257"},
      {"display common property refused", [&](QXStatusList *s) { return display({}, {2, props}, s); }, "197"},
      {"display instance property refused", [&](QXStatusList *s) { return display({{1, {2, props}}}, {}, s); }, "197"},
      {"display instances without items", [&](QXStatusList *s) { QXDisplayInstanceList l{{}, 2, nullptr}; return CheckDisplayInstanceList(&l, true, s); }, "165"},
      {"no display instances", [](QXStatusList *s) { return CheckDisplayInstanceList(nullptr, false, s); }, "212"},
      {"permissions", [](QXStatusList *s) { QXPermissionStruct p[2] = {{1, 0}, {2, 2}}; QXPermissionList l{2, p}; return CheckPermissionList(&l, false, s); }, ""},
      {"permission 3", [](QXStatusList *s) { QXPermissionStruct p[2] = {{1, 1}, {2, 3}}; QXPermissionList l{2, p}; return CheckPermissionList(&l, false, s); }, "128, 127"},
      {"no optional permissions", [](QXStatusList *s) { return CheckPermissionList(nullptr, true, s); }, ""},
  });
  // A missing permission list is only a warning.
  Status status;
  // A missing required permission list returns 1, not 2.
  EXPECT_EQ(CheckPermissionList(nullptr, false, &status.list), 1);
  // The W prefix marks the entry as a warning, not an error.
  EXPECT_EQ(Entries(status.list), "W50");
}

// Field mappings and field limits. Most limit faults give 129; name faults in nested parts give
// their own 102 or 103.
TEST(Forms, FieldMappingsAndLimits) {
  SessionScope session;
  // A mapping of the given kind, with one change and false for required.
  auto mapping = [](uint32_t type, std::function<void(QXFieldMappingStruct &)> change, QXStatusList *s) {
    QXFieldMappingStruct m{};
    m.fieldType = type;
    change(m);
    return CheckFieldMapping(&m, false, s);
  };
  auto none = [](QXFieldMappingStruct &) {};
  // A limit record of the given type, with one change, checked directly.
  auto limit = [](QXDataType type, std::function<void(QXFieldLimitStruct &)> change, QXStatusList *s) {
    QXFieldLimitStruct l{};
    l.dataType = type;
    change(l);
    return CheckFieldLimit(&l, s);
  };
  // A valid character limit: menu style 2, query mode 3, full text 3 and a pattern.
  auto character = [&](std::function<void(QXCharLimits &)> change, QXStatusList *s) {
    return limit(QX_DATA_TYPE_CHAR, [&](QXFieldLimitStruct &l) {
      l.u.charLimit.menuStyle = 2;
      l.u.charLimit.queryByExample = 3;
      l.u.charLimit.fullTextOption = 3;
      l.u.charLimit.pattern = Text("[0-9]");
      change(l.u.charLimit);
    }, s);
  };
  // A valid table limit: form, server and 9999 rows, the most that pass.
  auto table = [&](std::function<void(QXTableLimits &)> change, QXStatusList *s) {
    return limit(QX_DATA_TYPE_TABLE, [&](QXFieldLimitStruct &l) {
      std::strcpy(l.u.tableLimit.schema, "Form");
      std::strcpy(l.u.tableLimit.server, "server");
      l.u.tableLimit.maximumRows = 9999;
      change(l.u.tableLimit);
    }, s);
  };
  // One empty name, refused with 102 and then 114 inside an enumeration.
  static QXName names[1] = {""};
  // One item with an empty name.
  static QXEnumItemStruct items[1] = {{"", 1}};
  static const std::string p256 = Repeat("p", 256);
  // Types 0, 7, 14, 42 and 43 have no limits to check. Ranges are refused when low exceeds high.
  // Real precision -1 passes and -2 is refused, while currency precision -1 is refused. Attachment
  // sizes up to 2147483647 pass. Type 9 is refused outright.
  RunCases({
      {"regular mapping", [&](QXStatusList *s) { return mapping(1, none, s); }, ""},
      {"null mapping", [](QXStatusList *s) { return CheckFieldMapping(nullptr, false, s); }, "270"},
      {"optional mapping of kind 0", [](QXStatusList *s) { QXFieldMappingStruct m{}; return CheckFieldMapping(&m, true, s); }, ""},
      {"join mapping of form 2", [&](QXStatusList *s) { return mapping(2, [](QXFieldMappingStruct &m) { m.u.join.formIndex = 2; }, s); }, "271"},
      {"view mapping without name", [&](QXStatusList *s) { return mapping(3, none, s); }, "102, 272"},
      {"vendor mapping of 255", [&](QXStatusList *s) { return mapping(4, [](QXFieldMappingStruct &m) { FillField(m.u.externalFieldName, 255); }, s); }, "103, 8727"},
      {"mapping kind 5", [&](QXStatusList *s) { return mapping(5, none, s); }, "273"},
      {"null limit", [](QXStatusList *s) { return CheckFieldLimit(nullptr, s); }, ""},
      {"types without limits", [&](QXStatusList *s) {
         // Each of these types passes with an all-zero limit.
         for (QXDataType t : {0u, 7u, 14u, 42u, 43u})
           if (int32_t r = limit(t, [](QXFieldLimitStruct &) {}, s)) return r;
         return 0;
       }, ""},
      {"integer range reversed", [&](QXStatusList *s) { return limit(2, [](QXFieldLimitStruct &l) { l.u.integerLimit = {5, 4}; }, s); }, "129"},
      {"date range reversed", [&](QXStatusList *s) { return limit(13, [](QXFieldLimitStruct &l) { l.u.dateLimit = {5, 4}; }, s); }, "129"},
      {"real precision -1", [&](QXStatusList *s) { return limit(3, [](QXFieldLimitStruct &l) { l.u.realLimit = {0, 1, -1}; }, s); }, ""},
      {"real precision -2", [&](QXStatusList *s) { return limit(3, [](QXFieldLimitStruct &l) { l.u.realLimit = {0, 1, -2}; }, s); }, "129"},
      {"character", [&](QXStatusList *s) { return character([](QXCharLimits &) {}, s); }, ""},
      {"character menu style 3", [&](QXStatusList *s) { return character([](QXCharLimits &c) { c.menuStyle = 3; }, s); }, "129"},
      {"character query mode 0", [&](QXStatusList *s) { return character([](QXCharLimits &c) { c.queryByExample = 0; }, s); }, "129"},
      {"character full text 4", [&](QXStatusList *s) { return character([](QXCharLimits &c) { c.fullTextOption = 4; }, s); }, "129"},
      {"character menu of 255", [&](QXStatusList *s) { return character([](QXCharLimits &c) { FillField(c.charMenu, 255); }, s); }, "129"},
      {"character pattern of 256", [&](QXStatusList *s) { return character([](QXCharLimits &c) { c.pattern = Text(p256.c_str()); }, s); }, "129"},
      {"diary full text 2", [&](QXStatusList *s) { return limit(5, [](QXFieldLimitStruct &l) { l.u.diaryLimit.fullTextOption = 2; }, s); }, "129"},
      {"enumeration names refused", [&](QXStatusList *s) { return limit(6, [](QXFieldLimitStruct &l) { l.u.enumLimit.listStyle = 1; l.u.enumLimit.u.enumRegularLimits = {1, names}; }, s); }, "102, 114"},
      {"bitmask items refused", [&](QXStatusList *s) { return limit(8, [](QXFieldLimitStruct &l) { l.u.bitmaskLimit.listStyle = 2; l.u.bitmaskLimit.u.enumCustomLimits = {1, items}; }, s); }, "102, 114"},
      {"enumeration query without server", [&](QXStatusList *s) {
         // Query-style enumeration with a form but no server: the server name check gives 102.
         return limit(6, [](QXFieldLimitStruct &l) { l.u.enumLimit.listStyle = 3; std::strcpy(l.u.enumLimit.u.enumQueryLimits.schema, "F"); }, s);
       }, "102"},
      {"enumeration style 4", [&](QXStatusList *s) { return limit(6, [](QXFieldLimitStruct &l) { l.u.enumLimit.listStyle = 4; }, s); }, "8949"},
      {"decimal", [&](QXStatusList *s) { return limit(10, [](QXFieldLimitStruct &l) { l.u.decimalLimit = {Text("0"), Text("9"), 0}; }, s); }, ""},
      {"decimal without high range", [&](QXStatusList *s) { return limit(10, [](QXFieldLimitStruct &l) { l.u.decimalLimit = {Text("0"), Text(""), 2}; }, s); }, "129"},
      {"currency precision -1", [&](QXStatusList *s) {
         // Currency limits refuse the -1 that real limits accept.
         return limit(12, [](QXFieldLimitStruct &l) { l.u.currencyLimit.lowRange = Text("0"); l.u.currencyLimit.highRange = Text("9"); l.u.currencyLimit.precision = -1; }, s);
       }, "129"},
      {"attachment", [&](QXStatusList *s) { return limit(11, [](QXFieldLimitStruct &l) { l.u.attachmentLimit = {2147483647u, 1, 1}; }, s); }, ""},
      {"attachment too large", [&](QXStatusList *s) { return limit(11, [](QXFieldLimitStruct &l) { l.u.attachmentLimit = {2147483648u, 1, 0}; }, s); }, "129"},
      {"attachment type 2", [&](QXStatusList *s) { return limit(11, [](QXFieldLimitStruct &l) { l.u.attachmentLimit = {1, 2, 0}; }, s); }, "129"},
      {"table", [&](QXStatusList *s) { return table([](QXTableLimits &) {}, s); }, ""},
      {"table without form", [&](QXStatusList *s) { return table([](QXTableLimits &t) { t.schema[0] = '\0'; }, s); }, "102"},
      {"table server of 65", [&](QXStatusList *s) { return table([](QXTableLimits &t) { FillField(t.server, 65); }, s); }, "103"},
      {"table of 10000 rows", [&](QXStatusList *s) { return table([](QXTableLimits &t) { t.maximumRows = 10000; }, s); }, "129"},
      {"table sample form of 255", [&](QXStatusList *s) { return table([](QXTableLimits &t) { FillField(t.sampleSchema, 255); }, s); }, "103"},
      {"column of 256", [&](QXStatusList *s) { return limit(34, [](QXFieldLimitStruct &l) { l.u.columnLimit.colLength = 256; }, s); }, "129"},
      {"column source 2", [&](QXStatusList *s) { return limit(34, [](QXFieldLimitStruct &l) { l.u.columnLimit.dataSource = 2; }, s); }, "118"},
      {"type 9", [&](QXStatusList *s) { return limit(9, [](QXFieldLimitStruct &) {}, s); }, "129"},
  });
  // A null pattern becomes an empty text.
  QXFieldLimitStruct l{};
  l.dataType = QX_DATA_TYPE_CHAR;
  // Menu style 1 and query mode 1 pass; the pattern is left null.
  l.u.charLimit.menuStyle = 1;
  l.u.charLimit.queryByExample = 1;
  Status status;
  // Passes and repairs the pattern.
  EXPECT_EQ(CheckFieldLimit(&l, &status.list), 0);
  ASSERT_NE(l.u.charLimit.pattern, nullptr);
  // The null pattern became an empty text.
  EXPECT_STREQ(l.u.charLimit.pattern, "");
  // The repaired pattern is released with QXHeapFree.
  QXHeapFree(l.u.charLimit.pattern);
}

// ---- Character menus ----

TEST(CharMenus, KindsItemsAndDepth) {
  // Character menus. Nested parts add 130 after their own entry, and depth 16 is refused with 321.
  SessionScope session;
  // A menu of the given kind at depth 0, required.
  auto menuOf = [](uint32_t type, std::function<void(QXCharMenuStruct &)> change, QXStatusList *s) {
    QXCharMenuStruct m{};
    m.menuType = type;
    change(m);
    return CheckCharMenu(&m, false, 0, s);
  };
  // A valid query menu: form, server, label field 8 and value field 8.
  auto query = [&](std::function<void(QXCharMenuQueryStruct &)> change, QXStatusList *s) {
    return menuOf(QX_CHAR_MENU_QUERY, [&](QXCharMenuStruct &m) {
      std::strcpy(m.u.queryMenu.schema, "Form");
      std::strcpy(m.u.queryMenu.server, "server");
      m.u.queryMenu.labelField[0] = 8;
      m.u.queryMenu.valueField = 8;
      change(m.u.queryMenu);
    }, s);
  };
  // A valid SQL menu: server, command, label index 1 and value index 1.
  auto sql = [&](std::function<void(QXCharMenuSQLStruct &)> change, QXStatusList *s) {
    return menuOf(QX_CHAR_MENU_SQL, [&](QXCharMenuStruct &m) {
      std::strcpy(m.u.sqlMenu.server, "server");
      m.u.sqlMenu.sqlCommand = Text("select a from b");
      m.u.sqlMenu.labelIndex[0] = 1;
      m.u.sqlMenu.valueIndex = 1;
      change(m.u.sqlMenu);
    }, s);
  };
  // A data-dictionary menu of the given structure kind, with its form name filled to the given
  // length.
  auto dictionary = [&](uint32_t structType, size_t nameLength, QXStatusList *s) {
    return menuOf(QX_CHAR_MENU_DATA_DICTIONARY, [&](QXCharMenuStruct &m) {
      std::strcpy(m.u.dataDictionaryMenu.server, "server");
      m.u.dataDictionaryMenu.structType = structType;
      FillField(m.u.dataDictionaryMenu.u.fieldMenu.schema, nameLength);
    }, s);
  };
  // Two hundred valid value items, shared by the list cases. A list of 199 passes and 200 is
  // refused with 357.
  std::vector<QXCharMenuItemStruct> items(200);
  for (QXCharMenuItemStruct &item : items) {
    std::strcpy(item.label, "Label");
    item.itemType = QX_MENU_TYPE_VALUE;
    item.u.value = Text("value");
  }
  // A list menu over the first count items.
  auto list = [&](uint32_t count, QXStatusList *s) {
    return menuOf(QX_CHAR_MENU_LIST, [&](QXCharMenuStruct &m) { m.u.listMenu = {count, items.data()}; }, s);
  };
  // A valid value item with one change, checked at depth 0.
  auto item = [](std::function<void(QXCharMenuItemStruct &)> change, QXStatusList *s) {
    QXCharMenuItemStruct i{};
    std::strcpy(i.label, "Label");
    i.itemType = QX_MENU_TYPE_VALUE;
    i.u.value = Text("v");
    change(i);
    return CheckCharMenuItem(&i, 0, s);
  };
  static const std::string v256 = Repeat("v", 256), f256 = Repeat("f", 256);
  // Menu kind 0 passes and 7 is refused with 206. Depth is checked before the null test, so depth
  // 16 is refused even for a null optional menu. A field id of 0 gives "314 0", the id appended.
  // File menus refuse location 3 with 208 and a null or 256-byte name with 209.
  RunCases({
      {"menu kind 0", [&](QXStatusList *s) { return menuOf(0, [](QXCharMenuStruct &) {}, s); }, ""},
      {"null menu", [](QXStatusList *s) { return CheckCharMenu(nullptr, false, 0, s); }, "112"},
      {"null optional menu", [](QXStatusList *s) { return CheckCharMenu(nullptr, true, 0, s); }, ""},
      {"depth 15", [](QXStatusList *s) { return CheckCharMenu(nullptr, true, 15, s); }, ""},
      {"depth 16", [](QXStatusList *s) { return CheckCharMenu(nullptr, true, 16, s); }, "321"},
      {"menu kind 7", [&](QXStatusList *s) { return menuOf(7, [](QXCharMenuStruct &) {}, s); }, "206"},
      {"list of 199", [&](QXStatusList *s) { return list(199, s); }, ""},
      {"list of 200", [&](QXStatusList *s) { return list(200, s); }, "357"},
      {"empty list", [&](QXStatusList *s) { return list(0, s); }, "112"},
      {"item without label", [&](QXStatusList *s) { return item([](QXCharMenuItemStruct &i) { i.label[0] = '\0'; }, s); }, "102, 130"},
      {"item label of 255", [&](QXStatusList *s) { return item([](QXCharMenuItemStruct &i) { FillField(i.label, 255); }, s); }, "103, 130"},
      {"item without value", [&](QXStatusList *s) { return item([](QXCharMenuItemStruct &i) { i.u.value = nullptr; }, s); }, "130"},
      {"item value of 256", [&](QXStatusList *s) { return item([](QXCharMenuItemStruct &i) { i.u.value = Text(v256.c_str()); }, s); }, "130"},
      {"item kind 3", [&](QXStatusList *s) { return item([](QXCharMenuItemStruct &i) { i.itemType = 3; }, s); }, "131"},
      {"item without sub-menu", [&](QXStatusList *s) { return item([](QXCharMenuItemStruct &i) { i.itemType = 2; i.u.subMenu = nullptr; }, s); }, "112"},
      {"null item", [](QXStatusList *s) { return CheckCharMenuItem(nullptr, 0, s); }, "112"},
      {"query", [&](QXStatusList *s) { return query([](QXCharMenuQueryStruct &) {}, s); }, ""},
      {"query without form", [&](QXStatusList *s) { return query([](QXCharMenuQueryStruct &q) { q.schema[0] = '\0'; }, s); }, "102, 130"},
      {"query without server", [&](QXStatusList *s) { return query([](QXCharMenuQueryStruct &q) { q.server[0] = '\0'; }, s); }, "130"},
      {"query qualifier refused", [&](QXStatusList *s) { return query([](QXCharMenuQueryStruct &q) { q.qualifier.operation = 6; }, s); }, "142, 130"},
      {"query without label field", [&](QXStatusList *s) { return query([](QXCharMenuQueryStruct &q) { q.labelField[0] = 0; }, s); }, "314 0, 130"},
      {"query without value field", [&](QXStatusList *s) { return query([](QXCharMenuQueryStruct &q) { q.valueField = 0; }, s); }, "314 0, 130"},
      {"query sample server of 65", [&](QXStatusList *s) { return query([](QXCharMenuQueryStruct &q) { FillField(q.sampleServer, 65); }, s); }, "103, 130"},
      {"file", [&](QXStatusList *s) { return menuOf(3, [](QXCharMenuStruct &m) { m.u.fileMenu = {2, Text("menu.txt")}; }, s); }, ""},
      {"file location 3", [&](QXStatusList *s) { return menuOf(3, [](QXCharMenuStruct &m) { m.u.fileMenu = {3, Text("menu.txt")}; }, s); }, "208"},
      {"file name of 256", [&](QXStatusList *s) { return menuOf(3, [](QXCharMenuStruct &m) { m.u.fileMenu = {1, Text(f256.c_str())}; }, s); }, "209"},
      {"file without name", [&](QXStatusList *s) { return menuOf(3, [](QXCharMenuStruct &m) { m.u.fileMenu = {1, nullptr}; }, s); }, "209"},
      {"sql", [&](QXStatusList *s) { return sql([](QXCharMenuSQLStruct &) {}, s); }, ""},
      {"sql without command", [&](QXStatusList *s) { return sql([](QXCharMenuSQLStruct &q) { q.sqlCommand = nullptr; }, s); }, "130"},
      {"sql value index 0", [&](QXStatusList *s) { return sql([](QXCharMenuSQLStruct &q) { q.valueIndex = 0; }, s); }, "130"},
      {"server-side", [&](QXStatusList *s) { return menuOf(5, [](QXCharMenuStruct &m) { std::strcpy(m.u.serverSideMenu.menuName, "M"); }, s); }, ""},
      {"server-side without name", [&](QXStatusList *s) { return menuOf(5, [](QXCharMenuStruct &) {}, s); }, "130"},
      {"dictionary of forms", [&](QXStatusList *s) { return dictionary(1, 0, s); }, ""},
      {"dictionary of fields, form of 254", [&](QXStatusList *s) { return dictionary(2, 254, s); }, ""},
      {"dictionary of fields, form of 255", [&](QXStatusList *s) { return dictionary(2, 255, s); }, "130"},
      {"dictionary kind 3", [&](QXStatusList *s) { return dictionary(3, 0, s); }, "130"},
  });
}

TEST(CharMenus, NestingDepthCountsEachSubMenu) {
  SessionScope session;
  // A chain of list menus, each holding one sub-menu item; the last holds a
  // value.
  const int levels = 17;
  // Menus and items must stay in place while the chain is checked, since each item points at the
  // next menu.
  std::vector<QXCharMenuStruct> menus(levels);
  std::vector<QXCharMenuItemStruct> items(levels);
  // Menu i holds item i, and item i points at menu i + 1. Item 16 holds a value and ends the
  // chain.
  for (int i = 0; i < levels; ++i) {
    std::strcpy(items[i].label, "Level");
    // Every item but the last leads one level deeper.
    if (i + 1 < levels) {
      items[i].itemType = QX_MENU_TYPE_MENU;
      items[i].u.subMenu = &menus[i + 1];
    } else {
      items[i].itemType = QX_MENU_TYPE_VALUE;
      items[i].u.value = Text("v");
    }
    menus[i].menuType = QX_CHAR_MENU_LIST;
    // A one-item list menu over its own item.
    menus[i].u.listMenu = {1, &items[i]};
  }
  Status deep;
  // From menus[0] at depth 0, each sub-menu adds one, so menus[16] is reached at depth 16. That is
  // the first refused depth: 321, result 2.
  EXPECT_EQ(CheckCharMenu(&menus[0], false, 0, &deep.list), 2);
  EXPECT_EQ(Entries(deep.list), "321");
  Status shallow;
  // From menus[1] the chain is one level shorter, so menus[16] is reached at depth 15 and passes.
  EXPECT_EQ(CheckCharMenu(&menus[1], false, 0, &shallow.list), 0);
}

// ---- Containers ----

TEST(Containers, OwnersAndReferences) {
  // Container owners and references. The owner list examines every owner, unlike the lists that
  // stop at their first refusal.
  SessionScope session;
  auto owners = [](std::vector<QXContainerOwnerObject> list, QXStatusList *s) {
    QXContainerOwnerObjList l{static_cast<uint32_t>(list.size()), list.data()};
    return CheckContainerOwnerObjList(&l, s);
  };
  // An owner of the given kind with its name filled to the given length.
  auto owner = [](uint32_t type, size_t nameLength) {
    QXContainerOwnerObject o{};
    o.ownerType = type;
    FillField(o.ownerName, nameLength);
    return o;
  };
  // A valid reference: label, description and a form name.
  auto reference = [](std::function<void(QXReferenceStruct &)> change, QXStatusList *s) {
    QXReferenceStruct r{};
    r.label = Text("label");
    r.description = Text("description");
    std::strcpy(r.reference.u.name, "Form");
    change(r);
    return CheckReference(&r, s);
  };
  // Owner kinds 0 and 1 pass without a name, while kind 2 needs one. Each bad owner gives its name
  // entry and then 8800. An absent owner list passes. A label that is null gives 8802 and a
  // description that is empty gives 8803. Reference kind 7 skips the name check.
  RunCases({
      {"owners", [&](QXStatusList *s) { return owners({owner(0, 0), owner(1, 0), owner(2, 10)}, s); }, ""},
      {"every owner examined", [&](QXStatusList *s) { return owners({owner(2, 0), owner(1, 0), owner(3, 255)}, s); }, "102, 8800, 103, 8800"},
      {"owners without items", [](QXStatusList *s) { QXContainerOwnerObjList l{1, nullptr}; return CheckContainerOwnerObjList(&l, s); }, "165"},
      {"no owners", [](QXStatusList *s) { return CheckContainerOwnerObjList(nullptr, s); }, ""},
      {"reference", [&](QXStatusList *s) { return reference([](QXReferenceStruct &) {}, s); }, ""},
      {"null reference", [](QXStatusList *s) { return CheckReference(nullptr, s); }, "8801"},
      {"reference without label", [&](QXStatusList *s) { return reference([](QXReferenceStruct &r) { r.label = nullptr; }, s); }, "8802"},
      {"reference without description", [&](QXStatusList *s) { return reference([](QXReferenceStruct &r) { r.description = Text(""); }, s); }, "8803"},
      {"reference without name", [&](QXStatusList *s) { return reference([](QXReferenceStruct &r) { r.reference.u.name[0] = '\0'; }, s); }, "102"},
      {"reference name of 255", [&](QXStatusList *s) { return reference([](QXReferenceStruct &r) { FillField(r.reference.u.name, 255); }, s); }, "103"},
      {"external reference refused", [&](QXStatusList *s) {
         // Reference kind 1 checks its external value; keyword 44 is refused with 197.
         return reference([](QXReferenceStruct &r) { r.reference.dataType = 1; r.reference.u.externalReference.value = Keyword(44); }, s);
       }, "197"},
      {"other reference kinds", [&](QXStatusList *s) { return reference([](QXReferenceStruct &r) { r.reference.dataType = 7; r.reference.u.name[0] = '\0'; }, s); }, ""},
      {"null external reference", [](QXStatusList *s) { return CheckExternalReferenceValue(nullptr, s); }, "8801"},
      {"second reference refused", [&](QXStatusList *s) {
         QXReferenceStruct r[2] = {};
         // Both references get a label; only the first gets a description and name.
         r[0].label = r[1].label = Text("l");
         r[0].description = Text("d");
         std::strcpy(r[0].reference.u.name, "Form");
         QXReferenceList l{2, r};
         // The second reference lacks a description; its 8803 is the only entry.
         return CheckReferenceList(&l, s);
       }, "8803"},
  });
}

// ---- Import, export and administration ----

TEST(Administration, RequestListsAndServerOptions) {
  // Info requests, statistics, server options, full-text requests and signals. Each bad id is
  // reported with the id appended, and the check goes on through the whole list.
  SessionScope session;
  auto request = [](std::vector<uint32_t> ids, QXStatusList *s) {
    QXServerInfoRequestList l{static_cast<uint32_t>(ids.size()), ids.data()};
    return CheckServerInfoRequest(&l, s);
  };
  auto statistics = [](std::vector<uint32_t> ids, QXStatusList *s) {
    QXServerInfoRequestList l{static_cast<uint32_t>(ids.size()), ids.data()};
    return CheckServerStatisticsRequest(&l, s);
  };
  // An option with the given id and value type.
  auto option = [](uint32_t id, QXDataType type) {
    QXServerInfoStruct o{};
    o.operation = id;
    o.value.dataType = type;
    return o;
  };
  auto options = [](std::vector<QXServerInfoStruct> list, QXStatusList *s) {
    QXServerInfoList l{static_cast<uint32_t>(list.size()), list.data()};
    return CheckServerInfoList(&l, s);
  };
  auto fullTextRequest = [](std::vector<uint32_t> types, QXStatusList *s) {
    QXFullTextInfoRequestList l{static_cast<uint32_t>(types.size()), types.data()};
    return CheckFullTextInfoRequest(&l, s);
  };
  // Ids 0 and 10 in requests, 0 and 75 in statistics, and 0 and 10 in full-text requests are
  // refused, and repeated bad ids are each reported. Options are refused with 123 for an unknown
  // id, 217 for an id that cannot be set and 219 for a wrong value type. Id 3 passes with type 2
  // but not as text.
  RunCases({
      {"info request", [&](QXStatusList *s) { return request({1, 9, 11, 500}, s); }, ""},
      {"every bad request reported", [&](QXStatusList *s) { return request({0, 3, 10, 0}, s); }, "123 0, 218 10, 123 0"},
      {"no info request", [](QXStatusList *s) { return CheckServerInfoRequest(nullptr, s); }, "122"},
      {"info request without items", [](QXStatusList *s) { QXServerInfoRequestList l{1, nullptr}; return CheckServerInfoRequest(&l, s); }, "165"},
      {"statistics", [&](QXStatusList *s) { return statistics({1, 74}, s); }, ""},
      {"statistics 0 and 75", [&](QXStatusList *s) { return statistics({0, 2, 75}, s); }, "256 0, 256 75"},
      {"no statistics", [](QXStatusList *s) { return CheckServerStatisticsRequest(nullptr, s); }, "122"},
      {"settable options", [&](QXStatusList *s) {
         // Each of these options passes with its own value type.
         return options({option(2, QX_DATA_TYPE_INTEGER), option(10, QX_DATA_TYPE_CHAR), option(238, 0), option(247, 2)}, s);
       }, ""},
      {"every bad option reported", [&](QXStatusList *s) {
         // Nine options, eight refused, each reported in list order.
         return options({option(0, 2), option(248, 2), option(209, 2), option(222, 2), option(1, 2), option(206, 2),
                         option(16, QX_DATA_TYPE_INTEGER), option(3, QX_DATA_TYPE_CHAR), option(3, 2)}, s);
       }, "123 0, 123 248, 123 209, 123 222, 217 1, 217 206, 219 16, 219 3"},
      {"no options", [](QXStatusList *s) { return CheckServerInfoList(nullptr, s); }, "216"},
      {"full-text request", [&](QXStatusList *s) { return fullTextRequest({1, 9}, s); }, ""},
      {"full-text request 0 and 10", [&](QXStatusList *s) { return fullTextRequest({0, 5, 10}, s); }, "654 0, 654 10"},
      {"no full-text request", [](QXStatusList *s) { return CheckFullTextInfoRequest(nullptr, s); }, "122"},
      {"signals", [](QXStatusList *s) { QXSignalStruct g[1] = {{1, Text("x")}}; QXSignalList l{1, g}; return CheckSignalList(&l, s); }, ""},
      {"no signals", [](QXStatusList *s) { QXSignalList l{0, nullptr}; return CheckSignalList(&l, s); }, "122"},
  });
}

// Full-text settings by kind. A refused setting gives "652 kind" and an unknown kind "654 kind".
TEST(Administration, FullTextInformation) {
  SessionScope session;
  // A setting of the given kind holding one value.
  auto info = [](uint32_t type, QXValueStruct value) {
    QXFullTextInfoStruct i{};
    i.infoType = type;
    i.u.value = value;
    return i;
  };
  auto integer = [](int32_t n) {
    QXValueStruct v = OfType(QX_DATA_TYPE_INTEGER);
    v.value.integerValue = n;
    return v;
  };
  auto text = [](const char *t) {
    QXValueStruct v = OfType(QX_DATA_TYPE_CHAR);
    v.value.text = Text(t);
    return v;
  };
  // Static so the returned setting can point at it after the builder returns. Each stopWords call
  // rewrites both words.
  static QXValueStruct words[2];
  // Stop words, kind 2: "the" plus the given word. An empty second word is refused.
  auto stopWords = [&](const char *second) {
    words[0] = text("the");
    words[1] = text(second);
    QXFullTextInfoStruct i{};
    i.infoType = 2;
    i.u.valueList = {2, words};
    return i;
  };
  // The settings vector lives until the check returns.
  auto list = [](std::vector<QXFullTextInfoStruct> items, QXStatusList *s) {
    QXFullTextInfoList l{static_cast<uint32_t>(items.size()), items.data()};
    return CheckFullTextInfoList(&l, s);
  };
  // Each kind has its valid range, shown by the values that pass in "every kind" and the ones
  // refused after it. An empty list gives 651.
  RunCases({
      {"every kind", [&](QXStatusList *s) {
         // One valid setting of each kind.
         return list({info(1, text("/dir")), info(9, OfType(0)), stopWords("a"), info(3, integer(1)), info(4, integer(0)),
                       info(5, integer(1)), info(6, integer(4))}, s);
       }, ""},
      {"directory as an integer", [&](QXStatusList *s) { return list({info(1, integer(1))}, s); }, "652 1"},
      {"empty stop word", [&](QXStatusList *s) { return list({stopWords("")}, s); }, "652 2"},
      {"reindex 0", [&](QXStatusList *s) { return list({info(3, integer(0))}, s); }, "652 3"},
      {"case option 2", [&](QXStatusList *s) { return list({info(4, integer(2))}, s); }, "652 4"},
      {"match option 5", [&](QXStatusList *s) { return list({info(6, integer(5))}, s); }, "652 6"},
      {"kind 7", [&](QXStatusList *s) { return list({info(7, OfType(0))}, s); }, "654 7"},
      {"first refused, second valid", [&](QXStatusList *s) { return list({info(3, text("x")), stopWords("and")}, s); }, "652 3"},
      {"no full-text options", [&](QXStatusList *s) { return list({}, s); }, "651"},
  });
}

// Export and import item lists. A refused item gives its entry and then 134. Import also refuses
// kinds 2 and 103, which export accepts.
TEST(Administration, StructItems) {
  SessionScope session;
  // A list of two items: a valid kind-1 item and one of the given kind and name length.
  auto items = [](uint32_t type, size_t nameLength, bool import, QXStatusList *s) {
    QXStructItemStruct i[2] = {};
    i[0].itemType = 1;
    std::strcpy(i[0].itemName, "Form");
    i[1].itemType = type;
    FillField(i[1].itemName, nameLength);
    QXStructItemList l{2, i};
    return CheckStructItemList(&l, import, s);
  };
  // Unknown kinds are reported in decimal, so 0x40000007 appears as 1073741831. A missing list is
  // refused for export with 132 and accepted for import.
  RunCases({
      {"known types", [&](QXStatusList *s) {
         // Kinds from three separate numeric ranges, all passing with a four-character name.
         for (uint32_t t : {1u, 16u, 30u, 103u, 0x40000001u, 0x40000006u, 0x4000000Au, 0x4000000Eu, 0x40000010u,
                            0x4000001Eu, 0x20000005u})
           if (int32_t r = items(t, 4, false, s)) return r;
         return 0;
       }, ""},
      {"type 17", [&](QXStatusList *s) { return items(17, 4, false, s); }, "133 17, 134"},
      {"type 0x40000007", [&](QXStatusList *s) { return items(0x40000007u, 4, false, s); }, "133 1073741831, 134"},
      {"imported type 2", [&](QXStatusList *s) { return items(2, 4, true, s); }, "133 2, 134"},
      {"imported type 103", [&](QXStatusList *s) { return items(103, 4, true, s); }, "133 103, 134"},
      {"exported type 2", [&](QXStatusList *s) { return items(2, 4, false, s); }, ""},
      {"item without name", [&](QXStatusList *s) { return items(3, 0, false, s); }, "102, 134"},
      {"item name of 255", [&](QXStatusList *s) { return items(3, 255, false, s); }, "103, 134"},
      {"no items", [](QXStatusList *s) { return CheckStructItemList(nullptr, false, s); }, "132"},
      {"no items to import", [](QXStatusList *s) { return CheckStructItemList(nullptr, true, s); }, ""},
  });
}

// ---- Password-type server options ----

class ServerInfoPasswords : public ::testing::Test {
 protected:
  // Clears the key-set file variable once for the suite, so the environment of a run cannot point
  // the key set at a file.
  static void SetUpTestSuite() { unsetenv(qx::crypto::kKeySetFileVariable); }

  // A text option whose text is on the API heap, so the prepare step can change it and TearDown
  // can free it.
  static QXServerInfoStruct Option(uint32_t id, const std::string &text) {
    QXServerInfoStruct o{};
    o.operation = id;
    o.value.dataType = QX_DATA_TYPE_CHAR;
    o.value.value.text = HeapText(text);
    return o;
  }
  // Scrambled passwords are 30 characters. Resizing to 31 leaves room for a terminator, and
  // c_str() drops anything after the first null once unscrambled in place.
  static std::string Unscramble(std::string text) {
    text.resize(31);
    qx::crypto::UnscrambleText(qx::crypto::GetKeySet()->scramblerKey1, &text[0]);
    return text.c_str();
  }
  // An enciphered password is a 120-character base64 block. 121 leaves room for the terminator.
  // The text is deciphered in place with key block 1, and c_str() ends it at the first null.
  static std::string Decipher(const std::string &block) {
    uint8_t keyBlock[qx::crypto::kKeyBlockSize];
    // EXPECT rather than ASSERT, since this helper returns a value.
    EXPECT_TRUE(qx::crypto::GetKeyBlock(1, keyBlock));
    qx::crypto::TextKey key{qx::crypto::kKeyBlockSize, keyBlock};
    std::string text = block;
    text.resize(121);
    EXPECT_EQ(qx::crypto::DecryptTextFromBase64(&key, &text[0]), 0);
    return text.c_str();
  }
  // Frees only text options; the integer option holds no pointer.
  void TearDown() override {
    for (QXServerInfoStruct &o : options_)
      if (o.value.dataType == QX_DATA_TYPE_CHAR) QXHeapFree(o.value.value.text);
  }
  // Prepares every option of options_ for a server of the given version, in place.
  int32_t Prepare(uint32_t version, QXStatusList *status) {
    QXServerInfoList list{static_cast<uint32_t>(options_.size()), options_.data()};
    return PrepareServerInfoPasswords(&list, version, status);
  }
  // The i-th option's current text, after any preparation.
  const char *TextOf(size_t i) { return options_[i].value.value.text; }
  SessionScope session_;
  std::vector<QXServerInfoStruct> options_;
};

// Version 9 scrambles: the password part of each password option becomes 30 characters, and any
// prefix up to the user part is kept.
TEST_F(ServerInfoPasswords, ScrambledForOlderServersWithThePrefixKept) {
  // The option ids pair with their kind of text. Option 2 holds no password, and option 164 holds
  // an empty one.
  options_ = {Option(151, "secret"), Option(152, "  user:pass word"), Option(163, "a:b:c:pw"),
              Option(2, "not a password"), Option(164, "")};
  // A password option id carrying an integer, which the prepare step leaves alone.
  QXServerInfoStruct integer{};
  integer.operation = 153;
  integer.value.dataType = QX_DATA_TYPE_INTEGER;
  integer.value.value.integerValue = 5;
  options_.push_back(integer);
  Status status;
  // ASSERT stops the test before the text is read if preparing fails.
  ASSERT_EQ(Prepare(9, &status.list), 0);
  // "secret" became a 30-character scrambled text.
  EXPECT_EQ(std::strlen(TextOf(0)), 30u);
  EXPECT_EQ(Unscramble(TextOf(0)), "secret");
  std::string user = TextOf(1);
  // "  user:" (7 characters, with its leading spaces) is kept as it was.
  ASSERT_EQ(user.substr(0, 7), "  user:");
  // 7 kept characters plus 30 scrambled: 37.
  EXPECT_EQ(user.size(), 7u + 30u);
  // The password part keeps its inner space.
  EXPECT_EQ(Unscramble(user.substr(7)), "pass word");
  std::string twoColons = TextOf(2);
  // The kept prefix ends at the second colon of "a:b:c:pw".
  ASSERT_EQ(twoColons.substr(0, 4), "a:b:");
  // So "c:pw" is scrambled, including its own colon.
  EXPECT_EQ(Unscramble(twoColons.substr(4)), "c:pw");
  EXPECT_STREQ(TextOf(3), "not a password");
  EXPECT_STREQ(TextOf(4), "") << "an empty password stays empty";
  // The integer option is left as it was.
  EXPECT_EQ(options_[5].value.value.integerValue, 5);
}

// Version 8 also scrambles, and a password of 31 is refused.
TEST_F(ServerInfoPasswords, LongPasswordForAnOlderServerIsRefused) {
  const std::string p30 = Repeat("p", 30), p31 = Repeat("p", 31);
  // 30 characters pass, and the 31-character option comes second.
  options_ = {Option(151, p30), Option(161, p31)};
  Status status;
  // Refused with result 2 because of the second option.
  EXPECT_EQ(Prepare(8, &status.list), 2);
  EXPECT_EQ(Entries(status.list), "103 Password");
  // The first option was already scrambled before the refusal and stays so.
  EXPECT_EQ(Unscramble(TextOf(0)), p30);
  EXPECT_EQ(TextOf(1), p31) << "the refused value is left as it was";
}

// Version 12 enciphers each password part into a 120-character base64 block.
TEST_F(ServerInfoPasswords, EncipheredForNewerServersItemByItem) {
  // A single password, a list of user-and-password items, and an item with no colon.
  options_ = {Option(154, "secret"), Option(165, "u1:first;u2:second"), Option(152, "no colon")};
  Status status;
  ASSERT_EQ(Prepare(12, &status.list), 0);
  // The whole text is one 120-character block.
  ASSERT_EQ(std::strlen(TextOf(0)), 120u);
  EXPECT_EQ(Decipher(TextOf(0)), "secret");
  std::string list = TextOf(1);
  // "u1:" plus a block, ";u2:" plus a block: 3 + 120 + 4 + 120 = 247.
  ASSERT_EQ(list.size(), 3u + 120u + 4u + 120u);
  // The user part and the separators stay as they were.
  EXPECT_EQ(list.substr(0, 3), "u1:");
  EXPECT_EQ(Decipher(list.substr(3, 120)), "first");
  EXPECT_EQ(list.substr(123, 4), ";u2:");
  EXPECT_EQ(Decipher(list.substr(127)), "second");
  EXPECT_STREQ(TextOf(2), "no colon") << "an item without a colon has no password part";
  // An enciphered block is not enciphered twice.
  std::string before = TextOf(0);
  Status again;
  // Preparing again at version 10 passes.
  ASSERT_EQ(Prepare(10, &again.list), 0);
  // The 120-character block is left as it was, not enciphered a second time.
  EXPECT_EQ(TextOf(0), before);
}

TEST_F(ServerInfoPasswords, MissingList) {
  Status status;
  // A missing list gives 2 with 216, the same number as a missing option list in the
  // administration checks.
  EXPECT_EQ(PrepareServerInfoPasswords(nullptr, 12, &status.list), 2);
  EXPECT_EQ(Entries(status.list), "216");
}

}  // namespace
