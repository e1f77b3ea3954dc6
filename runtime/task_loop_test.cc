#include "runtime/task_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/nacre/base/mutex.h"
#include "runtime/testing/hand_over_probe.h"
#include "runtime/testing/notification.h"
#include "runtime/testing/task_loop_gate.h"
#include "runtime/testing/virtual_slot.h"

namespace lumo {
namespace {

// Bytes allocated with operator new and not yet freed, by any thread. The
// replacements below keep it; each block carries its size in front, in a
// header as long as the block's alignment.
std::atomic<int64_t> live_heap_bytes{0};

size_t HeaderFor(std::align_val_t alignment) {
  return std::max(alignof(std::max_align_t), static_cast<size_t>(alignment));
}

void* AllocateCounted(size_t size, std::align_val_t alignment) {
  const size_t header = HeaderFor(alignment);
  void* block = nullptr;
  if (posix_memalign(&block, header, size + header) != 0) {
    throw std::bad_alloc();
  }
  std::memcpy(block, &size, sizeof(size));
  live_heap_bytes.fetch_add(static_cast<int64_t>(size));
  return static_cast<char*>(block) + header;
}

void FreeCounted(void* pointer, std::align_val_t alignment) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - HeaderFor(alignment);
  size_t size;
  std::memcpy(&size, block, sizeof(size));
  live_heap_bytes.fetch_sub(static_cast<int64_t>(size));
  std::free(block);
}

constexpr std::align_val_t kPlain{alignof(std::max_align_t)};

}  // namespace
}  // namespace lumo

void* operator new(size_t size) {
  return lumo::AllocateCounted(size, lumo::kPlain);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return lumo::AllocateCounted(size, alignment);
}
void operator delete(void* pointer) noexcept {
  lumo::FreeCounted(pointer, lumo::kPlain);
}
void operator delete(void* pointer, size_t /*size*/) noexcept {
  lumo::FreeCounted(pointer, lumo::kPlain);
}
void operator delete(void* pointer, std::align_val_t alignment) noexcept {
  lumo::FreeCounted(pointer, alignment);
}
void operator delete(void* pointer, size_t /*size*/,
                     std::align_val_t alignment) noexcept {
  lumo::FreeCounted(pointer, alignment);
}

