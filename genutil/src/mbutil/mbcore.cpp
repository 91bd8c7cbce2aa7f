#include "mbutil/mbcore.h"

#include <unicode/ucnv.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qxcmn {
namespace {

constexpr int kUtf8 = 65;
constexpr int kUnset = -1;
std::atomic<int> g_code{kUnset};

// The environment's locale text decides: a UTF-8 locale makes UTF-8 current,
// any other the Western code page.
int CodeFromEnvironment() {
  const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char *name : names) {
    const char *value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    if (strcasestr(value, "utf-8") != nullptr || strcasestr(value, "utf8") != nullptr) return kUtf8;
    return 0;
  }
  return 0;
}

struct Range {
  unsigned char lo, hi;
};
bool In(unsigned char c, Range r) { return c >= r.lo && c <= r.hi; }
bool InAny(unsigned char c, std::initializer_list<Range> ranges) {
  for (Range r : ranges)
    if (In(c, r)) return true;
  return false;
}

// Checks the bytes after a lead byte against one range per position, as far
// as max allows; the full length when they pass, -1 when one fails.
int Trail(const unsigned char *p, unsigned max, int length, std::initializer_list<std::initializer_list<Range>> ranges) {
  int i = 1;
  for (auto allowed : ranges) {
    if (static_cast<unsigned>(i) >= max) break;
    if (!InAny(p[i], allowed)) return -1;
    ++i;
  }
  return length;
}

const char *ConverterName(int code) {
  switch (code) {
    case 1: return "iso-8859-1";
    case 2: return "iso-8859-15";
    case 3: return "iso-2022-jp";
    case 4: return "euc-jp";
    case 5: return "shift_jis";
    case 7: return "gb2312";
    case 8: return "euc-cn";
    case 9: return "big5";
    case 10: return "euc-tw";
    case 11: return "cp949";
    case 12: return "johab";
    case 13: return "euc-kr";
    case 23: return "windows-1250";
    case 24: return "windows-1251";
    case 40: return "windows-874";
    case 64: return "utf-16";
    case kUtf8: return "utf-8";
    default: break;
  }
  static const char *const iso[] = {"iso-8859-2", "iso-8859-3", "iso-8859-4", "iso-8859-5",
                                    "iso-8859-6", "iso-8859-7", "iso-8859-8", "iso-8859-9", "iso-8859-10"};
  if (code >= 14 && code <= 22) return iso[code - 14];
  static const char *const win[] = {"windows-1253", "windows-1254", "windows-1255",
                                    "windows-1256", "windows-1257", "windows-1258"};
  if (code >= 25 && code <= 30) return win[code - 25];
  return "windows-1252";
}

// One converter per thread, reopened when the code set changes.
struct ThreadConverter {
  int code = kUnset;
  UConverter *cnv = nullptr;
  ~ThreadConverter() {
    if (cnv != nullptr) ucnv_close(cnv);
  }
  UConverter *For(int want) {
    if (cnv != nullptr && code == want) return cnv;
    if (cnv != nullptr) ucnv_close(cnv);
    UErrorCode status = U_ZERO_ERROR;
    cnv = ucnv_open(ConverterName(want), &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      cnv = ucnv_open("windows-1252", &status);
    }
    code = want;
    return cnv;
  }
};
thread_local ThreadConverter t_converter;

}  // namespace

int CurrentCodeSet() {
  int code = g_code.load();
  if (code == kUnset) {
    int chosen = CodeFromEnvironment();
    g_code.compare_exchange_strong(code, chosen);
    code = g_code.load();
  }
  return code;
}

int SetCurrentCodeSet(int code) {
  int previous = CurrentCodeSet();
  g_code.store(code);
  return previous;
}

bool IsMultiByteCodeSet(int code) { return code == 3 || code == 4 || code == 5 || (code >= 7 && code <= 13); }

int CharLength(const unsigned char *p, unsigned max, int code) {
  if (!IsMultiByteCodeSet(code) || code == 3) return 1;
  if (p == nullptr || *p == 0 || max == 0) return 0;
  unsigned char c = p[0];
  if (c < 0x80) return 1;
  const Range hi{0xA1, 0xFE};
  switch (code) {
    case 4:
      if (In(c, hi)) return Trail(p, max, 2, {{hi}});
      if (c == 0x8E) return Trail(p, max, 2, {{{0xA1, 0xDF}}});
      if (c == 0x8F) return Trail(p, max, 3, {{hi}, {hi}});
      return -1;
    case 5:
      if (In(c, {0x81, 0x9F}) || In(c, {0xE0, 0xEF})) return Trail(p, max, 2, {{{0x40, 0xFC}}});
      if (In(c, {0xA1, 0xDF})) return 1;
      return -1;
    case 7:
    case 8:
    case 13:
      return In(c, hi) ? Trail(p, max, 2, {{hi}}) : -1;
    case 9:
      return In(c, hi) ? Trail(p, max, 2, {{{0x40, 0x7E}, hi}}) : -1;
    case 10:
      if (In(c, hi)) return Trail(p, max, 2, {{hi}});
      if (c == 0x8E) return Trail(p, max, 4, {{{0xA2, 0xB0}}, {hi}, {hi}});
      return -1;
    case 11:
      return In(c, {0x81, 0xFE}) ? Trail(p, max, 2, {{{0x41, 0x5A}, {0x61, 0x7A}, {0x81, 0xFE}}}) : -1;
    case 12:
      if (InAny(c, {{0x84, 0xD3}, {0xD8, 0xDE}, {0xE0, 0xF9}})) return Trail(p, max, 2, {{{0x41, 0x7E}, {0x81, 0xFE}}});
      return -1;
    default:
      return 1;
  }
}

