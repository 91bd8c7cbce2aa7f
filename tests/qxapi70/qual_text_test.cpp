// The compact text forms of values, qualifiers and assignments: texts worked
// out by hand pinned in both directions, malformed and cut texts, nesting,
// the character set that lengths count in, and running out of memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "qx/api/qualtext.h"
#include "qx/qxfree.h"
#include "qx/utl/charset.h"
#include "records/qual_text_codec.h"
#include "records/record_heap.h"

namespace {

using namespace qx::qual;

// Copies s with its terminator into memory from QXHeapAlloc, so the codec's own free functions can
// release it later. s must not be null because strlen reads it; Text checks for null before
// calling here.
char *Dup(const char *s) {
  char *t = static_cast<char *>(QXHeapAlloc(std::strlen(s) + 1));
  std::strcpy(t, s);
  return t;
}
template <class T>
T *New() {
  // The record comes from QXHeapCalloc, so every pointer starts null and every count starts zero.
  // The builders below rely on this: any member they do not set stays empty.
  return static_cast<T *>(QXHeapCalloc(1, sizeof(T)));
}

// ---- value builders -------------------------------------------------------

QXValueStruct Null() { return QXValueStruct{}; }
// Type 2 stores its number in integerValue. The rows write it as "2\-7\", a signed decimal between
// backslashes with no length.
QXValueStruct Int(int32_t n) {
  QXValueStruct v{};
  v.dataType = 2;
  v.value.integerValue = n;
  return v;
}
// A null s leaves text null. NullValueMembersEncodeAsEmpty shows the encoder writes that as a
// zero-length text, "4\0\\".
QXValueStruct Text(uint32_t type, const char *s) {
  QXValueStruct v{};
  v.dataType = type;
  v.value.text = s ? Dup(s) : nullptr;
  return v;
}
// Types 1, 6, 7, 8, 13, 14 and 40 in the rows keep their number in unsignedValue. The encoder
// writes the full unsigned range, so Word(7, 0xFFFFFFFF) prints as 4294967295.
QXValueStruct Word(uint32_t type, uint32_t n) {
  QXValueStruct v{};
  v.dataType = type;
  v.value.unsignedValue = n;
  return v;
}
QXValueStruct Real(double d) {
  QXValueStruct v{};
  v.dataType = 3;
  v.value.realValue = d;
  return v;
}
// The outer value type is always 9, and the type argument goes into the byte list's own type
// field. An empty vector leaves bytes null with count 0. SameValue accepts that because it never
// reads the pointer when the count is zero.
QXValueStruct Bytes(uint32_t type, std::vector<unsigned char> bytes) {
  QXValueStruct v{};
  v.dataType = 9;
  auto *b = New<QXByteList>();
  b->type = type;
  b->count = static_cast<uint32_t>(bytes.size());
  if (!bytes.empty()) {
    b->bytes = static_cast<unsigned char *>(QXHeapAlloc(bytes.size()));
    std::memcpy(b->bytes, bytes.data(), bytes.size());
  }
  v.value.byteList = b;
  return v;
}
// Type 41. The points are copied byte for byte into an array from QXHeapCalloc, and the array
// pointer stays null when there are no points.
QXValueStruct Coords(std::vector<QXCoordStruct> points) {
  QXValueStruct v{};
  v.dataType = 41;
  auto *c = New<QXCoordList>();
  c->count = static_cast<uint32_t>(points.size());
  if (!points.empty()) {
    c->items = static_cast<QXCoordStruct *>(QXHeapCalloc(points.size(), sizeof(QXCoordStruct)));
    std::memcpy(c->items, points.data(), points.size() * sizeof(QXCoordStruct));
  }
  v.value.coordList = c;
  return v;
}
// Type 12. The code and each functional code are copied with strcpy into the fixed currencyCode
// arrays, so they must fit there. Each functional pair is (value, code), kept in the order given.
QXValueStruct Currency(const char *value, const char *code, int32_t date,
                       std::vector<std::pair<const char *, const char *>> functional) {
  QXValueStruct v{};
  v.dataType = 12;
  auto *c = New<QXCurrencyStruct>();
  c->value = Dup(value);
  std::strcpy(c->currencyCode, code);
  c->conversionDate = date;
  c->functionalCurrencies.count = static_cast<uint32_t>(functional.size());
  if (!functional.empty()) {
    c->functionalCurrencies.items =
        static_cast<QXFuncCurrencyStruct *>(QXHeapCalloc(functional.size(), sizeof(QXFuncCurrencyStruct)));
    for (size_t i = 0; i < functional.size(); ++i) {
      c->functionalCurrencies.items[i].value = Dup(functional[i].first);
      std::strcpy(c->functionalCurrencies.items[i].currencyCode, functional[i].second);
    }
  }
  v.value.currency = c;
  return v;
}

// ---- structural comparison ------------------------------------------------

std::string S(const char *s) { return s ? s : "<null>"; }

// Compares two values of the same type member by member. S maps a null text to "<null>", so two
// nulls compare equal but a null and an empty text differ. Reals compare exactly. Types 4, 5, 10,
// 42 and 43 compare as strings. Every type not listed, type 2 included, compares through
// unsignedValue.
bool SameValue(const QXValueStruct &a, const QXValueStruct &b) {
  if (a.dataType != b.dataType) return false;
  const auto &x = a.value, &y = b.value;
  switch (a.dataType) {
    case 0: return true;
    case 3: return x.realValue == y.realValue;
    case 4: case 5: case 10: case 42: case 43: return S(x.text) == S(y.text);
    // Type and count must match. The bytes are read only for a nonzero count, because an empty
    // list built by Bytes has a null bytes pointer.
    case 9:
      return x.byteList->type == y.byteList->type && x.byteList->count == y.byteList->count &&
             (x.byteList->count == 0 || std::memcmp(x.byteList->bytes, y.byteList->bytes, x.byteList->count) == 0);
    // Compares value, code, conversion date and then each functional currency in order. The codes
    // are fixed arrays and are compared with strcmp; the value strings go through S.
    case 12: {
      const QXCurrencyStruct &c = *x.currency, &d = *y.currency;
      if (S(c.value) != S(d.value) || std::strcmp(c.currencyCode, d.currencyCode) != 0 ||
          c.conversionDate != d.conversionDate || c.functionalCurrencies.count != d.functionalCurrencies.count)
        return false;
      for (uint32_t i = 0; i < c.functionalCurrencies.count; ++i)
        if (S(c.functionalCurrencies.items[i].value) != S(d.functionalCurrencies.items[i].value) ||
            std::strcmp(c.functionalCurrencies.items[i].currencyCode, d.functionalCurrencies.items[i].currencyCode))
          return false;
      return true;
    }
    // Compares the raw bytes of the point array. A zero count skips the memcmp, since Coords
    // leaves the pointer null then.
    case 41:
      return x.coordList->count == y.coordList->count &&
             (x.coordList->count == 0 ||
              std::memcmp(x.coordList->items, y.coordList->items, x.coordList->count * sizeof(QXCoordStruct)) == 0);
    default: return x.unsignedValue == y.unsignedValue;
  }
}

// Declared ahead of use because SameOperand reaches a nested qualifier through an embedded query
// (tag 53), while SameQualifier reaches operands through relational records.
bool SameQualifier(const QXQualifierStruct *a, const QXQualifierStruct *b);

// Switches on the operand tag. For tag 3, operation 6 compares only the right operand, because the
// negate records built in the rows have no left one. Tag 5 compares value sets item by item. Tags
// 6 and 54 to 56 compare the currency code only when partTag is 4. Every other tag compares
// u.fieldId.
bool SameOperand(const QXFieldValueOrArithStruct &a, const QXFieldValueOrArithStruct &b) {
  if (a.tag != b.tag) return false;
  switch (a.tag) {
    case 2: return SameValue(a.u.value, b.u.value);
    case 3:
      return a.u.arithOp->operation == b.u.arithOp->operation &&
             (a.u.arithOp->operation == 6 || SameOperand(a.u.arithOp->operandLeft, b.u.arithOp->operandLeft)) &&
             SameOperand(a.u.arithOp->operandRight, b.u.arithOp->operandRight);
    case 4:
      return a.u.statusHistory.enumValue == b.u.statusHistory.enumValue &&
             a.u.statusHistory.userOrTime == b.u.statusHistory.userOrTime;
    case 5:
      if (a.u.valueSet.count != b.u.valueSet.count) return false;
      for (uint32_t i = 0; i < a.u.valueSet.count; ++i)
        if (!SameValue(a.u.valueSet.items[i], b.u.valueSet.items[i])) return false;
      return true;
    case 6: case 54: case 55: case 56:
      return a.u.currencyField->fieldId == b.u.currencyField->fieldId &&
             a.u.currencyField->partTag == b.u.currencyField->partTag &&
             (a.u.currencyField->partTag != 4 ||
              std::strcmp(a.u.currencyField->currencyCode, b.u.currencyField->currencyCode) == 0);
    case 53: {
      const QXQueryOperand &p = *a.u.query, &q = *b.u.query;
      return std::strcmp(p.schema, q.schema) == 0 && std::strcmp(p.server, q.server) == 0 &&
             p.valueField == q.valueField && p.multiValueCode == q.multiValueCode &&
             SameQualifier(p.qualifier, q.qualifier);
    }
    default: return a.u.fieldId == b.u.fieldId;
  }
}

bool SameQualifier(const QXQualifierStruct *a, const QXQualifierStruct *b) {
  // A null pointer counts as operation 0. So a null qualifier and a zeroed record compare equal,
  // and the embedded query whose qualifier is an empty record matches whatever the decoder builds
  // for "0\".
  uint32_t opA = a ? a->operation : 0, opB = b ? b->operation : 0;
  if (opA != opB) return false;
  switch (opA) {
    case 0: return true;
    // Operations 1 and 2 are the two-sided nodes that Join builds: both children are compared,
    // left with left and right with right.
    case 1: case 2:
      return SameQualifier(a->u.andor.left, b->u.andor.left) && SameQualifier(a->u.andor.right, b->u.andor.right);
    case 3: return SameQualifier(a->u.notQualifier, b->u.notQualifier);
    case 4: {
      const QXRelOpStruct &r = *a->u.relationalOperation, &s = *b->u.relationalOperation;
      return r.operation == s.operation && SameOperand(r.operandLeft, s.operandLeft) &&
             SameOperand(r.operandRight, s.operandRight);
    }
    // Every operation above 4 compares u.fieldId, the form that the operation-5 rows build.
    default: return a->u.fieldId == b->u.fieldId;
  }
}

// Declared ahead of use because function parameter lists and filter-api input lists hold
// assignments, which can hold further lists.
bool SameAssign(const QXAssignStruct &a, const QXAssignStruct &b);
// Counts must match, then items are compared pairwise in order. An empty pair of lists is equal
// without touching items.
bool SameAssignList(const QXAssignList &a, const QXAssignList &b) {
  if (a.count != b.count) return false;
  for (uint32_t i = 0; i < a.count; ++i)
    if (!SameAssign(a.items[i], b.items[i])) return false;
  return true;
}

// Switches on assignType. Type 2 compares server, schema, tag, the embedded qualifier (held by
// value, so its address is passed), both match options and then the tag's payload. Tag 6 compares
// the currency code whatever partTag is. Type 4 applies the same negate rule as SameOperand. Every
// type above 7 is read as a filter-api record.
bool SameAssign(const QXAssignStruct &a, const QXAssignStruct &b) {
  if (a.assignType != b.assignType) return false;
  switch (a.assignType) {
    case 0: return true;
    case 1: return SameValue(a.u.value, b.u.value);
    case 2: {
      const QXAssignFieldStruct &f = *a.u.field, &g = *b.u.field;
      bool same = std::strcmp(f.server, g.server) == 0 && std::strcmp(f.schema, g.schema) == 0 && f.tag == g.tag &&
                  SameQualifier(&f.qualifier, &g.qualifier) && f.noMatchOption == g.noMatchOption &&
                  f.multiMatchOption == g.multiMatchOption;
      if (f.tag == 6)
        return same && f.u.currencyField->fieldId == g.u.currencyField->fieldId &&
               f.u.currencyField->partTag == g.u.currencyField->partTag &&
               std::strcmp(f.u.currencyField->currencyCode, g.u.currencyField->currencyCode) == 0;
      if (f.tag == 4)
        return same && f.u.statusHistory.enumValue == g.u.statusHistory.enumValue &&
               f.u.statusHistory.userOrTime == g.u.statusHistory.userOrTime;
      return same && f.u.fieldId == g.u.fieldId;
    }
    case 3: return S(a.u.process) == S(b.u.process);
    case 4:
      return a.u.arithOp->operation == b.u.arithOp->operation &&
             (a.u.arithOp->operation == 6 || SameAssign(a.u.arithOp->operandLeft, b.u.arithOp->operandLeft)) &&
             SameAssign(a.u.arithOp->operandRight, b.u.arithOp->operandRight);
    case 5:
      return a.u.function->functionCode == b.u.function->functionCode &&
             SameAssignList(a.u.function->parameterList, b.u.function->parameterList);
    case 6: {
      const QXDDEStruct &d = *a.u.dde, &e = *b.u.dde;
      return S(d.serviceName) == S(e.serviceName) && S(d.topic) == S(e.topic) && d.action == e.action &&
             S(d.pathToProgram) == S(e.pathToProgram) && S(d.command) == S(e.command) && S(d.item) == S(e.item);
    }
    case 7: {
      const QXAssignSQLStruct &s = *a.u.sql, &t = *b.u.sql;
      return std::strcmp(s.server, t.server) == 0 && S(s.sqlCommand) == S(t.sqlCommand) &&
             s.valueIndex == t.valueIndex && s.noMatchOption == t.noMatchOption &&
             s.multiMatchOption == t.multiMatchOption;
    }
    default: {
      const QXAssignFilterApiStruct &f = *a.u.filterApi, &g = *b.u.filterApi;
      return std::strcmp(f.serviceName, g.serviceName) == 0 && f.valueIndex == g.valueIndex &&
             SameAssignList(f.inputValues, g.inputValues);
    }
  }
}

// ---- qualifier and assignment builders -----------------------------------

QXFieldValueOrArithStruct FieldOp(uint32_t id, uint32_t tag = 1) {
  // The tag defaults to 1, a plain field. The rows also pass tags 50 and 99 through this builder,
  // putting their ids in the same fieldId slot.
  QXFieldValueOrArithStruct o{};
  o.tag = tag;
  o.u.fieldId = id;
  return o;
}
// The operand takes over the value's heap members, so freeing the enclosing qualifier also frees
// them.
QXFieldValueOrArithStruct ValueOp(QXValueStruct v) {
  QXFieldValueOrArithStruct o{};
  o.tag = 2;
  o.u.value = v;
  return o;
}
// Builds an operation-4 node around a zero-filled relational record. Both operands are taken over
// by the node.
QXQualifierStruct *Rel(uint32_t op, QXFieldValueOrArithStruct l, QXFieldValueOrArithStruct r) {
  auto *q = New<QXQualifierStruct>();
  q->operation = 4;
  q->u.relationalOperation = New<QXRelOpStruct>();
  q->u.relationalOperation->operation = op;
  q->u.relationalOperation->operandLeft = l;
  q->u.relationalOperation->operandRight = r;
  return q;
}
// Builds a node with the given operation and two children, which become owned by the new node. The
// rows pass 1 and 2 here.
QXQualifierStruct *Join(uint32_t op, QXQualifierStruct *l, QXQualifierStruct *r) {
  auto *q = New<QXQualifierStruct>();
  q->operation = op;
  q->u.andor.left = l;
  q->u.andor.right = r;
  return q;
}
// Builds an operation-3 node owning a single child.
QXQualifierStruct *Not(QXQualifierStruct *n) {
  auto *q = New<QXQualifierStruct>();
  q->operation = 3;
  q->u.notQualifier = n;
  return q;
}

// Frees the whole tree when the owner goes out of scope. It passes 1 because the root came from
// New, while records living on the stack (decoded qualifiers) are freed with 0.
struct QualifierOwner {
  QXQualifierStruct *q;
  explicit QualifierOwner(QXQualifierStruct *qq) : q(qq) {}
  ~QualifierOwner() { FreeQXQualifierStruct(q, 1); }
};
struct AssignOwner {
  // Starts zeroed with assignType 0, so an owner whose record was refused or never filled still
  // has something well-formed to free.
  QXAssignStruct a{};
  ~AssignOwner() { FreeQXAssignStruct(&a, 0); }
};
struct ValueOwner {
  // Every byte zeroed: an empty initializer sets only the first member of
  // the value union.
  ValueOwner() { std::memset(&v, 0, sizeof v); }
  ~ValueOwner() { FreeQXValueStruct(&v, 0); }
  QXValueStruct v;
};

// Encodes into a 512-byte stack buffer starting at position 0. The result is taken as the first
// pos bytes, not up to a terminator. A failing result is recorded by EXPECT_EQ and the string is
// still returned.
std::string EncodeValue(const QXValueStruct &v) {
  char buffer[512];
  uint32_t pos = 0;
  EXPECT_EQ(EncodeValueText(&v, &pos, sizeof buffer, buffer), 0);
  return std::string(buffer, pos);
}
// When rc is given, the caller checks the result itself; otherwise it must be 0. A null output
// becomes "<null>", so tests can see that nothing was allocated. The output is always released
// with QXHeapFree.
std::string EncodeQualifier(const QXQualifierStruct *q, int32_t *rc = nullptr) {
  char *out = nullptr;
  int32_t r = EncodeQualifierText(q, &out);
  if (rc) *rc = r; else EXPECT_EQ(r, 0);
  std::string s = out ? out : "<null>";
  QXHeapFree(out);
  return s;
}
// Same contract as EncodeQualifier, for assignments: an optional rc, "<null>" for no output, and
// the output freed here.
std::string EncodeAssign(const QXAssignStruct &a, int32_t *rc = nullptr) {
  char *out = nullptr;
  int32_t r = EncodeAssignText(&a, &out);
  if (rc) *rc = r; else EXPECT_EQ(r, 0);
  std::string s = out ? out : "<null>";
  QXHeapFree(out);
  return s;
}

// Each test starts with CS_WESTERN as the client character set. TearDown restores the set that
// InitMbutilExt reported as previous, so tests that switch client sets in their bodies need not
// switch back.
class CodecTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = InitMbutilExt(CS_WESTERN); }
  void TearDown() override { InitMbutilExt(previous_); }
  CharsetCode previous_ = 0;
};

