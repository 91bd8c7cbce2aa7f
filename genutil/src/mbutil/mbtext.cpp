// The multibyte text functions: lengths, cuts, comparisons, case, searches
// and tokens over NUL-terminated byte strings in the current code set. Each
// walks characters with the current row's length rule, so no function splits
// a character or reads past a terminator.
#include <ctype.h>
#include <cstring>

#include "mbutil/convert.h"
#include "mbutil/mbcore.h"
#include "qx/cmn/mbutil.h"

using qxcmn::CodeSetOf;
using qxcmn::CodeSetRow;
using qxcmn::CurrentRow;
using qxcmn::MultiByteMode;
using qxcmn::RowCharBytes;

namespace {

const unsigned char *U(const char *s) { return reinterpret_cast<const unsigned char *>(s); }

unsigned Bytes(const CodeSetRow &row, const char *p) { return static_cast<unsigned>(RowCharBytes(row, U(p))); }

// The cast to unsigned char keeps bytes of 0x80 and above out of the negative range that
// std::tolower does not accept, and the result is cast back to char.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Whether the character at p (len bytes) equals a whole character of set.
bool InSet(const CodeSetRow &row, const char *p, unsigned len, const char *set) {
  // Walks set whole character by whole character, so a trail byte inside a multibyte character of
  // set never matches a one-byte character at p; the lengths must also agree before the bytes are
  // compared.
  for (const char *q = set; *q != '\0'; q += Bytes(row, q))
    if (Bytes(row, q) == len && std::memcmp(p, q, len) == 0) return true;
  return false;
}

// The first (or last) character whose first byte, as a signed char, is c;
// c 0 finds the terminator.
char *WalkForChar(const CodeSetRow &row, const char *s, int c, bool last) {
  if (s == nullptr) return nullptr;
  const char *found = nullptr;
  for (const char *p = s;; p += Bytes(row, p)) {
    // Only the first byte of each character is compared, and as a signed char, so byte 0x81
    // matches only when c is -127; trail bytes never match.
    if (static_cast<signed char>(*p) == c) {
      // Searching for c 0 returns the terminator at once, even in a search for the last match.
      if (!last || *p == '\0') return const_cast<char *>(p);
      found = p;
    }
    // At the terminator the walk returns the last match kept, or null if none.
    if (*p == '\0') return const_cast<char *>(found);
  }
}

// The first (or last) occurrence of n in h that begins on a boundary.
char *WalkForText(const CodeSetRow &row, const char *h, const char *n, bool last) {
  // An empty n has length 0 and so matches at the first position tried: h for a first search, or
  // the terminator for a last search, since the terminator is also tried.
  size_t length = std::strlen(n);
  const char *found = nullptr;
  for (const char *p = h;; p += Bytes(row, p)) {
    if (std::strncmp(p, n, length) == 0) {
      if (!last) return const_cast<char *>(p);
      found = p;
    }
    if (*p == '\0') return const_cast<char *>(found);
  }
}

// Copies the longest boundary-safe prefix of src that fits in n; the count
// copied, and whether the cut fell inside a character (a NUL then follows).
unsigned CutCopy(char *dst, const char *src, unsigned n, bool *cut) {
  // When src is longer than n, mbidx gives the last character boundary at or before n. For "a"
  // followed by a two-byte character, with n 2, that is 1: one byte is copied, a NUL is written at
  // dst[1], and cut is set. Otherwise strncpy copies n bytes without adding a NUL, or pads with
  // NULs when src is shorter.
  size_t length = std::strlen(src);
  *cut = false;
  if (length > n) {
    unsigned at = mbidx(src, n);
    if (at < n) {
      std::memcpy(dst, src, at);
      dst[at] = '\0';
      *cut = true;
      return at;
    }
  }
  std::strncpy(dst, src, n);
  return length < n ? static_cast<unsigned>(length) : n;
}

// Only one-byte characters are passed to Change. The bytes of longer characters are skipped whole,
// so a trail byte that looks like an ASCII letter is left unchanged. Returns the string's byte
// length.
template <int (*Change)(int)>
unsigned ChangeCase(char *s) {
  if (s == nullptr) return 0;
  const CodeSetRow &row = CurrentRow();
  unsigned at = 0;
  while (s[at] != '\0') {
    unsigned len = Bytes(row, s + at);
    if (len == 1) s[at] = static_cast<char>(Change(static_cast<unsigned char>(s[at])));
    at += len;
  }
  return at;
}

// The walk of mbstrnicmp and mbcharcmp: characters of two or more bytes
// compared whole, single bytes after `fold`.
int CompareN(const char *a, const char *b, unsigned n, bool fold) {
  // Both strings are stepped by the character lengths found in a, at the same offsets. A character
  // of two or more bytes is compared with strncmp over a's length.
  const CodeSetRow &row = CurrentRow();
  unsigned i = 0;
  while (i < n && a[i] != '\0') {
    unsigned len = Bytes(row, a + i);
    if (len >= 2) {
      int d = std::strncmp(a + i, b + i, len);
      if (d != 0) return d;
    } else {
      unsigned char x = static_cast<unsigned char>(fold ? Lower(a[i]) : a[i]);
      unsigned char y = static_cast<unsigned char>(fold ? Lower(b[i]) : b[i]);
      if (x != y) return x - y;
    }
    i += len;
  }
  // If n bytes were used up, the strings count as equal. Otherwise a has ended: unfolded
  // comparison returns 0 whatever b holds, while folded returns -1 if b goes on. For example, with
  // "ab", "abc" and n 5, folded gives -1 and unfolded gives 0.
  if (i >= n) return 0;
  return (!fold || b[i] == '\0') ? 0 : -1;
}

// Each thread keeps its own continuation point for mbstrtok. It is null once a string is used up,
// until a new string is passed.
thread_local char *t_tokenPosition = nullptr;

}  // namespace

