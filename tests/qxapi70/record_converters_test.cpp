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
#include "compat/record_converters_v7.h"
#include "record_fixture.h"

namespace {

using qx::compat::ConverterRow;
using qx::compat::kConverterCount;
using qx::compat::kConverters;
using qx::rec::TypeDesc;

// Short names for the result codes of the shared converters. The protocol-7 tests further down
// mostly compare against literal codes instead, such as 310, 283, 103 and 154.
constexpr int kMissing = qx::compat::kConvertMissing;
constexpr int kNoMemory = qx::compat::kConvertNoMemory;
constexpr int kUnknownKind = qx::compat::kConvertUnknownKind;

// Finds a converter row by its name with a linear scan of kConverters. An unknown name records a
// non-fatal failure and then returns row 0, so the calling case keeps running, but against the
// first converter.
const ConverterRow &Row(const std::string &name) {
  for (size_t i = 0; i < kConverterCount; ++i)
    if (name == kConverters[i].name) return kConverters[i];
  ADD_FAILURE() << "no converter " << name;
  return kConverters[0];
}

// Checks byte by byte that a block is all zero. Targets are filled with 0x5A or 0xA5 before a
// refused or failing conversion, so any non-zero byte left afterwards means the converter did not
// clear that part of the target.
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
  // The block comes zeroed from the qx::rec heap, so every pointer not set afterwards is null and
  // every tag is 0. The record release routines later free these blocks.
  return static_cast<T *>(qx::rec::heapCalloc(1, sizeof(T)));
}

// Copies the string with its terminator into a heap block, so the record that gets it owns the
// text and frees it along with itself.
char *Text(const char *s) {
  char *copy = static_cast<char *>(qx::rec::heapAlloc(std::strlen(s) + 1));
  std::strcpy(copy, s);
  return copy;
}

// Only the tag and the field id are set; the rest of the union stays zero. Callers pass plain tags
// such as QX_FIELD, and also raw numbers like 23, 24 or 99 to test how each kind is handled.
QXFieldValueOrArithStruct FieldOperand(uint32_t tag, uint32_t id) {
  QXFieldValueOrArithStruct o{};
  o.tag = tag;
  o.u.fieldId = id;
  return o;
}

// A value operand of character type that owns its text, so a deep copy has to duplicate the
// string.
QXFieldValueOrArithStruct TextOperand(const char *text) {
  QXFieldValueOrArithStruct o{};
  o.tag = QX_VALUE;
  o.u.value.dataType = QX_DATA_TYPE_CHAR;
  o.u.value.value.text = Text(text);
  return o;
}

// Two items of different data types: the first owns a text and the second holds an integer in
// place. A copy must duplicate one and copy the other as is.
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

// The caller picks the tag (the samples use 6, 54, 55 and 56). In every case the operand owns a
// currency part with field 44, part tag 4 and code "EUR".
QXFieldValueOrArithStruct CurrencyOperand(uint32_t tag) {
  QXFieldValueOrArithStruct o{};
  o.tag = tag;
  o.u.currencyField = New<QXCurrencyPart>();
  o.u.currencyField->fieldId = 44;
  o.u.currencyField->partTag = 4;
  std::strcpy(o.u.currencyField->currencyCode, "EUR");
  return o;
}

// The operands are taken by value, so the new arithmetic node takes over whatever they point to,
// and releasing the node releases them.
QXArithOpStruct *Arith(uint32_t operation, QXFieldValueOrArithStruct left, QXFieldValueOrArithStruct right) {
  auto *op = New<QXArithOpStruct>();
  op->operation = operation;
  op->operandLeft = left;
  op->operandRight = right;
  return op;
}

// Wraps an arithmetic node as an operand. The operand then owns the node.
QXFieldValueOrArithStruct ArithOperand(QXArithOpStruct *op) {
  QXFieldValueOrArithStruct o{};
  o.tag = QX_ARITHMETIC;
  o.u.arithOp = op;
  return o;
}

// Every qualifier node gets its own zeroed heap block, so all union members not set by the helpers
// below stay null.
QXQualifierStruct *Node(uint32_t operation) {
  auto *q = New<QXQualifierStruct>();
  q->operation = operation;
  return q;
}

// Builds a relational node whose relation record is allocated separately. That second allocation
// is why a node of QX_COND_OP_REL_OP without it counts as a missing record further down.
QXQualifierStruct *Rel(uint32_t operation, QXFieldValueOrArithStruct left, QXFieldValueOrArithStruct right) {
  QXQualifierStruct *q = Node(QX_COND_OP_REL_OP);
  q->u.relationalOperation = New<QXRelOpStruct>();
  q->u.relationalOperation->operation = operation;
  q->u.relationalOperation->operandLeft = left;
  q->u.relationalOperation->operandRight = right;
  return q;
}

// Used for both AND and OR nodes. Either child may be passed as null to build the missing-child
// cases.
QXQualifierStruct *Pair(uint32_t operation, QXQualifierStruct *left, QXQualifierStruct *right) {
  QXQualifierStruct *q = Node(operation);
  q->u.andor.left = left;
  q->u.andor.right = right;
  return q;
}

// A NOT node owns its single child. The child may be null, which the refusal tests use.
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

// The query record owns its qualifier, which may be null. Schema, server, value field 8 and
// multi-value code 2 are checked back after the copy in QueryOperandOwnsItsQueryAndQualifier.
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
  // This relation is reachable only through the query operand below. A deep copy therefore has to
  // descend from an operand back into a whole qualifier tree.
  QXQualifierStruct *inner = Rel(QX_REL_OP_IN, FieldOperand(QX_FIELD, 1), ValueSetOperand());
  // LIKE of a text against ADD(transaction field 7, NEGATE(empty, "12.5")). This puts a negation
  // with an empty left operand two levels down in arithmetic.
  QXQualifierStruct *left =
      Rel(QX_REL_OP_LIKE, TextOperand("a%"),
          ArithOperand(Arith(QX_ARITH_OP_ADD, FieldOperand(QX_FIELD_TRAN, 7),
                             ArithOperand(Arith(QX_ARITH_OP_NEGATE, QXFieldValueOrArithStruct{},
                                                TextOperand("12.5"))))));
  // OR of NOT(EQUAL(query holding the IN relation, currency tag 54)) and a field node with id 99.
  // It covers the query, currency, NOT and field kinds in a single branch.
  QXQualifierStruct *right =
      Pair(QX_COND_OP_OR, Not(Rel(QX_REL_OP_EQUAL, QueryOperand(inner), CurrencyOperand(54))), FieldNode(99));
  // The AND root owns both halves. Releasing it releases every allocation made above.
  return Pair(QX_COND_OP_AND, left, right);
}

// Moves a made record into a heap block of its own, as the samples are.
template <class T>
void *Boxed(const T &record) {
  // A zeroed heap block receives a bitwise copy of the record. The box now holds the record's
  // pointers, so the local original must not be released as well.
  T *box = New<T>();
  *box = record;
  return box;
}

// Qualifiers built by Node are heap blocks already, so no box is needed.
void *BoxedNode(QXQualifierStruct *q) { return q; }