// ---- values -----------------------------------------------------------------

struct ValueRow {
  const char *name;
  // Builds a fresh heap value on each call, so every row's expected value gets its own ValueOwner
  // to free it.
  std::function<QXValueStruct()> make;
  std::string text;
};

TEST_F(CodecTest, ValueFormsBothWays) {
  // A value is written as its type and then its body, each part ended by a backslash. Texts carry
  // a length: "4\5\hello\" is type 4, length 5, five bytes and a closing backslash, so "a\b" with
  // length 3 reads through its inner backslash. Byte lists add a list type, a count and lowercase
  // hex. The currency length covers its inner text: "3\1.5\3\USD\0\0\" has 2+4+2+4+2+2 = 16 bytes.
  const std::vector<ValueRow> rows = {
      {"null", Null, "0\\"},
      {"keyword", [] { return Word(1, 3); }, "1\\3\\"},
      {"keyword number beyond a signed int", [] { return Word(1, 4294967294u); }, "1\\4294967294\\"},
      {"integer", [] { return Int(-7); }, "2\\-7\\"},
      {"real", [] { return Real(1.5); }, "3\\1.5\\"},
      {"real ten digits", [] { return Real(0.3333333333); }, "3\\0.3333333333\\"},
      {"character", [] { return Text(4, "hello"); }, "4\\5\\hello\\"},
      {"empty character", [] { return Text(4, ""); }, "4\\0\\\\"},
      {"text holding a backslash", [] { return Text(5, "a\\b"); }, "5\\3\\a\\b\\"},
      {"enumeration", [] { return Word(6, 2); }, "6\\2\\"},
      {"negative time", [] { return Word(7, 0xFFFFFFFFu); }, "7\\4294967295\\"},
      {"bitmask", [] { return Word(8, 5); }, "8\\5\\"},
      {"byte list", [] { return Bytes(1, {0x0A, 0xFF}); }, "9\\1\\2\\0aff\\"},
      {"empty byte list", [] { return Bytes(3, {}); }, "9\\3\\0\\\\"},
      {"decimal", [] { return Text(10, "12.50"); }, "10\\5\\12.50\\"},
      {"date", [] { return Word(13, 2451545); }, "13\\2451545\\"},
      {"time of day", [] { return Word(14, 3600); }, "14\\3600\\"},
      {"unsigned", [] { return Word(40, 4000000000u); }, "40\\4000000000\\"},
      {"coordinates", [] { return Coords({{1, 2}, {-3, 4}}); }, "41\\2\\1\\2\\-3\\4\\"},
      {"no coordinates", [] { return Coords({}); }, "41\\0\\\\"},
      {"view", [] { return Text(42, "v"); }, "42\\1\\v\\"},
      {"empty currency",
       [] {
         // Currency("", ...) cannot leave a null value by itself. The empty copy is freed and
         // nulled here, so the row checks that a null value is written as a bare length 0,
         // "12\0\\".
         QXValueStruct v = Currency("", "", 0, {});
         QXHeapFree(v.value.currency->value);
         v.value.currency->value = nullptr;
         return v;
       },
       "12\\0\\\\"},
      {"currency", [] { return Currency("1.5", "USD", 0, {}); }, "12\\16\\3\\1.5\\3\\USD\\0\\0\\\\"},
      {"currency with functional currencies",
       [] { return Currency("10", "EUR", 1000, {{"11.2", "USD"}, {"", "JPY"}}); },
       "12\\40\\2\\10\\3\\EUR\\1000\\2\\4\\11.2\\3\\USD\\0\\\\3\\JPY\\\\"},
  };
  // Each row is encoded and matched against its text, then decoded and matched structurally. The
  // cursor must stop exactly at the end, so the decoder consumes the closing backslash and nothing
  // after it.
  for (const ValueRow &row : rows) {
    SCOPED_TRACE(row.name);
    ValueOwner expected;
    expected.v = row.make();
    EXPECT_EQ(EncodeValue(expected.v), row.text);
    ValueOwner decoded;
    const char *cursor = row.text.c_str();
    // ASSERT stops the row on a failed decode, because comparing a refused record would read empty
    // members. CodecDetail explains the refusal.
    ASSERT_EQ(DecodeValueText(&cursor, &decoded.v), 0) << CodecDetail();
    EXPECT_TRUE(SameValue(expected.v, decoded.v));
    EXPECT_EQ(cursor, row.text.c_str() + row.text.size());
  }
}

