/*
 * Serves each allocation lifetime from its own malloc-backed allocator; all three are created
 * together on the first request.
 */
#include "platform/nacre/base/allocation.h"

#include <cstdlib>
#include <new>

namespace nacre {
namespace {

class MallocAllocator : public Allocator {
 public:
  void* Allocate(size_t size) override {
    // malloc(0) may return null, which would look like exhaustion, so a zero size asks for one
    // byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
  }
  void Deallocate(void* memory) override { std::free(memory); }
};

}  // namespace

const AllocatorPtr& AllocationManager::GetDefaultAllocatorForLifetime(
    AllocationLifetime lifetime) {
  // Never destroyed: objects freed during exit may still need their
  // allocator.
  static const AllocatorPtr* const allocators = new AllocatorPtr[3]{
      AllocatorPtr(new MallocAllocator), AllocatorPtr(new MallocAllocator),
      AllocatorPtr(new MallocAllocator)};
  const int index = static_cast<int>(lifetime);
  // A value outside the enum, such as 3 or -1, falls back to the medium-term allocator.
  return allocators[index >= 0 && index < 3 ? index : 1];
}

const AllocatorPtr& AllocationManager::GetDefaultAllocator() {
  return GetDefaultAllocatorForLifetime(AllocationLifetime::kMediumTerm);
}

}  // namespace nacre
