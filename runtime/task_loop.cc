#include "runtime/task_loop.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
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

// The most posts kept aside for reuse, and the fewest handed over at once.
constexpr int kMaxSpares = 64;
constexpr int kSparesPerHandOver = 16;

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

// One post in the inbox. `next` is the post made before it.
// Line-aligned, so that a post shares no cache line with memory that other
// threads write.
struct TaskLoop::PostedTask {
  alignas(kCacheLine) PostedTask* next = nullptr;
  Task task;
  Clock::time_point time;  // The due time, or the poster's clock reading.
  int64_t delay_ms = 0;
  int id = 0;
  bool relative = false;  // Due at the latest now plus delay_ms.
};

TaskLoop::PostedTask* TaskLoop::AsPost(std::uintptr_t inbox) {
  return reinterpret_cast<PostedTask*>(inbox);
}

TaskLoop::~TaskLoop() {
  // Refused iff the loop was never started or is stopped already: either way
  // nothing is left to end.
  (void)Stop(false);
  DeletePosts(spares_.exchange(nullptr, std::memory_order_acquire));
  nacre::MutexLock lock(&mu_);
  DeletePosts(stash_);
}

bool TaskLoop::Start() {
  nacre::MutexLock lock(&mu_);
  if (thread_) return false;  // Running, or stopping.
  thread_ = std::make_unique<PlatformThread>();
  // Run returns once the worker has started; the worker then waits for mu_.
  CHECK(thread_->Run(std::bind(&TaskLoop::Loop, this)));
  inbox_.store(kEmpty, std::memory_order_release);
  return true;
}

bool TaskLoop::Stop(bool run_pending) {
  Thread* thread;
  {
    // Declared before the lock, so the dropped tasks are destroyed after
    // unlocking.
    std::vector<Task> dropped;
    nacre::MutexLock lock(&mu_);
    if (IsClosed()) return false;
    const std::uintptr_t inbox =
        inbox_.exchange(kClosed, std::memory_order_acq_rel);
    if (inbox > kClosed) QueuePosts(AsPost(inbox));
    if (!run_pending) queue_.TakeAll(&dropped);
    thread = thread_.get();
    if (inbox == kAsleep) Wake();
  }
  // Joined without mu_, so tasks run during the stop and other threads can
  // still reach the loop (and be refused). Start is refused while stopping,
  // so thread_ stays as it is until the reset below.
  thread->Join();
  nacre::MutexLock lock(&mu_);
  thread_.reset();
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
  // Under mu_ every post is either still in the inbox or in the queue.
  return inbox_.load(std::memory_order_acquire) <= kClosed && queue_.IsEmpty();
}

int TaskLoop::PostNow(Task task) {
  const Clock::time_point reading = Clock::now();
  // Handed on with std::exchange, which leaves `task` empty: a plain move
  // into the by-value parameter could leave a copy here while the task runs.
  if (!IsPlainTaskLoop()) {
    return PostAtTime(std::exchange(task, nullptr), reading);
  }
  return Post(std::move(task), reading, 0, /*relative=*/true);
}

int TaskLoop::PostDelayed(Task task, int64_t delay_ms) {
  const Clock::time_point reading = Clock::now();
  if (!IsPlainTaskLoop()) {
    return PostAtTime(std::exchange(task, nullptr),
                      AddMilliseconds(reading, delay_ms));
  }
  return Post(std::move(task), reading, delay_ms, /*relative=*/true);
}

int TaskLoop::PostAtTime(Task task, Clock::time_point due_time) {
  return Post(std::move(task), due_time, 0, /*relative=*/false);
}

