// The registry store's file format and file handling.
//
// A hive file looks like this (UTF-8 text):
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Example]
//   @="default value"
//   "Text"="C:\\path with \"quotes\""
//   "Count"=dword:0000002a
//   "Blob"=hex:01,02,ff
//   "Path"=hex(2):25,54,4d,50,25,00
//   "List"=hex(7):61,00,62,00,00
//
// Headers name the hive first; a header without the hive's name (full or
// short, "HKCU") is read as a path from the hive's root. A REG_SZ value is
// written as quoted text when it is valid UTF-8 ending in its one terminator
// and holding no line break; any other value is written as hex(<type>) bytes,
// so every value reads back byte for byte. Long hex lists continue on the next
// line after a trailing '\'. Lines starting with ';' are comments.
#include "registry_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "qxwin/registry_w.h"

namespace qxwin::reg {
namespace {

std::atomic<int> g_inject_read_errno{0};
std::atomic<int> g_inject_write_errno{0};

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int CompareNames(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(Fold(a[i]));
    unsigned char y = static_cast<unsigned char>(Fold(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

struct HiveNames {
  const char *full;
  const char *abbrev;
  const char *file;
};

const HiveNames &NamesOf(Hive hive) {
  static const HiveNames kNames[] = {
      {"HKEY_CLASSES_ROOT", "HKCR", "HKCR.reg"},
      {"HKEY_CURRENT_USER", "HKCU", "HKCU.reg"},
      {"HKEY_LOCAL_MACHINE", "HKLM", "HKLM.reg"},
      {"HKEY_USERS", "HKU", "HKU.reg"},
  };
  return kNames[static_cast<int>(hive)];
}

// ---- parsing -----------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && SameName(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Fold(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 1 to max_digits hex digits making the whole of s.
bool ParseHexNumber(std::string_view s, size_t max_digits, uint32_t *out) {
  if (s.empty() || s.size() > max_digits) return false;
  uint32_t v = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *out = v;
  return true;
}

// A quoted text starting at s[*pos] == '"'; \\ and \" are the only escapes.
bool ParseQuoted(std::string_view s, size_t *pos, std::string *out) {
  out->clear();
  size_t i = *pos + 1;
  while (true) {
    // The plain run up to the next quote or escape goes over at once.
    size_t stop = s.find_first_of("\"\\", i);
    if (stop == std::string_view::npos) return false;
    out->append(s.data() + i, stop - i);
    i = stop + 1;
    if (s[stop] == '"') {
      *pos = i;
      return true;
    }
    if (i >= s.size() || (s[i] != '\\' && s[i] != '"')) return false;
    out->push_back(s[i++]);
  }
}

// "01,ab,ff" (possibly empty) into bytes.
bool ParseHexBytes(std::string_view s, std::string *out) {
  out->clear();
  s = TrimRight(TrimLeft(s));
  if (s.empty()) return true;
  while (true) {
    size_t comma = s.find(',');
    std::string_view item = TrimRight(TrimLeft(s.substr(0, comma)));
    uint32_t byte = 0;
    if (!ParseHexNumber(item, 2, &byte)) return false;
    out->push_back(static_cast<char>(byte));
    if (comma == std::string_view::npos) return true;
    s.remove_prefix(comma + 1);
  }
}

// The data part of a value line ("..." / dword: / hex...:).
bool ParseData(std::string_view data, Value *value) {
  if (!data.empty() && data.front() == '"') {
    value->data.reserve(data.size());  // the text and its terminator
    size_t pos = 0;
    if (!ParseQuoted(data, &pos, &value->data)) return false;
    if (!TrimRight(data.substr(pos)).empty()) return false;
    value->data.push_back('\0');
    value->type = REG_SZ;
    return true;
  }
  if (StartsWithNoCase(data, "dword:")) {
    uint32_t v = 0;
    if (!ParseHexNumber(TrimRight(data.substr(6)), 8, &v)) return false;
    value->type = REG_DWORD;
    value->data.assign(4, '\0');
    for (int i = 0; i < 4; ++i) value->data[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return true;
  }
  if (StartsWithNoCase(data, "hex:")) {
    value->type = REG_BINARY;
    return ParseHexBytes(data.substr(4), &value->data);
  }
  if (StartsWithNoCase(data, "hex(")) {
    size_t close = data.find("):");
    uint32_t type = 0;
    if (close == std::string_view::npos || !ParseHexNumber(data.substr(4, close - 4), 8, &type)) return false;
    value->type = type;
    return ParseHexBytes(data.substr(close + 2), &value->data);
  }
  return false;
}

class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  bool Next(std::string_view *line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = TrimRight(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

LONG ParseHeader(Hive hive, std::string_view line, Key *root, Key **current) {
  if (line.size() < 2 || line.back() != ']' || line[1] == '-') return ERROR_BADDB;
  std::string_view inner = line.substr(1, line.size() - 2);
  Path parts;
  while (true) {
    size_t sep = inner.find('\\');
    std::string_view part = inner.substr(0, sep);
    if (part.empty()) return ERROR_BADDB;
    parts.emplace_back(part);
    if (sep == std::string_view::npos) break;
    inner.remove_prefix(sep + 1);
  }
  const HiveNames &names = NamesOf(hive);
  size_t first = (SameName(parts[0], names.full) || SameName(parts[0], names.abbrev)) ? 1 : 0;
  Key *key = root;
  for (size_t i = first; i < parts.size(); ++i) key = key->ChildOrAdd(parts[i], nullptr);
  *current = key;
  return ERROR_SUCCESS;
}

// ---- formatting ----------------------------------------------------------

bool IsPlainText(const std::string &data) {
  if (data.empty() || data.back() != '\0') return false;
  const auto *s = reinterpret_cast<const uint8_t *>(data.data());
  int32_t n = static_cast<int32_t>(data.size() - 1);
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c <= 0 || c == '\n' || c == '\r') return false;
  }
  return true;
}

void AppendQuoted(std::string *out, std::string_view text) {
  out->push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

void AppendHex(std::string *out, const char *prefix, const std::string &data, size_t line_start) {
  out->append(prefix);
  static const char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < data.size(); ++i) {
    if (i > 0) {
      out->push_back(',');
      if (out->size() - line_start > 76) {
        out->append("\\\n  ");
        line_start = out->size() - 2;
      }
    }
    unsigned char b = static_cast<unsigned char>(data[i]);
    out->push_back(kDigits[b >> 4]);
    out->push_back(kDigits[b & 15]);
  }
}

void AppendValue(std::string *out, const Value &value) {
  size_t line_start = out->size();
  if (value.name.empty()) {
    out->push_back('@');
  } else {
    AppendQuoted(out, value.name);
  }
  out->push_back('=');
  if (value.type == REG_SZ && IsPlainText(value.data)) {
    AppendQuoted(out, std::string_view(value.data).substr(0, value.data.size() - 1));
  } else if (value.type == REG_DWORD && value.data.size() == 4) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[static_cast<size_t>(i)]);
    char buf[32];
    std::snprintf(buf, sizeof buf, "dword:%08x", v);
    out->append(buf);
  } else {
    char prefix[32];
    if (value.type == REG_BINARY) {
      std::snprintf(prefix, sizeof prefix, "hex:");
    } else {
      std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
    }
    AppendHex(out, prefix, value.data, line_start);
  }
  out->push_back('\n');
}

void AppendKey(std::string *out, const std::string &path, const Key &key, bool is_root) {
  if (!is_root || !key.values().empty()) {
    out->append("\n[").append(path).append("]\n");
    for (const Value &v : key.values()) AppendValue(out, v);
  }
  for (const auto &child : key.children) AppendKey(out, path + "\\" + child->name, *child, false);
}

// ---- files -----------------------------------------------------------------

// Any failure to read or write a hive file (EACCES, EPERM, EROFS, and the
// rarer I/O errors alike) is reported as access denied.
LONG FromErrno(int) { return ERROR_ACCESS_DENIED; }

std::string HiveDirectory() {
  const char *dir = std::getenv("QXREGISTRYDIR");
  if (dir && *dir) return std::string(dir) + "/";
  std::string base;
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg) {
    base = xdg;
  } else {
    const char *home = std::getenv("HOME");
    std::string home_dir;
    if (home && *home) {
      home_dir = home;
    } else {
      struct passwd pw, *found = nullptr;
      char buf[4096];
      if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) home_dir = found->pw_dir;
    }
    if (home_dir.empty()) return {};
    base = home_dir + "/.config";
  }
  return base + "/qxkit/";
}

// Creates the directory and its parents (mode 0700).
int MakeDirectories(const std::string &dir) {
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// Opens a hive file for reading: ERROR_FILE_NOT_FOUND when there is none.
LONG OpenForReading(const std::string &path, int *fd) {
  if (int injected = g_inject_read_errno.load()) return FromErrno(injected);
  *fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (*fd >= 0) return ERROR_SUCCESS;
  return (errno == ENOENT || errno == ENOTDIR) ? ERROR_FILE_NOT_FOUND : FromErrno(errno);
}

// Reads the rest of an open file, and closes it.
LONG ReadAndClose(int fd, std::string *text) {
  text->clear();
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0) text->reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      return FromErrno(err);
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ERROR_SUCCESS;
}

// Reads the whole file; a missing file reads as empty.
LONG ReadFile(const std::string &path, std::string *text) {
  text->clear();
  int fd = -1;
  LONG rc = OpenForReading(path, &fd);
  if (rc == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  return rc == ERROR_SUCCESS ? ReadAndClose(fd, text) : rc;
}

// ---- the parsed hives -------------------------------------------------------

// What tells one state of a hive file from another. A writer that keeps the
// inode (an editor saving in place) changes the size or the times; one that
// sets the modification time back (a copy keeping times) still moves the
// status-change time, which nobody can set.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {0, 0};
  struct timespec changed = {0, 0};
};

bool SameTime(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const FileStamp &a, const FileStamp &b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && SameTime(a.modified, b.modified) &&
         SameTime(a.changed, b.changed);
}

FileStamp StampOf(const struct stat &st) {
  FileStamp stamp;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.modified = st.st_mtim;
  stamp.changed = st.st_ctim;
  return stamp;
}

std::chrono::nanoseconds SinceEpoch(const struct timespec &t) {
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Whether a later change of the file must show in its stamp. File times
// advance in clock ticks (a few milliseconds), or in whole or even two
// seconds on some file systems (which a time on a whole second suggests);
// a change within the tick of the last one can keep every part of the
// stamp. A stamp older than its tick by now is settled; times ahead of the
// clock never are.
bool Settled(const FileStamp &stamp, const struct timespec &now) {
  for (const struct timespec &t : {stamp.modified, stamp.changed}) {
    std::chrono::nanoseconds tick = t.tv_nsec == 0 ? std::chrono::nanoseconds(std::chrono::seconds(2))
                                                   : std::chrono::nanoseconds(std::chrono::milliseconds(50));
    if (SinceEpoch(now) - SinceEpoch(t) <= tick) return false;
  }
  return true;
}

// The last settled parse of each hive, shared by the threads: the trees are
// never changed, so a reader keeps using its tree while another replaces the
// entry. The cache outlives the static destructors, for readers at exit.
struct ParsedHive {
  std::string path;
  FileStamp stamp;
  std::shared_ptr<const Key> root;
};

struct HiveCache {
  std::mutex mutex;
  ParsedHive hives[4];
};

HiveCache &Cache() {
  static auto *cache = new HiveCache();
  return *cache;
}

ParsedHive &CachedHive(Hive hive) { return Cache().hives[static_cast<int>(hive)]; }

// Replaces the entry of a hive. The tree it held is freed after the lock is
// released: a large one takes a while.
void KeepHive(Hive hive, ParsedHive entry) {
  {
    std::lock_guard<std::mutex> lock(Cache().mutex);
    std::swap(CachedHive(hive), entry);
  }
}

bool WriteAll(int fd, const std::string &text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Replaces path with text: temporary file beside it, fsync, rename, fsync of
// the directory. The file keeps its permissions; a new one is 0600.
LONG ReplaceFile(const std::string &dir, const std::string &path, const std::string &text) {
  if (int injected = g_inject_write_errno.load()) return FromErrno(injected);
  mode_t mode = 0600;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(&tmp[0], O_CLOEXEC);
  if (fd < 0) return FromErrno(errno);
  bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(tmp.c_str());
    return FromErrno(err);
  }
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return ERROR_SUCCESS;
}

}  // namespace

bool SameName(std::string_view a, std::string_view b) { return CompareNames(a, b) == 0; }

namespace {

bool NameBefore(const std::unique_ptr<Key> &k, std::string_view n) { return CompareNames(k->name, n) < 0; }

// FNV-1a over the name without ASCII case.
size_t HashName(std::string_view name) {
  uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(Fold(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h ^ (h >> 32));
}

// Keys with at most this many values go without an index.
constexpr size_t kScannedValues = 8;

}  // namespace

Key *Key::Child(std::string_view child) const {
  auto it = std::lower_bound(children.begin(), children.end(), child, NameBefore);
  return it != children.end() && SameName((*it)->name, child) ? it->get() : nullptr;
}

Key *Key::ChildOrAdd(std::string_view child, bool *added) {
  auto it = std::lower_bound(children.begin(), children.end(), child, NameBefore);
  if (added) *added = false;
  if (it != children.end() && SameName((*it)->name, child)) return it->get();
  auto key = std::make_unique<Key>();
  key->name = std::string(child);
  if (added) *added = true;
  return children.insert(it, std::move(key))->get();
}

bool Key::RemoveChild(std::string_view child) {
  auto it = std::find_if(children.begin(), children.end(),
                         [&](const std::unique_ptr<Key> &k) { return SameName(k->name, child); });
  if (it == children.end()) return false;
  children.erase(it);
  return true;
}

size_t Key::Place(std::string_view value_name) const {
  if (index_.empty()) {
    for (size_t i = 0; i < values_.size(); ++i) {
      if (SameName(values_[i].name, value_name)) return i;
    }
    return kNone;
  }
  size_t mask = index_.size() - 1;
  for (size_t slot = HashName(value_name) & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
    if (SameName(values_[index_[slot] - 1].name, value_name)) return index_[slot] - 1;
  }
  return kNone;
}

// Adds values_[place], whose name is not indexed yet.
void Key::Index(size_t place) {
  if (index_.empty() && values_.size() <= kScannedValues) return;
  if (values_.size() * 2 > index_.size()) return Reindex();
  size_t mask = index_.size() - 1;
  size_t slot = HashName(values_[place].name) & mask;
  while (index_[slot] != 0) slot = (slot + 1) & mask;
  index_[slot] = place + 1;
}

void Key::Reindex() {
  index_.clear();
  if (values_.size() <= kScannedValues) return;
  size_t slots = 32;
  while (slots < values_.size() * 4) slots *= 2;
  index_.assign(slots, 0);
  for (size_t i = 0; i < values_.size(); ++i) Index(i);
}

const Value *Key::FindValue(std::string_view value_name) const {
  size_t place = Place(value_name);
  return place == kNone ? nullptr : &values_[place];
}

void Key::PutValue(Value value) {
  size_t place = Place(value.name);
  if (place != kNone) {
    values_[place].type = value.type;
    values_[place].data = std::move(value.data);
    return;
  }
  values_.push_back(std::move(value));
  Index(values_.size() - 1);
}

bool Key::RemoveValue(std::string_view value_name) {
  size_t place = Place(value_name);
  if (place == kNone) return false;
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(place));
  Reindex();
  return true;
}

LONG SplitPath(const char *text, Path *out) {
  out->clear();
  if (!text || !*text) return ERROR_SUCCESS;
  std::string_view s(text);
  if (s.back() == '\\') s.remove_suffix(1);
  while (true) {
    size_t sep = s.find('\\');
    std::string_view part = s.substr(0, sep);
    if (part.empty() || part.find_first_of("\r\n") != std::string_view::npos) return ERROR_INVALID_PARAMETER;
    out->emplace_back(part);
    if (sep == std::string_view::npos) return ERROR_SUCCESS;
    s.remove_prefix(sep + 1);
  }
}

const Key *Walk(const Key &root, const Path &path) {
  const Key *key = &root;
  for (const std::string &part : path) {
    key = key->Child(part);
    if (!key) return nullptr;
  }
  return key;
}

Key *Walk(Key &root, const Path &path) { return const_cast<Key *>(Walk(static_cast<const Key &>(root), path)); }

LONG ParseHive(Hive hive, std::string_view text, Key *root) {
  *root = Key();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  LineReader lines(text);
  std::string_view line;
  bool signature = false;
  Key *current = nullptr;
  while (lines.Next(&line)) {
    line = TrimLeft(line);
    if (line.empty() || line.front() == ';') continue;
    if (!signature) {
      if (line != "REGEDIT4") return ERROR_BADDB;
      signature = true;
      continue;
    }
    if (line.front() == '[') {
      if (ParseHeader(hive, line, root, &current) != ERROR_SUCCESS) return ERROR_BADDB;
      continue;
    }
    if (!current) return ERROR_BADDB;
    Value value;
    size_t pos = 0;
    if (line.front() == '@') {
      pos = 1;
    } else if (line.front() != '"' || !ParseQuoted(line, &pos, &value.name)) {
      return ERROR_BADDB;
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') return ERROR_BADDB;
    rest = TrimLeft(rest.substr(1));
    // Hex lists may continue over several lines, each but the last ending in '\'.
    std::string joined;
    if (StartsWithNoCase(rest, "hex") && !rest.empty() && rest.back() == '\\') {
      joined.assign(rest.substr(0, rest.size() - 1));
      while (true) {
        std::string_view more;
        if (!lines.Next(&more)) return ERROR_BADDB;
        more = TrimLeft(more);
        bool again = !more.empty() && more.back() == '\\';
        if (again) more.remove_suffix(1);
        joined.append(more);
        if (!again) break;
      }
      rest = joined;
    }
    if (!ParseData(rest, &value)) return ERROR_BADDB;
    current->PutValue(std::move(value));
  }
  return ERROR_SUCCESS;
}

std::string FormatHive(Hive hive, const Key &root) {
  std::string out = "REGEDIT4\n";
  AppendKey(&out, NamesOf(hive).full, root, true);
  return out;
}

LONG LoadHive(Hive hive, std::shared_ptr<const Key> *root) {
  root->reset();
  std::string dir = HiveDirectory();
  if (dir.empty()) return ERROR_ACCESS_DENIED;
  std::string path = dir + NamesOf(hive).file;
  int fd = -1;
  LONG rc = OpenForReading(path, &fd);
  if (rc == ERROR_FILE_NOT_FOUND) {
    *root = std::make_shared<const Key>();
    return ERROR_SUCCESS;
  }
  if (rc != ERROR_SUCCESS) return rc;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return FromErrno(err);
  }
  // The clock is read after the file's times: a change after this point
  // either shows in the stamp or makes the stamp unsettled.
  FileStamp stamp = StampOf(st);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  {
    std::lock_guard<std::mutex> lock(Cache().mutex);
    const ParsedHive &cached = CachedHive(hive);
    if (cached.root && cached.path == path && cached.stamp == stamp) {
      *root = cached.root;
      close(fd);
      return ERROR_SUCCESS;
    }
  }
  std::string text;
  rc = ReadAndClose(fd, &text);
  if (rc != ERROR_SUCCESS) return rc;
  auto parsed = std::make_shared<Key>();
  rc = ParseHive(hive, text, parsed.get());
  if (rc != ERROR_SUCCESS) return rc;
  if (Settled(stamp, now)) KeepHive(hive, ParsedHive{path, stamp, parsed});
  *root = std::move(parsed);
  return ERROR_SUCCESS;
}

LONG UpdateHive(Hive hive, const std::function<LONG(Key &root, bool *changed)> &change) {
  std::string dir = HiveDirectory();
  if (dir.empty()) return ERROR_ACCESS_DENIED;
  if (int injected = g_inject_write_errno.load()) return FromErrno(injected);
  if (int err = MakeDirectories(dir)) return FromErrno(err);
  std::string path = dir + NamesOf(hive).file;
  int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return FromErrno(errno);
  while (flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int err = errno;
      close(lock);
      return FromErrno(err);
    }
  }
  Key root;
  std::string text;
  LONG rc = ReadFile(path, &text);
  if (rc == ERROR_SUCCESS) rc = ParseHive(hive, text, &root);
  bool changed = false;
  if (rc == ERROR_SUCCESS) rc = change(root, &changed);
  if (rc == ERROR_SUCCESS && changed) {
    rc = ReplaceFile(dir, path, FormatHive(hive, root));
    // The new file has a new stamp anyway; the next read parses it.
    if (rc == ERROR_SUCCESS) KeepHive(hive, ParsedHive());
  }
  close(lock);  // releases the lock
  return rc;
}

std::string SettingsDirectory() { return HiveDirectory(); }

LONG ReplaceFileText(const std::string &dir, const std::string &path, const std::string &text) {
  return ReplaceFile(dir, path, text);
}

}  // namespace qxwin::reg

extern "C" void QXRegistryTestInjectError(int read_errno, int write_errno) {
  qxwin::reg::g_inject_read_errno.store(read_errno);
  qxwin::reg::g_inject_write_errno.store(write_errno);
}
