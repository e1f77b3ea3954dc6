// Layer animations: timing functions, basic, keyframe and group animations,
// their delegate, and transactions with a completion.
//
// An animation is copied when it is added to a layer (CALayer::addAnimation)
// and starts at the main run loop's time then (plus its beginTime offset,
// when that is given as CACurrentMediaTime() + delay). It ends when the run
// loop's clock passes its start plus duration x repeat count (a duration of 0
// means kDefaultAnimationDuration); then its delegate hears
// animationDidStop(animation, true) and, unless removedOnCompletion is false,
// it leaves the layer. An animation removed earlier (removeAnimationForKey,
// removeAllAnimations, or another added under the same key) is reported with
// finished = false on the next turn of the run loop. An infinite repeat count
// never ends by itself.
//
// Inside a group, an animation with duration 0 lasts as long as the group;
// the group's timing governs when the members start and end.
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_CA_ANIMATION_H_
#define PLATFORM_UIKIT_CA_ANIMATION_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ns_object.h"
#include "platform/uikit/ns_value.h"

class CAAnimation;
class CALayer;

// Duration of an animation whose duration is 0 when it is added, seconds.
constexpr NSTimeInterval kDefaultAnimationDuration = 0.25;

// Returns the main run loop's time in seconds.
NSTimeInterval CACurrentMediaTime();

using CAMediaTimingFunctionName = std::string;
extern const CAMediaTimingFunctionName kCAMediaTimingFunctionLinear;
extern const CAMediaTimingFunctionName kCAMediaTimingFunctionEaseIn;
extern const CAMediaTimingFunctionName kCAMediaTimingFunctionEaseOut;
extern const CAMediaTimingFunctionName kCAMediaTimingFunctionEaseInEaseOut;
extern const CAMediaTimingFunctionName kCAMediaTimingFunctionDefault;

// A cubic Bezier from (0, 0) to (1, 1) with two control points that maps the
// elapsed share of an animation to the share of its change.
class CAMediaTimingFunction : public NSObject {
 public:
  static std::shared_ptr<CAMediaTimingFunction> functionWithName(
      const CAMediaTimingFunctionName& name);
  static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(
      float c1x, float c1y, float c2x, float c2y);

  // Returns control point `index` (0 to 3) in `values` (two floats).
  void getControlPointAtIndex(size_t index, float values[2]) const;
  // Returns the progress for `time`, both in [0, 1].
  double Evaluate(double time) const;

 private:
  float c1x_ = 0, c1y_ = 0, c2x_ = 1, c2y_ = 1;
};

// Receives the end of an animation. Held weakly by the animation.
class CAAnimationDelegate {
 public:
  virtual ~CAAnimationDelegate() = default;
  virtual void animationDidStop(const std::shared_ptr<CAAnimation>& anim,
                                bool finished) {
    (void)anim;
    (void)finished;
  }
};

using CAMediaTimingFillMode = std::string;
extern const CAMediaTimingFillMode kCAFillModeRemoved;
extern const CAMediaTimingFillMode kCAFillModeForwards;
extern const CAMediaTimingFillMode kCAFillModeBackwards;
extern const CAMediaTimingFillMode kCAFillModeBoth;

class CAAnimation : public NSObject {
 public:
  static std::shared_ptr<CAAnimation> animation();

  // Returns a copy of this animation (members of a group are copied too).
  virtual std::shared_ptr<CAAnimation> copy() const;

  NSTimeInterval duration() const { return duration_; }
  void setDuration(NSTimeInterval duration) { duration_ = duration; }
  // 0: start when added; otherwise a time on the CACurrentMediaTime() scale.
  NSTimeInterval beginTime() const { return begin_time_; }
  void setBeginTime(NSTimeInterval time) { begin_time_ = time; }
  // 0 plays once; HUGE_VALF (infinity) repeats for ever.
  float repeatCount() const { return repeat_count_; }
  void setRepeatCount(float count) { repeat_count_ = count; }
  const std::shared_ptr<CAMediaTimingFunction>& timingFunction() const {
    return timing_function_;
  }
  void setTimingFunction(std::shared_ptr<CAMediaTimingFunction> function) {
    timing_function_ = std::move(function);
  }
  std::shared_ptr<CAAnimationDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(const std::shared_ptr<CAAnimationDelegate>& delegate) {
    delegate_ = delegate;
  }
  bool isRemovedOnCompletion() const { return removed_on_completion_; }
  void setRemovedOnCompletion(bool removed) {
    removed_on_completion_ = removed;
  }
  const CAMediaTimingFillMode& fillMode() const { return fill_mode_; }
  void setFillMode(CAMediaTimingFillMode mode) { fill_mode_ = std::move(mode); }

