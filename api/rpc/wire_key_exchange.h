// The records of the session-key exchange and of the enciphered call:
// procedure 95 sends the client's random bytes and gets the server's with a
// key serial; procedure 96 sends the secret enciphered under the server's
// public key (its reply is a text reply holding the server's proof); every
// enciphered call travels as its procedure number OR 0x8000 with the
// envelope records, whose payload bytes are never converted.
#ifndef QX_API_RPC_WIRE_KEY_EXCHANGE_H
#define QX_API_RPC_WIRE_KEY_EXCHANGE_H

#include "qxcrypto/xdr_blob.h"
#include "rpc/wire_core.h"
#include "rpc/wire_values.h"

constexpr uint32_t kKeyRandomSize = 20;
constexpr uint32_t kEncipheredProcedureBit = 0x8000;

// Counted bytes, opaque<> on the wire.
struct WireBytes {
  uint32_t count;
  uint8_t *bytes;
};
bool_t xdr_WireBytes(XDR *stream, WireBytes *bytes);

struct ExchangeKeyArgs {
  WireControlRecord control;
  uint8_t clientRandom[kKeyRandomSize];
};

struct ExchangeKeyResult {
  WireControlRecord control;
  uint8_t serverRandom[kKeyRandomSize];
  int32_t keySerial;
  QXStatusList status;
};

struct ConfirmKeyArgs {
  WireControlRecord control;
  int32_t keySerial;
  WireBytes secret;
};

struct EncryptedCallArgs {
  WireBytes payload;
  int32_t keySerial;
};

struct EncryptedCallResult {
  WireBytes payload;
  uint32_t trailer;
};

// The envelope reply read into a buffer kept from call to call (the
// connection's): the payload's `count` bytes land at the start of `kept`,
// which grows as they arrive (a claimed count alone reserves nothing) and is
// never shrunk. The same bytes on the wire as EncryptedCallResult; encoding
// sends the first `count` bytes of `kept`, freeing leaves it to its owner.
struct KeptEncryptedCallResult {
  qx::crypto::BlobBuffer *kept;
  uint32_t count;
  uint32_t trailer;
};

bool_t xdr_ExchangeKeyArgs_v8(XDR *stream, ExchangeKeyArgs *record);
bool_t xdr_ExchangeKeyArgs_v11(XDR *stream, ExchangeKeyArgs *record);
bool_t xdr_ExchangeKeyArgs_v12(XDR *stream, ExchangeKeyArgs *record);
bool_t xdr_ExchangeKeyResult_v8(XDR *stream, ExchangeKeyResult *record);
bool_t xdr_ExchangeKeyResult_v11(XDR *stream, ExchangeKeyResult *record);
bool_t xdr_ExchangeKeyResult_v12(XDR *stream, ExchangeKeyResult *record);
bool_t xdr_ConfirmKeyArgs_v8(XDR *stream, ConfirmKeyArgs *record);
bool_t xdr_ConfirmKeyArgs_v11(XDR *stream, ConfirmKeyArgs *record);
bool_t xdr_ConfirmKeyArgs_v12(XDR *stream, ConfirmKeyArgs *record);
bool_t xdr_EncryptedCallArgs_v8(XDR *stream, EncryptedCallArgs *record);
bool_t xdr_EncryptedCallResult_v8(XDR *stream, EncryptedCallResult *record);
bool_t xdr_KeptEncryptedCallResult_v8(XDR *stream, KeptEncryptedCallResult *record);

#endif
