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
// A server call the field table needs is not available in this client.
constexpr int32_t kMsgFieldCallUnavailable = 288;

namespace qxapi {

// The server calls QXLoadQXQualifierStruct reads the form's fields and views
// through (the field and view calls register theirs); null puts back the
// default, which answers each call with ERROR 288 and the procedure number.
// The caller keeps the object alive while it is installed.
void SetQualifierFieldCalls(qx::qual::QualifierFieldCalls *calls);

}  // namespace qxapi

#endif