// The rows match what C's %.10g prints. 123456789012 has twelve digits, so it rounds to ten,
// 1.234567890e+11, and the trailing zero is dropped to give 1.23456789e+11.
TEST_F(CodecTest, RealsCarryTenSignificantDigits) {
  EXPECT_EQ(EncodeValue(Real(1.0 / 3)), "3\\0.3333333333\\");
  EXPECT_EQ(EncodeValue(Real(-2e20)), "3\\-2e+20\\");
  EXPECT_EQ(EncodeValue(Real(123456789012.0)), "3\\1.23456789e+11\\");
  // Words that a general number reader would take as numbers read as 0, and
  // so do numbers beyond the range of a double (their infinity would be
  // written as a word).
  for (const char *text : {"3\\inf\\", "3\\nan\\", "3\\0x10\\", "3\\1e999\\", "3\\-2.5e+400\\"}) {
    ValueOwner v;
    const char *cursor = text;
    ASSERT_EQ(DecodeValueText(&cursor, &v.v), 0);
    EXPECT_EQ(v.v.value.realValue, 0.0) << text;
  }
}

// Null pointer members write as empty forms. A null text gives length 0. A null byte list gives
// list type 0, count 0 and empty hex. A null attachment gives the single "0\".
TEST_F(CodecTest, NullValueMembersEncodeAsEmpty) {
  ValueOwner text, bytes, attach;
  text.v = Text(4, nullptr);
  bytes.v.dataType = 9;
  attach.v.dataType = 11;
  EXPECT_EQ(EncodeValue(text.v), "4\\0\\\\");
  EXPECT_EQ(EncodeValue(bytes.v), "9\\0\\0\\\\");
  EXPECT_EQ(EncodeValue(attach.v), "11\\0\\");
}

// The writer puts out original size, compressed size and name, in that order. Here 10, 2 and
// "a.txt" give "11\10\2\a.txt\".
TEST_F(CodecTest, AttachmentWrittenAsSizesAndNameReadWithLocator) {
  ValueOwner a;
  a.v.dataType = 11;
  a.v.value.attachment = New<QXAttachStruct>();
  a.v.value.attachment->name = Dup("a.txt");
  a.v.value.attachment->originalSize = 10;
  a.v.value.attachment->compressedSize = 2;
  EXPECT_EQ(EncodeValue(a.v), "11\\10\\2\\a.txt\\");

  // The reader takes the locator type after the name, and the data of a
  // buffer locator.
  ValueOwner d;
  // After the name the reader requires a locator type. Type 2 is followed by hex data, so "abcd"
  // gives a buffer of two bytes, the first being 0xAB.
  const char *text = "11\\10\\2\\a.txt\\2\\abcd\\";
  ASSERT_EQ(DecodeValueText(&text, &d.v), 0);
  ASSERT_EQ(d.v.dataType, 11u);
  EXPECT_STREQ(d.v.value.attachment->name, "a.txt");
  EXPECT_EQ(d.v.value.attachment->location.locationType, 2u);
  ASSERT_EQ(d.v.value.attachment->location.u.buf.bufferSize, 2u);
  EXPECT_EQ(d.v.value.attachment->location.u.buf.buffer[0], 0xAB);
  EXPECT_EQ(*text, '\0');

  // So the writer's own form alone does not read back.
  ValueOwner e;
  const char *own = "11\\10\\2\\a.txt\\";
  EXPECT_EQ(DecodeValueText(&own, &e.v), kMsgMalformed);
}

// EncodeValueText appends at *pos within a buffer of the given size and needs room for a
// terminator too.
TEST_F(CodecTest, EncodeValueAppendsAtPositionAndRefusesShortBuffers) {
  ValueOwner v;
  v.v = Text(4, "hello");
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  buffer[0] = 'A';
  uint32_t pos = 1;
  // "4\5\hello\" is 10 bytes; at position 1 with its terminator it needs 12.
  EXPECT_EQ(EncodeValueText(&v.v, &pos, 11, buffer), kCodecBufferShort);
  // A refusal leaves both the position and the buffer bytes untouched: the 'x' at index 1
  // survives.
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(buffer[1], 'x');
  EXPECT_EQ(EncodeValueText(&v.v, &pos, 12, buffer), 0);
  // A success advances pos by the ten written bytes, from 1 to 11, and terminates the buffer, so
  // the earlier 'A' heads the string.
  EXPECT_EQ(pos, 11u);
  EXPECT_STREQ(buffer, "A4\\5\\hello\\");
  pos = 20;  // a position beyond the buffer
  EXPECT_EQ(EncodeValueText(&v.v, &pos, 12, buffer), kCodecBufferShort);
}

// One refused text, the result number it must give, and the exact CodecDetail message when that is
// checked.
struct BadText {
  const char *text;
  int32_t result;
  const char *detail;  // null: not checked
};

