/*
 * Draws ids on several threads at once, then merges them to look for repeats and the invalid id.
 */
#include "platform/kit/base/type_id.h"

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace lumo {
namespace {

TEST(GetUniqueTypeId, NeverRepeatsOrGivesTheInvalidIdUnderConcurrency) {
  constexpr int kThreads = 8;
  constexpr int kIdsPerThread = 5000;
  std::vector<std::vector<unsigned>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread appends only to its own inner vector and the outer one keeps its size, so no
    // lock is needed.
    threads.emplace_back([&ids, t] {
      for (int i = 0; i < kIdsPerThread; ++i)
        ids[t].push_back(GetUniqueTypeId());
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::set<unsigned> all;
  for (const std::vector<unsigned>& list : ids)
    all.insert(list.begin(), list.end());
  // A set drops duplicates, so 8 * 5000 = 40000 entries means no repeats.
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kIdsPerThread));
  EXPECT_EQ(all.count(kInvalidTypeId), 0u);
}

}  // namespace
}  // namespace lumo
