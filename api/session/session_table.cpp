// The table of live sessions, the session lookup and the stub reply blocks.
//
// A control record holds a session number, never an address: the lookup
// accepts a number only while the table holds it, so a made-up, stale or
// ended number reads no memory. Each lookup hands out a counted reference;
// a session leaves the table at once when it ends and is freed at its last
// reference, so a call in flight on another thread keeps it alive.
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "qx/qxfree.h"
#include "session_state.h"

namespace qxapi {

namespace {

struct SessionTable {
  std::mutex lock;
  std::condition_variable released;  // a reference to an ending session went
  std::unordered_map<uint32_t, QXSessionState *> live;
  uint32_t lastNumber = 0;
};

SessionTable &Table() {
  static SessionTable *table = new SessionTable;  // outlives every session
  return *table;
}

// The references this thread holds, for the lookups of a session that has
// left the table. Calls nest only a few deep; a deeper reference still
// counts, it only makes an ending session invisible to this thread.
struct HeldReferences {
  QXSessionState *sessions[16];
  int count = 0;
};
thread_local HeldReferences tHeld;

void NoteHeld(QXSessionState *session) {
  if (tHeld.count < 16) tHeld.sessions[tHeld.count++] = session;
}

void ForgetHeld(QXSessionState *session) {
  for (int i = tHeld.count - 1; i >= 0; --i) {
    if (tHeld.sessions[i] == session) {
      tHeld.sessions[i] = tHeld.sessions[--tHeld.count];
      return;
    }
  }
}

int HeldByThisThread(const QXSessionState *session) {
  int n = 0;
  for (int i = 0; i < tHeld.count; ++i) n += tHeld.sessions[i] == session;
  return n;
}

QXSessionState *HeldWithNumber(uint32_t number) {
  for (int i = 0; i < tHeld.count; ++i)
    if (tHeld.sessions[i]->number == number) return tHeld.sessions[i];
  return nullptr;
}

// Drops one reference under the table lock; true when it was the last.
bool DropLocked(SessionTable &table, QXSessionState *session) {
  bool last = --session->references == 0;
  if (session->ending) table.released.notify_all();
  return last;
}

void Destroy(QXSessionState *session) {
  if (session->destroy != nullptr) session->destroy(session);
}

}  // namespace

void SessionRef::reset() {
  QXSessionState *session = session_;
  if (session == nullptr) return;
  session_ = nullptr;
  SessionTable &table = Table();
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(table.lock);
    ForgetHeld(session);
    last = DropLocked(table, session);
  }
  if (last) Destroy(session);
}

SessionRef AcquireSession(QXSessionState *session) {
  if (session == nullptr) return SessionRef();
  SessionTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  ++session->references;
  NoteHeld(session);
  return SessionRef(session);
}

bool RegisterSession(QXSessionState *session) {
  SessionTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  if (table.lastNumber == UINT32_MAX) return false;
  try {
    table.live.emplace(table.lastNumber + 1, session);
  } catch (...) {
    return false;
  }
  session->number = ++table.lastNumber;
  session->references = 1;
  session->ending = 0;
  return true;
}

bool TakeOutOfTable(QXSessionState *session) {
  SessionTable &table = Table();
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.live.find(session->number);
    if (it == table.live.end() || it->second != session || session->ending) return false;
    table.live.erase(it);
    session->ending = 1;
    last = DropLocked(table, session);
  }
  if (last) Destroy(session);
  return true;
}

void UnregisterSession(QXSessionState *session) { TakeOutOfTable(session); }

void WaitForOtherCalls(QXSessionState *session) {
  SessionTable &table = Table();
  std::unique_lock<std::mutex> hold(table.lock);
  table.released.wait(hold, [&] { return session->references <= HeldByThisThread(session); });
}

SessionRef FindSession(uintptr_t number) {
  if (number == 0 || number > UINT32_MAX) return SessionRef();
  SessionTable &table = Table();
  QXSessionState *session = nullptr;
  {
    std::lock_guard<std::mutex> hold(table.lock);
    auto it = table.live.find(static_cast<uint32_t>(number));
    if (it != table.live.end()) session = it->second;
    else session = HeldWithNumber(static_cast<uint32_t>(number));
    if (session == nullptr || session->magic != QX_SESSION_MAGIC) return SessionRef();
    ++session->references;
    NoteHeld(session);
  }
  return SessionRef(session);
}

SessionRef LookupForCall(QXControlStruct *control, QXStatusList *status) {
  if (control == nullptr) {
    if (status != nullptr) AppendStatus(status, QX_MSG_ERROR, kMsgNoSession, "");
    return SessionRef();
  }
  return GetSessionState(control, status);
}

SessionRef BeginSessionCall(QXControlStruct *control, QXStatusList *status, int32_t *early) {
  if (status == nullptr) {
    *early = QX_RETURN_BAD_STATUS;
    return SessionRef();
  }
  FreeQXStatusList(status, 0);
  SessionRef session = LookupForCall(control, status);
  if (session == nullptr) *early = QX_RETURN_FATAL;
  return session;
}

}  // namespace qxapi

qxapi::SessionRef GetSessionState(QXControlStruct *control, QXStatusList *status) {
  qxapi::SessionRef session =
      control == nullptr ? qxapi::CurrentSessionRef() : qxapi::FindSession(control->sessionId);
  if (session == nullptr) {
    if (status != nullptr && control != nullptr)
      AppendStatus(status, QX_MSG_ERROR, kMsgNoSession, "");
    return session;
  }
  qxapi::SetCurrentSession(session);
  return session;
}

QXSessionState *GetSessionState(std::nullptr_t, QXStatusList *) { return qxapi::CurrentSession(); }

void *GetStubResultBuffer(size_t size, uint32_t slot, uint32_t capacity) {
  QXSessionState *session = qxapi::CurrentSession();
  if (session == nullptr) return nullptr;
  if (session->stubReplyBuffers == nullptr) {
    uint32_t count = capacity + 200;
    auto **table = static_cast<void **>(std::calloc(count, sizeof(void *)));
    if (table == nullptr) return nullptr;
    session->stubReplyBuffers = table;
    session->stubReplyBufferCount = count;
  }
  if (slot >= session->stubReplyBufferCount) return nullptr;
  void *&block = session->stubReplyBuffers[slot];
  if (block == nullptr) block = std::malloc(size);
  return block;
}

// The status helpers' per-session text buffers.
extern "C" char *QXSessionTextBuffer(int which) {
  QXSessionState *session = qxapi::CurrentSession();
  if (session == nullptr || which < 0 || which >= 3) return nullptr;
  return session->textBuffers[which];
}
