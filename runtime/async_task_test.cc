/*
 * Checks when an AsyncTask counts as finished, that each way of waiting blocks until the task has
 * returned, that the task is copied, and that misuse is fatal. Notifications and atomics shared
 * with the task's thread fix the order of events.
 */
#include "runtime/async_task.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"
#include "runtime/testing/notification.h"

namespace lumo {
namespace {

using runtime_testing::Notification;

TEST(AsyncTask, ReportsFinishedOnceTheTaskReturnsBeforeAnyWait) {
  Notification release;
  std::atomic<bool> returned{false};
  AsyncTask<void> task([&] {
    release.WaitFor();
    returned = true;
  });
  // The task is still held at `release`, so it cannot have returned yet.
  EXPECT_FALSE(task.HasFinished());
  release.Notify();
  while (!task.HasFinished()) std::this_thread::yield();
  EXPECT_TRUE(returned);

  task.WaitUntilDone();
  task.WaitUntilDone();  // Already joined: returns at once.
  task.GetResult();
  EXPECT_TRUE(task.HasFinished());
}

TEST(AsyncTask, WaitsForTheTaskInEveryWayOfWaiting) {
  const std::function<void(std::unique_ptr<AsyncTask<void>>*)> kWaits[] = {
      [](std::unique_ptr<AsyncTask<void>>* task) { (*task)->WaitUntilDone(); },
      [](std::unique_ptr<AsyncTask<void>>* task) { (*task)->GetResult(); },
      [](std::unique_ptr<AsyncTask<void>>* task) { task->reset(); },
  };
  for (const auto& wait : kWaits) {
    std::atomic<bool> returned{false};
    Notification started;
    auto task = std::make_unique<AsyncTask<void>>([&] {
      started.Notify();
      // Long enough that a wait that does not wait would get ahead.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      returned = true;
    });
    // Waiting starts only once the task is running, so `returned` is still about 20 ms away.
    ASSERT_TRUE(started.WaitFor());
    wait(&task);
    EXPECT_TRUE(returned);
  }
}

TEST(AsyncTask, RunsACopyOfTheCallersTask) {
  std::atomic<int> runs{0};
  Notification release;
  auto original = std::make_unique<std::function<void()>>([&] {
    release.WaitFor();
    ++runs;
  });
  AsyncTask<void> task(*original);
  // Destroys the caller's function while the task is held; a thread using it by reference would
  // touch freed memory.
  original.reset();
  release.Notify();
  task.WaitUntilDone();
  EXPECT_EQ(runs, 1);
}

TEST(AsyncTaskDeathTest, FailsItsChecks) {
  // This style runs each death statement in a freshly executed process, which suits statements
  // that start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  nacre::StderrLogSink sink;
  EXPECT_DEATH(
      {
        nacre::SetLogSink(&sink);
        AsyncTask<void> task(nullptr);
      },
      R"(CHECK "task")");
  EXPECT_DEATH(
      {
        nacre::SetLogSink(&sink);
        std::atomic<AsyncTask<void>*> self{nullptr};
        Notification never;
        AsyncTask<void> task([&] {
          while (self == nullptr) std::this_thread::yield();
          // The thread may get here before `self` is assigned, hence the spin above.
          self.load()->WaitUntilDone();
        });
        self = &task;
        never.WaitFor();
      },
      R"re(CHECK "!thread_.IsCurrentThread\(\)")re");
}

}  // namespace
}  // namespace lumo
