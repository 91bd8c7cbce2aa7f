// The registry calls over the file-backed store: key handles, and the A and W
// forms of opening, creating, deleting, querying, setting and enumerating.
//
// An open key is a heap object holding (hive, path); every call looks the
// path up in the hive as its file is now. Handles are checked against
// the set of live ones, so a stale or doubly closed handle gives
// ERROR_INVALID_HANDLE instead of a read of freed memory.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "qxwin/registry_w.h"
#include "registry_store.h"
#include "timezone_keys.h"
#include "utf16.h"

struct QXRegKey {
  qxwin::reg::Hive hive;
  qxwin::reg::Path path;
};

namespace qxwin::reg {
namespace {

std::mutex g_handles_mutex;
std::unordered_set<const QXRegKey *> &LiveHandles() {
  static auto *live = new std::unordered_set<const QXRegKey *>();  // lives as long as the process
  return *live;
}

bool Predefined(HKEY key, Hive *hive) {
  switch (reinterpret_cast<uintptr_t>(key)) {
    case 0x80000000u: *hive = Hive::kClassesRoot; return true;
    case 0x80000001u: *hive = Hive::kCurrentUser; return true;
    case 0x80000002u: *hive = Hive::kLocalMachine; return true;
    case 0x80000003u: *hive = Hive::kUsers; return true;
    default: return false;
  }
}

// The hive and path of key, with sub_key appended.
LONG Resolve(HKEY key, const char *sub_key, Hive *hive, Path *path) {
  path->clear();
  if (Predefined(key, hive)) {
    // The classes root is the machine's "Software\Classes", as Windows
    // keeps the machine-wide classes.
    if (*hive == Hive::kClassesRoot) {
      *hive = Hive::kLocalMachine;
      *path = {"Software", "Classes"};
    }
  } else {
    std::lock_guard<std::mutex> lock(g_handles_mutex);
    if (!key || LiveHandles().count(key) == 0) return ERROR_INVALID_HANDLE;
    *hive = key->hive;
    *path = key->path;
  }
  Path sub;
  LONG rc = SplitPath(sub_key, &sub);
  if (rc != ERROR_SUCCESS) return rc;
  path->insert(path->end(), sub.begin(), sub.end());
  return ERROR_SUCCESS;
}

HKEY NewHandle(Hive hive, Path path) {
  auto *key = new QXRegKey{hive, std::move(path)};
  std::lock_guard<std::mutex> lock(g_handles_mutex);
  LiveHandles().insert(key);
  return key;
}

// Loads the hive of key + sub_key; *found is that key within *root.
LONG LoadKey(HKEY key, const char *sub_key, Hive *hive, Path *path, std::shared_ptr<const Key> *root,
             const Key **found) {
  LONG rc = Resolve(key, sub_key, hive, path);
  if (rc == ERROR_SUCCESS) rc = LoadHive(*hive, root);
  if (rc != ERROR_SUCCESS) return rc;
  *found = Walk(**root, *path);
  return *found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

LONG OpenKey(HKEY key, const char *sub_key, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Hive hive;
  Path path;
  std::shared_ptr<const Key> root;
  const Key *found = nullptr;
  LONG rc = LoadKey(key, sub_key, &hive, &path, &root, &found);
  if (rc == ERROR_FILE_NOT_FOUND && qxwin::tz::ProvidedZoneKey(hive, path, nullptr)) rc = ERROR_SUCCESS;
  if (rc == ERROR_SUCCESS) *result = NewHandle(hive, std::move(path));
  return rc;
}

LONG CreateKey(HKEY key, const char *sub_key, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Hive hive;
  Path path;
  LONG rc = Resolve(key, sub_key, &hive, &path);
  if (rc != ERROR_SUCCESS) return rc;
  bool created = false;
  rc = UpdateHive(hive, [&](Key &root, bool *changed) -> LONG {
    Key *k = &root;
    for (const std::string &part : path) {
      bool added = false;
      k = k->ChildOrAdd(part, &added);
      created = created || added;
    }
    *changed = created;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(hive, std::move(path));
  return ERROR_SUCCESS;
}

// How value data and names are seen by the caller.
enum class Form { kBytes, kWide };

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Caller's data -> stored bytes.
LONG ToStored(Form form, DWORD type, const BYTE *data, DWORD size, std::string *out) {
  if (!data && size != 0) return ERROR_INVALID_PARAMETER;
  out->assign(reinterpret_cast<const char *>(data), data ? size : 0);
  if (form == Form::kBytes || !IsStringType(type)) return ERROR_SUCCESS;
  if (size % 2 != 0) return ERROR_INVALID_PARAMETER;
  std::u16string units(size / 2, u'\0');
  std::memcpy(&units[0], data, size);
  return Utf16ToUtf8(units, out) == 0 ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
}

// Stored bytes -> what the caller receives.
std::string FromStored(Form form, const Value &value) {
  if (form == Form::kBytes || !IsStringType(value.type)) return value.data;
  std::u16string units;
  Utf8ToUtf16(value.data, &units);
  return std::string(reinterpret_cast<const char *>(units.data()), units.size() * 2);
}

// The Windows rules for a data buffer: no buffer asks for the size; a buffer
// too small gives ERROR_MORE_DATA with the size needed.
LONG CopyData(const std::string &bytes, LPBYTE data, LPDWORD size) {
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  DWORD room = *size;
  *size = static_cast<DWORD>(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (bytes.size() > room) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

// A name into a buffer of *size characters: on success *size is the length
// without the terminator; when it does not fit, ERROR_MORE_DATA and *size is
// the room needed with the terminator.
template <class Str, class Ch>
LONG CopyName(const Str &text, Ch *name, LPDWORD size) {
  static_assert(sizeof(typename Str::value_type) == sizeof(Ch), "name and buffer differ in width");
  if (text.size() + 1 > *size) {
    *size = static_cast<DWORD>(text.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(name, text.c_str(), (text.size() + 1) * sizeof(Ch));
  *size = static_cast<DWORD>(text.size());
  return ERROR_SUCCESS;
}

std::string NameFor(Form, const std::string &name, char *) { return name; }
std::u16string NameFor(Form, const std::string &name, WCHAR *) {
  std::u16string out;
  Utf8ToUtf16(name, &out);
  return out;
}

// Runs read on the key that key + sub_key names, as loaded from its file.
template <class Read>
LONG WithKey(HKEY key, const char *sub_key, Read read) {
  Hive hive;
  Path path;
  std::shared_ptr<const Key> root;
  const Key *found = nullptr;
  LONG rc = LoadKey(key, sub_key, &hive, &path, &root, &found);
  return rc == ERROR_SUCCESS ? read(*found) : rc;
}

// Runs change on that key under the hive's lock; the file is rewritten when
// change succeeds.
template <class Change>
LONG ChangeKey(HKEY key, const char *sub_key, Change change) {
  Hive hive;
  Path path;
  LONG rc = Resolve(key, sub_key, &hive, &path);
  if (rc != ERROR_SUCCESS) return rc;
  return UpdateHive(hive, [&](Key &root, bool *changed) -> LONG {
    Key *k = Walk(root, path);
    if (!k) return ERROR_FILE_NOT_FOUND;
    LONG result = change(root, path, *k);
    *changed = result == ERROR_SUCCESS;
    return result;
  });
}

LONG QueryValue(Form form, HKEY key, const char *name, LPDWORD type, LPBYTE data, LPDWORD size) {
  LONG rc = WithKey(key, nullptr, [&](const Key &k) -> LONG {
    const Value *v = k.FindValue(name ? name : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    return CopyData(FromStored(form, *v), data, size);
  });
  // A time-zone key's "TZI" that the hive does not hold comes from the
  // time-zone provider.
  Hive hive;
  Path path;
  std::string tzi;
  if (rc == ERROR_FILE_NOT_FOUND && name && SameName(name, "TZI") && Resolve(key, nullptr, &hive, &path) == ERROR_SUCCESS &&
      qxwin::tz::ProvidedZoneKey(hive, path, &tzi)) {
    if (type) *type = REG_BINARY;
    return CopyData(tzi, data, size);
  }
  return rc;
}

LONG SetValue(Form form, HKEY key, const char *name, DWORD type, const BYTE *data, DWORD size) {
  Value value;
  value.name = name ? name : "";
  value.type = type;
  if (value.name.find_first_of("\r\n") != std::string::npos) return ERROR_INVALID_PARAMETER;
  LONG rc = ToStored(form, type, data, size, &value.data);
  if (rc != ERROR_SUCCESS) return rc;
  return ChangeKey(key, nullptr, [&](Key &, const Path &, Key &k) -> LONG {
    k.PutValue(std::move(value));
    return ERROR_SUCCESS;
  });
}

template <class Ch>
LONG EnumValue(Form form, HKEY key, DWORD index, Ch *name, LPDWORD name_size, LPDWORD type, LPBYTE data,
               LPDWORD data_size) {
  if (!name || !name_size || (data && !data_size)) return ERROR_INVALID_PARAMETER;
  return WithKey(key, nullptr, [&](const Key &k) -> LONG {
    if (index >= k.values().size()) return ERROR_NO_MORE_ITEMS;
    const Value &v = k.values()[index];
    LONG rc = CopyName(NameFor(form, v.name, name), name, name_size);
    if (rc != ERROR_SUCCESS) return rc;
    if (type) *type = v.type;
    return CopyData(FromStored(form, v), data, data_size);
  });
}

// A wide argument as UTF-8; false when it is not well-formed UTF-16.
bool Narrow(LPCWSTR text, std::string *out) {
  if (!text) return true;
  size_t n = 0;
  while (text[n]) ++n;
  return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t *>(text), n), out) == 0;
}

}  // namespace
}  // namespace qxwin::reg

using qxwin::reg::Form;
using qxwin::reg::Key;
using qxwin::reg::Path;

extern "C" {

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD, REGSAM, PHKEY result) {
  return qxwin::reg::OpenKey(key, sub_key, result);
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR sub_key, PHKEY result) { return qxwin::reg::OpenKey(key, sub_key, result); }

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD, LPSTR, DWORD, REGSAM, void *, PHKEY result,
                        LPDWORD disposition) {
  return qxwin::reg::CreateKey(key, sub_key, result, disposition);
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR sub_key, PHKEY result) {
  return qxwin::reg::CreateKey(key, sub_key, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
  qxwin::reg::Hive hive;
  if (qxwin::reg::Predefined(key, &hive)) return ERROR_SUCCESS;
  {
    std::lock_guard<std::mutex> lock(qxwin::reg::g_handles_mutex);
    if (!key || qxwin::reg::LiveHandles().erase(key) == 0) return ERROR_INVALID_HANDLE;
  }
  delete key;
  return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  return qxwin::reg::QueryValue(Form::kBytes, key, name, type, data, size);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE *data, DWORD size) {
  return qxwin::reg::SetValue(Form::kBytes, key, name, type, data, size);
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  return qxwin::reg::ChangeKey(key, nullptr, [&](Key &, const Path &, Key &k) -> LONG {
    return k.RemoveValue(name ? name : "") ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
  });
}

// Deletes a key that has no sub-keys (an empty sub_key names key itself); a
// hive's root cannot be deleted.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key) {
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  return qxwin::reg::ChangeKey(key, sub_key, [&](Key &root, const Path &path, Key &k) -> LONG {
    if (path.empty() || !k.children.empty()) return ERROR_ACCESS_DENIED;
    Path parent_path(path.begin(), path.end() - 1);
    qxwin::reg::Walk(root, parent_path)->RemoveChild(path.back());
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD, LPSTR cls, LPDWORD cls_size,
                      void *) {
  if (!name || !name_size) return ERROR_INVALID_PARAMETER;
  return qxwin::reg::WithKey(key, nullptr, [&](const Key &k) -> LONG {
    if (index >= k.children.size()) return ERROR_NO_MORE_ITEMS;
    LONG rc = qxwin::reg::CopyName(k.children[index]->name, name, name_size);
    if (rc != ERROR_SUCCESS) return rc;
    // Keys carry no class text.
    if (cls && cls_size && *cls_size > 0) cls[0] = '\0';
    if (cls_size) *cls_size = 0;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD data_size) {
  return qxwin::reg::EnumValue(Form::kBytes, key, index, name, name_size, type, data, data_size);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD, REGSAM, PHKEY result) {
  std::string sub;
  if (!qxwin::reg::Narrow(sub_key, &sub)) return ERROR_INVALID_PARAMETER;
  return qxwin::reg::OpenKey(key, sub.c_str(), result);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD, LPWSTR, DWORD, REGSAM, void *, PHKEY result,
                        LPDWORD disposition) {
  std::string sub;
  if (!qxwin::reg::Narrow(sub_key, &sub)) return ERROR_INVALID_PARAMETER;
  return qxwin::reg::CreateKey(key, sub.c_str(), result, disposition);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  std::string narrow;
  if (!qxwin::reg::Narrow(name, &narrow)) return ERROR_INVALID_PARAMETER;
  return qxwin::reg::QueryValue(Form::kWide, key, narrow.c_str(), type, data, size);
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE *data, DWORD size) {
  std::string narrow;
  if (!qxwin::reg::Narrow(name, &narrow)) return ERROR_INVALID_PARAMETER;
  return qxwin::reg::SetValue(Form::kWide, key, narrow.c_str(), type, data, size);
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD name_size, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD data_size) {
  return qxwin::reg::EnumValue(Form::kWide, key, index, name, name_size, type, data, data_size);
}

}  // extern "C"
