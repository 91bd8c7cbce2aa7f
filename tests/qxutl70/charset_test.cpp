// Character-set registry, name lookups, character lengths and conversion.
#include "qx/utl/charset.h"

#include "qx/utl/mbstring.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qxwin/codepage.h"
#include "text_codec.h"

namespace {

// ---- the registry, written out from the published table ----
enum Kind { kWestern, kSingle, kNone, kSjis, kEucJp, kEuc, kEucCn, kEucTw, kKsc87, kKsc92, kUtf8, kBig5 };

// One run of byte values, first to last inclusive, sharing a class. The test reads the class as
// bits: 8 marks a lead byte, 4 or 1 a single-byte character, and 4 one that a search finds where
// it begins a character. 1 marks a byte that may never be the trail of a double-byte character.
// Class 7 sets 1, 2 and 4, class 5 sets 4 and 1, and class 0 sets none.
struct Range {
  int first, last, cls;
};
// Indexed by Kind, so the vectors must stay in enum order. Each vector lists ascending runs that
// cover 0x00 to 0xFF with no gap. For example, in kSjis 0x82 falls in 0x81–0x9F (class 8, lead)
// and 0xB1 in 0xA1–0xDF (class 4, single character), matching mbisleadbyte in the client-set test.
const std::vector<std::vector<Range>> kClassRanges = {
    /* kWestern */ {{0x00, 0x7F, 7}, {0x80, 0x9F, 5}, {0xA0, 0xFF, 7}},
    /* kSingle */ {{0x00, 0x7F, 7}, {0x80, 0xFF, 5}},
    /* kNone */ {{0x00, 0xFF, 0}},
    /* kSjis */
    {{0x00, 0x3F, 7}, {0x40, 0x7F, 4}, {0x80, 0x80, 0}, {0x81, 0x9F, 8}, {0xA0, 0xA0, 0},
     {0xA1, 0xDF, 4}, {0xE0, 0xEF, 8}, {0xF0, 0xFF, 0}},
    /* kEucJp */
    {{0x00, 0x7F, 7}, {0x80, 0x8D, 0}, {0x8E, 0x8F, 8}, {0x90, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}},
    /* kEuc */ {{0x00, 0x7F, 7}, {0x80, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}},
    /* kEucCn */ {{0x00, 0x7F, 7}, {0x80, 0xFF, 0}},
    // Big5, EUC-TW and KS C 5601: the ASCII bytes that can be trail bytes
    // are class 4, as in Shift_JIS, so that a byte search never lands inside
    // a character.
    /* kEucTw */
    {{0x00, 0x3F, 7}, {0x40, 0x7E, 4}, {0x7F, 0x7F, 7}, {0x80, 0x8D, 0}, {0x8E, 0x8E, 8},
     {0x8F, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}},
    /* kKsc87 */
    {{0x00, 0x40, 7}, {0x41, 0x5A, 4}, {0x5B, 0x60, 7}, {0x61, 0x7A, 4}, {0x7B, 0x7F, 7},
     {0x80, 0x80, 0}, {0x81, 0xFE, 8}, {0xFF, 0xFF, 0}},
    /* kKsc92 */
    {{0x00, 0x40, 7}, {0x41, 0x7E, 4}, {0x7F, 0x7F, 7}, {0x80, 0x83, 0}, {0x84, 0xD3, 8},
     {0xD4, 0xD7, 0}, {0xD8, 0xDE, 8}, {0xDF, 0xDF, 0}, {0xE0, 0xF9, 8}, {0xFA, 0xFF, 0}},
    /* kUtf8 */ {{0x00, 0x7F, 7}, {0x80, 0xBF, 0}, {0xC0, 0xF7, 8}, {0xF8, 0xFF, 0}},
    /* kBig5 */
    {{0x00, 0x3F, 7}, {0x40, 0x7E, 4}, {0x7F, 0x7F, 7}, {0x80, 0xA0, 0}, {0xA1, 0xFE, 8}, {0xFF, 0xFF, 0}},
};

// The expected registry entry for one code: the mbcharsetname and mbianacharsetname results, the
// mbmaxbytestype result, the family flags, and which class table applies.
struct Row {
  const char *display;
  const char *iana;
  int max_bytes;
  // Only compared pairwise. Any shared bit means the same family. Bit 0x80 forbids conversion. Bit
  // 0x01 allows conversion with any set lacking 0x80.
  int flags;
  Kind kind;
};

// The entry for every code that Registry does not assign: empty names, one byte, no flags, Western
// classes.
const Row kWesternRow{"", "", 1, 0, kWestern};

// Returns 66 rows whose index is the code. Codes 6, 32, 35–39 and 43–63 keep kWesternRow.
std::vector<Row> Registry() {
  std::vector<Row> rows(66, kWesternRow);
  rows[0] = {"windows-1252", "windows-1252", 1, 0, kWestern};
  rows[1] = {"", "iso-8859-1", 1, 0, kWestern};
  rows[2] = {"", "iso-8859-15", 1, 0, kWestern};
  rows[3] = {"JIS", "iso-2022-jp", 0, 0x44, kNone};
  rows[4] = {"EUC-JP", "euc-jp", 3, 0x04, kEucJp};
  rows[5] = {"Shift_JIS", "shift_jis", 2, 0x04, kSjis};
  rows[7] = {"GB2312", "gb2312", 2, 0x08, kEuc};
  rows[8] = {"EUC_C", "euc-cn", 2, 0x08, kEucCn};
  rows[9] = {"Big5", "big5", 2, 0x08, kBig5};
  rows[10] = {"EUC_H", "euc-tw", 4, 0x08, kEucTw};
  rows[11] = {"EUC-KR", "euc-kr", 2, 0x10, kKsc87};
  rows[12] = {"KSC_5601_92", "", 2, 0x10, kKsc92};
  rows[13] = {"EUC-KR", "euc-kr", 2, 0x10, kEuc};
  const char *iso[] = {"2", "3", "4", "5", "6", "7", "8", "9"};
  // Static so the c_str pointers stored in the returned rows outlive this call. reserve(64) keeps
  // the 24 pushes from reallocating, which would move the strings and leave the pointers taken
  // after the first loop dangling.
  static std::vector<std::string> names;
  names.clear();
  names.reserve(64);
  // Each ISO suffix yields an upper-case display name at an even index and a lower-case IANA name
  // at the next index.
  for (int i = 0; i < 8; ++i) {
    names.push_back(std::string("ISO-8859-") + iso[i]);
    names.push_back(std::string("iso-8859-") + iso[i]);
  }
  // Codes 14–21 are ISO-8859-2 through -9. i == 3 is ISO-8859-5 (code 17), the only one given flag
  // 0x20.
  for (int i = 0; i < 8; ++i)
    rows[14 + i] = {names[2 * i].c_str(), names[2 * i + 1].c_str(), 1, i == 3 ? 0x20 : 0, kSingle};
  rows[22] = {"ISO-8859-10", "", 1, 0, kSingle};
  const char *win[] = {"1250", "1251", "1253", "1254", "1255", "1256", "1257", "1258"};
  // Names 16–23 are windows-1250, -1251 and -1253 to -1258. 1252 is skipped because code 0 holds
  // it.
  for (int i = 0; i < 8; ++i) names.push_back(std::string("windows-") + win[i]);
  // Codes 23–30 use the same string for both names. i == 1 is windows-1251 (code 24), which shares
  // flag 0x20 with code 17, so those two are one family.
  for (int i = 0; i < 8; ++i)
    rows[23 + i] = {names[16 + i].c_str(), names[16 + i].c_str(), 1, i == 1 ? 0x20 : 0, kSingle};
  rows[31] = {"", "", 1, 0, kSingle};
  rows[33] = {"", "", 1, 0, kSingle};
  rows[34] = {"", "", 1, 0, kSingle};
  rows[40] = {"", "windows-874", 1, 0, kWestern};
  rows[41] = {"", "iso-2022-cn", 0, 0x48, kNone};
  rows[42] = {"", "iso-2022-kr", 0, 0x50, kNone};
  rows[64] = {"UTF-16", "utf-16", 0, 0x83, kNone};
  // Max bytes 18 is also what mbmaxbytes reports for a UTF-8 client. Flag 0x01 lets UTF-8 convert
  // with every set lacking 0x80. UTF-16's 0x83 carries 0x80, so UTF-16 converts with nothing.
  rows[65] = {"UTF-8", "utf-8", 18, 0x03, kUtf8};
  return rows;
}

// Linear scan of the kind's runs. Returns -1 only for a byte outside every run, which the full
// tables never leave for 0–255.
int ClassOf(Kind kind, int byte) {
  for (const Range &r : kClassRanges[kind]) {
    if (byte >= r.first && byte <= r.last) return r.cls;
  }
  return -1;
}

// For each code, checks the names, the max bytes and every byte's class. It then checks that no
// searchable byte can be a trail, and checks the family and conversion answers against all 66
// codes.
TEST(CharsetRegistry, EveryCodeHasItsNamesMaxBytesFlagsAndLeadBytes) {
  std::vector<Row> rows = Registry();
  for (int code = 0; code < 66; ++code) {
    SCOPED_TRACE("code " + std::to_string(code));
    const Row &row = rows[code];
    char name[64];
    // The buffer is filled with 'x' so a name that is left unwritten or unterminated fails the
    // string comparison instead of passing by chance.
    std::memset(name, 'x', sizeof name);
    mbcharsetname(code, name);
    EXPECT_STREQ(row.display, name);
    std::memset(name, 'x', sizeof name);
    mbianacharsetname(name, code);
    EXPECT_STREQ(row.iana, name);
    EXPECT_EQ(row.max_bytes, mbmaxbytestype(code));
    // Makes the code the client set, because mbissinglechar and mbstrchr below take no code and
    // follow it.
    InitMbutilExt(code);
    for (int b = 0; b < 256; ++b) {
      int cls = ClassOf(row.kind, b);
      // Lead bit 8 must match mbisleadbytetype, and bits 4 or 1 must match mbissinglechar. For
      // example, Shift_JIS 0xA0 is class 0, so it is neither.
      ASSERT_EQ((cls & 8) != 0, mbisleadbytetype(b, code) != 0) << "byte " << b;
      ASSERT_EQ((cls & 5) != 0, mbissinglechar(b) != 0) << "byte " << b;
      // Class 7 bytes are found by a plain search; class 4 bytes only where
      // they begin a character (here: the byte alone, so both find it).
      char one[2] = {static_cast<char>(b), 0};
      // A class-4 byte alone in a string begins a character, so mbstrchr must return the string's
      // start.
      if (cls & 4) {
        ASSERT_EQ(one, mbstrchr(one, b)) << "byte " << b;
      }
    }
    // A byte that a plain search may find (bit 0x01) is never the trail of
    // a double-byte character of the set.
    if (row.max_bytes >= 2) {
      // Every class-8 run in the tables starts at 0x80 or above, so starting here skips no lead
      // byte.
      for (int lead = 0x80; lead < 256; ++lead) {
        if (!(ClassOf(row.kind, lead) & 8)) continue;
        // The trail starts at 1 because 0 is the terminator.
        for (int b = 1; b < 256; ++b) {
          const char pair[3] = {static_cast<char>(lead), static_cast<char>(b), 0};
          if (ClassOf(row.kind, b) & 1) {
            // A two-byte result would mean the searchable byte sits inside a character. For
            // example, Shift_JIS 0x82 followed by 0x20 (class 7) must give -1, as in the length
            // table.
            ASSERT_NE(2, mb_mblentype(pair, 2, code)) << "lead " << lead << " trail " << b;
          }
        }
      }
    }
    // The family flags show in which pairs count as one family and which
    // pairs can be converted at all.
    for (int other = 0; other < 66; ++other) {
      // Same family means a shared bit. Conversion needs no 0x80 on either side, plus either a
      // 0x01 on one side or a shared bit. So 17 and 24 (both 0x20) convert, 65 and 5 (0x03, 0x04)
      // convert through 0x01, and 0 and 14 (flags 0) do neither. Even code 0 with itself is not
      // one family.
      int a = row.flags, b = rows[other].flags;
      ASSERT_EQ((a & b) != 0, mbcharsetsamefamily(code, other) != 0) << "with " << other;
      bool convertible = !((a | b) & 0x80) && (((a | b) & 0x01) || (a & b));
      ASSERT_EQ(convertible, mbcanconvert(code, other) != 0) << "with " << other;
    }
  }
}

// Codes outside 0–65 give empty names and no family or conversion, while mbmaxbytestype falls back
// to code 0's one byte.
TEST(CharsetRegistry, CodesOutsideTheTable) {
  InitMbutilExt(0);
  char name[8] = "x";
  mbcharsetname(66, name);
  EXPECT_STREQ("", name);
  mbcharsetname(-1, name);
  EXPECT_STREQ("", name);
  mbianacharsetname(name, 66);
  EXPECT_STREQ("", name);
  mbcharsetname(0, nullptr);  // nothing to write into
  EXPECT_EQ(1, mbmaxbytestype(66));  // read as code 0
  EXPECT_EQ(0, mbcanconvert(66, 65));
  EXPECT_EQ(0, mbcanconvert(0, -1));
  EXPECT_EQ(0, mbcharsetsamefamily(4, 66));
}

// mbcharsetcode gives -1 for an unknown name, and mbcharsetcodeor0 turns that -1 into 0. The table
// fixes results that depend on spelling alone: "euc-tw" gives 4 but "EUC_TW" gives 10, and "JIS"
// gives 3 but "iso-2022-jp" gives -1. It also fixes the code set that follows '.' in locale names.
TEST(CharsetNames, NameToCode) {
  const struct {
    const char *name;
    int code;
  } cases[] = {
      {"en_US.UTF-8", 65}, {"utf8", 65},          {"de_DE.utf8", 65},   {"UTF_8", 65},
      {"u-t_f 8", 65},     {"UTF-16", 64},        {"UTF_16LE", 64},     {"iso-8859-10", 22},
      {"euc-tw", 4},       {"EUC_TW", 10},        {"euc_h", 10},        {"iso-8859-15", 0},
      {"iso-8859-1", 0},   {"Western", 0},        {"windows-1252", 0},  {"EUC_C", 8},
      {"euc_zh", 8},       {"euc-kr", 13},        {"EUC_KR", 13},       {"euc-jp", 4},
      {"sjis", 5},         {"Shift_JIS", 5},      {"shift_jis", 5},     {"iso-2022-jp", -1},
      {"JIS", 3},          {"gb2312", 7},         {"GBK", 7},           {"big5", 9},
      {"BIG5-HKSCS", 9},   {"ksc_5601_87", 11},   {"KSC_5601_92", 12},  {"windows-1250", 23},
      {"cp1251", 24},      {"windows-1258", 30},  {"iso-8859-2", 14},   {"ISO8859_5", 17},
      {"iso-8859-9", 21},  {"iso-8859-13", 0},    {"ja_JP.eucJP", 4},   {"", -1},
      {"koi8-r", -1},      {"utf-16", -1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.code, mbcharsetcode(c.name)) << c.name;
    // The expected value for mbcharsetcodeor0 is derived from the same row: -1 becomes 0, and any
    // other code stays as it is.
    EXPECT_EQ(c.code < 0 ? 0 : c.code, mbcharsetcodeor0(c.name)) << c.name;
  }
  EXPECT_EQ(-1, mbcharsetcode(nullptr));
  EXPECT_EQ(0, mbcharsetcodeor0(nullptr));
}

// The name is rewritten in place, and the result is nonzero only when the buffer changed. Case
// matters ("ISO-8859-1" stays), ISO-8859-3 has no Windows match, and a longer name such as
// "iso-8859-1x" is not taken as a prefix match.
TEST(CharsetNames, MapToWindowsNameIsExact) {
  const struct {
    const char *in;
    const char *out;
    int result;
  } cases[] = {
      {"iso-8859-1", "windows-1252", 1},  {"iso-8859-15", "windows-1252", 1},
      {"iso-8859-2", "windows-1250", 1},  {"iso-8859-4", "windows-1257", 1},
      {"iso-8859-5", "windows-1251", 1},  {"iso-8859-6", "windows-1256", 1},
      {"iso-8859-7", "windows-1253", 1},  {"iso-8859-8", "windows-1255", 1},
      {"iso-8859-9", "windows-1254", 1},  {"ISO-8859-1", "ISO-8859-1", 0},
      {"iso-8859-3", "iso-8859-3", 0},    {"iso-8859-1x", "iso-8859-1x", 0},
      {"utf-8", "utf-8", 0},
  };
  for (const auto &c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    EXPECT_EQ(c.result, MapToWindowsCharsetName(buf) != 0) << c.in;
    EXPECT_STREQ(c.out, buf);
  }
  EXPECT_EQ(0, MapToWindowsCharsetName(nullptr));
}

// Only an ISO 8859 code set after '.' becomes a cpNNNN name, and an '@' modifier is kept. Both
// 8859-4 and 8859-13 map to cp1257, and 8859-8 stays unchanged.
TEST(CharsetNames, LocaleCodeSetWithDot) {
  const struct {
    const char *in;
    const char *out;
  } cases[] = {
      {"pl_PL.ISO8859-2", "pl_PL.cp1250"},   {"ru_RU.iso8859_5", "ru_RU.cp1251"},
      {"el_GR.ISO8859-7", "el_GR.cp1253"},   {"tr_TR.ISO8859-9", "tr_TR.cp1254"},
      {"lt_LT.ISO8859-13", "lt_LT.cp1257"},  {"et_EE.ISO8859-4", "et_EE.cp1257"},
      {"de_DE.ISO8859-15@euro", "de_DE.cp1252@euro"}, {"en_US.ISO8859-1", "en_US.cp1252"},
      {"en_US.UTF-8", "en_US.UTF-8"},        {"ja_JP.eucJP@mod", "ja_JP.eucJP@mod"},
      {"he_IL.ISO8859-8", "he_IL.ISO8859-8"},
  };
  for (const auto &c : cases) {
    char out[64];
    mblocalecodesetname(c.in, out);
    EXPECT_STREQ(c.out, out) << c.in;
  }
}

// ---- character lengths ----
TEST(CharsetLengths, OneCharacterPerRule) {
  // expected is -1 for an invalid byte sequence and 0 for an empty string or max 0. A lead byte
  // with max below its length returns the needed length without reading on: EUC-JP 0x8F 0xB0 gives
  // 3 at max 2 but -1 at max 3, where the terminator is read as the third byte. UTF-8 at max 18
  // counts combining marks: "e" plus U+0301 is 3, while after '.' the mark is not joined.
  const struct {
    int code;
    const char *bytes;
    int max;
    int expected;
  } cases[] = {
      {5, "\x82\xA0", 2, 2},     {5, "\x82\x20", 2, -1},    {5, "\xB1", 2, 1},
      {5, "\x82", 1, 2},         {5, "\x80", 2, -1},        {5, "\xF0\x40", 2, -1},
      {5, "\x82", 2, -1},        {5, "", 2, 0},             {5, "a", 0, 0},
      {4, "\xA4\xA2", 3, 2},     {4, "\x8E\xB1", 3, 2},     {4, "\x8E\xE0", 3, -1},
      {4, "\x8F\xB0\xA1", 3, 3}, {4, "\x8F\xB0", 2, 3},     {4, "\x8F\xB0", 3, -1},
      {4, "\x8F", 1, 3},         {4, "\x90", 3, -1},        {7, "\xB0\xA1", 2, 2},
      {7, "\xB0\x41", 2, -1},    {8, "\xB0\xA1", 2, 2},     {13, "\xB0\xA1", 2, 2},
      {9, "\xA4\x40", 2, 2},     {9, "\xA4\xA1", 2, 2},     {9, "\xA4\x80", 2, -1},
      {10, "\x8E\xA2\xA1\xA1", 4, 4}, {10, "\x8E\xB1\xA1\xA1", 4, -1},
      {10, "\x8E\xA2", 2, 4},    {10, "\x8E\xA2\xA1", 4, -1}, {10, "\xA4\x40", 4, 2},
      {12, "\x84\x41", 2, 2},    {12, "\xD4\x41", 2, -1},   {12, "\xE0\x80", 2, -1},
      {11, "\x81\x41", 2, 2},    {11, "\x81\x5B", 2, -1},   {11, "\x81\x61", 2, 2},
      {0, "\xE9", 1, 1},         {3, "\x1B", 0, 0},
      {65, "e\xCC\x81", 18, 3},  {65, ".\xCC\x81", 18, 1},  {65, "\xCC\x81", 18, 2},
      {65, "a\xCC\x81\xCC\xA3z", 18, 5}, {65, "\xE3\x81", 18, -1}, {65, "\xE3\x81\x82", 2, 3},
      {65, "\xE3\x41\x82", 2, -1}, {65, "\xFF", 18, -1},   {65, "\xC3\xA9", 18, 2},
      {65, "\xF0\x9F\x98\x80", 18, 4},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.expected, mb_mblentype(c.bytes, c.max, c.code))
        << "code " << c.code << " max " << c.max << " bytes " << testing::PrintToString(std::string(c.bytes));
  }
  // A null pointer has no character, so the result is 0.
  EXPECT_EQ(0, mb_mblentype(nullptr, 2, 5));
}

