#include "platform/nacre/base/once_flag.h"

#include <vector>

#include "platform/nacre/base/logging.h"
#include "platform/nacre/base/mutex.h"

namespace nacre {
namespace {

// Destroyed during exit with the other function-local statics; deletes the
// registered objects in reverse order of registration.
class DeleteAtExitList {
 public:
  ~DeleteAtExitList() {
    while (!objects_.empty()) objects_.pop_back();
  }
  void Add(std::shared_ptr<void> object) {
    MutexLock lock(&mu_);
    objects_.push_back(std::move(object));
  }

 private:
  Mutex mu_;
  std::vector<std::shared_ptr<void>> objects_ GUARDED_BY(mu_);
};

DeleteAtExitList& List() {
  static DeleteAtExitList list;
  return list;
}

}  // namespace

void OnceFlag::CallOnce(const std::function<void()>& target) {
  std::call_once(flag_, target);
}

void OnceFlag::CallChecked(const std::function<bool()>& target) {
  if (!target())
    LOG(ERROR) << "Call to function registered with OnceFlag failed";
}

void StaticDeleter::Add(std::shared_ptr<void> object) {
  List().Add(std::move(object));
}

}  // namespace nacre
