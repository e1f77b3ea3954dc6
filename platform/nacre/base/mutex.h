// A mutex, its scoped lock and a condition variable that clang's
// thread-safety analysis understands (see thread_annotations.h). They are
// thin wrappers of the standard types and cost nothing more.
//
//   nacre::Mutex mutex_;
//   nacre::CondVar changed_;
//   bool ready_ GUARDED_BY(mutex_) = false;
//
//   void Wait() EXCLUDES(mutex_) {
//     nacre::MutexLock lock(&mutex_);
//     while (!ready_) changed_.Wait(&mutex_);
//   }
//
// Thread safety: every operation may be called from any thread. Mutex is
// not recursive; RecursiveMutex is.
#ifndef PLATFORM_NACRE_BASE_MUTEX_H_
#define PLATFORM_NACRE_BASE_MUTEX_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/nacre/base/thread_annotations.h"

namespace nacre {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }
  // Tells the analysis that the caller holds this mutex (not checked).
  void AssertHeld() const ASSERT_CAPABILITY(this) {}

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds `mutex` from construction to destruction; Unlock and Lock let go of
// it and take it back within that span. `mutex` must outlive the lock.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mutex) ACQUIRE(mutex) : mutex_(mutex) {
    mutex_->Lock();
  }
  ~MutexLock() RELEASE() {
    if (held_) mutex_->Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // REQUIRES: held. Lets go of the mutex before the scope ends.
  void Unlock() RELEASE() {
    held_ = false;
    mutex_->Unlock();
  }
  // REQUIRES: not held. Takes the mutex again after Unlock.
  void Lock() ACQUIRE() {
    mutex_->Lock();
    held_ = true;
  }

 private:
  Mutex* const mutex_;
  bool held_ = true;
};

// A mutex that its holder may take again; each Lock needs its own Unlock.
// For state whose callbacks, run with the mutex held, may re-enter the
// owner's locking operations. The analysis does not model re-entry: only a
// call it cannot see through (a std::function, a virtual listener) may take
// the mutex again while it is held.
class CAPABILITY("mutex") RecursiveMutex {
 public:
  RecursiveMutex() = default;
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// Holds `mutex` from construction to destruction. `mutex` must outlive the
// lock.
class SCOPED_CAPABILITY RecursiveMutexLock {
 public:
  explicit RecursiveMutexLock(RecursiveMutex* mutex) ACQUIRE(mutex)
      : mutex_(mutex) {
    mutex_->Lock();
  }
  ~RecursiveMutexLock() RELEASE() { mutex_->Unlock(); }
  RecursiveMutexLock(const RecursiveMutexLock&) = delete;
  RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

 private:
  RecursiveMutex* const mutex_;
};

// A condition variable. Each wait names the Mutex it releases while it
// blocks, which the caller must hold; all waits that overlap must name the
// same Mutex. Waits may wake spuriously: wait in a loop over the condition.
class CondVar {
 public:
  CondVar() = default;
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;

  // Releases `mutex` while it blocks and holds it again on return.
  void Wait(Mutex* mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex->mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }
  // As Wait, but returns by `deadline` at the latest; true iff woken
  // before it.
  template <class Clock, class Duration>
  bool WaitUntil(Mutex* mutex,
                 const std::chrono::time_point<Clock, Duration>& deadline)
      REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex->mutex_, std::adopt_lock);
    const bool woken =
        condition_.wait_until(lock, deadline) == std::cv_status::no_timeout;
    lock.release();
    return woken;
  }
  // As WaitUntil, for a span from now.
  template <class Rep, class Period>
  bool WaitFor(Mutex* mutex, const std::chrono::duration<Rep, Period>& span)
      REQUIRES(mutex) {
    return WaitUntil(mutex, std::chrono::steady_clock::now() + span);
  }

  // Wakes one waiter, or all of them.
  void Signal() { condition_.notify_one(); }
  void SignalAll() { condition_.notify_all(); }

 private:
  std::condition_variable condition_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_MUTEX_H_
