// The runtime core's worker-thread interface.
#ifndef RUNTIME_THREAD_H_
#define RUNTIME_THREAD_H_

#include <functional>

namespace lumo {

// Runs one function at a time on a thread of its own. Once that thread has
// been joined, the same object can run another function on a new thread.
// Thread safety: as stated by each implementation.
class Thread {
 public:
  Thread() = default;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  virtual ~Thread() = default;

  // Starts a thread that runs `function`. Returns false iff `function` is
  // empty or a thread exists (running, or finished but not yet joined).
  virtual bool Run(std::function<void()> function) = 0;
  // Waits for the thread to end and releases it. Returns false iff there is
  // no thread to join.
  virtual bool Join() = 0;
  // Returns true iff the function has started and not yet returned.
  virtual bool IsRunning() const = 0;
  // Returns true iff the caller is the running thread itself.
  virtual bool IsCurrentThread() const = 0;
};

}  // namespace lumo

#endif  // RUNTIME_THREAD_H_
