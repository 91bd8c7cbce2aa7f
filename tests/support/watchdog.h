// Bounds the rounds of a test that could hang: the program aborts when a
// round does not end in time, so a hang fails the test at once instead of
// stalling the suite. Each round kicks the watchdog.
#ifndef QX_TESTS_SUPPORT_WATCHDOG_H
#define QX_TESTS_SUPPORT_WATCHDOG_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace qxtest {

class Watchdog {
 public:
  explicit Watchdog(const char *what, std::chrono::seconds limit = std::chrono::seconds(60))
      : what_(what), limit_(limit), thread_([this] { Watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  void Kick(int round) {
    std::lock_guard<std::mutex> hold(lock_);
    round_ = round;
    ++kicks_;
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> hold(lock_);
    while (!done_) {
      uint64_t seen = kicks_;
      if (!changed_.wait_for(hold, limit_, [&] { return done_ || kicks_ != seen; })) {
        std::fprintf(stderr, "watchdog: round %d of %s did not end in time\n", round_, what_);
        std::abort();
      }
    }
  }
  const char *what_;
  std::chrono::seconds limit_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool done_ = false;
  uint64_t kicks_ = 0;
  int round_ = 0;
  std::thread thread_;
};

}  // namespace qxtest

#endif
