// Files, moves and directory searches over POSIX, with names converted to
// the UTF-8 names on disk.
#include "qxwin/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_set>

#include "ansi_text.h"
#include "handles.h"

namespace {

using qxwin::WideString;

// Tags each registered object so that a file handle passed to a find call, or a find handle passed
// to a file call, is rejected as invalid.
enum class Kind { kFile, kFind };

// One object per open file, pipe end or directory search. Its address is the HANDLE given out, and
// fd or dir is set according to its kind.
struct HandleObject {
  explicit HandleObject(Kind k) : kind(k) {}
  Kind kind;
  int fd = -1;
  DIR *dir = nullptr;
  std::string directory;  // with a trailing '/', or empty for the current one
  // The last part of the search pattern, matched against each entry name.
  std::string pattern;
  bool pipe_reader = false;  // the end of a pipe reports its end as broken
};

// Guards the handle set; every Register, Lookup and Unregister takes it.
std::mutex g_handles_lock;
std::unordered_set<const void *> &Handles() {
  // Allocated once and never freed, so the set stays usable even while static objects are being
  // destroyed at exit.
  static auto *set = new std::unordered_set<const void *>();
  return *set;
}

// Records the object as live; from then on Lookup accepts its address.
HANDLE Register(HandleObject *object) {
  std::lock_guard<std::mutex> hold(g_handles_lock);
  Handles().insert(object);
  return object;
}

// Only addresses found in the set are cast and read, so a stale or foreign HANDLE yields null
// instead of being dereferenced. A live object of the other kind also yields null.
HandleObject *Lookup(HANDLE handle, Kind kind) {
  std::lock_guard<std::mutex> hold(g_handles_lock);
  if (!Handles().count(handle)) return nullptr;
  auto *object = static_cast<HandleObject *>(handle);
  return object->kind == kind ? object : nullptr;
}

// Removes the handle only when it is live and of the given kind, so a second close of the same
// value fails. Freeing the object is left to the caller.
bool Unregister(HANDLE handle, Kind kind) {
  std::lock_guard<std::mutex> hold(g_handles_lock);
  if (!Handles().count(handle) || static_cast<HandleObject *>(handle)->kind != kind) return false;
  Handles().erase(handle);
  return true;
}

// ENOENT splits on whether a directory in the path is missing: "/tmp/none/x" with no /tmp/none
// gives ERROR_PATH_NOT_FOUND, while a missing "/tmp/x" gives ERROR_FILE_NOT_FOUND. Unlisted errno
// values fall to ERROR_ACCESS_DENIED.
DWORD ErrorFromErrno(int error, bool path_part_missing = false) {
  switch (error) {
    case ENOENT: return path_part_missing ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENAMETOOLONG:
    case EINVAL: return ERROR_INVALID_PARAMETER;
    default: return ERROR_ACCESS_DENIED;
  }
}

// True when the path has no slash (the current directory) or only a leading one (the root).
// Otherwise it stats everything before the last slash, so "a/b/c" checks that "a/b" is a
// directory.
bool ParentExists(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;
  struct stat st;
  return stat(path.substr(0, slash).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A null name becomes an empty string, which the callers reject.
std::string AnsiPath(LPCSTR name) { return name ? qxwin::AnsiToUtf8(name, std::strlen(name)) : std::string(); }
std::string WidePath(LPCWSTR name) { return name ? qxwin::WideToUtf8(name, qxwin::WideLength(name)) : std::string(); }

// named is false for a null name, which gives ERROR_INVALID_PARAMETER, while an empty converted
// name gives ERROR_PATH_NOT_FOUND. The share mode, flags and template arguments of the public
// forms play no part.
HANDLE CreateFileUtf8(const std::string &path, bool named, DWORD access, DWORD disposition) {
  if (!named || path.empty()) {
    SetLastError(named ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  int flags = O_CLOEXEC;
  bool reading = access & GENERIC_READ, writing = access & GENERIC_WRITE;
  // Both rights give O_RDWR, write alone gives O_WRONLY, and read alone or neither gives O_RDONLY.
  flags |= reading && writing ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
  }
  // POSIX leaves O_TRUNC with O_RDONLY unspecified, so a truncating open without write access is
  // opened read-write instead.
  if ((flags & O_TRUNC) && !writing) flags = (flags & ~O_ACCMODE) | O_RDWR;
  struct stat st;
  // Checked before open, because after an O_CREAT open the file always exists and the
  // ERROR_ALREADY_EXISTS case could no longer be told apart.
  bool existed = stat(path.c_str(), &st) == 0;
  // New files get 0666 narrowed by the process umask; O_CLOEXEC keeps the descriptor out of exec'd
  // children.
  int fd = open(path.c_str(), flags, 0666);
  if (fd < 0) {
    SetLastError(ErrorFromErrno(errno, !ParentExists(path)));
    return INVALID_HANDLE_VALUE;
  }
  auto *object = new (std::nothrow) HandleObject(Kind::kFile);
  if (!object) {
    close(fd);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  object->fd = fd;
  // Windows tells an opened existing file apart for these two.
  bool told = existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
  // Success still sets the last error, so a caller can read whether CREATE_ALWAYS or OPEN_ALWAYS
  // found an existing file.
  SetLastError(told ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return Register(object);
}

// Without MOVEFILE_REPLACE_EXISTING, an existing target makes the move fail with
// ERROR_ALREADY_EXISTS; lstat means even a dangling symbolic link counts. With the flag, rename
// replaces the target in one step. Other flags are not consulted, and a move across file systems
// fails with ERROR_NOT_SAME_DEVICE.
BOOL MoveUtf8(const std::string &from, const std::string &to, DWORD flags) {
  if (from.empty() || to.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (!(flags & MOVEFILE_REPLACE_EXISTING) && lstat(to.c_str(), &st) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (rename(from.c_str(), to.c_str()) != 0) {
    SetLastError(ErrorFromErrno(errno, !ParentExists(to)));
    return FALSE;
  }
  return TRUE;
}

// Seconds since 1970 to 100-nanosecond units since 1601.
FILETIME FileTimeOf(const struct timespec &ts) {
  // 11644473600 seconds separate 1601 from 1970, and each second has 10000000 units. For tv_sec 1
  // and tv_nsec 500 the result is (1 + 11644473600) * 10000000 + 5 = 116444736010000005.
  uint64_t t = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull + ts.tv_nsec / 100;
  // The low 32 bits go to dwLowDateTime and the high 32 bits to dwHighDateTime.
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// Fills the attribute, time and size fields that the A and W find-data forms share, from an lstat
// result.
template <class Data, class Name>
void FillNumbers(const struct stat &st, Data *data) {
  data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
  // Read-only is judged by the owner's write bit alone. FILE_ATTRIBUTE_NORMAL is given only when
  // neither the directory nor the read-only attribute applies.
  if (!(st.st_mode & S_IWUSR)) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  if (data->dwFileAttributes == 0) data->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  // stat carries no creation time, so the modification time fills ftCreationTime as well as
  // ftLastWriteTime.
  data->ftCreationTime = FileTimeOf(st.st_mtim);
  data->ftLastAccessTime = FileTimeOf(st.st_atim);
  data->ftLastWriteTime = FileTimeOf(st.st_mtim);
  // Directories report size 0. A 5 GiB file splits into a high part of 1 and a low part of
  // 1073741824.
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  data->dwReserved0 = data->dwReserved1 = 0;
}

void FillName(const std::string &utf8, WIN32_FIND_DATAA *data) {
  std::string name = qxwin::Utf8ToAnsi(utf8.data(), utf8.size());
  // At most MAX_PATH - 1 units are copied so that the terminator fits; a longer converted name is
  // cut there. No short name is produced.
  size_t n = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
  std::memcpy(data->cFileName, name.data(), n);
  data->cFileName[n] = '\0';
  data->cAlternateFileName[0] = '\0';
}

void FillName(const std::string &utf8, WIN32_FIND_DATAW *data) {
  WideString name = qxwin::Utf8ToWide(utf8.data(), utf8.size());
  size_t n = name.size() < MAX_PATH - 1 ? name.size() : MAX_PATH - 1;
  std::memcpy(data->cFileName, name.data(), n * sizeof(WCHAR));
  data->cFileName[n] = 0;
  data->cAlternateFileName[0] = 0;
}

// The next entry that matches, into `data`; false at the end.
template <class Data>
bool NextMatch(HandleObject *find, Data *data) {
  // readdir also returns "." and ".."; they go through the same matching as any other entry.
  while (struct dirent *entry = readdir(find->dir)) {
    // FNM_PERIOD keeps wildcards from matching a leading dot. The patterns "*" and "*.*" instead
    // accept every entry, including dot entries and names without any dot.
    if (fnmatch(find->pattern.c_str(), entry->d_name, FNM_PERIOD) != 0 &&
        !(find->pattern == "*" || find->pattern == "*.*"))
      continue;
    struct stat st;
    std::string full = find->directory + entry->d_name;
    // lstat reports a symbolic link itself. An entry that cannot be stat'ed, for example one
    // removed since readdir, is skipped rather than ending the search.
    if (lstat(full.c_str(), &st) != 0) continue;
    // A null data pointer just advances the search.
    if (data) {
      FillNumbers<Data, void>(st, data);
      FillName(entry->d_name, data);
    }
    return true;
  }
  return false;
}

template <class Data>
HANDLE FindFirstUtf8(const std::string &pattern, Data *data) {
  if (pattern.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  size_t slash = pattern.rfind('/');
  std::string directory = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  DIR *dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) {
    // A missing or non-directory path is always reported as ERROR_PATH_NOT_FOUND.
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
    return INVALID_HANDLE_VALUE;
  }
  auto *object = new (std::nothrow) HandleObject(Kind::kFind);
  if (!object) {
    closedir(dir);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  object->dir = dir;
  object->directory = directory;
  object->pattern = last;
  // The opening call must return the first match. A search with no match therefore fails with
  // ERROR_FILE_NOT_FOUND and frees everything instead of returning an empty handle.
  if (!NextMatch(object, data)) {
    closedir(dir);
    delete object;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return Register(object);
}

template <class Data>
BOOL FindNextT(HANDLE handle, Data *data) {
  HandleObject *find = Lookup(handle, Kind::kFind);
  if (!find) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // At the end the handle stays registered; it still has to be passed to FindClose.
  if (!NextMatch(find, data)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

}  // namespace

namespace qxwin {
// Only file handles, meaning files and pipe ends, map to a descriptor; find handles and unknown
// values give -1.
int FileDescriptorOf(HANDLE handle) {
  HandleObject *f = Lookup(handle, Kind::kFile);
  return f ? f->fd : -1;
}
}  // namespace qxwin

extern "C" {

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
  return CreateFileUtf8(AnsiPath(name), name != nullptr, access, disposition);
}

HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD, HANDLE) {
  return CreateFileUtf8(WidePath(name), name != nullptr, access, disposition);
}

// The overlapped argument is ignored. Reads block, are retried on EINTR, and may return fewer
// bytes than asked.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD done, void *) {
  HandleObject *f = Lookup(file, Kind::kFile);
  // A null buffer is allowed only for a zero-byte read.
  if (!f || (!buffer && size)) {
    SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ssize_t n;
  do n = read(f->fd, buffer, size);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  // The count is stored before the broken-pipe check, so a failed pipe read still reports 0 bytes.
  if (done) *done = static_cast<DWORD>(n);
  // Only a pipe's read end turns end of data into an error. A regular file at its end returns TRUE
  // with 0 bytes.
  if (n == 0 && size > 0 && f->pipe_reader) {
    SetLastError(ERROR_BROKEN_PIPE);  // every writer has closed its end
    return FALSE;
  }
  return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD done, void *) {
  HandleObject *f = Lookup(file, Kind::kFile);
  if (!f || (!buffer && size)) {
    SetLastError(f ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  size_t total = 0;
  // Loops over short writes until every byte is written. On failure, done holds the bytes already
  // written, for example 4096 of 10000.
  while (total < size) {
    ssize_t n = write(f->fd, static_cast<const char *>(buffer) + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ErrorFromErrno(errno));
      if (done) *done = static_cast<DWORD>(total);
      return FALSE;
    }
    total += static_cast<size_t>(n);
  }
  if (done) *done = static_cast<DWORD>(total);
  return TRUE;
}

BOOL CreatePipe(PHANDLE read_end, PHANDLE write_end, LPSECURITY_ATTRIBUTES, DWORD) {
  if (!read_end || !write_end) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Both ends close on exec: a child gets an end only as a standard handle.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return FALSE;
  }
  auto *reader = new (std::nothrow) HandleObject(Kind::kFile);
  auto *writer = new (std::nothrow) HandleObject(Kind::kFile);
  // If either allocation fails, both objects and both descriptors are released; deleting a null
  // pointer does nothing.
  if (!reader || !writer) {
    delete reader;
    delete writer;
    close(fds[0]);
    close(fds[1]);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  reader->fd = fds[0];
  // Marks the read end so that ReadFile reports ERROR_BROKEN_PIPE once every writer has closed.
  reader->pipe_reader = true;
  writer->fd = fds[1];
  *read_end = Register(reader);
  *write_end = Register(writer);
  return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
  // Process and thread handles are tried first. Anything else must be a live file handle, so a
  // find handle here fails with ERROR_INVALID_HANDLE and must go to FindClose instead.
  if (qxwin::CloseProcessHandle(handle)) return TRUE;
  // Unregistering before close and delete makes a second close of the same value fail instead of
  // freeing the object twice.
  if (!Unregister(handle, Kind::kFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto *f = static_cast<HandleObject *>(handle);
  close(f->fd);
  delete f;
  return TRUE;
}

BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  return MoveUtf8(AnsiPath(existing), AnsiPath(target), flags);
}

BOOL MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags) {
  return MoveUtf8(WidePath(existing), WidePath(target), flags);
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) { return FindFirstUtf8(AnsiPath(pattern), data); }
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) { return FindFirstUtf8(WidePath(pattern), data); }
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) { return FindNextT(find, data); }
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) { return FindNextT(find, data); }

BOOL FindClose(HANDLE find) {
  // Only find handles are accepted; a file handle passed here stays open.
  if (!Unregister(find, Kind::kFind)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto *f = static_cast<HandleObject *>(find);
  closedir(f->dir);
  delete f;
  return TRUE;
}

// The A form's path is converted from UTF-8. An A result of 4096 bytes or more is treated as
// failure and gives 0.
DWORD GetTempPathW(DWORD size, LPWSTR buffer) {
  char path[4096];
  DWORD n = GetTempPathA(sizeof path, path);
  if (n == 0 || n >= sizeof path) return 0;
  WideString wide = qxwin::Utf8ToWide(path, n);
  // When buffer is null or too small, the return is the needed size including the terminator, for
  // example 6 for "/tmp/" with size 3. After a copy, the return is the length without the
  // terminator, 5.
  if (!buffer || wide.size() + 1 > size) return static_cast<DWORD>(wide.size() + 1);
  std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(wide.size());
}

UINT GetTempFileNameW(LPCWSTR dir, LPCWSTR prefix, UINT unique, LPWSTR out) {
  if (!dir || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string d = WidePath(dir), p = WidePath(prefix);
  // Receives the A form's UTF-8 result. After conversion it must fit MAX_PATH units together with
  // its terminator.
  char name[MAX_PATH * 4];
  // The A form takes names as they are on disk.
  UINT n = GetTempFileNameA(d.c_str(), prefix ? p.c_str() : nullptr, unique, name);
  // A zero from the A form is passed on unchanged.
  if (n == 0) return 0;
  WideString wide = qxwin::Utf8ToWide(name, std::strlen(name));
  if (wide.size() >= MAX_PATH) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
  // Returns the A form's value unchanged.
  return n;
}

}  // extern "C"
