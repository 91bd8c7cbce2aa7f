// The ICU number format of the default locale that formatted output, input
// and the number parsers work with.
#ifndef QX_UTL_SRC_FORMAT_NUMBER_FORMAT_H
#define QX_UTL_SRC_FORMAT_NUMBER_FORMAT_H

#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>

#include <cstdint>

#include <memory>

namespace qxutl {

// A decimal format for the default locale with grouping off, or null when
// ICU cannot make one.
std::unique_ptr<icu::DecimalFormat> CreateNumberFormat();

// The value of a parse result as a double, and as a 64-bit integer (values
// beyond its range saturate).
double ToDouble(const icu::Formattable &value);
int64_t ToInt64(const icu::Formattable &value);

}  // namespace qxutl

#endif
