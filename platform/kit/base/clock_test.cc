/*
 * Pins the clock's tick type at compile time and checks that it advances across a real sleep.
 */
#include "platform/kit/base/clock.h"

#include <cstdint>
#include <thread>
#include <type_traits>

#include "gtest/gtest.h"

namespace lumo {
namespace {

TEST(Clock, CountsSignedSixtyFourBitNanosecondsMonotonically) {
  static_assert(std::is_same_v<Clock::rep, int64_t>);
  static_assert(std::is_same_v<Clock::period, std::nano>);
  const Clock::time_point first = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  const Clock::time_point second = Clock::now();
  // sleep_for blocks for at least 2 ms, so only a lower bound can hold.
  EXPECT_GE((second - first).count(), 2'000'000);
}

}  // namespace
}  // namespace lumo