// Cut sequences at the very end of exact-size heap blocks: any read past the
// terminator or write past three times the input shows under AddressSanitizer.
TEST(CharsetLengths, CutSequencesNeverReadPastTheTerminator) {
  // Each tail is an incomplete multibyte sequence, an escape start or invalid bytes. After "ab" it
  // ends a malloc block of exactly the text plus its terminator.
  const char *tails[] = {"\x8E", "\x8F", "\x8F\xA1", "\x8E\xA2", "\x8E\xA2\xA1", "\x82", "\xE3",
                         "\xE3\x81", "\xF0\x9F\x98", "e\xCC", "\xA4", "\x1B$", "\xFF\xFE"};
  for (int code = 0; code < 66; ++code) {
    for (const char *tail : tails) {
      std::string text = std::string("ab") + tail;
      char *p = static_cast<char *>(std::malloc(text.size() + 1));
      std::memcpy(p, text.c_str(), text.size() + 1);
      // Results are ignored: only memory access is checked, for every max up to well past the
      // text.
      for (int max : {1, 2, 3, 4, 18, 100}) mb_mblentype(p + 2, max, code);
      // With max 100, the index walk must still stop at the text's end.
      EXPECT_LE(mbidxtype(p, 100, code), static_cast<int>(text.size()));
      mbbytesinchartype(p + 2, code);
      int offset = 0;
      mbvalidatestring(p, &offset, code);
      // 3 × input + 1 is the output bound that convertStrExt must keep.
      size_t room = 3 * text.size() + 1;
      char *out = static_cast<char *>(std::malloc(room));
      // The partners cover Western, the escape-based code 3, the EUC and double-byte sets, and
      // UTF-8, each converted in both directions.
      for (int other : {0, 3, 4, 5, 9, 10, 65}) {
        convertStrExt(p, code, out, other);
        EXPECT_LT(std::strlen(out), room);
        convertStrExt(p, other, out, code);
        EXPECT_LT(std::strlen(out), room);
      }
      std::free(out);
      std::free(p);
    }
  }
}

