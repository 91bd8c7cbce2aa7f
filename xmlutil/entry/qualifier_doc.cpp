// Qualifier trees in entry documents. The writer runs the definition
// writer's qualifier rows, so both kinds of document spell a tree alike.
// The reader walks the element tree down through qualifiers, operands and
// query values, each a table of the child names it knows; it is recursive,
// one level per qualifier, operand or query, and refuses trees deeper than
// kMaxQualifierDepth before they can exhaust the stack. The writer measures
// a tree the same way before writing it, so that what one writes within the
// limit the other reads.
#include "entry/qualifier_doc.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/export_guard.h"
#include "common/xml_exception.h"
#include "entry/entry_fields.h"
#include "entry/entry_heap.h"
#include "qx/qxfree.h"
#include "qx/utl/mbstring.h"
#include "qxcrypto/base64.h"
#include "writer/expressions.h"

namespace qx::xml {
namespace {

// ---- keywords -----------------------------------------------------------------

struct Keyword {
  const char *text;
  uint32_t code;
};
// Relational operators, arithmetic operators, byte-list types, status-history
// parts and multiple-match options share the one table.
constexpr Keyword kKeywords[] = {
    {"equal", 1},         {"greater", 2},       {"greaterEqual", 3},  {"less", 4},
    {"lessEqual", 5},     {"notEqual", 6},      {"like", 7},          {"in", 8},
    {"add", 1},           {"subtract", 2},      {"multiply", 3},      {"divide", 4},
    {"modulo", 5},        {"negate", 6},        {"userDefined", 0},   {"windowsBitmap", 1},
    {"JPEG", 2},          {"TIFF", 3},          {"TARGA", 4},         {"PCX", 5},
    {"localizedFile", 6}, {"authenticationString", 7}, {"user", 1},   {"time", 2},
    {"error", 1},         {"first", 2},         {"set", 3},
};
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 27, "one row per keyword");

// ---- small DOM searches ---------------------------------------------------------

// The first element child of that name, or null.
const dom::DOMElement *Child(const dom::DOMNode *parent, const XMLCh *name) {
  for (const dom::DOMNode *c = parent->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == dom::DOMNode::ELEMENT_NODE && dom::NameIs(c, name))
      return static_cast<const dom::DOMElement *>(c);
  return nullptr;
}

// The content of the element's first text node (CDATA is not read).
bool Text(const dom::DOMNode *element, std::string *text) {
  return element && dom::FirstChildText(element, dom::kTextNodes, text);
}

// The text of the child of that name; false when either is missing.
bool ChildText(const dom::DOMNode *parent, const XMLCh *name, std::string *text) {
  return Text(Child(parent, name), text);
}

template <class Visit>
bool EachElement(const dom::DOMNode *parent, Visit &&visit) {
  for (const dom::DOMNode *c = parent->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == dom::DOMNode::ELEMENT_NODE && !visit(static_cast<const dom::DOMElement *>(c)))
      return false;
  return true;
}

size_t CountElements(const dom::DOMNode *parent) {
  size_t n = 0;
  EachElement(parent, [&](const dom::DOMElement *) { return ++n, true; });
  return n;
}

bool NameIn(const dom::DOMNode *node, std::initializer_list<const XMLCh *> names) {
  for (const XMLCh *name : names)
    if (dom::NameIs(node, name)) return true;
  return false;
}

// The C conversions, 32 bits kept (strtoul of "-1" is 4294967295).
uint32_t Unsigned(const std::string &text) { return static_cast<uint32_t>(dom::AtoI(text)); }

template <class T>
T *NewRecord() {
  return NewItems<T>(1);
}

// Base64 text into heap bytes; false when it does not decode.
bool DecodeToHeap(const std::string &text, unsigned char **bytes, uint32_t *count) {
  uint8_t *decoded = nullptr;
  uint32_t n = 0;
  if (qx::crypto::Base64Decode(text.c_str(), &decoded, &n) != 0) return false;
  *bytes = NewItems<unsigned char>(n);
  if (n) std::memcpy(*bytes, decoded, n);
  *count = n;
  std::free(decoded);
  return true;
}

// ---- typed values -----------------------------------------------------------------

enum class ValueForm : uint8_t { None, Signed, Real, Text, Unsigned, Bytes, Attachment, Coordinates };
struct ValueRow {
  const XMLCh *element;
  QXDataType type;
  ValueForm form;
};
constexpr ValueRow kValueRows[] = {
    {u"nullValue", QX_DATA_TYPE_NULL, ValueForm::None},
    {u"keywordValue", QX_DATA_TYPE_KEYWORD, ValueForm::Signed},
    {u"integerValue", QX_DATA_TYPE_INTEGER, ValueForm::Signed},
    {u"realValue", QX_DATA_TYPE_REAL, ValueForm::Real},
    {u"characterValue", QX_DATA_TYPE_CHAR, ValueForm::Text},
    {u"diaryValue", QX_DATA_TYPE_DIARY, ValueForm::Text},
    {u"enumValue", QX_DATA_TYPE_ENUM, ValueForm::Unsigned},
    {u"timeValue", QX_DATA_TYPE_TIME, ValueForm::Unsigned},
    {u"maskValue", QX_DATA_TYPE_BITMASK, ValueForm::Unsigned},
    {u"byteList", QX_DATA_TYPE_BYTES, ValueForm::Bytes},
    {u"decimalValue", QX_DATA_TYPE_DECIMAL, ValueForm::Text},
    {u"attachmentValue", QX_DATA_TYPE_ATTACH, ValueForm::Attachment},
    {u"dateValue", QX_DATA_TYPE_DATE, ValueForm::Signed},
    {u"timeOfDayValue", QX_DATA_TYPE_TIME_OF_DAY, ValueForm::Unsigned},
    {u"unsignedLongValue", QX_DATA_TYPE_ULONG, ValueForm::Unsigned},
    {u"coordinateList", QX_DATA_TYPE_COORDS, ValueForm::Coordinates},
    {u"viewValue", QX_DATA_TYPE_VIEW, ValueForm::Text},
    {u"displayValue", QX_DATA_TYPE_DISPLAY, ValueForm::Text},
};

// The pairs of `coordinate` children, in order; children of other names
// count in the list and leave their pairs 0, 0 at its end.
bool ReadCoordinateList(const dom::DOMElement *element, QXCoordList *out) {
  SetItems(out, CountElements(element));
  uint32_t next = 0;
  return EachElement(element, [&](const dom::DOMElement *c) {
    if (!dom::NameIs(c, u"coordinate")) return true;
    std::string x, y;
    if (!ChildText(c, u"X", &x) || !ChildText(c, u"Y", &y)) return false;
    out->items[next].x = dom::AtoI(x);
    out->items[next].y = dom::AtoI(y);
    ++next;
    return true;
  });
}

// Location 1 from `fileName`, else 2 from the base64 of `attachmentData`;
// then the two size attributes.
bool ReadAttachment(const dom::DOMElement *element, QXAttachStruct *a) {
  std::string text;
  if (!ChildText(element, u"attachmentName", &text)) return false;
  a->name = HeapCopy(text);
  if (const dom::DOMElement *file = Child(element, u"fileName")) {
    a->location.locationType = QX_LOC_FILENAME;
    if (!Text(file, &text)) return false;
    a->location.u.fileName = HeapCopy(text);
  } else {
    const dom::DOMElement *data = Child(element, u"attachmentData");
    if (!data) return false;
    a->location.locationType = QX_LOC_BUFFER;
    if (!Text(data, &text) || !DecodeToHeap(text, &a->location.u.buf.buffer, &a->location.u.buf.bufferSize))
      return false;
  }
  if (!dom::Attribute(element, u"originalSize", &text)) return false;
  a->originalSize = dom::AtoI(text);
  if (!dom::Attribute(element, u"compressedSize", &text)) return false;
  a->compressedSize = dom::AtoI(text);
  return true;
}

// A byte list without `bytes` is empty: the writer leaves the element out
// for an empty list.
bool ReadByteList(const dom::DOMElement *element, QXByteList *list) {
  std::string text;
  if (const dom::DOMElement *bytes = Child(element, u"bytes"))
    if (!Text(bytes, &text) || !DecodeToHeap(text, &list->bytes, &list->count)) return false;
  if (!dom::Attribute(element, u"type", &text)) return false;
  list->type = EntryKeywordToCode(text.c_str());
  return true;
}

bool ReadValueChild(const ValueRow &row, const dom::DOMElement *child, QXValueStruct *v) {
  v->dataType = row.type;
  std::string text;
  switch (row.form) {
    case ValueForm::None:
      return true;
    case ValueForm::Signed:
      if (!Text(child, &text)) return false;
      v->value.integerValue = dom::AtoI(text);
      return true;
    case ValueForm::Unsigned:
      if (!Text(child, &text)) return false;
      v->value.unsignedValue = Unsigned(text);
      return true;
    case ValueForm::Real:
      if (!Text(child, &text)) return false;
      v->value.realValue = RealOf(text);  // a point or an old writer's comma, whatever the locale
      return true;
    case ValueForm::Text:
      // The writer gives an empty text an element without a text node.
      Text(child, &text);
      v->value.text = HeapCopy(text);
      return true;
    case ValueForm::Bytes:
      v->value.byteList = NewRecord<QXByteList>();
      return ReadByteList(child, v->value.byteList);
    case ValueForm::Attachment:
      v->value.attachment = NewRecord<QXAttachStruct>();
      return ReadAttachment(child, v->value.attachment);
    case ValueForm::Coordinates:
      v->value.coordList = NewRecord<QXCoordList>();
      return ReadCoordinateList(child, v->value.coordList);
  }
  return false;
}

// A `value` element: each known child sets the type and value, a later one
// replacing an earlier.
bool ReadTypedValue(const dom::DOMNode *node, QXValueStruct *v) {
  if (node->getNodeType() != dom::DOMNode::ELEMENT_NODE || !dom::NameIs(node, u"value")) return false;
  return EachElement(node, [&](const dom::DOMElement *child) {
    for (const ValueRow &row : kValueRows)
      if (dom::NameIs(child, row.element)) {
        FreeQXValueStruct(v, 0);
        std::memset(v, 0, sizeof *v);
        return ReadValueChild(row, child, v);
      }
    return true;
  });
}

// One item per element child; the `value` children fill them in order and
// the others leave null items at the end.
bool ReadValueList(const dom::DOMElement *element, QXValueList *out) {
  SetItems(out, CountElements(element));
  uint32_t next = 0;
  return EachElement(element, [&](const dom::DOMElement *c) {
    return !dom::NameIs(c, u"value") || ReadTypedValue(c, &out->items[next++]);
  });
}

// ---- qualifiers, operands and queries ------------------------------------------------

class TreeReader {
 public:
  explicit TreeReader(QXStatusList *status) : status_(status) {}

