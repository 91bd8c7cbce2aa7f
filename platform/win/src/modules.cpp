// Loading libraries by name, binding them by name or by ordinal, module paths
// and temporary paths.
#include "qxwin/qxwin.h"
#include "qxwin/message.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One row of a per-library ordinal table. A row with a null name ends the table, so the ordinal
// and address of that row are never read.
struct OrdinalEntry {
  uint32_t ordinal;
  const char *name;
  const void *address;
};

// A module handle is the dlopen handle itself, cast in both directions with no lookup table
// between them.
void *Native(HMODULE module) { return reinterpret_cast<void *>(module); }
HMODULE Wrap(void *handle) { return reinterpret_cast<HMODULE>(handle); }

// Compares the suffix without regard to case, and a suffix longer than s gives false. For example,
// "X.DLL" ends with ".dll".
bool EndsWithNoCase(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// "X.dll" and "X" become "libX.so"; names already in ELF form stay.
std::string ElfName(const char *name) {
  std::string s(name);
  if (s.find('/') != std::string::npos) return s;
  if (EndsWithNoCase(s, ".dll")) s.resize(s.size() - 4);
  // The ".so" test matches anywhere in the name, so versioned names such as "libm.so.6" pass
  // through unchanged.
  if (s.find(".so") != std::string::npos) return s;
  return "lib" + s + ".so";
}

// Finds the directory, with a trailing slash, of the shared object that holds LoadLibraryA. It is
// empty when dladdr cannot name that object.
std::string DirectoryOfPlatform() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&LoadLibraryA), &info) == 0 || !info.dli_fname) return {};
  std::string path(info.dli_fname);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "<dir>/libqxutl70.so.7" -> "qxutl70"
std::string BaseOf(const char *path) {
  std::string s(path ? path : "");
  size_t slash = s.rfind('/');
  if (slash != std::string::npos) s = s.substr(slash + 1);
  if (s.compare(0, 3, "lib") == 0) s = s.substr(3);
  size_t so = s.find(".so");
  if (so != std::string::npos) s.resize(so);
  return s;
}

}  // namespace

extern "C" {

// Tries the loader's own search first, then this library's directory, but the second try is only
// for bare names. RTLD_NOW binds every symbol at load, so a missing symbol fails here rather than
// at its first call. Each success takes one dlopen reference, which FreeLibrary drops.
HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string elf = ElfName(name);
  void *handle = dlopen(elf.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle && elf.find('/') == std::string::npos) {
    std::string dir = DirectoryOfPlatform();
    if (!dir.empty()) handle = dlopen((dir + elf).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return Wrap(handle);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Handles that QXCloseCatalogModule accepts never reach dlclose.
  if (QXCloseCatalogModule(module)) return TRUE;  // a catalog of LoadLibraryExA
  return dlclose(Native(module)) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) {
    // A null module reports an invalid handle, while a null name with a valid module reports a
    // missing procedure.
    SetLastError(module ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void *handle = Native(module);
  // IS_INTRESOURCE separates small integer ordinals from real name pointers, and only real names
  // go to dlsym.
  if (!IS_INTRESOURCE(name)) {
    void *sym = dlsym(handle, name);
    if (!sym) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(sym);
  }
  // An ordinal is found through a table that the library exports by name. For example,
  // ".../libqxutl70.so.7" gives "qxutl70_ordinal_table", which is scanned in order. Ordinal 0, or
  // a library without the table, ends in ERROR_PROC_NOT_FOUND.
  uint32_t ordinal = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
  struct link_map *map = nullptr;
  if (ordinal == 0 || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  std::string table_name = BaseOf(map->l_name) + "_ordinal_table";
  const auto *table = static_cast<const OrdinalEntry *>(dlsym(handle, table_name.c_str()));
  for (; table && table->name; ++table) {
    if (table->ordinal == ordinal) return reinterpret_cast<FARPROC>(const_cast<void *>(table->address));
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

// A null name yields the main program, as on Windows. RTLD_NOLOAD only finds libraries already
// loaded and never loads a new one.
HMODULE GetModuleHandleA(LPCSTR name) {
  void *handle = nullptr;
  if (!name) {
    handle = dlopen(nullptr, RTLD_NOW);
  } else {
    std::string elf = ElfName(name);
    handle = dlopen(elf.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle && elf.find('/') == std::string::npos) {
      std::string dir = DirectoryOfPlatform();
      if (!dir.empty()) handle = dlopen((dir + elf).c_str(), RTLD_NOW | RTLD_NOLOAD);
    }
  }
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Like Windows, the handle is not counted: drop the reference just taken.
  // The library stays loaded because the process already held it.
  dlclose(handle);
  return Wrap(handle);
}

// Maps any address inside a loaded object to that object's handle, using the file name from
// dladdr. Like GetModuleHandleA, the handle is not counted.
HMODULE QXModuleFromAddress(const void *address) {
  Dl_info info;
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void *handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  dlclose(handle);
  return Wrap(handle);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size) {
  std::string full;
  struct link_map *map = nullptr;
  // Uses the canonical path from realpath when it can be resolved, and otherwise the link-map name
  // as it stands.
  if (module && dlinfo(Native(module), RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
    full = map->l_name;
    if (char *real = realpath(map->l_name, nullptr)) {
      full = real;
      std::free(real);
    }
  } else if (!module || (map && (!map->l_name || !*map->l_name))) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return 0;
    }
    full.assign(buf, static_cast<size_t>(n));
  } else {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!path || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // For example, a 10-character path with size 8 copies 7 characters and a terminator, then
  // returns 8 with ERROR_INSUFFICIENT_BUFFER.
  if (full.size() >= size) {
    std::memcpy(path, full.data(), size - 1);
    path[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(path, full.c_str(), full.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(full.size());
}

// Uses TMPDIR or "/tmp", always with a trailing slash. For "/tmp/", a null or too-small buffer
// returns the needed 6, and a successful copy returns 5.
DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  const char *dir = std::getenv("TMPDIR");
  std::string s = (dir && *dir) ? dir : "/tmp";
  if (s.back() != '/') s += '/';
  if (!buffer || s.size() + 1 > size) return static_cast<DWORD>(s.size() + 1);
  std::memcpy(buffer, s.c_str(), s.size() + 1);
  return static_cast<DWORD>(s.size());
}

// Each name is the directory, up to three prefix characters, a 16-bit hexadecimal number and
// ".tmp". A nonzero unique only builds the name and creates no file.
UINT GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!dir || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string base(dir);
  if (!base.empty() && base.back() != '/') base += '/';
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto name_for = [&](UINT n) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", n & 0xFFFFu);
    return base + pre + hex + ".tmp";
  };
  if (unique != 0) {
    std::string name = name_for(unique);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return unique & 0xFFFFu;
  }
  // Starts from a 16-bit value mixed from the process id and a stack address, then walks all 65536
  // numbers with wraparound, turning 0 into 1. O_EXCL skips names that already exist, and the
  // empty file it creates stays in place for the caller.
  UINT start = static_cast<UINT>(getpid() ^ (reinterpret_cast<uintptr_t>(&start) >> 4)) & 0xFFFFu;
  for (UINT i = 0; i < 0x10000u; ++i) {
    UINT n = ((start + i) & 0xFFFFu) ? ((start + i) & 0xFFFFu) : 1;
    std::string name = name_for(n);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      std::memcpy(out, name.c_str(), name.size() + 1);
      return n;
    }
    if (errno != EEXIST) {
      SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return 0;
}

}  // extern "C"
