#include "runtime/platform_thread.h"

#include <utility>

#include "platform/nacre/base/logging.h"

namespace lumo {

PlatformThread::~PlatformThread() { Join(); }

bool PlatformThread::Run(std::function<void()> function) {
  nacre::MutexLock lock(&mu_);
  if (thread_ || !function) return false;
  started_ = false;
  thread_ = std::make_unique<std::thread>(&PlatformThread::ThreadMain, this,
                                          std::move(function));
  // The new thread takes mu_ only after this wait has released it, so it
  // always sees thread_ set. The predicate guards against spurious wake-ups;
  // running_ cannot serve, as a short function may already have cleared it.
  while (!started_) started_cv_.Wait(&mu_);
  return true;
}

bool PlatformThread::Join() {
  nacre::MutexLock lock(&mu_);
  if (!thread_ || !thread_->joinable()) return false;
  CHECK_NE(thread_->get_id(), std::this_thread::get_id());
  thread_->join();
  thread_.reset();
  return true;
}

bool PlatformThread::IsRunning() const { return running_; }

bool PlatformThread::IsCurrentThread() const {
  return running_ && running_id_.load() == std::this_thread::get_id();
}

void PlatformThread::ThreadMain(std::function<void()> function) {
  {
    nacre::MutexLock lock(&mu_);
    running_id_ = std::this_thread::get_id();
    running_ = true;
    started_ = true;
    started_cv_.SignalAll();
  }
  {
    // Runs and destroys the function before running_ clears, so a caller
    // that sees the thread finished sees the function's captures gone too.
    std::function<void()> owned = std::move(function);
    owned();
  }
  running_ = false;
}

}  // namespace lumo
