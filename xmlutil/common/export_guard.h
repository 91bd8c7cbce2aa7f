// How the exports report: one error entry per failure, and nothing thrown
// past an export. GuardExport runs an export's body and turns whatever it
// throws into an error entry: QXXMLException as its code and message, parser
// and DOM exceptions as 8940 with their message, std::bad_alloc as 300, and
// anything else as 8940 with an empty text.
#ifndef QX_XMLUTIL_COMMON_EXPORT_GUARD_H
#define QX_XMLUTIL_COMMON_EXPORT_GUARD_H

#include <cstdint>

#include "qx/qxstatus.h"

namespace qx::xml {

// Appends the error entry (type 2, code, text) and returns the append's
// result.
int AppendError(QXStatusList *status, int32_t code, const char *text = "");

// The entry for the exception being handled (call inside a catch block).
int AppendCurrentException(QXStatusList *status);

template <class Body>
int GuardExport(QXStatusList *status, Body &&body) noexcept {
  try {
    return body();
  } catch (...) {
    try {
      return AppendCurrentException(status);
    } catch (...) {
      return QX_RETURN_ERROR;
    }
  }
}

}  // namespace qx::xml

#endif