// The label goes into SCOPED_TRACE. Make builds a fresh heap record on each call, because every
// test releases the source it was given.
struct Sample {
  std::string label;
  std::function<void *()> make;
};

// The hand-made sources of the qualifier family, per converter.
std::map<std::string, std::vector<Sample>> HandMadeSamples() {
  // Maps each converter name to its hand-made sources. Rows missing here fall back to built
  // records in SamplesOf.
  std::map<std::string, std::vector<Sample>> samples;
  // The operand converter gets one sample per operand kind that owns memory, plus plain tags that
  // own nothing.
  auto &operands = samples["FieldValueOrArithStruct"];
  operands.push_back({"value", [] { return Boxed(TextOperand("text")); }});
  operands.push_back({"arithmetic", [] {
                        return Boxed(ArithOperand(Arith(QX_ARITH_OP_MULTIPLY, TextOperand("3"), FieldOperand(QX_FIELD, 9))));
                      }});
  operands.push_back({"value set", [] { return Boxed(ValueSetOperand()); }});
  // Each currency tag gets its own sample, so every currency kind goes through the copy and the
  // allocation-failure tests.
  for (uint32_t tag : {6u, 54u, 55u, 56u})
    operands.push_back({"currency " + std::to_string(tag), [tag] { return Boxed(CurrencyOperand(tag)); }});
  // This query carries the whole Tree, so its copy nests every node and operand kind inside an
  // operand.
  operands.push_back({"query", [] { return Boxed(QueryOperand(Tree())); }});
  operands.push_back({"query without qualifier", [] { return Boxed(QueryOperand(nullptr)); }});
  // Each of these tags gets an operand holding only a field id. The copy and allocation tests
  // require the converter to return 0 for each of them.
  for (uint32_t tag : {1u, 4u, 12u, 26u, 50u, 51u, 52u, 99u, 77u})
    operands.push_back({"plain " + std::to_string(tag), [tag] { return Boxed(FieldOperand(tag, 1234)); }});

  // The negate sample leaves its left operand empty and puts an owned value set on the right.
  samples["ArithOpStruct"] = {
      {"add", [] { return Arith(QX_ARITH_OP_ADD, TextOperand("1"), CurrencyOperand(6)); }},
      {"negate", [] { return Arith(QX_ARITH_OP_NEGATE, QXFieldValueOrArithStruct{}, ValueSetOperand()); }},
  };
  // Rel builds a whole qualifier node. Only its relation record is wanted as the sample.
  samples["RelOpStruct"] = {{"query against arithmetic", [] {
                               QXQualifierStruct *q = Rel(QX_REL_OP_GREATER, QueryOperand(Tree()),
                                                          ArithOperand(Arith(QX_ARITH_OP_DIVIDE, TextOperand("4"),
                                                                             FieldOperand(QX_FIELD, 3))));
                               // The relation pointer is kept before the node's shell is freed
                               // with a plain heapFree. That free does not touch the relation,
                               // which then belongs to the sample.
                               QXRelOpStruct *rel = q->u.relationalOperation;
                               qx::rec::heapFree(q);
                               return static_cast<void *>(rel);
                             }}};
  // Covers a full tree, a node of operation QX_COND_OP_NONE with nothing below it, and a field
  // node with a large id.
  samples["QualifierStruct"] = {
      {"tree", [] { return BoxedNode(Tree()); }},
      {"empty", [] { return BoxedNode(Node(QX_COND_OP_NONE)); }},
      {"field", [] { return BoxedNode(FieldNode(536870913u)); }},
  };
  samples["QualifierList"] = {{"two trees", [] {
                                 // The list holds qualifier structs by value in one zeroed array
                                 // of two.
                                 QXQualifierList list{2, static_cast<QXQualifierStruct *>(
                                                             qx::rec::heapCalloc(2, sizeof(QXQualifierStruct)))};
                                 QXQualifierStruct *a = Tree(), *b = Not(FieldNode(5));
                                 // The node contents are copied into the array, then only the two
                                 // shells are freed. The list now owns the children of both trees.
                                 list.items[0] = *a;
                                 list.items[1] = *b;
                                 qx::rec::heapFree(a);
                                 qx::rec::heapFree(b);
                                 return Boxed(list);
                               }}};
  // Here the qualifier is embedded in the limits record rather than pointed to.
  samples["EnumLimitsStruct"] = {{"query style", [] {
                                    QXEnumLimits limits{};
                                    limits.listStyle = QX_ENUM_STYLE_QUERY;
                                    QXEnumQuery &query = limits.u.enumQueryLimits;
                                    std::strcpy(query.schema, "Colours");
                                    std::strcpy(query.server, "server");
                                    QXQualifierStruct *tree = Tree();
                                    // The tree's root node is copied into the embedded qualifier
                                    // and its shell freed. The children become part of the limits
                                    // record.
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
  // Static, so the map of factories is built once. Each factory still makes a new record per call.
  static const std::map<std::string, std::vector<Sample>> handMade = HandMadeSamples();
  std::vector<Sample> out;
  auto found = handMade.find(row.name);
  if (found != handMade.end()) out = found->second;
  // EnumLimitsStruct is the only row that gets both its hand-made sample and built ones. Every
  // other row uses one source or the other.
  if (std::string(row.name) == "EnumLimitsStruct" || found == handMade.end()) {
    for (uint32_t code : fixture::variantsOf(*row.type)) {
      // The query style is covered by the hand-made sample, so no built record is made for that
      // code.
      if (std::string(row.name) == "EnumLimitsStruct" && code == QX_ENUM_STYLE_QUERY) continue;
      const TypeDesc *type = row.type;
      // The type pointer and the code are captured by value, because the lambda runs after this
      // loop has moved on.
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
      // The record is made inside the trace, so a failure while building it also names the row and
      // the sample.
      body(row, sample.make());
    }
  }
}

TEST(RecordConverters, EveryRowDescribesItsOwnRecordAndRefusesMissingArguments) {
  // The table has exactly 28 rows; adding or removing one changes this count.
  EXPECT_EQ(kConverterCount, 28u);
  for (size_t i = 0; i < kConverterCount; ++i) {
    const ConverterRow &row = kConverters[i];
    SCOPED_TRACE(row.name);
    // The description's size must equal the record size, since image, collectPointers and
    // freeRecord walk the record through the description.
    EXPECT_EQ(row.type->size, row.recordSize);
    // A known fill pattern shows whether a call with a missing source wrote anything into the
    // target.
    std::string target(row.recordSize, '\x5A');
    EXPECT_EQ(row.convert(&target[0], nullptr), kMissing);
    EXPECT_EQ(target, std::string(row.recordSize, '\x5A')) << "a missing source writes nothing";
    std::string source(row.recordSize, '\0');
    // A missing target is refused the same way as a missing source.
    EXPECT_EQ(row.convert(nullptr, source.data()), kMissing);
  }
}

// The copy shares no pointer with its source and holds the same data after
// the source is gone.
TEST(RecordConverters, CopyOwnsEverythingAndOutlivesTheSource) {
  ForEveryConverterAndSample([](const ConverterRow &row, void *source) {
    // A description-driven image of the source, taken before anything happens to it. It is
    // compared with the copy once the source is gone.
    std::string before = fixture::image(*row.type, source);
    void *target = qx::rec::heapAlloc(row.recordSize);
    // The target starts as garbage, so the conversion has to write it without reading or releasing
    // what was there.
    std::memset(target, 0xA5, row.recordSize);
    ASSERT_EQ(row.convert(target, source), 0);

    std::set<const void *> mine, theirs;
    // Every pointer reachable from the source, and below every pointer reachable from the copy. No
    // pointer may appear in both sets.
    fixture::collectPointers(*row.type, source, theirs);
    fixture::collectPointers(*row.type, target, mine);
    for (const void *p : mine) EXPECT_EQ(theirs.count(p), 0u) << "shared pointer";

    // true releases the block itself as well as its contents. After this, any pointer still shared
    // would leave the copy reading freed memory.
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
    // heapAllocations counts allocations made on the qx::rec heap. The difference around one
    // successful conversion gives the number of allocation points to fail in turn.
    uint64_t start = qx::rec::heapAllocations();
    ASSERT_EQ(row.convert(target, source), 0);
    uint64_t allocations = qx::rec::heapAllocations() - start;
    // false releases only the copy's contents and keeps the target block for the failing runs.
    qx::rec::freeRecord(*row.type, target, false);
    for (uint64_t n = 1; n <= allocations; ++n) {
      std::memset(target, 0xA5, row.recordSize);
      // Makes the n-th allocation from now on fail; 0 turns failing off. The reset comes before
      // the assertions, because a failed ASSERT returns from the lambda and would leave every
      // later allocation in the run failing.
      qx::rec::heapFailAt(n);
      int rc = row.convert(target, source);
      qx::rec::heapFailAt(0);
      ASSERT_EQ(rc, kNoMemory) << "allocation " << n << " of " << allocations;
      ASSERT_TRUE(AllZero(target, row.recordSize)) << "allocation " << n;
    }
    // The source is compared once after all the failing runs. A partial conversion must not have
    // changed any of it.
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
  // The bad node goes under OR and NOT, so the converter has to find the fault below nodes it has
  // already begun to copy.
  auto treeWith = [](QXQualifierStruct *bad) { return BoxedNode(Pair(QX_COND_OP_OR, FieldNode(1), Not(bad))); };
  // The tag names a kind that owns a record, but the pointer stays null.
  auto operand = [](uint32_t tag) {
    QXFieldValueOrArithStruct o{};
    o.tag = tag;  // its record pointer stays null
    return Boxed(o);
  };
  // Each automation value owns an id text. The value type decides whether it is accepted.
  auto comValue = [](uint32_t valueType) {
    QXCOMValueStruct v{};
    v.valueIId = Text("{iid}");
    v.valueType = valueType;
    return v;
  };
  // The codes here come from the three aliases at the top. Cases pass only one of kMissing or
  // kUnknownKind.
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
         // Both items start zeroed. Item 0 is a field node and needs nothing more; item 1 claims a
         // relation but has none.
         QXQualifierList list{2, static_cast<QXQualifierStruct *>(qx::rec::heapCalloc(2, sizeof(QXQualifierStruct)))};
         list.items[0].operation = QX_COND_OP_FIELD;
         list.items[1].operation = QX_COND_OP_REL_OP;
         return Boxed(list);
       }, kMissing},
      {"enumeration query with operation 7", "EnumLimitsStruct", [] {
         QXEnumLimits limits{};
         limits.listStyle = QX_ENUM_STYLE_QUERY;
         // The qualifier is embedded in the limits, so the unknown operation 7 sits inside a
         // record that holds no pointer to it.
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
         // One method with a valid name and value and two parameters. Only the second parameter
         // has a type the converter refuses.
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
         // The first parameter is accepted and copied before the second, of type 9, is met. The
         // target must still end all zero.
         m.parameterList.items[0].parmValue = comValue(1);
         m.parameterList.items[1].parmValue = comValue(9);
         return Boxed(a);
       }, kUnknownKind},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.label);
    const ConverterRow &row = Row(c.converter);
    // Each case's source is made and released inside its own pass of the loop.
    void *source = c.make();
    std::string before = fixture::image(*row.type, source);
    void *target = qx::rec::heapAlloc(row.recordSize);
    // 0xA5 fill: AllZero afterwards shows that the refusal cleared every byte of the target.
    std::memset(target, 0xA5, row.recordSize);
    EXPECT_EQ(row.convert(target, source), c.code);
    EXPECT_TRUE(AllZero(target, row.recordSize));
    // A refusal partway through must leave the source exactly as it was.
    EXPECT_EQ(fixture::image(*row.type, source), before);
    qx::rec::heapFree(target);
    qx::rec::freeRecord(*row.type, source, true);
  }
}

// ---- The rules of single converters -------------------------------------------

// The copy of a value of `dataType` whose union points to `member`.
template <class Member>
QXValueStruct ConvertedValue(QXDataType dataType, Member *member) {
  // The union is written through memcpy of the pointer's own bytes, so one helper serves every
  // pointer-typed union member. The copy belongs to the caller, who releases it with
  // FreeQXValueStruct(&copy, 0).
  QXValueStruct value{};
  value.dataType = dataType;
  std::memcpy(&value.value, &member, sizeof member);
  QXValueStruct copy{};
  // EXPECT rather than ASSERT, because a helper that returns a value cannot use ASSERT. A failed
  // conversion is reported and the zeroed copy still comes back.
  EXPECT_EQ(qx::compat::ConvertValueStruct(&copy, &value), 0);
  return copy;
}

TEST(RecordConverters, EmptyListsStayEmptyAndAByteListOfNoBytesIsStillMade) {
  QXValueList none{0, nullptr};
  // A count of 3 with no item array is taken as empty.
  QXValueList noItems{3, nullptr};
  for (const QXValueList *source : {&none, &noItems}) {
    // The target starts with a non-zero count and a pointer to itself, so the test sees both
    // fields rewritten to 0 and null.
    QXValueList target{7, reinterpret_cast<QXValueStruct *>(&target)};
    EXPECT_EQ(qx::compat::ConvertValueList(&target, source), 0);
    EXPECT_EQ(target.count, 0u);
    EXPECT_EQ(target.items, nullptr);
  }

  // Type 5, no bytes and no buffer. The copy still gets a byte list block of its own that keeps
  // the type.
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
  // The file name lives on the stack; a copy pointing here would fail the EXPECT_NE below.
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
  // A fresh attachment name per case, so each copy is compared against its own source array.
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
    // A buffer of size 0, a buffer without bytes, a file without a name and an unknown type all
    // come out as QX_LOC_NONE.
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
  // The currency owns a value text and a list of two functional currencies. The codes are arrays
  // held inline, the values are pointers.
  QXCurrencyStruct currency{value, "EUR", 1700000000, {2, items}};
  QXValueStruct copy = ConvertedValue(QX_DATA_TYPE_CURRENCY, &currency);
  ASSERT_NE(copy.value.currency, nullptr);
  const QXCurrencyStruct &got = *copy.value.currency;
  EXPECT_STREQ(got.value, "12.50");
  // The value text must be a new allocation with the same contents.
  EXPECT_NE(got.value, value);
  EXPECT_STREQ(got.currencyCode, "EUR");
  EXPECT_EQ(got.conversionDate, 1700000000);
  ASSERT_EQ(got.functionalCurrencies.count, 2u);
  // The item array and each item's value text are duplicated; the codes are copied inline.
  EXPECT_NE(got.functionalCurrencies.items, items);
  EXPECT_STREQ(got.functionalCurrencies.items[0].value, "13.75");
  EXPECT_NE(got.functionalCurrencies.items[0].value, usd);
  EXPECT_STREQ(got.functionalCurrencies.items[0].currencyCode, "USD");
  EXPECT_STREQ(got.functionalCurrencies.items[1].value, "10.80");
  EXPECT_STREQ(got.functionalCurrencies.items[1].currencyCode, "GBP");
  FreeQXValueStruct(&copy, 0);
}

TEST(RecordConverters, NegateCopiesOnlyItsRightOperand) {
  // For a negation the left operand is a field here, and the right one a text.
  QXArithOpStruct *source = Arith(QX_ARITH_OP_NEGATE, FieldOperand(QX_FIELD, 77), TextOperand("5"));
  QXArithOpStruct target;
  std::memset(&target, 0xA5, sizeof target);
  ASSERT_EQ(qx::compat::ConvertArithOpStruct(&target, source), 0);
  EXPECT_EQ(target.operation, QX_ARITH_OP_NEGATE);
  // The left operand is not copied: the whole member comes out zero even though the source had a
  // field there.
  EXPECT_TRUE(AllZero(&target.operandLeft, sizeof target.operandLeft));
  EXPECT_EQ(target.operandRight.tag, QX_VALUE);
  EXPECT_STREQ(target.operandRight.u.value.value.text, "5");
  // The target is on the stack, so 0 releases only its contents. The source came from Arith on the
  // heap, so 1 releases the block too.
  FreeQXArithOpStruct(&target, 0);
  FreeQXArithOpStruct(source, 1);
}

TEST(RecordConverters, QueryOperandOwnsItsQueryAndQualifier) {
  // The operand itself is a stack value; its query record and the qualifier below it are on the
  // heap.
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
  // The source's relation still shows the old operation and text, so the copy shares neither the
  // relation nor the text.
  const QXRelOpStruct *theirs = source.u.query->qualifier->u.relationalOperation;
  EXPECT_EQ(theirs->operation, QX_REL_OP_EQUAL);
  EXPECT_STREQ(theirs->operandRight.u.value.value.text, "x");
  FreeQXFieldValueOrArithStruct(&target, 0);
  // 0 in both calls, because both operands are stack values that own heap records.
  FreeQXFieldValueOrArithStruct(&source, 0);
}

// A list whose third item runs out of memory releases the first two.
TEST(RecordConverters, FieldValueListThatFailsAtItsThirdItemIsLeftEmpty) {
  QXFieldValueStruct items[4]{};
  // The texts live in a stack array. A successful conversion would have duplicated them; a failure
  // must not release them.
  char texts[4][8] = {"one", "two", "three", "four"};
  for (int i = 0; i < 4; ++i) {
    items[i].fieldId = 10 + i;
    items[i].value.dataType = QX_DATA_TYPE_CHAR;
    items[i].value.value.text = texts[i];
  }
  QXFieldValueList source{4, items};
  // The target starts out pointing at the source's items with count 9. It must end as count 0 and
  // null, not with partial contents.
  QXFieldValueList target{9, items};
  // The fourth allocation is the third item's text. By then the array and two texts exist and must
  // be released before 154 comes back empty.
  qx::rec::heapFailAt(4);  // the array, the first two texts, then the third
  EXPECT_EQ(qx::compat::ConvertFieldValueList(&target, &source), kNoMemory);
  qx::rec::heapFailAt(0);
  EXPECT_EQ(target.count, 0u);
  EXPECT_EQ(target.items, nullptr);
}

TEST(RecordConverters, EnumerationLimitsOfAnUnknownStyleKeepOnlyTheStyle) {
  QXEnumLimits source;
  // The union is filled with 0x5A garbage and the style 4 is not one the converter knows. It must
  // not follow anything in the union.
  std::memset(&source, 0x5A, sizeof source);
  source.listStyle = 4;
  QXEnumLimits target;
  std::memset(&target, 0xA5, sizeof target);
  ASSERT_EQ(qx::compat::ConvertEnumLimitsStruct(&target, &source), 0);
  EXPECT_EQ(target.listStyle, 4u);
  // Only the style survives; the target's union comes out zero, not copied from the source.
  EXPECT_TRUE(AllZero(&target.u, sizeof target.u));
}

TEST(RecordConverters, ByteCopiedListsCopyEveryItemExactly) {
  qx::compat::QXShortName names[3] = {"Demo", "Admin", "guest"};
  // "guest" takes bytes 0 to 4 and its NUL byte 5. Bytes from 6 to the end become 'z', so the
  // memcmp below proves whole items are copied, not just strings.
  std::memset(names[2] + 6, 'z', sizeof names[2] - 6);  // bytes after the NUL travel too
  qx::compat::QXShortNameList source{3, names};
  qx::compat::QXShortNameList target{};
  ASSERT_EQ(qx::compat::ConvertShortNameList(&target, &source), 0);
  ASSERT_EQ(target.count, 3u);
  EXPECT_NE(target.items, names);
  EXPECT_EQ(std::memcmp(target.items, names, sizeof names), 0);
  // The short-name list owns only its array. Clearing it by its description releases that.
  qx::rec::clearRecord(qx::compat::dShortNameList, &target);

  // Currency details hold only inline data, so one memcmp over the array checks both items.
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
  // The second user has no email, so the widened copy must handle a null text next to a duplicated
  // one.
  QXUserInfoStruct users[2] = {{"Ann", 10, 20, 1, const_cast<char *>("ann@example.com")},
                               {"Bob", 11, 21, 2, nullptr}};
  QXUserInfoList userSource{2, users};
  // Two entry ids copied from text into fixed-size id arrays; each entry list item points at one
  // of them.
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
  // The targets live outside the cases. Convert, check, empty and release all reach them by
  // reference.
  QXUserInfoList userTarget{};
  QXEntryListList entryTarget{};
  // The V7 functions take the source first and the target second, the reverse of the qx::compat
  // converters above.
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
    // A first run that succeeds counts the allocations and checks the copy. Its result is released
    // before the failing runs.
    ASSERT_EQ(c.convert(), 0);
    uint64_t allocations = qx::rec::heapAllocations() - start;
    c.check();
    c.release();
    for (uint64_t n = 1; n <= allocations; ++n) {
      qx::rec::heapFailAt(n);
      int rc = c.convert();
      qx::rec::heapFailAt(0);
      // Every failing allocation must give 154 and leave the list empty. Nothing is released
      // afterwards, since an empty target owns nothing.
      EXPECT_EQ(rc, 154) << "allocation " << n << " of " << allocations;
      EXPECT_TRUE(c.empty()) << "allocation " << n;
    }
  }
  // A missing source or a missing target gives kMissing here too.
  EXPECT_EQ(qx::compat::ConvertQXUserInfoListV7ToV8(nullptr, &userTarget), kMissing);
  EXPECT_EQ(qx::compat::ConvertQXEntryListV7ToV8(&entrySource, nullptr), kMissing);
}

