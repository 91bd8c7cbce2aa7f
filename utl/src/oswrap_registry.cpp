// Wrappers of the registry calls.
#include <cstring>
#include <vector>

#include "qx/utl/osutf8.h"
#include "qxwin/registry_w.h"
#include "utf8mode.h"
#include "wide_text.h"

using qxutl::OptionalWide;
using qxutl::Utf8Mode;

namespace {
// The three string types whose data is converted; every other type passes through as bytes.
bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }
}  // namespace

extern "C" {

LSTATUS mbregopenkeyex(HKEY key, LPCSTR sub_key, DWORD options, REGSAM sam, PHKEY result) {
  if (!Utf8Mode())
    return RegOpenKeyExA(key, sub_key, options, sam, result);
  OptionalWide sub(sub_key);
  return RegOpenKeyExW(key, sub.get(), options, sam, result);
}

LSTATUS mbregcreatekeyex(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR cls, DWORD options, REGSAM sam,
                         void *security, PHKEY result, LPDWORD disposition) {
  if (!Utf8Mode())
    return RegCreateKeyExA(key, sub_key, reserved, cls, options, sam, security, result, disposition);
  OptionalWide sub(sub_key), c(cls);
  return RegCreateKeyExW(key, sub.get(), reserved, const_cast<LPWSTR>(c.get()), options, sam, security, result,
                         disposition);
}

LSTATUS mbregsetvalueex(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size) {
  if (!Utf8Mode())
    return RegSetValueExA(key, name, reserved, type, data, size);
  OptionalWide n(name);
  // Non-text types and null data go to the W call unchanged, with the caller's byte size.
  if (!IsText(type) || !data) return RegSetValueExW(key, n.get(), reserved, type, data, size);
  // String data is UTF-8 here and UTF-16 for the wide call, so that it reads
  // back as it was written (inner terminators of multi-strings kept).
  std::vector<WCHAR> wide(static_cast<size_t>(size) + 1, 0);
  size_t units = 0;
  // Example: "ab\0c\0\0" with size 6 becomes a, b, 0, c, 0, 0, six units or 12 bytes; data with no
  // final terminator ends without one.
  for (DWORD start = 0; start < size;) {
    const char *piece = reinterpret_cast<const char *>(data) + start;
    size_t len = strnlen(piece, size - start);
    std::basic_string<WCHAR> w = qxutl::Utf8ToWide(std::string(piece, len).c_str());
    std::memcpy(&wide[units], w.data(), w.size() * sizeof(WCHAR));
    units += w.size();
    start += static_cast<DWORD>(len);
    if (start < size) {
      wide[units++] = 0;  // the terminator in the data
      ++start;
    }
  }
  return RegSetValueExW(key, n.get(), reserved, type, reinterpret_cast<const BYTE *>(wide.data()),
                        static_cast<DWORD>(units * sizeof(WCHAR)));
}

LSTATUS mbregqueryvalueex(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (!Utf8Mode())
    return RegQueryValueExA(key, name, reserved, type, data, size);
  OptionalWide n(name);
  const DWORD room = size ? *size : 0;
  // Twice the caller's byte room plus two zero bytes, while the W call is told only twice the
  // room, so the spare unit stays zero and ends the text.
  std::vector<BYTE> scratch(size ? 2 * static_cast<size_t>(room) + 2 : 0, 0);
  DWORD wide_size = 2 * room;
  DWORD t = REG_NONE;
  LSTATUS rc = RegQueryValueExW(key, n.get(), reserved, &t, size && data ? scratch.data() : nullptr,
                                size ? &wide_size : nullptr);
  if (type) *type = t;
  // *size reports the W call's UTF-16 byte count, on failure as well as on success.
  if (size) *size = wide_size;
  if (rc != ERROR_SUCCESS || !data || !size) return rc;
  if (t == REG_SZ || t == REG_EXPAND_SZ) {
    // The room is the returned size, never more than the caller's buffer.
    size_t cut = wide_size < room ? wide_size : room;
    // All returned units are converted, but at most cut bytes land in the caller's buffer.
    qxutl::ToUtf8Counted(reinterpret_cast<LPCWSTR>(scratch.data()), wide_size / sizeof(WCHAR),
                         reinterpret_cast<char *>(data), cut);
  } else if (wide_size > room) {
    return ERROR_MORE_DATA;  // the caller's buffer is smaller than the data
  } else {
    std::memcpy(data, scratch.data(), wide_size);
  }
  return rc;
}

LSTATUS mbregqueryinfokey(HKEY key, LPSTR cls, LPDWORD cls_size, LPDWORD reserved, LPDWORD sub_keys,
                          LPDWORD max_sub_key, LPDWORD max_class, LPDWORD values, LPDWORD max_value_name,
                          LPDWORD max_value_data, LPDWORD security, FILETIME *last_write) {
  if (!Utf8Mode())
    return RegQueryInfoKeyA(key, cls, cls_size, reserved, sub_keys, max_sub_key, max_class, values, max_value_name,
                            max_value_data, security, last_write);
  // The caller's class size is in characters; the W call reads and rewrites it in UTF-16 units.
  const DWORD room = cls_size ? *cls_size : 0;
  std::vector<WCHAR> scratch(room ? room : 1, 0);
  LSTATUS rc = RegQueryInfoKeyW(key, cls && room ? scratch.data() : nullptr, cls_size, reserved, sub_keys,
                                max_sub_key, max_class, values, max_value_name, max_value_data, security, last_write);
  if (rc == ERROR_SUCCESS && cls && room) {
    // The returned length leaves out the terminator, so one is added; the room is then capped at
    // the caller's size.
    DWORD n = *cls_size + 1;
    qxutl::ToUtf8Text(scratch.data(), cls, static_cast<int>(n < room ? n : room));
  }
  return rc;
}

}  // extern "C"
