/*
 * Codes the server-information request and reply for each control-record generation. Two templates
 * take the control codec as a parameter and code it first, then the option numbers or the option
 * values and status list. A macro stamps out the _v7, _v11 and _v12 entry points from them.
 */
#include "rpc/wire_server_info.h"

namespace {

template <auto Control>
bool_t CodeInfoRequest(XDR *stream, InfoRequestArgs *record) {
  return WireRecord<M<&InfoRequestArgs::control, Control>,
                    M<&InfoRequestArgs::options, xdr_QXUnsignedIntList>>(stream, record);
}

template <auto Control>
bool_t CodeServerInfoResult(XDR *stream, ServerInfoResult *record) {
  return WireRecord<M<&ServerInfoResult::control, Control>,
                    M<&ServerInfoResult::info, xdr_QXServerInfoList>,
                    M<&ServerInfoResult::status, xdr_QXStatusList>>(stream, record);
}

}  // namespace

// One suffix names both the emitted codecs and the control-record codec they pass in, so each
// generation listed below needs an xdr_WireControlRecord with the same suffix.
#define QX_GENERATION(suffix)                                                   \
  bool_t xdr_InfoRequestArgs##suffix(XDR *stream, InfoRequestArgs *record) {    \
    return CodeInfoRequest<xdr_WireControlRecord##suffix>(stream, record);      \
  }                                                                             \
  bool_t xdr_ServerInfoResult##suffix(XDR *stream, ServerInfoResult *record) {  \
    return CodeServerInfoResult<xdr_WireControlRecord##suffix>(stream, record); \
  }
QX_GENERATION(_v7)
QX_GENERATION(_v11)
QX_GENERATION(_v12)
#undef QX_GENERATION
