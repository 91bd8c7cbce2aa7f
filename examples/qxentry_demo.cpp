// qxentry_demo: one client session against the loopback test server.
//
//   qxentry_demo [--server PATH]
//
// Starts the test server (PATH, default "qxtestserver" beside this program)
// on 127.0.0.1, opens a session, reads the server information, creates an
// entry with an attachment, reads it back, changes it, deletes it, closes the
// session and stops the server, printing each step. The client's settings
// live in a temporary directory for the run, never in the user's own.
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
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "qx/api/entry.h"
#include "qx/api/server.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"

extern char **environ;

namespace {

const char kForm[] = "Demo:Requests";
const uint32_t kCountField = 536870913;  // an integer field
const uint32_t kNoteField = 536870920;   // an attachment field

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

// Prints the status entries of a call and empties the list; true when the
// call's result was not an error.
bool Report(const char *what, int32_t result, QXStatusList *status) {
  printf("%s: result %d\n", what, result);
  for (uint32_t i = 0; i < status->numItems; ++i) {
    const QXStatusStruct &s = status->statusList[i];
    printf("  status type %u, message %d %s%s%s\n", s.messageType, s.messageNum,
           s.messageText != nullptr ? s.messageText : "",
           s.appendedText != nullptr && *s.appendedText != '\0' ? ": " : "",
           s.appendedText != nullptr ? s.appendedText : "");
  }
  FreeQXStatusList(status, 0);
  return result < 2;
}

void PrintValues(const QXFieldValueList &values) {
  for (uint32_t i = 0; i < values.count; ++i) {
    const QXFieldValueStruct &item = values.items[i];
    if (item.value.dataType == QX_DATA_TYPE_INTEGER) {
      printf("  field %u = %d\n", item.fieldId, item.value.value.integerValue);
    } else if (item.value.dataType == QX_DATA_TYPE_ATTACH && item.value.value.attachment != nullptr) {
      const QXAttachStruct &a = *item.value.value.attachment;
      printf("  field %u = attachment \"%s\", %d bytes", item.fieldId, a.name != nullptr ? a.name : "",
             a.originalSize);
      if (a.location.locationType == 2 && a.location.u.buf.buffer != nullptr)
        printf(": \"%.*s\"", static_cast<int>(a.location.u.buf.bufferSize), a.location.u.buf.buffer);
      printf("\n");
    } else {
      printf("  field %u (data type %u)\n", item.fieldId, static_cast<unsigned>(item.value.dataType));
    }
  }
}

QXFieldValueStruct IntegerValue(uint32_t field, int32_t value) {
  QXFieldValueStruct item{};
  item.fieldId = field;
  item.value.dataType = QX_DATA_TYPE_INTEGER;
  item.value.value.integerValue = value;
  return item;
}

QXFieldValueStruct AttachValue(uint32_t field, QXAttachStruct *attach) {
  QXFieldValueStruct item{};
  item.fieldId = field;
  item.value.dataType = QX_DATA_TYPE_ATTACH;
  item.value.value.attachment = attach;
  return item;
}

std::string BesideThisProgram(const char *name) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/') + 1) + name;
}

