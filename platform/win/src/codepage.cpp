// The ANSI code page and the user's language, and conversions between code
// pages, UTF-8 and UTF-16 through ICU.
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/uloc.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "qxwin/codepage.h"
#include "utf16.h"

#ifndef ERROR_NO_UNICODE_TRANSLATION
// Defined here only when the headers lack it; the strict conversion paths report it.
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

namespace {

// ---- the process locale ------------------------------------------------------

struct PosixLocale {
  std::string language;   // "ja"; empty for the C locale
  std::string territory;  // "JP"; may be empty
};

// LC_ALL > LC_CTYPE > LANG, each "ll[_CC][.codeset][@modifier]".
PosixLocale ProcessLocale() {
  // The first variable with a non-empty value wins, so an empty LC_ALL falls through to LC_CTYPE.
  const char *name = nullptr;
  for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char *v = std::getenv(var);
    if (v && *v) {
      name = v;
      break;
    }
  }
  PosixLocale out;
  if (!name) return out;
  std::string_view s(name);
  // Cutting at the first '.' or '@' turns "ja_JP.UTF-8" into "ja_JP" and "C.UTF-8" into "C", which
  // the next line treats as no language.
  s = s.substr(0, s.find_first_of(".@"));
  if (s == "C" || s == "POSIX") return out;
  // Without '_' the whole name is the language and the territory stays empty.
  size_t sep = s.find('_');
  out.language = std::string(s.substr(0, sep));
  if (sep != std::string_view::npos) out.territory = std::string(s.substr(sep + 1));
  return out;
}

// The ANSI code page of a language; territories, when given, narrow a row.
struct AcpRow {
  const char *languages;    // space-separated
  const char *territories;  // space-separated, or null for any
  UINT code_page;
};

// The first matching row wins, so a row with territories must precede the same language without
// them: "zh" with "TW" stops at the second row, "zh" with "CN" or no territory at the third.
const AcpRow kAcpRows[] = {
    {"ja", nullptr, 932},
    {"zh", "TW HK MO", 950},
    {"zh", nullptr, 936},
    {"ko", nullptr, 949},
    {"cs hu pl ro sk sl hr sq", nullptr, 1250},
    {"ru uk bg be mk sr", nullptr, 1251},
    {"el", nullptr, 1253},
    {"tr az", nullptr, 1254},
    {"he", nullptr, 1255},
    {"ar fa ur", nullptr, 1256},
    {"et lv lt", nullptr, 1257},
    {"vi", nullptr, 1258},
    {"th", nullptr, 874},
};

// Whole-word, case-sensitive match: "sk" is found in "cs hu pl ro sk", but "s" is not.
bool InList(const char *list, const std::string &word) {
  std::string_view rest(list);
  while (!rest.empty()) {
    size_t space = rest.find(' ');
    if (rest.substr(0, space) == word) return true;
    if (space == std::string_view::npos) break;
    rest.remove_prefix(space + 1);
  }
  return false;
}

// A language in no row, including the empty one of the C locale, gets 1252.
UINT AcpOfLocale(const PosixLocale &loc) {
  for (const AcpRow &row : kAcpRows) {
    if (InList(row.languages, loc.language) && (!row.territories || InList(row.territories, loc.territory))) {
      return row.code_page;
    }
  }
  return 1252;
}

// ---- converters ---------------------------------------------------------------

