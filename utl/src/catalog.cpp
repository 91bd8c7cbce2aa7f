// The message catalog: found by language and mode, loaded once per process.
#include "qx/utl/catalog.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "library_state.h"
#include "qx/utl/mbstring.h"
#include "qx/utl/osutf8.h"
#include "qxwin/message.h"
#include "qxwin/profile.h"
#include "utf8mode.h"

namespace {

std::atomic<int> g_opened{0};
std::atomic<HMODULE> g_module{nullptr};

HMODULE TryLoad(const char *name) { return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE); }

// The search of mbcatopen; returns the first catalog that loads.
HMODULE SearchCatalog(const char *name) {
  char language[15] = "";
  GetProfileStringA("intl", "sLanguage", "", language, sizeof language);
  // The name is compared with its terminator: "qxsystem.cat" exactly.
  const char *prefix = (name && std::strcmp(name, "qxsystem.cat") == 0) ? "qx" : "nt";
  // Compared in the client character set.
  const char *full = mbstricmp(language, "enu") == 0 ? "eng" : language;
  char two[3] = "";
  if (mbstricmp(language, "CHS") == 0) {
    std::strcpy(two, "ZH");
  } else {
    std::snprintf(two, sizeof two, "%.2s", language);
  }
  const bool utf8 = qxutl::Utf8Mode();
  char base[64];
  char file[72];
  for (const char *lang : {full, static_cast<const char *>(two)}) {
    std::snprintf(base, sizeof base, "%scatalog_%s", prefix, lang);
    if (utf8) {
      std::snprintf(file, sizeof file, "%s_W.dll", base);
      if (HMODULE m = TryLoad(file)) return m;
    }
    std::snprintf(file, sizeof file, "%s.dll", base);
    if (HMODULE m = TryLoad(file)) return m;
  }
  std::snprintf(file, sizeof file, "%scatalog_%s.dll", prefix, "eng");
  return TryLoad(file);
}

// Length of `text` without its trailing CR LF, when it has one.
DWORD WithoutLineEnd(const char *text, DWORD length) {
  if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n') return length - 2;
  return length;
}

}  // namespace

extern "C" {

int mbcatopen(const char *name, int) {
  if (g_opened.load(std::memory_order_acquire)) return 0;
  CRITICAL_SECTION *lock = qxutl::CatalogLock();
  EnterCriticalSection(lock);
  if (!g_opened.load(std::memory_order_acquire)) {
    if (HMODULE module = SearchCatalog(name)) {
      g_module.store(module, std::memory_order_relaxed);
      g_opened.store(1, std::memory_order_release);
    }
  }
  int opened = g_opened.load(std::memory_order_relaxed);
  LeaveCriticalSection(lock);
  return opened ? 0 : -1;
}

int mbcatclose(CatalogHandle) { return 0; }

char *mbcatgets(CatalogHandle, uint32_t set, int32_t number, const char *default_text) {
  // A number must fit its 16 bits: OR-ed into the identifier, a larger one
  // would name a message of another set.
  if (g_opened.load(std::memory_order_acquire) && number >= 0 && number <= 0xFFFF) {
    char *text = nullptr;
    DWORD id = ((set + 256u) << 16) | static_cast<DWORD>(number);
    DWORD length = mbformatmessage(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE,
                                   g_module.load(std::memory_order_relaxed), id, 0x0400,
                                   reinterpret_cast<LPSTR>(&text), 1, nullptr);
    if (length != 0 && text) {
      // Only a real line end is cut: a text without one comes back whole.
      DWORD kept = WithoutLineEnd(text, length);
      if (kept > 0) {
        text[kept] = '\0';
        return text;
      }
    }
    if (text) LocalFree(text);
  }
  if (!default_text) return nullptr;
  size_t n = std::strlen(default_text) + 1;
  char *copy = static_cast<char *>(LocalAlloc(LMEM_FIXED, n));
  if (copy) std::memcpy(copy, default_text, n);
  return copy;
}

}  // extern "C"
