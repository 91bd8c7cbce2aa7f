// Per-thread runtime instances.
//
// An instance is a passive record: it holds its allocation routines and the
// last client-creation error of calls made on it. Live instances are kept in
// a table with a serial number each, and a thread's current instance is kept
// as (pointer, serial), so a thread that still has an instance selected after
// another thread destroyed it sees no instance, never a freed block or a new
// instance that happens to reuse the address.
#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>

#include "runtime.h"

struct QXRpcInstance {
  QXRpcAllocFn alloc;
  QXRpcReleaseFn release;
  QXRpcCreateError createError;
};

namespace {

struct LiveTable {
  std::mutex lock;
  std::unordered_map<const QXRpcInstance *, uint64_t> serials;
  uint64_t nextSerial = 1;
};

LiveTable &Live() {
  static LiveTable *table = new LiveTable;  // outlives every thread's last call
  return *table;
}

struct CurrentSlot {
  QXRpcInstance *instance = nullptr;
  uint64_t serial = 0;
};
thread_local CurrentSlot tCurrent;
thread_local QXRpcCreateError tFallbackError;

bool IsLive(const QXRpcInstance *instance) {
  if (instance == nullptr) return false;
  LiveTable &live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  return live.serials.count(instance) != 0;
}

}  // namespace

namespace qxrpc {

QXRpcCreateError *CreateErrorRecord(QXRpcInstance *instance) {
  if (IsLive(instance)) return &instance->createError;
  QXRpcInstance *current = CurrentRpcInstance();
  if (current != nullptr) return &current->createError;
  return &tFallbackError;
}

void *InstanceAlloc(QXRpcInstance *instance, size_t size) {
  if (IsLive(instance)) return instance->alloc(size);
  return std::malloc(size);
}

void InstanceRelease(QXRpcInstance *instance, void *block) {
  if (IsLive(instance)) {
    instance->release(block);
  } else {
    std::free(block);
  }
}

}  // namespace qxrpc

extern "C" {

QX_EXPORT QXRpcInstance *CurrentRpcInstance(void) {
  if (tCurrent.instance == nullptr) return nullptr;
  LiveTable &live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  auto it = live.serials.find(tCurrent.instance);
  if (it == live.serials.end() || it->second != tCurrent.serial) {
    tCurrent = CurrentSlot{};
    return nullptr;
  }
  return tCurrent.instance;
}

QX_EXPORT QXRpcInstance *CreateRpcInstance(QXRpcInstance *current, int32_t interfaceSize,
                                           QXRpcAllocFn alloc, QXRpcReleaseFn release,
                                           intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                           intptr_t, intptr_t, intptr_t) {
  if ((alloc == nullptr) != (release == nullptr)) return nullptr;
  if (alloc == nullptr) {
    alloc = std::malloc;
    release = std::free;
  }
  void *block = alloc(sizeof(QXRpcInstance));
  if (block == nullptr) return nullptr;
  auto *instance = new (block) QXRpcInstance{alloc, release, {}};
  instance->createError.cf_stat = RPC_SUCCESS;
  LiveTable &live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  live.serials[instance] = live.nextSerial++;
  return instance;
}

QX_EXPORT void SelectRpcInstance(QXRpcInstance *instance) {
  if (instance == nullptr) {
    tCurrent = CurrentSlot{};
    return;
  }
  LiveTable &live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  auto it = live.serials.find(instance);
  tCurrent = it == live.serials.end() ? CurrentSlot{} : CurrentSlot{instance, it->second};
}

QX_EXPORT void DestroyRpcInstance(QXRpcInstance *instance) {
  if (instance == nullptr) return;
  {
    LiveTable &live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    if (live.serials.erase(instance) == 0) return;
  }
  if (tCurrent.instance == instance) tCurrent = CurrentSlot{};
  QXRpcReleaseFn release = instance->release;
  instance->~QXRpcInstance();
  release(instance);
}

}  // extern "C"
