// Compressed blocks: exact bytes, damaged and hostile blocks, argument and
// descriptor rules, streaming a large file, and blocks exchanged with
// Python's zlib as an independent encoder and decoder.
#include "qx/utl/compress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Each int is truncated to unsigned char, so the 0x00 to 0xFF literals land unchanged.
Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<unsigned char>(x));
  return b;
}

Bytes Text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Compressible, text-like data: numbered lines with a few repeated words.
Bytes SampleText(size_t n, uint32_t seed = 1) {
  // Seven words plus a newline. The index (x >> 8) % 8 picks from all eight.
  static const char *words[] = {"entry ", "status ", "field ", "value ", "form ", "alpha ", "omega ", "\n"};
  Bytes out;
  uint32_t x = seed;
  while (out.size() < n) {
    // The linear congruential step makes the text depend only on the seed, so repeated calls
    // produce identical input and identical blocks. About one draw in five, chosen by (x >> 16) %
    // 5, emits a number below 100000 instead of a word.
    x = x * 1103515245u + 12345u;
    const std::string w = (x >> 16) % 5 == 0 ? std::to_string(x % 100000) + " " : words[(x >> 8) % 8];
    out.insert(out.end(), w.begin(), w.end());
  }
  // The last appended word may overshoot n, so the output is cut to exactly n bytes.
  out.resize(n);
  return out;
}

// Each byte is the low byte of a xorshift32 state. The data does not compress and repeats for the
// same seed. Every caller passes a nonzero seed, since a zero state would stay zero.
Bytes Noise(size_t n, uint32_t seed = 7) {
  Bytes out(n);
  uint32_t x = seed;
  for (auto &c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<unsigned char>(x);
  }
  return out;
}