// ---- the client character set ----
TEST(ClientCharset, ExplicitChoice) {
  // The client set is process-wide, so before is whatever earlier tests left. Code 66 is ignored,
  // and each call returns the set in force before it.
  int before = InitMbutilExt(66);  // ignored
  EXPECT_EQ(before, InitMbutilExt(65));
  EXPECT_EQ(65, InitMbutilExt(65));
  EXPECT_EQ(1, mbismultibyte());
  EXPECT_EQ(0, mbisjapanese());
  EXPECT_EQ(18, mbmaxbytes());
  EXPECT_EQ(65, mbnativecharset());
  // InitMbutil keeps a set that was already chosen and returns it.
  EXPECT_EQ(65, InitMbutil());  // already chosen: no change
  EXPECT_EQ(65, InitMbutilExt(66));
  EXPECT_EQ(65, InitMbutilExt(-1));
  char name[16];
  // A null first argument names the client set.
  mbnativecharsetname(nullptr, name);
  EXPECT_STREQ("UTF-8", name);
  // As in the length table, a max of 1 still reports the full 3 bytes of the UTF-8 character.
  EXPECT_EQ(1, mb_mblen("\xE3\x81\x82", 1) == 3);
  // Switches to Shift_JIS and returns the previous 65. The calls after it then follow Shift_JIS.
  EXPECT_EQ(65, InitMbutilExt(5));
  EXPECT_EQ(1, mbisjapanese());
  EXPECT_EQ(1, mbisleadbyte(0x82));
  EXPECT_EQ(0, mbisleadbyte(0xB1));
  EXPECT_EQ(2, mb_mblen("\x82\xA0", 2));
  EXPECT_EQ(5, InitMbutilExt(0));
  EXPECT_EQ(0, mbismultibyte());
}

