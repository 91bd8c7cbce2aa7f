// A session that records the session calls themselves, against the loopback
// entry server: the opening and the closing calls write their result records
// in call order, and every call after the first writes its pause record, the
// idle time from the previous call's finish to its start, in milliseconds.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "entry_session.h"
#include "qx/api/entry.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"

namespace {

// The log of `prefix` in `dir` ("qxapires.log" for the process's first
// recording session, "qxapires_<n>.log" for later ones), or "".
std::string ReadLog(const std::string &dir, const char *prefix) {
  std::string found;
  if (DIR *listing = opendir(dir.c_str())) {
    while (dirent *entry = readdir(listing))
      if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0) found = entry->d_name;
    closedir(listing);
  }
  if (found.empty()) return "";
  std::ifstream in(dir + "/" + found, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Time {
  long long seconds;
  long long micros;
};

// What the logs say: the heads of the command records in order (the pauses
// as "(Pause) <ms>"), and per result record its call and its clock.
struct Recorded {
  std::vector<std::string> commands;
  std::vector<std::string> results;
  std::vector<Time> starts, finishes;
};

Recorded Read(const std::string &commandLog, const std::string &resultLog) {
  Recorded out;
  static const std::regex head("#\n# ([^\n]+)\n#\n([^\n]*)\n(?:([0-9]+)\n)?");
  for (std::sregex_iterator it(commandLog.begin(), commandLog.end(), head), end; it != end; ++it) {
    std::string name = (*it)[1];
    out.commands.push_back(name == "(Pause)" ? name + " " + (*it)[2].str() + " " + (*it)[3].str()
                                             : name);
  }
  static const std::regex result("\n   ([A-Za-z]+) results\n");
  for (std::sregex_iterator it(resultLog.begin(), resultLog.end(), result), end; it != end; ++it)
    out.results.push_back((*it)[1]);
  static const std::regex clock("(Start|Finish) Time: +([0-9]+)\\.([0-9]{6}) \\(");
  for (std::sregex_iterator it(resultLog.begin(), resultLog.end(), clock), end; it != end; ++it) {
    Time time{std::stoll((*it)[2]), std::stoll((*it)[3])};
    ((*it)[1] == "Start" ? out.starts : out.finishes).push_back(time);
  }
  return out;
}

// The pause from `finish` to `start` in milliseconds, rounded as the
// recording rounds it.
long long PauseMs(Time finish, Time start) {
  long long seconds = start.seconds - finish.seconds;
  long long micros = start.micros - finish.micros;
  if (micros < 0) {
    --seconds;
    micros += 1000000;
  }
  return seconds * 1000 + (micros + 500) / 1000;
}

class SessionCallsRecordedTest : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("qxsessionrec"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
    setenv("QXAPILOGGING", GetParam(), 1);
  }
  void TearDown() override {
    unsetenv("QXAPILOGGING");
    unsetenv("QXTCPPORT");
    ASSERT_TRUE(workDir_.Leave());
  }

  qxtest::EntryServer server_;
  qxtest::SessionWorkDir workDir_;
};

TEST_P(SessionCallsRecordedTest, ResultsOfTheSessionCallsAndEveryPauseAfterThem) {
  const bool oneFile = (std::atoi(GetParam()) & 0x10) != 0;
  QXControlStruct control{};
  std::strcpy(control.user, "Demo");
  std::strcpy(control.server, "127.0.0.1");
  std::strcpy(control.charset, "UTF-8");
  QXStatusList status{};
  // Each call starts at least a millisecond after the one before finished,
  // so that every pause is written.
  auto idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(3)); };
  ASSERT_EQ(QXInitialization(&control, &status), 0);
  idle();
  QXFieldValueStruct item{};
  item.fieldId = 8;
  item.value.dataType = QX_DATA_TYPE_INTEGER;
  QXFieldValueList values{1, &item};
  QXEntryId id;
  ASSERT_EQ(QXCreateEntry(&control, "Form", &values, id, &status), 0);
  idle();
  ASSERT_EQ(QXCloseNetworkConnections(&control, &status), 0);
  idle();
  QXEntryIdList ids{1, &id};
  QXFieldValueList got{};
  ASSERT_EQ(QXGetEntry(&control, "Form", &ids, nullptr, &got, &status), 0);
  FreeQXFieldValueList(&got, 0);
  idle();
  ASSERT_EQ(QXTermination(&control, &status), 0);
  FreeQXStatusList(&status, 0);

  const std::string results = ReadLog(workDir_.path(), "qxapires");
  const std::string commands = oneFile ? results : ReadLog(workDir_.path(), "qxapicmd");
  Recorded log = Read(commands, results);
  // The opening call's own pause counts from the moment recording started
  // within it: a record of it, if any, is not checked.
  if (!log.commands.empty() && log.commands[0].rfind("(Pause)", 0) == 0)
    log.commands.erase(log.commands.begin());
  const std::vector<std::string> calls = {"QXInitialization", "QXCreateEntry",
                                          "QXCloseNetworkConnections", "QXGetEntry",
                                          "QXTermination"};
  EXPECT_EQ(log.results, calls);
  ASSERT_EQ(log.starts.size(), calls.size());
  ASSERT_EQ(log.finishes.size(), calls.size());
  std::vector<std::string> expected = {calls[0]};
  for (size_t i = 1; i < calls.size(); ++i) {
    expected.push_back("(Pause) msst " + std::to_string(PauseMs(log.finishes[i - 1], log.starts[i])));
    expected.push_back(calls[i]);
  }
  EXPECT_EQ(log.commands, expected);
}

INSTANTIATE_TEST_SUITE_P(TwoFilesAndOneFile, SessionCallsRecordedTest,
                         ::testing::Values("12", "28"));

}  // namespace
