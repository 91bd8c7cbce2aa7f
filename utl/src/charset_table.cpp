// The character-set registry: byte classes, character-length rules and the
// 66 descriptors, with the measuring primitives built on them.
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <array>
#include <cstring>

#include "charset_internal.h"
#include "charset_registry.h"

namespace qxutl {
namespace {

// An inclusive byte range and the class MakeClasses gives it; later ranges overwrite earlier ones,
// and bytes that no range covers stay 0.
struct ClassRange {
  uint8_t first;
  uint8_t last;
  uint8_t cls;
};

// Runs at compile time. The byte counter is an int so that a range ending at 0xFF terminates; a
// uint8_t would wrap to 0 and loop forever.
template <size_t N>
constexpr std::array<uint8_t, 256> MakeClasses(const ClassRange (&ranges)[N]) {
  std::array<uint8_t, 256> table{};
  for (size_t r = 0; r < N; ++r) {
    for (int b = ranges[r].first; b <= ranges[r].last; ++b) table[b] = ranges[r].cls;
  }
  return table;
}

// Western differs from the generic single-byte table only in giving 0xA0–0xFF the same class as
// ASCII; 0x80–0x9F keep class 5.
constexpr ClassRange kWesternRanges[] = {{0x00, 0x7F, 7}, {0x80, 0x9F, 5}, {0xA0, 0xFF, 7}};
constexpr ClassRange kSingleRanges[] = {{0x00, 0x7F, 7}, {0x80, 0xFF, 5}};
// Every byte is class 0; the JIS, ISO-2022 and UTF-16 descriptors use it, so none of their bytes
// carries any class bit.
constexpr ClassRange kNoneRanges[] = {{0x00, 0xFF, 0}};
// The class 8 runs, 0x81–0x9F and 0xE0–0xEF, are the lead bytes LenSjis accepts; 0xA1–0xDF, which
// LenSjis measures as one byte, share class 4 with 0x40–0x7F because LenSjis also takes both as
// trail bytes.
constexpr ClassRange kSjisRanges[] = {{0x00, 0x3F, 7}, {0x40, 0x7F, 4}, {0x80, 0x80, 0},
                                      {0x81, 0x9F, 8}, {0xA0, 0xA0, 0}, {0xA1, 0xDF, 4},
                                      {0xE0, 0xEF, 8}, {0xF0, 0xFF, 0}};
// 0x8E and 0x8F join 0xA1–0xFE in class 8 as the three first bytes LenEucJp accepts; the other
// high bytes are class 0, where it returns -1.
constexpr ClassRange kEucJpRanges[] = {{0x00, 0x7F, 7}, {0x80, 0x8D, 0}, {0x8E, 0x8F, 8},
                                       {0x90, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}};
// Shared by GB2312 and EUC-KR, whose rule kLenGb takes 0xA1–0xFE as both lead and trail.
constexpr ClassRange kEucRanges[] = {{0x00, 0x7F, 7}, {0x80, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}};
constexpr ClassRange kEucCnRanges[] = {{0x00, 0x7F, 7}, {0x80, 0xFF, 0}};
// In the sets whose trail bytes reach below 0x80 (Big5, EUC-TW and the two
// KS C 5601 forms) those ASCII bytes are characters alone that may also be
// trail bytes (class 4, as in Shift_JIS): a plain byte search for them would
// land inside a double-byte character.
constexpr ClassRange kBig5Ranges[] = {{0x00, 0x3F, 7}, {0x40, 0x7E, 4}, {0x7F, 0x7F, 7},
                                      {0x80, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}};
// 0x8E, the lead of LenEucTw's four-byte form, is class 8 beside the two-byte leads 0xA1–0xFE.
constexpr ClassRange kEucTwRanges[] = {{0x00, 0x3F, 7}, {0x40, 0x7E, 4}, {0x7F, 0x7F, 7},
                                       {0x80, 0x8D, 0}, {0x8E, 0x8E, 8}, {0x8F, 0xA0, 0},
                                       {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}};
// Class 4 covers only the letter runs 0x41–0x5A and 0x61–0x7A, exactly the low trail bytes
// Ksc87Trail accepts; 0x81–0xFE matches Ksc87Lead.
constexpr ClassRange kKsc87Ranges[] = {{0x00, 0x40, 7}, {0x41, 0x5A, 4}, {0x5B, 0x60, 7},
                                       {0x61, 0x7A, 4}, {0x7B, 0x7F, 7}, {0x80, 0x80, 0},
                                       {0x81, 0xFE, 8}, {0xFF, 0xFF, 0}};
// The three class 8 runs reproduce Ksc92Lead's ranges, and class 4 over 0x41–0x7E is Ksc92Trail's
// low range.
constexpr ClassRange kKsc92Ranges[] = {{0x00, 0x40, 7}, {0x41, 0x7E, 4}, {0x7F, 0x7F, 7},
                                       {0x80, 0x83, 0}, {0x84, 0xD3, 8},
                                       {0xD4, 0xD7, 0}, {0xD8, 0xDE, 8}, {0xDF, 0xDF, 0},
                                       {0xE0, 0xF9, 8}, {0xFA, 0xFF, 0}};
// Continuation bytes 0x80–0xBF are class 0; 0xC0–0xF7 are the leads Utf8SequenceLength accepts.
constexpr ClassRange kUtf8Ranges[] = {{0x00, 0x7F, 7}, {0x80, 0xBF, 0}, {0xC0, 0xF7, 8}, {0xF8, 0xFF, 0}};

// Built at compile time; the descriptors hold pointers to their data, which live for the whole
// program.
constexpr auto kWesternClasses = MakeClasses(kWesternRanges);
constexpr auto kSingleClasses = MakeClasses(kSingleRanges);
constexpr auto kNoneClasses = MakeClasses(kNoneRanges);
constexpr auto kSjisClasses = MakeClasses(kSjisRanges);
constexpr auto kEucJpClasses = MakeClasses(kEucJpRanges);
constexpr auto kEucClasses = MakeClasses(kEucRanges);
constexpr auto kEucCnClasses = MakeClasses(kEucCnRanges);
constexpr auto kBig5Classes = MakeClasses(kBig5Ranges);
constexpr auto kEucTwClasses = MakeClasses(kEucTwRanges);
constexpr auto kKsc87Classes = MakeClasses(kKsc87Ranges);
constexpr auto kKsc92Classes = MakeClasses(kKsc92Ranges);
constexpr auto kUtf8Classes = MakeClasses(kUtf8Ranges);

// Both bounds are inclusive.
inline bool In(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// ---- character-length rules ----
// Every rule returns 0 for an absent pointer, a NUL or max 0, and the full
// length of a lead byte's kind when max is 1. Trail bytes are examined in
// order, so a NUL stops the examination before anything beyond it is read.

int LenSingle(const unsigned char *p, int max) { return (!p || !*p || max == 0) ? 0 : 1; }

// Double-byte sets whose lead bytes form one range and whose trail bytes
// satisfy a predicate.
template <bool (*Lead)(unsigned), bool (*Trail)(unsigned)>
int LenDouble(const unsigned char *p, int max) {
  // With Big5, "\xA4\x40" has lead 0xA4 in EucByte and trail 0x40 in Big5Trail, giving 2; the GB
  // rule rejects the same trail and gives -1.
  if (!p || !*p || max == 0) return 0;
  // A byte below 0x80 is one character without consulting the lead predicate.
  if (p[0] < 0x80) return 1;
  if (!Lead(p[0])) return -1;
  if (max == 1) return 2;
  // No trail predicate accepts 0, so a NUL after a lead gives -1. A negative max is neither 0 nor
  // 1 and lets the trail be read.
  return Trail(p[1]) ? 2 : -1;
}

bool EucByte(unsigned b) { return In(b, 0xA1, 0xFE); }
bool Big5Trail(unsigned b) { return In(b, 0xA1, 0xFE) || In(b, 0x40, 0x7E); }
bool Ksc92Lead(unsigned b) { return In(b, 0x84, 0xD3) || In(b, 0xD8, 0xDE) || In(b, 0xE0, 0xF9); }
bool Ksc92Trail(unsigned b) { return In(b, 0x41, 0x7E) || In(b, 0x81, 0xFE); }
bool Ksc87Lead(unsigned b) { return In(b, 0x81, 0xFE); }
bool Ksc87Trail(unsigned b) { return In(b, 0x41, 0x5A) || In(b, 0x61, 0x7A) || In(b, 0x81, 0xFE); }

// Single bytes are ASCII and 0xA1–0xDF; leads 0x81–0x9F and 0xE0–0xEF take a trail in 0x40–0xFC.
// "\x82\xA0" gives 2, "\x82\x3F" gives -1, and a first byte of 0x80 or 0xF0 gives -1.
int LenSjis(const unsigned char *p, int max) {
  if (!p || !*p || max == 0) return 0;
  unsigned b = p[0];
  if (b < 0x80 || In(b, 0xA1, 0xDF)) return 1;
  if (!In(b, 0x81, 0x9F) && !In(b, 0xE0, 0xEF)) return -1;
  if (max == 1) return 2;
  return In(p[1], 0x40, 0xFC) ? 2 : -1;
}

// Three multibyte forms: two bytes in 0xA1–0xFE; 0x8E with a trail in 0xA1–0xDF; 0x8F with two
// bytes in 0xA1–0xFE, where max 2 checks only the first of them and still reports 3.
int LenEucJp(const unsigned char *p, int max) {
  if (!p || !*p || max == 0) return 0;
  unsigned b = p[0];
  if (b < 0x80) return 1;
  if (EucByte(b)) return max == 1 ? 2 : (EucByte(p[1]) ? 2 : -1);
  if (b == 0x8E) return max == 1 ? 2 : (In(p[1], 0xA1, 0xDF) ? 2 : -1);
  if (b == 0x8F) {
    if (max == 1) return 3;
    if (!EucByte(p[1])) return -1;
    if (max == 2) return 3;
    return EucByte(p[2]) ? 3 : -1;
  }
  return -1;
}

// Two-byte characters take a Big5-style trail, so 0x40–0x7E is accepted after a lead. The
// four-byte form starts with 0x8E; max 2 checks only the plane byte in 0xA2–0xB0 yet reports 4.
int LenEucTw(const unsigned char *p, int max) {
  if (!p || !*p || max == 0) return 0;
  unsigned b = p[0];
  if (b < 0x80) return 1;
  if (EucByte(b)) return max == 1 ? 2 : (Big5Trail(p[1]) ? 2 : -1);
  if (b != 0x8E) return -1;
  // Plane byte, then row and cell, each examined only as far as max reaches.
  if (max >= 2 && !In(p[1], 0xA2, 0xB0)) return -1;
  if (max >= 3 && !EucByte(p[2])) return -1;
  if (max >= 4 && !EucByte(p[3])) return -1;
  return 4;
}

// Measures one unit, a base code point with the combining marks joined to it: "e\xCC\x81" gives 3.
// When no whole unit fits in max, the lead's own sequence length or -1 is returned instead, so
// "\xC3\xA9" with max 1 gives 2.
int LenUtf8(const unsigned char *p, int max) {
  if (!p || !*p || max == 0) return 0;
  Measured m = MeasureUtf8Units(reinterpret_cast<const char *>(p), max, 1);
  if (m.chars == 0) return Utf8SequenceLength(p, max);
  return static_cast<int>(m.bytes);
}

// Instantiations of LenDouble; GB2312, EUC-CN and EUC-KR all measure with kLenGb.
const CharLengthFunction kLenGb = LenDouble<EucByte, EucByte>;
const CharLengthFunction kLenBig5 = LenDouble<EucByte, Big5Trail>;
const CharLengthFunction kLenKsc92 = LenDouble<Ksc92Lead, Ksc92Trail>;
const CharLengthFunction kLenKsc87 = LenDouble<Ksc87Lead, Ksc87Trail>;

// ---- descriptors ----
const CharsetDescriptor kWestern{LenSingle, 1, 0, "windows-1252", kWesternClasses.data()};
// A max_bytes of 0, here and on the other ISO-2022 and UTF-16 descriptors, makes mbismultibyte
// false and leaves MeasureChars's allowance unclamped when a byte limit is given.
const CharsetDescriptor kJis{LenSingle, 0, kFlagJapanese | kFlagIso2022, "iso_2022_jp", kNoneClasses.data()};
const CharsetDescriptor kEucJp{LenEucJp, 3, kFlagJapanese, "euc-jp", kEucJpClasses.data()};
const CharsetDescriptor kSjis{LenSjis, 2, kFlagJapanese, "Shift_JIS", kSjisClasses.data()};
const CharsetDescriptor kGb2312{kLenGb, 2, kFlagChinese, "gb2312", kEucClasses.data()};
const CharsetDescriptor kEucCn{kLenGb, 2, kFlagChinese, "EUC-CN", kEucCnClasses.data()};
const CharsetDescriptor kBig5{kLenBig5, 2, kFlagChinese, "Big5", kBig5Classes.data()};
const CharsetDescriptor kEucTw{LenEucTw, 4, kFlagChinese, "EUC-TW", kEucTwClasses.data()};
const CharsetDescriptor kKsc87{kLenKsc87, 2, kFlagKorean, "ibm-1363_P11B-1998", kKsc87Classes.data()};
const CharsetDescriptor kKsc92{kLenKsc92, 2, kFlagKorean, "ibm-1363_P11B-1998", kKsc92Classes.data()};
const CharsetDescriptor kEucKr{kLenGb, 2, kFlagKorean, "EUC-KR", kEucClasses.data()};
const CharsetDescriptor kIso2022Cn{LenSingle, 0, kFlagChinese | kFlagIso2022, "iso_2022_cn", kNoneClasses.data()};
const CharsetDescriptor kIso2022Kr{LenSingle, 0, kFlagKorean | kFlagIso2022, "iso_2022_kr", kNoneClasses.data()};
// Carries both kFlagNotConverted and kFlagIcu; mbcanconvert tests kFlagNotConverted first, so
// UTF-16 is never convertible.
const CharsetDescriptor kUtf16{LenSingle, 0, kFlagNotConverted | kFlagConfirm | kFlagIcu, nullptr, kNoneClasses.data()};
// kFlagIcu routes MeasureChars to MeasureUtf8Units, which takes no descriptor and so uses neither
// max_bytes nor LenUtf8.
const CharsetDescriptor kUtf8{LenUtf8, 18, kFlagIcu | kFlagConfirm, "UTF-8", kUtf8Classes.data()};

// A max_bytes of 1 sends these sets through MeasureChars's byte-counting path.
#define QX_SINGLE(name, flags) {LenSingle, 1, flags, name, kSingleClasses.data()}
// kCharsetRows refers to entries by index, so reordering this list reassigns descriptors to codes.
const CharsetDescriptor kSingle[] = {
    QX_SINGLE("iso-8859-2", 0),   QX_SINGLE("iso-8859-3", 0),   QX_SINGLE("iso-8859-4", 0),
    QX_SINGLE("iso-8859-5", kFlagCyrillic), QX_SINGLE("iso-8859-6", 0), QX_SINGLE("iso-8859-7", 0),
    QX_SINGLE("iso-8859-8", 0),   QX_SINGLE("iso-8859-9", 0),   QX_SINGLE("iso-8859-10", 0),
    QX_SINGLE("windows-1250", 0), QX_SINGLE("windows-1251", kFlagCyrillic),
    QX_SINGLE("windows-1253", 0), QX_SINGLE("windows-1254", 0), QX_SINGLE("windows-1255", 0),
    QX_SINGLE("windows-1256", 0), QX_SINGLE("windows-1257", 0), QX_SINGLE("windows-1258", 0),
    QX_SINGLE("iso-8859-11", 0),  QX_SINGLE("iso-8859-13", 0),  QX_SINGLE("iso-8859-14", 0),
};
#undef QX_SINGLE

}  // namespace

// One row per code: display name and descriptor.
const CharsetRow kCharsetRows[kCharsetCount] = {
    {"windows-1252", &kWestern},  // 0
    {nullptr, &kWestern},         // 1
    {nullptr, &kWestern},         // 2
    {"JIS", &kJis},               // 3
    {"EUC-JP", &kEucJp},          // 4
    {"Shift_JIS", &kSjis},        // 5
    {nullptr, &kWestern},         // 6
    {"GB2312", &kGb2312},         // 7
    {"EUC_C", &kEucCn},           // 8
    {"Big5", &kBig5},             // 9
    {"EUC_H", &kEucTw},           // 10
    {"EUC-KR", &kKsc87},          // 11
    {"KSC_5601_92", &kKsc92},     // 12
    {"EUC-KR", &kEucKr},          // 13
    {"ISO-8859-2", &kSingle[0]},  // 14
    {"ISO-8859-3", &kSingle[1]},
    {"ISO-8859-4", &kSingle[2]},
    {"ISO-8859-5", &kSingle[3]},
    {"ISO-8859-6", &kSingle[4]},
    {"ISO-8859-7", &kSingle[5]},
    {"ISO-8859-8", &kSingle[6]},
    {"ISO-8859-9", &kSingle[7]},  // 21
    {"ISO-8859-10", &kSingle[8]},  // 22
    {"windows-1250", &kSingle[9]},  // 23
    {"windows-1251", &kSingle[10]},
    {"windows-1253", &kSingle[11]},
    {"windows-1254", &kSingle[12]},
    {"windows-1255", &kSingle[13]},
    {"windows-1256", &kSingle[14]},
    {"windows-1257", &kSingle[15]},
    {"windows-1258", &kSingle[16]},  // 30
    {nullptr, &kSingle[17]},  // 31
    {nullptr, &kWestern},     // 32
    {nullptr, &kSingle[18]},  // 33
    {nullptr, &kSingle[19]},  // 34
    {nullptr, &kWestern},     // 35
    {nullptr, &kWestern},     // 36
    {nullptr, &kWestern},     // 37
    {nullptr, &kWestern},     // 38
    {nullptr, &kWestern},     // 39
    {nullptr, &kWestern},     // 40
    {nullptr, &kIso2022Cn},   // 41
    {nullptr, &kIso2022Kr},   // 42
    {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern},  // 43-46
    {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern},  // 47-50
    {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern},  // 51-54
    {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern},  // 55-58
    {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern}, {nullptr, &kWestern},  // 59-62
    {nullptr, &kWestern},  // 63
    {"UTF-16", &kUtf16},   // 64
    {"UTF-8", &kUtf8},     // 65
};

// Valid codes are 0 to kCharsetCount - 1, the indices of kCharsetRows.
bool IsValidCode(int code) { return code >= 0 && code < kCharsetCount; }

// An invalid code falls back to row 0, the Western descriptor, so callers always get a descriptor
// to read.
const CharsetDescriptor &Descriptor(int code) {
  return *kCharsetRows[IsValidCode(code) ? code : 0].desc;
}

// Checks continuation bytes only while i stays below max, a negative max meaning unbounded, yet
// returns the full length: "\xE2\x82" with max 2 checks one byte and gives 3. A NUL is not a
// continuation byte, so reading stops at the terminator with -1.
int Utf8SequenceLength(const unsigned char *p, int max) {
  if (!p || !*p || max == 0) return 0;
  unsigned b = p[0];
  int len;
  if (b < 0x80) return 1;
  if (In(b, 0xC0, 0xDF)) len = 2;
  else if (In(b, 0xE0, 0xEF)) len = 3;
  else if (In(b, 0xF0, 0xF7)) len = 4;
  else return -1;
  for (int i = 1; i < len && (max < 0 || i < max); ++i) {
    if (!In(p[i], 0x80, 0xBF)) return -1;
  }
  return len;
}

namespace {
// A combining mark joins the unit before it unless it follows an ASCII
// punctuation or control character.
bool JoinsPrevious(UChar32 cp, UChar32 prev) {
  // Code points below 0x80 and those with combining class 0 never join.
  if (cp < 0x80 || u_getCombiningClass(cp) == 0) return false;
  // After an ASCII control or an ASCII non-alphanumeric above space a mark starts its own unit; a
  // space (0x20) passes neither test, so a mark after a space joins it, as does one after an ASCII
  // letter or any non-ASCII code point.
  if (prev < 0x80 && (prev < 0x20 || prev == 0x7F || (prev > 0x20 && !u_isalnum(prev)))) return false;
  return true;
}
}  // namespace

// Counts units, each a code point plus the combining marks JoinsPrevious attaches to it, along
// with their bytes; a negative limit means none. Measuring stops at a NUL, at a byte that cannot
// start a sequence, at an ill-formed sequence or at either limit, and the result covers only whole
// units.
Measured MeasureUtf8Units(const char *text, int64_t byte_limit, int64_t unit_limit) {
  Measured m{0, 0};
  if (!text) return m;
  const auto *s = reinterpret_cast<const uint8_t *>(text);
  int64_t i = 0;
  // Byte offset where the latest unit starts, used to drop that unit when a mark beyond byte_limit
  // would have joined it.
  size_t open_start = 0;  // where the open unit began
  UChar32 prev = -1;
  bool at_limit = false;
  for (;;) {
    if (byte_limit >= 0 && i >= byte_limit) {
      at_limit = true;
      break;
    }
    uint8_t b = s[i];
    if (b == 0) break;
    // Stops at a continuation byte, or at 0xFE or 0xFF, in a starting position.
    if (b >= 0x80 && !In(b, 0xC0, 0xFD)) break;
    // Decode within the bytes left before the limit; ICU stops at a byte that
    // is not a continuation, so it never reads past the terminator.
    int32_t left = 4;
    // Clamps decoding to the bytes before the limit: byte_limit 5 at i 3 gives left 2.
    if (byte_limit >= 0 && byte_limit - i < left) left = static_cast<int32_t>(byte_limit - i);
    int32_t off = 0;
    UChar32 cp;
    U8_NEXT(s + i, off, left, cp);
    if (cp < 0) {
      // A sequence cut by the limit rather than a bad one.
      at_limit = left < 4 && byte_limit >= 0 && i + left == byte_limit;
      break;
    }
    // unit_limit is checked only when a new unit would open, so marks joining the last counted
    // unit are still absorbed: unit_limit 1 on "e\xCC\x81x" returns one unit of 3 bytes and stops
    // at 'x'.
    if (prev < 0 || !JoinsPrevious(cp, prev)) {
      if (unit_limit >= 0 && static_cast<int64_t>(m.chars) >= unit_limit) break;
      ++m.chars;
      open_start = static_cast<size_t>(i);
    }
    // Joined marks extend the byte count without adding a unit.
    m.bytes = static_cast<size_t>(i + off);
    prev = cp;
    i += off;
  }
  // Reads up to four bytes past byte_limit, stopping at a NUL. With "e\xCC\x81" and byte_limit 1,
  // 'e' is counted and the loop stops at the limit; U+0301 would join it, so the result drops back
  // to 0 units and 0 bytes.
  if (at_limit && m.chars > 0) {
    // The open unit is whole only when no combining mark of it lies beyond
    // the limit: look at the next code point, up to the terminator.
    int32_t avail = 0;
    while (avail < 4 && s[i + avail]) ++avail;
    int32_t off = 0;
    UChar32 cp;
    if (avail > 0) {
      U8_NEXT(s + i, off, avail, cp);
      if (cp >= 0 && JoinsPrevious(cp, prev)) {
        --m.chars;
        m.bytes = open_start;
      }
    }
  }
  return m;
}

// Takes one of three paths: single-byte sets count bytes up to a NUL, with chars equal to bytes;
// sets with kFlagIcu go to MeasureUtf8Units; the rest step through the descriptor's char_length.
// Negative limits mean none.
Measured MeasureChars(int64_t byte_limit, const CharsetDescriptor &desc, const char *text,
                      int64_t char_limit) {
  Measured m{0, 0};
  if (!text) return m;
  if (desc.max_bytes == 1) {
    int64_t limit = byte_limit;
    // One byte per character makes the smaller of the two limits the byte bound: byte_limit 10
    // with char_limit 4 gives strnlen(text, 4).
    if (char_limit >= 0 && (limit < 0 || char_limit < limit)) limit = char_limit;
    size_t n = limit < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(limit));
    return {n, n};
  }
  if (desc.flags & kFlagIcu) return MeasureUtf8Units(text, byte_limit, char_limit);
  // No byte may be taken, so nothing is measured.
  if (byte_limit == 0) return m;
  const auto *s = reinterpret_cast<const unsigned char *>(text);
  while (char_limit < 0 || static_cast<int64_t>(m.chars) < char_limit) {
    // Without a byte limit each character may use max_bytes; with one it may use the remaining
    // bytes, clamped to max_bytes when that is positive. EUC-TW with byte_limit 10 after 8 bytes
    // gets 2.
    int64_t allowed = byte_limit < 0 ? desc.max_bytes : byte_limit - static_cast<int64_t>(m.bytes);
    if (byte_limit >= 0 && allowed > desc.max_bytes && desc.max_bytes > 0) allowed = desc.max_bytes;
    int len = desc.char_length(s + m.bytes, static_cast<int>(allowed));
    // 0 is a terminator and -1 an invalid sequence; either ends the measure at the last whole
    // character.
    if (len <= 0) break;
    // A length rule given a short allowance reports the lead's full length: in the case above, an
    // 0x8E lead with a valid plane byte returns 4, more than the 2 bytes left, so measuring stops
    // at byte 8.
    if (byte_limit >= 0 && len > byte_limit - static_cast<int64_t>(m.bytes)) break;
    // A lead byte examined with a short limit reports its full length without
    // looking at its trail: stop at a terminator inside it.
    bool cut = false;
    for (int k = 1; k < len && !cut; ++k) cut = s[m.bytes + k] == 0;
    if (cut) break;
    ++m.chars;
    m.bytes += static_cast<size_t>(len);
    // Reaching the limit exactly ends the walk; the next pass would get an allowance of 0 and stop
    // anyway.
    if (byte_limit >= 0 && static_cast<int64_t>(m.bytes) == byte_limit) break;
  }
  return m;
}

}  // namespace qxutl
