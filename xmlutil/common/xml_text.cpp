/*
 * Converts text between the parser's UTF-16 and the process's 8-bit character set with ICU
 * directly. Each conversion asks ProcessCharsetName for the current set. UTF-8 goes through ICU's
 * UTF-8 string functions with U+FFFD for bad input. Any other set goes through a per-thread
 * converter that LocalConverter reopens when the name changes and resets before each use. Output
 * buffers are sized generously first, then cut to the converted length, or back to where they
 * started on failure.
 */
#include "common/xml_text.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "qx/utl/charset.h"

namespace qx::xml {
namespace {

static_assert(sizeof(XMLCh) == sizeof(UChar), "Xerces and ICU share UTF-16 units");

struct ConverterDeleter {
  void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterDeleter>;

bool IsUtf8Name(const std::string &name) { return name == "utf-8" || name == "UTF-8"; }

// The calling thread's converter for the process character set, reopened
// when the set changes.
UConverter *LocalConverter(const std::string &name) {
  // Kept per thread because a UConverter carries conversion state and cannot be shared between
  // threads.
  thread_local std::string openName;
  thread_local Converter converter;
  if (!converter || openName != name) {
    UErrorCode err = U_ZERO_ERROR;
    converter.reset(ucnv_open(name.c_str(), &err));
    // An unknown name falls back to windows-1252, yet openName records the requested name, so the
    // failed open is not retried on every call.
    if (U_FAILURE(err)) converter.reset(ucnv_open("windows-1252", &(err = U_ZERO_ERROR)));
    openName = name;
    if (converter) {
      err = U_ZERO_ERROR;
      // Characters the set cannot hold are written as '?' instead of ICU's default substitute.
      ucnv_setSubstChars(converter.get(), "?", 1, &err);
    }
  }
  // Clears state left by an earlier conversion, such as a partial sequence after a failure.
  ucnv_reset(converter.get());
  return converter.get();
}

}  // namespace

std::string ProcessCharsetName() {
  char name[64] = "";
  mbianacharsetname(name, mbnativecharset());
  // An empty name from the charset lookup is treated as UTF-8.
  return name[0] ? name : "utf-8";
}

std::string DeclaredCharsetName() {
  char name[64] = "";
  std::snprintf(name, sizeof name, "%s", ProcessCharsetName().c_str());
  MapToWindowsCharsetName(name);
  return name;
}

void AppendLocal(std::string *out, const XMLCh *text, size_t length) {
  if (!text || length == 0) return;
  size_t i = 0;
  while (i < length && text[i] < 0x80) ++i;
  if (i == length) {  // pure ASCII
    size_t at = out->size();
    out->resize(at + length);
    char *p = &(*out)[at];
    for (size_t k = 0; k < length; ++k) p[k] = static_cast<char>(text[k]);
    return;
  }
  std::string name = ProcessCharsetName();
  UErrorCode err = U_ZERO_ERROR;
  size_t at = out->size();
  if (IsUtf8Name(name)) {
    int32_t need = 0;
    // This first call only measures: with zero capacity ICU reports the needed byte count in need
    // and sets an overflow error, which is cleared before the real call.
    u_strToUTF8WithSub(nullptr, 0, &need, reinterpret_cast<const UChar *>(text), static_cast<int32_t>(length),
                       0xFFFD, nullptr, &err);
    err = U_ZERO_ERROR;
    out->resize(at + static_cast<size_t>(need));
    u_strToUTF8WithSub(&(*out)[at], need, &need, reinterpret_cast<const UChar *>(text),
                       static_cast<int32_t>(length), 0xFFFD, nullptr, &err);
    // On failure the appended bytes are dropped, leaving out as it was.
    if (U_FAILURE(err)) out->resize(at);
    return;
  }
  UConverter *cnv = LocalConverter(name);
  if (!cnv) return;
  // Assumes every unit takes the converter's maximum bytes per character, plus one byte of room;
  // for example, 10 units in a set with at most 2 bytes per character reserve 21 bytes.
  int32_t cap = static_cast<int32_t>(length) * ucnv_getMaxCharSize(cnv) + 1;
  out->resize(at + static_cast<size_t>(cap));
  int32_t n = ucnv_fromUChars(cnv, &(*out)[at], cap, reinterpret_cast<const UChar *>(text),
                              static_cast<int32_t>(length), &err);
  out->resize(U_SUCCESS(err) ? at + static_cast<size_t>(n) : at);
}

std::string ToLocal(const XMLCh *text) {
  std::string out;
  // The length is counted up to the terminating zero unit.
  if (text) AppendLocal(&out, text, std::char_traits<char16_t>::length(text));
  return out;
}

std::string ToLocal(const XMLCh *text, size_t length) {
  std::string out;
  AppendLocal(&out, text, length);
  return out;
}

std::u16string FromLocal(const char *text, size_t length) {
  std::u16string out;
  if (!text || length == 0) return out;
  std::string name = ProcessCharsetName();
  UErrorCode err = U_ZERO_ERROR;
  if (IsUtf8Name(name)) {
    int32_t need = 0;
    u_strFromUTF8WithSub(nullptr, 0, &need, text, static_cast<int32_t>(length), 0xFFFD, nullptr, &err);
    err = U_ZERO_ERROR;
    out.resize(static_cast<size_t>(need));
    u_strFromUTF8WithSub(reinterpret_cast<UChar *>(&out[0]), need, &need, text, static_cast<int32_t>(length),
                         0xFFFD, nullptr, &err);
    if (U_FAILURE(err)) out.clear();
    return out;
  }
  UConverter *cnv = LocalConverter(name);
  if (!cnv) return out;
  // Each input byte yields at most two UTF-16 units, plus one unit of room.
  out.resize(2 * length + 1);
  int32_t n = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(&out[0]), static_cast<int32_t>(out.size()), text,
                            static_cast<int32_t>(length), &err);
  out.resize(U_SUCCESS(err) ? static_cast<size_t>(n) : 0);
  return out;
}

std::u16string FromLocal(const std::string &text) { return FromLocal(text.data(), text.size()); }

std::string Utf8ToLocalXml(const std::string &utf8) {
  std::string name = ProcessCharsetName();
  if (IsUtf8Name(name)) return utf8;
  UErrorCode err = U_ZERO_ERROR;
  int32_t need = 0;
  u_strFromUTF8WithSub(nullptr, 0, &need, utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
  std::u16string wide(static_cast<size_t>(need), u'\0');
  err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar *>(&wide[0]), need, &need, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &err);
  UConverter *cnv = LocalConverter(name);
  if (!cnv || U_FAILURE(err)) return std::string();
  err = U_ZERO_ERROR;
  // Characters the set cannot hold become decimal character references.
  ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_ESCAPE, UCNV_ESCAPE_XML_DEC, nullptr, nullptr, &err);
  // Ten bytes per UTF-16 unit covers the longest decimal reference, "&#1114111;", which is ten
  // bytes.
  std::string out(wide.size() * 10 + 1, '\0');
  err = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(cnv, &out[0], static_cast<int32_t>(out.size()), reinterpret_cast<const UChar *>(wide.data()),
                              static_cast<int32_t>(wide.size()), &err);
  out.resize(U_SUCCESS(err) ? static_cast<size_t>(n) : 0);
  err = U_ZERO_ERROR;
  // The converter is reused by later calls on this thread, so the '?' substitution is put back
  // before returning.
  ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &err);
  return out;
}

}  // namespace qx::xml
