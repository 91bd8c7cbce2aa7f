// Dropping a session's RPC clients to one server without ending the session.
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/utl/osprim.h"
#include "connection_state.h"
#include "recording/command_log.h"
#include "recording/result_log.h"
#include "session_state.h"

extern "C" QX_EXPORT int32_t QXCloseNetworkConnections(QXControlStruct *control,
                                                       QXStatusList *status) {
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  const bool recorded = qxapi::RecordingOn(session);
  if (recorded) RecordQXCloseNetworkConnections({});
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
  int32_t result = record == nullptr ? static_cast<int32_t>(AppendStatus(
                                          status, QX_MSG_ERROR, kMsgNoMemory, ""))
                                    : QX_RETURN_OK;
  // The call's result record stops the clock its command record started.
  return recorded ? RecordEarlyResult(session, result, status) : result;
}
