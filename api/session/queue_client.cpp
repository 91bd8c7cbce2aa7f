// Dropping the RPC client of one queue while the session's call lock is held.
#include "connection_state.h"

namespace qxapi {

void CloseQueueClient(QXSessionState *session, const QXControlStruct *control, int queueClass) {
  (void)queueClass;  // every queue of the main programs shares the server's main client
  if (session == nullptr || control == nullptr) return;
  osmutexlock(&session->connectionListLock);
  QXServerRecord *record = FindServerRecord(session, control->server);
  if (record != nullptr && record->mainClient != nullptr) {
    CLNT_DESTROY(record->mainClient);
    record->mainClient = nullptr;
  }
  osmutexunlock(&session->connectionListLock);
}

}  // namespace qxapi
