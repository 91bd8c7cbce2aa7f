// Reading and writing files in a given character set.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "mbstring_internal.h"
#include "qx/utl/mbstring.h"

namespace qxutl {

// Reads up to len bytes and, for a multibyte set, seeks the stream back over a trailing partial
// character so that the returned block ends on a character boundary. It returns the number of
// bytes kept. buf needs len+1 bytes, because a terminator is stored at buf[n].
int ReadWholeChars(int code, char *buf, int len, FILE *file) {
  if (!buf || !file || len <= 0) return 0;
  const CharsetDescriptor &d = Descriptor(code);
  size_t n = std::fread(buf, 1, static_cast<size_t>(len), file);
  // In a single-byte set every byte is a whole character, so no terminator is written and nothing
  // is cut.
  if (IsSingleByte(d)) return static_cast<int>(n);
  buf[n] = '\0';
  // A short read leaves no later bytes that could complete the last character, so the block is
  // returned whole.
  if (n < static_cast<size_t>(len)) return static_cast<int>(n);
  size_t pos = 0;
  while (pos < n) {
    // With a limit of -1, MeasureChars stops at the first byte that does not start a whole
    // character within the remaining n-pos bytes, and pos lands on that byte.
    pos += MeasureChars(static_cast<int64_t>(n - pos), d, buf + pos, -1).bytes;
    if (pos >= n) break;
    size_t left = n - pos;
    int clen = d.char_length(U(buf + pos), static_cast<int>(left));
    if (clen > 0 && static_cast<size_t>(clen) > left) {
      // The last character continues in the next block: give its bytes back.
      std::fseek(file, -static_cast<long>(left), SEEK_CUR);
      buf[pos] = '\0';
      return static_cast<int>(pos);
    }
    // A byte that begins no character is overwritten with '?' and stepped over so the walk goes
    // on. It still counts in the returned n.
    if (clen <= 0) {
      buf[pos] = '?';
      ++pos;
    }
  }
  return static_cast<int>(n);
}

namespace {

constexpr size_t kBlock = 8192;
constexpr size_t kLocalRoom = 1024;

// Owns a FILE and closes it when it leaves scope. Close clears f first, so the destructor never
// closes the same stream twice, and it reports whether fclose succeeded.
struct File {
  FILE *f = nullptr;
  ~File() {
    if (f) std::fclose(f);
  }
  bool Close() {
    FILE *g = f;
    f = nullptr;
    return g && std::fclose(g) == 0;
  }
};

}  // namespace
}  // namespace qxutl

using namespace qxutl;

extern "C" {

// Reads one line written in set code and returns it in the client set, cut to at most size-1 bytes
// on a client-character boundary. The conversion buffer holds 3*size bytes, since converted text
// can be longer than the line.
char *mbfgetsconv(char *buf, int size, FILE *file, CharsetCode code) {
  if (!buf || !file || size <= 0) return nullptr;
  if (IsSingleByte(ClientDescriptor()) || code == 0) return std::fgets(buf, size, file);
  std::unique_ptr<char[]> line(new (std::nothrow) char[size]);
  std::unique_ptr<char[]> converted(new (std::nothrow) char[3 * static_cast<size_t>(size)]);
  if (!line || !converted) return nullptr;
  if (!std::fgets(line.get(), size, file)) return nullptr;
  ConvertBounded(line.get(), code, converted.get(), 3 * static_cast<size_t>(size), ClientCode());
  // mbstrncpyi leaves dst unterminated when it fills all size-1 bytes, so the terminator is
  // written here.
  int n = mbstrncpyi(buf, converted.get(), size - 1);
  buf[n] = '\0';
  return buf;
}

// Converts text from the current set into code and writes it, returning fputs's result, or -1 when
// there is no file or the allocation fails. Room is three bytes per input byte plus one. For
// example, 300 bytes need 901 and fit the local buffer, while 400 bytes need 1201 and go to the
// heap.
int mbfputsconv(const char *text, FILE *file, CharsetCode code) {
  if (!text) return 0;
  if (!file) return -1;
  if (code == 0) return std::fputs(text, file);
  size_t room = 3 * std::strlen(text) + 1;
  char local[kLocalRoom];
  std::unique_ptr<char[]> heap;
  char *out = local;
  if (room > kLocalRoom - 1) {
    heap.reset(new (std::nothrow) char[room]);
    if (!heap) return -1;
    out = heap.get();
  } else {
    // When the text fits, the whole local buffer is offered to the conversion.
    room = kLocalRoom;
  }
  ConvertBounded(text, CurrentCodeUnchosen(), out, room, code);
  return std::fputs(out, file);
}

int mbfreadchars(char *buf, int len, FILE *file) { return ReadWholeChars(ClientCode(), buf, len, file); }

// Converts the file source from set code into the client set and writes or appends the result to
// target. It returns 1 on success and 0 otherwise. A set flagged kFlagNotConverted refuses
// conversion. Otherwise one side must be flagged kFlagIcu, or the two flag bytes must share a bit.
int mbconvertfile2native_ex(const char *source, const char *target, int append, CharsetCode code) {
  int client = ClientCode();
  if (!source || !target || !IsValidCode(code)) return 0;
  uint8_t a = Descriptor(code).flags, b = Descriptor(client).flags;
  if ((a | b) & kFlagNotConverted) return 0;
  if (!((a | b) & kFlagIcu) && !(a & b)) return 0;
  File in, out;
  in.f = std::fopen(source, "rb");
  if (!in.f) return 0;
  out.f = std::fopen(target, append ? "ab" : "wb");
  if (!out.f) return 0;
  std::vector<char> block(kBlock + 1);
  std::unique_ptr<char[]> converted(new (std::nothrow) char[3 * kBlock + 1]);
  if (!converted) return 0;
  for (;;) {
    // Blocks come from ReadWholeChars, so no character is split between two conversions.
    int n = ReadWholeChars(code, block.data(), static_cast<int>(kBlock), in.f);
    if (n <= 0) break;
    size_t written = 0;
    ConvertBoundedN(block.data(), static_cast<size_t>(n), code, converted.get(), 3 * kBlock + 1, client,
                    &written);
    if (std::fwrite(converted.get(), 1, written, out.f) != written) return 0;
  }
  if (std::ferror(in.f)) return 0;
  // The result of closing is checked, so a failure while flushing at close also returns 0.
  return out.Close() ? 1 : 0;
}

}  // extern "C"
