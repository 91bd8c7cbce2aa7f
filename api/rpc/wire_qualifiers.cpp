/*
 * Encodes, decodes and frees qualifier trees and their operands in the current form and in the
 * protocol-7 form, plus the small records and lists that queries use. QualifierForm<V7> holds
 * static codecs that recurse Qualifier, Operation, Operand, Query and back to Qualifier, so one
 * instantiation keeps a single form through the whole tree. Two thread-local counters, one for
 * qualifiers and one for operands, limit that recursion. The exported functions are thin wrappers
 * over the Current or Protocol7 instantiation.
 */
#include "rpc/wire_qualifiers.h"

#include "rpc/wire_codec.h"
#include "rpc/wire_core.h"
#include "rpc/wire_values.h"

namespace {

// The arms of an operand, by tag.
enum class OperandArm { kNothing, kFieldId, kValue, kArith, kHistory, kValueSet, kCurrency,
                        // Each operand tag maps to one of these union arms, and several tags can
                        // share an arm.
                        kVariable, kQuery };

// The protocol-7 form (V7) lacks the currency tags 6 and 54 to 56 and the
// field tags 24 to 26.
OperandArm OperandArmOf(uint32_t tag, bool v7, bool *known) {
  *known = true;
  // Field-id tags run from 12 to 23 in protocol 7 and from 12 to 26 later. Tag 25, for example, is
  // a field id in the current form, but in protocol 7 it reaches the default and is unknown.
  const uint32_t lastFieldTag = v7 ? 23 : 26;
  if (tag == 1 || (tag >= 12 && tag <= lastFieldTag) || tag == 50 || tag == 51 || tag == 99)
    return OperandArm::kFieldId;
  switch (tag) {
    case 0: return OperandArm::kNothing;
    case 2: return OperandArm::kValue;
    case 3: return OperandArm::kArith;
    case 4: return OperandArm::kHistory;
    case 5: return OperandArm::kValueSet;
    // In protocol 7 the break leaves the switch for the unknown path, so a currency tag fails
    // there.
    case 6: case 54: case 55: case 56:
      if (v7) break;
      return OperandArm::kCurrency;
    case 52: return OperandArm::kVariable;
    case 53: return OperandArm::kQuery;
    default: break;
  }
  *known = false;
  // The arm returned here means nothing, and callers must test known before using it.
  return OperandArm::kNothing;
}

// The nesting of the qualifiers and of the operands being coded on this
// thread, each counted apart: a qualifier or an operand deeper than the
// limit fails (a hostile reply cannot run the stack out).
thread_local int qualifierDepth = 0;
thread_local int operandDepth = 0;
// Level holds a reference to its counter, so one guard type serves both counters, and its
// destructor restores the count on every return.
struct Level {
  explicit Level(int &depth) : depth_(depth) { ++depth_; }
  ~Level() { --depth_; }
  bool TooDeep() const { return depth_ > kMaxQualifierDepth; }
  int &depth_;
};

// One engine for both forms of the qualifier family: the protocol-7 form
// has 31-byte form names in query operands, no operation 5 and fewer
// operand tags; everything nested inside takes the same form.
template <bool V7>
struct QualifierForm {
  static bool_t Operand(XDR *stream, QXFieldValueOrArithStruct *operand) {
    Level level(operandDepth);
    // The level is raised before the tag is read, so the depth counts this operand itself.
    if (level.TooDeep() || !xdr_QXUInt(stream, &operand->tag)) return FALSE;
    bool known = false;
    OperandArm arm = OperandArmOf(operand->tag, V7, &known);
    // An unknown tag fails before any union member is touched.
    if (!known) return FALSE;
    auto &u = operand->u;
    switch (arm) {
      case OperandArm::kNothing: return TRUE;
      case OperandArm::kFieldId: return xdr_QXULong(stream, &u.fieldId);
      case OperandArm::kValue: return xdr_QXValueStruct(stream, &u.value);
      // Arithmetic, currency and query arms are optional pointers, and the arithmetic and query
      // arms recurse through this same form.
      case OperandArm::kArith: return WireOptional<Operation<QXArithOpStruct>>(stream, &u.arithOp);
      case OperandArm::kHistory: return xdr_QXStatusHistoryValue(stream, &u.statusHistory);
      case OperandArm::kValueSet: return xdr_QXValueList(stream, &u.valueSet);
      case OperandArm::kCurrency: return WireOptional<xdr_QXCurrencyPart>(stream, &u.currencyField);
      case OperandArm::kVariable: return xdr_QXUInt(stream, &u.variableNumber);
      case OperandArm::kQuery: return WireOptional<Query>(stream, &u.query);
    }
    // Reached only if arm holds a value outside the enumerators.
    return FALSE;
  }

  // Relational and arithmetic operations share one form.
  template <typename Op>
  static bool_t Operation(XDR *stream, Op *operation) {
    // The operation code comes first, then the left and right operands, each coded by Operand of
    // the same form.
    return WireRecord<M<&Op::operation, xdr_QXUInt>, M<&Op::operandLeft, Operand>,
                      M<&Op::operandRight, Operand>>(stream, operation);
  }