// ---- Protocol 7 against protocol 8 ----------------------------------------------------

namespace v7 = qx::compat;

// A name of `length` bytes.
std::string NameOf(size_t length) { return std::string(length, 'n'); }

// Builds a field assignment on a heap block with a currency part of its own and match options 2
// and 3.
QXAssignFieldStruct *FieldAssignment(const std::string &form, QXQualifierStruct *qualifier) {
  auto *field = New<QXAssignFieldStruct>();
  std::strcpy(field->server, "sample-server");
  std::strcpy(field->schema, form.c_str());
  // The qualifier's node is copied into the embedded field and only its shell freed. The
  // assignment then owns the node's children.
  if (qualifier != nullptr) {
    field->qualifier = *qualifier;
    qx::rec::heapFree(qualifier);
  }
  field->tag = QX_CURRENCY_FLD;
  field->u.currencyField = New<QXCurrencyPart>();
  field->u.currencyField->fieldId = 536870913;
  field->u.currencyField->partTag = 4;
  std::strcpy(field->u.currencyField->currencyCode, "EUR");
  field->noMatchOption = 2;
  field->multiMatchOption = 3;
  return field;
}

QXAssignStruct FieldAssign(QXAssignFieldStruct *field) {
  QXAssignStruct a{};
  // The assignment points to the field record and owns it.
  a.assignType = QX_ASSIGN_TYPE_FIELD;
  a.u.field = field;
  return a;
}

