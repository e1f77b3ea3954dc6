#include "runtime/platform_thread.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"
#include "runtime/internal/virtual_slot.h"
#include "runtime/testing/notification.h"

namespace lumo {
namespace {

using runtime_testing::Notification;

void WaitUntilFinished(const PlatformThread& thread) {
  while (thread.IsRunning()) std::this_thread::yield();
}

TEST(PlatformThread, WalksIdleRunningFinishedIdle) {
  PlatformThread thread;
  Notification release;
  std::atomic<bool> current_inside{false};

  // Idle.
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.Join());

  // Running.
  ASSERT_TRUE(thread.Run([&] {
    current_inside = thread.IsCurrentThread();
    release.WaitFor();
  }));
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.IsCurrentThread());
  EXPECT_FALSE(thread.Run([] {}));

  // Finished, not joined: still refuses a second function.
  release.Notify();
  WaitUntilFinished(thread);
  EXPECT_TRUE(current_inside);
  EXPECT_FALSE(thread.IsCurrentThread());
  EXPECT_FALSE(thread.Run([] {}));

  // Joined: idle again, and the same object runs a new thread.
  EXPECT_TRUE(thread.Join());
  EXPECT_FALSE(thread.Join());
  std::atomic<int> runs{0};
  ASSERT_TRUE(thread.Run([&runs] { ++runs; }));
  EXPECT_TRUE(thread.Join());
  EXPECT_EQ(runs, 1);
}

TEST(PlatformThread, RefusesAnEmptyFunction) {
  PlatformThread thread;
  EXPECT_FALSE(thread.Run(nullptr));
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_FALSE(thread.Join());
}

TEST(PlatformThread, IsRunningFromTheStartOfAShortFunction) {
  // Run returns only after the thread has started; a function that returns at
  // once may already have finished by then, but it did run.
  PlatformThread thread;
  std::atomic<bool> running_inside{false};
  ASSERT_TRUE(thread.Run([&] { running_inside = thread.IsRunning(); }));
  EXPECT_TRUE(thread.Join());
  EXPECT_TRUE(running_inside);
  EXPECT_FALSE(thread.IsRunning());
}

TEST(PlatformThread, DestructorWaitsForTheFunction) {
  std::atomic<bool> returned{false};
  Notification started;
  {
    PlatformThread thread;
    ASSERT_TRUE(thread.Run([&] {
      started.Notify();
      // Long enough that a destructor that does not wait would get ahead.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      returned = true;
    }));
    ASSERT_TRUE(started.WaitFor());
  }
  EXPECT_TRUE(returned);
}

TEST(PlatformThread, KeepsTheSlotOrderOfTheThreadInterface) {
  using internal::VirtualSlot;
  // Slots 0 and 1 hold the destructor pair.
  EXPECT_EQ(VirtualSlot(&Thread::Run), 2);
  EXPECT_EQ(VirtualSlot(&Thread::Join), 3);
  EXPECT_EQ(VirtualSlot(&Thread::IsRunning), 4);
  EXPECT_EQ(VirtualSlot(&Thread::IsCurrentThread), 5);
  EXPECT_EQ(VirtualSlot(&PlatformThread::Run), 2);
}

TEST(PlatformThreadDeathTest, JoinFromItsOwnFunctionFailsTheCheck) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        nacre::StderrLogSink sink;
        nacre::SetLogSink(&sink);
        PlatformThread thread;
        Notification done;
        thread.Run([&] {
          thread.Join();
          done.Notify();
        });
        done.WaitFor();
      },
      R"re(CHECK "\(thread_->get_id\(\)\) != \(std::this_thread::get_id\(\)\)")re");
}

}  // namespace
}  // namespace lumo
