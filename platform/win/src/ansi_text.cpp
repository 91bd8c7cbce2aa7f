// Text conversions between UTF-8, UTF-16 and the ANSI code page, over the
// code-page calls.
#include "ansi_text.h"

#include <climits>

#include "qxwin/codepage.h"

namespace qxwin {
namespace {

// Converts in two passes: the first MultiByteToWideChar call, with a null buffer, returns the
// needed UTF-16 length, and the second fills a string of that size. A null text, a zero length or
// a length above INT_MAX (the call's count is an int) gives an empty string.
WideString ToWide(UINT code_page, const char *text, size_t length) {
  if (!text || length == 0 || length > INT_MAX) return {};
  int n = MultiByteToWideChar(code_page, 0, text, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return {};
  WideString out(static_cast<size_t>(n), 0);
  n = MultiByteToWideChar(code_page, 0, text, static_cast<int>(length), &out[0], n);
  // If the second pass fails, the result is an empty string rather than n zero units.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// Uses the same two passes as ToWide: it measures the byte length first, then converts.
std::string FromWide(UINT code_page, const WCHAR *text, size_t length) {
  if (!text || length == 0 || length > INT_MAX) return {};
  int n = WideCharToMultiByte(code_page, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  n = WideCharToMultiByte(code_page, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

}  // namespace

// Counts UTF-16 units up to the terminator; a null text counts as 0.
size_t WideLength(const WCHAR *text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

WideString Utf8ToWide(const char *text, size_t length) { return ToWide(CP_UTF8, text, length); }
std::string WideToUtf8(const WCHAR *text, size_t length) { return FromWide(CP_UTF8, text, length); }
WideString AnsiToWide(const char *text, size_t length) { return ToWide(CP_ACP, text, length); }
std::string WideToAnsi(const WCHAR *text, size_t length) { return FromWide(CP_ACP, text, length); }

// Goes through UTF-16 because the code-page calls convert only to and from wide text. An empty
// intermediate result stays empty.
std::string AnsiToUtf8(const char *text, size_t length) {
  WideString w = AnsiToWide(text, length);
  return WideToUtf8(w.data(), w.size());
}

std::string Utf8ToAnsi(const char *text, size_t length) {
  WideString w = Utf8ToWide(text, length);
  return WideToAnsi(w.data(), w.size());
}

}  // namespace qxwin
