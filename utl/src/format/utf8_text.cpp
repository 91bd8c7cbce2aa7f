/*
 * Works with UTF-8 through ICU's macros: byte lengths from a lead byte, the longest
 * whole-character prefix within a byte limit, the byte offset for a UTF-16 unit count, and
 * conversion between UTF-8 and UTF-16.
 */
#include "format/utf8_text.h"

#include <unicode/utf8.h>

namespace qxutl {

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

size_t Utf8CutLength(const char *text, size_t length, size_t limit) {
  size_t pos = 0;
  while (pos < length) {
    int32_t i = (int32_t)pos;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t *>(text), i, (int32_t)length, c);
    (void)c;
    // A character whose end would pass limit is left out: limit 2 on "a€" keeps 1 byte.
    if ((size_t)i > limit) break;
    pos = (size_t)i;
  }
  return pos;
}

size_t Utf16OffsetToUtf8(const char *text, size_t length, int32_t units) {
  size_t pos = 0;
  while (pos < length && units > 0) {
    int32_t i = (int32_t)pos;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t *>(text), i, (int32_t)length, c);
    // An invalid byte gives c < 0 and counts one unit, as its U+FFFD would.
    units -= (c > 0xFFFF) ? 2 : 1;
    pos = (size_t)i;
  }
  return pos;
}

icu::UnicodeString FromUtf8(const char *text, size_t length) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text, (int32_t)length));
}

std::string ToUtf8(const icu::UnicodeString &text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace qxutl
