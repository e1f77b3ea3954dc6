// Values animated over wall-clock time.
//
// EasedAnimation describes one transition (duration, start and end value,
// optional easing curve) and computes its value at a time; AnimatedValue
// holds a current value and runs one EasedAnimation at a time against the
// times it is given, once per frame:
//
//   AnimatedValue<float> brightness(0.f);
//   brightness.StartAnimating(EasedAnimation<float>(0.4f, 0.f, 1.f));
//   brightness.UpdateAnimation(Clock::now());  // starts here: 0
//   ...                                        // 0.2 s later: 0.5
//
// Thread safety: plain values; an AnimatedValue belongs to the thread that
// updates it, and its completion function runs inside UpdateAnimation.
#ifndef PANO_EASED_ANIMATION_H_
#define PANO_EASED_ANIMATION_H_

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/kit/base/clock.h"

namespace vr {

template <typename T>
class EasedAnimation {
 public:
  using EasingFunction = std::function<float(float)>;

  // A linear transition from `start` to `end` over `duration_s` seconds.
  // REQUIRES: `duration_s` > 0.
  EasedAnimation(float duration_s, const T& start, const T& end)
      : duration_(duration_s), start_value_(start), end_value_(end) {}
  // The same, with progress in [0, 1] mapped through `easing_function`
  // (its result is clamped to [0, 1]).
  EasedAnimation(float duration_s, const T& start, const T& end,
                 EasingFunction easing_function)
      : duration_(duration_s),
        start_value_(start),
        end_value_(end),
        easing_function_(std::move(easing_function)) {}

  // Writes the value `t` seconds after the start to `*value` and returns
  // true iff the transition is still under way at `t` (0 <= t < duration).
  bool ComputeValueAtTimeInSeconds(float t, T* value) const {
    float progress = Clamp(t / duration_);
    if (easing_function_) progress = Clamp(easing_function_(progress));
    *value = start_value_ + progress * (end_value_ - start_value_);
    return t >= 0.f && t < duration_;
  }

  float GetDuration() const { return duration_; }

 private:
  static float Clamp(float v) {
    float result = v < 0.f ? 0.f : v;
    if (1.f < result) result = 1.f;
    return result;
  }

  float duration_;
  T start_value_;
  T end_value_;
  EasingFunction easing_function_;  // Empty: linear.
};

template <typename T, typename ClockType = lumo::Clock>
class AnimatedValue {
 public:
  using TimePoint = typename ClockType::time_point;

  // Idle at `initial`.
  explicit AnimatedValue(const T& initial)
      : value_(initial), animation_(0.f, initial, initial) {}

  // Arms `animation`, replacing a running one (whose completion function is
  // dropped uncalled). It starts at the next UpdateAnimation, from the
  // animation's start value; `on_done` (may be empty) runs once when it
  // ends.
  void StartAnimating(const EasedAnimation<T>& animation) {
    StartAnimating(animation, std::function<void()>());
  }
  void StartAnimating(const EasedAnimation<T>& animation,
                      std::function<void()> on_done) {
    animation_ = animation;
    state_ = kPending;
    on_done_ = std::move(on_done);
  }

  // Advances to `now`: the first update after StartAnimating takes `now` as
  // the start. An update at or after start + duration, or before the start,
  // writes the final value of that time, ends the transition and calls the
  // completion function. Does nothing while idle.
  void UpdateAnimation(TimePoint now) {
    if (state_ == kIdle) return;
    if (state_ == kPending) {
      start_time_ = now;
      state_ = kRunning;
    }
    const int64_t elapsed_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now - start_time_)
            .count();
    const float t = static_cast<float>(elapsed_ns) / 1e9f;
    if (!animation_.ComputeValueAtTimeInSeconds(t, &value_)) {
      state_ = kIdle;
      if (on_done_) {
        std::function<void()> on_done = std::move(on_done_);
        on_done_ = nullptr;
        on_done();
      }
    }
  }

  const T& GetValue() const { return value_; }
  // Returns true iff a transition is armed or running.
  bool IsAnimating() const { return state_ != kIdle; }

 private:
  enum State : int { kIdle = 0, kPending = 1, kRunning = 2 };

  T value_;
  TimePoint start_time_{};
  EasedAnimation<T> animation_;
  int state_ = kIdle;
  std::function<void()> on_done_;
};

}  // namespace vr

#endif  // PANO_EASED_ANIMATION_H_