namespace lumo {

// Lets a test move the id counters close to their wraps.
class TaskLoopPeer {
 public:
  static void SetLastIds(TaskLoop* loop, int64_t last_id, int last_wrapped_id) {
    loop->last_id_.store(last_id);
    nacre::MutexLock lock(&loop->mu_);
    loop->last_wrapped_id_ = last_wrapped_id;
  }
  // Calls `hook` in each post that took the worker's asleep mark, before its
  // wake-up. REQUIRES: the loop is not started.
  static void SetBeforeWake(TaskLoop* loop, std::function<void()> hook) {
    loop->before_wake_for_testing_ = std::move(hook);
  }
  // Returns true iff the worker is marked asleep in the inbox.
  static bool IsAsleep(TaskLoop* loop) {
    return loop->inbox_.load() == TaskLoop::kAsleep;
  }
};

namespace {

using runtime_testing::Drain;
using runtime_testing::Gate;
using runtime_testing::HandOverProbe;
using runtime_testing::Notification;
using runtime_testing::ReturnsInTime;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records the order in which tasks run; safe from any thread.
class Recorder {
 public:
  // The task keeps a copy of the name but only a pointer to the recorder, so the recorder must
  // still exist whenever the task runs.
  TaskLoop::Task Record(const std::string& name) {
    return [this, name] { Add(name); };
  }
  void Add(const std::string& name) {
    std::lock_guard<std::mutex> lock(mu_);
    names_.push_back(name);
  }
  // Returns a copy made under the lock, so a caller can compare it while the worker may still be
  // adding names.
  std::vector<std::string> names() const {
    std::lock_guard<std::mutex> lock(mu_);
    return names_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> names_;
};

// Blocks the calling task until `loop` has begun to stop: posts are refused
// from the moment Stop has taken the queue.
void WaitUntilStopping(TaskLoop* loop) {
  // Each probe accepted before the stop is a real empty task that uses up an id and queues behind
  // the caller. Stop(false) clears the queue and sets stopping_ under one lock, so no probe is
  // left over.
  while (loop->PostNow([] {}) != TaskLoop::kInvalidTask)
    std::this_thread::yield();
}

TEST(TaskLoop, RefusesEveryPostUnlessRunning) {
  // One entry per way to post, so the same refusals are checked both before the first Start and
  // after a Stop.
  const std::function<int(TaskLoop*, TaskLoop::Task)> kPosts[] = {
      [](TaskLoop* loop, TaskLoop::Task task) {
        return loop->PostNow(std::move(task));
      },
      [](TaskLoop* loop, TaskLoop::Task task) {
        return loop->PostDelayed(std::move(task), 0);
      },
      [](TaskLoop* loop, TaskLoop::Task task) {
        return loop->PostAtTime(std::move(task), Clock::now());
      },
  };
  std::atomic<int> runs{0};
  TaskLoop loop;
  for (const auto& post : kPosts) {
    EXPECT_EQ(post(&loop, [&runs] { ++runs; }), TaskLoop::kInvalidTask);
  }
  EXPECT_FALSE(loop.CancelTask(1));
  EXPECT_FALSE(loop.Stop(true));
  EXPECT_FALSE(loop.IsRunning());

  ASSERT_TRUE(loop.Start());
  EXPECT_FALSE(loop.Start());
  EXPECT_TRUE(loop.IsRunning());
  ASSERT_TRUE(loop.Stop(true));
  EXPECT_FALSE(loop.IsRunning());
  EXPECT_FALSE(loop.Stop(false));

  for (const auto& post : kPosts) {
    EXPECT_EQ(post(&loop, [&runs] { ++runs; }), TaskLoop::kInvalidTask);
  }
  EXPECT_FALSE(loop.CancelTask(1));
  EXPECT_EQ(runs, 0);
}

TEST(TaskLoop, RunsByDueTimeThenPostingOrder) {
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  Gate gate;
  Recorder recorder;
  EXPECT_NE(loop.PostNow(gate.Hold()), TaskLoop::kInvalidTask);
  ASSERT_TRUE(gate.WaitUntilEntered());

  const Clock::time_point now = Clock::now();
  EXPECT_NE(loop.PostAtTime(recorder.Record("a"), now), TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostAtTime(recorder.Record("b"), now), TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostAtTime(recorder.Record("c"), now), TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostAtTime(recorder.Record("earlier"),
                            now - std::chrono::seconds(1)),
            TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostDelayed(recorder.Record("negative delay"), -5000),
            TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostDelayed(recorder.Record("zero delay"), 0),
            TaskLoop::kInvalidTask);
  gate.Release();
  ASSERT_TRUE(Drain(&loop));

  EXPECT_THAT(recorder.names(), ElementsAre("negative delay", "earlier", "a",
                                            "b", "c", "zero delay"));
}

TEST(TaskLoop, TaskPostedByATaskRunsAfterItReturns) {
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  Recorder recorder;
  Notification inner_ran;
  EXPECT_NE(loop.PostNow([&] {
    recorder.Add("outer begins");
    EXPECT_NE(loop.PostNow([&] {
      recorder.Add("inner");
      inner_ran.Notify();
    }),
              TaskLoop::kInvalidTask);
    recorder.Add("outer ends");
  }),
            TaskLoop::kInvalidTask);
  ASSERT_TRUE(inner_ran.WaitFor());
  EXPECT_THAT(recorder.names(),
              ElementsAre("outer begins", "outer ends", "inner"));
}

TEST(TaskLoop, TaskSeesItselfOnTheWorkerAndNoLongerQueued) {
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  std::atomic<bool> current{false};
  std::atomic<bool> empty{false};
  std::atomic<bool> running{false};
  Notification done;
  EXPECT_NE(loop.PostNow([&] {
    current = loop.IsCurrentThread();
    empty = loop.IsEmpty();
    running = loop.IsRunning();
    done.Notify();
  }),
            TaskLoop::kInvalidTask);
  ASSERT_TRUE(done.WaitFor());
  EXPECT_TRUE(current);
  EXPECT_TRUE(empty);
  EXPECT_TRUE(running);
  EXPECT_FALSE(loop.IsCurrentThread());
}

TEST(TaskLoop, EarlierPostWakesAWorkerWaitingForALaterTask) {
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  Recorder recorder;
  EXPECT_NE(loop.PostDelayed(recorder.Record("in an hour"), 3600 * 1000),
            TaskLoop::kInvalidTask);
  ASSERT_TRUE(Drain(&loop));
  EXPECT_THAT(recorder.names(), IsEmpty());
  EXPECT_FALSE(loop.IsEmpty());
}

TEST(TaskLoop, CancelRemovesOnlyQueuedTasks) {
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  Gate gate;
  Recorder recorder;
  std::atomic<int> own_id{0};
  std::atomic<bool> cancel_running{true};
  EXPECT_NE(loop.PostNow(gate.Hold()), TaskLoop::kInvalidTask);
  ASSERT_TRUE(gate.WaitUntilEntered());
  own_id = loop.PostNow([&] { cancel_running = loop.CancelTask(own_id); });
  const int queued = loop.PostNow(recorder.Record("cancelled"));
  const int done = loop.PostNow(recorder.Record("ran"));

  EXPECT_TRUE(loop.CancelTask(queued));
  EXPECT_FALSE(loop.CancelTask(queued));
  EXPECT_FALSE(loop.CancelTask(0));
  EXPECT_FALSE(loop.CancelTask(9999));
  gate.Release();
  ASSERT_TRUE(Drain(&loop));

  EXPECT_FALSE(cancel_running);
  EXPECT_FALSE(loop.CancelTask(done));
  EXPECT_THAT(recorder.names(), ElementsAre("ran"));
}

TEST(TaskLoop, StopWithoutPendingWaitsForTheRunningTaskAndDropsTheRest) {
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  Recorder recorder;
  Gate gate;
  EXPECT_NE(loop.PostNow([&] {
    gate.Hold()();
    WaitUntilStopping(&loop);
    recorder.Add("running task finished");
  }),
            TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostNow(recorder.Record("queued now")),
            TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostDelayed(recorder.Record("queued later"), 10),
            TaskLoop::kInvalidTask);
  ASSERT_TRUE(gate.WaitUntilEntered());
  gate.Release();

  ASSERT_TRUE(loop.Stop(false));
  EXPECT_THAT(recorder.names(), ElementsAre("running task finished"));
  EXPECT_TRUE(loop.IsEmpty());
}

TEST(TaskLoop, StopWithPendingRunsDelayedTasksAndRefusesTheirPosts) {
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  Recorder recorder;
  std::atomic<int> post_during_stop{-1};
  std::atomic<bool> cancel_during_stop{true};
  const Clock::time_point posted = Clock::now();
  EXPECT_NE(loop.PostDelayed(
                [&] {
                  recorder.Add("delayed");
                  post_during_stop = loop.PostNow(recorder.Record("never"));
                  cancel_during_stop = loop.CancelTask(1);
                },
                50),
            TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostNow(recorder.Record("now")), TaskLoop::kInvalidTask);

  ASSERT_TRUE(loop.Stop(true));
  EXPECT_GE(Clock::now() - posted, std::chrono::milliseconds(50));
  EXPECT_THAT(recorder.names(), ElementsAre("now", "delayed"));
  EXPECT_EQ(post_during_stop, TaskLoop::kInvalidTask);
  EXPECT_FALSE(cancel_during_stop);
}

TEST(TaskLoop, RestartsWithANewWorkerAndContinuesIds) {
  TaskLoop loop;
  EXPECT_EQ(loop.PostNow([] {}), TaskLoop::kInvalidTask);  // Uses no id.
  ASSERT_TRUE(loop.Start());
  EXPECT_EQ(loop.PostDelayed([] {}, 3600 * 1000), 1);
  EXPECT_EQ(loop.PostNow([] {}), 2);
  ASSERT_TRUE(loop.Stop(false));
  EXPECT_EQ(loop.PostNow([] {}), TaskLoop::kInvalidTask);

  ASSERT_TRUE(loop.Start());
  EXPECT_TRUE(loop.IsEmpty());
  Notification ran;
  EXPECT_EQ(loop.PostNow([&ran] { ran.Notify(); }), 3);
  EXPECT_TRUE(ran.WaitFor());
}

TEST(TaskLoop, IdsStartAgainAtOneAfterTheLargestSkippingQueuedOnes) {
  constexpr int kMax = std::numeric_limits<int>::max();
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  TaskLoopPeer::SetLastIds(&loop, kMax - 2, kMax);
  Gate gate;
  ASSERT_TRUE(gate.HoldWorker(&loop));  // Takes kMax - 1.
  Recorder recorder;
  EXPECT_EQ(loop.PostNow(recorder.Record("max")), kMax);
  EXPECT_EQ(loop.PostNow(recorder.Record("one")), 1);
  // The next count would be kMax, then 1: both are queued.
  TaskLoopPeer::SetLastIds(&loop, kMax, kMax - 1);
  EXPECT_EQ(loop.PostDelayed(recorder.Record("two"), 0), 2);
  EXPECT_TRUE(loop.CancelTask(1));
  gate.Release();
  ASSERT_TRUE(Drain(&loop));
  // A post after the wrap also wakes a worker that waits for work.
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(Drain(&loop));
  EXPECT_THAT(recorder.names(), ElementsAre("max", "two"));
  EXPECT_EQ(loop.PostNow([] {}), 5);
}

TEST(TaskLoop, DestructorDropsQueuedTasksAndWaitsForTheRunningOne) {
  Recorder recorder;
  {
    TaskLoop loop;
    ASSERT_TRUE(loop.Start());
    Gate gate;
    EXPECT_NE(loop.PostNow([&] {
      gate.Hold()();
      WaitUntilStopping(&loop);
      recorder.Add("running task finished");
    }),
              TaskLoop::kInvalidTask);
    EXPECT_NE(loop.PostNow(recorder.Record("queued")), TaskLoop::kInvalidTask);
    ASSERT_TRUE(gate.WaitUntilEntered());
    gate.Release();
  }
  EXPECT_THAT(recorder.names(), ElementsAre("running task finished"));
}

TEST(TaskLoop, SaturatesDelaysBeyondTheClock) {
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  Recorder recorder;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Converting this delay to nanoseconds would overflow, so it is capped at the largest value. A
  // wrapped result could land in the past and run the task during Drain.
  EXPECT_NE(loop.PostDelayed(recorder.Record("far future"), kMax),
            TaskLoop::kInvalidTask);
  EXPECT_NE(
      loop.PostAtTime(recorder.Record("end of time"), Clock::time_point::max()),
      TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostDelayed(recorder.Record("far past"), kMin),
            TaskLoop::kInvalidTask);
  ASSERT_TRUE(Drain(&loop));
  EXPECT_THAT(recorder.names(), ElementsAre("far past"));
  // Stop(true) would wait for the two far-off tasks to become due, so they are dropped instead.
  EXPECT_TRUE(loop.Stop(false));
}

TEST(TaskLoop, AcceptsPostsFromManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kPostsPerThread = 500;
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  std::atomic<int> runs{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&] {
      for (int i = 0; i < kPostsPerThread; ++i)
        EXPECT_NE(loop.PostNow([&runs] { ++runs; }), TaskLoop::kInvalidTask);
    });
  }
  for (std::thread& poster : posters) poster.join();
  ASSERT_TRUE(loop.Stop(true));
  EXPECT_EQ(runs, kThreads * kPostsPerThread);
}

// Counts the live copies of a task's capture, and the runs of the task.
struct CaptureCount {
  std::atomic<int> live{0};
  std::atomic<int> runs{0};
};

// A task whose every copy counts as live while it exists.
class CountedTask {
 public:
  explicit CountedTask(std::shared_ptr<CaptureCount> count)
      : count_(std::move(count)) {
    ++count_->live;
  }
  CountedTask(const CountedTask& other) : count_(other.count_) {
    ++count_->live;
  }
  CountedTask& operator=(const CountedTask&) = delete;
  ~CountedTask() { --count_->live; }
  void operator()() const { ++count_->runs; }

