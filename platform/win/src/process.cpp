// Last error, recursive locks and thread-local slots.
#include "qxwin/qxwin.h"

#include <pthread.h>

#include <new>

namespace {
// Each thread has its own copy, so a code set on one thread is never seen by GetLastError on
// another; it starts at 0 on every new thread.
thread_local DWORD t_last_error = 0;

// The mutex lives inside the caller's CRITICAL_SECTION bytes, so nothing is allocated, and the
// section must stay at the same address from Initialize to Delete.
pthread_mutex_t *MutexOf(LPCRITICAL_SECTION cs) {
  return reinterpret_cast<pthread_mutex_t *>(cs->storage.bytes);
}
static_assert(sizeof(pthread_mutex_t) <= sizeof(CRITICAL_SECTION::storage), "mutex storage too small");
}  // namespace

extern "C" {

DWORD GetLastError(void) { return t_last_error; }
void SetLastError(DWORD code) { t_last_error = code; }

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive, so a thread that already holds the section can enter it again; each Enter needs its
  // own Leave before another thread can get in.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  new (cs->storage.bytes) pthread_mutex_t;
  pthread_mutex_init(MutexOf(cs), &attr);
  pthread_mutexattr_destroy(&attr);
  // This flag gates Enter, TryEnter, Leave and Delete: on a section not yet initialized, or
  // already deleted, they do nothing and TryEnter returns FALSE.
  cs->initialized = 1;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD) {
  // The spin count is a Windows tuning hint; the mutex needs none.
  InitializeCriticalSection(cs);
  return cs ? TRUE : FALSE;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->initialized) pthread_mutex_lock(MutexOf(cs));
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->initialized) return FALSE;
  // trylock returns 0 when the lock is taken, including when this thread already holds it.
  return pthread_mutex_trylock(MutexOf(cs)) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs && cs->initialized) pthread_mutex_unlock(MutexOf(cs));
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->initialized) return;
  pthread_mutex_destroy(MutexOf(cs));
  cs->initialized = 0;
}

DWORD TlsAlloc(void) {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return TLS_OUT_OF_INDEXES;
  }
  // pthread keys are small integers; TLS_OUT_OF_INDEXES can never be a key.
  return static_cast<DWORD>(key);
}

LPVOID TlsGetValue(DWORD index) {
  if (index == TLS_OUT_OF_INDEXES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Cleared on success so a caller can tell a stored null value apart from a failure.
  SetLastError(ERROR_SUCCESS);
  return pthread_getspecific(static_cast<pthread_key_t>(index));
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (index == TLS_OUT_OF_INDEXES || pthread_setspecific(static_cast<pthread_key_t>(index), value) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

BOOL TlsFree(DWORD index) {
  if (index == TLS_OUT_OF_INDEXES || pthread_key_delete(static_cast<pthread_key_t>(index)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"
