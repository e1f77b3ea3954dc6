/*
 * Checks the timing and the values of eased transitions with made-up time points, so nothing waits
 * on a real clock. The first part asks a transition directly for its value at given seconds; the
 * rest feeds times to an AnimatedValue and watches its value, its running state and counters
 * raised by completion functions.
 */
#include "pano/eased_animation.h"

#include <chrono>

#include "gtest/gtest.h"

namespace vr {
namespace {

using lumo::Clock;
using std::chrono::milliseconds;

Clock::time_point At(int64_t ms) { return Clock::time_point(milliseconds(ms)); }

TEST(EasedAnimation, ComputesClampedValuesAndReportsTheRunningSpan) {
  const EasedAnimation<float> linear(0.4f, 2.f, 4.f);
  const EasedAnimation<float> overshooting(0.4f, 2.f, 4.f,
                                           [](float) { return 1.3f; });
  struct Case {
    const EasedAnimation<float>* animation;
    float t;
    float want_value;
    bool want_running;
  };
  // At 0.2 s of 0.4 s the progress is 0.5, giving 2 + 0.5 * (4 - 2) = 3. The end, 0.4 s, already
  // counts as not running. The overshooting curve returns 1.3, which is clamped to 1 and gives 4,
  // while the running state still follows time alone.
  const Case kCases[] = {
      {&linear, -0.1f, 2.f, false}, {&linear, 0.f, 2.f, true},
      {&linear, 0.2f, 3.f, true},   {&linear, 0.4f, 4.f, false},
      {&linear, 9.f, 4.f, false},   {&overshooting, 0.1f, 4.f, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    // Lies outside the range 2 to 4, so a call that wrote nothing would be noticed.
    float value = -1.f;
    EXPECT_EQ(c.animation->ComputeValueAtTimeInSeconds(c.t, &value),
              c.want_running);
    EXPECT_FLOAT_EQ(value, c.want_value);
  }
}

TEST(AnimatedValue, RunsFromTheFirstUpdateAndCallsDoneOnce) {
  AnimatedValue<float> value(0.f);
  EXPECT_FALSE(value.IsAnimating());
  value.UpdateAnimation(At(0));
  EXPECT_EQ(value.GetValue(), 0.f);

  int done = 0;
  value.StartAnimating(EasedAnimation<float>(0.4f, 0.f, 1.f),
                       [&done] { ++done; });
  EXPECT_TRUE(value.IsAnimating());
  // The transition starts at the first update, however late it comes.
  value.UpdateAnimation(At(10000));
  EXPECT_EQ(value.GetValue(), 0.f);
  EXPECT_TRUE(value.IsAnimating());
  value.UpdateAnimation(At(10200));
  EXPECT_NEAR(value.GetValue(), 0.5f, 1e-6f);
  value.UpdateAnimation(At(10400));
  EXPECT_EQ(value.GetValue(), 1.f);
  EXPECT_FALSE(value.IsAnimating());
  EXPECT_EQ(done, 1);
  value.UpdateAnimation(At(10600));
  EXPECT_EQ(value.GetValue(), 1.f);
  EXPECT_EQ(done, 1);
}

// The second update is 0.1 s before the start, so progress clamps to 0 and the negative time ends
// the transition, completion included.
TEST(AnimatedValue, AnUpdateBeforeTheStartEndsAtTheStartValue) {
  AnimatedValue<float> value(0.f);
  int done = 0;
  value.StartAnimating(EasedAnimation<float>(0.4f, 0.f, 1.f),
                       [&done] { ++done; });
  value.UpdateAnimation(At(1000));
  value.UpdateAnimation(At(900));
  EXPECT_EQ(value.GetValue(), 0.f);
  EXPECT_FALSE(value.IsAnimating());
  EXPECT_EQ(done, 1);
}

TEST(AnimatedValue, RestartingDropsTheOldCompletionAndStartsAnew) {
  AnimatedValue<float> value(0.f);
  int first_done = 0, second_done = 0;
  value.StartAnimating(EasedAnimation<float>(0.4f, 0.f, 1.f),
                       [&first_done] { ++first_done; });
  value.UpdateAnimation(At(0));
  value.UpdateAnimation(At(200));
  value.StartAnimating(EasedAnimation<float>(1.f, 10.f, 20.f),
                       [&second_done] { ++second_done; });
  EXPECT_NEAR(value.GetValue(), 0.5f, 1e-6f);  // Untouched until updated.
  value.UpdateAnimation(At(300));
  // The restart takes 300 ms as its new start, so it ends at 1300 ms.
  EXPECT_EQ(value.GetValue(), 10.f);
  value.UpdateAnimation(At(1300));
  EXPECT_EQ(value.GetValue(), 20.f);
  EXPECT_EQ(first_done, 0);
  EXPECT_EQ(second_done, 1);
}

// The value goes idle and gives up its stored function before calling it, so the transition armed
// inside the call is kept. That one starts at the next update, 200 ms, and not at 100 ms where the
// first ended.
TEST(AnimatedValue, ACompletionMayStartTheNextTransition) {
  AnimatedValue<float> value(0.f);
  int second_done = 0;
  value.StartAnimating(EasedAnimation<float>(0.1f, 0.f, 1.f), [&] {
    value.StartAnimating(EasedAnimation<float>(0.1f, 1.f, 0.f),
                         [&second_done] { ++second_done; });
  });
  value.UpdateAnimation(At(0));
  value.UpdateAnimation(At(100));
  EXPECT_TRUE(value.IsAnimating());
  value.UpdateAnimation(At(200));
  value.UpdateAnimation(At(300));
  EXPECT_EQ(value.GetValue(), 0.f);
  EXPECT_EQ(second_done, 1);
}

}  // namespace
}  // namespace vr
