// Server-key and product-key settings in the registry, and blank trimming.
#include <cstdio>
#include <cstring>

#include "charset_internal.h"
#include "qx/utl/mbstring.h"
#include "qx/utl/regconfig.h"
#include "qxwin/qxwin.h"

namespace qxutl {
namespace {

constexpr char kServerKey[] = "Software\\Mirovex\\QXServer";
// Room for the full server key path, including any sub-key.
constexpr size_t kServerPathRoom = 512;
constexpr size_t kProductPathRoom = 256;
constexpr size_t kMessageRoom = 256;
// These values are printed as "Line =" in error messages, one per kind of registry call.
constexpr int kLineOpenKey = 369;
constexpr int kLineReadValue = 414;
constexpr int kLineWriteValue = 456;

// Builds the server key path; false when it does not fit its buffer.
bool ServerKeyPath(const char *sub_key, char (&path)[kServerPathRoom]) {
  // A null or empty sub-key gives the bare server key.
  int n = (sub_key && *sub_key) ? std::snprintf(path, sizeof path, "%s\\%s", kServerKey, sub_key)
                                 : std::snprintf(path, sizeof path, "%s", kServerKey);
  // snprintf returns the length it needed, so a value of sizeof path or more means the path was
  // cut; such a path is refused.
  return n >= 0 && static_cast<size_t>(n) < sizeof path;
}

// Closes the key when it leaves scope, so every early return releases it.
struct OpenKey {
  HKEY key = nullptr;
  ~OpenKey() {
    if (key) RegCloseKey(key);
  }
};

// Reports a failed registry call: "not found" quietly, anything else as one
// line on standard error (in place of a modal message box, which would block
// the calling thread). True for success.
bool ReportRegistryError(LONG code, const char *word, int line, const char *name) {
  if (code == ERROR_SUCCESS) return true;
  if (code == ERROR_FILE_NOT_FOUND) return false;
  // The message is cut to its buffer when a name is long.
  char message[kMessageRoom];
  int n = code == ERROR_ACCESS_DENIED
              ? std::snprintf(message, sizeof message, "Error: unable to open %s: access denied.", word)
              : std::snprintf(message, sizeof message, "Error: Unable to open %s %s, RegOpenKey = %d, Line = %d",
                              word, name ? name : "", static_cast<int>(code), line);
  if (n > 0) std::fprintf(stderr, "%s\n", message);
  return false;
}

// Opens (or with create, creates) the product key; failures are reported.
bool OpenProductKey(const char *product, bool create, OpenKey *out) {
  char path[kProductPathRoom];
  int n = std::snprintf(path, sizeof path, "SOFTWARE\\Mirovex\\%s\\CurrentVersion", product);
  // An over-long product name is reported as an invalid parameter, naming the cut path.
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) return ReportRegistryError(ERROR_INVALID_PARAMETER, "key", kLineOpenKey, path);
  LONG code = create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, const_cast<char *>(""),
                                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &out->key, nullptr)
                     : RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &out->key);
  return ReportRegistryError(code, "key", kLineOpenKey, path);
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

}  // namespace
}  // namespace qxutl

using namespace qxutl;