// locale goes to LC_ALL. code and ansi are the expected client set and mbansicharsetname. name is
// passed to mblocalecodesetname, and named is its expected result.
struct LanguageCase {
  const char *locale;
  int code;          // chosen client set
  const char *ansi;  // mbansicharsetname
  const char *name;  // mblocalecodesetname of a name without a code set
  const char *named;
};

// Runs in a fresh process: 0 when the choice and the names match.
int CheckLanguageCase(const LanguageCase &c) {
  // Both variables are set before QXResetCodePageCache so the next choice reads this locale and a
  // registry directory that does not exist.
  setenv("LC_ALL", c.locale, 1);
  setenv("QXREGISTRYDIR", "/nonexistent/qxkit-empty-registry", 1);
  QXResetCodePageCache();
  char ansi[32], named[64];
  // In a fresh process the first call returns 0, the value before any choice, and makes the
  // choice. The second call returns the chosen set.
  int before = InitMbutil();
  int chosen = InitMbutil();
  mbansicharsetname(nullptr, ansi);
  mblocalecodesetname(c.name, named);
  // The values go to stderr so a failing child shows what it saw.
  std::fprintf(stderr, "before=%d chosen=%d ansi=%s named=%s", before, chosen, ansi, named);
  // mbismultibyte must return exactly 1 for a multibyte choice and 0 for code 0, because the int
  // is compared with a bool.
  bool ok = before == 0 && chosen == c.code && std::strcmp(ansi, c.ansi) == 0 &&
            std::strcmp(named, c.named) == 0 && mbismultibyte() == (c.code != 0);
  return ok ? 0 : 1;
}

