// The code set and the multibyte text functions: the locale identifier
// table, the choice of the code set from the thread's locale, the length
// rules of every multibyte code, and the cuts, comparisons, searches and
// tokens in Shift_JIS, where a trail byte may equal an ASCII character.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qx/cmn/mbutil.h"
#include "qxwin/codepage.h"

namespace {

// The rows as the locale identifier table is documented, written out here
// apart from the library's own table.
const char *const kLocaleRows =
    "0400 en_US, 0800 en_US, 0401 ar_SA, 0801 ar_IQ, 0C01 ar_EG, 1001 ar_LY, 1401 ar_DZ, 1801 ar_MA, 1C01 ar_TN, "
    "2001 ar_OM, 2401 ar_YE, 2801 ar_SY, 2C01 ar_JO, 3001 ar_LB, 3401 ar_KW, 3801 ar_AE, 3C01 ar_BH, 4001 ar_QA, "
    "0402 bg_BG, 0403 ca_ES, 0404 zh_TW, 0804 zh_CN, 0C04 zh_HK, 1004 zh_SG, 1404 zh_MO, 0405 cs_CZ, 0406 da_DK, "
    "0407 de_DE, 0807 de_CH, 0C07 de_AT, 1007 de_LU, 1407 de_LI, 0408 el_GR, 0409 en_US, 0409 en_AS, 0409 en_GU, "
    "0409 en_MH, 0409 en_MP, 0409 en_UM, 0809 en_GB, 0C09 en_AU, 1009 en_CA, 1409 en_NZ, 1809 en_IE, 1C09 en_ZA, "
    "2009 en_JM, 2409 en_VI, 2809 en_BZ, 2C09 en_TT, 3009 en_ZW, 3409 en_PH, 040A es_ES_T, 080A es_MX, 0C0A es_ES, "
    "100A es_GT, 140A es_CR, 180A es_PA, 1C0A es_DO, 200A es_VE, 240A es_CO, 280A es_PE, 2C0A es_AR, 300A es_EC, "
    "340A es_CL, 380A es_UY, 3C0A es_PY, 400A es_BO, 440A es_SV, 480A es_HN, 4C0A es_NI, 500A es_PR, 040B fi_FI, "
    "040C fr_FR, 080C fr_BE, 0C0C fr_CA, 100C fr_CH, 140C fr_LU, 180C fr_MC, 040D he_IL, 040D iw_IL, 040E hu_HU, "
    "040F is_IS, 0410 it_IT, 0810 it_CH, 0411 ja_JP, 0412 ko_KR, 0413 nl_NL, 0813 nl_BE, 0414 nb_NO, 0814 nn_NO, "
    "0414 nb, 0814 nn, 0414 no, 0414 no_NO, 0415 pl_PL, 0416 pt_BR, 0816 pt_PT, 0418 ro_RO, 0419 ru_RU, 081A sh_YU, "
    "0C1A sr_YU, 041A sr_YU, 041A hr_YU, 041A hr_HR, 041B sk_SK, 041C sq_AL, 041D sv_SE, 081D sv_FI, 041E th_TH, "
    "041F tr_TR, 0420 ur_PK, 0820 ur_IN, 0421 id_ID, 0422 uk_UA, 0423 be_BY, 0424 sl_SI, 0425 et_EE, 0426 lv_LV, "
    "0427 lt_LT, 0429 fa_IR, 042A vi_VN, 042B hy_AM, 042C az_AZ_C, 082C az_AZ_C, 042D eu_ES, 042F mk_MK, "
    "0436 af_ZA, 0437 ka_GE, 0438 fo_FO, 0439 hi_IN, 043A mt_MT, 043E ms_MY, 083E ms_BN, 043F kk_KZ, 0441 sw_KE, "
    "0443 uz_UZ_L, 0843 uz_UZ_C, 0444 tt_RU, 0445 bn_IN, 0446 pa_IN, 0447 gu_IN, 0448 or_IN, 0449 ta_IN, "
    "044A te_IN, 044B kn_IN, 044C ml_IN, 044D as_IN, 044E mr_IN, 044F sa_IN, 0457 kok_IN, 0458 mni_IN, "
    "0459 sd_IN, 0460 ks_PK, 0860 ks_IN, 0461 ne_NP, 0861 ne_IN";

// Gives the code set a table row should carry, judged from the row's name alone except for
// az_AZ_C. Example: "ar_EG" gives 28 by its prefix, "sr_YU" is found in group 24, and a name in no
// group, such as "en_GB", gives 0.
int ExpectedCode(unsigned lcid, const std::string &name) {
  struct {
    int code;
    const char *names;
  } groups[] = {
      {5, " ja_JP "},
      {7, " zh_CN zh_SG zh_MO "},
      {9, " zh_TW zh_HK "},
      {11, " ko_KR "},
      {23, " cs_CZ hu_HU pl_PL ro_RO sh_YU hr_YU hr_HR sk_SK sq_AL sl_SI fo_FO "},
      {24, " bg_BG ru_RU sr_YU uk_UA be_BY mk_MK kk_KZ uz_UZ_C tt_RU "},
      {25, " el_GR "},
      {27, " he_IL iw_IL "},
      {28, " ur_PK ur_IN fa_IR "},
      {29, " et_EE lv_LV lt_LT "},
      {30, " vi_VN "},
      {40, " th_TH "},
  };
  // az_AZ_C appears twice, so its identifier decides: 0x042C gives 26 and 0x082C gives 24. It is
  // checked first because the groups below are keyed by name only.
  if (name == "az_AZ_C") return lcid == 0x042C ? 26 : 24;
  if (name == "tr_TR") return 26;
  // Two-letter names such as "nb" compare unequal here without error, since compare clamps the
  // length to the string's size.
  if (name.compare(0, 3, "ar_") == 0) return 28;
  // Padding both sides with spaces makes only a whole name match, so " sr_YU " can never be found
  // inside a longer entry.
  for (const auto &g : groups)
    if (std::strstr(g.names, (" " + name + " ").c_str()) != nullptr) return g.code;
  return 0;
}

// Walks the documented rows in order against the library table, index by index, so duplicate
// identifiers such as the several 0409 rows must also appear in the same order.
TEST(LcidLocaleTable, EveryRowHasItsNameAndCodeAndTheSearchEndsAtTheEndRow) {
  std::stringstream rows(kLocaleRows);
  std::string item;
  size_t i = 0;
  // Items after the first keep a leading space from the comma; the >> reads below skip it.
  while (std::getline(rows, item, ',')) {
    std::stringstream fields(item);
    std::string hex, name;
    fields >> hex >> name;
    // Parsed as hexadecimal, so "0C01" becomes 3073.
    unsigned lcid = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
    SCOPED_TRACE(item);
    EXPECT_EQ(LcidLocaleTable[i].lcid, lcid);
    EXPECT_STREQ(LcidLocaleTable[i].name, name.c_str());
    EXPECT_EQ(LcidLocaleTable[i].code, ExpectedCode(lcid, name));
    ++i;
  }
  // The documented list holds 156 items; reaching this count also proves no row was skipped.
  EXPECT_EQ(i, 156u);
  // Searching for the first zero identifier must land exactly after the 156 rows, so no real row
  // may carry identifier 0.
  size_t end = 0;
  while (LcidLocaleTable[end].lcid != 0) ++end;
  EXPECT_EQ(end, 156u);
  EXPECT_STREQ(LcidLocaleTable[end].name, "en_US");
  EXPECT_EQ(LcidLocaleTable[end].code, 0);
}

// Sets the thread's locale for one test and restores the code set after.
class ThreadLocale : public ::testing::Test {
 protected:
  // InitMbutilExt returns the code that was current before, so this saves it while also setting
  // code 0 for the test.
  void SetUp() override { before_ = InitMbutilExt(0); }
  // The saved code is restored last, after the thread's locale is cleared.
  void TearDown() override {
    SetThreadLocale(0);
    InitMbutilExt(before_);
  }
  int before_ = 0;
};

// The sort bits above the low 16 are ignored, so 0x00020411 acts like 0x0411. An identifier with
// no row, 0x0499, falls back to code 0.
TEST_F(ThreadLocale, InitMbutilTakesTheCodeSetOfTheThreadsLanguage) {
  struct Case {
    unsigned lcid;
    int code;
    bool multibyte;
    unsigned char japanese;
    const char *shortName;
  } cases[] = {
      {0x0411, 5, true, 1, "SJIS"},     {0x0004, 9, true, 0, "BIG5"},  // sublanguage 0 read as 0x0404
      {0x0804, 7, true, 0, "GB2312"},   {0x0409, 0, false, 0, "WESTERN"}, {0x0419, 24, false, 0, "1251"},
      {0x0412, 11, true, 0, "KSC_5601_87"}, {0x0499, 0, false, 0, "WESTERN"},  // no row
      {0x00020411, 5, true, 1, "SJIS"},  // the sort bits are not looked at
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lcid);
    ASSERT_TRUE(SetThreadLocale(c.lcid));
    // Forcing 12 on every pass makes the value InitMbutil returns known, whatever the previous
    // pass chose.
    InitMbutilExt(12);
    EXPECT_EQ(InitMbutil(), 12);  // the code current before
    char name[16] = "x";
    EXPECT_STREQ(SetCodePage(99, name), c.shortName);
    EXPECT_EQ(mbIsMultiByte(), c.multibyte);
    // mbIsJapanese returns an unsigned char, and it is 1 only for the Japanese rows here.
    EXPECT_EQ(mbIsJapanese(), c.japanese);
  }
}

