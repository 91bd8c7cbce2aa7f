// The process's code set: its state, the choice from the thread's locale,
// and conversion between the code set and UTF-16 for the string classes.
#include "mbutil/mbcore.h"

#include <unicode/ucnv.h>

#include <langinfo.h>

#include <atomic>
#include <cstring>
#include <string>

#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"
#include "qxwin/locale.h"
#include "qxwin/qxwin.h"

namespace qxcmn {
namespace {

constexpr int kUnset = -1;

// Plain process-wide flags; atomics only so that two threads that
// initialise at once race on nothing (they store the same values).
std::atomic<int> g_code{0};
// Set by ChooseCodeSet and read by EnsureInitialised, so the first reader of the code set or its
// flags chooses one from the thread's locale.
std::atomic<bool> g_initialised{false};
// SetCurrentCodeSet overwrites this from the row of each code set made current; it is only read
// through MultiByteMode, which initialises first.
std::atomic<bool> g_multibyte{true};
std::atomic<bool> g_japanese{false};
// The exchange lets only the first caller of ChooseCodeSet probe the registry, even when
// InitMbutil runs again later.
std::atomic<bool> g_probed{false};
// Stays false until the probe runs, and stays false if the key could not be opened.
std::atomic<bool> g_timeZoneKey{false};

// Opens the time-zone key read-only just to learn that it exists, then closes it at once.
void ProbeTimeZoneKey() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Time Zones", 0, KEY_READ,
                    &key) == ERROR_SUCCESS) {
    g_timeZoneKey.store(true);
    RegCloseKey(key);
  }
}

// The code set of the thread locale's table row, or 0 when the locale has no row.
int CodeOfThreadLocale() {
  const LcidLocaleRow *row = ThreadLocaleRow();
  return row != nullptr ? row->code : 0;
}

// Whether the C library's code set (LC_CTYPE) is the plain ASCII of the
// C/POSIX locale.
bool LibraryCodeSetIsAscii() {
  // nl_langinfo reports the code set of the current LC_CTYPE; a null or empty answer also counts
  // as ASCII, so the multibyte layer's code set is used instead.
  const char *name = nl_langinfo(CODESET);
  return name == nullptr || *name == '\0' || std::strcmp(name, "ANSI_X3.4-1968") == 0 ||
         std::strcmp(name, "ASCII") == 0;
}

// The code set the string classes convert with: the C library's own
// (LC_CTYPE, what mbstowcs reads), so that a UTF-8 process counts and cuts
// UTF-8 characters; in the C/POSIX locale, whose code set is plain ASCII
// and cannot hold the kit's text, the code set chosen by the multibyte layer.
std::string TextCodeSetName() {
  if (LibraryCodeSetIsAscii()) return CodeSetOf(CurrentCodeSet()).converter;
  return nl_langinfo(CODESET);
}

// One converter per thread, reopened when the code set changes.
struct ThreadConverter {
  // The name the converter was opened for; each call to For compares it with the wanted name, so a
  // locale change reopens the converter.
  std::string name;
  UConverter *cnv = nullptr;
  ~ThreadConverter() {
    if (cnv != nullptr) ucnv_close(cnv);
  }
  // Reuses the converter when the name matches, or else opens the wanted one and falls back to
  // windows-1252 if ICU rejects it. The wanted name is stored even on fallback, so later calls
  // reuse the fallback; cnv is null when both opens fail.
  UConverter *For(const std::string &want) {
    if (cnv != nullptr && name == want) return cnv;
    if (cnv != nullptr) ucnv_close(cnv);
    UErrorCode status = U_ZERO_ERROR;
    cnv = ucnv_open(want.c_str(), &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      cnv = ucnv_open("windows-1252", &status);
    }
    name = want;
    return cnv;
  }
};
// Each thread owns its converter, so conversions need no lock; the destructor closes it when the
// thread ends.
thread_local ThreadConverter t_converter;

}  // namespace

// The thread's language identifier (sublanguage 0 read as 1) looked up in
// the first column of LcidLocaleTable.
const LcidLocaleRow *ThreadLocaleRow() {
  LCID lcid = GetThreadLocale();
  // A thread locale equal to the system default is replaced by the user default.
  if (lcid == GetSystemDefaultLCID()) lcid = GetUserDefaultLCID();
  uint32_t language = lcid & 0xFFFF;
  // The bits from 10 up hold the sublanguage, so a zero sublanguage is read as 1: for example
  // 0x0007 becomes 0x0407.
  if ((language >> 10) == 0) language |= 1u << 10;
  for (const LcidLocaleRow *row = LcidLocaleTable; row->lcid != 0; ++row)
    if (row->lcid == language) return row;
  return nullptr;
}

