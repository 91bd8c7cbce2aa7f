// Runs a piece of a test in a forked child, for state that lasts for the
// life of a process (a provider library bound once, for instance).
#ifndef QX_TESTS_SUPPORT_FORKED_CHILD_H
#define QX_TESTS_SUPPORT_FORKED_CHILD_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace qxtest {

// The exit code that `body` returns in a forked child; -1 when the child
// could not be made or did not exit normally. The child leaves through
// exit(), so LeakSanitizer checks it on the way out.
inline int ExitCodeInChild(const std::function<int()> &body) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) std::exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace qxtest

#endif
