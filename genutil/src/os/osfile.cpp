// Files and directories over POSIX calls. Walks open each directory with
// O_NOFOLLOW and act on entries relative to it, so a symbolic link is only
// ever removed or listed itself and never leads a walk outside.
#include "qx/cmn/osfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <ftw.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "qx/cmn/lineformat.h"
#include "qx/cmn/mbutil.h"
#include "qxwin/qxwin.h"

namespace {

// Copies GetLength bytes, so the std::string keeps the CGNString's length; a null buffer gives an
// empty string.
std::string Text(const CGNString &s) {
  const char *p = s;
  return p != nullptr ? std::string(p, s.GetLength()) : std::string();
}

// errno to the small codes, one row each.
struct ErrorRow {
  int error;
  int code;
};
constexpr ErrorRow kErrorCodes[] = {
    {EEXIST, OS_FILE_EXISTS},         {ENOENT, OS_FILE_NO_PATH},        {ENOTDIR, OS_FILE_NO_PATH},
    {EACCES, OS_FILE_ACCESS_DENIED},  {EPERM, OS_FILE_ACCESS_DENIED},   {EROFS, OS_FILE_ACCESS_DENIED},
    {ENOTEMPTY, OS_FILE_NOT_EMPTY},
};

// errno is read at once, before anything can change it; a nonzero result whose errno has no row
// becomes OS_FILE_OTHER_ERROR.
int Code(int result, bool removingDirectory) {
  if (result == 0) return OS_FILE_DONE;
  int error = errno;
  if (removingDirectory && error == EEXIST) return OS_FILE_NOT_EMPTY;  // POSIX allows either
  for (const ErrorRow &row : kErrorCodes)
    if (row.error == error) return row.code;
  return OS_FILE_OTHER_ERROR;
}

// Calls `visit(dirfd, name)` for every entry but "." and ".."; false when
// `dir` is no directory or a link.
bool ForEachEntry(const std::string &dir, const std::function<void(int, const char *)> &visit) {
  // O_NOFOLLOW makes the open fail when `dir` itself is a symbolic link, so a walk never starts
  // through one.
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // On success the DIR takes over fd and closedir closes it; only this failure path closes fd by
  // hand.
  DIR *d = fdopendir(fd);
  if (d == nullptr) {
    close(fd);
    return false;
  }
  while (struct dirent *e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    // Each entry is handed the opened directory's own descriptor, so *at calls on `name` act
    // inside that directory even if its path changes meanwhile.
    visit(dirfd(d), e->d_name);
  }
  closedir(d);
  return true;
}

// A link to a directory counts as a directory (it is no file to list) but
// is never entered.
bool IsDirectoryAt(int dirfd, const char *name, bool *enter) {
  struct stat st;
  // AT_SYMLINK_NOFOLLOW looks at the entry itself; if that fails the entry counts as a file and
  // *enter keeps the caller's value.
  if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  *enter = S_ISDIR(st.st_mode);
  // Example: a real directory gives true with *enter true, a link to one gives true with *enter
  // false, and a broken link gives false, so it is treated as a file.
  return *enter || (S_ISLNK(st.st_mode) && fstatat(dirfd, name, &st, 0) == 0 && S_ISDIR(st.st_mode));
}

std::string Join(const CGNString &dir, const char *name) {
  CGNString path;
  path.MakeFilePath(dir, CGNString(name));
  return Text(path);
}

// Loops because read may return fewer bytes than asked; EINTR retries, and an end of file before
// `size` bytes gives 0.
int ReadAll(int fd, char *buf, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = read(fd, buf + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done == size ? 1 : 0;
}

int WriteAll(int fd, const char *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes also fails, so the loop cannot spin without progress.
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  return 1;
}

// Reads the first `length` bytes of `path` into a new zeroed buffer.
int ReadPrefix(char *&buf, const char *path, long length) {
  buf = nullptr;
  // The bound keeps length + 1 from overflowing and lets the length come back as an int.
  if (length < 0 || length >= INT_MAX) return 0;
  // The extra zeroed byte terminates the content, so text callers can treat the buffer as a C
  // string.
  buf = new (std::nothrow) char[static_cast<size_t>(length) + 1]();
  if (buf == nullptr) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd >= 0) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  bool ok = fd >= 0 && ReadAll(fd, buf, static_cast<size_t>(length)) && length > 0;
  if (fd >= 0) close(fd);
  // A failed open or a short read frees the buffer and returns 0 with buf null; on success the
  // caller owns buf and frees it with delete[].
  if (!ok && length > 0) {
    delete[] buf;
    buf = nullptr;
    return 0;
  }
  return static_cast<int>(length);
}

// The length recorded by a trailer "<tag>:<digits>" near the end of the
// file, or the file's size when there is none or it does not fit.
long ContentLength(const char *path, const char *tag, long size) {
  if (tag == nullptr || *tag == '\0') return size;
  // Only the last strlen(tag) + 16 bytes are searched. Example: tag "LEN" in a 1000-byte file
  // reads bytes 981 to 999; a 10-byte file is read whole from 0.
  size_t window = std::strlen(tag) + 16;
  long start = size > static_cast<long>(window) ? size - static_cast<long>(window) : 0;
  std::string tail(static_cast<size_t>(size - start), '\0');
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  // -1 means the file could not be read, unlike `size`, which means no usable trailer.
  if (fd < 0) return -1;
  bool ok = pread(fd, &tail[0], tail.size(), start) == static_cast<ssize_t>(tail.size());
  close(fd);
  if (!ok) return -1;
  const char *found = mbstrstr(tail.c_str(), tag);
  if (found == nullptr) return size;
  // The number after the tag's own ':' (a ':' in the content before the
  // tag would give a wrong length).
  const char *colon = std::strchr(found, ':');
  if (colon == nullptr) return size;
  char *end = nullptr;
  errno = 0;
  long length = std::strtol(colon + 1, &end, 10);
  long before = start + static_cast<long>(found - tail.c_str());
  // Rejects a missing, overflowing or negative number, or one past the tag's own offset. Example:
  // 950 content bytes followed by "LEN:950" put the tag at 950, so 950 is accepted and 951 gives
  // the whole size instead.
  if (end == colon + 1 || errno != 0 || length < 0 || length > before) return size;
  return length;
}

}  // namespace

