// Per-thread tables of locals and the named mutex pool, with the threads
// layer on and real threads. Waits are bounded; nothing asserts on durations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "cmn_threads.h"
#include "qx/cmn/lclst.h"

namespace {

using namespace qxtest;

class LayerOn : public ThreadsLayerOn {};

TEST_F(LayerOn, EveryThreadHasItsOwnTable) {
  CGNLclSt *locals = CGNLclSt::Instance();
  char names[6][3] = {"v0", "v1", "v2", "v3", "v4", "v5"};
  int values[6] = {};
  EXPECT_EQ(locals->SetLocalVariable(names[0], &values[0]), -1);  // no table on this thread yet
  EXPECT_EQ(locals->GetIndex(names[0]), -1);
  ASSERT_TRUE(locals->Init(5));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(locals->SetLocalVariable(names[i], &values[i]), i);
  EXPECT_EQ(locals->SetLocalVariable(names[5], &values[5]), -1);

  std::atomic<bool> checked{false};
  Runner other{[&] {
    EXPECT_EQ(locals->GetLocalVariable(names[0]), nullptr);  // this thread has no table
    EXPECT_TRUE(locals->Init(2));
    int mine = 0;
    EXPECT_EQ(locals->SetLocalVariable(names[3], &mine), 0);
    EXPECT_EQ(locals->GetLocalVariable(names[3]), &mine);
    checked = true;
  }};
  Join(Start(other));
  EXPECT_TRUE(checked.load());
  EXPECT_EQ(locals->GetLocalVariable(names[3]), &values[3]);
  EXPECT_EQ(locals->GetIndex(names[3]), 3);
  locals->UnsetLocalVariable(static_cast<char *>(nullptr));
  EXPECT_EQ(locals->SetLocalVariable(names[5], &values[5]), 0);
  locals->UnsetLocalVariable(static_cast<char *>(nullptr));
}

TEST_F(LayerOn, ASecondThreadWaitsForANameUntilTheHolderReleasesIt) {
  CGNGlobalNamedMutexPool *pool = CGNGlobalNamedMutexPool::GetInstance();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(CGNGlobalNamedMutexPool::GetInstance(), pool);
  const CGNString name("shared"), other("other");
  pool->ReleaseNamedMutex(CGNString("never used"));  // does nothing

  ASSERT_TRUE(pool->WaitNamedMutex(name));
  ASSERT_TRUE(pool->WaitNamedMutex(name));  // the holder may take it again
  std::atomic<bool> acquired{false}, released{false}, sawRelease{false}, otherNameFree{false};
  Runner second{[&] {
    // Waiting for one name never blocks work on another.
    EXPECT_TRUE(pool->WaitNamedMutex(other));
    pool->ReleaseNamedMutex(other);
    otherNameFree = true;
    EXPECT_TRUE(pool->WaitNamedMutex(name));
    sawRelease = released.load();
    acquired = true;
    pool->ReleaseNamedMutex(name);
  }};
  _osthread *t = Start(second);
  ASSERT_TRUE(Eventually([&] { return otherNameFree.load(); }));
  pool->ReleaseNamedMutex(name);
  Pause();
  EXPECT_FALSE(acquired.load());  // one acquisition is still held
  released = true;
  pool->ReleaseNamedMutex(name);
  Join(t);
  EXPECT_TRUE(acquired.load());
  EXPECT_TRUE(sawRelease.load());
}

TEST_F(LayerOn, AReleaseByAThreadThatDoesNotHoldTheNameIsIgnored) {
  CGNNamedMutexPool pool;
  ASSERT_TRUE(pool.Init());
  const CGNString name("guarded");
  ASSERT_TRUE(pool.WaitNamedMutex(name));
  std::string printed;
  Runner intruder{[&] {
    testing::internal::CaptureStdout();
    pool.ReleaseNamedMutex(name);
    pool.RelIfWaitNamedMutex(name);
    printed = testing::internal::GetCapturedStdout();
  }};
  Join(Start(intruder));
  EXPECT_EQ(printed, "Error 1\nError 1\n");

  // The holder still holds it: another thread still has to wait.
  std::atomic<bool> acquired{false}, released{false}, sawRelease{false};
  Runner waiter{[&] {
    EXPECT_TRUE(pool.WaitNamedMutex(name));
    sawRelease = released.load();
    acquired = true;
    pool.RelIfWaitNamedMutex(name);
  }};
  _osthread *t = Start(waiter);
  Pause();
  EXPECT_FALSE(acquired.load());
  released = true;
  pool.RelIfWaitNamedMutex(name);
  Join(t);
  EXPECT_TRUE(sawRelease.load());
}

}  // namespace
