// Exported forms of the Japanese and Chinese conversions.
#include <limits>

#include "cjk.h"
#include "qx/utl/cjk.h"

namespace {

using qxutl::CjkRoute;

// Used as both length and room, so ConvertCjk stops only at the text's NUL and never cuts the
// output.
constexpr size_t kNoBound = std::numeric_limits<size_t>::max();

// The exported converters have no room argument: their callers size the
// output for the worst case of the pair.
char *ConvertUnbounded(CjkRoute route, const char *text, char *out) {
  // A null text still yields an empty, terminated string.
  if (!out) return nullptr;
  qxutl::ConvertCjk(route, text, kNoBound, out, kNoBound);
  return out;
}

}  // namespace

extern "C" {

// One row per exported converter: its name and its route.
#define QX_CJK_CONVERTERS(X)          \
  X(mbsjistoeucstr, kSjisToEuc)       \
  X(mbeuctosjisstr, kEucToSjis)       \
  X(mbsjistojisstr, kSjisToJis)       \
  X(mbjistosjisstr, kJisToSjis)       \
  X(mbjistoeucstr, kJisToEuc)         \
  X(mbeuctojisstr, kEucToJis)         \
  X(mbbig5toeuctwstr, kBig5ToEucTw)   \
  X(mbeuctwtobig5str, kEucTwToBig5)

#define QX_DEFINE_CJK_CONVERTER(name, route)           \
  QX_EXPORT char *name(const char *text, char *out) { \
    return ConvertUnbounded(CjkRoute::route, text, out); \
  }
QX_CJK_CONVERTERS(QX_DEFINE_CJK_CONVERTER)
#undef QX_DEFINE_CJK_CONVERTER
#undef QX_CJK_CONVERTERS

QX_EXPORT void mbsjis2jis(int *row, int *cell) { qxutl::SjisToJis(row, cell); }
QX_EXPORT void mbjis2sjis(int *row, int *cell) { qxutl::JisToSjis(row, cell); }

QX_EXPORT int mbhalfwidthkana(const char **cursor, int *lead, int *trail, int kind) {
  // Any lead outside A1-DF, or a missing pointer, leaves the outputs untouched and returns 0.
  if (!lead || !trail || *lead < 0xA1 || *lead > 0xDF) return 0;
  const int kana = *lead;
  const uint16_t wide = qxutl::WidenHalfWidthKana(static_cast<unsigned>(kana));
  *lead = wide >> 8;
  *trail = wide & 0xFF;
  // From here the pair is widened; the result only says whether a following sound mark was merged
  // into it.
  if (!cursor || !*cursor) return 0;

  const auto *at = reinterpret_cast<const unsigned char *>(*cursor);
  int mark = 0, skip = 0;
  // The mark is a bare DE or DF in Shift_JIS and 8E DE or 8E DF in EUC-JP; skip moves the cursor
  // past it.
  if (kind == QX_KANA_SHIFT_JIS && (at[0] == 0xDE || at[0] == 0xDF)) {
    mark = at[0];
    skip = 1;
  } else if (kind == QX_KANA_EUC_JP && at[0] == 0x8E && (at[1] == 0xDE || at[1] == 0xDF)) {
    mark = at[1];
    skip = 2;
  } else {
    return 0;
  }
  // For example B6 widens to 834A and with DE becomes 834B; CA widens to 836E and with DF becomes
  // 8370.
  const bool ha_to_ho = kana >= 0xCA && kana <= 0xCE;
  if (mark == 0xDE && kana == 0xB3) {
    *trail = 0x94;  // u with the voiced mark is 8394
  } else if (mark == 0xDE && ((kana >= 0xB6 && kana <= 0xC4) || ha_to_ho)) {
    *trail += 1;
  } else if (mark == 0xDF && ha_to_ho) {
    *trail += 2;
  } else {
    return 0;  // the mark does not fit this kana and stays in place
  }
  *cursor += skip;
  return 1;
}

QX_EXPORT size_t mbsjistoeuclength(const char *text) {
  return qxutl::CjkOutputLength(CjkRoute::kSjisToEuc, text);
}
QX_EXPORT size_t mbeuctosjislength(const char *text) {
  return qxutl::CjkOutputLength(CjkRoute::kEucToSjis, text);
}

// EUC-JP length at p: 0 for null or end, 2 for 8E and A1-FE, 3 for 8F, -1 for every other byte
// from 80 up.
QX_EXPORT int mbeucjpcharlen(const char *p) {
  if (!p || !*p) return 0;
  const auto b = static_cast<unsigned char>(*p);
  if (b <= 0x7F) return 1;
  if (b == 0x8E || (b >= 0xA1 && b <= 0xFE)) return 2;
  return b == 0x8F ? 3 : -1;
}

// Shift_JIS length from the lead byte alone: 2 for 81-9F and E0-EF, 1 for ASCII and A1-DF, -1
// otherwise.
QX_EXPORT int mbsjischarlen(const char *p) {
  if (!p || !*p) return 0;
  const auto b = static_cast<unsigned char>(*p);
  if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) return 2;
  if (b <= 0x7F || (b >= 0xA1 && b <= 0xDF)) return 1;
  return -1;
}

}  // extern "C"