// The fixture's TearDown clears this thread's locale afterwards; the new thread starts with its
// own value, which must differ from 0x0411.
TEST_F(ThreadLocale, TheLocaleIsPerThread) {
  SetThreadLocale(0x0411);
  unsigned other = 0;
  std::thread([&] { other = GetThreadLocale(); }).join();
  EXPECT_EQ(GetThreadLocale(), 0x0411u);
  EXPECT_NE(other, 0x0411u);
}

// For each code, SetCodePage gives the short name, SetCharset the charset name and mbmaxcharlenExt
// the longest character. Code 6 shares the SJIS short name but has no charset name and a maximum
// of 1, and code 31 has no names at all.
TEST(CodeSet, NamesOfEveryCode) {
  char text[32];
  struct Case {
    int code;
    const char *shortName, *iana;
    int max;
  } cases[] = {
      {0, "WESTERN", "windows-1252", 1}, {1, "8859_1", "iso-8859-1", 1}, {3, "2022_JP", "iso-2022-jp", 1},
      {4, "EUC", "euc-jp", 3},           {5, "SJIS", "shift_jis", 2},    {6, "SJIS", "", 1},
      {9, "BIG5", "big5", 2},            {10, "EUC_H", "euc-tw", 4},     {11, "KSC_5601_87", "euc-kr", 2},
      {12, "KSC_5601_92", "", 2},        {13, "EUC_K", "euc-kr", 2},     {17, "8859_5", "iso-8859-5", 1},
      {21, "8859_9", "iso-8859-9", 1},   {22, "8859_10", "", 1},         {24, "1251", "windows-1251", 1},
      {30, "1258", "windows-1258", 1},   {40, "874", "windows-874", 1},  {42, "2022_KR", "iso-2022-kr", 1},
      {64, "UTF16", "utf-16", 1},        {65, "UTF8", "utf-8", 1},       {31, "", "", 1},
  };
  int before = InitMbutilExt(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    InitMbutilExt(c.code);
    EXPECT_STREQ(SetCodePage(0, text), c.shortName);
    SetCharset(text, c.code);
    EXPECT_STREQ(text, c.iana);
    EXPECT_EQ(mbmaxcharlenExt(c.code), c.max);
  }
  InitMbutilExt(before);
  size_t rows = 0;
  while (CharsetAliasTable[rows].alias[0] != '\0') ++rows;
  // The alias table ends at its first row with an empty alias, after 35 rows.
  EXPECT_EQ(rows, 35u);
}

