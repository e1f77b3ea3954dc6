// Intrusive shared ownership for objects of the graphics and base library.
//
// A Referent carries its own reference count; SharedPtr<T> (T derived from
// Referent) adds and drops references and deletes the object when the last
// one goes. Because the count lives in the object, a SharedPtr can be made
// again from a plain pointer to a live referent.
//
// Thread safety: the count is atomic, so SharedPtrs to one object may be
// copied and destroyed on different threads; one SharedPtr object is not
// itself safe to write from two threads at once.
#ifndef PLATFORM_NACRE_BASE_SHARED_PTR_H_
#define PLATFORM_NACRE_BASE_SHARED_PTR_H_

#include <atomic>
#include <cstddef>
#include <utility>

namespace nacre {

class Referent {
 public:
  Referent(const Referent&) = delete;
  Referent& operator=(const Referent&) = delete;

  // Returns the number of SharedPtrs now referring to this object.
  int GetRefCount() const { return ref_count_.load(std::memory_order_acquire); }

 protected:
  Referent() = default;
  virtual ~Referent() = default;

 private:
  template <typename T>
  friend class SharedPtr;

  void AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  void DropRef() const {
    if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  mutable std::atomic<int> ref_count_{0};
};

template <typename T>
class SharedPtr {
 public:
  // Empty.
  SharedPtr() = default;
  // Takes a reference to `object` (may be null).
  explicit SharedPtr(T* object) : object_(object) { Acquire(); }
  SharedPtr(const SharedPtr& other) : object_(other.object_) { Acquire(); }
  SharedPtr(SharedPtr&& other) noexcept : object_(other.object_) {
    other.object_ = nullptr;
  }
  template <typename U>
  SharedPtr(const SharedPtr<U>& other)  // NOLINT: converts like T* from U*.
      : object_(other.Get()) {
    Acquire();
  }
  ~SharedPtr() { Release(); }

  SharedPtr& operator=(SharedPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  // Returns the object, or null when empty.
  T* Get() const { return object_; }
  // Drops the reference; the pointer becomes empty.
  void Reset() { SharedPtr().Swap(*this); }
  // Drops the reference and takes one to `object` instead.
  void Reset(T* object) { SharedPtr(object).Swap(*this); }
  void Swap(SharedPtr& other) noexcept { std::swap(object_, other.object_); }

  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  template <typename U>
  bool operator==(const SharedPtr<U>& other) const {
    return object_ == other.Get();
  }
  template <typename U>
  bool operator!=(const SharedPtr<U>& other) const {
    return object_ != other.Get();
  }
  bool operator==(std::nullptr_t) const { return object_ == nullptr; }
  bool operator!=(std::nullptr_t) const { return object_ != nullptr; }

 private:
  void Acquire() const {
    if (object_) object_->AddRef();
  }
  void Release() const {
    if (object_) object_->DropRef();
  }

  T* object_ = nullptr;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_SHARED_PTR_H_
