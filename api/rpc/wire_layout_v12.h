// The pieces of the protocol-12 record layouts: the control record of the
// generation, and the members that most records share.
#ifndef QX_API_RPC_WIRE_LAYOUT_V12_H
#define QX_API_RPC_WIRE_LAYOUT_V12_H

#include "rpc/wire_core.h"

namespace wirev12 {

constexpr WireControlCodec G3 = xdr_WireControlRecord_v12;
// The older generations: protocols 7 to 10, and 11. A layout that differs
// from protocol 12 only in its control record is the same member list with
// the generation as a parameter.
constexpr WireControlCodec G1 = xdr_WireControlRecord_v7;
constexpr WireControlCodec G2 = xdr_WireControlRecord_v11;

template <typename... Members>
using Layout = WireLayout<Members...>;

template <typename R, WireControlCodec G = G3>
using Control = M<&R::control, G>;
template <typename R>
using Status = M<&R::status, xdr_QXStatusList>;

}  // namespace wirev12

#endif
