// A Thread on one operating-system thread.
//
//   PlatformThread thread;
//   thread.Run([] { Work(); });   // returns once the new thread has started
//   thread.Join();                // waits for Work() to return
//   thread.Run([] { More(); });   // the same object, a new thread
#ifndef RUNTIME_PLATFORM_THREAD_H_
#define RUNTIME_PLATFORM_THREAD_H_

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "runtime/thread.h"

namespace lumo {

// States: idle (no thread) -> Run -> running (the function runs) -> the
// function returns -> finished (not yet joined) -> Join -> idle. Run is
// refused while running or finished; Join is refused while idle.
// Thread safety: every operation may be called from any thread; Run and Join
// serialise on an internal mutex, and Join holds it while it waits. Neither
// Join nor the destructor may be called from the thread's own function (that
// fails a fatal CHECK).
class PlatformThread : public Thread {
 public:
  PlatformThread() = default;
  ~PlatformThread() override;  // Joins: waits for a running function.

  // Starts a new thread running `function` and returns true once that thread
  // has started, before or while `function` runs. Returns false, starting
  // nothing, iff `function` is empty or a thread exists.
  bool Run(std::function<void()> function) override EXCLUDES(mu_);
  // Waits for the function to return and releases the thread. Returns false
  // iff there is no thread. REQUIRES: not called from the function itself.
  bool Join() override EXCLUDES(mu_);
  // Returns true from the start of the new thread, before its function runs,
  // until the function has returned and been destroyed. Takes no lock.
  bool IsRunning() const override;
  // Returns true iff the function is running and the caller is its thread.
  // Takes no lock.
  bool IsCurrentThread() const override;

 private:
  // Body of the new thread: signals the start, runs `function`.
  void ThreadMain(std::function<void()> function) EXCLUDES(mu_);

  nacre::Mutex mu_;
  std::unique_ptr<std::thread> thread_ GUARDED_BY(mu_);
  nacre::CondVar started_cv_;  // Signals started_, on mu_.
  std::atomic<bool> running_{false};
  // The running thread's id, published before running_ becomes true, so that
  // IsCurrentThread never needs thread_ (which Join releases).
  std::atomic<std::thread::id> running_id_{};
  bool started_ GUARDED_BY(mu_) = false;  // The new thread has started.
};

}  // namespace lumo

#endif  // RUNTIME_PLATFORM_THREAD_H_
