// Enciphered XDR blobs over the kit's RPC runtime and the encryption provider.
#include "qxcrypto/xdr_blob.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qxcrypto/encrypt_provider.h"

namespace qx {
namespace crypto {

namespace {

// XDR routines take the stream and the record; the runtime's type is variadic.
bool_t RunRoutine(xdrproc_t routine, XDR *stream, void *record) {
  // The runtime's xdrproc_t is cast back to the two-argument form each routine here is called
  // with: a stream and a record pointer.
  return reinterpret_cast<bool_t (*)(XDR *, void *)>(routine)(stream, record);
}

void WipeAndFree(uint8_t *buffer, size_t length) {
  if (!buffer) return;
  // The bytes are scrubbed before free, so the allocator never gets back memory that still holds
  // plain record data; a null buffer is a no-op.
  OPENSSL_cleanse(buffer, length);
  std::free(buffer);
}

}  // namespace

namespace {

// Encodes `record` into the `size` bytes at `buffer` (as sized by
// qxrpc_xdr_sizeof); wipes them when encoding fails.
bool EncodeInto(xdrproc_t routine, void *record, uint8_t *buffer, uint32_t size) {
  XDR stream;
  // The stream writes only into `buffer`, and `size` caps it, so an encoder that wants more bytes
  // fails instead of overrunning.
  qxrpc_xdrmem_create(nullptr, &stream, reinterpret_cast<char *>(buffer), size, XDR_ENCODE);
  bool_t encoded = RunRoutine(routine, &stream, record);
  XDR_DESTROY(&stream);
  // Only the failure path wipes, as on success the caller still needs the encoded bytes.
  if (!encoded) OPENSSL_cleanse(buffer, size);
  return encoded != 0;
}

// Decodes the `length` plain bytes at `plain` into `record`.
int32_t DecodeFrom(xdrproc_t routine, uint8_t *plain, uint32_t length, void *record) {
  XDR stream;
  // A null `plain` from a provider that returned no bytes still gets a valid one-byte address, so
  // the routine sees an empty stream of `length` bytes rather than a null one.
  static char empty = 0;
  qxrpc_xdrmem_create(nullptr, &stream, plain ? reinterpret_cast<char *>(plain) : &empty, length,
                      XDR_DECODE);
  bool_t decoded = RunRoutine(routine, &stream, record);
  XDR_DESTROY(&stream);
  return decoded ? QX_CRYPTO_OK : QX_CRYPTO_BAD_CHECK_VALUE;
}

}  // namespace

int32_t EncryptXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                       xdrproc_t routine, void *record, uint8_t **out, uint32_t *outLength) {
  // The outputs are cleared first, so every later return leaves them as null and zero unless
  // encryption succeeds.
  if (!out || !outLength || !routine) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  *outLength = 0;
  const QXEncryptProvider *table = provider ? provider : CurrentEncryptProvider();
  if (!table) return QX_CRYPTO_FAILED;
  uint32_t size = qxrpc_xdr_sizeof(nullptr, routine, record);
  // A zero size is reported as its own code before any allocation.
  if (size == 0) return kXdrBlobEmpty;
  auto *buffer = static_cast<uint8_t *>(std::calloc(size, 1));
  if (!buffer) return QX_CRYPTO_NO_MEMORY;
  if (!EncodeInto(routine, record, buffer, size)) {
    // EncodeInto has already wiped the buffer on this path, so a plain free is enough.
    std::free(buffer);
    return kXdrBlobEncodeFailed;
  }
  int32_t rc = table->ProviderEncrypt(state, key, buffer, size, out, outLength);
  WipeAndFree(buffer, size);
  // The outputs are reset on failure, so callers never see anything the provider may have set
  // partly.
  if (rc != QX_CRYPTO_OK) {
    *out = nullptr;
    *outLength = 0;
  }
  return rc;
}

int32_t DecryptXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                       xdrproc_t routine, const uint8_t *data, uint32_t length, void *record) {
  if (!routine) return QX_CRYPTO_MISSING_ARGUMENT;
  const QXEncryptProvider *table = provider ? provider : CurrentEncryptProvider();
  if (!table) return QX_CRYPTO_FAILED;
  uint8_t *plain = nullptr;
  uint32_t plainLength = 0;
  int32_t rc = table->ProviderDecrypt(state, key, data, length, &plain, &plainLength);
  if (rc != QX_CRYPTO_OK) return rc;
  rc = DecodeFrom(routine, plain, plainLength, record);
  WipeAndFree(plain, plainLength);
  return rc;
}

