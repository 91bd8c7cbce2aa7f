// The threads layer before OSSetThreaded: every wait, release and registry
// call does nothing, and objects made then stay inert for good.
#include <gtest/gtest.h>

#include <atomic>

#include "qx/cmn/osthread.h"

namespace {

unsigned int TakeMutex(void *arg) {
  OSMutexWait(static_cast<_osmutex *>(arg));
  return 7;
}

TEST(ThreadsLayerOff, CallsDoNothingAndEarlyObjectsStayInert) {
  ASSERT_FALSE(OSIsThreaded());
  _osmutex *early = OSMutexCreate();
  ASSERT_NE(early, nullptr);
  OSMutexWait(early);
  OSMutexWait(early);  // would block forever on a real mutex held elsewhere
  EXPECT_FALSE(OSMutexWaitIsPresentThisThread(early));
  OSMutexRelease(early);
  int value = 5;
  EXPECT_FALSE(OSSetThreadData(OSGetCurrentThreadID(), &value));
  EXPECT_FALSE(OSSetCurrentThreadData(&value));
  EXPECT_EQ(OSGetThreadData(), nullptr);

  _osrdwr *rw = OSRWLockCreate();
  OSRWLockWriteWait(rw);
  OSRWLockReadWait(rw);  // a live lock would wait for its own writer here
  _oscondition *cond = OSConditionCreate();
  OSConditionWait(cond, early);  // returns at once

  // Threads run whether or not the layer is on.
  OSSetThreaded();
  EXPECT_TRUE(OSIsThreaded());
  OSMutexWait(early);
  _osthread *t = OSThreadCreate(TakeMutex, early, nullptr);
  ASSERT_NE(t, nullptr);
  OSThreadTerminateWait(t);  // the early mutex never blocks the other thread
  OSThreadDestroy(t);
  OSRWLockReadWait(rw);
  OSRWLockWriteWait(rw);
  OSMutexDestroy(early);
  OSRWLockDestroy(rw);
  OSConditionDestroy(cond);
}

}  // namespace
