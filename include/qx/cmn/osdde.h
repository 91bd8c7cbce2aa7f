// A DDE client channel for the program: one process-wide instance, an
// optional registered service name, and one-shot client transactions
// (EXECUTE, POKE, REQUEST) that can start the serving program first.
#ifndef QX_CMN_OSDDE_H
#define QX_CMN_OSDDE_H

#include "qx/cmn/cgnstring.h"
#include "qx/qxdefs.h"

// Opens (or re-initialises) the instance with `callback` and `flags` and
// registers `service` when it is not empty; `*instance` receives the
// instance identifier (0 when none). 1 on success.
QX_EXPORT unsigned char OSDDEInit(unsigned long flags, void *callback, CGNString &service, long *instance);
// Unregisters the name and closes the instance; 1 when there was none or it
// closed.
QX_EXPORT unsigned char OSDDEUnInit();
QX_EXPORT unsigned char OSDDESupported();
// One transaction of `kind` (1 EXECUTE, 2 POKE, 3 REQUEST). `result`
// receives a REQUEST's data or the text of a failure (resource texts 25215,
// 25221 to 25225). Returns 1 when the transaction succeeded; 0 when it could
// not be made or failed (a failed transaction leaves text 25224).
QX_EXPORT unsigned char OSDDESend(const CGNString &service, const CGNString &topic, const CGNString &item,
                                  unsigned long kind, const CGNString &commandLine, const CGNString &data,
                                  unsigned long connectSeconds, unsigned long transactionSeconds,
                                  CGNString &result);

#endif
