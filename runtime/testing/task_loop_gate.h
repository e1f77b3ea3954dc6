// Helpers for tests of code that runs on a TaskLoop: a gate that holds the
// worker so that posts queue behind it, and a drain that waits for the posts
// made so far.
//
//   Gate gate;
//   ASSERT_TRUE(gate.HoldWorker(&loop));  // the worker waits in the gate
//   ...                                   // posts queue up
//   gate.Release();
//   ASSERT_TRUE(Drain(&loop));            // every earlier post has run
//
// Thread safety: every operation may be called from any thread.
#ifndef RUNTIME_TESTING_TASK_LOOP_GATE_H_
#define RUNTIME_TESTING_TASK_LOOP_GATE_H_

#include <memory>

#include "runtime/task_loop.h"
#include "runtime/testing/notification.h"

namespace lumo {
namespace runtime_testing {

// Keeps the task that runs Hold() busy until Release() or the gate's end.
// The task owns what it waits on, so the gate may go first.
class Gate {
 public:
  Gate() = default;
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;
  ~Gate() { Release(); }

  // A task that marks the gate entered, then waits for the release.
  TaskLoop::Task Hold() const {
    return [state = state_] {
      state->entered.Notify();
      state->released.WaitFor();
    };
  }
  // Returns true iff a Hold() task entered within Notification::kPatience.
  bool WaitUntilEntered() { return state_->entered.WaitFor(); }
  // Posts Hold() to `loop` and waits for it to enter. Returns false iff the
  // post is refused or the task does not enter in time.
  bool HoldWorker(TaskLoop* loop) {
    if (loop->PostNow(Hold()) == TaskLoop::kInvalidTask) return false;
    return WaitUntilEntered();
  }
  void Release() { state_->released.Notify(); }

 private:
  struct State {
    Notification entered;
    Notification released;
  };
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Waits until `loop` has run every task posted before this call. Returns
// false iff the post is refused or does not run within
// Notification::kPatience.
inline bool Drain(TaskLoop* loop) {
  Notification done;
  if (loop->PostNow([&done] { done.Notify(); }) == TaskLoop::kInvalidTask)
    return false;
  return done.WaitFor();
}

}  // namespace runtime_testing
}  // namespace lumo

#endif  // RUNTIME_TESTING_TASK_LOOP_GATE_H_
