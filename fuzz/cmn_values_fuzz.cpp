// Date, time, number and currency texts from arbitrary bytes: the first
// byte picks the date picture, the rest is read as a date by that picture
// and free-form, as times both ways, as a calendar year, and as a number and a currency
// amount in both directions; nothing is read past the text's end.
#include <cstdint>
#include <string>

#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/cgndecimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char *const kPictures[] = {"M/d/yy", "dddd, MMMM dd, yyyy", "yyyy-MM-dd", "d MMM yyyy",
                                          "gg yy/MM/dd", "'the' d. MMMM", "dd.MM.yyyy", "ggyyyy'x'M"};
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  CGNString value(text.c_str());
  CGNString picture(kPictures[data[0] % 8]);
  CGNString rest;

  CGNDateTime dt;
  dt.GetDateFromStringUsingFormat(value, rest, picture);
  CGNDateTime freeForm;
  freeForm.FromString(value);
  dt.parseTime(value);
  dt.GetTimeFromString(value, rest);
  CGNDate d;
  d.GetDateFromStringUsingFormat(value, rest, picture);
  d.Get4DigitYearFromString(value, rest);
  CGNDate freeDate;
  freeDate.parseDate(value, rest);
  CGNTime t;
  t.parseTime(value);
  t.GetTimeFromString(value, rest);

  CGNDecimal number(value);
  number.ConvertToCLocale(data[0] & 1);
  number.ConvertToRegionalLocale(data[0] & 2);
  number.ApplyExponent(static_cast<int8_t>(data[0]));
  CGNDecimal::IsValid(text.c_str());
  CGNDecimal::DetermineNumDecimalChars(text.c_str());
  CGNCurrency amount(value);
  amount.FormatCurrencyToRegional(1);
  amount.FormatCurrencyToCLocale();
  return 0;
}
