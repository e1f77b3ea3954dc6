/*
 * Follows the reference count of an object while the pointers to it are made, copied, moved, reset
 * and destroyed. Tracked adds one to an outside counter in its destructor, so a test can tell both
 * that an object died and that it died once. The tests declare that counter before the pointers,
 * since it must outlive the tracked objects.
 */
#include "platform/nacre/base/shared_ptr.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace nacre {
namespace {

class Tracked : public Referent {
 public:
  explicit Tracked(int* deletions) : deletions_(deletions) {}
  ~Tracked() override { ++*deletions_; }

 private:
  int* deletions_;
};

class DerivedTracked : public Tracked {
 public:
  using Tracked::Tracked;
};

TEST(SharedPtr, IsEmptyByDefault) {
  SharedPtr<Tracked> ptr;
  EXPECT_EQ(ptr.Get(), nullptr);
  EXPECT_FALSE(ptr);
  EXPECT_TRUE(ptr == nullptr);
  ptr.Reset();  // Resetting an empty pointer is harmless.
}

TEST(SharedPtr, DeletesWhenTheLastReferenceGoes) {
  int deletions = 0;
  Tracked* object = new Tracked(&deletions);
  {
    SharedPtr<Tracked> first(object);
    EXPECT_EQ(object->GetRefCount(), 1);
    {
      SharedPtr<Tracked> copy = first;
      // The move takes over the reference of copy without touching the count, so first and moved
      // together make 2.
      SharedPtr<Tracked> moved = std::move(copy);
      EXPECT_EQ(copy.Get(), nullptr);  // NOLINT(bugprone-use-after-move)
      EXPECT_EQ(moved.Get(), object);
      EXPECT_EQ(object->GetRefCount(), 2);
    }
    EXPECT_EQ(deletions, 0);
    // The count lives in the object, so a second owner can be made from the
    // plain pointer.
    SharedPtr<Tracked> again(first.Get());
    EXPECT_EQ(object->GetRefCount(), 2);
    // The count falls from 2 to 1 here; again keeps the object alive until the block ends.
    first.Reset();
    EXPECT_EQ(deletions, 0);
  }
  EXPECT_EQ(deletions, 1);
}

TEST(SharedPtr, ResetAndAssignmentReleaseTheOldObject) {
  int deletions = 0;
  SharedPtr<Tracked> ptr(new Tracked(&deletions));
  // Reset swaps with a temporary that holds the new object, and the temporary's destructor then
  // drops the old one, hence one deletion.
  ptr.Reset(new Tracked(&deletions));
  EXPECT_EQ(deletions, 1);
  ptr = SharedPtr<Tracked>(new Tracked(&deletions));
  EXPECT_EQ(deletions, 2);
  SharedPtr<Tracked>& alias = ptr;
  // The by-value parameter of operator= takes its own reference first, so the count goes 1, 2, 1
  // and does not touch 0.
  ptr = alias;  // Self-assignment keeps the object alive.
  EXPECT_EQ(deletions, 2);
  ptr.Reset();
  EXPECT_EQ(deletions, 3);
}

TEST(SharedPtr, ConvertsFromDerivedAndComparesByObject) {
  int deletions = 0;
  SharedPtr<DerivedTracked> derived(new DerivedTracked(&deletions));
  SharedPtr<Tracked> base = derived;
  EXPECT_TRUE(base == derived);
  EXPECT_EQ(derived->GetRefCount(), 2);
  derived.Reset();
  base.Reset();
  EXPECT_EQ(deletions, 1);
}

TEST(SharedPtr, CountsCopiesFromManyThreads) {
  int deletions = 0;
  SharedPtr<Tracked> ptr(new Tracked(&deletions));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Capturing by value gives each thread its own reference; these are gone once the threads are
    // joined, which brings the count back to 1.
    threads.emplace_back([ptr] {
      for (int i = 0; i < 10000; ++i) {
        SharedPtr<Tracked> copy = ptr;  // NOLINT(performance-*)
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(ptr->GetRefCount(), 1);
  ptr.Reset();
  EXPECT_EQ(deletions, 1);
}

}  // namespace
}  // namespace nacre