// Each text is refused with its number (and detail when given), the cursor
// stays where it was and the record is left empty.
template <class R>
void ExpectRefused(const std::vector<BadText> &rows, int32_t (*decode)(const char **, R *), uint32_t R::*kind) {
  for (const BadText &row : rows) {
    SCOPED_TRACE(row.text);
    // The record is left uninitialized. A zero kind afterwards therefore shows the decoder itself
    // clears the record on refusal, not this harness.
    R record;
    const char *cursor = row.text;
    EXPECT_EQ(decode(&cursor, &record), row.result);
    EXPECT_EQ(record.*kind, 0u);
    EXPECT_EQ(cursor, row.text);
    if (row.detail) {
      EXPECT_EQ(CodecDetail(), row.detail);
    }
  }
}

TEST_F(CodecTest, MalformedValuesGiveTheirNumbers) {
  // The detail quotes what remains from the point of failure: "  4" reports "4", so leading blanks
  // are skipped first. The rows cover a length running past the text, a byte where the closing
  // backslash must be, negative and oversized lengths, odd or non-hex byte digits, too few
  // coordinates, and an attachment locator that is bad or unknown.
  const std::vector<BadText> rows = {
      {"", kMsgMalformed, "(value format -- )"},
      {"x\\", kMsgMalformed, "(value format -- x\\)"},
      {"  4", kMsgMalformed, "(value format -- 4)"},
      {"44\\1\\", kMsgBadDataType, nullptr},
      {"4\\6\\hello\\", kMsgMalformed, "(value format -- 4\\6\\hello\\)"},
      {"4\\5\\hello!\\", kMsgMalformed, nullptr},
      {"4\\-1\\\\", kMsgMalformed, nullptr},
      {"4\\99999999999\\ab\\", kMsgMalformed, nullptr},
      {"9\\1\\2\\0af\\", kMsgMalformed, nullptr},
      {"9\\1\\2\\0afg\\", kMsgMalformed, nullptr},
      {"9\\1\\4000000000\\00\\", kMsgMalformed, nullptr},
      {"41\\3\\1\\2\\", kMsgMalformed, nullptr},
      {"41\\0\\5\\", kMsgMalformed, nullptr},
      {"12\\5\\1\\x\\\\", kMsgMalformed, nullptr},
      {"11\\1\\1\\n\\2\\zz\\", kMsgMalformed, nullptr},
      {"11\\1\\1\\n\\7\\", kMsgMalformed, nullptr},
  };
  ExpectRefused<QXValueStruct>(rows, DecodeValueText, &QXValueStruct::dataType);
  // A null cursor, as opposed to a cursor pointing at an empty text, gives kMsgNullInput.
  const char *null = nullptr;
  ValueOwner v;
  EXPECT_EQ(DecodeValueText(&null, &v.v), kMsgNullInput);
}

// The detail quotes at most 225 bytes of the 400 remaining, after the fixed prefix.
TEST_F(CodecTest, ValueDetailShowsAtMost225Bytes) {
  std::string text(400, 'z');
  ValueOwner v;
  const char *cursor = text.c_str();
  EXPECT_EQ(DecodeValueText(&cursor, &v.v), kMsgMalformed);
  EXPECT_EQ(CodecDetail(), "(value format -- " + std::string(225, 'z') + ")");
}

// ---- currency texts ----------------------------------------------------------

TEST_F(CodecTest, CurrencyTextChecks) {
  // DecodeCurrencyText reads only the inner currency text, the part that the value form's length
  // counts, without the outer type and length.
  struct Row {
    const char *text;
    int32_t result;
  };
  const std::vector<Row> rows = {
      {"", 0},
      {"3\\1.5\\3\\USD\\0\\0\\", 0},
      {"3\\1.5\\0\\\\0\\0\\", kMsgMalformed},         // empty code
      {"3\\1.5\\4\\USDX\\0\\0\\", kMsgMalformed},     // code too long
      {"3\\1.5\\3\\USD\\12345678901\\0\\", kMsgMalformed},  // 11 digits
      {"3\\1.5\\3\\USD\\0\\00\\", kMsgMalformed},     // count 0 must be one digit... read as 0 then end
      {"3\\1.5\\3\\USD\\0\\0\\x", kMsgMalformed},     // text after the last item
      {"4\\1.5\\3\\USD\\0\\0\\", kMsgMalformed},      // value shorter than its length
      {"3\\1.5\\3\\USD\\0\\1\\", kMsgMalformed},      // missing functional currency
      {"3\\1.5\\3\\USD\\0\\1\\1\\2\\0\\\\", kMsgMalformed},  // functional code empty
      {"3\\1.5\\3\\USD\\0", kMsgMalformed},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    // c is left uninitialized. After a refusal its value must be null, which shows the decoder
    // wrote it; after a success the value is freed below.
    QXCurrencyStruct c;
    EXPECT_EQ(DecodeCurrencyText(row.text, &c), row.result);
    if (row.result) {
      EXPECT_EQ(c.value, nullptr);
    }
    QXHeapFree(c.value);
  }
  QXCurrencyStruct c;
  // Either a null text or a null output record gives kMsgNullInput.
  EXPECT_EQ(DecodeCurrencyText(nullptr, &c), kMsgNullInput);
  EXPECT_EQ(DecodeCurrencyText("", nullptr), kMsgNullInput);
}

// ---- qualifiers ------------------------------------------------------------

struct QualifierRow {
  const char *name;
  // Builds a fresh heap tree per call, owned by a QualifierOwner in the loop.
  std::function<QXQualifierStruct *()> make;
  std::string text;
};

// Writes as "4\1\1\8\2\2\5\": operation 4, relational operation 1, operand tag 1 with field 8,
// then operand tag 2 holding value "2\5\".
QXQualifierStruct *FieldEquals8(int32_t n) { return Rel(1, FieldOp(8), ValueOp(Int(n))); }

TEST_F(CodecTest, QualifierFormsBothWays) {
  // Qualifiers are written in prefix order with no lengths. An operation-1 node is "1\" followed
  // directly by its left and right qualifiers, and operation 3 is "3\" followed by one qualifier.
  // A value set writes tag 5, a count and its values without operand tags. An embedded query
  // writes a length-prefixed schema and server, the value field, the multi-value code and a whole
  // nested qualifier.
  const std::vector<QualifierRow> rows = {
      {"field equals integer", [] { return FieldEquals8(5); }, "4\\1\\1\\8\\2\\2\\5\\"},
      {"and, not", [] { return Join(1, FieldEquals8(5), Not(FieldEquals8(6))); },
       "1\\4\\1\\1\\8\\2\\2\\5\\3\\4\\1\\1\\8\\2\\2\\6\\"},
      {"or of field qualifiers",
       [] {
         auto *l = New<QXQualifierStruct>();
         // Operation-5 qualifiers carry only an id and are written "5\3\".
         l->operation = 5;
         l->u.fieldId = 3;
         auto *r = New<QXQualifierStruct>();
         r->operation = 5;
         r->u.fieldId = 4;
         return Join(2, l, r);
       },
       "2\\5\\3\\5\\4\\"},
      {"arithmetic, negate, status history",
       [] {
         auto *add = New<QXArithOpStruct>();
         add->operation = 1;
         add->operandLeft = FieldOp(7);
         auto *neg = New<QXArithOpStruct>();
         // The operation-6 record sets only a right operand, so its text is "3\6\" followed
         // directly by that operand, "2\3\2.5\".
         neg->operation = 6;
         neg->operandRight = ValueOp(Real(2.5));
         add->operandRight.tag = 3;
         add->operandRight.u.arithOp = neg;
         QXFieldValueOrArithStruct l{};
         l.tag = 3;
         l.u.arithOp = add;
         QXFieldValueOrArithStruct r{};
         r.tag = 4;
         // A status-history operand writes its two numbers after tag 4, "4\2\1\".
         r.u.statusHistory = {2, 1};
         return Rel(3, l, r);
       },
       "4\\3\\3\\1\\1\\7\\3\\6\\2\\3\\2.5\\4\\2\\1\\"},
      {"value set, local variable, field tags",
       [] {
         QXFieldValueOrArithStruct set{};
         set.tag = 5;
         set.u.valueSet.count = 2;
         // The items come from QXHeapCalloc and are owned by the operand, so the tree's free
         // releases them and the text inside the second value.
         set.u.valueSet.items = static_cast<QXValueStruct *>(QXHeapCalloc(2, sizeof(QXValueStruct)));
         set.u.valueSet.items[0] = Int(1);
         set.u.valueSet.items[1] = Text(4, "ab");
         QXFieldValueOrArithStruct var{};
         // Tag 52 carries a number written like a field id: "52\9\".
         var.tag = 52;
         var.u.variableNumber = 9;
         // Tags 50 and 99 are written as "50\536870913\" and "99\12\", tag then id, like tag 1.
         return Join(1, Rel(7, FieldOp(536870913, 50), set), Rel(2, var, FieldOp(12, 99)));
       },
       "1\\4\\7\\50\\536870913\\5\\2\\2\\1\\4\\2\\ab\\4\\2\\52\\9\\99\\12\\"},
      {"currency field with a code",
       [] {
         QXFieldValueOrArithStruct c{};
         c.tag = 6;
         c.u.currencyField = New<QXCurrencyPart>();
         c.u.currencyField->fieldId = 30;
         // partTag 4 adds the currency code after the part, "4\3\EUR\". The tag-54 operand with
         // partTag 1 writes only "54\31\1\".
         c.u.currencyField->partTag = 4;
         std::strcpy(c.u.currencyField->currencyCode, "EUR");
         QXFieldValueOrArithStruct d{};
         d.tag = 54;
         d.u.currencyField = New<QXCurrencyPart>();
         d.u.currencyField->fieldId = 31;
         d.u.currencyField->partTag = 1;
         return Rel(6, c, d);
       },
       "4\\6\\6\\30\\4\\3\\EUR\\54\\31\\1\\"},
      {"embedded query",
       [] {
         QXFieldValueOrArithStruct q{};
         q.tag = 53;
         q.u.query = New<QXQueryOperand>();
         std::strcpy(q.u.query->schema, "Form");
         std::strcpy(q.u.query->server, "srv");
         q.u.query->valueField = 536;
         q.u.query->multiValueCode = 2;
         q.u.query->qualifier = FieldEquals8(1);
         QXFieldValueOrArithStruct e{};
         e.tag = 53;
         e.u.query = New<QXQueryOperand>();
         std::strcpy(e.u.query->schema, "F");
         std::strcpy(e.u.query->server, "s");
         // An empty nested qualifier writes as "0\", the last field of the row's text.
         e.u.query->qualifier = New<QXQualifierStruct>();
         return Rel(1, q, e);
       },
       "4\\1\\53\\4\\Form\\3\\srv\\536\\2\\4\\1\\1\\8\\2\\2\\1\\53\\1\\F\\1\\s\\0\\0\\0\\"},
  };
  for (const QualifierRow &row : rows) {
    SCOPED_TRACE(row.name);
    QualifierOwner expected(row.make());
    EXPECT_EQ(EncodeQualifier(expected.q), row.text);
    // The decoded tree lives on the stack and so is freed with 0, unlike the heap root held by
    // QualifierOwner.
    QXQualifierStruct decoded;
    const char *cursor = row.text.c_str();
    ASSERT_EQ(DecodeQualifierText(&cursor, &decoded), 0) << CodecDetail();
    EXPECT_TRUE(SameQualifier(expected.q, &decoded));
    EXPECT_EQ(cursor, row.text.c_str() + row.text.size());
    FreeQXQualifierStruct(&decoded, 0);
  }
}

