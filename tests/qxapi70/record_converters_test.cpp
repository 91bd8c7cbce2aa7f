// The shared record converters over every row of their table: deep copies
// that outlive their source, every allocation failing in turn, missing
// records and unknown kinds with their codes, and the rules of the single
// converters (negate, attachments, currencies, query operands).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compat/record_converters.h"
#include "record_fixture.h"

namespace {

using qx::compat::ConverterRow;
using qx::compat::kConverterCount;
using qx::compat::kConverters;
using qx::rec::TypeDesc;

constexpr int kMissing = qx::compat::kConvertMissing;
constexpr int kNoMemory = qx::compat::kConvertNoMemory;
constexpr int kUnknownKind = qx::compat::kConvertUnknownKind;

const ConverterRow &Row(const std::string &name) {
  for (size_t i = 0; i < kConverterCount; ++i)
    if (name == kConverters[i].name) return kConverters[i];
  ADD_FAILURE() << "no converter " << name;
  return kConverters[0];
}

bool AllZero(const void *record, size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(record);
  for (size_t i = 0; i < size; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// ---- Hand-made records of the qualifier family ------------------------------
// (the generic builder leaves some sub-records null at its depth limit, which
// these converters refuse with 233)

template <class T>
T *New() {
  return static_cast<T *>(qx::rec::heapCalloc(1, sizeof(T)));
}

char *Text(const char *s) {
  char *copy = static_cast<char *>(qx::rec::heapAlloc(std::strlen(s) + 1));
  std::strcpy(copy, s);
  return copy;
}

QXFieldValueOrArithStruct FieldOperand(uint32_t tag, uint32_t id) {
  QXFieldValueOrArithStruct o{};
  o.tag = tag;
  o.u.fieldId = id;
  return o;
}

QXFieldValueOrArithStruct TextOperand(const char *text) {
  QXFieldValueOrArithStruct o{};
  o.tag = QX_VALUE;
  o.u.value.dataType = QX_DATA_TYPE_CHAR;
  o.u.value.value.text = Text(text);
  return o;
}

QXFieldValueOrArithStruct ValueSetOperand() {
  QXFieldValueOrArithStruct o{};
  o.tag = QX_VALUE_SET;
  o.u.valueSet.count = 2;
  o.u.valueSet.items = static_cast<QXValueStruct *>(qx::rec::heapCalloc(2, sizeof(QXValueStruct)));
  o.u.valueSet.items[0].dataType = QX_DATA_TYPE_CHAR;
  o.u.valueSet.items[0].value.text = Text("one");
  o.u.valueSet.items[1].dataType = QX_DATA_TYPE_INTEGER;
  o.u.valueSet.items[1].value.integerValue = 2;
  return o;
}

QXFieldValueOrArithStruct CurrencyOperand(uint32_t tag) {
  QXFieldValueOrArithStruct o{};
  o.tag = tag;
  o.u.currencyField = New<QXCurrencyPart>();
  o.u.currencyField->fieldId = 44;
  o.u.currencyField->partTag = 4;
  std::strcpy(o.u.currencyField->currencyCode, "EUR");
  return o;
}

QXArithOpStruct *Arith(uint32_t operation, QXFieldValueOrArithStruct left, QXFieldValueOrArithStruct right) {
  auto *op = New<QXArithOpStruct>();
  op->operation = operation;
  op->operandLeft = left;
  op->operandRight = right;
  return op;
}

QXFieldValueOrArithStruct ArithOperand(QXArithOpStruct *op) {
  QXFieldValueOrArithStruct o{};
  o.tag = QX_ARITHMETIC;
  o.u.arithOp = op;
  return o;
}

QXQualifierStruct *Node(uint32_t operation) {
  auto *q = New<QXQualifierStruct>();
  q->operation = operation;
  return q;
}

QXQualifierStruct *Rel(uint32_t operation, QXFieldValueOrArithStruct left, QXFieldValueOrArithStruct right) {
  QXQualifierStruct *q = Node(QX_COND_OP_REL_OP);
  q->u.relationalOperation = New<QXRelOpStruct>();
  q->u.relationalOperation->operation = operation;
  q->u.relationalOperation->operandLeft = left;
  q->u.relationalOperation->operandRight = right;
  return q;
}

QXQualifierStruct *Pair(uint32_t operation, QXQualifierStruct *left, QXQualifierStruct *right) {
  QXQualifierStruct *q = Node(operation);
  q->u.andor.left = left;
  q->u.andor.right = right;
  return q;
}

QXQualifierStruct *Not(QXQualifierStruct *child) {
  QXQualifierStruct *q = Node(QX_COND_OP_NOT);
  q->u.notQualifier = child;
  return q;
}

QXQualifierStruct *FieldNode(uint32_t id) {
  QXQualifierStruct *q = Node(QX_COND_OP_FIELD);
  q->u.fieldId = id;
  return q;
}

QXFieldValueOrArithStruct QueryOperand(QXQualifierStruct *qualifier) {
  QXFieldValueOrArithStruct o{};
  o.tag = QX_QUERY;
  o.u.query = New<QXQueryOperand>();
  std::strcpy(o.u.query->schema, "Other form");
  std::strcpy(o.u.query->server, "other-server");
  o.u.query->qualifier = qualifier;
  o.u.query->valueField = 8;
  o.u.query->multiValueCode = 2;
  return o;
}

// A tree with every node kind and every operand kind that owns something.
QXQualifierStruct *Tree() {
  QXQualifierStruct *inner = Rel(QX_REL_OP_IN, FieldOperand(QX_FIELD, 1), ValueSetOperand());
  QXQualifierStruct *left =
      Rel(QX_REL_OP_LIKE, TextOperand("a%"),
          ArithOperand(Arith(QX_ARITH_OP_ADD, FieldOperand(QX_FIELD_TRAN, 7),
                             ArithOperand(Arith(QX_ARITH_OP_NEGATE, QXFieldValueOrArithStruct{},
                                                TextOperand("12.5"))))));
  QXQualifierStruct *right =
      Pair(QX_COND_OP_OR, Not(Rel(QX_REL_OP_EQUAL, QueryOperand(inner), CurrencyOperand(54))), FieldNode(99));
  return Pair(QX_COND_OP_AND, left, right);
}

// Moves a made record into a heap block of its own, as the samples are.
template <class T>
void *Boxed(const T &record) {
  T *box = New<T>();
  *box = record;
  return box;
}

void *BoxedNode(QXQualifierStruct *q) { return q; }

struct Sample {
  std::string label;
  std::function<void *()> make;
};

// The hand-made sources of the qualifier family, per converter.
std::map<std::string, std::vector<Sample>> HandMadeSamples() {
  std::map<std::string, std::vector<Sample>> samples;
  auto &operands = samples["FieldValueOrArithStruct"];
  operands.push_back({"value", [] { return Boxed(TextOperand("text")); }});
  operands.push_back({"arithmetic", [] {
                        return Boxed(ArithOperand(Arith(QX_ARITH_OP_MULTIPLY, TextOperand("3"), FieldOperand(QX_FIELD, 9))));
                      }});
  operands.push_back({"value set", [] { return Boxed(ValueSetOperand()); }});
  for (uint32_t tag : {6u, 54u, 55u, 56u})
    operands.push_back({"currency " + std::to_string(tag), [tag] { return Boxed(CurrencyOperand(tag)); }});
  operands.push_back({"query", [] { return Boxed(QueryOperand(Tree())); }});
  operands.push_back({"query without qualifier", [] { return Boxed(QueryOperand(nullptr)); }});
  for (uint32_t tag : {1u, 4u, 12u, 26u, 50u, 51u, 52u, 99u, 77u})
    operands.push_back({"plain " + std::to_string(tag), [tag] { return Boxed(FieldOperand(tag, 1234)); }});

  samples["ArithOpStruct"] = {
      {"add", [] { return Arith(QX_ARITH_OP_ADD, TextOperand("1"), CurrencyOperand(6)); }},
      {"negate", [] { return Arith(QX_ARITH_OP_NEGATE, QXFieldValueOrArithStruct{}, ValueSetOperand()); }},
  };
  samples["RelOpStruct"] = {{"query against arithmetic", [] {
                               QXQualifierStruct *q = Rel(QX_REL_OP_GREATER, QueryOperand(Tree()),
                                                          ArithOperand(Arith(QX_ARITH_OP_DIVIDE, TextOperand("4"),
                                                                             FieldOperand(QX_FIELD, 3))));
                               QXRelOpStruct *rel = q->u.relationalOperation;
                               qx::rec::heapFree(q);
                               return static_cast<void *>(rel);
                             }}};
  samples["QualifierStruct"] = {
      {"tree", [] { return BoxedNode(Tree()); }},
      {"empty", [] { return BoxedNode(Node(QX_COND_OP_NONE)); }},
      {"field", [] { return BoxedNode(FieldNode(536870913u)); }},
  };
  samples["QualifierList"] = {{"two trees", [] {
                                 QXQualifierList list{2, static_cast<QXQualifierStruct *>(
                                                             qx::rec::heapCalloc(2, sizeof(QXQualifierStruct)))};
                                 QXQualifierStruct *a = Tree(), *b = Not(FieldNode(5));
                                 list.items[0] = *a;
                                 list.items[1] = *b;
                                 qx::rec::heapFree(a);
                                 qx::rec::heapFree(b);
                                 return Boxed(list);
                               }}};
  samples["EnumLimitsStruct"] = {{"query style", [] {
                                    QXEnumLimits limits{};
                                    limits.listStyle = QX_ENUM_STYLE_QUERY;
                                    QXEnumQuery &query = limits.u.enumQueryLimits;
                                    std::strcpy(query.schema, "Colours");
                                    std::strcpy(query.server, "server");
                                    QXQualifierStruct *tree = Tree();
                                    query.qualifier = *tree;
                                    qx::rec::heapFree(tree);
                                    query.nameFieldId = 8;
                                    query.numberFieldId = 9;
                                    return Boxed(limits);
                                  }}};
  return samples;
}

// Every source a converter is tried with: the hand-made ones where the row
// has them, else one built record per kind code the description names.
std::vector<Sample> SamplesOf(const ConverterRow &row) {
  static const std::map<std::string, std::vector<Sample>> handMade = HandMadeSamples();
  std::vector<Sample> out;
  auto found = handMade.find(row.name);
  if (found != handMade.end()) out = found->second;
  if (std::string(row.name) == "EnumLimitsStruct" || found == handMade.end()) {
    for (uint32_t code : fixture::variantsOf(*row.type)) {
      if (std::string(row.name) == "EnumLimitsStruct" && code == QX_ENUM_STYLE_QUERY) continue;
      const TypeDesc *type = row.type;
      out.push_back({"kind " + std::to_string(code), [type, code] {
                       fixture::Builder builder;
                       return builder.make(*type, code);
                     }});
    }
  }
  return out;
}

template <class Body>
void ForEveryConverterAndSample(Body body) {
  for (size_t i = 0; i < kConverterCount; ++i) {
    const ConverterRow &row = kConverters[i];
    for (const Sample &sample : SamplesOf(row)) {
      SCOPED_TRACE(std::string(row.name) + " " + sample.label);
      body(row, sample.make());
    }
  }
}

TEST(RecordConverters, EveryRowDescribesItsOwnRecordAndRefusesMissingArguments) {
  EXPECT_EQ(kConverterCount, 28u);
  for (size_t i = 0; i < kConverterCount; ++i) {
    const ConverterRow &row = kConverters[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.type->size, row.recordSize);
    std::string target(row.recordSize, '\x5A');
    EXPECT_EQ(row.convert(&target[0], nullptr), kMissing);
    EXPECT_EQ(target, std::string(row.recordSize, '\x5A')) << "a missing source writes nothing";
    std::string source(row.recordSize, '\0');
    EXPECT_EQ(row.convert(nullptr, source.data()), kMissing);
  }
}

// The copy shares no pointer with its source and holds the same data after
// the source is gone.
TEST(RecordConverters, CopyOwnsEverythingAndOutlivesTheSource) {
  ForEveryConverterAndSample([](const ConverterRow &row, void *source) {
    std::string before = fixture::image(*row.type, source);
    void *target = qx::rec::heapAlloc(row.recordSize);
    std::memset(target, 0xA5, row.recordSize);
    ASSERT_EQ(row.convert(target, source), 0);

    std::set<const void *> mine, theirs;
    fixture::collectPointers(*row.type, source, theirs);
    fixture::collectPointers(*row.type, target, mine);
    for (const void *p : mine) EXPECT_EQ(theirs.count(p), 0u) << "shared pointer";

    qx::rec::freeRecord(*row.type, source, true);
    EXPECT_EQ(fixture::image(*row.type, target), before);
    qx::rec::freeRecord(*row.type, target, true);
  });
}

// Whichever allocation fails, the result is 300, the target is all zero, the
// source is unchanged and nothing leaks or is released twice.
TEST(RecordConverters, EachAllocationFailingInTurnGives300AndAClearedTarget) {
  ForEveryConverterAndSample([](const ConverterRow &row, void *source) {
    std::string before = fixture::image(*row.type, source);
    void *target = qx::rec::heapAlloc(row.recordSize);
    uint64_t start = qx::rec::heapAllocations();
    ASSERT_EQ(row.convert(target, source), 0);
    uint64_t allocations = qx::rec::heapAllocations() - start;
    qx::rec::freeRecord(*row.type, target, false);
    for (uint64_t n = 1; n <= allocations; ++n) {
      std::memset(target, 0xA5, row.recordSize);
      qx::rec::heapFailAt(n);
      int rc = row.convert(target, source);
      qx::rec::heapFailAt(0);
      ASSERT_EQ(rc, kNoMemory) << "allocation " << n << " of " << allocations;
      ASSERT_TRUE(AllZero(target, row.recordSize)) << "allocation " << n;
    }
    EXPECT_EQ(fixture::image(*row.type, source), before) << "the source changed";
    qx::rec::heapFree(target);
    qx::rec::freeRecord(*row.type, source, true);
  });
}

// ---- Missing records and unknown kinds --------------------------------------

struct Refusal {
  const char *label;
  const char *converter;
  std::function<void *()> make;
  int code;
};

TEST(RecordConverters, MissingRecordsAndUnknownKindsAreRefusedWithAClearedTarget) {
  auto treeWith = [](QXQualifierStruct *bad) { return BoxedNode(Pair(QX_COND_OP_OR, FieldNode(1), Not(bad))); };
  auto operand = [](uint32_t tag) {
    QXFieldValueOrArithStruct o{};
    o.tag = tag;  // its record pointer stays null
    return Boxed(o);
  };
  auto comValue = [](uint32_t valueType) {
    QXCOMValueStruct v{};
    v.valueIId = Text("{iid}");
    v.valueType = valueType;
    return v;
  };
  const Refusal cases[] = {
      {"AND without its right side", "QualifierStruct", [] { return BoxedNode(Pair(QX_COND_OP_AND, FieldNode(1), nullptr)); }, kMissing},
      {"OR without its left side, deep down", "QualifierStruct", [=] { return treeWith(Pair(QX_COND_OP_OR, nullptr, FieldNode(2))); }, kMissing},
      {"NOT without its child", "QualifierStruct", [] { return BoxedNode(Not(nullptr)); }, kMissing},
      {"relational node without its relation", "QualifierStruct", [] { return BoxedNode(Node(QX_COND_OP_REL_OP)); }, kMissing},
      {"operation 6", "QualifierStruct", [=] { return treeWith(Node(6)); }, kUnknownKind},
      {"operation above 6", "QualifierStruct", [] { return BoxedNode(Node(0x80000000u)); }, kUnknownKind},
      {"arithmetic operand without its record", "FieldValueOrArithStruct", [=] { return operand(QX_ARITHMETIC); }, kMissing},
      {"currency operand without its record", "FieldValueOrArithStruct", [=] { return operand(55); }, kMissing},
      {"query operand without its record", "FieldValueOrArithStruct", [=] { return operand(QX_QUERY); }, kMissing},
      {"query whose qualifier lacks a child", "FieldValueOrArithStruct", [] { return Boxed(QueryOperand(Not(nullptr))); }, kMissing},
      {"arithmetic whose right operand is missing", "ArithOpStruct",
       [] { return Arith(QX_ARITH_OP_NEGATE, QXFieldValueOrArithStruct{}, QXFieldValueOrArithStruct{QX_ARITHMETIC, {}}); }, kMissing},
      {"relation in a list item", "QualifierList", [] {
         QXQualifierList list{2, static_cast<QXQualifierStruct *>(qx::rec::heapCalloc(2, sizeof(QXQualifierStruct)))};
         list.items[0].operation = QX_COND_OP_FIELD;
         list.items[1].operation = QX_COND_OP_REL_OP;
         return Boxed(list);
       }, kMissing},
      {"enumeration query with operation 7", "EnumLimitsStruct", [] {
         QXEnumLimits limits{};
         limits.listStyle = QX_ENUM_STYLE_QUERY;
         limits.u.enumQueryLimits.qualifier.operation = 7;
         return Boxed(limits);
       }, kUnknownKind},
      {"automation value of type 3", "COMValueStruct", [=] { return Boxed(comValue(3)); }, kUnknownKind},
      {"method parameter of type 4", "COMMethodParmStruct", [=] {
         QXCOMMethodParmStruct p{};
         p.parmName = Text("p");
         p.parmValue = comValue(4);
         return Boxed(p);
       }, kUnknownKind},
      {"second parameter of an automation method", "AutomationStruct", [=] {
         QXAutomationStruct a{};
         a.autoServerName = Text("srv");
         a.methodList.count = 1;
         a.methodList.items = New<QXCOMMethodStruct>();
         QXCOMMethodStruct &m = a.methodList.items[0];
         m.methodName = Text("Run");
         m.methodValue = comValue(2);
         m.methodValue.u.value.dataType = QX_DATA_TYPE_CHAR;
         m.methodValue.u.value.value.text = Text("x");
         m.parameterList.count = 2;
         m.parameterList.items = static_cast<QXCOMMethodParmStruct *>(qx::rec::heapCalloc(2, sizeof(QXCOMMethodParmStruct)));
         m.parameterList.items[0].parmValue = comValue(1);
         m.parameterList.items[1].parmValue = comValue(9);
         return Boxed(a);
       }, kUnknownKind},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.label);
    const ConverterRow &row = Row(c.converter);
    void *source = c.make();
    std::string before = fixture::image(*row.type, source);
    void *target = qx::rec::heapAlloc(row.recordSize);
    std::memset(target, 0xA5, row.recordSize);
    EXPECT_EQ(row.convert(target, source), c.code);
    EXPECT_TRUE(AllZero(target, row.recordSize));
    EXPECT_EQ(fixture::image(*row.type, source), before);
    qx::rec::heapFree(target);
    qx::rec::freeRecord(*row.type, source, true);
  }
}

// ---- The rules of single converters -------------------------------------------

// The copy of a value of `dataType` whose union points to `member`.
template <class Member>
QXValueStruct ConvertedValue(QXDataType dataType, Member *member) {
  QXValueStruct value{};
  value.dataType = dataType;
  std::memcpy(&value.value, &member, sizeof member);
  QXValueStruct copy{};
  EXPECT_EQ(qx::compat::ConvertValueStruct(&copy, &value), 0);
  return copy;
}

TEST(RecordConverters, EmptyListsStayEmptyAndAByteListOfNoBytesIsStillMade) {
  QXValueList none{0, nullptr};
  QXValueList noItems{3, nullptr};
  for (const QXValueList *source : {&none, &noItems}) {
    QXValueList target{7, reinterpret_cast<QXValueStruct *>(&target)};
    EXPECT_EQ(qx::compat::ConvertValueList(&target, source), 0);
    EXPECT_EQ(target.count, 0u);
    EXPECT_EQ(target.items, nullptr);
  }

  QXByteList bytes{5, 0, nullptr};
  QXValueStruct copy = ConvertedValue(QX_DATA_TYPE_BYTES, &bytes);
  ASSERT_NE(copy.value.byteList, nullptr);
  EXPECT_NE(copy.value.byteList, &bytes);
  EXPECT_EQ(copy.value.byteList->type, 5u);
  EXPECT_EQ(copy.value.byteList->count, 0u);
  EXPECT_EQ(copy.value.byteList->bytes, nullptr);
  FreeQXValueStruct(&copy, 0);
}

TEST(RecordConverters, AttachmentsKeepAFileNameOfTheirOwnAndDropAnEmptyBuffer) {
  char fileName[] = "/tmp/report.pdf";
  unsigned char data[] = {1, 2, 3};
  struct Case {
    const char *label;
    QXLocStruct location;
    uint32_t expectedType;
  } cases[] = {
      {"file name", {QX_LOC_FILENAME, {.fileName = fileName}}, QX_LOC_FILENAME},
      {"buffer", {QX_LOC_BUFFER, {.buf = {3, data}}}, QX_LOC_BUFFER},
      {"buffer of size 0", {QX_LOC_BUFFER, {.buf = {0, data}}}, QX_LOC_NONE},
      {"buffer without bytes", {QX_LOC_BUFFER, {.buf = {3, nullptr}}}, QX_LOC_NONE},
      {"file without a name", {QX_LOC_FILENAME, {.fileName = nullptr}}, QX_LOC_NONE},
      {"unknown location type", {9, {.fileName = fileName}}, QX_LOC_NONE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    char name[] = "report.pdf";
    QXAttachStruct attachment{name, 100, 40, c.location};
    QXValueStruct copy = ConvertedValue(QX_DATA_TYPE_ATTACH, &attachment);
    ASSERT_NE(copy.value.attachment, nullptr);
    const QXAttachStruct &got = *copy.value.attachment;
    EXPECT_STREQ(got.name, "report.pdf");
    EXPECT_NE(got.name, name);
    EXPECT_EQ(got.originalSize, 100);
    EXPECT_EQ(got.compressedSize, 40);
    EXPECT_EQ(got.location.locationType, c.expectedType);
    if (c.expectedType == QX_LOC_FILENAME) {
      EXPECT_STREQ(got.location.u.fileName, fileName);
      EXPECT_NE(got.location.u.fileName, fileName);
    } else if (c.expectedType == QX_LOC_BUFFER) {
      ASSERT_EQ(got.location.u.buf.bufferSize, 3u);
      EXPECT_NE(got.location.u.buf.buffer, data);
      EXPECT_EQ(std::memcmp(got.location.u.buf.buffer, data, 3), 0);
    } else {
      EXPECT_EQ(got.location.u.buf.bufferSize, 0u);
      EXPECT_EQ(got.location.u.buf.buffer, nullptr);
    }
    FreeQXValueStruct(&copy, 0);
  }
}

TEST(RecordConverters, CurrencyItemsGetTheirOwnTextsAndKeepTheirCodes) {
  char value[] = "12.50", usd[] = "13.75", gbp[] = "10.80";
  QXFuncCurrencyStruct items[] = {{usd, "USD"}, {gbp, "GBP"}};
  QXCurrencyStruct currency{value, "EUR", 1700000000, {2, items}};
  QXValueStruct copy = ConvertedValue(QX_DATA_TYPE_CURRENCY, &currency);
  ASSERT_NE(copy.value.currency, nullptr);
  const QXCurrencyStruct &got = *copy.value.currency;
  EXPECT_STREQ(got.value, "12.50");
  EXPECT_NE(got.value, value);
  EXPECT_STREQ(got.currencyCode, "EUR");
  EXPECT_EQ(got.conversionDate, 1700000000);
  ASSERT_EQ(got.functionalCurrencies.count, 2u);
  EXPECT_NE(got.functionalCurrencies.items, items);
  EXPECT_STREQ(got.functionalCurrencies.items[0].value, "13.75");
  EXPECT_NE(got.functionalCurrencies.items[0].value, usd);
  EXPECT_STREQ(got.functionalCurrencies.items[0].currencyCode, "USD");
  EXPECT_STREQ(got.functionalCurrencies.items[1].value, "10.80");
  EXPECT_STREQ(got.functionalCurrencies.items[1].currencyCode, "GBP");
  FreeQXValueStruct(&copy, 0);
}

TEST(RecordConverters, NegateCopiesOnlyItsRightOperand) {
  QXArithOpStruct *source = Arith(QX_ARITH_OP_NEGATE, FieldOperand(QX_FIELD, 77), TextOperand("5"));
  QXArithOpStruct target;
  std::memset(&target, 0xA5, sizeof target);
  ASSERT_EQ(qx::compat::ConvertArithOpStruct(&target, source), 0);
  EXPECT_EQ(target.operation, QX_ARITH_OP_NEGATE);
  EXPECT_TRUE(AllZero(&target.operandLeft, sizeof target.operandLeft));
  EXPECT_EQ(target.operandRight.tag, QX_VALUE);
  EXPECT_STREQ(target.operandRight.u.value.value.text, "5");
  FreeQXArithOpStruct(&target, 0);
  FreeQXArithOpStruct(source, 1);
}

TEST(RecordConverters, QueryOperandOwnsItsQueryAndQualifier) {
  QXFieldValueOrArithStruct source = QueryOperand(Rel(QX_REL_OP_EQUAL, FieldOperand(QX_FIELD, 1), TextOperand("x")));
  QXFieldValueOrArithStruct target{};
  ASSERT_EQ(qx::compat::ConvertFieldValueOrArithStruct(&target, &source), 0);
  ASSERT_NE(target.u.query, source.u.query);
  EXPECT_STREQ(target.u.query->schema, "Other form");
  EXPECT_STREQ(target.u.query->server, "other-server");
  EXPECT_EQ(target.u.query->valueField, 8u);
  EXPECT_EQ(target.u.query->multiValueCode, 2u);
  ASSERT_NE(target.u.query->qualifier, source.u.query->qualifier);
  // Changing the copy's qualifier leaves the source's alone.
  QXRelOpStruct *mine = target.u.query->qualifier->u.relationalOperation;
  mine->operation = QX_REL_OP_LESS;
  std::strcpy(mine->operandRight.u.value.value.text, "y");
  const QXRelOpStruct *theirs = source.u.query->qualifier->u.relationalOperation;
  EXPECT_EQ(theirs->operation, QX_REL_OP_EQUAL);
  EXPECT_STREQ(theirs->operandRight.u.value.value.text, "x");
  FreeQXFieldValueOrArithStruct(&target, 0);
  FreeQXFieldValueOrArithStruct(&source, 0);
}

// A list whose third item runs out of memory releases the first two.
TEST(RecordConverters, FieldValueListThatFailsAtItsThirdItemIsLeftEmpty) {
  QXFieldValueStruct items[4]{};
  char texts[4][8] = {"one", "two", "three", "four"};
  for (int i = 0; i < 4; ++i) {
    items[i].fieldId = 10 + i;
    items[i].value.dataType = QX_DATA_TYPE_CHAR;
    items[i].value.value.text = texts[i];
  }
  QXFieldValueList source{4, items};
  QXFieldValueList target{9, items};
  qx::rec::heapFailAt(4);  // the array, the first two texts, then the third
  EXPECT_EQ(qx::compat::ConvertFieldValueList(&target, &source), kNoMemory);
  qx::rec::heapFailAt(0);
  EXPECT_EQ(target.count, 0u);
  EXPECT_EQ(target.items, nullptr);
}

TEST(RecordConverters, EnumerationLimitsOfAnUnknownStyleKeepOnlyTheStyle) {
  QXEnumLimits source;
  std::memset(&source, 0x5A, sizeof source);
  source.listStyle = 4;
  QXEnumLimits target;
  std::memset(&target, 0xA5, sizeof target);
  ASSERT_EQ(qx::compat::ConvertEnumLimitsStruct(&target, &source), 0);
  EXPECT_EQ(target.listStyle, 4u);
  EXPECT_TRUE(AllZero(&target.u, sizeof target.u));
}

TEST(RecordConverters, ByteCopiedListsCopyEveryItemExactly) {
  qx::compat::QXShortName names[3] = {"Demo", "Admin", "guest"};
  std::memset(names[2] + 6, 'z', sizeof names[2] - 6);  // bytes after the NUL travel too
  qx::compat::QXShortNameList source{3, names};
  qx::compat::QXShortNameList target{};
  ASSERT_EQ(qx::compat::ConvertShortNameList(&target, &source), 0);
  ASSERT_EQ(target.count, 3u);
  EXPECT_NE(target.items, names);
  EXPECT_EQ(std::memcmp(target.items, names, sizeof names), 0);
  qx::rec::clearRecord(qx::compat::dShortNameList, &target);

  QXCurrencyDetailStruct details[] = {{"EUR", 2}, {"JPY", 0}};
  QXCurrencyDetailList detailSource{2, details};
  QXCurrencyDetailList detailTarget{};
  ASSERT_EQ(qx::compat::ConvertCurrencyDetailList(&detailTarget, &detailSource), 0);
  ASSERT_EQ(detailTarget.count, 2u);
  EXPECT_EQ(std::memcmp(detailTarget.items, details, sizeof details), 0);
  qx::rec::clearRecord(qx::rec::dCurrencyDetailList, &detailTarget);
}

// The lists of protocol-7 replies widen into copies of their own; out of
// memory at any allocation gives 154 and an empty target, never an empty
// list with 0.
TEST(RecordConverters, Protocol7ReplyListsWidenIntoCopiesOr154) {
  QXUserInfoStruct users[2] = {{"Ann", 10, 20, 1, const_cast<char *>("ann@example.com")},
                               {"Bob", 11, 21, 2, nullptr}};
  QXUserInfoList userSource{2, users};
  char id1[] = "000000000000001", id2[] = "000000000000002";
  QXEntryId ids[2];
  std::memcpy(ids[0], id1, sizeof ids[0]);
  std::memcpy(ids[1], id2, sizeof ids[1]);
  QXEntryListStruct entries[2] = {{{1, &ids[0]}, const_cast<char *>("First")},
                                  {{1, &ids[1]}, nullptr}};
  QXEntryListList entrySource{2, entries};

  struct Case {
    const char *name;
    std::function<int()> convert;
    std::function<void()> check;  // the target after a conversion with 0
    std::function<bool()> empty;
    std::function<void()> release;
  };
  QXUserInfoList userTarget{};
  QXEntryListList entryTarget{};
  const Case cases[] = {
      {"users", [&] { return qx::compat::ConvertQXUserInfoListV7ToV8(&userSource, &userTarget); },
       [&] {
         ASSERT_EQ(userTarget.count, 2u);
         EXPECT_NE(userTarget.items, users);
         EXPECT_STREQ(userTarget.items[0].userName, "Ann");
         EXPECT_EQ(userTarget.items[1].lastAccess, 21);
         EXPECT_STREQ(userTarget.items[0].emailAddress, "ann@example.com");
         EXPECT_NE(userTarget.items[0].emailAddress, users[0].emailAddress);
       },
       [&] { return userTarget.count == 0 && userTarget.items == nullptr; },
       [&] { FreeQXUserInfoList(&userTarget, 0); }},
      {"entries", [&] { return qx::compat::ConvertQXEntryListV7ToV8(&entrySource, &entryTarget); },
       [&] {
         ASSERT_EQ(entryTarget.count, 2u);
         EXPECT_STREQ(entryTarget.items[0].shortDescription, "First");
         EXPECT_NE(entryTarget.items[0].shortDescription, entries[0].shortDescription);
         ASSERT_EQ(entryTarget.items[1].entryId.count, 1u);
         EXPECT_EQ(std::memcmp(entryTarget.items[1].entryId.items[0], id2, sizeof ids[1]), 0);
       },
       [&] { return entryTarget.count == 0 && entryTarget.items == nullptr; },
       [&] { FreeQXEntryListList(&entryTarget, 0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t start = qx::rec::heapAllocations();
    ASSERT_EQ(c.convert(), 0);
    uint64_t allocations = qx::rec::heapAllocations() - start;
    c.check();
    c.release();
    for (uint64_t n = 1; n <= allocations; ++n) {
      qx::rec::heapFailAt(n);
      int rc = c.convert();
      qx::rec::heapFailAt(0);
      EXPECT_EQ(rc, 154) << "allocation " << n << " of " << allocations;
      EXPECT_TRUE(c.empty()) << "allocation " << n;
    }
  }
  EXPECT_EQ(qx::compat::ConvertQXUserInfoListV7ToV8(nullptr, &userTarget), kMissing);
  EXPECT_EQ(qx::compat::ConvertQXEntryListV7ToV8(&entrySource, nullptr), kMissing);
}

}  // namespace
