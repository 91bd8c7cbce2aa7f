// Password values that a reply returned, put into the form the session's
// server accepts when the caller sends them back: enciphered into the
// 120-character block under the general password key for servers of
// protocol 10 and later, scrambled into 30 characters for older ones.
#ifndef QX_API_COMPAT_PASSWORD_VALUES_H
#define QX_API_COMPAT_PASSWORD_VALUES_H

#include <cstdint>

#include "qx/charset_codes.h"
#include "qx/qxrecords.h"

struct QXSessionState;

namespace qx::compat {

// One character value, in place. 0; on a failure (154 for no memory, or
// the cipher's number) the value becomes a null value and the result is
// that of the ERROR appended to `status`.
int32_t PreparePasswordValue(uint32_t version, CharsetCode charset, QXValueStruct *value,
                             QXStatusList *status);

// The character values of the login password field (102) among `values`,
// for the session's server. 0, or the result of the first failure.
int32_t PreparePasswordValues(const QXSessionState *session, QXFieldValueList *values,
                              QXStatusList *status);

}  // namespace qx::compat

#endif
