// Locale information of the platform layer: names, pictures and the settings
// read off them, from ICU's data for the process locale or an explicit LCID.
#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <cstring>
#include <string>

#include "qxwin/locale.h"
#include "temp_registry.h"

namespace {

// Makes the named locale ICU's default, which the default LCIDs follow in these tests. ASSERT_TRUE
// in a void helper only returns from the helper, so a failure is recorded and the calling test
// goes on.
void SetIcuLocale(const char *name) {
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(name, &status);
  ASSERT_TRUE(U_SUCCESS(status));
}

// Asks for one item through the wide form into a fixed buffer of 128 WCHARs. A failed call comes
// back as the text "<fail>", so that EXPECT_EQ prints it beside the expected text instead of
// aborting.
std::u16string InfoW(LCID lcid, LCTYPE type) {
  WCHAR buffer[128];
  int n = GetLocaleInfoW(lcid, type, buffer, 128);
  if (n <= 0) return u"<fail>";
  // n counts the terminator, so n - 1 units are kept: for "Montag" n is 7 and the string holds 6.
  // The cast reads each WCHAR as one 16-bit char16_t unit.
  return std::u16string(reinterpret_cast<const char16_t *>(buffer), (size_t)n - 1);
}

// One table row: an ICU locale name, the item asked for, and the text that both default LCIDs must
// give.
struct InfoCase {
  const char *locale;
  LCTYPE type;
  const char16_t *expected;
};

// An offset such as LOCALE_SDAYNAME1 + 6 addresses the seventh of a run of consecutive constants,
// here Sunday. The month-13 rows expect empty text, and numeric items come back as digit strings
// such as "1".
const InfoCase kCases[] = {
    {"de_DE", LOCALE_SSHORTDATE, u"dd.MM.yy"},
    {"de_DE", LOCALE_SDATE, u"."},
    {"de_DE", LOCALE_IDATE, u"1"},
    {"de_DE", LOCALE_IDAYLZERO, u"1"},
    {"de_DE", LOCALE_IMONLZERO, u"1"},
    {"de_DE", LOCALE_ICENTURY, u"0"},
    {"de_DE", LOCALE_STIMEFORMAT, u"HH:mm:ss"},
    {"de_DE", LOCALE_STIME, u":"},
    {"de_DE", LOCALE_ITIME, u"1"},
    {"de_DE", LOCALE_ITLZERO, u"1"},
    {"de_DE", LOCALE_SDAYNAME1, u"Montag"},
    {"de_DE", LOCALE_SDAYNAME1 + 6, u"Sonntag"},
    {"de_DE", LOCALE_SABBREVDAYNAME1 + 6, u"So."},
    {"de_DE", LOCALE_SMONTHNAME1 + 2, u"M\u00e4rz"},
    {"de_DE", LOCALE_SABBREVMONTHNAME1 + 11, u"Dez."},
    {"de_DE", LOCALE_SABBREVLANGNAME, u"DEU"},
    {"de_DE", LOCALE_ILANGUAGE, u"0407"},
    {"de_DE", LOCALE_SDECIMAL, u","},
    {"de_DE", LOCALE_STHOUSAND, u"."},
    {"de_DE", LOCALE_SGROUPING, u"3;0"},
    {"de_DE", LOCALE_SLIST, u";"},
    {"en_US", LOCALE_SSHORTDATE, u"M/d/yy"},
    {"en_US", LOCALE_IDATE, u"0"},
    {"en_US", LOCALE_IDAYLZERO, u"0"},
    {"en_US", LOCALE_ITIME, u"0"},
    {"en_US", LOCALE_ITLZERO, u"0"},
    {"en_US", LOCALE_S1159, u"AM"},
    {"en_US", LOCALE_S2359, u"PM"},
    {"en_US", LOCALE_SLONGDATE, u"MMMM d, yyyy"},
    {"en_US", LOCALE_SABBREVLANGNAME, u"ENU"},
    {"ja_JP", LOCALE_SSHORTDATE, u"yyyy/MM/dd"},
    {"ja_JP", LOCALE_IDATE, u"2"},
    {"ja_JP", LOCALE_ICENTURY, u"1"},
    {"ja_JP", LOCALE_S1159, u"\u5348\u524d"},
    {"ja_JP", LOCALE_SMONTHNAME1, u"1\u6708"},
    {"ja_JP", LOCALE_SABBREVLANGNAME, u"JPN"},
    {"ru_RU", LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
    {"ru_RU", LOCALE_SABBREVLANGNAME, u"RUS"},
    {"pt_BR", LOCALE_SABBREVLANGNAME, u"PTB"},
    {"de_DE", LOCALE_ICALENDARTYPE, u"1"},
    {"de_DE", LOCALE_IOPTIONALCALENDAR, u"0"},
    {"de_DE", LOCALE_ILZERO, u"1"},
    {"de_DE", LOCALE_INEGNUMBER, u"1"},
    {"de_DE", LOCALE_ITIMEMARKPOSN, u"0"},
    {"ko_KR", LOCALE_ITIMEMARKPOSN, u"1"},  // "a h:mm:ss": the marker first
    {"de_DE", LOCALE_SMONTHNAME13, u""},
    {"de_DE", LOCALE_SABBREVMONTHNAME13, u""},
    {"de_DE", LOCALE_SENGLANGUAGE, u"German"},
    {"de_DE", LOCALE_SCOUNTRY, u"Deutschland"},
    {"de_DE", LOCALE_SENGCOUNTRY, u"Germany"},
};

// Each row is checked under both the system and the user default LCID. An empty registry store
// means no user override can change the answer. The failure message prints the locale, the item
// and the LCID in hex.
TEST(LocaleInfo, ProcessLocaleTable) {
  qxtest::TempRegistry registry;  // no overrides
  for (const InfoCase &c : kCases) {
    // The ICU default is set for every row because the table switches locales back and forth;
    // de_DE comes back after pt_BR.
    SetIcuLocale(c.locale);
    for (LCID lcid : {LOCALE_SYSTEM_DEFAULT, LOCALE_USER_DEFAULT}) {
      EXPECT_EQ(std::u16string(c.expected), InfoW(lcid, c.type))
          << c.locale << " type 0x" << std::hex << c.type << " lcid 0x" << lcid;
    }
  }
}

// Explicit LCIDs 0x0407 and 0x0411 must give the German and Japanese data of the table rows while
// ICU's default is en_US. Only LOCALE_USER_DEFAULT follows the process locale and gives "Monday".
TEST(LocaleInfo, ExplicitLcidIgnoresProcessLocale) {
  qxtest::TempRegistry registry;  // no overrides
  SetIcuLocale("en_US");
  EXPECT_EQ(u"Montag", InfoW(0x0407, LOCALE_SDAYNAME1));
  EXPECT_EQ(u"yyyy/MM/dd", InfoW(0x0411, LOCALE_SSHORTDATE));
  EXPECT_EQ(u"Monday", InfoW(LOCALE_USER_DEFAULT, LOCALE_SDAYNAME1));
}

// Windows' size protocol and failures, in both forms.
TEST(LocaleInfo, SizesAndFailures) {
  qxtest::TempRegistry registry;  // no overrides
  SetIcuLocale("de_DE");
  // With no buffer and size 0 the call reports the room needed, terminator included: the 6
  // characters of "Montag" give 7.
  EXPECT_EQ(7, GetLocaleInfoW(0x800, LOCALE_SDAYNAME1, nullptr, 0));
  // In the A form "März" takes 4 bytes, because ä is one byte of the ANSI text (as the next test
  // shows). With the terminator that gives 5.
  EXPECT_EQ(5, GetLocaleInfoA(0x800, LOCALE_SMONTHNAME1 + 2, nullptr, 0));
  // Six WCHARs hold "Montag" but not its terminator, so the call must fail with
  // ERROR_INSUFFICIENT_BUFFER rather than cut the text.
  WCHAR small[6];
  SetLastError(0);
  EXPECT_EQ(0, GetLocaleInfoW(0x800, LOCALE_SDAYNAME1, small, 6));
  EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
  char a[8];
  // An item number the call does not know counts as bad flags (1004), not as a bad parameter.
  EXPECT_EQ(0, GetLocaleInfoA(0x800, 0x9999, a, sizeof a));
  EXPECT_EQ(1004u, GetLastError());  // ERROR_INVALID_FLAGS
  // An LCID with no locale behind it is refused as a parameter error.
  EXPECT_EQ(0, GetLocaleInfoA(0x1234, LOCALE_SDAYNAME1, a, sizeof a));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
  // A negative buffer size is refused as a parameter error.
  EXPECT_EQ(0, GetLocaleInfoA(0x800, LOCALE_SDAYNAME1, a, -1));
  EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
  // LOCALE_RETURN_NUMBER on a text item such as a day name counts as bad flags, like an unknown
  // item.
  EXPECT_EQ(0, GetLocaleInfoA(0x800, LOCALE_SDAYNAME1 | LOCALE_RETURN_NUMBER, a, sizeof a));
  EXPECT_EQ(1004u, GetLastError());
}

// The A form gives ANSI code-page text; numbers and the font signature are
// binary in both forms.
TEST(LocaleInfo, CodePageTextNumbersAndSignature) {
  qxtest::TempRegistry registry;  // no overrides
  SetIcuLocale("de_DE");
  char a[32];
  // The return counts bytes with the terminator: "M", ä as one byte, "rz" and NUL make 5.
  ASSERT_EQ(5, GetLocaleInfoA(0x800, LOCALE_SMONTHNAME1 + 2, a, sizeof a));
  EXPECT_STREQ("M\xE4rz", a);

  // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD, not text, and the sizes count in
  // each form's own units. That is 4 chars in the A form and 2 WCHARs in the W form, 4 bytes
  // either way.
  DWORD number = 0;
  EXPECT_EQ(4, GetLocaleInfoA(0x800, LOCALE_IDATE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPSTR>(&number),
                              sizeof number));
  EXPECT_EQ(1u, number);
  EXPECT_EQ(2, GetLocaleInfoW(0x800, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number),
                              2));
  // ILANGUAGE as a number is 0x0407, the same value the text row "0407" spells in hex.
  EXPECT_EQ(0x0407u, number);

  char signature[16];
  // Filling with 'Z' first proves that the call wrote all 16 bytes, each of which must be zero.
  std::memset(signature, 'Z', sizeof signature);
  EXPECT_EQ(16, GetLocaleInfoA(0x800, LOCALE_FONTSIGNATURE, signature, sizeof signature));
  for (char c : signature) EXPECT_EQ(0, c);
}

}  // namespace

