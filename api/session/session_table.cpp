// The table of live sessions, the session lookup and the stub reply blocks.
//
// A control record holds a session number, never an address: the lookup
// accepts a number only while the table holds it, so a made-up, stale or
// ended number reads no memory.
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "qx/qxfree.h"
#include "session_state.h"

namespace qxapi {

namespace {

struct SessionTable {
  std::mutex lock;
  std::unordered_map<uint32_t, QXSessionState *> live;
  uint32_t lastNumber = 0;
};

SessionTable &Table() {
  static SessionTable *table = new SessionTable;  // outlives every session
  return *table;
}

}  // namespace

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
  return true;
}

void UnregisterSession(QXSessionState *session) {
  SessionTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  table.live.erase(session->number);
}

QXSessionState *FindSession(uintptr_t number) {
  if (number == 0 || number > UINT32_MAX) return nullptr;
  SessionTable &table = Table();
  std::lock_guard<std::mutex> hold(table.lock);
  auto it = table.live.find(static_cast<uint32_t>(number));
  if (it == table.live.end() || it->second->magic != QX_SESSION_MAGIC) return nullptr;
  return it->second;
}

QXSessionState *LookupForCall(QXControlStruct *control, QXStatusList *status) {
  if (control == nullptr) {
    if (status != nullptr) AppendStatus(status, QX_MSG_ERROR, kMsgNoSession, "");
    return nullptr;
  }
  return GetSessionState(control, status);
}

QXSessionState *BeginSessionCall(QXControlStruct *control, QXStatusList *status, int32_t *early) {
  if (status == nullptr) {
    *early = QX_RETURN_BAD_STATUS;
    return nullptr;
  }
  FreeQXStatusList(status, 0);
  QXSessionState *session = LookupForCall(control, status);
  if (session == nullptr) *early = QX_RETURN_FATAL;
  return session;
}

}  // namespace qxapi

QXSessionState *GetSessionState(QXControlStruct *control, QXStatusList *status) {
  if (control == nullptr) return qxapi::CurrentSession();
  QXSessionState *session = qxapi::FindSession(control->sessionId);
  if (session == nullptr) {
    if (status != nullptr) AppendStatus(status, QX_MSG_ERROR, kMsgNoSession, "");
    return nullptr;
  }
  qxapi::SetCurrentSession(session);
  return session;
}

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
