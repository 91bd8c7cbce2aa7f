/*
 * Runs every entry point through one shared sequence. A table built from entry_points.def gives
 * each call its procedure, queue, timeout and result-log kind. RunEntry drives an EntryBody
 * through checks, command recording, bind, request preparation and the server call, asking the
 * body at each step whether to stop, queue the request for a bulk transaction, send again or
 * follow a redirect. The session's call lock is held from the bind until `finish` releases it
 * together with the wire control record, and once the command record is written every return also
 * writes a result record.
 */
#include "ops/entry_engine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qx/qxfree.h"
#include "qx/utl/osprim.h"
#include "ops/entry_bulk.h"
#include "recording/result_log.h"
#include "rpc/wire_context.h"
#include "session/connection_state.h"

namespace {

// One row per QX_ENTRY line, in the file's order; EntryRow values index this array directly, and
// the static_assert ties the count to EntryRowCount.
const EntryPoint kEntries[] = {
#define QX_ENTRY(name, ordinal, procedure, stub, queue, programClass, firstContact, timeoutKind, \
                 timeoutCode, resultLog, recorder)                                           \
  {#name, ordinal, procedure, #stub, queue, programClass, firstContact, timeoutKind,           \
   timeoutCode, resultLog, recorder},
#include "ops/entry_points.def"
#undef QX_ENTRY
};
static_assert(sizeof kEntries / sizeof kEntries[0] == EntryRowCount, "one row per entry point");

// Used as a call's result: the type of the first status item, or 0 (OK) for an empty list.
int32_t FirstType(const QXStatusList *status) {
  return status->numItems > 0 ? static_cast<int32_t>(status->statusList[0].messageType) : 0;
}

// A kind other than long or extra long falls back to the normal timeout.
int32_t TimeoutOf(const QXSessionState *session, int kind) {
  switch (kind) {
    case EntryTimeoutLong: return session->longTimeout;
    case EntryTimeoutExtraLong: return session->extraLongTimeout;
    default: return session->normalTimeout;
  }
}

// The call's name in the session, for its result record.
void StoreApiName(QXSessionState *session, const char *name) {
  qxapi::RecordingHold hold(session);
  std::snprintf(session->apiName, sizeof session->apiName, "%s", name);
}

void PrintBodyResults(void *body) { static_cast<EntryBody *>(body)->PrintResults(); }

// The result record of a call that reached its end: the results of the
// rows with a full result log (and of the calls that print theirs whatever
// the flags), else the short record.
int32_t RecordResult(const EntryPoint &row, QXSessionState *session, int32_t code,
                     const QXStatusList *status, EntryBody &body) {
  // Rows logged short still print full results when the body asks for them whatever the flags.
  bool always = body.ResultsWhateverFlags();
  if (row.resultLog == EntryLogShort && !always) return RecordEarlyResult(session, code, status);
  qxapi::WriteResultRecord(session, code, status, PrintBodyResults, &body, always);
  return code;
}

}  // namespace

const EntryPoint &EntryRowOf(EntryRow row) { return kEntries[row]; }

const EntryPoint *EntryTable(size_t *count) {
  *count = EntryRowCount;
  return kEntries;
}

void RecordNothing(const qxapi::recording::CallArgs &) {}

int32_t HandleServerLogStatus(const QXSessionState *session, QXStatusList *reply) {
  if (session == nullptr) return 0;
  ServerLogSettings settings{session->serverLogKinds, session->serverLogWhere,
                             session->serverLogFile};
  return HandleServerLogStatus(&settings, reply);
}