int TaskLoop::Post(Task&& task, Clock::time_point time, int64_t delay_ms,
                   bool relative) {
  const int64_t id = last_id_.fetch_add(1, std::memory_order_relaxed) + 1;
  if (id > std::numeric_limits<int>::max()) {
    return PostAfterWrap(std::move(task), time, delay_ms, relative);
  }
  std::unique_ptr<PostedTask> post = NewPost();
  post->id = static_cast<int>(id);
  post->task = std::move(task);
  // What the move left in the caller's parameter dies here, before the task
  // can run: a copy of a small task would otherwise outlive its run, on the
  // poster's thread.
  task = nullptr;
  post->time = time;
  post->delay_ms = delay_ms;
  post->relative = relative;
  // Tried with the likeliest value first: one trip of the cache line.
  std::uintptr_t inbox = kEmpty;
  do {
    if (inbox == kClosed) {
      // Refused: the id goes back unless a later post has taken one, and the
      // task dies here, unlocked.
      int64_t last = id;
      last_id_.compare_exchange_strong(last, id - 1, std::memory_order_relaxed);
      return kInvalidTask;
    }
    post->next = inbox == kAsleep ? nullptr : AsPost(inbox);
  } while (!inbox_.compare_exchange_weak(
      inbox, reinterpret_cast<std::uintptr_t>(post.get()),
      std::memory_order_release, std::memory_order_acquire));
  // The task may have run by now, and the loop be gone, unless the worker
  // was marked asleep: then it waits for this wake-up whatever happens.
  (void)post.release();  // The worker's now.
  if (inbox == kAsleep) {
    if (before_wake_for_testing_) before_wake_for_testing_();
    Wake();
  }
  return static_cast<int>(id);
}

std::unique_ptr<TaskLoop::PostedTask> TaskLoop::NewPost() {
  // Takes the whole chain of spares, keeps the first and puts the rest back
  // unless the worker has handed over a new chain meanwhile. Exchanges and
  // puts into an empty list only: no post is ever looked at while another
  // thread may take it.
  std::unique_ptr<PostedTask> post(
      spares_.exchange(nullptr, std::memory_order_acquire));
  if (!post) return std::make_unique<PostedTask>();
  PostedTask* rest = post->next;
  PostedTask* none = nullptr;
  if (rest != nullptr &&
      !spares_.compare_exchange_strong(none, rest, std::memory_order_release,
                                       std::memory_order_relaxed)) {
    DeletePosts(rest);
  }
  return post;
}

int TaskLoop::PostAfterWrap(Task&& task, Clock::time_point time,
                            int64_t delay_ms, bool relative) {
  nacre::MutexLock lock(&mu_);
  if (IsClosed()) return kInvalidTask;
  DrainInbox();
  last_wrapped_id_ = queue_.NextFreeId(last_wrapped_id_);
  queue_.PostWithId(std::move(task), DueTime(time, delay_ms, relative),
                    last_wrapped_id_);
  // A worker marked asleep is woken while mu_ is held, so it cannot run the
  // task before this post is done with the loop.
  std::uintptr_t asleep = kAsleep;
  if (inbox_.compare_exchange_strong(asleep, kEmpty,
                                     std::memory_order_acq_rel)) {
    Wake();
  }
  return last_wrapped_id_;
}

void TaskLoop::DrainInbox() {
  // Only holders of mu_ take a chain or set a mark over kEmpty, so a chain
  // seen here is still there for the exchange, grown perhaps.
  if (inbox_.load(std::memory_order_relaxed) <= kClosed) return;
  QueuePosts(AsPost(inbox_.exchange(kEmpty, std::memory_order_acquire)));
}

void TaskLoop::QueuePosts(PostedTask* newest) {
  PostedTask* oldest = nullptr;
  while (newest != nullptr) {
    PostedTask* const older = newest->next;
    newest->next = oldest;
    oldest = newest;
    newest = older;
  }
  while (oldest != nullptr) {
    std::unique_ptr<PostedTask> post(oldest);
    oldest = post->next;
    // The queue swaps the task out of the post, which is left empty.
    queue_.PostWithId(std::move(post->task),
                      DueTime(post->time, post->delay_ms, post->relative),
                      post->id);
    if (stash_count_ < kMaxSpares) {
      post->next = stash_;
      stash_ = post.release();
      ++stash_count_;
    }
  }
  // Handed over by the dozen: each hand-over moves the cache line of
  // spares_ between the worker and a poster.
  PostedTask* none = nullptr;
  if (stash_count_ >= kSparesPerHandOver &&
      spares_.compare_exchange_strong(none, stash_, std::memory_order_release,
                                      std::memory_order_relaxed)) {
    stash_ = nullptr;
    stash_count_ = 0;
  }
}

void TaskLoop::DeletePosts(PostedTask* chain) {
  while (chain != nullptr) delete std::exchange(chain, chain->next);
}

Clock::time_point TaskLoop::DueTime(Clock::time_point time, int64_t delay_ms,
                                    bool relative) {
  return relative ? AddMilliseconds(LatestNow(time), delay_ms) : time;
}

