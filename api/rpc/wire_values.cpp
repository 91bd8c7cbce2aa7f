/*
 * Encodes, decodes and frees field values and the records built from them. A value's data type,
 * looked up in kValueArms, selects one member of its union and the codec for that member.
 * Attachments switch between the protocol-7 form and the full form depending on direction and the
 * server protocol version. Texts in values and file-name locations go through XDRTranscodeString,
 * buffers and byte lists are never converted, and a password field's value is encoded with
 * conversion off. The other codecs compose these into currency, property, field-value, entry and
 * server-info records and their lists.
 */
#include "rpc/wire_values.h"

#include <cstring>

#include "rpc/wire_context.h"

namespace {

// Each arm names the union member and codec used; the trailing comments list the data types that
// map to it.
enum class Arm {
  kNothing,
  kUInt,      // keyword
  kLong,      // integer, time
  kDouble,    // real
  kString,    // converted text
  kULong,     // enumeration, bitmask, unsigned
  kInt,       // date, time of day
  kBytes,     // optional byte list
  kAttach7,   // optional attachment, protocol-7 form
  kAttach,    // optional attachment
  kCurrency,  // optional currency
  kCoords,    // optional coordinate list
};

struct ValueArm {
  uint32_t dataType;
  Arm arm;
};

// The data types a value may carry on the wire; any other fails the codec.
constexpr ValueArm kValueArms[] = {
    {QX_DATA_TYPE_NULL, Arm::kNothing},      {QX_DATA_TYPE_KEYWORD, Arm::kUInt},
    {QX_DATA_TYPE_INTEGER, Arm::kLong},      {QX_DATA_TYPE_REAL, Arm::kDouble},
    {QX_DATA_TYPE_CHAR, Arm::kString},       {QX_DATA_TYPE_DIARY, Arm::kString},
    {QX_DATA_TYPE_ENUM, Arm::kULong},        {QX_DATA_TYPE_TIME, Arm::kLong},
    {QX_DATA_TYPE_BITMASK, Arm::kULong},     {QX_DATA_TYPE_BYTES, Arm::kBytes},
    {QX_DATA_TYPE_DECIMAL, Arm::kString},    {QX_DATA_TYPE_ATTACH, Arm::kAttach7},
    {QX_DATA_TYPE_CURRENCY, Arm::kCurrency}, {QX_DATA_TYPE_DATE, Arm::kInt},
    {QX_DATA_TYPE_TIME_OF_DAY, Arm::kInt},   {QX_DATA_TYPE_JOIN, Arm::kNothing},
    {QX_DATA_TYPE_TRIM, Arm::kNothing},      {QX_DATA_TYPE_CONTROL, Arm::kNothing},
    {QX_DATA_TYPE_ULONG, Arm::kULong},       {QX_DATA_TYPE_COORDS, Arm::kCoords},
    {QX_DATA_TYPE_VIEW, Arm::kString},       {QX_DATA_TYPE_DISPLAY, Arm::kString},
    {kWireAttachmentType, Arm::kAttach},
};

// Linear scan; a type missing from the table gives null.
const ValueArm *FindArm(uint32_t dataType) {
  for (const ValueArm &arm : kValueArms)
    if (arm.dataType == dataType) return &arm;
  return nullptr;
}

// Each arm codes only its own union member; a value outside the enum fails.
bool_t CodeArm(XDR *stream, Arm arm, QXValueStruct *value) {
  auto &v = value->value;
  switch (arm) {
    case Arm::kNothing:
      return TRUE;
    case Arm::kUInt:
      return xdr_QXUInt(stream, &v.keyword);
    case Arm::kLong:
      return xdr_QXLong(stream, &v.integerValue);
    case Arm::kDouble:
      return xdr_QXDouble(stream, &v.realValue);
    case Arm::kString:
      // Text values are converted between the client and server sets and have no length bound.
      return XDRTranscodeString(stream, &v.text, kNoMax);
    case Arm::kULong:
      return xdr_QXULong(stream, &v.enumValue);
    case Arm::kInt:
      return xdr_QXInt(stream, &v.dateValue);
    case Arm::kBytes:
      return WireOptional<xdr_QXByteList>(stream, &v.byteList);
    case Arm::kAttach7:
      return WireOptional<xdr_QXAttachStruct_v7>(stream, &v.attachment);
    case Arm::kAttach:
      return WireOptional<xdr_QXAttachStruct>(stream, &v.attachment);
    case Arm::kCurrency:
      return WireOptional<xdr_QXCurrencyStruct>(stream, &v.currency);
    case Arm::kCoords:
      return WireOptional<xdr_QXCoordList>(stream, &v.coordList);
  }
  return FALSE;
}

// Counted bytes that are never converted.
bool_t PlainBytes(XDR *stream, uint32_t *size, unsigned char **bytes) {
  // Counted bytes with no bound, sent exactly as given.
  return qxrpc_xdr_bytes(stream, reinterpret_cast<char **>(bytes), size, QXRPC_NO_MAXIMUM);
}

// Bytes as a list of 4-byte units, never converted.
bool_t ByteUnits(XDR *stream, uint32_t *count, unsigned char **bytes) {
  // The element size is 1 with xdr_QXBoolean as the element codec, so each byte travels as its own
  // unit.
  return qxrpc_xdr_array(stream, reinterpret_cast<char **>(bytes), count, QXRPC_NO_MAXIMUM, 1,
                         AsProc(xdr_QXBoolean));
}

}  // namespace

