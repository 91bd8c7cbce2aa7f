// The bridge's qualification formatter: texts worked out by hand for each
// kind of node and value, its errors, and trees from a seeded generator that
// read back through the parser unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "qualifier_fixture.h"

namespace {

using qxtest::ContextInSlot;
using qxtest::Describe;
using qxtest::QualifierForm;

// Zeroed, so pointers and union members a test does not set read as zero or null.
template <class T>
T *New() {
  return static_cast<T *>(QXHeapCalloc(1, sizeof(T)));
}

// Copies the terminator too; the copy is freed with the tree that takes it.
char *Text(const std::string &s) {
  char *t = static_cast<char *>(QXHeapAlloc(s.size() + 1));
  std::memcpy(t, s.c_str(), s.size() + 1);
  return t;
}

// A relation field <op> value, the value given whole.
QXQualifierStruct *Relation(uint32_t fieldId, uint32_t operation, QXValueStruct value) {
  auto *q = New<QXQualifierStruct>();
  q->operation = 4;
  q->u.relationalOperation = New<QXRelOpStruct>();
  q->u.relationalOperation->operation = operation;
  q->u.relationalOperation->operandLeft.tag = 1;
  q->u.relationalOperation->operandLeft.u.fieldId = fieldId;
  // The value is stored into the node, so any text or currency pointer inside it now belongs to
  // the tree and is released with it.
  q->u.relationalOperation->operandRight.tag = 2;
  q->u.relationalOperation->operandRight.u.value = value;
  return q;
}

QXValueStruct Integer(int32_t n) {
  QXValueStruct v{};
  v.dataType = QX_DATA_TYPE_INTEGER;
  v.value.integerValue = n;
  return v;
}

// Operation 3 (NOT) keeps only left and ignores right. Operations 1 and 2 (AND and OR) keep both.
QXQualifierStruct *Join(uint32_t operation, QXQualifierStruct *left, QXQualifierStruct *right) {
  auto *q = New<QXQualifierStruct>();
  q->operation = operation;
  if (operation == 3) {
    q->u.notQualifier = left;
  } else {
    q->u.andor.left = left;
    q->u.andor.right = right;
  }
  return q;
}

struct Formatted {
  int32_t rc;
  std::string text;
};

// Formats and then frees the text. Unless keep is set, it also frees the tree with
// FreeQXQualifierStruct(q, 1), the form these tests use for roots on the heap. Roots on the stack
// use 0. A null text becomes "".
Formatted FormatTree(ContextInSlot &slot, QXQualifierStruct *q, const QualifierForm &form, int32_t mode = 0,
                     bool keep = false) {
  char *text = nullptr;
  Formatted out;
  out.rc = qxjni::FormatQualifierText(slot.control(), q, &text, form.list(), nullptr, 1, mode, 0);
  out.text = text ? text : "";
  QXHeapFree(text);
  if (!keep) FreeQXQualifierStruct(q, 1);
  return out;
}

// A run of ANDs nested to the left prints flat, while an AND under an OR gets its own parentheses.
// A lone relation starts with a blank, and a field missing from the list prints as its number with
// no blank, as in "'77' = 1".
TEST(QualifierFormatter, NodesAndParentheses) {
  QualifierForm form;
  ContextInSlot slot;
  auto r = [](uint32_t id, int32_t n) { return Relation(id, 1, Integer(n)); };
  struct Case {
    QXQualifierStruct *tree;
    const char *text;
  } cases[] = {
      {Join(1, Join(1, r(1, 1), r(2, 2)), r(3, 3)), "( 'A' = 1) AND ( 'B' = 2) AND ( 'C' = 3)"},
      {Join(2, r(1, 1), Join(1, r(2, 2), r(3, 3))), "( 'A' = 1) OR (( 'B' = 2) AND ( 'C' = 3))"},
      {Join(3, r(1, 1), nullptr), "NOT ( 'A' = 1)"},
      {Join(1, Join(3, r(1, 1), nullptr), r(2, 2)), "(NOT ( 'A' = 1)) AND ( 'B' = 2)"},
      {r(1, 1), " 'A' = 1"},
      {r(77, 1), "'77' = 1"},
  };
  for (const Case &c : cases) {
    std::string expected = c.text;
    Formatted f = FormatTree(slot, c.tree, form);
    EXPECT_EQ(f.rc, 0) << expected;
    EXPECT_EQ(f.text, expected);
  }
  // Operation 5 with field 2 prints the field's name: EXTERNAL( 'B').
  auto *external = New<QXQualifierStruct>();
  external->operation = 5;
  external->u.fieldId = 2;
  EXPECT_EQ(FormatTree(slot, external, form).text, "EXTERNAL( 'B')");
}

TEST(QualifierFormatter, Values) {
  QualifierForm form;
  ContextInSlot slot;
  auto value = [](QXDataType type) {
    QXValueStruct v{};
    v.dataType = type;
    return v;
  };
  auto real = [&](double d) {
    QXValueStruct v = value(QX_DATA_TYPE_REAL);
    v.value.realValue = d;
    return v;
  };
  auto chars = [&](QXDataType type, const char *text) {
    QXValueStruct v = value(type);
    v.value.text = Text(text);
    return v;
  };
  // Types whose value is one 32-bit number.
  auto number = [&](QXDataType type, int32_t n) {
    QXValueStruct v = value(type);
    v.value.integerValue = n;
    return v;
  };
  // The currency struct and its text are freed with the tree that holds the value.
  QXValueStruct currency = value(QX_DATA_TYPE_CURRENCY);
  currency.value.currency = New<QXCurrencyStruct>();
  currency.value.currency->value = Text("12.50");
  std::strcpy(currency.value.currency->currencyCode, "USD");
  struct Case {
    uint32_t field;
    QXValueStruct value;
    const char *text;
  } cases[] = {
      {1, chars(QX_DATA_TYPE_CHAR, "say \"hi\""), " 'A' =  \"say \"\"hi\"\"\" "},
      {1, chars(QX_DATA_TYPE_CHAR, "\"\"x"), " 'A' =  \"\"\"\"\"x\" "},
      {1, value(QX_DATA_TYPE_NULL), " 'A' =  $NULL$ "},
      {1, number(QX_DATA_TYPE_KEYWORD, 1), " 'A' = $USER$"},
      {13, real(12.5), " 'Ratio' = 12.50"},
      {2, real(0.0000005), " 'B' = 0.000000500000"},
      {2, real(1e12), " 'B' = 1000000000000"},
      {7, number(QX_DATA_TYPE_ENUM, 2), " 'Status' = \"Fixed\""},
      {12, number(QX_DATA_TYPE_INTEGER, 20), " 'Kind' = \"High\""},
      {9, number(QX_DATA_TYPE_TIME, 0), " 'When' = \"Thu Jan  1 00:00:00 1970\""},
      {10, number(QX_DATA_TYPE_DATE, 2454340), " 'Day' = \"2454340\""},
      {2, chars(QX_DATA_TYPE_DECIMAL, "1234.50"), " 'B' = 1234.50"},
      {1, currency, " 'A' = \"12.50 USD\""},
  };
  for (const Case &c : cases) {
    Formatted f = FormatTree(slot, Relation(c.field, 1, c.value), form);
    EXPECT_EQ(f.rc, 0) << c.text;
    EXPECT_EQ(f.text, c.text);
  }
}

// Each case parses, formats, and parses again, and both trees must describe alike. Mode 4 prints
// "$B$" as the field's number, "$2$". Mode 2 reads and writes the TR. and DB. prefixes.
TEST(QualifierFormatter, ReferencesReadBack) {
  QualifierForm form;
  ContextInSlot slot;
  struct Case {
    const char *text;
    int32_t mode;
    const char *formatted;
  } cases[] = {
      {"'Price' = \"12.50 USD\"", 0, " 'Price' = \"12.50 USD\""},
      {"'Price.VALUE' > 2", 0, " 'Price.VALUE' > 2"},
      {"'Status-History.Fixed.USER' = $USER$", 0, "'Status-History.Fixed.USER' = $USER$"},
      {"'B' = 1 + 2 * -3", 0, " 'B' = (1 + (2 * ( - 3)))"},
      {"'A' = $B$", 0, " 'A' = $B$"},
      {"'A' = $B$", 4, " 'A' = $2$"},
      {"'TR.A' = 'DB.B'", 2, " 'TR.A' = 'DB.B'"},
  };
  for (const Case &c : cases) {
    QXQualifierStruct q;
    int32_t offset;
    ASSERT_EQ(qxjni::ParseQualifierText(slot.control(), c.text, &q, &offset, form.list(), form.list(), c.mode), 0)
        << c.text;
    std::string tree = Describe(q);
    char *text = nullptr;
    ASSERT_EQ(qxjni::FormatQualifierText(slot.control(), &q, &text, form.list(), form.list(), 1, c.mode, 0), 0)
        << c.text;
    EXPECT_EQ(std::string(text), c.formatted);
    QXQualifierStruct again;
    ASSERT_EQ(qxjni::ParseQualifierText(slot.control(), text, &again, &offset, form.list(), form.list(), c.mode), 0)
        << text;
    EXPECT_EQ(Describe(again), tree) << text;
    QXHeapFree(text);
    FreeQXQualifierStruct(&q, 0);
    FreeQXQualifierStruct(&again, 0);
  }
}

TEST(QualifierFormatter, Errors) {
  QualifierForm form;
  // Set to a value other than null, to show that the failing call writes null into it.
  char *text = reinterpret_cast<char *>(1);
  QXQualifierStruct empty{};
  EXPECT_EQ(qxjni::FormatQualifierText(nullptr, &empty, &text, form.list(), nullptr, 1, 0, 0), 8747);
  EXPECT_EQ(text, nullptr);
  ContextInSlot slot;
  // A status-history reference needs its field in the list to read back.
  QXQualifierStruct *history = Relation(1, 1, Integer(1));
  // Tag 4 with enum value 2 and flag 1. With an empty field list the call still writes text,
  // "'15.2.USER' = 1", and returns 1587.
  history->u.relationalOperation->operandLeft.tag = 4;
  history->u.relationalOperation->operandLeft.u.statusHistory = {2, 1};
  QualifierFieldList none{0, nullptr};
  char *out = nullptr;
  EXPECT_EQ(qxjni::FormatQualifierText(slot.control(), history, &out, &none, nullptr, 1, 0, 0), 1587);
  EXPECT_STREQ(out, "'15.2.USER' = 1");
  QXHeapFree(out);
  FreeQXQualifierStruct(history, 1);
  // A transaction field read back outside mode 2.
  QXQualifierStruct *prefixed = Relation(1, 1, Integer(1));
  // Tag 50 outside mode 2 gives "'TR.1' = 1" and 1581.
  prefixed->u.relationalOperation->operandLeft.tag = 50;
  Formatted f = FormatTree(slot, prefixed, form);
  EXPECT_EQ(f.rc, 1581);
  EXPECT_EQ(f.text, "'TR.1' = 1");
}

// Trees the formatter writes in one way only: runs of AND or OR nest to the
// left, as the parser reads them.
class TreeGenerator {
 public:
  // mt19937 from a fixed seed, so each run builds the same sequence of trees.
  explicit TreeGenerator(uint32_t seed) : random_(seed) {}

