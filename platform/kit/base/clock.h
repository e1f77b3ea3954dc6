// The kit's monotonic clock: time points of 64-bit signed nanoseconds.
// Task times, event times, animation times and back-off deadlines use it.
// Thread safety: now() may be called from any thread.
#ifndef PLATFORM_KIT_BASE_CLOCK_H_
#define PLATFORM_KIT_BASE_CLOCK_H_

#include <chrono>
#include <cstdint>

namespace lumo {

struct Clock {
  using rep = int64_t;
  using period = std::nano;
  using duration = std::chrono::duration<rep, period>;
  using time_point = std::chrono::time_point<Clock, duration>;
  static constexpr bool is_steady = true;

  // Returns the current time; never decreases.
  static time_point now() noexcept {
    return time_point(std::chrono::duration_cast<duration>(
        std::chrono::steady_clock::now().time_since_epoch()));
  }
};

}  // namespace lumo

#endif  // PLATFORM_KIT_BASE_CLOCK_H_
