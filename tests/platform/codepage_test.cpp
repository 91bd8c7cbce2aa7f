// The ANSI code page and user language (from the locale or the registry), and
// conversions between code pages, UTF-8 and UTF-16.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "qxwin/codepage.h"
#include "temp_registry.h"

namespace {

// The last-error value that a refusal under MB_ERR_INVALID_CHARS must leave.
constexpr DWORD kNoUnicodeTranslation = 1113;

// Pins the locale variables and a private registry for each test.
class CodePageTest : public ::testing::Test {
 protected:
  // All three locale variables are cleared, so each test sets exactly the ones it needs. The cache
  // is reset because GetACP keeps its first answer.
  void SetUp() override {
    for (const char *var : {"LC_ALL", "LC_CTYPE", "LANG"}) unsetenv(var);
    QXResetCodePageCache();
  }
  // LANG is left as C.UTF-8 for whatever runs after the fixture.
  void TearDown() override {
    for (const char *var : {"LC_ALL", "LC_CTYPE"}) unsetenv(var);
    setenv("LANG", "C.UTF-8", 1);
    QXResetCodePageCache();
  }
  static void UseLocale(const char *lang) {
    setenv("LANG", lang, 1);
    QXResetCodePageCache();
  }
  // Writes a one-value REGEDIT4 file: key K, value "ACP" and text "932" become REGEDIT4, then [K],
  // then "ACP"="932". The cache is reset so the next query reads it.
  void PutSetting(const char *file, const char *key, const char *value, const char *text) {
    reg_.Write(file, std::string("REGEDIT4\n[") + key + "]\n\"" + value + "\"=" + text + "\n");
    QXResetCodePageCache();
  }
  qxtest::TempRegistry reg_;
};

TEST_F(CodePageTest, AnsiCodePageFollowsTheLocaleLanguage) {
  struct Case {
    const char *lang;
    UINT acp;
  };
  // Only the language and territory decide the result; a codeset such as .UTF-8 or .GB18030
  // changes nothing, so ja_JP.UTF-8 still gives 932. C, POSIX and English give 1252.
  const Case cases[] = {
      {"ja_JP.UTF-8", 932}, {"zh_CN.GB18030", 936}, {"zh_SG", 936},    {"zh_TW.UTF-8", 950}, {"zh_HK", 950},
      {"ko_KR.EUC-KR", 949}, {"pl_PL", 1250},       {"hu_HU", 1250},   {"ru_RU.UTF-8", 1251}, {"sr_RS@latin", 1251},
      {"el_GR", 1253},       {"tr_TR", 1254},       {"he_IL", 1255},   {"ar_EG", 1256},       {"fa_IR", 1256},
      {"lt_LT", 1257},       {"vi_VN", 1258},       {"th_TH", 874},    {"de_DE@euro", 1252},  {"en_US.UTF-8", 1252},
      {"C", 1252},           {"POSIX", 1252},       {"C.UTF-8", 1252},
  };
  for (const Case &c : cases) {
    UseLocale(c.lang);
    EXPECT_EQ(c.acp, GetACP()) << c.lang;
  }
}

// LC_ALL wins over LC_CTYPE, which wins over LANG. Each step below resets the cache to see the
// next variable take over.
TEST_F(CodePageTest, LocaleVariablesTakeTheirOrderAndTheValueIsKept) {
  setenv("LANG", "pl_PL", 1);
  setenv("LC_CTYPE", "ru_RU", 1);
  setenv("LC_ALL", "ja_JP", 1);
  QXResetCodePageCache();
  EXPECT_EQ(932u, GetACP());
  setenv("LC_ALL", "", 1);  // empty counts as unset
  EXPECT_EQ(932u, GetACP()) << "read once until reset";
  QXResetCodePageCache();
  // With LC_ALL empty, LC_CTYPE=ru_RU decides, giving 1251.
  EXPECT_EQ(1251u, GetACP());
  unsetenv("LC_CTYPE");
  QXResetCodePageCache();
  // With both higher variables gone, LANG=pl_PL gives 1250.
  EXPECT_EQ(1250u, GetACP());
}

TEST_F(CodePageTest, RegistryAcpOverridesTheLocaleWhenUsable) {
  UseLocale("en_US.UTF-8");
  const char *key = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  struct Case {
    const char *data;
    UINT acp;
  };
  // Hex dword 000004e3 is 4*256+14*16+3 = 1251. Every refused value, including a leading sign or
  // whitespace and a binary hex value, falls back to the en_US locale's 1252.
  const Case cases[] = {
      {"\"932\"", 932},        {"dword:000004e3", 1251},  // a DWORD works too
      {"\"65001\"", 1252},     {"\"0\"", 1252},           // never UTF-8, never 0
      {"\"12345\"", 1252},     {"\"abc\"", 1252},         // no such code page
      {"\"-932\"", 1252},      {"\" 932\"", 1252},  {"\"\t932\"", 1252},
      {"hex:01", 1252},
  };
  for (const Case &c : cases) {
    PutSetting("HKLM.reg", key, "ACP", c.data);
    EXPECT_EQ(c.acp, GetACP()) << c.data;
  }
  // A registry file that does not parse also falls back to the locale.
  reg_.Write("HKLM.reg", "damaged");
  QXResetCodePageCache();
  EXPECT_EQ(1252u, GetACP());
}

TEST_F(CodePageTest, LanguageFromRegistryOrLocale) {
  struct Case {
    const char *lang;
    LANGID id;
  };
  // The same locale drives both the user and the system language; C and POSIX count as US English,
  // 0x0409.
  const Case cases[] = {{"de_DE.UTF-8", 0x0407}, {"ja_JP", 0x0411}, {"pt_BR", 0x0416},
                        {"en_GB", 0x0809},       {"C", 0x0409},     {"POSIX", 0x0409}};
  for (const Case &c : cases) {
    UseLocale(c.lang);
    EXPECT_EQ(c.id, GetUserDefaultLangID()) << c.lang;
    EXPECT_EQ(c.id, GetSystemDefaultLangID()) << c.lang;
  }

  UseLocale("de_DE");
  const char *key = "HKEY_CURRENT_USER\\Control Panel\\International";
  PutSetting("HKCU.reg", key, "Locale", "\"00000411\"");
  EXPECT_EQ(0x0411, GetUserDefaultLangID());
  EXPECT_EQ(0x00000411u, GetUserDefaultLCID());
  // The language ID is the LCID's low word, so 0x00010407 gives 0x0407 while the LCID keeps the
  // high word.
  PutSetting("HKCU.reg", key, "Locale", "\"00010407\"");  // a sort order in the high word
  EXPECT_EQ(0x00010407u, GetUserDefaultLCID());
  EXPECT_EQ(0x0407, GetUserDefaultLangID());
  // Too few digits, a non-hex digit, zero and nine digits are each refused, leaving the de_DE
  // locale's 0x0407.
  for (const char *bad : {"\"411\"", "\"0000041g\"", "\"00000000\"", "\"000000411\""}) {
    PutSetting("HKCU.reg", key, "Locale", bad);
    EXPECT_EQ(0x0407, GetUserDefaultLangID()) << bad;
  }
}

// Asks for the size with a null buffer, then fills exactly that many units. Failures return marker
// text so a mismatch shows readably in EXPECT_EQ.
std::u16string ToWide(UINT cp, const std::string &bytes, DWORD flags = 0) {
  int n = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n == 0) return u"<failed>";
  std::u16string out(static_cast<size_t>(n), u'\0');
  int m = MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()),
                              reinterpret_cast<LPWSTR>(&out[0]), n);
  return m == n ? out : u"<size mismatch>";
}

