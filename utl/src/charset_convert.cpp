// Conversion of texts between character sets.
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "charset_internal.h"
#include "qx/utl/charset.h"

namespace qxutl {
namespace {

// EUC-JP goes to and from UTF-8 through Shift_JIS, in chunks that fit the
// intermediate buffer.
constexpr size_t kEucChunk = 4096;

// Owns one ICU converter by name; cnv stays null when the name cannot be opened, and only an
// opened one is closed.
struct Converter {
  UConverter *cnv = nullptr;
  explicit Converter(const char *name) {
    UErrorCode err = U_ZERO_ERROR;
    cnv = ucnv_open(name, &err);
    if (U_FAILURE(err)) cnv = nullptr;
  }
  ~Converter() {
    if (cnv) ucnv_close(cnv);
  }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;
};

// Terminates out after the longest prefix of its first n bytes that ends on a
// character boundary of desc.
size_t CutWhole(char *out, size_t n, const CharsetDescriptor &desc) {
  // Terminating at n makes MeasureChars stop there, since it stops at a NUL; out needs a byte at
  // index n.
  out[n] = '\0';
  size_t keep = MeasureChars(static_cast<int64_t>(n), desc, out, -1).bytes;
  out[keep] = '\0';
  return keep;
}

// Both directions pass through Shift_JIS: each chunk is converted to Shift_JIS, then to UTF-8
// through ICU or to EUC-JP with the own converter, appended at out + used; a truncated step ends
// the loop.
ConvertStatus ConvertEucJpUtf8(const char *text, size_t len, int from, char *out, size_t cap, int to,
                               size_t *written) {
  const CharsetDescriptor &src = Descriptor(from);
  size_t used = 0;
  out[0] = '\0';
  ConvertStatus status = ConvertStatus::kOk;
  char chunk[kEucChunk];
  char sjis[kEucChunk];
  size_t pos = 0;
  while (pos < len) {
    size_t n = len - pos;
    // A remainder of 4096 bytes or more is cut to at most 4095 bytes of whole characters, leaving
    // room for chunk's terminator; 10000 ASCII bytes go as 4095, 4095 and 1810.
    if (n >= kEucChunk) {
      n = MeasureChars(kEucChunk - 1, src, text + pos, -1).bytes;
      // A byte that begins no character goes on alone (and is substituted
      // like one in a short text) rather than ending the conversion.
      if (n == 0) n = 1;
    }
    std::memcpy(chunk, text + pos, n);
    chunk[n] = '\0';
    size_t sjis_len = 0;
    ConvertBoundedN(chunk, n, from, sjis, sizeof sjis, kCodeSjis, &sjis_len);
    size_t got = 0;
    ConvertStatus s;
    if (to == kCodeUtf8) {
      // The limit allows three UTF-8 bytes per Shift_JIS byte.
      s = ConvertIcu(Descriptor(kCodeSjis).icu_name, Descriptor(kCodeUtf8).icu_name, sjis, sjis_len,
                     out + used, cap - used, 3 * sjis_len, Descriptor(kCodeUtf8), &got);
    } else {
      s = OwnConverterFor(kCodeSjis, kCodeEucJp)(sjis, sjis_len, out + used, cap - used, &got);
    }
    used += got;
    if (s == ConvertStatus::kTruncated) {
      status = s;
      break;
    }
    pos += n;
  }
  out[used] = '\0';
  if (written) *written = used;
  return status;
}

}  // namespace

ConvertStatus ConvertIcu(const char *from_name, const char *to_name, const char *text, size_t len,
                         char *out, size_t cap, size_t limit, const CharsetDescriptor &to_desc,
                         size_t *written) {
  // room keeps one byte of cap for the terminator: cap 5 with limit 30 gives 4 bytes of output.
  size_t room = std::min(limit, cap - 1);
  out[0] = '\0';
  if (written) *written = 0;
  Converter source(from_name), target(to_name);
  if (!source.cnv || !target.cnv) return ConvertStatus::kFailed;
  UChar pivot[1024];
  UChar *pivot_source = pivot, *pivot_target = pivot;
  char *t = out;
  const char *s = text;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_convertEx(target.cnv, source.cnv, &t, out + room, &s, text + len, pivot, &pivot_source,
                 &pivot_target, pivot + 1024, true, true, &err);
  size_t n = static_cast<size_t>(t - out);
  ConvertStatus status = ConvertStatus::kOk;
  // For example "日本" in UTF-8 into room 4 keeps the 3 bytes of its first character and reports
  // kTruncated.
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    // The last character may be cut short: keep whole characters only.
    n = CutWhole(out, n, to_desc);
    status = ConvertStatus::kTruncated;
  }
  out[n] = '\0';
  if (written) *written = n;
  return status;
}

