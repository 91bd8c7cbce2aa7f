// UTF-8 helpers of the formatted input and output: cutting without splitting
// a character, offsets between UTF-16 and UTF-8, and conversions.
#ifndef QX_UTL_SRC_FORMAT_UTF8_TEXT_H
#define QX_UTL_SRC_FORMAT_UTF8_TEXT_H

#include <unicode/unistr.h>

#include <cstddef>
#include <string>

namespace qxutl {

// Length in bytes of the longest prefix of text[0, length) of at most `limit`
// bytes that ends on a character boundary. A byte that cannot start or
// continue a character counts as a character of its own.
size_t Utf8CutLength(const char *text, size_t length, size_t limit);

// Byte length of the UTF-8 sequence led by `lead` (1 for ASCII and for bytes
// that cannot lead a sequence).
size_t Utf8SequenceLength(unsigned char lead);

// Byte offset in `text` that corresponds to `units` UTF-16 units of the same
// text converted (a character above U+FFFF counts two units; an invalid byte
// one unit, as its replacement character).
size_t Utf16OffsetToUtf8(const char *text, size_t length, int32_t units);

// UTF-8 to UTF-16 and back; invalid sequences become U+FFFD.
icu::UnicodeString FromUtf8(const char *text, size_t length);
std::string ToUtf8(const icu::UnicodeString &text);

}  // namespace qxutl

#endif
