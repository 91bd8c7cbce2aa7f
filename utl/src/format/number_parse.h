// Number parsing of UTF-8 mode: ASCII digits of any base up to 35, and
// decimal text in the default locale's conventions through ICU.
#ifndef QX_UTL_SRC_FORMAT_NUMBER_PARSE_H
#define QX_UTL_SRC_FORMAT_NUMBER_PARSE_H

#include <cstdint>

namespace qxutl {

// Skips white space; then digits of `base` (0: by prefix), or for base 10
// text that does not start with a digit, an integer in the default locale's
// form. `end` (may be null) is set after what was taken, or to the first
// non-space byte when nothing was.
int64_t ParseInteger64(const char *text, const char **end, int base);

// Skips white space and parses the text up to the next white space or
// backslash as a number of the default locale.
double ParseDouble(const char *text, const char **end);

}  // namespace qxutl

#endif
