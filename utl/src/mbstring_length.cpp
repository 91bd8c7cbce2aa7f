// Lengths, validation, copies and cuts on character boundaries, padding and
// the folding of full-width digits and signs.
#include <unicode/uchar.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mbstring_internal.h"
#include "qx/utl/mbstring.h"

namespace qxutl {
namespace {

// A limit at or above kNoLimit means unbounded, and a limit of zero or less gives 0.
size_t LimitedLength(const char *text, int n) {
  if (n >= kNoLimit) return std::strlen(text);
  return n <= 0 ? 0 : strnlen(text, static_cast<size_t>(n));
}

// The bytes of src to copy within n: cut back to a character boundary when
// src reaches the limit.
size_t CopyLength(const CharsetDescriptor &d, const char *src, int64_t n) {
  // The string is cut back only when it reaches n. For example, with n=5 and text "a" followed by
  // two 3-byte characters, strnlen gives 5 and WholeBytes keeps 4 bytes: "a" and the first
  // character.
  size_t len = strnlen(src, static_cast<size_t>(n));
  if (len == static_cast<size_t>(n) && !IsSingleByte(d)) len = WholeBytes(d, src, n);
  return len;
}

// Returns the number of bytes that converting text from one set into another writes, using a
// scratch buffer of 3*len+3 bytes.
int ConvertedLength(const char *text, int from, int to) {
  size_t len = std::strlen(text);
  std::unique_ptr<char[]> scratch(new (std::nothrow) char[3 * len + 3]);
  if (!scratch) return static_cast<int>(3 * len);  // an upper bound for sizing
  size_t written = 0;
  ConvertBoundedN(text, len, from, scratch.get(), 3 * len + 3, to, &written);
  return static_cast<int>(written);
}

// A one-byte character: printable when safe alone or white space; the case
// tests use the C library.
bool OneBytePasses(unsigned char b, int test, const CharsetDescriptor &d) {
  switch (test) {
    case MB_CLASS_PRINTABLE: return (d.byte_class[b] & (kClassSearchSafe | kClassAlone)) || std::isspace(b);
    case MB_CLASS_NOT_LOWER: return !std::islower(b);
    case MB_CLASS_NOT_UPPER: return !std::isupper(b);
    default: return true;
  }
}

// Code points below 0x80 follow the one-byte rules, so ASCII behaves alike in every set. Higher
// code points use ICU character properties.
bool CodePointPasses(UChar32 cp, int test, const CharsetDescriptor &d) {
  if (cp < 0x80) return OneBytePasses(static_cast<unsigned char>(cp), test, d);
  switch (test) {
    case MB_CLASS_PRINTABLE: return u_isprint(cp);
    case MB_CLASS_NOT_LOWER: return !u_islower(cp);
    case MB_CLASS_NOT_UPPER: return !u_isupper(cp);
    default: return true;
  }
}

// A multibyte character in a set that is not UTF-8 always passes. A UTF-8 character as measured by
// CharLen may span several code points. Each one is decoded and must pass, and a failed decode
// fails the character.
bool CharPasses(const CharsetDescriptor &d, const char *p, int len, int test) {
  if (len == 1) return OneBytePasses(U(p)[0], test, d);
  if (!IsUtf8(d)) return true;
  for (int i = 0; i < len;) {
    UChar32 cp;
    int l = DecodeUtf8(p + i, len - i, &cp);
    if (l == 0 || !CodePointPasses(cp, test, d)) return false;
    i += l;
  }
  return true;
}

// Pads text to width client characters with repeats of pad, placed before the text or after it
// (after=true). *result receives a malloc'ed string, or a strdup copy when width is negative, the
// text is already wide enough or pad has no characters. It returns false when allocation fails.
// For example, 3 characters, width 8 and pad "ab" give two whole pads, then the single character
// "a".
bool PadToWidth(char **result, const char *text, int width, const char *pad, bool after) {
  if (!result) return false;
  *result = nullptr;
  if (!text) text = "";
  const CharsetDescriptor &d = ClientDescriptor();
  Measured t = MeasureChars(-1, d, text, -1);
  Measured p = pad ? MeasureChars(-1, d, pad, -1) : Measured{0, 0};
  size_t text_bytes = std::strlen(text);
  if (width < 0 || t.chars >= static_cast<size_t>(width) || p.chars == 0) {
    *result = strdup(text);
    return *result != nullptr;
  }
  size_t missing = static_cast<size_t>(width) - t.chars;
  // The count of whole pads is rounded up, so a trailing partial pad fits in the allocation. In
  // the example, ceil(5/2) is 3 pads' worth of bytes.
  size_t whole = (missing + p.chars - 1) / p.chars;
  char *out = static_cast<char *>(std::malloc(whole * p.bytes + text_bytes + 1));
  if (!out) return false;
  char *w = out;
  if (after) {
    std::memcpy(w, text, text_bytes);
    w += text_bytes;
  }
  while (missing >= p.chars) {
    std::memcpy(w, pad, p.bytes);
    w += p.bytes;
    missing -= p.chars;
  }
  if (missing > 0) {
    // A character count of missing gives the byte length of the first missing characters of pad.
    size_t part = MeasureChars(-1, d, pad, static_cast<int64_t>(missing)).bytes;
    std::memcpy(w, pad, part);
    w += part;
  }
  if (!after) {
    std::memcpy(w, text, text_bytes);
    w += text_bytes;
  }
  *w = '\0';
  *result = out;
  return true;
}

// ---- folding tables ----
struct FoldEntry {
  std::string bytes;
  char ascii;
};
using FoldTable = std::vector<FoldEntry>;

// Two bytes, high byte first.
std::string Pair(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }

std::string Utf8Of(UChar32 cp) {
  char buf[4];
  int32_t n = 0;
  U8_APPEND_UNSAFE(reinterpret_cast<uint8_t *>(buf), n, cp);
  return std::string(buf, static_cast<size_t>(n));
}

struct FoldRows {
  unsigned first_digit;  // code of '0'; ten consecutive codes follow
  // Pairs of a character code and the ASCII character it folds to.
  std::vector<std::pair<unsigned, char>> signs;
};

// Puts the ten digit entries first, then the signs. mbfoldwidedigits scans in this order and takes
// the first match.
FoldTable Build(const FoldRows &rows, std::string (*encode)(unsigned)) {
  FoldTable t;
  for (unsigned i = 0; i < 10; ++i) t.push_back({encode(rows.first_digit + i), static_cast<char>('0' + i)});
  for (const auto &s : rows.signs) t.push_back({encode(s.first), s.second});
  return t;
}

std::string EncodePair(unsigned v) { return Pair(v); }
std::string EncodeUtf8(unsigned v) { return Utf8Of(static_cast<UChar32>(v)); }

// Each table is built once, on first use, as a function-local static. GB2312 and KSC92 share one
// table. Any other code gets null, which means no folding.
const FoldTable *FoldTableFor(int code) {
  static const FoldTable sjis = Build(
      {0x824F, {{0x8144, '.'}, {0x8142, '.'}, {0x815E, '/'}, {0x8145, '/'}, {0x8146, ':'}}}, EncodePair);
  static const FoldTable eucjp = Build({0xA3B0,
                                        {{0xA1A5, '.'}, {0x8EA1, '.'}, {0xA1A3, '.'}, {0xA1BF, '/'},
                                         {0xA1A7, ':'}, {0xA1A1, ' '}, {0xA1CA, '('}, {0xA1CB, ')'}}},
                                       EncodePair);
  static const FoldTable gb = Build(
      {0xA3B0, {{0xA3BA, ':'}, {0xA3AF, '/'}, {0xA3A8, '('}, {0xA3A9, ')'}, {0xA3AE, '.'}}}, EncodePair);
  static const FoldTable big5 = Build(
      {0xA2AF, {{0xA152, ':'}, {0xA241, '/'}, {0xA15D, '('}, {0xA15E, ')'}, {0xA14F, '.'}}}, EncodePair);
  static const FoldTable euctw = Build({0xA2AF,
                                        {{0xA152, ':'}, {0xA241, '/'}, {0xA15D, '('}, {0xA15E, ')'},
                                         {0xA1A5, '.'}, {0xA1A8, ':'}}},
                                       EncodePair);
  static const FoldTable utf8 = Build({0xFF10,
                                       {{0x3000, ' '}, {0x3002, '.'}, {0x30FB, '/'}, {0xFE52, '.'},
                                        {0xFE55, ':'}, {0xFF08, '('}, {0xFF09, ')'}, {0xFF0E, '.'},
                                        {0xFF0F, '/'}, {0xFF1A, ':'}}},
                                      EncodeUtf8);
  switch (code) {
    case kCodeSjis: return &sjis;
    case kCodeEucJp: return &eucjp;
    case kCodeGb2312:
    case kCodeKsc92: return &gb;
    case kCodeBig5: return &big5;
    case kCodeEucTw: return &euctw;
    case kCodeUtf8: return &utf8;
    default: return nullptr;
  }
}

}  // namespace
}  // namespace qxutl

