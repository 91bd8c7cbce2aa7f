// Base64 codec.
#include "qxcrypto/base64.h"

#include <cstdlib>
#include <cstring>

#include "qxcrypto/provider.h"

namespace qx {
namespace crypto {

namespace {

// constexpr, so that the decode table below can be built from it at compile
// time (a plain const array may not be read in a constant expression).
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineBytes = 57;

struct DecodeTable {
  int8_t value[256];
  constexpr DecodeTable() : value() {
    for (int i = 0; i < 256; ++i) value[i] = -1;
    for (int i = 0; i < 64; ++i) value[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
};
constexpr DecodeTable kDecode;

char *EncodeInto(const uint8_t *data, size_t length, char *p) {
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    uint32_t v = (uint32_t{data[i]} << 16) | (uint32_t{data[i + 1]} << 8) | data[i + 2];
    *p++ = kAlphabet[(v >> 18) & 63];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = kAlphabet[(v >> 6) & 63];
    *p++ = kAlphabet[v & 63];
  }
  size_t rest = length - i;
  if (rest) {
    uint32_t v = uint32_t{data[i]} << 16;
    if (rest == 2) v |= uint32_t{data[i + 1]} << 8;
    *p++ = kAlphabet[(v >> 18) & 63];
    *p++ = kAlphabet[(v >> 12) & 63];
    *p++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *p++ = '=';
  }
  return p;
}

}  // namespace

int32_t Base64Encode(const uint8_t *data, size_t length, const char *suffix, char *output) {
  if (!output) return QX_CRYPTO_MISSING_ARGUMENT;
  char *p = data ? EncodeInto(data, length, output) : output;
  if (suffix) {
    size_t n = std::strlen(suffix);
    std::memcpy(p, suffix, n);
    p += n;
  }
  *p = '\0';
  return QX_CRYPTO_OK;
}

int32_t Base64EncodeLines(const uint8_t *data, size_t length, char **out) {
  if (!out) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  if (!data) length = 0;
  // Every character, one line feed per started chunk, and the terminator.
  size_t lines = (length + kLineBytes - 1) / kLineBytes;
  size_t size = Base64EncodedSize(length) + lines + 1;
  auto *text = static_cast<char *>(std::calloc(size, 1));
  if (!text) return QX_CRYPTO_NO_MEMORY;
  char *p = text;
  for (size_t at = 0; at < length; at += kLineBytes) {
    size_t n = length - at < kLineBytes ? length - at : kLineBytes;
    p = EncodeInto(data + at, n, p);
    *p++ = '\n';
  }
  *p = '\0';
  *out = text;
  return QX_CRYPTO_OK;
}

int32_t Base64Decode(const char *text, uint8_t **out, uint32_t *outLength) {
  if (!out || !outLength) return QX_CRYPTO_MISSING_ARGUMENT;
  *out = nullptr;
  *outLength = 0;
  size_t length = text ? std::strlen(text) : 0;
  auto *buffer = static_cast<uint8_t *>(std::calloc(length / 4 * 3 + (length % 4) * 3 / 4 + 1, 1));
  if (!buffer) return QX_CRYPTO_NO_MEMORY;
  size_t written = 0;
  uint32_t group = 0;
  int count = 0;
  for (size_t i = 0; i < length; ++i) {
    int v = kDecode.value[static_cast<uint8_t>(text[i])];
    if (v < 0) continue;
    group = (group << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      buffer[written++] = static_cast<uint8_t>(group >> 16);
      buffer[written++] = static_cast<uint8_t>(group >> 8);
      buffer[written++] = static_cast<uint8_t>(group);
      group = 0;
      count = 0;
    }
  }
  if (count == 2) {
    buffer[written++] = static_cast<uint8_t>(group >> 4);
  } else if (count == 3) {
    buffer[written++] = static_cast<uint8_t>(group >> 10);
    buffer[written++] = static_cast<uint8_t>(group >> 2);
  }
  *out = buffer;
  *outLength = static_cast<uint32_t>(written);
  return QX_CRYPTO_OK;
}

}  // namespace crypto
}  // namespace qx
