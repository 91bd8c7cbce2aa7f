#include "format/number_format.h"

#include <unicode/numfmt.h>

namespace qxutl {

std::unique_ptr<icu::DecimalFormat> CreateNumberFormat() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::NumberFormat> nf(icu::NumberFormat::createInstance(status));
  if (U_FAILURE(status)) return nullptr;
  auto *df = dynamic_cast<icu::DecimalFormat *>(nf.get());
  if (!df) return nullptr;
  nf.release();
  df->setGroupingUsed(false);
  return std::unique_ptr<icu::DecimalFormat>(df);
}

}  // namespace qxutl
