// Binding the outside encryption library by ordinal, or the built-in provider.
#include "qxcrypto/encrypt_provider.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "qxwin/qxwin.h"

namespace qx {
namespace crypto {

// The exports are looked up in this order, and slot i of the provider table receives the export
// found for entry i, so this order must match the order of the function-pointer slots in
// QXEncryptProvider.
const uint16_t kEncryptProviderOrdinals[13] = {2, 3, 4, 1, 5, 6, 7, 8, 9, 12, 13, 14, 15};

namespace {

constexpr const char *kLibraryName = "qxencrypt70.dll";
constexpr const char *kLibraryFile = "libqxencrypt70.so";

std::mutex g_lock;
// Null until either LoadEncryptProvider binds the library or InstallBuiltinEncryptProvider
// installs the built-in table; readers load it with acquire, so they see a fully written table.
std::atomic<const QXEncryptProvider *> g_table{nullptr};
// Becomes 1 only after a complete library bind; from then on neither loader touches the table
// again.
std::atomic<uint8_t> g_bound{0};
QXEncryptProvider g_libraryTable;  // written once, before it is published

// The directory of the module that holds this code, with a trailing '/'.
std::string OwnDirectory() {
  Dl_info info;
  // dladdr on an address inside this module reports the file it was loaded from; any failure
  // yields an empty directory, which makes OpenProviderLibrary skip its second attempt.
  if (dladdr(reinterpret_cast<void *>(&LoadEncryptProvider), &info) == 0 || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  if (path.find('/') == std::string::npos) {
    // The main program: its path comes from the kernel.
    char buf[PATH_MAX];
    // readlink does not add a terminating zero, so the path is assigned by the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    path.assign(buf, static_cast<size_t>(n));
  } else if (char *real = realpath(path.c_str(), nullptr)) {
    path = real;
    std::free(real);
  }
  // Example: "/opt/app/lib/libx.so" gives "/opt/app/lib/", keeping the slash so a file name can be
  // appended directly.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

HMODULE OpenProviderLibrary() {
  // The first attempt uses the loader's own search by bare name; only if that fails is the file
  // looked for beside this module.
  HMODULE module = LoadLibraryA(kLibraryName);
  if (module) return module;
  std::string dir = OwnDirectory();
  // The fallback needs an absolute directory, and the joined path must stay shorter than MAX_PATH.
  if (dir.empty() || dir[0] != '/' || dir.size() + std::strlen(kLibraryFile) >= MAX_PATH) return nullptr;
  return LoadLibraryA((dir + kLibraryFile).c_str());
}

const QXEncryptProvider *Table() { return g_table.load(std::memory_order_acquire); }

}  // namespace

int32_t LoadEncryptProvider() {
  // Lock-free fast path once bound; the check is repeated under the lock because another thread
  // may have finished binding in between.
  if (g_bound.load(std::memory_order_acquire) == 1) return QX_CRYPTO_OK;
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_bound.load(std::memory_order_relaxed) == 1) return QX_CRYPTO_OK;
  HMODULE module = OpenProviderLibrary();
  // A missing library is not an error: the result is OK, the table stays as it was (built-in or
  // none), and g_bound stays 0, so a later call tries again.
  if (!module) return QX_CRYPTO_OK;
  FARPROC found[13];
  for (int i = 0; i < 13; ++i) {
    found[i] = GetProcAddress(module, MAKEINTRESOURCEA(kEncryptProviderOrdinals[i]));
    // Every export must resolve; one missing ordinal unloads the library and leaves the published
    // table unchanged.
    if (!found[i]) {
      FreeLibrary(module);
      return QX_CRYPTO_PROVIDER_INCOMPLETE;
    }
  }
  // The 13 slots are laid out as an array of function pointers, in binding order.
  static_assert(offsetof(QXEncryptProvider, boundFromLibrary) == sizeof found, "slot layout");
  QXEncryptProvider &t = g_libraryTable;
  // The pointers are copied straight into the slots that precede boundFromLibrary, a layout the
  // static_assert above pins down.
  std::memcpy(&t, found, sizeof found);
  t.boundFromLibrary = 1;
  // The library stays loaded for the life of the process.
  g_table.store(&g_libraryTable, std::memory_order_release);
  // Set after the table is published, so a thread that reads 1 here also sees the library table.
  g_bound.store(1, std::memory_order_release);
  return QX_CRYPTO_OK;
}

void InstallBuiltinEncryptProvider() {
  if (g_bound.load(std::memory_order_acquire) == 1) return;
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_bound.load(std::memory_order_relaxed) == 1) return;
  // Only takes effect while no library is bound, and a later successful LoadEncryptProvider still
  // replaces it.
  g_table.store(&BuiltinEncryptProvider(), std::memory_order_release);
}

const QXEncryptProvider *CurrentEncryptProvider() { return Table(); }

uint8_t EncryptProviderBoundFromLibrary() { return g_bound.load(std::memory_order_acquire); }

namespace {
// Calls one slot of the published table; `missing` when none is published.
template <typename Fn, typename... Args>
int32_t CallSlot(Fn QXEncryptProvider::*slot, int32_t missing, Args... args) {
  const QXEncryptProvider *t = Table();
  // The pointer is read once, so one call always uses a single consistent table even if another is
  // published meanwhile.
  return t ? (t->*slot)(args...) : missing;
}
}  // namespace

int32_t ProviderInit(ProviderState *state) {
  // These wrappers report QX_CRYPTO_FAILED when no provider table has been published yet.
  return CallSlot(&QXEncryptProvider::ProviderInit, QX_CRYPTO_FAILED, state);
}

int32_t ProviderTerm(ProviderState *state) {
  return CallSlot(&QXEncryptProvider::ProviderTerm, QX_CRYPTO_FAILED, state);
}

int32_t ProviderRandomBytes(ProviderState *state, uint32_t count, uint8_t *buffer) {
  return CallSlot(&QXEncryptProvider::ProviderRandomBytes, QX_CRYPTO_FAILED, state, count, buffer);
}

int32_t ProviderPublicEncrypt(ProviderState *state, const ProviderPublicKey *publicKey, const uint8_t *data,
                              uint32_t length, uint8_t **out, uint32_t *outLength) {
  return CallSlot(&QXEncryptProvider::ProviderPublicEncrypt, QX_CRYPTO_FAILED, state, publicKey, data, length, out,
                  outLength);
}

int32_t ProviderDeriveSessionKeys(ProviderState *state, int32_t dataAlgorithm, const uint8_t *secret,
                                  const uint8_t *serverRandom, const uint8_t *clientRandom, ProviderKey *replyKey,
                                  ProviderKey *requestKey) {
  return CallSlot(&QXEncryptProvider::ProviderDeriveSessionKeys, QX_CRYPTO_FAILED, state, dataAlgorithm, secret,
                  serverRandom, clientRandom, replyKey, requestKey);
}

int32_t ProviderEncrypt(ProviderState *state, const ProviderKey *key, const uint8_t *data, uint32_t length,
                        uint8_t **out, uint32_t *outLength) {
  return CallSlot(&QXEncryptProvider::ProviderEncrypt, QX_CRYPTO_FAILED, state, key, data, length, out, outLength);
}

int32_t ProviderDecrypt(ProviderState *state, const ProviderKey *key, const uint8_t *data, uint32_t length,
                        uint8_t **out, uint32_t *outLength) {
  return CallSlot(&QXEncryptProvider::ProviderDecrypt, QX_CRYPTO_FAILED, state, key, data, length, out, outLength);
}

int32_t ProviderCheckKeyAlgorithm(int32_t code) {
  // The two algorithm checks report 0 instead when no table is published.
  return CallSlot(&QXEncryptProvider::ProviderCheckKeyAlgorithm, 0, code);
}

int32_t ProviderCheckDataAlgorithm(int32_t code) {
  return CallSlot(&QXEncryptProvider::ProviderCheckDataAlgorithm, 0, code);
}

}  // namespace crypto
}  // namespace qx
