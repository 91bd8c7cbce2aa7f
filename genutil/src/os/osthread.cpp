// Threads, per-thread data registry, recursive mutexes with an owner table,
// reader-writer locks and condition variables over POSIX threads.
#include "qx/cmn/osthread.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <vector>

#include "os/osthread_internal.h"

namespace {

constexpr unsigned kBuckets = 211;

// Set once by OSSetThreaded and never cleared in this file. Every entry point tests it, so calls
// made before the layer is on do nothing or return 0 or null.
std::atomic<bool> g_threaded{false};
std::once_flag g_once;

struct RegistryEntry {
  unsigned long tid;
  void *data;
};

// Both tables exist only once the layer is on.
struct Tables {
  // Held shared only by OSGetThreadData. OSSetThreadData and the thread-end removal take it
  // exclusively.
  std::shared_mutex registryLock;
  std::vector<RegistryEntry> registry[kBuckets];
  // Guards the owner chains for list edits only. No thread waits on a pthread mutex while holding
  // it.
  std::mutex ownerLock;
  // Each pair records one successful OSMutexWait by one thread. A nested wait on the same mutex
  // adds another identical pair, so a chain can hold one pair several times.
  std::vector<std::pair<_osmutex *, unsigned long>> owners[kBuckets];
};
// Created once in OSSetThreaded and not freed in this file. Code that can run before that call
// must check it for null.
Tables *g_tables = nullptr;

// Receives the data taken out of the registry when a thread ends. It is called only after
// registryLock is dropped.
void (*g_release)(void *) = nullptr;

// Chooses the hash chain for a thread id. For example, tid 4222 goes to bucket 4222 % 211 = 2.
unsigned Bucket(unsigned long tid) { return static_cast<unsigned>(tid % kBuckets); }

// Removes the registry entry of the calling thread when the thread ends.
void RemoveThreadEntry(unsigned long tid) {
  if (!g_threaded.load() || g_tables == nullptr) return;
  void *data = nullptr;
  {
    std::unique_lock<std::shared_mutex> lock(g_tables->registryLock);
    auto &chain = g_tables->registry[Bucket(tid)];
    for (auto it = chain.begin(); it != chain.end(); ++it) {
      if (it->tid == tid) {
        data = it->data;
        chain.erase(it);
        break;
      }
    }
  }
  // The callback runs outside the lock. std::shared_mutex is not recursive, so a release function
  // that called back into the registry would otherwise block forever.
  if (data != nullptr && g_release != nullptr) g_release(data);
}

// Only threads that ran ThreadMain or stored their own data arm the guard. Other threads end
// without scanning the registry.
struct ThreadEndGuard {
  bool armed = false;
  ~ThreadEndGuard() {
    if (armed) RemoveThreadEntry(OSGetCurrentThreadID());
  }
};
// Each thread has its own guard. Its destructor runs when that thread's thread_local objects are
// destroyed.
thread_local ThreadEndGuard t_endGuard;

}  // namespace

namespace qxcmn {

// The pointer is stored without locking, so it should be set before any registered thread ends.
void SetThreadDataRelease(void (*release)(void *)) { g_release = release; }

void PrintSystemError(unsigned long code) {
  // The code is printed in hex, so EPERM (1) prints "Error 1".
  std::printf("Error %lx\n", code);
  std::fflush(stdout);
}

}  // namespace qxcmn

using qxcmn::PrintSystemError;

struct _osthread {
  pthread_t handle;
};

struct _osmutex {
  pthread_mutex_t *system;  // null while the layer was off at creation
  // 0 means no recorded holder. OSMutexWait sets it to the locking thread's id.
  std::atomic<unsigned long> owner;
};

struct _osrdwr {
  bool live;  // false: created while the layer was off
  std::mutex guard;
  std::condition_variable changed;
  // Counts every read hold by all threads, including repeated holds by one thread.
  long readers;
  // A reader takes the first zero slot, so at most kBuckets readers are recorded even though
  // readers counts them all.
  unsigned long slots[kBuckets];
  unsigned long writer;
  // Counts nested OSRWLockWriteWait calls by the writer. The write side is freed only when this
  // falls back to 0.
  long writerDepth;
};

struct _oscondition {
  bool live;
  std::mutex guard;
  std::condition_variable wake;
  // Threads counted in OSConditionWait that have not yet been handed a wakeup.
  long waiters;
  // Wakeups handed out but not yet consumed. Each waiter that returns takes exactly one.
  long permits;
};

unsigned char OSIsThreaded() { return g_threaded.load() ? 1 : 0; }

void OSSetThreaded() {
  // The tables are built before the flag is stored. A thread that sees g_threaded true therefore
  // also finds g_tables set, and concurrent callers wait inside call_once.
  std::call_once(g_once, [] {
    g_tables = new Tables();
    g_threaded.store(true);
  });
}

