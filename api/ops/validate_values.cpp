// Checks of entry ids, values, qualifiers and assignments.
#include <cstring>

#include "ops/validate_rules.h"

using namespace qxcheck;

namespace {

// CheckValue refuses any data type code above this with 110, after a value whose pointer is
// missing has been retyped to NULL.
constexpr uint32_t kMaxDataType = 43;
// Only checked when the data type is QX_DATA_TYPE_KEYWORD; a keyword above this is refused with
// 197.
constexpr uint32_t kMaxKeyword = 42;
// Each part of an entry id is measured in server characters within its fixed field, so a part with
// no terminating zero measures UINT32_MAX and is refused too.
constexpr uint32_t kEntryIdPartMaximum = 15;

// Data types whose value lives behind a pointer, and whether it is present.
bool PointerMissing(const QXValueStruct &value) {
  // True only for the pointer-backed types listed here whose pointer is null; every other data
  // type counts as present.
  switch (value.dataType) {
    case QX_DATA_TYPE_CHAR:
    case QX_DATA_TYPE_DIARY:
    case QX_DATA_TYPE_DECIMAL:
    case QX_DATA_TYPE_VIEW:
    case QX_DATA_TYPE_DISPLAY:
      return value.value.text == nullptr;
    case QX_DATA_TYPE_BYTES:
      return value.value.byteList == nullptr;
    case QX_DATA_TYPE_ATTACH:
      return value.value.attachment == nullptr;
    case QX_DATA_TYPE_COORDS:
      return value.value.coordList == nullptr;
    case QX_DATA_TYPE_CURRENCY:
      // A currency needs both its record and the record's value text; either one missing makes the
      // whole value count as missing.
      return value.value.currency == nullptr || value.value.currency->value == nullptr;
    default:
      return false;
  }
}

// The user-or-time selector of a status-history operand.
int32_t CheckHistorySelector(const QXStatusHistoryValue &history, QXStatusList *status) {
  // Only selectors 1 and 2 pass; anything else, including 0, is refused with 170.
  return (history.userOrTime == 1 || history.userOrTime == 2) ? 0 : Refuse(status, 170);
}

// The part of a currency field: parts 0 to 4 pass (a missing record is
// refused like an unknown part); in a qualifier part 4 also needs a
// currency code of three bytes.
int32_t CheckCurrencyPart(const QXCurrencyPart *part, bool needsCode, QXStatusList *status) {
  // A null part record gets the same 8733 as a part above 4, so callers need not check it first.
  if (part == nullptr || part->partTag > 4) return Refuse(status, 8733);
  if (part->partTag == 4 && needsCode) {
    // The code is searched for its zero only within the field, so "USD" passes with length 3, "US"
    // measures 2 and an unterminated field gives null; both are refused with 8734.
    const void *end = std::memchr(part->currencyCode, '\0', sizeof part->currencyCode);
    if (end == nullptr || static_cast<const char *>(end) - part->currencyCode != 3) return Refuse(status, 8734);
  }
  return 0;
}

// These overloads let CheckArithmetic mark the unused left operand in either operand type: tag for
// qualifier operands, assignType for assignment operands.
void SetKind(QXFieldValueOrArithStruct &operand, uint32_t tag) { operand.tag = tag; }
void SetKind(QXAssignStruct &operand, uint32_t type) { operand.assignType = type; }

// An arithmetic operation of a qualifier or an assignment: both operands, or
// for a negation only the right one, the unused left one getting `unusedTag`.
template <class Op, class CheckOperand>
int32_t CheckArithmetic(Op *op, uint32_t unusedTag, QXStatusList *status, CheckOperand checkOperand) {
  if (op == nullptr) return Refuse(status, 145);
  // The range test relies on the operation codes running from QX_ARITH_OP_ADD to
  // QX_ARITH_OP_NEGATE without gaps.
  if (op->operation < QX_ARITH_OP_ADD || op->operation > QX_ARITH_OP_NEGATE) return Refuse(status, 146);
  // For a negation the left operand is not checked but overwritten in the caller's record, so
  // whatever it held is replaced by `unusedTag`.
  if (op->operation == QX_ARITH_OP_NEGATE) {
    SetKind(op->operandLeft, unusedTag);
  } else {
    int32_t result = checkOperand(op->operandLeft);
    if (result != 0) return result;
  }
  return checkOperand(op->operandRight);
}

}  // namespace