// The name is rewritten in place. iso-8859-3 is returned unchanged but not null, while utf-8
// yields null, and a null input gives null.
TEST(CodeSet, MapToWindowsCharsetName) {
  struct Case {
    const char *in, *out;
    bool returned;
  } cases[] = {{"iso-8859-15", "windows-1252", true}, {"iso-8859-1", "windows-1252", true},
               {"iso-8859-2", "windows-1250", true},  {"iso-8859-9", "windows-1254", true},
               {"iso-8859-3", "iso-8859-3", true},    {"utf-8", "utf-8", false}};
  for (const Case &c : cases) {
    // Sixteen bytes hold the longest result, "windows-1252" with its NUL (13 bytes).
    char name[16];
    std::strcpy(name, c.in);
    char *result = MapToWindowsCharsetName(name);
    EXPECT_EQ(result != nullptr, c.returned) << c.in;
    EXPECT_STREQ(name, c.out);
  }
  EXPECT_EQ(MapToWindowsCharsetName(nullptr), nullptr);
}

// Each case gives a code, the bytes, the most bytes allowed and the expected length, where -1
// means invalid. Example for code 4: 8F A1 41 with a limit of 3 reads the trail 41 and rejects it.
// With a limit of 2, below the three bytes lead 8F needs, it reports 3 without reading the trails.
// A limit of 0 gives 0.
TEST(LengthRules, EveryMultibyteCode) {
  struct Case {
    int code;
    const char *bytes;
    unsigned max;
    int length;
  } cases[] = {
      {4, "\xA4\xA2", 3, 2},     {4, "\x8E\xB1", 3, 2},     {4, "\x8E\xE0", 3, -1},    {4, "\x8F\xA1\xA1", 3, 3},
      {4, "\x8F\xA1\x41", 3, -1}, {4, "\x8F\xA1\x41", 2, 3}, {4, "\x8F", 1, 3},         {4, "\x80", 3, -1},
      {5, "\x82\xA0", 2, 2},     {5, "\x95\x5C", 2, 2},     {5, "\xB1", 2, 1},         {5, "\x82\x3F", 2, -1},
      {5, "\x80", 2, -1},        {5, "\xA0", 2, -1},        {5, "\xF0\x40", 2, -1},    {5, "\x82", 1, 2},
      {7, "\xB0\xA1", 2, 2},     {8, "\xB0\x41", 2, -1},    {13, "\xB0\xA1", 2, 2},    {9, "\xA4\x40", 2, 2},
      {9, "\xA4\xA1", 2, 2},     {9, "\xA4\x80", 2, -1},    {10, "\xC4\xA1", 4, 2},    {10, "\x8E\xA2\xA1\xA1", 4, 4},
      {10, "\x8E\xB1\xA1\xA1", 4, -1}, {10, "\x8E\xA2\xA1", 2, 4}, {11, "\x81\x41", 2, 2}, {11, "\x81\x5B", 2, -1},
      {11, "\x81\x61", 2, 2},    {12, "\x84\x41", 2, 2},    {12, "\xD4\x41", 2, -1},   {12, "\xE0\x7F", 2, -1},
      {3, "\x1B$B", 4, 1},       {65, "\xE3\x81\x82", 4, 1}, {0, "", 4, 1},             {5, "", 2, 0},
      {5, "A", 2, 1},            {5, "\x82\xA0", 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << testing::PrintToString(std::string(c.bytes)));
    // An exact copy on the heap: a rule that reads past the terminator trips
    // the address checker.
    size_t n = std::strlen(c.bytes) + 1;
    // The copy has exactly the string's bytes plus its NUL, with no slack after the terminator.
    std::unique_ptr<unsigned char[]> p(new unsigned char[n]);
    std::memcpy(p.get(), c.bytes, n);
    EXPECT_EQ(mblenExt(p.get(), c.max, c.code), c.length);
    // Never below 1, even for invalid or empty input, so a walk always moves forward.
    EXPECT_GE(mbbytesinchartype(p.get(), c.code), 1);
  }
  EXPECT_EQ(mblenExt(nullptr, 2, 5), 0);
  // A character cut at the terminator is one byte for the walks.
  EXPECT_EQ(mbbytesinchartype(reinterpret_cast<const unsigned char *>("\x8F\xA1"), 4), 1);
}

