// The numeric locale the library runs under: captured once at start-up, so
// that number texts written with the "C" conventions can be rewritten for the
// user's locale.
#ifndef QX_XMLUTIL_COMMON_NUMERIC_LOCALE_H
#define QX_XMLUTIL_COMMON_NUMERIC_LOCALE_H

namespace qx::xml {

struct NumericLocaleSnapshot {
  char cName[256];
  char cDecimalPoint[3];
  char cThousandsSep[3];
  char name[256];
  char decimalPoint[3];
  char thousandsSep[3];
};

// Records the "C" numeric conventions and those of the named locale ("" the
// user's default), and leaves LC_NUMERIC of the process set to the latter.
// Runs under the start-up lock only.
void CaptureNumericLocale(const char *localeName);
// Rewrites a number text in place from the "C" conventions to the captured
// locale's (decimal point, else thousands separator, first byte each).
void ToLocaleNumberText(char *text);
const NumericLocaleSnapshot &CapturedNumericLocale();

}  // namespace qx::xml

#endif
