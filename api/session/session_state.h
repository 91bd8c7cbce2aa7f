// The per-session state behind a control record's session number, the
// process-wide locks and the session lookup.
//
// Lock order: a session's callLock before its connectionListLock, and both
// before its recordingLock; the process locks and the session table's lock
// are leaves (nothing else is taken while one is held). The recording lock
// is held only while a record is written or the logs opened or closed, never
// across a call to the server.
#ifndef QX_API_SESSION_SESSION_STATE_H
#define QX_API_SESSION_SESSION_STATE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "qx/api/session.h"
#include "qx/qxxml.h"
#include "qx/utl/osprim.h"
#include "rpc/wire_context.h"
#include "qxcrypto/provider.h"
#include "qxrpc/qxrpc.h"
#include "qxwin/qxwin.h"

#define QX_SESSION_MAGIC 0x1a942f50u

// Message numbers of the session calls.
constexpr int32_t kMsgNoMemory = 154;
constexpr int32_t kMsgNoSession = 161;
constexpr int32_t kMsgNoRpcInstance = 95;
constexpr int32_t kMsgBadPrivateProgram = 68;
constexpr int32_t kMsgNoControlRecord = 149;

struct QXSessionState {
  uint32_t magic;
  uint32_t number;  // the session number callers hold in sessionId
  QXRpcInstance *rpcInstance;
  int32_t responseChunkSize;
  int32_t normalTimeout;
  int32_t longTimeout;
  int32_t extraLongTimeout;
  int32_t usePrivateProgram;
  uint32_t listProgram;
  int32_t listProgramActive;
  int32_t tcpPort;
  uint32_t privateProgram;
  int32_t lastTimeoutSet;
  char transport[4];
  void **stubReplyBuffers;
  uint32_t stubReplyBufferCount;
  // Call recording, guarded by recordingLock: recordingOn is written under
  // it and read without it through qxapi::RecordingOn (the writers look
  // again under the lock); the logs, their names, the flags word, the call
  // name and the clocks are read and written only under it.
  uint8_t recordingOn;
  uint8_t recordSessionCalls;
  FILE *commandLog;
  char *commandLogName;
  FILE *resultLog;
  char *resultLogName;
  uint8_t exportSwitch;
  uint8_t rawBytes;
  uint8_t rawText;
  char clientHost[129];
  int32_t sessionVariable7;
  int32_t sessionVariable8;
  uint8_t sessionVariable9;
  int32_t loggingFlags;
  // Call recording: the name of the call being recorded and its clock
  // (seconds 0 in callStartTime: no recorded call under way).
  char apiName[51];
  QXTimeOfDay callStartTime;
  QXTimeOfDay innerCallStartTime;
  uint8_t innerCallActive;
  QXTimeOfDay lastFinishTime;
  CRITICAL_SECTION recordingLock;
  uint32_t serverLogKinds;
  uint8_t closedByCaller;
  CRITICAL_SECTION callLock;
  ProviderState providerData;
  uint8_t providerStarted;
  int32_t callQueue;
  uint8_t replyUndecipherable;
  uint8_t keepSessionOnTermination;
  // Set while QXGetListEntryWithFields reads the structured chunks of a
  // server below protocol 10 in place of the packed text.
  uint8_t listEntryWithFieldsV9Reply;
  uint8_t connectionsReset;
  void *userNameSource;
  void *authStringSource;
  void *nativeAuthSource;
  uint8_t requestTooLarge;
  CRITICAL_SECTION connectionListLock;
  int32_t setUpsInFlight;
  int32_t codecCharset;
  char textBuffers[3][256];  // per-session texts of the status helpers
  // Servers and connections (see connection_state.h), guarded by
  // connectionListLock (and callLock while a call runs).
  struct QXServerRecord *serverRecords;
  struct QXServerRecord *lastServerRecord;
  struct QXServerConnection *connections[3];  // per queue class, newest first
  struct QXServerConnection *currentConnection[3];
  struct QXServerProfile *serverProfiles;
  struct QXServerProfile *lastServerProfile;
  struct QXUserRecord *userRecords;
  char *wirePassword;
  // Read once per session at the first bind: the profile's language and the
  // native character-set name.
  uint8_t bindSettingsRead;
  char profileLanguage[65];
  char nativeCharsetName[64];
  char authBlock[2048 + 129 + 16];
  // Character sets of the bound call and the codecs' view of them; the
  // context is the thread's current one while the session's call lock is
  // held.
  QXWireContext wire;
  // The client identity sent to servers that take client properties, and
  // the number of times this session wrote it to the registry.
  char clientId[129];
  int32_t identityWrites;
  // What went wrong with the last enciphered call, for the call driver's
  // status: the number of a failed encipher (the call was not sent) and the
  // provider's number for a reply that could not be deciphered.
  int32_t encipherError;
  int32_t decipherError;
  // The server-log settings of QXSetLogging besides the log-type mask
  // (serverLogKinds): where the server's log texts go (1 the caller's file,
  // 2 kept in the status list) and the caller's open file.
  uint32_t serverLogWhere;
  FILE *serverLogFile;
  // Session variables 1955, 1956, 1957 and 1959: the first-contact retry
  // flag (initially 1), the number of matches of the last entry list, the
  // id of the entry last created or merged, and the caller's stored value.
  uint8_t firstContactRetry;
  int32_t lastMatchCount;
  char lastCreatedEntryId[16];
  uint32_t storedValue;
  // Session variable 1961: 1 refuses a server's redirect of a call to
  // another server (0, the default, follows it once).
  uint8_t refuseRedirects;
  // The bulk entry transaction: open while bulkOpen is 1; the calls queued
  // since it opened, oldest first (see ops/entry_bulk.h).
  uint8_t bulkOpen;
  uint32_t bulkCount;
  struct BulkEntryCall *bulkQueue;
  // The session's XML parser, made by its first XML parse and released by
  // QXTermination (see ops/xml_binding.h); one parse at a time.
  QXXMLParserHandle xmlParser;
  // The chunk-transfer word and the word after it: 1 and 0 while a support
  // file is read from the server, both 0 otherwise.
  int32_t chunkTransfer;
  int32_t chunkTransferNext;
  // The number of the last call that a version step refused (nothing was
  // sent; see compat/version_steps.h).
  int32_t storedCallError;
  // The group-list password re-formed for a server below protocol 10: 30
  // scrambled characters and a zero byte. Wiped when the session ends.
  char groupPassword31[32];
  // The action lists that the request steps below protocol 10 rebuilt,
  // reused from call to call; released when the session ends.
  struct QXActionScratch *actionScratch;
  // The session's copy of the last SQL or process command whose password
  // block the step to protocol 7 rewrote; wiped and freed when the session
  // ends or the next such command is rewritten.
  char *passwordBlockCommand;
  // The caller's texts that the last bound call carried in its control
  // record: a sign-off, which runs on a record of its own, carries the same.
  struct {
    char locale[65];
    char charset[16];
    char timeZone[65];
    char customDateFormat[33];
    char customTimeFormat[33];
    char separators[18];
  } lastCallTexts;
  // Lifetime, guarded by the session table's lock: the references held (one
  // by the table while the session is in it, one by each call that looked it
  // up), whether it has left the table, and what frees it at the last
  // reference (null: its owner frees it).
  int32_t references;
  uint8_t ending;
  void (*destroy)(QXSessionState *session);
};