bool_t xdr_QXValueStruct(XDR *stream, QXValueStruct *value) {
  // A local copy: the caller's dataType changes only on decode.
  uint32_t dataType = value->dataType;
  // Encoding an attachment for a server of protocol 8 or later uses the full form under
  // kWireAttachmentType. For an older server it keeps QX_DATA_TYPE_ATTACH and so goes out in the
  // protocol-7 form.
  if (stream->x_op == XDR_ENCODE && dataType == QX_DATA_TYPE_ATTACH &&
      GetServerProtocolVersion() >= 8)
    dataType = kWireAttachmentType;
  else if (stream->x_op == XDR_FREE && dataType == QX_DATA_TYPE_ATTACH)
    dataType = kWireAttachmentType;  // the full form releases every location
  if (!xdr_QXUInt(stream, &dataType)) return FALSE;
  const ValueArm *arm = FindArm(dataType);
  // On decode the wire code is mapped back so callers see only QX_DATA_TYPE_ATTACH; an unknown
  // type is stored before the failure below.
  if (stream->x_op == XDR_DECODE)
    value->dataType = dataType == kWireAttachmentType ? QX_DATA_TYPE_ATTACH : dataType;
  if (arm == nullptr) return FALSE;
  return CodeArm(stream, arm->arm, value);
}

QX_WIRE_LIST(xdr_QXValueList, QXValueList, xdr_QXValueStruct)
QX_WIRE_LIST(xdr_QXValueListList, QXValueListList, xdr_QXValueList)

bool_t xdr_QXByteList(XDR *stream, QXByteList *bytes) {
  return xdr_QXULong(stream, &bytes->type) && ByteUnits(stream, &bytes->count, &bytes->bytes);
}

bool_t xdr_QXCoordStruct(XDR *stream, QXCoordStruct *coord) {
  return WireRecord<M<&QXCoordStruct::x, xdr_QXLong>, M<&QXCoordStruct::y, xdr_QXLong>>(stream,
                                                                                     coord);
}
QX_WIRE_LIST(xdr_QXCoordList, QXCoordList, xdr_QXCoordStruct)

bool_t xdr_QXBufStruct(XDR *stream, QXBufStruct *buffer) {
  return PlainBytes(stream, &buffer->bufferSize, &buffer->buffer);
}

bool_t xdr_QXLocStruct(XDR *stream, QXLocStruct *location) {
  if (!xdr_QXULong(stream, &location->locationType)) return FALSE;
  // A location type other than none, file name or buffer fails once the type has been coded.
  switch (location->locationType) {
    case QX_LOC_NONE:
      return TRUE;
    case QX_LOC_FILENAME:
      // Only the file name is converted; buffer bytes pass through unchanged.
      return XDRTranscodeString(stream, &location->u.fileName, kNoMax);
    case QX_LOC_BUFFER:
      return PlainBytes(stream, &location->u.buf.bufferSize, &location->u.buf.buffer);
  }
  return FALSE;
}

namespace {
// An attachment with the location form of its protocol.
template <auto LocationCodec>
bool_t AttachForm(XDR *stream, QXAttachStruct *attachment) {
  using A = QXAttachStruct;
  return WireRecord<M<&A::name, WireString<256>>, M<&A::originalSize, xdr_QXLong>,
                    M<&A::compressedSize, xdr_QXLong>, M<&A::location, LocationCodec>>(
      stream, attachment);
}
}  // namespace

bool_t xdr_QXAttachStruct(XDR *stream, QXAttachStruct *attachment) {
  return AttachForm<xdr_QXLocStruct>(stream, attachment);
}

