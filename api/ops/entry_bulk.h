// Bulk entry transactions: while one is open, the entry-changing calls of a
// session queue their prepared requests instead of sending them, and the
// transaction's end sends the whole queue as one request (procedure 134)
// or discards it.
#ifndef QX_API_OPS_ENTRY_BULK_H
#define QX_API_OPS_ENTRY_BULK_H

#include <cstdint>

#include "qx/api/session.h"
#include "qx/qxstatus.h"
#include "rpc/wire_entry_records.h"

struct QXSessionState;

constexpr int32_t kMsgBulkAlreadyOpen = 9710;
constexpr int32_t kMsgBulkNotOpen = 9711;
constexpr int32_t kMsgBulkBadAction = 9712;

// One queued call: the request it would have sent, owning deep copies of
// its control record, texts and lists.
struct BulkEntryCall {
  BulkEntryCallArgs call;
  BulkEntryCall *next;
};

// A deep copy of a filled control record: its texts, authentication bytes
// and client properties are the copy's own. 0, or 154 with nothing held
// when memory runs out.
int32_t CopyWireControlRecord(WireControlRecord *target, const WireControlRecord *source);
// Frees what the copy owns (the record itself stays, emptied of them).
void FreeWireControlRecordCopy(WireControlRecord *copy);

// Appends the prepared request of an entry call of `callType` (`request`
// points to the call's argument record) to the session's queue. 0, or 2
// with ERROR 154 and the queue unchanged.
int32_t QueueBulkCall(QXSessionState *session, QXControlStruct *control, uint32_t callType,
                      void *request, QXStatusList *status);

#endif
