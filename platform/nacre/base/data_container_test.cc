/*
 * Checks when a container frees its buffer and which allocator it reports, and that a vector draws
 * its memory from the allocator it is given. The buffer tests wrap the array deleter in a lambda
 * that counts its calls, so a missed or repeated release shows up as a number other than one.
 */
#include "platform/nacre/base/data_container.h"

#include <cstdint>

#include "gtest/gtest.h"
#include "platform/nacre/base/allocation.h"

namespace nacre {
namespace {

TEST(DataContainer, FreesItsBufferWithItsDeleter) {
  // Captured by reference in the deleter, so it has to outlive the container, which dies at the
  // end of the inner block.
  int deletions = 0;
  auto* bytes = new uint8_t[4]{1, 2, 3, 4};
  {
    DataContainerPtr data = DataContainer::Create<uint8_t>(
        bytes,
        [&deletions](void* p) {
          DataContainer::ArrayDeleter<uint8_t>(p);
          ++deletions;
        },
        false, AllocationManager::GetDefaultAllocator());
    EXPECT_EQ(data->GetData<uint8_t>()[2], 3);
    data->GetMutableData<uint8_t>()[2] = 9;
    EXPECT_EQ(bytes[2], 9);
    data->WipeData();  // Not wipeable: nothing happens.
    EXPECT_EQ(data->GetData(), bytes);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(DataContainer, WipeFreesOnceAndLeavesItEmpty) {
  int deletions = 0;
  DataContainerPtr data = DataContainer::Create<uint8_t>(
      new uint8_t[8],
      [&deletions](void* p) {
        DataContainer::ArrayDeleter<uint8_t>(p);
        ++deletions;
      },
      true, AllocatorPtr());
  EXPECT_TRUE(data->IsWipeable());
  data->WipeData();
  EXPECT_EQ(data->GetData(), nullptr);
  EXPECT_EQ(deletions, 1);
  // Dropping the container after the wipe must not run the deleter again, so the count stays at 1.
  data.Reset();
  EXPECT_EQ(deletions, 1);
}

TEST(DataContainer, RemembersItsAllocator) {
  const AllocatorPtr& long_term =
      AllocationManager::GetDefaultAllocatorForLifetime(
          AllocationLifetime::kLongTerm);
  DataContainerPtr data = DataContainer::Create<uint8_t>(
      nullptr, DataContainer::Deleter(), false, long_term);
  EXPECT_EQ(data->GetAllocator(), long_term);
  // An empty allocator pointer makes the container report the default allocator instead of a null
  // one.
  DataContainerPtr defaulted = DataContainer::Create<uint8_t>(
      nullptr, DataContainer::Deleter(), false, AllocatorPtr());
  EXPECT_EQ(defaulted->GetAllocator(),
            AllocationManager::GetDefaultAllocator());
}

TEST(AllocVector, AllocatesThroughItsAllocator) {
  class CountingAllocator : public Allocator {
   public:
    void* Allocate(size_t size) override {
      ++allocations;
      return ::operator new(size);
    }
    void Deallocate(void* memory) override {
      ++deallocations;
      ::operator delete(memory);
    }
    int allocations = 0;
    int deallocations = 0;
  };
  SharedPtr<CountingAllocator> allocator(new CountingAllocator);
  {
    // The vector lives in an inner block so that its last storage is returned before the two
    // counts are compared.
    AllocVector<int> values{AllocatorPtr(allocator)};
    for (int i = 0; i < 100; ++i) values.push_back(i);
    EXPECT_EQ(values[99], 99);
    EXPECT_GT(allocator->allocations, 0);
  }
  EXPECT_EQ(allocator->allocations, allocator->deallocations);
}

}  // namespace
}  // namespace nacre
