// The bridge's qualification parser: texts to trees (worked out by hand),
// errors with their offsets, numbers by locale, literals converted to the
// type of their field, the helper's callbacks, and the API's parser reading
// the same texts to the same trees.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qualifier_fixture.h"
#include "records/qual_parser.h"

namespace {

using qxtest::ContextInSlot;
using qxtest::Describe;
using qxtest::QualifierForm;

struct Outcome {
  int32_t rc;
  int32_t offset;
  std::string tree;
};

// Runs the bridge's parser with the fixture's field list as both list arguments. It describes the
// tree only when the return code is 0, so a failing case compares against an empty tree. The
// qualifier is freed on every path, success or not. The mode defaults to 0.
Outcome Parse(ContextInSlot &slot, const char *text, const QualifierForm &form, int32_t mode = 0) {
  QXQualifierStruct q;
  Outcome out{};
  out.rc = qxjni::ParseQualifierText(slot.control(), text, &q, &out.offset, form.list(), form.list(), mode);
  if (out.rc == 0) out.tree = Describe(q);
  FreeQXQualifierStruct(&q, 0);
  return out;
}

struct TreeCase {
  const char *text;
  const char *tree;
};

// Texts without literals that need a locale or a field type: the API's
// parser reads them to the same trees.
const TreeCase kTrees[] = {
    {"'A' = 1 OR 'B' = 2 AND 'C' = 3", "OR(f1=i:1,AND(f2=i:2,f3=i:3))"},
    {"NOT 'A' = 1 AND 'B' = 2", "AND(NOT(f1=i:1),f2=i:2)"},
    {"'A' = 1 AND NOT 'B' = 2 OR 'C' = 3", "AND(f1=i:1,OR(NOT(f2=i:2),f3=i:3))"},
    {"'A' = 1 AND 'B' = 2 AND 'C' = 3", "AND(AND(f1=i:1,f2=i:2),f3=i:3)"},
    {"'A' = 1 OR 'B' = 2 AND 'C' = 3 AND 'A' = 4", "OR(f1=i:1,AND(f2=i:2,AND(f3=i:3,f1=i:4)))"},
    {"('A' = 1 OR 'B' = 2) AND 'C' = 3", "AND(OR(f1=i:1,f2=i:2),f3=i:3)"},
    {"'B' = 1 + 2 * 3", "f2=ADD(i:1,MUL(i:2,i:3))"},
    {"'B' = 1 * 2 + 3", "f2=ADD(MUL(i:1,i:2),i:3)"},
    {"'B' = 8 - 4 - 2", "f2=SUB(SUB(i:8,i:4),i:2)"},
    {"'B' = -1 + 2", "f2=ADD(NEG(i:1),i:2)"},
    {"'B' = 2 * -3", "f2=MUL(i:2,NEG(i:3))"},
    {"('B' + 1) * 2 >= 'C'", "MUL(ADD(f2,i:1),i:2)>=f3"},
    {"'A' != 1 && 'B' <> 2 || 'C' <= 3", "OR(AND(f1!=i:1,f2!=i:2),f3<=i:3)"},
    {"'B' == 999999999", "f2=i:999999999"},
    {"'B' < 2147483647", "f2<i:2147483647"},
    {"'A' LIKE \"x%\"", "f1 LIKE c:x%"},
    {"'A' = $NULL$", "f1=null"},
    {"'A' = \"NULL\"", "f1=c:NULL"},
    {"'B' > 7 AND 'A' = 'B'", "AND(f2>i:7,f1=f2)"},
    {"", ""},
};

// One slot serves every case. Each text must return 0 and give exactly the hand-written tree. The
// empty text is included: it returns 0 and describes as an empty string.
TEST(QualifierParser, TextsToTrees) {
  QualifierForm form;
  ContextInSlot slot;
  for (const TreeCase &c : kTrees) {
    Outcome o = Parse(slot, c.text, form);
    EXPECT_EQ(o.rc, 0) << c.text;
    EXPECT_EQ(o.tree, c.tree) << c.text;
  }
}

// Builds the API parser's field table from the same records the bridge parser sees: id, data type,
// name, and an empty fourth member. Both parsers therefore resolve 'A', 'B' and 'C' to the same
// ids.
TEST(QualifierParser, TheApiParserReadsTheSameTrees) {
  QualifierForm form;
  qx::qual::QualifierFieldTable table;
  for (uint32_t i = 0; i < form.list()->count; ++i) {
    const QualifierFieldRecord &r = form.list()->records[i];
    table.push_back({r.fieldId, r.dataType, r.name, {}});
  }
  ContextInSlot slot;
  for (const TreeCase &c : kTrees) {
    // A fresh, zero-initialised control and load context for each text, so no state carries from
    // one case to the next.
    QXControlStruct control{};
    QualifierLoadContext load{};
    QXQualifierStruct api;
    int32_t position = 0, deferred = 0;
    // The API parser must accept every text before its tree is compared. An assertion failure here
    // stops the test at the first text it refuses.
    ASSERT_EQ(qx::qual::LoadQualifierFromText(&control, &load, table, c.text, &api, &position, &deferred), 0)
        << c.text;
    // The bridge's tree and the API's tree are compared as described strings, so any difference in
    // nesting or literal type shows as a string mismatch.
    EXPECT_EQ(Parse(slot, c.text, form).tree, Describe(api)) << c.text;
    FreeQXQualifierStruct(&api, 0);
  }
}

// The offset is the byte at which parsing stopped. For example, "'A' 1" stops at 4, the byte of
// the 1, and "'A' = = 1" at 6, the second "=". An unterminated string or an unclosed parenthesis
// stops at the text's length: 10 for "(('A' = 1)". Sixty-five opening parentheses stop at 65,
// where 'A' begins.
TEST(QualifierParser, ErrorsAndWhereParsingStopped) {
  struct Case {
    std::string text;
    int32_t rc;
    int32_t offset;
  } cases[] = {
      {"ORDER = 1", 1584, 0},
      {"'A' = \"abc", 1580, 10},
      {"(('A' = 1)", 1586, 10},
      {"EXTERNAL ('A')", 1581, 8},
      {"'A' = 1 'B' = 2", 1582, 8},
      {"'A' 1", 1583, 4},
      {"'A' = = 1", 1584, 6},
      {"'Nope' = 1", 1587, 6},
      {"'A' = 1)", 1582, 7},
      {"'TR.A' = 1", 1581, 6},
      {"'Status' = \"Bogus\"", 1588, 18},
      {"'Status-History.Bogus.USER' = 1", 1588, 27},
      {"'Status-History.Fixed.WHO' = 1", 1584, 26},
      {"'Price' = \"12.50 EURO\"", 982, 22},
      {"('B' = 1", 1586, 8},
      {"'B' = (1 + 2", 1586, 12},
      {std::string(65, '(') + "'A' = 1", 1585, 65},
  };
  QualifierForm form;
  ContextInSlot slot;
  for (const Case &c : cases) {
    Outcome o = Parse(slot, c.text.c_str(), form);
    EXPECT_EQ(o.rc, c.rc) << c.text;
    EXPECT_EQ(o.offset, c.offset) << c.text;
  }
  // Sixty-four levels of parentheses, one fewer than the failing case above, still parse. The
  // parentheses leave no trace in the tree.
  std::string deep = std::string(64, '(') + "'A' = 1" + std::string(64, ')');
  EXPECT_EQ(Parse(slot, deep.c_str(), form).tree, "f1=i:1");
}

TEST(QualifierParser, NeedsAContext) {
  QualifierForm form;
  QXQualifierStruct q;
  int32_t offset = -1;
  // Without a control the call returns 8747 and leaves the qualifier with operation 0. The later
  // checks rely on that zero.
  EXPECT_EQ(qxjni::ParseQualifierText(nullptr, "'A' = 1", &q, &offset, form.list(), form.list(), 0), 8747);
  EXPECT_EQ(q.operation, 0u);
  ContextInSlot slot;
  // A null text with null lists is read as the empty text: return code 0, operation 0 and offset
  // 0.
  EXPECT_EQ(qxjni::ParseQualifierText(slot.control(), nullptr, &q, &offset, nullptr, nullptr, 0), 0);
  EXPECT_EQ(q.operation, 0u);
  EXPECT_EQ(offset, 0);
}

// The locale decides which bytes group digits and which one marks the decimal point. With de_DE,
// "1.234,5" reads as 1234.5, and the upper-case "DE_de" gives the same result. With an empty,
// English or unknown locale the comma groups. Integers beyond the 32-bit signed range become
// doubles: 2147483648 is d:, while 1999999999 stays i:. A bare word such as x reads as the integer
// 0.
TEST(QualifierParser, NumbersByLocale) {
  struct Case {
    const char *locale;
    const char *text;
    int32_t rc;
    const char *tree;
  } cases[] = {
      {"de_DE", "'B' = 1.234,5", 0, "f2=d:1234.5"},
      {"DE_de", "'B' = 1.234,5", 0, "f2=d:1234.5"},
      {"de_DE", "'B' = 1,2,3", 8735, ""},
      {"en_US", "'B' = 1,234.5", 0, "f2=d:1234.5"},
      {"", "'B' = 1,234.5", 0, "f2=d:1234.5"},
      {"xx_XX", "'B' = 1,234", 0, "f2=i:1234"},
      {"fr_FR", "'B' = 1\xA0" "234,5", 0, "f2=d:1234.5"},
      // A quote ends a bare word, so this grouping byte never reaches a number.
      {"de_CH", "'B' = 1'234.5", 1580, ""},
      {"de_CH", "'B' = 1234.5", 0, "f2=d:1234.5"},
      {"", "'B' = 3000000000", 0, "f2=d:3000000000"},
      {"", "'B' = 2147483648", 0, "f2=d:2147483648"},
      {"", "'B' = 1999999999", 0, "f2=i:1999999999"},
      {"", "'B' = 12345678901", 0, "f2=d:12345678901"},
      {"", "'B' = 5-3", 0, "f2=i:5"},
      {"", "x = 1", 0, "i:0=i:1"},
  };
  QualifierForm form;
  for (const Case &c : cases) {
    // A new slot for each case, because the locale is given when the slot is built.
    ContextInSlot slot(c.locale);
    Outcome o = Parse(slot, c.text, form);
    EXPECT_EQ(o.rc, c.rc) << c.locale << " " << c.text;
    EXPECT_EQ(o.tree, c.tree) << c.locale << " " << c.text;
  }
}

TEST(QualifierParser, FieldsKeywordsAndLiterals) {
  struct Case {
    const char *text;
    int32_t mode;
    const char *tree;
  } cases[] = {
      {"'Price' = \"12.50 USD\"", 0, "cf6:8.0=cur:12.50 USD"},
      {"'Price' = \"12.50\"", 0, "cf6:8.0=null"},
      {"'Price' = \"1,012.50 EUR\"", 0, "cf6:8.0=cur:1012.50 EUR"},
      {"'Price.VALUE' > 3", 0, "cf6:8.1>i:3"},
      {"'Price.usd' > 3", 0, "cf6:8.4.usd>i:3"},
      {"'8.2' = \"x\"", 0, "cf6:8.2=null"},
      {"'Status' = \"Fixed\"", 0, "f7=e:2"},
      {"\"Assigned\" != 'Status'", 0, "e:1!=f7"},
      {"'Kind' = \"High\"", 0, "f12=e:20"},
      {"'Status-History.Fixed.USER' = $USER$", 0, "h:2.1=k:1"},
      {"'Status-History. 1 .time' > \"\"", 0, "h:1.2>i:0"},
      {"'15.Fixed.2' > 0", 0, "h:2.2>i:0"},
      {"'A' = $TIMESTAMP$", 0, "f1=k:2"},
      {"'A' = \"$USER$\"", 0, "f1=k:1"},
      {"'A' = $-5$", 0, "f1=k:5"},
      {"'A' = '$\\SERVER$'", 0, "f1=k:6"},
      {"'A' = $Price$", 0, "f1=cf56:8.0"},
      {"'A' = $B$", 0, "f1=$2"},
      {"'A' = $B$", 2, "$1=$2"},
      {"'TR.A' = 'DB.B'", 2, "tr1=db2"},
      {"'3' = 1", 0, "f3=i:1"},
      {"'77' = 1", 0, "f77=i:1"},
      {"EXTERNAL('A') AND 'B' = 1", 0, "AND(EXT(1),f2=i:1)"},
      {"EXTERNAL('TR.B')", 0, "EXT(2)"},
      {"'When' = \"\"", 0, "f9=i:0"},
      {"'When' = \"soon\"", 0, "f9=c:soon"},
      {"'When' < \"TIMESTAMP\"", 0, "f9<k:2"},
      {"'When' + 60 > \"86400\"", 0, "ADD(f9,i:60)>t:86400"},
      {"'Day' = \"2454340\"", 0, "f10=D:2454340"},
      {"'When' = $B$", 4, "f9=$2"},
  };
  QualifierForm form;
  ContextInSlot slot;
  for (const Case &c : cases) {
    Outcome o = Parse(slot, c.text, form, c.mode);
    EXPECT_EQ(o.rc, 0) << c.text;
    EXPECT_EQ(o.tree, c.tree) << c.text << " mode " << c.mode;
  }
  // In mode 2, EXTERNAL with a TR-prefixed name is refused with 1581, although mode 0 reads the
  // same text as EXT(2). EXTERNAL also checks an id against the list: '77' gives 1587 there, while
  // '77' = 1 parses.
  EXPECT_EQ(Parse(slot, "EXTERNAL('TR.B')", form, 2).rc, 1581);
  EXPECT_EQ(Parse(slot, "EXTERNAL('77')", form).rc, 1587);
}

// The helper's lookups, answered here in place of the Java object.
QualifierForm *g_form = nullptr;
// Counts the calls to LookupField, so the callback test can show the parser really asked.
int g_asked = 0;

// Resolves a name, or an id written as decimal text, against the current form. A match returns a
// zeroed heap copy of the record from QXHeapCalloc; no match returns nullptr. The int argument is
// ignored.
QualifierFieldRecord *LookupField(const char *name, int) {
  ++g_asked;
  for (uint32_t i = 0; i < g_form->list()->count; ++i) {
    const QualifierFieldRecord &r = g_form->list()->records[i];
    if (std::strcmp(r.name, name) == 0 || std::to_string(r.fieldId) == name) {
      auto *copy = static_cast<QualifierFieldRecord *>(QXHeapCalloc(1, sizeof(QualifierFieldRecord)));
      *copy = r;
      // The limits of a copy are its own.
      std::memset(&copy->limits, 0, sizeof copy->limits);
      return copy;
    }
  }
  // An unknown name such as "Nope", or an id such as "77" that is not in the form, ends here. The
  // parser then reports 1587.
  return nullptr;
}

// Status-history aliases are asked for with the status-history field's id.
int32_t LookupValue(const char *fieldId, const char *alias) {
  // Only the alias "Fixed", asked for with field id 7 or 15, resolves, to 2. Every other alias
  // gives -1, which is why "Bogus" yields 1588.
  bool status = std::strcmp(fieldId, "7") == 0 || std::strcmp(fieldId, "15") == 0;
  return status && std::strcmp(alias, "Fixed") == 0 ? 2 : -1;
}

// Both lists are null, so every field and enum name must come through the two callbacks. The
// global form is set before the cases and cleared after them.
TEST(QualifierParser, CallbacksResolveWithoutLists) {
  QualifierForm form;
  g_form = &form;
  ContextInSlot slot;
  slot.context().lookupField = LookupField;
  slot.context().lookupValue = LookupValue;
  struct Case {
    const char *text;
    int32_t rc;
    const char *tree;
  } cases[] = {
      {"'B' = 1", 0, "f2=i:1"},
      {"'Status' = \"Fixed\"", 0, "f7=e:2"},
      {"'Status' = \"Bogus\"", 1588, ""},
      {"'Status-History.Fixed.TIME' = 1", 0, "h:2.2=i:1"},
      {"'Price.TYPE' = 1", 0, "cf6:8.2=i:1"},
      {"EXTERNAL($Price$)", 0, "EXT(8)"},
      {"'Nope' = 1", 1587, ""},
      {"'77' = 1", 1587, ""},
  };
  for (const Case &c : cases) {
    QXQualifierStruct q;
    int32_t offset;
    int32_t rc = qxjni::ParseQualifierText(slot.control(), c.text, &q, &offset, nullptr, nullptr, 0);
    EXPECT_EQ(rc, c.rc) << c.text;
    if (rc == 0) {
      EXPECT_EQ(Describe(q), c.tree) << c.text;
    }
    FreeQXQualifierStruct(&q, 0);
  }
  // At least one lookup must have gone through LookupField.
  EXPECT_GT(g_asked, 0);
  g_form = nullptr;
}

// Each case must finish with a result rather than overflowing the stack or running out of memory.
TEST(QualifierParser, LongTextsStayBounded) {
  QualifierForm form;
  ContextInSlot slot;
  // A megabyte literal, a megabyte word and long runs of operators: the
  // engine recurses once per operator up to its bound and reports 1585
  // beyond it.
  EXPECT_EQ(Parse(slot, ("'A' = \"" + std::string(1 << 20, 'x') + "\"").c_str(), form).rc, 0);
  // A megabyte of digits exceeds every integer range, so it becomes a double whose description
  // keeps all 1 048 576 digits.
  EXPECT_EQ(Parse(slot, ("'B' = " + std::string(1 << 20, '7')).c_str(), form).tree, "f2=d:" + std::string(1 << 20, '7'));
  std::string ands = "'A' = 1";
  for (int i = 0; i < 900; ++i) ands += " AND 'B' = 2";
  // Nine hundred ANDs still parse with return code 0.
  EXPECT_EQ(Parse(slot, ands.c_str(), form).rc, 0);
  std::string chain = "'B' = 1";
  for (int i = 0; i < 200000; ++i) chain += "+1";
  // Two hundred thousand additions go past the recursion bound, so the parse stops with 1585.
  EXPECT_EQ(Parse(slot, chain.c_str(), form).rc, 1585);
}

}  // namespace