int32_t RunEntry(EntryRow rowId, QXControlStruct *control, QXStatusList *status, EntryBody &body) {
  const EntryPoint &row = kEntries[rowId];
  body.ClearOutputs();
  // A body that ends before the session frees the caller's status and returns OK without binding
  // anything.
  if (status != nullptr && body.EndsBeforeSession()) {
    FreeQXStatusList(status, 0);
    return QX_RETURN_OK;
  }
  if (status != nullptr) {
    int32_t refused = body.CheckBeforeSession(status);
    if (refused != 0) return refused;
  }
  int32_t early = 0;
  qxapi::SessionRef session = qxapi::BeginSessionCall(control, status, &early);
  if (session == nullptr) return early;
  int32_t checked = 0;
  {
    // Names and texts are measured in the server's character set: the one
    // the session's last bind chose, read under the locks that a bind of
    // another thread's call on the session holds.
    QXWireContext chosen;
    osmutexlock(&session->callLock);
    osmutexlock(&session->connectionListLock);
    chosen.clientCharset = session->wire.clientCharset;
    chosen.serverCharset = session->wire.serverCharset;
    chosen.protocolVersion = session->wire.protocolVersion;
    osmutexunlock(&session->connectionListLock);
    osmutexunlock(&session->callLock);
    WireContextScope charsets(&chosen);
    checked = body.Check(control, status);
  }
  // Failed checks return before the command record is written, so they leave no result record.
  if (checked >= QX_RETURN_ERROR) return checked;
  if (body.EndsAfterChecks()) return FirstType(status);
  // Once the command record is written, every end writes a result record.
  const bool recorded = qxapi::RecordingOn(session) && row.resultLog != EntryLogNone;
  if (recorded) row.record(body.RecordedArgs());

  if (recorded) StoreApiName(session, row.exportName);
  auto EarlyResult = [&](int32_t code) {
    return recorded ? RecordEarlyResult(session, code, status) : code;
  };
  auto EndResult = [&](int32_t code) {
    return recorded ? RecordResult(row, session, code, status, body) : code;
  };
  int32_t local = 0;
  if (body.EndsBeforeBind(session, status, &local)) return EarlyResult(local);

  // Calls whose body has no request control still bind, using this empty record.
  WireControlRecord bindOnly{};
  WireControlRecord *wire = body.RequestControl();
  if (wire == nullptr) wire = &bindOnly;
  // The lock is held from the bind until finish, so the wire control record stays this call's own
  // through the send.
  osmutexlock(&session->callLock);
  int32_t bound =
      qxapi::LoadRPCControlStruct(session, control, row.queueClass, row.programClass, wire, true, status);
  auto finish = [&](int32_t code) {
    osmutexunlock(&session->callLock);
    qxapi::ReleaseWireControl(wire);
    return code;
  };
  if (bound > QX_RETURN_WARNING) return EarlyResult(finish(bound));
  // Procedure 0 means no server call: the body hands over with a null reply, and the result is the
  // status's first type.
  if (row.procedure == 0) {
    body.HandOver(session, nullptr);
    return EndResult(finish(FirstType(status)));
  }
  if (body.Prepare(session, status) > QX_RETURN_WARNING) {
    body.Release();
    return EarlyResult(finish(QX_RETURN_ERROR));
  }
  if (body.AnsweredLocally()) {
    body.Release();
    return EndResult(finish(FirstType(status)));
  }
  uint32_t bulkType = body.BulkCallType();
  // While a transaction is open, the prepared request is queued and nothing is sent; the result is
  // either the queueing error or the bind's result.
  if (bulkType != 0 && session->bulkOpen) {
    // Queued for the transaction's end: nothing is sent now.
    int32_t queued = QueueBulkCall(session, control, bulkType, body.Request(), status);
    body.Release();
    return EndResult(finish(queued > QX_RETURN_WARNING ? queued : bound));
  }
  qxapi::CallRequest request{FindStub(row.procedure, kNewestVersion),
                             TimeoutOf(session, body.TimeoutKind(row.timeoutKind)),
                             row.timeoutCode,
                             body.CallQueue(row.queueClass),
                             row.programClass,
                             wire,
                             body.Request()};
  void *reply = nullptr;
  // The loop repeats the same request while CallAgain says so; the request is released only before
  // the last handover.
  for (;;) {
    bool done = request.stub != nullptr &&
                qxapi::CallServerLocked(session, control, request, &reply, status);
    if (!done) {
      body.Release();
      if (FirstType(status) < QX_RETURN_ERROR)
        AppendStatus(status, QX_MSG_ERROR, kMsgCallFailed, "");
      return EarlyResult(finish(QX_RETURN_ERROR));
    }
    // The server's log text goes where the caller's logging settings say,
    // before anything of the reply reaches the caller.
    HandleServerLogStatus(session, body.ReplyStatus(reply));
    bool again = body.CallAgain(reply);
    if (!again) body.Release();
    // The reply is read through its leading control record, giving the cache id and operation time
    // that are returned to the caller.
    const WireControlRecord *replied = static_cast<const WireControlRecord *>(reply);
    control->cacheId = replied->cacheId;
    control->operationTime = replied->operationTime;
    body.HandOver(session, reply);
    if (body.HandOverFailed()) {
      if (again) body.Release();
      return EarlyResult(finish(QX_RETURN_ERROR));
    }
    if (body.Redirected()) {
      // The lock and the wire record are released before the redirect is followed, since following
      // it makes a new call on the session.
      finish(0);
      int32_t followed = body.FollowRedirect(session, control, status);
      if (recorded) StoreApiName(session, row.exportName);
      return EarlyResult(followed);
    }
    QXStatusList *serverStatus = body.ReplyStatus(reply);
    // The server's messages are merged into the caller's list, so FirstType below also sees them.
    if (serverStatus != nullptr) MergeStatusLists(serverStatus, status, status);
    body.Merged(session, status);
    if (!again) break;
  }
  qxapi::StoreCacheId(session, control, body.CacheIdQueue(session, row.queueClass));
  return EndResult(finish(FirstType(status)));
}

