// Operands, qualifiers and the smaller records of the search calls, in their
// protocol-12 wire form: tagged unions whose arms the tag selects (a tag the
// form does not list fails the codec), optional records behind a presence
// word.
#ifndef QX_API_RPC_WIRE_QUALIFIERS_H
#define QX_API_RPC_WIRE_QUALIFIERS_H

#include "qx/qxrecords.h"
#include "qxrpc/qxrpc.h"

// Qualifiers nested deeper than this fail their codec; so do operands.
constexpr int kMaxQualifierDepth = 1000;

bool_t xdr_QXStatusHistoryValue(XDR *stream, QXStatusHistoryValue *value);
bool_t xdr_QXCurrencyPart(XDR *stream, QXCurrencyPart *part);
bool_t xdr_QXFieldValueOrArithStruct(XDR *stream, QXFieldValueOrArithStruct *operand);
bool_t xdr_QXArithOpStruct(XDR *stream, QXArithOpStruct *operation);
bool_t xdr_QXRelOpStruct(XDR *stream, QXRelOpStruct *operation);
bool_t xdr_QXQueryOperand(XDR *stream, QXQueryOperand *query);
bool_t xdr_QXQualifierStruct(XDR *stream, QXQualifierStruct *qualifier);
bool_t xdr_QXQualifierList(XDR *stream, QXQualifierList *list);
// The protocol-7 forms (also every GetAlertCount request): 31-byte form
// names in query operands, no qualifier operation 5, no operand tags 6,
// 24 to 26 and 54 to 56.
bool_t xdr_QXFieldValueOrArithStruct_v7(XDR *stream, QXFieldValueOrArithStruct *operand);
bool_t xdr_QXArithOpStruct_v7(XDR *stream, QXArithOpStruct *operation);
bool_t xdr_QXQueryValueStruct_v7(XDR *stream, QXQueryOperand *query);
bool_t xdr_QXQualifierStruct_v7(XDR *stream, QXQualifierStruct *qualifier);
bool_t xdr_QXSortStruct(XDR *stream, QXSortStruct *sort);
bool_t xdr_QXSortList(XDR *stream, QXSortList *list);
bool_t xdr_QXStatisticsResultStruct(XDR *stream, QXStatisticsResultStruct *result);
bool_t xdr_QXStatisticsResultList(XDR *stream, QXStatisticsResultList *list);
// An entry block travels as a counted byte string, never converted.
bool_t xdr_QXEntryBlockStruct(XDR *stream, QXEntryBlockStruct *block);
bool_t xdr_QXEntryBlockList(XDR *stream, QXEntryBlockList *list);

#endif
