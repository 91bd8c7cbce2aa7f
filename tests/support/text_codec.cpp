/*
 * Converts a whole string with one iconv call into a buffer of four bytes per input byte plus 16;
 * output that does not fit makes iconv fail, and this throws.
 */
#include "text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace qxtest {
std::string Iconv(const std::string &bytes, const char *from, const char *to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv_open ") + from + "->" + to);
  std::vector<char> out(bytes.size() * 4 + 16);
  char *in = const_cast<char *>(bytes.data());
  size_t in_left = bytes.size();
  char *o = out.data();
  size_t o_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &o, &o_left);
  // The call with null input flushes any pending shift state, such as a return to ASCII in
  // ISO-2022-JP, into the output.
  if (r != static_cast<size_t>(-1)) r = iconv(cd, nullptr, nullptr, &o, &o_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error(std::string("iconv ") + from + "->" + to);
  return std::string(out.data(), o);
}
}  // namespace qxtest
