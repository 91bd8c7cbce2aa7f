// Binding of the process's encryption provider.
//
// The outside encryption library "qxencrypt70" (libqxencrypt70.so), when it
// can be loaded, fills the 13 slots of QXEncryptProvider by ordinal:
//
//   slot                         ordinal   slot                        ordinal
//   ProviderInit                    2      ProviderDecrypt                 9
//   ProviderTerm                    3      ProviderGetCapabilities        12
//   ProviderGenerateKeyPair         4      ProviderTestValue              13
//   ProviderRandomBytes             1      ProviderCheckKeyAlgorithm      14
//   ProviderPublicEncrypt           5      ProviderCheckDataAlgorithm     15
//   ProviderPrivateDecrypt          6
//   ProviderDeriveSessionKeys       7
//   ProviderEncrypt                 8
//
// with the slot types of provider.h. The library is looked up by its plain
// name through the dynamic loader's path, then beside the library holding
// this code (an absolute path; the current directory is never searched). It
// is trusted code installed with the kit. Otherwise the built-in provider
// serves.
//
// Tables are immutable once published: a binding publishes a new table
// through an atomic pointer and never changes one in use, so a session keeps
// the table it was initialised with (CurrentEncryptProvider) until it ends.
#ifndef QX_CRYPTO_ENCRYPT_PROVIDER_H
#define QX_CRYPTO_ENCRYPT_PROVIDER_H

#include <cstdint>

#include "qxcrypto/provider.h"

namespace qx {
namespace crypto {

// The ordinals of qxencrypt70 in slot order.
extern const uint16_t kEncryptProviderOrdinals[13];

// Binds qxencrypt70 when it can be loaded and is not bound yet. 0 when bound
// or absent; 9011 when it was loaded but lacks an ordinal (it is unloaded and
// the current table is left as it was).
int32_t LoadEncryptProvider();

// Publishes the built-in table unless the outside library is bound.
void InstallBuiltinEncryptProvider();

// The published table, or null before either of the two calls above.
const QXEncryptProvider *CurrentEncryptProvider();

// 1 when the outside library is bound.
uint8_t EncryptProviderBoundFromLibrary();

// Call wrappers over the published table; 9005 when no table is published.
int32_t ProviderInit(ProviderState *state);
int32_t ProviderTerm(ProviderState *state);
int32_t ProviderRandomBytes(ProviderState *state, uint32_t count, uint8_t *buffer);
int32_t ProviderPublicEncrypt(ProviderState *state, const ProviderPublicKey *publicKey, const uint8_t *data,
                              uint32_t length, uint8_t **out, uint32_t *outLength);
int32_t ProviderDeriveSessionKeys(ProviderState *state, int32_t dataAlgorithm, const uint8_t *secret,
                                  const uint8_t *serverRandom, const uint8_t *clientRandom, ProviderKey *replyKey,
                                  ProviderKey *requestKey);
int32_t ProviderEncrypt(ProviderState *state, const ProviderKey *key, const uint8_t *data, uint32_t length,
                        uint8_t **out, uint32_t *outLength);
int32_t ProviderDecrypt(ProviderState *state, const ProviderKey *key, const uint8_t *data, uint32_t length,
                        uint8_t **out, uint32_t *outLength);
int32_t ProviderCheckKeyAlgorithm(int32_t code);
int32_t ProviderCheckDataAlgorithm(int32_t code);

}  // namespace crypto
}  // namespace qx

#endif
