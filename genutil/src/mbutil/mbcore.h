// The process's current code set and the multibyte rules that the string and
// list classes need: character lengths, boundary-safe cuts and searches, and
// conversion between the code set and UTF-16.
#ifndef QXCMN_MBUTIL_MBCORE_H
#define QXCMN_MBUTIL_MBCORE_H

#include <string>

namespace qxcmn {

// The current code set (a CharsetCode), chosen from the environment's
// locale on first use unless a caller made one current before.
int CurrentCodeSet();
// Makes a code set current; returns the previous one.
int SetCurrentCodeSet(int code);
bool IsMultiByteCodeSet(int code);

// Byte length of the character at p in the code set (1 for single-byte
// code sets and bytes below 0x80; -1 for a byte that starts no character or
// a following byte out of range; 0 for an empty text).
int CharLength(const unsigned char *p, unsigned max, int code);
// Largest byte count not above n nor the text's length that ends on a
// character boundary of the current code set.
unsigned BoundaryBefore(const char *s, unsigned n);
// Index of the character after the one at byte i (0 at the terminator).
unsigned NextIndex(const char *s, unsigned i);
// Copies at most n bytes of src without splitting a character.
char *CopyWholeChars(char *dst, const char *src, unsigned n);
// First occurrence of needle in haystack that begins on a character
// boundary; haystack for a null needle; null for a null haystack.
const char *FindOnBoundary(const char *haystack, const char *needle);

// Conversion between the current code set and UTF-16. ToWide returns false
// when the bytes hold an invalid sequence (the output then carries U+FFFD
// in its place). FromWide writes '?' for a unit the code set cannot hold.
bool ToWide(const char *bytes, size_t n, std::u16string &out);
// With strict set, a unit the code set cannot hold fails the conversion
// (false, empty output).
bool FromWide(const char16_t *wide, size_t n, std::string &out, bool strict = false);

}  // namespace qxcmn

#endif
