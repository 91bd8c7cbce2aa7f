// Message catalogs opened as data files, FormatMessageA/W and the string
// tables of LoadStringA/W over them, and local memory.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <nl_types.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "ansi_text.h"
#include "qxwin/message.h"
#include "system_text.h"

namespace {

using qxwin::WideString;

struct CatalogModule {
  nl_catd cat;
  bool utf8;  // the file name ends "_W": texts are UTF-8
  dev_t device;  // the file, so a second load of it shares the module
  ino_t inode;
  long users;
};

std::mutex g_catalogs_lock;
std::unordered_set<const void *> &Catalogs() {
  static auto *set = new std::unordered_set<const void *>();  // never destroyed: usable at exit
  return *set;
}

CatalogModule *FindCatalog(HMODULE module) {
  std::lock_guard<std::mutex> hold(g_catalogs_lock);
  return Catalogs().count(module) ? reinterpret_cast<CatalogModule *>(module) : nullptr;
}

bool EndsWithNoCase(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

std::string DirectoryOf(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The directory of libqxutl70.so when it is loaded, else of this library
// (the kit's libraries are installed side by side).
std::string KitLibraryDirectory() {
  if (void *h = dlopen("libqxutl70.so", RTLD_NOW | RTLD_NOLOAD)) {
    struct link_map *map = nullptr;
    std::string dir;
    if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) dir = DirectoryOf(map->l_name);
    dlclose(h);
    if (!dir.empty()) return dir;
  }
  Dl_info info;
  if (dladdr(reinterpret_cast<void *>(&LoadLibraryExA), &info) != 0 && info.dli_fname)
    return DirectoryOf(info.dli_fname);
  return {};
}

bool IsRegularFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether `path` holds a message catalog whose header the C library can
// trust: the magic number in either byte order, non-empty hash planes, the
// two tables of (set, number, offset) triples inside the file with room for
// the texts after them, and a last byte that ends the final text. catopen
// itself multiplies the plane size by the depth in 32 bits and divides by
// the plane size, so a damaged header would overflow or crash it.
bool CatalogFileSound(const std::string &path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  uint32_t header[3] = {0, 0, 0};
  unsigned char last = 1;
  bool read_ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 static_cast<uint64_t>(st.st_size) > sizeof header &&
                 pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
                 pread(fd, &last, 1, st.st_size - 1) == 1;
  close(fd);
  if (!read_ok || last != 0) return false;
  constexpr uint32_t kMagic = 0x960408deu;
  if (header[0] == __builtin_bswap32(kMagic)) {
    header[1] = __builtin_bswap32(header[1]);
    header[2] = __builtin_bswap32(header[2]);
  } else if (header[0] != kMagic) {
    return false;
  }
  if (header[1] == 0 || header[2] == 0) return false;
  uint64_t cells = static_cast<uint64_t>(header[1]) * header[2];  // below 2^64
  // The triples are counted in 32 bits; both tables and a text must fit.
  if (cells > UINT32_MAX / 3) return false;
  uint64_t tables = 2 * 3 * cells * sizeof(uint32_t);
  return sizeof header + tables < static_cast<uint64_t>(st.st_size);
}

// Candidate paths of a catalog file, in search order.
std::vector<std::string> CatalogCandidates(const std::string &file) {
  std::vector<std::string> out;
  if (file.find('/') != std::string::npos) {
    out.push_back(file);
    return out;
  }
  if (const char *path = std::getenv("QXCATALOGPATH")) {
    std::string dirs(path);
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t colon = dirs.find(':', start);
      if (colon == std::string::npos) colon = dirs.size();
      std::string dir = dirs.substr(start, colon - start);
      // An empty entry would mean the current directory: skip it.
      if (!dir.empty()) out.push_back(dir + (dir.back() == '/' ? "" : "/") + file);
      start = colon + 1;
    }
  }
  std::string kit = KitLibraryDirectory();
  if (!kit.empty()) out.push_back(kit + file);
  return out;
}

HMODULE OpenCatalog(const std::string &dll_name) {
  std::string file = dll_name.substr(0, dll_name.size() - 4) + ".cat";
  std::string base = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
  bool utf8 = base.size() >= 6 && base.compare(base.size() - 6, 6, "_W.cat") == 0;
  for (const std::string &path : CatalogCandidates(file)) {
    // An unreadable or damaged file is passed over for the next place.
    if (!IsRegularFile(path) || !CatalogFileSound(path)) continue;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    {
      // Like a library, a catalog loaded again gives the same handle and
      // counts one more user; FreeLibrary closes it with the last one.
      std::lock_guard<std::mutex> hold(g_catalogs_lock);
      for (const void *known : Catalogs()) {
        auto *open = const_cast<CatalogModule *>(static_cast<const CatalogModule *>(known));
        if (open->device == st.st_dev && open->inode == st.st_ino) {
          ++open->users;
          return reinterpret_cast<HMODULE>(open);
        }
      }
    }
    nl_catd cat = catopen(path.c_str(), 0);
    if (cat == reinterpret_cast<nl_catd>(-1)) continue;
    auto *module = new (std::nothrow) CatalogModule{cat, utf8, st.st_dev, st.st_ino, 1};
    if (!module) {
      catclose(cat);
      SetLastError(ERROR_OUTOFMEMORY);
      return nullptr;
    }
    std::lock_guard<std::mutex> hold(g_catalogs_lock);
    Catalogs().insert(module);
    return reinterpret_cast<HMODULE>(module);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// ---- FormatMessage ----------------------------------------------------------

template <class CharT>
struct Text;
template <>
struct Text<char> {
  using String = std::string;
  static String FromCatalog(const std::string &raw, bool utf8) {
    return utf8 ? qxwin::Utf8ToAnsi(raw.data(), raw.size()) : raw;
  }
  static size_t Length(const char *s) { return std::strlen(s); }
};
template <>
struct Text<WCHAR> {
  using String = WideString;
  static String FromCatalog(const std::string &raw, bool utf8) {
    return utf8 ? qxwin::Utf8ToWide(raw.data(), raw.size()) : qxwin::AnsiToWide(raw.data(), raw.size());
  }
  static size_t Length(const WCHAR *s) { return qxwin::WideLength(s); }
};

// Reads the text (set, number) of a catalog module; false when it is missing.
bool CatalogEntry(HMODULE module, int set, int number, std::string *raw, bool *utf8) {
  CatalogModule *cat = FindCatalog(module);
  if (!cat) return false;
  static const char kMissing[] = "";
  const char *text = catgets(cat->cat, set, number, kMissing);
  if (!text || text == kMissing) return false;
  *raw = text;
  *utf8 = cat->utf8;
  return true;
}

// Reads the catalog text of a message identifier; false when it is missing.
bool CatalogText(HMODULE module, DWORD id, std::string *raw, bool *utf8) {
  DWORD high = id >> 16;
  if (high <= 256u) return false;
  return CatalogEntry(module, static_cast<int>(high - 256u), static_cast<int>(id & 0xFFFFu), raw, utf8);
}

// Replaces %1..%99 (with an optional "!fmt!", taken as a text) by the
// argument texts. Other '%' sequences are copied.
template <class CharT>
typename Text<CharT>::String ApplyInserts(const typename Text<CharT>::String &in, DWORD flags, va_list *args,
                                          bool *bad) {
  using String = typename Text<CharT>::String;
  // Collect the insert numbers first, so a va_list is read in order once.
  int highest = 0;
  for (size_t i = 0; i + 1 < in.size(); ++i) {
    if (in[i] == '%' && in[i + 1] >= '1' && in[i + 1] <= '9') {
      int n = in[i + 1] - '0';
      if (i + 2 < in.size() && in[i + 2] >= '0' && in[i + 2] <= '9') n = n * 10 + (in[i + 2] - '0');
      if (n > highest) highest = n;
    } else if (in[i] == '%') {
      ++i;
    }
  }
  std::vector<const CharT *> values(static_cast<size_t>(highest) + 1, nullptr);
  if (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) {
    const DWORD_PTR *array = reinterpret_cast<const DWORD_PTR *>(args);
    for (int k = 1; k <= highest; ++k) values[static_cast<size_t>(k)] = reinterpret_cast<const CharT *>(array[k - 1]);
  } else if (highest > 0) {
    va_list copy;
    va_copy(copy, *args);
    for (int k = 1; k <= highest; ++k) values[static_cast<size_t>(k)] = va_arg(copy, const CharT *);
    va_end(copy);
  }
  String out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%' || i + 1 >= in.size()) {
      out += in[i];
      continue;
    }
    CharT c = in[i + 1];
    if (c >= '1' && c <= '9') {
      int n = c - '0';
      size_t j = i + 2;
      if (j < in.size() && in[j] >= '0' && in[j] <= '9') n = n * 10 + (in[j++] - '0');
      if (j < in.size() && in[j] == '!') {
        size_t end = j + 1;
        while (end < in.size() && in[end] != '!') ++end;
        if (end < in.size()) j = end + 1;
      }
      const CharT *v = values[static_cast<size_t>(n)];
      if (!v) {
        *bad = true;
        return {};
      }
      out.append(v, Text<CharT>::Length(v));
      i = j - 1;
    } else if (c == '%') {
      out += c;
      ++i;
    } else if (c == 'n') {
      out += static_cast<CharT>('\r');
      out += static_cast<CharT>('\n');
      ++i;
    } else if (c == '0') {
      return out;
    } else {
      out += c;  // "%." "%!" "% " and the like: the character itself
      ++i;
    }
  }
  return out;
}

template <class CharT>
DWORD FormatMessageT(DWORD flags, LPCVOID source, DWORD id, CharT *buffer, DWORD size, va_list *args) {
  using String = typename Text<CharT>::String;
  String text;
  if (flags & FORMAT_MESSAGE_FROM_STRING) {
    if (!source) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    const auto *s = static_cast<const CharT *>(source);
    text.assign(s, Text<CharT>::Length(s));
  } else if (flags & FORMAT_MESSAGE_FROM_HMODULE) {
    std::string raw;
    bool utf8 = false;
    if (!source || !CatalogText(reinterpret_cast<HMODULE>(const_cast<void *>(source)), id, &raw, &utf8)) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    text = Text<CharT>::FromCatalog(raw, utf8);
    text += static_cast<CharT>('\r');
    text += static_cast<CharT>('\n');
  } else if (const char *system = (flags & FORMAT_MESSAGE_FROM_SYSTEM) ? qxwin::SystemMessageText(id) : nullptr) {
    // The few system texts the platform knows, with the line end that
    // system messages carry.
    text = Text<CharT>::FromCatalog(system, true);
    text += static_cast<CharT>('\r');
    text += static_cast<CharT>('\n');
  } else {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  if (args && !(flags & FORMAT_MESSAGE_IGNORE_INSERTS)) {
    bool bad = false;
    text = ApplyInserts<CharT>(text, flags, args, &bad);
    if (bad) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  if (!buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t need = text.size() + 1;
  CharT *dest = buffer;
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    size_t units = need > size ? need : size;
    dest = static_cast<CharT *>(LocalAlloc(LPTR, units * sizeof(CharT)));
    if (!dest) {
      SetLastError(ERROR_OUTOFMEMORY);
      return 0;
    }
    *reinterpret_cast<CharT **>(buffer) = dest;
  } else if (need > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dest, text.data(), text.size() * sizeof(CharT));
  dest[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

// String number `id` of a catalog module, cut to the buffer: at most
// size - 1 units and a terminator, as LoadString copies.
template <class CharT>
int LoadStringT(HINSTANCE instance, UINT id, CharT *buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = 0;
  std::string raw;
  bool utf8 = false;
  if (id > 0xFFFFu || !CatalogEntry(reinterpret_cast<HMODULE>(instance), QX_CATALOG_STRING_SET,
                                    static_cast<int>(id), &raw, &utf8)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  typename Text<CharT>::String text = Text<CharT>::FromCatalog(raw, utf8);
  size_t n = text.size() < static_cast<size_t>(size) - 1 ? text.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, text.data(), n * sizeof(CharT));
  buffer[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

extern "C" {

HLOCAL LocalAlloc(UINT flags, size_t bytes) {
  if (bytes == 0) bytes = 1;
  void *p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes) : std::malloc(bytes);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HLOCAL LocalFree(HLOCAL block) {
  std::free(block);
  return nullptr;
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  if (!name || !*name || file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string s(name);
  if ((flags & LOAD_LIBRARY_AS_DATAFILE) && EndsWithNoCase(s, ".dll")) return OpenCatalog(s);
  return LoadLibraryA(name);
}

BOOL QXIsCatalogModule(HMODULE module) { return FindCatalog(module) ? TRUE : FALSE; }

BOOL QXCloseCatalogModule(HMODULE module) {
  CatalogModule *cat = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_catalogs_lock);
    if (!Catalogs().count(module)) return FALSE;
    cat = reinterpret_cast<CatalogModule *>(module);
    if (--cat->users > 0) return TRUE;
    Catalogs().erase(module);
  }
  catclose(cat->cat);
  delete cat;
  return TRUE;
}

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD id, DWORD, LPSTR buffer, DWORD size, va_list *args) {
  return FormatMessageT<char>(flags, source, id, buffer, size, args);
}

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD, LPWSTR buffer, DWORD size, va_list *args) {
  return FormatMessageT<WCHAR>(flags, source, id, buffer, size, args);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  return LoadStringT<char>(instance, id, buffer, size);
}
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  return LoadStringT<WCHAR>(instance, id, buffer, size);
}

}  // extern "C"
