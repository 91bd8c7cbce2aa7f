// Wire forms of values and of the records that hang from them (byte lists,
// coordinates, attachments, currencies), and of the lists and pairs built
// from values.
//
// A value is its data type (u_int) and the arm of that type. An attachment
// (type 11) goes out as type 49 with the full attachment form to servers of
// protocol 8 and later, and as type 11 with the protocol-7 form (bytes as
// 4-byte units, no file-name location) to protocol 7; a received type 49
// arrives as 11. The caller's record is never retagged. Values of field 102
// (passwords) go out unconverted.
#ifndef QX_API_RPC_WIRE_VALUES_H
#define QX_API_RPC_WIRE_VALUES_H

#include "rpc/wire_core.h"

// Data type of the full attachment form on the wire.
constexpr uint32_t kWireAttachmentType = 49;
// The field whose values travel unconverted.
constexpr uint32_t kPasswordFieldId = 102;

bool_t xdr_QXValueStruct(XDR *stream, QXValueStruct *value);
bool_t xdr_QXValueList(XDR *stream, QXValueList *list);
bool_t xdr_QXValueListList(XDR *stream, QXValueListList *list);
bool_t xdr_QXByteList(XDR *stream, QXByteList *bytes);
bool_t xdr_QXCoordStruct(XDR *stream, QXCoordStruct *coord);
bool_t xdr_QXCoordList(XDR *stream, QXCoordList *list);
bool_t xdr_QXBufStruct(XDR *stream, QXBufStruct *buffer);
bool_t xdr_QXLocStruct(XDR *stream, QXLocStruct *location);
bool_t xdr_QXAttachStruct(XDR *stream, QXAttachStruct *attachment);
bool_t xdr_QXLocStruct_v7(XDR *stream, QXLocStruct *location);
bool_t xdr_QXAttachStruct_v7(XDR *stream, QXAttachStruct *attachment);
bool_t xdr_QXFuncCurrencyStruct(XDR *stream, QXFuncCurrencyStruct *currency);
bool_t xdr_QXFuncCurrencyList(XDR *stream, QXFuncCurrencyList *list);
bool_t xdr_QXCurrencyStruct(XDR *stream, QXCurrencyStruct *currency);
bool_t xdr_QXPropStruct(XDR *stream, QXPropStruct *prop);
bool_t xdr_QXPropList(XDR *stream, QXPropList *list);
bool_t xdr_QXPropListList(XDR *stream, QXPropListList *list);
// Field-value pairs; encoding a pair of field 102 sends its texts
// unconverted.
bool_t xdr_QXFieldValueStruct(XDR *stream, QXFieldValueStruct *pair);
bool_t xdr_QXFieldValueList(XDR *stream, QXFieldValueList *list);
bool_t xdr_QXFieldValueListList(XDR *stream, QXFieldValueListList *list);
bool_t xdr_QXEntryListFieldValueStruct(XDR *stream, QXEntryListFieldValueStruct *entry);
bool_t xdr_QXEntryListFieldValueList(XDR *stream, QXEntryListFieldValueList *list);
// Server information and statistics: {option id, value}.
bool_t xdr_QXServerInfoStruct(XDR *stream, QXServerInfoStruct *item);
bool_t xdr_QXServerInfoList(XDR *stream, QXServerInfoList *list);

// The field values of entry requests and replies (the same wire form).
inline bool_t xdr_EntryFieldValue(XDR *stream, QXFieldValueStruct *pair) {
  return xdr_QXFieldValueStruct(stream, pair);
}
inline bool_t xdr_EntryFieldValueList(XDR *stream, QXFieldValueList *list) {
  return xdr_QXFieldValueList(stream, list);
}

#endif
