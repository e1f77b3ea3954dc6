/*
 * Builds animation descriptions, blends and compares their values, and tracks when a set of
 * animations has ended. A timing function turns elapsed time into progress, and InterpolateValues
 * turns progress into a value between two endpoints. Two process-wide stacks hold the open
 * transactions and the open view animation blocks, so calls such as setCompletionBlock act on
 * whatever is on top. Each push therefore needs a matching pop in reverse order. A CompletionGroup
 * releases its completion only when it has been committed and no animation in it is pending.
 */
#include "platform/uikit/ca_animation.h"

#include <cmath>
#include <utility>

#include "platform/uikit/internal/animations.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_color.h"

const CAMediaTimingFunctionName kCAMediaTimingFunctionLinear = "linear";
const CAMediaTimingFunctionName kCAMediaTimingFunctionEaseIn = "easeIn";
const CAMediaTimingFunctionName kCAMediaTimingFunctionEaseOut = "easeOut";
const CAMediaTimingFunctionName kCAMediaTimingFunctionEaseInEaseOut =
    "easeInEaseOut";
const CAMediaTimingFunctionName kCAMediaTimingFunctionDefault = "default";
const CAMediaTimingFillMode kCAFillModeRemoved = "removed";
const CAMediaTimingFillMode kCAFillModeForwards = "forwards";
const CAMediaTimingFillMode kCAFillModeBackwards = "backwards";
const CAMediaTimingFillMode kCAFillModeBoth = "both";
const CAAnimationCalculationMode kCAAnimationLinear = "linear";
const CAAnimationCalculationMode kCAAnimationDiscrete = "discrete";

NSTimeInterval CACurrentMediaTime() { return MainRunLoop::Get().now_seconds(); }

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(
    const CAMediaTimingFunctionName& name) {
  if (name == kCAMediaTimingFunctionEaseIn) {
    return functionWithControlPoints(0.42f, 0, 1, 1);
  }
  if (name == kCAMediaTimingFunctionEaseOut) {
    return functionWithControlPoints(0, 0, 0.58f, 1);
  }
  if (name == kCAMediaTimingFunctionEaseInEaseOut) {
    return functionWithControlPoints(0.42f, 0, 0.58f, 1);
  }
  if (name == kCAMediaTimingFunctionDefault) {
    return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1);
  }
  // Linear and unrecognised names both end here. With these points x(t) and y(t) are the same
  // polynomial, so Evaluate returns its input, up to rounding.
  return functionWithControlPoints(0, 0, 1, 1);
}

std::shared_ptr<CAMediaTimingFunction>
CAMediaTimingFunction::functionWithControlPoints(float c1x, float c1y,
                                                 float c2x, float c2y) {
  auto function = std::make_shared<CAMediaTimingFunction>();
  function->c1x_ = c1x;
  function->c1y_ = c1y;
  function->c2x_ = c2x;
  function->c2y_ = c2y;
  return function;
}

void CAMediaTimingFunction::getControlPointAtIndex(size_t index,
                                                   float values[2]) const {
  const float points[4][2] = {{0, 0}, {c1x_, c1y_}, {c2x_, c2y_}, {1, 1}};
  // Indexes past the end read the fixed end point (1, 1) instead of running off the table.
  if (index > 3) index = 3;
  values[0] = points[index][0];
  values[1] = points[index][1];
}

