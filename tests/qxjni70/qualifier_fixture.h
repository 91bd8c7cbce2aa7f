// A small form for the bridge's qualification tests: its field lists, a
// parse context in the thread's slot, and a short text form of trees worked
// out by hand.
#ifndef QX_TESTS_QXJNI70_QUALIFIER_FIXTURE_H
#define QX_TESTS_QXJNI70_QUALIFIER_FIXTURE_H

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qualifier_text.h"
#include "qx/qxfree.h"

namespace qxtest {

// Fields: A 1 character, B 2 integer, C 3 integer, Status 7 enumeration
// {New, Assigned, Fixed}, Price 8 currency, When 9 time, Day 10 date,
// Clock 11 time of day, Kind 12 enumeration of items {Low 10, High 20},
// Ratio 13 real of precision 2, Status-History 15.
class QualifierForm {
 public:
  // The form keeps pointers into its own storage: list_ points at records_' buffer, and the enum
  // limits point at statusNames_ and kindItems_. A copy would still point at the original's
  // storage, so each test builds one form and uses it in place.
  QualifierForm() {
    add(1, "A", QX_DATA_TYPE_CHAR);
    add(2, "B", QX_DATA_TYPE_INTEGER);
    add(3, "C", QX_DATA_TYPE_INTEGER);
    // The reference from add is used up before the next add, because a later emplace_back may move
    // the vector's elements.
    QualifierFieldRecord &status = add(7, "Status", QX_DATA_TYPE_ENUM);
    status.limits.dataType = QX_DATA_TYPE_ENUM;
    status.limits.u.enumLimit.listStyle = 1;
    // Status uses list style 1, a plain list of three names whose position is the value, so 2
    // formats as "Fixed". Kind uses style 2, items that carry their own numbers, so 20 formats as
    // "High".
    status.limits.u.enumLimit.u.enumRegularLimits = {3, statusNames_};
    add(8, "Price", QX_DATA_TYPE_CURRENCY);
    add(9, "When", QX_DATA_TYPE_TIME);
    add(10, "Day", QX_DATA_TYPE_DATE);
    add(11, "Clock", QX_DATA_TYPE_TIME_OF_DAY);
    QualifierFieldRecord &kind = add(12, "Kind", QX_DATA_TYPE_ENUM);
    kind.limits.dataType = QX_DATA_TYPE_ENUM;
    kind.limits.u.enumLimit.listStyle = 2;
    kind.limits.u.enumLimit.u.enumCustomLimits = {2, kindItems_};
    QualifierFieldRecord &ratio = add(13, "Ratio", QX_DATA_TYPE_REAL);
    ratio.limits.dataType = QX_DATA_TYPE_REAL;
    ratio.limits.u.realLimit.precision = 2;
    add(15, "Status-History", QX_DATA_TYPE_NULL);
    // Built only after the last add, so the pointer is the vector's final buffer.
    list_ = {static_cast<uint32_t>(records_.size()), records_.data()};
  }
  const QualifierFieldList *list() const { return &list_; }

 private:
  // The record is zeroed first, so fields that set no limits keep all-zero limits.
  QualifierFieldRecord &add(uint32_t id, const char *name, QXDataType type) {
    records_.emplace_back();
    QualifierFieldRecord &r = records_.back();
    std::memset(&r, 0, sizeof r);
    r.fieldId = id;
    std::strcpy(r.name, name);
    r.dataType = type;
    return r;
  }
  std::vector<QualifierFieldRecord> records_;
  QualifierFieldList list_{};
  QXName statusNames_[3] = {"New", "Assigned", "Fixed"};
  QXEnumItemStruct kindItems_[2] = {{"Low", 10}, {"High", 20}};
};

// A zeroed context in the thread's slot for the life of the object.
class ContextInSlot {
 public:
  // snprintf cuts each text to its field's size and always ends it with a terminator. The control
  // struct gets only the locale. The slot holds the address of context_, so the object must stay
  // where it is while it lives.
  explicit ContextInSlot(const char *locale = "", const char *zone = "", const char *dateFormat = "",
                         const char *timeFormat = "") {
    std::memset(&context_, 0, sizeof context_);
    std::snprintf(context_.locale, sizeof context_.locale, "%s", locale);
    std::snprintf(context_.timeZone, sizeof context_.timeZone, "%s", zone);
    std::snprintf(context_.customDateFormat, sizeof context_.customDateFormat, "%s", dateFormat);
    std::snprintf(context_.customTimeFormat, sizeof context_.customTimeFormat, "%s", timeFormat);
    std::memset(&control_, 0, sizeof control_);
    std::snprintf(control_.locale, sizeof control_.locale, "%s", locale);
    qxjni::SetQualifierContext(&context_);
  }
  // Sets the slot to null rather than back to any context set before. Two live objects on one
  // thread therefore leave the slot empty once the inner one ends.
  ~ContextInSlot() { qxjni::SetQualifierContext(nullptr); }
  QualifierParseContext &context() { return context_; }
  QXControlStruct *control() { return &control_; }

