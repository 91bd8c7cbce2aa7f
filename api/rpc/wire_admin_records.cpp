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
  return xdr_QXUInt(stream, &item->signalType);
}
QX_WIRE_LIST(SignalCodes, QXSignalList, SignalCode)

}  // namespace

QX_WIRE_LIST(xdr_QXSignalList, QXSignalList, SignalItem)

namespace {

using namespace wirev12;

template <WireControlCodec G = G3>
using SetServerInfoLayout =
    Layout<Control<SetServerInfoArgs, G>, M<&SetServerInfoArgs::options, xdr_QXServerInfoList>>;
template <WireControlCodec G = G3, auto Signals = xdr_QXSignalList>
using SignalLayout = Layout<Control<SignalArgs, G>, M<&SignalArgs::signals, Signals>>;

}  // namespace

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_admin_records.def"
#undef QX_WIRE_RECORD