int32_t CheckEntryId(const QXEntryIdList *id, bool emptyIdCode, QXStatusList *status) {
  // A null id or a count of 0 gets 100 when `emptyIdCode` is set and 106 otherwise.
  if (NoItems(id)) return Refuse(status, emptyIdCode ? 100 : 106);
  if (id->items == nullptr) return Refuse(status, kMsgItemsMissing);
  bool anyPart = false;
  for (uint32_t i = 0; i < id->count; ++i) {
    // The first part that is too long stops the walk at once with 121, before the remaining parts
    // are looked at.
    if (Length(Fixed(id->items[i])) > kEntryIdPartMaximum) return Refuse(status, 121);
    anyPart = anyPart || id->items[i][0] != '\0';
  }
  // Every part present but empty, for example two parts of "", is refused with 100 even though no
  // part is too long.
  return anyPart ? 0 : Refuse(status, 100);
}

int32_t CheckEntryIdListList(const QXEntryIdListList *list, bool optional, QXStatusList *status) {
  // Inner ids are checked with `emptyIdCode` false, so an inner id without parts gets 106, the
  // same number as a missing outer list.
  return WalkList(list, 106, optional, 0, status,
                  [status](const QXEntryIdList &id) { return CheckEntryId(&id, false, status); });
}

int32_t CheckValue(QXValueStruct *value, QXStatusList *status) {
  // A null value passes without any entry; only its presence behind pointers is judged below.
  if (value == nullptr) return 0;
  // The retype is the only change made to the caller's value: a currency
  // record without its value text stays where it is and stays the caller's
  // (it may be on the caller's stack, static, or freed by the caller later).
  if (PointerMissing(*value)) value->dataType = QX_DATA_TYPE_NULL;
  if (value->dataType > kMaxDataType) return Refuse(status, 110);
  if (value->dataType == QX_DATA_TYPE_KEYWORD && value->value.keyword > kMaxKeyword) return Refuse(status, 197);
  return 0;
}

int32_t CheckValueList(QXValueList *values, QXStatusList *status) {
  // The value list is never optional: a missing or empty list always gets 203.
  return WalkList(values, 203, false, 0, status, [status](QXValueStruct &v) { return CheckValue(&v, status); });
}

int32_t CheckFieldValueList(QXFieldValueList *list, bool optional, QXStatusList *status) {
  // A refused value gets its own entry first, then 124, and the result is 124.
  return WalkList(list, 104, optional, 124, status,
                  [status](QXFieldValueStruct &item) { return CheckValue(&item.value, status); });
}

int32_t CheckEntryListFieldList(const QXEntryListFieldList *list, QXStatusList *status) {
  return WalkList(list, 0, true, 0, status, [status](const QXEntryListFieldStruct &item) {
    // An item for the current field passes whatever its id, width and separator hold.
    if (item.fieldId == QX_FIELD_CURRENT) return 0;
    // A missing list passes here, because the frame is called with no missing number and as
    // optional.
    bool bad = item.fieldId == 0 || item.columnWidth == 0 || Length(Fixed(item.separator)) > 10;
    return bad ? Refuse(status, 214) : 0;
  });
}

int32_t CheckSortList(const QXSortList *list, QXStatusList *status) {
  return WalkList(list, 0, true, 0, status, [status](const QXSortStruct &item) {
    // A bad order appends two entries, 153 then 152, and the walk stops with the result of the
    // second.
    if (item.sortOrder == 1 || item.sortOrder == 2) return 0;
    Refuse(status, 153);
    return Refuse(status, 152);
  });
}

namespace {

// A list of fixed names: empty gives 102, too long 103, each followed by
// `afterNumber`.
template <class List, class NameOf>
int32_t CheckNamedItems(const List *list, bool optional, QXStatusList *status, NameOf nameOf) {
  // Any name refused by kNameRule (empty 102, over 254 characters 103) is followed by 114, which
  // becomes the result; a missing list gets 113 unless optional.
  return WalkList(list, 113, optional, 0, status, [&](const auto &item) {
    int32_t result = ApplyRule(Fixed(nameOf(item)), kNameRule, status);
    return result != 0 ? Refuse(status, 114) : 0;
  });
}

}  // namespace

