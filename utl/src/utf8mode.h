// Internal access to the process-wide UTF-8 mode.
#ifndef QX_UTL_SRC_UTF8MODE_H
#define QX_UTL_SRC_UTF8MODE_H

namespace qxutl {
// True while texts of the utility library are UTF-8 rather than text in the
// ANSI code page. Read without a lock at the moment of each call.
bool Utf8Mode();
}  // namespace qxutl

#endif