TEST(LengthRules, LeadBytes) {
  struct Case {
    int code;
    int byte;
    int lead;
  } cases[] = {{4, 0xA1, 1}, {4, 0x8E, 1}, {4, 0x8F, 1}, {4, 0x90, 0}, {5, 0x81, 1}, {5, 0x9F, 1}, {5, 0xA1, 0},
               {5, 0xE0, 1}, {5, 0xF0, 0}, {6, 0x81, 0}, {3, 0xA1, 0}, {9, 0xA1, 1}, {10, 0x8E, 1}, {11, 0x81, 1},
               {12, 0xD4, 0}, {12, 0xD8, 1}, {13, 0xFE, 1}, {14, 0xA1, 0}, {5, 'A', 0}, {5, -126, 1}};
  // -126 is 0x82 in signed form and counts as a Shift_JIS lead byte, just like 0x82.
  for (const Case &c : cases) EXPECT_EQ(isleadbyteExt(c.byte, c.code), c.lead) << c.code << " " << c.byte;
}

// Shift_JIS: "A", HIRAGANA A (82 A0), the kanji 95 5C whose trail byte is
// a backslash, a half-width kana B1, and "B".
const char kSjis[] = "A\x82\xA0\x95\x5C\xB1" "B";

// InitMbutil runs first because a code chosen before the layer is initialised is replaced by the
// first initialising call.
class ShiftJis : public ::testing::Test {
 protected:
  void SetUp() override {
    InitMbutil();
    before_ = InitMbutilExt(5);
  }
  void TearDown() override { InitMbutilExt(before_); }
  int before_ = 0;
};

