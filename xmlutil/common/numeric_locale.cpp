/*
 * Captures the numeric conventions of the "C" locale and of a chosen locale into one shared
 * snapshot. ToLocaleNumberText then uses that snapshot to swap separators in number texts.
 */
#include "common/numeric_locale.h"

#include <clocale>
#include <cstdio>
#include <cstring>

namespace qx::xml {
namespace {

NumericLocaleSnapshot g_snapshot;

void Store(char *name, char *point, char *sep, const char *setName) {
  std::snprintf(name, 256, "%s", setName ? setName : "");
  const std::lconv *conv = std::localeconv();
  std::snprintf(point, 3, "%s", conv->decimal_point ? conv->decimal_point : "");
  std::snprintf(sep, 3, "%s", conv->thousands_sep ? conv->thousands_sep : "");
}

}  // namespace

void CaptureNumericLocale(const char *localeName) {
  NumericLocaleSnapshot &s = g_snapshot;
  // The "C" conventions are captured first, so that the second setlocale leaves the process on the
  // chosen locale. A failed setlocale stores an empty name.
  Store(s.cName, s.cDecimalPoint, s.cThousandsSep, std::setlocale(LC_NUMERIC, "C"));
  Store(s.name, s.decimalPoint, s.thousandsSep, std::setlocale(LC_NUMERIC, localeName ? localeName : ""));
}

void ToLocaleNumberText(char *text) {
  const NumericLocaleSnapshot &s = g_snapshot;
  // Equal names mean there is nothing to swap. Otherwise, "1234.5" under a locale whose point is
  // "," becomes "1234,5".
  if (!text || std::strcmp(s.cName, s.name) == 0) return;
  for (char *p = text; *p; ++p) {
    if (s.cDecimalPoint[0] && *p == s.cDecimalPoint[0])
      *p = s.decimalPoint[0] ? s.decimalPoint[0] : *p;
    else if (s.cThousandsSep[0] && *p == s.cThousandsSep[0])
      *p = s.thousandsSep[0] ? s.thousandsSep[0] : *p;
  }
}

const NumericLocaleSnapshot &CapturedNumericLocale() { return g_snapshot; }

}  // namespace qx::xml