  bool Qualifier(const dom::DOMElement *e, QXQualifierStruct *q, int32_t depth) {
    return NameIn(e, {u"qxQualifierStruct", u"qualifier", u"qualification", u"queryQualification", u"query",
                      u"left", u"right"}) &&
           QualifierChildren(e, q, depth);
  }

 private:
  bool Deeper(int32_t depth) {
    if (depth < kMaxQualifierDepth) return true;
    if (!refused_) AppendStatus(status_, QX_MSG_ERROR, kErrUnexpectedElement, kQualifierTooDeep);
    refused_ = true;
    return false;
  }

  // The children of a qualifier element (or of `not`); a later operation
  // replaces an earlier one.
  bool QualifierChildren(const dom::DOMNode *e, QXQualifierStruct *q, int32_t depth) {
    if (!Deeper(depth)) return false;
    return EachElement(e, [&](const dom::DOMElement *c) {
      uint32_t op = dom::NameIs(c, u"and") ? 1 : dom::NameIs(c, u"or") ? 2 : dom::NameIs(c, u"not") ? 3
                    : dom::NameIs(c, u"relationalOperation") ? 4 : dom::NameIs(c, u"fieldID") ? 5 : 0;
      if (!op) return true;
      FreeQXQualifierStruct(q, 0);
      std::memset(q, 0, sizeof *q);
      q->operation = op;
      switch (op) {
        case 1:
        case 2: {
          const dom::DOMElement *left = Child(c, u"left");
          if (!left) return false;
          q->u.andor.left = NewRecord<QXQualifierStruct>();
          q->u.andor.right = NewRecord<QXQualifierStruct>();
          if (!Qualifier(left, q->u.andor.left, depth + 1)) return false;
          const dom::DOMElement *right = Child(c, u"right");
          return right && Qualifier(right, q->u.andor.right, depth + 1);
        }
        case 3:
          q->u.notQualifier = NewRecord<QXQualifierStruct>();
          return QualifierChildren(c, q->u.notQualifier, depth + 1);
        case 4: {
          q->u.relationalOperation = NewRecord<QXRelOpStruct>();
          return Operation(c, &q->u.relationalOperation->operation, &q->u.relationalOperation->operandLeft,
                           &q->u.relationalOperation->operandRight, false, depth);
        }
        default: {
          std::string text;
          if (!Text(c, &text)) return false;
          q->u.fieldId = Unsigned(text);
          return true;
        }
      }
    });
  }

