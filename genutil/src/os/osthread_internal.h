// Hooks between the thread registry and its one user, the per-thread locals.
#ifndef QXCMN_OS_OSTHREAD_INTERNAL_H
#define QXCMN_OS_OSTHREAD_INTERNAL_H

namespace qxcmn {

// Called with a thread's registered data when the thread ends and its
// registry entry is removed (so a later thread that receives the same id
// starts without the dead thread's data).
void SetThreadDataRelease(void (*release)(void *data));

// Prints the layer's failure line "Error %x\n" for a system error code.
void PrintSystemError(unsigned long code);

}  // namespace qxcmn

#endif