 private:
  const std::shared_ptr<CaptureCount> count_;
};

// Posters keep posting while the loop stops: a post is either refused, or
// accepted and then run once (or, stopping without pending, dropped). Once
// Stop has returned and the posters have seen their refusals, nothing of any
// task is left anywhere in the loop.
TEST(TaskLoop, EveryPostRacingAStopRunsIsDroppedOrIsRefused) {
  constexpr int kPosters = 4;
  for (const bool run_pending : {true, false}) {
    SCOPED_TRACE(run_pending ? "Stop(true)" : "Stop(false)");
    for (int round = 0; round < 20; ++round) {
      TaskLoop loop;
      ASSERT_TRUE(loop.Start());
      auto count = std::make_shared<CaptureCount>();
      std::atomic<int> accepted{0};
      std::atomic<bool> stopped{false};
      std::atomic<int> accepted_once_stopped{0};
      std::vector<std::thread> posters;
      for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&, count] {
          // Bounded, so that a loop that never refuses still lets the test
          // end.
          for (int i = 0; i < 50000; ++i) {
            const bool after_stop = stopped;
            if (loop.PostNow(CountedTask(count)) == TaskLoop::kInvalidTask)
              return;
            ++accepted;
            if (after_stop) {
              ++accepted_once_stopped;
              return;
            }
          }
        });
      }
      while (accepted < 200) std::this_thread::yield();
      ASSERT_TRUE(loop.Stop(run_pending));
      stopped = true;
      const int runs_at_stop = count->runs;
      for (std::thread& poster : posters) poster.join();
      EXPECT_EQ(accepted_once_stopped, 0);
      EXPECT_EQ(count->runs, runs_at_stop);
      if (run_pending) {
        EXPECT_EQ(count->runs, accepted);
      } else {
        EXPECT_LE(count->runs, accepted);
      }
      EXPECT_EQ(count->live, 0);
      EXPECT_TRUE(loop.IsEmpty());
    }
  }
}