// A set-fields action with one field assignment of `form` and `qualifier`.
QXFilterActionStruct SetFields(const std::string &form, QXQualifierStruct *qualifier) {
  QXFilterActionStruct action{};
  // Action 4 with a list of one field assignment for field 8. It is the only kind the filter-list
  // tests put after a notify.
  action.action = 4;
  action.u.setFields.fieldList.count = 1;
  action.u.setFields.fieldList.items = New<QXFieldAssignStruct>();
  action.u.setFields.fieldList.items[0].fieldId = 8;
  action.u.setFields.fieldList.items[0].assignment = FieldAssign(FieldAssignment(form, qualifier));
  return action;
}

QXFilterActionStruct Notify(const std::string &text) {
  QXFilterActionStruct action{};
  // Action 1 owns three texts: user, notify text and subject.
  action.action = 1;
  action.u.notify.user = Text("Demo");
  action.u.notify.notifyText = Text(text.c_str());
  action.u.notify.subjectText = Text("subject");
  return action;
}

QXFilterActionList FilterList(std::vector<QXFilterActionStruct> actions) {
  // The actions are copied bitwise into a zeroed heap array. The list owns their pointers and the
  // vector is not released.
  QXFilterActionList list{static_cast<uint32_t>(actions.size()), nullptr};
  list.items = static_cast<QXFilterActionStruct *>(
      qx::rec::heapCalloc(actions.size(), sizeof(QXFilterActionStruct)));
  for (size_t i = 0; i < actions.size(); ++i) list.items[i] = actions[i];
  return list;
}

