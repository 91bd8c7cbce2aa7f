// The private-profile calls over INI documents. Reads load the file as it is
// now; writes lock the file itself, re-read it, change the document and
// replace the file, so two writers never lose each other's change.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ini_file.h"
#include "qxwin/profile.h"
#include "registry_store.h"

namespace {

using qxwin::ini::Document;

std::string PathOf(const char *file) {
  std::string name = file;
  if (name.find('/') != std::string::npos) return name;
  return qxwin::reg::SettingsDirectory() + name;
}

bool ReadAll(int fd, std::string *out) {
  char chunk[8192];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(chunk, static_cast<size_t>(n));
  }
}

// The document of file; false (last error set) when it cannot be read.
bool Load(const char *file, Document *doc) {
  if (file == nullptr || *file == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  int fd = open(PathOf(file).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return false;
  }
  std::string text;
  bool ok = ReadAll(fd, &text);
  close(fd);
  if (!ok) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  *doc = qxwin::ini::Parse(text);
  return true;
}

bool HasLineBreak(const char *s) { return s != nullptr && std::strpbrk(s, "\r\n") != nullptr; }

// Locked read-change-replace of file. change returns whether the document
// changed; the file is only written then. creates says whether the change
// may need a file that does not exist yet.
BOOL Update(const char *file, bool creates, const std::function<bool(Document *)> &change) {
  if (file == nullptr || *file == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path = PathOf(file);
  std::string dir = path.substr(0, path.rfind('/') + 1);
  int fd = -1;
  for (;;) {
    fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (creates ? O_CREAT : 0), 0600);
    if (fd < 0) {
      if (errno == ENOENT && !creates) return TRUE;  // nothing to remove
      SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
      return FALSE;
    }
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    // A writer that replaced the file while this one waited leaves the lock
    // on the old file: take the new one.
    struct stat held, now;
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &now) == 0 && held.st_ino == now.st_ino &&
        held.st_dev == now.st_dev)
      break;
    close(fd);
  }
  std::string text;
  BOOL result = FALSE;
  if (!ReadAll(fd, &text)) {
    SetLastError(ERROR_ACCESS_DENIED);
  } else {
    Document doc = qxwin::ini::Parse(text);
    result = TRUE;
    if (change(&doc)) {
      LONG rc = qxwin::reg::ReplaceFileText(dir, path, qxwin::ini::Format(doc));
      if (rc != ERROR_SUCCESS) {
        SetLastError(static_cast<DWORD>(rc));
        result = FALSE;
      }
    }
  }
  close(fd);  // releases the lock
  return result;
}

// A value into buffer: cut to size - 1 characters.
DWORD CopyValue(const std::string &value, char *buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// A list of texts, each terminated, and a final terminator. Cut short, the
// buffer still ends in two terminators and size - 2 is returned.
DWORD CopyList(const std::vector<std::string> &items, char *buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  std::string all;
  for (const std::string &s : items) all.append(s).push_back('\0');
  if (all.empty()) all.push_back('\0');
  all.push_back('\0');
  if (all.size() <= size) {
    std::memcpy(buffer, all.data(), all.size());
    return items.empty() ? 0 : static_cast<DWORD>(all.size() - 1);
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

}  // namespace

extern "C" {

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR file) {
  Document doc;
  bool loaded = Load(file, &doc);
  if (section == nullptr) return CopyList(loaded ? qxwin::ini::SectionNames(doc) : std::vector<std::string>(),
                                          buffer, size);
  if (key == nullptr) {
    std::vector<std::string> keys;
    if (loaded) qxwin::ini::KeyNames(doc, section, &keys);
    return CopyList(keys, buffer, size);
  }
  std::string value;
  if (loaded && qxwin::ini::Value(doc, section, key, &value)) return CopyValue(value, buffer, size);
  if (loaded) SetLastError(ERROR_FILE_NOT_FOUND);
  value = default_value != nullptr ? default_value : "";
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return CopyValue(value, buffer, size);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (section == nullptr || HasLineBreak(section) || std::strchr(section, ']') != nullptr || HasLineBreak(key) ||
      (key != nullptr && (std::strchr(key, '=') != nullptr || *key == '[')) || HasLineBreak(value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (key == nullptr)
    return Update(file, false, [&](Document *doc) { return qxwin::ini::RemoveSection(doc, section); });
  if (value == nullptr)
    return Update(file, false, [&](Document *doc) { return qxwin::ini::RemoveKey(doc, section, key); });
  return Update(file, true, [&](Document *doc) { return qxwin::ini::SetValue(doc, section, key, value); });
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file) {
  Document doc;
  std::vector<std::string> lines;
  if (section != nullptr && Load(file, &doc)) qxwin::ini::SectionLines(doc, section, &lines);
  return CopyList(lines, buffer, size);
}

BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR data, LPCSTR file) {
  if (section == nullptr || HasLineBreak(section) || std::strchr(section, ']') != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (data == nullptr)
    return Update(file, false, [&](Document *doc) { return qxwin::ini::RemoveSection(doc, section); });
  std::vector<std::string> lines;
  for (const char *p = data; *p != '\0'; p += std::strlen(p) + 1) {
    if (HasLineBreak(p) || *p == '[') {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    lines.emplace_back(p);
  }
  return Update(file, true, [&](Document *doc) { return qxwin::ini::ReplaceSection(doc, section, lines); });
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR file) {
  Document doc;
  return CopyList(Load(file, &doc) ? qxwin::ini::SectionNames(doc) : std::vector<std::string>(), buffer, size);
}

}  // extern "C"
