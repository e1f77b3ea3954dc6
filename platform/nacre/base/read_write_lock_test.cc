#include "platform/nacre/base/read_write_lock.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace nacre {
namespace {

// Writers must be alone; readers may overlap each other but never a writer.
TEST(ReadWriteLock, WritersExcludeEveryoneReadersShare) {
  ReadWriteLock lock;
  ReadLock read_lock(&lock);
  WriteLock write_lock(&lock);
  std::atomic<int> readers{0};
  std::atomic<int> writers{0};
  std::atomic<bool> violated{false};
  int guarded = 0;

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        std::lock_guard<WriteLock> guard(write_lock);
        if (writers.fetch_add(1) != 0 || readers.load() != 0) violated = true;
        ++guarded;
        writers.fetch_sub(1);
      }
    });
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        std::lock_guard<ReadLock> guard(read_lock);
        readers.fetch_add(1);
        if (writers.load() != 0) violated = true;
        readers.fetch_sub(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(violated);
  EXPECT_EQ(guarded, 4 * 2000);
}

TEST(ReadWriteLock, ReadersHoldTheLockTogether) {
  ReadWriteLock lock;
  ReadLock read_lock(&lock);
  read_lock.lock();
  // A second reader on another thread gets in while the first still holds
  // it. Should it be kept out, the first lets go after a while, so that the
  // test fails instead of hanging.
  std::promise<void> second_in;
  std::thread second([&read_lock, &second_in] {
    std::lock_guard<ReadLock> guard(read_lock);
    second_in.set_value();
  });
  const bool together =
      second_in.get_future().wait_for(std::chrono::seconds(10)) ==
      std::future_status::ready;
  read_lock.unlock();
  second.join();
  EXPECT_TRUE(together);
}

// The scoped guards take the mode they name, directly or through an adapter:
// readers get in beside a reader, and stay out while a writer holds the lock.
TEST(ReadWriteLock, GuardsTakeTheirMode) {
  ReadWriteLock lock;
  ReadLock read_lock(&lock);
  WriteLock write_lock(&lock);
  {
    ReadLockGuard first(&lock);
    std::thread second([&] { ReadLockGuard guard(&read_lock, &lock); });
    second.join();
  }
  std::atomic<int> readers_in{0};
  std::thread reader;
  {
    WriteLockGuard writer(&write_lock, &lock);
    reader = std::thread([&] {
      ReadLockGuard guard(&lock);
      readers_in.fetch_add(1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(readers_in.load(), 0);
  }
  reader.join();
  EXPECT_EQ(readers_in.load(), 1);
  WriteLockGuard again(&lock);  // Free again once both guards are gone.
}

}  // namespace
}  // namespace nacre