int ChooseCodeSet() {
  // Read before the new code is stored, so the return is the code current before; on a first call
  // this is 0.
  int previous = g_code.load();
  if (!g_probed.exchange(true)) ProbeTimeZoneKey();
  SetCurrentCodeSet(CodeOfThreadLocale());
  // The flag is set only after the code is stored, so a thread that sees it set also sees the
  // code. Two racing first calls both choose, and they store the same values.
  g_initialised.store(true);
  return previous;
}

void EnsureInitialised() {
  if (!g_initialised.load()) ChooseCodeSet();
}

// Does not initialise, so it returns 0 before any code set is chosen or set.
int RawCodeSet() { return g_code.load(); }

int CurrentCodeSet() {
  EnsureInitialised();
  return g_code.load();
}

const CodeSetRow &CurrentRow() { return CodeSetOf(CurrentCodeSet()); }

bool MultiByteMode() {
  EnsureInitialised();
  return g_multibyte.load();
}

// The flags are stored before the code is swapped in. g_initialised is left as it is, so if
// ChooseCodeSet has not yet run, the next reader that initialises replaces this code with the
// thread locale's.
int SetCurrentCodeSet(int code) {
  const CodeSetRow &row = CodeSetOf(code);
  g_multibyte.store(row.multibyte);
  g_japanese.store(row.japanese);
  return g_code.exchange(code);
}

bool IsMultiByteCodeSet(int code) { return CodeSetOf(code).multibyte; }

bool TimeZoneKeyPresent() { return g_timeZoneKey.load(); }

bool JapaneseMode() {
  EnsureInitialised();
  return g_japanese.load();
}

int CharLength(const unsigned char *p, unsigned max, int code) { return RowCharLength(CodeSetOf(code), p, max); }
unsigned BoundaryBefore(const char *s, unsigned n) { return mbidx(s, n); }
unsigned NextIndex(const char *s, unsigned i) { return mbnextidx(s, i); }
char *CopyWholeChars(char *dst, const char *src, unsigned n) { return mbstrncpy(dst, src, n); }
const char *FindOnBoundary(const char *haystack, const char *needle) { return mbstrstr(haystack, needle); }

// Converts in two passes on the thread's converter. The first pass stops on an invalid sequence,
// so that sequence is detected. The second pass, run only after a failure, substitutes so the
// caller still gets text. The return value reports only the first pass.
bool ToWide(const char *bytes, size_t n, std::u16string &out) {
  out.clear();
  if (n == 0) return true;
  UConverter *cnv = t_converter.For(TextCodeSetName());
  if (cnv == nullptr) return false;
  ucnv_reset(cnv);
  bool valid = true;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  status = U_ZERO_ERROR;
  // The output has room for 2n + 2 units; a conversion needing more fails in both passes and
  // yields empty output.
  out.resize(n * 2 + 2);
  int32_t got = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(&out[0]), static_cast<int32_t>(out.size()), bytes,
                              static_cast<int32_t>(n), &status);
  if (U_FAILURE(status)) {
    valid = false;
    ucnv_reset(cnv);
    status = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
    status = U_ZERO_ERROR;
    got = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(&out[0]), static_cast<int32_t>(out.size()), bytes,
                        static_cast<int32_t>(n), &status);
    // When even the substituting pass fails, got = 0 empties the output.
    if (U_FAILURE(status)) got = 0;
  }
  out.resize(static_cast<size_t>(got));
  return valid;
}

