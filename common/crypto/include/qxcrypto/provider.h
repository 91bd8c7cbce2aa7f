/*
 * The encryption provider: the 13 functions through which the API library
 * does all cryptography of the call path, their records, and the built-in
 * implementation (DES-CBC with an HMAC-MD5 check value, RSA with exponent 3,
 * on OpenSSL 3).
 *
 * The records and slot types are also the binary contract of the outside
 * encryption library "qxencrypt70", which exports the slots by ordinal (see
 * encrypt_provider.h). Buffers that a provider hands out are allocated with
 * malloc (the library heap) and freed by the caller with free.
 *
 * These ciphers are what the server speaks; they are kept for that and for
 * nothing new.
 */
#ifndef QX_CRYPTO_PROVIDER_H
#define QX_CRYPTO_PROVIDER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Provider result numbers. */
#define QX_CRYPTO_OK 0
#define QX_CRYPTO_NO_MEMORY 300
#define QX_CRYPTO_BAD_CHECK_VALUE 9004
#define QX_CRYPTO_FAILED 9005
#define QX_CRYPTO_BAD_KEY_ALGORITHM 9006
#define QX_CRYPTO_BAD_DATA_ALGORITHM 9007
#define QX_CRYPTO_PROVIDER_INCOMPLETE 9011
#define QX_CRYPTO_TEXT_TOO_LONG 9014
#define QX_CRYPTO_MISSING_ARGUMENT 9015
#define QX_CRYPTO_BAD_DIGEST 9016

/* Algorithm codes of the built-in provider. */
#define QX_KEY_ALGORITHM_RSA 4
#define QX_DATA_ALGORITHM_DES_HMAC 1

/* Per-session record owned by the provider; the API library only stores it. */
typedef struct ProviderState {
  void *data[4];
} ProviderState;

/* One direction's session key. Built-in: keyBytes holds the DES key (bytes
 * 0-7) and the CBC IV (bytes 8-15). */
typedef struct ProviderKey {
  uint8_t *keyBytes;
  uint32_t keyLength;
  uint8_t macKey[8];
  int32_t algorithm;
} ProviderKey;

/* The server's public key: built-in, the RSA modulus big-endian (exponent 3). */
typedef struct ProviderPublicKey {
  int32_t algorithm;
  uint8_t *keyBytes;
  uint32_t keyLength;
} ProviderPublicKey;

/* A private key: built-in, the text "<private exponent hex>\n<modulus hex>". */
typedef struct ProviderPrivateKey {
  int32_t algorithm;
  char *text;
  uint32_t textLength; /* including the terminating zero */
} ProviderPrivateKey;

typedef int32_t (*ProviderInitFn)(ProviderState *state);
typedef int32_t (*ProviderTermFn)(ProviderState *state);
typedef int32_t (*ProviderGenerateKeyPairFn)(ProviderState *state, int32_t keyAlgorithm,
                                             ProviderPublicKey *publicKey, ProviderPrivateKey *privateKey);
typedef int32_t (*ProviderRandomBytesFn)(ProviderState *state, uint32_t count, uint8_t *buffer);
typedef int32_t (*ProviderPublicEncryptFn)(ProviderState *state, const ProviderPublicKey *publicKey,
                                           const uint8_t *data, uint32_t length, uint8_t **out,
                                           uint32_t *outLength);
typedef int32_t (*ProviderPrivateDecryptFn)(ProviderState *state, const ProviderPrivateKey *privateKey,
                                            const uint8_t *data, uint32_t length, uint8_t **out,
                                            uint32_t *outLength);
typedef int32_t (*ProviderDeriveSessionKeysFn)(ProviderState *state, int32_t dataAlgorithm,
                                               const uint8_t *secret /* 40 */,
                                               const uint8_t *serverRandom /* 20 */,
                                               const uint8_t *clientRandom /* 20 */, ProviderKey *replyKey,
                                               ProviderKey *requestKey);
typedef int32_t (*ProviderCipherFn)(ProviderState *state, const ProviderKey *key, const uint8_t *data,
                                    uint32_t length, uint8_t **out, uint32_t *outLength);
typedef int32_t (*ProviderGetCapabilitiesFn)(int32_t *keyAlgorithm, int32_t *dataAlgorithm);
typedef int32_t (*ProviderCheckFn)(int32_t code);

