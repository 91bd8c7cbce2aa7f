// The shared record converters. Each one checks what its source must hold
// and then makes the deep copy that the record descriptions drive, the same
// walk the exported copy routines use; only the checks are the converters'
// own.
#include "compat/record_converters.h"

#include <cstring>
#include <new>
#include <vector>

namespace qx::rec {
// Members of larger records that have no registry row of their own.
extern const TypeDesc dDecimalLimits, dMessageStruct, dFilterStatusStruct, dCharMenuFileStruct,
    dCOMMethodParmStruct;
}  // namespace qx::rec

namespace qx::compat {

using qx::rec::TypeDesc;

const TypeDesc dShortNameList = [] {
  TypeDesc t{"ShortNameList", sizeof(QXShortNameList), qx::rec::Shape::List, {}};
  t.item = &qx::rec::dFlat;
  t.itemSize = kShortNameSize;
  return t;
}();

namespace {

// ---- What a source must hold ----------------------------------------------
//
// A record that refers to a sub-record it must have (the children of AND, OR
// and NOT, the relation of a relational node, the arithmetic, currency part
// or query record of an operand) gives 233 when the pointer is null; a kind
// the converters do not know gives 310. A query operand without a
// qualifier stands for "no qualification" and is copied as it is.

int checkQualifierTree(const QXQualifierStruct &root);

int checkArithmetic(const QXArithOpStruct &op);

int checkOperand(const QXFieldValueOrArithStruct &operand) {
  switch (operand.tag) {
    case QX_ARITHMETIC:
      return operand.u.arithOp != nullptr ? checkArithmetic(*operand.u.arithOp) : kConvertMissing;
    case QX_CURRENCY_FLD:
    case QX_CURRENCY_FLD_TRAN:
    case QX_CURRENCY_FLD_DB:
    case QX_CURRENCY_FLD_CURRENT:
      return operand.u.currencyField != nullptr ? kConvertOk : kConvertMissing;
    case QX_QUERY:
      if (operand.u.query == nullptr) return kConvertMissing;
      return operand.u.query->qualifier != nullptr ? checkQualifierTree(*operand.u.query->qualifier)
                                                    : kConvertOk;
    default:
      return kConvertOk;
  }
}

// Negate has only its right operand.
int checkArithmetic(const QXArithOpStruct &op) {
  int rc = checkOperand(op.operandRight);
  if (rc == kConvertOk && op.operation != QX_ARITH_OP_NEGATE) rc = checkOperand(op.operandLeft);
  return rc;
}

int checkRelation(const QXRelOpStruct &op) {
  int rc = checkOperand(op.operandLeft);
  return rc != kConvertOk ? rc : checkOperand(op.operandRight);
}

// Walks the tree from a work list, so that its depth never reaches the
// stack. Operation 5 holds a field id; operations above 5 are unknown, and
// their words could be pointers that the copy would share.
int checkQualifierTree(const QXQualifierStruct &root) {
  std::vector<const QXQualifierStruct *> work{&root};
  while (!work.empty()) {
    const QXQualifierStruct *node = work.back();
    work.pop_back();
    switch (node->operation) {
      case QX_COND_OP_AND:
      case QX_COND_OP_OR:
        if (node->u.andor.left == nullptr || node->u.andor.right == nullptr) return kConvertMissing;
        work.push_back(node->u.andor.right);
        work.push_back(node->u.andor.left);
        break;
      case QX_COND_OP_NOT:
        if (node->u.notQualifier == nullptr) return kConvertMissing;
        work.push_back(node->u.notQualifier);
        break;
      case QX_COND_OP_REL_OP: {
        if (node->u.relationalOperation == nullptr) return kConvertMissing;
        int rc = checkRelation(*node->u.relationalOperation);
        if (rc != kConvertOk) return rc;
        break;
      }
      case QX_COND_OP_NONE:
      case QX_COND_OP_FIELD:
        break;
      default:
        return kConvertUnknownKind;
    }
  }
  return kConvertOk;
}

// Value types: 0 none, 1 field id, 2 value.
int checkCOMValue(const QXCOMValueStruct &value) {
  return value.valueType <= 2 ? kConvertOk : kConvertUnknownKind;
}

int checkCOMParameter(const QXCOMMethodParmStruct &parameter) { return checkCOMValue(parameter.parmValue); }

template <class List, class CheckItem>
int checkItems(const List &list, CheckItem checkItem) {
  for (uint32_t i = 0; list.items != nullptr && i < list.count; ++i) {
    int rc = checkItem(list.items[i]);
    if (rc != kConvertOk) return rc;
  }
  return kConvertOk;
}

int checkCOMMethod(const QXCOMMethodStruct &method) {
  int rc = checkCOMValue(method.methodValue);
  return rc != kConvertOk ? rc : checkItems(method.parameterList, checkCOMParameter);
}

// One check per record kind; kinds without a rule of their own pass.
int check(const QXQualifierStruct &q) { return checkQualifierTree(q); }
int check(const QXFieldValueOrArithStruct &o) { return checkOperand(o); }
int check(const QXArithOpStruct &op) { return checkArithmetic(op); }
int check(const QXRelOpStruct &op) { return checkRelation(op); }
int check(const QXEnumLimits &limits) {
  return limits.listStyle == QX_ENUM_STYLE_QUERY ? checkQualifierTree(limits.u.enumQueryLimits.qualifier)
                                                  : kConvertOk;
}
int check(const QXCOMValueStruct &value) { return checkCOMValue(value); }
int check(const QXCOMMethodParmStruct &parameter) { return checkCOMParameter(parameter); }
int check(const QXCOMMethodStruct &method) { return checkCOMMethod(method); }
int check(const QXAutomationStruct &automation) { return checkItems(automation.methodList, checkCOMMethod); }
int check(const QXQualifierList &list) { return checkItems(list, checkQualifierTree); }
int check(const QXCOMMethodParmList &list) { return checkItems(list, checkCOMParameter); }
int check(const QXCOMMethodList &list) { return checkItems(list, checkCOMMethod); }
template <class T>
int check(const T &) {
  return kConvertOk;
}

// ---- What a copy keeps of a kind it does not know ----------------------------
//
// An enumeration limit of an unknown list style keeps only its style.
void tidy(QXEnumLimits &limits) {
  if (limits.listStyle < QX_ENUM_STYLE_REGULAR || limits.listStyle > QX_ENUM_STYLE_QUERY)
    std::memset(&limits.u, 0, sizeof limits.u);
}
template <class T>
void tidy(T &) {}

// ---- The conversion ---------------------------------------------------------

template <class T>
int convert(const TypeDesc &type, T *target, const T *source) {
  if (target == nullptr || source == nullptr) return kConvertMissing;
  std::memset(static_cast<void *>(target), 0, type.size);
  int rc;
  try {
    rc = check(*source);
    if (rc == kConvertOk) rc = qx::rec::copyRecord(type, target, source);
    if (rc == kConvertOk) tidy(*target);
  } catch (const std::bad_alloc &) {
    rc = kConvertNoMemory;
  }
  // A failed copy already released what it made; the target is left zero.
  if (rc != kConvertOk) std::memset(static_cast<void *>(target), 0, type.size);
  return rc;
}

}  // namespace

using namespace qx::rec;

#define QX_CONVERTER(name, type, desc) \
  int Convert##name(type *target, const type *source) { return convert(desc, target, source); }
#include "compat/record_converters.def"
#undef QX_CONVERTER

namespace {

template <class T>
int widenList(const TypeDesc &type, const T *source, T *target) {
  int rc = convert(type, target, source);
  return rc == kConvertNoMemory ? kConvertListNoMemory : rc;
}

}  // namespace

int ConvertQXUserInfoListV7ToV8(const QXUserInfoList *source, QXUserInfoList *target) {
  return widenList(dUserInfoList, source, target);
}

int ConvertQXEntryListV7ToV8(const QXEntryListList *source, QXEntryListList *target) {
  return widenList(dEntryListList, source, target);
}

const ConverterRow kConverters[] = {
#define QX_CONVERTER(name, type, desc)                                                \
  {#name, &desc, sizeof(type), [](void *target, const void *source) {                 \
     return Convert##name(static_cast<type *>(target), static_cast<const type *>(source)); \
   }},
#include "compat/record_converters.def"
#undef QX_CONVERTER
};
const size_t kConverterCount = sizeof kConverters / sizeof kConverters[0];

}  // namespace qx::compat