// The same two-pass scheme; both passes get the default character and the used flag, so either
// pass may set the flag.
std::string ToNarrow(UINT cp, const std::u16string &wide, LPCSTR default_char = nullptr, BOOL *used = nullptr) {
  auto src = reinterpret_cast<LPCWSTR>(wide.data());
  int len = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(cp, 0, src, len, nullptr, 0, default_char, used);
  if (n == 0) return "<failed>";
  std::string out(static_cast<size_t>(n), '\0');
  int m = WideCharToMultiByte(cp, 0, src, len, &out[0], n, default_char, used);
  return m == n ? out : "<size mismatch>";
}

// Bytes and text pinned by hand from the code-page tables; both directions.
TEST_F(CodePageTest, ConversionsBothWays) {
  struct Case {
    UINT cp;
    std::string bytes;
    std::u16string text;
  };
  // Each row must convert both ways. The UTF-8 row ends with a four-byte character that becomes a
  // surrogate pair.
  const Case cases[] = {
      {1252, "caf\xE9 \x80 \x9F", u"caf\u00E9 \u20AC \u0178"},
      {932, "\x93\xFA\x96\x7B", u"\u65E5\u672C"},
      {932, "\xB1\\\x81\x60", u"\uFF71\\\uFF5E"},  // half-width kana, backslash, wave dash
      {936, "\xD6\xD0", u"\u4E2D"},
      {949, "\xC7\xD1", u"\uD55C"},
      {950, "\xA4\xA4", u"\u4E2D"},
      {1251, "\xCF\xF0\xE8", u"\u041F\u0440\u0438"},
      {CP_UTF8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", u"a\u00E9\u20AC\U0001D11E"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(c.text, ToWide(c.cp, c.bytes));
    EXPECT_EQ(c.bytes, ToNarrow(c.cp, c.text));
  }

  // CP_ACP is the ANSI code page of the moment.
  UseLocale("ja_JP.UTF-8");
  // Under ja_JP, CP_ACP decodes like 932, matching the 932 row above; under C it decodes like
  // 1252.
  EXPECT_EQ(u"\u65E5", ToWide(CP_ACP, "\x93\xFA"));
  UseLocale("C");
  EXPECT_EQ(u"\u00E9", ToWide(CP_ACP, "\xE9"));
}

TEST_F(CodePageTest, TerminatedInputAndBufferSizes) {
  // -1: the terminator is converted and counted.
  EXPECT_EQ(4, MultiByteToWideChar(CP_UTF8, 0, "a\xC3\xA9z", -1, nullptr, 0));
  WCHAR wide[8];
  ASSERT_EQ(4, MultiByteToWideChar(1252, 0, "ab\xE9", -1, wide, 8));
  EXPECT_EQ((std::u16string{u'a', u'b', u'\u00E9', 0}), std::u16string(reinterpret_cast<char16_t *>(wide), 4));
  const std::u16string text = u"\u65E5x";
  // One character of 932 is two bytes, x is one and the terminator one more, giving 4.
  EXPECT_EQ(4, WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text.c_str()), -1, nullptr, 0, nullptr, nullptr));

  // Too small: 0 and ERROR_INSUFFICIENT_BUFFER; exactly enough works.
  SetLastError(0);
  // Three characters do not fit in two units; the call with exactly three succeeds.
  EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 2));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(3, MultiByteToWideChar(CP_UTF8, 0, "abc", 3, wide, 3));
  char narrow[4];
  SetLastError(0);
  EXPECT_EQ(0, WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text.c_str()), 2, narrow, 2, nullptr, nullptr));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_EQ(3, WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text.c_str()), 2, narrow, 3, nullptr, nullptr));
  EXPECT_EQ(std::string("\x93\xFAx"), std::string(narrow, 3));

  // Bad arguments.
  struct Bad {
    UINT cp;
    const char *src;
    int src_len;
    WCHAR *dst;
    int dst_len;
  };
  // Each row breaks one rule: a null source, a zero length, a length below -1, a null destination
  // with a nonzero size, a negative size, or an unknown code page.
  const Bad bad[] = {
      {CP_UTF8, nullptr, 3, wide, 8}, {CP_UTF8, "abc", 0, wide, 8}, {CP_UTF8, "abc", -2, wide, 8},
      {CP_UTF8, "abc", 3, nullptr, 8}, {CP_UTF8, "abc", 3, wide, -1}, {12345, "abc", 3, wide, 8},
  };
  for (const Bad &b : bad) {
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(b.cp, 0, b.src, b.src_len, b.dst, b.dst_len));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  }
  BOOL used = FALSE;
  SetLastError(0);
  // For CP_UTF8 a non-null used flag is refused as a bad parameter, as is a null source after it.
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<LPCWSTR>(u"a"), 1, narrow, 4, nullptr, &used));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_EQ(0, WideCharToMultiByte(CP_UTF8, 0, nullptr, 1, narrow, 4, nullptr, nullptr));
}

