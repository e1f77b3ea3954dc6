// The main thread, its run loop with a clock that moves only when told to,
// the main dispatch queue, once-only blocks and operation queues.
//
// Time on the main run loop is virtual: it starts at 0 and moves when the
// owner of the loop (a test, or a host that feeds it real elapsed time)
// calls AdvanceBy. Every animation, timer and delayed call of the toolkit
// reads it, so they are deterministic.
//
//   dispatch_async(dispatch_get_main_queue(), [] { ... });
//   MainRunLoop::Get().RunUntilIdle();          // runs it
//   MainRunLoop::Get().AdvanceBy(std::chrono::milliseconds(150));
//
// Order: tasks run by due time; tasks with the same due time run in the
// order they were posted, so asynchronous tasks keep submission order.
// After every task the loop runs its turn observers (the display cycle that
// lays out windows).
//
// Thread safety: posting and cancelling are safe from any thread; the Run*,
// AdvanceBy and Reset methods belong to the main thread.
#ifndef PLATFORM_UIKIT_RUN_LOOP_H_
#define PLATFORM_UIKIT_RUN_LOOP_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/uikit/ns_object.h"

// Returns `seconds` as whole nanoseconds, truncated towards zero, as the
// target converts: beyond the range of int64_t it saturates, NaN gives 0.
int64_t SecondsToNanoseconds(double seconds);

class MainRunLoop {
 public:
  using Task = std::function<void()>;
  using TaskId = uint64_t;

  // Returns the one main run loop.
  static MainRunLoop& Get();

  MainRunLoop(const MainRunLoop&) = delete;
  MainRunLoop& operator=(const MainRunLoop&) = delete;

  // Queues `task` to run `delay_ns` after now (0 or less: the next turn).
  // `tag` groups tasks for CancelTasksWithTag; null for none. Returns an id
  // for Cancel.
  TaskId PostAfter(int64_t delay_ns, Task task, const void* tag = nullptr);
  TaskId Post(Task task) { return PostAfter(0, std::move(task)); }
  // Removes a queued task; returns false iff it already ran or was removed.
  bool Cancel(TaskId task_id);
  // Removes every queued task posted with `tag`.
  void CancelTasksWithTag(const void* tag);

  // Returns the loop's time in nanoseconds and in seconds.
  int64_t now_ns() const;
  double now_seconds() const { return static_cast<double>(now_ns()) / 1e9; }

  // Runs every task that is due now, including the ones those tasks post for
  // now; returns how many ran.
  size_t RunUntilIdle();
  // Moves the clock forward by `delta`, running each due task with the clock
  // set to its due time, in order; then runs what is due at the end.
  void AdvanceBy(std::chrono::nanoseconds delta);
  void AdvanceBySeconds(double seconds) {
    AdvanceBy(std::chrono::nanoseconds(SecondsToNanoseconds(seconds)));
  }
  // Runs due tasks, waiting in real time for tasks posted from other
  // threads, until `done` returns true or `timeout` of real time has gone.
  // Returns `done()`.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds timeout);
  // Returns the number of queued tasks, due or not.
  size_t pending_count() const;

  // Adds a function that runs after every task (main thread).
  void AddTurnObserver(Task observer);
  // Returns the number of turns (tasks with their observers) run so far; it
  // stays the same between two tasks. Main thread only.
  uint64_t turn_count() const { return turn_count_; }
  // Drops every queued task and sets the clock back to 0; for tests.
  void Reset();

 private:
  MainRunLoop() = default;

  struct Entry {
    Task task;
    const void* tag;
  };
  using Key = std::pair<int64_t, TaskId>;  // (due time, posting order)

  // Takes the first task due at or before `limit`, or returns false.
  bool TakeDue(int64_t limit, Task* task) EXCLUDES(mu_);
  void RunTask(Task& task);

  mutable nacre::Mutex mu_;
  nacre::CondVar posted_;
  int64_t now_ns_ GUARDED_BY(mu_) = 0;
  TaskId next_id_ GUARDED_BY(mu_) = 1;
  std::map<Key, Entry> queue_ GUARDED_BY(mu_);
  std::map<TaskId, int64_t> due_by_id_ GUARDED_BY(mu_);
  std::vector<Task> turn_observers_;  // Main thread only.
  uint64_t turn_count_ = 0;           // Main thread only.
};

// The process's initial thread stands for the platform's main thread.
class NSThread {
 public:
  static bool isMainThread();
};