bool TaskLoop::IsClosed() const {
  // Only Start and Stop change the mark, under mu_.
  return inbox_.load(std::memory_order_relaxed) == kClosed;
}

bool TaskLoop::IsPlainTaskLoop() const {
  return typeid(*this) == typeid(TaskLoop);
}

Clock::time_point TaskLoop::LatestNow(Clock::time_point reading) {
  // A reading later than this one that a post took before this post reached
  // the queue was taken during this post's call, so it is as good a "now"
  // for it. Using the latest keeps the due times of posts for now growing
  // with the posting order: they go in at the back of the queue instead of
  // walking past the posts of threads that read the clock later but posted
  // first.
  latest_now_ = std::max(latest_now_, reading);
  return latest_now_;
}

bool TaskLoop::CancelTask(int id) {
  // Declared before the lock, so the cancelled task is destroyed after
  // unlocking.
  Task removed;
  nacre::MutexLock lock(&mu_);
  if (IsClosed()) return false;
  // No wake-up: a removal never makes a task due sooner, and a worker that
  // waits for the removed task finds the queue as it is when it wakes.
  DrainInbox();
  return queue_.TakeItem(id, &removed);
}

void TaskLoop::Wake() {
  nacre::MutexLock lock(&wake_mu_);
  woken_ = true;
  // Signalled under wake_mu_: the worker cannot go on before this call
  // unlocks it, so the loop outlives the call.
  wake_.Signal();
}

void TaskLoop::Sleep(Clock::time_point deadline, bool registered) {
  nacre::MutexLock lock(&wake_mu_);
  while (!woken_) {
    if (deadline == Clock::time_point::max()) {
      wake_.Wait(&wake_mu_);
      continue;
    }
    const Clock::time_point now = Clock::now();
    if (now < deadline) {
      (void)wake_.WaitFor(&wake_mu_, deadline - now);
      continue;
    }
    if (!registered) return;
    std::uintptr_t asleep = kAsleep;
    if (inbox_.compare_exchange_strong(asleep, kEmpty,
                                       std::memory_order_acq_rel)) {
      return;
    }
    // Too late: whoever took the mark is on its way to wake the worker.
    deadline = Clock::time_point::max();
  }
  woken_ = false;
}

TaskLoop::NextStep TaskLoop::TakeTaskOrSleep(Clock::time_point* now) {
  for (;;) {
    NextStep step;
    DrainInbox();
    // The clock never goes back, so a task due at a reading is due at any
    // later moment, and every post's reading is earlier than this moment:
    // the clock is read only when the earliest task is not due at the
    // latest reading known.
    *now = std::max(*now, latest_now_);
    if (!queue_.IsItemAvailable(*now)) *now = Clock::now();
    if (queue_.IsItemAvailable(*now)) {
      step.task = queue_.PopNextItem(*now);
      return step;
    }
    // The worker runs from Start to the end of Stop: closed means stopping.
    if (queue_.IsEmpty() && IsClosed()) {
      step.kind = NextStep::kEnd;
      return step;
    }
    step.kind = NextStep::kSleep;
    if (!queue_.IsEmpty()) {
      // The earliest task is due after `now`, so the difference is positive.
      step.deadline =
          *now + std::min(queue_.GetNextItemTime() - *now, kMaxWait);
    }
    std::uintptr_t inbox = kEmpty;
    step.registered = inbox_.compare_exchange_strong(inbox, kAsleep,
                                                     std::memory_order_acq_rel);
    // Closed while stopping: nothing can be posted, and the queue holds a
    // task due later.
    if (step.registered || inbox == kClosed) return step;
    // A post came in since the drain.
  }
}

void TaskLoop::Loop() {
  Clock::time_point now = Clock::now();
  for (;;) {
    NextStep step;
    {
      nacre::MutexLock lock(&mu_);
      step = TakeTaskOrSleep(&now);
    }
    switch (step.kind) {
      case NextStep::kRun:
        // An empty task is queued like any other and skipped here.
        if (step.task) step.task();
        break;  // `step` dies unlocked, before the next task is taken.
      case NextStep::kSleep:
        // `now` is left as it was: the next look reads the clock when no
        // task is due at it.
        Sleep(step.deadline, step.registered);
        break;
      case NextStep::kEnd:
        return;
    }
  }
}

}  // namespace lumo
