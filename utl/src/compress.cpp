// Compressed blocks: the container around a raw deflate stream, between
// memory buffers and file descriptors.
//
// Every export is one pass: compression reads its input once (from a
// descriptor in chunks, never whole) and writes the header, the stream and
// the CRC-32 trailer to a sink; expansion inflates into exactly the announced
// room, checks the trailer and the length, and reports which of the two went
// wrong.
//
// Compression stays on zlib, whose bytes the block format fixes. Expansion
// into memory knows the whole output size from the header, so it decodes in
// one whole-buffer call of libdeflate (a stream of stored blocks only, as
// incompressible data gives, is copied and summed in one pass); expansion
// into a descriptor streams through zlib's inflate in chunks, so that a
// large block never needs its expanded size in memory.
#include "qx/utl/compress.h"

#include "crc32_wide.h"

#include <errno.h>
#include <libdeflate.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

constexpr int kOk = 0;
constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 4;
// Bytes moved per descriptor read or write.
constexpr size_t kChunk = 256 * 1024;
// A deflate stream cannot expand by more than this factor (a 258-byte match
// costs at least two bits), so a longer announced length cannot be reached.
constexpr uint64_t kMaxDeflateRatio = 1032;
// Lengths handed to callers are int.
constexpr uint64_t kMaxLength = INT32_MAX;

int EffectiveLevel(unsigned int level) {
  return (level >= 1 && level <= 9) ? static_cast<int>(level) : 6;
}

void PutLe32(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

uint32_t GetLe32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A large fresh buffer is otherwise faulted in one small page at a time as
// it is first written, which can cost more than the compression or
// expansion that fills it: ask for large pages over its aligned interior.
// Only a hint; where the system does not give them, nothing changes.
void AskForLargePages(unsigned char *p, size_t n) {
  constexpr size_t kLarge = size_t{2} << 20;
  if (n < 2 * kLarge) return;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + n) & ~(kLarge - 1);
  if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
}

// A malloc'd block released on scope exit unless released to the caller;
// large ones are backed by large pages where the system offers them.
class HeapBlock {
 public:
  HeapBlock() = default;
  HeapBlock(const HeapBlock &) = delete;
  HeapBlock &operator=(const HeapBlock &) = delete;
  ~HeapBlock() { free(p_); }
  bool Allocate(size_t n) {
    p_ = static_cast<unsigned char *>(malloc(n == 0 ? 1 : n));
    if (p_ != nullptr) AskForLargePages(p_, n);
    return p_ != nullptr;
  }
  unsigned char *get() const { return p_; }
  unsigned char *release() {
    unsigned char *p = p_;
    p_ = nullptr;
    return p;
  }
  void reset(unsigned char *p) {
    free(p_);
    p_ = p;
  }

 private:
  unsigned char *p_ = nullptr;
};

// ---------------------------------------------------------------------------
// Descriptor primitives. Interrupted calls are retried; partial reads and
// writes are continued.

