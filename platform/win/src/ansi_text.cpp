// Text conversions between UTF-8, UTF-16 and the ANSI code page, over ICU.
#include "ansi_text.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdio>

#include "qxwin/codepage.h"

// The code page of the process comes from the code-page piece of the
// platform; until it is linked in, text is taken as windows-1252.
#pragma weak GetACP

namespace qxwin {
namespace {

UINT AnsiCodePage() { return &GetACP ? GetACP() : 1252u; }

// One converter per call: ICU caches the shared tables, and the calls here
// are rare (file names, catalog texts).
struct Converter {
  UConverter *cnv = nullptr;
  Converter() {
    char name[32];
    std::snprintf(name, sizeof name, "windows-%u", AnsiCodePage());
    UErrorCode err = U_ZERO_ERROR;
    cnv = ucnv_open(name, &err);
    if (U_FAILURE(err)) {
      err = U_ZERO_ERROR;
      cnv = ucnv_open("windows-1252", &err);
    }
  }
  ~Converter() {
    if (cnv) ucnv_close(cnv);
  }
};

}  // namespace

size_t WideLength(const WCHAR *text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

WideString Utf8ToWide(const char *text, size_t length) {
  if (!text || length == 0) return {};
  WideString out(length + 1, 0);
  int32_t produced = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar *>(&out[0]), static_cast<int32_t>(out.size()), &produced,
                       text, static_cast<int32_t>(length), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<size_t>(produced));
  return out;
}

std::string WideToUtf8(const WCHAR *text, size_t length) {
  if (!text || length == 0) return {};
  std::string out(length * 3 + 1, '\0');
  int32_t produced = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(&out[0], static_cast<int32_t>(out.size()), &produced,
                     reinterpret_cast<const UChar *>(text), static_cast<int32_t>(length), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<size_t>(produced));
  return out;
}

WideString AnsiToWide(const char *text, size_t length) {
  if (!text || length == 0) return {};
  Converter c;
  if (!c.cnv) return {};
  WideString out(length * 2 + 1, 0);
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(c.cnv, reinterpret_cast<UChar *>(&out[0]), static_cast<int32_t>(out.size()), text,
                            static_cast<int32_t>(length), &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string WideToAnsi(const WCHAR *text, size_t length) {
  if (!text || length == 0) return {};
  Converter c;
  if (!c.cnv) return {};
  std::string out(length * 4 + 1, '\0');
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(c.cnv, &out[0], static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar *>(text), static_cast<int32_t>(length), &err);
  if (U_FAILURE(err)) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string AnsiToUtf8(const char *text, size_t length) {
  WideString w = AnsiToWide(text, length);
  return WideToUtf8(w.data(), w.size());
}

std::string Utf8ToAnsi(const char *text, size_t length) {
  WideString w = Utf8ToWide(text, length);
  return WideToAnsi(w.data(), w.size());
}

}  // namespace qxwin
