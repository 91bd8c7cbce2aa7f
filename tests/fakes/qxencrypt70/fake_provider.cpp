// Test stand-in of the outside encryption library. Its functions are easy to
// recognise: capabilities 77/78, random bytes all 0x5A, and a "cipher" that
// XORs every byte with 0x5A.
#include <cstdlib>
#include <cstring>

#include "qx/qxdefs.h"
#include "qxcrypto/provider.h"

namespace {

// Allocates a new buffer that the caller releases with free, holding each input byte XORed with
// 0x5A; because XOR undoes itself, encrypting and then decrypting gives back the input. A zero
// length still allocates one byte, so the caller gets a non-null pointer with outLength 0.
int32_t XorCopy(const uint8_t *data, uint32_t length, uint8_t **out, uint32_t *outLength) {
  auto *buffer = static_cast<uint8_t *>(std::malloc(length ? length : 1));
  // On allocation failure it returns 300 and leaves out and outLength as they were.
  if (!buffer) return 300;
  for (uint32_t i = 0; i < length; ++i) buffer[i] = data[i] ^ 0x5A;
  *out = buffer;
  *outLength = length;
  return 0;
}

}  // namespace

extern "C" {

// Fills exactly count bytes with 0x5A and ignores the state, so buffer must hold count bytes.
QX_EXPORT int32_t FakeRandomBytes(ProviderState *, uint32_t count, uint8_t *buffer) {
  std::memset(buffer, 0x5A, count);
  return 0;
}

// The state must be non-null, because it is zeroed in full.
QX_EXPORT int32_t FakeInit(ProviderState *state) {
  std::memset(state, 0, sizeof *state);
  return 0;
}

QX_EXPORT int32_t FakeTerm(ProviderState *) { return 0; }

// Key pair generation always fails with 9006 and writes neither key.
QX_EXPORT int32_t FakeGenerateKeyPair(ProviderState *, int32_t, ProviderPublicKey *, ProviderPrivateKey *) {
  return 9006;
}

QX_EXPORT int32_t FakePublicEncrypt(ProviderState *, const ProviderPublicKey *, const uint8_t *data, uint32_t length,
                                    uint8_t **out, uint32_t *outLength) {
  return XorCopy(data, length, out, outLength);
}

QX_EXPORT int32_t FakePrivateDecrypt(ProviderState *, const ProviderPrivateKey *, const uint8_t *data,
                                     uint32_t length, uint8_t **out, uint32_t *outLength) {
  return XorCopy(data, length, out, outLength);
}

// Session key derivation always fails with 9007 and writes neither key.
QX_EXPORT int32_t FakeDeriveSessionKeys(ProviderState *, int32_t, const uint8_t *, const uint8_t *, const uint8_t *,
                                        ProviderKey *, ProviderKey *) {
  return 9007;
}

QX_EXPORT int32_t FakeEncrypt(ProviderState *, const ProviderKey *, const uint8_t *data, uint32_t length,
                              uint8_t **out, uint32_t *outLength) {
  // Worked example: data {1, 2, 3} gives three bytes, and the last is 0x03 ^ 0x5A = 0x59.
  return XorCopy(data, length, out, outLength);
}

QX_EXPORT int32_t FakeDecrypt(ProviderState *, const ProviderKey *, const uint8_t *data, uint32_t length,
                              uint8_t **out, uint32_t *outLength) {
  return XorCopy(data, length, out, outLength);
}

QX_EXPORT int32_t FakeGetCapabilities(int32_t *keyAlgorithm, int32_t *dataAlgorithm) {
  *keyAlgorithm = 77;
  *dataAlgorithm = 78;
  return 0;
}

// Each of these returns 1 only for its own code and 0 for any other code.
QX_EXPORT int32_t FakeTestValue(int32_t code) { return code == 78; }
QX_EXPORT int32_t FakeCheckKeyAlgorithm(int32_t code) { return code == 77; }
QX_EXPORT int32_t FakeCheckDataAlgorithm(int32_t code) { return code == 78; }

}  // extern "C"
