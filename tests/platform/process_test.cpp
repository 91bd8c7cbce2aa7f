// Recursive locks, thread-local slots and the per-thread last error.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qxwin/qxwin.h"

namespace {

// Runs fn on a new thread and waits for it.
template <class Fn>
void OnOtherThread(Fn fn) {
  // A fresh thread owns nothing, so lock ownership, TLS slots and the last error start clean
  // there. join makes the lambda's writes to captured variables visible once this returns.
  std::thread t(fn);
  t.join();
}

TEST(CriticalSection, ReentersOnItsThreadAndExcludesOthers) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000));
  EnterCriticalSection(&cs);
  // The section is now entered twice on this thread, so two LeaveCriticalSection calls are needed
  // before another thread can enter.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters again
  BOOL other = TRUE;
  OnOtherThread([&] { other = TryEnterCriticalSection(&cs); });
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  OnOtherThread([&] { other = TryEnterCriticalSection(&cs); });
  EXPECT_FALSE(other) << "held until every entry is left";
  LeaveCriticalSection(&cs);
  OnOtherThread([&] {
    // The other thread leaves after a successful entry, so the section is free when
    // DeleteCriticalSection runs.
    other = TryEnterCriticalSection(&cs);
    if (other) LeaveCriticalSection(&cs);
  });
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, SerializesNestedUpdatesAcrossThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        EnterCriticalSection(&cs);
        // Each pass enters twice, testing recursion under contention. With 4 threads of 5000
        // passes the count must be exactly 20000, and any lost update would lower it.
        EnterCriticalSection(&cs);
        long seen = counter;
        counter = seen + 1;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  }
  for (auto &t : threads) t.join();
  EXPECT_EQ(20000, counter);
  DeleteCriticalSection(&cs);
}

TEST(ThreadLocalSlots, EachThreadSeesItsOwnValue) {
  DWORD a = TlsAlloc();
  DWORD b = TlsAlloc();
  ASSERT_NE(TLS_OUT_OF_INDEXES, a);
  ASSERT_NE(TLS_OUT_OF_INDEXES, b);
  ASSERT_NE(a, b);
  int mine = 1, theirs = 2;
  ASSERT_TRUE(TlsSetValue(a, &mine));
  // Setting 99 first shows that a successful TlsGetValue clears the last error, which is what
  // tells a stored null apart from a failure.
  SetLastError(99);
  EXPECT_EQ(&mine, TlsGetValue(a));
  EXPECT_EQ(0u, GetLastError()) << "a successful read clears the last error";
  EXPECT_EQ(nullptr, TlsGetValue(b));
  void *seen_before = &mine;
  void *seen_after = nullptr;
  OnOtherThread([&] {
    seen_before = TlsGetValue(a);
    TlsSetValue(a, &theirs);
    seen_after = TlsGetValue(a);
  });
  // A slot reads null on a thread that never set it, and the other thread's value leaves this
  // thread's value in place.
  EXPECT_EQ(nullptr, seen_before);
  EXPECT_EQ(&theirs, seen_after);
  EXPECT_EQ(&mine, TlsGetValue(a));
  EXPECT_TRUE(TlsFree(a));
  EXPECT_TRUE(TlsFree(b));

  SetLastError(0);
  // TLS_OUT_OF_INDEXES is refused by get, set and free alike.
  EXPECT_EQ(nullptr, TlsGetValue(TLS_OUT_OF_INDEXES));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_FALSE(TlsSetValue(TLS_OUT_OF_INDEXES, &mine));
  EXPECT_FALSE(TlsFree(TLS_OUT_OF_INDEXES));
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(5);
  DWORD other_initial = 1, other_after = 0;
  OnOtherThread([&] {
    other_initial = GetLastError();
    SetLastError(ERROR_BADDB);
    other_after = GetLastError();
  });
  // A new thread starts with last error 0, and its change never reaches this thread's 5.
  EXPECT_EQ(0u, other_initial);
  EXPECT_EQ(static_cast<DWORD>(ERROR_BADDB), other_after);
  EXPECT_EQ(5u, GetLastError());
}

}  // namespace
