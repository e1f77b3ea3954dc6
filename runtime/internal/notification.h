// A one-shot event for tests of threaded code: one side notifies, others wait.
// Thread safety: every operation may be called from any thread.
#ifndef RUNTIME_INTERNAL_NOTIFICATION_H_
#define RUNTIME_INTERNAL_NOTIFICATION_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumo {
namespace internal {

class Notification {
 public:
  // How long a test waits before it calls a missing notification a failure.
  static constexpr std::chrono::seconds kPatience{20};

  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  // Marks the notification as given and wakes every waiter.
  void Notify() {
    std::lock_guard<std::mutex> lock(mu_);
    notified_ = true;
    cv_.notify_all();
  }

  // Returns true iff Notify has been called.
  bool HasBeenNotified() const {
    std::lock_guard<std::mutex> lock(mu_);
    return notified_;
  }

  // Waits for Notify for at most `timeout`. Returns true iff it was called.
  bool WaitFor(std::chrono::nanoseconds timeout = kPatience) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, timeout, [this] { return notified_; });
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool notified_ = false;  // Guarded by mu_.
};

}  // namespace internal
}  // namespace lumo

#endif  // RUNTIME_INTERNAL_NOTIFICATION_H_
