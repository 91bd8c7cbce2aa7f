// Date, time, number and currency texts from arbitrary bytes: the first
// byte picks the date picture, the rest is read as a date by that picture
// and free-form, as times both ways, as a calendar year, and as a number and a currency
// amount in both directions; nothing is read past the text's end. With bit
// 0x40 of the first byte the text is read again in a UTF-8 process whose
// settings hold characters of several bytes (a group separator, the
// pictures' unit words), and displayed by those pictures.
#include <clocale>
#include <cstdint>
#include <string>

#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/cgndecimal.h"
#include "qx/cmn/lclocale.h"

namespace {

void ReadEveryWay(const CGNString &value, const std::string &text, const CGNString &picture, uint8_t flags) {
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
  number.ConvertToCLocale(flags & 1);
  number.ConvertToRegionalLocale(flags & 2);
  number.ApplyExponent(static_cast<int8_t>(flags));
  CGNDecimal::IsValid(text.c_str());
  CGNDecimal::DetermineNumDecimalChars(text.c_str());
  CGNCurrency amount(value);
  amount.FormatCurrencyToRegional(1);
  amount.FormatCurrencyToCLocale();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const char *const kPictures[] = {"M/d/yy", "dddd, MMMM dd, yyyy", "yyyy-MM-dd", "d MMM yyyy",
                                          "gg yy/MM/dd", "'the' d. MMMM", "dd.MM.yyyy", "ggyyyy'x'M"};
  if (size == 0) return 0;
  std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
  CGNString value(text.c_str());
  ReadEveryWay(value, text, CGNString(kPictures[data[0] % 8]), data[0]);

  if ((data[0] & 0x40) != 0 && std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr) {
    CLCLocale *l = CLCGlobalLocale::Instance();
    const CLCLocale saved = *l;
    l->Customize("H\xe6\x99\x82mm\xe5\x88\x86ss\xe7\xa7\x92", "yyyy\xe5\xb9\xb4M\xe6\x9c\x88" "d\xe6\x97\xa5",
                 "d MMMM yyyy '\xd0\xb3'.", 2, "3;0", 1, 1, ",", "-", "\xe2\x80\x99", "");
    CGNString picture;
    l->DateFormatString(data[0] & 1 ? 2 : 1, picture);
    ReadEveryWay(value, text, picture, data[0]);
    CGNDateTime shown(static_cast<long>(size) * 86413L);
    shown.FormatForDisplay(data[0] & 1 ? 2 : 1);
    *l = saved;
    std::setlocale(LC_CTYPE, "C");
  }
  return 0;
}
