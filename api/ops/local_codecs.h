// Local codecs: status-history and diary texts, compact qualifier and
// assignment texts, and the qualification parser's entry point.
#ifndef QX_API_OPS_LOCAL_CODECS_H
#define QX_API_OPS_LOCAL_CODECS_H

#include <cstdint>

#include "records/qual_parser.h"

constexpr int32_t kMsgNoQualifierOutput = 213;
constexpr int32_t kMsgBadDiaryText = 339;
constexpr int32_t kMsgBadStatusHistoryText = 340;
constexpr int32_t kMsgTextLeftOver = 8036;

namespace qxapi {

// The server calls QXLoadQXQualifierStruct reads the form's fields and views
// through; null puts back the default, the field and view calls of this
// library (ServerQualifierFieldCalls). The caller keeps the object alive
// while it is installed.
void SetQualifierFieldCalls(qx::qual::QualifierFieldCalls *calls);
qx::qual::QualifierFieldCalls &ServerQualifierFieldCalls();

}  // namespace qxapi

#endif
