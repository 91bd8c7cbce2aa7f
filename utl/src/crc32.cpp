// CRC-32 over large buffers by folding 64 bytes at a time with carry-less
// multiplication (PCLMULQDQ), then a Barrett reduction; zlib's table-driven
// crc32 for short buffers, the tail, and processors without the
// instruction. Both give the same value.
#include "crc32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define QX_CRC32_FOLDING 1
#endif

namespace qxutl {
namespace {

uint32_t TableCrc32(uint32_t crc, const unsigned char *p, size_t n) {
  while (n > 0) {
    const uInt step = static_cast<uInt>(std::min<size_t>(n, 1u << 30));
    crc = static_cast<uint32_t>(crc32(crc, p, step));
    p += step;
    n -= step;
  }
  return crc;
}

#ifdef QX_CRC32_FOLDING

// Folding constants of the bit-reflected polynomial: x^(4*128+32),
// x^(4*128-32) mod P for the 64-byte stride; x^(128+32), x^(128-32) for the
// 16-byte stride; x^64 mod P; and P with its Barrett quotient mu.
alignas(16) const uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) const uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) const uint64_t kFold64[2] = {0x0163cd6124, 0};
alignas(16) const uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};

// acc * x^k folded onto the next 16 bytes.
__attribute__((target("pclmul,sse4.1"), always_inline)) inline __m128i Fold(__m128i acc, __m128i next, __m128i key) {
  const __m128i lo = _mm_clmulepi64_si128(acc, key, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(acc, key, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// n is at least 64 and a multiple of 16; state is the inverted CRC.
__attribute__((target("pclmul,sse4.1"))) uint32_t FoldCrc32(uint32_t state, const unsigned char *p, size_t n) {
  __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  __m128i x2 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16));
  __m128i x3 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32));
  __m128i x4 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48));
  x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(state)));
  __m128i k = _mm_load_si128(reinterpret_cast<const __m128i *>(kFold4));
  p += 64;
  n -= 64;

  while (n >= 64) {
    x1 = Fold(x1, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), k);
    x2 = Fold(x2, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16)), k);
    x3 = Fold(x3, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 32)), k);
    x4 = Fold(x4, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 48)), k);
    p += 64;
    n -= 64;
  }

  k = _mm_load_si128(reinterpret_cast<const __m128i *>(kFold1));
  x1 = Fold(x1, x2, k);
  x1 = Fold(x1, x3, k);
  x1 = Fold(x1, x4, k);
  while (n >= 16) {
    x1 = Fold(x1, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), k);
    p += 16;
    n -= 16;
  }

  // 128 bits to 64.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_clmulepi64_si128(x1, k, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x);
  k = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(kFold64));
  x = _mm_srli_si128(x1, 4);
  x1 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00);
  x1 = _mm_xor_si128(x1, x);

  // Barrett reduction to 32 bits.
  k = _mm_load_si128(reinterpret_cast<const __m128i *>(kBarrett));
  x = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
  x = _mm_clmulepi64_si128(_mm_and_si128(x, low32), k, 0x00);
  x1 = _mm_xor_si128(x1, x);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasFolding() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace

uint32_t Crc32(uint32_t crc, const unsigned char *p, size_t n) {
#ifdef QX_CRC32_FOLDING
  if (n >= 64 && HasFolding()) {
    const size_t whole = n & ~size_t{15};
    crc = ~FoldCrc32(~crc, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  return TableCrc32(crc, p, n);
}

}  // namespace qxutl
