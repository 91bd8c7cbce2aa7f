// The code-set rows, the converter alias table and the locale identifier
// table, with the one engine that reads character lengths from the rows.
#include "mbutil/codeset_table.h"

#include <cstddef>

#include "qx/cmn/mbutil.h"

namespace qxcmn {
namespace {

// Builds at compile time the code-set rows, each holding a code, a short name, a converter name,
// two flags and the byte forms its characters take, plus the routines that measure a character or
// test a lead byte against one row. R, R2 and R3 assemble up to three byte ranges, Form joins a
// lead range, a length and trail ranges, and Single and Multi assemble whole rows. CodeSetOf finds
// the row for a code, and RowCharLength and RowIsLeadByte read only the forms of the row they are
// given. The alias and identifier tables at the end are plain C data. None fills all three slots
// with kNoRange, which holds no byte.
constexpr ByteRanges None{{kNoRange, kNoRange, kNoRange}};
// R(0xA1, 0xFE) holds 0xA1 through 0xFE inclusive; R2 and R3 add a second and a third range, and a
// byte matches when any one of them holds it.
constexpr ByteRanges R(uint8_t a, uint8_t b) { return {{{a, b}, kNoRange, kNoRange}}; }
constexpr ByteRanges R2(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return {{{a, b}, {c, d}, kNoRange}}; }
constexpr ByteRanges R3(uint8_t a, uint8_t b, uint8_t c, uint8_t d, uint8_t e, uint8_t f) {
  return {{{a, b}, {c, d}, {e, f}}};
}
// t1 to t3 apply to the second through fourth bytes, so a two-byte form uses only t1 and leaves
// the rest None.
constexpr CharForm Form(ByteRanges lead, uint8_t length, ByteRanges t1 = None, ByteRanges t2 = None,
                        ByteRanges t3 = None) {
  return {lead, length, {t1, t2, t3}};
}
// A length of 0 marks an unused form slot; when the first slot is unused, RowCharLength treats the
// whole row as single-byte.
constexpr CharForm kNoForm{None, 0, {None, None, None}};
constexpr ByteRanges kHigh = R(0xA1, 0xFE);

// A single-byte row: every byte is a character.
constexpr CodeSetRow Single(int32_t code, const char *shortName, const char *converter) {
  // With no forms and a longest character of one byte, RowCharLength returns 1 for every byte of
  // such a row.
  return {code, shortName, converter, false, false, 1, {kNoForm, kNoForm, kNoForm}};
}
constexpr CodeSetRow Multi(int32_t code, const char *shortName, const char *converter, bool japanese, uint8_t max,
                           CharForm a = kNoForm, CharForm b = kNoForm, CharForm c = kNoForm) {
  // Sets the multibyte flag; max is the bound that RowCharBytes passes to RowCharLength.
  return {code, shortName, converter, true, japanese, max, {a, b, c}};
}

// ISO-2022-JP is multibyte and Japanese for the flags, but its bytes carry
// no lengths: its escapes switch modes. UTF-8 and UTF-16 are walked byte by
// byte.
constexpr CodeSetRow kRows[] = {
    Single(0, "WESTERN", "windows-1252"),
    Single(1, "8859_1", "iso-8859-1"),
    Single(2, "8859_15", "iso-8859-15"),
    Multi(3, "2022_JP", "iso-2022-jp", true, 1),
    Multi(4, "EUC", "euc-jp", true, 3, Form(kHigh, 2, kHigh), Form(R(0x8E, 0x8E), 2, R(0xA1, 0xDF)),
          Form(R(0x8F, 0x8F), 3, kHigh, kHigh)),
    Multi(5, "SJIS", "shift_jis", true, 2, Form(R2(0x81, 0x9F, 0xE0, 0xEF), 2, R(0x40, 0xFC)),
          Form(R(0xA1, 0xDF), 1)),
    Single(6, "SJIS", "windows-1252"),
    Multi(7, "GB2312", "gb2312", false, 2, Form(kHigh, 2, kHigh)),
    Multi(8, "EUC_C", "euc-cn", false, 2, Form(kHigh, 2, kHigh)),
    Multi(9, "BIG5", "big5", false, 2, Form(kHigh, 2, R2(0x40, 0x7E, 0xA1, 0xFE))),
    Multi(10, "EUC_H", "euc-tw", false, 4, Form(kHigh, 2, kHigh), Form(R(0x8E, 0x8E), 4, R(0xA2, 0xB0), kHigh, kHigh)),
    Multi(11, "KSC_5601_87", "cp949", false, 2, Form(R(0x81, 0xFE), 2, R3(0x41, 0x5A, 0x61, 0x7A, 0x81, 0xFE))),
    Multi(12, "KSC_5601_92", "johab", false, 2,
          Form(R3(0x84, 0xD3, 0xD8, 0xDE, 0xE0, 0xF9), 2, R2(0x41, 0x7E, 0x81, 0xFE))),
    Multi(13, "EUC_K", "euc-kr", false, 2, Form(kHigh, 2, kHigh)),
    Single(14, "8859_2", "iso-8859-2"),
    Single(15, "8859_3", "iso-8859-3"),
    Single(16, "8859_4", "iso-8859-4"),
    Single(17, "8859_5", "iso-8859-5"),
    Single(18, "8859_6", "iso-8859-6"),
    Single(19, "8859_7", "iso-8859-7"),
    Single(20, "8859_8", "iso-8859-8"),
    Single(21, "8859_9", "iso-8859-9"),
    Single(22, "8859_10", "iso-8859-10"),
    Single(23, "1250", "windows-1250"),
    Single(24, "1251", "windows-1251"),
    Single(25, "1253", "windows-1253"),
    Single(26, "1254", "windows-1254"),
    Single(27, "1255", "windows-1255"),
    Single(28, "1256", "windows-1256"),
    Single(29, "1257", "windows-1257"),
    Single(30, "1258", "windows-1258"),
    Single(40, "874", "windows-874"),
    Single(41, "2022_CN", "windows-1252"),
    Single(42, "2022_KR", "windows-1252"),
    Single(64, "UTF16", "utf-16"),
    Single(65, "UTF8", "utf-8"),
};
// Returned for any code that no row holds: single-byte, empty short name, windows-1252 converter.
constexpr CodeSetRow kUnknown = Single(-1, "", "windows-1252");

// Strictly increasing codes also rule out duplicates. Because the rows for codes 0 to 30 are
// written in sequence, each of them sits at the index equal to its code, which CodeSetOf relies
// on.
constexpr bool RowsInCodeOrder() {
  for (size_t i = 1; i < sizeof kRows / sizeof kRows[0]; ++i)
    if (kRows[i - 1].code >= kRows[i].code) return false;
  return true;
}
static_assert(RowsInCodeOrder(), "code-set rows are ordered by code");
static_assert(kRows[5].code == CS_SJIS && kRows[10].code == CS_EUC_H && kRows[35].code == CS_UTF8, "row order");

}  // namespace

const CodeSetRow &CodeSetOf(int code) {
  // Codes 0 to 30 index the array directly; for example, code 9 is kRows[9], the Big5 row. Larger
  // codes such as 65 are found by a linear scan, and codes no row holds, such as 31 or -5, fall to
  // kUnknown.
  if (code >= 0 && code <= 30) return kRows[code];
  for (const CodeSetRow &row : kRows)
    if (row.code == code) return row;
  return kUnknown;
}

int RowCharLength(const CodeSetRow &row, const unsigned char *p, unsigned max) {
  // Rows without forms (the single-byte rows and ISO-2022-JP) report 1 before p is looked at, so
  // even a null p gives 1 for them.
  if (row.forms[0].length == 0) return 1;
  // For rows with forms, a null pointer, a NUL byte or no room gives 0, which RowCharBytes raises
  // to 1.
  if (p == nullptr || *p == 0 || max == 0) return 0;
  if (*p < 0x80) return 1;
  // Forms are tried in order, and the first whose lead range holds the byte decides. In Shift_JIS,
  // 0x82 0xA0 matches the first form with trail 0xA0 in 0x40-0xFC and gives 2, while 0xB1 matches
  // the second form and gives 1.
  for (const CharForm &form : row.forms) {
    if (form.length == 0 || !form.lead.Holds(*p)) continue;
    // A NUL is in no trail range, so the check never reads past one.
    for (unsigned i = 1; i < form.length && i < max; ++i)
      if (!form.trail[i - 1].Holds(p[i])) return -1;
    // When max is below the form's length, only the first max bytes are checked but the full
    // length is still returned; EUC-TW 0x8E 0xA2 with max 2 gives 4.
    return form.length;
  }
  // A high byte that starts no form gives -1, such as 0x80 in Shift_JIS or 0xA0 in EUC-KR.
  return -1;
}

// Only forms of two or more bytes count. Shift_JIS half-width kana 0xA1-0xDF are therefore not
// lead bytes, and rows without forms have no lead bytes at all.
bool RowIsLeadByte(const CodeSetRow &row, unsigned b) {
  for (const CharForm &form : row.forms)
    if (form.length >= 2 && form.lead.Holds(b)) return true;
  return false;
}

}  // namespace qxcmn