bool GrowBlobBuffer(BlobBuffer *buffer, size_t capacity, size_t keep) {
  // The buffer never shrinks: asking for 32 bytes of a 64-byte buffer returns true and changes
  // nothing.
  if (capacity <= buffer->capacity) return true;
  auto *bigger = static_cast<uint8_t *>(std::malloc(capacity));
  if (!bigger) return false;
  // Only the first `keep` bytes survive, bounded by the old capacity; every caller in this file
  // passes 0, so the new buffer starts with undefined contents.
  if (keep != 0) std::memcpy(bigger, buffer->bytes, std::min(keep, buffer->capacity));
  WipeAndFree(buffer->bytes, buffer->capacity);
  buffer->bytes = bigger;
  buffer->capacity = capacity;
  return true;
}

void ReleaseBlobBuffer(BlobBuffer *buffer) {
  WipeAndFree(buffer->bytes, buffer->capacity);
  buffer->bytes = nullptr;
  buffer->capacity = 0;
}

int32_t SealXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                    xdrproc_t routine, void *record, BlobBuffer *buffer, uint32_t *outLength) {
  if (!buffer || !outLength || !routine) return QX_CRYPTO_MISSING_ARGUMENT;
  *outLength = 0;
  const QXEncryptProvider *table = provider ? provider : CurrentEncryptProvider();
  if (!table) return QX_CRYPTO_FAILED;
  uint32_t size = qxrpc_xdr_sizeof(nullptr, routine, record);
  if (size == 0) return kXdrBlobEmpty;
  // The extra kSealRoom bytes give the in-place path room to grow the sealed text beyond the
  // encoded size.
  if (!GrowBlobBuffer(buffer, static_cast<size_t>(size) + kSealRoom, 0)) return QX_CRYPTO_NO_MEMORY;
  if (!EncodeInto(routine, record, buffer->bytes, size)) return kXdrBlobEncodeFailed;
  // Comparing the function pointer picks the in-place path only for the built-in encryptor; any
  // other provider gets a separate output copy.
  if (table->ProviderEncrypt == BuiltinEncryptPayload) {
    int32_t rc = BuiltinSealPayloadInPlace(key, buffer->bytes, size, buffer->capacity, outLength);
    if (rc != QX_CRYPTO_OK) OPENSSL_cleanse(buffer->bytes, size);
    return rc;
  }
  uint8_t *sealed = nullptr;
  uint32_t sealedLength = 0;
  int32_t rc = table->ProviderEncrypt(state, key, buffer->bytes, size, &sealed, &sealedLength);
  OPENSSL_cleanse(buffer->bytes, size);
  // The grow is skipped when the sealed text already fits within size plus kSealRoom, and it
  // discards the old contents, which the wipe above has already cleared.
  if (rc == QX_CRYPTO_OK && !GrowBlobBuffer(buffer, sealedLength, 0)) rc = QX_CRYPTO_NO_MEMORY;
  if (rc == QX_CRYPTO_OK) {
    if (sealedLength != 0) std::memcpy(buffer->bytes, sealed, sealedLength);
    *outLength = sealedLength;
  }
  std::free(sealed);
  return rc;
}

int32_t OpenXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                    xdrproc_t routine, uint8_t *data, uint32_t length, void *record) {
  if (!routine) return QX_CRYPTO_MISSING_ARGUMENT;
  const QXEncryptProvider *table = provider ? provider : CurrentEncryptProvider();
  if (!table) return QX_CRYPTO_FAILED;
  // For any other provider the copying decrypt runs, and `data` is left as it came in.
  if (table->ProviderDecrypt != BuiltinDecryptPayload)
    return DecryptXDRBlob(table, state, key, routine, data, length, record);
  uint32_t plainLength = 0;
  int32_t rc = BuiltinOpenPayloadInPlace(key, data, length, &plainLength);
  if (rc != QX_CRYPTO_OK) return rc;
  rc = DecodeFrom(routine, data, plainLength, record);
  // The built-in path decrypts in the caller's buffer, so the plain bytes are scrubbed there after
  // decoding.
  OPENSSL_cleanse(data, plainLength);
  return rc;
}

}  // namespace crypto
}  // namespace qx
