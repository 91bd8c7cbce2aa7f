// Starting programs directly (no shell) and waiting for them.
#include "qxwin/processes.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "ansi_text.h"
#include "handles.h"

extern char **environ;

namespace {

// Each spawn makes two of these, one for the process handle and one for the thread handle, both
// with the same pid; only the process one is waited on or reaped.
struct ProcessObject {
  pid_t pid;
  bool thread;     // the thread handle: closing it is all it does
  // Filled in once waitpid has collected the child; after that the pid is not waited on again.
  bool reaped = false;
  int status = 0;
  bool forced = false;  // ended by TerminateProcess with forced_code
  DWORD forced_code = 0;
};

// Guards only the set of live handles, not the objects the handles point to.
std::mutex g_lock;
std::unordered_set<const void *> &Processes() {
  // Allocated and never freed, so the set outlives static destructors and stays usable by threads
  // still running at exit.
  static auto *set = new std::unordered_set<const void *>();
  return *set;
}

ProcessObject *Find(HANDLE handle) {
  std::lock_guard<std::mutex> hold(g_lock);
  // A handle is turned back into an object only when it is in the set, so a closed or foreign
  // pointer yields null.
  return Processes().count(handle) ? static_cast<ProcessObject *>(handle) : nullptr;
}

HANDLE Keep(ProcessObject *object) {
  std::lock_guard<std::mutex> hold(g_lock);
  Processes().insert(object);
  return object;
}

// Splits a command line by the Windows rules.
std::vector<std::string> SplitCommandLine(const std::string &line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    // A space or tab ends the argument only outside quotes, and the quotes themselves are dropped,
    // so `a"b c"d` gives the single argument `ab cd`.
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      // Backslashes are literal unless a quote follows them; then each pair gives one backslash
      // and an odd one left over makes the quote literal. For example, three backslashes and a
      // quote give one backslash and a quote, while two backslashes and a quote give one backslash
      // and the quote toggles quoting.
      if (line[i] == '\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == '\\') {
          ++n;
          ++i;
        }
        if (i < line.size() && line[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (line[i] == '"') {
        // Inside quotes, two quotes in a row give one literal quote, and quoting stays on.
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += line[i++];
      }
    }
    // An argument written only as quotes, such as `""`, still yields an empty string.
    args.push_back(arg);
  }
  return args;
}

// The program for a name without '/': the first executable on $PATH,
// skipping relative and empty entries.
std::string SearchPath(const std::string &name) {
  // Any slash makes the name a path, used as given, relative to the working directory if it does
  // not start with '/'.
  if (name.find('/') != std::string::npos) return name;
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // `<=` lets the entry after the last colon be read; for example, "/bin:lib:" tries only
  // /bin/name, because "lib" is relative and the trailing entry is empty.
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(start, colon - start);
    start = colon + 1;
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + name;
    struct stat st;
    // The candidate must be a regular file that is executable; a directory of the same name is
    // passed over.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  // Empty means not found, which Spawn reports as ERROR_FILE_NOT_FOUND.
  return {};
}

struct Request {
  std::string application;  // UTF-8, empty when not given
  std::string command_line;
  std::string directory;
  std::vector<std::string> environment;
  bool own_environment = false;
  // -1 leaves that standard descriptor inherited from this process.
  int std_fds[3] = {-1, -1, -1};
};

BOOL Spawn(const Request &req, LPPROCESS_INFORMATION info) {
  std::vector<std::string> args = SplitCommandLine(req.command_line);
  // An explicit application is run as given, with no PATH search; otherwise the first word of the
  // command line is looked up on PATH.
  std::string program = !req.application.empty() ? req.application : args.empty() ? std::string() : SearchPath(args[0]);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // With an application but an empty command line, the program path becomes argv[0], so the child
  // never gets an empty argv.
  if (args.empty()) args.push_back(program);
  std::vector<char *> argv;
  // These pointers point into args, so args must not change until posix_spawn has returned.
  for (std::string &a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  // Copied so the pointer array can point at writable buffers while req stays const.
  std::vector<std::string> env_copy = req.environment;
  std::vector<char *> envp;
  for (std::string &e : env_copy) envp.push_back(&e[0]);
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd)
    if (req.std_fds[fd] >= 0) posix_spawn_file_actions_adddup2(&actions, req.std_fds[fd], fd);
  if (!req.directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, req.directory.c_str());
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(),
                       req.own_environment ? envp.data() : environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    // Only ENOENT and ENOMEM are told apart; every other spawn error becomes ERROR_ACCESS_DENIED.
    SetLastError(rc == ENOENT ? ERROR_FILE_NOT_FOUND : rc == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto *process = new (std::nothrow) ProcessObject{pid, false};
  auto *thread = new (std::nothrow) ProcessObject{pid, true};
  if (!process || !thread) {
    delete process;
    delete thread;
    // The child is already running, so it is killed and reaped before failing, leaving no zombie
    // behind.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  info->hProcess = Keep(process);
  info->hThread = Keep(thread);
  // The pid serves as both the process id and the thread id.
  info->dwProcessId = info->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

template <class Startup>
void StdHandles(const Startup *startup, Request *req) {
  // Descriptors are redirected only when STARTF_USESTDHANDLES is set; otherwise all three stay -1.
  if (!startup || !(startup->dwFlags & STARTF_USESTDHANDLES)) return;
  req->std_fds[0] = qxwin::FileDescriptorOf(startup->hStdInput);
  req->std_fds[1] = qxwin::FileDescriptorOf(startup->hStdOutput);
  req->std_fds[2] = qxwin::FileDescriptorOf(startup->hStdError);
}

// Reaps the process when it has ended; true when it has.
bool Ended(ProcessObject *p, bool block) {
  if (p->reaped) return true;
  int status = 0;
  pid_t r;
  // EINTR restarts the wait. With WNOHANG, a return of 0 means the child is still running, and
  // reaped stays false.
  do r = waitpid(p->pid, &status, block ? 0 : WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r == p->pid) {
    p->reaped = true;
    p->status = status;
  }
  return p->reaped;
}

}  // namespace

namespace qxwin {
bool CloseProcessHandle(HANDLE handle) {
  ProcessObject *p = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    // Erasing under the lock makes a second close of the same handle return false instead of
    // deleting the object twice.
    if (!Processes().erase(handle)) return false;
    p = static_cast<ProcessObject *>(handle);
  }
  // A child that has already finished is reaped here so it does not stay a zombie; a child still
  // running is not waited for.
  if (!p->thread) Ended(p, false);  // reap it if it is done already
  delete p;
  return true;
}
}  // namespace qxwin

extern "C" {

}  // extern "C"

namespace {

// CreateProcessA and its byte-for-byte form: `text` turns each text into
// the UTF-8 or native bytes the system is given.
BOOL CreateProcessNarrow(std::string (*text)(const char *, size_t), LPCSTR application, LPSTR command_line,
                         LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info) {
  // At least one of application and command line is required, along with info.
  if ((!application && !command_line) || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Request req;
  if (application) req.application = text(application, std::strlen(application));
  if (command_line) req.command_line = text(command_line, std::strlen(command_line));
  if (directory) req.directory = text(directory, std::strlen(directory));
  if (environment) {
    req.own_environment = true;
    // The block is a run of NUL-terminated strings that ends at an empty one, and each string is
    // converted by `text`.
    for (const char *e = static_cast<const char *>(environment); *e; e += std::strlen(e) + 1)
      req.environment.push_back(text(e, std::strlen(e)));
  }
  StdHandles(startup, &req);
  return Spawn(req, info);
}

// The conversion for QXCreateProcessNative: the bytes pass through unchanged.
std::string SameBytes(const char *text, size_t length) { return std::string(text, length); }

}  // namespace

extern "C" {

BOOL CreateProcessA(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD, LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                    LPPROCESS_INFORMATION info) {
  return CreateProcessNarrow(qxwin::AnsiToUtf8, application, command_line, environment, directory, startup, info);
}

BOOL QXCreateProcessNative(LPCSTR application, LPSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                           BOOL, DWORD, LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                           LPPROCESS_INFORMATION info) {
  return CreateProcessNarrow(SameBytes, application, command_line, environment, directory, startup, info);
}

BOOL CreateProcessW(LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES, BOOL,
                    DWORD flags, LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                    LPPROCESS_INFORMATION info) {
  if ((!application && !command_line) || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  using qxwin::WideLength;
  Request req;
  if (application) req.application = qxwin::WideToUtf8(application, WideLength(application));
  if (command_line) req.command_line = qxwin::WideToUtf8(command_line, WideLength(command_line));
  if (directory) req.directory = qxwin::WideToUtf8(directory, WideLength(directory));
  if (environment) {
    req.own_environment = true;
    // Without CREATE_UNICODE_ENVIRONMENT, the block is read as ANSI strings, as CreateProcessA
    // reads it.
    if (flags & CREATE_UNICODE_ENVIRONMENT) {
      for (const WCHAR *e = static_cast<const WCHAR *>(environment); *e; e += WideLength(e) + 1)
        req.environment.push_back(qxwin::WideToUtf8(e, WideLength(e)));
    } else {
      for (const char *e = static_cast<const char *>(environment); *e; e += std::strlen(e) + 1)
        req.environment.push_back(qxwin::AnsiToUtf8(e, std::strlen(e)));
    }
  }
  StdHandles(startup, &req);
  return Spawn(req, info);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  ProcessObject *p = Find(handle);
  // Only process handles can be waited on; thread handles and unknown handles fail.
  if (!p || p->thread) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  if (milliseconds == INFINITE) return Ended(p, true) ? WAIT_OBJECT_0 : WAIT_FAILED;
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  // For timeouts other than INFINITE, the child is polled about once a millisecond against a
  // monotonic clock. For example, 5 ms with a running child returns WAIT_TIMEOUT after roughly
  // five polls.
  for (;;) {
    if (Ended(p, false)) return WAIT_OBJECT_0;
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long spent = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (spent >= milliseconds) return WAIT_TIMEOUT;
    struct timespec pause = {0, 1000000};
    nanosleep(&pause, nullptr);
  }
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD code) {
  ProcessObject *p = Find(process);
  if (!p || p->thread || !code) {
    // A thread handle or a null code gives ERROR_INVALID_PARAMETER; a handle not in the set gives
    // ERROR_INVALID_HANDLE.
    SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // While the child runs, the answer is STILL_ACTIVE. After it ends, a TerminateProcess code wins;
  // otherwise a normal exit gives its status, and a signal gives 128 plus the signal number, so
  // SIGKILL (9) gives 137.
  if (!Ended(p, false)) {
    *code = STILL_ACTIVE;
    return TRUE;
  }
  *code = p->forced                ? p->forced_code
          : WIFEXITED(p->status)  ? static_cast<DWORD>(WEXITSTATUS(p->status))
                               : 128u + static_cast<DWORD>(WTERMSIG(p->status));
  return TRUE;
}

// The wait and close happen on a detached thread, so the caller never blocks.
void QXCloseProcessDetached(HANDLE process) {
  try {
    std::thread([process] {
      WaitForSingleObject(process, INFINITE);
      CloseHandle(process);
    }).detach();
  } catch (...) {
    // If the thread cannot be started, the handle is closed at once instead.
    CloseHandle(process);  // reaped now if it has ended
  }
}

BOOL TerminateProcess(HANDLE process, UINT code) {
  ProcessObject *p = Find(process);
  if (!p || p->thread) {
    SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A child that has already ended is not signalled and keeps its own exit code.
  if (Ended(p, false)) return TRUE;
  kill(p->pid, SIGKILL);
  // Blocks until the killed child is reaped, so forced_code is only set on a child that is already
  // reaped.
  Ended(p, true);
  // This is the only place forced is set, so GetExitCodeProcess reports this code instead of the
  // signal status.
  p->forced = true;
  p->forced_code = code;
  return TRUE;
}

}  // extern "C"