namespace qxapi {

// Copies the caller's texts between a control record and the session's
// kept copy (both have the members, of the same sizes).
template <class To, class From>
void CopyCallerTexts(To &to, const From &from) {
  static_assert(sizeof to.locale == sizeof from.locale && sizeof to.charset == sizeof from.charset &&
                    sizeof to.timeZone == sizeof from.timeZone &&
                    sizeof to.customDateFormat == sizeof from.customDateFormat &&
                    sizeof to.customTimeFormat == sizeof from.customTimeFormat &&
                    sizeof to.separators == sizeof from.separators,
                "the texts have one size on both sides");
  std::memcpy(to.locale, from.locale, sizeof to.locale);
  std::memcpy(to.charset, from.charset, sizeof to.charset);
  std::memcpy(to.timeZone, from.timeZone, sizeof to.timeZone);
  std::memcpy(to.customDateFormat, from.customDateFormat, sizeof to.customDateFormat);
  std::memcpy(to.customTimeFormat, from.customTimeFormat, sizeof to.customTimeFormat);
  std::memcpy(to.separators, from.separators, sizeof to.separators);
}

// The process locks, created at library attach in this order.
extern CRITICAL_SECTION DateLocaleLock;
extern CRITICAL_SECTION KeywordTableLock;
extern CRITICAL_SECTION LogNumberLock;
extern CRITICAL_SECTION XMLBindingLock;
extern CRITICAL_SECTION EncryptProviderLock;
extern CRITICAL_SECTION ClientIdentityLock;
extern CRITICAL_SECTION ClientIdCounterLock;

// Whether the session records its calls, read without its recording lock
// (a first look: whoever writes a record looks again under the lock).
inline bool RecordingOn(const QXSessionState *session) {
  return __atomic_load_n(&session->recordingOn, __ATOMIC_ACQUIRE) != 0;
}
inline void SetRecordingOn(QXSessionState *session, bool on) {
  __atomic_store_n(&session->recordingOn, static_cast<uint8_t>(on ? 1 : 0), __ATOMIC_RELEASE);
}

// Holds a session's recording lock for its scope (nothing without a
// session). The lock is recursive: a record's writer takes it once for the
// whole record and its helpers take it again.
class RecordingHold {
 public:
  explicit RecordingHold(QXSessionState *session) : session_(session) {
    if (session_ != nullptr) osmutexlock(&session_->recordingLock);
  }
  ~RecordingHold() {
    if (session_ != nullptr) osmutexunlock(&session_->recordingLock);
  }
  RecordingHold(const RecordingHold &) = delete;
  RecordingHold &operator=(const RecordingHold &) = delete;