  // `operation`, `left` and `right` of a relational or arithmetic operation;
  // negate may leave out its left operand.
  bool Operation(const dom::DOMElement *e, uint32_t *op, QXFieldValueOrArithStruct *left,
                 QXFieldValueOrArithStruct *right, bool arithmetic, int32_t depth) {
    std::string text;
    if (!ChildText(e, u"operation", &text)) return false;
    *op = EntryKeywordToCode(text.c_str());
    const dom::DOMElement *l = Child(e, u"left");
    if (l ? !Operand(l, left, depth + 1) : !(arithmetic && *op == 6)) return false;
    const dom::DOMElement *r = Child(e, u"right");
    return r && Operand(r, right, depth + 1);
  }

  bool Operand(const dom::DOMElement *e, QXFieldValueOrArithStruct *o, int32_t depth) {
    if (!NameIn(e, {u"left", u"right"}) || !Deeper(depth)) return false;
    return EachElement(e, [&](const dom::DOMElement *c) {
      const OperandRow *row = nullptr;
      for (const OperandRow &r : kOperandRows)
        if (dom::NameIs(c, r.element)) row = &r;
      if (!row) return true;
      FreeQXFieldValueOrArithStruct(o, 0);
      std::memset(o, 0, sizeof *o);
      o->tag = row->tag;
      std::string text;
      switch (row->form) {
        case OperandForm::Field:
          if (!Text(c, &text)) return false;
          o->u.fieldId = Unsigned(text);
          return true;
        case OperandForm::Variable:
          if (!Text(c, &text)) return false;
          o->u.variableNumber = static_cast<uint32_t>(dom::AtoI(text));
          return true;
        case OperandForm::Value:
          return ReadTypedValue(c, &o->u.value);
        case OperandForm::Arithmetic: {
          o->u.arithOp = NewRecord<QXArithOpStruct>();
          QXArithOpStruct *a = o->u.arithOp;
          return Operation(c, &a->operation, &a->operandLeft, &a->operandRight, true, depth);
        }
        case OperandForm::StatusHistory: {
          std::string part;
          if (!ChildText(c, u"statusState", &text) || !ChildText(c, u"statusInfo", &part)) return false;
          o->u.statusHistory.enumValue = Unsigned(text);
          o->u.statusHistory.userOrTime = EntryKeywordToCode(part.c_str());
          return true;
        }
        case OperandForm::ValueList:
          return ReadValueList(c, &o->u.valueSet);
        case OperandForm::Query:
          o->u.query = NewRecord<QXQueryOperand>();
          return Query(c, o->u.query, depth + 1);
      }
      return false;
    });
  }

