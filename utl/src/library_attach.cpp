// Library attach and detach of the utility library.
#include "library_state.h"

namespace {
CRITICAL_SECTION g_catalog_lock;
}

namespace qxutl {
CRITICAL_SECTION *CatalogLock() { return &g_catalog_lock; }
}  // namespace qxutl

// Runs when the library is loaded, before any of its functions can be called
// (libraries that depend on this one are initialised after it).
__attribute__((constructor)) static void QxUtlProcessAttach() { InitializeCriticalSection(&g_catalog_lock); }

// The catalog stays loaded; only the lock goes.
__attribute__((destructor)) static void QxUtlProcessDetach() { DeleteCriticalSection(&g_catalog_lock); }