// The choice is made once per process: each case runs in a fresh process
// (the "threadsafe" death-test style re-executes the test program) with the
// given process locale and an empty registry.
TEST(ClientCharset, ChosenFromTheUserLanguageAndAnsiCodePage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // For example, zh_MO picks GB2312 (7) yet reports ANSI "BIG5", and pl_PL stays Western (0) with
  // ANSI "1250". "xx_YY" has no known language and stays unchanged.
  const LanguageCase cases[] = {
      {"zh_MO.UTF-8", 7, "BIG5", "zh_CN", "zh_CN.gb2312"},
      {"zh_HK.UTF-8", 9, "BIG5", "zh_tw", "zh_tw.big5"},
      {"zh_TW.UTF-8", 9, "BIG5", "xx_YY", "xx_YY"},
      {"zh_CN.UTF-8", 7, "GB2312", "zh_TW@mod", "zh_TW.big5@mod"},
      {"ja_JP.UTF-8", 5, "SJIS", "ja_JP", "ja_JP"},
      {"ko_KR.UTF-8", 11, "KSC_5601_87", "ko_KR", "ko_KR"},
      {"pl_PL.UTF-8", 0, "1250", "pl_PL", "pl_PL.cp1250"},
      {"de_DE.UTF-8", 0, "WESTERN", "de_DE@euro", "de_DE.cp1252@euro"},
      {"C.UTF-8", 0, "WESTERN", "en_US", "en_US.cp1252"},
  };
  for (const auto &c : cases) {
    // _exit ends the child without running destructors. Exit code 0 means a match, and the empty
    // pattern accepts any stderr.
    EXPECT_EXIT(_exit(CheckLanguageCase(c)), testing::ExitedWithCode(0), "") << c.locale;
  }
}