// Writes v little-endian into b[at] to b[at + 3]. b must already be long enough.
void PutLe32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The top byte is widened to uint32_t before the 24-bit shift, so a set high bit is not shifted
// into int's sign bit.
uint32_t GetLe32(const unsigned char *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class TempDir {
 public:
  // path_ stays empty when mkdtemp fails, and the destructor then removes nothing.
  TempDir() {
    const char *base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/qxcmpXXXXXX";
    path_ = mkdtemp(&templ[0]) ? templ : "";
  }
  ~TempDir() {
    // Removes the whole tree through the shell, with the path in single quotes.
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  // Joins with a slash. For example, dir / "plain" gives "<dir>/plain".
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// An open descriptor closed on scope exit.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  // O_CLOEXEC keeps the descriptor from reaching python3 children. 0600 applies only when O_CREAT
  // creates the file.
  Fd(const std::string &path, int flags) : fd_(open(path.c_str(), flags | O_CLOEXEC, 0600)) {}
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  // Only values above 0 are closed. A failed open (-1) and Fd(0) close nothing.
  ~Fd() {
    if (fd_ > 0) close(fd_);
  }
  int get() const { return fd_; }
  // Current offset, used to check that calls did or did not move a descriptor.
  off_t pos() const { return lseek(fd_, 0, SEEK_CUR); }

 private:
  int fd_;
};

// Truncates and writes the whole buffer in one call. The ASSERTs return from this helper only, and
// the caller's test is already marked failed.
void WriteFile(const std::string &path, const Bytes &data) {
  Fd fd(path, O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GT(fd.get(), 0);
  ASSERT_EQ(write(fd.get(), data.data(), data.size()), static_cast<ssize_t>(data.size()));
}

// Reads in 64 KiB chunks until end of file or a read error. A path that fails to open yields an
// empty result.
Bytes ReadFile(const std::string &path) {
  Bytes out;
  Fd fd(path, O_RDONLY);
  unsigned char buf[65536];
  ssize_t r;
  while (fd.get() > 0 && (r = read(fd.get(), buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + r);
  return out;
}

// ---------------------------------------------------------------------------
// The four forms of each direction, run the same way.

enum class Form { Buffer, FileToBuffer, BufferToFile, FileToFile };
// Every block test loops over these four forms so all entry points face the same data.
const Form kForms[] = {Form::Buffer, Form::FileToBuffer, Form::BufferToFile, Form::FileToFile};
const char *Name(Form f) {
  switch (f) {
    case Form::Buffer: return "buffer";
    case Form::FileToBuffer: return "file-to-buffer";
    case Form::BufferToFile: return "buffer-to-file";
    default: return "file-to-file";
  }
}
// The two forms that hand a buffer back through out-pointers. The other two write to a descriptor.
bool ToMemory(Form f) { return f == Form::Buffer || f == Form::FileToBuffer; }

// One result shape for all four forms. The memory-only fields stay at their defaults for
// descriptor forms.
struct Result {
  int status = -1;
  bool handedOut = false;  // memory forms: a buffer was handed out
  int length = 0;          // memory forms: the out length
  bool nulEnded = false;   // memory forms: the byte at `length` is NUL
  Bytes data;              // block, expanded bytes, or what the file holds
};

// Takes what a memory form handed out (read after the call has returned).
Result TakeBuffer(int status, char **out, int *outLength, bool expanded) {
  // Reads the out-pointers the library filled, copies length bytes, then frees the buffer.
  // free(nullptr) is a no-op when nothing was handed out.
  char *p = *out;
  const int length = *outLength;
  Result r;
  r.status = status;
  r.handedOut = p != nullptr;
  r.length = length;
  if (p) {
    r.data.assign(p, p + length);
    // Only expanded buffers are checked for a NUL one byte past the data, since compressed blocks
    // are compared by length alone.
    if (expanded) r.nulEnded = p[length] == '\0';
  }
  free(p);
  return r;
}

// Memory forms return straight from TakeBuffer. Descriptor forms write dir/"packed" and then read
// the whole file back. Every call reuses the same two names, so each call overwrites the previous
// one's files.
Result CompressVia(Form form, unsigned int level, const Bytes &input, const TempDir &dir) {
  const std::string in = dir / "plain", out = dir / "packed";
  char *block = nullptr;
  int length = -1;
  Result r;
  switch (form) {
    case Form::Buffer:
      return TakeBuffer(cmpcompressbuffer(level, input.data(), static_cast<int>(input.size()), &block, &length),
                        &block, &length, false);
    case Form::FileToBuffer: {
      WriteFile(in, input);
      // The Fd closes when this case's scope ends, after the library call has returned.
      Fd fd(in, O_RDONLY);
      return TakeBuffer(cmpcompressfiletobuffer(level, fd.get(), &block, &length), &block, &length, false);
    }
    case Form::BufferToFile: {
      Fd fd(out, O_RDWR | O_CREAT | O_TRUNC);
      r.status = cmpcompressbuffertofile(level, input.data(), static_cast<int>(input.size()), fd.get());
      break;
    }
    case Form::FileToFile: {
      WriteFile(in, input);
      Fd src(in, O_RDONLY), dst(out, O_RDWR | O_CREAT | O_TRUNC);
      r.status = cmpcompressfile(level, src.get(), dst.get());
      break;
    }
  }
  // Runs after the case scope has closed the output descriptor, so the file is complete when read.
  r.data = ReadFile(out);
  return r;
}

// Mirror of CompressVia with the roles swapped: "packed" is the input, and "plain" receives the
// expanded bytes.
Result ExpandVia(Form form, const Bytes &block, const TempDir &dir) {
  const std::string in = dir / "packed", out = dir / "plain";
  char *data = nullptr;
  int length = -1;
  Result r;
  switch (form) {
    case Form::Buffer:
      return TakeBuffer(cmpexpandbuffer(block.data(), static_cast<int>(block.size()), &data, &length), &data, &length, true);
    case Form::FileToBuffer: {
      WriteFile(in, block);
      Fd fd(in, O_RDONLY);
      return TakeBuffer(cmpexpandfiletobuffer(fd.get(), &data, &length), &data, &length, true);
    }
    case Form::BufferToFile: {
      Fd fd(out, O_RDWR | O_CREAT | O_TRUNC);
      r.status = cmpexpandbuffertofile(block.data(), static_cast<int>(block.size()), fd.get());
      break;
    }
    case Form::FileToFile: {
      WriteFile(in, block);
      Fd src(in, O_RDONLY), dst(out, O_RDWR | O_CREAT | O_TRUNC);
      r.status = cmpexpandfile(src.get(), dst.get());
      break;
    }
  }
  r.data = ReadFile(out);
  return r;
}

// The buffer form at level 6 is the reference encoder. Other tests compare every form and every
// history against it.
Bytes Compress(const Bytes &input, unsigned int level = 6) {
  TempDir dir;
  Result r = CompressVia(Form::Buffer, level, input, dir);
  EXPECT_EQ(r.status, 0);
  return r.data;
}

// ---------------------------------------------------------------------------

TEST(CompressBlock, HandWorkedBlocks) {
  // Blocks as the test reads them: bytes 0-3 a fixed header, bytes 4-7 the plain length
  // little-endian, then a raw deflate stream, then a 4-byte CRC-32. Empty input gives 8 + 2 + 4 =
  // 14 bytes; "abc" gives 8 + 5 + 4 = 17.
  const struct {
    Bytes plain;
    Bytes block;
  } cases[] = {
      {{}, B({0x1F, 0x8C, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00})},
      {Text("abc"), B({0x1F, 0x8C, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0xC2, 0x41, 0x24,
                       0x35})},
  };
  TempDir dir;
  for (const auto &c : cases) {
    // Every form must write the same exact bytes and expand them back, including the empty input.
    for (Form f : kForms) {
      SCOPED_TRACE(std::string(Name(f)) + " of " + std::to_string(c.plain.size()) + " bytes");
      Result packed = CompressVia(f, 6, c.plain, dir);
      EXPECT_EQ(packed.status, 0);
      EXPECT_EQ(packed.data, c.block);
      Result plain = ExpandVia(f, c.block, dir);
      EXPECT_EQ(plain.status, 0);
      EXPECT_EQ(plain.data, c.plain);
      // Even an empty result is handed out as a real buffer: length 0 with a NUL at index 0.
      if (ToMemory(f)) {
        EXPECT_TRUE(plain.handedOut);
        EXPECT_EQ(plain.length, static_cast<int>(c.plain.size()));
        EXPECT_TRUE(plain.nulEnded);
      }
    }
  }

  // Written by other encoders: "abc" as two stored blocks, the final one's
  // header byte with its padding bits set (which decoders ignore).
  const Bytes stored = B({0x1F, 0x8C, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0xFD, 0xFF, 'a', 'b', 0xF9,
                          0x01, 0x00, 0xFE, 0xFF, 'c', 0xC2, 0x41, 0x24, 0x35});
  // The library's expander must accept deflate it does not produce itself: two stored blocks, "ab"
  // then "c", followed by the same trailer.
  for (Form f : kForms) {
    SCOPED_TRACE(std::string(Name(f)) + " of stored blocks");
    Result plain = ExpandVia(f, stored, dir);
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.data, Text("abc"));
  }

  // No input descriptor: zero bytes are compressed.
  const Bytes empty = cases[0].block;
  char *block = nullptr;
  int length = 0;
  // Descriptor 0 means no input. It is compressed as empty data, giving the 14-byte block.
  ASSERT_EQ(cmpcompressfiletobuffer(6, 0, &block, &length), 0);
  EXPECT_EQ(Bytes(block, block + length), empty);
  free(block);
  Fd out(dir / "none", O_RDWR | O_CREAT | O_TRUNC);
  // The same rule holds for file-to-file: the output receives the empty block.
  ASSERT_EQ(cmpcompressfile(6, 0, out.get()), 0);
  EXPECT_EQ(ReadFile(dir / "none"), empty);
}

// Levels 0 and 10, and 0xFFFFFFFF and 0x80000000 (negative as int), must all give level-6 bytes.
// Level 1 must differ, which shows that 300000 bytes of text are enough for the level to matter.
TEST(CompressBlock, LevelsOutsideOneToNineMeanSix) {
  const Bytes input = SampleText(300000);
  const Bytes six = Compress(input, 6);
  for (unsigned int level : {0u, 10u, 0xFFFFFFFFu /* -1 */, 0x80000000u}) {
    EXPECT_EQ(Compress(input, level), six) << "level " << level;
  }
  EXPECT_NE(Compress(input, 1), six);
}

// Data that does not compress fills a block sized for deflate's worst case
// most tightly. At every level, from memory and from a descriptor, the block
// is the header, the very bytes of a bare raw deflate of the input (given
// more room than it needs), and the trailer.
TEST(CompressBlock, IncompressibleDataGivesBareDeflateBytesAtEveryLevel) {
  // Raw deflate (negative window bits) with a 2^15 window and memory level 8. The output room of
  // 2n + 1024 lets one Z_FINISH call end the stream.
  auto bare = [](const Bytes &input, int level) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(2 * input.size() + 1024);
    zs.next_in = const_cast<Bytef *>(input.data());
    zs.avail_in = static_cast<uInt>(input.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  };
  TempDir dir;
  // Sizes include 65535 and 65536, on either side of the largest stored-block payload, plus one
  // byte and a long run.
  for (size_t n : {1u, 4096u, 65535u, 65536u, 300000u}) {
    const Bytes input = Noise(n, 5);
    for (int level = 1; level <= 9; ++level) {
      // Header bytes, then four zeros at offset 4 that PutLe32 replaces with n.
      Bytes expected = B({0x1F, 0x8C, 0x02, 0x00, 0, 0, 0, 0});
      PutLe32(expected, 4, static_cast<uint32_t>(n));
      const Bytes stream = bare(input, level);
      expected.insert(expected.end(), stream.begin(), stream.end());
      // Four more bytes are appended and then overwritten with zlib's crc32 of the input,
      // little-endian.
      expected.resize(expected.size() + 4);
      PutLe32(expected, expected.size() - 4, static_cast<uint32_t>(crc32(0, input.data(), static_cast<uInt>(n))));
      for (Form f : {Form::Buffer, Form::FileToBuffer}) {
        SCOPED_TRACE(std::string(Name(f)) + ", " + std::to_string(n) + " bytes at level " + std::to_string(level));
        Result packed = CompressVia(f, static_cast<unsigned int>(level), input, dir);
        ASSERT_EQ(packed.status, 0);
        EXPECT_EQ(packed.data, expected);
        // The handed-out length must equal the full block, trailer included.
        EXPECT_EQ(packed.length, static_cast<int>(expected.size()));
      }
    }
  }
}

// Each thread keeps its compression state between calls: whatever came
// before on the thread (other levels, other sizes, a compression that failed
// half-way), the bytes are those of a thread that never compressed before.
TEST(CompressBlock, ReusedStateWritesTheBytesOfAFreshOne) {
  const Bytes small = Text("abcabcabc entry entry entry");
  const Bytes large = SampleText(200000);
  // A new thread has never compressed anything, so its bytes are the fresh reference. join()
  // finishes before out is returned.
  auto fresh = [](const Bytes &input, unsigned int level) {
    Bytes out;
    std::thread([&] { out = Compress(input, level); }).join();
    return out;
  };
  // Bytes that do not compress fill the sink's first chunk long before the
  // end of the input: the write to a read-only descriptor fails mid-stream.
  Bytes noise(700000);
  // The top byte of each linear congruential step is kept, which gives bytes that do not compress.
  uint32_t state = 7;
  for (unsigned char &byte : noise) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<unsigned char>(state >> 24);
  }
  TempDir dir;
  WriteFile(dir / "plain", large);
  // Opened for reading only, so the library's write into it fails.
  Fd readOnly(dir / "plain", O_RDONLY);
  const struct {
    const char *before;
    std::function<void()> run;
  } history[] = {
      {"nothing", [] {}},
      {"a large block at level 9", [&] { Compress(large, 9); }},
      {"a failed write half-way", [&] {
         EXPECT_NE(cmpcompressbuffertofile(6, noise.data(), static_cast<int>(noise.size()),
                                           readOnly.get()),
                   0);
       }},
  };
  // History builds up in order on the main thread: after the third entry the thread has also
  // compressed at level 9, and still must match a fresh thread.
  for (const auto &h : history) {
    SCOPED_TRACE(std::string("after ") + h.before);
    h.run();
    for (unsigned int level : {6u, 1u}) {
      // Both a small and a large input, at two levels, since state left by one size or level could
      // only show with the other.
      EXPECT_EQ(Compress(small, level), fresh(small, level)) << "level " << level;
      EXPECT_EQ(Compress(large, level), fresh(large, level)) << "level " << level;
    }
  }
}

// Bytes 2 and 3 of the header are changed, yet every form still expands to "abc" with status 0, so
// expansion does not compare them.
TEST(CompressBlock, OnlyMagicAndLengthAreTested) {
  TempDir dir;
  Bytes block = Compress(Text("abc"));
  block[2] = 0x77;
  block[3] = 0xFF;
  for (Form f : kForms) {
    Result r = ExpandVia(f, block, dir);
    EXPECT_EQ(r.status, 0) << Name(f);
    EXPECT_EQ(r.data, Text("abc")) << Name(f);
  }

  // Not compressed: left alone with status 0, no buffer, nothing written.
  const Bytes abc = Compress(Text("abc"));
  Bytes badFirst = abc, badSecond = abc;
  badFirst[0] = 0x1E;
  badSecond[1] = 0x8B;
  // One byte, the first seven bytes (shorter than the 8-byte header), the first or second magic
  // byte altered, and plain text. Each is treated as not compressed.
  const Bytes notCompressed[] = {B({0x1F}), Bytes(abc.begin(), abc.begin() + 7), badFirst, badSecond, Text("plain text here")};
  for (const Bytes &b : notCompressed) {
    for (Form f : kForms) {
      SCOPED_TRACE(std::string(Name(f)) + ", " + std::to_string(b.size()) + " bytes");
      Result r = ExpandVia(f, b, dir);
      EXPECT_EQ(r.status, 0);
      EXPECT_FALSE(r.handedOut);
      // For these inputs the library writes 0 to the out length, overwriting the -1 ExpandVia
      // preset.
      EXPECT_EQ(r.length, 0);
      EXPECT_TRUE(r.data.empty());
    }
  }
}

TEST(CompressBlock, DamagedAndHostileBlocks) {
  // Text gives Huffman-coded blocks; noise gives stored blocks, which take
  // the copying path. Both must reach the same verdicts.
  for (const Bytes &plain : {SampleText(5000), Noise(40000)}) {
    // SampleText(5000) and Noise(40000) are told apart by size, which the trace label and the
    // block-type check both rely on.
    SCOPED_TRACE(plain.size() == 5000 ? "huffman-coded" : "stored");
    const Bytes good = Compress(plain);
    // Bits 1 and 2 of byte 8 are the first deflate block's type, and zero means stored. Noise must
    // give a stored block and text must not, or the two paths are not both exercised.
    ASSERT_EQ((good[8] & 0x06) == 0, plain.size() != 5000) << "block type of the first deflate block";
    const size_t crcAt = good.size() - 4;
    const uint32_t n = static_cast<uint32_t>(plain.size());
    // Copies the good block and applies one change, so every case differs from it in exactly one
    // way.
    auto with = [&](const std::function<void(Bytes &)> &change) {
      Bytes b = good;
      change(b);
      return b;
    };
    // What a memory form must hand out: nothing, a buffer sized by the header's length field, or a
    // buffer holding exactly the original plain data.
    enum Len { kNone, kAnnounced, kProduced };
    // Each row pairs one damage with the status expected in memory and on a descriptor. For stored
    // blocks, byte 11 lies in the length complement. For 0xFFFFFFFF and 0x7FFFFFFF, memory forms
    // refuse with 3007 while descriptor forms give 3005. "header only" keeps just the 8 header
    // bytes.
    const struct {
      const char *name;
      Bytes block;
      int memoryStatus;  // to a buffer
      int fileStatus;    // to a descriptor
      Len length;        // memory forms: which length is handed out
    } cases[] = {
        {"crc bit flipped", with([&](Bytes &b) { b[crcAt + 2] ^= 0x10; }), 3006, 3006, kAnnounced},
        {"announced one more", with([&](Bytes &b) { PutLe32(b, 4, n + 1); }), 3005, 3005, kProduced},
        {"announced one less", with([&](Bytes &b) { PutLe32(b, 4, n - 1); }), 3006, 3006, kAnnounced},
        {"announced zero", with([&](Bytes &b) { PutLe32(b, 4, 0); }), 3006, 3006, kAnnounced},
        {"trailer cut short", with([&](Bytes &b) { b.resize(b.size() - 1); }), 3006, 3006, kAnnounced},
        {"stream cut short", with([&](Bytes &b) { b.resize(b.size() / 2); }), 3006, 3006, kAnnounced},
        {"reserved block type", with([&](Bytes &b) { b[8] |= 0x06; }), 3006, 3006, kAnnounced},
        {"first stored length's complement wrong", with([&](Bytes &b) { b[11] ^= 0x01; }), 3006, 3006, kAnnounced},
        {"stream bit flipped mid-way", with([&](Bytes &b) { b[b.size() / 2] ^= 0x08; }), 3006, 3006, kAnnounced},
        // Bytes after the trailer are not looked at.
        {"bytes after the trailer", with([&](Bytes &b) { b.insert(b.end(), {0x00, 0xFF, 0x1F}); }), 0, 0, kProduced},
        // Announced lengths the data cannot hold: never an allocation of that
        // size in memory, the stream simply ends early on a descriptor.
        {"announced 0xFFFFFFFF", with([&](Bytes &b) { PutLe32(b, 4, 0xFFFFFFFFu); }), 3007, 3005, kNone},
        {"announced 0x7FFFFFFF", with([&](Bytes &b) { PutLe32(b, 4, 0x7FFFFFFFu); }), 3007, 3005, kNone},
        {"announced 1 GB", with([&](Bytes &b) { PutLe32(b, 4, 1u << 30); }), 3005, 3005, kNone},
        {"header only", with([&](Bytes &b) { b.resize(8); }), 3005, 3006, kNone},
    };
    TempDir dir;
    for (const auto &c : cases) {
      for (Form f : kForms) {
        SCOPED_TRACE(std::string(c.name) + " via " + Name(f));
        Result r = ExpandVia(f, c.block, dir);
        // Descriptor forms are checked by status only. What they wrote before failing is not
        // compared.
        if (!ToMemory(f)) {
          EXPECT_EQ(r.status, c.fileStatus);
          continue;
        }
        EXPECT_EQ(r.status, c.memoryStatus);
        // The length is read from the damaged block itself. For "announced one less" it is n - 1,
        // and for "announced zero" it is 0, even though more data was inflated.
        const uint32_t announced = GetLe32(c.block.data() + 4);
        switch (c.length) {
          case kNone:
            EXPECT_FALSE(r.handedOut);
            EXPECT_EQ(r.length, 0);
            break;
          case kAnnounced:
            EXPECT_TRUE(r.handedOut);
            EXPECT_EQ(r.length, static_cast<int>(announced));
            EXPECT_TRUE(r.nulEnded);
            break;
          // A longer announced length, or trailing bytes, still hands out exactly the plain data
          // that was produced.
          case kProduced:
            EXPECT_TRUE(r.handedOut);
            EXPECT_EQ(r.data, plain);
            EXPECT_TRUE(r.nulEnded);
            break;
        }
      }
    }
  }
}

TEST(CompressBlock, ThreadsExpandAtOnce) {
  // Each thread expands its own blocks, good and damaged in turn, while the
  // others do the same: a decoder shared between threads mixes their output.
  constexpr int kThreads = 4;
  std::vector<Bytes> plains, blocks;
  for (int t = 0; t < kThreads; ++t) {
    // Even threads get text and odd threads get noise, so Huffman-coded and stored paths run at
    // the same time. Sizes differ by t, so no two threads expect the same output.
    plains.push_back(t % 2 ? Noise(100000 + t, t + 1) : SampleText(300000 + t, t + 1));
    blocks.push_back(Compress(plains.back()));
  }
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value. Only thread t writes wrong[t], so the counters never race.
    threads.emplace_back([&, t] {
      Bytes damaged = blocks[t];
      // Half a block must fail with 3006 each round, between successful expansions of the full
      // block.
      damaged.resize(damaged.size() / 2);
      for (int round = 0; round < 20; ++round) {
        char *out = nullptr;
        int n = 0;
        if (cmpexpandbuffer(damaged.data(), static_cast<int>(damaged.size()), &out, &n) != 3006) ++wrong[t];
        free(out);
        out = nullptr;
        if (cmpexpandbuffer(blocks[t].data(), static_cast<int>(blocks[t].size()), &out, &n) != 0 ||
            Bytes(out, out + n) != plains[t])
          ++wrong[t];
        free(out);
      }
    });
  }
  for (auto &th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

TEST(CompressBlock, TrailerIsZlibCrc32ForEveryLengthAndAlignment) {
  // Short, odd and long lengths at every offset within 16 bytes, so that
  // every way of splitting a buffer into wide steps and a tail is checked.
  const Bytes data = Noise(70000, 99);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  // Lengths at 256, 1024 and 1280 and their neighbours, plus a few long runs, added to every
  // length from 0 to 200.
  for (size_t n : {255u, 256u, 257u, 1023u, 1024u, 1025u, 1279u, 1280u, 1281u, 1535u, 4096u, 4111u, 65536u, 69000u})
    lengths.push_back(n);
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t n : lengths) {
      char *block = nullptr;
      int length = 0;
      // Level 1 is used here because only the trailer is compared, and the trailer does not depend
      // on the level.
      ASSERT_EQ(cmpcompressbuffer(1, data.data() + offset, static_cast<int>(n), &block, &length), 0);
      const uint32_t expected = static_cast<uint32_t>(crc32(0, data.data() + offset, static_cast<uInt>(n)));
      // The trailer sits at the last four bytes of the handed-out block and must equal zlib's
      // crc32 of exactly n bytes.
      EXPECT_EQ(GetLe32(reinterpret_cast<unsigned char *>(block) + length - 4), expected)
          << n << " bytes at offset " << offset;
      free(block);
    }
  }
}

TEST(CompressBlock, RoundTripsThroughEveryForm) {
  // Sizes around and across the descriptor chunks, compressible and not.
  const Bytes inputs[] = {Text("x"), Noise(256 * 1024 - 3), Noise(700 * 1024), SampleText(1536 * 1024)};
  TempDir dir;
  for (const Bytes &input : inputs) {
    const Bytes reference = Compress(input);
    // The header's length field must carry the input size.
    ASSERT_EQ(GetLe32(reference.data() + 4), input.size());
    for (Form c : kForms) {
      SCOPED_TRACE(std::string("compressed via ") + Name(c) + ", " + std::to_string(input.size()) + " bytes");
      Result packed = CompressVia(c, 6, input, dir);
      ASSERT_EQ(packed.status, 0);
      // All four compress forms must write the reference bytes exactly.
      EXPECT_EQ(packed.data, reference);
      if (ToMemory(c)) {
        EXPECT_EQ(packed.length, static_cast<int>(packed.data.size()));
      }
      // Each block is then expanded through all four forms: 16 combinations per input.
      for (Form e : kForms) {
        Result plain = ExpandVia(e, packed.data, dir);
        EXPECT_EQ(plain.status, 0) << "expanded via " << Name(e);
        EXPECT_TRUE(plain.data == input) << "expanded via " << Name(e);
      }
    }
  }
}

// ---------------------------------------------------------------------------

TEST(CompressArguments, MissingArgumentsGive3008BeforeAnyWork) {
  TempDir dir;
  const Bytes block = Compress(Text("abc"));
  WriteFile(dir / "in", block);
  Fd in(dir / "in", O_RDONLY);
  Fd out(dir / "out", O_RDWR | O_CREAT | O_TRUNC);
  // The input is left at offset 5 and the output at 3, after "xyz", and every refused call must
  // leave both offsets as they are.
  ASSERT_EQ(lseek(in.get(), 5, SEEK_SET), 5);
  ASSERT_EQ(write(out.get(), "xyz", 3), 3);
  char *p = nullptr;
  int n = 0;
  // Valid data, so the only missing argument in each case is the one its name gives.
  const void *data = "abc";
  const struct {
    const char *name;
    std::function<int()> call;
  } cases[] = {
      {"compressfile without output", [&] { return cmpcompressfile(6, in.get(), 0); }},
      {"expandfile without output", [&] { return cmpexpandfile(in.get(), 0); }},
      {"expandfile without input", [&] { return cmpexpandfile(0, out.get()); }},
      {"compressbuffer without block", [&] { return cmpcompressbuffer(6, data, 3, nullptr, &n); }},
      {"compressbuffer without length", [&] { return cmpcompressbuffer(6, data, 3, &p, nullptr); }},
      {"compressbuffer without data", [&] { return cmpcompressbuffer(6, nullptr, 3, &p, &n); }},
      {"expandbuffer without data", [&] { return cmpexpandbuffer(block.data(), 17, nullptr, &n); }},
      {"expandbuffer without length", [&] { return cmpexpandbuffer(block.data(), 17, &p, nullptr); }},
      {"expandbuffer without block", [&] { return cmpexpandbuffer(nullptr, 17, &p, &n); }},
      {"compressfiletobuffer without block", [&] { return cmpcompressfiletobuffer(6, in.get(), nullptr, &n); }},
      {"compressfiletobuffer without length", [&] { return cmpcompressfiletobuffer(6, in.get(), &p, nullptr); }},
      {"expandfiletobuffer without data", [&] { return cmpexpandfiletobuffer(in.get(), nullptr, &n); }},
      {"expandfiletobuffer without length", [&] { return cmpexpandfiletobuffer(in.get(), &p, nullptr); }},
      {"expandfiletobuffer without input", [&] { return cmpexpandfiletobuffer(0, &p, &n); }},
      {"compressbuffertofile without output", [&] { return cmpcompressbuffertofile(6, data, 3, 0); }},
      {"compressbuffertofile without data", [&] { return cmpcompressbuffertofile(6, nullptr, 3, out.get()); }},
      {"expandbuffertofile without output", [&] { return cmpexpandbuffertofile(block.data(), 17, 0); }},
      {"expandbuffertofile without block", [&] { return cmpexpandbuffertofile(nullptr, 17, out.get()); }},
  };
  // p is reset before each call, so a non-null p afterwards could only come from that call.
  for (const auto &c : cases) {
    p = nullptr;
    n = 0;
    EXPECT_EQ(c.call(), 3008) << c.name;
    EXPECT_EQ(p, nullptr) << c.name;
    // Nothing was positioned, read or written.
    EXPECT_EQ(in.pos(), 5) << c.name;
    EXPECT_EQ(out.pos(), 3) << c.name;
  }
  EXPECT_EQ(ReadFile(dir / "out"), Text("xyz"));

  // Null data with no bytes is an empty input; a negative length is refused.
  ASSERT_EQ(cmpcompressbuffer(6, nullptr, 0, &p, &n), 0);
  EXPECT_EQ(n, 14);
  free(p);
  // A non-null value in p that the refusal must overwrite with nullptr. n must likewise become 0.
  p = reinterpret_cast<char *>(1);
  EXPECT_EQ(cmpcompressbuffer(6, data, -1, &p, &n), 3007);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(n, 0);
  // The descriptor form refuses a negative length the same way.
  EXPECT_EQ(cmpcompressbuffertofile(6, data, -5, out.get()), 3007);
}

TEST(CompressDescriptors, PositioningRules) {
  TempDir dir;
  const Bytes abcBlock = Compress(Text("abc"));
  const Bytes filler(40, 'X');

  // Compression reads from the input's current position and writes from the
  // output's offset 0, leaving later bytes of the output in place.
  WriteFile(dir / "src", Text("xyzabc"));
  {
    Fd src(dir / "src", O_RDONLY);
    // Offset 3 skips "xyz", so only "abc" is compressed and the block equals abcBlock.
    ASSERT_EQ(lseek(src.get(), 3, SEEK_SET), 3);
    WriteFile(dir / "dst", filler);
    Fd dst(dir / "dst", O_RDWR);
    // The output sits at its end, offset 40, yet the block is written from offset 0.
    ASSERT_EQ(lseek(dst.get(), 0, SEEK_END), 40);
    ASSERT_EQ(cmpcompressfile(6, src.get(), dst.get()), 0);
    Bytes expected = abcBlock;
    // The 17-byte block replaces the first 17 filler bytes. The other 23 remain and the file stays
    // 40 bytes long.
    expected.insert(expected.end(), filler.begin() + abcBlock.size(), filler.end());
    EXPECT_EQ(ReadFile(dir / "dst"), expected);
  }
  {
    WriteFile(dir / "dst", filler);
    Fd dst(dir / "dst", O_RDWR);
    // An output offset of 25 is likewise ignored: the block still starts at 0.
    ASSERT_EQ(lseek(dst.get(), 25, SEEK_SET), 25);
    ASSERT_EQ(cmpcompressbuffertofile(6, "abc", 3, dst.get()), 0);
    Bytes expected = abcBlock;
    expected.insert(expected.end(), filler.begin() + abcBlock.size(), filler.end());
    EXPECT_EQ(ReadFile(dir / "dst"), expected);
  }
  {
    Fd src(dir / "src", O_RDONLY);
    ASSERT_EQ(lseek(src.get(), 3, SEEK_SET), 3);
    char *block = nullptr;
    int n = 0;
    ASSERT_EQ(cmpcompressfiletobuffer(6, src.get(), &block, &n), 0);
    EXPECT_EQ(Bytes(block, block + n), abcBlock);
    free(block);
    // Positioned past the end: nothing to compress.
    ASSERT_EQ(lseek(src.get(), 100, SEEK_SET), 100);
    ASSERT_EQ(cmpcompressfiletobuffer(6, src.get(), &block, &n), 0);
    EXPECT_EQ(n, 14);
    free(block);
  }

  // Expansion reads the whole input from offset 0, wherever it stands, and
  // writes at the output's current position.
  WriteFile(dir / "packed", abcBlock);
  {
    Fd src(dir / "packed", O_RDONLY);
    // The input is left at its end, and expansion still reads the whole block from offset 0.
    ASSERT_EQ(lseek(src.get(), 0, SEEK_END), 17);
    WriteFile(dir / "dst", Text("HEAD-tail"));
    Fd dst(dir / "dst", O_RDWR);
    // Writing "abc" at offset 4 overwrites "-ta", which gives "HEADabcil". The file keeps its 9
    // bytes and the offset moves to 7.
    ASSERT_EQ(lseek(dst.get(), 4, SEEK_SET), 4);
    ASSERT_EQ(cmpexpandfile(src.get(), dst.get()), 0);
    EXPECT_EQ(ReadFile(dir / "dst"), Text("HEADabcil"));
    EXPECT_EQ(dst.pos(), 7);

    // The second expansion writes at 7, overwriting "il" and extending the file to 10 bytes.
    ASSERT_EQ(cmpexpandbuffertofile(abcBlock.data(), 17, dst.get()), 0);
    EXPECT_EQ(ReadFile(dir / "dst"), Text("HEADabcabc"));

    // Offset 9 within the 17-byte block is ignored. The whole block is read again.
    ASSERT_EQ(lseek(src.get(), 9, SEEK_SET), 9);
    char *data = nullptr;
    int n = 0;
    ASSERT_EQ(cmpexpandfiletobuffer(src.get(), &data, &n), 0);
    EXPECT_EQ(std::string(data, n), "abc");
    free(data);
  }
}

TEST(CompressDescriptors, DescriptorFailuresGive3009) {
  TempDir dir;
  const Bytes block = Compress(SampleText(1000));
  WriteFile(dir / "packed", block);
  WriteFile(dir / "plain", SampleText(1000));
  int pipeFds[2];
  // A pipe cannot be repositioned. Both ends are wrapped so they close at the end of the test.
  ASSERT_EQ(pipe(pipeFds), 0);
  Fd pipeIn(pipeFds[0]), pipeOut(pipeFds[1]);
  Fd readOnly(dir / "plain", O_RDONLY);
  Fd packed(dir / "packed", O_RDONLY);
  // A regular writable output, so in the pipe cases only the pipe side can fail.
  Fd scratch(dir / "scratch", O_RDWR | O_CREAT | O_TRUNC);
  char *p = nullptr;
  int n = 0;
  const struct {
    const char *name;
    std::function<int()> call;
  } cases[] = {
      // Positioning or querying fails on a pipe.
      {"compressfile to a pipe", [&] { return cmpcompressfile(6, readOnly.get(), pipeOut.get()); }},
      {"compressfile from a pipe", [&] { return cmpcompressfile(6, pipeIn.get(), scratch.get()); }},
      {"compressfiletobuffer from a pipe", [&] { return cmpcompressfiletobuffer(6, pipeIn.get(), &p, &n); }},
      {"compressbuffertofile to a pipe", [&] { return cmpcompressbuffertofile(6, "abc", 3, pipeOut.get()); }},
      {"expandfile from a pipe", [&] { return cmpexpandfile(pipeIn.get(), scratch.get()); }},
      {"expandfiletobuffer from a pipe", [&] { return cmpexpandfiletobuffer(pipeIn.get(), &p, &n); }},
      // Writing fails: the output is open for reading only.
      {"compressfile to a read-only descriptor", [&] { return cmpcompressfile(6, readOnly.get(), packed.get()); }},
      {"compressbuffertofile to a read-only descriptor",
       [&] { return cmpcompressbuffertofile(6, "abc", 3, readOnly.get()); }},
      {"expandfile to a read-only descriptor", [&] { return cmpexpandfile(packed.get(), readOnly.get()); }},
      {"expandbuffertofile to a read-only descriptor",
       [&] { return cmpexpandbuffertofile(block.data(), static_cast<int>(block.size()), readOnly.get()); }},
      // Reading fails: the input is open for writing only.
      {"compressfiletobuffer from a write-only descriptor",
       [&] {
         // Opened write-only inside the call. The descriptor closes when the lambda returns.
         Fd w(dir / "plain", O_WRONLY);
         return cmpcompressfiletobuffer(6, w.get(), &p, &n);
       }},
      {"expandfiletobuffer from a write-only descriptor",
       [&] {
         Fd w(dir / "packed", O_WRONLY);
         return cmpexpandfiletobuffer(w.get(), &p, &n);
       }},
  };
  // Every case must fail with 3009 and leave p null.
  for (const auto &c : cases) {
    p = nullptr;
    n = 0;
    EXPECT_EQ(c.call(), 3009) << c.name;
    EXPECT_EQ(p, nullptr) << c.name;
  }
}

TEST(CompressDescriptors, InputsTooLongForThirtyTwoBitLengthsAreRefused) {
  // Sparse files: refused from their size alone, before anything is read.
  TempDir dir;
  // 2^31 - 100 bytes give a block whose length does not fit in an int. 2^32 + 1 does not fit the
  // 32-bit length field.
  const struct {
    const char *name;
    uint64_t size;
    bool toBuffer;
  } cases[] = {
      {"block length past 2^31 - 1", (1ull << 31) - 100, true},
      {"data length past 2^32 - 1", (1ull << 32) + 1, false},
  };
  for (const auto &c : cases) {
    {
      Fd f(dir / "huge", O_RDWR | O_CREAT | O_TRUNC);
      // ftruncate makes a sparse file. The scope closes it before it is reopened read-only.
      ASSERT_EQ(ftruncate(f.get(), static_cast<off_t>(c.size)), 0);
    }
    Fd src(dir / "huge", O_RDONLY);
    if (c.toBuffer) {
      // Sentinels that a refusal must overwrite with nullptr and 0.
      char *block = reinterpret_cast<char *>(1);
      int n = 5;
      EXPECT_EQ(cmpcompressfiletobuffer(6, src.get(), &block, &n), 3007) << c.name;
      EXPECT_EQ(block, nullptr);
      EXPECT_EQ(n, 0);
    } else {
      Fd dst(dir / "out", O_RDWR | O_CREAT | O_TRUNC);
      EXPECT_EQ(cmpcompressfile(6, src.get(), dst.get()), 3007) << c.name;
      EXPECT_TRUE(ReadFile(dir / "out").empty());
    }
    // A refusal from the size alone leaves the input offset at 0.
    EXPECT_EQ(src.pos(), 0) << c.name;
  }
}

// Content of the large file: zeros with three marked stretches, so the file
// can stay sparse and still shows that every part of it was read.
struct Marker {
  uint64_t at;
  uint32_t seed;
};
constexpr uint64_t kLargeSize = 200ull << 20;
// Markers at the start, at an unaligned offset 13 bytes past 100 MiB, and in the last 4096 bytes,
// which end exactly at the file's end.
const Marker kMarkers[] = {{0, 11}, {(100ull << 20) + 13, 22}, {kLargeSize - 4096, 33}};

// Rebuilds what the file holds in [offset, offset + n): zeros plus any marker bytes inside that
// window. For example, a 1 MiB window at 100 MiB gets the middle marker at indexes 13 to 4108.
void LargeContent(uint64_t offset, unsigned char *p, size_t n) {
  memset(p, 0, n);
  for (const Marker &m : kMarkers) {
    const Bytes mark = Noise(4096, m.seed);
    for (size_t i = 0; i < mark.size(); ++i) {
      if (m.at + i >= offset && m.at + i < offset + n) p[m.at + i - offset] = mark[i];
    }
  }
}

// ru_maxrss is the peak resident size, in kilobytes on Linux. It only ever grows.
long PeakRssKb() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

TEST(CompressDescriptors, LargeFileIsStreamedNotReadWhole) {
  TempDir dir;
  {
    Fd f(dir / "large", O_RDWR | O_CREAT | O_TRUNC);
    // The file is all zeros and stays sparse apart from the three pwrite markers.
    ASSERT_EQ(ftruncate(f.get(), static_cast<off_t>(kLargeSize)), 0);
    for (const Marker &m : kMarkers) {
      const Bytes mark = Noise(4096, m.seed);
      ASSERT_EQ(pwrite(f.get(), mark.data(), mark.size(), static_cast<off_t>(m.at)), 4096);
    }
  }
  Fd src(dir / "large", O_RDONLY);
  Fd dst(dir / "large.cmp", O_RDWR | O_CREAT | O_TRUNC);
  // Since the peak only grows, the difference measures how far the compression raised it above any
  // earlier peak.
  const long before = PeakRssKb();
  ASSERT_EQ(cmpcompressfile(1, src.get(), dst.get()), 0);
  const long grownKb = PeakRssKb() - before;
  // Growth must stay under 24 MiB while compressing a 200 MiB file.
  EXPECT_LT(grownKb, 24 * 1024) << "peak memory grew by " << grownKb << " KB";

  // Check the block with zlib directly, chunk by chunk against the content.
  const Bytes block = ReadFile(dir / "large.cmp");
  ASSERT_GT(block.size(), 12u);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), B({0x1F, 0x8C, 0x02, 0x00}));
  EXPECT_EQ(GetLe32(block.data() + 4), kLargeSize);
  z_stream zs{};
  // Negative window bits select raw deflate, which starts at offset 8, after the header.
  ASSERT_EQ(inflateInit2(&zs, -15), Z_OK);
  zs.next_in = const_cast<Bytef *>(block.data() + 8);
  zs.avail_in = static_cast<uInt>(block.size() - 8);
  Bytes out(1 << 20), expected(1 << 20);
  uint64_t total = 0;
  uLong crc = crc32(0, nullptr, 0);
  int rc = Z_OK;
  bool same = true;
  // Each inflate call fills at most 1 MiB. That output is compared with the expected content at
  // the running total, and it feeds a running crc.
  while (rc == Z_OK) {
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    rc = inflate(&zs, Z_NO_FLUSH);
    const size_t got = out.size() - zs.avail_out;
    LargeContent(total, expected.data(), got);
    same = same && memcmp(out.data(), expected.data(), got) == 0;
    crc = crc32(crc, out.data(), static_cast<uInt>(got));
    total += got;
  }
  EXPECT_EQ(rc, Z_STREAM_END);
  EXPECT_TRUE(same);
  EXPECT_EQ(total, kLargeSize);
  // After the stream ends, exactly the 4 trailer bytes must remain, and they must equal the crc of
  // everything inflated.
  ASSERT_EQ(zs.avail_in, 4u);
  EXPECT_EQ(GetLe32(zs.next_in), crc);
  inflateEnd(&zs);
}

