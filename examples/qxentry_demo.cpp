// qxentry_demo: one client session against a server.
//
//   qxentry_demo [--host NAME [--port N]] [--user NAME] [--password-file PATH]
//                [--server PATH]
//
// With --host it runs the session of entry_session.c against that server:
// opens a session, reads the server information, creates an entry with an
// attachment, reads it back, changes it, deletes it and closes the session,
// printing each step. The port comes from --port, else from QXTCPPORT, else
// from the portmapper on the host; the password is the first line of the
// --password-file, never a command-line argument.
//
// Without --host it first starts the loopback test server (PATH, default
// "qxtestserver" beside this program) on 127.0.0.1 and runs the session
// against it, then stops it. The client's settings for that run live in a
// temporary directory, never in the user's own.
//
// Exit code 0 when every step did what it should, 1 when one failed, 2 on
// wrong usage.
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "entry_session.h"

extern char **environ;

namespace {

// The test server as a child process, stopped when this goes out of scope.
class ServerProcess {
 public:
  ~ServerProcess() { Stop(); }

  // Starts `program` and reads the port from its first line.
  bool Start(const std::string &program) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (failed != 0) {
      pid_ = -1;
      close(out[0]);
      fprintf(stderr, "cannot start %s: %s\n", program.c_str(), strerror(failed));
      return false;
    }
    std::string line = ReadLine(out[0]);
    close(out[0]);
    unsigned port = 0;
    char end = 0;
    if (sscanf(line.c_str(), "listening on 127.0.0.1:%u%c", &port, &end) != 2 || end != '\n' ||
        port == 0 || port > 65535) {
      fprintf(stderr, "the server did not say where it listens\n");
      return false;
    }
    port_ = static_cast<uint16_t>(port);
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }

  uint16_t port() const { return port_; }

 private:
  // One line, waiting at most ten seconds in all.
  static std::string ReadLine(int fd) {
    std::string line;
    char c = 0;
    for (int waited = 0; waited < 100 && line.size() < 128;) {
      pollfd ready{fd, POLLIN, 0};
      int n = poll(&ready, 1, 100);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {
        ++waited;
        continue;
      }
      if (n < 0 || read(fd, &c, 1) != 1) break;
      line.push_back(c);
      if (c == '\n') break;
    }
    return line;
  }

  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

// A temporary directory, removed with its contents when this goes out of
// scope.
class TempDir {
 public:
  ~TempDir() {
    if (!path_.empty())
      nftw(path_.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); },
           16, FTW_DEPTH | FTW_PHYS);
  }
  bool Make() {
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/qxentry_demo.XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) return false;
    path_ = pattern;
    return true;
  }
  const std::string &path() const { return path_; }

 private:
  std::string path_;
};

std::string BesideThisProgram(const char *name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace

int main(int argc, char **argv) {
  entry_session_options options;
  if (!entry_session_parse(argc, argv, &options) || (options.host != nullptr && options.server_program != nullptr) ||
      (options.host == nullptr && options.port != 0)) {
    fprintf(stderr,
            "usage: %s [--host NAME [--port N]] [--user NAME] [--password-file PATH] [--server PATH]\n",
            argv[0]);
    return 2;
  }
  TempDir dir;
  if (!dir.Make()) {
    fprintf(stderr, "cannot make a temporary directory\n");
    return 1;
  }
  options.work_dir = dir.path().c_str();
  if (options.host != nullptr) {
    bool ok = entry_session_run(&options) != 0;
    printf("%s\n", ok ? "done" : "FAILED");
    return ok ? 0 : 1;
  }

  // The loopback run reads its settings from a fresh registry store and
  // none of the caller's variables.
  for (const char *variable : {"QXAPILOGGING", "QXRPC", "QXAPITIMEOUTS", "QXTCPPORT", "QXPROTOCOL",
                               "QXRPC_RESPONSE_SIZE"})
    unsetenv(variable);
  setenv("QXREGISTRYDIR", dir.path().c_str(), 1);

  std::string program =
      options.server_program != nullptr ? options.server_program : BesideThisProgram("qxtestserver");
  ServerProcess server;
  if (!server.Start(program)) return 1;
  printf("test server listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
  fflush(stdout);
  options.host = "127.0.0.1";
  options.port = server.port();
  bool ok = entry_session_run(&options) != 0;
  server.Stop();
  printf("test server stopped\n%s\n", ok ? "done" : "FAILED");
  return ok ? 0 : 1;
}
