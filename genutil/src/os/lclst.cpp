// Per-thread named variables and the named mutex pool.
#include "qx/cmn/lclst.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "os/osthread_internal.h"

namespace {

// One named value. A null name marks a free slot.
struct Slot {
  char *name;  // heap copy; null for a free slot
  void *value;
};

// count slots follow the header. NewTable allocates the array past its declared single element.
struct Table {
  int count;
  Slot slots[1];
};

Table *NewTable(long n) {
  // Accepts 0..0x7FFFFFF slots. A count of 0 still allocates one slot but reports none. calloc
  // leaves every slot free.
  if (n < 0 || n > 0x7FFFFFF) return nullptr;
  size_t bytes = offsetof(Table, slots) + sizeof(Slot) * static_cast<size_t>(n > 0 ? n : 1);
  auto *table = static_cast<Table *>(std::calloc(1, bytes));
  if (table != nullptr) table->count = static_cast<int>(n);
  return table;
}

// Frees only the name copy. The value is never freed here.
void ClearSlot(Slot &slot) {
  std::free(slot.name);
  slot.name = nullptr;
  slot.value = nullptr;
}

void FreeTable(void *data) {
  auto *table = static_cast<Table *>(data);
  if (table == nullptr) return;
  for (int i = 0; i < table->count; ++i) ClearSlot(table->slots[i]);
  std::free(table);
}

// Thread tables made by Init; only these are freed when their thread ends
// (a caller may have registered other data for a thread).
std::mutex g_threadTablesLock;
// Only tables registered here are freed on thread exit. The erase happens under the lock and the
// free after it, so each table is freed at most once.
std::set<void *> g_threadTables;

void ReleaseThreadTable(void *data) {
  {
    std::lock_guard<std::mutex> lock(g_threadTablesLock);
    if (g_threadTables.erase(data) == 0) return;
  }
  FreeTable(data);
}

// A thread's table goes with its registry entry when the thread ends.
struct ReleaseHook {
  // Registers the release callback while static objects are initialised, before any Init call.
  ReleaseHook() { qxcmn::SetThreadDataRelease(ReleaseThreadTable); }
} g_releaseHook;

}  // namespace

// Created on the first Instance call and deleted by Free.
CGNLclSt *CGNLclSt::m_pInstance = nullptr;

CGNLclSt::CGNLclSt() : m_numSlots(0), m_slots(nullptr) {}
CGNLclSt::~CGNLclSt() { FreeTable(m_slots); }

CGNLclSt *CGNLclSt::Instance() {
  if (m_pInstance == nullptr) m_pInstance = new CGNLclSt();
  return m_pInstance;
}

void CGNLclSt::Free() {
  delete m_pInstance;
  m_pInstance = nullptr;
}

namespace {
// When threaded, the calling thread's data is used and the process table is ignored.
Table *CurrentTable(void *processTable) {
  if (OSIsThreaded()) return static_cast<Table *>(OSGetThreadData());
  return static_cast<Table *>(processTable);
}
}  // namespace

// Each thread, or the process, gets one table. Later calls return 1 without resizing, whatever n
// is. A thread table is registered before it is attached, so a failed attach can still be freed
// through ReleaseThreadTable.
unsigned char CGNLclSt::Init(long n) {
  if (OSIsThreaded()) {
    if (OSGetThreadData() != nullptr) return 1;
    Table *table = NewTable(n);
    if (table == nullptr) return 0;
    {
      std::lock_guard<std::mutex> lock(g_threadTablesLock);
      g_threadTables.insert(table);
    }
    if (!OSSetCurrentThreadData(table)) {
      ReleaseThreadTable(table);
      return 0;
    }
    return 1;
  }
  if (m_slots != nullptr) return 1;
  Table *table = NewTable(n);
  if (table == nullptr) return 0;
  m_slots = table;
  m_numSlots = table->count;
  return 1;
}

// Returns the index of the slot that was filled. It gives -1 with no table, for a null name, when
// the name is found before a free slot, or when the table is full. A failed strdup throws
// bad_alloc.
long CGNLclSt::SetLocalVariable(char *name, void *value) {
  Table *table = CurrentTable(m_slots);
  if (table == nullptr || name == nullptr) return -1;
  for (int i = 0; i < table->count; ++i) {
    Slot &slot = table->slots[i];
    if (slot.name == nullptr) {
      slot.name = strdup(name);
      if (slot.name == nullptr) throw std::bad_alloc();
      slot.value = value;
      return i;
    }
    if (std::strcmp(slot.name, name) == 0) return -1;
  }
  return -1;
}

// Always returns -1 and changes nothing.
long CGNLclSt::ResetLocalVariable(long, char *, void *) { return -1; }

// Index of the first slot with this name, or -1.
long CGNLclSt::GetIndex(char *name) {
  Table *table = CurrentTable(m_slots);
  if (table == nullptr || name == nullptr) return -1;
  for (int i = 0; i < table->count; ++i)
    if (table->slots[i].name != nullptr && std::strcmp(table->slots[i].name, name) == 0) return i;
  return -1;
}

void *CGNLclSt::GetLocalVariable(char *name) {
  long i = GetIndex(name);
  return i < 0 ? nullptr : GetLocalVariable(i);
}

void *CGNLclSt::GetLocalVariable(long i) {
  Table *table = CurrentTable(m_slots);
  if (table == nullptr || i < 0 || i >= table->count) return nullptr;
  return table->slots[i].value;
}

