// Helpers shared by the Japanese and Chinese conversion tests.
#ifndef QX_TESTS_CJK_TEST_SUPPORT_H
#define QX_TESTS_CJK_TEST_SUPPORT_H

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

namespace cjktest {

// "61 82 A0" -> the three bytes.
inline std::string Bytes(const std::string &hex) {
  std::string out;
  std::istringstream in(hex);
  std::string item;
  while (in >> item) out.push_back(static_cast<char>(std::strtoul(item.c_str(), nullptr, 16)));
  return out;
}

// The bytes as "61 82 A0", for readable failures.
inline std::string Hex(const std::string &bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%s%02X", out.empty() ? "" : " ", c);
    out += buf;
  }
  return out;
}

// A glibc iconv descriptor kept open for many small conversions.
class Iconverter {
 public:
  Iconverter(const char *from, const char *to) : cd_(iconv_open(to, from)) {}
  ~Iconverter() {
    if (ok()) iconv_close(cd_);
  }
  Iconverter(const Iconverter &) = delete;
  Iconverter &operator=(const Iconverter &) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The whole text converted; nothing when iconv refuses any of it.
  std::optional<std::string> operator()(const std::string &in) const {
    if (!ok()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out(in.size() * 8 + 16, '\0');
    char *ip = const_cast<char *>(in.data());
    char *op = &out[0];
    size_t il = in.size(), ol = out.size();
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) ||
        iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1) || il != 0)
      return std::nullopt;
    out.resize(out.size() - ol);
    return out;
  }

 private:
  iconv_t cd_;
};

inline std::optional<std::string> Iconv(const char *from, const char *to, const std::string &in) {
  return Iconverter(from, to)(in);
}

}  // namespace cjktest

#endif