// Dispatch queues: the main queue runs its blocks on the main run loop.
class DispatchQueue;
using dispatch_queue_t = std::shared_ptr<DispatchQueue>;
using dispatch_block_t = std::function<void()>;
using dispatch_time_t = uint64_t;
constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
// A time that never comes.
constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~dispatch_time_t{0};
constexpr int64_t NSEC_PER_SEC = 1000000000;

class DispatchQueue {
 public:
  virtual ~DispatchQueue() = default;
  virtual void Async(dispatch_block_t block, int64_t delay_ns) = 0;
};

dispatch_queue_t dispatch_get_main_queue();
// Runs `block` on `queue` later, never during the call.
void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block);
// Returns the main run loop's time `delta` nanoseconds after `when`;
// DISPATCH_TIME_FOREVER when that is beyond the clock's range.
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);
// Runs `block` on `queue` once the main run loop's clock reaches `when`;
// never (the block is dropped) for DISPATCH_TIME_FOREVER.
void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue,
                    dispatch_block_t block);

using dispatch_once_t = std::once_flag;
// Runs `block` once per `predicate`, even under concurrent callers.
void dispatch_once(dispatch_once_t* predicate, const dispatch_block_t& block);

enum NSQualityOfService : NSInteger {
  NSQualityOfServiceUserInteractive = 0x21,
  NSQualityOfServiceUserInitiated = 0x19,
  NSQualityOfServiceUtility = 0x11,
  NSQualityOfServiceBackground = 0x09,
  NSQualityOfServiceDefault = -1,
};

// A queue of blocks. The main queue runs them on the main run loop; a queue
// made with init starts them in the order added on threads of its own, up
// to maxConcurrentOperationCount at once (-1, the default, lets the system
// choose: kDefaultMaxConcurrentOperations here); 1 makes it serial and 0
// runs none until the count is raised (a queue destroyed meanwhile drops
// them).
// Thread safety: addOperationWithBlock, waitUntilAllOperationsAreFinished
// and setMaxConcurrentOperationCount from any thread; setQualityOfService
// before the first operation.
class NSOperationQueue : public NSObject {
 public:
  // How many operations a queue with the default count runs at once.
  static constexpr NSInteger kDefaultMaxConcurrentOperations = 4;

  NSOperationQueue() = default;
  // Waits for the queued operations (with a count of 0: for the running
  // ones only).
  ~NSOperationQueue() override;

  static std::shared_ptr<NSOperationQueue> mainQueue();
  // Returns the queue running the current operation, the main queue on the
  // main thread, and null elsewhere.
  static std::shared_ptr<NSOperationQueue> currentQueue();

  void addOperationWithBlock(std::function<void()> block);
  // Blocks until every operation added so far has run (with a count of 0,
  // until the count is raised). REQUIRES: not called from one of this
  // queue's operations.
  void waitUntilAllOperationsAreFinished();

  void setMaxConcurrentOperationCount(NSInteger count);
  NSInteger maxConcurrentOperationCount() const;
  void setQualityOfService(NSQualityOfService quality);
  NSQualityOfService qualityOfService() const;

  bool respondsToSelector(const std::string& selector) const override;

 private:
  friend struct MainOperationQueueMaker;
  // What the worker thread touches. It is shared with the thread, so that an
  // operation may drop the last reference to its queue.
  struct State {
    nacre::Mutex mu;
    nacre::CondVar changed;
    std::deque<std::function<void()>> operations GUARDED_BY(mu);
    size_t running GUARDED_BY(mu) = 0;
    bool stopping GUARDED_BY(mu) = false;
    NSInteger max_concurrent GUARDED_BY(mu) = -1;
    NSQualityOfService quality GUARDED_BY(mu) = NSQualityOfServiceDefault;
  };
  static void RunWorker(const std::shared_ptr<State>& state,
                        std::weak_ptr<NSObject> queue);
  // Returns how many operations may run at once.
  static size_t ConcurrencyLimit(const State& state) REQUIRES(state.mu);
  // Starts the threads that the queued operations may use now.
  void StartWorkers() REQUIRES(state_->mu);

  bool is_main_ = false;
  const std::shared_ptr<State> state_ = std::make_shared<State>();
  std::vector<std::thread> workers_ GUARDED_BY(state_->mu);
};

#endif  // PLATFORM_UIKIT_RUN_LOOP_H_
