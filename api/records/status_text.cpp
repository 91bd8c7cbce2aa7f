#include "status_text.h"

#include <cstring>
#include <vector>

#include "qx/utl/charset.h"
#include "qx/utl/mbstring.h"
#include "qxwin/message.h"

namespace qxapi {
namespace {

// True when `text` is well-formed UTF-8.
bool IsUtf8(const std::string &text) {
  size_t i = 0, n = text.size();
  while (i < n) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t extra;
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    if (extra && i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

size_t CutLength(const char *text, size_t max) {
  std::vector<char> cut(max + 1, '\0');
  mbstrncpy(cut.data(), text, static_cast<int>(max));
  return strnlen(cut.data(), max);
}

void CopyCut(char *out, const char *text, size_t max) {
  // Never splits a character of the client character set.
  mbstrncpy(out, text, static_cast<int>(max));
  out[max] = '\0';
}

std::string TakeCatalogText(char *text) {
  std::string out = text ? text : "";
  if (text) LocalFree(text);
  // The catalog delivers UTF-8 in UTF-8 mode and code page text otherwise.
  // A UTF-8 client takes code page text converted; everything else is
  // already in the client's set.
  if (out.empty() || mbnativecharset() != CS_UTF8 || IsUtf8(out)) return out;
  std::vector<char> converted(out.size() * 3 + 1, '\0');
  convertStrExt(out.c_str(), mbansicharset(), converted.data(), CS_UTF8);
  return converted.data();
}

}  // namespace qxapi