// The session's steps; true when each did what it should.
bool RunSession(const TempDir &dir) {
  QXControlStruct control;
  memset(&control, 0, sizeof control);
  strcpy(control.user, "Demo");
  strcpy(control.server, "127.0.0.1");
  strcpy(control.charset, "UTF-8");
  QXStatusList status{};
  if (!Report("open session", QXInitialization(&control, &status), &status)) {
    if (control.sessionId != 0) Report("close session", QXTermination(&control, &status), &status);
    return false;
  }

  bool ok = true;
  uint32_t options[] = {4, 55};  // server version, server locale
  QXServerInfoRequestList request{2, options};
  QXServerInfoList info{};
  ok = Report("read server information", QXGetServerInfo(&control, &request, &info, &status), &status);
  for (uint32_t i = 0; i < info.count; ++i)
    if (info.items[i].value.dataType == QX_DATA_TYPE_CHAR)
      printf("  option %u = \"%s\"\n", info.items[i].operation, info.items[i].value.value.text);
  FreeQXServerInfoList(&info, 0);

  // The attachment comes from a file; the server receives it compressed.
  std::string notePath = dir.path() + "/note.txt";
  const char note[] = "The printer on the third floor jams on every second page.";
  FILE *file = fopen(notePath.c_str(), "wb");
  ok = ok && file != nullptr && fputs(note, file) >= 0;
  if (file != nullptr) ok = fclose(file) == 0 && ok;

  QXAttachStruct attach{};
  attach.name = const_cast<char *>("note.txt");
  attach.location.locationType = 1;
  attach.location.u.fileName = const_cast<char *>(notePath.c_str());
  QXFieldValueStruct items[] = {IntegerValue(kCountField, 1), AttachValue(kNoteField, &attach)};
  QXFieldValueList values{2, items};
  QXEntryId id = "";
  ok = ok && Report("create entry", QXCreateEntry(&control, kForm, &values, id, &status), &status);
  printf("  new entry id %s\n", id);

  QXEntryIdList ids{1, &id};
  QXFieldValueList got{};
  ok = ok && Report("read entry", QXGetEntry(&control, kForm, &ids, nullptr, &got, &status), &status);
  PrintValues(got);
  FreeQXFieldValueList(&got, 0);

  // Changed: the count, and the attachment from a buffer this time.
  char changedNote[] = "Fixed: the paper guide was bent.";
  items[0] = IntegerValue(kCountField, 2);
  attach.location.locationType = 2;
  attach.location.u.buf.buffer = reinterpret_cast<unsigned char *>(changedNote);
  attach.location.u.buf.bufferSize = static_cast<uint32_t>(strlen(changedNote));
  attach.originalSize = static_cast<int32_t>(strlen(changedNote));
  ok = ok && Report("change entry", QXSetEntry(&control, kForm, &ids, &values, 0, 0, &status), &status);
  ok = ok && Report("read entry", QXGetEntry(&control, kForm, &ids, nullptr, &got, &status), &status);
  PrintValues(got);
  bool changed = got.count == 2 && got.items[0].value.value.integerValue == 2;
  FreeQXFieldValueList(&got, 0);
  ok = ok && changed;

  ok = ok && Report("delete entry", QXDeleteEntry(&control, kForm, &ids, 0, &status), &status);
  // Read once more: the server no longer knows the entry, and says so.
  bool gone = QXGetEntry(&control, kForm, &ids, nullptr, &got, &status) == 2;
  Report("read deleted entry", 2, &status);
  FreeQXFieldValueList(&got, 0);
  ok = ok && gone;

  Report("close session", QXTermination(&control, &status), &status);
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  std::string program = BesideThisProgram("qxtestserver");
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--server") == 0 && i + 1 < argc) {
      program = argv[++i];
      continue;
    }
    fprintf(stderr, "usage: %s [--server PATH]\n", argv[0]);
    return 2;
  }
  // The client reads its settings from the environment and the registry
  // store: a fresh store for this run, and none of the caller's variables.
  TempDir dir;
  if (!dir.Make()) {
    fprintf(stderr, "cannot make a temporary directory\n");
    return 1;
  }
  for (const char *variable : {"QXAPILOGGING", "QXRPC", "QXAPITIMEOUTS", "QXTCPPORT", "QXPROTOCOL",
                               "QXRPC_RESPONSE_SIZE"})
    unsetenv(variable);
  setenv("QXREGISTRYDIR", dir.path().c_str(), 1);

  ServerProcess server;
  if (!server.Start(program)) return 1;
  printf("test server listening on 127.0.0.1:%u\n", static_cast<unsigned>(server.port()));
  setenv("QXTCPPORT", std::to_string(server.port()).c_str(), 1);
  fflush(stdout);

  bool ok = RunSession(dir);
  server.Stop();
  printf("test server stopped\n%s\n", ok ? "done" : "FAILED");
  return ok ? 0 : 1;
}
