// The client character set, name lookups and descriptor queries.
#include <unicode/ucnv.h>

#include <atomic>
#include <cstring>
#include <string>

#include "charset_internal.h"
#include "charset_registry.h"
#include "qx/utl/charset.h"
#include "qxwin/codepage.h"

namespace qxutl {
namespace {

// Process-wide, set once at start-up; relaxed atomics keep concurrent readers
// well-defined without a lock.
std::atomic<int> g_code{0};
// Set only by SetClient, after the code; ClientCode treats false as a request to run InitMbutil
// before reading g_code.
std::atomic<bool> g_chosen{false};
// Records whether the client's descriptor allows more than one byte per character, computed once
// in SetClient rather than on each query.
std::atomic<bool> g_multibyte{false};

// Descriptor maps an out-of-range code to row 0, so an invalid code would be flagged from the
// Western descriptor; InitMbutilExt checks IsValidCode before calling.
void SetClient(int code) {
  g_code.store(code, std::memory_order_relaxed);
  g_multibyte.store(Descriptor(code).max_bytes > 1, std::memory_order_relaxed);
  g_chosen.store(true, std::memory_order_relaxed);
}

// The low 10 bits are the primary language and the rest the sublanguage: 0x0404 gives primary
// 0x04, sub 1, so Big5; 0x0804 gives sub 2, so GB2312; 0x0411 gives Shift_JIS; any other primary
// falls back to Western.
int CodeForLanguage(unsigned langid) {
  unsigned primary = langid & 0x3FF;
  unsigned sub = langid >> 10;
  switch (primary) {
    case 0x04: return (sub == 1 || sub == 3) ? kCodeBig5 : kCodeGb2312;
    case 0x11: return kCodeSjis;
    case 0x12: return kCodeKsc87;
    default: return kCodeWestern;
  }
}

// Windows reports the user's default language identifier, which CodeForLanguage decodes.
unsigned UserLanguage() { return GetUserDefaultLangID(); }

bool Contains(const std::string &s, const char *part) { return s.find(part) != std::string::npos; }

// Slides a window of strlen(part) bytes across s, comparing without case; a part longer than s is
// rejected before the loop. For example "ja_JP.sjis" contains "SJIS" at offset 6.
bool ContainsNoCase(const std::string &s, const char *part) {
  size_t n = std::strlen(part);
  if (n > s.size()) return false;
  for (size_t i = 0; i + n <= s.size(); ++i) {
    if (strncasecmp(s.c_str() + i, part, n) == 0) return true;
  }
  return false;
}

// Only the text after the first '.' or ';' is tested, or the whole name when neither occurs:
// "en_US.UTF-8" tests "UTF-8". The two substring tests are case sensitive; ucnv_compareNames,
// which ignores case and separators, catches spellings such as "utf8" when they form the whole
// remainder.
bool IsUtf8CharsetName(const char *name) {
  const char *rest = name;
  if (const char *sep = std::strpbrk(name, ".;")) rest = sep + 1;
  std::string r(rest);
  return Contains(r, "UTF-8") || Contains(r, "UTF_8") || ucnv_compareNames(rest, "UTF-8") == 0;
}

// kNameRules relies on order because parts contain one another: "8859-10" precedes "8859-1", the
// EUC variants precede bare "EUC", and "SJIS" precedes "JIS". Thus "ISO8859-15" falls to the
// "8859-1" rule and yields 0.
struct NameRule {
  bool any_case;
  const char *part;
  int code;
};

// Tested in order after the UTF-8 rule; the first part contained decides.
const NameRule kNameRules[] = {
    {false, "UTF_16", 64},      {false, "UTF-16", 64},      {false, "8859-10", 22},
    {false, "8859_10", 22},     {true, "WESTERN", 0},       {false, "1252", 0},
    {false, "8859-1", 0},       {false, "8859_1", 0},       {true, "EUC_H", 10},
    {true, "EUC_TW", 10},       {true, "EUC_C", 8},         {true, "EUC_ZH", 8},
    {true, "EUC_K", 13},        {true, "EUC-K", 13},        {true, "EUC", 4},
    {true, "SJIS", 5},          {true, "Shift_JIS", 5},     {true, "JIS", 3},
    {true, "GB", 7},            {true, "BIG5", 9},          {true, "KSC_5601_87", 11},
    {true, "KSC_5601_92", 12},  {false, "1250", 23},        {false, "1251", 24},
    {false, "1253", 25},        {false, "1254", 26},        {false, "1255", 27},
    {false, "1256", 28},        {false, "1257", 29},        {false, "1258", 30},
    {false, "8859-2", 14},      {false, "8859_2", 14},      {false, "8859-3", 15},
    {false, "8859_3", 15},      {false, "8859-4", 16},      {false, "8859_4", 16},
    {false, "8859-5", 17},      {false, "8859_5", 17},      {false, "8859-6", 18},
    {false, "8859_6", 18},      {false, "8859-7", 19},      {false, "8859_7", 19},
    {false, "8859-8", 20},      {false, "8859_8", 20},      {false, "8859-9", 21},
    {false, "8859_9", 21},
};

// Rows are scanned up to the one with an empty alias. Several rows share a code and
// mbianacharsetname returns the first, so code 11 gives "euc-kr" from the ibm-949 row, not
// "cp949".
struct AliasRow {
  char alias[10];
  char iana[22];
  int32_t code;
};

const AliasRow kAliasTable[] = {
    {"LATIN-1", "iso-8859-1", 1},      {"ibm-819", "iso-8859-1", 1},
    {"ibm-912", "iso-8859-2", 14},     {"ibm-913", "iso-8859-3", 15},
    {"ibm-914", "iso-8859-4", 16},     {"ibm-915", "iso-8859-5", 17},
    {"ibm-916", "iso-8859-8", 20},     {"ibm-920", "iso-8859-9", 21},
    {"ibm-923", "iso-8859-15", 2},     {"ibm-943", "shift_jis", 5},
    {"ibm-949", "euc-kr", 11},         {"ibm-964", "euc-tw", 10},
    {"ibm-970", "euc-kr", 13},         {"ibm-1089", "iso-8859-6", 18},
    {"ibm-1162", "windows-874", 40},   {"ibm-1363", "cp949", 11},
    {"ibm-1370", "big5", 9},           {"ibm-1383", "euc-cn", 8},
    {"ibm-1386", "gb2312", 7},         {"ibm-4909", "iso-8859-7", 19},
    {"ibm-5346", "windows-1250", 23},  {"ibm-5347", "windows-1251", 24},
    {"ibm-5348", "windows-1252", 0},   {"ibm-5349", "windows-1253", 25},
    {"ibm-5350", "windows-1254", 26},  {"ibm-5351", "windows-1255", 27},
    {"ibm-5352", "windows-1256", 28},  {"ibm-5353", "windows-1257", 29},
    {"ibm-5354", "windows-1258", 30},  {"ibm-33722", "euc-jp", 4},
    {"ISO-2022", "iso-2022-jp", 3},    {"ISO-2022", "iso-2022-cn", 41},
    {"ISO-2022", "iso-2022-kr", 42},   {"UTF8", "utf-8", 65},
    {"UTF16", "utf-16", 64},           {"", "", 0},
};

// Maps a Windows ANSI code page to a charset code and a short name; each short name is one that
// mbcharsetcode maps back to the same code.
struct CodePageRow {
  unsigned codepage;
  int code;
  const char *short_name;
};

const CodePageRow kCodePages[] = {
    {932, 5, "SJIS"},   {936, 7, "GB2312"}, {949, 11, "KSC_5601_87"}, {950, 9, "BIG5"},
    {1250, 23, "1250"}, {1251, 24, "1251"}, {1252, 0, "WESTERN"},     {1253, 25, "1253"},
    {1254, 26, "1254"}, {1255, 27, "1255"}, {1256, 28, "1256"},       {1257, 29, "1257"},
    {1258, 30, "1258"},
};

// Linear search; nullptr for a code page the table lacks.
const CodePageRow *FindCodePage(unsigned cp) {
  for (const auto &row : kCodePages) {
    if (row.codepage == cp) return &row;
  }
  return nullptr;
}

// A null destination is ignored and null text writes an empty string, so callers pass nullptr to
// mean no name.
void CopyOut(char *out, const char *text) {
  if (out) std::strcpy(out, text ? text : "");
}

}  // namespace

// Initializes from the user language on first use, so any query through ClientCode sees a chosen
// set.
int ClientCode() {
  if (!g_chosen.load(std::memory_order_relaxed)) InitMbutil();
  return g_code.load(std::memory_order_relaxed);
}

const CharsetDescriptor &ClientDescriptor() { return Descriptor(ClientCode()); }

// Reads the code without triggering initialization; before any choice it is 0.
int CurrentCodeUnchosen() { return g_code.load(std::memory_order_relaxed); }

unsigned AnsiCodePage() { return GetACP(); }

// An unknown code page yields 0, the same as 1252, so callers cannot tell the two apart;
// mblocalecodesetname uses that 0 as its cp1252 fallback.
int CharsetCodeOfCodePage(unsigned codepage) {
  const CodePageRow *row = FindCodePage(codepage);
  return row ? row->code : 0;
}

}  // namespace qxutl

