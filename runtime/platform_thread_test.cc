#include "runtime/platform_thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"
#include "runtime/testing/notification.h"
#include "runtime/testing/virtual_slot.h"

namespace lumo {
namespace {

using runtime_testing::Notification;
using runtime_testing::ReturnsInTime;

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

// One thread calls Run while another keeps calling Join: each Join waits for
// the function it finds (or finds none), and the new thread is never kept
// from starting by a Join.
TEST(PlatformThread, JoinRacingRunFromAnotherThread) {
  const auto race = [] {
    constexpr int kRounds = 500;
    PlatformThread thread;
    for (int round = 0; round < kRounds; ++round) {
      std::atomic<bool> finished{false};
      std::atomic<bool> joined_early{false};
      std::thread joiner([&] {
        while (!thread.Join()) std::this_thread::yield();
        // Waited for the function, whoever returned first.
        if (!finished) joined_early = true;
      });
      ASSERT_TRUE(thread.Run([&finished, round] {
        if (round % 2 == 1) std::this_thread::yield();
        finished = true;
      }));
      joiner.join();
      ASSERT_FALSE(joined_early) << "round " << round;
      EXPECT_FALSE(thread.IsRunning());
      EXPECT_FALSE(thread.Join());
    }
  };
  EXPECT_TRUE(ReturnsInTime(race));
}

// What every copy of a function sees of its thread.
struct Watch {
  PlatformThread thread;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> ran{false};
  std::atomic<bool> died_late{false};
};

// A function that is one shared pointer, copied without throwing: some
// standard libraries keep such a target inside the function object and copy
// it on every move, leaving the moved-from object with a copy. A copy that
// dies on the caller of Run after the thread started, or on the new thread
// after the running flag cleared, died late.
class WatchedFunction {
 public:
  explicit WatchedFunction(std::shared_ptr<Watch> watch)
      : watch_(std::move(watch)) {}
  WatchedFunction(const WatchedFunction&) = default;
  WatchedFunction(WatchedFunction&&) = default;
  WatchedFunction& operator=(const WatchedFunction&) = default;
  WatchedFunction& operator=(WatchedFunction&&) = default;
  ~WatchedFunction() {
    if (!watch_) return;  // Moved from.
    const bool running = watch_->thread.IsRunning();
    const bool late = std::this_thread::get_id() == watch_->caller
                          ? running || watch_->ran
                          : !running;
    if (late) watch_->died_late = true;
  }
  void operator()() const { watch_->ran = true; }

 private:
  std::shared_ptr<Watch> watch_;
};

TEST(PlatformThread, NoCopyOfTheFunctionOutlivesItsRun) {
  auto watch = std::make_shared<Watch>();
  ASSERT_TRUE(watch->thread.Run(WatchedFunction(watch)));
  EXPECT_TRUE(watch->thread.Join());
  EXPECT_TRUE(watch->ran);
  EXPECT_FALSE(watch->died_late);
  EXPECT_EQ(watch.use_count(), 1);
}

TEST(PlatformThread, KeepsTheSlotOrderOfTheThreadInterface) {
  using runtime_testing::VirtualSlot;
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
