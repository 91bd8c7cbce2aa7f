/*
 * Forks a child whose standard input and output are pipes and drives both from one poll loop:
 * input is written as the pipe accepts it, then closed; output is read until end of file; then the
 * child is reaped.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char **environ;

namespace qxtest {

ProcessResult RunProcess(const std::vector<std::string> &argv, const std::string &input,
                         const std::vector<std::string> &env) {
  ProcessResult result;
  int in[2], out[2];
  // Close-on-exec keeps the pipe ends out of the program; the dup2 copies on 0 and 1 lose that
  // flag and survive exec.
  if (pipe2(in, O_CLOEXEC) != 0) return result;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return result;
  }
  std::vector<std::string> envStrings;
  for (char **e = environ; *e; ++e) envStrings.emplace_back(*e);
  // An added entry replaces the inherited one of the same name.
  for (const auto &e : env) {
    std::string name = e.substr(0, e.find('=') + 1);
    for (auto &kept : envStrings)
      if (kept.compare(0, name.size(), name) == 0) kept = e;
    envStrings.push_back(e);
  }
  // The environment and argument arrays are built before fork, so the child only calls dup2, exec
  // and _exit.
  std::vector<char *> envp;
  for (auto &e : envStrings) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char *> av;
  for (auto &a : args) av.push_back(&a[0]);
  av.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    execvpe(av[0], av.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (pid < 0) {
    close(in[1]);
    close(out[0]);
    return result;
  }
  // With SIGPIPE ignored, writing to a child that stopped reading fails with an error and ends the
  // input instead of killing the test; the setting stays for the whole process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  bool inOpen = true;
  if (input.empty()) {
    close(in[1]);
    inOpen = false;
  }
  char buf[65536];
  for (;;) {
    // A negative descriptor makes poll skip the input slot once it is closed.
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {inOpen ? in[1] : -1, POLLOUT, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (inOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) {
        close(in[1]);
        inOpen = false;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n > 0) {
        result.out.append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  if (inOpen) close(in[1]);
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal reports -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string SelfPath() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  return n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
}

int RunChildTest(const std::string &program, const std::string &test, const std::vector<std::string> &env) {
  ProcessResult r = RunProcess({program.empty() ? SelfPath() : program, "--gtest_filter=" + test}, std::string(), env);
  bool ran = r.out.find("[       OK ] " + test) != std::string::npos;
  // Exit 0 without an "[       OK ] " line for the test, as when the filter selects nothing,
  // becomes -2; a failing test returns its nonzero status.
  return r.status == 0 && !ran ? -2 : r.status;
}

}  // namespace qxtest