TEST_F(ShiftJis, CutsNeverSplitACharacter) {
  // mbidx keeps the most whole characters within n bytes. n=2 falls inside 82 A0 (bytes 1 and 2),
  // so the result is 1; n=3 ends that character, so 3; and 100 is clamped to the length 7.
  EXPECT_EQ(mbidx(kSjis, 2), 1u);
  EXPECT_EQ(mbidx(kSjis, 3), 3u);
  EXPECT_EQ(mbidx(kSjis, 100), 7u);
  EXPECT_EQ(mbnextidx(kSjis, 0), 1u);
  EXPECT_EQ(mbnextidx(kSjis, 2), 3u);  // inside the kana: the next character after its start
  // At the terminator there is no next character, so the result is 0.
  EXPECT_EQ(mbnextidx(kSjis, 7), 0u);
  // 95 5C starts at 3 and is two bytes long, so the next character is at 5.
  EXPECT_EQ(mbnextchar(kSjis, 3), kSjis + 5);

  char dst[8];
  std::memset(dst, 'x', sizeof dst);
  mbstrncpy(dst, kSjis, 2);  // cut inside 82 A0: "A" and a NUL
  EXPECT_EQ(std::string(dst, 3), std::string("A\0x", 3));
  std::memset(dst, 'x', sizeof dst);
  mbstrncpy(dst, kSjis, 3);  // on a boundary: strncpy, no NUL added
  EXPECT_EQ(std::string(dst, 4), std::string("A\x82\xA0x"));
  // With a limit of 4, the cut would split 95 5C, so only the 3 bytes of whole characters are
  // copied and counted.
  EXPECT_EQ(mbstrncpyi(dst, kSjis, 4), 3u);
  EXPECT_EQ(mbstrncpyi(dst, "ab", 4), 2u);
  EXPECT_EQ(mbstrncpy(dst, nullptr, 4), dst);
}

// Searches step a whole character at a time, so the trail 5C of 95 5C is never taken for '\\'.
TEST_F(ShiftJis, SearchesMatchOnlyOnCharacterBoundaries) {
  EXPECT_EQ(mbstrchr(kSjis, '\\'), nullptr);
  EXPECT_EQ(mbstrrchr(kSjis, '\\'), nullptr);
  EXPECT_EQ(mbstrchr(kSjis, 'B'), kSjis + 6);
  EXPECT_EQ(mbstrchr(kSjis, 0), kSjis + 7);
  EXPECT_EQ(mbstrchr(kSjis, static_cast<signed char>(0x95)), kSjis + 3);
  // As an int, 0x95 is 149, while the lead byte read as a signed char is -107, so nothing matches.
  EXPECT_EQ(mbstrchr(kSjis, 0x95), nullptr);  // compared as a signed char
  EXPECT_EQ(mbstrchr(nullptr, 'A'), nullptr);
  EXPECT_EQ(mbstrstr(kSjis, "\\\xB1"), nullptr);
  EXPECT_EQ(mbstrstr(kSjis, "\x95\x5C"), kSjis + 3);
  // A null needle returns the haystack itself.
  EXPECT_EQ(mbstrstr(kSjis, nullptr), kSjis);
  EXPECT_EQ(mbstrstr(nullptr, "A"), nullptr);
  const char twice[] = "a\x95\x5C" "a\x95\x5C";
  // The later of the two kanji starts at 4: 'a' is 1 byte and the first kanji is 2, so the second
  // 'a' is at 3.
  EXPECT_EQ(mbstrrstr(twice, "\x95\x5C"), twice + 4);
  EXPECT_EQ(mbstrrstr(twice, "\\"), nullptr);
  // In the set "\\B", the backslash never matches inside the kanji, so the first hit is 'B' at 6.
  EXPECT_EQ(mbstrpbrk(kSjis, "\\B"), kSjis + 6);
  EXPECT_EQ(mbstrpbrk(kSjis, "\xB1"), kSjis + 5);
  EXPECT_EQ(mbstrcspn(kSjis, "\\"), 7u);
  // The double-byte set member 82 A0 matches the hiragana at 1.
  EXPECT_EQ(mbstrcspn(kSjis, "\x82\xA0"), 1u);
}

