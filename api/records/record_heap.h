// The API library's heap, with a counting and failure-injecting hook for
// tests, and the array-growing helper of the status lists.
#ifndef QX_API_RECORDS_RECORD_HEAP_H
#define QX_API_RECORDS_RECORD_HEAP_H

#include <cstddef>
#include <cstdint>

namespace qx::rec {

void *heapAlloc(size_t size);
void *heapCalloc(size_t count, size_t size);
void *heapRealloc(void *block, size_t size);
void heapFree(void *block);

// Test support. heapFailAt(n) makes the n-th allocation from now (1 = the
// next one) fail, once; heapFailAt(0) turns failing off. heapAllocations()
// gives the number of allocation and reallocation requests counted so far;
// counting starts with the first call of either function.
void heapFailAt(uint64_t n);
uint64_t heapAllocations();
// The size asked for when `block` was allocated or last reallocated, for
// blocks made while counting; 0 for others.
size_t heapRequestedSize(const void *block);

// Makes the array whose pointer is stored at *arrayAddress hold count
// elements of elementSize bytes. A count of 0x10000000 or more, a size that
// does not fit, or a failed reallocation gives false and leaves the array as
// it was.
bool growArray(void **arrayAddress, size_t elementSize, uint32_t count);

}  // namespace qx::rec

// The same, for C callers inside the library (the status-list append):
// 1 on success, 0 when the array is left as it was.
extern "C" unsigned char GrowArray(void **arrayAddress, size_t elementSize, uint32_t count);

#endif  // QX_API_RECORDS_RECORD_HEAP_H
