// The ICU number format of the default locale that formatted output, input
// and the number parsers work with.
#ifndef QX_UTL_SRC_FORMAT_NUMBER_FORMAT_H
#define QX_UTL_SRC_FORMAT_NUMBER_FORMAT_H

#include <unicode/decimfmt.h>

#include <memory>

namespace qxutl {

// A decimal format for the default locale with grouping off, or null when
// ICU cannot make one.
std::unique_ptr<icu::DecimalFormat> CreateNumberFormat();

}  // namespace qxutl

#endif