  // Depth 0 or below forces a relation, and otherwise kind is 1 to 4. The right child of an AND or
  // OR may not be the same operator, so it is redrawn as a relation. AND(AND(a,b),c) can occur,
  // but AND(a,AND(b,c)) never does.
  QXQualifierStruct *node(int depth) {
    uint32_t kind = depth <= 0 ? 4 : pick(4) + 1;
    if (kind == 1 || kind == 2) {
      QXQualifierStruct *left = node(depth - 1);
      QXQualifierStruct *right = node(depth - 1);
      while (right->operation == kind) {
        FreeQXQualifierStruct(right, 1);
        right = node(0);
      }
      return Join(kind, left, right);
    }
    if (kind == 3) return Join(3, node(depth - 1), nullptr);
    auto *q = New<QXQualifierStruct>();
    q->operation = 4;
    q->u.relationalOperation = New<QXRelOpStruct>();
    // All seven relational operations, LIKE included.
    q->u.relationalOperation->operation = pick(7) + 1;
    // The left side is always a field.
    operand(&q->u.relationalOperation->operandLeft, 2, true);
    operand(&q->u.relationalOperation->operandRight, 2, false);
    return q;
  }

 private:
  // Uniform over 0 to n−1, so n must be at least 1.
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(random_); }

  // With field set, the choice is always 0. Otherwise it is 0–4, or 0–5 while depth is above 0,
  // where 5 is arithmetic. Choices 0 and 1 both give a field from 1 to 3, so fields come up twice
  // as often as any other choice.
  void operand(QXFieldValueOrArithStruct *o, int depth, bool field) {
    uint32_t choice = field ? 0 : pick(depth > 0 ? 6 : 5);
    switch (choice) {
      case 0: case 1:
        o->tag = 1;
        o->u.fieldId = pick(3) + 1;
        return;
      case 2:
        o->tag = 2;
        o->u.value = Integer(static_cast<int32_t>(pick(100000)));
        return;
      case 3: {
        // Texts that test the quoting: empty text, quotes, lone quotes, blanks, and words that are
        // also operators.
        static const char *const kTexts[] = {"", "x", "say \"hi\"", "\"\"", "%", "a'b", "NULL", "( ) AND OR",
                                             "two  blanks", "\"", "-5"};
        o->tag = 2;
        o->u.value.dataType = QX_DATA_TYPE_CHAR;
        o->u.value.value.text = Text(kTexts[pick(sizeof kTexts / sizeof kTexts[0])]);
        return;
      }
      case 4:
        o->tag = 2;
        // The two picks are separate, so the keyword is set even on a NULL value.
        o->u.value.dataType = pick(2) ? QX_DATA_TYPE_NULL : QX_DATA_TYPE_KEYWORD;
        o->u.value.value.keyword = pick(2) ? 1 : 6;
        return;
      default: {
        o->tag = 3;
        o->u.arithOp = New<QXArithOpStruct>();
        // Operations 1 to 6. Negation (6) gets only a right operand, as DescribeOperand expects.
        o->u.arithOp->operation = pick(6) + 1;
        if (o->u.arithOp->operation != 6) operand(&o->u.arithOp->operandLeft, depth - 1, false);
        operand(&o->u.arithOp->operandRight, depth - 1, false);
        return;
      }
    }
  }

