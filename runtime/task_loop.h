// A worker thread that runs posted tasks in due-time order.
//
//   TaskLoop loop;
//   loop.Start();
//   int id = loop.PostDelayed([] { Fetch(); }, 10);  // in 10 ms
//   loop.CancelTask(id);                             // still queued: removed
//   loop.PostNow([] { Upload(); });
//   loop.Stop(true);  // runs Upload(), then ends the worker
//
// Tasks with equal due times run in posting order. Task ids run 1, 2, 3 ...
// over the life of the loop, across stops and restarts; a refused post returns
// kInvalidTask.
#ifndef RUNTIME_TASK_LOOP_H_
#define RUNTIME_TASK_LOOP_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/kit/base/clock.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "runtime/thread.h"
#include "runtime/timed_queue.h"

namespace lumo {

// Owns one worker thread that runs tasks one at a time. States: not started
// (construction, after Stop) -> Start -> running -> Stop -> stopping -> not
// started. Posts are accepted only while running.
// Thread safety: every operation may be called from any thread, tasks
// included, except that Stop and the destructor must not be called from a
// task of this loop, and the destructor must not race with Stop. Tasks run
// without the loop's lock held, so a task may post to, cancel on and query
// its own loop. Tasks must not throw.
class TaskLoop {
 public:
  using Task = std::function<void()>;

  // The id of a refused post.
  static constexpr int kInvalidTask = 0;

  TaskLoop() = default;
  TaskLoop(const TaskLoop&) = delete;
  TaskLoop& operator=(const TaskLoop&) = delete;
  // Stop(false): drops the queued tasks and waits for a running one.
  virtual ~TaskLoop() EXCLUDES(mu_);

  // Starts the worker. Returns false iff the loop is already started or a
  // stop is in progress.
  [[nodiscard]] virtual bool Start() EXCLUDES(mu_);
  // Ends the worker and returns true once it has ended. With `run_pending`
  // false the queued tasks are dropped unrun; with true the worker first runs
  // every queued task, waiting for delayed ones until they are due. A running
  // task always finishes. While the stop is in progress every post returns
  // kInvalidTask and every CancelTask false. Returns false iff the loop is not
  // started or a stop is already in progress.
  [[nodiscard]] virtual bool Stop(bool run_pending) EXCLUDES(mu_);
  // Returns true iff the worker exists and its thread is running.
  virtual bool IsRunning() EXCLUDES(mu_);
  // Returns true iff the caller is the worker thread.
  virtual bool IsCurrentThread() EXCLUDES(mu_);
  // Returns true iff no task is queued; a running task is no longer queued.
  virtual bool IsEmpty() EXCLUDES(mu_);
  // Posts `task` for Clock::now(). Returns its id, or kInvalidTask iff the
  // loop is not running. Works as PostAtTime with that time; a subclass that
  // overrides PostAtTime sees the post there.
  [[nodiscard]] virtual int PostNow(Task task) EXCLUDES(mu_);
  // Posts `task` for Clock::now() plus `delay_ms` milliseconds (negative
  // delays are due at once; times beyond the clock's range saturate). Works
  // as PostAtTime with that time, like PostNow.
  [[nodiscard]] virtual int PostDelayed(Task task, int64_t delay_ms)
      EXCLUDES(mu_);
  // Posts `task` for `due_time`. Returns its id, or kInvalidTask iff the loop
  // is not running.
  [[nodiscard]] virtual int PostAtTime(Task task, Clock::time_point due_time)
      EXCLUDES(mu_);
  // Removes the queued task `id` unrun. Returns false iff the loop is not
  // running or no queued task has that id (it may be running or done).
  [[nodiscard]] virtual bool CancelTask(int id) EXCLUDES(mu_);

 private:
  // The worker's function: runs due tasks until a stop finds the queue empty.
  void Loop() EXCLUDES(mu_);
  // Waits on cv_ until the earliest task is due (`now` is the latest clock
  // reading) or a post wakes the worker.
  void WaitForWork(Clock::time_point now) REQUIRES(mu_);
  // Queues `task` for the due time that `due_time()` returns under the lock,
  // and wakes the worker iff it waits and the task is due before it would
  // wake. Returns the id, or kInvalidTask iff the loop is not running.
  template <typename DueTime>
  int Enqueue(Task&& task, DueTime due_time) EXCLUDES(mu_);
  // Returns true iff this object is a TaskLoop itself, not a subclass. Only
  // then may PostNow and PostDelayed queue without calling the virtual
  // PostAtTime, as no override of it can miss their posts.
  bool IsPlainTaskLoop() const;
  // Returns the latest clock reading of any post so far, `reading` included;
  // the caller took `reading` during its own call.
  Clock::time_point LatestNow(Clock::time_point reading) REQUIRES(mu_);

  // No operation touches the loop after unlocking mu_: a task that has run
  // may let its owner destroy the loop at once. A post that wakes the worker
  // therefore notifies through its own reference to the condition variable,
  // after unlocking, so that the worker wakes to a free mu_. Tasks that leave
  // the queue (taken, cancelled or dropped) are moved out under mu_ and run and
  // destroyed after unlocking, so a task's destructor may call back into the
  // loop.
  nacre::Mutex mu_;
  // Null when not started.
  std::unique_ptr<Thread> thread_ GUARDED_BY(mu_);
  // The worker waits here, on mu_; shared with the posts that wake it.
  const std::shared_ptr<nacre::CondVar> cv_ =
      std::make_shared<nacre::CondVar>();
  TimedQueue<Task> queue_ GUARDED_BY(mu_);
  bool stopping_ GUARDED_BY(mu_) = false;
  // The latest clock reading a post has used as its now.
  Clock::time_point latest_now_ GUARDED_BY(mu_) = Clock::time_point::min();
  // True while the worker waits on cv_ and no post has woken it yet; it
  // wakes by itself at wake_time_.
  bool worker_waiting_ GUARDED_BY(mu_) = false;
  Clock::time_point wake_time_ GUARDED_BY(mu_) = Clock::time_point::max();
};

}  // namespace lumo

#endif  // RUNTIME_TASK_LOOP_H_
