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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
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
  // is not running. Every post leaves nothing of the task in its parameter
  // once the task is queued; an override that passes the task on should do
  // likewise, with std::exchange(task, nullptr): a moved-from function
  // object may keep a copy of a small task, which would die in the override
  // after the task may have run.
  [[nodiscard]] virtual int PostAtTime(Task task, Clock::time_point due_time)
      EXCLUDES(mu_);
  // Removes the queued task `id` unrun. Returns false iff the loop is not
  // running or no queued task has that id (it may be running or done).
  [[nodiscard]] virtual bool CancelTask(int id) EXCLUDES(mu_);

 private:
  friend class TaskLoopPeer;

  // A post on its way from a poster to the queue; see inbox_.
  struct PostedTask;
  // The chain of posts that an inbox_ value above kClosed holds.
  static PostedTask* AsPost(std::uintptr_t inbox);
  // What the worker does after looking at the queue under mu_.
  struct NextStep {
    enum Kind { kRun, kSleep, kEnd } kind = kRun;
    Task task;  // kRun: the task taken out of the queue.
    // kSleep: until when, and whether the worker is marked asleep in inbox_.
    Clock::time_point deadline = Clock::time_point::max();
    bool registered = false;
  };

  // The worker's function: runs due tasks until a stop finds the queue empty.
  void Loop() EXCLUDES(mu_, wake_mu_);
  // Takes the next due task out of the queue or, with none due, tells the
  // worker to end or how to sleep (marked asleep in inbox_ where a post may
  // come). `now` is the latest clock reading, updated.
  NextStep TakeTaskOrSleep(Clock::time_point* now) EXCLUDES(wake_mu_)
      REQUIRES(mu_);
  // Blocks until a post or Stop wakes the worker or, when `deadline` is not
  // the maximum, until it passes. With `registered` the worker is asleep in
  // inbox_, and whoever takes that mark is bound to wake it: a timed-out wait
  // that finds its mark taken waits for that wake-up.
  void Sleep(Clock::time_point deadline, bool registered) EXCLUDES(wake_mu_);
  // Wakes the worker from Sleep.
  void Wake() EXCLUDES(wake_mu_);
  // Queues `task` through the inbox, due at `time` or, with `relative`, at
  // the latest now of the posts plus `delay_ms`, the time being a reading of
  // the poster's. Returns the id, or kInvalidTask iff the loop is not
  // running.
  int Post(Task&& task, Clock::time_point time, int64_t delay_ms, bool relative)
      EXCLUDES(mu_, wake_mu_);
  // Returns a spare post or, without one, a new one.
  std::unique_ptr<PostedTask> NewPost();
  // Deletes the posts of `chain`, which no other thread can reach.
  static void DeletePosts(PostedTask* chain);
  // Post once the id counter has wrapped: under mu_, straight into the queue,
  // with an id that no queued task holds.
  int PostAfterWrap(Task&& task, Clock::time_point time, int64_t delay_ms,
                    bool relative) EXCLUDES(mu_, wake_mu_);
  // Moves the inbox's posts into the queue, in posting order.
  void DrainInbox() REQUIRES(mu_);
  // Queues the posts of a chain taken from the inbox, newest first, and
  // keeps up to kMaxSpares of them for reuse.
  void QueuePosts(PostedTask* newest) REQUIRES(mu_);
  // The due time of a post, from its poster's clock reading `time`.
  Clock::time_point DueTime(Clock::time_point time, int64_t delay_ms,
                            bool relative) REQUIRES(mu_);
  // Returns true iff the loop is not started or is stopping.
  bool IsClosed() const REQUIRES(mu_);
  // Returns true iff this object is a TaskLoop itself, not a subclass. Only
  // then may PostNow and PostDelayed queue without calling the virtual
  // PostAtTime, as no override of it can miss their posts.
  bool IsPlainTaskLoop() const;
  // Returns the latest clock reading of any post so far, `reading` included;
  // the caller took `reading` during its own call.
  Clock::time_point LatestNow(Clock::time_point reading) REQUIRES(mu_);

  // No operation touches the loop after its post can run: a task that has
  // run may let its owner destroy the loop at once. A post therefore ends
  // with the atomic step that hands its task over, unless that step finds
  // the worker asleep: then the worker waits for this poster's wake-up
  // whatever else happens, and the wake-up is the poster's last touch.
  // Tasks that leave the queue (taken, cancelled or dropped) are swapped out
  // under mu_ and run and destroyed after unlocking, so a task's destructor
  // may call back into the loop. A moved-from function object may keep a
  // copy of a small target (some standard libraries copy those on a move),
  // so every task moved here is reset at once: no post, slot or parameter
  // keeps a copy of a task once it has been handed on, and the last copy of
  // a task's capture dies where the task dies.
  //
  // The members fall into groups that different threads write: the worker's
  // (mu_ and what it guards), the posters' (inbox_, last_id_), the spares,
  // and the wake-up. Each group has cache lines of its own, so that writes
  // of one do not take lines from the readers of another.
  static constexpr size_t kCacheLine = 64;
  alignas(kCacheLine) nacre::Mutex mu_;
  // Null when not started.
  std::unique_ptr<Thread> thread_ GUARDED_BY(mu_);
  TimedQueue<Task> queue_ GUARDED_BY(mu_);
  // The latest clock reading a post has used as its now.
  Clock::time_point latest_now_ GUARDED_BY(mu_) = Clock::time_point::min();
  // The last id handed out after last_id_ went past the largest int.
  int last_wrapped_id_ GUARDED_BY(mu_) = std::numeric_limits<int>::max();
  // Posts that reached the queue, gathered for a hand-over to spares_.
  PostedTask* stash_ GUARDED_BY(mu_) = nullptr;
  int stash_count_ GUARDED_BY(mu_) = 0;

  // Posts reach the queue through this word, without mu_: it holds the
  // newest post of a chain linked to older ones, or one of the marks below.
  // The loop is closed (not started or stopping) iff it holds kClosed, which
  // only Start and Stop change under mu_; the worker sets kAsleep, under
  // mu_, only over kEmpty; whoever holding mu_ looks at the queue first
  // moves the chain into it.
  alignas(kCacheLine) std::atomic<std::uintptr_t> inbox_{kClosed};
  static constexpr std::uintptr_t kEmpty = 0;
  static constexpr std::uintptr_t kAsleep = 1;
  static constexpr std::uintptr_t kClosed = 2;
  // The last id handed out by a post; past the largest int, posts take ids
  // under mu_ (PostAfterWrap). Next to inbox_: a post writes both.
  std::atomic<int64_t> last_id_{0};

  // Posts that reached the queue, kept for reuse by later posts: each post
  // would otherwise allocate on the poster's thread what the worker frees.
  // A chain of at most kMaxSpares posts, or null; the worker hands over its
  // stash only when it is null.
  alignas(kCacheLine) std::atomic<PostedTask*> spares_{nullptr};

  // The worker sleeps on wake_ until woken_ is set.
  // Taken after mu_ when both are held.
  alignas(kCacheLine) nacre::Mutex wake_mu_;
  nacre::CondVar wake_;
  bool woken_ GUARDED_BY(wake_mu_) = false;

  // A test seam: when set, a post that took the worker's asleep mark calls
  // it before the wake-up it owes. Set only before the loop starts.
  std::function<void()> before_wake_for_testing_;
};

}  // namespace lumo

#endif  // RUNTIME_TASK_LOOP_H_
