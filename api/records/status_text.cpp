#include "status_text.h"

#include <cstring>

#include "qxwin/message.h"

namespace qxapi {
namespace {

// True when `text` (n bytes) is well-formed UTF-8.
bool IsUtf8(const unsigned char *text, size_t n) {
  size_t i = 0;
  while (i < n) {
    unsigned char c = text[i];
    size_t extra;
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    if (extra && i + extra >= n) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((text[i + k] & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

size_t CutLength(const char *text, size_t max) {
  size_t n = std::strlen(text);
  if (n <= max) return n;
  const auto *u = reinterpret_cast<const unsigned char *>(text);
  if (!IsUtf8(u, n)) return max;
  size_t cut = max;
  while (cut > 0 && (u[cut] & 0xC0) == 0x80) --cut;
  return cut;
}

void CopyCut(char *out, const char *text, size_t max) {
  size_t n = CutLength(text, max);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

std::string TakeCatalogText(char *text) {
  // The catalog delivers the mode's character set (UTF-8, or the ANSI code
  // page); that is the one conversion point towards the client's set.
  std::string out = text ? text : "";
  if (text) LocalFree(text);
  return out;
}

}  // namespace qxapi