// ---- threads ----

namespace {

// A handshake between OSThreadCreate and the new thread. The new thread publishes its id
// (started), then waits until the creator has stored its data (registered).
struct StartBlock {
  unsigned int (*fn)(void *);
  void *arg;
  std::mutex m;
  std::condition_variable cv;
  unsigned long tid = 0;
  bool started = false;
  bool registered = false;
};

void *ThreadMain(void *p) {
  auto *start = static_cast<StartBlock *>(p);
  // fn and arg are copied first because the block is deleted before fn runs.
  unsigned int (*fn)(void *) = start->fn;
  void *arg = start->arg;
  // Arming here makes the registry entry the creator adds for this thread get removed when the
  // thread ends.
  t_endGuard.armed = true;
  {
    std::unique_lock<std::mutex> lock(start->m);
    start->tid = OSGetCurrentThreadID();
    start->started = true;
    start->cv.notify_all();
    // The creator registers the thread's data before the thread runs.
    start->cv.wait(lock, [start] { return start->registered; });
  }
  // The new thread frees the block once the handshake is done.
  delete start;
  unsigned int code = fn(arg);
  // fn's result travels back as the pthread exit value, widened through uintptr_t.
  return reinterpret_cast<void *>(static_cast<uintptr_t>(code));
}

}  // namespace

