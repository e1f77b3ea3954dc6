/*
 * Drives the process-wide main run loop and operation queues from the test thread and checks what
 * ran, in which order and on which thread. The RunLoopTest cases post work directly, through the
 * dispatch functions or through performSelector, then move the virtual clock by hand, so their
 * delays cost no real time. The cases on private operation queues use real threads, so they
 * synchronise through promises, locks or waitUntilAllOperationsAreFinished, with real timeouts
 * only as upper bounds. Many blocks capture locals by reference, so a case waits for them before
 * it returns.
 */
#include "platform/uikit/run_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/testing/toolkit_reset.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The cases count from a clock at 0 and an empty queue: one expects now_ns() to be exactly
// 30000000 after a 30 ms advance, although MainRunLoop::Get() is the same object for the whole
// process.
class RunLoopTest : public ::testing::Test {
 protected:
  // A member rather than a local, so that it spans the whole test body, from before the first post
  // until after the last check.
  uikit_testing::ScopedToolkitReset reset_;
  MainRunLoop& loop_ = MainRunLoop::Get();
};

TEST_F(RunLoopTest, RunsTasksByDueTimeAndEqualTimesInSubmissionOrder) {
  struct Post {
    const char* name;
    int64_t delay_ms;  // -1: dispatch_async.
  };
  // The four posts due at 0 are mixed between the delayed ones, so sorting by due time alone would
  // not fix their order. "zero" goes through dispatch_after yet keeps its place between async2 and
  // async3, and "late" is posted second but runs last.
  const Post kPosts[] = {{"async1", -1}, {"late", 30}, {"early", 10},
                         {"async2", -1}, {"zero", 0},  {"early2", 10},
                         {"async3", -1}};
  std::vector<std::string> ran;
  std::vector<int64_t> clock_at_run;
  for (const Post& post : kPosts) {
    auto record = [&ran, &clock_at_run, this, name = post.name] {
      ran.push_back(name);
      clock_at_run.push_back(loop_.now_ns() / 1000000);
    };
    if (post.delay_ms < 0) {
      dispatch_async(dispatch_get_main_queue(), record);
    } else {
      dispatch_after(dispatch_time(DISPATCH_TIME_NOW, post.delay_ms * 1000000),
                     dispatch_get_main_queue(), record);
    }
  }
  EXPECT_TRUE(ran.empty()) << "nothing runs during the posting calls";
  // This leaves the clock at 0, so only the four tasks due at 0 run; those at 10 and 30 ms need
  // the advance below.
  loop_.RunUntilIdle();
  EXPECT_THAT(ran, ElementsAre("async1", "async2", "zero", "async3"));
  loop_.AdvanceBy(std::chrono::milliseconds(30));
  EXPECT_THAT(ran, ElementsAre("async1", "async2", "zero", "async3", "early",
                               "early2", "late"));
  EXPECT_THAT(clock_at_run, ElementsAre(0, 0, 0, 0, 10, 10, 30))
      << "each task sees the clock at its own due time";
  EXPECT_EQ(loop_.now_ns(), 30000000);
}

TEST_F(RunLoopTest, TasksPostedWhileAdvancingRunAtTheirOwnDueTime) {
  std::vector<int64_t> times;
  // Delays count from the clock as the posting task sees it, here 5 ms, not from the 100 ms at
  // which the advance ends. The inner PostAfter is thus due at 5 + 5 = 10 ms, and the Post, though
  // made after it, is due at 5 ms and runs first.
  loop_.PostAfter(5000000, [&] {
    times.push_back(loop_.now_ns());
    loop_.PostAfter(5000000, [&] { times.push_back(loop_.now_ns()); });
    loop_.Post([&] { times.push_back(loop_.now_ns()); });
  });
  loop_.AdvanceBySeconds(0.1);
  EXPECT_THAT(times, ElementsAre(5000000, 5000000, 10000000));
}

class Target : public NSObject {};