using namespace qxutl;

extern "C" {

// A value outside 0..255 is never a single character.
int mbissinglechar(int byte) {
  if (byte < 0 || byte > 0xFF) return 0;
  return (ClientDescriptor().byte_class[byte] & (kClassSearchSafe | kClassAlone)) != 0;
}

// Returns the byte length of the first character of text in set code. A byte that starts no
// character counts as 1, so callers stepping by the result still advance. Empty text gives 0.
int mbbytesinchartype(const char *text, CharsetCode code) {
  if (!text || !*text) return 0;
  size_t n = MeasureChars(-1, Descriptor(code), text, 1).bytes;
  return n == 0 ? 1 : static_cast<int>(n);
}

int mbbytesinchar(const char *text) { return mbbytesinchartype(text, ClientCode()); }

// Returns the largest byte count of at most n that holds only whole characters.
int mbidxtype(const char *text, int n, CharsetCode code) {
  if (!text || n <= 0) return 0;
  return static_cast<int>(WholeBytes(Descriptor(code), text, n));
}

int mbidx(const char *text, int n) { return mbidxtype(text, n, ClientCode()); }

int mbutf8idx(const char *text, int n) {
  if (!text || n <= 0) return 0;
  return static_cast<int>(MeasureUtf8Units(text, n, -1).bytes);
}

// Returns the offset just past the character that starts at byte n. It gives 0 when n is not a
// character boundary, points at the terminator, or begins no character. In a single-byte set,
// strnlen over n+1 bytes exceeds n exactly when byte n is not the terminator.
int mbnextcharoffset(const char *text, int n) {
  if (!text || n < 0) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  if (IsSingleByte(d)) return strnlen(text, static_cast<size_t>(n) + 1) > static_cast<size_t>(n) ? n + 1 : 0;
  // n must itself be a boundary: the whole characters within n bytes must fill them exactly.
  if (n > 0 && WholeBytes(d, text, n) != static_cast<size_t>(n)) return 0;
  int len = CharLen(d, text + n);
  return len > 0 ? n + len : 0;
}

char *mbnextcharptr(const char *text, int n) {
  int off = mbnextcharoffset(text, n);
  return off ? const_cast<char *>(text) + off : nullptr;
}

int mbstrcharcount(const char *text) {
  if (!text) return 0;
  return static_cast<int>(MeasureChars(-1, ClientDescriptor(), text, -1).chars);
}

// Bytes of text within n, cut back to a character boundary when the text reaches n.
int mbstrnlen(const char *text, int n) {
  if (!text) return 0;
  size_t len = LimitedLength(text, n);
  const CharsetDescriptor &d = ClientDescriptor();
  if (n < kNoLimit && n > 0 && len == static_cast<size_t>(n) && !IsSingleByte(d)) len = WholeBytes(d, text, n);
  return static_cast<int>(len);
}

int mbbytelen(const char *text, int n) { return text ? static_cast<int>(LimitedLength(text, n)) : 0; }

// Returns 1 when the whole text is made of complete characters of set code. *offset receives the
// byte length of the valid prefix, which is the position of the first bad byte. A single-byte set
// is always valid and leaves *offset untouched.
int mbvalidatestring(const char *text, int *offset, CharsetCode code) {
  if (!text) return 0;
  const CharsetDescriptor &d = Descriptor(code);
  if (IsSingleByte(d)) return 1;
  size_t whole = MeasureChars(-1, d, text, -1).bytes;
  if (offset) *offset = static_cast<int>(whole);
  return text[whole] == '\0';
}

// Returns 1 when every character passes test. Otherwise it returns 0 and stores in *offset the
// byte position of the first failing or undecodable character.
int mbstrisclass(const char *text, int *offset, int test) {
  if (!text) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  const char *p = text;
  while (*p) {
    int len = CharLen(d, p);
    if (len <= 0 || !CharPasses(d, p, len, test)) {
      if (offset) *offset = static_cast<int>(p - text);
      return 0;
    }
    p += len;
  }
  return 1;
}

int MaxStringLengthOnWinAndUnix(const char *text) {
  if (!text) return 0;
  size_t len = std::strlen(text);
  // For a Shift-JIS client, the EUC-JP form of the text can be longer, so the larger of the two
  // lengths is returned.
  if (ClientCode() == kCodeSjis) {
    size_t euc = SjisToEucLength(text);
    if (euc > len) len = euc;
  }
  return static_cast<int>(len);
}

// Unless one side is UTF-8, this returns the estimate above. A Shift-JIS target is measured as
// EUC-JP.
int mbconvertedlength(CharsetCode code, const char *text) {
  if (!text) return 0;
  int client = ClientCode();
  if (client != kCodeUtf8 && code != kCodeUtf8) return MaxStringLengthOnWinAndUnix(text);
  if (code == client) return static_cast<int>(std::strlen(text));
  return ConvertedLength(text, client, code == kCodeSjis ? kCodeEucJp : code);
}

int mbconvertedlengthfromutf8(CharsetCode code, const char *text) {
  if (!text) return 0;
  if (ClientCode() != kCodeUtf8) return MaxStringLengthOnWinAndUnix(text);
  if (code == kCodeUtf8) return static_cast<int>(std::strlen(text));
  return ConvertedLength(text, kCodeUtf8, code == kCodeSjis ? kCodeEucJp : code);
}

// Sums the bytes of text as unsigned values, after conversion to EUC-JP when mbismultibyte is
// true. It returns -1 when the scratch allocation fails.
int AccumulateAsciiForStr(const char *text) {
  if (!text || !*text) return 0;
  std::unique_ptr<char[]> scratch;
  if (mbismultibyte()) {
    size_t len = std::strlen(text);
    scratch.reset(new (std::nothrow) char[3 * len + 1]);
    if (!scratch) return -1;
    ConvertBoundedN(text, len, mbnativecharset(), scratch.get(), 3 * len + 1, kCodeEucJp);
    text = scratch.get();
  }
  unsigned sum = 0;
  for (const char *p = text; *p; ++p) sum += U(p)[0];
  return static_cast<int>(sum);
}

// Behaves like strncpy on character boundaries. Bytes from the copied length up to n are zeroed,
// so dst is unterminated when src fills all n bytes. memmove allows the two buffers to overlap.
char *mbstrncpy(char *dst, const char *src, int n) {
  if (!dst || !src || n >= kNoLimit || n < 0) return dst;
  size_t len = CopyLength(ClientDescriptor(), src, n);
  std::memmove(dst, src, len);
  std::memset(dst + len, 0, static_cast<size_t>(n) - len);
  return dst;
}

// Returns the number of bytes copied. A terminator is added only when fewer than n bytes were
// copied.
int mbstrncpyi(char *dst, const char *src, int n) {
  if (!dst || !src || n >= kNoLimit || n < 0) return 0;
  size_t len = CopyLength(ClientDescriptor(), src, n);
  std::memmove(dst, src, len);
  if (len < static_cast<size_t>(n)) dst[len] = '\0';
  return static_cast<int>(len);
}

// Returns strlen(src) whatever was copied, so callers detect truncation by comparing it with size.
// A size of 0 writes nothing, and a negative size copies the whole string.
int mbstrlcpy(char *dst, const char *src, int size) {
  if (!src) return 0;
  size_t src_len = std::strlen(src);
  if (!dst || size == 0) return static_cast<int>(src_len);
  size_t len = size < 0 ? src_len : CopyLength(ClientDescriptor(), src, size - 1);
  std::memmove(dst, src, len);
  dst[len] = '\0';
  return static_cast<int>(src_len);
}

char *mbstrtruncchars(char *text, int n) {
  if (!text) return text;
  // Keeps the first n characters; a negative n empties the text.
  size_t cut = MeasureChars(-1, ClientDescriptor(), text, n < 0 ? 0 : n).bytes;
  if (text[cut]) text[cut] = '\0';
  return text;
}

// Keeps the last n characters in place and returns how many remain. For example, "abcde" with n=2
// skips 3 characters and leaves "de". When n is at least the character count, the text is
// unchanged and the count is returned.
int mbstrkeeplast(char *text, int n) {
  if (!text) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  Measured all = MeasureChars(-1, d, text, -1);
  if (n < 0) n = 0;
  if (static_cast<size_t>(n) >= all.chars) return static_cast<int>(all.chars);
  size_t skip = MeasureChars(-1, d, text, static_cast<int64_t>(all.chars - n)).bytes;
  std::memmove(text, text + skip, all.bytes - skip);
  text[all.bytes - skip] = '\0';
  return n;
}

// Keeps characters start through end, counted from 0. With "abcdef", start 1 and end 3, keep is 3
// and "bcd" remains. A negative end keeps everything to the end, and end below start empties the
// text. A negative start changes nothing and returns the character count.
int mbstrsubstr(char *text, int start, int end) {
  if (!text) return 0;
  const CharsetDescriptor &d = ClientDescriptor();
  if (start < 0) return static_cast<int>(MeasureChars(-1, d, text, -1).chars);
  Measured skip = MeasureChars(-1, d, text, start);
  // A start beyond the last character empties the text.
  if (skip.chars < static_cast<size_t>(start)) {
    text[0] = '\0';
    return 0;
  }
  int64_t keep = end < 0 ? -1 : (end < start ? 0 : static_cast<int64_t>(end) - start + 1);
  Measured kept = MeasureChars(-1, d, text + skip.bytes, keep);
  // keep of 0 is forced to empty here, whatever MeasureChars does with a count of 0.
  if (keep == 0) kept = {0, 0};
  std::memmove(text, text + skip.bytes, kept.bytes);
  text[kept.bytes] = '\0';
  return static_cast<int>(kept.chars);
}

int mbstrpadleft(char **result, const char *text, int width, const char *pad) {
  return PadToWidth(result, text, width, pad, false);
}

int mbstrpadright(char **result, const char *text, int width, const char *pad) {
  return PadToWidth(result, text, width, pad, true);
}

// Replaces each character found in the client set's fold table with its one ASCII byte and copies
// the rest, so dst never grows beyond src. The walk stops at a byte that begins no character,
// dropping what follows. With no table, src is copied unchanged. The return value is always 0.
int mbfoldwidedigits(const char *src, char *dst) {
  if (!src || !dst) return 0;
  int code = ClientCode();
  const FoldTable *table = FoldTableFor(code);
  if (!table) {
    std::memmove(dst, src, std::strlen(src) + 1);
    return 0;
  }
  const CharsetDescriptor &d = Descriptor(code);
  char *w = dst;
  for (const char *p = src; *p;) {
    int len = CharLen(d, p);
    if (len <= 0) break;
    char folded = 0;
    for (const FoldEntry &e : *table) {
      if (e.bytes.size() == static_cast<size_t>(len) && std::memcmp(e.bytes.data(), p, e.bytes.size()) == 0) {
        folded = e.ascii;
        break;
      }
    }
    if (folded) {
      *w++ = folded;
    } else {
      std::memmove(w, p, static_cast<size_t>(len));
      w += len;
    }
    p += len;
  }
  *w = '\0';
  return 0;
}

}  // extern "C"