// stat follows links; a null path also gives -1.
int OSFileStat(const char *path, struct stat &st) { return path != nullptr && stat(path, &st) == 0 ? 0 : -1; }

int OSGetTempDir(CGNString &dir) {
  char buffer[512];
  DWORD n = GetTempPathA(sizeof buffer, buffer);
  // A failure or a path too long for the buffer leaves `dir` unchanged, yet 1 is still returned.
  if (n > 0 && n < sizeof buffer) dir = buffer;
  return 1;
}

int OSGetBinaryFileContents(char *&buf, const char *path) {
  buf = nullptr;
  struct stat st;
  if (OSFileStat(path, st) != 0) return 0;
  return ReadPrefix(buf, path, static_cast<long>(st.st_size));
}

int OSGetFileContents(char *&buf, const char *path) {
  if (OSGetBinaryFileContents(buf, path) == 0) return 0;
  OSDosToUnix(buf);
  return 1;
}

int OSWriteFieldOffset(const char *path, const char *trailer) {
  if (path == nullptr || trailer == nullptr) return 0;
  // O_APPEND puts the trailer after the content, where ContentLength looks for it; the file must
  // already exist.
  int fd = open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t n = std::strlen(trailer);
  int ok = WriteAll(fd, trailer, n);
  close(fd);
  // Example: appending "LEN:950" returns 7; 0 means failure.
  return ok ? static_cast<int>(n) : 0;
}

int OSGetBinaryFileContentsWithFieldOffset(char *&buf, const char *path, const char *tag) {
  buf = nullptr;
  struct stat st;
  if (OSFileStat(path, st) != 0) return 0;
  // With no tag, or no usable trailer, this is the whole size and any trailer is read as content.
  long length = ContentLength(path, tag, static_cast<long>(st.st_size));
  if (length < 0) return 0;
  return ReadPrefix(buf, path, length);
}