  std::mt19937 random_;
};

// Runs of one operator flattened: AND and OR regroup freely without
// changing what a qualification means.
std::string Flat(const QXQualifierStruct &q);
// Walks down through nodes of the same operator and adds each other node, flattened, with a ";"
// after it. AND(AND(a,b),c) becomes "AND[a;b;c;]".
void Gather(const QXQualifierStruct &q, uint32_t operation, std::string *out) {
  if (q.operation == operation) {
    Gather(*q.u.andor.left, operation, out);
    Gather(*q.u.andor.right, operation, out);
  } else {
    *out += Flat(q) + ";";
  }
}
std::string Flat(const QXQualifierStruct &q) {
  if (q.operation == 1 || q.operation == 2) {
    std::string out = q.operation == 1 ? "AND[" : "OR[";
    Gather(q, q.operation, &out);
    return out + "]";
  }
  if (q.operation == 3) return "NOT(" + Flat(*q.u.notQualifier) + ")";
  return Describe(q);
}

// Looks only through AND, OR, and NOT nodes; relations hold no NOT.
bool HasNot(const QXQualifierStruct &q) {
  if (q.operation == 3) return true;
  if (q.operation == 1 || q.operation == 2) return HasNot(*q.u.andor.left) || HasNot(*q.u.andor.right);
  return false;
}