// Solves x(t) = time for the curve parameter t, then returns y(t). For ease-in at time 0.5, the
// first guess t = 0.5 gives x = 0.1575 + 0.375 + 0.125 = 0.6575, which is too large, so the search
// moves to the lower half; it settles where y is about 0.32. The bisection relies on c1x_ and c2x_
// lying in [0, 1]. The y values have no such limit, so progress may leave [0, 1] on the way.
double CAMediaTimingFunction::Evaluate(double time) const {
  // The ends are returned exactly, so an animation starts and finishes on its endpoints without
  // bisection error.
  if (time <= 0) return 0;
  if (time >= 1) return 1;
  auto bezier = [](double p1, double p2, double t) {
    const double u = 1 - t;
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  // x(t) is monotonic on [0, 1]: find t with x(t) = time by bisection.
  double low = 0, high = 1, t = time;
  for (int i = 0; i < 60; ++i) {
    t = (low + high) / 2;
    if (bezier(c1x_, c2x_, t) < time) {
      low = t;
    } else {
      high = t;
    }
  }
  return bezier(c1y_, c2y_, t);
}

std::shared_ptr<CAAnimation> CAAnimation::animation() {
  return std::make_shared<CAAnimation>();
}

// Each concrete subclass overrides this to create its own type; an inherited version would return
// a plain CAAnimation without the key path and values.
std::shared_ptr<CAAnimation> CAAnimation::copy() const {
  auto other = std::make_shared<CAAnimation>();
  CopyTimingTo(other.get());
  return other;
}

// All copy() overrides come through here, so a timing field added to CAAnimation must be added
// here too or copies silently fall back to its default. The timing function object is shared with
// the copy, not cloned, and the delegate stays a weak reference.
void CAAnimation::CopyTimingTo(CAAnimation* other) const {
  other->duration_ = duration_;
  other->begin_time_ = begin_time_;
  other->repeat_count_ = repeat_count_;
  other->timing_function_ = timing_function_;
  other->delegate_ = delegate_;
  other->removed_on_completion_ = removed_on_completion_;
  other->fill_mode_ = fill_mode_;
}

void CAPropertyAnimation::CopyPropertyTo(CAPropertyAnimation* other) const {
  CopyTimingTo(other);
  other->key_path_ = key_path_;
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(
    std::string key_path) {
  auto animation = std::make_shared<CABasicAnimation>();
  animation->setKeyPath(std::move(key_path));
  return animation;
}

std::shared_ptr<CAAnimation> CABasicAnimation::copy() const {
  auto other = std::make_shared<CABasicAnimation>();
  CopyPropertyTo(other.get());
  // Only the pointers are copied; both animations refer to the same value objects.
  other->from_value_ = from_value_;
  other->to_value_ = to_value_;
  return other;
}

std::shared_ptr<CAKeyframeAnimation> CAKeyframeAnimation::animationWithKeyPath(
    std::string key_path) {
  auto animation = std::make_shared<CAKeyframeAnimation>();
  animation->setKeyPath(std::move(key_path));
  return animation;
}

std::shared_ptr<CAAnimation> CAKeyframeAnimation::copy() const {
  auto other = std::make_shared<CAKeyframeAnimation>();
  CopyPropertyTo(other.get());
  other->values_ = values_;
  other->key_times_ = key_times_;
  other->mode_ = mode_;
  return other;
}

std::shared_ptr<CAAnimationGroup> CAAnimationGroup::animation() {
  return std::make_shared<CAAnimationGroup>();
}

std::shared_ptr<CAAnimation> CAAnimationGroup::copy() const {
  auto other = std::make_shared<CAAnimationGroup>();
  CopyTimingTo(other.get());
  for (const auto& member : animations_) {
    // Members are cloned through the virtual copy(), so each keeps its concrete type and nested
    // groups are copied in depth. Null members are dropped, so the copy can be shorter than the
    // original.
    if (member) other->animations_.push_back(member->copy());
  }
  return other;
}

// Reports one animation's end. A single false sticks: with two pending, Stopped(false) and then
// Stopped(true) run the completion with false.
void CompletionGroup::Stopped(bool finished) {
  all_finished_ = all_finished_ && finished;
  --pending_;
  FireIfDone();
}

// Marks the group closed to waiting. With animations still pending, the last Stopped() runs the
// completion; with none, it is posted to the run loop, so it never runs inside the commit call
// itself.
void CompletionGroup::Commit() {
  committed_ = true;
  if (pending_ > 0) return;
  std::function<void(bool)> completion = std::move(completion_);
  completion_ = nullptr;
  if (!completion) return;
  // The result is captured by value, so the posted task does not need the group to be alive.
  const bool finished = all_finished_;
  MainRunLoop::Get().Post(
      [completion = std::move(completion), finished] { completion(finished); });
}

void CompletionGroup::FireIfDone() {
  if (!committed_ || pending_ > 0 || !completion_) return;
  // The completion is taken out of the member before it is called, so a nested call into this
  // group finds nothing to run and it fires at most once. The explicit null is needed because a
  // moved-from std::function has an unspecified state.
  std::function<void(bool)> completion = std::move(completion_);
  completion_ = nullptr;
  completion(all_finished_);
}

namespace {

std::vector<std::shared_ptr<CompletionGroup>>& TransactionStack() {
  // Allocated once and never deleted, so no destructor runs at process exit while other code may
  // still use the stack.
  static auto* const stack =
      new std::vector<std::shared_ptr<CompletionGroup>>();
  return *stack;
}

std::vector<ViewAnimationBlock*>& ViewBlockStack() {
  static auto* const stack = new std::vector<ViewAnimationBlock*>();
  return *stack;
}

double Lerp(double a, double b, double p) { return a + (b - a) * p; }

// Lerp of two geometry values, computed in double and rounded once to CGFloat
// (float on 32-bit targets).
CGFloat LerpCGFloat(CGFloat a, CGFloat b, double p) {
  return static_cast<CGFloat>(Lerp(a, b, p));
}

}  // namespace

void CATransaction::begin() {
  TransactionStack().push_back(std::make_shared<CompletionGroup>(nullptr));
}

void CATransaction::commit() {
  if (TransactionStack().empty()) return;
  // This reference keeps the group alive after the pop, which may drop the last other one.
  std::shared_ptr<CompletionGroup> group = TransactionStack().back();
  TransactionStack().pop_back();
  group->Commit();
}

void CATransaction::setCompletionBlock(std::function<void()> completion) {
  if (TransactionStack().empty()) return;
  // An empty completion is passed on as null. Wrapping it would give a non-empty function that
  // throws when called.
  TransactionStack().back()->set_completion(
      completion
          ? std::function<void(bool)>(
                [completion = std::move(completion)](bool) { completion(); })
          : nullptr);
}

void CATransaction::setAnimationTimingFunction(
    std::shared_ptr<CAMediaTimingFunction> function) {
  if (TransactionStack().empty()) return;
  TransactionStack().back()->set_timing(std::move(function));
}

std::shared_ptr<CompletionGroup> OpenTransactionGroup() {
  return TransactionStack().empty() ? nullptr : TransactionStack().back();
}

void PushTransactionGroup(std::shared_ptr<CompletionGroup> group) {
  TransactionStack().push_back(std::move(group));
}

// Unlike CATransaction::commit(), this removes the group without committing it.
void PopTransactionGroup() {
  if (!TransactionStack().empty()) TransactionStack().pop_back();
}

ViewAnimationBlock* OpenViewAnimationBlock() {
  return ViewBlockStack().empty() ? nullptr : ViewBlockStack().back();
}

// The stack stores a bare pointer and does not own the block, so the block must outlive its time
// on the stack.
void PushViewAnimationBlock(ViewAnimationBlock* block) {
  ViewBlockStack().push_back(block);
}

void PopViewAnimationBlock() {
  if (!ViewBlockStack().empty()) ViewBlockStack().pop_back();
}

// Blends by kind: numbers, then geometry, then colors. A null side yields the other one unchanged,
// whatever p is. Since p is not clamped, a curve that overshoots carries through: 10 to 20 at p =
// 1.1 gives 21.
id InterpolateValues(const id& from, const id& to, double p) {
  if (!from) return to;
  if (!to) return from;
  auto from_number = std::dynamic_pointer_cast<NSNumber>(from);
  auto to_number = std::dynamic_pointer_cast<NSNumber>(to);
  if (from_number && to_number) {
    return NSNumber::numberWithDouble(
        Lerp(from_number->doubleValue(), to_number->doubleValue(), p));
  }
  auto from_value = std::dynamic_pointer_cast<NSValue>(from);
  auto to_value = std::dynamic_pointer_cast<NSValue>(to);
  // Both values must hold the same variant alternative, since the branches below test only the
  // first and then read the second as that type.
  if (from_value && to_value &&
      from_value->storage().index() == to_value->storage().index()) {
    if (auto* a = std::get_if<CGPoint>(&from_value->storage())) {
      const CGPoint b = to_value->CGPointValue();
      return NSValue::valueWithCGPoint(
          {LerpCGFloat(a->x, b.x, p), LerpCGFloat(a->y, b.y, p)});
    }
    if (auto* a = std::get_if<CGSize>(&from_value->storage())) {
      const CGSize b = to_value->CGSizeValue();
      return NSValue::valueWithCGSize({LerpCGFloat(a->width, b.width, p),
                                       LerpCGFloat(a->height, b.height, p)});
    }
    if (auto* a = std::get_if<CGRect>(&from_value->storage())) {
      const CGRect b = to_value->CGRectValue();
      return NSValue::valueWithCGRect(CGRectMake(
          Lerp(a->origin.x, b.origin.x, p), Lerp(a->origin.y, b.origin.y, p),
          Lerp(a->size.width, b.size.width, p),
          Lerp(a->size.height, b.size.height, p)));
    }
    // Each matrix entry is blended separately, with no split into rotation and scale: a scale from
    // 1 to 3 is 2 at p = 0.5.
    if (auto* a = std::get_if<CGAffineTransform>(&from_value->storage())) {
      const CGAffineTransform b = to_value->CGAffineTransformValue();
      return NSValue::valueWithCGAffineTransform(
          {LerpCGFloat(a->a, b.a, p), LerpCGFloat(a->b, b.b, p),
           LerpCGFloat(a->c, b.c, p), LerpCGFloat(a->d, b.d, p),
           LerpCGFloat(a->tx, b.tx, p), LerpCGFloat(a->ty, b.ty, p)});
    }
  }
  auto from_color = std::dynamic_pointer_cast<UIColor>(from);
  auto to_color = std::dynamic_pointer_cast<UIColor>(to);
  if (from_color && to_color) {
    return UIColor::colorWithRed(
        Lerp(from_color->red(), to_color->red(), p),
        Lerp(from_color->green(), to_color->green(), p),
        Lerp(from_color->blue(), to_color->blue(), p),
        Lerp(from_color->alpha(), to_color->alpha(), p));
  }
  // Pairs that cannot be blended, such as a number and a color, switch in one step: p = 0.99 still
  // gives `from`, and p = 1 gives `to`.
  return p < 1 ? from : to;
}

bool ValuesEqual(const id& a, const id& b) {
  // Covers the same object and two nulls, so past the next check both sides are non-null.
  if (a == b) return true;
  if (!a || !b) return false;
  auto number_a = std::dynamic_pointer_cast<NSNumber>(a);
  auto number_b = std::dynamic_pointer_cast<NSNumber>(b);
  if (number_a && number_b) {
    // Numbers compare as exact doubles without tolerance, so 0.1 + 0.2 does not equal 0.3.
    return number_a->doubleValue() == number_b->doubleValue();
  }
  auto value_a = std::dynamic_pointer_cast<NSValue>(a);
  auto value_b = std::dynamic_pointer_cast<NSValue>(b);
  if (value_a && value_b) return value_a->isEqualToValue(*value_b);
  auto color_a = std::dynamic_pointer_cast<UIColor>(a);
  auto color_b = std::dynamic_pointer_cast<UIColor>(b);
  if (color_a && color_b) return color_a->isEqual(*color_b);
  return false;
}