// Reposts itself for now until it has run `runs` times, then notifies.
struct Reposter {
  void operator()() const {
    if (runs > 1) {
      EXPECT_NE(loop->PostNow(Reposter{loop, runs - 1, done}),
                TaskLoop::kInvalidTask);
    } else {
      done->Notify();
    }
  }
  TaskLoop* loop;
  int runs;
  Notification* done;
};

// One task far ahead and two that repost themselves: the queue never holds
// more than three tasks, however many have run.
TEST(TaskLoop, MemoryFollowsTheQueuedTasksNotTheTasksRun) {
  constexpr int kRunsEach = 10000;
  TaskLoop loop;
  ASSERT_TRUE(loop.Start());
  EXPECT_NE(loop.PostDelayed([] {}, 3600 * 1000), TaskLoop::kInvalidTask);
  ASSERT_TRUE(Drain(&loop));
  const int64_t before = live_heap_bytes.load();
  Notification first_done;
  Notification second_done;
  // Both queued before either runs, so that each repost goes behind the
  // other reposting task and in front of the far one.
  Gate gate;
  EXPECT_NE(loop.PostNow(gate.Hold()), TaskLoop::kInvalidTask);
  ASSERT_TRUE(gate.WaitUntilEntered());
  EXPECT_NE(loop.PostNow(Reposter{&loop, kRunsEach, &first_done}),
            TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostNow(Reposter{&loop, kRunsEach, &second_done}),
            TaskLoop::kInvalidTask);
  gate.Release();
  ASSERT_TRUE(first_done.WaitFor());
  ASSERT_TRUE(second_done.WaitFor());
  ASSERT_TRUE(Drain(&loop));
  // Three queued tasks take well under a kilobyte; one slot kept per run
  // would take a megabyte here.
  EXPECT_LT(live_heap_bytes.load() - before, 64 * 1024);
}

