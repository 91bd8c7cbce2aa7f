/*
 * Formats printf-style arguments into a std::string of any length and checks a format read from
 * outside the program against the kinds of arguments that will be passed. VFormat first tries a
 * 512-byte stack buffer and formats a second time, straight into the string, only when the result
 * is longer.
 */
#include "genstr/vformat.h"

#include <cstdio>
#include <cstring>

namespace qxcmn {

int VFormat(std::string &out, const char *format, va_list args) {
  out.clear();
  char small[512];
  va_list again;
  // The first vsnprintf uses up args, so the longer second pass reads this copy. The va_end below
  // releases it whichever branch ran.
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    out.assign(small, static_cast<size_t>(n));
  } else if (n >= 0) {
    out.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(&out[0], out.size(), format, again);
    // A 600-character result gives n = 600: the string grows to 601 for the terminator, then
    // shrinks to 600.
    out.resize(static_cast<size_t>(n));
  }
  va_end(again);
  return n;
}

}  // namespace qxcmn

namespace qxcmn {

bool FormatFits(const char *format, const char *kinds) {
  if (format == nullptr) return false;
  size_t used = 0;
  for (const char *p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    // No '*' width, no "n$" position: both would take unchecked arguments.
    int longs = 0, shorts = 0;
    while (*p == 'l') ++longs, ++p;
    while (*p == 'h') ++shorts, ++p;
    if (longs > 2 || shorts > 2 || (longs && shorts)) return false;
    char need;
    if (*p == 's' && longs == 0 && shorts == 0)
      need = 's';
    else if (*p != '\0' && std::strchr("diuxXoc", *p) != nullptr)
      need = longs ? 'l' : 'i';
    else
      return false;  // %n, %p, floating point, '*', '$' and the unknown
    if (kinds != nullptr) {
      // Kinds match by position: "%5ld of %s" fits "ls" but not "is".
      if (used >= std::strlen(kinds) || kinds[used] != need) return false;
    }
    ++used;
  }
  return true;
}

}  // namespace qxcmn
