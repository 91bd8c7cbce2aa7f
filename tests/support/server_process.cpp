/*
 * Spawns the server with its standard output on a pipe, reads one line announcing the port, and
 * keeps the pid until Kill signals and reaps the child. Start first stops any earlier child, a
 * failed start kills the new one, and the destructor sends SIGTERM.
 */
#include "server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char **environ;

namespace qxtest {

namespace {

// One line from `fd`, waiting at most ten seconds in all.
std::string ReadLine(int fd) {
  std::string line;
  // Only idle 100 ms polls count toward the limit of 100, and the line stops at 128 bytes, so a
  // child that never writes a newline still ends the wait.
  for (int waited = 0; waited < 100 && line.size() < 128;) {
    pollfd ready{fd, POLLIN, 0};
    int n = poll(&ready, 1, 100);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      ++waited;
      continue;
    }
    char c = 0;
    if (n < 0 || read(fd, &c, 1) != 1) break;
    line.push_back(c);
    if (c == '\n') break;
  }
  return line;
}

}  // namespace

ServerProcess::~ServerProcess() { Kill(SIGTERM); }

bool ServerProcess::Start(const std::string &program, const std::vector<std::string> &args) {
  Kill(SIGTERM);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return false;
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed != 0) {
    pid_ = -1;
    close(out[0]);
    return false;
  }
  std::string line = ReadLine(out[0]);
  close(out[0]);
  unsigned port = 0;
  char end = 0;
  if (std::sscanf(line.c_str(), "listening on 127.0.0.1:%u%c", &port, &end) != 2 || end != '\n' ||
      port == 0 || port > 65535) {
    Kill(SIGKILL);
    return false;
  }
  port_ = static_cast<uint16_t>(port);
  return true;
}

void ServerProcess::Kill(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace qxtest