struct ConverterCloser {
  void operator()(UConverter *c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A null result means ICU has no converter by that name; the unique_ptr closes an opened one when
// it is dropped.
Converter OpenCodePage(UINT code_page) {
  std::string name = "windows-" + std::to_string(code_page);
  UErrorCode err = U_ZERO_ERROR;
  Converter cnv(ucnv_open(name.c_str(), &err));
  if (U_FAILURE(err)) cnv.reset();
  return cnv;
}

// A registry string or DWORD value under an HKLM/HKCU key, as text.
bool ReadSetting(HKEY hive, const char *key_path, const char *value_name, std::string *out) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(hive, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0;
  // The zeroed buffer, with one byte held back, keeps a terminator after any REG_SZ that fits; a
  // longer value fails the query.
  char data[64] = {};
  DWORD size = sizeof data - 1;
  LONG rc = RegQueryValueExA(key, value_name, nullptr, &type, reinterpret_cast<BYTE *>(data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return false;
  // A DWORD is returned as decimal text, so the number 1252 reads the same as the string "1252";
  // other types fail.
  if (type == REG_DWORD && size == 4) {
    uint32_t v = 0;
    std::memcpy(&v, data, 4);
    *out = std::to_string(v);
    return true;
  }
  if (type != REG_SZ) return false;
  *out = std::string(data, strnlen(data, size));
  return true;
}

// 1 to max_digits digits of the base (10 or 16) and nothing else.
bool ParseNumber(const std::string &text, int base, size_t max_digits, unsigned long *out) {
  // The length cap keeps strtoul from overflowing, and the digit check refuses signs, spaces and
  // "0x" prefixes that strtoul alone would accept.
  if (text.empty() || text.size() > max_digits) return false;
  for (char c : text) {
    if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c)))) {
      return false;
    }
  }
  *out = std::strtoul(text.c_str(), nullptr, base);
  return true;
}

