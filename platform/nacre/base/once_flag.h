// Run-once support: OnceFlag runs a function at most once however many
// threads call it, and StaticDeleter frees objects made for the life of the
// process when the process exits.
//
//   static OnceFlag* flag = ...;
//   flag->CallOnce(std::bind(OnceFlag::CallChecked, &RegisterAssets));
//
// Thread safety: CallOnce may be called from any thread; callers that arrive
// while the function runs wait for it to return.
#ifndef PLATFORM_NACRE_BASE_ONCE_FLAG_H_
#define PLATFORM_NACRE_BASE_ONCE_FLAG_H_

#include <functional>
#include <memory>
#include <mutex>

namespace nacre {

class OnceFlag {
 public:
  OnceFlag() = default;
  OnceFlag(const OnceFlag&) = delete;
  OnceFlag& operator=(const OnceFlag&) = delete;

  // Runs `target` iff no call on this flag has run one yet.
  void CallOnce(const std::function<void()>& target);

  // Calls `target` and logs an error iff it returns false.
  static void CallChecked(const std::function<bool()>& target);

 private:
  std::once_flag flag_;
};

// Deletes registered objects when the process exits, newest first.
class StaticDeleter {
 public:
  // Takes ownership of `object`; returns it.
  template <typename T>
  static T* Register(T* object) {
    Add(std::shared_ptr<void>(object,
                              [](void* p) { delete static_cast<T*>(p); }));
    return object;
  }

 private:
  static void Add(std::shared_ptr<void> object);
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_ONCE_FLAG_H_