// down and up hold the codes expected from protocol 8 to 7 and from 7 to 8.
struct QualifierCase {
  const char *label;
  std::function<QXQualifierStruct *()> make;
  int down;  // protocol 8 to 7
  int up;    // protocol 7 to 8
};

// What protocol 7 cannot carry is refused downward (and cannot have come
// upward); what it can is copied whole.
TEST(ProtocolSevenConverters, QualifiersConvertOrAreRefusedWithAnEmptyTarget) {
  auto rel = [](QXFieldValueOrArithStruct right) {
    return Rel(QX_REL_OP_EQUAL, FieldOperand(QX_FIELD, 7), right);
  };
  // The bad node sits under AND and NOT, so a refusal has to be found two levels down.
  auto deep = [](QXQualifierStruct *bad) { return Pair(QX_COND_OP_AND, Node(0), Not(bad)); };
  // A value operand with only its data type set; nothing is owned.
  auto valueOf = [](QXDataType type) {
    QXFieldValueOrArithStruct o{};
    o.tag = QX_VALUE;
    o.u.value.dataType = type;
    return o;
  };
  // The schema is first zeroed, then its first length bytes set to 'q'. The name is exactly length
  // bytes long and NUL-terminated if the field is longer.
  auto query = [](size_t length) {
    QXFieldValueOrArithStruct o = QueryOperand(nullptr);
    std::memset(o.u.query->schema, 0, sizeof o.u.query->schema);
    std::memset(o.u.query->schema, 'q', length);
    return o;
  };
  const QualifierCase cases[] = {
      {"and, or, not, in, like, arithmetic, query",
       [&] {
         return Pair(QX_COND_OP_OR,
                     Rel(QX_REL_OP_IN, FieldOperand(QX_FIELD, 1), ValueSetOperand()),
                     Not(rel(ArithOperand(Arith(QX_ARITH_OP_ADD, TextOperand("1"),
                                                FieldOperand(23, 4))))));
       },
       0, 0},
      {"a query on a form of 30 bytes", [&] { return rel(query(30)); }, 0, 0},
      {"operation 5 deep inside", [&] { return deep(FieldNode(99)); }, 310, 310},
      {"operation 6", [&] { return deep(Node(6)); }, 310, 310},
      {"currency part 6", [&] { return deep(rel(CurrencyOperand(6))); }, 310, 310},
      {"currency part 54", [&] { return deep(rel(CurrencyOperand(54))); }, 310, 310},
      {"field tag 24", [&] { return deep(rel(FieldOperand(24, 1))); }, 310, 310},
      {"a date value", [&] { return deep(rel(valueOf(QX_DATA_TYPE_DATE))); }, 283, 283},
      {"a view value in a value set",
       [&] {
         // Item 1 was the integer, so zeroing its value releases nothing. Setting its type to 42
         // leaves item 0's text owned as before.
         QXFieldValueOrArithStruct set = ValueSetOperand();
         std::memset(&set.u.valueSet.items[1].value, 0, sizeof set.u.valueSet.items[1].value);
         set.u.valueSet.items[1].dataType = static_cast<QXDataType>(42);
         return deep(rel(set));
       },
       283, 283},
      {"a query on a form of 31 bytes", [&] { return deep(rel(query(31))); }, 103, 0},
  };
  for (const QualifierCase &c : cases) {
    SCOPED_TRACE(c.label);
    for (bool down : {true, false}) {
      // Each direction gets a freshly made source, because the loop releases it at the end of each
      // pass.
      QXQualifierStruct *source = c.make();
      std::string before = fixture::image(qx::rec::dQualifierStruct, source);
      QXQualifierStruct target;
      std::memset(&target, 0xA5, sizeof target);
      // Both directions take the source first and the target second, so the same pair of calls
      // covers both.
      int rc = down ? v7::ConvertQXQualifierStructV8ToV7(source, &target)
                    : v7::ConvertQXQualifierStructV7ToV8(source, &target);
      EXPECT_EQ(rc, down ? c.down : c.up) << (down ? "down" : "up");
      // On success the copy's image equals the source's; otherwise the prefilled target must be
      // all zero.
      if (rc == 0)
        EXPECT_EQ(fixture::image(qx::rec::dQualifierStruct, &target), before);
      else
        EXPECT_TRUE(AllZero(&target, sizeof target));
      EXPECT_EQ(fixture::image(qx::rec::dQualifierStruct, source), before) << "the source changed";
      FreeQXQualifierStruct(&target, 0);
      // The target is a stack node, so 0; the source root came from the heap, so 1.
      FreeQXQualifierStruct(source, 1);
    }
  }
}

