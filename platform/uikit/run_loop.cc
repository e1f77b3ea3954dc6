/*
 * Runs posted tasks on the main thread against a virtual clock, and builds dispatch queues and
 * operation queues on top. The clock stands still unless AdvanceBy moves it, so a delayed task
 * waits for that and not for real time. Main-queue blocks and main-queue operations become loop
 * tasks; other operation queues run their blocks on worker threads that share a State with the
 * queue object. That State outlives the queue when a worker still needs it.
 */
#include "platform/uikit/run_loop.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/nacre/base/logging.h"
#include "platform/uikit/platform_settings.h"

int64_t SecondsToNanoseconds(double seconds) {
  // As the target's conversion instruction does: out of range saturates,
  // NaN gives 0. 2^63 is the first double beyond the range.
  constexpr double kBeyond = 9223372036854775808.0;
  const double nanoseconds = std::trunc(seconds * 1e9);
  if (std::isnan(nanoseconds)) return 0;
  // The bounds differ because 2^63 itself does not fit in the result, while -2^63 is exactly its
  // minimum.
  if (nanoseconds >= kBeyond) return std::numeric_limits<int64_t>::max();
  if (nanoseconds < -kBeyond) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(nanoseconds);
}

namespace {

// Returns a + b, held at the ends of the range instead of overflowing.
int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Overflow needs two operands of the same sign, so the sign of b tells which end was passed.
  return b > 0 ? std::numeric_limits<int64_t>::max()
               : std::numeric_limits<int64_t>::min();
}

}  // namespace

MainRunLoop& MainRunLoop::Get() {
  static MainRunLoop* const loop = new MainRunLoop();  // Never destroyed.
  return *loop;
}

MainRunLoop::TaskId MainRunLoop::PostAfter(int64_t delay_ns, Task task,
                                           const void* tag) {
  TaskId task_id;
  {
    nacre::MutexLock lock(&mu_);
    task_id = next_id_++;
    // A negative delay counts as zero. The key pairs the due time with a growing id, so tasks due
    // at the same time run in the order they were posted.
    const int64_t due = SaturatingAdd(now_ns_, delay_ns > 0 ? delay_ns : 0);
    queue_.emplace(Key(due, task_id), Entry{std::move(task), tag});
    due_by_id_.emplace(task_id, due);
  }
  // Wakes a RunUntil that is waiting for work from another thread.
  posted_.SignalAll();
  return task_id;
}

bool MainRunLoop::Cancel(TaskId task_id) {
  Task dropped;  // Destroyed outside the lock: it may own objects.
  nacre::MutexLock lock(&mu_);
  auto it = due_by_id_.find(task_id);
  // A task that has run or is running was already removed by TakeDue, so it can no longer be
  // cancelled.
  if (it == due_by_id_.end()) return false;
  auto entry = queue_.find(Key(it->second, task_id));
  dropped = std::move(entry->second.task);
  queue_.erase(entry);
  due_by_id_.erase(it);
  return true;
}

void MainRunLoop::CancelTasksWithTag(const void* tag) {
  // Null marks an untagged task; without this test, all untagged tasks would be cancelled.
  if (tag == nullptr) return;
  // Declared before the lock so that the tasks, and whatever they own, are destroyed after the
  // unlock.
  std::vector<Task> dropped;
  nacre::MutexLock lock(&mu_);
  for (auto it = queue_.begin(); it != queue_.end();) {
    if (it->second.tag == tag) {
      dropped.push_back(std::move(it->second.task));
      due_by_id_.erase(it->first.second);
      it = queue_.erase(it);
    } else {
      ++it;
    }
  }
}

int64_t MainRunLoop::now_ns() const {
  nacre::MutexLock lock(&mu_);
  return now_ns_;
}

bool MainRunLoop::TakeDue(int64_t limit, Task* task) {
  nacre::MutexLock lock(&mu_);
  if (queue_.empty() || queue_.begin()->first.first > limit) return false;
  auto it = queue_.begin();
  // The clock steps to each task's due time and never back. With tasks due at 5 and 8 and a limit
  // of 10, the first sees 5 and the second 8.
  if (it->first.first > now_ns_) now_ns_ = it->first.first;
  *task = std::move(it->second.task);
  due_by_id_.erase(it->first.second);
  queue_.erase(it);
  return true;
}

void MainRunLoop::RunTask(Task& task) {
  CHECK(NSThread::isMainThread()) << " the main run loop runs on the main "
                                     "thread only";
  task();
  // Releases what the task captured before the turn observers run.
  task = nullptr;
  for (size_t i = 0; i < turn_observers_.size(); ++i) turn_observers_[i]();
  ++turn_count_;
}

size_t MainRunLoop::RunUntilIdle() {
  size_t ran = 0;
  Task task;
  // The queue is asked again after each task, so work posted without delay by a task runs in this
  // same call. Tasks due later stay queued.
  while (TakeDue(now_ns(), &task)) {
    RunTask(task);
    ++ran;
  }
  return ran;
}