// ---- conversion ----
std::string Convert(const std::string &text, int from, int to) {
  // The buffer is the 3 × input + 1 room convertStrExt is held to. The 0x7F filler makes the
  // result rest on bytes it writes, not on zeros already present.
  std::vector<char> out(3 * text.size() + 1, '\x7F');
  convertStrExt(text.c_str(), from, out.data(), to);
  return std::string(out.data());
}

// A set's code, its iconv name and a UTF-8 text that converts exactly into that set.
struct Sample {
  int code;
  const char *iconv_name;
  const char *utf8;
};

// Texts that both converters map the same way (each set's own letters and
// signs, no code points whose mapping differs between vendors' tables).
const Sample kSamples[] = {
    {0, "CP1252", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 5 \xE2\x80\x94 caf\xC3\xA9 \xC5\x93uvre"},
    {14, "ISO-8859-2", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84"},
    {17, "ISO-8859-5", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80 \xE2\x84\x96"},
    {23, "CP1250", "P\xC5\x99\xC3\xADli\xC5\xA1 \xC5\xBEllu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 \xE2\x80\x9Eok\xE2\x80\x9C"},
    {24, "CP1251", "\xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB6\xD0\xB5 \xE2\x80\x94 \xD1\x97\xD1\x94"},
    {5, "SHIFT_JIS", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88 abc \xEF\xBD\xB1\xEF\xBD\xB2"},
    {4, "EUC-JP", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88 abc \xEF\xBD\xB1\xEF\xBD\xB2"},
    {7, "GBK", "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95 \xE4\xBD\xA0\xE5\xA5\xBD 42"},
    {9, "BIG5", "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB8\xAC\xE8\xA9\xA6 \xE4\xBD\xA0\xE5\xA5\xBD 42"},
    {13, "EUC-KR", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 \xED\x85\x8C\xEC\x8A\xA4\xED\x8A\xB8 7"},
    {65, "UTF-8", "\xE2\x82\xAC\xF0\x9F\x98\x80 e\xCC\x81"},
};

// iconv's output is the reference for UTF-8 to native, and converting back must restore the UTF-8
// exactly.
TEST(ConvertStrExt, AgreesWithIconvBothWays) {
  for (const Sample &s : kSamples) {
    SCOPED_TRACE(s.iconv_name);
    std::string native = qxtest::Iconv(s.utf8, "UTF-8", s.iconv_name);
    EXPECT_EQ(native, Convert(s.utf8, 65, s.code));
    EXPECT_EQ(std::string(s.utf8), Convert(native, s.code, 65));
  }
}

TEST(ConvertStrExt, EucJpChunksKeepCharactersWhole) {
  // A double-byte EUC-JP character at every offset around the 4095-byte
  // chunk edge, and a three-byte UTF-8 character the same way back.
  for (size_t pad = 4090; pad <= 4097; ++pad) {
    SCOPED_TRACE(pad);
    std::string utf8 = std::string(pad, 'a') + "\xE6\x97\xA5\xE6\x9C\xAC" + std::string(5000, 'b') +
                       "\xE8\xAA\x9E";
    std::string euc = qxtest::Iconv(utf8, "UTF-8", "EUC-JP");
    EXPECT_EQ(utf8, Convert(euc, 4, 65));
    EXPECT_EQ(euc, Convert(utf8, 65, 4));
  }
}

// 0xFF is invalid in both UTF-8 and EUC-JP. What it turns into is not checked, only that the 5000
// bytes on each side come through.
TEST(ConvertStrExt, ABadByteInALongEucJpTextLosesNothingAfterIt) {
  std::string utf8 = std::string(5000, 'a') + "\xFF" + std::string(5000, 'b');
  std::string euc = Convert(utf8, 65, 4);
  EXPECT_EQ(std::string(5000, 'a'), euc.substr(0, 5000));
  EXPECT_EQ(std::string(5000, 'b'), euc.substr(euc.size() - 5000));
  // The same bytes are read as EUC-JP input, where the ASCII letters convert to themselves.
  std::string back = Convert(std::string(5000, 'a') + "\xFF" + std::string(5000, 'b'), 4, 65);
  EXPECT_EQ(std::string(5000, 'b'), back.substr(back.size() - 5000));
}

// Codes 0 and 14 (flags 0) and codes 23 and 24 (0 and 0x20) share no flag bit, and their bytes
// come out unchanged. UTF-16 or an out-of-range code gives an empty result unless both codes are
// equal. Shift_JIS to EUC-JP and Big5 to EUC-TW must match iconv.
TEST(ConvertStrExt, RoutesWithoutIcuOrWithoutConversion) {
  const std::string latin2 = "\xB1\xE6 z";  // bytes stay as they are
  EXPECT_EQ(latin2, Convert(latin2, 0, 14));
  EXPECT_EQ(latin2, Convert(latin2, 23, 24));
  EXPECT_EQ("", Convert("abc", 64, 65));  // UTF-16 is never converted
  EXPECT_EQ("", Convert("abc", 65, 64));
  EXPECT_EQ("abc", Convert("abc", 64, 64));
  EXPECT_EQ("", Convert("abc", 66, 65));
  EXPECT_EQ("", Convert("abc", 0, 70));
  std::string sjis = qxtest::Iconv("\xE6\x97\xA5\xE6\x9C\xAC abc", "UTF-8", "SHIFT_JIS");
  EXPECT_EQ(qxtest::Iconv("\xE6\x97\xA5\xE6\x9C\xAC abc", "UTF-8", "EUC-JP"), Convert(sjis, 5, 4));
  EXPECT_EQ(sjis, Convert(Convert(sjis, 5, 4), 4, 5));
  std::string big5 = qxtest::Iconv("\xE4\xB8\xAD\xE6\x96\x87", "UTF-8", "BIG5");
  EXPECT_EQ(qxtest::Iconv("\xE4\xB8\xAD\xE6\x96\x87", "UTF-8", "EUC-TW"), Convert(big5, 9, 10));
}

TEST(ConvertStrExt, NeverWritesPastThreeTimesTheInput) {
  // Half-width katakana between single bytes need escape sequences both ways
  // in ISO-2022-JP: more than three times the input. The result is cut on a
  // character boundary inside the caller's room.
  std::string sjis;
  // Forty bytes alternating 0xB1 and 'a', so the room is 121 bytes.
  for (int i = 0; i < 20; ++i) sjis += "\xB1" "a";
  size_t room = 3 * sjis.size() + 1;
  char *out = static_cast<char *>(std::malloc(room));  // exact size: ASan sees any overrun
  convertStrExt(sjis.c_str(), 5, out, 3);
  size_t n = std::strlen(out);
  EXPECT_LT(n, room);
  // The cut must still leave some text, not an empty string.
  EXPECT_GT(n, 0u);
  std::free(out);
  // Cut short, invalid and NULL input.
  EXPECT_EQ("\xE3\x81\x82", Convert("\x82\xA0", 5, 65));
  // Only the leading 'a' is checked. What the dangling lead byte yields is not fixed here.
  std::string bad = Convert("a\x82", 5, 65);  // a lead byte without its trail
  EXPECT_EQ('a', bad[0]);
  // Null input with a null output must simply return.
  convertStrExt(nullptr, 0, out = nullptr, 65);
  char buf[4] = "xy";
  // Null input leaves a given output buffer untouched.
  convertStrExt(nullptr, 0, buf, 65);
  EXPECT_STREQ("xy", buf);
}

TEST(ConvertStrExt, ByNameAndToTheClientSet) {
  char out[64];
  // Arguments are input, source name, output and target name. The output pointer is returned on
  // success, and a null source name returns null.
  EXPECT_EQ(out, mbconvertbyname("caf\xE9", "windows-1252", out, "utf8"));
  EXPECT_STREQ("caf\xC3\xA9", out);
  EXPECT_EQ(nullptr, mbconvertbyname("x", nullptr, out, "utf8"));
  // Unknown names map to 0 on both sides, so the text is copied unchanged.
  EXPECT_EQ(out, mbconvertbyname("caf\xE9", "no-such-set", out, "also-none"));  // both read as 0
  EXPECT_STREQ("caf\xE9", out);
  InitMbutilExt(0);
  // Converts from the client set (Western here) into code 65 and returns 1. Either null pointer
  // returns 0.
  EXPECT_EQ(1, mbconverttocs(out, "caf\xE9", 65));
  EXPECT_STREQ("caf\xC3\xA9", out);
  EXPECT_EQ(0, mbconverttocs(nullptr, "x", 65));
  EXPECT_EQ(0, mbconverttocs(out, nullptr, 65));
}

TEST(ConvertStrExt, JapaneseHelpersFollowTheClientSet) {
  std::string sjis = qxtest::Iconv("\xE6\x97\xA5\xEF\xBD\xB1", "UTF-8", "SHIFT_JIS");
  std::string euc = qxtest::Iconv("\xE6\x97\xA5\xEF\xBD\xB1", "UTF-8", "EUC-JP");
  char out[32];
  InitMbutilExt(0);
  // With a non-Japanese client the text is copied, and the output pointer is still returned.
  EXPECT_EQ(out, mbsjistoeuc(sjis.c_str(), out));
  EXPECT_EQ(sjis, out);  // not a Japanese client: copied
  InitMbutilExt(5);
  mbsjistoeuc(sjis.c_str(), out);
  EXPECT_EQ(euc, out);
  mbeuctosjis(euc.c_str(), out);
  EXPECT_EQ(sjis, out);
  EXPECT_EQ(nullptr, mbsjistoeuc(nullptr, out));
  mbeuctosjis(nullptr, out);
  // Resets the process-wide client set to Western for the tests that follow.
  InitMbutilExt(0);
}

}  // namespace
