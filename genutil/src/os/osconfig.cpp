// Settings in INI files, the user's profile and HKEY_CURRENT_USER, and the
// INI preference set.
#include "qx/cmn/osconfig.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qx/cmn/mbutil.h"
#include "qx/cmn/osfile.h"
#include "qxwin/profile.h"
#include "qxwin/qxwin.h"

namespace {

// Values longer than 1023 bytes come back cut to fit.
constexpr DWORD kIniRoom = 1024;  // values of at most 1023 bytes
constexpr DWORD kRegistryRoom = 1024;

// A CGNString with no text gives "", so the Windows calls never get null from here.
const char *Str(const CGNString &s) {
  const char *p = s;
  return p != nullptr ? p : "";
}

std::string Decimal(long n) { return std::to_string(n); }

// "key\\section", or just key when the section is empty.
std::string KeyPath(const CGNString &key, const CGNString &section) {
  return section.IsEmpty() ? std::string(Str(key)) : std::string(Str(key)) + "\\" + Str(section);
}

// An open HKEY_CURRENT_USER key, closed on scope exit.
class UserKey {
 public:
  // The create path always asks for KEY_ALL_ACCESS and ignores access. On failure key_ stays null
  // and the destructor closes nothing.
  UserKey(const std::string &path, REGSAM access, bool create) {
    if (create)
      ok_ = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, const_cast<char *>("REG_SZ"),
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key_, nullptr) == ERROR_SUCCESS;
    else
      ok_ = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
  }
  ~UserKey() {
    if (ok_) RegCloseKey(key_);
  }
  UserKey(const UserKey &) = delete;
  UserKey &operator=(const UserKey &) = delete;
  bool ok() const { return ok_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
  bool ok_ = false;
};

// The value's data as text; false when it is missing or longer than the room.
bool ReadValue(HKEY key, const char *name, std::string *out) {
  // One byte beyond the room so a terminator always fits. A value longer than the room makes the
  // query fail, and false is returned.
  char data[kRegistryRoom + 1];
  DWORD size = kRegistryRoom;
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size) != ERROR_SUCCESS)
    return false;
  // The type is not checked, so non-string data is also read as text up to its first zero byte.
  data[size < kRegistryRoom ? size : kRegistryRoom] = '\0';
  *out = data;
  return true;
}

}  // namespace

long OSGetConfig(CGNString &value, const CGNString &defaultValue, const CGNString &section, const CGNString &key,
                 const CGNString &file) {
  char text[kIniRoom];
  // A missing key gives the default. The Windows result is ignored, so the call always returns 1.
  GetPrivateProfileStringA(Str(section), Str(key), Str(defaultValue), text, sizeof text, Str(file));
  value = text;
  return 1;
}

long OSGetConfig(long &value, long defaultValue, const CGNString &section, const CGNString &key,
                 const CGNString &file) {
  CGNString text;
  // The default travels as decimal text. atoi turns non-numeric text into 0.
  OSGetConfig(text, CGNString(Decimal(defaultValue).c_str()), section, key, file);
  value = std::atoi(Str(text));
  return 1;
}

int OSSetConfig(const CGNString &value, const CGNString &section, const CGNString &key, const CGNString &file) {
  WritePrivateProfileStringA(Str(section), Str(key), Str(value), Str(file));
  return 1;
}

int OSSetConfig(const int &value, const CGNString &section, const CGNString &key, const CGNString &file) {
  return OSSetConfig(CGNString(Decimal(value).c_str()), section, key, file);
}

long OSDeleteKeyConfig(const CGNString &section, const char *key, const CGNString &file) {
  // A null value passed to WritePrivateProfileStringA removes the key from the section.
  WritePrivateProfileStringA(Str(section), key, nullptr, Str(file));
  return 1;
}

int OSGetSystemConfig(CGNString &value, const CGNString &defaultValue, const CGNString &section,
                      const CGNString &key) {
  char text[kIniRoom];
  // Reads the user profile through GetProfileStringA and has the same 1023-byte limit as the INI
  // reads.
  GetProfileStringA(Str(section), Str(key), Str(defaultValue), text, sizeof text);
  value = text;
  return 1;
}

int OSSetSystemConfig(const CGNString &value, const CGNString &section, const CGNString &key) {
  WriteProfileStringA(Str(section), Str(key), Str(value));
  return 1;
}

int OSGetSystemConfigReg(CGNString &value, const CGNString &defaultValue, const CGNString &section,
                         const CGNString &name, const CGNString &key) {
  // The default is stored first, so a missing key or value leaves it in place and returns 0.
  value = defaultValue;
  UserKey k(KeyPath(key, section), KEY_READ, false);
  std::string data;
  if (!k.ok() || !ReadValue(k.get(), Str(name), &data)) return 0;
  value = data.c_str();
  return 1;
}

int OSGetSystemConfigReg(long &value, long defaultValue, const CGNString &section, const CGNString &name,
                         const CGNString &key) {
  CGNString text;
  // A missing value gives defaultValue and 0. A present but non-numeric value gives 0 and returns
  // 1.
  if (!OSGetSystemConfigReg(text, CGNString(""), section, name, key)) {
    value = defaultValue;
    return 0;
  }
  value = std::atoi(Str(text));
  return 1;
}

