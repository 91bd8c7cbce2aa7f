// Helpers shared by the multibyte string functions.
#ifndef QX_UTL_SRC_MBSTRING_INTERNAL_H
#define QX_UTL_SRC_MBSTRING_INTERNAL_H

#include <unicode/utf8.h>

#include <climits>
#include <cstdio>

#include "charset_internal.h"

namespace qxutl {

constexpr int kNoLimit = INT_MAX;

inline const unsigned char *U(const char *p) { return reinterpret_cast<const unsigned char *>(p); }

// Length of the character at p, measured with the descriptor's own limit.
inline int CharLen(const CharsetDescriptor &d, const char *p) { return d.char_length(U(p), d.max_bytes); }

inline bool IsSingleByte(const CharsetDescriptor &d) { return d.max_bytes == 1; }
inline bool IsUtf8(const CharsetDescriptor &d) { return (d.flags & kFlagIcu) != 0; }

// Decodes one code point within limit bytes (negative: none); returns its
// length, or 0 at the terminator, a byte that begins no sequence or a
// rejected sequence.
inline int DecodeUtf8(const char *p, int64_t limit, UChar32 *cp) {
  if (!p || !*p || limit == 0) return 0;
  int32_t left = (limit < 0 || limit > 4) ? 4 : static_cast<int32_t>(limit);
  int32_t off = 0;
  U8_NEXT(U(p), off, left, *cp);
  return *cp < 0 ? 0 : off;
}

// Whole characters of the client set: at most n bytes.
inline size_t WholeBytes(const CharsetDescriptor &d, const char *text, int64_t n) {
  return MeasureChars(n, d, text, -1).bytes;
}

int Utf8CaseFoldCompare(int64_t limit, const char *a, const char *b);
int ReadWholeChars(int code, char *buf, int len, FILE *file);

}  // namespace qxutl

#endif
