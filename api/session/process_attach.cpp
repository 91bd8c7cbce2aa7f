// Library attach and detach: the process locks and the current-session slot.
#include "qx/utl/osprim.h"
#include "session_state.h"

namespace qxapi {

CRITICAL_SECTION DateLocaleLock;
CRITICAL_SECTION KeywordTableLock;
CRITICAL_SECTION LogNumberLock;
CRITICAL_SECTION XMLBindingLock;
CRITICAL_SECTION EncryptProviderLock;
CRITICAL_SECTION ClientIdentityLock;
CRITICAL_SECTION ClientIdCounterLock;

namespace {

uint32_t gCurrentSessionSlot = 0xFFFFFFFFu;
// The number of the thread's current session: the slot's pointer may name a
// session that another thread has ended since, the number never does.
thread_local uint32_t tCurrentNumber = 0;

__attribute__((constructor)) void QXProcessAttach() {
  osmutexinit(&DateLocaleLock);
  osmutexinit(&KeywordTableLock);
  osmutexinit(&LogNumberLock);
  osmutexinit(&XMLBindingLock);
  osmutexinit(&EncryptProviderLock);
  osmutexinit(&ClientIdentityLock);
  osmutexinit(&ClientIdCounterLock);
  ostlsalloc(&gCurrentSessionSlot);
}

__attribute__((destructor)) void QXProcessDetach() {
  if (gCurrentSessionSlot != 0xFFFFFFFFu) ostlsfree(gCurrentSessionSlot);
  gCurrentSessionSlot = 0xFFFFFFFFu;
  osmutexdestroy(&EncryptProviderLock);
  osmutexdestroy(&XMLBindingLock);
  osmutexdestroy(&LogNumberLock);
  osmutexdestroy(&KeywordTableLock);
  osmutexdestroy(&DateLocaleLock);
  osmutexdestroy(&ClientIdentityLock);
  osmutexdestroy(&ClientIdCounterLock);
}

}  // namespace

QXSessionState *CurrentSession() {
  if (gCurrentSessionSlot == 0xFFFFFFFFu) return nullptr;
  return static_cast<QXSessionState *>(ostlsget(gCurrentSessionSlot));
}

void SetCurrentSession(QXSessionState *session) {
  tCurrentNumber = session != nullptr ? session->number : 0;
  if (gCurrentSessionSlot != 0xFFFFFFFFu) ostlsset(gCurrentSessionSlot, session);
}

SessionRef CurrentSessionRef() {
  if (gCurrentSessionSlot == 0xFFFFFFFFu) return SessionRef();
  return FindSession(tCurrentNumber);
}

}  // namespace qxapi
