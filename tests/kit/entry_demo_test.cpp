// The example client session run as a user would run it: a real process that
// starts the test-server program, or reaches a server started apart, and its
// printed account of each step. The C++, C and Java examples meet servers
// that answer otherwise than the test server does, and password files that
// cannot be read or that others can read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "catalog_files.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"
#include "qxtest/server_records.h"
#include "subprocess.h"

namespace {

const std::string kDemo = std::string(QX_BINARY_DIR) + "/bin/qxentry_demo";
const std::string kDemoC = std::string(QX_BINARY_DIR) + "/bin/qxentry_demo_c";

// An example program against a server that runs apart: its command up to
// the options, and whether it runs in the Java VM.
struct Example {
  const char *name;
  std::vector<std::string> command;
  bool java;
};

std::vector<Example> Examples() {
  return {{"C++", {kDemo}, false},
          {"C", {kDemoC}, false},
          {"Java",
           {QX_JAVA, "-Djava.library.path=" QX_LIB_DIR, "-cp",
            std::string(QX_API_JAR) + ":" + QX_BINARY_DIR + "/examples/java", "QxEntryDemo"},
           true}};
}

// The examples that read a password file each in their own way: the C++
// example reads it with the C example's code.
std::vector<Example> PasswordReaders() {
  std::vector<Example> readers;
  for (Example &example : Examples())
    if (example.command.front() != kDemo) readers.push_back(std::move(example));
  return readers;
}

// Runs `example` with `options` and a registry store in `registry`, its
// standard error joined to its output. Under the sanitizers the Java VM
// loads their runtime first, as for the bridge's own tests: the VM handles
// SEGV itself, and LSan aborts inside it.
qxtest::ProcessResult RunExample(const Example &example, const std::vector<std::string> &options,
                                 const std::string &registry) {
  std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1"};
  argv.insert(argv.end(), example.command.begin(), example.command.end());
  argv.insert(argv.end(), options.begin(), options.end());
  std::vector<std::string> env{"QXREGISTRYDIR=" + registry};
  if (example.java && std::string(QX_JAVA_PRELOAD) != "-") {
    env.push_back("LD_PRELOAD=" QX_JAVA_PRELOAD);
    env.push_back("ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0");
  }
  return qxtest::RunProcess(argv, "", env);
}

// The options that reach `server` with the password in `passwordFile`.
std::vector<std::string> Reach(const qxtest::RpcServer &server, const std::string &passwordFile) {
  return {"--host", "127.0.0.1", "--port", std::to_string(server.port()), "--user", "Demo", "--password-file",
          passwordFile};
}

// Writes `text` into `path` with the permissions `mode`; returns `path`.
std::string WriteFile(const std::string &path, const std::string &text, mode_t mode = 0600) {
  std::ofstream(path, std::ios::binary) << text;
  chmod(path.c_str(), mode);
  return path;
}

size_t StoredEntries(qxtest::EntryStore &store) {
  std::lock_guard<std::mutex> hold(store.lock);
  return store.entries.size();
}

// True when `out` holds each of `steps` in order.
::testing::AssertionResult InOrder(const std::string &out, const std::vector<std::string> &steps) {
  size_t at = 0;
  for (const std::string &step : steps) {
    size_t found = out.find(step, at);
    if (found == std::string::npos) return ::testing::AssertionFailure() << step << "\n---\n" << out;
    at = found + 1;
  }
  return ::testing::AssertionSuccess();
}

TEST(EntryDemoTest, SessionRunsEveryStepAgainstTheTestServer) {
  qxtest::ProcessResult run = qxtest::RunProcess({kDemo});
  EXPECT_EQ(run.status, 0) << run.out;
  // Each step in order, with what the server gave back.
  const char *steps[] = {
      "test server listening on 127.0.0.1:",
      "open session: result 0",
      "option 4 = \"12.1.0\"",
      "create entry: result 0\n  new entry id 000000000000001",
      ("read entry: result 0\n  field 536870913 = 1\n"
       "  field 536870920 = attachment \"note.txt\", 57 bytes: \"The printer on the third floor"),
      "change entry: result 0",
      "field 536870913 = 2\n  field 536870920 = attachment \"note.txt\", 32 bytes: \"Fixed:",
      "delete entry: result 0",
      "read deleted entry: result 2\n  status type 2, message 302",
      "close session: result 0",
      "test server stopped\ndone\n",
  };
  EXPECT_TRUE(InOrder(run.out, std::vector<std::string>(std::begin(steps), std::end(steps))));
}

// The same session against a server that runs apart, on the port and with
// the user and password file given: by the C++ example and by the C one. A
// status entry's text is printed once, also where the kit's own error text
// begins with the catalog's message text.
TEST(EntryDemoTest, SessionRunsAgainstAServerStartedApart) {
  qxtest::RpcServer server;
  qxtest::EntryStore store;
  store.Install(server);
  ASSERT_TRUE(server.Start());
  qxtest::TempDir dir;
  WriteFile(dir.File("password"), "\n");
  for (const std::string &program : {kDemo, kDemoC}) {
    SCOPED_TRACE(program);
    qxtest::ProcessResult run = qxtest::RunProcess(
        {program, "--host", "127.0.0.1", "--port", std::to_string(server.port()), "--user", "Demo",
         "--password-file", dir.File("password")},
        "", {"QXREGISTRYDIR=" + dir.path()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out.find("test server"), std::string::npos) << run.out;
    EXPECT_TRUE(InOrder(run.out, {"open session: result 0", "set server port: result 0",
                                  "option 4 = \"12.1.0\"", "create entry: result 0", "change entry: result 0",
                                  "delete entry: result 0",
                                  "read deleted entry: result 2\n  status type 2, message 302 ",
                                  "close session: result 0", "done\n"}));
  }
  server.Stop();

  // Nobody listens now: the kit's own error, its text once.
  qxtest::ProcessResult run = qxtest::RunProcess(
      {kDemoC, "--host", "127.0.0.1", "--port", std::to_string(server.port()), "--password-file",
       dir.File("password")},
      "", {"QXREGISTRYDIR=" + dir.path()});
  EXPECT_EQ(run.status, 1) << run.out;
  const std::string text = "No connection to the server could be made";
  size_t first = run.out.find(text);
  ASSERT_NE(first, std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(text, first + 1), std::string::npos) << run.out;
  EXPECT_TRUE(InOrder(run.out, {"read server information: result 2", "close session: result 0", "FAILED\n"}));
}

TEST(EntryDemoTest, ServerThatCannotStartOrDoesNotSayWhereEndsTheRun) {
  qxtest::TempDir dir;
  std::ofstream(dir.File("long-password")) << std::string(31, 'x') << "\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"--server", "/nonexistent/qxtestserver"}, 1},
      {{"--server", "/bin/true"}, 1},
      {{"--bogus"}, 2},
      // A password is taken from a file only, of at most 30 characters.
      {{"--password", "secret"}, 2},
      {{"--password-file", dir.File("missing")}, 2},
      {{"--password-file", dir.File("long-password")}, 2},
      // A port names a port of the host given.
      {{"--port", "1234"}, 2},
      {{"--host", "127.0.0.1", "--port", "65536"}, 2},
      {{"--host", "127.0.0.1", "--server", "/bin/true"}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + (c.arguments.size() > 1 ? c.arguments[1] : ""));
    std::vector<std::string> argv{kDemo};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    qxtest::ProcessResult run = qxtest::RunProcess(argv);
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_EQ(run.out.find("open session"), std::string::npos);
  }
}

// A server may return more fields than were asked for, in its own order:
// this one also returns field 1, the entry id, before the others. Each
// example looks the fields up by id, and leaves no entry behind.
TEST(EntryDemoTest, SessionRunsAgainstAServerThatReturnsMoreFieldsThanAskedFor) {
  qxtest::RpcServer server;
  qxtest::EntryStore store;
  store.entryIdField = true;
  store.Install(server);
  ASSERT_TRUE(server.Start());
  qxtest::TempDir dir;
  std::string password = WriteFile(dir.File("password"), "\n");
  for (const Example &example : Examples()) {
    SCOPED_TRACE(example.name);
    qxtest::ProcessResult run = RunExample(example, Reach(server, password), dir.path());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(InOrder(run.out, {"create entry: ", "read entry: ", "  field 1 = \"00000000000000",
                                  "  field 536870913 = 1\n", "change entry: ", "read entry: ",
                                  "  field 1 = \"00000000000000", "  field 536870913 = 2\n",
                                  "delete entry: ", "read deleted entry: ", "done\n"}));
    EXPECT_EQ(StoredEntries(store), 0u);
  }
  server.Stop();
}

// A step that fails after the entry was made says why, and the entry is
// deleted on the way out.
TEST(EntryDemoTest, AFailedStepSaysWhyAndDeletesTheEntryOnTheWayOut) {
  struct Case {
    const char *name;
    int32_t error;    // of the change; 0: none, and the change is never made
    const char *why;  // what the example prints
  } const cases[] = {
      {"a change that the server drops", 0, "  field 536870913 of the entry read back does not hold 2\n"},
      {"a change that the server refuses", 306, "  status type 2, message 306 refused by the test server\n"},
  };
  qxtest::TempDir dir;
  std::string password = WriteFile(dir.File("password"), "\n");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    qxtest::RpcServer server;
    qxtest::EntryStore store;
    store.Install(server);
    server.Handle(2, [&store, &c](const qxtest::RpcCall &) { return qxtest::StatusAnswer(store.cacheId, c.error); });
    ASSERT_TRUE(server.Start());
    for (const Example &example : Examples()) {
      SCOPED_TRACE(example.name);
      qxtest::ProcessResult run = RunExample(example, Reach(server, password), dir.path());
      EXPECT_EQ(run.status, 1) << run.out;
      EXPECT_TRUE(InOrder(run.out, {"create entry: ", "change entry: ", c.why,
                                    "delete entry after the failed step: ", "close session: ", "FAILED\n"}));
      EXPECT_EQ(run.out.find("read deleted entry"), std::string::npos) << run.out;
      EXPECT_EQ(StoredEntries(store), 0u);
    }
    server.Stop();
  }
}