TEST_F(RunLoopTest, CancelsDelayedPerformsByTargetOnly) {
  auto a = New<Target>();
  auto b = New<Target>();
  std::vector<std::string> ran;
  a->performSelector([&] { ran.push_back("a1"); }, 0);
  a->performSelector([&] { ran.push_back("a2"); }, 1.0);
  b->performSelector([&] { ran.push_back("b"); }, 0.5);
  // a1 and a2 are both still queued here, so both go, while b's perform stays. a3 is posted after
  // the cancel and is not touched by it; being due at 0, it runs before b at 0.5 s.
  NSObject::cancelPreviousPerformRequestsWithTarget(a.get());
  a->performSelector([&] { ran.push_back("a3"); }, 0);
  loop_.AdvanceBySeconds(2);
  EXPECT_THAT(ran, ElementsAre("a3", "b"));
}

TEST_F(RunLoopTest, DelayedPerformKeepsItsTargetAlive) {
  std::weak_ptr<Target> weak;
  bool ran = false;
  {
    auto target = New<Target>();
    weak = target;
    target->performSelector([&] { ran = true; }, 0.25);
  }
  // The block above dropped the test's only strong reference, so the queued perform must be what
  // holds the target. The check after the run shows that it lets go again.
  EXPECT_FALSE(weak.expired());
  // Advancing by exactly the delay is enough, because a task due at the very end of an advance
  // still runs.
  loop_.AdvanceBySeconds(0.25);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(weak.expired());
}

TEST_F(RunLoopTest, CancelRemovesOnlyQueuedTasks) {
  bool ran = false;
  const MainRunLoop::TaskId task = loop_.Post([&] { ran = true; });
  EXPECT_TRUE(loop_.Cancel(task));
  // The id is used up by the first Cancel, so the second finds nothing to remove and returns
  // false.
  EXPECT_FALSE(loop_.Cancel(task));
  loop_.RunUntilIdle();
  EXPECT_FALSE(ran);
}

TEST_F(RunLoopTest, MainQueueTakesTasksFromOtherThreadsInOrder) {
  EXPECT_TRUE(NSThread::isMainThread());
  std::vector<int> ran;
  std::thread poster([&] {
    EXPECT_FALSE(NSThread::isMainThread());
    for (int i = 0; i < 100; ++i) {
      // A single thread posts, so the submission order is the order of i. The vector needs no
      // lock: the blocks run on the main thread, which also evaluates the condition passed to
      // RunUntil.
      dispatch_async(dispatch_get_main_queue(), [&ran, i] {
        EXPECT_TRUE(NSThread::isMainThread());
        ran.push_back(i);
      });
    }
  });
  EXPECT_TRUE(loop_.RunUntil([&] { return ran.size() == 100; },
                             std::chrono::seconds(10)));
  // Reached even when RunUntil timed out, since that check is an EXPECT; destroying a thread that
  // was not joined would end the process.
  poster.join();
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[static_cast<size_t>(i)] = i;
  EXPECT_THAT(ran, ElementsAreArray(expected));
}

