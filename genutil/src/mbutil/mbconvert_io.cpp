// Code-set conversion of strings, lines, blocks and whole files, and the
// small text conversions built on it (full-width numbers, the byte sum, URL
// escapes, half-width kana, UTF-8 to the ANSI code page). Every buffer the
// library sizes itself holds the worst case of its route (ConvertRoom), so
// a conversion into ISO-2022-JP cannot overflow.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mbutil/convert.h"
#include "mbutil/mblocale_internal.h"
#include "mbutil/mbcore.h"
#include "qx/cmn/mbconvert.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"

namespace qxcmn {
namespace {

// {source code, target code, routine}; every other pair copies.
struct Pair {
  int from, to;
  Route route;
};
constexpr Pair kPairs[] = {
    {CS_2022_JP, CS_SJIS, Route::kJisToSjis},      {CS_2022_JP, CS_EUC, Route::kJisToEuc},
    {CS_EUC, CS_SJIS, Route::kEucToSjis},          {CS_EUC, CS_2022_JP, Route::kEucToJis},
    {CS_SJIS, CS_EUC, Route::kSjisToEuc},          {CS_SJIS, CS_2022_JP, Route::kSjisToJis},
    {CS_BIG5, CS_EUC_H, Route::kBig5ToEucTw},      {CS_EUC_H, CS_BIG5, Route::kEucTwToBig5},
    {CS_8859_2, CS_1250, Route::kIso88592To1250},  {CS_1250, CS_8859_2, Route::kCp1250To88592},
    {CS_8859_5, CS_1251, Route::kIso88595To1251},  {CS_1251, CS_8859_5, Route::kCp1251To88595},
};

const Pair *FindPair(int from, int to) {
  for (const Pair &p : kPairs)
    if (p.from == from && p.to == to) return &p;
  return nullptr;
}

// The (source, process) pairs whole files may be converted along.
bool FilePairAllowed(int from, int process) {
  static const int kFilePairs[][2] = {{5, 4}, {4, 5}, {9, 10}, {10, 9}, {3, 5}, {3, 4}};
  for (const auto &p : kFilePairs)
    if (p[0] == from && p[1] == process) return true;
  return false;
}

size_t RoomFor(int from, int to, size_t n) {
  const Pair *p = FindPair(from, to);
  return p != nullptr ? ConvertRoom(p->route, n) : n + 1;
}

// Converts into `out`, which holds RoomFor(from, to, strlen(src)) bytes.
size_t ConvertInto(const char *src, int from, char *out, size_t room, int to) {
  if (const Pair *p = FindPair(from, to)) return Convert(p->route, src, out, room).length;
  size_t n = std::strlen(src);
  if (n >= room) n = room - 1;
  std::memcpy(out, src, n);
  out[n] = '\0';
  return n;
}

// A converted copy of src in a new buffer of the route's worst case.
std::unique_ptr<char[]> Converted(const char *src, int from, int to, size_t *length) {
  size_t room = RoomFor(from, to, std::strlen(src));
  std::unique_ptr<char[]> out(new (std::nothrow) char[room]);
  if (out) *length = ConvertInto(src, from, out.get(), room, to);
  return out;
}

struct FileCloser {
  void operator()(std::FILE *f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Full-width number characters of one code set: value (or the first of a
// run of consecutive values) and the ASCII byte it becomes.
struct NumberRow {
  int code;
  uint16_t first, last;
  char ascii;
};
constexpr NumberRow kNumbers[] = {
    {4, 0xA3B0, 0xA3B9, '0'},  {4, 0xA1A5, 0xA1A5, '.'},  {4, 0x8EA1, 0x8EA1, '.'},  {4, 0xA1A3, 0xA1A3, '.'},
    {4, 0xA1BF, 0xA1BF, '/'},  {4, 0xA1A7, 0xA1A7, ':'},  {4, 0xA1A1, 0xA1A1, ' '},  {4, 0xA1CA, 0xA1CA, '('},
    {4, 0xA1CB, 0xA1CB, ')'},  {5, 0x824F, 0x8258, '0'},  {5, 0x8144, 0x8144, '.'},  {5, 0x8142, 0x8142, '.'},
    {5, 0x815E, 0x815E, '/'},  {5, 0x8145, 0x8145, '/'},  {5, 0x8146, 0x8146, ':'},  {7, 0xA3B0, 0xA3B9, '0'},
    {7, 0xA3AE, 0xA3AE, '.'},  {7, 0xA3AF, 0xA3AF, '/'},  {7, 0xA3BA, 0xA3BA, ':'},  {7, 0xA3A8, 0xA3A8, '('},
    {7, 0xA3A9, 0xA3A9, ')'},  {9, 0xA2AF, 0xA2B8, '0'},  {9, 0xA14F, 0xA14F, '.'},  {9, 0xA241, 0xA241, '/'},
    {9, 0xA152, 0xA152, ':'},  {9, 0xA15D, 0xA15D, '('},  {9, 0xA15E, 0xA15E, ')'},  {10, 0xA2AF, 0xA2B8, '0'},
    {10, 0xA1A5, 0xA1A5, '.'}, {10, 0xA241, 0xA241, '/'}, {10, 0xA152, 0xA152, ':'}, {10, 0xA1A8, 0xA1A8, ':'},
    {10, 0xA15D, 0xA15D, '('}, {10, 0xA15E, 0xA15E, ')'}, {12, 0xA3B0, 0xA3B9, '0'}, {12, 0xA3AE, 0xA3AE, '.'},
    {12, 0xA3AF, 0xA3AF, '/'}, {12, 0xA3BA, 0xA3BA, ':'}, {12, 0xA3A8, 0xA3A8, '('}, {12, 0xA3A9, 0xA3A9, ')'},
};

bool HasNumberTable(int code) {
  for (const NumberRow &row : kNumbers)
    if (row.code == code) return true;
  return false;
}

// The boundary-safe block read in one code set: up to n bytes, cut back to
// the last character that ends within them (the file position moves back
// by the bytes after the cut).
unsigned ReadBlock(char *buf, unsigned n, std::FILE *fp, int code, bool multibyte) {
  size_t got = std::fread(buf, 1, n, fp);
  if (!multibyte) return static_cast<unsigned>(got);
  buf[got] = '\0';
  if (got < n || n == 0) return static_cast<unsigned>(got);
  const CodeSetRow &row = CodeSetOf(code);
  unsigned boundary = 0;
  // A character cut by the end of the block reads as invalid: one that could
  // still be whole with the bytes after the block ends the walk and goes to
  // the next read. Any other invalid character counts two bytes.
  auto cut = [&](unsigned at) { return n - at < static_cast<unsigned>(row.maxLength); };
  while (buf[boundary] != '\0') {
    int length = RowCharLength(row, reinterpret_cast<unsigned char *>(buf + boundary), row.maxLength);
    if (length < 0 && cut(boundary)) break;
    unsigned next = boundary + static_cast<unsigned>(length < 1 ? 1 : length);
    if (next > n - 1) break;
    boundary = next;
  }
  int length = RowCharLength(row, reinterpret_cast<unsigned char *>(buf + boundary), row.maxLength);
  if (length < 0) length = boundary > 0 && cut(boundary) ? row.maxLength : 2;
  if (boundary + static_cast<unsigned>(length) <= n) return n;
  std::fseek(fp, -static_cast<long>(n - boundary), SEEK_CUR);
  buf[boundary] = '\0';
  return boundary;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace
}  // namespace qxcmn

using qxcmn::CurrentCodeSet;
using qxcmn::MultiByteMode;

extern "C" {

char *convertStrExt(const unsigned char *src, int from, char *dst, int to) {
  if (src == nullptr || dst == nullptr) return dst;
  const char *text = reinterpret_cast<const char *>(src);
  if (const qxcmn::Pair *p = qxcmn::FindPair(from, to))
    qxcmn::Convert(p->route, text, dst, qxcmn::ConvertRoom(p->route, std::strlen(text)));
  else
    std::memmove(dst, text, std::strlen(text) + 1);
  return dst;
}

char *UnixCodingToWindowsCodingExt(char *src, char *dst) {
  if (src == nullptr || dst == nullptr) return nullptr;
  int code = qxcmn::RawCodeSet();
  if (code == CS_EUC || code == CS_SJIS) return convertStrExt(reinterpret_cast<unsigned char *>(src), 4, dst, 5);
  return std::strcpy(dst, src);
}

char *WindowsCodingToUnixCodingExt(char *src, char *dst) {
  if (src == nullptr || dst == nullptr) return nullptr;
  int code = qxcmn::RawCodeSet();
  if (code == CS_EUC || code == CS_SJIS) return convertStrExt(reinterpret_cast<unsigned char *>(src), 5, dst, 4);
  return std::strcpy(dst, src);
}

int mbconvertnativestring(char *dst, const char *src, int to) {
  if (dst == nullptr || src == nullptr) return 0;
  if (MultiByteMode())
    convertStrExt(reinterpret_cast<const unsigned char *>(src), CurrentCodeSet(), dst, to);
  else
    std::strcpy(dst, src);
  return 1;
}

char *mbfgets(char *buf, int n, FILE *fp, int from) {
  if (buf == nullptr || fp == nullptr || n <= 0) return nullptr;
  if (!MultiByteMode()) return std::fgets(buf, n, fp);
  std::unique_ptr<char[]> line(new (std::nothrow) char[2 * static_cast<size_t>(n)]);
  if (!line) return nullptr;
  if (std::fgets(line.get(), n, fp) == nullptr) return nullptr;
  size_t length = 0;
  std::unique_ptr<char[]> converted = qxcmn::Converted(line.get(), from, CurrentCodeSet(), &length);
  if (!converted) return nullptr;
  unsigned copied = mbstrncpyi(buf, converted.get(), static_cast<unsigned>(n - 1));
  buf[copied] = '\0';
  return buf;
}

int mbfputs(const char *s, FILE *fp, int to) {
  if (s == nullptr || fp == nullptr) return 0;
  if (!MultiByteMode() || to == 0) return std::fputs(s, fp);
  size_t length = 0;
  std::unique_ptr<char[]> converted = qxcmn::Converted(s, CurrentCodeSet(), to, &length);
  if (!converted) return -1;
  return std::fputs(converted.get(), fp);
}

unsigned mbfreadstring(char *buf, unsigned n, FILE *fp) {
  if (buf == nullptr || fp == nullptr) return 0;
  bool multibyte = MultiByteMode();
  return qxcmn::ReadBlock(buf, n, fp, CurrentCodeSet(), multibyte);
}

int mbconvertfile2native_ex(const char *in, const char *out, int append, int from) {
  if (in == nullptr || out == nullptr) return 0;
  qxcmn::File source(std::fopen(in, "rb"));
  int process = CurrentCodeSet();
  if (!source || !qxcmn::FilePairAllowed(from, process)) return 0;
  qxcmn::File target(std::fopen(out, append ? "ab" : "wb"));
  if (!target) return 0;
  constexpr size_t kBlock = 21000;
  // Each block ends on a unit the converter reads as it would inside the
  // whole file; the bytes of a cut unit go to the front of the next block,
  // after the escape that puts an ISO-2022-JP reader back in kanji mode, so
  // the file converts to exactly what converting it whole gives.
  constexpr size_t kMostCarried = 8;
  const qxcmn::Pair *pair = qxcmn::FindPair(from, process);
  size_t room = qxcmn::ConvertRoom(pair->route, kBlock + kMostCarried);
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBlock + kMostCarried + 1]);
  std::unique_ptr<char[]> result(new (std::nothrow) char[room]);
  if (!block || !result) return 0;
  size_t have = 0;
  for (;;) {
    size_t got = std::fread(block.get() + have, 1, kBlock, source.get());
    size_t n = have + got;
    if (n == 0) break;
    const bool last = got < kBlock;
    bool kanji = false;
    size_t cut = last ? n : qxcmn::WholeUnits(pair->route, block.get(), n, &kanji);
    if (n - cut + 3 > kMostCarried) cut = n, kanji = false;  // a NUL byte stops the reader: no unit to keep
    char carried[kMostCarried];
    size_t kept = 0;
    if (kanji) std::memcpy(carried, "\x1B$B", 3), kept = 3;
    std::memcpy(carried + kept, block.get() + cut, n - cut);
    kept += n - cut;
    block[cut] = '\0';
    size_t length = qxcmn::Convert(pair->route, block.get(), result.get(), room).length;
    std::fwrite(result.get(), 1, length, target.get());
    std::memcpy(block.get(), carried, kept);
    have = kept;
    if (last) break;
  }
  return 1;
}

int mbconvertfile2native(const char *in, const char *out, int append, int from) {
  if (in == nullptr || out == nullptr) return 0;
  qxcmn::File source(std::fopen(in, "rb"));
  if (!source) return 0;
  qxcmn::File target(std::fopen(out, append ? "ab" : "wb"));
  if (!target) return 0;
  char line[2048 + 1];
  while (mbfgets(line, 2048, source.get(), from) != nullptr) {
    size_t n = std::strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) --n;
    line[n++] = '\n';
    line[n] = '\0';
    std::fputs(line, target.get());
  }
  return 1;
}

int mbconvertnativefile(const char *in, const char *out, int append, int to) {
  if (in == nullptr || out == nullptr) return 0;
  // Text mode does not translate line ends here: they are copied as they are.
  qxcmn::File source(std::fopen(in, "r"));
  if (!source) return 0;
  qxcmn::File target(std::fopen(out, append ? "a" : "w"));
  if (!target) return 0;
  char line[2048];
  while (std::fgets(line, sizeof line, source.get()) != nullptr && line[0] != '\0') {
    if (mbfputs(line, target.get(), to) < 0) return 0;
  }
  return 1;
}

int ConvertMBNumberToSBNumber(const unsigned char *src, unsigned char *dst) {
  if (src == nullptr || dst == nullptr) return 0;
  int code = CurrentCodeSet();
  if (!qxcmn::HasNumberTable(code)) {
    std::memmove(dst, src, std::strlen(reinterpret_cast<const char *>(src)) + 1);
    return 0;
  }
  int max = mbmaxcharlenExt(code);
  const unsigned char *p = src;
  unsigned char *q = dst;
  while (*p != 0) {
    if (mb_mblen(p, static_cast<unsigned>(max)) < 2) {
      *q++ = *p++;
      continue;
    }
    unsigned value = static_cast<unsigned>(p[0]) << 8 | p[1];
    char ascii = 0;
    for (const qxcmn::NumberRow &row : qxcmn::kNumbers)
      if (row.code == code && value >= row.first && value <= row.last) ascii = static_cast<char>(row.ascii + (value - row.first));
    if (ascii != 0) {
      *q++ = static_cast<unsigned char>(ascii);
    } else {
      *q++ = p[0];
      *q++ = p[1];
    }
    p += 2;
  }
  *q = '\0';
  return 0;
}

unsigned AccumulateAsciiForStr(const char *s) {
  if (s == nullptr || *s == '\0') return 0;
  std::unique_ptr<char[]> euc;
  const char *text = s;
  if (MultiByteMode()) {
    size_t length = 0;
    euc = qxcmn::Converted(s, CurrentCodeSet(), CS_EUC, &length);
    if (!euc) return 0xFFFFFFFFu;
    text = euc.get();
  }
  unsigned sum = 0;
  for (const char *p = text; *p != '\0'; ++p) sum += static_cast<unsigned char>(*p);
  return sum;
}

unsigned mbUrlDecode(const char *s, char **out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (s == nullptr) s = "";
  size_t n = std::strlen(s);
  char *text = static_cast<char *>(std::malloc(n + 1));
  if (text == nullptr) return 0;
  char *q = text;
  for (const char *p = s; *p != '\0';) {
    int hi = p[0] == '%' && p[1] != '\0' ? qxcmn::HexDigit(p[1]) : -1;
    int lo = hi >= 0 ? qxcmn::HexDigit(p[2]) : -1;
    if (lo >= 0) {
      *q++ = static_cast<char>(hi << 4 | lo);
      p += 3;
    } else {
      *q++ = *p++;
    }
  }
  *q = '\0';
  *out = text;
  return static_cast<unsigned>(std::strlen(text));
}

char *mbHanToZenStr(const char *s, char **out) {
  if (out != nullptr) *out = nullptr;
  if (s == nullptr) return nullptr;
  char *text = static_cast<char *>(std::malloc(2 * std::strlen(s) + 1));
  if (text == nullptr) return nullptr;
  char *q = text;
  for (const char *p = s; *p != '\0';) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xEF)) && p[1] != '\0') {
      *q++ = *p++;
      *q++ = *p++;
    } else if (c >= 0xA1 && c <= 0xDF) {
      unsigned char hi = c, lo = 0;
      ++p;
      HanToZenKana(&p, &hi, &lo, 5);
      *q++ = static_cast<char>(hi);
      *q++ = static_cast<char>(lo);
    } else {
      *q++ = *p++;
    }
  }
  *q = '\0';
  if (out != nullptr) *out = text;
  return text;
}

int mbConvertFromUTF8(const char *s, char **out) { return qxcmn::Recode(CP_UTF8, MB_ERR_INVALID_CHARS, CP_ACP, s, out); }

}  // extern "C"
