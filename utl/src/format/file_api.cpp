// File-name functions and strftime in both modes. With the mode on, names
// and formats pass through UTF-16 as the wide C runtime functions take them;
// here the wide functions' file names are UTF-8 again, so the round trip
// turns invalid sequences into U+FFFD.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "format/utf8_text.h"
#include "qx/utl/mbprintf.h"
#include "utf8mode.h"

namespace {

constexpr int32_t kWideScratchUnits = 511;  // strftime's UTF-16 room
constexpr size_t kUtf8Scratch = 1024;

// A mode-on argument as the wide functions see it. False when memory ran out.
bool WideName(const char *text, std::string &out) {
  try {
    out = qxutl::ToUtf8(qxutl::FromUtf8(text, std::strlen(text)));
    return true;
  } catch (const std::bad_alloc &) {
    return false;
  }
}

}  // namespace

extern "C" {

FILE *mbfopen(const char *path, const char *mode) {
  if (!qxutl::Utf8Mode()) return std::fopen(path, mode);
  std::string p, m;
  if (!WideName(path, p) || !WideName(mode, m)) {
    errno = ENOMEM;
    return nullptr;
  }
  return std::fopen(p.c_str(), m.c_str());
}

FILE *mbfreopen(const char *path, const char *mode, FILE *stream) {
  if (!qxutl::Utf8Mode()) return std::freopen(path, mode, stream);
  std::string p, m;
  if ((path && !WideName(path, p)) || !WideName(mode, m)) {
    errno = ENOMEM;
    return nullptr;
  }
  return std::freopen(path ? p.c_str() : nullptr, m.c_str(), stream);
}

int mbremove(const char *path) {
  if (!qxutl::Utf8Mode()) return std::remove(path);
  std::string p;
  if (!WideName(path, p)) {
    errno = ENOMEM;
    return -1;
  }
  return std::remove(p.c_str());
}

int mbrename(const char *old_name, const char *new_name) {
  if (!qxutl::Utf8Mode()) return std::rename(old_name, new_name);
  std::string a, b;
  if (!WideName(old_name, a) || !WideName(new_name, b)) {
    errno = EAGAIN;
    return -1;
  }
  return std::rename(a.c_str(), b.c_str());
}

size_t mbstrftime(char *buffer, size_t size, const char *format, const struct tm *time) {
  if (!qxutl::Utf8Mode()) return std::strftime(buffer, size, format, time);
  if (size == 0) return 0;
  buffer[0] = '\0';
  std::string fmt;
  try {
    icu::UnicodeString wide = qxutl::FromUtf8(format, std::strlen(format));
    // An unconvertible format counts as empty.
    if (wide.indexOf((UChar)0xFFFD) >= 0) wide.remove();
    fmt = qxutl::ToUtf8(wide);
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (fmt.empty()) return 0;
  // The wide scratch holds 511 units and a terminator: a longer result is a
  // failure, as for the wide function.
  char scratch[kUtf8Scratch * 4];
  size_t n = std::strftime(scratch, sizeof scratch, fmt.c_str(), time);
  if (n == 0) return 0;
  icu::UnicodeString units = qxutl::FromUtf8(scratch, n);
  if (units.length() > kWideScratchUnits) return 0;
  std::string text = qxutl::ToUtf8(units);
  if (text.size() > kUtf8Scratch - 1) text.resize(qxutl::Utf8CutLength(text.data(), text.size(), kUtf8Scratch - 1));
  if (text.size() + 1 > size) return 0;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  return text.size();
}

}  // extern "C"