 private:
  QXSessionState *session_;
};

// The thread's current session (null when none).
QXSessionState *CurrentSession();
void SetCurrentSession(QXSessionState *session);

// A counted reference to a session: the session stays in memory while one
// is held. Every call holds one from its lookup to its return, so a session
// ended by another thread is never freed under a call in flight. It converts
// to the bare pointer only as a named object: a pointer taken from a
// temporary would outlive its reference, and does not compile.
class SessionRef {
 public:
  SessionRef() = default;
  ~SessionRef() { reset(); }
  SessionRef(SessionRef &&other) noexcept : session_(other.session_) { other.session_ = nullptr; }
  SessionRef &operator=(SessionRef &&other) noexcept {
    if (this != &other) {
      reset();
      session_ = other.session_;
      other.session_ = nullptr;
    }
    return *this;
  }
  SessionRef(const SessionRef &) = delete;
  SessionRef &operator=(const SessionRef &) = delete;

  QXSessionState *get() const { return session_; }
  QXSessionState *operator->() const { return session_; }
  operator QXSessionState *() const & { return session_; }
  operator QXSessionState *() const && = delete;
  // Drops the reference (the session is freed here when it was the last).
  void reset();

 private:
  friend SessionRef AcquireSession(QXSessionState *session);
  friend SessionRef FindSession(uintptr_t number);
  explicit SessionRef(QXSessionState *session) : session_(session) {}
  QXSessionState *session_ = nullptr;
};

// Adds a new session to the table of live sessions and gives it its number
// (the table holds one reference); false when no number is left or memory
// runs out.
bool RegisterSession(QXSessionState *session);
// Removes it and drops the table's reference; its number is never given
// again. A session without `destroy` is left to its owner.
void UnregisterSession(QXSessionState *session);
// The live session of `number`, referenced, or none. A session that has left
// the table is found only by a thread that still holds a reference to it
// (the inner lookups of a call under way, and of the call that ends it).
SessionRef FindSession(uintptr_t number);
// One more reference to a session the caller already holds.
SessionRef AcquireSession(QXSessionState *session);

// The start of a session's end: takes it out of the table at once, so that
// every later lookup fails (3, ERROR 161). False when another thread took it
// out first; that thread ends it.
bool TakeOutOfTable(QXSessionState *session);
// Waits until every call of other threads that still holds a reference to
// the session (taken before it left the table) has returned.
void WaitForOtherCalls(QXSessionState *session);

// The lookup of the exported session calls: a null control record names no
// session (it never reaches the thread's current one).
SessionRef LookupForCall(QXControlStruct *control, QXStatusList *status);

// The opening of every session call: no status list gives 4; else the list
// is emptied and the session looked up (3 when there is none). Returns the
// session, or none with the call's result in `early`.
SessionRef BeginSessionCall(QXControlStruct *control, QXStatusList *status, int32_t *early);

// The session the thread looked up last, referenced, while it still lives
// (for the calls that take a null control record).
SessionRef CurrentSessionRef();

// Settings from the environment (time-outs; the rest, which may start
// recording), and closing both recording logs.
void ReadApiTimeouts(QXSessionState *session);
int32_t ReadEnvironment(QXControlStruct *control, const char *commandLogName,
                        const char *resultLogName, QXStatusList *status);
void CloseLogs(QXSessionState *session);

}  // namespace qxapi

namespace qxapi {
// Frees the calls still queued in the session's bulk transaction and closes
// it; the session's end uses it, as queued calls are never sent then.
void ReleaseBulkQueue(QXSessionState *session);
}  // namespace qxapi

// The session of `control` (ERROR 161 in `status` when it names none), made
// the thread's current session, referenced.
qxapi::SessionRef GetSessionState(QXControlStruct *control, QXStatusList *status);
// The thread's current session, for the stubs, codecs and recording writers
// inside a call (which holds the reference).
QXSessionState *GetSessionState(std::nullptr_t, QXStatusList *status);

// The stub's reply block of `size` bytes in the current session's table of
// `capacity` + 200 slots; null without a session, for a slot outside the
// table or without memory.
void *GetStubResultBuffer(size_t size, uint32_t slot, uint32_t capacity);

#endif