extern "C" {

// Each row pairs an alias with a converter name and a code-set code. The alias "ISO-2022" appears
// three times and is told apart only by converter and code. A row with empty names and code 0
// closes the table.
const CharsetAliasRow CharsetAliasTable[] = {
    {"LATIN-1", "iso-8859-1", 1},     {"ibm-819", "iso-8859-1", 1},      {"ibm-912", "iso-8859-2", 14},
    {"ibm-913", "iso-8859-3", 15},    {"ibm-914", "iso-8859-4", 16},     {"ibm-915", "iso-8859-5", 17},
    {"ibm-916", "iso-8859-8", 20},    {"ibm-920", "iso-8859-9", 21},     {"ibm-923", "iso-8859-15", 2},
    {"ibm-943", "shift_jis", 5},      {"ibm-949", "euc-kr", 11},         {"ibm-964", "euc-tw", 10},
    {"ibm-970", "euc-kr", 13},        {"ibm-1089", "iso-8859-6", 18},    {"ibm-1162", "windows-874", 40},
    {"ibm-1363", "cp949", 11},        {"ibm-1370", "big5", 9},           {"ibm-1383", "euc-cn", 8},
    {"ibm-1386", "gb2312", 7},        {"ibm-4909", "iso-8859-7", 19},    {"ibm-5346", "windows-1250", 23},
    {"ibm-5347", "windows-1251", 24}, {"ibm-5348", "windows-1252", 0},   {"ibm-5349", "windows-1253", 25},
    {"ibm-5350", "windows-1254", 26}, {"ibm-5351", "windows-1255", 27},  {"ibm-5352", "windows-1256", 28},
    {"ibm-5353", "windows-1257", 29}, {"ibm-5354", "windows-1258", 30},  {"ibm-33722", "euc-jp", 4},
    {"ISO-2022", "iso-2022-jp", 3},   {"ISO-2022", "iso-2022-cn", 41},   {"ISO-2022", "iso-2022-kr", 42},
    {"UTF8", "utf-8", 65},            {"UTF16", "utf-16", 64},           {"", "", 0},
};
static_assert(sizeof CharsetAliasTable / sizeof CharsetAliasTable[0] == 35 + 1, "35 aliases and the end row");

// Each row maps a Windows locale identifier to a locale name and a code-set code of kRows, such as
// 28 (windows-1256) for the Arabic rows. Identifiers repeat (0x0409 carries six names), and so do
// names (sr_YU sits under two identifiers). The end row has identifier 0 but still names en_US,
// and Supported in locale_names.cpp compares that name before it stops.
const LcidLocaleRow LcidLocaleTable[] = {
    {0x0400, "en_US", 0},
    {0x0800, "en_US", 0},
    {0x0401, "ar_SA", 28},
    {0x0801, "ar_IQ", 28},
    {0x0C01, "ar_EG", 28},
    {0x1001, "ar_LY", 28},
    {0x1401, "ar_DZ", 28},
    {0x1801, "ar_MA", 28},
    {0x1C01, "ar_TN", 28},
    {0x2001, "ar_OM", 28},
    {0x2401, "ar_YE", 28},
    {0x2801, "ar_SY", 28},
    {0x2C01, "ar_JO", 28},
    {0x3001, "ar_LB", 28},
    {0x3401, "ar_KW", 28},
    {0x3801, "ar_AE", 28},
    {0x3C01, "ar_BH", 28},
    {0x4001, "ar_QA", 28},
    {0x0402, "bg_BG", 24},
    {0x0403, "ca_ES", 0},
    {0x0404, "zh_TW", 9},
    {0x0804, "zh_CN", 7},
    {0x0C04, "zh_HK", 9},
    {0x1004, "zh_SG", 7},
    {0x1404, "zh_MO", 7},
    {0x0405, "cs_CZ", 23},
    {0x0406, "da_DK", 0},
    {0x0407, "de_DE", 0},
    {0x0807, "de_CH", 0},
    {0x0C07, "de_AT", 0},
    {0x1007, "de_LU", 0},
    {0x1407, "de_LI", 0},
    {0x0408, "el_GR", 25},
    {0x0409, "en_US", 0},
    {0x0409, "en_AS", 0},
    {0x0409, "en_GU", 0},
    {0x0409, "en_MH", 0},
    {0x0409, "en_MP", 0},
    {0x0409, "en_UM", 0},
    {0x0809, "en_GB", 0},
    {0x0C09, "en_AU", 0},
    {0x1009, "en_CA", 0},
    {0x1409, "en_NZ", 0},
    {0x1809, "en_IE", 0},
    {0x1C09, "en_ZA", 0},
    {0x2009, "en_JM", 0},
    {0x2409, "en_VI", 0},
    {0x2809, "en_BZ", 0},
    {0x2C09, "en_TT", 0},
    {0x3009, "en_ZW", 0},
    {0x3409, "en_PH", 0},
    {0x040A, "es_ES_T", 0},
    {0x080A, "es_MX", 0},
    {0x0C0A, "es_ES", 0},
    {0x100A, "es_GT", 0},
    {0x140A, "es_CR", 0},
    {0x180A, "es_PA", 0},
    {0x1C0A, "es_DO", 0},
    {0x200A, "es_VE", 0},
    {0x240A, "es_CO", 0},
    {0x280A, "es_PE", 0},
    {0x2C0A, "es_AR", 0},
    {0x300A, "es_EC", 0},
    {0x340A, "es_CL", 0},
    {0x380A, "es_UY", 0},
    {0x3C0A, "es_PY", 0},
    {0x400A, "es_BO", 0},
    {0x440A, "es_SV", 0},
    {0x480A, "es_HN", 0},
    {0x4C0A, "es_NI", 0},
    {0x500A, "es_PR", 0},
    {0x040B, "fi_FI", 0},
    {0x040C, "fr_FR", 0},
    {0x080C, "fr_BE", 0},
    {0x0C0C, "fr_CA", 0},
    {0x100C, "fr_CH", 0},
    {0x140C, "fr_LU", 0},
    {0x180C, "fr_MC", 0},
    {0x040D, "he_IL", 27},
    {0x040D, "iw_IL", 27},
    {0x040E, "hu_HU", 23},
    {0x040F, "is_IS", 0},
    {0x0410, "it_IT", 0},
    {0x0810, "it_CH", 0},
    {0x0411, "ja_JP", 5},
    {0x0412, "ko_KR", 11},
    {0x0413, "nl_NL", 0},
    {0x0813, "nl_BE", 0},
    {0x0414, "nb_NO", 0},
    {0x0814, "nn_NO", 0},
    {0x0414, "nb", 0},
    {0x0814, "nn", 0},
    {0x0414, "no", 0},
    {0x0414, "no_NO", 0},
    {0x0415, "pl_PL", 23},
    {0x0416, "pt_BR", 0},
    {0x0816, "pt_PT", 0},
    {0x0418, "ro_RO", 23},
    {0x0419, "ru_RU", 24},
    {0x081A, "sh_YU", 23},
    {0x0C1A, "sr_YU", 24},
    {0x041A, "sr_YU", 24},
    {0x041A, "hr_YU", 23},
    {0x041A, "hr_HR", 23},
    {0x041B, "sk_SK", 23},
    {0x041C, "sq_AL", 23},
    {0x041D, "sv_SE", 0},
    {0x081D, "sv_FI", 0},
    {0x041E, "th_TH", 40},
    {0x041F, "tr_TR", 26},
    {0x0420, "ur_PK", 28},
    {0x0820, "ur_IN", 28},
    {0x0421, "id_ID", 0},
    {0x0422, "uk_UA", 24},
    {0x0423, "be_BY", 24},
    {0x0424, "sl_SI", 23},
    {0x0425, "et_EE", 29},
    {0x0426, "lv_LV", 29},
    {0x0427, "lt_LT", 29},
    {0x0429, "fa_IR", 28},
    {0x042A, "vi_VN", 30},
    {0x042B, "hy_AM", 0},
    {0x042C, "az_AZ_C", 26},
    {0x082C, "az_AZ_C", 24},
    {0x042D, "eu_ES", 0},
    {0x042F, "mk_MK", 24},
    {0x0436, "af_ZA", 0},
    {0x0437, "ka_GE", 0},
    {0x0438, "fo_FO", 23},
    {0x0439, "hi_IN", 0},
    {0x043A, "mt_MT", 0},
    {0x043E, "ms_MY", 0},
    {0x083E, "ms_BN", 0},
    {0x043F, "kk_KZ", 24},
    {0x0441, "sw_KE", 0},
    {0x0443, "uz_UZ_L", 0},
    {0x0843, "uz_UZ_C", 24},
    {0x0444, "tt_RU", 24},
    {0x0445, "bn_IN", 0},
    {0x0446, "pa_IN", 0},
    {0x0447, "gu_IN", 0},
    {0x0448, "or_IN", 0},
    {0x0449, "ta_IN", 0},
    {0x044A, "te_IN", 0},
    {0x044B, "kn_IN", 0},
    {0x044C, "ml_IN", 0},
    {0x044D, "as_IN", 0},
    {0x044E, "mr_IN", 0},
    {0x044F, "sa_IN", 0},
    {0x0457, "kok_IN", 0},
    {0x0458, "mni_IN", 0},
    {0x0459, "sd_IN", 0},
    {0x0460, "ks_PK", 0},
    {0x0860, "ks_IN", 0},
    {0x0461, "ne_NP", 0},
    {0x0861, "ne_IN", 0},
    {0, "en_US", 0},
};
static_assert(sizeof LcidLocaleTable / sizeof LcidLocaleTable[0] == 156 + 1, "156 locales and the end row");

}  // extern "C"
