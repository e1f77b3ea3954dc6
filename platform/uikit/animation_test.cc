/*
 * Checks layer and view animations against a run loop clock that the tests move by hand, so values
 * on screen and end times can be expected to the millisecond. Stop reports and completion blocks
 * arrive in a later turn of the loop, not inside the call that causes them, so tests look once
 * before and once after advancing, often by 0 ms. The loop and the toolkit are global state: the
 * fixture resets them for each test, and some table tests reset them again for each case.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/ca_animation.h"
#include "platform/uikit/ca_layer.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/uikit_testing.h"

namespace {

using ::testing::ElementsAre;

struct Stop {
  // Holds "group" when the stopped animation is not a property animation and so has no key path.
  std::string key_path;
  bool finished;
  int64_t at_ms;
};

class RecordingDelegate : public CAAnimationDelegate {
 public:
  void animationDidStop(const std::shared_ptr<CAAnimation>& anim,
                        bool finished) override {
    // Null for an animation that is not a property animation, which the next statement turns into
    // "group".
    auto property = std::dynamic_pointer_cast<CAPropertyAnimation>(anim);
    stops.push_back({property ? property->keyPath() : "group", finished,
                     MainRunLoop::Get().now_ns() / 1000000});
  }
  // In order of arrival. Tests that loop over cases clear it themselves.
  std::vector<Stop> stops;
};

// ElementsAre needs this to compare stops; the stream operator below makes a mismatch readable.
bool operator==(const Stop& a, const Stop& b) {
  return a.key_path == b.key_path && a.finished == b.finished &&
         a.at_ms == b.at_ms;
}
std::ostream& operator<<(std::ostream& out, const Stop& s) {
  return out << s.key_path << (s.finished ? " finished" : " removed") << " @"
             << s.at_ms;
}

class AnimationTest : public ::testing::Test {
 protected:
  // With 0 the clock stays put but work queued for the next turn is delivered.
  void Advance(int64_t ms) {
    MainRunLoop::Get().AdvanceBy(std::chrono::milliseconds(ms));
  }
  // Reads what is on screen, not the model value. The key path must lead to an NSNumber; for
  // another type the cast gives null, which is dereferenced here.
  double PresentedNumber(const std::string& key_path) {
    return std::dynamic_pointer_cast<NSNumber>(
               layer_->presentationLayer()->valueForKeyPath(key_path))
        ->doubleValue();
  }

  // Declared first so that it is constructed before the layer and the delegate and destroyed after
  // them.
  uikit_testing::ScopedToolkitReset reset_;
  std::shared_ptr<CALayer> layer_ = CALayer::layer();
  std::shared_ptr<RecordingDelegate> delegate_ =
      std::make_shared<RecordingDelegate>();
};

TEST_F(AnimationTest, BasicAnimationStopsWhenTheClockPassesItsEnd) {
  auto slide =
      CABasicAnimation::animationWithKeyPath("transform.translation.y");
  slide->setFromValue(NSNumber::numberWithDouble(80));
  slide->setToValue(NSNumber::numberWithFloat(0));
  slide->setDuration(0.15);
  slide->setTimingFunction(
      CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
  // Set up everything before addAnimation: the layer holds another object, not this one.
  slide->setDelegate(delegate_);
  layer_->addAnimation(slide, "translation");
  EXPECT_NE(layer_->animationForKey("translation"), slide)
      << "the layer keeps its own copy";
  Advance(75);
  // Half of 150 ms on a linear curve from 80 to 0 gives 40.
  EXPECT_NEAR(PresentedNumber("transform.translation.y"), 40, 1e-9);
  EXPECT_EQ(layer_->transform().m42, 0) << "the model value never moved";
  // 75 + 74 = 149 ms, one short of the end.
  Advance(74);
  EXPECT_TRUE(delegate_->stops.empty());
  Advance(1);
  EXPECT_THAT(delegate_->stops,
              ElementsAre(Stop{"transform.translation.y", true, 150}));
  EXPECT_EQ(layer_->animationForKey("translation"), nullptr);
}

// Three ways to take an animation off its layer early must report alike: once, as not finished,
// with the time of the removal.
TEST_F(AnimationTest, RemovalReportsNotFinishedOnTheNextTurn) {
  struct Case {
    const char* name;
    std::function<void(CALayer*)> remove;
  };
  const Case kCases[] = {
      {"removeAnimationForKey",
       [](CALayer* l) { l->removeAnimationForKey("fade"); }},
      {"removeAllAnimations", [](CALayer* l) { l->removeAllAnimations(); }},
      {"same key replaced",
       [](CALayer* l) {
         // The replacement has no delegate, so its own end adds no stop to the list.
         l->addAnimation(CABasicAnimation::animationWithKeyPath("position"),
                         "fade");
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Also puts the clock back to 0; without that the stop would not be at 100 ms in the later
    // cases.
    uikit_testing::ResetToolkit();
    delegate_->stops.clear();
    auto fade = CABasicAnimation::animationWithKeyPath("opacity");
    fade->setDuration(1);
    fade->setDelegate(delegate_);
    layer_->addAnimation(fade, "fade");
    Advance(100);
    c.remove(layer_.get());
    EXPECT_TRUE(delegate_->stops.empty()) << "reported later, not in the call";
    Advance(0);
    EXPECT_THAT(delegate_->stops, ElementsAre(Stop{"opacity", false, 100}));
    // Goes past the 1 s at which the removed animation would have ended.
    Advance(2000);
    EXPECT_EQ(delegate_->stops.size(), 1u) << "never reported twice";
    // The third case may still have its replacement on the layer. Removing it and advancing keeps
    // late reports out of the next case.
    layer_->removeAllAnimations();
    Advance(1000);
  }
}

TEST_F(AnimationTest, TransactionCompletionWaitsForEveryAnimation) {
  // Holds end times in milliseconds; the later blocks add -1 and -2 to mark themselves.
  std::vector<int64_t> completions;
  CATransaction::begin();
  CATransaction::setCompletionBlock(
      [&] { completions.push_back(MainRunLoop::Get().now_ns() / 1000000); });
  auto short_one = CABasicAnimation::animationWithKeyPath("opacity");
  short_one->setDuration(0.1);
  auto long_one = CABasicAnimation::animationWithKeyPath("position");
  long_one->setDuration(0.3);
  layer_->addAnimation(short_one, "a");
  layer_->addAnimation(long_one, "b");
  CATransaction::commit();
  // The animation of 100 ms is over by now, and the one of 300 ms still holds the block back.
  Advance(299);
  EXPECT_TRUE(completions.empty());
  Advance(1);
  EXPECT_THAT(completions, ElementsAre(300));

  // An empty transaction completes on the next turn; one whose animation is
  // removed completes when the removal is reported.
  CATransaction::begin();
  CATransaction::setCompletionBlock([&] { completions.push_back(-1); });
  CATransaction::commit();
  // Still the one entry from before: commit does not run the block itself.
  EXPECT_EQ(completions.size(), 1u);
  Advance(0);
  EXPECT_THAT(completions, ElementsAre(300, -1));
  CATransaction::begin();
  CATransaction::setCompletionBlock([&] { completions.push_back(-2); });
  layer_->addAnimation(long_one, "b");
  CATransaction::commit();
  // Comes after the commit, when the transaction already waits for this animation. The block then
  // runs without the clock moving, although 300 ms were due.
  layer_->removeAnimationForKey("b");
  Advance(0);
  EXPECT_THAT(completions, ElementsAre(300, -1, -2));
}

// Four frames over 400 ms change at 0, 100, 200 and 300 ms, with no blending in between.
TEST_F(AnimationTest, DiscreteKeyframesHoldEachValueUntilTheNextKeyTime) {
  std::vector<id> values;
  std::vector<std::shared_ptr<NSNumber>> key_times;
  for (int i = 0; i < 4; ++i) {
    values.push_back(
        NSValue::valueWithCGRect(CGRectMake(0, i * 0.25, 1, 0.25)));
    key_times.push_back(NSNumber::numberWithFloat(i * 0.25f));
  }
  auto frames = CAKeyframeAnimation::animationWithKeyPath("contentsRect");
  frames->setValues(values);
  frames->setKeyTimes(key_times);
  frames->setCalculationMode(kCAAnimationDiscrete);
  frames->setDuration(0.4);
  // Both settings are needed to keep the last frame: the fill mode holds the value past the end,
  // and the next one keeps the animation on the layer.
  frames->setFillMode(kCAFillModeForwards);
  frames->setRemovedOnCompletion(false);
  frames->setDelegate(delegate_);
  layer_->addAnimation(frames, "sprite");
  struct Sample {
    int64_t advance_ms;
    double y;
  };
  // Advances are relative, so the samples fall at 0, 99, 100, 250, 350 and 850 ms. The last is
  // past the end and still shows the final frame.
  const Sample kSamples[] = {{0, 0},     {99, 0},     {1, 0.25},
                             {150, 0.5}, {100, 0.75}, {500, 0.75}};
  for (const Sample& s : kSamples) {
    Advance(s.advance_ms);
    SCOPED_TRACE(MainRunLoop::Get().now_ns() / 1000000);
    EXPECT_DOUBLE_EQ(layer_->presentationLayer()->contentsRect().origin.y, s.y);
  }
  // The stop is reported at the end of the duration even though the animation stays.
  EXPECT_THAT(delegate_->stops, ElementsAre(Stop{"contentsRect", true, 400}));
  EXPECT_NE(layer_->animationForKey("sprite"), nullptr)
      << "kept: not removed on completion";
}

// A count of 0 plays once, as 1 does; 3 plays of 100 ms end at 300 ms.
TEST_F(AnimationTest, RepeatCountsMultiplyTheDurationAndInfinityNeverEnds) {
  const float kInfinity = HUGE_VALF;
  struct Case {
    float repeat_count;
    int64_t ends_at_ms;  // -1: never.
  };
  for (const Case& c :
       {Case{0, 100}, Case{1, 100}, Case{3, 300}, Case{kInfinity, -1}}) {
    SCOPED_TRACE(c.repeat_count);
    uikit_testing::ResetToolkit();
    delegate_->stops.clear();
    auto pulse = CABasicAnimation::animationWithKeyPath("opacity");
    pulse->setDuration(0.1);
    pulse->setRepeatCount(c.repeat_count);
    pulse->setDelegate(delegate_);
    layer_->addAnimation(pulse, "pulse");
    Advance(10000);
    if (c.ends_at_ms < 0) {
      EXPECT_TRUE(delegate_->stops.empty());
      EXPECT_NE(layer_->animationForKey("pulse"), nullptr);
      // An endless animation has to be removed by hand, and its report delivered, before the next
      // case begins.
      layer_->removeAllAnimations();
      Advance(0);
    } else {
      EXPECT_THAT(delegate_->stops,
                  ElementsAre(Stop{"opacity", true, c.ends_at_ms}));
    }
  }
}

TEST_F(AnimationTest, MissingFromValueStartsFromTheValueOnScreen) {
  layer_->setOpacity(1);
  auto first = CABasicAnimation::animationWithKeyPath("opacity");
  first->setFromValue(NSNumber::numberWithFloat(0));
  first->setToValue(NSNumber::numberWithFloat(1));
  first->setDuration(1);
  first->setTimingFunction(
      CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
  layer_->addAnimation(first, "first");
  Advance(500);
  auto group = CAAnimationGroup::animation();
  auto second = CABasicAnimation::animationWithKeyPath("opacity");
  // No from value is set, so the start is the 0.5 that `first` shows at this moment.
  second->setToValue(NSNumber::numberWithFloat(0.2f));
  second->setTimingFunction(
      CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
  group->setAnimations({second});
  group->setDuration(1);
  layer_->addAnimation(group, "");
  EXPECT_NEAR(PresentedNumber("opacity"), 0.5, 1e-6);
  Advance(500);
  // Halfway from 0.5 to 0.2 is 0.35. A start at the model value 1 would give 0.6 instead.
  EXPECT_NEAR(PresentedNumber("opacity"), 0.35, 1e-6)
      << "members without a duration last as long as the group";
  EXPECT_EQ(layer_->animationKeys(), std::vector<std::string>{})
      << "the keyed one ended; the group has no key";
}

TEST_F(AnimationTest, AStartAfterRemovingTheRunningAnimationIsWhatWasOnScreen) {
  // Leaves the from value unset, so that the start comes from the layer when the animation is
  // added.
  auto linear = [](const std::string& key_path, float to) {
    auto animation = CABasicAnimation::animationWithKeyPath(key_path);
    animation->setToValue(NSNumber::numberWithFloat(to));
    animation->setDuration(1);
    animation->setTimingFunction(
        CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
    return animation;
  };
  layer_->setOpacity(0);
  layer_->addAnimation(linear("opacity", 1), "");
  // Set after the animation is added, so the start remains 0 and the screen shows 0.5 at half
  // time.
  layer_->setOpacity(1);
  Advance(500);
  ASSERT_NEAR(PresentedNumber("opacity"), 0.5, 1e-6);

  // Removed and replaced in one turn: the screen still showed 0.5, not the
  // model value 1 that the removal leaves.
  layer_->removeAllAnimations();
  EXPECT_NEAR(PresentedNumber("opacity"), 0.5, 1e-6);
  layer_->addAnimation(linear("opacity", 0), "");
  layer_->setOpacity(0);
  EXPECT_NEAR(PresentedNumber("opacity"), 0.5, 1e-6);
  Advance(500);
  // Halfway from 0.5 to 0. Had the second animation started from the model value 1, this would be
  // 0.5.
  EXPECT_NEAR(PresentedNumber("opacity"), 0.25, 1e-6);

  // Once the turn is over, a removal shows the model value.
  layer_->removeAllAnimations();
  Advance(0);
  EXPECT_NEAR(PresentedNumber("opacity"), 0, 1e-6);
}

// The curve starts and ends slowly: it lies below the straight line early, above it late, and
// crosses it in the middle.
TEST(CAMediaTimingFunction, EasesBetweenItsEndPoints) {
  auto ease = CAMediaTimingFunction::functionWithName(
      kCAMediaTimingFunctionEaseInEaseOut);
  EXPECT_EQ(ease->Evaluate(0), 0);
  EXPECT_EQ(ease->Evaluate(1), 1);
  EXPECT_NEAR(ease->Evaluate(0.5), 0.5, 1e-6);
  EXPECT_LT(ease->Evaluate(0.2), 0.2);
  EXPECT_GT(ease->Evaluate(0.8), 0.8);
}

class ViewAnimationTest : public AnimationTest {
 protected:
  void SetUp() override {
    // The frame puts the center at (50, 50), from which the movement test computes its midpoint.
    view_ = Alloc<UIView>();
    view_->initWithFrame(CGRectMake(0, 0, 100, 100));
  }
  std::shared_ptr<UIView> view_;
  // The finished flag and the time in milliseconds of each completion.
  std::vector<std::pair<bool, int64_t>> completions_;
  // The returned handler captures the fixture, so it must not run after the test object is gone.
  std::function<void(bool)> Record() {
    return [this](bool finished) {
      completions_.emplace_back(finished,
                                MainRunLoop::Get().now_ns() / 1000000);
    };
  }
};

TEST_F(ViewAnimationTest, ModelChangesAtOnceAndCompletionComesAtTheEnd) {
  UIView::animateWithDuration(
      0.2, 0.1, UIViewAnimationOptionCurveLinear,
      [this] {
        view_->setAlpha(0);
        view_->setCenter({150, 50});
      },
      Record());
  EXPECT_EQ(view_->alpha(), 0);
  EXPECT_EQ(view_->center().x, 150);
  Advance(50);
  EXPECT_NEAR(view_->layer()->presentationLayer()->opacity(), 1, 1e-6)
      << "the delay holds the old value";
  // At 200 ms, 100 of the 200 ms after the delay have passed, so alpha is 0.5 and x is halfway
  // between 50 and 150.
  Advance(150);
  EXPECT_NEAR(view_->layer()->presentationLayer()->opacity(), 0.5, 1e-6);
  EXPECT_NEAR(view_->layer()->presentationLayer()->position().x, 100, 1e-6);
  Advance(99);
  EXPECT_TRUE(completions_.empty());
  Advance(1);
  // Two properties were animated, but the block completes once, at delay plus duration.
  EXPECT_THAT(completions_, ElementsAre(std::make_pair(true, 300)));
}

TEST_F(ViewAnimationTest, CompletionIsNotFinishedWhenAnAnimationIsRemoved) {
  UIView::animateWithDuration(
      1, [this] { view_->setAlpha(0.5); }, Record());
  Advance(100);
  view_->layer()->removeAllAnimations();
  Advance(0);
  EXPECT_THAT(completions_, ElementsAre(std::make_pair(false, 100)));
}

// Without an animation to wait for, the completion still comes a turn later and counts as
// finished, and the layer is left with no keyed animation.
TEST_F(ViewAnimationTest, NothingToAnimateCompletesOnTheNextTurn) {
  struct Case {
    const char* name;
    NSTimeInterval duration;
    std::function<void()> animations;
  };
  const Case kCases[] = {
      {"no change", 1, [] {}},
      {"same value", 1, [this] { view_->setAlpha(view_->alpha()); }},
      {"zero duration", 0, [this] { view_->setAlpha(0.25); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    completions_.clear();
    UIView::animateWithDuration(c.duration, 0, 0, c.animations, Record());
    EXPECT_TRUE(completions_.empty());
    Advance(0);
    EXPECT_EQ(completions_.size(), 1u);
    // Unlike [], at() throws on an empty list, so a missing completion fails the test cleanly.
    EXPECT_TRUE(completions_.at(0).first);
    EXPECT_TRUE(view_->layer()->animationKeys().empty());
  }
}

// A layer that was added by hand and is not a view's own layer gets no animation from the block.
// The completion then has nothing to wait for and comes at 0 ms.
TEST_F(ViewAnimationTest, PlainLayersAreNotAnimatedByViewBlocks) {
  auto sublayer = CALayer::layer();
  view_->layer()->addSublayer(sublayer);
  UIView::animateWithDuration(
      1, [&] { sublayer->setOpacity(0); }, Record());
  EXPECT_TRUE(sublayer->animationKeys().empty());
  Advance(0);
  EXPECT_THAT(completions_, ElementsAre(std::make_pair(true, 0)));
}

}  // namespace