// Reads up to n bytes; returns the count (less than n only at end of file),
// or -1 on a read error.
ssize_t ReadFull(int fd, unsigned char *p, size_t n) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = read(fd, p + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

bool WriteFull(int fd, const unsigned char *p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Bytes from the descriptor's current position to its end.
int RemainingLength(int fd, uint64_t *n) {
  const off_t pos = lseek(fd, 0, SEEK_CUR);
  if (pos < 0) return QX_CMP_DESCRIPTOR_FAILED;
  struct stat st;
  if (fstat(fd, &st) != 0) return QX_CMP_DESCRIPTOR_FAILED;
  *n = st.st_size > pos ? static_cast<uint64_t>(st.st_size - pos) : 0;
  return kOk;
}

// ---------------------------------------------------------------------------
// Sources (compression input) and sinks (block or expanded output).

class Source {
 public:
  virtual ~Source() = default;
  // Next piece of at most `limit` bytes; *size 0 at the end. Status kOk or
  // a code.
  virtual int Next(uint64_t limit, const unsigned char **p, size_t *size) = 0;
};

class MemorySource : public Source {
 public:
  MemorySource(const void *data, size_t n) : p_(static_cast<const unsigned char *>(data)), left_(n) {}
  int Next(uint64_t limit, const unsigned char **p, size_t *size) override {
    const size_t n = static_cast<size_t>(std::min<uint64_t>({left_, limit, 1u << 30}));
    *p = p_;
    *size = n;
    p_ += n;
    left_ -= n;
    return kOk;
  }

 private:
  const unsigned char *p_;
  size_t left_;
};

class DescriptorSource : public Source {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  int Open() { return buf_.Allocate(kChunk) ? kOk : QX_CMP_NO_MEMORY; }
  int Next(uint64_t limit, const unsigned char **p, size_t *size) override {
    *p = buf_.get();
    *size = 0;
    if (fd_ == 0) return kOk;
    const ssize_t r = ReadFull(fd_, buf_.get(), static_cast<size_t>(std::min<uint64_t>(limit, kChunk)));
    if (r < 0) return QX_CMP_DESCRIPTOR_FAILED;
    *size = static_cast<size_t>(r);
    return kOk;
  }

 private:
  int fd_;
  HeapBlock buf_;
};

class Sink {
 public:
  virtual ~Sink() = default;
  // Space to write into (possibly none when a memory sink is full).
  virtual unsigned char *Room(size_t *size) = 0;
  // The first n bytes of the room were written.
  virtual int Commit(size_t n) = 0;
  virtual int Flush() = 0;

  int Put(const unsigned char *p, size_t n) {
    while (n > 0) {
      size_t room = 0;
      unsigned char *out = Room(&room);
      if (room == 0) return QX_CMP_DAMAGED;
      const size_t step = std::min(room, n);
      memcpy(out, p, step);
      if (int rc = Commit(step)) return rc;
      p += step;
      n -= step;
    }
    return kOk;
  }
};

class MemorySink : public Sink {
 public:
  MemorySink(unsigned char *buf, size_t capacity) : buf_(buf), capacity_(capacity) {}
  unsigned char *Room(size_t *size) override {
    *size = capacity_ - used_;
    return buf_ + used_;
  }
  int Commit(size_t n) override {
    used_ += n;
    return kOk;
  }
  int Flush() override { return kOk; }
  size_t used() const { return used_; }

 private:
  unsigned char *buf_;
  size_t capacity_;
  size_t used_ = 0;
};

// Writes through a chunk buffer to the descriptor's current position.
class DescriptorSink : public Sink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  int Open() { return buf_.Allocate(kChunk) ? kOk : QX_CMP_NO_MEMORY; }
  unsigned char *Room(size_t *size) override {
    *size = kChunk - used_;
    return buf_.get() + used_;
  }
  int Commit(size_t n) override {
    used_ += n;
    return used_ == kChunk ? Flush() : kOk;
  }
  int Flush() override {
    const size_t n = used_;
    used_ = 0;
    return WriteFull(fd_, buf_.get(), n) ? kOk : QX_CMP_DESCRIPTOR_FAILED;
  }

 private:
  int fd_;
  HeapBlock buf_;
  size_t used_ = 0;
};

// ---------------------------------------------------------------------------
// Compression: header, raw deflate stream over n source bytes, CRC-32.

// The thread's deflate state, kept between compressions and reset for each:
// a fresh one costs several hundred KB of allocations, whose pages the
// allocator hands back and faults in again on every call. A reset stream
// with the same parameters writes the same bytes as a new one.
class ThreadDeflater {
 public:
  ~ThreadDeflater() {
    if (level_ != 0) deflateEnd(&zs_);
  }
  // The stream, reset, at `level`; null with the error in *error.
  z_stream *Take(int level, int *error) {
    if (level_ == level && deflateReset(&zs_) == Z_OK) return &zs_;
    if (level_ != 0) deflateEnd(&zs_);
    level_ = 0;
    memset(&zs_, 0, sizeof zs_);
    const int init = deflateInit2(&zs_, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (init != Z_OK) {
      *error = init == Z_MEM_ERROR ? QX_CMP_NO_MEMORY : QX_CMP_DAMAGED;
      return nullptr;
    }
    level_ = level;
    return &zs_;
  }
  // Drops the caller's buffers from the stream once it is done.
  void Release() {
    zs_.next_in = nullptr;
    zs_.avail_in = 0;
    zs_.next_out = nullptr;
    zs_.avail_out = 0;
  }

 private:
  z_stream zs_{};
  int level_ = 0;  // 0: no stream
};

thread_local ThreadDeflater tDeflater;

// Compresses through `zs`, a stream the thread's deflater handed out.
int Compress(z_stream &zs, Source &src, uint64_t n, Sink &sink) {
  unsigned char header[kHeaderSize] = {0x1F, 0x8C, 0x02, 0x00};
  PutLe32(header + 4, static_cast<uint32_t>(n));
  if (int rc = sink.Put(header, sizeof header)) {
    tDeflater.Release();
    return rc;
  }

  uint32_t crc = 0;
  uint64_t left = n;
  bool inputDone = false;
  int status = kOk;
  for (;;) {
    if (zs.avail_in == 0 && !inputDone) {
      const unsigned char *p = nullptr;
      size_t size = 0;
      if (left > 0) status = src.Next(left, &p, &size);
      if (status != kOk) break;
      if (size == 0) {
        inputDone = true;
      } else {
        crc = qx::utl::Crc32(crc, p, size);
        zs.next_in = const_cast<Bytef *>(p);
        zs.avail_in = static_cast<uInt>(size);
        left -= size;
      }
    }
    size_t room = 0;
    unsigned char *out = sink.Room(&room);
    if (room == 0) {
      status = QX_CMP_DAMAGED;
      break;
    }
    const uInt avail = static_cast<uInt>(std::min<size_t>(room, 1u << 30));
    zs.next_out = out;
    zs.avail_out = avail;
    const int rc = deflate(&zs, inputDone ? Z_FINISH : Z_NO_FLUSH);
    if (rc == Z_STREAM_ERROR) {
      status = QX_CMP_DAMAGED;
      break;
    }
    status = sink.Commit(avail - zs.avail_out);
    if (status != kOk || rc == Z_STREAM_END) break;
  }
  tDeflater.Release();
  if (status != kOk) return status;

  unsigned char trailer[kTrailerSize];
  PutLe32(trailer, crc);
  if (int rc = sink.Put(trailer, sizeof trailer)) return rc;
  return sink.Flush();
}

// Compresses into a new block sized once for the worst case: the header,
// deflate's own bound for n bytes through this stream, and the trailer.
// The block goes to the caller as it is unless over a sixteenth of it stayed
// unused: shrinking a nearly full block saves little, and handing back a
// smaller block than was asked for makes the allocator map fresh pages for
// the next block of this size instead of reusing the freed one.
int CompressToMemory(unsigned int level, Source &src, uint64_t n, char **block, int *blockLength) {
  int error = kOk;
  z_stream *zs = tDeflater.Take(EffectiveLevel(level), &error);
  if (zs == nullptr) return error;
  const uint64_t capacity = kHeaderSize + uint64_t{deflateBound(zs, static_cast<uLong>(n))} + kTrailerSize;
  if (capacity > kMaxLength) return QX_CMP_NO_MEMORY;
  HeapBlock buf;
  if (!buf.Allocate(static_cast<size_t>(capacity))) return QX_CMP_NO_MEMORY;
  MemorySink sink(buf.get(), static_cast<size_t>(capacity));
  if (int rc = Compress(*zs, src, n, sink)) return rc;
  const size_t used = sink.used();
  if (capacity - used > capacity / 16) {
    // A block that cannot be shrunk is still whole: keep it as it is.
    if (void *shrunk = realloc(buf.get(), used)) {
      buf.release();
      buf.reset(static_cast<unsigned char *>(shrunk));
    }
  }
  *block = reinterpret_cast<char *>(buf.release());
  *blockLength = static_cast<int>(used);
  return kOk;
}

int CompressToDescriptor(unsigned int level, Source &src, uint64_t n, int outputFd) {
  if (n > UINT32_MAX) return QX_CMP_NO_MEMORY;
  DescriptorSink sink(outputFd);
  if (int rc = sink.Open()) return rc;
  int error = kOk;
  z_stream *zs = tDeflater.Take(EffectiveLevel(level), &error);
  if (zs == nullptr) return error;
  return Compress(*zs, src, n, sink);
}

// ---------------------------------------------------------------------------
// Expansion.

struct Header {
  bool compressed = false;
  uint32_t announced = 0;
};

Header TestHeader(const unsigned char *p, uint64_t totalLength) {
  Header h;
  if (totalLength < kHeaderSize || p[0] != 0x1F || p[1] != 0x8C) return h;
  h.compressed = true;
  h.announced = GetLe32(p + 4);
  return h;
}

// Header test on a descriptor: positions it at 0, reads the 8 header bytes
// and leaves it after them. *rest is the number of bytes that follow.
int TestDescriptorHeader(int fd, Header *h, uint64_t *rest) {
  if (lseek(fd, 0, SEEK_SET) < 0) return QX_CMP_DESCRIPTOR_FAILED;
  struct stat st;
  if (fstat(fd, &st) != 0) return QX_CMP_DESCRIPTOR_FAILED;
  const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  *h = Header();
  if (size < kHeaderSize) return kOk;
  unsigned char header[kHeaderSize];
  const ssize_t r = ReadFull(fd, header, sizeof header);
  if (r < 0) return QX_CMP_DESCRIPTOR_FAILED;
  *h = TestHeader(header, static_cast<uint64_t>(r));
  *rest = size - kHeaderSize;
  return kOk;
}

// Reads the rest of the file (after the header) into a new buffer; *got is
// the number of bytes really read.
int ReadRest(int fd, uint64_t rest, HeapBlock *buf, size_t *got) {
  if (rest > SIZE_MAX || !buf->Allocate(static_cast<size_t>(rest))) return QX_CMP_NO_MEMORY;
  const ssize_t r = ReadFull(fd, buf->get(), static_cast<size_t>(rest));
  if (r < 0) return QX_CMP_DESCRIPTOR_FAILED;
  *got = static_cast<size_t>(r);
  return kOk;
}

// After a stream that ended `consumed` bytes into the deflate data: the
// trailer must follow and match the produced bytes' CRC-32 (3006), and the
// produced length must be the announced one (3005).
int CheckEnd(const unsigned char *in, size_t inLength, size_t consumed, uint32_t crc, uint64_t produced,
             uint64_t announced) {
  if (inLength - consumed < kTrailerSize || GetLe32(in + consumed) != crc) return QX_CMP_DAMAGED;
  return produced == announced ? kOk : QX_CMP_LENGTH_MISMATCH;
}

// Inflates the deflate data (stream and trailer) into exactly `announced`
// bytes of the sink. *produced receives the number of bytes produced.
int Expand(const unsigned char *in, size_t inLength, uint64_t announced, Sink &sink, uint64_t *produced) {
  *produced = 0;
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  const int init = inflateInit2(&zs, -MAX_WBITS);
  if (init != Z_OK) return init == Z_MEM_ERROR ? QX_CMP_NO_MEMORY : QX_CMP_DAMAGED;

  size_t inLeft = inLength;
  uint32_t crc = 0;
  uint64_t done = 0;
  int status = kOk;
  bool ended = false;
  while (!ended) {
    if (zs.avail_in == 0 && inLeft > 0) {
      const size_t step = std::min<size_t>(inLeft, 1u << 30);
      zs.next_in = const_cast<Bytef *>(in + (inLength - inLeft));
      zs.avail_in = static_cast<uInt>(step);
      inLeft -= step;
    }
    // Room for the announced length only; past it a one-byte scratch shows
    // whether the stream would produce more.
    unsigned char scratch[1];
    unsigned char *out = scratch;
    size_t room = sizeof scratch;
    const bool full = done >= announced;
    if (!full) {
      out = sink.Room(&room);
      room = static_cast<size_t>(std::min<uint64_t>({room, announced - done, 1u << 30}));
    }
    zs.next_out = out;
    zs.avail_out = static_cast<uInt>(room);
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t got = room - zs.avail_out;
    if (full && got > 0) {
      status = QX_CMP_DAMAGED;  // more than announced
      break;
    }
    if (got > 0) {
      crc = qx::utl::Crc32(crc, out, got);
      done += got;
      status = sink.Commit(got);
      if (status != kOk) break;
    }
    switch (rc) {
      case Z_STREAM_END:
        ended = true;
        break;
      case Z_OK:
        break;
      case Z_MEM_ERROR:
        status = QX_CMP_NO_MEMORY;
        break;
      default:  // damaged, or (no progress possible) cut short
        status = QX_CMP_DAMAGED;
        break;
    }
    if (status != kOk) break;
  }
  const size_t consumed = inLength - inLeft - zs.avail_in;
  inflateEnd(&zs);
  *produced = done;
  if (status == kOk) status = sink.Flush();
  if (status != kOk) return status;
  return CheckEnd(in, inLength, consumed, crc, done, announced);
}

// The thread's whole-buffer decompressor, allocated on first use and kept:
// it holds no state between calls.
class ThreadInflater {
 public:
  ~ThreadInflater() { libdeflate_free_decompressor(d_); }
  libdeflate_decompressor *Get() {
    if (d_ == nullptr) d_ = libdeflate_alloc_decompressor();
    return d_;
  }

 private:
  libdeflate_decompressor *d_ = nullptr;
};

thread_local ThreadInflater tInflater;

// Incompressible data comes as a stream of stored blocks, each a header
// byte (final flag, type 0, padding), LEN, its complement and LEN bytes,
// byte-aligned one after the other. True when the whole stream is such
// blocks, each well formed and within the input, ending with a final one
// after exactly `announced` bytes; *consumed is then the stream's length.
// Anything else is left to the general decoder and its verdicts.
constexpr size_t kStoredHeader = 5;

bool OnlyStoredBlocks(const unsigned char *in, size_t inLength, uint64_t announced, size_t *consumed) {
  size_t at = 0;
  uint64_t total = 0;
  for (;;) {
    if (inLength - at < kStoredHeader || (in[at] & 0x06) != 0) return false;
    const bool final = (in[at] & 1) != 0;
    const size_t len = in[at + 1] | size_t{in[at + 2]} << 8;
    if ((len ^ (in[at + 3] | size_t{in[at + 4]} << 8)) != 0xFFFF) return false;
    at += kStoredHeader;
    if (inLength - at < len) return false;
    at += len;
    total += len;
    if (total > announced) return false;
    if (final) break;
  }
  *consumed = at;
  return total == announced;
}

// Copies the blocks that OnlyStoredBlocks accepted to `out`; their CRC-32.
uint32_t CopyStoredBlocks(const unsigned char *in, size_t consumed, unsigned char *out) {
  uint32_t crc = 0;
  for (size_t at = 0; at < consumed;) {
    const size_t len = in[at + 1] | size_t{in[at + 2]} << 8;
    crc = qx::utl::CopyWithCrc32(crc, out, in + at + kStoredHeader, len);
    out += len;
    at += kStoredHeader + len;
  }
  return crc;
}

// Expands the deflate data (stream and trailer) in one call into exactly
// `announced` bytes at `out`, with the same verdicts as the streaming form:
// a stream that is damaged, cut short or longer than announced is 3006.
int ExpandWhole(const unsigned char *in, size_t inLength, uint32_t announced, unsigned char *out,
                uint64_t *produced) {
  *produced = 0;
  size_t storedLength = 0;
  if (OnlyStoredBlocks(in, inLength, announced, &storedLength)) {
    // The inflate would be a copy and the trailer check a second pass over
    // what it wrote: copy and sum in one.
    const uint32_t crc = CopyStoredBlocks(in, storedLength, out);
    *produced = announced;
    return CheckEnd(in, inLength, storedLength, crc, announced, announced);
  }
  libdeflate_decompressor *d = tInflater.Get();
  if (d == nullptr) return QX_CMP_NO_MEMORY;
  size_t consumed = 0;
  size_t got = 0;
  if (libdeflate_deflate_decompress_ex(d, in, inLength, out, announced, &consumed, &got) != LIBDEFLATE_SUCCESS)
    return QX_CMP_DAMAGED;
  *produced = got;
  return CheckEnd(in, inLength, consumed, qx::utl::Crc32(0, out, got), got, announced);
}

// Expansion into a new buffer of the announced length plus a NUL. The
// deflate data is either given or read from a descriptor once the buffer is
// allocated (fd != 0; `in` is then ignored).
int ExpandToMemory(uint32_t announced, const unsigned char *in, uint64_t inLength, int fd, char **data,
                   int *dataLength) {
  if (announced > kMaxLength - 1) return QX_CMP_NO_MEMORY;
  // A length the data cannot produce would only end early: refuse it
  // before allocating what a small block asks for.
  if (inLength < kMaxLength && announced > inLength * kMaxDeflateRatio) return QX_CMP_LENGTH_MISMATCH;
  HeapBlock out;
  if (!out.Allocate(size_t{announced} + 1)) return QX_CMP_NO_MEMORY;
  out.get()[announced] = '\0';

  HeapBlock fileData;
  size_t length = static_cast<size_t>(inLength);
  int status = kOk;
  if (fd != 0) {
    status = ReadRest(fd, inLength, &fileData, &length);
    in = fileData.get();
  }
  uint64_t produced = 0;
  if (status == kOk) status = ExpandWhole(in, length, announced, out.get(), &produced);
  int resultLength = static_cast<int>(announced);
  if (status == QX_CMP_LENGTH_MISMATCH) {
    resultLength = static_cast<int>(produced);
    out.get()[produced] = '\0';
  }
  *data = reinterpret_cast<char *>(out.release());
  *dataLength = resultLength;
  return status;
}

int ExpandToDescriptor(uint32_t announced, const unsigned char *in, size_t inLength, int outputFd) {
  DescriptorSink sink(outputFd);
  if (int rc = sink.Open()) return rc;
  uint64_t produced = 0;
  return Expand(in, inLength, announced, sink, &produced);
}

bool ValidInput(const void *data, int length, int *status) {
  if (length < 0) {
    *status = QX_CMP_NO_MEMORY;
    return false;
  }
  if (data == nullptr && length > 0) {
    *status = QX_CMP_MISSING_ARGUMENT;
    return false;
  }
  return true;
}

}  // namespace

extern "C" {

QX_EXPORT int cmpcompressfile(unsigned int level, int inputFd, int outputFd) {
  if (outputFd == 0) return QX_CMP_MISSING_ARGUMENT;
  if (lseek(outputFd, 0, SEEK_SET) < 0) return QX_CMP_DESCRIPTOR_FAILED;
  uint64_t n = 0;
  if (inputFd != 0) {
    if (int rc = RemainingLength(inputFd, &n)) return rc;
  }
  DescriptorSource src(inputFd);
  if (int rc = src.Open()) return rc;
  return CompressToDescriptor(level, src, n, outputFd);
}

QX_EXPORT int cmpexpandfile(int inputFd, int outputFd) {
  if (outputFd == 0 || inputFd == 0) return QX_CMP_MISSING_ARGUMENT;
  Header h;
  uint64_t rest = 0;
  if (int rc = TestDescriptorHeader(inputFd, &h, &rest)) return rc;
  if (!h.compressed) return kOk;
  HeapBlock in;
  size_t got = 0;
  if (int rc = ReadRest(inputFd, rest, &in, &got)) return rc;
  return ExpandToDescriptor(h.announced, in.get(), got, outputFd);
}

QX_EXPORT int cmpcompressbuffer(unsigned int level, const void *data, int length, char **block,
                                int *blockLength) {
  if (block == nullptr || blockLength == nullptr) return QX_CMP_MISSING_ARGUMENT;
  *block = nullptr;
  *blockLength = 0;
  int status = kOk;
  if (!ValidInput(data, length, &status)) return status;
  MemorySource src(data, static_cast<size_t>(length));
  return CompressToMemory(level, src, static_cast<uint64_t>(length), block, blockLength);
}

QX_EXPORT int cmpexpandbuffer(const void *block, int blockLength, char **data, int *dataLength) {
  if (data == nullptr || dataLength == nullptr) return QX_CMP_MISSING_ARGUMENT;
  *data = nullptr;
  *dataLength = 0;
  if (block == nullptr) return QX_CMP_MISSING_ARGUMENT;
  const auto *p = static_cast<const unsigned char *>(block);
  const Header h = TestHeader(p, blockLength > 0 ? static_cast<uint64_t>(blockLength) : 0);
  if (!h.compressed) return kOk;
  return ExpandToMemory(h.announced, p + kHeaderSize, static_cast<uint64_t>(blockLength) - kHeaderSize, 0, data,
                        dataLength);
}

QX_EXPORT int cmpcompressfiletobuffer(unsigned int level, int inputFd, char **block, int *blockLength) {
  if (block == nullptr || blockLength == nullptr) return QX_CMP_MISSING_ARGUMENT;
  *block = nullptr;
  *blockLength = 0;
  uint64_t n = 0;
  if (inputFd != 0) {
    if (int rc = RemainingLength(inputFd, &n)) return rc;
  }
  DescriptorSource src(inputFd);
  if (int rc = src.Open()) return rc;
  return CompressToMemory(level, src, n, block, blockLength);
}

QX_EXPORT int cmpexpandfiletobuffer(int inputFd, char **data, int *dataLength) {
  if (data == nullptr || dataLength == nullptr) return QX_CMP_MISSING_ARGUMENT;
  *data = nullptr;
  *dataLength = 0;
  if (inputFd == 0) return QX_CMP_MISSING_ARGUMENT;
  Header h;
  uint64_t rest = 0;
  if (int rc = TestDescriptorHeader(inputFd, &h, &rest)) return rc;
  if (!h.compressed) return kOk;
  return ExpandToMemory(h.announced, nullptr, rest, inputFd, data, dataLength);
}

QX_EXPORT int cmpcompressbuffertofile(unsigned int level, const void *data, int length, int outputFd) {
  if (outputFd == 0) return QX_CMP_MISSING_ARGUMENT;
  int status = kOk;
  if (!ValidInput(data, length, &status)) return status;
  if (lseek(outputFd, 0, SEEK_SET) < 0) return QX_CMP_DESCRIPTOR_FAILED;
  MemorySource src(data, static_cast<size_t>(length));
  return CompressToDescriptor(level, src, static_cast<uint64_t>(length), outputFd);
}

QX_EXPORT int cmpexpandbuffertofile(const void *block, int blockLength, int outputFd) {
  if (outputFd == 0 || block == nullptr) return QX_CMP_MISSING_ARGUMENT;
  const auto *p = static_cast<const unsigned char *>(block);
  const Header h = TestHeader(p, blockLength > 0 ? static_cast<uint64_t>(blockLength) : 0);
  if (!h.compressed) return kOk;
  return ExpandToDescriptor(h.announced, p + kHeaderSize, static_cast<size_t>(blockLength) - kHeaderSize, outputFd);
}

}  // extern "C"