using namespace qxutl;

extern "C" {

// Returns the code held before the call, 0 if nothing was chosen yet. Once a set has been chosen,
// by this or by InitMbutilExt, it is kept.
CharsetCode InitMbutil(void) {
  int before = g_code.load(std::memory_order_relaxed);
  if (g_chosen.load(std::memory_order_relaxed)) return before;
  SetClient(CodeForLanguage(UserLanguage()));
  return before;
}

// Unlike InitMbutil this replaces an earlier choice; an invalid code leaves everything unchanged
// but still returns the current code.
CharsetCode InitMbutilExt(CharsetCode code) {
  int before = g_code.load(std::memory_order_relaxed);
  if (IsValidCode(code)) SetClient(code);
  return before;
}

// UTF-8 is reported only when it was chosen explicitly; otherwise the ANSI code page decides, and
// no initialization is triggered.
CharsetCode mbnativecharset(void) {
  if (g_chosen.load(std::memory_order_relaxed) && g_code.load(std::memory_order_relaxed) == kCodeUtf8)
    return kCodeUtf8;
  return CharsetCodeOfCodePage(AnsiCodePage());
}

// The call is made for its side effect of choosing the client set; its result is discarded.
CharsetCode mbansicharset(void) {
  ClientCode();
  return CharsetCodeOfCodePage(AnsiCodePage());
}

int mbismultibyte(void) { return ClientDescriptor().max_bytes > 1; }
int mbisjapanese(void) { return (ClientDescriptor().flags & kFlagJapanese) != 0; }

// Returns -1 for null, empty or unmatched names. "ja_JP.eucJP" is not UTF-8 and first matches the
// case-insensitive "EUC" rule, giving 4.
CharsetCode mbcharsetcode(const char *name) {
  if (!name || !*name) return -1;
  if (IsUtf8CharsetName(name)) return kCodeUtf8;
  std::string s(name);
  for (const auto &rule : kNameRules) {
    if (rule.any_case ? ContainsNoCase(s, rule.part) : Contains(s, rule.part)) return rule.code;
  }
  return -1;
}

CharsetCode mbcharsetcodeor0(const char *name) {
  int code = mbcharsetcode(name);
  return code < 0 ? 0 : code;
}

// Codes whose row has no display name, and invalid codes, produce an empty string.
void mbcharsetname(CharsetCode code, char *out) {
  CopyOut(out, IsValidCode(code) ? kCharsetRows[code].display_name : nullptr);
}

// Stops at the terminating row, so an unlisted code writes an empty string.
void mbianacharsetname(char *out, CharsetCode code) {
  for (const AliasRow *row = kAliasTable; row->alias[0]; ++row) {
    if (row->code == code) return CopyOut(out, row->iana);
  }
  CopyOut(out, nullptr);
}

// Rewrites name in place and returns 1 only when the whole name equals one of the ISO names, case
// sensitive; the strstr test rejects names without "8859" before the table is scanned.
int MapToWindowsCharsetName(char *name) {
  static const struct {
    const char *iso;
    const char *windows;
  } kMap[] = {{"iso-8859-1", "windows-1252"}, {"iso-8859-15", "windows-1252"},
              {"iso-8859-2", "windows-1250"}, {"iso-8859-4", "windows-1257"},
              {"iso-8859-5", "windows-1251"}, {"iso-8859-6", "windows-1256"},
              {"iso-8859-7", "windows-1253"}, {"iso-8859-8", "windows-1255"},
              {"iso-8859-9", "windows-1254"}};
  if (!name || !std::strstr(name, "8859")) return 0;
  for (const auto &m : kMap) {
    if (std::strcmp(name, m.iso) == 0) {
      // The windows name is at most two bytes longer than the ISO name.
      std::strcpy(name, m.windows);
      return 1;
    }
  }
  return 0;
}

// The first argument is not read.
void mbansicharsetname(const void *, char *out) {
  const CodePageRow *row = FindCodePage(AnsiCodePage());
  CopyOut(out, row ? row->short_name : nullptr);
}

// Forces client initialization, unlike mbnativecharset; with a non-UTF-8 client the short name of
// the ANSI code page is written.
void mbnativecharsetname(const void *unused, char *out) {
  if (ClientCode() == kCodeUtf8) return CopyOut(out, "UTF-8");
  mbansicharsetname(unused, out);
}

// Splits "lang.codeset@modifier" and rewrites the code set. "de_DE.ISO8859-15@euro" gives base
// "de_DE.ISO8859-15", modifier "@euro" and code set "ISO8859-15", which becomes "cp1252":
// "de_DE.cp1252@euro".
void mblocalecodesetname(const char *locale, char *out) {
  if (!out) return;
  if (!locale) return CopyOut(out, nullptr);
  std::string name(locale);
  size_t dot = name.find('.');
  // Split off the modifier (the at sign and what follows).
  std::string base = name, modifier;
  // The search starts at the dot, so an '@' before it stays in the base.
  size_t at = name.find('@', dot == std::string::npos ? 0 : dot);
  if (at != std::string::npos) {
    modifier = name.substr(at);
    base = name.substr(0, at);
  }
  std::string result;
  if (dot != std::string::npos) {
    std::string codeset = base.substr(dot + 1);
    if (codeset.find("8859") != std::string::npos) {
      static const struct {
        const char *part;
        const char *cp;
      } kParts[] = {{"-13", "cp1257"}, {"_13", "cp1257"}, {"-4", "cp1257"}, {"_4", "cp1257"},
                    {"-2", "cp1250"},  {"_2", "cp1250"},  {"-5", "cp1251"}, {"_5", "cp1251"},
                    {"-7", "cp1253"},  {"_7", "cp1253"},  {"-9", "cp1254"}, {"_9", "cp1254"},
                    {"-15", "cp1252"}, {"_15", "cp1252"}, {"-1", "cp1252"}, {"_1", "cp1252"}};
      // The first part contained wins, so "-13" and "-15" precede "-1", which they contain; a code
      // set with "8859" but no listed part is kept as it is.
      for (const auto &p : kParts) {
        if (codeset.find(p.part) != std::string::npos) {
          codeset = p.cp;
          break;
        }
      }
    }
    result = base.substr(0, dot + 1) + codeset + modifier;
  } else {
    // Without a dot the choice goes by priority: with a non-UTF-8 client and an ANSI code page
    // outside kCodePages or equal to 1252, cp1252 whatever the locale; then zh_TW and zh_CN,
    // compared without case; then code pages 1250, 1251, 1253, 1254 and 1257. For example "ru_RU"
    // under code page 1251 becomes "ru_RU.cp1251".
    unsigned acp = AnsiCodePage();
    std::string codeset;
    if (ClientCode() != kCodeUtf8 && CharsetCodeOfCodePage(acp) == 0) {
      codeset = "cp1252";
    } else if (strcasecmp(base.c_str(), "zh_TW") == 0) {
      codeset = "big5";
    } else if (strcasecmp(base.c_str(), "zh_CN") == 0) {
      codeset = "gb2312";
    } else if (ClientCode() != kCodeUtf8 &&
               (acp == 1250 || acp == 1251 || acp == 1253 || acp == 1254 || acp == 1257)) {
      codeset = "cp" + std::to_string(acp);
    }
    // Without a code set the name stays as it was.
    result = codeset.empty() ? name : base + "." + codeset + modifier;
  }
  // Copies the terminator as well; out must hold the whole result.
  std::memcpy(out, result.c_str(), result.size() + 1);
}

// Masking to 0–255 lets negative char values index the table: -127 reads entry 0x81.
int mbisleadbytetype(int byte, CharsetCode code) {
  return (Descriptor(code).byte_class[byte & 0xFF] & kClassLead) != 0;
}
int mbisleadbyte(int byte) { return (ClientDescriptor().byte_class[byte & 0xFF] & kClassLead) != 0; }
int mbmaxbytestype(CharsetCode code) { return Descriptor(code).max_bytes; }
int mbmaxbytes(void) { return ClientDescriptor().max_bytes; }

// Returns the descriptor's length rule: 0 at a terminator or max 0, -1 for an invalid sequence,
// otherwise the byte count.
int mb_mblentype(const char *text, int max, CharsetCode code) {
  return Descriptor(code).char_length(reinterpret_cast<const unsigned char *>(text), max);
}
int mb_mblen(const char *text, int max) {
  return ClientDescriptor().char_length(reinterpret_cast<const unsigned char *>(text), max);
}

// After validity, kFlagNotConverted on either side refuses, kFlagIcu on either side accepts, and
// otherwise the two need a shared flag bit. Shift_JIS and EUC-JP share kFlagJapanese and give 1;
// Shift_JIS and Big5 give 0; Western, with flags 0, converts only to UTF-8, the one ICU set
// without kFlagNotConverted.
int mbcanconvert(CharsetCode from, CharsetCode to) {
  if (!IsValidCode(from) || !IsValidCode(to)) return 0;
  uint8_t a = Descriptor(from).flags, b = Descriptor(to).flags;
  if ((a | b) & kFlagNotConverted) return 0;
  if ((a | b) & kFlagIcu) return 1;
  return (a & b) != 0;
}

// A shared flag bit decides, so a set with no flags, such as Western, is never of the same family
// even as itself, while JIS and ISO-2022-CN match through kFlagIso2022.
int mbcharsetsamefamily(CharsetCode a, CharsetCode b) {
  if (!IsValidCode(a) || !IsValidCode(b)) return 0;
  return (Descriptor(a).flags & Descriptor(b).flags) != 0;
}

}  // extern "C"