TEST_F(CodecTest, EmptyQualifierIsNoTextAndZeroReadsAsEmpty) {
  // An empty top-level qualifier, or none at all, produces no text, and the result is 0 since
  // EncodeQualifier checks it.
  QXQualifierStruct empty{};
  EXPECT_EQ(EncodeQualifier(&empty), "<null>");
  EXPECT_EQ(EncodeQualifier(nullptr), "<null>");
  QXQualifierStruct q;
  // Leading blanks and tabs are skipped, "0\" gives operation 0, and the cursor stops just past
  // it.
  const char *text = " \t0\\rest";
  ASSERT_EQ(DecodeQualifierText(&text, &q), 0);
  EXPECT_EQ(q.operation, 0u);
  EXPECT_STREQ(text, "rest");  // the caller reports what is left
}

TEST_F(CodecTest, QualifierEncodeErrors) {
  int32_t rc;
  {
    // Operation 0 is accepted only at the top. As the right child of an operation-1 node it gives
    // kMsgBadQualifierOp.
    QualifierOwner q(Join(1, FieldEquals8(1), New<QXQualifierStruct>()));  // operation 0 inside
    EncodeQualifier(q.q, &rc);
    EXPECT_EQ(rc, kMsgBadQualifierOp);
  }
  {
    QualifierOwner q(FieldEquals8(1));
    q.q->u.relationalOperation->operation = 9;
    EncodeQualifier(q.q, &rc);
    EXPECT_EQ(rc, kMsgBadRelOp);
    q.q->u.relationalOperation->operation = 1;
    // With the relational operation valid again, operand tag 7 is refused, and the output stays
    // null.
    q.q->u.relationalOperation->operandLeft.tag = 7;
    EXPECT_EQ(EncodeQualifier(q.q, &rc), "<null>");
    EXPECT_EQ(rc, kMsgBadOperandTag);
  }
}

TEST_F(CodecTest, MalformedQualifiersGiveTheirNumbers) {
  // The rows give one refusal per place a qualifier can break: the operation, the relational
  // operation, the operand tag, arithmetic, status history, value sets, currency codes, query
  // names and local ids. The last row is an operation-1 node whose right side is missing, so the
  // error arises after a whole left qualifier was built.
  const std::vector<BadText> rows = {
      {"", kMsgMalformed, "(missing cond op -- )"},
      {"x\\", kMsgMalformed, "(missing cond op -- x\\)"},
      {"6\\", kMsgBadQualifierOp, nullptr},
      {"4\\9\\1\\8\\1\\8\\", kMsgBadRelOp, nullptr},
      {"4\\1", kMsgMalformed, "(missing rel op -- 1)"},
      {"4\\1\\7\\8\\1\\8\\", kMsgBadOperandTag, nullptr},
      {"4\\1\\1\\8\\1", kMsgMalformed, "(field/value/arith format -- 1)"},
      {"4\\1\\1\\8\\3\\7\\1\\8\\", kMsgBadArithOp, nullptr},
      {"4\\1\\1\\8\\3\\1", kMsgBadArithOp, "(missing arith op -- 1)"},
      {"4\\1\\1\\8\\4\\2\\3\\", kMsgBadStatHistPart, nullptr},
      {"4\\1\\1\\8\\5\\1\\2\\5\\", kMsgMalformed, "(bad value set -- 1\\2\\5\\)"},
      {"4\\1\\1\\8\\5\\4000000000\\2\\5\\", kMsgMalformed, nullptr},
      {"4\\1\\1\\8\\6\\30\\4\\4\\EURO\\", kMsgMalformed, "(missing fva currency code -- 30\\4\\4\\EURO\\)"},
      {"4\\1\\1\\8\\53\\0\\\\1\\s\\1\\1\\0\\", kMsgMalformed, nullptr},  // empty form name
      {"4\\1\\1\\8\\53\\1\\F\\65\\" "sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\\1\\1\\0\\",
       kMsgMalformed, nullptr},  // server name of 65 bytes
      {"4\\1\\1\\8\\52\\", kMsgMalformed, "(missing local id -- )"},
      {"4\\1\\1\\", kMsgMalformed, "(missing fva field id -- )"},
      {"1\\4\\1\\1\\8\\2\\2\\5\\", kMsgMalformed, "(missing cond op -- )"},
  };
  ExpectRefused(rows, DecodeQualifierText, &QXQualifierStruct::operation);
  QXQualifierStruct q;
  // After a null cursor the detail carries no quoted text, since there is nothing to show.
  EXPECT_EQ(DecodeQualifierText(nullptr, &q), kMsgNullInput);
  EXPECT_EQ(CodecDetail(), "(missing cond op)");
}

TEST_F(CodecTest, ValueSetOfOneEncodesButDoesNotDecode) {
  // A set of one item is built by hand, and the encoder writes it as count 1. The decoder refuses
  // count 1, as the "bad value set" row also shows, so this form does not read back.
  QXFieldValueOrArithStruct set{};
  set.tag = 5;
  set.u.valueSet.count = 1;
  set.u.valueSet.items = static_cast<QXValueStruct *>(QXHeapCalloc(1, sizeof(QXValueStruct)));
  set.u.valueSet.items[0] = Int(1);
  QualifierOwner q(Rel(1, FieldOp(8), set));
  std::string text = EncodeQualifier(q.q);
  EXPECT_EQ(text, "4\\1\\1\\8\\5\\1\\2\\1\\");
  QXQualifierStruct d;
  const char *cursor = text.c_str();
  EXPECT_EQ(DecodeQualifierText(&cursor, &d), kMsgMalformed);
}

// Every cut of a well-formed text is refused, and what was built is freed
// (the sanitizer reports any leak).
TEST_F(CodecTest, EveryTruncatedTextIsRefused) {
  // Each text decodes whole. The loop tries every prefix from empty up to one byte short, and each
  // must be refused with the record left at operation 0.
  const std::vector<std::string> qualifiers = {
      "1\\4\\1\\1\\8\\2\\2\\5\\3\\4\\1\\1\\8\\2\\4\\3\\abc\\",
      "4\\3\\3\\1\\1\\7\\3\\6\\2\\3\\2.5\\4\\2\\1\\",
      "4\\1\\53\\4\\Form\\3\\srv\\536\\2\\4\\1\\1\\8\\2\\9\\1\\2\\0aff\\53\\1\\F\\1\\s\\0\\0\\0\\",
      "4\\1\\5\\2\\2\\1\\12\\16\\3\\1.5\\3\\USD\\0\\0\\\\6\\30\\4\\3\\EUR\\",
  };
  for (const std::string &text : qualifiers) {
    for (size_t n = 0; n < text.size(); ++n) {
      std::string cut = text.substr(0, n);
      SCOPED_TRACE(cut);
      QXQualifierStruct q;
      const char *cursor = cut.c_str();
      EXPECT_NE(DecodeQualifierText(&cursor, &q), 0);
      EXPECT_EQ(q.operation, 0u);
    }
  }
  const std::vector<std::string> assignments = {
      "102\\3\\srv\\4\\Form\\1\\8\\4\\1\\1\\8\\2\\2\\5\\1\\2\\",
      "104\\1\\101\\2\\7\\105\\3\\2\\103\\2\\ls\\101\\4\\1\\x\\",
      "106\\3\\svc\\5\\topic\\2\\4\\path\\3\\cmd\\4\\item\\",
      "108\\3\\api\\1\\107\\3\\srv\\8\\select 1\\2\\1\\7\\3\\",
      "101\\9\\1\\2\\0aff\\",
  };
  for (const std::string &text : assignments) {
    for (size_t n = 0; n < text.size(); ++n) {
      std::string cut = text.substr(0, n);
      // Prefixes with no backslash at all are skipped: text like "10" goes down the older value
      // path, which reads a bare number.
      if (cut.find('\\') == std::string::npos) continue;  // a bare number reads as the older form
      SCOPED_TRACE(cut);
      QXAssignStruct a;
      const char *cursor = cut.c_str();
      EXPECT_NE(DecodeAssignText(&cursor, &a), 0);
      EXPECT_EQ(a.assignType, 0u);
    }
    // The full text must decode, which confirms the prefixes above were refused only because they
    // were cut.
    QXAssignStruct a;
    const char *cursor = text.c_str();
    ASSERT_EQ(DecodeAssignText(&cursor, &a), 0) << text << " " << CodecDetail();
    FreeQXAssignStruct(&a, 0);
  }
}