  bool Query(const dom::DOMElement *e, QXQueryOperand *query, int32_t depth) {
    if (!dom::NameIs(e, u"queryValue") || !Deeper(depth)) return false;
    return EachElement(e, [&](const dom::DOMElement *c) {
      std::string text;
      if (dom::NameIs(c, u"queryQualification")) {
        FreeQXQualifierStruct(query->qualifier, 1);
        query->qualifier = NewRecord<QXQualifierStruct>();
        return Qualifier(c, query->qualifier, depth + 1);
      }
      char *name = dom::NameIs(c, u"formName") ? query->schema : dom::NameIs(c, u"serverName") ? query->server : nullptr;
      uint32_t *number = dom::NameIs(c, u"valueFieldID") ? &query->valueField
                         : dom::NameIs(c, u"multipleMatchOption") ? &query->multiValueCode : nullptr;
      if (!name && !number) return true;
      if (!Text(c, &text)) return false;
      if (name) {
        size_t room = name == query->schema ? sizeof query->schema : sizeof query->server;
        std::memset(name, 0, room);
        mbstrncpy(name, text.c_str(), static_cast<int>(room - 1));
      } else {
        *number = number == &query->valueField ? Unsigned(text) : EntryKeywordToCode(text.c_str());
      }
      return true;
    });
  }

