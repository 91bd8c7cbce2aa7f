// Helpers for tests that run real threads through the class library's
// threads layer: bounded waits and a thread body from a lambda.
#ifndef QX_TESTS_SUPPORT_CMN_THREADS_H
#define QX_TESTS_SUPPORT_CMN_THREADS_H

#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "qx/cmn/osthread.h"

namespace qxtest {

// Waits up to ten seconds for a condition; false when it never held.
inline bool Eventually(const std::function<bool()> &pred) {
  for (int i = 0; i < 10000; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return pred();
}

// A short pause that gives a wrongly unblocked thread the chance to show it.
inline void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

struct Runner {
  std::function<void()> body;
  static unsigned int Main(void *p) {
    static_cast<Runner *>(p)->body();
    return 0;
  }
};

inline _osthread *Start(Runner &r) { return OSThreadCreate(Runner::Main, &r, nullptr); }

inline void Join(_osthread *t) {
  OSThreadTerminateWait(t);
  OSThreadDestroy(t);
}

// A suite whose tests run with the threads layer switched on.
class ThreadsLayerOn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { OSSetThreaded(); }
};

}  // namespace qxtest

#endif
