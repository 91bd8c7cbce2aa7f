// WIN.INI profile values over the registry store.
#include "qxwin/profile.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "ansi_text.h"
#include "qxwin/locale.h"

namespace {

// The value, or false when the profile has none.
constexpr char kProfileFile[] = "win.ini";
// Values for the intl section are kept under this current-user registry key instead of in win.ini.
constexpr char kInternational[] = "Control Panel\\International";

// The section name is compared without regard to case.
bool IsIntl(const char *section) { return section && strcasecmp(section, "intl") == 0; }

bool ProfileValue(const char *section, const char *key, std::string *out) {
  if (!section || !key) return false;
  if (!IsIntl(section)) {
    // A value that no default can produce tells a missing key apart.
    static const char kAbsent[] = "\n";
    char data[1024];
    GetPrivateProfileStringA(section, key, kAbsent, data, sizeof data, kProfileFile);
    if (std::strcmp(data, kAbsent) == 0) return false;
    *out = data;
    return true;
  }
  {
    HKEY hkey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kInternational, 0, KEY_QUERY_VALUE, &hkey) ==
        ERROR_SUCCESS) {
      char data[1024];
      DWORD type = 0;
      // One byte is held back so that a terminator always fits.
      DWORD size = sizeof data - 1;
      LSTATUS rc = RegQueryValueExA(hkey, key, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
      RegCloseKey(hkey);
      // Only string types are accepted; any other type falls through to the sLanguage fallback.
      if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        // The stored bytes may lack a terminator, so one is written after the bytes read, capped
        // at the last byte of the buffer.
        data[size < sizeof data ? size : sizeof data - 1] = '\0';
        *out = data;
        return true;
      }
    }
  }
  // When no intl value is stored, sLanguage comes from the user locale's abbreviated language
  // name.
  if (strcasecmp(key, "sLanguage") == 0) {
    char lang[16];
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, lang, sizeof lang) > 0) {
      *out = lang;
      return true;
    }
  }
  return false;
}

template <class CharT>
DWORD CopyOut(const std::basic_string<CharT> &value, CharT *buffer, DWORD size) {
  // With no buffer or a zero size, nothing is copied and 0 is returned.
  if (!buffer || size == 0) return 0;
  // At most size-1 characters are copied and the text is always terminated; the return value
  // leaves out the terminator. For example, "hello" into size 4 gives "hel" and returns 3.
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), n * sizeof(CharT));
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

}  // namespace

extern "C" {

DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size) {
  std::string value;
  // A missing value falls back to the default, and a null default gives an empty string.
  if (!ProfileValue(section, key, &value)) value = default_value ? default_value : "";
  return CopyOut(value, buffer, size);
}

DWORD GetProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR buffer, DWORD size) {
  using qxwin::WideLength;
  // Wide arguments are narrowed to ANSI so that one narrow lookup serves both forms.
  std::string s = section ? qxwin::WideToAnsi(section, WideLength(section)) : std::string();
  std::string k = key ? qxwin::WideToAnsi(key, WideLength(key)) : std::string();
  std::string value;
  qxwin::WideString wide;
  // A null section or key stays null, so ProfileValue still reports no value.
  if (ProfileValue(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, &value))
    wide = qxwin::AnsiToWide(value.data(), value.size());
  else if (default_value)
    wide.assign(default_value, WideLength(default_value));
  return CopyOut(wide, buffer, size);
}

BOOL WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  if (!section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Sections other than intl are written to win.ini.
  if (!IsIntl(section)) return WritePrivateProfileStringA(section, key, value, kProfileFile);
  HKEY hkey = nullptr;
  // A null key deletes the whole intl registry key.
  if (!key) return RegDeleteKeyA(HKEY_CURRENT_USER, kInternational) == ERROR_SUCCESS;
  LSTATUS rc = RegCreateKeyExA(HKEY_CURRENT_USER, kInternational, 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_ALL_ACCESS, nullptr, &hkey, nullptr);
  if (rc == ERROR_SUCCESS) {
    // A null value deletes that named value; otherwise the value is stored as REG_SZ, with its
    // terminator included in the size.
    rc = value ? RegSetValueExA(hkey, key, 0, REG_SZ, reinterpret_cast<const BYTE *>(value),
                                static_cast<DWORD>(std::strlen(value) + 1))
               : RegDeleteValueA(hkey, key);
    RegCloseKey(hkey);
  }
  // The registry status is passed on as the last error.
  if (rc != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(rc));
  return rc == ERROR_SUCCESS;
}

}  // extern "C"
