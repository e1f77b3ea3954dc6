// A lock that many readers share and one writer holds alone, with adapters
// and scoped guards that clang's thread-safety analysis understands (see
// thread_annotations.h).
//
//   ReadWriteLock lock;
//   int value GUARDED_BY(lock);
//   { ReadLockGuard guard(&lock); ... }   // shared
//   { WriteLockGuard guard(&lock); ... }  // exclusive
//
// ReadLock and WriteLock adapt the lock to the standard BasicLockable
// requirements (lock/unlock) for one mode. The guards also take an adapter,
// named together with the lock it was made on, so that the analysis sees
// which lock is held:
//
//   ReadLock read_lock(&lock);            // typically a member
//   { ReadLockGuard guard(&read_lock, &lock); ... }
//
// Thread safety: every operation may be called from any thread. Not
// recursive: a thread that holds the lock in either mode must not take it
// again.
#ifndef PLATFORM_NACRE_BASE_READ_WRITE_LOCK_H_
#define PLATFORM_NACRE_BASE_READ_WRITE_LOCK_H_

#include <cassert>
#include <shared_mutex>

#include "platform/nacre/base/thread_annotations.h"

namespace nacre {

class CAPABILITY("read-write lock") ReadWriteLock {
 public:
  ReadWriteLock() = default;
  ReadWriteLock(const ReadWriteLock&) = delete;
  ReadWriteLock& operator=(const ReadWriteLock&) = delete;

  void LockForRead() ACQUIRE_SHARED() { mutex_.lock_shared(); }
  void UnlockForRead() RELEASE_SHARED() { mutex_.unlock_shared(); }
  void LockForWrite() ACQUIRE() { mutex_.lock(); }
  void UnlockForWrite() RELEASE() { mutex_.unlock(); }

 private:
  std::shared_mutex mutex_;
};

// Takes `lock` in shared mode. `lock` must outlive this adapter.
class ReadLock {
 public:
  explicit ReadLock(ReadWriteLock* lock) : lock_(lock) {}
  void lock() ACQUIRE_SHARED(lock_) { lock_->LockForRead(); }
  void unlock() RELEASE_SHARED(lock_) { lock_->UnlockForRead(); }
  // Returns true iff this adapter takes `lock`.
  bool Adapts(const ReadWriteLock* lock) const { return lock_ == lock; }

 private:
  ReadWriteLock* const lock_;
};

// Takes `lock` in exclusive mode. `lock` must outlive this adapter.
class WriteLock {
 public:
  explicit WriteLock(ReadWriteLock* lock) : lock_(lock) {}
  void lock() ACQUIRE(lock_) { lock_->LockForWrite(); }
  void unlock() RELEASE(lock_) { lock_->UnlockForWrite(); }
  // Returns true iff this adapter takes `lock`.
  bool Adapts(const ReadWriteLock* lock) const { return lock_ == lock; }

 private:
  ReadWriteLock* const lock_;
};

// Holds `lock` in shared mode for its scope, directly or through `adapter`,
// which must have been made on `lock`. `lock` must outlive the guard.
class SCOPED_CAPABILITY ReadLockGuard {
 public:
  explicit ReadLockGuard(ReadWriteLock* lock) ACQUIRE_SHARED(lock)
      : lock_(lock) {
    lock_->LockForRead();
  }
  ReadLockGuard(ReadLock* adapter, ReadWriteLock* lock) ACQUIRE_SHARED(lock)
      : lock_(lock) {
    assert(adapter->Adapts(lock));
    adapter->lock();
  }
  ~ReadLockGuard() RELEASE() { lock_->UnlockForRead(); }
  ReadLockGuard(const ReadLockGuard&) = delete;
  ReadLockGuard& operator=(const ReadLockGuard&) = delete;

 private:
  ReadWriteLock* const lock_;
};

// Holds `lock` in exclusive mode for its scope, directly or through
// `adapter`, which must have been made on `lock`. `lock` must outlive the
// guard.
class SCOPED_CAPABILITY WriteLockGuard {
 public:
  explicit WriteLockGuard(ReadWriteLock* lock) ACQUIRE(lock) : lock_(lock) {
    lock_->LockForWrite();
  }
  WriteLockGuard(WriteLock* adapter, ReadWriteLock* lock) ACQUIRE(lock)
      : lock_(lock) {
    assert(adapter->Adapts(lock));
    adapter->lock();
  }
  ~WriteLockGuard() RELEASE() { lock_->UnlockForWrite(); }
  WriteLockGuard(const WriteLockGuard&) = delete;
  WriteLockGuard& operator=(const WriteLockGuard&) = delete;

 private:
  ReadWriteLock* const lock_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_READ_WRITE_LOCK_H_
