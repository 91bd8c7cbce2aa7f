// Text conversions of the platform pieces: UTF-8, UTF-16 and text in the
// ANSI code page. Invalid input becomes U+FFFD (or the code page's
// substitute), never an error.
#ifndef QXWIN_SRC_ANSI_TEXT_H
#define QXWIN_SRC_ANSI_TEXT_H

#include <string>

#include "qxwin/qxwin.h"

namespace qxwin {

using WideString = std::basic_string<WCHAR>;

WideString Utf8ToWide(const char *text, size_t length);
std::string WideToUtf8(const WCHAR *text, size_t length);
WideString AnsiToWide(const char *text, size_t length);
std::string WideToAnsi(const WCHAR *text, size_t length);
std::string AnsiToUtf8(const char *text, size_t length);
std::string Utf8ToAnsi(const char *text, size_t length);
size_t WideLength(const WCHAR *text);

}  // namespace qxwin

#endif
