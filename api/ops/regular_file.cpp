/*
 * Opens a path read-only and without blocking, uses fstat on the descriptor to make sure it names
 * a regular file, and only then puts the descriptor back into blocking mode.
 */
#include "ops/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qxapi {

int OpenRegularFile(const char *path, bool *notRegular) {
  if (notRegular != nullptr) *notRegular = false;
  if (path == nullptr) {
    errno = ENOENT;
    return -1;
  }
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    // When fstat itself fails, info stays zeroed, so S_ISDIR is false and errno becomes EINVAL.
    const int reason = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    close(fd);
    if (notRegular != nullptr) *notRegular = true;
    errno = reason;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace qxapi