char *CGNLclSt::GetVarName(long i) {
  Table *table = CurrentTable(m_slots);
  if (table == nullptr || i < 0 || i >= table->count) return nullptr;
  return table->slots[i].name;
}

// A null name clears every used slot.
void CGNLclSt::UnsetLocalVariable(char *name) {
  Table *table = CurrentTable(m_slots);
  if (table == nullptr) return;
  for (int i = 0; i < table->count; ++i) {
    Slot &slot = table->slots[i];
    if (slot.name != nullptr && (name == nullptr || std::strcmp(slot.name, name) == 0)) ClearSlot(slot);
  }
}

void CGNLclSt::UnsetLocalVariable(long i) {
  Table *table = CurrentTable(m_slots);
  if (table == nullptr || i < 0 || i >= table->count || table->slots[i].name == nullptr) return;
  ClearSlot(table->slots[i]);
}

// ---- named mutexes ----

namespace {
// users counts the callers that are waiting for or holding this mutex through the pool. held is
// set once a wait returns.
struct CGNNamedMutex {
  _osmutex *mutex;
  CGNString *name;
  unsigned char held;
  int users;
};

CGNNamedMutex *EntryAt(const CGNList &entries, int i) { return reinterpret_cast<CGNNamedMutex *>(entries.GetItem(i)); }

void DestroyEntry(CGNNamedMutex *entry) {
  OSMutexDestroy(entry->mutex);
  delete entry->name;
  delete entry;
}
}  // namespace

CGNNamedMutexPool::CGNNamedMutexPool() : m_entries(10, 10), m_lock(nullptr) {}

CGNNamedMutexPool::~CGNNamedMutexPool() {
  for (int i = 0; i < m_entries.GetCount(); ++i) DestroyEntry(EntryAt(m_entries, i));
  OSMutexDestroy(m_lock);
}

// Creates the pool lock once. A second call only reports whether it exists.
unsigned char CGNNamedMutexPool::Init() {
  if (m_lock == nullptr) m_lock = OSMutexCreate();
  return m_lock != nullptr;
}

int CGNNamedMutexPool::Find(const CGNString &name) const {
  for (int i = 0; i < m_entries.GetCount(); ++i)
    if (*EntryAt(m_entries, i)->name == name) return i;
  return -1;
}

// Under the pool lock the entry is found or created, and its users count is raised before the lock
// is released, so a release meanwhile cannot destroy it. The wait on the entry's own mutex happens
// outside the pool lock, so other names are not blocked.
unsigned char CGNNamedMutexPool::WaitNamedMutex(const CGNString &name) {
  OSMutexWait(m_lock);
  int i = Find(name);
  CGNNamedMutex *entry = nullptr;
  if (i >= 0) {
    entry = EntryAt(m_entries, i);
  } else {
    entry = new (std::nothrow) CGNNamedMutex{OSMutexCreate(), nullptr, 0, 0};
    if (entry != nullptr) entry->name = new (std::nothrow) CGNString(name);
    // Any failed creation undoes the partial entry and returns 0 without waiting.
    if (entry == nullptr || entry->mutex == nullptr || entry->name == nullptr ||
        !m_entries.AddItem(reinterpret_cast<long>(entry))) {
      if (entry != nullptr) DestroyEntry(entry);
      OSMutexRelease(m_lock);
      return 0;
    }
  }
  ++entry->users;
  OSMutexRelease(m_lock);
  OSMutexWait(entry->mutex);
  entry->held = 1;
  return 1;
}

// Called under the pool lock.
void CGNNamedMutexPool::ReleaseEntry(int index) {
  CGNNamedMutex *entry = EntryAt(m_entries, index);
  // A thread that does not hold the mutex must not take a user away from
  // the holder: that could destroy a mutex another thread still holds.
  if (OSIsThreaded() && !OSMutexWaitIsPresentThisThread(entry->mutex)) {
    qxcmn::PrintSystemError(EPERM);
    return;
  }
  entry->held = 0;
  OSMutexRelease(entry->mutex);
  // The last user removes the entry from the list and destroys its mutex and name.
  if (--entry->users <= 0) {
    m_entries.DeleteItem(index);
    DestroyEntry(entry);
  }
}

void CGNNamedMutexPool::ReleaseNamedMutex(const CGNString &name) {
  OSMutexWait(m_lock);
  int i = Find(name);
  if (i >= 0) ReleaseEntry(i);
  OSMutexRelease(m_lock);
}

void CGNNamedMutexPool::RelIfWaitNamedMutex(const CGNString &name) {
  OSMutexWait(m_lock);
  int i = Find(name);
  // Releases only an entry whose held flag is set.
  if (i >= 0 && EntryAt(m_entries, i)->held) ReleaseEntry(i);
  OSMutexRelease(m_lock);
}

CGNGlobalNamedMutexPool *CGNGlobalNamedMutexPool::instance = nullptr;

CGNGlobalNamedMutexPool *CGNGlobalNamedMutexPool::GetInstance() {
  // If Init fails the instance is deleted and null is returned. The next call tries again.
  if (instance == nullptr) {
    instance = new CGNGlobalNamedMutexPool();
    if (!instance->Init()) {
      delete instance;
      instance = nullptr;
    }
  }
  return instance;
}