// ---------------------------------------------------------------------------
// Python's zlib as the independent side.

const char kPythonTool[] = R"PY(
import struct, sys, zlib

def block(raw, plain):
    return b"\x1f\x8c\x02\x00" + struct.pack("<I", len(plain)) + raw + struct.pack("<I", zlib.crc32(plain))

def deflate(plain, level=6, wbits=-15, mem=8, strategy=zlib.Z_DEFAULT_STRATEGY, every=0):
    c = zlib.compressobj(level, zlib.DEFLATED, wbits, mem, strategy)
    if not every:
        return c.compress(plain) + c.flush()
    out = b""
    for i in range(0, len(plain), every):
        out += c.compress(plain[i:i + every]) + c.flush(zlib.Z_FULL_FLUSH)
    return out + c.flush()

mode, src, dst = sys.argv[1], sys.argv[2], sys.argv[3]
plain = open(src, "rb").read()
if mode == "make":
    # Blocks in shapes the kit's own encoder does not make.
    variants = {
        "stored": deflate(plain, level=0),
        "fixed": deflate(plain, strategy=zlib.Z_FIXED),
        "huffman": deflate(plain, strategy=zlib.Z_HUFFMAN_ONLY),
        "window9": deflate(plain, level=9, wbits=-9, mem=9),
        "flushed": deflate(plain, every=10000),
    }
    for name, raw in variants.items():
        open(dst + "." + name, "wb").write(block(raw, plain))
    # Reference streams of the kit's own parameters.
    for level in (1, 6, 9):
        open(dst + ".level%d" % level, "wb").write(deflate(plain, level=level))
