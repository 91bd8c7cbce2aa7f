// Text scrambler, password digest and the enciphered text forms.
#include "qxcrypto/text_cipher.h"

#include <openssl/crypto.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "qxcrypto/base64.h"
#include "qxcrypto/key_set.h"
#include "scrambler_tables.h"

namespace qx {
namespace crypto {

namespace {

// Which substitution class a byte belongs to: its base, or 0 for bytes that
// the scrambler leaves alone (0-31, 127-159, 255).
int ClassBase(uint8_t c) {
  // Both ranges hold 95 values, so a byte's offset from its base is 0 to 94, one for each column
  // of a substitution row.
  if (c >= 32 && c <= 126) return 32;
  if (c >= 160 && c <= 254) return 160;
  return 0;
}

// A heap buffer that is wiped before it is freed.
struct SecretBuffer {
  uint8_t *data = nullptr;
  uint32_t length = 0;
  SecretBuffer() = default;
  SecretBuffer(const SecretBuffer &) = delete;
  SecretBuffer &operator=(const SecretBuffer &) = delete;
  // The destructor wipes and frees the buffer; copying is deleted so the buffer is freed exactly
  // once.
  ~SecretBuffer() { Reset(); }
  void Reset() {
    if (data) {
      OPENSSL_cleanse(data, length);
      std::free(data);
    }
    data = nullptr;
    length = 0;
  }
};

// Least significant byte first: 0x01020304 is stored as 04 03 02 01.
void PutLe32(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t GetLe32(const uint8_t *p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// The payload key of the text ciphers: the key bytes as given, a zero MAC key.
bool MakeTextProviderKey(const uint8_t *bytes, size_t length, ProviderKey *key) {
  // Keys shorter than 16 bytes are refused; the key only points at the caller's bytes, so they
  // must stay alive while it is used.
  if (!bytes || length < 16 || length > UINT32_MAX) return false;
  *key = ProviderKey{const_cast<uint8_t *>(bytes), static_cast<uint32_t>(length), {}, QX_DATA_ALGORITHM_DES_HMAC};
  return true;
}

// Leaves 128 below UINT32_MAX, so later additions such as the 4-byte length or the 8-byte inner
// key still fit in 32-bit lengths.
constexpr size_t kMaxTextBlock = UINT32_MAX - 128;

}  // namespace

void ScrambleText(uint32_t key, char *text) {
  // Null or empty text is left unchanged.
  if (!text || !*text) return;
  size_t len = strnlen(text, kProtectedTextMax);
  uint8_t work[32] = {};
  std::memcpy(work, text, len);
  // Shorter text is filled up from the pad row chosen by key % 11, so the scrambled result always
  // has exactly kProtectedTextMax characters.
  if (len < kProtectedTextMax) {
    std::memcpy(work + len, kScramblePadRows[key % kScramblePadRowCount], kProtectedTextMax - len);
  }
  // For key 100: shift = 5, row start = 9, permutation 100 & 7 = 4 and pad row 100 % 11 = 1.
  uint32_t shift = key % 95;
  uint32_t start = key % 13;
  for (size_t i = 0; i < kProtectedTextMax; ++i) {
    int base = ClassBase(work[i]);
    if (!base) continue;
    // Example with shift 5: 'A' (65) gives d = 65 - 32 + 5 = 38, wrapping past 94 back to 0.
    uint32_t d = work[i] - static_cast<uint32_t>(base) + shift;
    if (d >= 95) d -= 95;
    int row = kScrambleRowNumbers[start + i];
    work[i] = static_cast<uint8_t>(kScrambleSubstitution[row][d] + base);
  }
  // Output position j takes the substituted byte at perm[j], so the characters are also moved
  // around.
  const int16_t *perm = kScramblePermutation[key & 7];
  for (size_t j = 0; j < kProtectedTextMax; ++j) text[j] = static_cast<char>(work[perm[j]]);
  // The text buffer must hold kProtectedTextMax + 1 bytes, since the result is always that long.
  text[kProtectedTextMax] = '\0';
  OPENSSL_cleanse(work, sizeof work);
}

void UnscrambleText(uint32_t key, char *text) {
  if (!text || !*text) return;
  size_t len = strnlen(text, kProtectedTextMax);
  uint8_t scrambled[32] = {};
  uint8_t work[32] = {};
  std::memcpy(scrambled, text, len);
  const int16_t *perm = kScramblePermutation[key & 7];
  // Inverts the gather in ScrambleText by putting each byte back at position perm[j].
  for (size_t j = 0; j < kProtectedTextMax; ++j) work[perm[j]] = scrambled[j];
  uint32_t shift = key % 95;
  uint32_t start = key % 13;
  for (size_t i = 0; i < kProtectedTextMax; ++i) {
    int base = ClassBase(work[i]);
    if (!base) continue;
    const uint8_t *row = kScrambleSubstitution[kScrambleRowNumbers[start + i]];
    uint8_t value = static_cast<uint8_t>(work[i] - base);
    // The substitution is undone by searching the row for the scrambled offset; with shift 5 and a
    // match at x = 38, plain = 33, giving back byte 65.
    for (uint32_t k = 0; k < 95; ++k) {
      uint32_t x = (shift + k) % 95;
      if (row[x] == value) {
        int plain = static_cast<int>(x) - static_cast<int>(shift);
        if (plain < 0) plain += 95;
        work[i] = static_cast<uint8_t>(base + plain);
        break;
      }
    }
  }
  // Padding: from the last occurrence of the pad row's first character on,
  // the text must equal the start of the pad row.
  const char *pad = kScramblePadRows[key % kScramblePadRowCount];
  size_t n = strnlen(reinterpret_cast<char *>(work), kProtectedTextMax);
  for (size_t p = n; p-- > 0;) {
    if (work[p] != static_cast<uint8_t>(pad[0])) continue;
    // The tail is cut only when the text fills every position and everything from the last
    // pad-start character onward matches the beginning of the pad row.
    if (n == kProtectedTextMax && std::memcmp(work + p, pad, kProtectedTextMax - p) == 0) n = p;
    break;
  }
  // The result is never longer than the scrambled input it came from.
  if (n > len) n = len;
  std::memcpy(text, work, n);
  text[n] = '\0';
  OPENSSL_cleanse(work, sizeof work);
  OPENSSL_cleanse(scrambled, sizeof scrambled);
}

uint32_t ScrambleKeyFromText(const char *keyText) {
  // A null key text returns the starting value unchanged.
  if (!keyText) return kScrambleKeyStart;
  int64_t sum = kScrambleKeyStart;
  // Each byte is added as a signed value, so bytes above 127 lower the sum.
  for (const char *p = keyText; *p; ++p) sum += static_cast<int8_t>(*p);
  double value = std::trunc(static_cast<double>(sum) * kScrambleKeyMultiplier);
  double low = std::fmod(value, 4294967296.0);
  // fmod keeps the sign of a negative product, so one 2^32 step brings the value into 0 to
  // 4294967295.
  if (low < 0) low += 4294967296.0;
  return static_cast<uint32_t>(low);
}

uint32_t OperationTimeScrambleKey(int32_t operationTime) {
  char text[16];
  // The decimal text of the time, for example "-5", feeds the same derivation; the widest value
  // needs 12 bytes.
  std::snprintf(text, sizeof text, "%d", static_cast<int>(operationTime));
  return ScrambleKeyFromText(text);
}

int32_t HashPassword(char *text) {
  if (!text) return QX_CRYPTO_MISSING_ARGUMENT;
  // Overlong text is cut in place to kProtectedTextMax characters.
  if (strnlen(text, kProtectedTextMax + 1) > kProtectedTextMax) text[kProtectedTextMax] = '\0';
  size_t len = std::strlen(text);
  uint8_t input[5 + kProtectedTextMax];
  // Five fresh random bytes form a salt that is stored in front of the digest.
  if (BuiltinRandomBytes(nullptr, 5, input) != QX_CRYPTO_OK) return QX_CRYPTO_FAILED;
  // The password is padded to the full width with kHashPadByte, so the digest always covers 5 +
  // kProtectedTextMax bytes.
  std::memset(input + 5, kHashPadByte, kProtectedTextMax);
  std::memcpy(input + 5, text, len);
  uint8_t result[5 + 16];
  std::memcpy(result, input, 5);
  bool ok = Md5(input, sizeof input, result + 5);
  OPENSSL_cleanse(input, sizeof input);
  if (!ok) return QX_CRYPTO_FAILED;
  char encoded[35] = {};
  Base64Encode(result, sizeof result, nullptr, encoded);
  // 21 bytes of salt and digest encode to 28 Base64 characters; text must hold kPasswordHashChars
  // + 1 bytes.
  std::memcpy(text, encoded, kPasswordHashChars + 1);
  return QX_CRYPTO_OK;
}

int32_t InnerLayerEncipher(const uint8_t *data, uint32_t length, uint8_t **out, uint32_t *outLength) {
  if (!out || !outLength || (!data && length)) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  *outLength = 0;
  const KeySet *keys = GetKeySet();
  if (!keys) return QX_CRYPTO_MISSING_ARGUMENT;
  if (length > kMaxTextBlock) return QX_CRYPTO_MISSING_ARGUMENT;
  ProviderState state;
  BuiltinInit(&state);
  uint8_t key[8];
  // Each call uses a fresh random 8-byte key.
  int32_t rc = BuiltinRandomBytes(&state, sizeof key, key);
  auto *buffer = rc == QX_CRYPTO_OK ? static_cast<uint8_t *>(std::calloc(size_t{length} + 40, 1)) : nullptr;
  if (rc == QX_CRYPTO_OK && !buffer) rc = QX_CRYPTO_NO_MEMORY;
  size_t n = 0;
  static const uint8_t kEmpty = 0;
  // Null data with zero length is replaced by a one-byte constant, so DesCbc always gets a valid
  // pointer.
  if (rc == QX_CRYPTO_OK && !DesCbc(true, key, keys->innerIV, data ? data : &kEmpty, length, buffer, &n)) {
    rc = QX_CRYPTO_FAILED;
  }
  if (rc == QX_CRYPTO_OK) {
    // The output is the ciphertext followed by the 8-byte key, which InnerLayerDecipher reads back
    // from the end.
    std::memcpy(buffer + n, key, sizeof key);
    *out = buffer;
    *outLength = static_cast<uint32_t>(n + sizeof key);
  } else {
    std::free(buffer);
  }
  OPENSSL_cleanse(key, sizeof key);
  BuiltinTerm(&state);
  return rc;
}

int32_t InnerLayerDecipher(const uint8_t *data, uint32_t length, uint8_t **out, uint32_t *outLength) {
  if (!out || !outLength || !data) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  *outLength = 0;
  const KeySet *keys = GetKeySet();
  if (!keys) return QX_CRYPTO_MISSING_ARGUMENT;
  // There must be at least one 8-byte cipher block plus the key; 24 bytes, for example, is 16 of
  // ciphertext and 8 of key.
  if (length < 16 || length % 8 != 0) return QX_CRYPTO_BAD_CHECK_VALUE;
  auto *buffer = static_cast<uint8_t *>(std::calloc(length, 1));
  if (!buffer) return QX_CRYPTO_NO_MEMORY;
  size_t n = 0;
  // The last 8 bytes serve as the key for the bytes before them, and any DesCbc failure is
  // reported as a bad check value.
  if (!DesCbc(false, data + length - 8, keys->innerIV, data, length - 8, buffer, &n)) {
    OPENSSL_cleanse(buffer, length);
    std::free(buffer);
    return QX_CRYPTO_BAD_CHECK_VALUE;
  }
  *out = buffer;
  *outLength = static_cast<uint32_t>(n);
  return QX_CRYPTO_OK;
}

int32_t EncipherTextBlock(const uint8_t *text, uint32_t length, const ProviderKey *key, bool innerLayer,
                          uint32_t prefixLength, uint8_t **out, uint32_t *outLength) {
  if (!key || (!text && length) || !out || !outLength) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  *outLength = 0;
  if (!BuiltinIsDataAlgorithm(key->algorithm)) return QX_CRYPTO_BAD_DATA_ALGORITHM;
  // Layout: prefixLength random bytes, the text, then its length in 4 bytes; a prefix of 30 and a
  // 6-byte text make 40 bytes.
  size_t size = size_t{prefixLength} + length + 4;
  if (size > kMaxTextBlock) return QX_CRYPTO_MISSING_ARGUMENT;
  std::vector<uint8_t> block(size);
  ProviderState state;
  BuiltinInit(&state);
  int32_t rc = BuiltinRandomBytes(&state, prefixLength, block.data());
  if (rc == QX_CRYPTO_OK) {
    if (length) std::memcpy(block.data() + prefixLength, text, length);
    // With the length at the end, DecipherTextBlock finds the text by counting back, without
    // knowing the prefix length.
    PutLe32(block.data() + prefixLength + length, length);
    SecretBuffer inner;
    const uint8_t *plain = block.data();
    uint32_t plainLength = static_cast<uint32_t>(size);
    // With the inner layer, the outer cipher encrypts the inner layer's output, and that buffer is
    // wiped when inner goes out of scope.
    if (innerLayer) {
      rc = InnerLayerEncipher(plain, plainLength, &inner.data, &inner.length);
      plain = inner.data;
      plainLength = inner.length;
    }
    if (rc == QX_CRYPTO_OK) rc = BuiltinEncryptPayload(&state, key, plain, plainLength, out, outLength);
  }
  OPENSSL_cleanse(block.data(), block.size());
  BuiltinTerm(&state);
  return rc;
}

int32_t DecipherTextBlock(const uint8_t *data, uint32_t length, const ProviderKey *key, bool innerLayer,
                          uint8_t **out, uint32_t *outLength) {
  if (!key || (!data && length) || !out || !outLength) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  *outLength = 0;
  // Empty input succeeds with a null result and zero length.
  if (length == 0) return QX_CRYPTO_OK;
  if (!BuiltinIsDataAlgorithm(key->algorithm)) return QX_CRYPTO_BAD_DATA_ALGORITHM;
  ProviderState state;
  BuiltinInit(&state);
  SecretBuffer payload;
  int32_t rc = BuiltinDecryptPayload(&state, key, data, length, &payload.data, &payload.length);
  BuiltinTerm(&state);
  if (rc != QX_CRYPTO_OK) return rc;
  SecretBuffer inner;
  const SecretBuffer *plain = &payload;
  if (innerLayer) {
    rc = InnerLayerDecipher(payload.data, payload.length, &inner.data, &inner.length);
    if (rc != QX_CRYPTO_OK) return rc;
    plain = &inner;
  }
  // A trailer that is missing or claims more bytes than are present is reported as
  // QX_CRYPTO_TEXT_TOO_LONG.
  if (plain->length < 4) return QX_CRYPTO_TEXT_TOO_LONG;
  uint32_t textLength = GetLe32(plain->data + plain->length - 4);
  // Widened to 64 bits so a length near UINT32_MAX cannot wrap past the check.
  if (uint64_t{textLength} + 4 > plain->length) return QX_CRYPTO_TEXT_TOO_LONG;
  if (textLength == 0) return QX_CRYPTO_OK;
  auto *copy = static_cast<uint8_t *>(std::malloc(textLength));
  if (!copy) return QX_CRYPTO_NO_MEMORY;
  // The text sits just before the trailer; the random prefix in front of it is dropped.
  std::memcpy(copy, plain->data + plain->length - 4 - textLength, textLength);
  *out = copy;
  *outLength = textLength;
  return QX_CRYPTO_OK;
}

int32_t EncryptTextToBase64(const char *text, const TextKey *key, char *output) {
  if (!text || !key || !output) return QX_CRYPTO_MISSING_ARGUMENT;
  size_t len = strnlen(text, kProtectedTextMax + 1);
  // Text longer than kProtectedTextMax is refused rather than cut.
  if (len > kProtectedTextMax) return QX_CRYPTO_MISSING_ARGUMENT;
  ProviderKey pk;
  if (!MakeTextProviderKey(key->keyBytes, key->length, &pk)) return QX_CRYPTO_MISSING_ARGUMENT;
  SecretBuffer enciphered;
  // A prefix of 36 - len keeps the block at 36 + 4 = 40 bytes for any text length; 5 characters
  // get a 31-byte prefix.
  int32_t rc = EncipherTextBlock(reinterpret_cast<const uint8_t *>(text), static_cast<uint32_t>(len), &pk, true,
                                 static_cast<uint32_t>(36 - len), &enciphered.data, &enciphered.length);
  if (rc != QX_CRYPTO_OK) return rc;
  std::vector<char> encoded(Base64EncodedSize(enciphered.length) + 1);
  Base64Encode(enciphered.data, enciphered.length, nullptr, encoded.data());
  size_t n = std::strlen(encoded.data());
  if (n && encoded[n - 1] == '\n') encoded[--n] = '\0';
  if (n > kPasswordBlockChars) return QX_CRYPTO_TEXT_TOO_LONG;
  // Output is zero-filled through kPasswordBlockChars + 1 bytes, so it needs that much room.
  std::memset(output, 0, kPasswordBlockChars + 1);
  std::memcpy(output, encoded.data(), n);
  return QX_CRYPTO_OK;
}

int32_t DecryptTextFromBase64(const TextKey *key, char *text) {
  if (!key || !text) return QX_CRYPTO_MISSING_ARGUMENT;
  // Empty text is left as it is and counts as success.
  if (!*text) return QX_CRYPTO_OK;
  ProviderKey pk;
  if (!MakeTextProviderKey(key->keyBytes, key->length, &pk)) return QX_CRYPTO_MISSING_ARGUMENT;
  SecretBuffer decoded;
  int32_t rc = Base64Decode(text, &decoded.data, &decoded.length);
  if (rc != QX_CRYPTO_OK) return rc;
  SecretBuffer plain;
  rc = DecipherTextBlock(decoded.data, decoded.length, &pk, true, &plain.data, &plain.length);
  if (rc != QX_CRYPTO_OK) {
    // After a failed decipher the text is emptied; after a failed decode it is left unchanged.
    text[0] = '\0';
    return rc;
  }
  // The plain text overwrites the encoded text in place, so it may not be longer than the encoded
  // string.
  if (plain.length > std::strlen(text)) return QX_CRYPTO_TEXT_TOO_LONG;
  if (plain.length) std::memcpy(text, plain.data, plain.length);
  text[plain.length] = '\0';
  return QX_CRYPTO_OK;
}

int32_t EncryptTextWithKey(int32_t mode, const char *text, const char *keyText, char **out) {
  if (!text || !keyText || !out) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  ProviderKey pk;
  size_t len = std::strlen(text);
  // The key text must be at least 16 characters long.
  if (!MakeTextProviderKey(reinterpret_cast<const uint8_t *>(keyText), std::strlen(keyText), &pk) ||
      len > kMaxTextBlock) {
    return QX_CRYPTO_MISSING_ARGUMENT;
  }
  SecretBuffer enciphered;
  // Unlike EncryptTextToBase64, no random prefix is added and the text length is limited only by
  // kMaxTextBlock.
  int32_t rc = EncipherTextBlock(reinterpret_cast<const uint8_t *>(text), static_cast<uint32_t>(len), &pk, true, 0,
                                 &enciphered.data, &enciphered.length);
  if (rc != QX_CRYPTO_OK) return rc;
  std::vector<uint8_t> data;
  // A positive mode puts the 16-byte MD5 of the enciphered bytes in front of them; zero or
  // negative modes leave them bare.
  if (mode > 0) {
    data.resize(16 + size_t{enciphered.length});
    if (!Md5(enciphered.data, enciphered.length, data.data())) return QX_CRYPTO_FAILED;
    std::memcpy(data.data() + 16, enciphered.data, enciphered.length);
  } else {
    data.assign(enciphered.data, enciphered.data + enciphered.length);
  }
  char *lines = nullptr;
  rc = Base64EncodeLines(data.data(), data.size(), &lines);
  if (rc != QX_CRYPTO_OK) return rc;
  size_t n = std::strlen(lines);
  // Only the final newline is removed; the caller owns the returned encoded buffer.
  if (n && lines[n - 1] == '\n') lines[n - 1] = '\0';
  *out = lines;
  return QX_CRYPTO_OK;
}

int32_t DecryptTextWithKey(int32_t mode, const char *text, const char *keyText, char **out) {
  if (!text || !keyText || !out) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  ProviderKey pk;
  if (!MakeTextProviderKey(reinterpret_cast<const uint8_t *>(keyText), std::strlen(keyText), &pk)) {
    return QX_CRYPTO_MISSING_ARGUMENT;
  }
  SecretBuffer decoded;
  int32_t rc = Base64Decode(text, &decoded.data, &decoded.length);
  if (rc != QX_CRYPTO_OK) return rc;
  const uint8_t *data = decoded.data;
  uint32_t length = decoded.length;
  if (mode > 0) {
    uint8_t digest[16];
    // The digest is compared in constant time, and at least one byte must follow it.
    if (length <= 16 || !Md5(data + 16, length - 16, digest) || CRYPTO_memcmp(digest, data, 16) != 0) {
      return QX_CRYPTO_BAD_DIGEST;
    }
    data += 16;
    length -= 16;
  }
  SecretBuffer plain;
  rc = DecipherTextBlock(data, length, &pk, true, &plain.data, &plain.length);
  if (rc != QX_CRYPTO_OK) return rc;
  // The result is always a fresh zero-terminated string owned by the caller; an empty plain text
  // gives a 1-byte "".
  auto *copy = static_cast<char *>(std::malloc(size_t{plain.length} + 1));
  if (!copy) return QX_CRYPTO_NO_MEMORY;
  if (plain.length) std::memcpy(copy, plain.data, plain.length);
  copy[plain.length] = '\0';
  *out = copy;
  return QX_CRYPTO_OK;
}

}  // namespace crypto
}  // namespace qx