// The text of a tree reads back as the same tree. After a parenthesized NOT
// the shared engine keeps reading the run at the NOT's level, which regroups
// the rest of that AND or OR run (A AND NOT B OR C is AND(A, OR(NOT B, C)));
// trees without NOT come back node for node.
TEST(QualifierFormatter, GeneratedTreesReadBackUnchanged) {
  // The flat forms must always match. The exact trees must also match when the tree has no NOT.
  // exact counts those trees and must pass 1000, so that check is not empty.
  QualifierForm form;
  ContextInSlot slot;
  TreeGenerator generate(20261214);
  int failures = 0, exact = 0;
  // Stops after five failures to keep the output short.
  for (int i = 0; i < 10000 && failures < 5; ++i) {
    QXQualifierStruct *tree = generate.node(3);
    std::string expected = Describe(*tree), expectedFlat = Flat(*tree);
    bool noNot = !HasNot(*tree);
    Formatted f = FormatTree(slot, tree, form);
    QXQualifierStruct q;
    int32_t offset;
    int32_t rc = qxjni::ParseQualifierText(slot.control(), f.text.c_str(), &q, &offset, form.list(), form.list(), 0);
    // A failed parse leaves both forms empty, so the case counts as a failure.
    std::string got = rc ? "" : Describe(q), gotFlat = rc ? "" : Flat(q);
    FreeQXQualifierStruct(&q, 0);
    bool same = f.rc == 0 && rc == 0 && gotFlat == expectedFlat && (!noNot || got == expected);
    exact += noNot ? 1 : 0;
    if (!same) {
      ++failures;
      ADD_FAILURE() << "tree " << i << ": " << expected << "\ntext: " << f.text << "\nread: " << got << " rc "
                    << f.rc << "/" << rc;
    }
  }
  EXPECT_GT(exact, 1000);
}

}  // namespace
