/*
 * Implements the wire forms every procedure record shares: the three control-record generations,
 * fixed and counted texts, the flat lists, and the status and entry-list records. A record codec
 * is a WireRecord over member descriptors M<&member, codec>, listed in the same order as the wire
 * fields in the header's generation table. Generations 2 and 3 share one tail of members, which
 * Generation splices after each generation's own head. WireControlCodecFor picks the generation
 * from a protocol version. Each QX_WIRE_LIST line pairs a list type with its item codec.
 */
#include "rpc/wire_core.h"

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "rpc/wire_values.h"

using W = WireControlRecord;

// Generation 1, for protocols 7 to 10: user and password as 31-byte fixed fields, the 16-byte
// locale, and none of the six locale strings or the client properties.
bool_t xdr_WireControlRecord_v7(XDR *stream, W *record) {
  return WireRecord<M<&W::cacheId, xdr_QXLong>, M<&W::operationTime, xdr_QXLong>,
                    M<&W::userName31, WireFixed<31>>, M<&W::password31, xdr_QXPassword31>,
                    M<&W::locale16, WireFixed<16>>, M<&W::authenticationBlock, xdr_QXByteList>,
                    M<&W::serverLogKinds, xdr_QXULong>, M<&W::sessionVariable8, xdr_QXULong>,
                    M<&W::sessionVariable7, xdr_QXULong>, M<&W::controlWord4, xdr_QXULong>,
                    M<&W::controlLong1, xdr_QXLong>, M<&W::controlFlags1, xdr_QXULong>,
                    M<&W::controlFlags2, xdr_QXULong>, M<&W::controlFlags3, xdr_QXULong>,
                    M<&W::controlFlags4, xdr_QXULong>, M<&W::controlLong2, xdr_QXLong>,
                    M<&W::controlByte, xdr_QXBoolean>>(stream, record);
}

namespace {
// The members that generations 2 and 3 share after the spare text.
using LaterTail =
    std::tuple<M<&W::locale, WireString<kNoMax>>, M<&W::charset, WireString<kNoMax>>,
               M<&W::timeZone, WireString<kNoMax>>, M<&W::customDateFormat, WireString<kNoMax>>,
               M<&W::customTimeFormat, WireString<kNoMax>>, M<&W::separators, WireString<kNoMax>>,
               M<&W::serverLogKinds, xdr_QXULong>, M<&W::sessionVariable8, xdr_QXULong>,
               M<&W::sessionVariable7, xdr_QXULong>, M<&W::controlWord4, xdr_QXULong>,
               M<&W::clientProperties, xdr_QXPropList>, M<&W::controlLong1, xdr_QXLong>,
               M<&W::controlFlags1, xdr_QXULong>, M<&W::controlFlags2, xdr_QXULong>,
               M<&W::controlFlags3, xdr_QXULong>, M<&W::controlFlags4, xdr_QXULong>,
               M<&W::controlLong2, xdr_QXLong>, M<&W::controlByte, xdr_QXBoolean>>;

// The tuple pointer only carries the tail's member types; its value is never read. Tail is deduced
// from it and appended after the explicit Head, so a single WireRecord walks the head and then the
// tail.
template <typename... Head, typename... Tail>
bool_t Generation(XDR *stream, W *record, std::tuple<Tail...> *) {
  return WireRecord<Head..., Tail...>(stream, record);
}
}  // namespace

// Generation 2 head: the fixed 31-byte spare text comes after the authentication block and before
// the shared tail.
bool_t xdr_WireControlRecord_v11(XDR *stream, W *record) {
  return Generation<M<&W::cacheId, xdr_QXLong>, M<&W::operationTime, xdr_QXLong>,
                    M<&W::userName31, WireFixed<31>>, M<&W::password31, xdr_QXPassword31>,
                    M<&W::authenticationBlock, xdr_QXByteList>,
                    M<&W::spareText31, WireFixed<31>>>(stream, record,
                                                         static_cast<LaterTail *>(nullptr));
}

// Generation 3 has the same shape as generation 2, with user, password and spare text as unbounded
// strings in place of the 31-byte fields.
bool_t xdr_WireControlRecord_v12(XDR *stream, W *record) {
  return Generation<M<&W::cacheId, xdr_QXLong>, M<&W::operationTime, xdr_QXLong>,
                    M<&W::user, WireString<kNoMax>>, M<&W::password, WireString<kNoMax>>,
                    M<&W::authenticationBlock, xdr_QXByteList>,
                    M<&W::spareText, WireString<kNoMax>>>(stream, record,
                                                          static_cast<LaterTail *>(nullptr));
}

// Versions 7 to 10 all map to generation 1. Any version outside 7 to 12, such as 6 or 13, yields
// null, and the caller must not call it.
WireControlCodec WireControlCodecFor(uint32_t protocolVersion) {
  if (protocolVersion >= 7 && protocolVersion <= 10) return xdr_WireControlRecord_v7;
  if (protocolVersion == 11) return xdr_WireControlRecord_v11;
  if (protocolVersion == 12) return xdr_WireControlRecord_v12;
  return nullptr;
}