int OSGetFileContentsWithFieldOffset(char *&buf, const char *path, const char *tag) {
  if (OSGetBinaryFileContentsWithFieldOffset(buf, path, tag) == 0) return 0;
  OSDosToUnix(buf);
  return 1;
}

int OSWriteBinaryFileContents(char *data, unsigned int size, CGNString path, osFileActionIfExists action) {
  const std::string file = Text(path);
  struct stat st;
  // The stat check and O_EXCL both give -2; the open catches a file that appears between the check
  // and the create.
  if (action == osFailIfExists && stat(file.c_str(), &st) == 0) return -2;
  int flags;
  switch (action) {
    case osFailIfExists: flags = O_WRONLY | O_CREAT | O_EXCL; break;
    case osOverwriteIfExists: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case osAppendIfExists: flags = O_RDWR | O_CREAT | O_APPEND; break;
    default: return 0;
  }
  int fd = open(file.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return action == osFailIfExists && errno == EEXIST ? -2 : 0;
  // A size of 0 writes nothing and returns 0, the same value as a failure.
  int ok = size == 0 || (data != nullptr && WriteAll(fd, data, size));
  close(fd);
  return ok ? static_cast<int>(size) : 0;
}

int OSCreateDirectory(const CGNString &dir) { return Code(mkdir(Text(dir).c_str(), 0777), false); }

// true lets an EEXIST from rmdir read as not empty.
int OSRemoveDirectory(const CGNString &dir) { return Code(rmdir(Text(dir).c_str()), true); }

int OSRemoveFile(const CGNString &path) { return Code(std::remove(Text(path).c_str()), true); }

int OSRemoveDirectoryAndContents(const CGNString &dir) {
  // Subdirectories are not entered; unlinking them fails quietly.
  ForEachEntry(Text(dir), [](int fd, const char *name) { unlinkat(fd, name, 0); });
  // Only this result tells whether the walk emptied the directory: one left with subdirectories
  // reports as not empty.
  return OSRemoveDirectory(dir);
}

int OSDeleteDirectoryTree(const CGNString &dir) {
  const std::string root = Text(dir);
  // An empty name removes nothing and returns 0; a missing root returns 1.
  if (root.empty()) return 0;
  struct stat st;
  if (lstat(root.c_str(), &st) != 0) return 1;
  // Depth first, physical: a link is removed as a link, never followed.
  auto remove = [](const char *path, const struct stat *, int kind, struct FTW *) {
    return (kind == FTW_DP ? rmdir(path) : unlink(path)) == 0 ? 0 : 1;
  };
  // Up to 16 descriptors are held; the first failing removal returns nonzero, which stops nftw,
  // and the call returns 1.
  return nftw(root.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS) == 0 ? 0 : 1;
}

int OSRemovePatternFromDirectory(const CGNString &dir, unsigned char (*filter)(CGNString &name)) {
  // Returns 0 in every case; with no filter nothing is removed.
  if (filter == nullptr) return 0;
  ForEachEntry(Text(dir), [&](int, const char *name) {
    CGNString entry(name);
    // The filter gets a copy, so a name it changes does not change which entry is removed.
    if (!filter(entry)) return;
    CGNString path(Join(dir, name).c_str());
    // Each matching entry is first removed as a directory with its files; when that returns
    // nonzero it is removed as a file.
    if (OSRemoveDirectoryAndContents(path) != 0) OSRemoveFile(path);
  });
  return 0;
}

void OSRemoveOldFilesFromDirectory(const CGNString &dir, long seconds) {
  const std::time_t now = std::time(nullptr);
  ForEachEntry(Text(dir), [&](int fd, const char *name) {
    struct stat st;
    // Links are judged by their own time and removed as links; directories are skipped.
    if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) return;
    // Only entries strictly older are removed. Example: with 3600, an entry modified 3601 seconds
    // ago goes and one modified exactly 3600 seconds ago stays.
    if (now - st.st_mtime > seconds) unlinkat(fd, name, 0);
  });
}

