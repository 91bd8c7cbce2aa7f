// Independent text conversion for tests: glibc's iconv.
#ifndef QX_TESTS_SUPPORT_TEXT_CODEC_H
#define QX_TESTS_SUPPORT_TEXT_CODEC_H

#include <string>

namespace qxtest {
// Converts bytes from one iconv encoding to another; throws on a conversion
// that iconv refuses, so a test never compares against a half result.
std::string Iconv(const std::string &bytes, const char *from, const char *to);
}  // namespace qxtest

#endif
