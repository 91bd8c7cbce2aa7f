// The road every server-calling entry point takes, written once: clear the
// outputs, take the status list, find the session, check the arguments,
// record, bind, build the request, call, copy the reply, merge the server's
// status entries, keep the cache id, and return the highest message type.
//
// An entry point gives its row of entry_points.def and a body with its own
// steps; the engine runs the rest. The session's call lock is held from the
// bind to the end of the copy: the bind sets the character sets and wire
// password the request is encoded with, and the reply block stays valid only
// while no other call of the session can reuse it.
#ifndef QX_API_OPS_ENTRY_ENGINE_H
#define QX_API_OPS_ENTRY_ENGINE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qx/api/session.h"
#include "qx/qxstatus.h"
#include "recording/command_log.h"
#include "rpc/wire_core.h"

struct QXSessionState;

enum EntryFirstContactKind : int { EntryPlainBind = 0, EntryFirstContact = 1 };
enum EntryTimeoutKind : int { EntryTimeoutNormal = 0, EntryTimeoutLong = 1, EntryTimeoutExtraLong = 2 };
// EntryLogNone: the call writes neither a command nor a result record.
enum EntryResultLogKind : int { EntryLogFull = 0, EntryLogShort = 1, EntryLogNone = 2 };

// Writes the command-log record of a call while recording is on, from the
// call's arguments by their position (the body's RecordedArgs).
typedef void (*EntryRecorder)(const qxapi::recording::CallArgs &args);

struct EntryPoint {
  const char *exportName;
  uint32_t ordinal;
  uint32_t procedure;  // 0: bind only
  const char *stub;
  int queueClass;
  int programClass;
  int firstContact;
  int timeoutKind;
  int32_t timeoutCode;  // 92, 93 or 94
  int resultLog;
  EntryRecorder record;
};

enum EntryRow : size_t {
#define QX_ENTRY(name, ...) Entry_##name,
#include "ops/entry_points.def"
#undef QX_ENTRY
  EntryRowCount
};

const EntryPoint &EntryRowOf(EntryRow row);
const EntryPoint *EntryTable(size_t *count);

// The steps of one entry point. Only the steps an entry point has are
// overridden.
class EntryBody {
 public:
  virtual ~EntryBody() = default;
  // Step 1: every given out-parameter cleared (before the status list).
  virtual void ClearOutputs() {}
  // True when the arguments ask for nothing at all: the call returns 0
  // right after taking the status list, before the session is looked up.
  virtual bool EndsBeforeSession() const { return false; }
  // Checks of out-parameters the call cannot run without, made once the
  // status list is taken and before the session is looked up: 0, or the
  // result of the entry the check appended to the (emptied) list.
  virtual int32_t CheckBeforeSession(QXStatusList *status) {
    (void)status;
    return 0;
  }
  // Step 4: the argument checks; 0 or the first check's result.
  virtual int32_t Check(QXControlStruct *control, QXStatusList *status) = 0;
  // The arguments the call's command record writes, by their position in
  // the call (the first one given is position 2).
  virtual qxapi::recording::CallArgs RecordedArgs() const { return {}; }
  // True when the checked arguments ask for nothing (the call ends there).
  virtual bool EndsAfterChecks() const { return false; }
  // The request's control record, which the binder fills and which carries
  // the client properties (null for a bind-only entry point).
  virtual WireControlRecord *RequestControl() { return nullptr; }
  virtual void *Request() { return nullptr; }
  // Step 7: local preparation that may fail (0, or 2 with its entry).
  virtual int32_t Prepare(QXSessionState *session, QXStatusList *status) {
    (void)session;
    (void)status;
    return 0;
  }
  // True when Prepare answered the call itself: the call ends there with
  // the highest type of the status list, and nothing is sent.
  virtual bool AnsweredLocally() const { return false; }
  // The queue class whose connection keeps the reply's cache id (the row's
  // queue class unless the entry point says otherwise).
  virtual int CacheIdQueue(const QXSessionState *session, int queueClass) const {
    (void)session;
    return queueClass;
  }
  // The queue class the request is sent on (the row's, on which the
  // connection is bound, unless the entry point says otherwise).
  virtual int CallQueue(int rowQueue) const { return rowQueue; }
  // The time-out kind of the call (the row's unless the arguments choose).
  virtual int TimeoutKind(int rowKind) const { return rowKind; }
  // True when the reply asks for another call with the same request (a
  // transfer in chunks); asked before the reply is handed over.
  virtual bool CallAgain(void *reply) {
    (void)reply;
    return false;
  }
  // Frees what Prepare made, once the last call is done (also after a
  // failed call).
  virtual void Release() {}
  // Step 9: the wanted results handed to the out-parameters; `reply` is the
  // stub's reply block (null for a bind-only entry point).
  virtual void HandOver(QXSessionState *session, void *reply) {
    (void)session;
    (void)reply;
  }
  // True when the hand-over failed (with its ERROR appended): the call then
  // ends with 2 without merging the server's status list or keeping the
  // cache id.
  virtual bool HandOverFailed() const { return false; }
  // True when the hand-over found that the server redirects the call to
  // another server: the server's status list is not merged, the call lock
  // is released and FollowRedirect gives the call's result (written as a
  // short result record).
  virtual bool Redirected() const { return false; }
  virtual int32_t FollowRedirect(QXSessionState *session, QXControlStruct *control,
                                 QXStatusList *status) {
    (void)session;
    (void)control;
    (void)status;
    return 0;
  }
  // The server's status list inside the reply block.
  virtual QXStatusList *ReplyStatus(void *reply) {
    (void)reply;
    return nullptr;
  }
  // After the server's status entries were merged into the caller's list.
  virtual void Merged(QXSessionState *session, QXStatusList *status) {
    (void)session;
    (void)status;
  }
  // True when the call ends after recording, before any binding, with
  // *result as its result (a call that is answered from the session alone).
  virtual bool EndsBeforeBind(QXSessionState *session, QXStatusList *status, int32_t *result) {
    (void)session;
    (void)status;
    (void)result;
    return false;
  }
  // The call type under which the prepared request is queued instead of
  // sent while the session's bulk entry transaction is open (0: never).
  virtual uint32_t BulkCallType() const { return 0; }
  // Step 3 of the call's result record while recording: the results it
  // returns (each only when the caller gave its out-parameter).
  virtual void PrintResults() {}
  // True for the calls whose results are printed whatever the logging flags.
  virtual bool ResultsWhateverFlags() const { return false; }
};

int32_t RunEntry(EntryRow row, QXControlStruct *control, QXStatusList *status, EntryBody &body);

// The command-log hook of entry points that record nothing yet.
void RecordNothing(const qxapi::recording::CallArgs &args);

// The server's log text in a reply status list: where the caller asked for
// it (QXSetLogging), the first NOTE 8914 is written to the caller's file and
// dropped from the list unless the caller keeps it there.
struct ServerLogSettings {
  uint32_t logKinds;  // 0x01, 0x02, 0x10: kinds of server log asked for
  uint32_t where;     // 1: write to `file`; 2: keep the entry in the list
  FILE *file;
};
constexpr int32_t kMsgServerLogText = 8914;
constexpr int32_t kMsgServerLogWriteFailed = 8915;
// 0, or the result of the WARNING appended when the write failed.
int32_t HandleServerLogStatus(const ServerLogSettings *settings, QXStatusList *reply);
// The same with the settings that QXSetLogging stored in the session.
int32_t HandleServerLogStatus(const QXSessionState *session, QXStatusList *reply);

#endif