TEST(ProtocolSevenConverters, NegationConvertsItsRightOperandOnlyBothWays) {
  for (bool down : {true, false}) {
    // Tag 54 refused the whole qualifier (310) in the test above. As the left operand of a
    // negation it is never looked at, so both directions give 0.
    QXFieldValueOrArithStruct source =
        ArithOperand(Arith(QX_ARITH_OP_NEGATE, FieldOperand(54, 7), TextOperand("5")));
    QXFieldValueOrArithStruct target{};
    ASSERT_EQ(down ? v7::ConvertQXFieldValueOrArithStructV8ToV7(&source, &target)
                   : v7::ConvertQXFieldValueOrArithStructV7ToV8(&source, &target),
              0);
    EXPECT_TRUE(AllZero(&target.u.arithOp->operandLeft, sizeof target.u.arithOp->operandLeft));
    EXPECT_STREQ(target.u.arithOp->operandRight.u.value.value.text, "5");
    // The source keeps its left operand: the conversion reads only the right one and changes
    // nothing.
    EXPECT_EQ(source.u.arithOp->operandLeft.tag, 54u);
    FreeQXFieldValueOrArithStruct(&target, 0);
    FreeQXFieldValueOrArithStruct(&source, 0);
  }
}

// A chain of 100000 negations: converted, compared and released without
// running the stack out.
TEST(ProtocolSevenConverters, AQualifier100000LevelsDeepConvertsBothWays) {
  QXQualifierStruct *root = Rel(QX_REL_OP_EQUAL, FieldOperand(QX_FIELD, 1), TextOperand("x"));
  // Each pass wraps the current root in a new NOT, giving 100000 NOT nodes above the relation.
  for (int i = 0; i < 100000; ++i) root = Not(root);
  QXQualifierStruct down{};
  QXQualifierStruct up{};
  ASSERT_EQ(v7::ConvertQXQualifierStructV8ToV7(root, &down), 0);
  // The protocol-7 copy made just before is the source of the upward conversion, so the round trip
  // is checked end to end.
  ASSERT_EQ(v7::ConvertQXQualifierStructV7ToV8(&down, &up), 0);
  const QXQualifierStruct *node = &up;
  int depth = 0;
  // Walks the chain in a loop rather than by recursion, counting one level per NOT.
  while (node->operation == QX_COND_OP_NOT) {
    node = node->u.notQualifier;
    ++depth;
  }
  EXPECT_EQ(depth, 100000);
  EXPECT_STREQ(node->u.relationalOperation->operandRight.u.value.value.text, "x");
  // Operation 5 at the very bottom is still found.
  QXQualifierStruct *bottom = root;
  while (bottom->operation == QX_COND_OP_NOT) bottom = bottom->u.notQualifier;
  // The bottom relation is released with its block, then the node turned into a field node with id
  // 5. The downward conversion has to reach 100000 levels down before it meets the fault.
  FreeQXRelOpStruct(bottom->u.relationalOperation, 1);
  bottom->operation = QX_COND_OP_FIELD;
  bottom->u.fieldId = 5;
  QXQualifierStruct refused{};
  // The refusal found at the bottom must still clear the target whole.
  EXPECT_EQ(v7::ConvertQXQualifierStructV8ToV7(root, &refused), 310);
  EXPECT_TRUE(AllZero(&refused, sizeof refused));
  FreeQXQualifierStruct(&down, 0);
  FreeQXQualifierStruct(&up, 0);
  // Releasing a chain this deep is also part of what the test runs.
  FreeQXQualifierStruct(root, 1);
}

TEST(ProtocolSevenConverters, AssignmentsOfType8OrNamesTooLongAreRefused) {
  struct Case {
    const char *label;
    std::function<QXAssignStruct()> make;
    int down;
  };
  // The type labelled 8 in the cases below. Its record is allocated but left zeroed.
  auto filterApi = [] {
    QXAssignStruct a{};
    a.assignType = QX_ASSIGN_TYPE_FILTER_API;
    a.u.filterApi = New<QXAssignFilterApiStruct>();
    return a;
  };
  // An arithmetic assignment owns both its operands. The nested cases hide a fault inside either
  // side.
  auto arith = [](QXAssignStruct left, QXAssignStruct right) {
    QXAssignStruct a{};
    a.assignType = QX_ASSIGN_TYPE_ARITH;
    a.u.arithOp = New<QXArithOpAssignStruct>();
    a.u.arithOp->operation = QX_ARITH_OP_ADD;
    a.u.arithOp->operandLeft = left;
    a.u.arithOp->operandRight = right;
    return a;
  };
  // A function assignment with code 3 and one owned parameter.
  auto function = [](QXAssignStruct parameter) {
    QXAssignStruct a{};
    a.assignType = QX_ASSIGN_TYPE_FUNCTION;
    a.u.function = New<QXFunctionAssignStruct>();
    a.u.function->functionCode = 3;
    a.u.function->parameterList.count = 1;
    a.u.function->parameterList.items = New<QXAssignStruct>();
    a.u.function->parameterList.items[0] = parameter;
    return a;
  };
  auto field = [](size_t form, QXQualifierStruct *q) {
    return FieldAssign(FieldAssignment(NameOf(form), q));
  };
  // Length limits: a 30-byte form passes (0) and a 31-byte form is refused with 103, even as the
  // right operand of arithmetic.
  const Case cases[] = {
      {"a field of a form of 30 bytes", [&] { return field(30, nullptr); }, 0},
      {"type 8", filterApi, 310},
      {"type 8 inside a function inside arithmetic",
       [&] { return arith(field(5, nullptr), function(filterApi())); }, 310},
      {"a field of a form of 31 bytes", [&] { return arith(field(5, nullptr), field(31, nullptr)); }, 103},
      {"a field whose qualifier has operation 5", [&] { return field(5, FieldNode(3)); }, 310},
      {"type 9", [] { QXAssignStruct a{}; a.assignType = 9; return a; }, 310},
  };
  // Only the downward direction is checked here.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    QXAssignStruct source = c.make();
    QXAssignStruct target;
    std::memset(&target, 0xA5, sizeof target);
    EXPECT_EQ(v7::ConvertQXAssignStructV8ToV7(&source, &target), c.down);
    // A refusal must leave the prefilled target all zero; a success leaves the target owning its
    // copy.
    if (c.down != 0) {
      EXPECT_TRUE(AllZero(&target, sizeof target));
    }
    // The target is released in either case. After a refusal it is all zero, after success it owns
    // a copy.
    FreeQXAssignStruct(&target, 0);
    FreeQXAssignStruct(&source, 0);
  }
}

