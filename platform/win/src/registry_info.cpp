// Facts about a registry key, gathered by enumerating it.
#include "qxwin/registry_info.h"

#include <vector>

#include "ansi_text.h"
#include "qxwin/registry_w.h"

namespace {

// Counts and longest lengths collected by Gather; all start at zero, so a key with no sub-keys or
// values reports zeros.
struct KeyFacts {
  DWORD sub_keys = 0, max_sub_key = 0, values = 0, max_value_name = 0, max_value_data = 0;
};

// Names are counted in the form's characters: bytes for A, UTF-16 units for W.
LSTATUS Gather(HKEY key, bool wide, KeyFacts *facts) {
  std::vector<char> name(1024);
  for (DWORD i = 0;; ++i) {
    DWORD size = static_cast<DWORD>(name.size());
    // Sub-key names are always read through the A form; size goes in as the buffer's capacity and
    // comes back as the name's length without its terminator.
    LSTATUS rc = RegEnumKeyExA(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // Any other failure stops the walk and is passed on, so QueryInfo writes no output.
    if (rc != ERROR_SUCCESS) return rc;
    // For the W form the length is recounted as the UTF-16 units of the converted name, so both
    // forms report lengths in their own characters.
    DWORD length = wide ? static_cast<DWORD>(qxwin::Utf8ToWide(name.data(), size).size()) : size;
    ++facts->sub_keys;
    if (length > facts->max_sub_key) facts->max_sub_key = length;
  }
  // Value names are read in the caller's form, so size already comes back in that form's
  // characters.
  std::vector<WCHAR> wide_name(16384);
  for (DWORD i = 0;; ++i) {
    // Reset on each pass because the call overwrites it with the name's length.
    DWORD size = static_cast<DWORD>(wide ? wide_name.size() : name.size());
    // Receives the value's data size in bytes; no data buffer is passed, so only the size is
    // fetched.
    DWORD data = 0;
    LSTATUS rc = wide ? RegEnumValueW(key, i, wide_name.data(), &size, nullptr, nullptr, nullptr, &data)
                      : RegEnumValueA(key, i, name.data(), &size, nullptr, nullptr, nullptr, &data);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) return rc;
    ++facts->values;
    if (size > facts->max_value_name) facts->max_value_name = size;
    if (data > facts->max_value_data) facts->max_value_data = data;
  }
  return ERROR_SUCCESS;
}

template <class CharT>
LSTATUS QueryInfo(HKEY key, CharT *cls, LPDWORD cls_size, LPDWORD sub_keys, LPDWORD max_sub_key, LPDWORD max_class,
                  LPDWORD values, LPDWORD max_value_name, LPDWORD max_value_data, LPDWORD security,
                  FILETIME *last_write) {
  KeyFacts facts;
  // The W form is chosen when CharT is WCHAR-sized.
  LSTATUS rc = Gather(key, sizeof(CharT) == sizeof(WCHAR), &facts);
  if (rc != ERROR_SUCCESS) return rc;
  // The class is always reported as empty; the terminator is written only when the caller's buffer
  // has room for it.
  if (cls_size) {
    if (cls && *cls_size > 0) cls[0] = 0;
    *cls_size = 0;
  }
  if (sub_keys) *sub_keys = facts.sub_keys;
  if (max_sub_key) *max_sub_key = facts.max_sub_key;
  // The longest class, security descriptor size and last write time are always reported as zero.
  if (max_class) *max_class = 0;
  if (values) *values = facts.values;
  if (max_value_name) *max_value_name = facts.max_value_name;
  if (max_value_data) *max_value_data = facts.max_value_data;
  if (security) *security = 0;
  if (last_write) *last_write = FILETIME{0, 0};
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

// The unnamed reserved parameter is ignored.
LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR cls, LPDWORD cls_size, LPDWORD, LPDWORD sub_keys, LPDWORD max_sub_key,
                         LPDWORD max_class, LPDWORD values, LPDWORD max_value_name, LPDWORD max_value_data,
                         LPDWORD security, FILETIME *last_write) {
  return QueryInfo(key, cls, cls_size, sub_keys, max_sub_key, max_class, values, max_value_name, max_value_data,
                   security, last_write);
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR cls, LPDWORD cls_size, LPDWORD, LPDWORD sub_keys, LPDWORD max_sub_key,
                         LPDWORD max_class, LPDWORD values, LPDWORD max_value_name, LPDWORD max_value_data,
                         LPDWORD security, FILETIME *last_write) {
  return QueryInfo(key, cls, cls_size, sub_keys, max_sub_key, max_class, values, max_value_name, max_value_data,
                   security, last_write);
}

}  // extern "C"
