// The test-server program killed under four threads, each with its own
// session, and started again on the same port: every call while it is gone
// ends in an error, and the same sessions work again afterwards without
// being told anything.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "server_process.h"
#include "session_workdir.h"
#include "watchdog.h"

namespace {

constexpr int kThreads = 4;
constexpr int kCallsPerPhase = 4;

// One call of a session: create an entry, or list the entries.
int32_t OneCall(QXControlStruct *control, int which, QXStatusList *status) {
  if (which % 2 == 0) {
    QXFieldValueStruct item{};
    item.fieldId = 8;
    item.value.dataType = static_cast<QXDataType>(2);
    item.value.value.integerValue = which;
    QXFieldValueList values{1, &item};
    QXEntryId id;
    return QXCreateEntry(control, "Form", &values, id, status);
  }
  QXEntryListList list{};
  uint32_t matches = 0;
  int32_t code =
      QXGetListEntry(control, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches, status);
  FreeQXEntryListList(&list, 0);
  return code;
}

class ServerRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("qxrestart"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    // A call that finds nobody never waits long.
    setenv("QXAPITIMEOUTS", "5:5:5", 1);
    ASSERT_TRUE(server_.Start(kProgram));
    port_ = server_.port();
    setenv("QXTCPPORT", std::to_string(port_).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QXTCPPORT");
    unsetenv("QXAPITIMEOUTS");
    ASSERT_TRUE(workDir_.Leave());
  }

  // Runs `calls` on every session at once, one thread each; returns the
  // result codes per session.
  template <typename Calls>
  std::vector<std::vector<int32_t>> OnEverySession(Calls calls) {
    std::vector<std::vector<int32_t>> codes(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] { calls(&controls_[t], &codes[t]); });
    for (std::thread &thread : threads) thread.join();
    return codes;
  }
  static void MakeCalls(QXControlStruct *control, std::vector<int32_t> *codes) {
    QXStatusList status{};
    for (int n = 0; n < kCallsPerPhase; ++n) {
      int32_t code = OneCall(control, n, &status);
      // An error always comes with its entry.
      if (code >= QX_RETURN_ERROR && status.numItems == 0) code = -1;
      codes->push_back(code);
      FreeQXStatusList(&status, 0);
    }
  }

  const std::string kProgram = std::string(QX_BINARY_DIR) + "/bin/qxtestserver";
  qxtest::ServerProcess server_;
  uint16_t port_ = 0;
  qxtest::SessionWorkDir workDir_;
  QXControlStruct controls_[kThreads]{};
};

TEST_F(ServerRestartTest, CallsFailWhileTheServerIsGoneAndWorkAgainAfterItsRestart) {
  qxtest::Watchdog watchdog("the server restart", std::chrono::seconds(120));
  const std::vector<int32_t> allDone(kCallsPerPhase, QX_RETURN_OK);
  auto before = OnEverySession([](QXControlStruct *control, std::vector<int32_t> *codes) {
    std::strcpy(control->user, "Demo");
    std::strcpy(control->server, "127.0.0.1");
    std::strcpy(control->charset, "UTF-8");
    QXStatusList status{};
    codes->push_back(QXInitialization(control, &status));
    FreeQXStatusList(&status, 0);
    if (codes->back() == QX_RETURN_OK) MakeCalls(control, codes);
  });
  for (const std::vector<int32_t> &codes : before)
    EXPECT_EQ(std::vector<int32_t>(codes.begin() + 1, codes.end()), allDone);
  ASSERT_FALSE(HasFailure());

  server_.Kill(SIGKILL);
  watchdog.Kick(1);
  for (const std::vector<int32_t> &codes : OnEverySession(MakeCalls)) {
    ASSERT_EQ(codes.size(), static_cast<size_t>(kCallsPerPhase));
    for (int32_t code : codes) EXPECT_EQ(code, QX_RETURN_ERROR);
  }

  ASSERT_TRUE(server_.Start(kProgram, {"--port", std::to_string(port_)}));
  ASSERT_EQ(server_.port(), port_);
  watchdog.Kick(2);
  for (const std::vector<int32_t> &codes : OnEverySession(MakeCalls)) EXPECT_EQ(codes, allDone);

  OnEverySession([](QXControlStruct *control, std::vector<int32_t> *codes) {
    QXStatusList status{};
    codes->push_back(QXTermination(control, &status));
    FreeQXStatusList(&status, 0);
  });
}

}  // namespace
