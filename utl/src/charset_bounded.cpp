// The exported form of the bounded conversion.
#include "qx/utl/charset_bounded.h"

#include <cstring>

#include "charset_internal.h"

extern "C" int convertStrBounded(const char *text, size_t len, CharsetCode from, char *out,
                                 size_t cap, CharsetCode to, size_t *written) {
  if (written) *written = 0;
  // A null text or out, or cap 0, fails before out is touched.
  if (!text || !out || cap == 0) return QX_CONVERT_FAILED;
  // The length stops at the first NUL inside len, so len 10 over "abc" converts three bytes.
  size_t n = 0;
  while (n < len && text[n] != '\0') ++n;
  switch (qxutl::ConvertBoundedN(text, n, from, out, cap, to, written)) {
    case qxutl::ConvertStatus::kOk:
      return QX_CONVERT_OK;
    case qxutl::ConvertStatus::kTruncated:
      return QX_CONVERT_TRUNCATED;
    case qxutl::ConvertStatus::kFailed:
      break;
  }
  // A failed conversion leaves out empty and written at 0.
  out[0] = '\0';
  if (written) *written = 0;
  return QX_CONVERT_FAILED;
}