  static bool_t Query(XDR *stream, QXQueryOperand *query) {
    using Q = QXQueryOperand;
    // A qualifier inside a query operand is optional and takes the same form, so protocol 7 stays
    // 31-byte throughout.
    constexpr auto kFormName = V7 ? xdr_QXName31 : xdr_QXName;
    return WireRecord<M<&Q::schema, kFormName>, M<&Q::server, xdr_QXServerName>,
                      M<&Q::qualifier, WireOptional<Qualifier, QXQualifierStruct>>,
                      M<&Q::valueField, xdr_QXULong>, M<&Q::multiValueCode, xdr_QXUInt>>(stream,
                                                                                         query);
  }

  static bool_t Qualifier(XDR *stream, QXQualifierStruct *qualifier) {
    Level level(qualifierDepth);
    // Operations 1 and 2 carry two optional sub-qualifiers, 3 one, and 4 a relational operation;
    // operation 5, a bare field id, exists only outside protocol 7.
    if (level.TooDeep() || !xdr_QXUInt(stream, &qualifier->operation)) return FALSE;
    auto &u = qualifier->u;
    switch (qualifier->operation) {
      case 0: return TRUE;
      case 1:
      case 2:
        return WireOptional<Qualifier>(stream, &u.andor.left) &&
               WireOptional<Qualifier>(stream, &u.andor.right);
      case 3: return WireOptional<Qualifier>(stream, &u.notQualifier);
      case 4: return WireOptional<Operation<QXRelOpStruct>>(stream, &u.relationalOperation);
      case 5:
        if (V7) return FALSE;
        return xdr_QXULong(stream, &u.fieldId);
      default: return FALSE;
    }
  }
};

using Current = QualifierForm<false>;
using Protocol7 = QualifierForm<true>;

}  // namespace

bool_t xdr_QXStatusHistoryValue(XDR *stream, QXStatusHistoryValue *value) {
  using V = QXStatusHistoryValue;
  return WireRecord<M<&V::enumValue, xdr_QXULong>, M<&V::userOrTime, xdr_QXUInt>>(stream, value);
}

bool_t xdr_QXCurrencyPart(XDR *stream, QXCurrencyPart *part) {
  using P = QXCurrencyPart;
  // The currency code is a fixed-size byte field with no length on the wire.
  return WireRecord<M<&P::fieldId, xdr_QXULong>, M<&P::partTag, xdr_QXUInt>,
                    M<&P::currencyCode, WireFixed<QX_MAX_CURRENCY_CODE_SIZE>>>(stream, part);
}

bool_t xdr_QXFieldValueOrArithStruct(XDR *stream, QXFieldValueOrArithStruct *operand) {
  return Current::Operand(stream, operand);
}
bool_t xdr_QXArithOpStruct(XDR *stream, QXArithOpStruct *operation) {
  return Current::Operation(stream, operation);
}
bool_t xdr_QXRelOpStruct(XDR *stream, QXRelOpStruct *operation) {
  return Current::Operation(stream, operation);
}
bool_t xdr_QXQueryOperand(XDR *stream, QXQueryOperand *query) { return Current::Query(stream, query); }
bool_t xdr_QXQualifierStruct(XDR *stream, QXQualifierStruct *qualifier) {
  return Current::Qualifier(stream, qualifier);
}

bool_t xdr_QXFieldValueOrArithStruct_v7(XDR *stream, QXFieldValueOrArithStruct *operand) {
  return Protocol7::Operand(stream, operand);
}
bool_t xdr_QXArithOpStruct_v7(XDR *stream, QXArithOpStruct *operation) {
  return Protocol7::Operation(stream, operation);
}
bool_t xdr_QXQueryValueStruct_v7(XDR *stream, QXQueryOperand *query) {
  return Protocol7::Query(stream, query);
}
bool_t xdr_QXQualifierStruct_v7(XDR *stream, QXQualifierStruct *qualifier) {
  return Protocol7::Qualifier(stream, qualifier);
}

// A counted list of qualifiers, each in the current form.
QX_WIRE_LIST(xdr_QXQualifierList, QXQualifierList, xdr_QXQualifierStruct)

bool_t xdr_QXSortStruct(XDR *stream, QXSortStruct *sort) {
  return WireRecord<M<&QXSortStruct::fieldId, xdr_QXULong>,
                    M<&QXSortStruct::sortOrder, xdr_QXUInt>>(stream, sort);
}
QX_WIRE_LIST(xdr_QXSortList, QXSortList, xdr_QXSortStruct)

bool_t xdr_QXStatisticsResultStruct(XDR *stream, QXStatisticsResultStruct *result) {
  using R = QXStatisticsResultStruct;
  return WireRecord<M<&R::groupValues, xdr_QXValueList>, M<&R::result, xdr_QXValueStruct>>(stream,
                                                                                          result);
}
QX_WIRE_LIST(xdr_QXStatisticsResultList, QXStatisticsResultList, xdr_QXStatisticsResultStruct)

bool_t xdr_QXEntryBlockStruct(XDR *stream, QXEntryBlockStruct *block) {
  // The block travels as a counted byte string with no upper bound, and blockSize holds its
  // length.
  return qxrpc_xdr_bytes(stream, reinterpret_cast<char **>(&block->block), &block->blockSize,
                         QXRPC_NO_MAXIMUM);
}
QX_WIRE_LIST(xdr_QXEntryBlockList, QXEntryBlockList, xdr_QXEntryBlockStruct)