TEST_F(CodecTest, NestingIsBounded) {
  // Within the bound: decodes; beyond it: refused without exhausting the stack.
  std::string ok, deep;
  // 900 nested operation-3 nodes around "5\9\" must decode. 100000 must be refused with
  // kMsgMalformed and an empty record, not by running out of stack.
  for (int i = 0; i < 900; ++i) ok += "3\\";
  ok += "5\\9\\";
  for (int i = 0; i < 100000; ++i) deep += "3\\";
  deep += "5\\9\\";
  QXQualifierStruct q;
  const char *cursor = ok.c_str();
  ASSERT_EQ(DecodeQualifierText(&cursor, &q), 0);
  FreeQXQualifierStruct(&q, 0);
  cursor = deep.c_str();
  EXPECT_EQ(DecodeQualifierText(&cursor, &q), kMsgMalformed);
  EXPECT_EQ(q.operation, 0u);

  std::string arith;
  // A run of operation-6 assignments, each with only a right operand, nests the same way and is
  // refused too.
  for (int i = 0; i < 100000; ++i) arith += "104\\6\\";
  QXAssignStruct a;
  cursor = arith.c_str();
  EXPECT_EQ(DecodeAssignText(&cursor, &a), kMsgMalformed);

  // A record tree deeper than the bound is refused by the encoder too.
  QXQualifierStruct *chain = FieldEquals8(1);
  // 1500 operation-3 nodes around one relational node: the encoder refuses this tree with
  // kMsgMalformed and writes nothing.
  for (int i = 0; i < 1500; ++i) chain = Not(chain);
  QualifierOwner owner(chain);
  int32_t rc;
  EXPECT_EQ(EncodeQualifier(chain, &rc), "<null>");
  EXPECT_EQ(rc, kMsgMalformed);
}

TEST_F(CodecTest, LongTextsGrowTheBufferInSteps) {
  std::string big(3000, 'q');
  QXAssignStruct a{};
  // A 3000-byte process must come out whole, with its length written in decimal as "3000".
  a.assignType = 3;
  a.u.process = Dup(big.c_str());
  char *out = nullptr;
  ASSERT_EQ(EncodeAssignText(&a, &out), 0);
  EXPECT_EQ(std::string(out), "103\\3000\\" + big + "\\");
  QXHeapFree(out);
  FreeQXAssignStruct(&a, 0);

  QXQualifierStruct *chain = FieldEquals8(1);
  // 600 nodes alternate operations 1 and 2, each with the previous chain as its left child, so the
  // depth is about 601, under the 900 that decodes above.
  for (int i = 0; i < 600; ++i) chain = Join(i % 2 ? 1 : 2, chain, FieldEquals8(i));
  QualifierOwner owner(chain);
  std::string text = EncodeQualifier(chain);
  // The text must pass 3 KiB; the decoded tree must then match the built one node by node.
  ASSERT_GT(text.size(), 3 * 1024u);
  QXQualifierStruct d;
  const char *cursor = text.c_str();
  ASSERT_EQ(DecodeQualifierText(&cursor, &d), 0);
  EXPECT_TRUE(SameQualifier(chain, &d));
  FreeQXQualifierStruct(&d, 0);
}

// ---- assignments -------------------------------------------------------------

struct AssignRow {
  const char *name;
  std::function<QXAssignStruct()> make;
  std::string text;
};

// assignType 1 takes over the value's heap members, so freeing the assignment frees them.
QXAssignStruct ValueAssign(QXValueStruct v) {
  QXAssignStruct a{};
  a.assignType = 1;
  a.u.value = v;
  return a;
}

TEST_F(CodecTest, AssignmentFormsBothWays) {
  // Each text begins with 100 plus assignType, from 101 for type 1 to 108 for type 8. A field
  // assignment writes length-prefixed server and schema, the tag and its payload, a qualifier and
  // the two match options. Its status-history payload is "3 2", space-separated, unlike "4\2\1\"
  // in qualifiers. A function writes its code, a count and its parameters. A filter api writes
  // service, count, inputs and then the value index.
  const std::vector<AssignRow> rows = {
      {"integer value", [] { return ValueAssign(Int(7)); }, "101\\2\\7\\"},
      {"character value", [] { return ValueAssign(Text(4, "a b")); }, "101\\4\\3\\a b\\"},
      {"byte list value", [] { return ValueAssign(Bytes(1, {0x0A, 0xFF})); }, "101\\9\\1\\2\\0aff\\"},
      {"unsigned value", [] { return ValueAssign(Word(40, 7)); }, "101\\40\\7\\"},
      {"coordinate value", [] { return ValueAssign(Coords({{5, 6}})); }, "101\\41\\1\\5\\6\\"},
      {"currency value", [] { return ValueAssign(Currency("2", "USD", 0, {})); },
       "101\\12\\14\\1\\2\\3\\USD\\0\\0\\\\"},
      {"field with qualifier",
       [] {
         QXAssignStruct a{};
         a.assignType = 2;
         a.u.field = New<QXAssignFieldStruct>();
         std::strcpy(a.u.field->server, "srv");
         std::strcpy(a.u.field->schema, "Form");
         a.u.field->tag = 1;
         a.u.field->u.fieldId = 8;
         QXQualifierStruct *q = FieldEquals8(5);
         // The field record holds its qualifier by value. The root node is copied in and then
         // freed alone; its children now belong to a.u.field->qualifier.
         a.u.field->qualifier = *q;
         QXHeapFree(q);
         a.u.field->noMatchOption = 1;
         a.u.field->multiMatchOption = 2;
         return a;
       },
       "102\\3\\srv\\4\\Form\\1\\8\\4\\1\\1\\8\\2\\2\\5\\1\\2\\"},
      {"status-history field, no qualifier",
       [] {
         QXAssignStruct a{};
         a.assignType = 2;
         a.u.field = New<QXAssignFieldStruct>();
         a.u.field->tag = 4;
         // These two numbers appear in the text as "3 2", in that order.
         a.u.field->u.statusHistory = {3, 2};
         a.u.field->noMatchOption = 4;
         a.u.field->multiMatchOption = 7;
         return a;
       },
       "102\\0\\\\0\\\\4\\3 2\\0\\4\\7\\"},
      {"currency field",
       [] {
         QXAssignStruct a{};
         a.assignType = 2;
         a.u.field = New<QXAssignFieldStruct>();
         a.u.field->tag = 6;
         a.u.field->u.currencyField = New<QXCurrencyPart>();
         a.u.field->u.currencyField->fieldId = 30;
         // partTag 4 is followed by the code, "4\3\JPY\". The code is written and compared here
         // whatever the part.
         a.u.field->u.currencyField->partTag = 4;
         std::strcpy(a.u.field->u.currencyField->currencyCode, "JPY");
         a.u.field->noMatchOption = 2;
         a.u.field->multiMatchOption = 1;
         return a;
       },
       "102\\0\\\\0\\\\6\\30\\4\\3\\JPY\\0\\2\\1\\"},
      {"process", [] {
         QXAssignStruct a{};
         a.assignType = 3;
         // The process text holds a backslash; its length of 7 lets the reader pass over it.
         a.u.process = Dup("ls \\tmp");
         return a;
       }, "103\\7\\ls \\tmp\\"},
      {"arithmetic and negate",
       [] {
         QXAssignStruct a{};
         a.assignType = 4;
         a.u.arithOp = New<QXArithOpAssignStruct>();
         a.u.arithOp->operation = 2;
         a.u.arithOp->operandLeft = ValueAssign(Int(1));
         a.u.arithOp->operandRight.assignType = 4;
         a.u.arithOp->operandRight.u.arithOp = New<QXArithOpAssignStruct>();
         // Only the right operand is set, so the nested text is "104\6\" followed by that operand.
         a.u.arithOp->operandRight.u.arithOp->operation = 6;
         a.u.arithOp->operandRight.u.arithOp->operandRight = ValueAssign(Real(0.25));
         return a;
       },
       "104\\2\\101\\2\\1\\104\\6\\101\\3\\0.25\\"},
      {"function",
       [] {
         QXAssignStruct a{};
         a.assignType = 5;
         a.u.function = New<QXFunctionAssignStruct>();
         a.u.function->functionCode = 48;
         a.u.function->parameterList.count = 2;
         // The parameters come from QXHeapCalloc and are owned by the function record. Items are
         // written in order, each as a full assignment text.
         a.u.function->parameterList.items = static_cast<QXAssignStruct *>(QXHeapCalloc(2, sizeof(QXAssignStruct)));
         a.u.function->parameterList.items[0] = ValueAssign(Text(4, "x"));
         a.u.function->parameterList.items[1].assignType = 3;
         a.u.function->parameterList.items[1].u.process = Dup("p");
         return a;
       },
       "105\\48\\2\\101\\4\\1\\x\\103\\1\\p\\"},
      {"dde",
       [] {
         QXAssignStruct a{};
         a.assignType = 6;
         a.u.dde = New<QXDDEStruct>();
         a.u.dde->serviceName = Dup("svc");
         a.u.dde->topic = Dup("topic");
         a.u.dde->action = 2;
         a.u.dde->pathToProgram = Dup("path");
         // An empty command writes as "0\\", length zero and then the closing backslash.
         a.u.dde->command = Dup("");
         a.u.dde->item = Dup("item");
         return a;
       },
       "106\\3\\svc\\5\\topic\\2\\4\\path\\0\\\\4\\item\\"},
      {"sql",
       [] {
         QXAssignStruct a{};
         a.assignType = 7;
         a.u.sql = New<QXAssignSQLStruct>();
         std::strcpy(a.u.sql->server, "db");
         // The command holds a backslash and is 10 bytes long, matching the "10" in the text.
         a.u.sql->sqlCommand = Dup("select a\\b");
         a.u.sql->valueIndex = 1;
         a.u.sql->noMatchOption = 2;
         a.u.sql->multiMatchOption = 7;
         return a;
       },
       "107\\2\\db\\10\\select a\\b\\1\\2\\7\\"},
      {"filter api",
       [] {
         QXAssignStruct a{};
         a.assignType = 8;
         a.u.filterApi = New<QXAssignFilterApiStruct>();
         std::strcpy(a.u.filterApi->serviceName, "api");
         a.u.filterApi->inputValues.count = 1;
         a.u.filterApi->inputValues.items = static_cast<QXAssignStruct *>(QXHeapCalloc(1, sizeof(QXAssignStruct)));
         // A type-0 value is written "101\0\", with nothing after the type.
         a.u.filterApi->inputValues.items[0] = ValueAssign(Null());
         a.u.filterApi->valueIndex = 3;
         return a;
       },
       "108\\3\\api\\1\\101\\0\\3\\"},
  };
  for (const AssignRow &row : rows) {
    SCOPED_TRACE(row.name);
    AssignOwner expected;
    expected.a = row.make();
    EXPECT_EQ(EncodeAssign(expected.a), row.text);
    AssignOwner decoded;
    const char *cursor = row.text.c_str();
    ASSERT_EQ(DecodeAssignText(&cursor, &decoded.a), 0) << CodecDetail();
    EXPECT_TRUE(SameAssign(expected.a, decoded.a));
    EXPECT_EQ(cursor, row.text.c_str() + row.text.size());
  }
  // Type 0 produces no assignment text.
  QXAssignStruct none{};
  EXPECT_EQ(EncodeAssign(none), "<null>");
}

