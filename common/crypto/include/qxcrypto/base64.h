// Base64 in the standard alphabet ("A"-"Z", "a"-"z", "0"-"9", "+", "/", pad
// "="). Output buffers are malloc'ed; the caller frees them.
#ifndef QX_CRYPTO_BASE64_H
#define QX_CRYPTO_BASE64_H

#include <cstddef>
#include <cstdint>

namespace qx {
namespace crypto {

// Room Base64Encode needs for `length` bytes, without suffix and terminator.
inline size_t Base64EncodedSize(size_t length) { return (length + 2) / 3 * 4; }

// Writes the encoding of data, then the suffix (when not null), then a zero
// byte. `output` must hold Base64EncodedSize(length) + strlen(suffix) + 1.
int32_t Base64Encode(const uint8_t *data, size_t length, const char *suffix, char *output);

// Encodes in chunks of 57 bytes, each line (the last one included) ended by a
// line feed; an empty input gives an empty text. *out is a new text.
// Returns 0, 300 (no memory; *out is null) or 9015 (out missing).
int32_t Base64EncodeLines(const uint8_t *data, size_t length, char **out);

// Decodes a text, skipping every character outside the alphabet; a final
// group of 2 or 3 characters gives 1 or 2 bytes, a lone one nothing. *out is
// a new zero-filled buffer of length * 3 / 4 + 1 bytes (a null text counts as
// empty). Returns 0, 300 (no memory) or 9015 (out or outLength missing).
int32_t Base64Decode(const char *text, uint8_t **out, uint32_t *outLength);

}  // namespace crypto
}  // namespace qx

#endif