extern "C" {

// The int argument is ignored; dst receives the short name of the raw code set's row and must be
// large enough for it.
char *SetCodePage(int, char *dst) {
  if (dst != nullptr) std::strcpy(dst, CodeSetOf(qxcmn::RawCodeSet()).shortName);
  return dst;
}

// dst is emptied first, so a code with no row leaves an empty string. The table ends at the row
// with an empty alias, and the first row with the code wins.
void SetCharset(char *dst, int code) {
  if (dst == nullptr) return;
  *dst = '\0';
  for (const CharsetAliasRow *row = CharsetAliasTable; row->alias[0] != '\0'; ++row) {
    if (row->code == code) {
      std::strcpy(dst, row->iana);
      return;
    }
  }
}

// Returns null when name lacks "8859". An exact, case-sensitive match is rewritten in place, and
// "windows-1252" is two bytes longer than "iso-8859-1", so name needs room for 13 bytes. Any other
// 8859 name is returned unchanged.
char *MapToWindowsCharsetName(char *name) {
  static const struct {
    const char *iso, *windows;
  } kNames[] = {{"iso-8859-1", "windows-1252"}, {"iso-8859-15", "windows-1252"}, {"iso-8859-2", "windows-1250"},
                {"iso-8859-4", "windows-1257"}, {"iso-8859-5", "windows-1251"},  {"iso-8859-6", "windows-1256"},
                {"iso-8859-7", "windows-1253"}, {"iso-8859-8", "windows-1255"},  {"iso-8859-9", "windows-1254"}};
  if (name == nullptr || std::strstr(name, "8859") == nullptr) return nullptr;
  for (const auto &pair : kNames) {
    if (std::strcmp(name, pair.iso) == 0) {
      std::strcpy(name, pair.windows);
      break;
    }
  }
  return name;
}

int isleadbyteExt(int c, int code) {
  // Codes outside 4 to 13 and values outside -128 to 255 give 0. The mask turns a signed char
  // value into its byte, so -127 is tested as 0x81.
  if (code < 4 || code > 13 || c < -128 || c > 255) return 0;
  return qxcmn::RowIsLeadByte(CodeSetOf(code), static_cast<unsigned>(c) & 0xFF) ? 1 : 0;
}

int mb_isleadbyte(int c) { return isleadbyteExt(c, qxcmn::CurrentCodeSet()); }

// The Ext and type variants take the code set explicitly; the others use the current row.
int mbmaxcharlenExt(int code) { return CodeSetOf(code).maxLength; }

int mbmaxcharlen(void) { return CurrentRow().maxLength; }

int mblenExt(const unsigned char *p, unsigned max, int code) { return qxcmn::RowCharLength(CodeSetOf(code), p, max); }

int mb_mblen(const unsigned char *p, unsigned max) { return qxcmn::RowCharLength(CurrentRow(), p, max); }

int mbbytesinchartype(const unsigned char *p, int code) { return RowCharBytes(CodeSetOf(code), p); }

int mbbytesinchar(const unsigned char *p) { return RowCharBytes(CurrentRow(), p); }

int ismbcprint(int c) {
  // Every 7-bit value counts as printable, control characters included. Beyond those, only 0xA1 to
  // 0xDF qualify, and only when the current code set is CS_SJIS.
  if (c >= 0 && c <= 0x7F) return 1;
  return qxcmn::CurrentCodeSet() == CS_SJIS && c >= 0xA1 && c <= 0xDF;
}

unsigned mbidxtype(const char *s, unsigned n, int code) {
  // Outside multibyte mode, n is returned even when the string is shorter.
  if (!MultiByteMode()) return n;
  if (s == nullptr) return 0;
  const CodeSetRow &row = CodeSetOf(code);
  unsigned at = 0;
  // Gives the last character boundary not past n, stopping at the terminator. For "a" plus a
  // two-byte character, n 2 gives 1, and both 3 and 10 give 3.
  while (s[at] != '\0') {
    unsigned next = at + Bytes(row, s + at);
    if (next > n) break;
    at = next;
  }
  return at;
}

unsigned mbidx(const char *s, unsigned n) { return mbidxtype(s, n, qxcmn::CurrentCodeSet()); }

unsigned mbnextidx(const char *s, unsigned i) {
  if (s == nullptr) return 0;
  if (!MultiByteMode()) return (s[i] != '\0' && s[i + 1] != '\0') ? i + 1 : 0;
  // mbidx rounds i down to the start of the character holding it. The result is the offset after
  // that character, which may be the terminator's offset; 0 means there is no next character.
  unsigned at = i == 0 ? 0 : mbidx(s, i);
  if (s[at] == '\0') return 0;
  return at + Bytes(CurrentRow(), s + at);
}

char *mbnextchar(const char *s, unsigned i) {
  unsigned next = mbnextidx(s, i);
  return next == 0 ? nullptr : const_cast<char *>(s + next);
}

int mbvalidatestring(const char *s, unsigned *offset, int code) {
  if (!MultiByteMode()) return 1;
  if (s == nullptr || offset == nullptr) return 0;
  const CodeSetRow &row = CodeSetOf(code);
  for (const char *p = s; *p != '\0';) {
    // The lead byte is checked alone, with a limit of 1. A result above 1 marks a multibyte lead,
    // which is then checked over up to maxLength bytes. A negative result at either step stores
    // the character's byte offset and fails.
    int first = qxcmn::RowCharLength(row, U(p), 1);
    if (first < 0 || (first > 1 && qxcmn::RowCharLength(row, U(p), row.maxLength) < 0)) {
      *offset = static_cast<unsigned>(p - s);
      return 0;
    }
    p += first;
  }
  return 1;
}

unsigned UTF8Limit(const char *s, unsigned n) {
  if (s == nullptr) return 0;
  size_t length = std::strlen(s);
  // Because the string is longer than n, the walk below stops at or before n and never reaches the
  // terminator.
  if (length <= n) return static_cast<unsigned>(length);
  unsigned at = 0;
  for (;;) {
    unsigned char b = static_cast<unsigned char>(s[at]);
    // A byte that starts no sequence counts as one byte.
    unsigned len = b < 0x80 ? 1 : b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : b < 0xFC ? 5 : b < 0xFE ? 6 : 1;
    // For "a" then 0xC3 0xA9 with n 2, the second character needs 2 bytes, and 1 + 2 exceeds 2, so
    // 1 is returned.
    if (at + len > n) return at;
    at += len;
  }
}

unsigned MaxStringLengthOnWinAndUnix(const unsigned char *s) {
  if (s == nullptr) return 0;
  const char *text = reinterpret_cast<const char *>(s);
  size_t length = std::strlen(text);
  // Returns the greater of the byte length and the length CounterpartLength reports for the raw
  // code set.
  size_t other = qxcmn::CounterpartLength(qxcmn::RawCodeSet(), text);
  return static_cast<unsigned>(other > length ? other : length);
}

char *mbstrncpy(char *dst, const char *src, unsigned n) {
  if (!MultiByteMode()) {
    if (dst != nullptr && src != nullptr) std::strncpy(dst, src, n);
    return dst;
  }
  if (dst == nullptr || src == nullptr) return dst;
  bool cut = false;
  // The cut flag is not reported; only the copy matters here.
  CutCopy(dst, src, n, &cut);
  return dst;
}

unsigned mbstrncpyi(char *dst, const char *src, unsigned n) {
  if (dst == nullptr || src == nullptr) return 0;
  // There is no mode check, but outside multibyte mode mbidx returns n, so CutCopy takes its plain
  // strncpy path.
  bool cut = false;
  return CutCopy(dst, src, n, &cut);
}

int mbstricmp(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return 0;
  const CodeSetRow &row = CurrentRow();
  while (*a != '\0' && *b != '\0') {
    unsigned la = Bytes(row, a), lb = Bytes(row, b);
    // Character lengths decide before content: a longer character sorts above a shorter one. Bytes
    // are then compared as signed char, so bytes from 0x80 up sort below ASCII.
    if (la != lb) return la > lb ? 1 : -1;
    for (unsigned i = 0; i < la; ++i) {
      signed char x = static_cast<signed char>(la == 1 ? Lower(a[i]) : a[i]);
      signed char y = static_cast<signed char>(la == 1 ? Lower(b[i]) : b[i]);
      if (x != y) return x < y ? -1 : 1;
    }
    a += la;
    b += lb;
  }
  if (*a != '\0') return 1;
  return *b != '\0' ? -1 : 0;
}

int mbstrnicmp(const char *a, const char *b, unsigned n) {
  if (a == nullptr || b == nullptr) return 0;
  return CompareN(a, b, n, true);
}

int mbcharcmp(const char *a, const char *b, unsigned n) {
  if (a == nullptr || b == nullptr) return 0;
  if (MultiByteMode()) return CompareN(a, b, n, false);
  // In single-byte mode only the first bytes are compared, and n is ignored.
  signed char x = static_cast<signed char>(*a), y = static_cast<signed char>(*b);
  return x < y ? -1 : x != y ? 1 : 0;
}

unsigned mbstrtoupper(char *s) { return ChangeCase<::toupper>(s); }

unsigned mbstrtolower(char *s) { return ChangeCase<::tolower>(s); }

int mbstrcoll(const char *a, const char *b) {
  if (a == nullptr || b == nullptr) return 0;
  // The result follows the collation order of the C run-time locale.
  return std::strcoll(a, b);
}

char *mbstrchr(const char *s, int c) {
  if (s == nullptr) return nullptr;
  if (!MultiByteMode()) return const_cast<char *>(std::strchr(s, c));
  return WalkForChar(CurrentRow(), s, c, false);
}

// There is no mode check, so the walk by characters always runs; a null s gives null inside
// WalkForChar.
char *mbstrchrEncr(const char *s, int c) { return WalkForChar(CurrentRow(), s, c, false); }

char *mbstrrchr(const char *s, int c) {
  if (s == nullptr) return nullptr;
  if (!MultiByteMode()) return const_cast<char *>(std::strrchr(s, c));
  return WalkForChar(CurrentRow(), s, c, true);
}

char *mbstrstr(const char *h, const char *n) {
  if (h == nullptr) return nullptr;
  if (n == nullptr) return const_cast<char *>(h);
  // Single-byte mode and a needle of exactly "\n" use plain strstr, which may match at any byte.
  if (!MultiByteMode() || std::strcmp(n, "\n") == 0) return const_cast<char *>(std::strstr(h, n));
  return WalkForText(CurrentRow(), h, n, false);
}

char *mbstrrstr(const char *h, const char *n) {
  if (h == nullptr) return nullptr;
  if (n == nullptr) return const_cast<char *>(h);
  // The walk runs even outside multibyte mode.
  return WalkForText(CurrentRow(), h, n, true);
}

char *mbstrpbrk(const char *s, const char *set) {
  if (s == nullptr || set == nullptr) return nullptr;
  if (!MultiByteMode()) return const_cast<char *>(std::strpbrk(s, set));
  const CodeSetRow &row = CurrentRow();
  for (const char *p = s; *p != '\0'; p += Bytes(row, p))
    if (InSet(row, p, Bytes(row, p), set)) return const_cast<char *>(p);
  return nullptr;
}

unsigned mbstrcspn(const char *s, const char *set) {
  if (s == nullptr) return 0;
  const char *at = mbstrpbrk(s, set);
  // With no set character found, including when set is null, the whole byte length is returned.
  return static_cast<unsigned>(at != nullptr ? at - s : static_cast<ptrdiff_t>(std::strlen(s)));
}

char *mbstrtok(char *s, const char *delim) {
  char *p = s != nullptr ? s : t_tokenPosition;
  if (p == nullptr) return nullptr;
  // A null delim acts as an empty set, so the rest of the string becomes one token.
  if (delim == nullptr) delim = "";
  const CodeSetRow &row = CurrentRow();
  while (*p != '\0' && InSet(row, p, Bytes(row, p), delim)) p += Bytes(row, p);
  if (*p == '\0') {
    t_tokenPosition = nullptr;
    return nullptr;
  }
  char *token = p;
  while (*p != '\0') {
    unsigned len = Bytes(row, p);
    if (InSet(row, p, len, delim)) {
      // Every byte of a multibyte delimiter is cleared, and the saved position moves past the
      // whole delimiter.
      std::memset(p, 0, len);
      t_tokenPosition = p + len;
      return token;
    }
    p += len;
  }
  // At the end, the saved position is the terminator, so the next call with null finds nothing and
  // clears it.
  t_tokenPosition = p;
  return token;
}

}  // extern "C"
