// Decimal numbers and currency amounts: conversion between the C form and
// the regional form (German symbols unless a test says otherwise), the
// sign forms, grouping, exponents, the record's digit limits, and the
// splits and displays of currency texts.
#include <gtest/gtest.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <random>
#include <string>

#include "qx/cmn/cgndecimal.h"
#include "qx/cmn/lclocale.h"
#include "qx/cmn/mblocale.h"
#include "qxwin/codepage.h"
#include "temp_registry.h"

namespace {

// Copies the characters a CGNString converts to through its const char* operator, so rows can
// compare plain text with EXPECT_EQ.
std::string S(const CGNString &s) { return static_cast<const char *>(s); }

// Each test starts from ICU's en_US default, an empty International key under HKCU, a cleared
// code-page cache and German symbols. TearDown frees the global locale and closes the mb locales,
// so the next Instance() call builds them again.
class Decimals : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
    registry_.Write("HKCU.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n");
    QXResetCodePageCache();
    // Sets comma decimal, point group and grouping "3;0", which repeats groups of three.
    Symbols(",", ".", "3;0");
  }
  void TearDown() override {
    CLCGlobalLocale::Free();
    mbCloseLocaleAll();
    QXResetCodePageCache();
  }
  static void Symbols(const char *decimal, const char *group, const char *grouping) {
    // Sets only the grouping, decimal symbol, negative sign "-" and group separator; the other
    // arguments are passed as empty text or fixed numbers.
    CLCGlobalLocale::Instance()->Customize("", "", "", 0, grouping, 1, 1, decimal, "-", group, "");
  }
  // Reads raw as C-form text and converts it to regional form. With grouping 1, "1234567.891"
  // becomes "1.234.567,891"; with 0, it becomes "1234567,891". The result code goes to result when
  // asked for.
  static std::string ToRegional(const std::string &raw, unsigned char grouping, int *result = nullptr) {
    CGNDecimal d{CGNString(raw.c_str())};
    int r = d.ConvertToRegionalLocale(grouping);
    if (result != nullptr) *result = r;
    CGNString out;
    d.GetDisplayBuffer(out);
    return S(out);
  }
  // With regional 0, digits and one point are kept as C form, so "1.234" stays. With 1, the same
  // text is read with the regional symbols and becomes "1234". Regional text such as
  // "1.234.567,891" converts under either flag.
  static std::string ToC(const std::string &raw, unsigned char regional, int *result = nullptr) {
    CGNDecimal d{CGNString(raw.c_str())};
    int r = d.ConvertToCLocale(regional);
    if (result != nullptr) *result = r;
    CGNString out;
    d.GetDisplayBuffer(out);
    return S(out);
  }
  qxtest::TempRegistry registry_;
};

// Result 1 means the text was converted; on 0 the display is empty. A trailing minus or
// parentheses give a negative number, but a blank after the sign, an unclosed parenthesis or a
// plus sign fail. Leading and trailing zeros survive, as in "007,50" to "007.50".
TEST_F(Decimals, ConversionsBothWays) {
  struct Row {
    const char *raw;
    int toC;  // -1: ConvertToRegionalLocale(grouping) instead
    unsigned char flag;
    int result;
    const char *out;
  } rows[] = {
      {"1234567.891", -1, 1, 1, "1.234.567,891"},
      {"1234567.891", -1, 0, 1, "1234567,891"},
      {"1.234.567,891", 1, 0, 1, "1234567.891"},
      {"1.234", 1, 0, 1, "1.234"},  // digits and a point read as the C form
      {"1.234", 1, 1, 1, "1234"},
      {"-5", 1, 1, 1, "-5"},
      {"5-", 1, 1, 1, "-5"},
      {"(5)", 1, 1, 1, "-5"},
      {"(5)", -1, 1, 1, "-5"},
      {"- 5", 1, 1, 0, ""},
      {"(5", 1, 1, 0, ""},
      {"+5", 1, 1, 0, ""},
      {"  12,5  ", 1, 1, 1, "12.5"},
      {",", 1, 1, 0, ""},
      {",5", -1, 1, 1, "0,5"},
      {"abc", -1, 1, 0, ""},
      {"1,2,3", 1, 1, 0, ""},  // a second symbol in the fraction
      {"1,2.3", 1, 1, 0, ""},  // a group separator in the fraction
      {"", 1, 1, 1, "0"},  // an empty text is the number 0
      {"007,50", 1, 1, 1, "007.50"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.raw) + (r.toC < 0 ? " to regional" : " to C"));
    int result = -1;
    std::string out = r.toC < 0 ? ToRegional(r.raw, r.flag, &result) : ToC(r.raw, r.flag, &result);
    EXPECT_EQ(r.result, result);
    EXPECT_EQ(r.out, out);
  }
}