TEST_F(RunLoopTest, DispatchOnceRunsOnceUnderConcurrentCallers) {
  static dispatch_once_t once;
  std::atomic<int> calls{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] { dispatch_once(&once, [&] { ++calls; }); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(RunLoopTest, SecondsConvertToNanosecondsSaturatingAsTheTargetDoes) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // 1e-10 s is 0.1 ns, which truncation makes 0. Infinities and finite values out of range must
  // saturate to the same ends.
  const struct {
    double seconds;
    int64_t want;
  } kCases[] = {
      {1.5, 1500000000}, {-0.25, -250000000},
      {1e-10, 0},        {1e10, kMax},  // 1e19 ns is past 2^63.
      {-1e10, kMin},     {kInf, kMax},
      {-kInf, kMin},     {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(SecondsToNanoseconds(c.seconds), c.want);
  }
}

TEST_F(RunLoopTest, ATimeBeyondTheClocksRangeNeverComes) {
  // The clock must leave 0 first: from 0, a delta of kMax would land exactly on the last valid
  // time, while from 2 s the sum is 2000000000 past it.
  loop_.AdvanceBySeconds(2);
  const int64_t kMax = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(dispatch_time(DISPATCH_TIME_NOW, kMax), DISPATCH_TIME_FOREVER);
  // Forever absorbs the delta; plain unsigned arithmetic would give a time one below it, which no
  // longer means never.
  EXPECT_EQ(dispatch_time(DISPATCH_TIME_FOREVER, -1), DISPATCH_TIME_FOREVER);
  std::vector<std::string> ran;
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, kMax),
                 dispatch_get_main_queue(), [&ran] { ran.push_back("never"); });
  EXPECT_EQ(loop_.pending_count(), 0u);
  // A delayed perform that far away waits at the clock's end.
  auto target = New<NSObject>();
  target->performSelector([&ran] { ran.push_back("perform"); },
                          std::numeric_limits<double>::infinity());
  dispatch_after(dispatch_time(DISPATCH_TIME_NOW, SecondsToNanoseconds(1)),
                 dispatch_get_main_queue(), [&ran] { ran.push_back("1 s"); });
  // 1e9 s is 1e18 ns, still short of the clock's end at about 9.2e18, so the 1 s task runs and the
  // infinite perform stays queued as the one pending task.
  loop_.AdvanceBySeconds(1e9);
  EXPECT_THAT(ran, ElementsAre("1 s"));
  EXPECT_EQ(loop_.pending_count(), 1u);
}