// A password file that cannot be read ends the run before the session, with
// one line that names the file and no stack trace: a directory is no empty
// password. (The C examples take any bytes for the password.)
TEST(EntryDemoTest, APasswordFileThatCannotBeReadEndsTheRunNamingIt) {
  qxtest::TempDir dir;
  ASSERT_EQ(mkdir(dir.File("directory").c_str(), 0700), 0);
  struct Case {
    const char *name;
    std::string path;
    bool javaOnly;
  } const cases[] = {
      {"a missing file", dir.File("missing"), false},
      {"a directory", dir.File("directory"), false},
      {"bytes that are no UTF-8 text", WriteFile(dir.File("binary"), std::string("\xff\xfe\0\x01\x80x\n", 7)), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const Example &example : PasswordReaders()) {
      if (c.javaOnly && !example.java) continue;
      SCOPED_TRACE(example.name);
      qxtest::ProcessResult run =
          RunExample(example, {"--host", "127.0.0.1", "--port", "1", "--password-file", c.path}, dir.path());
      EXPECT_EQ(run.status, 2) << run.out;
      EXPECT_EQ(run.out.rfind("cannot read the password file " + c.path + ": ", 0), 0u) << run.out;
      EXPECT_EQ(run.out.find("open session"), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
      // The Java example says it in one line; the C ones add their usage.
      if (example.java) {
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
      }
    }
  }
}

// A password file that other users can read gets a warning on standard
// error, and the session runs; a private one gets none.
TEST(EntryDemoTest, APasswordFileThatOthersCanReadGetsAWarning) {
  qxtest::RpcServer server;
  qxtest::EntryStore store;
  store.Install(server);
  ASSERT_TRUE(server.Start());
  qxtest::TempDir dir;
  struct Case {
    mode_t mode;
    bool warned;
  } const cases[] = {{0600, false}, {0640, true}, {0604, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    std::string password = WriteFile(dir.File("password-" + std::to_string(c.mode)), "\n", c.mode);
    for (const Example &example : PasswordReaders()) {
      SCOPED_TRACE(example.name);
      qxtest::ProcessResult run = RunExample(example, Reach(server, password), dir.path());
      EXPECT_EQ(run.status, 0) << run.out;
      EXPECT_EQ(run.out.find("warning: other users can read the password file " + password + "; make it private") !=
                    std::string::npos,
                c.warned)
          << run.out;
    }
  }
  server.Stop();
}

}  // namespace
