// The threads layer switched on: recursive mutexes with their owner table,
// the per-thread data registry, reader-writer locks and conditions, with
// real threads. Waits are bounded; nothing asserts on durations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "cmn_threads.h"
#include "qx/cmn/osthread.h"

namespace {

using namespace qxtest;

// Each test builds its own mutexes, locks or conditions, starts helper threads by passing a Runner
// to Start and joins them with Join, and destroys its objects at the end. Helper threads report
// what they saw through atomics or captured text, which the main thread checks after Join.
// Eventually polls a condition and returns whether it became true, so the tests assert on it. A
// check made after Pause that something has not happened shows only that it did not happen during
// that pause.
class ThreadsLayer : public ThreadsLayerOn {};

TEST_F(ThreadsLayer, RecursiveMutexNeedsEveryReleaseBeforeAnotherThreadGetsIt) {
  _osmutex *m = OSMutexCreate();
  ASSERT_NE(m, nullptr);
  std::atomic<bool> allReleased{false}, acquired{false}, sawRelease{false};
  // Two acquisitions, so the helper thread needs two releases by this thread before its own
  // OSMutexWait can return.
  OSMutexWait(m);
  OSMutexWait(m);
  EXPECT_TRUE(OSMutexWaitIsPresentThisThread(m));
  Runner r{[&] {
    OSMutexWait(m);
    sawRelease = allReleased.load();
    acquired = true;
    EXPECT_TRUE(OSMutexWaitIsPresentThisThread(m));
    OSMutexRelease(m);
  }};
  _osthread *t = Start(r);
  ASSERT_NE(t, nullptr);
  OSMutexRelease(m);
  EXPECT_TRUE(OSMutexWaitIsPresentThisThread(m));  // one acquisition still held
  Pause();
  EXPECT_FALSE(acquired.load());
  // Set before the final release: the helper reads it only once it owns m, so it must read true,
  // and sawRelease proves it never got in early.
  allReleased = true;
  OSMutexRelease(m);
  EXPECT_FALSE(OSMutexWaitIsPresentThisThread(m));
  Join(t);
  EXPECT_TRUE(acquired.load());
  EXPECT_TRUE(sawRelease.load());
  OSMutexDestroy(m);
}

TEST_F(ThreadsLayer, RemoveThisThreadGivesUpEveryAcquisition) {
  _osmutex *a = OSMutexCreate();
  _osmutex *b = OSMutexCreate();
  OSMutexWait(a);
  OSMutexWait(a);
  OSMutexWait(b);
  // This drops all three acquisitions at once, two on a and one on b, with no matching releases;
  // without it the child would block on a forever.
  OSMutexWaitRemoveThisThread();
  EXPECT_FALSE(OSMutexWaitIsPresentThisThread(a));
  EXPECT_FALSE(OSMutexWaitIsPresentThisThread(b));
  std::atomic<int> taken{0};
  Runner r{[&] {
    OSMutexWait(a);
    OSMutexWait(b);
    taken = 2;
    OSMutexRelease(b);
    OSMutexRelease(a);
  }};
  Join(Start(r));
  EXPECT_EQ(taken.load(), 2);
  OSMutexDestroy(a);
  OSMutexDestroy(b);
}

TEST_F(ThreadsLayer, ReleaseByAThreadThatDoesNotHoldTheMutexIsRefused) {
  _osmutex *m = OSMutexCreate();
  OSMutexWait(m);
  std::string printed;
  Runner r{[&] {
    testing::internal::CaptureStdout();
    // A release from a non-holder prints "Error 1" to stdout and leaves ownership as it was, so
    // capture happens inside the helper thread, around this call alone.
    OSMutexRelease(m);
    printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(OSMutexWaitIsPresentThisThread(m));
  }};
  Join(Start(r));
  EXPECT_EQ(printed, "Error 1\n");
  EXPECT_TRUE(OSMutexWaitIsPresentThisThread(m));  // still the holder
  testing::internal::CaptureStdout();
  OSMutexRelease(m);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  OSMutexDestroy(m);
}

TEST_F(ThreadsLayer, RegistryKeepsOneEntryPerThreadAndHandsDataToNewThreads) {
  int first = 1, second = 2, child = 3;
  unsigned long self = OSGetCurrentThreadID();
  EXPECT_TRUE(OSSetThreadData(self, &first));
  // A second call with the same thread id replaces the entry; it does not add a second one, as the
  // read below shows.
  EXPECT_TRUE(OSSetThreadData(self, &second));
  EXPECT_EQ(OSGetThreadData(), &second);
  EXPECT_FALSE(OSSetCurrentThreadData(nullptr));
  OSSetThreaded();  // a second switch keeps the tables
  EXPECT_EQ(OSGetThreadData(), &second);

  std::atomic<void *> seen{nullptr};
  std::atomic<unsigned long> childId{0};
  Runner r{[&] {
    seen = OSGetThreadData();
    childId = OSGetCurrentThreadID();
  }};
  // Runner::Main receives &r and runs its lambda; &child is the third argument, the data the new
  // thread sees as its own.
  _osthread *t = OSThreadCreate(Runner::Main, &r, &child);
  ASSERT_NE(t, nullptr);
  Join(t);
  EXPECT_EQ(seen.load(), &child);  // registered before the thread runs
  EXPECT_NE(childId.load(), self);
  EXPECT_EQ(OSGetThreadData(), &second);
}

unsigned int ExitEarly(void *flag) {
  static_cast<std::atomic<bool> *>(flag)->store(true);
  OSThreadExit();
  // Setting false here would undo the first store, so ran being true after Join shows that
  // OSThreadExit never returned.
  static_cast<std::atomic<bool> *>(flag)->store(false);  // never reached
  return 9;
}

TEST_F(ThreadsLayer, ThreadExitEndsTheThreadAndNullHandlesAreHarmless) {
  std::atomic<bool> ran{false};
  _osthread *t = OSThreadCreate(ExitEarly, &ran, nullptr);
  ASSERT_NE(t, nullptr);
  Join(t);
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(OSThreadCreate(nullptr, nullptr, nullptr), nullptr);
  OSThreadTerminateWait(nullptr);
  OSThreadDestroy(nullptr);
  OSMutexDestroy(nullptr);
  OSConditionDestroy(nullptr);
}

TEST_F(ThreadsLayer, ReadersShareWritersExcludeAndWaitingWritersDoNotBlockReaders) {
  _osrdwr *rw = OSRWLockCreate();
  ASSERT_NE(rw, nullptr);
  std::atomic<int> inside{0};
  std::atomic<bool> readersDone{false}, writerIn{false}, writerOut{false}, writerSawReadersDone{false};
  std::atomic<bool> releaseReaders{false};
  // Each reader keeps its read lock until releaseReaders, which is what lets both be counted
  // inside at once.
  auto reader = [&] {
    OSRWLockReadWait(rw);
    ++inside;
    EXPECT_TRUE(Eventually([&] { return releaseReaders.load(); }));
    OSRWLockReadRelease(rw);
  };
  Runner r1{reader}, r2{reader};
  _osthread *t1 = Start(r1);
  _osthread *t2 = Start(r2);
  ASSERT_TRUE(Eventually([&] { return inside.load() == 2; }));  // two readers at once
  Runner w{[&] {
    OSRWLockWriteWait(rw);
    writerSawReadersDone = readersDone.load();
    writerIn = true;
    Pause();
    writerOut = true;
    OSRWLockWriteRelease(rw);
  }};
  _osthread *tw = Start(w);
  Pause();
  // The writer is queued behind the two readers that still hold the lock.
  EXPECT_FALSE(writerIn.load());
  // A reader may still enter while the writer waits.
  OSRWLockReadWait(rw);
  OSRWLockReadRelease(rw);
  // Set before the readers are released: the writer enters only after both leave, so it must see
  // true.
  readersDone = true;
  releaseReaders = true;
  Join(t1);
  Join(t2);
  ASSERT_TRUE(Eventually([&] { return writerIn.load(); }));
  EXPECT_TRUE(writerSawReadersDone.load());
  // While the writer holds the lock, a new reader waits for it.
  OSRWLockReadWait(rw);
  // This read wait is granted only after the writer's release, and writerOut was stored before
  // that release.
  EXPECT_TRUE(writerOut.load());
  OSRWLockReadRelease(rw);
  Join(tw);

  // The writer may take read locks itself.
  OSRWLockWriteWait(rw);
  OSRWLockReadWait(rw);
  OSRWLockReadRelease(rw);
  OSRWLockWriteRelease(rw);
  OSRWLockDestroy(rw);
}

TEST_F(ThreadsLayer, BroadcastWakesEveryWaiterAndASignalWithoutWaitersIsNotKept) {
  _osmutex *m = OSMutexCreate();
  _oscondition *cond = OSConditionCreate();
  std::atomic<int> waiting{0}, woken{0};
  bool go = false;  // guarded by m
  auto waiter = [&] {
    OSMutexWait(m);
    ++waiting;
    while (!go) OSConditionWait(cond, m);
    EXPECT_TRUE(OSMutexWaitIsPresentThisThread(m));  // the mutex is held again
    ++woken;
    OSMutexRelease(m);
  };
  Runner r{waiter};
  std::vector<_osthread *> threads;
  for (int i = 0; i < 3; ++i) threads.push_back(Start(r));
  ASSERT_TRUE(Eventually([&] { return waiting.load() == 3; }));
  // Each waiter counted itself while holding m and gives m up only inside OSConditionWait, so once
  // this thread holds m, all three are waiting.
  OSMutexWait(m);  // every waiter is asleep in the condition now
  go = true;
  OSConditionBroadcast(cond);
  OSMutexRelease(m);
  for (auto *t : threads) Join(t);
  EXPECT_EQ(woken.load(), 3);

  // A signal with nobody waiting is lost: the next waiter needs its own.
  OSConditionSignal(cond);
  std::atomic<bool> late{false};
  Runner l{[&] {
    OSMutexWait(m);
    // A marker written while holding m; the main thread's OSMutexWait below succeeds only after l
    // has released m inside OSConditionWait, so the signal after it finds l waiting.
    waiting = 100;
    OSConditionWait(cond, m);
    late = true;
    OSMutexRelease(m);
  }};
  _osthread *tl = Start(l);
  ASSERT_TRUE(Eventually([&] { return waiting.load() == 100; }));
  Pause();
  // l is still asleep, so the signal sent with no waiters was not kept.
  EXPECT_FALSE(late.load());
  OSMutexWait(m);
  OSConditionSignal(cond);
  OSMutexRelease(m);
  Join(tl);
  EXPECT_TRUE(late.load());
  OSConditionDestroy(cond);
  OSMutexDestroy(m);
}

}  // namespace
