// Shared pieces of the fuzz programs.
//
// Every program checks that a decoder holds no more memory than its input
// can justify: while one input runs, the bytes it has allocated and not yet
// freed may not exceed a fixed allowance (first-use caches, converters,
// catalogs) plus a number of bytes per input byte. A decoder that believes a
// length it read and reserves room for it aborts the run, and libFuzzer keeps
// the input as a crash. libFuzzer's -malloc_limit_mb and -rss_limit_mb (set by
// scripts/fuzz.sh) bound single blocks and the process as well.
#ifndef QX_FUZZ_FUZZ_SUPPORT_H
#define QX_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace qxfuzz {

// Memory held by a decoder at any time: fixedBytes + perInputByte * size.
struct MemoryBound {
  size_t fixedBytes = 32u << 20;
  size_t perInputByte = 256;
};

// Holds the bound for the life of the scope (one input).
class BoundedRun {
 public:
  BoundedRun(size_t inputSize, MemoryBound bound = MemoryBound());
  ~BoundedRun();
  BoundedRun(const BoundedRun &) = delete;
  BoundedRun &operator=(const BoundedRun &) = delete;
};

// Reads a fuzz input from the front: small choices first, the rest as bytes
// or as a text that ends at its first NUL byte.
class Input {
 public:
  Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  // The next byte, or 0 when none is left.
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // The rest of the input as a NUL-terminated text.
  std::string Rest() {
    std::string out(reinterpret_cast<const char *>(data_), size_);
    data_ += size_;
    size_ = 0;
    return out;
  }
  const uint8_t *data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t *data_;
  size_t size_;
};

// A private directory under $TMPDIR (made once per process, removed at
// exit), for targets whose decoder reads files.
const std::string &ScratchDirectory();
// Writes bytes to a file; false when it cannot.
bool WriteFile(const std::string &path, const uint8_t *data, size_t size);

}  // namespace qxfuzz

#endif
