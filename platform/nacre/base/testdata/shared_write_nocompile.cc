// Must not compile under -Wthread-safety -Werror: the analysis has to reject
// a field guarded by a read-write lock written under the shared guard, and
// read with no guard at all. A test checks that clang names both.
#include "platform/nacre/base/read_write_lock.h"

class Registry {
 public:
  Registry() : read_lock_(&lock_) {}
  void Add() {
    nacre::ReadLockGuard guard(&read_lock_, &lock_);
    ++size_;
  }
  int size() const { return size_; }

 private:
  nacre::ReadWriteLock lock_;
  nacre::ReadLock read_lock_;
  int size_ GUARDED_BY(lock_) = 0;
};

int main() {
  Registry registry;
  registry.Add();
  return registry.size();
}
