/*
 * Defines the XDR codecs for the export and import request records. Item and lock codecs are built
 * with WireRecord, and item lists with QX_WIRE_LIST. Each record's wire form is a Layout alias
 * that begins with its control record and lists its members in wire order, with one alias per
 * protocol form. Expanding the .def file with QX_WIRE_RECORD defines each record codec as the Code
 * of its layout, so every alias must come before that include.
 */
#include "rpc/wire_transfer_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

bool_t StructItem(XDR *stream, WireStructItem *item) {
  return WireRecord<M<&WireStructItem::itemType, xdr_QXUInt>,
                    M<&WireStructItem::itemName, xdr_QXName>,
                    M<&WireStructItem::selectedElements, xdr_QXCountedTextList>>(stream, item);
}

// Protocol 7: the type and a 31-byte name; no selected elements.
bool_t StructItemV7(XDR *stream, WireStructItem *item) {
  return WireRecord<M<&WireStructItem::itemType, xdr_QXUInt>,
                    M<&WireStructItem::itemName, xdr_QXName31>>(stream, item);
}

}  // namespace

// The later layouts all use the _v8 list; only the protocol-7 layouts use the _v7 list, which has
// no selected elements.
QX_WIRE_LIST(xdr_QXStructItemList_v8, WireStructItemList, StructItem)
QX_WIRE_LIST(xdr_QXStructItemList_v7, WireStructItemList, StructItemV7)

bool_t xdr_QXWorkflowLockStruct(XDR *stream, QXWorkflowLockStruct *lock) {
  return WireRecord<M<&QXWorkflowLockStruct::lockType, xdr_QXInt>,
                    M<&QXWorkflowLockStruct::lockKey, WireFixed<QX_MAX_LOCK_KEY_SIZE>>>(stream,
                                                                                       lock);
}

namespace {

using namespace wirev12;

// Protocols 8 and 9 end the export request before the workflow lock.
template <WireControlCodec G, typename... Lock>
using ExportLayoutOf =
    Layout<Control<ExportArgs, G>, M<&ExportArgs::items, xdr_QXStructItemList_v8>,
           M<&ExportArgs::displayTag, WireString<255>>, M<&ExportArgs::vuiType, xdr_QXUInt>,
           Lock...>;
// Protocol 7: the version-7 items, and no view type after the display tag.
using ExportLayoutV7 =
    Layout<Control<ExportArgs, G1>, M<&ExportArgs::items, xdr_QXStructItemList_v7>,
           M<&ExportArgs::displayTag, WireString<255>>>;
using ImportLayoutV7 =
    Layout<Control<ImportArgs, G1>, M<&ImportArgs::items, xdr_QXStructItemList_v7>,
           M<&ImportArgs::buffer, xdr_QXCountedText>, M<&ImportArgs::option, xdr_QXUInt>>;
// The default export layout adds the workflow lock after the view type; ExportLayoutOf with no
// lock argument gives the shorter form.
template <WireControlCodec G = G3>
using ExportLayout = ExportLayoutOf<G, M<&ExportArgs::lock, xdr_QXWorkflowLockStruct>>;
template <WireControlCodec G = G3>
using ImportLayout =
    Layout<Control<ImportArgs, G>, M<&ImportArgs::items, xdr_QXStructItemList_v8>,
           M<&ImportArgs::buffer, xdr_QXCountedText>, M<&ImportArgs::option, xdr_QXUInt>>;

}  // namespace

// Each entry of the .def file becomes a function that hands the stream and record to its layout's
// Code.
#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_transfer_records.def"
#undef QX_WIRE_RECORD
