// Several threads in calls on one session while another thread ends it,
// drops its connections, or opens and ends sessions of its own, against the
// loopback entry server over TCP. Every round is bounded by a watchdog; the
// outcome never depends on timing: each call either ran on the live session
// (its result) or found it gone (3 with ERROR 161).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qx/api/session.h"
#include "qx/qxfree.h"
#include "qx/qxstatus.h"
#include "entry_session.h"
#include "watchdog.h"

namespace {

using qxtest::EntryServer;
using qxtest::Watchdog;

// The end of a session under calls is raced 200 times; the other races,
// whose rounds cost more, half as often.
constexpr int kRounds = 200;
constexpr int kShortRounds = 100;
constexpr int kWorkers = 4;

// How a call ended, as the rules of the test see it.
enum class Outcome { Done, Gone, Wrong };

Outcome Classify(int32_t code, const QXStatusList &status) {
  if (code <= QX_RETURN_WARNING) return Outcome::Done;
  if (code == QX_RETURN_FATAL && status.numItems == 1 &&
      status.statusList[0].messageType == QX_MSG_ERROR && status.statusList[0].messageNum == 161)
    return Outcome::Gone;
  return Outcome::Wrong;
}

std::string Describe(int32_t code, const QXStatusList &status) {
  std::string text = "code " + std::to_string(code);
  for (uint32_t i = 0; i < status.numItems; ++i)
    text += ", message " + std::to_string(status.statusList[i].messageNum) + " " +
            (status.statusList[i].messageText != nullptr ? status.statusList[i].messageText : "");
  return text;
}

// One call of the mix the workers make: read the list of entries, read one
// entry, change it.
int32_t OneCall(QXControlStruct *control, int which, const char *id, QXStatusList *status) {
  QXEntryIdList idList{1, reinterpret_cast<QXEntryId *>(const_cast<char *>(id))};
  switch (which % 3) {
    case 0: {
      QXEntryListList list{};
      uint32_t matches = 0;
      int32_t code = QXGetListEntry(control, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list,
                                    &matches, status);
      FreeQXEntryListList(&list, 0);
      return code;
    }
    case 1: {
      QXFieldValueList got{};
      int32_t code = QXGetEntry(control, "Form", &idList, nullptr, &got, status);
      FreeQXFieldValueList(&got, 0);
      return code;
    }
    default: {
      QXFieldValueStruct item{};
      item.fieldId = 8;
      item.value.dataType = static_cast<QXDataType>(2);
      item.value.value.integerValue = which;
      QXFieldValueList values{1, &item};
      return QXSetEntry(control, "Form", &idList, &values, 0, 0, status);
    }
  }
}

// kWorkers threads that live through all rounds of a test. In each round
// every worker makes calls on a copy of the round's control record (the same
// session) until it finds the session gone, or, when the round's act leaves
// the session live, until the act is over. The act runs once every worker
// has finished one call, while they go on.
class Crew {
 public:
  Crew() {
    for (int w = 0; w < kWorkers; ++w) threads_.emplace_back([this, w] { Work(w); });
  }
  ~Crew() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    changed_.notify_all();
    for (std::thread &thread : threads_) thread.join();
  }

  // One round; returns the calls that broke the rules: a result that is
  // neither success nor the session gone, or the session gone while
  // `sessionEnds` is false.
  template <typename Act>
  std::vector<std::string> Round(const QXControlStruct &control, const char *id, Act act,
                                 bool sessionEnds) {
    std::unique_lock<std::mutex> hold(lock_);
    control_ = control;
    std::memcpy(id_, id, sizeof id_);
    sessionEnds_ = sessionEnds;
    stop_ = false;
    started_ = finished_ = 0;
    wrong_.clear();
    ++round_;
    changed_.notify_all();
    changed_.wait(hold, [this] { return started_ == kWorkers; });
    hold.unlock();
    act();
    hold.lock();
    stop_ = true;
    changed_.wait(hold, [this] { return finished_ == kWorkers; });
    return wrong_;
  }

 private:
  void Work(int w) {
    uint64_t done = 0;
    for (;;) {
      QXControlStruct mine;
      QXEntryId id;
      bool sessionEnds;
      {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return quit_ || round_ != done; });
        if (quit_) return;
        done = round_;
        mine = control_;
        std::memcpy(id, id_, sizeof id);
        sessionEnds = sessionEnds_;
      }
      QXStatusList status{};
      bool first = true;
      for (int n = w;; ++n) {
        int32_t code = OneCall(&mine, n, id, &status);
        Outcome outcome = Classify(code, status);
        std::lock_guard<std::mutex> hold(lock_);
        if (outcome == Outcome::Wrong || (outcome == Outcome::Gone && !sessionEnds))
          wrong_.push_back(Describe(code, status));
        FreeQXStatusList(&status, 0);
        if (first) {
          first = false;
          if (++started_ == kWorkers) changed_.notify_all();
        }
        if (outcome != Outcome::Done || stop_) break;
      }
      std::lock_guard<std::mutex> hold(lock_);
      if (++finished_ == kWorkers) changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::thread> threads_;
  uint64_t round_ = 0;
  bool quit_ = false;
  QXControlStruct control_{};
  QXEntryId id_{};
  bool sessionEnds_ = false;
  bool stop_ = false;
  int started_ = 0;
  int finished_ = 0;
  std::vector<std::string> wrong_;
};

class SessionRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workDir_.Enter("qxrace"));
    setenv("QXREGISTRYDIR", workDir_.path().c_str(), 1);
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QXTCPPORT");
    ASSERT_TRUE(workDir_.Leave());
  }

  static QXControlStruct NewControl() {
    QXControlStruct control{};
    std::strcpy(control.user, "Demo");
    std::strcpy(control.server, "127.0.0.1");
    std::strcpy(control.charset, "UTF-8");
    return control;
  }

  // A new session with one entry in the store to work on.
  void Open(QXControlStruct *control, QXEntryId id) {
    *control = NewControl();
    QXStatusList status{};
    ASSERT_EQ(QXInitialization(control, &status), 0) << Describe(-1, status);
    QXFieldValueStruct item{};
    item.fieldId = 8;
    item.value.dataType = static_cast<QXDataType>(2);
    QXFieldValueList values{1, &item};
    ASSERT_EQ(QXCreateEntry(control, "Form", &values, id, &status), 0) << Describe(-1, status);
    FreeQXStatusList(&status, 0);
  }

  // After the end of a session: its number, in the caller's record or in a
  // copy, names nothing.
  static void ExpectGone(QXControlStruct control, uintptr_t number) {
    QXStatusList status{};
    EXPECT_EQ(control.sessionId, 0u);
    control.sessionId = number;
    QXEntryId id = "000000000000001";
    int32_t code = OneCall(&control, 1, id, &status);
    EXPECT_EQ(Classify(code, status), Outcome::Gone) << Describe(code, status);
    FreeQXStatusList(&status, 0);
    EXPECT_EQ(QXTermination(&control, &status), QX_RETURN_FATAL);
    FreeQXStatusList(&status, 0);
  }

  // Rounds in which this thread ends a new session while the crew is in
  // calls on it; `alongside`, when given, runs on a thread of its own
  // meanwhile and returns what it found wrong.
  void TerminationRounds(const char *what, int rounds,
                         std::string (*alongside)(const char *id)) {
    Watchdog watchdog(what);
    for (int round = 0; round < rounds; ++round) {
      watchdog.Kick(round);
      QXControlStruct control;
      QXEntryId id;
      ASSERT_NO_FATAL_FAILURE(Open(&control, id));
      uintptr_t number = control.sessionId;
      int32_t ended = -1;
      std::string otherWrong;
      std::vector<std::string> wrong = crew_.Round(
          control, id,
          [&] {
            std::thread other;
            if (alongside != nullptr) other = std::thread([&] { otherWrong = alongside(id); });
            QXStatusList status{};
            ended = QXTermination(&control, &status);
            FreeQXStatusList(&status, 0);
            if (other.joinable()) other.join();
          },
          true);
      EXPECT_EQ(ended, 0);
      EXPECT_TRUE(wrong.empty()) << "round " << round << ": " << wrong.front();
      EXPECT_EQ(otherWrong, "") << "round " << round;
      ExpectGone(control, number);
      if (HasFailure()) return;
    }
  }

  EntryServer server_;
  qxtest::SessionWorkDir workDir_;
  Crew crew_;
};

TEST_F(SessionRaceTest, TerminationWhileFourThreadsAreInCallsOnTheSession) {
  TerminationRounds("termination under calls", kRounds, nullptr);
}

TEST_F(SessionRaceTest, DroppedConnectionsUnderCallsAreMadeAgain) {
  QXControlStruct control;
  QXEntryId id;
  ASSERT_NO_FATAL_FAILURE(Open(&control, id));
  Watchdog watchdog("dropped connections under calls");
  for (int round = 0; round < kShortRounds; ++round) {
    watchdog.Kick(round);
    int32_t dropped = -1;
    std::vector<std::string> wrong = crew_.Round(
        control, id,
        [&] {
          QXStatusList status{};
          dropped = QXCloseNetworkConnections(&control, &status);
          FreeQXStatusList(&status, 0);
        },
        false);
    EXPECT_EQ(dropped, 0);
    EXPECT_TRUE(wrong.empty()) << "round " << round << ": " << wrong.front();
    if (HasFailure()) break;
  }
  QXStatusList status{};
  EXPECT_EQ(QXTermination(&control, &status), 0);
  FreeQXStatusList(&status, 0);
}

TEST_F(SessionRaceTest, TerminationRacesTheOpeningOfAnotherSession) {
  // The other session opens, calls and ends while the first one ends.
  TerminationRounds("termination against a new session", kShortRounds, [](const char *id) {
    QXControlStruct fresh = NewControl();
    QXStatusList status{};
    std::string wrong;
    int32_t code = QXInitialization(&fresh, &status);
    if (code == 0) code = OneCall(&fresh, 1, id, &status);
    if (code != 0) wrong = Describe(code, status);
    FreeQXStatusList(&status, 0);
    if (QXTermination(&fresh, &status) != 0 && wrong.empty())
      wrong = "termination: " + Describe(-1, status);
    FreeQXStatusList(&status, 0);
    return wrong;
  });
}

}  // namespace