TEST_F(ShiftJis, ComparisonsAndCase) {
  struct Case {
    const char *a, *b;
    int stricmp;
  } cases[] = {{"abc", "ABC", 0},  {"ab", "abc", -1}, {"abc", "ab", 1}, {"a\x82\xA0", "A\x82\xA0", 0},
               {"\x82\xA0", "a", 1}, {"a", "\x82\xA0", -1}, {"b", "A", 1}, {"\x82\xA0", "\x82\xA1", -1}};
  // Only ASCII letters fold. A double-byte character sorts above 'a', and results are exactly -1,
  // 0 or 1.
  for (const Case &c : cases) EXPECT_EQ(mbstricmp(c.a, c.b), c.stricmp) << c.a << " " << c.b;
  EXPECT_EQ(mbstricmp(nullptr, "a"), 0);

  EXPECT_EQ(mbstrnicmp("abX", "ABy", 2), 0);
  EXPECT_LT(mbstrnicmp("abX", "ABy", 3), 0);
  EXPECT_EQ(mbstrnicmp("ab", "ab", 5), 0);
  // When the limit runs past both strings, the shorter string compares as -1.
  EXPECT_EQ(mbstrnicmp("ab", "abc", 5), -1);
  EXPECT_GT(mbstrnicmp("abc", "ab", 5), 0);
  EXPECT_EQ(mbcharcmp("\x82\xA0x", "\x82\xA0y", 2), 0);
  // mbcharcmp compares bytes with case, so 'a' and 'A' differ.
  EXPECT_NE(mbcharcmp("a", "A", 1), 0);

  char text[] = "ab\x82\xA0\x95\x5C" "c";
  // Returns the length, 7; the double-byte characters are not changed.
  EXPECT_EQ(mbstrtoupper(text), 7u);
  EXPECT_STREQ(text, "AB\x82\xA0\x95\x5C" "C");
  char lower[] = "\x95\x5A" "A";  // trail 5A is 'Z': left alone
  mbstrtolower(lower);
  EXPECT_STREQ(lower, "\x95\x5A" "a");
  EXPECT_EQ(mbstrtoupper(nullptr), 0u);
}

// Runs of delimiters are skipped, and a string made only of delimiters yields null at once.
TEST_F(ShiftJis, TokensUseWholeCharacterDelimiters) {
  char text[] = "a,,b";
  EXPECT_STREQ(mbstrtok(text, ","), "a");
  EXPECT_STREQ(mbstrtok(nullptr, ","), "b");
  EXPECT_EQ(mbstrtok(nullptr, ","), nullptr);
  char only[] = ",,";
  EXPECT_EQ(mbstrtok(only, ","), nullptr);
  // The delimiter "\" never splits the kanji 95 5C; the double-byte
  // delimiter 82 A0 is cleared whole.
  char kanji[] = "\x95\x5C\\x\x82\xA0y";
  EXPECT_STREQ(mbstrtok(kanji, "\\\x82\xA0"), "\x95\x5C");
  EXPECT_STREQ(mbstrtok(nullptr, "\\\x82\xA0"), "x");
  // The double-byte delimiter at 4 and 5 is cleared whole.
  EXPECT_EQ(kanji[4], '\0');
  EXPECT_EQ(kanji[5], '\0');
  EXPECT_STREQ(mbstrtok(nullptr, "\\\x82\xA0"), "y");

  // One position per thread: another thread's tokens do not move this one.
  char mine[] = "1 2";
  // The position is kept per thread, so the other thread's two calls leave this one able to return
  // "2".
  EXPECT_STREQ(mbstrtok(mine, " "), "1");
  std::thread([] {
    char theirs[] = "x y z";
    mbstrtok(theirs, " ");
    mbstrtok(nullptr, " ");
  }).join();
  EXPECT_STREQ(mbstrtok(nullptr, " "), "2");
}