// Strict mode stops at a unit the code set cannot hold; otherwise that unit becomes '?'.
bool FromWide(const char16_t *wide, size_t n, std::string &out, bool strict) {
  out.clear();
  if (n == 0) return true;
  UConverter *cnv = t_converter.For(TextCodeSetName());
  if (cnv == nullptr) return false;
  ucnv_reset(cnv);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setFromUCallBack(cnv, strict ? UCNV_FROM_U_CALLBACK_STOP : UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr,
                        nullptr, &status);
  status = U_ZERO_ERROR;
  ucnv_setSubstChars(cnv, "?", 1, &status);
  status = U_ZERO_ERROR;
  out.resize(n * 4 + 8);
  int32_t got = ucnv_fromUChars(cnv, &out[0], static_cast<int32_t>(out.size()), reinterpret_cast<const UChar *>(wide),
                                static_cast<int32_t>(n), &status);
  // On overflow ICU returns the needed length in got. The buffer is resized to that plus a
  // terminator, and the conversion is repeated from a reset state.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<size_t>(got) + 1);
    ucnv_reset(cnv);
    status = U_ZERO_ERROR;
    got = ucnv_fromUChars(cnv, &out[0], static_cast<int32_t>(out.size()), reinterpret_cast<const UChar *>(wide),
                          static_cast<int32_t>(n), &status);
  }
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  out.resize(static_cast<size_t>(got));
  return true;
}

// Decodes a single code point, with the limit set at the converter's maximum character size or the
// string's end, whichever comes first. A character cut short by the terminator therefore fails and
// counts 1.
int TextCharBytes(const char *p) {
  // The terminator counts 1, so callers walking the text always advance.
  if (*p == '\0') return 1;
  // The C locale's text is in the multibyte layer's code set, stepped by
  // its own length rules.
  if (LibraryCodeSetIsAscii()) {
    int n = mbbytesinchar(reinterpret_cast<const unsigned char *>(p));
    return n < 1 ? 1 : n;
  }
  UConverter *cnv = t_converter.For(TextCodeSetName());
  if (cnv == nullptr) return 1;
  ucnv_reset(cnv);
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  status = U_ZERO_ERROR;
  const char *next = p;
  const char *limit = p + strnlen(p, static_cast<size_t>(ucnv_getMaxCharSize(cnv)));
  ucnv_getNextUChar(cnv, &next, limit, &status);
  // Reset again so the next user of the shared converter starts from a clean state.
  ucnv_reset(cnv);
  if (U_FAILURE(status) || next <= p) return 1;
  return static_cast<int>(next - p);
}

// Steps whole characters from the start. Example: with n = 4 over two 3-byte characters, the walk
// stops at 3 because 3 + 3 passes 4.
size_t TextBoundaryBefore(const char *s, size_t n) {
  size_t at = 0;
  while (s[at] != '\0') {
    size_t width = static_cast<size_t>(TextCharBytes(s + at));
    if (at + width > n) break;
    at += width;
  }
  return at;
}

// Decodes with a converter of its own in stop mode, then encodes strictly into the text's code
// set. out is assigned only on full success, so on false it keeps its old value.
bool TextFromCodeSet(const char *bytes, const char *converter, std::string &out) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter *cnv = ucnv_open(converter, &status);
  if (U_FAILURE(status)) return false;
  std::u16string wide(std::strlen(bytes) * 2 + 2, u'\0');
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  int32_t got = ucnv_toUChars(cnv, reinterpret_cast<UChar *>(&wide[0]), static_cast<int32_t>(wide.size()), bytes,
                              -1, &status);
  ucnv_close(cnv);
  if (U_FAILURE(status)) return false;
  std::string text;
  if (!FromWide(wide.data(), static_cast<size_t>(got), text, true)) return false;
  out = text;
  return true;
}

// room is the buffer length passed to GetLocaleInfoW in UTF-16 units; a non-positive room or a
// failed read leaves out empty.
bool LocaleText(unsigned long lcid, unsigned long type, std::u16string &out, int room) {
  out.clear();
  if (room <= 0) return false;
  out.assign(static_cast<size_t>(room), u'\0');
  int n = GetLocaleInfoW(static_cast<LCID>(lcid), static_cast<LCTYPE>(type), reinterpret_cast<LPWSTR>(&out[0]),
                         room);
  if (n <= 0) {
    out.clear();
    return false;
  }
  // n counts the terminator, so the trailing NULs are trimmed after the resize.
  out.resize(static_cast<size_t>(n));
  while (!out.empty() && out.back() == u'\0') out.pop_back();  // the terminator
  return true;
}

}  // namespace qxcmn

extern "C" {

// Returns the code that was current before the choice.
int InitMbutil(void) { return qxcmn::ChooseCodeSet(); }
int InitMbutilExt(int code) { return qxcmn::SetCurrentCodeSet(code); }
bool mbIsMultiByte(void) { return qxcmn::MultiByteMode(); }
unsigned char mbIsJapanese(void) { return qxcmn::JapaneseMode() ? 1 : 0; }

}  // extern "C"