  enum class OperandForm : uint8_t { Field, Variable, Value, Arithmetic, StatusHistory, ValueList, Query };
  struct OperandRow {
    const XMLCh *element;
    uint32_t tag;
    OperandForm form;
  };
  static constexpr OperandRow kOperandRows[] = {
      {u"fieldID", 1, OperandForm::Field},
      {u"value", 2, OperandForm::Value},
      {u"arithmeticOperation", 3, OperandForm::Arithmetic},
      {u"statusHistoryValue", 4, OperandForm::StatusHistory},
      {u"valueList", 5, OperandForm::ValueList},
      {u"transactionValueFieldID", 50, OperandForm::Field},
      {u"databaseValueFieldID", 51, OperandForm::Field},
      {u"variable", 52, OperandForm::Variable},
      {u"queryValue", 53, OperandForm::Query},
      {u"currentValueFieldID", 99, OperandForm::Field},
  };
  static constexpr char kQualifierTooDeep[] = "The qualifier is nested deeper than 256 levels.";

  QXStatusList *status_;
  bool refused_ = false;
};

// ---- depth of a record tree, counted as the reader counts -----------------------------

bool OperandFits(const QXFieldValueOrArithStruct &o, int32_t depth);

// A null sub-qualifier is written as an empty element, which is read as a
// level of its own.
bool QualifierFits(const QXQualifierStruct *q, int32_t depth) {
  if (depth >= kMaxQualifierDepth) return false;
  if (!q) return true;
  switch (q->operation) {
    case 1:
    case 2: return QualifierFits(q->u.andor.left, depth + 1) && QualifierFits(q->u.andor.right, depth + 1);
    case 3: return QualifierFits(q->u.notQualifier, depth + 1);
    case 4: {
      const QXRelOpStruct *r = q->u.relationalOperation;
      return !r || (OperandFits(r->operandLeft, depth + 1) && OperandFits(r->operandRight, depth + 1));
    }
    default: return true;
  }
}

bool OperandFits(const QXFieldValueOrArithStruct &o, int32_t depth) {
  if (depth >= kMaxQualifierDepth) return false;
  if (o.tag == 3 && o.u.arithOp)
    return OperandFits(o.u.arithOp->operandLeft, depth + 1) && OperandFits(o.u.arithOp->operandRight, depth + 1);
  // A query without a qualifier writes no `queryQualification`.
  if (o.tag == 53 && o.u.query)
    return depth + 1 < kMaxQualifierDepth && (!o.u.query->qualifier || QualifierFits(o.u.query->qualifier, depth + 2));
  return true;
}

}  // namespace

uint32_t EntryKeywordToCode(const char *text) {
  for (const Keyword &k : kKeywords)
    if (text && std::strcmp(text, k.text) == 0) return k.code;
  return 0;
}

int WriteQualifier(dom::DOMDocument *doc, dom::DOMElement *parent, const QXQualifierStruct *qualifier,
                   QXStatusList *) {
  if (!QualifierFits(qualifier, 0)) return kErrUnexpectedElement;
  rows::Ctx ctx(doc);
  dom::DOMElement *element = doc->createElement(u"qxQualifierStruct");
  // On failure the element stays outside the tree; the document owns it.
  if (int rc = rows::WriteArms(ctx, element, rows::kQualifier, qualifier)) return rc;
  parent->appendChild(element);
  return 0;
}

bool ReadQualifier(const dom::DOMElement *element, QXQualifierStruct *out, QXStatusList *status, int32_t depth) {
  std::memset(out, 0, sizeof *out);
  TreeReader reader(status);
  bool read = false;
  try {
    read = reader.Qualifier(element, out, depth);
  } catch (...) {
    FreeQXQualifierStruct(out, 0);
    std::memset(out, 0, sizeof *out);
    throw;
  }
  if (!read) {
    FreeQXQualifierStruct(out, 0);
    std::memset(out, 0, sizeof *out);
  }
  return read;
}

}  // namespace qx::xml