TEST_F(CodecTest, OlderValueAssignmentForm) {
  struct Row {
    const char *text;
    std::function<QXValueStruct()> make;
  };
  const std::vector<Row> rows = {
      {"2\\7", [] { return Int(7); }},
      {"4\\a\\b c", [] { return Text(4, "a\\b c"); }},
      {"3\\2.5", [] { return Real(2.5); }},
      {"6\\4294967295", [] { return Word(6, 4294967295u); }},
      {"13\\2451545", [] { return Word(13, 2451545); }},
      {"0\\", Null},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    ValueOwner expected;
    expected.v = row.make();
    AssignOwner decoded;
    const char *cursor = row.text;
    ASSERT_EQ(DecodeAssignText(&cursor, &decoded.a), 0);
    EXPECT_EQ(decoded.a.assignType, 1u);
    EXPECT_TRUE(SameValue(expected.v, decoded.a.u.value));
    EXPECT_EQ(*cursor, '\0');
  }
  AssignOwner currency;
  // In the older form a type-12 text is only the amount, which becomes the currency's value.
  const char *text = "12\\9.99";
  ASSERT_EQ(DecodeAssignText(&text, &currency.a), 0);
  ASSERT_EQ(currency.a.u.value.dataType, 12u);
  EXPECT_STREQ(currency.a.u.value.value.currency->value, "9.99");

  AssignOwner bad;
  // Type 9 is refused in the older form, with the detail quoting what follows the type.
  text = "9\\1";
  EXPECT_EQ(DecodeAssignText(&text, &bad.a), kMsgMalformed);
  EXPECT_EQ(CodecDetail(), "(bad assign value -- 1)");
}

TEST_F(CodecTest, MalformedAssignmentsGiveTheirNumbers) {
  // A process of 256 bytes is refused with kMsgBadProcess, as is a length running past the text. A
  // length that stops short of the closing backslash is malformed instead.
  std::string longProcess = "103\\256\\" + std::string(256, 'p') + "\\";
  // An empty text or one without a backslash gives kMsgNullInput, not kMsgMalformed. The field and
  // SQL rows refuse out-of-set match options, including a multi-match option of 0 for SQL, and
  // names of 65 bytes.
  const std::vector<BadText> rows = {
      {"", kMsgNullInput, "(missing assign info)"},
      {"x", kMsgNullInput, "(missing assign info)"},
      {"109\\", kMsgMalformed, nullptr},
      {"101\\2\\7", kMsgMalformed, "(bad assign value)"},
      {"101\\4\\9\\abc\\", kMsgMalformed, "(bad assign value -- char/diary)"},
      {"101\\12\\3\\1\\x\\", kMsgMalformed, nullptr},
      {"101\\44\\", kMsgBadDataType, nullptr},
      {"102\\0\\\\0\\\\2\\8\\0\\1\\1\\", kMsgBadAssignFieldTag, nullptr},
      {"102\\0\\\\0\\\\1\\8\\0\\5\\1\\", kMsgBadNoMatch, nullptr},
      {"102\\0\\\\0\\\\1\\8\\0\\1\\8\\", kMsgBadMultiMatch, nullptr},
      {"102\\0\\\\0\\\\1\\8\\0\\1", kMsgMalformed, "(bad assign value -- missing no match -- field)"},
      {"102\\0\\\\0\\\\1\\8\\0\\1\\", kMsgMalformed, "(bad assign value -- missing multi match - field)"},
      {"102\\65\\sssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss\\0\\\\1\\8\\0\\1\\1\\",
       kMsgMalformed, "(bad assign value -- field)"},
      {longProcess.c_str(), kMsgBadProcess, nullptr},
      {"103\\3\\", kMsgBadProcess, nullptr},
      {"103\\3\\ab\\", kMsgMalformed, "(bad assign value -- process)"},
      {"104\\7\\101\\0\\101\\0\\", kMsgBadArithOp, nullptr},
      {"105\\49\\0\\", kMsgBadFunctionCode, nullptr},
      {"105\\1\\4000000000\\", kMsgMalformed, nullptr},
      {"106\\1\\s\\1\\t\\4\\1\\p\\1\\c\\1\\i\\", kMsgBadDdeAction, nullptr},
      {"106\\1\\s\\1\\t\\1\\1\\p\\1\\c\\", kMsgMalformed, "(bad assign value -- dde)"},
      {"107\\0\\\\0\\\\1\\1\\1\\", kMsgMalformed, "(bad assign value -- sql)"},
      {"107\\0\\\\1\\s\\1\\5\\1\\", kMsgBadNoMatch, nullptr},
      {"107\\0\\\\1\\s\\1\\1\\5\\", kMsgBadMultiMatch, nullptr},
      {"107\\0\\\\1\\s\\1\\1\\0\\", kMsgBadMultiMatch, nullptr},
      {"107\\0\\\\1\\s\\1\\1", kMsgMalformed, "(bad assign value -- missing no match - sql)"},
      {"108\\65\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\\0\\0\\", kMsgMalformed,
       "(bad service name -- filter api)"},
      {"108\\1\\a\\x", kMsgMalformed, "(bad num items -- filter api)"},
      {"108\\1\\a\\0\\", kMsgMalformed, "(bad value index -- filter api)"},
  };
  ExpectRefused(rows, DecodeAssignText, &QXAssignStruct::assignType);
  QXAssignStruct a;
  // After a null cursor the detail reads "(null input buffer)".
  EXPECT_EQ(DecodeAssignText(nullptr, &a), kMsgNullInput);
  EXPECT_EQ(CodecDetail(), "(null input buffer)");
}

// ---- lengths in the codec character set ------------------------------------