// WireFixed takes its width from the array type. QXName31 sends only the first 31 bytes of the
// same array, so one in-memory name serves both wire widths.
bool_t xdr_QXName(XDR *stream, QXName *name) { return WireFixed(stream, name); }
bool_t xdr_QXName31(XDR *stream, QXName *name) { return WireFixedText<31>(stream, name); }
bool_t xdr_QXEntryId(XDR *stream, QXEntryId *id) { return WireFixed(stream, id); }
bool_t xdr_QXServerName(XDR *stream, QXServerName *name) { return WireFixed(stream, name); }
bool_t xdr_QXLocale(XDR *stream, QXLocale *locale) { return WireFixed(stream, locale); }
bool_t xdr_QXLocale16(XDR *stream, QXLocale *locale) { return WireFixedText<16>(stream, locale); }

// allocating is computed before the transcode, because on decode the transcode fills text->text
// and the null test would no longer show whether this call allocated it.
bool_t xdr_QXCountedText(XDR *stream, QXCountedText *text) {
  bool allocating = stream->x_op == XDR_DECODE && text->text == nullptr;
  // The conversion of the text is governed by the context's rawBytes switch.
  if (!XDRTranscodeBytes(stream, &text->text, &text->length, kNoMax)) return FALSE;
  // A terminator is added only to a buffer this call allocated; a caller-supplied buffer is left
  // as received. For example, 5 received bytes get a 6-byte buffer with a NUL at index 5, and
  // length stays 5.
  if (allocating && text->text != nullptr) {
    // Received bytes carry no terminator of their own.
    char *terminated = static_cast<char *>(std::realloc(text->text, size_t{text->length} + 1));
    // When realloc fails, it leaves the old block alone, so text->text still holds the
    // unterminated bytes.
    if (terminated == nullptr) return FALSE;
    terminated[text->length] = '\0';
    text->text = terminated;
  }
  return TRUE;
}

QX_WIRE_LIST(xdr_QXCountedTextList, QXCountedTextList, xdr_QXCountedText)

namespace {
// Wraps a plain char* as a counted text. On encode the length includes the NUL, so "abc" travels
// as 4 bytes; a null item travels with length 0. On decode the length is dropped, and the NUL
// added by xdr_QXCountedText ends the string.
bool_t xdr_TextItem(XDR *stream, char **item) {
  QXCountedText counted{0, *item};
  if (stream->x_op == XDR_ENCODE && *item != nullptr)
    counted.length = static_cast<uint32_t>(std::strlen(*item) + 1);
  bool_t ok = xdr_QXCountedText(stream, &counted);
  *item = counted.text;
  return ok;
}
}  // namespace

QX_WIRE_LIST(xdr_QXTextStringList, QXTextStringList, xdr_TextItem)

namespace {
// One name of a version-7 name list, held as a counted text with its NUL:
// a fixed field of 31 bytes on the wire. A received name is terminated
// even when its 31 bytes are not; a name of more than 30 bytes does not
// travel.
bool_t xdr_Name31Text(XDR *stream, QXCountedText *text) {
  // Freeing goes through the counted-text codec, which releases the buffer that decoding
  // allocated.
  if (stream->x_op == XDR_FREE) return xdr_QXCountedText(stream, text);
  // Zero-filled, so every byte after the name is NUL on the wire.
  QXName name{};
  if (stream->x_op == XDR_ENCODE) {
    // The scan is bounded by the counted length, because the in-memory text need not be terminated
    // within it.
    size_t length = text->text != nullptr ? strnlen(text->text, text->length) : 0;
    // A name of at most 30 bytes leaves room in the 31 for its NUL.
    if (length > 30) return FALSE;
    if (length > 0) std::memcpy(name, text->text, length);
    return xdr_QXName31(stream, &name);
  }
  if (!xdr_QXName31(stream, &name)) return FALSE;
  // Bounded at 31: if all 31 received bytes are non-NUL, length is 31 and the copy is 32 bytes
  // with its own terminator.
  size_t length = strnlen(name, 31);
  char *copy = static_cast<char *>(std::malloc(length + 1));
  if (copy == nullptr) return FALSE;
  std::memcpy(copy, name, length);
  copy[length] = '\0';
  // The old text is freed only after the copy exists, so a failed malloc leaves the record as it
  // was.
  std::free(text->text);
  text->text = copy;
  // The length counts the NUL ("abc" gives 4), the same convention as xdr_TextItem.
  text->length = static_cast<uint32_t>(length + 1);
  return TRUE;
}
}  // namespace

// Several lists below share an in-memory type but differ in item width on the wire: the NameList
// pair, the LocaleList pair and this pair, for example.
QX_WIRE_LIST(xdr_QXCountedTextList_v7, QXCountedTextList, xdr_Name31Text)