 private:
  QualifierParseContext context_;
  QXControlStruct control_;
};

// One prefix per value type, so a tree's text shows both type and value. A time of 1188201600
// gives "t:1188201600", and an unknown type gives "?" and its number.
inline std::string DescribeValue(const QXValueStruct &v) {
  switch (v.dataType) {
    case QX_DATA_TYPE_NULL: return "null";
    case QX_DATA_TYPE_KEYWORD: return "k:" + std::to_string(v.value.keyword);
    case QX_DATA_TYPE_INTEGER: return "i:" + std::to_string(v.value.integerValue);
    case QX_DATA_TYPE_REAL: {
      char b[40];
      std::snprintf(b, sizeof b, "r:%g", v.value.realValue);
      return b;
    }
    case QX_DATA_TYPE_CHAR: return "c:" + std::string(v.value.text);
    case QX_DATA_TYPE_ENUM: return "e:" + std::to_string(v.value.enumValue);
    case QX_DATA_TYPE_TIME: return "t:" + std::to_string(v.value.timeValue);
    case QX_DATA_TYPE_DECIMAL: return "d:" + std::string(v.value.text);
    case QX_DATA_TYPE_CURRENCY:
      return "cur:" + std::string(v.value.currency->value) + " " + v.value.currency->currencyCode;
    case QX_DATA_TYPE_DATE: return "D:" + std::to_string(v.value.dateValue);
    case QX_DATA_TYPE_TIME_OF_DAY: return "T:" + std::to_string(v.value.timeOfDay);
    default: return "?" + std::to_string(v.dataType);
  }
}

// An operand's tag picks its form: 1 is a field "f1", 50 and 51 are prefixed fields, 99 is a "$n$"
// reference, 2 is a value, 3 is arithmetic, 4 is status history, and 6 and 54–56 are currency
// parts. Negation (operation 6) has no left operand, so "1 + 2 * -3" reads as
// "ADD(i:1,MUL(i:2,NEG(i:3)))".
inline std::string DescribeOperand(const QXFieldValueOrArithStruct &o) {
  static const char *const kArith[] = {"?", "ADD", "SUB", "MUL", "DIV", "MOD", "NEG"};
  switch (o.tag) {
    case 0: return "_";
    case 1: return "f" + std::to_string(o.u.fieldId);
    case 50: return "tr" + std::to_string(o.u.fieldId);
    case 51: return "db" + std::to_string(o.u.fieldId);
    case 99: return "$" + std::to_string(o.u.fieldId);
    case 2: return DescribeValue(o.u.value);
    case 3: {
      const QXArithOpStruct &a = *o.u.arithOp;
      std::string left = a.operation == 6 ? "" : DescribeOperand(a.operandLeft) + ",";
      return std::string(kArith[a.operation <= 6 ? a.operation : 0]) + "(" + left + DescribeOperand(a.operandRight) +
             ")";
    }
    case 4:
      return "h:" + std::to_string(o.u.statusHistory.enumValue) + "." + std::to_string(o.u.statusHistory.userOrTime);
    case 6: case 54: case 55: case 56: {
      const QXCurrencyPart &c = *o.u.currencyField;
      std::string s = "cf" + std::to_string(o.tag) + ":" + std::to_string(c.fieldId) + "." + std::to_string(c.partTag);
      // Only part tag 4 carries a currency code.
      return c.partTag == 4 ? s + "." + c.currencyCode : s;
    }
    default: return "tag" + std::to_string(o.tag);
  }
}

// Operation 0 gives an empty string, and a relation gives, for example, "f9>=t:1188201600". A
// relational operation past 7 prints "?".
inline std::string Describe(const QXQualifierStruct &q) {
  static const char *const kRel[] = {"?", "=", ">", ">=", "<", "<=", "!=", " LIKE "};
  switch (q.operation) {
    case 0: return "";
    case 1: return "AND(" + Describe(*q.u.andor.left) + "," + Describe(*q.u.andor.right) + ")";
    case 2: return "OR(" + Describe(*q.u.andor.left) + "," + Describe(*q.u.andor.right) + ")";
    case 3: return "NOT(" + Describe(*q.u.notQualifier) + ")";
    case 4: {
      const QXRelOpStruct &r = *q.u.relationalOperation;
      return DescribeOperand(r.operandLeft) + kRel[r.operation <= 7 ? r.operation : 0] +
             DescribeOperand(r.operandRight);
    }
    case 5: return "EXT(" + std::to_string(q.u.fieldId) + ")";
    default: return "?";
  }
}

}  // namespace qxtest

#endif
