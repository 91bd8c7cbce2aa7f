// Protected texts as the server expects them: the table-driven text
// scrambler, the salted password digest, the 120-character enciphered
// password block and the multi-line enciphered text under a key text.
//
// These forms are the server's and are kept for it; they are weak (fixed keys,
// single DES, MD5) and must not be used for anything new. They always use the
// built-in ciphers, whatever outside provider the API library bound.
#ifndef QX_CRYPTO_TEXT_CIPHER_H
#define QX_CRYPTO_TEXT_CIPHER_H

#include <cstddef>
#include <cstdint>

#include "qxcrypto/provider.h"

namespace qx {
namespace crypto {

// The longest text that the scrambler, the digest and the password block take.
constexpr size_t kProtectedTextMax = 30;
// Length of the enciphered password block in base64, and of its buffer.
constexpr size_t kPasswordBlockChars = 120;
// Length of a password digest in base64.
constexpr size_t kPasswordHashChars = 28;

// Algorithm constants shared with the server (not keys).
constexpr uint8_t kHashPadByte = 0x20;            // pads the digested text to 30 bytes
constexpr uint32_t kScrambleKeyStart = 0x2F1Bu;   // start value of ScrambleKeyFromText
constexpr double kScrambleKeyMultiplier = 40503.0;  // its multiplier

// A key block or key text as the text ciphers take it.
struct TextKey {
  uint32_t length;
  const uint8_t *keyBytes;
};

// Scrambles a text of at most 30 bytes in place into exactly 30 characters and
// a zero byte; `text` must hold 31 bytes. An empty text stays empty. A longer
// text is cut to 30 bytes first.
void ScrambleText(uint32_t key, char *text);

// Reverses ScrambleText in place and removes the padding. A text that ends in
// a prefix of its pad row loses that tail: the form cannot tell the two apart.
// Never writes more bytes than the text holds.
void UnscrambleText(uint32_t key, char *text);

// The scramble key derived from a key text (null: the start value).
uint32_t ScrambleKeyFromText(const char *keyText);
// The scramble key of the password in the older control records: the key of
// the decimal text of the request's operation time.
uint32_t OperationTimeScrambleKey(int32_t operationTime);

// Replaces a text (buffer of at least 31 bytes) by the 28-character base64 of
// 5 random salt bytes and MD5(salt | text padded to 30 bytes with
// kHashPadByte). Returns 0, 300, 9005 or 9015 (null text).
int32_t HashPassword(char *text);

// Enciphers prefix (random) | text | LE32 length, optionally through the inner
// layer, then with the payload cipher under `key`. *out is a new buffer.
int32_t EncipherTextBlock(const uint8_t *text, uint32_t length, const ProviderKey *key, bool innerLayer,
                          uint32_t prefixLength, uint8_t **out, uint32_t *outLength);
// The reverse; *out is a new buffer of the text (null for an empty text).
int32_t DecipherTextBlock(const uint8_t *data, uint32_t length, const ProviderKey *key, bool innerLayer,
                          uint8_t **out, uint32_t *outLength);

// The inner layer: DES-CBC under 8 random key bytes and the key set's fixed IV,
// the key bytes appended after the ciphertext.
int32_t InnerLayerEncipher(const uint8_t *data, uint32_t length, uint8_t **out, uint32_t *outLength);
int32_t InnerLayerDecipher(const uint8_t *data, uint32_t length, uint8_t **out, uint32_t *outLength);

// Enciphers a text of at most 30 bytes under a 24-byte key block into exactly
// 120 base64 characters and a zero byte in `output` (121 bytes; may be the
// text's own buffer). Returns 0, 300, 9005, 9007, 9014 or 9015.
int32_t EncryptTextToBase64(const char *text, const TextKey *key, char *output);

// Deciphers a text made by EncryptTextToBase64 in place. On a failed decipher
// the text is emptied; a result longer than the base64 text is refused (9014)
// and the text kept. Returns 0, 300, 9004, 9007, 9014 or 9015.
int32_t DecryptTextFromBase64(const TextKey *key, char *text);

// Enciphers a text under a key text (first 8 bytes DES key, next 8 IV) into a
// new multi-line base64 text without its final line feed; mode > 0 puts the
// MD5 of the enciphered bytes in front. Returns 0, 300, 9005, 9007 or 9015.
int32_t EncryptTextWithKey(int32_t mode, const char *text, const char *keyText, char **out);
// The reverse. Returns 0, 300, 9004, 9007, 9014, 9015 or 9016.
int32_t DecryptTextWithKey(int32_t mode, const char *text, const char *keyText, char **out);

}  // namespace crypto
}  // namespace qx

#endif