// The symbols as ICU gives them for a locale: French groups with U+202F,
// which the regional text writes as a blank and reads back.
TEST_F(Decimals, IcuSymbolsReadBackWhatTheyWrite) {
  struct Row {
    const char *locale, *raw, *regional;
  } rows[] = {
      {"fr_FR", "1234567.891", "1 234 567,891"},
      {"fr_FR", "-1234", "-1 234"},
      {"en_US", "1234567.891", "1,234,567.891"},
      {"de_DE", "1234567.891", "1.234.567,891"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.locale) + " " + r.raw);
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(r.locale, &status);
    // Freeing the global locale makes the next conversion take its symbols from the new ICU
    // default, not from those SetUp gave.
    CLCGlobalLocale::Free();
    EXPECT_EQ(r.regional, ToRegional(r.raw, 1));
    EXPECT_EQ(r.raw, ToC(r.regional, 1));
  }
  UErrorCode status = U_ZERO_ERROR;
  // Restores the en_US default that SetUp set, so later tests start from it.
  uloc_setDefault("en_US", &status);
}

TEST_F(Decimals, GroupingTexts) {
  struct Row {
    const char *grouping, *raw, *out;
  } rows[] = {
      {"3;2;0", "123456789", "12.34.56.789"}, {"3", "123456789", "123456.789"},
      {"3;0", "123", "123"},                  {"3;0", "1234", "1.234"},
      {"0", "123456", "123456"},              {"", "123456", "123456"},
      {"1;0", "-1234.5", "-1.2.3.4,5"},       {"2;3", "1234567", "12.345.67"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.grouping);
    Symbols(",", ".", r.grouping);
    EXPECT_EQ(r.out, ToRegional(r.raw, 1));
  }
}

