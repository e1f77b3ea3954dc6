// One function run on a thread of its own, started at construction.
//
//   AsyncTask<void> task([] { Compute(); });
//   ...
//   task.WaitUntilDone();  // or let the destructor wait
#ifndef RUNTIME_ASYNC_TASK_H_
#define RUNTIME_ASYNC_TASK_H_

#include <functional>

#include "runtime/platform_thread.h"

namespace lumo {

template <typename Result>
class AsyncTask;

// Runs a task without a result on its own thread from construction on, and
// lets the owner wait for it. States: running -> finished (the task returned)
// -> joined (after WaitUntilDone, GetResult or destruction).
// Thread safety: HasFinished may be called from any thread. WaitUntilDone,
// GetResult and the destructor must not be called from inside the task (that
// fails a fatal CHECK). The task must not throw.
template <>
class AsyncTask<void> {
 public:
  // Starts a thread that runs a copy of `task`; returns once it has started.
  // `task` itself is not referenced afterwards. REQUIRES: `task` not empty
  // (fatal CHECK).
  explicit AsyncTask(const std::function<void()>& task);
  AsyncTask(const AsyncTask&) = delete;
  AsyncTask& operator=(const AsyncTask&) = delete;
  ~AsyncTask();  // WaitUntilDone.

  // Blocks until the task has returned; returns at once if already joined.
  void WaitUntilDone();
  // Returns true iff the task has returned.
  bool HasFinished() const;
  // WaitUntilDone; there is no result to return.
  void GetResult();

 private:
  PlatformThread thread_;
};

}  // namespace lumo

#endif  // RUNTIME_ASYNC_TASK_H_
