// Dropping a session's RPC clients to one server without ending the session.
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/utl/osprim.h"
#include "connection_state.h"
#include "recording/command_log.h"
#include "session_state.h"

extern "C" QX_EXPORT int32_t QXCloseNetworkConnections(QXControlStruct *control,
                                                       QXStatusList *status) {
  int32_t early = 0;
  QXSessionState *session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  if (session->recordingOn) RecordQXCloseNetworkConnections({});
  SelectRpcInstance(session->rpcInstance);

  // Set first, so that a call of another thread that fails on the dropped
  // connection gives up instead of retrying.
  __atomic_store_n(&session->closedByCaller, 1, __ATOMIC_RELEASE);
  __atomic_store_n(&session->connectionsReset, 1, __ATOMIC_RELEASE);
  // The clients are destroyed only once no call is using them.
  osmutexlock(&session->callLock);
  osmutexlock(&session->connectionListLock);
  QXServerRecord *record = qxapi::FindServerRecord(session, control->server);
  if (record != nullptr) {
    for (CLIENT **client : {&record->mainClient, &record->secondClient}) {
      if (*client != nullptr) CLNT_DESTROY(*client);
      *client = nullptr;
    }
  }
  osmutexunlock(&session->connectionListLock);
  osmutexunlock(&session->callLock);
  if (record == nullptr)
    return static_cast<int32_t>(AppendStatus(status, QX_MSG_ERROR, kMsgNoMemory, ""));
  return QX_RETURN_OK;
}