int32_t CheckNameList(const QXNameList *list, bool optional, QXStatusList *status) {
  return CheckNamedItems(list, optional, status, [](const QXName &name) -> const QXName & { return name; });
}

int32_t CheckEnumItemList(const QXEnumItemList *list, bool optional, QXStatusList *status) {
  return CheckNamedItems(list, optional, status,
                         [](const QXEnumItemStruct &item) -> const QXName & { return item.itemName; });
}

// ---- Qualifiers ----

namespace {

int32_t CheckQualifierNode(QXQualifierStruct *qualifier, bool optional, QXStatusList *status) {
  // A null qualifier always passes, optional or not; only a present node with operation NONE
  // depends on `optional`.
  if (qualifier == nullptr) return 0;
  switch (qualifier->operation) {
    case QX_COND_OP_NONE:
      return optional ? 0 : Refuse(status, 141);
    case QX_COND_OP_AND:
    case QX_COND_OP_OR: {
      if (qualifier->u.andor.left == nullptr || qualifier->u.andor.right == nullptr) return Refuse(status, 141);
      // Nested nodes are always checked as not optional, so a NONE operand under AND, OR or NOT is
      // refused with 141; the right side is checked only after the left passes.
      int32_t result = CheckQualifierNode(qualifier->u.andor.left, false, status);
      return result != 0 ? result : CheckQualifierNode(qualifier->u.andor.right, false, status);
    }
    case QX_COND_OP_NOT:
      if (qualifier->u.notQualifier == nullptr) return Refuse(status, 141);
      return CheckQualifierNode(qualifier->u.notQualifier, false, status);
    case QX_COND_OP_REL_OP:
      // The relational operation is checked through CheckRelOp, which recurses back into operands
      // and may reach nested qualifiers through query operands.
      return CheckRelOp(qualifier->u.relationalOperation, status);
    case QX_COND_OP_FIELD:
      return 0;
    default:
      return Refuse(status, 142);
  }
}

}  // namespace

int32_t CheckQualifier(QXQualifierStruct *qualifier, bool optional, QXStatusList *status) {
  return CheckQualifierNode(qualifier, optional, status);
}

int32_t CheckRelOp(QXRelOpStruct *op, QXStatusList *status) {
  if (op == nullptr) return Refuse(status, 143);
  if (op->operation < QX_REL_OP_EQUAL || op->operation > QX_REL_OP_IN) return Refuse(status, 144);
  int32_t result = CheckFieldValueOrArith(&op->operandLeft, status);
  return result != 0 ? result : CheckFieldValueOrArith(&op->operandRight, status);
}

int32_t CheckFieldValueOrArith(QXFieldValueOrArithStruct *operand, QXStatusList *status) {
  if (operand == nullptr) return Refuse(status, 147);
  uint32_t tag = operand->tag;
  // Tags 13 through 26 pass before the switch, with nothing in their union looked at.
  if (tag >= 13 && tag <= 26) return 0;
  switch (tag) {
    case QX_FIELD:
    case QX_FIELD_TRAN:
    case QX_FIELD_DB:
    case QX_FIELD_CURRENT:
      return 0;
    case QX_VALUE:
      return CheckValue(&operand->u.value, status);
    case QX_ARITHMETIC:
      return CheckArithOp(operand->u.arithOp, status);
    case QX_STAT_HISTORY:
      return CheckHistorySelector(operand->u.statusHistory, status);
    case QX_VALUE_SET:
      return CheckValueList(&operand->u.valueSet, status);
    case QX_CURRENCY_FLD:
    case QX_CURRENCY_FLD_TRAN:
    case QX_CURRENCY_FLD_DB:
    case QX_CURRENCY_FLD_CURRENT:
      // Currency operands in a qualifier need the three-byte code for part 4, unlike currency
      // targets of assignments.
      return CheckCurrencyPart(operand->u.currencyField, true, status);
    case QX_LOCAL_VARIABLE:
      // Only variable numbers of 10 or less pass; above that the result is 220.
      return operand->u.variableNumber <= 10 ? 0 : Refuse(status, 220);
    case QX_QUERY:
      return CheckQueryValue(operand->u.query, status);
    default:
      return Refuse(status, 148);
  }
}

