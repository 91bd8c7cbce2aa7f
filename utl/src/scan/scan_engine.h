// The UTF-8 scanner behind mbfscanf, mbscanf and mbsscanf.
#ifndef QX_UTL_SRC_SCAN_SCAN_ENGINE_H
#define QX_UTL_SRC_SCAN_SCAN_ENGINE_H

#include <cstdarg>

#include "scan/input_source.h"

namespace qxutl {

// Returns the number of conversions stored; never EOF.
int ScanEngine(const char *format, InputSource &source, va_list args);

}  // namespace qxutl

#endif