UINT ComputeAcp() {
  std::string text;
  unsigned long cp = 0;
  // The registry value is used only if it is 1 to 5 digits, neither 0 nor CP_UTF8, and ICU can
  // open it; otherwise the process locale decides.
  if (ReadSetting(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", "ACP", &text) &&
      ParseNumber(text, 10, 5, &cp) && cp != 0 && cp != CP_UTF8 && OpenCodePage(static_cast<UINT>(cp))) {
    return static_cast<UINT>(cp);
  }
  return AcpOfLocale(ProcessLocale());
}

LCID LcidOfProcessLocale() {
  PosixLocale loc = ProcessLocale();
  if (loc.language.empty()) return 0x0409;
  std::string icu = loc.language;
  if (!loc.territory.empty()) icu += "_" + loc.territory;
  // Tries the "ja_JP" form first, then the language alone; 0 from both falls back to 0x0409, as
  // does the C locale above.
  uint32_t id = uloc_getLCID(icu.c_str());
  if (id == 0) id = uloc_getLCID(loc.language.c_str());
  return id != 0 ? id : 0x0409;
}

LCID ComputeLcid() {
  std::string text;
  unsigned long lcid = 0;
  // The value must be exactly eight hex digits and non-zero, or the process locale decides.
  if (ReadSetting(HKEY_CURRENT_USER, "Control Panel\\International", "Locale", &text) && text.size() == 8 &&
      ParseNumber(text, 16, 8, &lcid) && lcid != 0) {
    return static_cast<LCID>(lcid);
  }
  return LcidOfProcessLocale();
}

// A cached value of 0 means not yet computed; the mutex covers the computation, so racing first
// callers all get one result.
std::mutex g_cache_mutex;
UINT g_acp = 0;
LCID g_lcid = 0;
LCID g_system_lcid = 0;
thread_local LCID t_thread_lcid = 0;  // 0: follow the user's locale

// ---- conversion helpers ---------------------------------------------------------

struct CallbackState {
  bool strict = false;  // stop at the first invalid sequence
  bool used = false;    // a substitution happened
};

// Invalid code-page input becomes U+FFFD, or stops the conversion when strict.
void ToUnicodeCallback(const void *context, UConverterToUnicodeArgs *args, const char *, int32_t,
                       UConverterCallbackReason reason, UErrorCode *err) {
  auto *state = static_cast<CallbackState *>(const_cast<void *>(context));
  // Reasons above UCNV_IRREGULAR are reset, close and clone notices, not bad input; in strict mode
  // the error stays set and ICU stops the conversion with it.
  if (reason > UCNV_IRREGULAR || state->strict) return;
  static const UChar kReplacement = 0xFFFD;
  state->used = true;
  *err = U_ZERO_ERROR;
  // Clearing the error first lets conversion continue after one U+FFFD replaces the whole invalid
  // sequence.
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// Characters the code page lacks become its substitution character.
void FromUnicodeCallback(const void *context, UConverterFromUnicodeArgs *args, const UChar *units, int32_t length,
                         UChar32 code_point, UConverterCallbackReason reason, UErrorCode *err) {
  auto *state = static_cast<CallbackState *>(const_cast<void *>(context));
  // Only unassigned, illegal or irregular input counts, so converter notices do not set
  // used_default.
  if (reason <= UCNV_IRREGULAR) state->used = true;
  UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, code_point, reason, err);
}

// Runs an ICU whole-string conversion twice: for the size, then to fill.
template <class Out, class Convert>
bool ConvertWhole(Out *out, Convert convert) {
  UErrorCode err = U_ZERO_ERROR;
  // The first pass has no buffer: ICU reports the length with U_BUFFER_OVERFLOW_ERROR, or
  // U_STRING_NOT_TERMINATED_WARNING for an empty result; any other failure, such as a strict stop,
  // ends here.
  int32_t needed = convert(nullptr, 0, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && err != U_STRING_NOT_TERMINATED_WARNING && U_FAILURE(err)) return false;
  // No room is left for a terminator, so the fill pass ends with U_STRING_NOT_TERMINATED_WARNING,
  // which U_FAILURE does not count.
  out->resize(static_cast<size_t>(needed));
  if (needed == 0) return true;
  err = U_ZERO_ERROR;
  convert(&(*out)[0], needed, &err);
  return !U_FAILURE(err);
}

// CP_ACP and CP_OEMCP both resolve to the cached ANSI code page.
UINT ResolveCodePage(UINT code_page) { return (code_page == CP_ACP || code_page == CP_OEMCP) ? GetACP() : code_page; }

// The Windows rules for the output: a size of 0 asks for the room; a buffer
// too small fails with ERROR_INSUFFICIENT_BUFFER.
template <class Str, class Ch>
int Deliver(const Str &text, Ch *dst, int dst_len) {
  static_assert(sizeof(typename Str::value_type) == sizeof(Ch), "result and buffer differ in width");
  if (text.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = static_cast<int>(text.size());
  // Counts are in units of the result and include a terminator only if the input had one: "abc"
  // gives 3 with length 3 and 4 with -1.
  if (dst_len == 0) return n;
  if (n > dst_len) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, text.data(), text.size() * sizeof(Ch));
  return n;
}

int Fail(DWORD code) {
  SetLastError(code);
  return 0;
}

// Checks the arguments both directions share; the input length in units.
template <class Ch, class Out>
bool CheckArguments(const Ch *src, int src_len, const Out *dst, int dst_len, size_t *length) {
  // Only a positive size needs a buffer; a size of 0 with a null one is the size query.
  if (!src || src_len == 0 || src_len < -1 || dst_len < 0 || (dst_len > 0 && !dst)) return false;
  if (src_len == -1) {
    size_t n = 0;
    while (src[n]) ++n;
    *length = n + 1;  // the terminator is converted and counted
  } else {
    *length = static_cast<size_t>(src_len);
  }
  return true;
}

}  // namespace

extern "C" {

UINT GetACP(void) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  if (g_acp == 0) g_acp = ComputeAcp();
  return g_acp;
}

LCID GetUserDefaultLCID(void) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  if (g_lcid == 0) g_lcid = ComputeLcid();
  return g_lcid;
}

LANGID GetUserDefaultLangID(void) { return static_cast<LANGID>(GetUserDefaultLCID() & 0xFFFF); }

// The system language follows the user's, while GetSystemDefaultLCID uses only the process locale.
LANGID GetSystemDefaultLangID(void) { return GetUserDefaultLangID(); }

LCID GetSystemDefaultLCID(void) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  if (g_system_lcid == 0) g_system_lcid = LcidOfProcessLocale();
  return g_system_lcid;
}

LCID GetThreadLocale(void) { return t_thread_lcid != 0 ? t_thread_lcid : GetUserDefaultLCID(); }