ConvertStatus CopyWhole(const char *text, size_t len, const CharsetDescriptor &desc, char *out,
                        size_t cap, size_t *written) {
  size_t n = len;
  ConvertStatus status = ConvertStatus::kOk;
  // Text longer than cap - 1 is cut to whole characters of desc: cap 4 with "abcdef" keeps "abc".
  if (n > cap - 1) {
    n = MeasureChars(static_cast<int64_t>(cap - 1), desc, text, -1).bytes;
    status = ConvertStatus::kTruncated;
  }
  std::memmove(out, text, n);
  out[n] = '\0';
  if (written) *written = n;
  return status;
}

ConvertStatus ConvertBoundedN(const char *text, size_t len, int from, char *out, size_t cap, int to,
                              size_t *written) {
  if (written) *written = 0;
  // out is checked and terminated first, so every later failure leaves it empty.
  if (!out || cap == 0) return ConvertStatus::kFailed;
  out[0] = '\0';
  if (!text) return ConvertStatus::kFailed;
  // Equal codes copy without the validity check, with Descriptor reading codes outside 0..65 as 0.
  if (from == to) return CopyWhole(text, len, Descriptor(from), out, cap, written);
  if (!IsValidCode(from) || !IsValidCode(to)) return ConvertStatus::kFailed;
  const CharsetDescriptor &src = Descriptor(from);
  const CharsetDescriptor &dst = Descriptor(to);
  if ((src.flags | dst.flags) & kFlagNotConverted) return ConvertStatus::kFailed;
  // EUC-JP and UTF-8 pairs take the Shift_JIS route before the ICU test.
  if ((from == kCodeEucJp && to == kCodeUtf8) || (from == kCodeUtf8 && to == kCodeEucJp))
    return ConvertEucJpUtf8(text, len, from, out, cap, to, written);
  // One ICU-flagged side sends the pair through ICU, and both sides then need an ICU name.
  if ((src.flags | dst.flags) & kFlagIcu) {
    if (!src.icu_name || !dst.icu_name) return ConvertStatus::kFailed;
    return ConvertIcu(src.icu_name, dst.icu_name, text, len, out, cap, 3 * len, dst, written);
  }
  if (OwnConverter own = OwnConverterFor(from, to)) return own(text, len, out, cap, written);
  // A pair with neither ICU nor an own converter is copied unchanged, cut on source character
  // boundaries.
  return CopyWhole(text, len, src, out, cap, written);
}

ConvertStatus ConvertBounded(const char *text, int from, char *out, size_t cap, int to,
                             size_t *written) {
  // A null text passes length 0 and fails in ConvertBoundedN.
  return ConvertBoundedN(text, text ? std::strlen(text) : 0, from, out, cap, to, written);
}

namespace {
// Converts with the own converter when the client set is Japanese, else
// copies. out holds three times the text plus one.
void JapaneseOrCopy(const char *text, char *out, int from, int to) {
  if (!text || !out) return;
  int client = ClientCode();
  size_t len = std::strlen(text);
  // Under any other client set, the text and its terminator are copied as they are.
  if (client == kCodeEucJp || client == kCodeSjis) {
    OwnConverterFor(from, to)(text, len, out, 3 * len + 1, nullptr);
  } else {
    std::memmove(out, text, len + 1);
  }
}
}  // namespace

}  // namespace qxutl

using namespace qxutl;

extern "C" {

void convertStrExt(const char *text, CharsetCode from, char *out, CharsetCode to) {
  if (!text || !out) return;
  size_t len = std::strlen(text);
  // out is assumed to hold 3 * len + 1 bytes; the status is dropped.
  ConvertBoundedN(text, len, from, out, 3 * len + 1, to);
}

int mbconverttocs(char *out, const char *text, CharsetCode to) {
  if (!out || !text) return 0;
  // Converts from the client set and returns 1 for any non-null arguments, whatever the conversion
  // reports.
  convertStrExt(text, ClientCode(), out, to);
  return 1;
}

char *mbconvertbyname(const char *text, const char *from, char *out, const char *to) {
  // Null names give nullptr; a null text or out returns out with nothing written.
  if (!from || !to) return nullptr;
  convertStrExt(text, mbcharsetcodeor0(from), out, mbcharsetcodeor0(to));
  return out;
}

void mbeuctosjis(const char *text, char *out) { JapaneseOrCopy(text, out, kCodeEucJp, kCodeSjis); }

char *mbsjistoeuc(const char *text, char *out) {
  if (!text || !out) return nullptr;
  JapaneseOrCopy(text, out, kCodeSjis, kCodeEucJp);
  return out;
}

}  // extern "C"