void MainRunLoop::AdvanceBy(std::chrono::nanoseconds delta) {
  // The target is fixed up front, and tasks posted on the way run too if they fall within it:
  // advancing by 10 from 0, a task at 4 that posts with delay 3 has that one run at 7.
  const int64_t target = SaturatingAdd(now_ns(), delta.count());
  Task task;
  while (TakeDue(target, &task)) RunTask(task);
  {
    nacre::MutexLock lock(&mu_);
    if (now_ns_ < target) now_ns_ = target;
  }
  // Picks up tasks that another thread posted after the last TakeDue and that are due by now.
  RunUntilIdle();
}

// Waits in real time for posts from other threads but does not move the virtual clock, so a task
// with a future due time does not run here just because time passes.
bool MainRunLoop::RunUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    RunUntilIdle();
    if (done()) return true;
    nacre::MutexLock lock(&mu_);
    // Checked under the lock that the wait uses, so a post that arrives after RunUntilIdle is not
    // missed.
    const bool has_due =
        !queue_.empty() && queue_.begin()->first.first <= now_ns_;
    if (!has_due && !posted_.WaitUntil(&mu_, deadline)) {
      // RunUntilIdle takes the same mutex. This last pass lets work posted right at the deadline
      // still count.
      lock.Unlock();
      RunUntilIdle();
      return done();
    }
  }
}

// Counts tasks not yet due as well, but not one that is running.
size_t MainRunLoop::pending_count() const {
  nacre::MutexLock lock(&mu_);
  return queue_.size();
}

void MainRunLoop::AddTurnObserver(Task observer) {
  turn_observers_.push_back(std::move(observer));
}

void MainRunLoop::Reset() {
  // Destroyed after the inner scope has unlocked. Ids keep growing across a reset, so an old id
  // cannot cancel a new task; turn observers stay registered.
  std::map<Key, Entry> dropped;
  {
    nacre::MutexLock lock(&mu_);
    dropped.swap(queue_);
    due_by_id_.clear();
    now_ns_ = 0;
  }
}

bool NSThread::isMainThread() {
  // On Linux the first thread's id equals the process id.
  return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

namespace {

class MainDispatchQueue : public DispatchQueue {
 public:
  void Async(dispatch_block_t block, int64_t delay_ns) override {
    MainRunLoop::Get().PostAfter(delay_ns, std::move(block));
  }
};

// The queue whose operation runs on this thread; expired once that queue is
// destroyed (an operation may have dropped its last reference).
thread_local std::weak_ptr<NSObject> current_operation_queue;

}  // namespace

dispatch_queue_t dispatch_get_main_queue() {
  static const dispatch_queue_t* const queue =
      new dispatch_queue_t(std::make_shared<MainDispatchQueue>());
  return *queue;
}

void dispatch_async(const dispatch_queue_t& queue, dispatch_block_t block) {
  CHECK(queue != nullptr);
  queue->Async(std::move(block), 0);
}

// A dispatch time is the loop time in nanoseconds plus one, so that 0 stays
// DISPATCH_TIME_NOW.
namespace {
int64_t DecodeDispatchTime(dispatch_time_t when) {
  return when == DISPATCH_TIME_NOW ? MainRunLoop::Get().now_ns()
                                   : static_cast<int64_t>(when) - 1;
}
}  // namespace

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) {
  if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
  // With the loop at 5, now plus 10 gives 15 and is returned as 16; decoding takes the one off
  // again. A sum before loop time 0 is held at 0, and a saturated one becomes forever.
  const int64_t result = SaturatingAdd(DecodeDispatchTime(when), delta);
  if (result == std::numeric_limits<int64_t>::max()) {
    return DISPATCH_TIME_FOREVER;
  }
  return static_cast<dispatch_time_t>(result > 0 ? result : 0) + 1;
}

void dispatch_after(dispatch_time_t when, const dispatch_queue_t& queue,
                    dispatch_block_t block) {
  CHECK(queue != nullptr);
  if (when == DISPATCH_TIME_FOREVER) return;  // A time that never comes.
  // Turns the absolute time back into a delay. On the main queue a time already past gives a
  // negative delay, which runs as soon as possible.
  queue->Async(std::move(block),
               DecodeDispatchTime(when) - MainRunLoop::Get().now_ns());
}

void dispatch_once(dispatch_once_t* predicate, const dispatch_block_t& block) {
  std::call_once(*predicate, block);
}

// Marks the queue as the main one before anyone else can see it, so is_main_ can be read without
// the lock.
struct MainOperationQueueMaker {
  static std::shared_ptr<NSOperationQueue> Make() {
    auto queue = std::make_shared<NSOperationQueue>();
    queue->is_main_ = true;
    nacre::MutexLock lock(&queue->state_->mu);
    queue->state_->max_concurrent = 1;
    queue->state_->quality = NSQualityOfServiceUserInteractive;
    return queue;
  }
};