// ---- user overrides from the registry store ---------------------------------

namespace {

// A REGEDIT4 hive text of user overrides. sDecimal holds the UTF-8 bytes that the wide query must
// return as the single unit U+2024.
const char kOverrides[] =
    "REGEDIT4\n\n"
    "[HKEY_CURRENT_USER\\Control Panel\\International]\n"
    "\"sShortDate\"=\"dd.MM.yyyy\"\n"
    "\"sTimeFormat\"=\"HH-mm-ss\"\n"
    "\"s1159\"=\"vorm.\"\n"
    "\"sLanguage\"=\"DEU\"\n"
    "\"sDecimal\"=\"\xE2\x80\xA4\"\n"
    "\"iCentury\"=\"0\"\n";

// Overrides in HKCU.reg apply to LOCALE_USER_DEFAULT while ICU says en_US. Derived items (date
// separator, order, leading zeros, time separator and clock) are read off the overridden pictures,
// not taken from ICU.
TEST(LocaleInfo, RegistryOverridesAndWhatFollowsFromThem) {
  qxtest::TempRegistry registry;
  registry.Write("HKCU.reg", kOverrides);
  SetIcuLocale("en_US");
  struct {
    LCTYPE type;
    const char16_t *expected;
  } const cases[] = {
      {LOCALE_SSHORTDATE, u"dd.MM.yyyy"},
      {LOCALE_SDATE, u"."},          // read off the overridden picture
      {LOCALE_IDATE, u"1"},
      {LOCALE_IDAYLZERO, u"1"},
      {LOCALE_ICENTURY, u"0"},       // overridden itself
      {LOCALE_STIMEFORMAT, u"HH-mm-ss"},
      {LOCALE_STIME, u"-"},
      {LOCALE_ITIME, u"1"},
      {LOCALE_S1159, u"vorm."},
      {LOCALE_S2359, u"PM"},         // not overridden
      {LOCALE_SABBREVLANGNAME, u"DEU"},
      {LOCALE_SDECIMAL, u"\u2024"},
      {LOCALE_SDAYNAME1, u"Monday"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(std::u16string(c.expected), InfoW(LOCALE_USER_DEFAULT, c.type)) << std::hex << c.type;

  // Not for an explicit locale, and not when asked to leave them out.
  EXPECT_EQ(u"M/d/yy", InfoW(0x0409, LOCALE_SSHORTDATE));
  // LOCALE_NOUSEROVERRIDE brings back ICU's en_US values, both for a picture and for an item
  // derived from one.
  EXPECT_EQ(u"M/d/yy", InfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE | LOCALE_NOUSEROVERRIDE));
  EXPECT_EQ(u"0", InfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE | LOCALE_NOUSEROVERRIDE));

  // An override changed in the store is seen by the next query.
  registry.Write("HKCU.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n\"iDate\"=\"2\"\n");
  // The rewritten store drops the earlier overrides, so the short date falls back to M/d/yy while
  // the new iDate applies at once. iDate is taken as written, not checked against the picture.
  EXPECT_EQ(u"2", InfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE));
  EXPECT_EQ(u"M/d/yy", InfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE));
}

}  // namespace