 protected:
  void CopyTimingTo(CAAnimation* other) const;

 private:
  NSTimeInterval duration_ = 0;
  NSTimeInterval begin_time_ = 0;
  float repeat_count_ = 0;
  std::shared_ptr<CAMediaTimingFunction> timing_function_;
  std::weak_ptr<CAAnimationDelegate> delegate_;
  bool removed_on_completion_ = true;
  CAMediaTimingFillMode fill_mode_ = kCAFillModeRemoved;
};

// An animation of one key path of a layer ("opacity", "position",
// "transform.translation.y", "shadowOffset", "contentsRect", ...).
class CAPropertyAnimation : public CAAnimation {
 public:
  const std::string& keyPath() const { return key_path_; }
  void setKeyPath(std::string key_path) { key_path_ = std::move(key_path); }

 protected:
  void CopyPropertyTo(CAPropertyAnimation* other) const;

 private:
  std::string key_path_;
};

// Interpolates from fromValue to toValue. A missing fromValue starts from the
// value on screen when the animation is added; a missing toValue ends at the
// model value.
class CABasicAnimation : public CAPropertyAnimation {
 public:
  static std::shared_ptr<CABasicAnimation> animationWithKeyPath(
      std::string key_path);
  std::shared_ptr<CAAnimation> copy() const override;

  const id& fromValue() const { return from_value_; }
  void setFromValue(id value) { from_value_ = std::move(value); }
  const id& toValue() const { return to_value_; }
  void setToValue(id value) { to_value_ = std::move(value); }

 private:
  id from_value_;
  id to_value_;
};

using CAAnimationCalculationMode = std::string;
extern const CAAnimationCalculationMode kCAAnimationLinear;
extern const CAAnimationCalculationMode kCAAnimationDiscrete;

// Steps or interpolates through `values` at `keyTimes` (shares of the
// duration, ascending; empty: evenly spaced). In discrete mode each value is
// held until the next key time.
class CAKeyframeAnimation : public CAPropertyAnimation {
 public:
  static std::shared_ptr<CAKeyframeAnimation> animationWithKeyPath(
      std::string key_path);
  std::shared_ptr<CAAnimation> copy() const override;

  const std::vector<id>& values() const { return values_; }
  void setValues(std::vector<id> values) { values_ = std::move(values); }
  const std::vector<std::shared_ptr<NSNumber>>& keyTimes() const {
    return key_times_;
  }
  void setKeyTimes(std::vector<std::shared_ptr<NSNumber>> key_times) {
    key_times_ = std::move(key_times);
  }
  const CAAnimationCalculationMode& calculationMode() const { return mode_; }
  void setCalculationMode(CAAnimationCalculationMode mode) {
    mode_ = std::move(mode);
  }

 private:
  std::vector<id> values_;
  std::vector<std::shared_ptr<NSNumber>> key_times_;
  CAAnimationCalculationMode mode_ = kCAAnimationLinear;
};

// Runs its member animations together on one layer.
class CAAnimationGroup : public CAAnimation {
 public:
  static std::shared_ptr<CAAnimationGroup> animation();
  std::shared_ptr<CAAnimation> copy() const override;

  const std::vector<std::shared_ptr<CAAnimation>>& animations() const {
    return animations_;
  }
  void setAnimations(std::vector<std::shared_ptr<CAAnimation>> animations) {
    animations_ = std::move(animations);
  }

 private:
  std::vector<std::shared_ptr<CAAnimation>> animations_;
};

// Groups the animations added between begin and commit; the completion runs
// on the main run loop once every one of them has stopped (finished or
// removed), or on the next turn after commit when there were none.
// Transactions nest; an animation belongs to the innermost open one.
class CATransaction {
 public:
  static void begin();
  static void commit();
  // Sets the completion of the innermost open transaction.
  static void setCompletionBlock(std::function<void()> completion);
  // Sets the timing function that view animations started inside the
  // innermost open transaction use instead of their options' curve.
  static void setAnimationTimingFunction(
      std::shared_ptr<CAMediaTimingFunction> function);
};

#endif  // PLATFORM_UIKIT_CA_ANIMATION_H_
