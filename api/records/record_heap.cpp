// The API library's heap: the process heap behind the exported allocation
// functions, so that callers and the library can release each other's
// records.
#include "records/record_heap.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "qx/qxfree.h"

namespace qx::rec {
namespace {

// Counting starts when a test first asks for the count or arms a failure, so
// that the heap costs nothing extra otherwise.
std::atomic<bool> counting{false};
std::atomic<uint64_t> allocationCount{0};
std::atomic<uint64_t> failAtCount{0};  // allocation number that fails; 0 none

// While counting, the size asked for each block, so that tests measure what
// the library requested and never what the allocator rounded it up to.
std::mutex sizesLock;
std::unordered_map<const void *, size_t> &requestedSizes() {
  static auto *sizes = new std::unordered_map<const void *, size_t>();  // usable at exit
  return *sizes;
}

void *noteSize(void *block, size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return block;
  std::lock_guard<std::mutex> hold(sizesLock);
  if (block != nullptr) requestedSizes()[block] = size;
  return block;
}

// Removes the size noted for `block`; true, with the size, when there was one.
bool forgetSize(const void *block, size_t *size) {
  if (block == nullptr || !counting.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> hold(sizesLock);
  auto found = requestedSizes().find(block);
  if (found == requestedSizes().end()) return false;
  *size = found->second;
  requestedSizes().erase(found);
  return true;
}

// Counts one allocation request; true when it must fail.
bool countAndCheckFailure() {
  if (!counting.load(std::memory_order_relaxed)) return false;
  uint64_t n = allocationCount.fetch_add(1, std::memory_order_relaxed) + 1;
  uint64_t target = failAtCount.load(std::memory_order_relaxed);
  if (target != 0 && n == target) {
    failAtCount.store(0, std::memory_order_relaxed);
    return true;
  }
  return false;
}

}  // namespace

void *heapAlloc(size_t size) { return countAndCheckFailure() ? nullptr : noteSize(std::malloc(size), size); }

void *heapCalloc(size_t count, size_t size) {
  // calloc has refused a product that overflows before the size is noted.
  return countAndCheckFailure() ? nullptr : noteSize(std::calloc(count, size), count * size);
}

void *heapRealloc(void *block, size_t size) {
  if (countAndCheckFailure()) return nullptr;
  // The old block's size goes before realloc, which may free the block, and
  // comes back when realloc fails and leaves the block as it was.
  size_t oldSize = 0;
  const bool noted = forgetSize(block, &oldSize);
  void *grown = std::realloc(block, size);
  if (grown == nullptr) {
    if (noted) noteSize(block, oldSize);
    return nullptr;
  }
  return noteSize(grown, size);
}

void heapFree(void *block) {
  size_t unused = 0;
  forgetSize(block, &unused);
  std::free(block);
}

size_t heapRequestedSize(const void *block) {
  std::lock_guard<std::mutex> hold(sizesLock);
  auto found = requestedSizes().find(block);
  return found != requestedSizes().end() ? found->second : 0;
}

void heapFailAt(uint64_t n) {
  counting.store(true, std::memory_order_relaxed);
  failAtCount.store(n == 0 ? 0 : allocationCount.load(std::memory_order_relaxed) + n,
                    std::memory_order_relaxed);
}

uint64_t heapAllocations() {
  counting.store(true, std::memory_order_relaxed);
  return allocationCount.load(std::memory_order_relaxed);
}

bool growArray(void **arrayAddress, size_t elementSize, uint32_t count) {
  if (arrayAddress == nullptr || count >= 0x10000000u) return false;
  if (elementSize != 0 && count > std::numeric_limits<size_t>::max() / elementSize) return false;
  size_t bytes = elementSize * count;
  if (bytes == 0) bytes = 1;  // never a zero-size reallocation, which would free the array
  void *grown = *arrayAddress == nullptr ? heapAlloc(bytes) : heapRealloc(*arrayAddress, bytes);
  if (grown == nullptr) return false;
  *arrayAddress = grown;
  return true;
}

}  // namespace qx::rec

extern "C" {

QX_EXPORT void *QXHeapAlloc(size_t size) { return qx::rec::heapAlloc(size); }
QX_EXPORT void *QXHeapRealloc(void *block, size_t size) { return qx::rec::heapRealloc(block, size); }
QX_EXPORT void QXHeapFree(void *block) { qx::rec::heapFree(block); }
QX_EXPORT void *QXHeapCalloc(size_t count, size_t size) { return qx::rec::heapCalloc(count, size); }

}  // extern "C"