extern "C" {

int regreadserverstring(const char *sub_key, const char *value_name, char *out) {
  if (out) out[0] = '\0';
  char path[kServerPathRoom];
  if (!out || !ServerKeyPath(sub_key, path)) return 0;
  OpenKey k;
  // The server-key functions fail quietly with 0; only the product-key functions report errors.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k.key) != ERROR_SUCCESS) return 0;
  char value[kServerPathRoom + 1];
  // Asking for at most 512 bytes leaves value[512] free for the added terminator.
  DWORD type = REG_NONE, size = kServerPathRoom;
  if (RegQueryValueExA(k.key, value_name, nullptr, &type, reinterpret_cast<BYTE *>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return 0;
  value[size] = '\0';  // a value stored without its terminator stays inside the buffer
  // The caller's buffer must hold QX_REG_SERVER_STRING_SIZE bytes, since at most one less than
  // that is copied before the terminator.
  size_t len = strnlen(value, QX_REG_SERVER_STRING_SIZE - 1);
  std::memcpy(out, value, len);
  out[len] = '\0';
  return 1;
}

int regreadservermultistring(const char *sub_key, const char *value_name, char *buffer, uint32_t *size) {
  char path[kServerPathRoom];
  if (!size || !ServerKeyPath(sub_key, path)) return 0;
  OpenKey k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &k.key) != ERROR_SUCCESS) return 0;
  DWORD type = REG_NONE, needed = 0;
  if (RegQueryValueExA(k.key, value_name, nullptr, &type, nullptr, &needed) != ERROR_SUCCESS ||
      type != REG_MULTI_SZ)
    return 0;
  // When the buffer is missing or too small, *size receives the bytes needed and 0 is returned, so
  // the caller can retry with enough room.
  if (*size == 0 || *size < needed || !buffer) {
    *size = needed;
    return 0;
  }
  DWORD got = *size;
  if (RegQueryValueExA(k.key, value_name, nullptr, &type, reinterpret_cast<BYTE *>(buffer), &got) != ERROR_SUCCESS)
    return 0;
  // The type is checked again because the value can change between the two queries.
  return type == REG_MULTI_SZ;
}

int regwriteserverstring(const char *sub_key, const char *value_name, const char *text) {
  char path[kServerPathRoom];
  if (!text || !ServerKeyPath(sub_key, path)) return 0;
  OpenKey k;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_SET_VALUE, &k.key) != ERROR_SUCCESS) return 0;
  // The length includes the terminator, so it is stored with the string.
  return RegSetValueExA(k.key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                        static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS;
}

int regcreateserverkey(const char *sub_key) {
  char path[kServerPathRoom];
  if (!ServerKeyPath(sub_key, path)) return 0;
  OpenKey k;
  return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, const_cast<char *>(""), REG_OPTION_NON_VOLATILE,
                         KEY_ALL_ACCESS, nullptr, &k.key, nullptr) == ERROR_SUCCESS;
}

int regreadproductvalue(const char *product, const char *value_name, void *buffer, uint32_t size) {
  if (!product || !buffer) return 0;
  OpenKey k;
  if (!OpenProductKey(product, false, &k)) return 0;
  DWORD type = REG_NONE, got = size;
  LONG code = RegQueryValueExA(k.key, value_name, nullptr, &type, static_cast<BYTE *>(buffer), &got);
  if (code == ERROR_SUCCESS && IsStringType(type)) {
    char *text = static_cast<char *>(buffer);
    // Example: with size 5, got 5 and no terminator gives ERROR_MORE_DATA, while got 4 writes
    // text[4] = 0.
    if (got == 0 || text[got - 1] != '\0') {
      // Terminate the text inside the buffer, or fail when there is no room.
      if (got >= size) code = ERROR_MORE_DATA;
      else text[got] = '\0';
    }
  }
  // Non-string types are returned as raw bytes with no termination.
  return ReportRegistryError(code, "value", kLineReadValue, value_name);
}

int regwriteproductstring(const char *product, const char *value_name, const char *text) {
  if (!product || !text) return 0;
  OpenKey k;
  if (!OpenProductKey(product, true, &k)) return 0;
  LONG code = RegSetValueExA(k.key, value_name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                             static_cast<DWORD>(std::strlen(text) + 1));
  return ReportRegistryError(code, "value", kLineWriteValue, value_name);
}

char *mbtrimcopy(char *out, const char *text) {
  if (!out) return out;
  out[0] = '\0';
  if (!text) return out;
  while (*text == ' ' || *text == '\t') ++text;
  size_t len = std::strlen(text);
  while (len > 0 && std::strchr(" \t\n.", text[len - 1])) --len;
  if (len == 0) return out;
  int n = mbstrncpyi(out, text, static_cast<int>(len));
  // The terminator goes after however many bytes mbstrncpyi reports it wrote.
  out[n] = '\0';
  return out;
}

void mbtrim(char *text) {
  if (!text || !*text) return;
  size_t len = std::strlen(text);
  while (len > 0 && text[len - 1] == ' ') --len;
  text[len] = '\0';
  size_t lead = 0;
  while (lead < len && text[lead] == ' ') ++lead;
  std::memmove(text, text + lead, len - lead + 1);
}

}  // extern "C"
