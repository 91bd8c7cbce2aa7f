// Pieces the list calls share: the cancel flag between chunk calls, the
// list-queue client, the joining of entry-list chunks and the opening of an
// entry block.
#ifndef QX_API_OPS_ENTRY_LISTS_H
#define QX_API_OPS_ENTRY_LISTS_H

#include <cstdint>

#include "qx/api/session.h"
#include "qx/qxrecords.h"
#include "qx/qxstatus.h"

struct QXSessionState;

// An entry block whose expanded bytes do not decode.
constexpr int32_t kMsgBlockUndecodable = 9009;

bool HasError(const QXStatusList *status);

// The session's cancel flag, set by another thread to stop a chunk loop
// before its next call.
void ClearCancel(QXSessionState *session);
bool Cancelled(QXSessionState *session);

// Closes the client a list-queue call left behind (call lock held).
void CloseListQueueClient(QXSessionState *session, QXControlStruct *control);

// Moves the chunk's entries to the end of the joined list; false (nothing
// moved) when the joined list cannot grow.
bool AppendEntries(QXEntryListList *joined, QXEntryListList *chunk);

// Expands an entry block and decodes its entries: 0, the expansion's number,
// or kMsgBlockUndecodable (the list then stays empty).
int32_t DecodeEntryBlock(const unsigned char *data, uint32_t length,
                         QXEntryListFieldValueList *entries);

#endif
