/*
 * Keeps the per-input memory bound by counting live bytes in the sanitizer allocator's hooks, and
 * supplies the scratch directory and the file writer. A BoundedRun installs the hooks once per
 * process, zeroes the balance and sets the limit; OnMalloc adds each allocation's size and aborts
 * once the balance passes the limit, and OnFree subtracts the freed block's allocated size.
 * Destroying the BoundedRun sets the limit to -1, which turns both hooks off until the next input.
 * The balance and limit are process-wide, so a nested BoundedRun resets them for the outer one.
 */
#include "fuzz_support.h"

#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC installs no header for the allocator's hooks, though its sanitizer
// runtime has them.
extern "C" {
size_t __sanitizer_get_allocated_size(const volatile void *p);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                              void (*free_hook)(const volatile void *));
}
#endif
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qxfuzz {
namespace {

// Bytes allocated minus bytes freed since the current input began; blocks
// freed that were made before it count against it, so the balance can go
// below zero.
std::atomic<int64_t> g_balance{0};
std::atomic<int64_t> g_limit{-1};  // -1: no input running
std::atomic<bool> g_hooked{false};

void OnMalloc(const volatile void *, size_t size) {
  int64_t limit = g_limit.load(std::memory_order_relaxed);
  if (limit < 0) return;
  int64_t now = g_balance.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                static_cast<int64_t>(size);
  if (now > limit) {
    // The limit is cleared first so that allocations made while reporting and aborting do not
    // enter this check again.
    g_limit.store(-1);
    std::fprintf(stderr,
                 "==qxfuzz== the decoder holds %lld bytes, more than the %lld its input justifies\n",
                 static_cast<long long>(now), static_cast<long long>(limit));
    std::abort();
  }
}

void OnFree(const volatile void *block) {
  if (g_limit.load(std::memory_order_relaxed) < 0 || block == nullptr) return;
  // The free hook is given no size, so the allocator is asked how large the block was.
  size_t size = __sanitizer_get_allocated_size(const_cast<const void *>(block));
  g_balance.fetch_sub(static_cast<int64_t>(size), std::memory_order_relaxed);
}

}  // namespace

BoundedRun::BoundedRun(size_t inputSize, MemoryBound bound) {
  if (!g_hooked.exchange(true)) __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
  g_balance.store(0);
  // With the default bound and a 100-byte input, the limit is 33,554,432 + 256 × 100 = 33,580,032
  // bytes.
  g_limit.store(static_cast<int64_t>(bound.fixedBytes + bound.perInputByte * inputSize));
}

BoundedRun::~BoundedRun() { g_limit.store(-1); }

const std::string &ScratchDirectory() {
  static const std::string directory = [] {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qxfuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("qxfuzz: mkdtemp");
      std::abort();
    }
    // The atexit callback cannot capture, so the path is kept in a static that it can reach.
    static std::string made = pattern;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return pattern;
  }();
  return directory;
}

bool WriteFile(const std::string &path, const uint8_t *data, size_t size) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && ok;
}

}  // namespace qxfuzz
