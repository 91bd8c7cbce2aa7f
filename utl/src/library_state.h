// Process-wide state of the utility library created at library attach.
#ifndef QX_UTL_SRC_LIBRARY_STATE_H
#define QX_UTL_SRC_LIBRARY_STATE_H

#include "qxwin/qxwin.h"

namespace qxutl {
// The lock of the catalog search.
CRITICAL_SECTION *CatalogLock();
}  // namespace qxutl

#endif
