// printf-style formatting into a string that grows to the whole result.
#ifndef QXCMN_GENSTR_VFORMAT_H
#define QXCMN_GENSTR_VFORMAT_H

#include <cstdarg>
#include <string>

namespace qxcmn {

// Formats the arguments; returns the vsnprintf result (negative on a format
// error, the text then empty).
int VFormat(std::string &out, const char *format, va_list args);

// Whether a format read from outside the program (a resource text) may run
// with arguments of the given kinds, one letter each: 's' a text, 'i' an
// integer of int size or smaller, 'l' one of long size. Only %s and the
// integer conversions d i u x X o c (with h, hh, l, ll), flags, digit widths
// and precisions and "%%" pass; never %n, '*', positions or floating point.
// A conversion needs an argument of its kind; a null `kinds` means the
// arguments are unknown, and then only the set of conversions is checked.
bool FormatFits(const char *format, const char *kinds);

}  // namespace qxcmn

#endif