// On success the offset is left untouched (still 99). On failure it is the start of the bad
// character: "AB\x82\x3F" and the cut "AB\x82" both give 2.
TEST_F(ShiftJis, ValidationAndCounterpartLength) {
  struct Case {
    const char *text;
    int valid;
    unsigned offset;
  } cases[] = {{"A\x82\xA0\xB1", 1, 99}, {"A\x80" "B", 0, 1}, {"AB\x82\x3F", 0, 2}, {"AB\x82", 0, 2}, {"", 1, 99}};
  for (const Case &c : cases) {
    unsigned offset = 99;
    size_t n = std::strlen(c.text) + 1;
    std::unique_ptr<char[]> p(new char[n]);
    std::memcpy(p.get(), c.text, n);
    EXPECT_EQ(mbvalidatestring(p.get(), &offset, 5), c.valid) << c.text;
    EXPECT_EQ(offset, c.offset) << c.text;
  }
  unsigned offset = 0;
  // A null string counts as invalid.
  EXPECT_EQ(mbvalidatestring(nullptr, &offset, 5), 0);
  // EUC-JP: a three-byte character cut at the terminator stops at its start.
  EXPECT_EQ(mbvalidatestring("a\x8F\xA1", &offset, 4), 0);
  EXPECT_EQ(offset, 1u);

  // In EUC-JP a half-width kana takes two bytes.
  EXPECT_EQ(MaxStringLengthOnWinAndUnix(reinterpret_cast<const unsigned char *>(kSjis)), 8u);
  // B1 is a whole half-width character; 82 alone is only a lead byte.
  EXPECT_TRUE(ismbcprint(0xB1));
  EXPECT_FALSE(ismbcprint(0x82));
}

// Keeps the most bytes within n without splitting a sequence. "a" plus E3 81 82 with n=3 keeps 1,
// and a four-byte sequence with n=3 keeps 0. Stray bytes such as 80 or FF each count as one.
TEST(Utf8Limit, CutsOnWholeSequences) {
  struct Case {
    const char *text;
    unsigned n, limit;
  } cases[] = {{"a\xE3\x81\x82", 3, 1}, {"a\xE3\x81\x82", 4, 4}, {"a\xE3\x81\x82", 10, 4}, {"\xC3\xA9\xC3\xA9", 3, 2},
               {"\xF0\x9F\x98\x80z", 3, 0}, {"\x80\x80\x80", 2, 2}, {"\xFF" "abc", 2, 2}, {"", 0, 0}};
  for (const Case &c : cases) EXPECT_EQ(UTF8Limit(c.text, c.n), c.limit) << c.text << " " << c.n;
  // A null text keeps nothing.
  EXPECT_EQ(UTF8Limit(nullptr, 3), 0u);
}

// Code 1 is single-byte, so the functions act bytewise like the C library.
TEST(SingleByte, FunctionsFollowTheCLibrary) {
  InitMbutil();
  int before = InitMbutilExt(1);
  EXPECT_FALSE(mbIsMultiByte());
  EXPECT_EQ(mbidx("ab", 7), 7u);  // the count itself, unchecked
  EXPECT_EQ(mbnextidx("ab", 0), 1u);
  EXPECT_EQ(mbnextidx("ab", 1), 0u);
  const char accented[] = "a\xE9";
  // Unlike the Shift_JIS case, the int 0xE9 still finds the byte.
  EXPECT_EQ(mbstrchr(accented, 0xE9), accented + 1);  // strchr: any byte value
  // As a signed char, 0xE9 is -23, below 'a' at 97.
  EXPECT_EQ(mbcharcmp("\xE9", "a", 1), -1);  // signed: 0xE9 is below 'a'
  unsigned offset = 0;
  EXPECT_EQ(mbvalidatestring("\x80", &offset, 5), 1);  // no check in a single-byte code set
  InitMbutilExt(before);
}

}  // namespace
