/*
 * Codes the records of the session-key exchange and of the enciphered call over XDR. Each exchange
 * record is one member list in a template over the control-record codec. A macro stamps out the
 * _v8, _v11 and _v12 entry points, and the _v8 ones use the version-7 control record. The envelope
 * records carry no control record and exist only in a _v8 form. The kept reply reads its payload
 * into a buffer owned by the caller, in bounded steps, instead of sizing it from the claimed count
 * at once.
 */
#include "rpc/wire_key_exchange.h"

#include <algorithm>

namespace {

// Exactly kKeyRandomSize bytes with no length word; 20 is a multiple of 4, so no padding follows.
bool_t xdr_KeyRandom(XDR *stream, uint8_t (*random)[kKeyRandomSize]) {
  return qxrpc_xdr_opaque(stream, reinterpret_cast<char *>(*random), kKeyRandomSize);
}

// Members are coded in the listed order, control record first; Control selects the generation's
// control-record codec.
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

// Bytes read per step into a kept buffer; a multiple of 4, so only the last
// step carries the padding.
constexpr uint32_t kKeptReadStep = 64 * 1024;

bool_t xdr_KeptBytes(XDR *stream, qx::crypto::BlobBuffer *kept, uint32_t *count) {
  switch (stream->x_op) {
    // Nothing is freed, because the buffer belongs to its owner and outlives the call.
    case XDR_FREE:
      return TRUE;
    case XDR_ENCODE:
      // Refuses to send more bytes than the buffer holds; a zero count sends only the count word.
      if (*count > kept->capacity || !xdr_QXUInt(stream, count)) return FALSE;
      return *count == 0 || qxrpc_xdr_opaque(stream, reinterpret_cast<char *>(kept->bytes), *count);
    case XDR_DECODE: {
      uint32_t size = 0;
      // The size limit is checked before any growth, so a large claimed size reserves nothing by
      // itself.
      if (!xdr_QXUInt(stream, &size) || size > QXRPC_MAX_DECODED_BYTES) return FALSE;
      size_t done = 0;
      while (done < size) {
        size_t step = std::min<size_t>(size - done, kKeptReadStep);
        // Grows only when the next step would overrun, doubling capacity but never past the
        // claimed size, and keeps the `done` bytes already read. For 200000 bytes into an empty
        // buffer the capacity goes 65536, 131072, 200000, and the last step of 3392 bytes then
        // fits without growth.
        if (done + step > kept->capacity &&
            !qx::crypto::GrowBlobBuffer(
                kept, std::max(done + step, std::min<size_t>(kept->capacity * 2, size)), done))
          return FALSE;
        if (!qxrpc_xdr_opaque(stream, reinterpret_cast<char *>(kept->bytes + done),
                              static_cast<uint32_t>(step)))
          return FALSE;
        done += step;
      }
      *count = size;
      return TRUE;
    }
  }
  return FALSE;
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

// Same bytes on the wire as xdr_EncryptedCallResult_v8: the counted payload, then the trailer
// word.
bool_t xdr_KeptEncryptedCallResult_v8(XDR *stream, KeptEncryptedCallResult *record) {
  return xdr_KeptBytes(stream, record->kept, &record->count) &&
         xdr_QXUInt(stream, &record->trailer);
}