BOOL SetThreadLocale(LCID locale) {
  // Any value is stored unchecked; 0 returns the thread to following the user's locale.
  t_thread_lcid = locale;
  return TRUE;
}

// The next GetACP, GetUserDefaultLCID or GetSystemDefaultLCID then recomputes; thread locales from
// SetThreadLocale stay.
void QXResetCodePageCache(void) {
  std::lock_guard<std::mutex> lock(g_cache_mutex);
  g_acp = 0;
  g_lcid = 0;
  g_system_lcid = 0;
}

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR src, int src_len, LPWSTR dst, int dst_len) {
  size_t length = 0;
  if (!CheckArguments(src, src_len, dst, dst_len, &length)) return Fail(ERROR_INVALID_PARAMETER);
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  std::u16string wide;
  if (code_page == CP_UTF8) {
    // UTF-8 bypasses ICU: a negative result fails the call, a positive one only under
    // MB_ERR_INVALID_CHARS.
    int32_t bad = qxwin::Utf8ToUtf16(std::string_view(src, length), &wide);
    if (bad < 0) return Fail(ERROR_INVALID_PARAMETER);
    if (bad > 0 && strict) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    return Deliver(wide, dst, dst_len);
  }
  Converter cnv = OpenCodePage(ResolveCodePage(code_page));
  // ICU takes int32_t lengths, so longer input is refused before the cast.
  if (!cnv || length > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  CallbackState state;
  state.strict = strict;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv.get(), ToUnicodeCallback, &state, nullptr, nullptr, &err);
  bool ok = ConvertWhole(&wide, [&](char16_t *out, int32_t cap, UErrorCode *e) {
    return ucnv_toUChars(cnv.get(), out, cap, src, static_cast<int32_t>(length), e);
  });
  // A strict failure is reported as invalid input, any other as a bad parameter.
  if (!ok) return Fail(strict ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_PARAMETER);
  return Deliver(wide, dst, dst_len);
}

// The flags are not used.
int WideCharToMultiByte(UINT code_page, DWORD, LPCWSTR src, int src_len, LPSTR dst, int dst_len,
                        LPCSTR default_char, BOOL *used_default) {
  size_t length = 0;
  if (!CheckArguments(src, src_len, dst, dst_len, &length)) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string_view wide(reinterpret_cast<const char16_t *>(src), length);
  std::string narrow;
  if (code_page == CP_UTF8) {
    // UTF-8 has no default character.
    if (default_char || used_default) return Fail(ERROR_INVALID_PARAMETER);
    if (qxwin::Utf16ToUtf8(wide, &narrow) < 0) return Fail(ERROR_INVALID_PARAMETER);
    return Deliver(narrow, dst, dst_len);
  }
  Converter cnv = OpenCodePage(ResolveCodePage(code_page));
  if (!cnv || length > static_cast<size_t>(INT32_MAX)) return Fail(ERROR_INVALID_PARAMETER);
  CallbackState state;
  UErrorCode err = U_ZERO_ERROR;
  // Only the first byte of default_char is used; null or empty gives '?'.
  const char substitute = (default_char && *default_char) ? *default_char : '?';
  // Both setters share err, which is checked once after the second, so either failing refuses the
  // call.
  ucnv_setSubstChars(cnv.get(), &substitute, 1, &err);
  ucnv_setFromUCallBack(cnv.get(), FromUnicodeCallback, &state, nullptr, nullptr, &err);
  if (U_FAILURE(err)) return Fail(ERROR_INVALID_PARAMETER);
  bool ok = ConvertWhole(&narrow, [&](char *out, int32_t cap, UErrorCode *e) {
    return ucnv_fromUChars(cnv.get(), out, cap, wide.data(), static_cast<int32_t>(wide.size()), e);
  });
  if (!ok) return Fail(ERROR_INVALID_PARAMETER);
  // Written only after success: TRUE when any character was substituted.
  if (used_default) *used_default = state.used ? TRUE : FALSE;
  return Deliver(narrow, dst, dst_len);
}

}  // extern "C"