int32_t CheckArithOp(QXArithOpStruct *op, QXStatusList *status) {
  // The left operand of a negation becomes a plain QX_FIELD operand, which CheckFieldValueOrArith
  // passes without further checks.
  return CheckArithmetic(op, QX_FIELD, status, [status](QXFieldValueOrArithStruct &operand) {
    return CheckFieldValueOrArith(&operand, status);
  });
}

int32_t CheckQueryValue(QXQueryOperand *query, QXStatusList *status) {
  if (query == nullptr) return Refuse(status, 221);
  // A bad schema name leaves its own entry (102 or 103) and is then followed by 222.
  if (ApplyRule(Fixed(query->schema), kNameRule, status) != 0) return Refuse(status, 222);
  bool serverBad = IsEmpty(query->server) || Length(Fixed(query->server)) > 64;
  // The server is measured as a fixed field of up to 64 characters; an empty server, a refused
  // qualifier or a value field of 0 all end in the same 222.
  if (serverBad || CheckQualifier(query->qualifier, true, status) != 0 || query->valueField == 0)
    return Refuse(status, 222);
  // Only multi-value codes 1 to 3 pass; any other gets 223.
  if (!InRange(query->multiValueCode, 1, 3)) return Refuse(status, 223);
  return 0;
}

// ---- Assignments ----

int32_t CheckAssign(QXAssignStruct *assign, QXStatusList *status) {
  if (assign == nullptr) return Refuse(status, 191);
  switch (assign->assignType) {
    case QX_ASSIGN_TYPE_VALUE:
      return CheckValue(&assign->u.value, status);
    case QX_ASSIGN_TYPE_FIELD:
      return CheckAssignField(assign->u.field, status);
    case QX_ASSIGN_TYPE_PROCESS:
      // The process text is a pointer; null, empty or longer than 255 characters all give 117.
      return ApplyRule(Ptr(assign->u.process), {117, 255, 117, false}, status);
    case QX_ASSIGN_TYPE_ARITH:
      return CheckArithOpAssign(assign->u.arithOp, status);
    case QX_ASSIGN_TYPE_FUNCTION:
      return CheckFunctionAssign(assign->u.function, status);
    case QX_ASSIGN_TYPE_DDE:
      return CheckDDE(assign->u.dde, status);
    case QX_ASSIGN_TYPE_SQL:
      return CheckAssignSQL(assign->u.sql, status);
    case QX_ASSIGN_TYPE_FILTER_API:
      return CheckFilterApiAssign(assign->u.filterApi, status);
    default:
      return Refuse(status, 191);
  }
}

int32_t CheckAssignField(QXAssignFieldStruct *assign, QXStatusList *status) {
  if (assign == nullptr) return Refuse(status, 195);
  // The qualifier is optional here and is checked before the tag, so a bad qualifier is reported
  // even when the tag is unknown.
  int32_t result = CheckQualifier(&assign->qualifier, true, status);
  if (result != 0) return result;
  switch (assign->tag) {
    case QX_FIELD:
      break;
    case QX_STAT_HISTORY:
      result = CheckHistorySelector(assign->u.statusHistory, status);
      break;
    case QX_CURRENCY_FLD:
      // In an assignment target the currency part 4 needs no currency code.
      result = CheckCurrencyPart(assign->u.currencyField, false, status);
      break;
    default:
      return Refuse(status, 194);
  }
  if (result != 0) return result;
  // The option ranges differ from CheckAssignSQL's: 1 to 4 and 1 to 7 here, 1 to 2 and 1 to 4
  // there.
  if (!InRange(assign->noMatchOption, 1, 4)) return Refuse(status, 259);
  if (!InRange(assign->multiMatchOption, 1, 7)) return Refuse(status, 260);
  return 0;
}

