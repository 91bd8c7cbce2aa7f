// The records of the server-information procedures: 36 (server information),
// 57 (server statistics) and 97 (server information asked in the clear
// before any key exchange) share one request of option numbers and one reply
// of option values. Codecs are named for the first protocol version of their
// layout: _v7 for protocols 7 to 10 (control record generation 1), _v11 and
// _v12.
#ifndef QX_API_RPC_WIRE_SERVER_INFO_H
#define QX_API_RPC_WIRE_SERVER_INFO_H

#include "rpc/wire_core.h"
#include "rpc/wire_values.h"

struct InfoRequestArgs {
  WireControlRecord control;
  QXUnsignedIntList options;
};

struct ServerInfoResult {
  WireControlRecord control;
  QXServerInfoList info;
  QXStatusList status;
};

bool_t xdr_InfoRequestArgs_v7(XDR *stream, InfoRequestArgs *record);
bool_t xdr_InfoRequestArgs_v11(XDR *stream, InfoRequestArgs *record);
bool_t xdr_InfoRequestArgs_v12(XDR *stream, InfoRequestArgs *record);
bool_t xdr_ServerInfoResult_v7(XDR *stream, ServerInfoResult *record);
bool_t xdr_ServerInfoResult_v11(XDR *stream, ServerInfoResult *record);
bool_t xdr_ServerInfoResult_v12(XDR *stream, ServerInfoResult *record);

#endif