NSOperationQueue::~NSOperationQueue() {
  std::vector<std::thread> workers;
  {
    nacre::MutexLock lock(&state_->mu);
    state_->stopping = true;
    // Taken out under the lock but joined outside it, because the workers need the mutex to
    // finish.
    workers.swap(workers_);
  }
  state_->changed.SignalAll();
  for (std::thread& worker : workers) {
    if (worker.get_id() == std::this_thread::get_id()) {
      // The last owner was one of this queue's operations: the thread runs
      // what is left on the shared state and ends.
      worker.detach();
    } else {
      worker.join();
    }
  }
}

size_t NSOperationQueue::ConcurrencyLimit(const State& state) {
  // A negative count selects the default; zero is kept and lets nothing run.
  const NSInteger count = state.max_concurrent >= 0
                              ? state.max_concurrent
                              : kDefaultMaxConcurrentOperations;
  return static_cast<size_t>(count);
}

// Called with the state's mutex held. With a limit of 4, one operation running and two queued, it
// brings the threads to three. Workers get only a weak reference to the queue, so they do not keep
// it alive.
void NSOperationQueue::StartWorkers() {
  // A thread for each operation that may run now, up to the limit; the
  // threads stay until the queue goes.
  const size_t wanted = std::min(ConcurrencyLimit(*state_),
                                 state_->running + state_->operations.size());
  while (workers_.size() < wanted) {
    workers_.emplace_back(RunWorker, state_, weak_from_this());
  }
}

std::shared_ptr<NSOperationQueue> NSOperationQueue::mainQueue() {
  static const std::shared_ptr<NSOperationQueue>* const queue =
      new std::shared_ptr<NSOperationQueue>(MainOperationQueueMaker::Make());
  return *queue;
}

std::shared_ptr<NSOperationQueue> NSOperationQueue::currentQueue() {
  // On a worker whose queue is being destroyed the lock fails, and the result is null.
  if (auto queue = current_operation_queue.lock()) {
    return std::static_pointer_cast<NSOperationQueue>(queue);
  }
  return NSThread::isMainThread() ? mainQueue() : nullptr;
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
  if (is_main_) {
    MainRunLoop::Get().Post(std::move(block));
    return;
  }
  {
    nacre::MutexLock lock(&state_->mu);
    if (state_->stopping) return;
    state_->operations.push_back(std::move(block));
    // Under the same lock as the push, so the new operation is included in the thread count.
    StartWorkers();
  }
  state_->changed.SignalAll();
}

void NSOperationQueue::RunWorker(const std::shared_ptr<State>& state,
                                 std::weak_ptr<NSObject> queue) {
  current_operation_queue = std::move(queue);
  nacre::MutexLock lock(&state->mu);
  while (true) {
    const size_t limit = ConcurrencyLimit(*state);
    if (state->operations.empty() || state->running >= limit) {
      // A stopping queue runs what is left, unless its count lets nothing
      // run: then what is left is dropped with the queue.
      if (state->stopping && (state->operations.empty() || limit == 0)) break;
      state->changed.Wait(&state->mu);
      continue;
    }
    std::function<void()> operation = std::move(state->operations.front());
    state->operations.pop_front();
    // Claimed before unlocking, so other workers see the slot as taken.
    ++state->running;
    lock.Unlock();
    operation();
    // Done while unlocked, since the queue's destructor takes this mutex.
    operation = nullptr;  // May destroy the queue; `state` stays.
    lock.Lock();
    --state->running;
    // Wakes workers held back by the limit and callers waiting for the queue to finish.
    state->changed.SignalAll();
  }
  current_operation_queue.reset();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished() {
  if (is_main_) {
    CHECK(NSThread::isMainThread());
    // Runs all due loop tasks, not just those added through this queue.
    MainRunLoop::Get().RunUntilIdle();
    return;
  }
  nacre::MutexLock lock(&state_->mu);
  // An operation being run has left the list, so the running count is needed too. Called from one
  // of the queue's own operations, this would wait for itself.
  while (!state_->operations.empty() || state_->running != 0) {
    state_->changed.Wait(&state_->mu);
  }
}

void NSOperationQueue::setMaxConcurrentOperationCount(NSInteger count) {
  {
    nacre::MutexLock lock(&state_->mu);
    state_->max_concurrent = count;
    // A raised limit may need more threads for queued work. A lowered one ends none; the surplus
    // workers wait in RunWorker.
    if (!is_main_ && !state_->stopping) StartWorkers();
  }
  state_->changed.SignalAll();
}

NSInteger NSOperationQueue::maxConcurrentOperationCount() const {
  nacre::MutexLock lock(&state_->mu);
  return state_->max_concurrent;
}

void NSOperationQueue::setQualityOfService(NSQualityOfService quality) {
  nacre::MutexLock lock(&state_->mu);
  state_->quality = quality;
}

NSQualityOfService NSOperationQueue::qualityOfService() const {
  nacre::MutexLock lock(&state_->mu);
  return state_->quality;
}

bool NSOperationQueue::respondsToSelector(const std::string& selector) const {
  // With the system version at "7.1" this is false, at "9.3" true.
  if (selector == "setQualityOfService:") return SystemVersionIsAtLeast("8.0");
  return NSObject::respondsToSelector(selector);
}