void OSGetFileList(const CGNString &dir, const CGNString &pattern, CGNStringList &list) {
  list.FreeListItems();
  const std::string glob = Text(pattern);
  // "." and ".." are entries too, listed when the pattern matches them.
  DIR *d = opendir(Text(dir).c_str());
  if (d == nullptr) return;
  while (struct dirent *e = readdir(d))
    if (fnmatch(glob.c_str(), e->d_name, 0) == 0) list.AddItem(Join(dir, e->d_name).c_str());
  closedir(d);
}

void OSGetFileList(const CGNString &dir, const CGNString &pattern, CGNStringList &list, unsigned char recurse,
                   unsigned char fullPath) {
  list.FreeListItems();
  const std::string glob = Text(pattern);
  std::vector<std::string> subdirs;
  ForEachEntry(Text(dir), [&](int fd, const char *name) {
    bool enter = false;
    // Directories and links to them are never listed; only real directories are queued for the
    // descent.
    if (IsDirectoryAt(fd, name, &enter)) {
      if (enter) subdirs.push_back(Join(dir, name));
    } else if (fnmatch(glob.c_str(), name, 0) == 0) {
      // Without fullPath only bare names are kept, so files of different subdirectories cannot be
      // told apart.
      list.AddItem(fullPath ? Join(dir, name).c_str() : name);
    }
  });
  // The descent waits until this directory is closed, so each level holds one open directory at a
  // time.
  if (!recurse) return;
  for (const std::string &sub : subdirs) {
    CGNStringList below(10, 10);
    OSGetFileList(CGNString(sub.c_str()), pattern, below, recurse, fullPath);
    // Files of this directory come first, then each subdirectory's in the order read.
    list += below;
  }
}

CGNString OSGetFileExtension(char *path) {
  const char *dot = path != nullptr ? mbstrrchr(path, '.') : nullptr;
  return CGNString(dot != nullptr ? dot + 1 : "");
}

CGNString OSGetFileNoExtension(char *path) {
  char *dot = path != nullptr ? mbstrrchr(path, '.') : nullptr;
  if (dot == nullptr) return CGNString("");
  *dot = '\0';
  return CGNString(path);
}

CGNString OSGetFileFromPath(const CGNString &path) {
  CGNString dir, file;
  path.SplitFilePath(dir, file);
  return file;
}

unsigned char OSGetReportTempFileName(const char *name, const char *qualifier, CGNString &path) {
  path.Empty();
  char folder[260];
  DWORD n = GetTempPathA(sizeof folder, folder);
  if (n == 0 || n >= sizeof folder) return 0;
  struct stat st;
  // A missing temp folder is created readable only by its owner.
  if (stat(folder, &st) != 0 && mkdir(folder, 0700) != 0) return 0;
  std::string leaf = std::string(name != nullptr ? name : "") + "(" + (qualifier != nullptr ? qualifier : "") + ")";
  for (char &c : leaf)
    if (std::strchr("\\/:*?\"<>|.", c) != nullptr) c = '_';
  CGNString joined;
  joined.MakeFilePath(CGNString(folder), CGNString(leaf.c_str()));
  std::string base = Text(joined).substr(0, 256);
  // Made here, exclusively and private: a name merely found free could be
  // taken by someone else before the caller opens it.
  for (int number = 0; number < 100000; ++number) {
    std::string candidate = base;
    if (number > 0) {
      char suffix[16];
      // %03d gives ".001" to ".999", then ".1000" and up; the first try has no suffix.
      std::snprintf(suffix, sizeof suffix, ".%03d", number);
      candidate += suffix;
    }
    int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      // The file is left created, empty and closed for the caller to open.
      path = candidate.c_str();
      return 1;
    }
    // Any error but an existing name ends the search, returning 0 with `path` empty.
    if (errno != EEXIST) return 0;
  }
  return 0;
}
