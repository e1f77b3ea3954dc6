#include "runtime/task_loop.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/nacre/base/logging.h"
#include "runtime/platform_thread.h"

namespace lumo {
namespace {

// The longest single wait of the worker. Waits for later due times are cut
// into pieces of this length, which keeps the standard library's deadline
// arithmetic far from overflow for due times near the end of the clock.
constexpr Clock::duration kMaxWait = std::chrono::hours(24);

// Returns `now` plus `delay_ms` milliseconds, saturated to the clock's range.
Clock::time_point AddMilliseconds(Clock::time_point now, int64_t delay_ms) {
  constexpr int64_t kNanosPerMilli = 1000000;
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const int64_t base = now.time_since_epoch().count();
  int64_t delay_ns;
  if (delay_ms > kMax / kNanosPerMilli) {
    delay_ns = kMax;
  } else if (delay_ms < kMin / kNanosPerMilli) {
    delay_ns = kMin;
  } else {
    delay_ns = delay_ms * kNanosPerMilli;
  }
  int64_t sum;
  if (delay_ns > 0 && base > kMax - delay_ns) {
    sum = kMax;
  } else if (delay_ns < 0 && base < kMin - delay_ns) {
    sum = kMin;
  } else {
    sum = base + delay_ns;
  }
  return Clock::time_point(Clock::duration(sum));
}

}  // namespace

TaskLoop::~TaskLoop() {
  // Refused iff the loop was never started or is stopped already: either way
  // nothing is left to end.
  (void)Stop(false);
}

bool TaskLoop::Start() {
  nacre::MutexLock lock(&mu_);
  if (thread_ || stopping_) return false;
  thread_ = std::make_unique<PlatformThread>();
  // Run returns once the worker has started; the worker then waits for mu_.
  CHECK(thread_->Run(std::bind(&TaskLoop::Loop, this)));
  return true;
}

bool TaskLoop::Stop(bool run_pending) {
  Thread* thread;
  {
    // Declared before the lock, so the dropped tasks are destroyed after
    // unlocking.
    std::vector<Task> dropped;
    nacre::MutexLock lock(&mu_);
    if (!thread_ || stopping_) return false;
    if (!run_pending) queue_.TakeAll(&dropped);
    stopping_ = true;
    thread = thread_.get();
    cv_->SignalAll();
  }
  // Joined without mu_, so tasks run during the stop and other threads can
  // still reach the loop (and be refused). Start is refused while stopping,
  // so thread_ stays as it is until the reset below.
  thread->Join();
  nacre::MutexLock lock(&mu_);
  thread_.reset();
  stopping_ = false;
  return true;
}

bool TaskLoop::IsRunning() {
  nacre::MutexLock lock(&mu_);
  return thread_ && thread_->IsRunning();
}

bool TaskLoop::IsCurrentThread() {
  nacre::MutexLock lock(&mu_);
  return thread_ && thread_->IsCurrentThread();
}

bool TaskLoop::IsEmpty() {
  nacre::MutexLock lock(&mu_);
  return queue_.IsEmpty();
}

int TaskLoop::PostNow(Task task) {
  const Clock::time_point reading = Clock::now();
  if (!IsPlainTaskLoop()) return PostAtTime(std::move(task), reading);
  return Enqueue(std::move(task), [this, reading]() REQUIRES(mu_) {
    return LatestNow(reading);
  });
}

int TaskLoop::PostDelayed(Task task, int64_t delay_ms) {
  const Clock::time_point reading = Clock::now();
  if (!IsPlainTaskLoop()) {
    return PostAtTime(std::move(task), AddMilliseconds(reading, delay_ms));
  }
  return Enqueue(std::move(task), [this, reading, delay_ms]() REQUIRES(mu_) {
    return AddMilliseconds(LatestNow(reading), delay_ms);
  });
}

int TaskLoop::PostAtTime(Task task, Clock::time_point due_time) {
  return Enqueue(std::move(task), [due_time] { return due_time; });
}

template <typename DueTime>
int TaskLoop::Enqueue(Task&& task, DueTime due_time) {
  std::shared_ptr<nacre::CondVar> wake;
  int id;
  {
    nacre::MutexLock lock(&mu_);
    // A refused task stays with the caller, who destroys it unlocked.
    if (!thread_ || stopping_) return kInvalidTask;
    const Clock::time_point due = due_time();
    id = queue_.PostAtTime(std::move(task), due);
    // A worker that waits wakes by itself at wake_time_, and one that is
    // awake looks at the queue before it waits, so only a task due before
    // the wake needs a notification; one is enough until the worker waits
    // again.
    if (worker_waiting_ && due < wake_time_) {
      worker_waiting_ = false;
      wake = cv_;
    }
  }
  // The loop may be gone by now; `wake` keeps the condition variable.
  if (wake) wake->Signal();
  return id;
}

bool TaskLoop::IsPlainTaskLoop() const {
  return typeid(*this) == typeid(TaskLoop);
}

Clock::time_point TaskLoop::LatestNow(Clock::time_point reading) {
  // A reading later than this one that a post took before this post got the
  // lock was taken during this post's call, so it is as good a "now" for it.
  // Using the latest keeps the due times of posts for now growing with the
  // posting order: they go in at the back of the queue instead of walking
  // past the posts of threads that read the clock later but locked first.
  latest_now_ = std::max(latest_now_, reading);
  return latest_now_;
}

bool TaskLoop::CancelTask(int id) {
  // Declared before the lock, so the cancelled task is destroyed after
  // unlocking.
  Task removed;
  nacre::MutexLock lock(&mu_);
  if (!thread_ || stopping_) return false;
  // No wake-up: a removal never makes a task due sooner, and a worker that
  // waits for the removed task finds the queue as it is when it wakes.
  return queue_.TakeItem(id, &removed);
}

void TaskLoop::WaitForWork(Clock::time_point now) {
  worker_waiting_ = true;
  if (queue_.IsEmpty()) {
    wake_time_ = Clock::time_point::max();
    cv_->Wait(&mu_);
  } else {
    // The earliest task is due after `now`, so the difference is positive.
    const Clock::duration wait =
        std::min(queue_.GetNextItemTime() - now, kMaxWait);
    wake_time_ = now + wait;
    cv_->WaitFor(&mu_, wait);
  }
  worker_waiting_ = false;
}

void TaskLoop::Loop() {
  // The clock never goes back, so a task due at a reading is due at any later
  // moment: the clock is read again only when the earliest task was not due
  // at the last reading, and after every wake-up.
  Clock::time_point now = Clock::now();
  for (;;) {
    Task task;
    {
      nacre::MutexLock lock(&mu_);
      while (!queue_.IsItemAvailable(now)) {
        now = Clock::now();
        if (queue_.IsItemAvailable(now)) break;
        if (queue_.IsEmpty() && stopping_) return;
        WaitForWork(now);
      }
      task = queue_.PopNextItem(now);
    }
    // An empty task is queued like any other and skipped here.
    if (task) task();
    task = nullptr;  // Destroyed unlocked, before the next task is taken.
  }
}

}  // namespace lumo