// The currency part below a field assignment is the target's own copy: the
// caller may release its record at once.
TEST(ProtocolSevenConverters, ACurrencyPartIsDuplicatedNeverShared) {
  QXAssignStruct source = FieldAssign(FieldAssignment("Form", nullptr));
  QXAssignStruct target{};
  ASSERT_EQ(v7::ConvertQXAssignStructV8ToV7(&source, &target), 0);
  ASSERT_NE(target.u.field->u.currencyField, source.u.field->u.currencyField);
  // The source goes first. The target's currency part is then read, which needs it to be a copy of
  // its own.
  FreeQXAssignStruct(&source, 0);
  EXPECT_EQ(target.u.field->u.currencyField->fieldId, 536870913u);
  EXPECT_STREQ(target.u.field->u.currencyField->currencyCode, "EUR");
  FreeQXAssignStruct(&target, 0);
}

// A list fails at its third action after two were copied in full: nothing
// of them stays, and the target can be released (twice) safely.
TEST(ProtocolSevenConverters, AFilterListFailingHalfWayLeavesAReleasableEmptyTarget) {
  // Each of these kinds is refused at the third action, after a notify and a set-fields action
  // were copied in full.
  for (uint32_t kind : {9u, 10u, 11u, 12u}) {
    SCOPED_TRACE(kind);
    QXFilterActionStruct refused{};
    refused.action = kind;
    QXFilterActionList source = FilterList({Notify("first"), SetFields("Form", nullptr), refused});
    // The target starts with a count of 7 and a pointer to itself, so the result shows both fields
    // rewritten.
    QXFilterActionList target{7, reinterpret_cast<QXFilterActionStruct *>(&target)};
    EXPECT_EQ(v7::ConvertQXFilterActionListV8ToV7(&source, &target), 310);
    EXPECT_EQ(target.count, 0u);
    EXPECT_EQ(target.items, nullptr);
    // Two releases in a row: the test expects the emptied target to take both.
    FreeQXFilterActionList(&target, 0);
    FreeQXFilterActionList(&target, 0);
    // The same kinds are refused upward as well, with the same code.
    EXPECT_EQ(v7::ConvertQXFilterActionListV7ToV8(&source, &target), 310);
    FreeQXFilterActionList(&source, 0);
  }
}

TEST(ProtocolSevenConverters, NotifyTextsAreCutTo255BytesAndTheSourceKeepsItsText) {
  const std::string longText(300, 't');
  QXFilterActionList source = FilterList({Notify(longText), Notify("short"), SetFields("Form", nullptr)});
  QXFilterActionList target{};
  ASSERT_EQ(v7::ConvertQXFilterActionListV8ToV7(&source, &target), 0);
  ASSERT_EQ(target.count, 3u);
  // The notify text is cut to its first 255 bytes on the way down; a short text passes whole.
  EXPECT_EQ(std::string(target.items[0].u.notify.notifyText), longText.substr(0, 255));
  EXPECT_STREQ(target.items[1].u.notify.notifyText, "short");
  EXPECT_EQ(std::string(source.items[0].u.notify.notifyText), longText);
  // The set-fields action's field list is a new allocation in the copy, not the source's array.
  EXPECT_NE(target.items[2].u.setFields.fieldList.items, source.items[2].u.setFields.fieldList.items);
  QXFilterActionList up{};
  // Upward the 300-byte text is kept whole.
  ASSERT_EQ(v7::ConvertQXFilterActionListV7ToV8(&source, &up), 0);
  EXPECT_EQ(std::string(up.items[0].u.notify.notifyText), longText);
  FreeQXFilterActionList(&up, 0);
  FreeQXFilterActionList(&target, 0);
  FreeQXFilterActionList(&source, 0);
}

// Each allocation of a deep copy failing in turn gives 154 and an empty target.
TEST(ProtocolSevenConverters, EachAllocationFailingInTurnGives154AndAnEmptyTarget) {
  // A set-fields action with a relation as qualifier puts nested allocations into the deep copy.
  QXFilterActionList source =
      FilterList({Notify("note"), SetFields("Form", Rel(QX_REL_OP_EQUAL, FieldOperand(QX_FIELD, 1),
                                                       TextOperand("x")))});
  QXFilterActionList target{};
  uint64_t start = qx::rec::heapAllocations();
  ASSERT_EQ(v7::ConvertQXFilterActionListV8ToV7(&source, &target), 0);
  uint64_t allocations = qx::rec::heapAllocations() - start;
  // The successful copy is released, so each failing run starts from the same empty target.
  FreeQXFilterActionList(&target, 0);
  for (uint64_t n = 1; n <= allocations; ++n) {
    qx::rec::heapFailAt(n);
    int rc = v7::ConvertQXFilterActionListV8ToV7(&source, &target);
    qx::rec::heapFailAt(0);
    // kV7NoMemory is the code named 154 in this test's title. Every allocation point must give it
    // and a zeroed target.
    ASSERT_EQ(rc, v7::kV7NoMemory) << "allocation " << n << " of " << allocations;
    ASSERT_TRUE(AllZero(&target, sizeof target));
  }
  FreeQXFilterActionList(&source, 0);
}

TEST(ProtocolSevenConverters, ActiveLinkActionsThatProtocol7CannotCarryAreRefused) {
  struct Case {
    const char *label;
    std::function<void(QXActiveLinkActionStruct &)> fill;
    int down;
  };
  // Fills the first length bytes with 'm'. The fields of the value-initialized source are zero, so
  // the rest of each name stays NUL.
  auto name = [](char *field, size_t length) { std::memset(field, 'm', length); };
  // Limits checked downward: names of 30 bytes and menus of 31 characters pass; one more byte
  // gives 103. Modes, reports, closing all windows, guides over a table and kind 18 give 310.
  const Case cases[] = {
      {"a macro of 30 bytes", [&](auto &a) { a.action = 1; name(a.u.macro.macroName, 30); }, 0},
      {"a macro of 31 bytes", [&](auto &a) { a.action = 1; name(a.u.macro.macroName, 31); }, 103},
      {"a macro parameter of 31 bytes",
       [&](auto &a) {
         a.action = 1;
         a.u.macro.macroParms.count = 1;
         a.u.macro.macroParms.items = New<QXMacroParmStruct>();
         name(a.u.macro.macroParms.items[0].name, 31);
       },
       103},
      {"a menu of 31 characters",
       [&](auto &a) { a.action = 5; a.u.characteristics.charMenu = Text(NameOf(31).c_str()); }, 0},
      {"a menu of 32 characters",
       [&](auto &a) { a.action = 5; a.u.characteristics.charMenu = Text(NameOf(32).c_str()); }, 103},
      {"a window on a form of 31 bytes",
       [&](auto &a) { a.action = 10; name(a.u.openDlg.schemaName, 31); }, 103},
      {"a window on a view of 31 bytes",
       [&](auto &a) { a.action = 10; name(a.u.openDlg.vuiLabel, 31); }, 103},
      {"a window in a mode", [&](auto &a) { a.action = 10; a.u.openDlg.windowMode = 3; }, 310},
      {"a window with a report",
       [&](auto &a) { a.action = 10; a.u.openDlg.reportString = Text("report"); }, 310},
      {"a plain window", [&](auto &a) { a.action = 10; name(a.u.openDlg.schemaName, 30); }, 0},
      {"all windows closed", [&](auto &a) { a.action = 12; a.u.closeWnd.closeAll = 1; }, 310},
      {"this window closed", [&](auto &a) { a.action = 12; }, 0},
      {"a guide over a table", [&](auto &a) { a.action = 13; a.u.callGuide.guideTableId = 9; }, 310},
      {"a guide of 31 bytes", [&](auto &a) { a.action = 13; name(a.u.callGuide.guideName, 31); }, 103},
      {"a guide of 30 bytes", [&](auto &a) { a.action = 13; name(a.u.callGuide.guideName, 30); }, 0},
      {"a wait", [&](auto &a) { a.action = 16; a.u.waitAction.continueButtonTitle = Text("Go"); }, 0},
      {"kind 18", [&](auto &a) { a.action = 18; }, 310},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    QXActiveLinkActionStruct source{};
    // Each case fills only the union member of its own action.
    c.fill(source);
    QXActiveLinkActionStruct target;
    std::memset(&target, 0xA5, sizeof target);
    EXPECT_EQ(v7::ConvertQXActiveLinkActionStructV8ToV7(&source, &target), c.down);
    if (c.down != 0) {
      EXPECT_TRUE(AllZero(&target, sizeof target));
    }
    // Upward nothing is refused but what no layout has.
    QXActiveLinkActionStruct up{};
    // Upward only actions above 17 are refused, whatever happened downward.
    EXPECT_EQ(v7::ConvertQXActiveLinkActionStructV7ToV8(&source, &up), source.action > 17 ? 310 : 0);
    FreeQXActiveLinkActionStruct(&up, 0);
    FreeQXActiveLinkActionStruct(&target, 0);
    // All three records are stack values, so 0 releases only their contents.
    FreeQXActiveLinkActionStruct(&source, 0);
  }
}

