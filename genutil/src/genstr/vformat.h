// printf-style formatting into a string that grows to the whole result.
#ifndef QXCMN_GENSTR_VFORMAT_H
#define QXCMN_GENSTR_VFORMAT_H

#include <cstdarg>
#include <string>

namespace qxcmn {

// Formats the arguments; returns the vsnprintf result (negative on a format
// error, the text then empty).
int VFormat(std::string &out, const char *format, va_list args);

}  // namespace qxcmn

#endif
