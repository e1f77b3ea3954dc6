// A Thread on one operating-system thread.
//
//   PlatformThread thread;
//   thread.Run([] { Work(); });   // returns once the new thread has started
//   thread.Join();                // waits for Work() to return
//   thread.Run([] { More(); });   // the same object, a new thread
#ifndef RUNTIME_PLATFORM_THREAD_H_
#define RUNTIME_PLATFORM_THREAD_H_

#include <atomic>
#include <cstdint>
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
// Thread safety: every operation may be called from any thread. Run and Join
// serialise: while a Join waits for the function, a Run or another Join
// called meanwhile waits for that Join to end (Join waits without holding the
// lock that the new thread of a racing Run needs to start). Neither Join nor
// the destructor may be called from the thread's own function (that fails a
// fatal CHECK).
class PlatformThread : public Thread {
 public:
  PlatformThread() = default;
  ~PlatformThread() override;  // Joins: waits for a running function.

  // Starts a new thread running `function` and returns true once that thread
  // has started, before or while `function` runs. Returns false, starting
  // nothing, iff `function` is empty or a thread exists (once a Join in
  // progress has ended). Keeps no copy of `function` on the calling thread.
  bool Run(std::function<void()> function) override EXCLUDES(mu_);
  // Waits for the function to return and releases the thread. Returns false
  // iff there is no thread (once a Join in progress has ended).
  // REQUIRES: not called from the function itself.
  bool Join() override EXCLUDES(mu_);
  // Returns true from the start of the new thread, before its function runs,
  // until the function has returned and been destroyed (every copy of it).
  // Takes no lock.
  bool IsRunning() const override;
  // Returns true iff the function is running and the caller is its thread.
  // Takes no lock.
  bool IsCurrentThread() const override;

 private:
  // Body of the new thread: takes function_, signals the start, runs it.
  void ThreadMain() EXCLUDES(mu_);

  nacre::Mutex mu_;
  std::unique_ptr<std::thread> thread_ GUARDED_BY(mu_);
  // Signals a change of starts_ or joining_, on mu_.
  nacre::CondVar changed_;
  // The function of the thread that Run has made and that has not started
  // yet; empty otherwise. Handed over here rather than through the thread's
  // arguments, which the standard library may copy and keep until the thread
  // ends.
  std::function<void()> function_ GUARDED_BY(mu_);
  int64_t starts_ GUARDED_BY(mu_) = 0;  // Threads that have started.
  // True while a Join waits for the thread without holding mu_; thread_
  // stays as it is meanwhile.
  bool joining_ GUARDED_BY(mu_) = false;
  std::atomic<bool> running_{false};
  // The running thread's id, published before running_ becomes true, so that
  // IsCurrentThread never needs thread_ (which Join releases).
  std::atomic<std::thread::id> running_id_{};
};

}  // namespace lumo

#endif  // RUNTIME_PLATFORM_THREAD_H_