namespace {
// Length of the character at p, never below 1 and never past the terminator.
unsigned Step(const char *p, int code) {
  int n = CharLength(reinterpret_cast<const unsigned char *>(p), 4, code);
  if (n < 1) n = 1;
  for (int i = 1; i < n; ++i)
    if (p[i] == '\0') return static_cast<unsigned>(i);
  return static_cast<unsigned>(n);
}
}  // namespace

unsigned BoundaryBefore(const char *s, unsigned n) {
  int code = CurrentCodeSet();
  if (!IsMultiByteCodeSet(code)) return n;
  unsigned at = 0;
  while (s[at] != '\0') {
    unsigned next = at + Step(s + at, code);
    if (next > n) break;
    at = next;
  }
  return at;
}

unsigned NextIndex(const char *s, unsigned i) {
  int code = CurrentCodeSet();
  if (!IsMultiByteCodeSet(code)) return (s[i] != '\0' && s[i + 1] != '\0') ? i + 1 : 0;
  unsigned at = i == 0 ? 0 : BoundaryBefore(s, i);
  if (s[at] == '\0') return 0;
  return at + Step(s + at, code);
}

char *CopyWholeChars(char *dst, const char *src, unsigned n) {
  if (dst == nullptr || src == nullptr) return dst;
  if (IsMultiByteCodeSet(CurrentCodeSet()) && std::strlen(src) > n) {
    unsigned cut = BoundaryBefore(src, n);
    if (cut < n) {
      std::memcpy(dst, src, cut);
      dst[cut] = '\0';
      return dst;
    }
  }
  return std::strncpy(dst, src, n);
}

const char *FindOnBoundary(const char *haystack, const char *needle) {
  if (haystack == nullptr) return nullptr;
  if (needle == nullptr) return haystack;
  int code = CurrentCodeSet();
  if (!IsMultiByteCodeSet(code) || std::strcmp(needle, "\n") == 0) return std::strstr(haystack, needle);
  size_t length = std::strlen(needle);
  for (const char *p = haystack;; p += Step(p, code)) {
    if (std::strncmp(p, needle, length) == 0) return p;
    if (*p == '\0') return nullptr;
  }
}

bool ToWide(const char *bytes, size_t n, std::u16string &out) {
  out.clear();
  if (n == 0) return true;
  UConverter *cnv = t_converter.For(CurrentCodeSet());
  if (cnv == nullptr) return false;
  ucnv_reset(cnv);
  bool valid = true;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  status = U_ZERO_ERROR;
  out.resize(n * 2 + 2);
  int32_t got = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(&out[0]), static_cast<int32_t>(out.size()), bytes,
                              static_cast<int32_t>(n), &status);
  if (U_FAILURE(status)) {
    valid = false;
    ucnv_reset(cnv);
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    status = U_ZERO_ERROR;
    got = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(&out[0]), static_cast<int32_t>(out.size()), bytes,
                        static_cast<int32_t>(n), &status);
    if (U_FAILURE(status)) got = 0;
  }
  out.resize(static_cast<size_t>(got));
  return valid;
}

bool FromWide(const char16_t *wide, size_t n, std::string &out, bool strict) {
  out.clear();
  if (n == 0) return true;
  UConverter *cnv = t_converter.For(CurrentCodeSet());
  if (cnv == nullptr) return false;
  ucnv_reset(cnv);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(cnv, strict ? UCNV_FROM_U_CALLBACK_STOP : UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr,
                        nullptr, &status);
  status = U_ZERO_ERROR;
  ucnv_setSubstChars(cnv, "?", 1, &status);
  status = U_ZERO_ERROR;
  out.resize(n * 4 + 8);
  int32_t got = ucnv_fromUChars(cnv, &out[0], static_cast<int32_t>(out.size()), reinterpret_cast<const UChar *>(wide),
                                static_cast<int32_t>(n), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<size_t>(got) + 1);
    ucnv_reset(cnv);
    status = U_ZERO_ERROR;
    got = ucnv_fromUChars(cnv, &out[0], static_cast<int32_t>(out.size()), reinterpret_cast<const UChar *>(wide),
                          static_cast<int32_t>(n), &status);
  }
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(got));
  return true;
}

}  // namespace qxcmn
