// Enciphered XDR blobs over the kit's RPC runtime and the encryption provider.
#include "qxcrypto/xdr_blob.h"

#include <openssl/crypto.h>

#include <cstdlib>

#include "qxcrypto/encrypt_provider.h"

namespace qx {
namespace crypto {

namespace {

// XDR routines take the stream and the record; the runtime's type is variadic.
bool_t RunRoutine(xdrproc_t routine, XDR *stream, void *record) {
  return reinterpret_cast<bool_t (*)(XDR *, void *)>(routine)(stream, record);
}

void WipeAndFree(uint8_t *buffer, size_t length) {
  if (!buffer) return;
  OPENSSL_cleanse(buffer, length);
  std::free(buffer);
}

}  // namespace

int32_t EncryptXDRBlob(const QXEncryptProvider *provider, ProviderState *state, const ProviderKey *key,
                       xdrproc_t routine, void *record, uint8_t **out, uint32_t *outLength) {
  if (!out || !outLength || !routine) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  *outLength = 0;
  const QXEncryptProvider *table = provider ? provider : CurrentEncryptProvider();
  if (!table) return QX_CRYPTO_FAILED;
  uint32_t size = qxrpc_xdr_sizeof(nullptr, routine, record);
  if (size == 0) return kXdrBlobEmpty;
  auto *buffer = static_cast<uint8_t *>(std::calloc(size, 1));
  if (!buffer) return QX_CRYPTO_NO_MEMORY;
  XDR stream;
  qxrpc_xdrmem_create(nullptr, &stream, reinterpret_cast<char *>(buffer), size, XDR_ENCODE);
  bool_t encoded = RunRoutine(routine, &stream, record);
  XDR_DESTROY(&stream);
  if (!encoded) {
    WipeAndFree(buffer, size);
    return kXdrBlobEncodeFailed;
  }
  int32_t rc = table->ProviderEncrypt(state, key, buffer, size, out, outLength);
  WipeAndFree(buffer, size);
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
  XDR stream;
  static char empty = 0;
  qxrpc_xdrmem_create(nullptr, &stream, plain ? reinterpret_cast<char *>(plain) : &empty, plainLength,
                      XDR_DECODE);
  bool_t decoded = RunRoutine(routine, &stream, record);
  XDR_DESTROY(&stream);
  WipeAndFree(plain, plainLength);
  return decoded ? QX_CRYPTO_OK : QX_CRYPTO_BAD_CHECK_VALUE;
}

}  // namespace crypto
}  // namespace qx