TEST_F(Decimals, IndianGroupingAsIcuWritesIt) {
  UErrorCode status = U_ZERO_ERROR;
  UNumberFormat *icu = unum_open(UNUM_DECIMAL, nullptr, 0, "en_IN", nullptr, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  // Allows up to 40 fraction digits, so ICU keeps every digit of the generated fractions, which
  // have at most three.
  unum_setAttribute(icu, UNUM_MAX_FRACTION_DIGITS, 40);
  // Uses point decimal, comma group and three-then-two grouping, the symbols en_IN uses.
  Symbols(".", ",", "3;2;0");
  // The fixed seed makes all 300 numbers the same on every run.
  std::mt19937 rng(37);
  for (int i = 0; i < 300; ++i) {
    // The first digit is 1 to 9, so no number starts with a zero; up to 29 more digits follow.
    std::string number(1, static_cast<char>('1' + rng() % 9));
    for (unsigned n = rng() % 30; n > 0; --n) number += static_cast<char>('0' + rng() % 10);
    // The value 1000 to 1999 always has four digits. Dropping its first digit and keeping 1 to 3
    // of the rest allows fractions with leading zeros: 1042 with length 2 gives ".04".
    if (rng() % 2) number += "." + std::to_string(rng() % 1000 + 1000).substr(1, 3 - rng() % 3);
    // ICU drops trailing fraction zeros, which ToRegional keeps, so a final 0 in a fraction is
    // turned into 7.
    if (number.back() == '0' && number.find('.') != std::string::npos) number.back() = '7';
    if (rng() % 3 == 0) number.insert(0, "-");
    UChar u[128];
    status = U_ZERO_ERROR;
    // A length of -1 makes ICU read the number up to its terminating NUL.
    int32_t n = unum_formatDecimal(icu, number.c_str(), -1, u, 128, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << number;
    char utf8[256];
    u_strToUTF8(utf8, sizeof utf8, nullptr, u, n, &status);
    EXPECT_EQ(utf8, ToRegional(number, 1)) << number;
  }
  unum_close(icu);
}

// IsValid returns 0 for a valid number and -1 for bad text or null. DetermineNumDecimalChars
// counts leading blanks but stops before the blank that ends the number.
TEST_F(Decimals, ValidityAndTheNumberPart) {
  EXPECT_EQ(0, CGNDecimal::IsValid("1.234,5"));
  EXPECT_EQ(-1, CGNDecimal::IsValid("abc"));
  EXPECT_EQ(-1, CGNDecimal::IsValid(nullptr));
  EXPECT_EQ(4, CGNDecimal::DetermineNumDecimalChars("12,5 kg"));
  EXPECT_EQ(6, CGNDecimal::DetermineNumDecimalChars("  12,5"));
  EXPECT_TRUE(CGNDecimal::IsThousandsSeparator('.'));
  EXPECT_FALSE(CGNDecimal::IsThousandsSeparator(','));
  CGNDecimal d;
  EXPECT_EQ(',', d.GetRegionalDecimalSymbol());
  EXPECT_EQ('.', d.GetRegionalThousandSep());
}

// The exponent moves the decimal symbol and pads with zeros where needed: "12,5" at -3 becomes
// "0,0125". A leading zero that is already there stays, so "0,5" at 1 becomes "05".
TEST_F(Decimals, ExponentsMoveTheSymbol) {
  struct Row {
    const char *shown;
    int exponent;
    const char *out;
  } rows[] = {
      {"1,2345", 2, "123,45"}, {"1,2345", 1, "12,345"}, {"12,5", -3, "0,0125"}, {"0,5", 1, "05"},
      {"1,5", 3, "1500"},      {"1234", -2, "12,34"},   {"-1,5", 1, "-15"},     {"1,5", 0, "1,5"},
      {"x", 2, ""},  // no number converted: the empty text stays empty
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(std::string(r.shown) + " e" + std::to_string(r.exponent));
    CGNDecimal d{CGNString(r.shown)};
    d.ConvertToRegionalLocale(0);
    d.ApplyExponent(r.exponent);
    CGNString out;
    d.GetDisplayBuffer(out);
    EXPECT_EQ(r.out, S(out));
  }
}

// Each part may hold 255 digits; 256 in the integer or the fraction makes the text invalid.
TEST_F(Decimals, TheRecordHoldsAt255DigitsAPart) {
  std::string digits255(255, '7'), digits256(256, '7');
  EXPECT_EQ(0, CGNDecimal::IsValid(digits255.c_str()));
  EXPECT_EQ(-1, CGNDecimal::IsValid(digits256.c_str()));
  EXPECT_EQ(-1, CGNDecimal::IsValid(("1," + digits256).c_str()));
  // Long numbers keep every digit.
  std::string longC = "-" + digits255 + "." + digits255;
  std::string regional = ToRegional(longC, 0);
  EXPECT_EQ("-" + digits255 + "," + digits255, regional);
  EXPECT_EQ(longC, ToC(regional, 1));
  int result = 1;
  // With 256 integer digits the conversion returns 0 and the display is empty.
  EXPECT_EQ("", ToC(digits256, 1, &result));
  EXPECT_EQ(0, result);

  // A shift past 255 integer or fraction digits leaves the text unchanged.
  CGNDecimal d{CGNString((digits255 + ".5").c_str())};
  d.ConvertToRegionalLocale(0);
  // Moving the symbol one place right would need 256 integer digits, so the text stays as it was.
  d.ApplyExponent(1);
  CGNString out;
  d.GetDisplayBuffer(out);
  EXPECT_EQ(digits255 + ",5", S(out));
  // A shift of -300 would need more than 255 fraction digits, so it is refused too.
  d.ApplyExponent(-300);
  d.GetDisplayBuffer(out);
  EXPECT_EQ(digits255 + ",5", S(out));
}

// The copy has both the raw and the display buffer. Clearing the copy with InitValue leaves the
// original filled.
TEST_F(Decimals, CopiesKeepTheSnapshot) {
  CGNDecimal d{CGNString("1234.5")};
  d.ConvertToRegionalLocale(1);
  CGNDecimal copy(d);
  CGNString out;
  copy.GetDisplayBuffer(out);
  EXPECT_EQ("1.234,5", S(out));
  EXPECT_EQ("1234.5", S(copy.GetRawBuffer()));
  copy.InitValue();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_FALSE(d.IsEmpty());
}

// ---- currency -----------------------------------------------------------------

TEST_F(Decimals, CurrencySplitsAndDisplays) {
  // Point decimal and comma group, so "(1,234.5)" is read as -1234.5.
  Symbols(".", ",", "3;0");
  struct Row {
    const char *text, *decimal, *code, *shown;
    int result;
  } rows[] = {
      {"12.50 USD", "12.50", "USD", "12.50 USD", 1},
      {"12.50usd", "12.50", "usd", "12.50 USD", 1},
      {"  USD ", "", "USD", "USD", 1},
      {"12.50", "12.50", "", "12.50", 1},
      {"ABCD", "A", "BCD", "A BCD", 0},  // no number: shown as it stands
      {"AB", "", "", "", 1},
      {"12.50 US", "12.50 US", "", "12.50 US", 0},
      {"(1,234.5) eur", "(1,234.5)", "eur", "-1234.5 EUR", 1},
  };
  // Three letters after the number, with or without a blank, form the code, and the display shows
  // it in upper case. Two letters stay in the decimal part. "ABCD" has no number, so its display
  // keeps the text as split.
  for (const Row &r : rows) {
    SCOPED_TRACE(r.text);
    CGNCurrency c{CGNString(r.text)};
    EXPECT_EQ(r.code, S(c.GetCodePortion()));
    EXPECT_EQ(r.decimal, S(c.GetDecimalPortion()));
    EXPECT_EQ(r.result, c.FormatCurrencyToCLocale());
    EXPECT_EQ(r.shown, S(c.GetDisplayCurrency()));
  }
  CGNCurrency blanks{CGNString("   ")};
  // A text of blanks only gives an empty code.
  EXPECT_EQ("", S(blanks.GetCodePortion()));
}

TEST_F(Decimals, CurrencyBetweenRegionalAndC) {
  CGNCurrency c{CGNString("1.234,50 EUR")};
  EXPECT_TRUE(c.FormatCurrencyToCLocale());
  EXPECT_EQ("1234.50 EUR", S(c.GetDisplayCurrency()));
  CGNCurrency back{CGNString("1234.50 EUR")};
  EXPECT_TRUE(back.FormatCurrencyToRegional(1));
  EXPECT_EQ("1.234,50 EUR", S(back.GetDisplayCurrency()));
  // The second call gives no group point, so formatting works from the stored text and not from
  // the previous display.
  EXPECT_TRUE(back.FormatCurrencyToRegional(0));
  EXPECT_EQ("1234,50 EUR", S(back.GetDisplayCurrency()));
}

TEST_F(Decimals, CurrencyUpdatesAndAssignments) {
  CGNCurrency c{CGNString("12.50 USD")};
  CGNString eur("EUR"), seven("7");
  // Updating one part rebuilds the whole buffer with a blank between the number and the code.
  c.UpdateCodePortion(eur);
  EXPECT_EQ("12.50 EUR", S(c.GetBuffer()));
  CGNCurrency d{CGNString("12.50 USD")};
  d.UpdateDecimalPortion(seven);
  EXPECT_EQ("7 USD", S(d.GetBuffer()));

  CGNCurrency e{CGNString("12.50 USD")};
  EXPECT_EQ("USD", S(e.GetCodePortion()));
  // Assigning new text splits it again, so a code read before the assignment is not kept.
  e = CGNString("3 EUR");
  EXPECT_EQ("EUR", S(e.GetCodePortion()));
  e = CGNString("");
  EXPECT_TRUE(e.IsEmpty());

  // Equality compares the text, so "12.50" and "12.5" differ even though the values are equal.
  EXPECT_FALSE(CGNCurrency(CGNString("12.50 USD")) == CGNCurrency(CGNString("12.5 USD")));
  EXPECT_TRUE(CGNCurrency(CGNString("12.50 USD")) == CGNCurrency(CGNString("12.50 USD")));
  CGNCurrency copy(c);
  EXPECT_EQ("12.50 EUR", S(copy.GetBuffer()));
  EXPECT_EQ("EUR", S(copy.GetCodePortion()));

  CGNCurrency raw{CGNString("5 chf")};
  raw.GetCodePortion();
  // The display is rebuilt from the text and the code is still shown in upper case.
  raw.ResetDisplayBuffer();
  EXPECT_EQ("5 CHF", S(raw.GetDisplayCurrency()));
  CGNMoney money;
  CGNNumber number;
  CGNLocale locale;
  EXPECT_NE(nullptr, locale.GetLocale());
}

}  // namespace
