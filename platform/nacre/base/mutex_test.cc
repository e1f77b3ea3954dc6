/*
 * Exercises Mutex, MutexLock and CondVar with real threads that share a Counter, whose value is
 * touched only while its mutex is held. The cases cover mutual exclusion, waiting for a signal, a
 * wait that times out, and releasing a lock in mid-scope.
 */
#include "platform/nacre/base/mutex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace nacre {
namespace {

struct Counter {
  Mutex mutex;
  CondVar changed;
  int value GUARDED_BY(mutex) = 0;
};

TEST(MutexTest, LockedIncrementsFromManyThreadsAllCount) {
  Counter counter;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&counter] {
      for (int i = 0; i < 10000; ++i) {
        MutexLock lock(&counter.mutex);
        ++counter.value;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  MutexLock lock(&counter.mutex);
  // 4 threads times 10000 increments; an update lost to a race would leave a smaller total.
  EXPECT_EQ(counter.value, 40000);
}

TEST(MutexTest, WaitReturnsOnceAnotherThreadSignalsUnderTheLock) {
  Counter counter;
  std::thread setter([&counter] {
    MutexLock lock(&counter.mutex);
    // If this runs before the main thread waits, the loop there sees 1 and never blocks, so the
    // early signal does no harm.
    counter.value = 1;
    counter.changed.SignalAll();
  });
  {
    MutexLock lock(&counter.mutex);
    while (counter.value == 0) counter.changed.Wait(&counter.mutex);
    EXPECT_EQ(counter.value, 1);
  }
  setter.join();
}

TEST(MutexTest, WaitForGivesUpAtItsDeadlineStillHoldingTheLock) {
  Counter counter;
  MutexLock lock(&counter.mutex);
  EXPECT_FALSE(
      counter.changed.WaitFor(&counter.mutex, std::chrono::milliseconds(5)));
  counter.value = 2;  // still held: the analysis and TSan both agree
  EXPECT_EQ(counter.value, 2);
}

TEST(MutexTest, AnUnlockedScopeLetsAnotherThreadIn) {
  Counter counter;
  MutexLock lock(&counter.mutex);
  // Without this release, the other thread would block on the mutex while join() waits for it, a
  // deadlock.
  lock.Unlock();
  std::thread other([&counter] {
    MutexLock other_lock(&counter.mutex);
    counter.value = 3;
  });
  other.join();
  lock.Lock();
  EXPECT_EQ(counter.value, 3);
}

}  // namespace
}  // namespace nacre
