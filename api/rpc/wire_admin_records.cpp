#include "rpc/wire_admin_records.h"

#include "rpc/wire_layout_v12.h"

namespace {

using namespace wirev12;

bool_t SignalItem(XDR *stream, QXSignalStruct *item) {
  return WireRecord<M<&QXSignalStruct::signalType, xdr_QXUInt>,
                    M<&QXSignalStruct::signalArgument, WireString<kNoMax>>>(stream, item);
}

}  // namespace

QX_WIRE_LIST(xdr_QXSignalList, QXSignalList, SignalItem)

namespace {

using namespace wirev12;

template <WireControlCodec G = G3>
using SetServerInfoLayout =
    Layout<Control<SetServerInfoArgs, G>, M<&SetServerInfoArgs::options, xdr_QXServerInfoList>>;
template <WireControlCodec G = G3>
using SignalLayout = Layout<Control<SignalArgs, G>, M<&SignalArgs::signals, xdr_QXSignalList>>;

}  // namespace

#define QX_WIRE_RECORD(codec, Type, ...) \
  bool_t codec(XDR *stream, Type *record) { return __VA_ARGS__::Code(stream, record); }
#include "rpc/wire_admin_records.def"
#undef QX_WIRE_RECORD
