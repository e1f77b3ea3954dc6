// A lock that many readers share and one writer holds alone.
//
//   ReadWriteLock lock;
//   ReadLock read_lock(&lock);              // adapters, typically members
//   WriteLock write_lock(&lock);
//   { std::lock_guard<ReadLock> guard(read_lock); ... }   // shared
//   { std::lock_guard<WriteLock> guard(write_lock); ... } // exclusive
//
// ReadLock and WriteLock meet the standard BasicLockable requirements
// (lock/unlock), so the standard guards take them.
// Thread safety: every operation may be called from any thread. Not
// recursive: a thread that holds the lock in either mode must not take it
// again.
#ifndef PLATFORM_NACRE_BASE_READ_WRITE_LOCK_H_
#define PLATFORM_NACRE_BASE_READ_WRITE_LOCK_H_

#include <shared_mutex>

namespace nacre {

class ReadWriteLock {
 public:
  ReadWriteLock() = default;
  ReadWriteLock(const ReadWriteLock&) = delete;
  ReadWriteLock& operator=(const ReadWriteLock&) = delete;

  void LockForRead() { mutex_.lock_shared(); }
  void UnlockForRead() { mutex_.unlock_shared(); }
  void LockForWrite() { mutex_.lock(); }
  void UnlockForWrite() { mutex_.unlock(); }

 private:
  std::shared_mutex mutex_;
};

// Takes `lock` in shared mode. `lock` must outlive this adapter.
class ReadLock {
 public:
  explicit ReadLock(ReadWriteLock* lock) : lock_(lock) {}
  void lock() { lock_->LockForRead(); }
  void unlock() { lock_->UnlockForRead(); }

 private:
  ReadWriteLock* const lock_;
};

// Takes `lock` in exclusive mode. `lock` must outlive this adapter.
class WriteLock {
 public:
  explicit WriteLock(ReadWriteLock* lock) : lock_(lock) {}
  void lock() { lock_->LockForWrite(); }
  void unlock() { lock_->UnlockForWrite(); }

 private:
  ReadWriteLock* const lock_;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_READ_WRITE_LOCK_H_
