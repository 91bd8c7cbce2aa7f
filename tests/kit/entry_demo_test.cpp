// The example client session run as a user would run it: a real process that
// starts the test-server program, and its printed account of each step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "subprocess.h"

namespace {

const std::string kDemo = std::string(QX_BINARY_DIR) + "/bin/qxentry_demo";

TEST(EntryDemoTest, SessionRunsEveryStepAgainstTheTestServer) {
  qxtest::ProcessResult run = qxtest::RunProcess({kDemo});
  EXPECT_EQ(run.status, 0) << run.out;
  // Each step in order, with what the server gave back.
  const char *steps[] = {
      "test server listening on 127.0.0.1:",
      "open session: result 0",
      "option 4 = \"12.1.0\"",
      "create entry: result 0\n  new entry id 000000000000001",
      "read entry: result 0\n  field 536870913 = 1\n"
      "  field 536870920 = attachment \"note.txt\", 57 bytes: \"The printer on the third floor",
      "change entry: result 0",
      "field 536870913 = 2\n  field 536870920 = attachment \"note.txt\", 32 bytes: \"Fixed:",
      "delete entry: result 0",
      "read deleted entry: result 2\n  status type 2, message 302",
      "close session: result 0",
      "test server stopped\ndone\n",
  };
  size_t at = 0;
  for (const char *step : steps) {
    size_t found = run.out.find(step, at);
    ASSERT_NE(found, std::string::npos) << step << "\n---\n" << run.out;
    at = found + 1;
  }
}

TEST(EntryDemoTest, ServerThatCannotStartOrDoesNotSayWhereEndsTheRun) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {{"--server", "/nonexistent/qxtestserver"}, 1},
      {{"--server", "/bin/true"}, 1},
      {{"--bogus"}, 2},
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
