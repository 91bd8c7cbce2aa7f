// Decimal numbers and currency amounts kept as text: converted between the
// regional form (the locale's decimal symbol, group separator and grouping)
// and the C form ("." and a leading "-", no groups) through a record of
// digit strings, so that no digit is lost to a machine number. Also the
// small handle classes of the number, locale and money facets.
#ifndef QX_CMN_CGNDECIMAL_H
#define QX_CMN_CGNDECIMAL_H

#include "qx/cmn/cgnstring.h"
#include "qx/cmn/lclocale.h"
#include "qx/qxdefs.h"

// A parsed number: at most 255 digits before and 255 after the symbol.
struct DecimalNumberT {
  char integerDigits[256];
  char fractionDigits[256];
  int negative;  // -1 negative, 0 otherwise
};

class QX_EXPORT CGNDecimal {
 public:
  CGNDecimal();
  explicit CGNDecimal(const CGNString &text);
  explicit CGNDecimal(CLCLocale *locale);
  CGNDecimal(const CGNDecimal &other);
  CGNDecimal &operator=(const CGNDecimal &other);
  ~CGNDecimal();

  void InitValue();
  void SetRawBuffer(char *text);
  CGNString &GetRawBuffer();
  unsigned char IsEmpty() const;
  void GetDisplayBuffer(CGNString &out) const;
  unsigned char ConvertToCLocale(unsigned char textIsRegional);
  unsigned char ConvertToRegionalLocale(unsigned char useGrouping);
  void ApplyExponent(int exponent);

  static int IsValid(const char *text);
  static int DetermineNumDecimalChars(const char *text);
  static unsigned char IsThousandsSeparator(char c);
  char GetRegionalThousandSep();
  char GetRegionalDecimalSymbol();
  char GetCLocaleThousandSep() const;
  char GetCLocaleDecimalSymbol() const;

 protected:
  CGNString m_displayBuffer;
  CGNString m_rawBuffer;

 private:
  static char GetDecimalSymbol();
  static char GetDigitGroupSeparator();
  void GetLocaleSettings();
  static int IsCLocale(char *text);
  static int ParseNumber(char *text, DecimalNumberT *out, char groupSeparator, char decimalSymbol, int *consumed);
  static int FormatNumber(char *out, DecimalNumberT *number, char groupSeparator, char decimalSymbol,
                          char *grouping, unsigned char useGrouping);
  static char *CvtToC(char *text, char groupSeparator, char decimalSymbol, unsigned char textIsRegional);
  static char *CvtToRegional(char *text, char groupSeparator, char decimalSymbol, char *grouping,
                             unsigned char useGrouping);

  CGNString m_grouping;
  long m_negativeNumFormat;
  unsigned char m_leadingZero;
  CGNString m_decimalSymbol;
  CGNString m_negativeSign;
  CGNString m_groupSeparator;
};

class QX_EXPORT CGNCurrency : public CGNDecimal {
 public:
  CGNCurrency();
  explicit CGNCurrency(const CGNString &text);
  CGNCurrency(const CGNCurrency &other);
  explicit CGNCurrency(CLCLocale *locale);
  ~CGNCurrency();

  void Init();
  void Empty();
  unsigned char IsEmpty() const;
  CGNCurrency &operator=(const CGNCurrency &other);
  CGNCurrency &operator=(const CGNString &text);
  unsigned char operator==(const CGNCurrency &other) const;
  CGNString GetBuffer() const;
  void SetBuffer(CGNString &text);
  CGNString &GetDisplayCurrency();
  CGNString &GetCodePortion();
  CGNString &GetDecimalPortion();
  unsigned char FormatCurrencyToCLocale();
  unsigned char FormatCurrencyToRegional(unsigned char useGrouping);
  void UpdateDecimalPortion(CGNString &decimal);
  void UpdateCodePortion(CGNString &code);
  void ResetDisplayBuffer();

 private:
  unsigned char ParseCurrency(char *text, char **decimal, char **code);
  void SplitIfNeeded();
  unsigned char FormatCurrency(bool regional, unsigned char useGrouping);
  // The display text: the amount, a blank and the code in capitals.
  void ShowWithCode(const CGNString &amount);

  CGNString m_displayCurrency;
  CGNString m_codePortion;
  CGNString m_buffer;
  unsigned char m_split;
};

class QX_EXPORT CGNNumber {
 public:
  CGNNumber();
  ~CGNNumber();
  CGNNumber(const CGNNumber &) = delete;
  CGNNumber &operator=(const CGNNumber &) = delete;

 private:
  CLCNumber *m_number;
};

class QX_EXPORT CGNLocale {
 public:
  CGNLocale();
  ~CGNLocale();
  CGNLocale(const CGNLocale &) = delete;
  CGNLocale &operator=(const CGNLocale &) = delete;
  CLCLocale *GetLocale() const;

 private:
  CLCLocale *m_locale;
};

class QX_EXPORT CGNMoney {
 public:
  CGNMoney();
  ~CGNMoney();
  CGNMoney(const CGNMoney &) = delete;
  CGNMoney &operator=(const CGNMoney &) = delete;

 private:
  CLCMoney *m_money;
};

#endif