// The protocol-7 location: its type, then the buffer as 4-byte units. Only
// "none" (no bytes) and a buffer can travel in this form.
bool_t xdr_QXLocStruct_v7(XDR *stream, QXLocStruct *location) {
  if (!xdr_QXULong(stream, &location->locationType)) return FALSE;
  switch (location->locationType) {
    case QX_LOC_NONE: {
      uint32_t count = 0;
      unsigned char *none = nullptr;
      // Protocol 7 still carries a unit list for none: encoding sends count 0, and decoding
      // accepts only an empty list.
      if (ByteUnits(stream, &count, &none) && count == 0) return TRUE;
      // Anything decoded for a non-empty list is released through a local freeing stream before
      // the routine fails.
      XDR freeing{};
      freeing.x_op = XDR_FREE;
      ByteUnits(&freeing, &count, &none);
      return FALSE;
    }
    case QX_LOC_BUFFER:
      return ByteUnits(stream, &location->u.buf.bufferSize, &location->u.buf.buffer);
  }
  // File names and any other location type have no protocol-7 form and fail.
  return FALSE;
}

bool_t xdr_QXAttachStruct_v7(XDR *stream, QXAttachStruct *attachment) {
  return AttachForm<xdr_QXLocStruct_v7>(stream, attachment);
}

bool_t xdr_QXFuncCurrencyStruct(XDR *stream, QXFuncCurrencyStruct *currency) {
  using F = QXFuncCurrencyStruct;
  // The value is an unbounded string, and the code is a fixed field of QX_MAX_CURRENCY_CODE_SIZE
  // bytes.
  return WireRecord<M<&F::value, WireString<kNoMax>>,
                    M<&F::currencyCode, WireFixed<QX_MAX_CURRENCY_CODE_SIZE>>>(stream, currency);
}
QX_WIRE_LIST(xdr_QXFuncCurrencyList, QXFuncCurrencyList, xdr_QXFuncCurrencyStruct)

bool_t xdr_QXCurrencyStruct(XDR *stream, QXCurrencyStruct *currency) {
  using C = QXCurrencyStruct;
  // The full currency adds the conversion date and the functional currencies after the code.
  return WireRecord<M<&C::value, WireString<kNoMax>>,
                    M<&C::currencyCode, WireFixed<QX_MAX_CURRENCY_CODE_SIZE>>,
                    M<&C::conversionDate, xdr_QXLong>,
                    M<&C::functionalCurrencies, xdr_QXFuncCurrencyList>>(stream, currency);
}

bool_t xdr_QXPropStruct(XDR *stream, QXPropStruct *prop) {
  // A property's value uses the typed value codec, so its texts are converted like any other
  // value's.
  return WireRecord<M<&QXPropStruct::propertyTag, xdr_QXULong>,
                    M<&QXPropStruct::value, xdr_QXValueStruct>>(stream, prop);
}
QX_WIRE_LIST(xdr_QXPropList, QXPropList, xdr_QXPropStruct)
QX_WIRE_LIST(xdr_QXPropListList, QXPropListList, xdr_QXPropList)

bool_t xdr_QXFieldValueStruct(XDR *stream, QXFieldValueStruct *pair) {
  if (!xdr_QXULong(stream, &pair->fieldId)) return FALSE;
  // Only encoding the password field runs with rawText set, so the password goes out unconverted;
  // decoding converts as usual.
  bool raw = stream->x_op == XDR_ENCODE && pair->fieldId == kPasswordFieldId;
  if (!raw) return xdr_QXValueStruct(stream, &pair->value);
  WireSwitchScope unconverted(&QXWireContext::rawText, true);
  return xdr_QXValueStruct(stream, &pair->value);
}
QX_WIRE_LIST(xdr_QXFieldValueList, QXFieldValueList, xdr_QXFieldValueStruct)
QX_WIRE_LIST(xdr_QXFieldValueListList, QXFieldValueListList, xdr_QXFieldValueList)

bool_t xdr_QXEntryListFieldValueStruct(XDR *stream, QXEntryListFieldValueStruct *entry) {
  using E = QXEntryListFieldValueStruct;
  return WireRecord<M<&E::entryId, xdr_QXEntryIdList>,
                    M<&E::entryValues, WireOptional<xdr_QXFieldValueList, QXFieldValueList>>>(
      stream, entry);
}
QX_WIRE_LIST(xdr_QXEntryListFieldValueList, QXEntryListFieldValueList, xdr_QXEntryListFieldValueStruct)

bool_t xdr_QXServerInfoStruct(XDR *stream, QXServerInfoStruct *item) {
  return WireRecord<M<&QXServerInfoStruct::operation, xdr_QXUInt>,
                    M<&QXServerInfoStruct::value, xdr_QXValueStruct>>(stream, item);
}
QX_WIRE_LIST(xdr_QXServerInfoList, QXServerInfoList, xdr_QXServerInfoStruct)