TEST_F(CodePageTest, InvalidInputIsReplacedOrRefused) {
  struct Case {
    UINT cp;
    std::string bytes;
    std::u16string replaced;
  };
  // Without the flag, each bad sequence becomes U+FFFD. An encoded surrogate gives one U+FFFD per
  // byte, but a sequence cut short at the end gives one in all.
  const Case cases[] = {
      {CP_UTF8, "a\xC3(", u"a\uFFFD("},
      {CP_UTF8, "\xFF", u"\uFFFD"},
      {CP_UTF8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {CP_UTF8, "x\xE2\x82", u"x\uFFFD"},                // cut short
      {932, "a\x93", u"a\uFFFD"},                        // lead byte without trail
      {932, "\x93\x20", u"\uFFFD "},                     // lead byte with a bad trail
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cp);
    EXPECT_EQ(c.replaced, ToWide(c.cp, c.bytes));
    SetLastError(0);
    EXPECT_EQ(0, MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), static_cast<int>(c.bytes.size()),
                                     nullptr, 0));
    EXPECT_EQ(kNoUnicodeTranslation, GetLastError());
  }

  // Unmappable text becomes the default character, and says so.
  BOOL used = FALSE;
  // Without a given default character, '?' replaces what the code page lacks, and used is set.
  EXPECT_EQ("a?b", ToNarrow(1252, u"a\u65E5b", nullptr, &used));
  EXPECT_TRUE(used);
  EXPECT_EQ("a#b", ToNarrow(1252, u"a\u65E5b", "#", &used));
  EXPECT_TRUE(used);
  EXPECT_EQ("a\xE9", ToNarrow(1252, u"a\u00E9", nullptr, &used));
  EXPECT_FALSE(used);
  EXPECT_EQ("\x93\xFA?", ToNarrow(932, u"\u65E5\u00E9", nullptr, &used));
  EXPECT_TRUE(used);
  // A lone low surrogate maps to the default character in 1252, and to the three UTF-8 bytes of
  // U+FFFD under CP_UTF8.
  const char16_t lone[] = {u'a', 0xDC00, u'b'};
  EXPECT_EQ("a?b", ToNarrow(1252, std::u16string(lone, 3), nullptr, &used));
  EXPECT_TRUE(used);
  EXPECT_EQ("a\xEF\xBF\xBD" "b", ToNarrow(CP_UTF8, std::u16string(lone, 3)));
}

}  // namespace
