// The example client session run as a user would run it: a real process that
// starts the test-server program, or reaches a server started apart, and its
// printed account of each step.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "catalog_files.h"
#include "qxtest/entry_store.h"
#include "qxtest/rpc_server.h"
#include "subprocess.h"

namespace {

const std::string kDemo = std::string(QX_BINARY_DIR) + "/bin/qxentry_demo";
const std::string kDemoC = std::string(QX_BINARY_DIR) + "/bin/qxentry_demo_c";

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
  std::ofstream(dir.File("password")) << "\n";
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

}  // namespace
