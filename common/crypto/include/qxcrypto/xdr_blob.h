// Enciphered XDR blobs: a record encoded through a memory XDR stream and
// enciphered by the encryption provider, and back. The payload of an
// enciphered call travels in this form.
#ifndef QX_CRYPTO_XDR_BLOB_H
#define QX_CRYPTO_XDR_BLOB_H

#include <cstddef>
#include <cstdint>

#include "qxcrypto/provider.h"
#include "qxrpc/qxrpc.h"

namespace qx {
namespace crypto {

// Result numbers of the blob routines (besides the provider's own).
constexpr int32_t kXdrBlobEmpty = 9008;         // the record encodes to 0 bytes
constexpr int32_t kXdrBlobEncodeFailed = 9009;  // the XDR routine failed to encode

// Encodes `record` with `routine` (sized on the calling thread's runtime
// instance) and enciphers it with `provider` (null: the published table)
// under `key`. On success *out is a new buffer (free) of *outLength bytes;
// on failure *out is null. Returns 0, 9008, 9009, 300 or the provider's
// number.
int32_t EncryptXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                       xdrproc_t routine, void *record, uint8_t **out, uint32_t *outLength);

// Deciphers `data` and decodes it into `record`. Returns the provider's
// number when deciphering fails (record untouched), 9004 when the deciphered
// bytes do not decode (what was decoded stays in the record for the caller
// to release with the runtime's free routine), else 0.
int32_t DecryptXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                       xdrproc_t routine, const uint8_t *data, uint32_t length, void *record);

// A buffer kept from call to call (one per connection): grown when a payload
// needs more room, never shrunk, so a run of calls of one size touches fresh
// memory once. Zero-initialised it is empty.
struct BlobBuffer {
  uint8_t *bytes;
  size_t capacity;
};

// Makes room for `capacity` bytes, keeping the first `keep` bytes; what the
// old block held is wiped. False when memory runs out (the buffer is as it
// was).
bool GrowBlobBuffer(BlobBuffer *buffer, size_t capacity, size_t keep);
// Wipes and frees the buffer; it is empty again.
void ReleaseBlobBuffer(BlobBuffer *buffer);

// EncryptXDRBlob into `buffer`: on success its first *outLength bytes are
// the enciphered payload. The built-in provider enciphers the encoding where
// it lies; an outside provider's buffer is copied in and freed. Same numbers
// as EncryptXDRBlob.
int32_t SealXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                    xdrproc_t routine, void *record, BlobBuffer *buffer, uint32_t *outLength);

// DecryptXDRBlob of `length` bytes at `data`, which the built-in provider
// deciphers in place (the plain bytes are wiped once decoded; on failure
// `data` holds nothing of use). Same numbers as DecryptXDRBlob.
int32_t OpenXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                    xdrproc_t routine, uint8_t *data, uint32_t length, void *record);

}  // namespace crypto
}  // namespace qx

#endif
