// The process's code-set state and the views of it that the string and list
// classes use: the current row, boundary-safe cuts and searches, and
// conversion between the code set and UTF-16.
#ifndef QXCMN_MBUTIL_MBCORE_H
#define QXCMN_MBUTIL_MBCORE_H

#include <string>

#include "mbutil/codeset_table.h"
#include "qx/cmn/mbutil.h"

namespace qxcmn {

// The LcidLocaleTable row of the thread's locale, or null.
const LcidLocaleRow *ThreadLocaleRow();
// InitMbutil: chooses the code set from the thread's locale, marks the
// layer initialised, returns the previous code.
int ChooseCodeSet();
// Runs InitMbutil once when no function has initialised the layer yet.
void EnsureInitialised();
// The current code set without initialising.
int RawCodeSet();
// The current code set (initialising first) and its row.
int CurrentCodeSet();
const CodeSetRow &CurrentRow();
// The multibyte flag, initialising first.
bool MultiByteMode();
bool JapaneseMode();
// Makes a code set current; returns the previous one.
int SetCurrentCodeSet(int code);
bool IsMultiByteCodeSet(int code);
// Whether HKLM held the time-zone key when the layer first initialised.
bool TimeZoneKeyPresent();

// Byte length of the character at p in the code set (see mblenExt).
int CharLength(const unsigned char *p, unsigned max, int code);
// Largest byte count not above n nor the text's length that ends on a
// character boundary of the current code set (mbidx).
unsigned BoundaryBefore(const char *s, unsigned n);
// Index of the character after the one at byte i, 0 at the terminator.
unsigned NextIndex(const char *s, unsigned i);
// Copies at most n bytes of src without splitting a character (mbstrncpy).
char *CopyWholeChars(char *dst, const char *src, unsigned n);
// First occurrence of needle on a character boundary (mbstrstr).
const char *FindOnBoundary(const char *haystack, const char *needle);

// Conversion between the text's code set and UTF-16: the C library's code
// set (LC_CTYPE), or the current code set under the C/POSIX locale. ToWide returns false
// when the bytes hold an invalid sequence (the output then carries U+FFFD
// in its place). FromWide writes '?' for a unit the code set cannot hold;
// with strict set such a unit fails the conversion (false, empty output).
bool ToWide(const char *bytes, size_t n, std::u16string &out);
bool FromWide(const char16_t *wide, size_t n, std::string &out, bool strict = false);

// Bytes of the character at p in the text's code set (the one ToWide
// reads): at least 1, and 1 for a byte that begins no valid character.
int TextCharBytes(const char *p);
// Largest byte count not above n (nor the text's length) that ends on a
// character boundary of the text's code set.
size_t TextBoundaryBefore(const char *s, size_t n);
// Text given in the code set of an ICU converter (the Shift_JIS constants of
// the regional settings), in the text's code set; false when that code set
// cannot hold it.
bool TextFromCodeSet(const char *bytes, const char *converter, std::string &out);
// A regional setting of a locale in its wide form (FromWide takes it into
// the text's code set), so that characters the ANSI code page lacks
// survive; room is the size of the read in UTF-16 units, terminator
// included. False (out empty) when the setting cannot be read.
bool LocaleText(unsigned long lcid, unsigned long type, std::u16string &out, int room = 256);

}  // namespace qxcmn

#endif
