/*
 * Builds a locale-default ICU decimal format with grouping turned off, and reads parse results as
 * a double, or as a 64-bit integer that saturates.
 */
#include "format/number_format.h"

#include <unicode/numfmt.h>

namespace qxutl {

std::unique_ptr<icu::DecimalFormat> CreateNumberFormat() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(status));
  if (U_FAILURE(status)) return nullptr;
  // createInstance may return a format that is not a DecimalFormat; then this returns null and nf
  // deletes the object.
  auto *df = dynamic_cast<icu::DecimalFormat *>(nf.get());
  if (!df) return nullptr;
  // Ownership passes to the returned pointer only after the cast has succeeded.
  nf.release();
  df->setGroupingUsed(false);
  return std::unique_ptr<icu::DecimalFormat>(df);
}

double ToDouble(const icu::Formattable &value) {
  UErrorCode status = U_ZERO_ERROR;
  double v = value.getDouble(status);
  return U_SUCCESS(status) ? v : 0.0;
}

int64_t ToInt64(const icu::Formattable &value) {
  UErrorCode status = U_ZERO_ERROR;
  int64_t v = value.getInt64(status);
  if (U_SUCCESS(status)) return v;
  // getInt64 fails out of range, so the sign picks the bound: 1e20 gives INT64_MAX, and a
  // non-numeric value (0.0 here) too.
  return ToDouble(value) < 0 ? INT64_MIN : INT64_MAX;
}

}  // namespace qxutl
