// A one-shot event for tests of threaded code: one side notifies, others wait;
// and a deadline for code that may deadlock.
// Thread safety: every operation may be called from any thread.
#ifndef RUNTIME_TESTING_NOTIFICATION_H_
#define RUNTIME_TESTING_NOTIFICATION_H_

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"

namespace lumo {
namespace runtime_testing {

class Notification {
 public:
  // How long a test waits before it calls a missing notification a failure.
  static constexpr std::chrono::seconds kPatience{20};

  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  // Marks the notification as given and wakes every waiter.
  void Notify() EXCLUDES(mu_) {
    nacre::MutexLock lock(&mu_);
    notified_ = true;
    cv_.SignalAll();
  }

  // Returns true iff Notify has been called.
  bool HasBeenNotified() const EXCLUDES(mu_) {
    nacre::MutexLock lock(&mu_);
    return notified_;
  }

  // Waits for Notify for at most `timeout`. Returns true iff it was called.
  bool WaitFor(std::chrono::nanoseconds timeout = kPatience) EXCLUDES(mu_) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    nacre::MutexLock lock(&mu_);
    while (!notified_) {
      if (!cv_.WaitUntil(&mu_, deadline)) return notified_;
    }
    return true;
  }

 private:
  mutable nacre::Mutex mu_;
  nacre::CondVar cv_;
  bool notified_ GUARDED_BY(mu_) = false;
};

// Runs `body` on a thread of its own and returns true iff it returned within
// `timeout`. A body that never returns (a deadlock) is left behind,
// detached, so that the test fails instead of hanging; `body` must own what
// it uses.
inline bool ReturnsInTime(
    std::function<void()> body,
    std::chrono::nanoseconds timeout = Notification::kPatience) {
  auto returned = std::make_shared<Notification>();
  std::thread([body = std::move(body), returned] {
    body();
    returned->Notify();
  }).detach();
  return returned->WaitFor(timeout);
}

}  // namespace runtime_testing
}  // namespace lumo

#endif  // RUNTIME_TESTING_NOTIFICATION_H_