TEST_F(CodecTest, LengthsCountInTheCodecCharacterSet) {
  ValueOwner v;
  // The client set is CS_WESTERN from SetUp, so this is one byte in client text.
  v.v = Text(4, "caf\xE9");  // windows-1252 e acute
  {
    CodecCharsetScope scope(CS_UTF8);
    // Under a UTF-8 codec the length counts "caf" as 3 and the accented letter as its 2 UTF-8
    // bytes, giving 5. The bytes written stay the client's.
    EXPECT_EQ(EncodeValue(v.v), "4\\5\\caf\xE9\\");
    ValueOwner back;
    const char *cursor = "4\\5\\caf\xE9\\";
    ASSERT_EQ(DecodeValueText(&cursor, &back.v), 0) << CodecDetail();
    EXPECT_STREQ(back.v.value.text, "caf\xE9");
    EXPECT_EQ(*cursor, '\0');
    // Four codec bytes cut before the accented letter, which then stands
    // where the backslash must.
    ValueOwner cut;
    cursor = "4\\4\\caf\xE9\\";
    EXPECT_EQ(DecodeValueText(&cursor, &cut.v), kMsgMalformed);
  }
  // The scope restores the codec to -1. With that setting the length counts client bytes, so the
  // same text is written with length 4.
  EXPECT_EQ(CodecCharset(), -1);
  EXPECT_EQ(EncodeValue(v.v), "4\\4\\caf\xE9\\");
}

TEST_F(CodecTest, MultibyteClientTextUnderUtf8Codec) {
  // The client set changes in the test body and is restored by TearDown.
  InitMbutilExt(CS_SJIS);
  // "\x82\xA0" is one two-byte Shift_JIS letter, three bytes in UTF-8; the
  // second text holds a trail byte equal to a backslash.
  const char *hira = "\x82\xA0" "a";
  const char *trail = "\x83\x5C" "b";
  CodecCharsetScope scope(CS_UTF8);
  for (const char *s : {hira, trail}) {
    ValueOwner v;
    v.v = Text(4, s);
    std::string text = EncodeValue(v.v);
    // Both texts are three client bytes but four codec bytes. The second shows that a trail byte
    // equal to a backslash neither ends the text nor changes the length.
    EXPECT_EQ(text, "4\\4\\" + std::string(s) + "\\");
    ValueOwner back;
    const char *cursor = text.c_str();
    ASSERT_EQ(DecodeValueText(&cursor, &back.v), 0) << CodecDetail();
    EXPECT_STREQ(back.v.value.text, s);
  }
}

// Every text the encoder writes decodes to the same text, whatever the
// client and codec character sets, unmappable characters included: lengths
// count the client text character by character in the codec set.
TEST_F(CodecTest, EveryEncodedTextDecodesInEveryCodecCharacterSet) {
  // A client set and texts that must round trip under it.
  struct ClientTexts {
    CharsetCode client;
    std::vector<std::string> texts;
  };
  const ClientTexts clients[] = {
      // windows-1252: S caron, e acute, euro sign, a byte that is no character.
      {CS_WESTERN, {"a\x8A" "b", "caf\xE9", "\x80 5", "x\x81y", "\\"}},
      // Shift_JIS: hiragana, a trail byte equal to a backslash, a vendor
      // circled digit that EUC-JP lacks.
      {CS_SJIS, {"\x82\xA0" "a", "\x83\x5C" "b", "\x87\x40" "z"}},
      // EUC-JP: a kanji, a JIS X 0212 kanji that Shift_JIS lacks.
      {CS_EUC, {"a\xC9\xB3" "b", "\x8F\xB0\xA1" "c"}},
      // UTF-8: Cyrillic, CJK and a character outside the basic plane.
      {CS_UTF8, {"\xD0\x96", "\xE6\x97\xA5\xE6\x9C\xAC", "x\xF0\x9F\x98\x80y", "\xC3\xA9"}},
  };
  // -1 means no codec set, so lengths count client bytes; each other entry makes lengths count in
  // that set.
  const CharsetCode codecs[] = {-1, CS_WESTERN, CS_8859_1, CS_UTF8, CS_SJIS, CS_EUC};
  for (const ClientTexts &c : clients) {
    // Switched without restoring, since TearDown returns to the set from before SetUp.
    InitMbutilExt(c.client);
    for (CharsetCode codec : codecs) {
      // The scope resets the codec set at the end of each iteration, so every codec starts from
      // the same state.
      CodecCharsetScope scope(codec);
      for (const std::string &t : c.texts) {
        SCOPED_TRACE("client " + std::to_string(c.client) + " codec " + std::to_string(codec) +
                     " text " + t);
        ValueOwner v;
        v.v = Text(4, t.c_str());
        std::string text = EncodeValue(v.v);
        ValueOwner back;
        const char *cursor = text.c_str();
        ASSERT_EQ(DecodeValueText(&cursor, &back.v), 0) << text << " " << CodecDetail();
        EXPECT_STREQ(back.v.value.text, t.c_str());
        EXPECT_EQ(*cursor, '\0');
      }
    }
  }
}

// Found by fuzzing: texts of the right length that were refused, and a text
// that ends inside a character, which no length can describe.
TEST_F(CodecTest, FuzzedTextsDecodeAndCutCharactersAreNotWritten) {
  // Client set, codec set, a qualifier text whose value length was counted in the codec set, and
  // the client text it must decode to.
  const struct {
    CharsetCode client, codec;
    const char *qualifier;
    const char *text;
  } rows[] = {
      {CS_WESTERN, CS_EUC, "4\\1\\1\\8\\2\\4\\3\\a\x8A" "b\\", "a\x8A" "b"},
      {CS_WESTERN, CS_8859_1, "4\\1\\1\\8\\2\\4\\3\\a\x8A" "b\\", "a\x8A" "b"},
      {CS_EUC, CS_SJIS, "4\\1\\1\\8\\2\\4\\4\\a\xC9\xB3" "b\\", "a\xC9\xB3" "b"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.text);
    InitMbutilExt(row.client);
    CodecCharsetScope scope(row.codec);
    const char *cursor = row.qualifier;
    QXQualifierStruct q{};
    ASSERT_EQ(DecodeQualifierText(&cursor, &q), 0) << CodecDetail();
    ASSERT_EQ(q.operation, 4u);
    // The value sits in the right operand of the relational node, as in FieldEquals8's form.
    EXPECT_STREQ(q.u.relationalOperation->operandRight.u.value.value.text, row.text);
    FreeQXQualifierStruct(&q, 0);
  }
  InitMbutilExt(CS_SJIS);
  CodecCharsetScope scope(CS_UTF8);
  ValueOwner lead;
  // The text ends on a lone lead byte under a Shift_JIS client, a cut character that no codec
  // length can describe.
  lead.v = Text(4, "a\x82");
  char buffer[64];
  uint32_t pos = 0;
  // Under a UTF-8 codec the encoder refuses it with kMsgMalformed, and pos shows nothing was
  // appended.
  EXPECT_EQ(EncodeValueText(&lead.v, &pos, sizeof buffer, buffer), kMsgMalformed);
  EXPECT_EQ(pos, 0u);
}

// ---- memory ----------------------------------------------------------------

TEST_F(CodecTest, RunningOutOfMemoryFreesWhatWasBuilt) {
  // Both texts nest several forms, so many allocations are made and later ones fail with earlier
  // ones still held. The qualifier mixes an embedded query, byte lists, a value set and a
  // currency; the assignment mixes field, DDE, filter-api and SQL forms under a function.
  const std::string qualifier =
      "1\\4\\1\\53\\4\\Form\\3\\srv\\536\\2\\4\\1\\1\\8\\2\\9\\1\\2\\0aff\\1\\8\\3\\4\\7\\1\\8\\5\\2\\4\\1\\a\\"
      "12\\16\\3\\1.5\\3\\USD\\0\\0\\\\";
  const std::string assign = "105\\3\\3\\102\\1\\s\\1\\F\\6\\30\\4\\3\\EUR\\4\\1\\1\\8\\2\\2\\5\\1\\1\\"
                             "106\\1\\s\\1\\t\\1\\1\\p\\1\\c\\1\\i\\108\\1\\a\\1\\107\\1\\s\\1\\q\\1\\1\\1\\2\\";
  for (int which = 0; which < 2; ++which) {
    bool done = false;
    // n rises from 1 until a decode succeeds, and done must be reached before 200. Every earlier
    // run must fail with kMsgNoMemory and leave the record empty.
    for (uint64_t n = 1; !done && n < 200; ++n) {
      // Armed with n before the decode; every result check below runs only after heapFailAt(0) is
      // called.
      qx::rec::heapFailAt(n);
      int32_t rc;
      if (which == 0) {
        QXQualifierStruct q;
        const char *cursor = qualifier.c_str();
        rc = DecodeQualifierText(&cursor, &q);
        // On success the tree is freed while still armed with n, which the run already got past.
        if (rc == 0) FreeQXQualifierStruct(&q, 0);
        else EXPECT_EQ(q.operation, 0u);
      } else {
        QXAssignStruct a;
        const char *cursor = assign.c_str();
        rc = DecodeAssignText(&cursor, &a);
        if (rc == 0) FreeQXAssignStruct(&a, 0);
        else EXPECT_EQ(a.assignType, 0u);
      }
      qx::rec::heapFailAt(0);
      if (rc == 0) done = true;
      else EXPECT_EQ(rc, kMsgNoMemory) << "allocation " << n;
    }
    EXPECT_TRUE(done);
  }
}

}  // namespace
