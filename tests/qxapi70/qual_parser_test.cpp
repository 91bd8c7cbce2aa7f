// The qualification language: tokens, the context text of parse errors and
// the parser over a small field table. Trees are shown in their compact text
// form, worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "qx/qxfree.h"
#include "qx/api/dates.h"
#include "records/qual_parser.h"
#include "records/qual_text_codec.h"
#include "records/qual_tokens.h"
#include "records/record_heap.h"

namespace {

using namespace qx::qual;

// A token as the test writes it: code and, for tokens with a value, the
// value in a short text form ("i:12", "r:1.5", "c:text", "k:1", "null").
struct Tok {
  // Equality compares both the code and the value text, so a right code with a wrong value still
  // fails.
  int32_t code;
  std::string value;
  bool operator==(const Tok &o) const { return code == o.code && value == o.value; }
};
std::ostream &operator<<(std::ostream &os, const Tok &t) { return os << t.code << "/" << t.value; }

// Only number, value and field-word tokens carry a value. Each data type code gets its own prefix:
// for example, integer 12 becomes "i:12". %g prints 4294967296 as "4.29497e+09".
std::string Describe(int32_t code, const QXValueStruct &v) {
  if (code != kTokNumber && code != kTokValue && code != kTokFieldWord) return "";
  switch (v.dataType) {
    case 0: return "null";
    case 1: return "k:" + std::to_string(v.value.keyword);
    case 2: return "i:" + std::to_string(v.value.integerValue);
    case 3: {
      char b[32];
      std::snprintf(b, sizeof b, "r:%g", v.value.realValue);
      return b;
    }
    case 4: return "c:" + std::string(v.value.text);
    default: return "?";
  }
}

// Calls NextQualifierToken until the end token, an error, or 100 tokens. On error it returns the
// tokens so far and reports the code and where the cursor stopped. The user is "joe", as in Parse.
std::vector<Tok> Tokens(const char *text, int32_t *rc = nullptr, const char **stop = nullptr) {
  QXControlStruct control{};
  std::strcpy(control.user, "joe");
  QualifierLoadContext context{};
  std::vector<Tok> out;
  const char *cursor = text;
  for (int guard = 0; guard < 100; ++guard) {
    int32_t code = -1, deferred = 0;
    QXValueStruct v;
    int32_t r = NextQualifierToken(&control, &cursor, &context, &code, &v, &deferred);
    // Tokenizing alone must never defer an error.
    EXPECT_EQ(deferred, 0);
    if (r) {
      if (rc) *rc = r;
      if (stop) *stop = cursor;
      return out;
    }
    out.push_back({code, Describe(code, v)});
    // Each token's value is freed once described, since the call gives out a new value each time.
    FreeQXValueStruct(&v, 0);
    if (code == kTokEnd) break;
  }
  if (rc) *rc = 0;
  if (stop) *stop = cursor;
  return out;
}

TEST(QualifierTokens, Table) {
  struct Row {
    const char *text;
    std::vector<Tok> tokens;
  };
  // The rows check that a minus is always its own token ("-3" gives 11 and then 3). They also
  // check that "2e3" and "2.0" come out as integers while 4294967296 becomes a real. Double quotes
  // give code 20, single quotes and bare words code 21, and a doubled quote stands for one quote
  // character.
  const std::vector<Row> rows = {
      {"( ) + - * / %", {{1, ""}, {2, ""}, {10, ""}, {11, ""}, {12, ""}, {13, ""}, {14, ""}, {0, ""}}},
      {"= == != <> < <= > >= !x",
       {{3, ""}, {3, ""}, {4, ""}, {4, ""}, {5, ""}, {6, ""}, {7, ""}, {8, ""}, {17, ""}, {21, "c:x"}, {0, ""}}},
      {"LIKE like AND && or || Not NULL null",
       {{9, ""}, {9, ""}, {15, ""}, {15, ""}, {16, ""}, {16, ""}, {17, ""}, {18, ""}, {18, ""}, {0, ""}}},
      {"12 -3 1.5 2e3 4294967296 .5 2.0",
       {{19, "i:12"}, {11, ""}, {19, "i:3"}, {19, "r:1.5"}, {19, "i:2000"}, {19, "r:4.29497e+09"}, {19, "r:0.5"},
        {19, "i:2"}, {0, ""}}},
      {"\"a\"\"b\" 'Assigned To' 'It''s'", {{20, "c:a\"b"}, {21, "c:Assigned To"}, {21, "c:It's"}, {0, ""}}},
      {"'Status History'.Fixed.TIME>'Cost'.USD \"x\".y",
       {{21, "c:Status History.Fixed.TIME"}, {7, ""}, {21, "c:Cost.USD"}, {20, "c:x"}, {21, "c:.y"}, {0, ""}}},
      {"Status>=2", {{21, "c:Status"}, {8, ""}, {19, "i:2"}, {0, ""}}},
      {"info nancy x.y-z$", {{21, "c:info"}, {21, "c:nancy"}, {21, "c:x.y-z$"}, {0, ""}}},
      // Operator words are prefixes with no end check: an unquoted word
      // starting with one is split.
      {"Orders Notes", {{16, ""}, {21, "c:ders"}, {17, ""}, {21, "c:es"}, {0, ""}}},
      {"$USER$ $NULL$ $-1$- 2", {{20, "k:1"}, {20, "null"}, {20, "k:1"}, {11, ""}, {19, "i:2"}, {0, ""}}},
      // Only a word that ends in "$-" gives its minus back.
      {"$-1$-2 $-1-", {{21, "c:$-1$-2"}, {21, "c:$-1-"}, {0, ""}}},
      {"abc$USER$ $user$", {{21, "c:abc$USER$"}, {21, "c:$user$"}, {0, ""}}},
      {"  \t\r\n", {{0, ""}}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(Tokens(row.text), row.tokens);
  }
}

TEST(QualifierTokens, UnclosedQuoteStopsAtTheEnd) {
  // A doubled quote at the end is an escaped quote, so "\"abc\"\"" is still open. Each text must
  // fail with the cursor at its terminating NUL.
  for (const char *text : {"'Assigned To", "\"abc\"\"", "x = 'a''"}) {
    int32_t rc = 0;
    const char *stop = nullptr;
    Tokens(text, &rc, &stop);
    EXPECT_EQ(rc, kMsgUnclosedQuote) << text;
    EXPECT_EQ(stop, text + std::strlen(text)) << text;
  }
}

TEST(QualifierErrorContextText, Forms) {
  const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  // The window shows up to 15 characters on each side of the caret, with "..." where it is cut.
  // For example, at position 20 of the 40-character text it shows characters 5 to 19, the caret,
  // then 20 to 34. Positions below 0 or past the length give empty text. The length itself (3 for
  // "abc") is allowed.
  EXPECT_EQ(QualifierErrorContext(0, "abc"), "position 0   (^abc)");
  EXPECT_EQ(QualifierErrorContext(3, "abc"), "position 3   (abc^)");
  EXPECT_EQ(QualifierErrorContext(15, forty.c_str()), "position 15   (0123456789abcde^fghijklmnopqrst...)");
  EXPECT_EQ(QualifierErrorContext(20, forty.c_str()), "position 20   (...56789abcdefghij^klmnopqrstuvwxy...)");
  EXPECT_EQ(QualifierErrorContext(25, forty.c_str()), "position 25   (...abcdefghijklmno^pqrstuvwxyzABCD)");
  EXPECT_EQ(QualifierErrorContext(-1, "abc"), "");
  EXPECT_EQ(QualifierErrorContext(4, "abc"), "");
}

// ---- the parser -------------------------------------------------------------

QualifierFieldTable Fields() {
  // Status enumeration values follow their order (0 to 3), while Sev uses 10 and 20. The tests
  // thus show whether a name resolves to its stored value or to its position.
  QualifierFieldTable t(10);
  t[0] = {1, QX_DATA_TYPE_CHAR, "Submitter", {}};
  t[1] = {7, QX_DATA_TYPE_ENUM, "Status", {{"New", 0}, {"Assigned", 1}, {"Fixed", 2}, {"Closed", 3}}};
  t[2] = {8, QX_DATA_TYPE_CHAR, "Short Description", {}};
  t[3] = {15, QX_DATA_TYPE_CHAR, "Status-History", {}};
  t[4] = {3, QX_DATA_TYPE_TIME, "Create Date", {}};
  t[5] = {536870913, QX_DATA_TYPE_INTEGER, "Priority", {}};
  t[6] = {536870914, QX_DATA_TYPE_CURRENCY, "Cost", {}};
  t[7] = {536870915, QX_DATA_TYPE_DATE, "Due", {}};
  t[8] = {536870916, QX_DATA_TYPE_TIME_OF_DAY, "Start", {}};
  t[9] = {536870917, QX_DATA_TYPE_ENUM, "Sev", {{"Low", 10}, {"High", 20}}};
  return t;
}

struct Parsed {
  int32_t rc;
  int32_t position;
  std::string text;  // compact form of the tree when rc is 0
};

// The schema name is "Orders" and the user is "joe", so "$USER$" inside a value becomes "joe".
// Deferred errors must never occur here. A successful tree is turned into its compact text, and
// that buffer is freed on the API heap.
Parsed Parse(const char *text, const QualifierFieldTable &table = Fields()) {
  QXControlStruct control{};
  std::strcpy(control.user, "joe");
  QualifierLoadContext context{};
  std::strcpy(context.schema, "Orders");
  QXQualifierStruct q;
  int32_t position = -1, deferred = -1;
  Parsed out{LoadQualifierFromText(&control, &context, table, text, &q, &position, &deferred), position, ""};
  EXPECT_EQ(deferred, 0);
  if (out.rc == 0) {
    char *compact = nullptr;
    EXPECT_EQ(EncodeQualifierText(&q, &compact), 0);
    out.text = compact ? compact : "";
    QXHeapFree(compact);
  }
  FreeQXQualifierStruct(&q, 0);
  return out;
}

TEST(QualifierParser, Trees) {
  struct Row {
    const char *text;
    std::string compact;
  };
  // P is the field id of Priority.
  const std::string P = "536870913";
  // Rows for "OR" with "AND" on either side and with parentheses show the precedence; they all
  // expect the same leaf order. Quoted numbers resolve as field ids, even 99, which is not in the
  // table. A value that is not a date ("zzz") stays character text.
  const std::vector<Row> rows = {
      {"", ""},
      {"'Priority' > 2", "4\\2\\1\\" + P + "\\2\\2\\2\\"},
      {"'Priority' >= 2 AND 'Submitter' != \"joe\"",
       "1\\4\\3\\1\\" + P + "\\2\\2\\2\\4\\6\\1\\1\\2\\4\\3\\joe\\"},
      {"'Priority'=1 OR 'Priority'=2 AND 'Priority'=3",
       "2\\4\\1\\1\\" + P + "\\2\\2\\1\\1\\4\\1\\1\\" + P + "\\2\\2\\2\\4\\1\\1\\" + P +
           "\\2\\2\\3\\"},
      {"'Priority'=1 AND 'Priority'=2 OR 'Priority'=3",
       "2\\1\\4\\1\\1\\" + P + "\\2\\2\\1\\4\\1\\1\\" + P + "\\2\\2\\2\\4\\1\\1\\" + P +
           "\\2\\2\\3\\"},
      {"('Priority'=1 OR 'Priority'=2) AND 'Priority'=3",
       "1\\2\\4\\1\\1\\" + P + "\\2\\2\\1\\4\\1\\1\\" + P + "\\2\\2\\2\\4\\1\\1\\" + P +
           "\\2\\2\\3\\"},
      {"NOT 'Priority' = 1 AND 'Priority' < 2",
       "1\\3\\4\\1\\1\\" + P + "\\2\\2\\1\\4\\4\\1\\" + P + "\\2\\2\\2\\"},
      {"'Short Description' LIKE \"%disk%\"", "4\\7\\1\\8\\2\\4\\6\\%disk%\\"},
      // Arithmetic: * before +, parentheses, a qualifier-level parenthesis
      // closed inside the left operand, negation.
      {"'Priority' + 2 * 3 = 7",
       "4\\1\\3\\1\\1\\" + P + "\\3\\3\\2\\2\\2\\2\\2\\3\\2\\2\\7\\"},
      {"'Priority' * 2 - 3 = 7",
       "4\\1\\3\\2\\3\\3\\1\\" + P + "\\2\\2\\2\\2\\2\\3\\2\\2\\7\\"},
      {"('Priority' + 2) * 3 = 9",
       "4\\1\\3\\3\\3\\1\\1\\" + P + "\\2\\2\\2\\2\\2\\3\\2\\2\\9\\"},
      {"('Priority') + 1 = 2", "4\\1\\3\\1\\1\\" + P + "\\2\\2\\1\\2\\2\\2\\"},
      {"-'Priority' * 2 = 4", "4\\1\\3\\3\\3\\6\\1\\" + P + "\\2\\2\\2\\2\\2\\4\\"},
      {"'Priority' * -2 = 4", "4\\1\\3\\3\\1\\" + P + "\\3\\6\\2\\2\\2\\2\\2\\4\\"},
      // Values: keywords, NULL, enumeration names, dates, times of day.
      {"$USER$ = 'Submitter'", "4\\1\\2\\1\\1\\1\\1\\"},
      {"'Submitter' = \"x$USER$\"", "4\\1\\1\\1\\2\\4\\4\\xjoe\\"},
      {"'Submitter' = NULL", "4\\1\\1\\1\\2\\0\\"},
      {"'Status' = \"Fixed\"", "4\\1\\1\\7\\2\\6\\2\\"},
      {"\"High\" = 'Sev'", "4\\1\\2\\6\\20\\1\\536870917\\"},
      {"'Due' = \"2451545\"", "4\\1\\1\\536870915\\2\\13\\2451545\\"},
      {"'Due' = \"zzz\"", "4\\1\\1\\536870915\\2\\4\\3\\zzz\\"},
      // Field references: status history, currency parts, ids.
      {"'Status-History.Fixed.TIME' > 0", "4\\2\\4\\2\\2\\2\\2\\0\\"},
      {"'15.1 .user' = \"joe\"", "4\\1\\4\\1\\1\\2\\4\\3\\joe\\"},
      {"'Cost' = 1", "4\\1\\6\\536870914\\0\\2\\2\\1\\"},
      {"'Cost'.TYPE > 5", "4\\2\\6\\536870914\\2\\2\\2\\5\\"},
      {"'Status-History'.New.TIME < 1", "4\\4\\4\\0\\2\\2\\2\\1\\"},
      {"'Cost. value' > 5", "4\\2\\6\\536870914\\1\\2\\2\\5\\"},
      {"'536870914.USD' = 1", "4\\1\\6\\536870914\\4\\3\\USD\\2\\2\\1\\"},
      {"'8' = \"a\"", "4\\1\\1\\8\\2\\4\\1\\a\\"},
      {"'99' = 1", "4\\1\\1\\99\\2\\2\\1\\"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    Parsed p = Parse(row.text);
    // A parse failure prints the error context text, so the failing position is visible in the
    // output.
    ASSERT_EQ(p.rc, 0) << QualifierErrorContext(p.position, row.text);
    EXPECT_EQ(p.text, row.compact);
  }
}

TEST(QualifierParser, TimeFieldsReadTheirTexts) {
  int32_t expected = 0;
  unsigned char timeOfDay = 0;
  // The expected time comes from the same parser of date texts, so the test does not depend on
  // today's date or the time zone.
  ASSERT_TRUE(ParseDateTimeText("10:00:00", 1, &expected, &timeOfDay));
  Parsed p = Parse("'Create Date' > \"10:00:00\"");
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.text, "4\\2\\1\\3\\2\\7\\" + std::to_string(static_cast<uint32_t>(expected)) + "\\");
  // Facing arithmetic, a bare time stays seconds since midnight; inside
  // arithmetic it is today at that time.
  p = Parse("\"00:01:00\" < $TIMESTAMP$ - 5");
  ASSERT_EQ(p.rc, 0);
  // "00:01:00" facing arithmetic stays seconds since midnight, which appears as 60 in the expected
  // tree.
  EXPECT_EQ(p.text, "4\\4\\2\\2\\60\\3\\2\\2\\1\\2\\2\\2\\5\\");
  ASSERT_TRUE(ParseDateTimeText("00:01:00", 1, &expected, &timeOfDay));
  p = Parse("'Create Date' > $TIMESTAMP$ - \"00:01:00\"");
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.text, "4\\2\\1\\3\\3\\2\\2\\1\\2\\2\\7\\" + std::to_string(static_cast<uint32_t>(expected)) +
                        "\\");
  // A time-of-day field keeps text it cannot read as character text. A time field (Create Date)
  // refuses such text with kMsgBadTimeText.
  p = Parse("'Start' = \"zzz\"");
  ASSERT_EQ(p.rc, 0);
  EXPECT_EQ(p.text, "4\\1\\1\\536870916\\2\\4\\3\\zzz\\");
}

TEST(QualifierParser, Errors) {
  // 65 opening parentheses must be refused with kMsgTooManyParentheses rather than parsed.
  std::string deepParens(65, '(');
  deepParens += "'Priority' = 1";
  struct Row {
    std::string text;
    int32_t rc;
    int32_t position;  // -1: not checked
  };
  // Worked positions: an unclosed quote reports the end of the text (17 characters). A stray token
  // reports where it starts: 15 for 'x', 14 for ')', 11 for the 1 with no operator.
  const std::vector<Row> rows = {
      {"'Priority' = \"abc", kMsgUnclosedQuote, 17},
      {"'Priority' = 1 'x'", kMsgBadTokenAfterRelation, 15},
      {"'Priority' = 1)", kMsgBadTokenAfterRelation, 14},
      {"'Priority' 1", kMsgNoRelationalOperator, 11},
      {"'Priority' = )", kMsgOperandExpected, 13},
      {"'Priority' = AND", kMsgOperandExpected, -1},
      {deepParens, kMsgTooManyParentheses, -1},
      {"('Priority' = 1", kMsgParenthesesOpen, -1},
      {"'Priority' = (1 + 2", kMsgParenthesesOpen, -1},
      {"'Nope' = 1", kMsgUnknownField, -1},
      {"Fixed = 'Status'", kMsgUnknownField, -1},
      {"'Sev' = \"Medium\"", kMsgUnknownEnumName, -1},
      {"'Status-History.Nope.USER' = 1", kMsgUnknownEnumName, -1},
      {"'Status-History.Fixed' = 1", kMsgBadStatusHistory, -1},
      {"'Status-History.Fixed.USERX' = 1", kMsgBadStatusHistory, -1},
      {"'Status-History.Fixed.3' = 1", kMsgBadStatusHistory, -1},
      {"'Create Date' > \"not a time\"", kMsgBadTimeText, -1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    Parsed p = Parse(row.text.c_str());
    EXPECT_EQ(p.rc, row.rc);
    if (row.position >= 0) {
      EXPECT_EQ(p.position, row.position);
    }
  }
  QualifierFieldTable noStatus = Fields();
  // With Status removed, a named history state cannot be looked up and gives kMsgNoStatusField. A
  // numeric state (2) still parses, as it needs no name lookup.
  noStatus.erase(noStatus.begin() + 1);
  EXPECT_EQ(Parse("'Status-History.Fixed.USER' = 1", noStatus).rc, kMsgNoStatusField);
  EXPECT_EQ(Parse("'Status-History.2.USER' = 1", noStatus).rc, 0);
}

TEST(QualifierParser, LongChainsAreBoundedNotFatal) {
  std::string nots;
  // 20000 chained NOTs, and 20000 additions below, must end in an error code instead of unbounded
  // nesting. The 300 ANDs must still parse.
  for (int i = 0; i < 20000; ++i) nots += "NOT ";
  nots += "'Priority' = 1";
  EXPECT_EQ(Parse(nots.c_str()).rc, kMsgTooManyParentheses);
  std::string sums = "'Priority' = 1";
  for (int i = 0; i < 20000; ++i) sums += " + 1";
  EXPECT_EQ(Parse(sums.c_str()).rc, kMsgTooManyParentheses);
  std::string ands = "'Priority' = 1";
  for (int i = 0; i < 300; ++i) ands += " AND 'Priority' = 1";
  EXPECT_EQ(Parse(ands.c_str()).rc, 0);
}

// Running out of memory at any allocation gives 154 (now or deferred) and
// leaves only what the caller frees; the sanitizer reports anything else.
TEST(QualifierParser, NoMemoryAtEveryAllocation) {
  // The text mixes parentheses, arithmetic, NOT, a $USER$ expansion and an enumeration name, so
  // many kinds of allocation are reached. The loop fails allocation n = 1, 2, … until a run
  // completes. Any failed run must give 154, either at once or deferred.
  const char *text = "('Priority' + 2) * 3 = 9 AND NOT 'Submitter' = \"x$USER$\" OR 'Status' = \"Fixed\"";
  QualifierFieldTable table = Fields();
  QXControlStruct control{};
  QualifierLoadContext context{};
  bool completed = false;
  for (uint64_t n = 1; n < 400 && !completed; ++n) {
    QXQualifierStruct q;
    int32_t position, deferred;
    qx::rec::heapFailAt(n);
    int32_t rc = LoadQualifierFromText(&control, &context, table, text, &q, &position, &deferred);
    qx::rec::heapFailAt(0);
    if (rc == 0 && deferred == 0) completed = true;
    else EXPECT_TRUE(rc == 154 || deferred == 154) << "allocation " << n << " rc " << rc;
    FreeQXQualifierStruct(&q, 0);
  }
  // Completing within 399 tries shows that every allocation of the run was failed once.
  EXPECT_TRUE(completed);
}

// ---- the field table, over a fake of the server calls ------------------------

char *HeapText(const char *s) {
  // Allocates on the API heap so the code under test can free what the fake hands it.
  char *t = static_cast<char *>(QXHeapAlloc(std::strlen(s) + 1));
  std::strcpy(t, s);
  return t;
}

// Appends property `tag` with a character value (or an integer when text is
// null) to list.
void AddProp(QXPropList *list, uint32_t tag, const char *text, uint32_t enumValue = 0) {
  // Grows the list by one item each call and zeroes the new item before setting the tag and value.
  list->items = static_cast<QXPropStruct *>(QXHeapRealloc(list->items, (list->count + 1) * sizeof(QXPropStruct)));
  QXPropStruct &p = list->items[list->count++];
  std::memset(&p, 0, sizeof p);
  p.propertyTag = tag;
  if (text) {
    p.value.dataType = QX_DATA_TYPE_CHAR;
    p.value.value.text = HeapText(text);
  } else {
    p.value.dataType = QX_DATA_TYPE_ENUM;
    p.value.value.enumValue = enumValue;
  }
}

void SetIds(QXInternalIdList *list, const std::vector<QXInternalId> &ids) {
  list->count = static_cast<uint32_t>(ids.size());
  // One more zeroed slot than ids is requested, so even an empty list gets an item array.
  list->items = static_cast<QXInternalId *>(QXHeapCalloc(ids.size() + 1, sizeof(QXInternalId)));
  std::copy(ids.begin(), ids.end(), list->items);
}

// getMultipleFields describes fields by index, not by id. It therefore relies on the ids arriving
// in the order getListField gave them. fieldCalls counts only the one-field fallback.
class FakeCalls : public QualifierFieldCalls {
 public:
  struct Vui {
    QXInternalId id;
    const char *label;
    bool isDefault;
  };
  struct Field {
    QXInternalId id;
    const char *name;
    QXDataType type;
    const char *commonLabel;  // null: no property 20
    std::vector<std::pair<QXInternalId, const char *>> vuiLabels;
    std::vector<const char *> enumNames;
  };
  std::vector<Vui> vuis;
  std::vector<Field> fields;
  int32_t failListField = 0;
  bool failVui = false;
  bool failMultiple = false;
  int fieldCalls = 0;

  int32_t getListField(QXControlStruct *, const char *, QXInternalIdList *ids, QXStatusList *) override {
    if (failListField) return failListField;
    std::vector<QXInternalId> v;
    for (const Field &f : fields) v.push_back(f.id);
    SetIds(ids, v);
    return 0;
  }
  int32_t getListVUI(QXControlStruct *, const char *, QXInternalIdList *ids, QXStatusList *) override {
    std::vector<QXInternalId> v;
    for (const Vui &u : vuis) v.push_back(u.id);
    SetIds(ids, v);
    return 0;
  }
  // Each view gets its label as property 20; the default view also gets property 161 as an
  // enumeration value of 1.
  int32_t getVUI(QXControlStruct *, const char *, QXInternalId id, QXPropList *props, QXStatusList *) override {
    if (failVui) return 2;
    for (const Vui &u : vuis) {
      if (u.id != id) continue;
      AddProp(props, 20, u.label);
      if (u.isDefault) AddProp(props, 161, nullptr, 1);
    }
    return 0;
  }
  // The common label (property 20) goes into the common properties, and each per-view label into
  // its own display instance. For an enumeration field the names get their positions as values:
  // for Status, "Fixed" gets 1.
  void describe(const Field &f, QualifierFieldDescription *d) {
    d->present = true;
    std::strcpy(d->fieldName, f.name);
    d->dataType = f.type;
    if (f.commonLabel) AddProp(&d->displayInstances.commonProperties, 20, f.commonLabel);
    d->displayInstances.count = static_cast<uint32_t>(f.vuiLabels.size());
    if (!f.vuiLabels.empty())
      d->displayInstances.items =
          static_cast<QXDisplayInstanceStruct *>(QXHeapCalloc(f.vuiLabels.size(), sizeof(QXDisplayInstanceStruct)));
    for (size_t i = 0; i < f.vuiLabels.size(); ++i) {
      d->displayInstances.items[i].vuiId = f.vuiLabels[i].first;
      AddProp(&d->displayInstances.items[i].properties, 20, f.vuiLabels[i].second);
    }
    if (f.type == QX_DATA_TYPE_ENUM) {
      d->limits.dataType = QX_DATA_TYPE_ENUM;
      d->limits.u.enumLimit.listStyle = 1;
      QXNameList &names = d->limits.u.enumLimit.u.enumRegularLimits;
      names.count = static_cast<uint32_t>(f.enumNames.size());
      names.items = static_cast<QXName *>(QXHeapCalloc(f.enumNames.size() + 1, sizeof(QXName)));
      for (size_t i = 0; i < f.enumNames.size(); ++i) std::strcpy(names.items[i], f.enumNames[i]);
    }
  }
  int32_t getMultipleFields(QXControlStruct *, const char *, const QXInternalIdList &ids,
                            std::vector<QualifierFieldDescription> *out, QXStatusList *) override {
    if (failMultiple) return 2;
    out->resize(ids.count);
    for (uint32_t i = 0; i < ids.count; ++i) describe(fields[i], &(*out)[i]);
    return 0;
  }
  int32_t getField(QXControlStruct *, const char *, QXInternalId id, QualifierFieldDescription *out,
                   QXStatusList *) override {
    ++fieldCalls;
    for (const Field &f : fields)
      if (f.id == id) describe(f, out);
    return 0;
  }
};

FakeCalls SampleForm() {
  FakeCalls calls;
  // View 301 is the default. Prio has a common label and labels for views 301 and 302. Status has
  // no label, and Desc has an empty label for view 302 only.
  calls.vuis = {{300, "Admin", false}, {301, "Default", true}, {302, "Web", false}};
  calls.fields = {
      {536870913, "Prio", QX_DATA_TYPE_INTEGER, "Priority", {{301, "Default Priority"}, {302, "Web Priority"}}, {}},
      {7, "Status", QX_DATA_TYPE_ENUM, nullptr, {}, {"New", "Fixed"}},
      {8, "Desc", QX_DATA_TYPE_CHAR, nullptr, {{302, ""}}, {}},
  };
  return calls;
}

std::vector<std::string> Names(const QualifierFieldTable &table) {
  std::vector<std::string> out;
  for (const auto &e : table) out.push_back(std::to_string(e.fieldId) + ":" + e.referenceName);
  return out;
}

TEST(QualifierFieldTableLoad, ReferenceNamesByView) {
  struct Row {
    const char *label;  // null: none given
    std::string chosen;
    std::vector<std::string> names;
  };
  // Web takes Prio's label for view 302; Desc's empty label for that view gives an empty name
  // ("8:"). Admin has no per-view labels, so Prio falls back to its common label and the others to
  // their names. An unknown label or none selects the default view 301. Chosen is left untouched
  // only when no label is given.
  const std::vector<Row> rows = {
      {"Web", "Web", {"536870913:Web Priority", "7:Status", "8:"}},
      {"Admin", "Admin", {"536870913:Priority", "7:Status", "8:Desc"}},
      {"Nope", "Default", {"536870913:Default Priority", "7:Status", "8:Desc"}},
      {nullptr, "<untouched>", {"536870913:Default Priority", "7:Status", "8:Desc"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.label ? row.label : "(none)");
    FakeCalls calls = SampleForm();
    QualifierFieldTable table;
    std::string chosen = "<untouched>";
    ASSERT_EQ(LoadFieldLookupTable(calls, nullptr, "Orders", row.label, &chosen, &table, nullptr), 0);
    EXPECT_EQ(chosen, row.chosen);
    EXPECT_EQ(Names(table), row.names);
    ASSERT_EQ(table[1].enumNames.size(), 2u);
    EXPECT_EQ(table[1].enumNames[1], (std::pair<std::string, uint32_t>("Fixed", 1)));
    // Zero per-field calls show the fields came from the one multiple-field call.
    EXPECT_EQ(calls.fieldCalls, 0);
  }
}

TEST(QualifierFieldTableLoad, FallsBackToOneCallPerFieldAndReportsErrors) {
  FakeCalls calls = SampleForm();
  calls.failMultiple = true;
  QualifierFieldTable table;
  std::string chosen;
  ASSERT_EQ(LoadFieldLookupTable(calls, nullptr, "Orders", nullptr, &chosen, &table, nullptr), 0);
  // When the multiple-field call fails, each of the three fields is fetched on its own, and the
  // names come out the same.
  EXPECT_EQ(calls.fieldCalls, 3);
  EXPECT_EQ(Names(table).front(), "536870913:Default Priority");

  // The table drives the parser: the view's label names the field.
  EXPECT_EQ(Parse("'Default Priority' = 1", table).text, "4\\1\\1\\536870913\\2\\2\\1\\");

  calls = SampleForm();
  calls.failVui = true;
  // A failing view fetch makes the load return 154. A failing field list returns that call's own
  // code, 2.
  EXPECT_EQ(LoadFieldLookupTable(calls, nullptr, "Orders", "Web", &chosen, &table, nullptr), 154);
  calls = SampleForm();
  calls.failListField = 2;
  EXPECT_EQ(LoadFieldLookupTable(calls, nullptr, "Orders", "Web", &chosen, &table, nullptr), 2);
}

}  // namespace
