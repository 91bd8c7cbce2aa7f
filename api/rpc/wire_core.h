// Wire forms shared by every procedure record: fixed texts and counted
// texts, the flat lists, the control record that opens every request and
// reply in its three generations, the status list that closes every reply,
// and the entry-list records.
//
// Wire conventions: every number is one 4-byte XDR unit (double: 8 bytes);
// a one-byte flag takes a whole unit; char[N] is exactly N bytes padded to a
// multiple of four; a list is a count and its items; an optional record is a
// presence word and the record; a union is a discriminant and its arm, and a
// discriminant outside the union's table fails encoding, decoding and
// freeing alike.
#ifndef QX_API_RPC_WIRE_CORE_H
#define QX_API_RPC_WIRE_CORE_H

#include "qx/qxrecords.h"
#include "rpc/wire_codec.h"

// A text of any length on the wire: XDR counted bytes.
struct QXCountedText {
  uint32_t length;
  char *text;
};
QX_DECLARE_LIST(QXCountedTextList, QXCountedText);

// The control record. One in-memory record serves the three generations;
// each generation's codec walks its own members:
//   generation 1 (protocols 7 to 10): cacheId, operationTime, userName31,
//     password31, locale16, authenticationBlock, the four control words,
//     controlLong1, controlFlags1-4, controlLong2, controlByte;
//   generation 2 (protocol 11): as 1 without locale16, with spareText31
//     after the authentication block, then the six locale strings, and the
//     client properties after the four control words;
//   generation 3 (protocol 12): as 2 with user, password and spareText as
//     strings.
struct WireControlRecord {
  int32_t cacheId;
  int32_t operationTime;
  char *user;     // generation 3
  char *password;  // generation 3
  char userName31[31];   // generations 1 and 2
  char password31[31];   // generations 1 and 2, never converted
  char locale16[16];     // generation 1
  QXByteList authenticationBlock;
  char *spareText;        // generation 3
  char spareText31[31];  // generation 2
  char *locale;           // generations 2 and 3: the six locale strings
  char *charset;
  char *timeZone;
  char *customDateFormat;
  char *customTimeFormat;
  char *separators;
  uint32_t serverLogKinds;
  uint32_t sessionVariable8;
  uint32_t sessionVariable7;
  uint32_t controlWord4;  // the call's time-out in seconds
  QXPropList clientProperties;  // generations 2 and 3
  int32_t controlLong1;
  uint32_t controlFlags1;
  uint32_t controlFlags2;
  uint32_t controlFlags3;
  uint32_t controlFlags4;
  int32_t controlLong2;
  QXBoolean controlByte;
};

// The control record's codec for a protocol version (7 to 12), null for
// others.
using WireControlCodec = bool_t (*)(XDR *, WireControlRecord *);
WireControlCodec WireControlCodecFor(uint32_t protocolVersion);

bool_t xdr_WireControlRecord_v7(XDR *stream, WireControlRecord *record);
bool_t xdr_WireControlRecord_v11(XDR *stream, WireControlRecord *record);
bool_t xdr_WireControlRecord_v12(XDR *stream, WireControlRecord *record);

// Fixed names: QXName travels as opaque[255], and as opaque[31] in the
// short form of protocol 7 (and of some lists up to 11).
bool_t xdr_QXName(XDR *stream, QXName *name);
bool_t xdr_QXName31(XDR *stream, QXName *name);
bool_t xdr_QXEntryId(XDR *stream, QXEntryId *id);
bool_t xdr_QXServerName(XDR *stream, QXServerName *name);
bool_t xdr_QXLocale(XDR *stream, QXLocale *locale);
// The view locale of protocols 11 and older: 16 bytes.
bool_t xdr_QXLocale16(XDR *stream, QXLocale *locale);

// A counted text; a decoded text always ends with a NUL beyond its length.
bool_t xdr_QXCountedText(XDR *stream, QXCountedText *text);
bool_t xdr_QXCountedTextList(XDR *stream, QXCountedTextList *list);
// A list of texts held as plain pointers (null items allowed), each a
// counted text with its NUL on the wire.
bool_t xdr_QXTextStringList(XDR *stream, QXTextStringList *list);

bool_t xdr_QXBooleanList(XDR *stream, QXBooleanList *list);
bool_t xdr_QXInternalIdList(XDR *stream, QXInternalIdList *list);
bool_t xdr_QXInternalIdListList(XDR *stream, QXInternalIdListList *list);
bool_t xdr_QXUnsignedIntList(XDR *stream, QXUnsignedIntList *list);
bool_t xdr_QXTimestampList(XDR *stream, QXTimestampList *list);
bool_t xdr_QXNameList(XDR *stream, QXNameList *list);
bool_t xdr_QXNameList31(XDR *stream, QXNameList *list);
// The names of protocol 7's list replies: 31-byte fixed names on the wire,
// counted texts in memory (each of its length and the NUL).
bool_t xdr_QXCountedTextList_v7(XDR *stream, QXCountedTextList *list);
bool_t xdr_QXEntryIdList(XDR *stream, QXEntryIdList *list);
bool_t xdr_QXEntryIdListList(XDR *stream, QXEntryIdListList *list);
bool_t xdr_QXLocaleList(XDR *stream, QXLocaleList *list);
bool_t xdr_QXLocaleList16(XDR *stream, QXLocaleList *list);
bool_t xdr_QXServerNameList(XDR *stream, QXServerNameList *list);

bool_t xdr_QXStatusStruct(XDR *stream, QXStatusStruct *status);
bool_t xdr_QXStatusList(XDR *stream, QXStatusList *list);

bool_t xdr_QXEntryListFieldStruct(XDR *stream, QXEntryListFieldStruct *field);
bool_t xdr_QXEntryListFieldList(XDR *stream, QXEntryListFieldList *list);
bool_t xdr_QXEntryListFieldListList(XDR *stream, QXEntryListFieldListList *list);
// The short description is string<255>, string<129> in the protocol-7 form.
bool_t xdr_QXEntryListStruct(XDR *stream, QXEntryListStruct *entry);
bool_t xdr_QXEntryListStruct_v7(XDR *stream, QXEntryListStruct *entry);
bool_t xdr_QXEntryListList(XDR *stream, QXEntryListList *list);
bool_t xdr_QXEntryListList_v7(XDR *stream, QXEntryListList *list);

// The view and vendor arms of the protocol-12 form-kind union: table names
// as vectors of 2048 chars (8192 bytes), converted unless rawBytes is set.
using QXViewSchema = decltype(QXCompoundSchema::u.view);
using QXVendorSchema = decltype(QXCompoundSchema::u.vendor);
bool_t xdr_QXViewSchema(XDR *stream, QXViewSchema *view);
bool_t xdr_QXVendorSchema(XDR *stream, QXVendorSchema *vendor);

#endif