// Calls back into its loop when destroyed, as the owner that a task's
// capture keeps alive may: queries the loop, posts to it, then notifies.
class CallsBackWhenDestroyed {
 public:
  CallsBackWhenDestroyed(TaskLoop* loop, Notification* destroyed)
      : loop_(loop), destroyed_(destroyed) {}
  CallsBackWhenDestroyed(const CallsBackWhenDestroyed&) = delete;
  CallsBackWhenDestroyed& operator=(const CallsBackWhenDestroyed&) = delete;
  ~CallsBackWhenDestroyed() {
    static_cast<void>(loop_->IsEmpty());
    // Refused when a Stop(false) drops the task; accepted otherwise.
    (void)loop_->PostNow([] {});
    destroyed_->Notify();
  }

 private:
  TaskLoop* const loop_;
  Notification* const destroyed_;
};

TEST(TaskLoop, TaskIsDestroyedUnlockedHoweverItLeavesTheQueue) {
  struct Case {
    const char* name;
    // Hands `task` to `loop` and lets it go without running it, or runs it.
    void (*let_go)(TaskLoop* loop, TaskLoop::Task task);
  };
  const Case kCases[] = {
      {"run",
       [](TaskLoop* loop, TaskLoop::Task task) {
         EXPECT_NE(loop->PostNow(std::move(task)), TaskLoop::kInvalidTask);
       }},
      {"cancelled",
       [](TaskLoop* loop, TaskLoop::Task task) {
         EXPECT_TRUE(
             loop->CancelTask(loop->PostDelayed(std::move(task), 3600 * 1000)));
       }},
      {"dropped by Stop(false)",
       [](TaskLoop* loop, TaskLoop::Task task) {
         EXPECT_NE(loop->PostDelayed(std::move(task), 3600 * 1000),
                   TaskLoop::kInvalidTask);
         EXPECT_TRUE(loop->Stop(false));
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto destroyed = std::make_shared<Notification>();
    auto loop = std::make_shared<TaskLoop>();
    const auto let_go = c.let_go;
    EXPECT_TRUE(ReturnsInTime(
        [loop, destroyed, let_go] {
          ASSERT_TRUE(loop->Start());
          auto owner = std::make_shared<CallsBackWhenDestroyed>(
              loop.get(), destroyed.get());
          // The task holds the last reference to `owner`.
          let_go(loop.get(), [owner = std::move(owner)] {});
          ASSERT_TRUE(destroyed->WaitFor(std::chrono::seconds(10)));
          // Refused in the case whose Stop(false) ended the loop already.
          (void)loop->Stop(false);
        },
        std::chrono::seconds(10)));
  }
}

// A task whose capture is one shared pointer, which some standard libraries
// keep inside the function object and copy on every move, is moved within the
// queue after it was posted; once it has run, nothing is left of it: no post
// kept for reuse holds a copy, so its owner dies on the worker and may call
// back into the loop (a copy dying in ~TaskLoop would deadlock there).
TEST(TaskLoop, NoCopyOfATaskOutlivesItsRun) {
  struct Case {
    const char* name;
    // Posts `task`, due in 20 ms, so that the queue moves it.
    void (*post)(TaskLoop* loop, TaskLoop::Task task);
  };
  const Case kCases[] = {
      {"shifted by a post due earlier",
       [](TaskLoop* loop, TaskLoop::Task task) {
         EXPECT_NE(loop->PostDelayed(std::move(task), 20),
                   TaskLoop::kInvalidTask);
         EXPECT_NE(loop->PostNow([] {}), TaskLoop::kInvalidTask);
       }},
      {"moved to a larger ring",
       [](TaskLoop* loop, TaskLoop::Task task) {
         EXPECT_NE(loop->PostDelayed(std::move(task), 20),
                   TaskLoop::kInvalidTask);
         for (int i = 0; i < 100; ++i) {
           EXPECT_NE(loop->PostDelayed([] {}, 30), TaskLoop::kInvalidTask);
         }
       }},
      {"moved to close a cancelled task's gap",
       [](TaskLoop* loop, TaskLoop::Task task) {
         for (int i = 0; i < 3; ++i) {
           EXPECT_NE(loop->PostNow([] {}), TaskLoop::kInvalidTask);
         }
         const int cancelled = loop->PostDelayed([] {}, 10);
         EXPECT_NE(loop->PostDelayed(std::move(task), 20),
                   TaskLoop::kInvalidTask);
         EXPECT_TRUE(loop->CancelTask(cancelled));
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto post = c.post;
    const auto run_and_stop = [post] {
      Notification destroyed;
      TaskLoop loop;
      ASSERT_TRUE(loop.Start());
      auto owner = std::make_shared<CallsBackWhenDestroyed>(&loop, &destroyed);
      const std::weak_ptr<CallsBackWhenDestroyed> watch = owner;
      {
        // Held, so that the posts reach the queue together.
        Gate gate;
        ASSERT_TRUE(gate.HoldWorker(&loop));
        post(&loop, [owner = std::move(owner)] {});
      }
      ASSERT_TRUE(loop.Stop(true));
      EXPECT_EQ(watch.use_count(), 0);
      EXPECT_TRUE(destroyed.HasBeenNotified());
    };
    EXPECT_TRUE(ReturnsInTime(run_and_stop, std::chrono::seconds(10)));
  }
}

// A post that takes the mark of a worker asleep until a due time owes it a
// wake-up. When the due time passes before that wake-up comes, the worker
// must still wait for it rather than run the task: the poster touches the
// loop in the wake-up, and a task that has run may let its owner destroy the
// loop. The seam holds the poster back past the worker's due time.
TEST(TaskLoop, TimedSleepWhoseMarkWasTakenWaitsForTheWakeUp) {
  // Longer sleeps for a machine too slow to reach the first in time.
  for (const int sleep_ms : {100, 1000, 10000}) {
    TaskLoop loop;
    Notification ran;
    std::atomic<bool> armed{false};
    std::atomic<bool> ran_before_wake{false};
    const Clock::time_point due =
        Clock::now() + std::chrono::milliseconds(sleep_ms);
    TaskLoopPeer::SetBeforeWake(&loop, [&] {
      if (!armed) return;
      // Past the due time, the worker's timed wait has ended and found its
      // mark taken.
      while (Clock::now() < due + std::chrono::milliseconds(20)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ran_before_wake = ran.WaitFor(std::chrono::milliseconds(200));
    });
    ASSERT_TRUE(loop.Start());
    EXPECT_NE(loop.PostAtTime([] {}, due), TaskLoop::kInvalidTask);
    // Asleep again after taking that post: with a task queued, until `due`.
    while (!TaskLoopPeer::IsAsleep(&loop)) std::this_thread::yield();
    if (Clock::now() >= due) continue;
    armed = true;
    EXPECT_NE(loop.PostNow([&ran] { ran.Notify(); }), TaskLoop::kInvalidTask);
    EXPECT_FALSE(ran_before_wake);
    EXPECT_TRUE(ran.WaitFor());
    EXPECT_TRUE(loop.Stop(false));
    return;
  }
  FAIL() << "never reached the timed sleep before its due time";
}

// The owner destroys the loop as soon as the posted tasks have run, while
// their posters may still be returning from PostNow; under ThreadSanitizer
// or AddressSanitizer a poster that touches the loop after unlocking shows.
TEST(TaskLoop, PosterTouchesNothingOfTheLoopOnceItsTaskCanRun) {
  constexpr int kPosters = 4;
  for (int i = 0; i < 200; ++i) {
    auto loop = std::make_unique<TaskLoop>();
    ASSERT_TRUE(loop->Start());
    std::atomic<int> left{kPosters};
    Notification all_ran;
    TaskLoop* const target = loop.get();
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([target, &left, &all_ran] {
        EXPECT_NE(target->PostNow([&left, &all_ran] {
          if (left.fetch_sub(1) == 1) all_ran.Notify();
        }),
                  TaskLoop::kInvalidTask);
      });
    }
    const bool ran_in_time = all_ran.WaitFor();
    loop.reset();
    for (std::thread& poster : posters) poster.join();
    ASSERT_TRUE(ran_in_time);
  }
}

// Records the due time of every post that reaches PostAtTime.
class DueTimeRecordingLoop : public TaskLoop {
 public:
  int PostAtTime(Task task, Clock::time_point due_time) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      due_times_.push_back(due_time);
    }
    // Handed on with std::exchange, which leaves `task` empty: a moved-from
    // function object may keep a copy of a small task.
    return TaskLoop::PostAtTime(std::exchange(task, nullptr), due_time);
  }
  std::vector<Clock::time_point> due_times() {
    std::lock_guard<std::mutex> lock(mu_);
    return due_times_;
  }

 private:
  std::mutex mu_;
  std::vector<Clock::time_point> due_times_;
};

TEST(TaskLoop, PostsForNowAndAfterADelayGoThroughPostAtTime) {
  DueTimeRecordingLoop loop;
  ASSERT_TRUE(loop.Start());
  // `before` and `after` bracket the clock readings made inside both posts, so each due time has
  // exact bounds without a tolerance.
  const Clock::time_point before = Clock::now();
  EXPECT_NE(loop.PostNow([] {}), TaskLoop::kInvalidTask);
  EXPECT_NE(loop.PostDelayed([] {}, 3600 * 1000), TaskLoop::kInvalidTask);
  const Clock::time_point after = Clock::now();
  const std::vector<Clock::time_point> due = loop.due_times();
  ASSERT_EQ(due.size(), 2u);
  EXPECT_GE(due[0], before);
  EXPECT_LE(due[0], after);
  EXPECT_GE(due[1], before + std::chrono::hours(1));
  EXPECT_LE(due[1], after + std::chrono::hours(1));
  EXPECT_TRUE(loop.Stop(false));
}

// A poster keeps nothing of its task once the task is in the loop: a copy
// left in a moved-from parameter would die on the poster after the task may
// have run. The worker is held, so "in the loop" means "not empty".
TEST(TaskLoop, PosterKeepsNoCopyOfAHandedOverTask) {
  using State = HandOverProbe::State;
  // Each makes the task in its own parameter: a task moved on by the test
  // would leave copies of the test's own behind.
  const std::function<int(TaskLoop*, const std::shared_ptr<State>&)> kPosts[] =
      {
          [](TaskLoop* loop, const std::shared_ptr<State>& state) {
            return loop->PostNow(HandOverProbe(state));
          },
          [](TaskLoop* loop, const std::shared_ptr<State>& state) {
            return loop->PostDelayed(HandOverProbe(state), 0);
          },
          [](TaskLoop* loop, const std::shared_ptr<State>& state) {
            return loop->PostAtTime(HandOverProbe(state), Clock::now());
          },
      };
  TaskLoop plain;
  DueTimeRecordingLoop subclass;  // PostNow and PostDelayed call PostAtTime.
  for (TaskLoop* loop : std::vector<TaskLoop*>{&plain, &subclass}) {
    SCOPED_TRACE(loop == &plain ? "TaskLoop" : "subclass");
    ASSERT_TRUE(loop->Start());
    for (const auto& post : kPosts) {
      Gate gate;
      ASSERT_TRUE(gate.HoldWorker(loop));
      auto state = std::make_shared<State>();
      state->handed_over = [loop] { return !loop->IsEmpty(); };
      EXPECT_NE(post(loop, state), TaskLoop::kInvalidTask);
      state->handed_over = nullptr;
      EXPECT_FALSE(state->copy_outlived_hand_over);
      gate.Release();
      ASSERT_TRUE(Drain(loop));
      EXPECT_TRUE(state->ran);
    }
    ASSERT_TRUE(loop->Stop(false));
  }
}

TEST(TaskLoop, KeepsTheSlotOrderOfItsVirtualOperations) {
  using runtime_testing::VirtualSlot;
  // Slots 0 and 1 hold the destructor pair.
  EXPECT_THAT(
      (std::vector<int>{
          VirtualSlot(&TaskLoop::Start), VirtualSlot(&TaskLoop::Stop),
          VirtualSlot(&TaskLoop::IsRunning),
          VirtualSlot(&TaskLoop::IsCurrentThread),
          VirtualSlot(&TaskLoop::IsEmpty), VirtualSlot(&TaskLoop::PostNow),
          VirtualSlot(&TaskLoop::PostDelayed),
          VirtualSlot(&TaskLoop::PostAtTime),
          VirtualSlot(&TaskLoop::CancelTask)}),
      ElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10));
}

}  // namespace
}  // namespace lumo
