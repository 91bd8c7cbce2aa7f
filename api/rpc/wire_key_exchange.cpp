#include "rpc/wire_key_exchange.h"

namespace {

bool_t xdr_KeyRandom(XDR *stream, uint8_t (*random)[kKeyRandomSize]) {
  return qxrpc_xdr_opaque(stream, reinterpret_cast<char *>(*random), kKeyRandomSize);
}

template <auto Control>
bool_t CodeExchangeKeyArgs(XDR *stream, ExchangeKeyArgs *record) {
  return WireRecord<M<&ExchangeKeyArgs::control, Control>,
                    M<&ExchangeKeyArgs::clientRandom, xdr_KeyRandom>>(stream, record);
}

template <auto Control>
bool_t CodeExchangeKeyResult(XDR *stream, ExchangeKeyResult *record) {
  return WireRecord<M<&ExchangeKeyResult::control, Control>,
                    M<&ExchangeKeyResult::serverRandom, xdr_KeyRandom>,
                    M<&ExchangeKeyResult::keySerial, xdr_QXInt>,
                    M<&ExchangeKeyResult::status, xdr_QXStatusList>>(stream, record);
}

template <auto Control>
bool_t CodeConfirmKeyArgs(XDR *stream, ConfirmKeyArgs *record) {
  return WireRecord<M<&ConfirmKeyArgs::control, Control>, M<&ConfirmKeyArgs::keySerial, xdr_QXInt>,
                    M<&ConfirmKeyArgs::secret, xdr_WireBytes>>(stream, record);
}

}  // namespace

bool_t xdr_WireBytes(XDR *stream, WireBytes *bytes) {
  return qxrpc_xdr_bytes(stream, reinterpret_cast<char **>(&bytes->bytes), &bytes->count,
                         QXRPC_NO_MAXIMUM);
}

#define QX_GENERATION(suffix, control)                                             \
  bool_t xdr_ExchangeKeyArgs##suffix(XDR *stream, ExchangeKeyArgs *record) {       \
    return CodeExchangeKeyArgs<xdr_WireControlRecord##control>(stream, record);    \
  }                                                                                \
  bool_t xdr_ExchangeKeyResult##suffix(XDR *stream, ExchangeKeyResult *record) {   \
    return CodeExchangeKeyResult<xdr_WireControlRecord##control>(stream, record);  \
  }                                                                                \
  bool_t xdr_ConfirmKeyArgs##suffix(XDR *stream, ConfirmKeyArgs *record) {         \
    return CodeConfirmKeyArgs<xdr_WireControlRecord##control>(stream, record);     \
  }
QX_GENERATION(_v8, _v7)
QX_GENERATION(_v11, _v11)
QX_GENERATION(_v12, _v12)
#undef QX_GENERATION

bool_t xdr_EncryptedCallArgs_v8(XDR *stream, EncryptedCallArgs *record) {
  return WireRecord<M<&EncryptedCallArgs::payload, xdr_WireBytes>,
                    M<&EncryptedCallArgs::keySerial, xdr_QXInt>>(stream, record);
}

bool_t xdr_EncryptedCallResult_v8(XDR *stream, EncryptedCallResult *record) {
  return WireRecord<M<&EncryptedCallResult::payload, xdr_WireBytes>,
                    M<&EncryptedCallResult::trailer, xdr_QXUInt>>(stream, record);
}