elif mode == "check":
    b = open(dst, "rb").read()
    assert b[:4] == b"\x1f\x8c\x02\x00", "magic"
    assert struct.unpack("<I", b[4:8])[0] == len(plain), "length"
    d = zlib.decompressobj(-15)
    out = d.decompress(b[8:])
    assert d.eof, "stream not ended"
    assert out == plain, "content"
    assert d.unused_data == struct.pack("<I", zlib.crc32(plain)), "trailer"
)PY";

class PythonZlib : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body when python3 with zlib cannot be run.
    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    std::FILE *f = std::fopen((dir_ / "tool.py").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(kPythonTool, f);
    std::fclose(f);
  }
  // Paths are single-quoted for the shell. A failed assert in the script gives a nonzero status.
  int Run(const std::string &mode, const std::string &src, const std::string &dst) {
    const std::string cmd = "python3 '" + (dir_ / "tool.py") + "' " + mode + " '" + src + "' '" + dst + "'";
    return std::system(cmd.c_str());
  }
  // Created before SetUp and removed after the test, together with tool.py and every file the
  // script wrote.
  TempDir dir_;
};

TEST_F(PythonZlib, ForeignBlocksExpand) {
  // Text followed by noise, so each foreign variant carries both compressible and incompressible
  // stretches.
  Bytes input = SampleText(120000);
  const Bytes noise = Noise(30000);
  input.insert(input.end(), noise.begin(), noise.end());
  WriteFile(dir_ / "input", input);
  // "make" writes py.<variant> blocks and the raw py.level1, py.level6 and py.level9 streams next
  // to "py".
  ASSERT_EQ(Run("make", dir_ / "input", dir_ / "py"), 0);
  for (const char *variant : {"stored", "fixed", "huffman", "window9", "flushed"}) {
    const Bytes block = ReadFile(dir_ / (std::string("py.") + variant));
    ASSERT_GT(block.size(), 12u) << variant;
    char *data = nullptr;
    int n = 0;
    EXPECT_EQ(cmpexpandbuffer(block.data(), static_cast<int>(block.size()), &data, &n), 0) << variant;
    EXPECT_TRUE(data && Bytes(data, data + n) == input) << variant;
    free(data);
  }
  // At the same level the kit's stream is the one zlib makes with a 2^15
  // window and memory level 8.
  for (unsigned int level : {1u, 6u, 9u}) {
    const Bytes block = Compress(input, level);
    // The bytes between the 8-byte header and the 4-byte trailer must match Python's raw stream at
    // the same level.
    EXPECT_TRUE(Bytes(block.begin() + 8, block.end() - 4) == ReadFile(dir_ / ("py.level" + std::to_string(level))))
        << "level " << level;
  }
}

TEST_F(PythonZlib, KitBlocksInflate) {
  // The empty input checks the 14-byte block from an independent decoder.
  const Bytes inputs[] = {{}, Text("abc"), SampleText(400000), Noise(300000)};
  int i = 0;
  for (const Bytes &input : inputs) {
    // i is incremented in the second use only, so case k uses "ink" and "outk".
    const std::string in = dir_ / ("in" + std::to_string(i)), out = dir_ / ("out" + std::to_string(i++));
    WriteFile(in, input);
    {
      Fd src(in, O_RDONLY), dst(out, O_RDWR | O_CREAT | O_TRUNC);
      // The inner scope closes both descriptors before python3 reads the output file.
      ASSERT_EQ(cmpcompressfile(6, src.get(), dst.get()), 0);
    }
    // "check" asserts the magic bytes, the length field, the end of the stream, the content and
    // the trailer, in that order.
    EXPECT_EQ(Run("check", in, out), 0) << input.size() << " bytes";
  }
}

}  // namespace
