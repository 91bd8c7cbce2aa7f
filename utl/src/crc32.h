// CRC-32 (polynomial 0xEDB88320, as zlib's crc32) with a carry-less
// multiply path on processors that have one.
#ifndef QX_UTL_SRC_CRC32_H
#define QX_UTL_SRC_CRC32_H

#include <stddef.h>
#include <stdint.h>

namespace qxutl {
// Continues `crc` (0 to start) over n bytes; the same value as zlib's crc32.
uint32_t Crc32(uint32_t crc, const unsigned char *p, size_t n);
}  // namespace qxutl

#endif
