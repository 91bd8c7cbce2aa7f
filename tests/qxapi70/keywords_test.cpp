// Keywords: the word table, lookup, substitution in texts and the values the
// client computes, with a fake of the server-backed answers.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "qx/api/dates.h"
#include "qx/api/qualtext.h"
#include "qx/qxfree.h"
#include "records/keywords.h"
#include "records/record_heap.h"

namespace {

using namespace qx::kw;

// Declared first: the table is built once per process, and only its first
// build can run out of memory.
TEST(KeywordTableFirstBuild, NoMemoryIsReportedAndTheNextUseBuildsIt) {
  // With heapFailAt(1) set, the first build fails: LoadKeywordTable returns 2 and records one
  // status item, message 154; heapFailAt(0) is restored before anything else needs the table.
  QXStatusList status{};
  qx::rec::heapFailAt(1);
  EXPECT_EQ(LoadKeywordTable(&status), 2u);
  qx::rec::heapFailAt(0);
  ASSERT_EQ(status.numItems, 1u);
  EXPECT_EQ(status.statusList[0].messageNum, 154);
  // The status items are released here because the same list is passed again to the last load.
  FreeQXStatusList(&status, 0);
  int32_t n;
  // This lookup needs the table, so with the heap working again it builds it; the load after it
  // then reports 0.
  EXPECT_TRUE(LookupKeyword("USER", 4, &n));
  EXPECT_EQ(LoadKeywordTable(&status), 0u);
}

// The expected words are indexed by keyword number, so "NO" is number 42. The static_assert ties
// the 43 listed words to kKeywordCount.
TEST(KeywordTable, WordsInNumberOrder) {
  const char *expected[] = {
      "DEFAULT", "USER", "TIMESTAMP", "TIME", "DATE", "SCHEMA", "SERVER", "WEEKDAY", "GROUPS", "OPERATION",
      "HARDWARE", "OS", "DATABASE", "LASTID", "LASTCOUNT", "VERSION", "VUI", "GUIDETEXT", "FIELDHELP", "GUIDE",
      "APPLICATION", "LOCALE", "CLIENT-TYPE", "SCHEMA-ALIAS", "ROWSELECTED", "ROWCHANGED", "BROWSER", "VUI-TYPE",
      "TCPPORT", "HOMEURL", "ROLES", "EVENTTYPE", "EVENTSRCWINID", "CURRENTWINID", "LASTOPENEDWINID",
      "INBULKTRANSACTION", "FIELDID", "FIELDNAME", "FIELDLABEL", "SERVERTIMESTAMP", "GROUPIDS", "EVENTDATA", "NO"};
  static_assert(sizeof expected / sizeof expected[0] == kKeywordCount, "one word per number");
  for (int32_t n = 0; n < kKeywordCount; ++n) EXPECT_STREQ(KeywordWord(n), expected[n]) << n;
  // Numbers outside 0 to 42, such as 43 or -1, give null rather than a word.
  EXPECT_EQ(KeywordWord(43), nullptr);
  EXPECT_EQ(KeywordWord(-1), nullptr);
  EXPECT_STREQ(NullWord(), "NULL");
  const char *operators[] = {"LIKE", "AND", "OR", "NOT", "USER", "TIME"};
  // The loop indexes operators by the word value itself, so it relies on kWordLike through
  // kWordTime being 0 through 5.
  for (int i = kWordLike; i <= kWordTime; ++i) EXPECT_STREQ(OperatorWordText(OperatorWord(i)), operators[i]);
  EXPECT_STREQ(CurrencyPartWordText(kPartValue), "VALUE");
  EXPECT_STREQ(CurrencyPartWordText(kPartType), "TYPE");
  EXPECT_STREQ(CurrencyPartWordText(kPartDate), "DATE");
}

TEST(KeywordLookup, Names) {
  struct Row {
    std::string name;
    bool keyword;
    int32_t number;  // checked when stored
  };
  // A "-N" name stands for keyword N and "--1" for NULL (-1). "-43" is refused but still stores
  // 43, and an overlong number stores 0x7fffffff. Wrong case, a trailing blank or a bare "-" is
  // refused and leaves n at 99.
  const std::vector<Row> rows = {
      {"USER", true, 1},    {"-1", true, 1},        {"NULL", true, -1}, {"--1", true, -1},
      {"-0", true, 0},      {"NO", true, 42},       {"-42", true, 42},  {"-43", false, 43},
      {"user", false, 99},  {"USER ", false, 99},   {"-", false, 99},   {"-1a", false, 99},
      {"--2", false, 99},   {"null", false, 99},    {"CLIENT-TYPE", true, 22},
      {"-99999999999999", false, 0x7fffffff},
  };
  for (const Row &row : rows) {
    // n starts at 99, so a row expecting 99 shows that the lookup never wrote it.
    int32_t n = 99;
    EXPECT_EQ(LookupKeyword(row.name.c_str(), row.name.size(), &n), row.keyword) << row.name;
    EXPECT_EQ(n, row.number) << row.name;
  }
  std::string longName(255, 'A');
  int32_t n = 99;
  // A name of 255 bytes is refused, whatever its letters.
  EXPECT_FALSE(LookupKeyword(longName.c_str(), longName.size(), &n));
  // Only the given length counts.
  EXPECT_TRUE(LookupKeyword("USERX", 4, &n));
}

// Answers of the server and the session, as a test sets them.
class FakeSource : public KeywordSource {
 public:
  // One flag drives every bool answer, bulkTransactionOpen included, so a test can fail all
  // server-backed values at once.
  bool ok = true;
  std::vector<std::pair<std::string, int32_t>> groupList;
  bool groups(QXControlStruct *, std::vector<std::pair<std::string, int32_t>> *out) override {
    *out = groupList;
    return ok;
  }
  bool serverInfoText(QXControlStruct *, uint32_t option, std::string *out) override {
    *out = option == 1 ? "Ingres" : option == 27 ? "10.2" : "?";
    return ok;
  }
  bool serverTime(QXControlStruct *, QXTimestamp *out) override {
    *out = 86400;
    return ok;
  }
  std::string lastEntryId() override { return "000000000000012"; }
  // A negative count shows that keyword 14 passes the number through as text, "-3".
  int32_t lastMatchCount() override { return -3; }
  bool bulkTransactionOpen() override { return ok; }
};

// Formats the expected timestamp text through the same FormatDateTimeText in local time, so the
// check holds under any zone or pictures.
std::string LocalDateTimeText(time_t t) {
  struct tm local {};
  localtime_r(&t, &local);
  char text[30];
  FormatDateTimeText(text, sizeof text, &local);
  return text;
}

class KeywordValues : public ::testing::Test {
 protected:
  void SetUp() override {
    std::strcpy(control_.user, "joe");
    std::strcpy(context_.schema, "Orders");
    std::strcpy(context_.server, "srv1");
    std::strcpy(context_.vuiLabel, "Default Admin View");
    // The fake is installed for each test and removed in TearDown, together with any platform
    // override, so no state leaks between tests.
    SetKeywordSource(&source_);
  }
  void TearDown() override {
    SetKeywordSource(nullptr);
    SetPlatformInfoForTest(nullptr);
  }
  // Each call uses a fresh buffer of kKeywordValueSize and fails the test if GetKeywordValue sets
  // an error. The other text is what comes back for values only the server knows.
  std::string value(int32_t n, const char *defaultText = nullptr, const char *other = "other") {
    char buffer[kKeywordValueSize] = "";
    int32_t error = 0;
    std::string v = GetKeywordValue(&control_, n, defaultText, &context_, other, &error, buffer);
    EXPECT_EQ(error, 0);
    return v;
  }
  QXControlStruct control_{};
  QualifierLoadContext context_{};
  FakeSource source_;
};

TEST_F(KeywordValues, FromControlContextSessionAndFixedTexts) {
  // These are the numbers of USER, SCHEMA, SERVER and VUI, taken straight from the control and the
  // context.
  EXPECT_EQ(value(1), "joe");
  EXPECT_EQ(value(5), "Orders");
  EXPECT_EQ(value(6), "srv1");
  EXPECT_EQ(value(16), "Default Admin View");
  EXPECT_EQ(value(9), "QUERY");
  EXPECT_EQ(value(13), "000000000000012");
  EXPECT_EQ(value(14), "-3");
  EXPECT_EQ(value(35), "1");
  // Keyword 12 joins serverInfoText options 1 and 27, each followed by a blank.
  EXPECT_EQ(value(12), "Ingres 10.2 ");
  EXPECT_EQ(value(36), "");
  EXPECT_EQ(value(38), "");
  EXPECT_EQ(value(21), "other");  // the values the server alone knows
  EXPECT_EQ(value(42), "other");

  EXPECT_EQ(value(39), LocalDateTimeText(86400));

  char expected[30];
  time_t now = time(nullptr);
  struct tm today {};
  localtime_r(&now, &today);
  FormatDateText(expected, sizeof expected, &today);
  std::string date = value(4);
  // The date is read a second time only if the first reading differs, which covers a midnight that
  // falls between the two.
  if (date != expected) {  // midnight passed between the two readings
    now = time(nullptr);
    localtime_r(&now, &today);
    FormatDateText(expected, sizeof expected, &today);
  }
  EXPECT_EQ(date, expected);
}

TEST_F(KeywordValues, ServerFailuresGiveEmptyValues) {
  // Setting a group list shows that a failed answer empties the value even when the source wrote
  // data.
  source_.ok = false;
  source_.groupList = {{"Admin", 1}};
  EXPECT_EQ(value(8), "");
  EXPECT_EQ(value(40), "");
  EXPECT_EQ(value(12), "");
  EXPECT_EQ(value(35), "0");
  // A failed serverTime gives timestamp 0, not the 86400 the fake still writes.
  EXPECT_EQ(value(39), LocalDateTimeText(0));
}

TEST_F(KeywordValues, GroupListsStopAtWholeItemsWithin255Bytes) {
  // Ten names of 30 bytes: eight fit with their blanks (8 * 31 - 1 = 247).
  for (int i = 0; i < 10; ++i) source_.groupList.push_back({std::string(29, 'a' + i) + "!", 1000000 + i});
  std::string groups = value(8);
  EXPECT_EQ(groups.size(), 247u);
  EXPECT_EQ(groups.substr(217), std::string(29, 'h') + "!");
  // Ids of 8 bytes (";1000000") with the closing ";": 31 of them would need
  // 249 bytes, 32 need 257.
  source_.groupList.clear();
  for (int i = 0; i < 40; ++i) source_.groupList.push_back({"g", 1000000 + i});
  std::string ids = value(40);
  EXPECT_EQ(ids.size(), 31u * 8 + 1);
  EXPECT_EQ(ids.substr(0, 17), ";1000000;1000001;");
  EXPECT_EQ(ids.back(), ';');
  // A negative id is kept as "-2". An empty list gives "", not a lone ";".
  source_.groupList = {{"Admin", 1}, {"Sub", -2}};
  EXPECT_EQ(value(8), "Admin Sub");
  EXPECT_EQ(value(40), ";1;-2;");
  source_.groupList.clear();
  EXPECT_EQ(value(40), "");
}

TEST_F(KeywordValues, DefaultKeyword) {
  // Keyword 0 expands its default text, turns $NULL$ into "" and falls back to other when the
  // default is missing or is $DEFAULT$ itself.
  EXPECT_EQ(value(0, "$USER$"), "joe");
  EXPECT_EQ(value(0, "plain text"), "plain text");
  EXPECT_EQ(value(0, "a $SCHEMA$"), "a Orders");
  EXPECT_EQ(value(0, "$NULL$"), "");
  EXPECT_EQ(value(0, nullptr, "fallback"), "fallback");
  EXPECT_EQ(value(0, "$DEFAULT$", "fallback"), "fallback");  // no loop through itself
}

TEST_F(KeywordValues, PlatformTexts) {
  struct Row {
    PlatformInfo info;
    const char *hardware;
    const char *os;
  };
  const std::vector<Row> rows = {
      {{"i386", "2.6.32"}, "Intel 386", "Linux 2.6"},
      {{"i486", "3.1"}, "Intel 486", "Linux 3.1"},
      {{"i686", "6.1.0-13-amd64"}, "Intel Pentium", "Linux 6.1"},
      {{"x86_64", "weird"}, "", ""},
  };
  for (const Row &row : rows) {
    SetPlatformInfoForTest(&row.info);
    EXPECT_EQ(value(10), row.hardware) << row.info.machine;
    // The release keeps its first two numbers, so "6.1.0-13-amd64" gives "Linux 6.1"; an x86_64
    // machine with release "weird" gives empty texts for both.
    EXPECT_EQ(value(11), row.os) << row.info.release;
  }
}

struct ExpandRow {
  const char *text;
  int32_t mode;
  const char *result;
  uint32_t dataType;  // 99: left as it was
};

TEST_F(KeywordValues, Expansion) {
  // Mode 1 rewrites names as "$-N$" and NULL as "$--1$", and mode 2 does the reverse. Mode 3
  // substitutes values and drops NULL. A text that is one whole keyword sets dataType (1 for USER,
  // 0 for NULL), while embedded keywords leave 99.
  const std::vector<ExpandRow> rows = {
      {"$USER$", 3, "1", 1},
      {"$-1$", 1, "1", 1},
      {"$NULL$", 3, "", 0},
      {"$--1$", 2, "", 0},
      {"abc$USER$", 3, "abcjoe", 99},
      {"abc $USER$", 1, "abc $-1$", 99},
      {"abc $-1$", 2, "abc $USER$", 99},
      {"a$NULL$b", 1, "a$--1$b", 99},
      {"a$--1$b", 2, "a$NULL$b", 99},
      {"a$NULL$b", 3, "ab", 99},
      {"a$USER$b", 7, "ab", 99},
      {"text $NOTAKEYWORD$ $DATE$", 1, "text $NOTAKEYWORD$ $-4$", 99},
      {"x$USER$$OPERATION$", 3, "xjoeQUERY", 99},
      {"$SCHEMA$ on $SERVER$", 3, "Orders on srv1", 99},
      {"$USER$ and $-6$!", 2, "$USER$ and $SERVER$!", 99},
  };
  for (const ExpandRow &row : rows) {
    SCOPED_TRACE(row.text + std::string(" mode ") + std::to_string(row.mode));
    char work[256];
    QXValueStruct v{};
    v.dataType = 99;
    char *allocated = nullptr;
    int32_t error = 0;
    // work holds 256 bytes. When the result needs more, it is allocated, returned through
    // allocated and freed after each row.
    const char *out = ExpandKeywords(&control_, work, row.text, &v, &context_, nullptr, row.mode, &allocated, &error);
    EXPECT_STREQ(out, row.result);
    EXPECT_EQ(v.dataType, row.dataType);
    if (row.dataType == 1) {
      EXPECT_EQ(v.value.keyword, 1u);
    }
    EXPECT_EQ(error, 0);
    if (allocated) {
      EXPECT_EQ(out, allocated);
    }
    QXHeapFree(allocated);
  }
}

TEST_F(KeywordValues, TextsWithoutKeywordsAreReturnedAsGiven) {
  const char *texts[] = {"plain",     "one $ sign", "a $$ b",      "$user$",          "$-43$x",
                         ("a$US\x01" "ER$b"), "$NOTAKEYWORD$", "$DATE", ""};
  for (const char *text : texts) {
    char work[256];
    QXValueStruct v{};
    v.dataType = 99;
    // allocated starts as a non-null dummy, so the check below proves that the call writes null.
    char *allocated = reinterpret_cast<char *>(1);
    int32_t error = 0;
    // A lone or doubled "$", wrong case, an out-of-range number, a control byte, an unknown name
    // or an unclosed "$DATE" each give back the input pointer itself.
    EXPECT_EQ(ExpandKeywords(&control_, work, text, &v, &context_, nullptr, 3, &allocated, &error), text) << text;
    EXPECT_EQ(allocated, nullptr);
    EXPECT_EQ(v.dataType, 99u);
  }
  std::string longName = "$" + std::string(255, 'A') + "$";
  char work[256];
  char *allocated = nullptr;
  int32_t error = 0;
  // Even with no value or context, a 255-byte name between signs is returned as given.
  EXPECT_EQ(ExpandKeywords(&control_, work, longName.c_str(), nullptr, nullptr, nullptr, 3, &allocated, &error),
            longName.c_str());
}

TEST_F(KeywordValues, WholeKeywordWordCopy) {
  char work[256];
  char *allocated = nullptr;
  int32_t error = 0;
  // Mode 4 rewrites "$-1$" as "$USER$" both in work and in a new allocation, and returns the
  // allocation.
  const char *out = ExpandKeywords(&control_, work, "$-1$", nullptr, &context_, nullptr, 4, &allocated, &error);
  EXPECT_STREQ(out, "$USER$");
  EXPECT_STREQ(work, "$USER$");
  EXPECT_EQ(out, allocated);
  QXHeapFree(allocated);
  out = ExpandKeywords(&control_, work, "$NULL$", nullptr, &context_, nullptr, 4, &allocated, &error);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(out, allocated);
  QXHeapFree(allocated);
}

TEST_F(KeywordValues, NoMemoryLeavesTheTextAsGiven) {
  char work[256];
  char *allocated = nullptr;
  int32_t error = 0;
  const char *text = "abc$USER$";
  qx::rec::heapFailAt(1);
  // When the allocation fails, the input is returned unchanged, nothing is allocated and the error
  // is 154, the same number the table build reports.
  EXPECT_EQ(ExpandKeywords(&control_, work, text, nullptr, &context_, nullptr, 3, &allocated, &error), text);
  qx::rec::heapFailAt(0);
  EXPECT_EQ(error, 154);
  EXPECT_EQ(allocated, nullptr);
}

}  // namespace
