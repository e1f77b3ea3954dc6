// Allocation services of the graphics and base library: allocators, the
// default allocator per allocation lifetime, objects that remember the
// allocator they came from, and a growable array that allocates through one.
//
// Thread safety: allocators and AllocationManager may be used from any thread.
#ifndef PLATFORM_NACRE_BASE_ALLOCATION_H_
#define PLATFORM_NACRE_BASE_ALLOCATION_H_

#include <cstddef>
#include <vector>

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

// How long the memory is expected to live; each lifetime has its own default
// allocator.
enum class AllocationLifetime : int {
  kShortTerm = 0,
  kMediumTerm = 1,
  kLongTerm = 2,
};

class Allocator;
using AllocatorPtr = SharedPtr<Allocator>;

// Hands out raw memory. Allocate never returns null: it throws std::bad_alloc.
class Allocator : public Referent {
 public:
  virtual void* Allocate(size_t size) = 0;
  virtual void Deallocate(void* memory) = 0;
};

class AllocationManager {
 public:
  // Returns the process-wide allocator for `lifetime`; never empty.
  static const AllocatorPtr& GetDefaultAllocatorForLifetime(
      AllocationLifetime lifetime);
  // The medium-term allocator.
  static const AllocatorPtr& GetDefaultAllocator();
};

// Base of objects that know the allocator they were made with.
class Allocatable {
 public:
  // Returns the allocator this object was made with (the default allocator
  // unless the object was constructed with another); never empty.
  const AllocatorPtr& GetAllocator() const { return allocator_; }

 protected:
  Allocatable() : allocator_(AllocationManager::GetDefaultAllocator()) {}
  explicit Allocatable(const AllocatorPtr& allocator)
      : allocator_(allocator ? allocator
                             : AllocationManager::GetDefaultAllocator()) {}
  Allocatable(const Allocatable&) = delete;
  Allocatable& operator=(const Allocatable&) = delete;
  ~Allocatable() = default;

 private:
  const AllocatorPtr allocator_;
};

// A standard-library allocator that draws from a nacre Allocator.
template <typename T>
class StlAllocator {
 public:
  using value_type = T;

  // An empty `allocator` means the default allocator.
  explicit StlAllocator(const AllocatorPtr& allocator)
      : allocator_(allocator ? allocator
                             : AllocationManager::GetDefaultAllocator()) {}
  template <typename U>
  StlAllocator(const StlAllocator<U>& other)  // NOLINT: implicit by design.
      : allocator_(other.allocator()) {}

  T* allocate(size_t n) {
    return static_cast<T*>(allocator_->Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) { allocator_->Deallocate(p); }

  const AllocatorPtr& allocator() const { return allocator_; }

  template <typename U>
  bool operator==(const StlAllocator<U>& other) const {
    return allocator_ == other.allocator();
  }
  template <typename U>
  bool operator!=(const StlAllocator<U>& other) const {
    return !(*this == other);
  }

 private:
  AllocatorPtr allocator_;
};

// A growable array whose storage comes from a nacre allocator:
//   AllocVector<LogEvent> events(AllocationManager::GetDefaultAllocator());
template <typename T>
class AllocVector : public std::vector<T, StlAllocator<T>> {
 public:
  explicit AllocVector(const AllocatorPtr& allocator)
      : std::vector<T, StlAllocator<T>>(StlAllocator<T>(allocator)) {}
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_BASE_ALLOCATION_H_