/* The 13 slots, in binding order. */
typedef struct QXEncryptProvider {
  ProviderInitFn ProviderInit;
  ProviderTermFn ProviderTerm;
  ProviderGenerateKeyPairFn ProviderGenerateKeyPair;
  ProviderRandomBytesFn ProviderRandomBytes;
  ProviderPublicEncryptFn ProviderPublicEncrypt;
  ProviderPrivateDecryptFn ProviderPrivateDecrypt;
  ProviderDeriveSessionKeysFn ProviderDeriveSessionKeys;
  ProviderCipherFn ProviderEncrypt;
  ProviderCipherFn ProviderDecrypt;
  ProviderGetCapabilitiesFn ProviderGetCapabilities;
  ProviderCheckFn ProviderTestValue;
  ProviderCheckFn ProviderCheckKeyAlgorithm;
  ProviderCheckFn ProviderCheckDataAlgorithm;
  uint8_t boundFromLibrary;
} QXEncryptProvider;

#ifdef __cplusplus
}

namespace qx {
namespace crypto {

/* The built-in provider. The state argument is not used. */
int32_t BuiltinInit(ProviderState *state);
int32_t BuiltinTerm(ProviderState *state);
int32_t BuiltinRandomBytes(ProviderState *state, uint32_t count, uint8_t *buffer);
int32_t BuiltinGenerateKeyPair(ProviderState *state, int32_t keyAlgorithm, ProviderPublicKey *publicKey,
                               ProviderPrivateKey *privateKey);
int32_t BuiltinPublicEncrypt(ProviderState *state, const ProviderPublicKey *publicKey, const uint8_t *data,
                             uint32_t length, uint8_t **out, uint32_t *outLength);
int32_t BuiltinPrivateDecrypt(ProviderState *state, const ProviderPrivateKey *privateKey, const uint8_t *data,
                              uint32_t length, uint8_t **out, uint32_t *outLength);
int32_t BuiltinDeriveSessionKeys(ProviderState *state, int32_t dataAlgorithm, const uint8_t *secret,
                                 const uint8_t *serverRandom, const uint8_t *clientRandom, ProviderKey *replyKey,
                                 ProviderKey *requestKey);
int32_t BuiltinEncryptPayload(ProviderState *state, const ProviderKey *key, const uint8_t *data, uint32_t length,
                              uint8_t **out, uint32_t *outLength);
int32_t BuiltinDecryptPayload(ProviderState *state, const ProviderKey *key, const uint8_t *data, uint32_t length,
                              uint8_t **out, uint32_t *outLength);
/* The payload cipher of the built-in provider without a new buffer: seals
 * the `length` plain bytes at the start of `buffer` (of `capacity` bytes, at
 * least length + kSealRoom) into the enciphered payload in their place, and
 * opens an enciphered payload in place (its plain bytes at the start;
 * wiped when the check value is wrong). Same bytes and numbers as
 * BuiltinEncryptPayload / BuiltinDecryptPayload. */
constexpr uint32_t kSealRoom = 32; /* padding block and the 24-byte trailer */
int32_t BuiltinSealPayloadInPlace(const ProviderKey *key, uint8_t *buffer, uint32_t length, size_t capacity,
                                  uint32_t *outLength);
int32_t BuiltinOpenPayloadInPlace(const ProviderKey *key, uint8_t *data, uint32_t length, uint32_t *plainLength);
int32_t BuiltinGetCapabilities(int32_t *keyAlgorithm, int32_t *dataAlgorithm);
int32_t BuiltinIsDataAlgorithm(int32_t code);
int32_t BuiltinCheckKeyAlgorithm(int32_t code);

/* The table of the built-in functions (boundFromLibrary 0). */
const QXEncryptProvider &BuiltinEncryptProvider();

/* Frees and wipes what a provider handed out in a key record; resets it. */
void FreeProviderKey(ProviderKey *key);
void FreeProviderPublicKey(ProviderPublicKey *key);
void FreeProviderPrivateKey(ProviderPrivateKey *key);

/* Single DES in CBC mode with standard padding, from the kit's private
 * OpenSSL library context (the legacy provider is never loaded into the
 * process's default context). `out` needs length + 8 bytes. False on failure,
 * including bad padding on decryption. */
bool DesCbc(bool encrypt, const uint8_t key[8], const uint8_t iv[8], const uint8_t *in, size_t length,
            uint8_t *out, size_t *outLength);
/* HMAC-MD5 with an 8-byte key, and MD5 / SHA-1 one-shot digests. */
bool HmacMd5(const uint8_t key[8], const uint8_t *data, size_t length, uint8_t out[16]);
bool Md5(const uint8_t *data, size_t length, uint8_t out[16]);
bool Sha1(const uint8_t *data, size_t length, uint8_t out[20]);

}  // namespace crypto
}  // namespace qx
#endif

#endif /* QX_CRYPTO_PROVIDER_H */
