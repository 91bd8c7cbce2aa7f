// Wide registry calls over the ANSI ones.
#include "qxwin/registry_wide.h"

#include <cstring>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "pending_links.h"

#pragma weak RegCreateKeyExA
#pragma weak RegSetValueExA

namespace {

using qxwin::WideString;

std::string Narrow(LPCWSTR text) { return qxwin::WideToAnsi(text, qxwin::WideLength(text)); }

bool IsText(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Text data keeps its inner terminators (multi-strings), so it is converted
// as counted text.
WideString WideData(const BYTE *data, DWORD size) {
  return qxwin::AnsiToWide(reinterpret_cast<const char *>(data), size);
}

}  // namespace

extern "C" {

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM sam, PHKEY result) {
  if (!&RegOpenKeyExA) return ERROR_CALL_NOT_IMPLEMENTED;
  std::string sub = sub_key ? Narrow(sub_key) : std::string();
  return RegOpenKeyExA(key, sub_key ? sub.c_str() : nullptr, options, sam, result);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR cls, DWORD options, REGSAM sam,
                        void *security, PHKEY result, LPDWORD disposition) {
  // RegCreateKeyExA is declared weak above, so its address is null when no definition of it is
  // linked in, and the wide call then reports ERROR_CALL_NOT_IMPLEMENTED instead of jumping
  // through a null address.
  if (!&RegCreateKeyExA) return ERROR_CALL_NOT_IMPLEMENTED;
  std::string sub = sub_key ? Narrow(sub_key) : std::string();
  std::string c = cls ? Narrow(cls) : std::string();
  // The class name is passed as &c[0] because the ANSI form takes a non-const LPSTR. A null class
  // or sub-key stays null rather than becoming an empty string.
  return RegCreateKeyExA(key, sub_key ? sub.c_str() : nullptr, reserved, cls ? &c[0] : nullptr, options, sam,
                         security, result, disposition);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size) {
  if (!&RegSetValueExA) return ERROR_CALL_NOT_IMPLEMENTED;
  std::string n = name ? Narrow(name) : std::string();
  // Only text types with data are converted; binary, DWORD and other values, and a null data
  // pointer, go to the ANSI call as they are.
  if (!IsText(type) || !data) return RegSetValueExA(key, name ? n.c_str() : nullptr, reserved, type, data, size);
  // The byte size becomes a count of UTF-16 units: 6 bytes give 3 units, and an odd trailing byte
  // is dropped by the division. The stored size is then the ANSI byte count.
  std::string text = qxwin::WideToAnsi(reinterpret_cast<const WCHAR *>(data), size / sizeof(WCHAR));
  return RegSetValueExA(key, name ? n.c_str() : nullptr, reserved, type, reinterpret_cast<const BYTE *>(text.data()),
                        static_cast<DWORD>(text.size()));
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  if (!&RegQueryValueExA) return ERROR_CALL_NOT_IMPLEMENTED;
  std::string n = name ? Narrow(name) : std::string();
  const char *a_name = name ? n.c_str() : nullptr;
  DWORD t = 0, a_size = 0;
  // The first query passes no buffer, so it only learns the ANSI type and byte size; the second
  // one reads the data into a buffer of that size.
  LSTATUS rc = RegQueryValueExA(key, a_name, reserved, &t, nullptr, &a_size);
  if (rc != ERROR_SUCCESS) return rc;
  if (type) *type = t;
  // One spare byte is allocated beyond the reported size; the second query receives a_size as its
  // room and writes back the length actually read.
  std::vector<BYTE> a(a_size + 1);
  rc = RegQueryValueExA(key, a_name, reserved, &t, a.data(), &a_size);
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<BYTE> out;
  if (IsText(t)) {
    // Text is widened over the whole ANSI byte count, terminators included, so "abc\0" (4 bytes)
    // becomes 4 WCHARs and the caller sees 8 bytes.
    WideString w = WideData(a.data(), a_size);
    out.assign(reinterpret_cast<const BYTE *>(w.data()), reinterpret_cast<const BYTE *>(w.data() + w.size()));
  } else {
    out.assign(a.begin(), a.begin() + a_size);
  }
  // Without a size pointer the call only succeeds when no data is wanted.
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD room = *size;
  *size = static_cast<DWORD>(out.size());
  if (!data) return ERROR_SUCCESS;
  // *size already holds the needed byte count here, so a caller that gets ERROR_MORE_DATA can
  // retry with it.
  if (out.size() > room) return ERROR_MORE_DATA;
  std::memcpy(data, out.data(), out.size());
  return ERROR_SUCCESS;
}

}  // extern "C"
