/* Bulk entry transactions: the entry-changing calls of a session collected
 * and sent to the server as one request. */
#ifndef QX_API_BULK_H
#define QX_API_BULK_H

#include "qx/api/session.h"
#include "qx/qxrecords.h"

QX_EXTERN_C_BEGIN

/* Actions of QXEndBulkEntryTransaction. */
#define QX_BULK_ENTRY_SEND 1
#define QX_BULK_ENTRY_DISCARD 2

/* Opens a bulk entry transaction on the session: until it ends,
 * QXCreateEntry, QXSetEntry, QXDeleteEntry and QXMergeEntry queue their
 * requests instead of sending them (a queued create or merge hands back an
 * empty entry id). No server is contacted. ERROR 9710 when one is open. */
QX_EXPORT int32_t QXBeginBulkEntryTransaction(QXControlStruct *control, QXStatusList *status);

/* Ends the session's bulk entry transaction: action 1 sends the queued calls
 * as one request and hands back one result per call, in the order the
 * calls were made, in `results` (may be null; free with
 * FreeQXBulkEntryReturnList); action 2 discards them. `status` receives the
 * status of the request as a whole. ERROR 9711 when no transaction is open,
 * 9712 for another action (the transaction then stays open). */
QX_EXPORT int32_t QXEndBulkEntryTransaction(QXControlStruct *control, uint32_t action,
                                            QXBulkEntryReturnList *results,
                                            QXStatusList *status);

QX_EXTERN_C_END

#endif