// Returns null for a null fn, a failed allocation or a failed pthread_create. Otherwise it blocks
// until the thread has recorded its id, then registers threadData before fn starts.
_osthread *OSThreadCreate(unsigned int (*fn)(void *), void *arg, void *threadData) {
  if (fn == nullptr) return nullptr;
  auto *thread = new (std::nothrow) _osthread;
  auto *start = new (std::nothrow) StartBlock;
  if (thread == nullptr || start == nullptr) {
    delete thread;
    delete start;
    return nullptr;
  }
  start->fn = fn;
  start->arg = arg;
  int rc = pthread_create(&thread->handle, nullptr, ThreadMain, start);
  if (rc != 0) {
    PrintSystemError(static_cast<unsigned long>(rc));
    delete start;
    delete thread;
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(start->m);
  // Waiting for started guarantees start->tid holds the new thread's id before it is used as the
  // registry key.
  start->cv.wait(lock, [start] { return start->started; });
  // fn can read this data through OSGetThreadData as soon as it starts. The store is skipped, and
  // returns 0, if the layer is off.
  if (threadData != nullptr) OSSetThreadData(start->tid, threadData);
  start->registered = true;
  start->cv.notify_all();
  return thread;
}

// Returns the kernel thread id, not the pthread_t. The registry entry is removed at thread end so
// that a later thread reusing the id does not inherit the data.
unsigned long OSGetCurrentThreadID() { return static_cast<unsigned long>(gettid()); }

void OSThreadTerminateWait(_osthread *thread) {
  if (thread == nullptr) return;
  void *result = nullptr;
  // A thread that was already waited for is simply gone.
  int rc = pthread_join(thread->handle, &result);
  // After a successful join the handle is reset to a default pthread_t. OSThreadDestroy then knows
  // not to detach it.
  if (rc == 0) thread->handle = pthread_t();
}

void OSThreadExit() { pthread_exit(nullptr); }

void OSThreadDestroy(_osthread *thread) {
  if (thread == nullptr) return;
  // A default handle marks a thread already joined. Any other handle is detached so the system
  // reclaims the thread.
  if (!pthread_equal(thread->handle, pthread_t())) pthread_detach(thread->handle);
  delete thread;
}

// ---- registry ----

unsigned char OSSetThreadData(unsigned long tid, void *data) {
  // Before the layer is on, this stores nothing and returns 0.
  if (!g_threaded.load()) return 0;
  std::unique_lock<std::shared_mutex> lock(g_tables->registryLock);
  auto &chain = g_tables->registry[Bucket(tid)];
  for (auto &entry : chain) {
    if (entry.tid == tid) {
      // An existing entry is overwritten in place, and the old data is not passed to the release
      // callback.
      entry.data = data;
      return 1;
    }
  }
  try {
    chain.push_back({tid, data});
  } catch (const std::bad_alloc &) {
    return 0;
  }
  // Only the calling thread's guard can be armed here. An entry stored for another tid is removed
  // only if that thread's own guard is armed, as ThreadMain does.
  if (tid == OSGetCurrentThreadID()) t_endGuard.armed = true;
  return 1;
}

unsigned char OSSetCurrentThreadData(void *data) {
  // This entry point rejects null data, but OSSetThreadData accepts null and stores it.
  if (data == nullptr) return 0;
  return OSSetThreadData(OSGetCurrentThreadID(), data);
}

void *OSGetThreadData() {
  if (!g_threaded.load()) return nullptr;
  unsigned long tid = OSGetCurrentThreadID();
  // A shared lock, so many threads can look up their data at once.
  std::shared_lock<std::shared_mutex> lock(g_tables->registryLock);
  for (const auto &entry : g_tables->registry[Bucket(tid)])
    if (entry.tid == tid) return entry.data;
  return nullptr;
}

// ---- mutexes ----

_osmutex *OSMutexCreate() {
  auto *mutex = new (std::nothrow) _osmutex;
  if (mutex == nullptr) return nullptr;
  mutex->system = nullptr;
  mutex->owner.store(0);
  // A mutex created before the layer is on keeps a null system pointer. Every later wait and
  // release on it is a no-op, even after OSSetThreaded.
  if (!g_threaded.load()) return mutex;
  auto *system = new (std::nothrow) pthread_mutex_t;
  pthread_mutexattr_t attr;
  int rc = system == nullptr ? ENOMEM : pthread_mutexattr_init(&attr);
  if (rc == 0) {
    // Recursive, so one thread may call OSMutexWait again while holding it. Each wait needs its
    // own release.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    rc = pthread_mutex_init(system, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  if (rc != 0) {
    PrintSystemError(static_cast<unsigned long>(rc));
    delete system;
    delete mutex;
    return nullptr;
  }
  mutex->system = system;
  return mutex;
}

static bool Live(const _osmutex *mutex) {
  return mutex != nullptr && mutex->system != nullptr && g_threaded.load();
}

void OSMutexWait(_osmutex *mutex) {
  if (!Live(mutex)) return;
  int rc = pthread_mutex_lock(mutex->system);
  if (rc != 0) {
    PrintSystemError(static_cast<unsigned long>(rc));
    return;
  }
  unsigned long self = OSGetCurrentThreadID();
  // The owner pair is added only after the lock is held, so the table lists only held mutexes.
  mutex->owner.store(self);
  std::lock_guard<std::mutex> lock(g_tables->ownerLock);
  g_tables->owners[Bucket(self)].emplace_back(mutex, self);
}

void OSMutexRelease(_osmutex *mutex) {
  if (!Live(mutex)) return;
  unsigned long self = OSGetCurrentThreadID();
  bool held = false;
  {
    std::lock_guard<std::mutex> lock(g_tables->ownerLock);
    auto &chain = g_tables->owners[Bucket(self)];
    for (auto it = chain.begin(); it != chain.end(); ++it) {
      // One pair is removed per release, matching one nesting level.
      if (it->first == mutex && it->second == self) {
        chain.erase(it);
        held = true;
        break;
      }
    }
  }
  // A thread that does not hold the mutex leaves the holder's bookkeeping
  // alone; the system refuses its release below.
  if (held) mutex->owner.store(0);
  // Unlock is attempted even when this thread has no pair. The system reports the error, which is
  // then printed.
  int rc = pthread_mutex_unlock(mutex->system);
  if (rc != 0) PrintSystemError(static_cast<unsigned long>(rc));
}

// Releases every level this thread recorded, on every mutex. For example, three nested waits on
// one mutex leave three pairs and get three unlocks.
void OSMutexWaitRemoveThisThread() {
  if (!g_threaded.load()) return;
  unsigned long self = OSGetCurrentThreadID();
  std::lock_guard<std::mutex> lock(g_tables->ownerLock);
  auto &chain = g_tables->owners[Bucket(self)];
  for (auto it = chain.begin(); it != chain.end();) {
    if (it->second == self) {
      it->first->owner.store(0);
      int rc = pthread_mutex_unlock(it->first->system);
      if (rc != 0) PrintSystemError(static_cast<unsigned long>(rc));
      it = chain.erase(it);
    } else {
      ++it;
    }
  }
}

// The answer comes from the owner table, not from the system mutex.
unsigned char OSMutexWaitIsPresentThisThread(_osmutex *mutex) {
  if (!g_threaded.load() || mutex == nullptr) return 0;
  unsigned long self = OSGetCurrentThreadID();
  std::lock_guard<std::mutex> lock(g_tables->ownerLock);
  for (const auto &entry : g_tables->owners[Bucket(self)])
    if (entry.first == mutex && entry.second == self) return 1;
  return 0;
}

void OSMutexDestroy(_osmutex *mutex) {
  if (mutex == nullptr) return;
  if (mutex->system != nullptr) {
    int rc = pthread_mutex_destroy(mutex->system);
    if (rc != 0) PrintSystemError(static_cast<unsigned long>(rc));
    delete mutex->system;
  }
  delete mutex;
}

// ---- reader-writer locks ----

_osrdwr *OSRWLockCreate() {
  auto *lock = new (std::nothrow) _osrdwr;
  if (lock == nullptr) return nullptr;
  // The layer state is captured at creation. A lock made before OSSetThreaded stays a no-op for
  // its whole life.
  lock->live = g_threaded.load();
  lock->readers = 0;
  for (auto &slot : lock->slots) slot = 0;
  lock->writer = 0;
  lock->writerDepth = 0;
  return lock;
}

static bool Live(const _osrdwr *lock) { return lock != nullptr && lock->live && g_threaded.load(); }

void OSRWLockReadWait(_osrdwr *lock) {
  if (!Live(lock)) return;
  unsigned long self = OSGetCurrentThreadID();
  std::unique_lock<std::mutex> guard(lock->guard);
  // New readers wait only while another thread holds the write side.
  lock->changed.wait(guard, [&] { return lock->writer == 0 || lock->writer == self; });
  for (auto &slot : lock->slots) {
    if (slot == 0) {
      slot = self;
      break;
    }
  }
  ++lock->readers;
}

void OSRWLockReadRelease(_osrdwr *lock) {
  if (!Live(lock)) return;
  unsigned long self = OSGetCurrentThreadID();
  std::lock_guard<std::mutex> guard(lock->guard);
  // A release with no read holds prints EPERM and changes nothing. A reader without a slot still
  // lowers the count.
  if (lock->readers == 0) {
    PrintSystemError(EPERM);
    return;
  }
  for (auto &slot : lock->slots) {
    if (slot == self) {
      slot = 0;
      break;
    }
  }
  // Only the last reader's release wakes waiters, because writers wait for readers to reach 0.
  if (--lock->readers == 0) lock->changed.notify_all();
}

void OSRWLockWriteWait(_osrdwr *lock) {
  if (!Live(lock)) return;
  unsigned long self = OSGetCurrentThreadID();
  std::unique_lock<std::mutex> guard(lock->guard);
  if (lock->writer == self) {
    // A nested write wait only deepens the count and never blocks.
    ++lock->writerDepth;
    return;
  }
  lock->changed.wait(guard, [&] { return lock->writer == 0 && lock->readers == 0; });
  lock->writer = self;
  lock->writerDepth = 1;
}

void OSRWLockWriteRelease(_osrdwr *lock) {
  if (!Live(lock)) return;
  std::lock_guard<std::mutex> guard(lock->guard);
  if (lock->writer != OSGetCurrentThreadID()) {
    PrintSystemError(EPERM);
    return;
  }
  // Two write waits need two releases before other threads can enter.
  if (--lock->writerDepth == 0) {
    lock->writer = 0;
    lock->changed.notify_all();
  }
}

void OSRWLockDestroy(_osrdwr *lock) { delete lock; }

// ---- conditions ----

_oscondition *OSConditionCreate() {
  auto *cond = new (std::nothrow) _oscondition;
  if (cond == nullptr) return nullptr;
  // Like the reader-writer lock, a condition created before the layer is on never waits or
  // signals.
  cond->live = g_threaded.load();
  cond->waiters = 0;
  cond->permits = 0;
  return cond;
}

static bool Live(const _oscondition *cond) { return cond != nullptr && cond->live && g_threaded.load(); }

// The mutex must be held through OSMutexWait. It is released while sleeping and retaken before
// returning.
void OSConditionWait(_oscondition *cond, _osmutex *mutex) {
  if (!Live(cond)) return;
  {
    std::lock_guard<std::mutex> guard(cond->guard);
    // The caller is counted before the mutex is released, so a signal sent right after the release
    // still finds this waiter.
    ++cond->waiters;
  }
  OSMutexRelease(mutex);
  {
    // A signal given between counting and sleeping is kept in the permits.
    std::unique_lock<std::mutex> guard(cond->guard);
    cond->wake.wait(guard, [cond] { return cond->permits > 0; });
    // Each waking waiter consumes exactly one permit, so one signal wakes one thread.
    --cond->permits;
  }
  OSMutexWait(mutex);
}

void OSConditionSignal(_oscondition *cond) {
  if (!Live(cond)) return;
  std::lock_guard<std::mutex> guard(cond->guard);
  // A signal with no counted waiters is dropped and not kept for a later wait.
  if (cond->waiters > 0) {
    --cond->waiters;
    ++cond->permits;
    cond->wake.notify_one();
  }
}

void OSConditionBroadcast(_oscondition *cond) {
  if (!Live(cond)) return;
  std::lock_guard<std::mutex> guard(cond->guard);
  if (cond->waiters > 0) {
    // Gives one permit to each thread counted at this moment. Threads that start waiting
    // afterwards still need a new signal.
    cond->permits += cond->waiters;
    cond->waiters = 0;
    cond->wake.notify_all();
  }
}

void OSConditionDestroy(_oscondition *cond) { delete cond; }
