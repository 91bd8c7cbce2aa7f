// Building blocks of the record codecs. A record codec is a list of its
// members in wire order, each with the codec of its type; a list codec is
// the element codec of its items. One codec encodes, decodes and frees, as
// the stream says, returns 1 or 0 and stops at the first member that fails.
//
//   bool_t xdr_QXCoordStruct(XDR *x, QXCoordStruct *r) {
//     return WireRecord<M<&QXCoordStruct::x, xdr_QXLong>,
//                       M<&QXCoordStruct::y, xdr_QXLong>>(x, r);
//   }
#ifndef QX_API_RPC_WIRE_CODEC_H
#define QX_API_RPC_WIRE_CODEC_H

#include <cstdint>
#include <type_traits>

#include "qxrpc/qxrpc.h"
#include "rpc/wire_transcode.h"

// The runtime's form of a typed codec.
template <typename T>
inline xdrproc_t AsProc(bool_t (*codec)(XDR *, T *)) {
  return reinterpret_cast<xdrproc_t>(codec);
}

// One member of a record and the codec of its type.
template <auto Member, auto Codec>
struct M {
  template <typename R>
  static bool_t Code(XDR *stream, R *record) {
    return Codec(stream, &(record->*Member));
  }
};

// The members of a record in wire order.
template <typename... Members, typename R>
inline bool_t WireRecord(XDR *stream, R *record) {
  return (Members::Code(stream, record) && ...);
}

// A record layout as a type: its members in wire order.
template <typename... Members>
struct WireLayout {
  template <typename R>
  static bool_t Code(XDR *stream, R *record) {
    return WireRecord<Members...>(stream, record);
  }
};

// A list record {count, items} of items coded by ItemCodec, no maximum.
template <auto ItemCodec, typename L>
inline bool_t WireList(XDR *stream, L *list) {
  using Item = std::remove_pointer_t<decltype(list->items)>;
  return qxrpc_xdr_array(stream, reinterpret_cast<char **>(&list->items), &list->count,
                         QXRPC_NO_MAXIMUM, sizeof(Item), AsProc<Item>(ItemCodec));
}

// Defines the codec of a list type from the codec of its items.
#define QX_WIRE_LIST(codec, ListType, itemCodec) \
  bool_t codec(XDR *stream, ListType *list) { return WireList<itemCodec>(stream, list); }

// An optional record: a presence word, then the record.
template <auto Codec, typename T>
inline bool_t WireOptional(XDR *stream, T **record) {
  return qxrpc_xdr_pointer(stream, reinterpret_cast<char **>(record), sizeof(T),
                           AsProc<T>(Codec));
}

// Fixed text fields: char[N] in memory, opaque[Wire] on the wire.
template <uint32_t Wire, size_t N>
inline bool_t WireFixedText(XDR *stream, char (*field)[N]) {
  static_assert(Wire <= N, "a fixed text cannot travel wider than its field");
  return XDRTranscodeFixedText(stream, *field, static_cast<uint32_t>(N), Wire);
}
template <size_t N>
inline bool_t WireFixed(XDR *stream, char (*field)[N]) {
  return XDRTranscodeFixedText(stream, *field, static_cast<uint32_t>(N), static_cast<uint32_t>(N));
}

// A char[N] field as a vector of N XDR chars (4 bytes each).
template <size_t N>
inline bool_t WireCharVector(XDR *stream, char (*field)[N]) {
  return XDRTranscodeCharVector(*field, stream, static_cast<uint32_t>(N));
}
// The first Wire characters of a char[N] field as a vector (an older layout
// of a narrower field); the text must end inside them.
template <uint32_t Wire, size_t N>
inline bool_t WireCharVectorOf(XDR *stream, char (*field)[N]) {
  static_assert(Wire <= N, "a vector cannot travel wider than its field");
  return XDRTranscodeCharVector(*field, stream, Wire);
}

// A member that a layout does not carry: nothing on the wire, the record's
// member left as it is.
struct Absent {
  template <typename R>
  static bool_t Code(XDR *, R *) {
    return TRUE;
  }
};

// string<Max>.
template <uint32_t Max>
inline bool_t WireString(XDR *stream, char **text) {
  return XDRTranscodeString(stream, text, Max);
}
constexpr uint32_t kNoMax = QXRPC_NO_MAXIMUM;

// Numbers and flags.
inline bool_t xdr_QXLong(XDR *stream, int32_t *value) { return qxrpc_xdr_long(stream, value); }
inline bool_t xdr_QXULong(XDR *stream, uint32_t *value) { return qxrpc_xdr_u_long(stream, value); }
inline bool_t xdr_QXInt(XDR *stream, int32_t *value) { return qxrpc_xdr_int(stream, value); }
inline bool_t xdr_QXUInt(XDR *stream, uint32_t *value) { return qxrpc_xdr_u_int(stream, value); }
inline bool_t xdr_QXDouble(XDR *stream, double *value) { return qxrpc_xdr_double(stream, value); }
// A one-byte flag, one 4-byte unit on the wire.
inline bool_t xdr_QXBoolean(XDR *stream, unsigned char *value) {
  return qxrpc_xdr_u_char(stream, value);
}
inline bool_t xdr_QXInternalId(XDR *stream, uint32_t *value) {
  return qxrpc_xdr_u_int(stream, value);
}
inline bool_t xdr_QXTimestamp(XDR *stream, int32_t *value) { return qxrpc_xdr_int(stream, value); }

#endif
