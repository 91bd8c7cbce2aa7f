// The pieces of the protocol-12 record layouts: the control record of the
// generation, and the members that most records share.
#ifndef QX_API_RPC_WIRE_LAYOUT_V12_H
#define QX_API_RPC_WIRE_LAYOUT_V12_H

#include "rpc/wire_core.h"

namespace wirev12 {

constexpr WireControlCodec G3 = xdr_WireControlRecord_v12;

template <typename... Members>
using Layout = WireLayout<Members...>;

template <typename R>
using Control = M<&R::control, G3>;
template <typename R>
using Status = M<&R::status, xdr_QXStatusList>;

}  // namespace wirev12

#endif