TEST(NSOperationQueue, PrivateQueueRunsOperationsOneAtATimeOnItsThread) {
  auto queue = New<NSOperationQueue>();
  queue->setMaxConcurrentOperationCount(1);
  ASSERT_TRUE(queue->respondsToSelector("setQualityOfService:"));
  queue->setQualityOfService(NSQualityOfServiceUserInteractive);
  EXPECT_EQ(queue->qualityOfService(), NSQualityOfServiceUserInteractive);
  std::atomic<int> running{0};
  std::atomic<int> overlaps{0};
  std::vector<int> order;  // Written only by the queue's operations.
  std::atomic<bool> saw_main{false}, saw_wrong_queue{false};
  for (int i = 0; i < 50; ++i) {
    queue->addOperationWithBlock([&, i] {
      // A count above 1 means that another operation is between its increment and its decrement.
      // The counters are atomic because a queue that did overlap would touch them from several
      // threads.
      if (++running > 1) ++overlaps;
      if (NSThread::isMainThread()) saw_main = true;
      if (NSOperationQueue::currentQueue() != queue) saw_wrong_queue = true;
      order.push_back(i);
      --running;
    });
  }
  // Once this returns no operation writes `order` any more, so the checks below can read it
  // without a lock.
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_FALSE(saw_main.load());
  EXPECT_FALSE(saw_wrong_queue.load());
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(NSOperationQueue, RunsUpToTheMaximumCountAtOnce) {
  // Each operation waits until `limit` of them run together (or a generous
  // time has passed), so the count reached shows how many may run at once.
  struct Case {
    NSInteger max_count;  // 0: left at the default.
    int limit;
  };
  const Case kCases[] = {
      {0, static_cast<int>(NSOperationQueue::kDefaultMaxConcurrentOperations)},
      {2, 2},
      {1, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.max_count);
    auto queue = New<NSOperationQueue>();
    // Skipping the call for 0 keeps the queue's own -1, which stands for
    // kDefaultMaxConcurrentOperations; passing 0 on would stop the queue.
    if (c.max_count > 0) queue->setMaxConcurrentOperationCount(c.max_count);
    std::mutex mu;
    std::condition_variable changed;
    int running = 0;
    int most = 0;
    // One deadline shared by all operations of a case, so a queue that runs too few at once costs
    // about 5 s in total, not 5 s for each operation.
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Three times the limit leaves surplus work queued, so a queue that ignored its limit could
    // push `most` above it: with a limit of 2, six operations are there to overlap.
    for (int i = 0; i < 3 * c.limit; ++i) {
      queue->addOperationWithBlock([&] {
        std::unique_lock<std::mutex> lock(mu);
        most = std::max(most, ++running);
        changed.notify_all();
        // Waits on `most`, which never falls, not on `running`: an operation that wakes late must
        // still pass after others have already counted themselves out.
        changed.wait_until(lock, give_up, [&] { return most >= c.limit; });
        --running;
      });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(most, c.limit);
  }
}

TEST(NSOperationQueue, ACountOfZeroRunsNothingUntilItIsRaised) {
  // The count of 0 has to hold both for a queue without worker threads and for one whose workers
  // already exist and wait for work.
  for (bool had_threads : {false, true}) {
    SCOPED_TRACE(had_threads ? "threads made before" : "no threads yet");
    auto queue = New<NSOperationQueue>();
    if (had_threads) {
      queue->addOperationWithBlock([] {});
      queue->waitUntilAllOperationsAreFinished();
    }
    queue->setMaxConcurrentOperationCount(0);
    std::promise<void> ran;
    queue->addOperationWithBlock([&ran] { ran.set_value(); });
    std::future<void> ran_done = ran.get_future();
    // A short look: a queue that wrongly runs it may do so later, never the
    // other way round.
    EXPECT_EQ(ran_done.wait_for(std::chrono::milliseconds(50)),
              std::future_status::timeout);
    queue->setMaxConcurrentOperationCount(1);
    EXPECT_EQ(ran_done.wait_for(std::chrono::seconds(10)),
              std::future_status::ready);

    // Back at 0, a queue that goes drops what it holds instead of waiting.
    queue->setMaxConcurrentOperationCount(0);
    // The queued block holds the only reference left after the reset below, so `watch` expires
    // exactly when that block is destroyed.
    auto dropped = std::make_shared<int>(0);
    queue->addOperationWithBlock([dropped] { ++*dropped; });
    std::weak_ptr<int> watch = dropped;
    dropped.reset();
    queue.reset();
    EXPECT_TRUE(watch.expired());
  }
}

TEST(NSOperationQueue, AnOperationMayDropTheLastReferenceToItsQueue) {
  std::promise<void> released;
  // Shared with the operation so that the promise lives until set_value has returned, even if the
  // test wakes up and ends before that.
  auto later_ran = std::make_shared<std::promise<void>>();
  std::future<void> later_ran_done = later_ran->get_future();
  auto queue = New<NSOperationQueue>();
  // The first operation owns the queue once the test lets go of it; the queue
  // is destroyed on its own thread when that operation ends, and the queued
  // operation after it still runs.
  queue->addOperationWithBlock(
      [queue, released = released.get_future().share()] { released.wait(); });
  queue->addOperationWithBlock([later_ran] { later_ran->set_value(); });
  // Must come before released.set_value(): otherwise the first operation could end early and the
  // test, not the operation, would drop the last reference.
  queue.reset();
  released.set_value();
  EXPECT_EQ(later_ran_done.wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
}

TEST(NSOperationQueue, CurrentQueueIsTheMainQueueOnTheMainThread) {
  uikit_testing::ScopedToolkitReset reset;
  EXPECT_EQ(NSOperationQueue::currentQueue(), NSOperationQueue::mainQueue());
  bool ran = false;
  NSOperationQueue::mainQueue()->addOperationWithBlock([&] { ran = true; });
  EXPECT_FALSE(ran);
  MainRunLoop::Get().RunUntilIdle();
  EXPECT_TRUE(ran);
  // Starts as a non-null queue, so that the null checked below can only come from the thread.
  std::shared_ptr<NSOperationQueue> seen_elsewhere =
      NSOperationQueue::mainQueue();
  std::thread([&] {
    seen_elsewhere = NSOperationQueue::currentQueue();
  }).join();
  EXPECT_EQ(seen_elsewhere, nullptr);
}

}  // namespace
