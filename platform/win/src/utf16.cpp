#include "utf16.h"

#include <unicode/ustring.h>

#include <climits>

namespace qxwin {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// Runs an ICU "WithSub" conversion twice: once for the size, once to fill.
template <class Out, class In, class Convert>
int32_t Convert2(In in, Out *out, Convert convert) {
  out->clear();
  if (in.size() > static_cast<size_t>(INT32_MAX)) return -1;
  if (in.empty()) return 0;
  int32_t needed = 0;
  int32_t subs = 0;
  UErrorCode err = U_ZERO_ERROR;
  convert(nullptr, 0, &needed, in.data(), static_cast<int32_t>(in.size()), &subs, &err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) return -1;
  out->resize(static_cast<size_t>(needed));
  err = U_ZERO_ERROR;
  convert(out->data(), needed, &needed, in.data(), static_cast<int32_t>(in.size()), &subs, &err);
  // ICU reports U_STRING_NOT_TERMINATED_WARNING when the result exactly fills
  // the room; the text is complete.
  if (U_FAILURE(err)) return -1;
  return subs;
}

}  // namespace

int32_t Utf8ToUtf16(std::string_view in, std::u16string *out) {
  return Convert2(in, out, [](UChar *d, int32_t cap, int32_t *len, const char *s, int32_t n, int32_t *subs,
                              UErrorCode *err) { u_strFromUTF8WithSub(d, cap, len, s, n, kReplacement, subs, err); });
}

int32_t Utf16ToUtf8(std::u16string_view in, std::string *out) {
  return Convert2(in, out, [](char *d, int32_t cap, int32_t *len, const UChar *s, int32_t n, int32_t *subs,
                              UErrorCode *err) { u_strToUTF8WithSub(d, cap, len, s, n, kReplacement, subs, err); });
}

}  // namespace qxwin