int OSGetSystemConfigReg(const CGNString &section, CGNStringList &names, CGNStringList &values,
                         const CGNString &key) {
  UserKey k(KeyPath(key, section), KEY_READ, false);
  if (!k.ok()) return 0;
  // Values are enumerated from index 0 until ERROR_NO_MORE_ITEMS, which returns 1. Any other error
  // returns 0 and keeps the pairs read so far. A data value is added only when its name was added.
  for (DWORD index = 0;; ++index) {
    char name[kRegistryRoom + 1];
    char data[kRegistryRoom + 1];
    DWORD name_size = kRegistryRoom;
    DWORD data_size = kRegistryRoom;
    DWORD type = 0;
    LSTATUS rc = RegEnumValueA(k.get(), index, name, &name_size, nullptr, &type, reinterpret_cast<LPBYTE>(data),
                               &data_size);
    if (rc == ERROR_NO_MORE_ITEMS) return 1;
    if (rc != ERROR_SUCCESS) return 0;
    data[data_size < kRegistryRoom ? data_size : kRegistryRoom] = '\0';
    if (names.AddItem(name)) values.AddItem(data);
  }
}

int OSSetSystemConfigReg(const CGNString &value, const CGNString &section, const CGNString &name,
                         const CGNString &key) {
  // Creates the key path if needed and stores REG_SZ with the terminator counted in the size.
  UserKey k(KeyPath(key, section), KEY_ALL_ACCESS, true);
  if (!k.ok()) return 0;
  const char *text = Str(value);
  return RegSetValueExA(k.get(), Str(name), 0, REG_SZ, reinterpret_cast<const BYTE *>(text),
                        static_cast<DWORD>(std::strlen(text) + 1)) == ERROR_SUCCESS
             ? 1
             : 0;
}

int OSSetSystemConfigReg(int &value, const CGNString &section, const CGNString &name, const CGNString &key) {
  return OSSetSystemConfigReg(CGNString(Decimal(value).c_str()), section, name, key);
}

int OSDelSystemConfigReg(const CGNString &section, const CGNString &name, const CGNString &key) {
  UserKey k(KeyPath(key, section), KEY_ALL_ACCESS, false);
  // Returns 0 when the key cannot be opened or the value cannot be deleted.
  return k.ok() && RegDeleteValueA(k.get(), Str(name)) == ERROR_SUCCESS ? 1 : 0;
}

// ---- preference sets ----

IQXPreferenceSet::~IQXPreferenceSet() = default;
// The base set has no storage, so loading, saving and reloading all report success.
long IQXPreferenceSet::LoadPreferenceValues(void *, QXStatusList &) { return 1; }
long IQXPreferenceSet::SavePreferenceValues(void *, QXStatusList &) { return 1; }
long IQXPreferenceSet::Reload(void *, unsigned char, QXStatusList &) { return 1; }
PreferenceType IQXPreferenceSet::GetPreferenceType() { return m_type; }

// With m_defaultsOnly set, reads return the given default, and writes and section reads do
// nothing.
OSLocalPreferenceSet::OSLocalPreferenceSet() : m_defaultsOnly(0) { m_type = PreferenceTypeLocal; }
OSLocalPreferenceSet::OSLocalPreferenceSet(unsigned char defaultsOnly) : m_defaultsOnly(defaultsOnly) {
  m_type = PreferenceTypeLocal;
}
OSLocalPreferenceSet::OSLocalPreferenceSet(const OSLocalPreferenceSet &other) = default;
OSLocalPreferenceSet &OSLocalPreferenceSet::operator=(const OSLocalPreferenceSet &other) = default;
OSLocalPreferenceSet::~OSLocalPreferenceSet() = default;

long OSLocalPreferenceSet::GetPreferenceValue(const char *key, CGNString &value, const char *defaultValue,
                                              const char *section, const char *file) {
  if (m_defaultsOnly) {
    value = defaultValue != nullptr ? defaultValue : "";
    return 1;
  }
  // An empty or null key asks for the whole body of the section.
  if (key == nullptr || *key == '\0') return GetPreferenceSectionValueFromIni(section, value, file);
  return OSGetConfig(value, CGNString(defaultValue != nullptr ? defaultValue : ""), CGNString(section),
                     CGNString(key), CGNString(file));
}

long OSLocalPreferenceSet::SetPreferenceValue(const char *key, CGNString &value, const char *section,
                                              const char *file) {
  if (m_defaultsOnly) return 1;
  return OSSetConfig(value, CGNString(section), CGNString(key), CGNString(file));
}

long OSLocalPreferenceSet::Reload(void *, unsigned char, QXStatusList &) { return 1; }

long OSLocalPreferenceSet::GetPreferenceSectionValueFromIni(const char *section, CGNString &value,
                                                            const char *file) {
  if (m_defaultsOnly) return 1;
  struct stat st;
  char *text = nullptr;
  // The file is read whole. A failed stat or read returns 0 with value unchanged.
  if (OSFileStat(file, st) != 0 || !OSGetFileContents(text, file)) {
    delete[] text;
    return 0;
  }
  const std::string header = std::string("[") + (section != nullptr ? section : "") + "]";
  for (const char *line = text; line != nullptr && *line != '\0';) {
    const char *end = mbstrchr(line, '\n');
    // The match is on the line prefix "[section]". The body runs from the next line up to the
    // newline before the following "[" line. A header on the last line gives "".
    if (std::strncmp(line, header.c_str(), header.size()) == 0) {
      if (end == nullptr) {
        value = "";
      } else {
        std::string body(end + 1);
        size_t next = body.find("\n[");
        if (next != std::string::npos) body.resize(next);
        value = body.c_str();
      }
      break;
    }
    line = end != nullptr ? end + 1 : nullptr;
  }
  // When the section is not found, value stays as it was and 1 is still returned.
  delete[] text;
  return 1;
}
