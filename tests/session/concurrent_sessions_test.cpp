// Sessions on several threads against the loopback server, with calls
// enciphered: eight threads with a session each (entries created, read,
// listed and deleted, server information, a key renewal, recording switched
// on and off), the network connections closed from a ninth thread, and four
// threads sharing one session, whose calls the session's call lock
// serialises. Meant to run under ThreadSanitizer (-DQX_SANITIZE=thread); it
// checks results in any build.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "info_server.h"
#include "qx/api/entry.h"
#include "qx/api/entry_lists.h"
#include "qxtest/crypto_half.h"
#include "qxtest/entry_store.h"

namespace {

using namespace sessiontest;
using qxtest::CryptoHalf;

constexpr int kOwnSessions = 8;
constexpr int kSharers = 4;
constexpr int kRounds = 4;

// Threads wait here until `count` of them (or the test) have arrived.
class Gate {
 public:
  explicit Gate(int count) : left_(count) {}
  void Arrive() {
    std::lock_guard<std::mutex> hold(lock_);
    if (--left_ <= 0) opened_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> hold(lock_);
    opened_.wait(hold, [this] { return left_ <= 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  int left_;
};

// One thread's calls; failures are counted, not asserted, off the main thread.
struct Calls {
  QXControlStruct control;
  QXStatusList status{};
  int failures = 0;
  std::string firstFailure;

  void Check(bool ok, const char *what) {
    if (ok) return;
    if (failures++ == 0) {
      firstFailure = what;
      if (status.numItems > 0)
        firstFailure += " (" + std::to_string(status.statusList[0].messageNum) + ")";
    }
  }
  void Clear() { FreeQXStatusList(&status, 0); }

  // Creates an entry holding `number`, reads it back, lists the form, asks
  // the server's information and deletes the entry.
  void Round(int32_t number) {
    QXFieldValueStruct item{};
    item.fieldId = 8;
    item.value.dataType = QX_DATA_TYPE_INTEGER;
    item.value.value.integerValue = number;
    QXFieldValueList values{1, &item};
    QXEntryId id{};
    Check(QXCreateEntry(&control, "Form", &values, id, &status) < 2, "create");
    Clear();
    QXEntryIdList ids{1, &id};
    QXFieldValueList got{};
    Check(QXGetEntry(&control, "Form", &ids, nullptr, &got, &status) < 2, "get");
    bool found = false;
    for (uint32_t i = 0; i < got.count; ++i)
      found = found || (got.items[i].fieldId == 8 && got.items[i].value.dataType == QX_DATA_TYPE_INTEGER &&
                        got.items[i].value.value.integerValue == number);
    Check(found, "value read back");
    FreeQXFieldValueList(&got, 0);
    Clear();
    QXEntryListList list{};
    uint32_t matches = 0;
    Check(QXGetListEntry(&control, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches, &status) < 2,
          "list");
    Check(matches >= 1, "own entry listed");
    FreeQXEntryListList(&list, 0);
    Clear();
    uint32_t option = 1;
    QXServerInfoRequestList request{1, &option};
    QXServerInfoList info{};
    Check(QXGetServerInfo(&control, &request, &info, &status) < 2 && info.count == 1, "server info");
    FreeQXServerInfoList(&info, 0);
    Clear();
    Check(QXDeleteEntry(&control, "Form", &ids, 0, &status) < 2, "delete");
    Clear();
  }
};

class ConcurrentSessionsTest : public SessionServerTest {
 protected:
  void SetUp() override {
    SessionServerTest::SetUp();
    entries_.Install(server_.rpc());
    half_ = std::make_shared<CryptoHalf>();
    ASSERT_TRUE(half_->ok());
    CryptoHalf::Install(server_.rpc(), half_);
    server_.rpc().Handle(97, [this](const RpcCall &call) {
      return PolicyReply(call, half_->PublicKey(), 1, CryptoHalf::kDataAlgorithm, CryptoHalf::kKeyAlgorithm);
    });
    // Settings are read from the environment before any thread starts.
    setenv("QXTCPPORT", std::to_string(server_.port()).c_str(), 1);
  }

  qxtest::EntryStore entries_;
  std::shared_ptr<CryptoHalf> half_;
};

TEST_F(ConcurrentSessionsTest, EightSessionsOnEightThreadsWithTheNetworkClosedFromANinth) {
  std::vector<Calls> calls(kOwnSessions);
  // Each session's control record as it stood after initialisation, for the
  // ninth thread (the workers keep passing their own).
  std::vector<QXControlStruct> published(kOwnSessions);
  Gate opened(kOwnSessions);     // every session is open
  Gate halfway(kOwnSessions);    // every thread has run its first rounds
  Gate renewed(1);               // the server has forgotten the keys
  Gate closerDone(1);            // the ninth thread has stopped
  std::atomic<int> working{kOwnSessions};

  std::vector<std::thread> threads;
  for (int t = 0; t < kOwnSessions; ++t) {
    threads.emplace_back([&, t] {
      Calls &c = calls[t];
      c.control = control_;
      c.Check(QXInitialization(&c.control, &c.status) < 2, "initialization");
      c.Clear();
      published[t] = c.control;
      opened.Arrive();
      std::string log = workDir_.path() + "/thread" + std::to_string(t);
      for (int round = 0; round < kRounds; ++round) {
        if (round == kRounds / 2) {
          halfway.Arrive();
          renewed.Wait();
        }
        // Recording goes on and off on the first thread's session only.
        if (t == 0 && round % 2 == 0) {
          c.Check(QXStartRecording(&c.control, (log + ".cmd").c_str(), (log + ".res").c_str(), &c.status) < 2,
                  "start recording");
          c.Clear();
        }
        c.Round(t * 100 + round);
        if (t == 0 && round % 2 == 0) {
          c.Check(QXStopRecording(&c.control, &c.status) < 2, "stop recording");
          c.Clear();
        }
      }
      --working;
      // Termination waits for the ninth thread: it does not race the close.
      closerDone.Wait();
      c.Check(QXTermination(&c.control, &c.status) < 2, "termination");
      c.Clear();
    });
  }

  Calls closer;
  int closes = 0;
  std::thread ninth([&] {
    opened.Wait();
    while (working.load() > 0) {
      // The recording session too: its closes are recorded while its own
      // thread writes records and opens and closes the logs.
      for (int t = 0; t < kOwnSessions; ++t) {
        closer.control = published[t];
        closer.Check(QXCloseNetworkConnections(&closer.control, &closer.status) < 2, "close network");
        closer.Clear();
        ++closes;
      }
      std::this_thread::yield();
    }
    closerDone.Arrive();
  });

  halfway.Wait();
  int exchangesBefore = half_->Exchanges();
  half_->ForgetKeys();
  renewed.Arrive();

  for (std::thread &thread : threads) thread.join();
  ninth.join();

  for (int t = 0; t < kOwnSessions; ++t)
    EXPECT_EQ(calls[t].failures, 0) << "thread " << t << ": " << calls[t].firstFailure;
  EXPECT_EQ(closer.failures, 0) << closer.firstFailure;
  EXPECT_GT(closes, 0);
  // The recording session's result records, its own and the closes of the
  // ninth thread, were each written whole: every header is followed by its
  // return code, never by a line of another record.
  std::ifstream results(workDir_.path() + "/thread0.res");
  std::string line;
  int headers = 0;
  while (std::getline(results, line)) {
    if (line.size() < 8 || line.compare(line.size() - 8, 8, " results") != 0) continue;
    ++headers;
    std::string next;
    ASSERT_TRUE(std::getline(results, next)) << line;
    EXPECT_EQ(next.rfind("Return Code: ", 0), 0u) << line << " / " << next;
  }
  EXPECT_GE(headers, kRounds * 5 / 2);
  EXPECT_GE(exchangesBefore, kOwnSessions);
  // Every session agreed a new key after the server forgot the old ones
  // (a closed connection may add exchanges of its own).
  EXPECT_GE(half_->Exchanges(), exchangesBefore + kOwnSessions);
  // Every entry was deleted again.
  QXControlStruct control = control_;
  ASSERT_LT(QXInitialization(&control, &status_), 2);
  QXEntryListList list{};
  uint32_t matches = 99;
  EXPECT_LT(QXGetListEntry(&control, "Form", nullptr, nullptr, nullptr, 0, 0, 0, &list, &matches, &status_), 2);
  EXPECT_EQ(matches, 0u);
  FreeQXEntryListList(&list, 0);
  QXTermination(&control, &status_);
}

TEST_F(ConcurrentSessionsTest, FourThreadsShareOneSession) {
  ASSERT_LT(QXInitialization(&control_, &status_), 2);
  std::vector<Calls> calls(kSharers);
  std::vector<std::thread> threads;
  for (int t = 0; t < kSharers; ++t) {
    // Each thread passes its own copy of the session's control record.
    calls[t].control = control_;
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
        calls[t].Round(1000 + t * 100 + round);
    });
  }
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kSharers; ++t)
    EXPECT_EQ(calls[t].failures, 0) << "thread " << t << ": " << calls[t].firstFailure;
  // One session, one key.
  EXPECT_EQ(half_->Exchanges(), 1);
}

}  // namespace
