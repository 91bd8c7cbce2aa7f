/*
 * Defines the XDR codecs of the administration records. Signal lists come in a full form, with the
 * kind and the argument, and in a code-only form for protocols 7 and 8. The records of procedures
 * 26, 27 and 28 and the timestamp request use layouts over G1 control records, while the
 * server-info and signal layouts take their control codec as a parameter. Each codec listed in
 * wire_admin_records.def is defined by forwarding to its layout's Code.
 */
#include "rpc/wire_admin_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

bool_t SignalItem(XDR *stream, QXSignalStruct *item) {
  return WireRecord<M<&QXSignalStruct::signalType, xdr_QXUInt>,
                    M<&QXSignalStruct::signalArgument, WireString<kNoMax>>>(stream, item);
}

// Protocols 7 and 8: the signal's code alone.
bool_t SignalCode(XDR *stream, QXSignalStruct *item) {
  // The argument is not carried in either direction.
  return xdr_QXUInt(stream, &item->signalType);
}
QX_WIRE_LIST(SignalCodes, QXSignalList, SignalCode)

}  // namespace

QX_WIRE_LIST(xdr_QXSignalList, QXSignalList, SignalItem)

namespace {

using namespace wirev12;

// A counted text of at most 256 bytes.
bool_t CountedText256(XDR *stream, QXCountedText *text) {
  constexpr uint32_t kMax = 256;
  if (stream->x_op == XDR_ENCODE && text->length > kMax) return FALSE;
  if (!xdr_QXCountedText(stream, text)) return FALSE;
  // Encoding refuses a text over 256 bytes before writing anything; decoding reads a 300-byte text
  // first and only then fails the record.
  return stream->x_op != XDR_DECODE || text->length <= kMax;
}

using Proc26ResultLayout =
    Layout<Control<Proc26Result, G1>, M<&Proc26Result::ids, xdr_QXInternalIdList>,
           M<&Proc26Result::shortText, CountedText256>,
           M<&Proc26Result::text, xdr_QXCountedText>, M<&Proc26Result::time, xdr_QXTimestamp>,
           M<&Proc26Result::firstName, xdr_QXName31>, M<&Proc26Result::secondName, xdr_QXName31>,
           M<&Proc26Result::lastText, xdr_QXCountedText>, Status<Proc26Result>>;
bool_t Proc27TextsCodec(XDR *stream, Proc27Texts *texts) {
  using T = Proc27Texts;
  return WireRecord<M<&T::ids, xdr_QXInternalIdList>, M<&T::shortText, WireString<256>>,
                    M<&T::text, WireString<kNoMax>>, M<&T::shortName, WireString<31>>,
                    M<&T::lastText, WireString<kNoMax>>>(stream, texts);
}
using Proc27ArgsLayout =
    Layout<Control<Proc27Args, G1>, M<&Proc27Args::name, WireString<31>>,
           M<&Proc27Args::option, xdr_QXUInt>, M<&Proc27Args::secondName, WireString<31>>,
           M<&Proc27Args::texts, Proc27TextsCodec>>;
using Proc28ArgsLayout =
    Layout<Control<Proc28Args, G1>, M<&Proc28Args::name, WireString<31>>,
           M<&Proc28Args::texts, Proc27TextsCodec>>;
using TimestampArgsLayout =
    Layout<Control<TimestampArgs, G1>, M<&TimestampArgs::time, xdr_QXTimestamp>>;

template <WireControlCodec G = G3>
using SetServerInfoLayout =
    Layout<Control<SetServerInfoArgs, G>, M<&SetServerInfoArgs::options, xdr_QXServerInfoList>>;
// The Signals parameter lets a protocol swap in SignalCodes.
template <WireControlCodec G = G3, auto Signals = xdr_QXSignalList>
using SignalLayout = Layout<Control<SignalArgs, G>, M<&SignalArgs::signals, Signals>>;

}  // namespace

// Each .def row yields a codec that only forwards to its layout; the header declares the same
// rows.
#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_admin_records.def"
#undef QX_WIRE_RECORD
