// CRC-32 over long buffers by folding with 512-bit carry-less multiplication.
//
// The bit-reflected CRC treats the buffer as one polynomial over GF(2) whose
// first bit has the highest degree. Four 512-bit accumulators hold the
// running remainder of the first 256 bytes, sixteen 128-bit lanes; each step
// moves every lane 2048 bits further along (multiplying its two 64-bit
// halves by x^2048 and x^2048+64 modulo the polynomial) and adds the next 256
// bytes. The accumulators are then congruent to everything read so far, so
// the CRC of their 256 stored bytes, taken with a zero register, is the CRC
// of the prefix; libdeflate finishes that and the tail.
//
// libdeflate's own routine folds 128 bits at a time; on a long block it is
// most of the time an expansion takes, since the inflate of stored data is
// only a copy. That copy can also be made here, while the bytes are in
// registers for the CRC.
#include "crc32_wide.h"

#include <libdeflate.h>
#include <string.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QX_CRC32_WIDE 1
#endif

namespace qx {
namespace utl {

#ifdef QX_CRC32_WIDE
namespace {

constexpr size_t kStep = 256;
// Below this the final pass over the 256 stored bytes costs more than the
// folding saves.
constexpr size_t kWideFrom = 1024;

// x^n modulo the CRC-32 polynomial, in the reflected 33-bit form that the
// folding multiplies by: x^d at bit 32 - d.
uint64_t FoldConstant(unsigned n) {
  uint64_t r = 1;  // x^0, unreflected: x^d at bit d
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (uint64_t{1} << 32)) r ^= 0x104C11DB7u;
  }
  uint64_t reflected = 0;
  for (int d = 0; d < 32; ++d) {
    if (r >> d & 1) reflected |= uint64_t{1} << (32 - d);
  }
  return reflected;
}

bool HasWideMultiply() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  }();
  return has;
}

// Each lane moved 2048 bits along, plus the next 64 bytes.
__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i FoldIn(__m512i a, __m512i k, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(a, k, 0x00), _mm512_clmulepi64_epi128(a, k, 0x11), next,
                                   0x96);
}

__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i Fold(__m512i a, __m512i k, const unsigned char *next) {
  return FoldIn(a, k, _mm512_loadu_si512(next));
}

__attribute__((target("avx512f"))) inline void Store(unsigned char *to, __m512i a0, __m512i a1, __m512i a2,
                                                     __m512i a3) {
  _mm512_storeu_si512(to, a0);
  _mm512_storeu_si512(to + 64, a1);
  _mm512_storeu_si512(to + 128, a2);
  _mm512_storeu_si512(to + 192, a3);
}

// With `to`, the bytes read are also stored there: a copy that leaves the
// CRC behind for the price of the copy's loads.
__attribute__((target("avx512f,vpclmulqdq"))) uint32_t FoldWide(uint32_t crc, const unsigned char *p, size_t n,
                                                                   unsigned char *to) {
  // A lane's low half holds the higher degrees: it moves by x^(2048+64), the
  // high half by x^2048. The product lands 32 degrees low, which the
  // constants make up for.
  static const uint64_t kHigh = FoldConstant(2048 + 64 - 32);
  static const uint64_t kLow = FoldConstant(2048 - 32);
  const __m512i k = _mm512_set_epi64(static_cast<long long>(kLow), static_cast<long long>(kHigh),
                                     static_cast<long long>(kLow), static_cast<long long>(kHigh),
                                     static_cast<long long>(kLow), static_cast<long long>(kHigh),
                                     static_cast<long long>(kLow), static_cast<long long>(kHigh));
  __m512i a0 = _mm512_loadu_si512(p);
  __m512i a1 = _mm512_loadu_si512(p + 64);
  __m512i a2 = _mm512_loadu_si512(p + 128);
  __m512i a3 = _mm512_loadu_si512(p + 192);
  if (to != nullptr) {
    Store(to, a0, a1, a2, a3);
    to += kStep;
  }
  // The register enters as an addition to the first 32 bits.
  a0 = _mm512_xor_si512(a0, _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(~crc)));
  p += kStep;
  n -= kStep;
  if (to == nullptr) {
    for (; n >= kStep; p += kStep, n -= kStep) {
      a0 = Fold(a0, k, p);
      a1 = Fold(a1, k, p + 64);
      a2 = Fold(a2, k, p + 128);
      a3 = Fold(a3, k, p + 192);
    }
  } else {
    for (; n >= kStep; p += kStep, n -= kStep, to += kStep) {
      const __m512i d0 = _mm512_loadu_si512(p), d1 = _mm512_loadu_si512(p + 64);
      const __m512i d2 = _mm512_loadu_si512(p + 128), d3 = _mm512_loadu_si512(p + 192);
      Store(to, d0, d1, d2, d3);
      a0 = FoldIn(a0, k, d0);
      a1 = FoldIn(a1, k, d1);
      a2 = FoldIn(a2, k, d2);
      a3 = FoldIn(a3, k, d3);
    }
    memcpy(to, p, n);
  }
  alignas(64) unsigned char folded[kStep];
  Store(folded, a0, a1, a2, a3);
  // A zero register: libdeflate complements what it is given.
  crc = static_cast<uint32_t>(libdeflate_crc32(0xFFFFFFFFu, folded, kStep));
  return static_cast<uint32_t>(libdeflate_crc32(crc, p, n));
}

}  // namespace
#endif

uint32_t Crc32(uint32_t crc, const unsigned char *p, size_t n) {
#ifdef QX_CRC32_WIDE
  if (HasWideMultiply() && n >= kWideFrom) return FoldWide(crc, p, n, nullptr);
#endif
  return static_cast<uint32_t>(libdeflate_crc32(crc, p, n));
}

uint32_t CopyWithCrc32(uint32_t crc, unsigned char *to, const unsigned char *from, size_t n) {
#ifdef QX_CRC32_WIDE
  if (HasWideMultiply() && n >= kWideFrom) return FoldWide(crc, from, n, to);
#endif
  if (n > 0) memcpy(to, from, n);
  return static_cast<uint32_t>(libdeflate_crc32(crc, to, n));
}

}  // namespace utl
}  // namespace qx
