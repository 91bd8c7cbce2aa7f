// CRC-32 (the gzip/zlib polynomial) of the compressed-block trailer.
#ifndef QX_UTL_CRC32_WIDE_H
#define QX_UTL_CRC32_WIDE_H

#include <cstddef>
#include <cstdint>

namespace qx {
namespace utl {

// Continues `crc` (0 to start) over n bytes, like zlib's crc32(). Uses
// 512-bit carry-less multiplication where the processor has it and the
// buffer is long enough to pay for it, libdeflate's routine otherwise.
uint32_t Crc32(uint32_t crc, const unsigned char *p, size_t n);

// Copies n bytes (the ranges must not overlap) and returns Crc32(crc) of
// them, reading them once.
uint32_t CopyWithCrc32(uint32_t crc, unsigned char *to, const unsigned char *from, size_t n);

}  // namespace utl
}  // namespace qx

#endif  // QX_UTL_CRC32_WIDE_H
