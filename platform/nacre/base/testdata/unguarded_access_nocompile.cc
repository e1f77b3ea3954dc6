// Must not compile under -Wthread-safety -Werror: the analysis has to reject
// a guarded field touched without its mutex and a REQUIRES function called
// without the lock. A test checks that clang names both.
#include "platform/nacre/base/mutex.h"

class Account {
 public:
  void Deposit(int amount) { balance_ += amount; }
  void Audit() { CheckLocked(); }

 private:
  void CheckLocked() REQUIRES(mutex_) {}

  nacre::Mutex mutex_;
  int balance_ GUARDED_BY(mutex_) = 0;
};

int main() {
  Account account;
  account.Deposit(1);
  account.Audit();
}