QX_WIRE_LIST(xdr_QXBooleanList, QXBooleanList, xdr_QXBoolean)
QX_WIRE_LIST(xdr_QXInternalIdList, QXInternalIdList, xdr_QXInternalId)
QX_WIRE_LIST(xdr_QXInternalIdListList, QXInternalIdListList, xdr_QXInternalIdList)
QX_WIRE_LIST(xdr_QXUnsignedIntList, QXUnsignedIntList, xdr_QXUInt)
QX_WIRE_LIST(xdr_QXTimestampList, QXTimestampList, xdr_QXTimestamp)
QX_WIRE_LIST(xdr_QXNameList, QXNameList, xdr_QXName)
QX_WIRE_LIST(xdr_QXNameList31, QXNameList, xdr_QXName31)

QX_WIRE_LIST(xdr_QXEntryIdList, QXEntryIdList, xdr_QXEntryId)
QX_WIRE_LIST(xdr_QXEntryIdListList, QXEntryIdListList, xdr_QXEntryIdList)
QX_WIRE_LIST(xdr_QXLocaleList, QXLocaleList, xdr_QXLocale)
QX_WIRE_LIST(xdr_QXLocaleList16, QXLocaleList, xdr_QXLocale16)
QX_WIRE_LIST(xdr_QXServerNameList, QXServerNameList, xdr_QXServerName)

bool_t xdr_QXStatusStruct(XDR *stream, QXStatusStruct *status) {
  using S = QXStatusStruct;
  // The message text has no bound; the appended text is bounded at 256.
  return WireRecord<M<&S::messageType, xdr_QXUInt>, M<&S::messageNum, xdr_QXLong>,
                    M<&S::messageText, WireString<kNoMax>>,
                    M<&S::appendedText, WireString<256>>>(stream, status);
}

// Coded directly with qxrpc_xdr_array over statusList and numItems, each item
// sizeof(QXStatusStruct) bytes and coded by xdr_QXStatusStruct.
bool_t xdr_QXStatusList(XDR *stream, QXStatusList *list) {
  return qxrpc_xdr_array(stream, reinterpret_cast<char **>(&list->statusList), &list->numItems,
                         QXRPC_NO_MAXIMUM, sizeof(QXStatusStruct), AsProc(xdr_QXStatusStruct));
}

bool_t xdr_QXEntryListFieldStruct(XDR *stream, QXEntryListFieldStruct *field) {
  using F = QXEntryListFieldStruct;
  // The separator is a fixed field of QX_MAX_SEPARATOR_SIZE bytes, sent whole whatever it holds.
  return WireRecord<M<&F::fieldId, xdr_QXULong>, M<&F::columnWidth, xdr_QXUInt>,
                    M<&F::separator, WireFixed<QX_MAX_SEPARATOR_SIZE>>>(stream, field);
}
QX_WIRE_LIST(xdr_QXEntryListFieldList, QXEntryListFieldList, xdr_QXEntryListFieldStruct)
QX_WIRE_LIST(xdr_QXEntryListFieldListList, QXEntryListFieldListList, xdr_QXEntryListFieldList)

bool_t xdr_QXEntryListStruct(XDR *stream, QXEntryListStruct *entry) {
  using E = QXEntryListStruct;
  // The description bound is 255 here and 129 in the version-7 form below; both share one
  // in-memory record.
  return WireRecord<M<&E::entryId, xdr_QXEntryIdList>,
                    M<&E::shortDescription, WireString<255>>>(stream, entry);
}
bool_t xdr_QXEntryListStruct_v7(XDR *stream, QXEntryListStruct *entry) {
  using E = QXEntryListStruct;
  return WireRecord<M<&E::entryId, xdr_QXEntryIdList>,
                    M<&E::shortDescription, WireString<129>>>(stream, entry);
}
QX_WIRE_LIST(xdr_QXEntryListList, QXEntryListList, xdr_QXEntryListStruct)
QX_WIRE_LIST(xdr_QXEntryListList_v7, QXEntryListList, xdr_QXEntryListStruct_v7)

bool_t xdr_QXViewSchema(XDR *stream, QXViewSchema *view) {
  // The table name is coded as a char vector, which follows the rawBytes switch; the key field
  // name is coded as a fixed name.
  return WireRecord<M<&QXViewSchema::tableName, WireCharVector<QX_MAX_TABLE_NAME_SIZE>>,
                    M<&QXViewSchema::keyFieldName, xdr_QXName>>(stream, view);
}

// The vendor arm puts the name first and the table second, the reverse of the view arm's order.
bool_t xdr_QXVendorSchema(XDR *stream, QXVendorSchema *vendor) {
  return WireRecord<M<&QXVendorSchema::vendorName, xdr_QXName>,
                    M<&QXVendorSchema::tableName, WireCharVector<QX_MAX_TABLE_NAME_SIZE>>>(
      stream, vendor);
}
