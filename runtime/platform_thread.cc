#include "runtime/platform_thread.h"

#include <utility>

#include "platform/nacre/base/logging.h"

namespace lumo {

PlatformThread::~PlatformThread() { Join(); }

bool PlatformThread::Run(std::function<void()> function) {
  if (!function) return false;
  nacre::MutexLock lock(&mu_);
  while (joining_) changed_.Wait(&mu_);
  if (thread_) return false;
  // Swapped in: `function` is left empty, so no copy of it stays here.
  function_.swap(function);
  // Every earlier thread was joined, so it has started: this one is the next.
  const int64_t run = starts_ + 1;
  thread_ = std::make_unique<std::thread>(&PlatformThread::ThreadMain, this);
  // The new thread takes mu_ only after this wait has released it, so it
  // always sees thread_ set. A Join may come in meanwhile: it waits for the
  // thread without mu_, so the start is never blocked. The count guards
  // against spurious wake-ups; running_ cannot serve, as a short function
  // may already have cleared it.
  while (starts_ < run) changed_.Wait(&mu_);
  return true;
}

bool PlatformThread::Join() {
  std::thread* thread;
  {
    nacre::MutexLock lock(&mu_);
    // Before any wait: a Join in progress may be waiting for this very
    // caller. A thread made after that Join ends cannot be the caller.
    if (thread_) CHECK_NE(thread_->get_id(), std::this_thread::get_id());
    while (joining_) changed_.Wait(&mu_);
    if (!thread_ || !thread_->joinable()) return false;
    joining_ = true;
    thread = thread_.get();
  }
  // Without mu_: the thread may still need it to start (a Run racing this
  // Join). Run and Join wait while joining_ is set, so thread_ stays put.
  thread->join();
  nacre::MutexLock lock(&mu_);
  thread_.reset();
  joining_ = false;
  changed_.SignalAll();
  return true;
}

bool PlatformThread::IsRunning() const { return running_; }

bool PlatformThread::IsCurrentThread() const {
  return running_ && running_id_.load() == std::this_thread::get_id();
}

void PlatformThread::ThreadMain() {
  std::function<void()> function;
  {
    nacre::MutexLock lock(&mu_);
    running_id_ = std::this_thread::get_id();
    running_ = true;
    // Swapped out after running_ is set: every copy of the function dies
    // while the thread counts as running.
    function.swap(function_);
    ++starts_;
    changed_.SignalAll();
  }
  function();
  // Destroyed before running_ clears, so a caller that sees the thread
  // finished sees the function's captures gone too.
  function = nullptr;
  running_ = false;
}

}  // namespace lumo