int32_t CheckFieldAssignList(QXFieldAssignList *list, QXStatusList *status) {
  // A missing list gets 192; the first refused assignment is followed by 193, which becomes the
  // result.
  return WalkList(list, 192, false, 193, status,
                  [status](QXFieldAssignStruct &item) { return CheckAssign(&item.assignment, status); });
}

int32_t CheckPushFieldsList(QXPushFieldsList *list, QXStatusList *status) {
  return WalkList(list, 192, false, 193, status, [status](QXPushFieldsStruct &item) {
    // The target is checked before the source; a bad target ends the item without the source being
    // looked at.
    int32_t result = CheckAssignField(&item.target, status);
    return result != 0 ? result : CheckAssign(&item.source, status);
  });
}

int32_t CheckArithOpAssign(QXArithOpAssignStruct *op, QXStatusList *status) {
  // The unused left operand of a negation is retyped to QX_ASSIGN_TYPE_NONE, which CheckAssign
  // would refuse with 191 if it were checked.
  return CheckArithmetic(op, QX_ASSIGN_TYPE_NONE, status,
                         [status](QXAssignStruct &operand) { return CheckAssign(&operand, status); });
}

int32_t CheckFunctionAssign(QXFunctionAssignStruct *function, QXStatusList *status) {
  if (function == nullptr) return Refuse(status, 229);
  if (!InRange(function->functionCode, 1, 48)) return Refuse(status, 230);
  QXAssignList &parameters = function->parameterList;
  // A count without items gets 231; a count of 0 passes with no parameters checked.
  if (ItemsMissing(&parameters)) return Refuse(status, 231);
  return FirstRefusal(parameters.count, parameters.items,
                      [status](QXAssignStruct &p) { return CheckAssign(&p, status); });
}

int32_t CheckAssignSQL(const QXAssignSQLStruct *sql, QXStatusList *status) {
  if (sql == nullptr) return Refuse(status, 195);
  if (IsEmpty(sql->sqlCommand)) return Refuse(status, 261);
  if (!InRange(sql->noMatchOption, 1, 2)) return Refuse(status, 259);
  if (!InRange(sql->multiMatchOption, 1, 4)) return Refuse(status, 260);
  return 0;
}

int32_t CheckFilterApiAssign(QXAssignFilterApiStruct *call, QXStatusList *status) {
  if (call == nullptr) return Refuse(status, 195);
  // A bad service name returns its own number with no further entry, while a refused input is
  // followed by 8757.
  int32_t result = ApplyRule(Fixed(call->serviceName), kNameRule, status);
  if (result != 0) return result;
  QXAssignList &inputs = call->inputValues;
  if (ItemsMissing(&inputs)) return Refuse(status, kMsgItemsMissing);
  result = FirstRefusal(inputs.count, inputs.items, [status](QXAssignStruct &a) { return CheckAssign(&a, status); });
  return result != 0 ? Refuse(status, 8757) : 0;
}

int32_t CheckDDE(QXDDEStruct *dde, QXStatusList *status) {
  if (dde == nullptr) return Refuse(status, 243);
  constexpr TextRule kServiceRule{237, 64, 237, false};
  // Service name and topic share one rule: null, empty or over 64 characters all give 237.
  int32_t result = ApplyRule(Ptr(dde->serviceName), kServiceRule, status);
  if (result == 0) result = ApplyRule(Ptr(dde->topic), kServiceRule, status);
  // A null item is replaced in the caller's record by an allocated empty text before it is
  // measured; this can fail with 154.
  if (result == 0) result = EmptyForNull(&dde->item, status);
  if (result != 0) return result;
  if (Length(Ptr(dde->item)) > 32767) return Refuse(status, 238);
  if (!InRange(dde->action, 1, 3)) return Refuse(status, 239);
  if (Length(Ptr(dde->pathToProgram)) > 255) return Refuse(status, 109);
  // A null command passes only for action 3, where it is replaced by an empty text; for actions 1
  // and 2 it is refused with 117.
  if (dde->command == nullptr) {
    if (dde->action != 3) return Refuse(status, 117);
    return EmptyForNull(&dde->command, status);
  }
  return Length(Ptr(dde->command)) > 255 ? Refuse(status, 117) : 0;
}
