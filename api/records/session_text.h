// The per-session text buffers of the status helpers.
//
// The session layer defines QXSessionTextBuffer: the calling thread's current
// session's 256-byte buffer for one helper, or null when the thread has no
// current session. Until a definition is linked in, no thread has a session.
#ifndef QX_API_RECORDS_SESSION_TEXT_H
#define QX_API_RECORDS_SESSION_TEXT_H

#include <cstddef>

namespace qxapi {

constexpr size_t kSessionTextSize = 256;

// Which helper's buffer.
enum SessionText : int { kSessionErrnoText = 0, kSessionCatalogText = 1, kSessionVersionText = 2 };

}  // namespace qxapi

extern "C" char *QXSessionTextBuffer(int which) __attribute__((weak, visibility("default")));

namespace qxapi {
inline char *CurrentSessionText(SessionText which) {
  return &QXSessionTextBuffer ? QXSessionTextBuffer(which) : nullptr;
}
}  // namespace qxapi

#endif
