// UTF-8 <-> UTF-16 conversions of the UTF-8 mode wrappers, over ICU.
#include "wide_text.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <cstdlib>
#include <cstring>

namespace qxutl {
namespace {

// Converts `length` bytes of UTF-8 into `out` (room units, terminated).
// Returns the units produced, or -1 when they do not fit.
int32_t FromUtf8(const char *text, size_t length, WCHAR *out, int32_t room) {
  // With substitution, invalid UTF-8 becomes U+FFFD; produced >= room leaves no room for the
  // terminator and is reported as -1.
  int32_t produced = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar *>(out), room, &produced, text, static_cast<int32_t>(length),
                       0xFFFD, nullptr, &err);
  if (U_FAILURE(err) || produced >= room) return -1;
  out[produced] = 0;
  return produced;
}

}  // namespace

size_t WideLength(LPCWSTR text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// Release comes first, freeing earlier buffers and clearing the out-of-memory flag.
void WideArgument::Set(const char *utf8) {
  Release();
  size_t length = utf8 ? std::strlen(utf8) : 0;
  WCHAR *target = inline_;
  // 128 units hold any text of up to 127 bytes plus the terminator.
  int32_t room = 128;
  if (length > 127) {
    // Every UTF-8 byte gives at most one UTF-16 unit.
    target = static_cast<WCHAR *>(std::malloc(2 * length + 2));
    room = static_cast<int32_t>(length + 1);
    // On failure converted_ stays null, and CallText then gives the empty text.
    if (!target) {
      out_of_memory_ = true;
      return;
    }
  }
  if (FromUtf8(utf8 ? utf8 : "", length, target, room) < 0) target[0] = 0;
  converted_ = target;
}

// Hands out a fresh copy of the converted text on each call, reusing the buffer when it is large
// enough, so changes made through an earlier pointer don't reach the next call.
LPCWSTR WideArgument::CallText() {
  const WCHAR *src = converted_ ? converted_ : empty_;
  size_t n = WideLength(src);
  if (call_copy_ == nullptr || static_cast<size_t>(call_capacity_) < n + 1) {
    std::free(call_copy_);
    call_copy_ = static_cast<WCHAR *>(std::malloc((n + 1) * sizeof(WCHAR)));
    call_capacity_ = call_copy_ ? static_cast<int>(n + 1) : 0;
    if (!call_copy_) {
      out_of_memory_ = true;
      return empty_;
    }
  }
  std::memcpy(call_copy_, src, (n + 1) * sizeof(WCHAR));
  return call_copy_;
}

void WideArgument::Release() {
  // inline_ is part of the object and is not freed.
  if (converted_ != inline_) std::free(converted_);
  std::free(call_copy_);
  converted_ = nullptr;
  call_copy_ = nullptr;
  call_capacity_ = 0;
  out_of_memory_ = false;
}

int ToUtf8Counted(LPCWSTR text, size_t units, char *buffer, size_t room) {
  if (!buffer || room == 0) return 0;
  std::string s = WideToUtf8(text, units);
  if (s.size() + 1 <= room) {
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return static_cast<int>(s.size());
  }
  // Cut on a character boundary.
  size_t cut = room - 1;
  while (cut > 0 && U8_IS_TRAIL(static_cast<uint8_t>(s[cut]))) --cut;
  // Example: with room 4, "aé€" (6 bytes) starts the cut at 3, the lead byte of "€", so "aé" is
  // kept; with room 3 the cut backs off from the trail byte of "é" to 1.
  std::memcpy(buffer, s.data(), cut);
  buffer[cut] = '\0';
  return -1;
}

int ToUtf8Text(LPCWSTR text, char *buffer, int room) {
  if (!buffer) return 0;
  if (!text) {
    if (room > 0) buffer[0] = '\0';
    return 0;
  }
  if (room <= 0) return 0;
  int n = ToUtf8Counted(text, WideLength(text), buffer, static_cast<size_t>(room));
  // The result counts the terminator; a truncated text gives 0.
  return n < 0 ? 0 : n + 1;
}

std::basic_string<WCHAR> Utf8ToWide(const char *text) {
  std::basic_string<WCHAR> out;
  if (!text) return out;
  size_t length = std::strlen(text);
  // The extra unit takes FromUtf8's terminator; the final resize drops it, or empties the text on
  // failure.
  out.resize(length + 1);
  int32_t n = FromUtf8(text, length, &out[0], static_cast<int32_t>(length + 1));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::string WideToUtf8(LPCWSTR text, size_t units) {
  std::string out;
  if (!text || units == 0) return out;
  // Three bytes per UTF-16 unit is enough, since a surrogate pair is two units and four bytes; one
  // more byte takes the terminator.
  out.resize(units * 3 + 1);
  int32_t produced = 0;
  UErrorCode err = U_ZERO_ERROR;
  u_strToUTF8WithSub(&out[0], static_cast<int32_t>(out.size()), &produced, reinterpret_cast<const UChar *>(text),
                     static_cast<int32_t>(units), 0xFFFD, nullptr, &err);
  out.resize(U_FAILURE(err) ? 0 : static_cast<size_t>(produced));
  return out;
}

}  // namespace qxutl