TEST(ProtocolSevenConverters, NamesAndNameListsKeepOnlyWholeNames) {
  QXName names[2] = {};
  std::strcpy(names[0], "sixsix");
  // The second name fills 40 bytes; too long to be whole in a protocol-7 name.
  std::memset(names[1], 'f', 40);
  QXNameList source{2, names};
  QXNameList kept{};
  // The list converter drops the 40-byte name rather than cutting it, so one name of two is kept.
  ASSERT_EQ(v7::ConvertNameListV8ToV7(&source, &kept), 0);
  ASSERT_EQ(kept.count, 1u);
  EXPECT_STREQ(kept.items[0], "sixsix");

  char fortyText[41] = {};
  std::memset(fortyText, 'f', 40);
  // Each length counts the NUL: 7 for "sixsix", 41 for the 40 'f's and 31 for the 30 'n's.
  QXCountedText wire[3] = {{7, Text("sixsix")}, {41, Text(fortyText)}, {31, Text(NameOf(30).c_str())}};
  QXCountedTextList wireNames{3, wire};
  QXNameList shortNames{};
  // The 41-byte text is dropped, so item 1 of the result is the 30-byte name.
  ASSERT_EQ(v7::ConvertWireNamesToShortNameList(&wireNames, &shortNames), 0);
  ASSERT_EQ(shortNames.count, 2u);
  EXPECT_EQ(std::string(shortNames.items[1]), NameOf(30));
  // The short-name list holds copies, so the wire texts can be freed at once.
  for (QXCountedText &t : wire) qx::rec::heapFree(t.text);

  QXCountedTextList back{};
  ASSERT_EQ(v7::ConvertShortNameListToWireNames(&shortNames, &back), 0);
  ASSERT_EQ(back.count, 2u);
  // Going back, each length again counts the NUL, so "sixsix" gives 7 and the 30-byte name 31.
  EXPECT_EQ(back.items[0].length, 7u);
  EXPECT_STREQ(back.items[0].text, "sixsix");
  EXPECT_EQ(back.items[1].length, 31u);
  // The wire list built back is released with std::free, not through the qx::rec heap.
  for (uint32_t i = 0; i < back.count; ++i) std::free(back.items[i].text);
  std::free(back.items);
  FreeQXNameList(&shortNames, 0);
  FreeQXNameList(&kept, 0);

  char cut[31];
  std::memset(cut, 'x', sizeof cut);
  // A single name is cut rather than dropped: the 40 'f's become 30 'f's with the NUL in byte 30.
  v7::ConvertNameV8ToV7(fortyText, &cut);
  EXPECT_EQ(std::string(cut), NameOf(30).replace(0, 30, 30, 'f'));
}

TEST(ProtocolSevenConverters, ConnectionsAndExportItems) {
  QXName forms[2] = {"Form", ""};
  QXNameList formList{1, forms};
  // Type 1 with one form in the list.
  QXWorkflowConnectStruct source{1, {&formList}};
  QXWorkflowConnectStruct target{};
  ASSERT_EQ(v7::ConvertQXWorkflowConnectStructV8ToV7(&source, &target), 0);
  ASSERT_NE(target.u.formList, &formList);
  EXPECT_STREQ(target.u.formList->items[0], "Form");
  FreeQXWorkflowConnectStruct(&target, 0);
  // Now the list has a second name of 31 bytes, which the downward conversion refuses with 103 and
  // a zeroed target.
  formList.count = 2;
  std::memset(forms[1], 'f', 31);
  EXPECT_EQ(v7::ConvertQXWorkflowConnectStructV8ToV7(&source, &target), 103);
  EXPECT_TRUE(AllZero(&target, sizeof target));
  // Upward the 31-byte name is accepted.
  EXPECT_EQ(v7::ConvertQXWorkflowConnectStructV7ToV8(&source, &target), 0);
  FreeQXWorkflowConnectStruct(&target, 0);
  source.type = 2;
  // Type 2 is refused downward with 310.
  EXPECT_EQ(v7::ConvertQXWorkflowConnectStructV8ToV7(&source, &target), 310);
  source = QXWorkflowConnectStruct{};
  // An all-zero connection converts to an all-zero one.
  EXPECT_EQ(v7::ConvertQXWorkflowConnectStructV8ToV7(&source, &target), 0);
  EXPECT_EQ(target.type, 0u);
  EXPECT_EQ(target.u.formList, nullptr);

  QXStructItemStruct items[2] = {};
  items[0].itemType = 5;
  std::strcpy(items[0].itemName, "Filter");
  // This shares formList, which at this point holds the 31-byte name. The item still converts with
  // 0, because the selected elements come out empty.
  items[0].selectedElements = formList;
  items[1].itemType = 2;
  std::memset(items[1].itemName, 'i', 30);
  QXStructItemList exported{2, items};
  QXStructItemList older{};
  ASSERT_EQ(v7::ConvertQXStructItemListV8ToV7(&exported, &older), 0);
  EXPECT_EQ(older.items[0].itemType, 5u);
  EXPECT_STREQ(older.items[0].itemName, "Filter");
  EXPECT_EQ(older.items[0].selectedElements.count, 0u);
  FreeQXStructItemList(&older, 0);
  // The byte after the 30 'i's is set, making a 31-byte name. The list is refused with 103 and its
  // items pointer left null.
  items[1].itemName[30] = 'i';
  EXPECT_EQ(v7::ConvertQXStructItemListV8ToV7(&exported, &older), 103);
  EXPECT_EQ(older.items, nullptr);
}

}  // namespace
