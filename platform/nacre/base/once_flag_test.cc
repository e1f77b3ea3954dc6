/*
 * Checks that OnceFlag runs its function once and makes concurrent callers wait, that CallChecked
 * logs only on failure, and that StaticDeleter holds objects until exit and then frees them in
 * reverse order. Exit behaviour is observed from a child process, whose stderr text records the
 * order of events.
 */
#include "platform/nacre/base/once_flag.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/nacre/base/logging.h"

namespace nacre {
namespace {

TEST(OnceFlag, RunsOnceUnderConcurrentCallers) {
  OnceFlag flag;
  std::atomic<int> runs{0};
  std::atomic<int> finished_before_return{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 16; ++t) {
    threads.emplace_back([&] {
      flag.CallOnce([&runs] {
        // Keeps the run in progress long enough for other threads to arrive during it, so that
        // their waiting is really tested.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        runs.fetch_add(1);
      });
      // Every caller returns only after the one run has finished.
      if (runs.load() == 1) finished_before_return.fetch_add(1);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(finished_before_return.load(), 16);
}

TEST(OnceFlag, CallCheckedLogsOnlyWhenTheFunctionFails) {
  // Must be installed before the calls, as a line logged with no sink is dropped.
  ScopedLogCapture capture;
  OnceFlag::CallChecked([] { return true; });
  EXPECT_TRUE(capture.entries().empty());
  OnceFlag::CallChecked([] { return false; });
  ASSERT_EQ(capture.entries().size(), 1u);
  EXPECT_EQ(capture.entries()[0].severity, LogSeverity::kError);
}

// Reports its own deletion on stderr, for a child process's exit to show.
struct ReportsDeletion {
  explicit ReportsDeletion(const char* name) : name(name) {}
  ~ReportsDeletion() {
    std::fputs(name, stderr);
    std::fputs(" deleted;", stderr);
  }
  const char* name;
};

TEST(StaticDeleterDeathTest, DeletesObjectsAtExitNewestFirst) {
  // This style runs the test binary afresh for the child instead of only forking, so threads in
  // the parent cannot disturb it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StaticDeleter::Register(new ReportsDeletion("first"));
        StaticDeleter::Register(new ReportsDeletion("second"));
        StaticDeleter::Register(new ReportsDeletion("third"));
        std::fputs("exiting;", stderr);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "exiting;third deleted;second deleted;first deleted;");
}

TEST(StaticDeleter, KeepsObjectsUntilExit) {
  // Static because ~Probe writes to it during exit, long after this test's locals are gone.
  static bool deleted = false;
  struct Probe {
    ~Probe() { deleted = true; }
  };
  Probe* probe = StaticDeleter::Register(new Probe);
  EXPECT_NE(probe, nullptr);
  EXPECT_FALSE(deleted);
}

}  // namespace
}  // namespace nacre
