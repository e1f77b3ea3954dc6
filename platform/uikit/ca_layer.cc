/*
 * Keeps a tree of layers with geometry, appearance and running animations, works out which values
 * the screen shows at a given moment, and paints the tree with cairo. Several setters call
 * WillChange before they write, so that an open view animation block can record the old values.
 * addAnimation wraps an animation in a record held by the layer; AnimationEngine reads those
 * records to compute values, and StopRecord or the destructor ends them and informs delegates and
 * transaction groups. Painting enters at renderInContext and recurses through the sublayers.
 * Layers must be owned by a shared_ptr, because adding, removing, layout and animation call
 * shared_from_this.
 */
#include "platform/uikit/ca_layer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/uikit/cg_context.h"
#include "platform/uikit/internal/animations.h"
#include "platform/uikit/internal/shadow_blur.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_image.h"

// The member defaults of the struct already spell out the identity, so empty braces are enough.
const CATransform3D CATransform3DIdentity = {};
const CAShapeLayerFillRule kCAFillRuleNonZero = "non-zero";
const CAShapeLayerFillRule kCAFillRuleEvenOdd = "even-odd";

// The entries not written here keep their identity defaults, so converting to 3D and back with
// CATransform3DGetAffineTransform loses nothing.
CATransform3D CATransform3DMakeAffineTransform(CGAffineTransform a) {
  CATransform3D t;
  t.m11 = a.a;
  t.m12 = a.b;
  t.m21 = a.c;
  t.m22 = a.d;
  t.m41 = a.tx;
  t.m42 = a.ty;
  return t;
}

CGAffineTransform CATransform3DGetAffineTransform(CATransform3D t) {
  return {t.m11, t.m12, t.m21, t.m22, t.m41, t.m42};
}

namespace {

// Collects the key paths that `animation` (and its members) animate.
void CollectKeyPaths(const CAAnimation* animation,
                     std::vector<std::string>* paths) {
  // The linear search keeps each path once, in the order first met. Callers can therefore compute
  // one value per path even when several animations share it.
  if (auto* property = dynamic_cast<const CAPropertyAnimation*>(animation)) {
    if (std::find(paths->begin(), paths->end(), property->keyPath()) ==
        paths->end()) {
      paths->push_back(property->keyPath());
    }
  }
  if (auto* group = dynamic_cast<const CAAnimationGroup*>(animation)) {
    for (const auto& member : group->animations()) {
      CollectKeyPaths(member.get(), paths);
    }
  }
}

bool FillsForwards(const CAAnimation& animation) {
  return animation.fillMode() == kCAFillModeForwards ||
         animation.fillMode() == kCAFillModeBoth;
}

// A repeat count of zero or less means the animation plays once.
double RepeatFactor(const CAAnimation& animation) {
  return animation.repeatCount() > 0 ? animation.repeatCount() : 1.0;
}

// Returns the progress within one repetition for `local` seconds after the
// start, or a negative number when the animation shows nothing then.
double IterationProgress(const CAAnimation& animation, double duration,
                         double local) {
  // Progress is a share from 0 to 1, so -1 can stand for "shows nothing"; Evaluate tests for a
  // negative result.
  if (duration <= 0) return -1;
  if (local < 0) {
    const bool backwards = animation.fillMode() == kCAFillModeBackwards ||
                           animation.fillMode() == kCAFillModeBoth;
    return backwards ? 0.0 : -1;
  }
  const double active = duration * RepeatFactor(animation);
  // The end test must come before fmod, which would wrap the final moment back to 0. With a
  // duration of 2 and 3 repeats, active is 6: local 5 gives fmod(5, 2) / 2 = 0.5, while local 6
  // gives 1 when filling forwards and -1 otherwise. An infinite repeat count makes active
  // infinite, so this branch is not reached.
  if (local >= active) return FillsForwards(animation) ? 1.0 : -1;
  return std::fmod(local, duration) / duration;
}

}  // namespace

// Evaluates animations at a time; a friend of CALayer.
struct AnimationEngine {
  // Returns the value of `key_path` that `animation` shows at `local`
  // seconds after its start, or null when it shows none.
  static id Evaluate(const CALayer& layer, const AnimationRecord& record,
                     const CAAnimation& animation, double duration,
                     double local, const std::string& key_path) {
    const double progress = IterationProgress(animation, duration, local);
    if (progress < 0) return nullptr;
    if (auto* group = dynamic_cast<const CAAnimationGroup*>(&animation)) {
      id result;
      // Time inside the current repetition of the group, which is the clock its members run on.
      // For a group of 4 seconds at local 1, progress is 0.25 and group_local is 1; a member with
      // beginTime 0.5 is then evaluated at its own second 0.5.
      const double group_local = progress * duration;
      for (const auto& member : group->animations()) {
        // A member without a duration of its own lasts as long as the group.
        const double member_duration =
            member->duration() > 0 ? member->duration() : duration;
        id value = Evaluate(layer, record, *member, member_duration,
                            group_local - member->beginTime(), key_path);
        // Later members win over earlier ones on the same key path, but a member that shows
        // nothing at this time leaves the earlier result in place.
        if (value) result = value;
      }
      return result;
    }
    auto* property = dynamic_cast<const CAPropertyAnimation*>(&animation);
    if (property == nullptr || property->keyPath() != key_path) return nullptr;
    const double eased = animation.timingFunction()
                             ? animation.timingFunction()->Evaluate(progress)
                             : progress;
    if (auto* basic = dynamic_cast<const CABasicAnimation*>(&animation)) {
      id from = basic->fromValue();
      // Without a fromValue the start is the one ResolveStartValues stored when the animation was
      // added. Reading the model here instead would let the start move whenever the property is
      // set during the animation.
      if (!from) {
        auto it = record.resolved_from.find(basic);
        if (it != record.resolved_from.end()) from = it->second;
      }
      // Without a toValue the animation runs towards the model value. It is read on every
      // evaluation, so setting the property during the animation moves the target.
      id to =
          basic->toValue() ? basic->toValue() : layer.valueForKeyPath(key_path);
      return InterpolateValues(from, to, eased);
    }
    if (auto* keyframe = dynamic_cast<const CAKeyframeAnimation*>(&animation)) {
      return EvaluateKeyframes(*keyframe, eased);
    }
    return nullptr;
  }

  static id EvaluateKeyframes(const CAKeyframeAnimation& keyframe,
                              double progress) {
    const std::vector<id>& values = keyframe.values();
    if (values.empty()) return nullptr;
    const size_t n = values.size();
    std::vector<double> times;
    const bool discrete = keyframe.calculationMode() == kCAAnimationDiscrete;
    // Explicit key times count only when there is one for each value; with any other number the
    // values are spread evenly. A null entry counts as time 0.
    if (keyframe.keyTimes().size() == n) {
      for (const auto& time : keyframe.keyTimes()) {
        times.push_back(time ? time->doubleValue() : 0);
      }
    } else {
      // Discrete values each hold for an equal share, so 4 values start at 0, 0.25, 0.5 and 0.75.
      // Interpolated values need one on each end, so 5 values sit at 0, 0.25, 0.5, 0.75 and 1. A
      // single value uses 1 segment to avoid dividing by zero.
      const size_t segments = discrete ? n : (n > 1 ? n - 1 : 1);
      for (size_t i = 0; i < n; ++i) {
        times.push_back(static_cast<double>(i) / static_cast<double>(segments));
      }
    }
    if (discrete) {
      // Picks the last value whose time has come. Starting at 0 shows the first value even when
      // progress lies before the first key time.
      size_t index = 0;
      for (size_t i = 0; i < n; ++i) {
        if (times[i] <= progress) index = i;
      }
      return values[index];
    }
    // Progress before the first key time holds the first value, and progress past the last one
    // falls through the loop to the last value. No value is extrapolated here.
    if (progress <= times.front()) return values.front();
    // Finds the first segment that ends at or after progress. With times 0, 0.2 and 1, progress
    // 0.6 lies in the second segment at (0.6 - 0.2) / 0.8 = 0.5. Two equal times make a jump: the
    // earlier value shows at that time, and the later one is the start just after it.
    for (size_t i = 0; i + 1 < n; ++i) {
      if (progress <= times[i + 1]) {
        const double span = times[i + 1] - times[i];
        const double local = span > 0 ? (progress - times[i]) / span : 1;
        return InterpolateValues(values[i], values[i + 1], local);
      }
    }
    return values.back();
  }

  // Returns the value of `key_path` on screen at `now`.
  static id PresentationValue(const CALayer& layer, const std::string& key_path,
                              double now) {
    // Starts from the model value and lets the records override it in the order they were added,
    // so the newest animation that shows a value wins. Values replace each other and are not
    // summed.
    id value = layer.valueForKeyPath(key_path);
    for (const auto& record : layer.animations_) {
      // The local time is negative while a record's begin lies ahead; the fill mode then decides
      // whether it shows.
      id animated = Evaluate(layer, *record, *record->animation,
                             record->duration, now - record->begin, key_path);
      if (animated) value = animated;
    }
    return value;
  }

  // Returns the value of `key_path` that the screen shows at `now`: the
  // presentation value, except that animations removed during this turn of
  // the run loop stay on screen until the turn ends.
  static id OnScreenValue(const CALayer& layer, const std::string& key_path,
                          double now) {
    // Comparing turns makes kept values expire by themselves: once the run loop moves on, the map
    // is ignored even though it still holds entries.
    if (layer.removed_turn_ == MainRunLoop::Get().turn_count()) {
      auto it = layer.removed_on_screen_.find(key_path);
      if (it != layer.removed_on_screen_.end()) return it->second;
    }
    return PresentationValue(layer, key_path, now);
  }

  // Before an animation leaves `layer` early, keeps what the screen shows of
  // every animated key path for the rest of the turn.
  static void KeepOnScreenValues(CALayer* layer, double now) {
    const uint64_t turn = MainRunLoop::Get().turn_count();
    // The first removal of a turn drops what an earlier turn left behind.
    if (layer->removed_turn_ != turn) {
      layer->removed_on_screen_.clear();
      layer->removed_turn_ = turn;
    }
    std::vector<std::string> paths;
    for (const auto& record : layer->animations_) {
      CollectKeyPaths(record->animation.get(), &paths);
    }
    for (const std::string& path : paths) {
      // The first value kept in a turn stands. By a second removal the first animation has already
      // left the list, so computing the value again would give something the screen never showed.
      if (layer->removed_on_screen_.count(path) == 0) {
        layer->removed_on_screen_[path] = PresentationValue(*layer, path, now);
      }
    }
  }

  // Must run on the same animation objects that Evaluate later visits, because the start values
  // are looked up by the address of the animation. Members of a group are resolved now as well,
  // including those that begin later.
  static void ResolveStartValues(const CALayer& layer, const CAAnimation& anim,
                                 AnimationRecord* record, double now) {
    if (auto* group = dynamic_cast<const CAAnimationGroup*>(&anim)) {
      for (const auto& member : group->animations()) {
        ResolveStartValues(layer, *member, record, now);
      }
      return;
    }
    auto* basic = dynamic_cast<const CABasicAnimation*>(&anim);
    // Using the on-screen value lets a replacement continue smoothly. If a fade is removed while
    // it shows opacity 0.4 and a new one is added in the same turn, the new one starts from 0.4
    // and not from the model value.
    if (basic && !basic->fromValue()) {
      record->resolved_from[basic] =
          OnScreenValue(layer, basic->keyPath(), now);
    }
  }
};

CALayer::CALayer() = default;

CALayer::~CALayer() {
  for (auto& record : animations_) {
    // A record that ran to its end but stayed in the list has already been reported.
    if (record->stopped) continue;
    record->stopped = true;
    MainRunLoop::Get().Cancel(record->end_task);
    // The callback captures the record and not the layer, which no longer exists when the posted
    // task runs.
    MainRunLoop::Get().Post([record] {
      if (auto delegate = record->animation->delegate()) {
        delegate->animationDidStop(record->animation, false);
      }
      if (record->group) record->group->Stopped(false);
    });
  }
}

std::shared_ptr<CALayer> CALayer::layer() {
  return std::make_shared<CALayer>();
}

// Must be called before the new value is stored, since it reads the old one from the layer. It
// saves both the model value and the value animations show now. Without an open block, or without
// a delegate that allows animation, it does nothing.
void CALayer::WillChange(const std::string& key_path) {
  ViewAnimationBlock* block = OpenViewAnimationBlock();
  if (block == nullptr || delegate_ == nullptr ||
      !delegate_->AnimatesLayerChanges()) {
    return;
  }
  for (const ViewAnimationChange& change : block->changes) {
    if (change.layer.lock().get() == this && change.key_path == key_path) {
      return;  // The first old value of the block counts.
    }
  }
  block->changes.push_back(
      {std::static_pointer_cast<CALayer>(shared_from_this()), key_path,
       valueForKeyPath(key_path),
       AnimationEngine::PresentationValue(*this, key_path,
                                          CACurrentMediaTime())});
}

// Only a change of size asks for layout; moving the origin shifts the sublayers on screen without
// changing their own geometry. A rectangle with negative width or height is normalized first, so
// equal areas compare as equal.
void CALayer::setBounds(CGRect bounds) {
  bounds = CGRectStandardize(bounds);
  WillChange("bounds");
  const bool resized = !(bounds.size == bounds_.size);
  bounds_ = bounds;
  if (resized) setNeedsLayout();
}

void CALayer::setPosition(CGPoint position) {
  WillChange("position");
  position_ = position;
}

void CALayer::setTransform(CATransform3D transform) {
  WillChange("transform");
  transform_ = transform;
}

CGAffineTransform CALayer::affineTransform() const {
  return CATransform3DGetAffineTransform(transform_);
}

void CALayer::setAffineTransform(CGAffineTransform transform) {
  // Going through setTransform records the change under "transform" and reaches subclass
  // overrides.
  setTransform(CATransform3DMakeAffineTransform(transform));
}

// Moves the anchor point to the origin, applies the transform there, then moves the result to
// position; another order would turn or scale about the wrong point. With bounds (0, 0, 100, 40),
// the default anchor, no transform and position (60, 40), the corner (0, 0) goes to (-50, -20) and
// then to (10, 20).
CGAffineTransform CALayer::TransformToSuperlayer() const {
  const CGPoint origin = {
      bounds_.origin.x + anchor_point_.x * bounds_.size.width,
      bounds_.origin.y + anchor_point_.y * bounds_.size.height};
  return CGAffineTransformConcat(
      CGAffineTransformConcat(
          CGAffineTransformMakeTranslation(-origin.x, -origin.y),
          affineTransform()),
      CGAffineTransformMakeTranslation(position_.x, position_.y));
}

CGPoint CALayer::ConvertToSuperlayer(CGPoint point) const {
  return CGPointApplyAffineTransform(point, TransformToSuperlayer());
}

CGPoint CALayer::ConvertFromSuperlayer(CGPoint point) const {
  return CGPointApplyAffineTransform(
      point, CGAffineTransformInvert(TransformToSuperlayer()));
}

CGRect CALayer::frame() const {
  // Gives the upright rectangle around the transformed bounds. Bounds of 100 by 40 turned by a
  // quarter give a frame of 40 by 100 around the same anchor position.
  return CGRectApplyAffineTransform(bounds_, TransformToSuperlayer());
}

// Keeps the origin of the bounds, so a scrolled layer stays scrolled. Frame (10, 20, 100, 40) with
// the default anchor gives position (10 + 50, 20 + 20) = (60, 40). The work goes through setBounds
// and setPosition, so layout requests and animation recording happen there.
void CALayer::setFrame(CGRect frame) {
  frame = CGRectStandardize(frame);
  setBounds({bounds_.origin, frame.size});
  setPosition({frame.origin.x + anchor_point_.x * frame.size.width,
               frame.origin.y + anchor_point_.y * frame.size.height});
}

// Takes effect without WillChange, so a view animation block records no change for it.
void CALayer::setHidden(bool hidden) { hidden_ = hidden; }

void CALayer::setOpacity(float opacity) {
  WillChange("opacity");
  opacity_ = opacity;
}

void CALayer::setBackgroundColor(CGColorRef color) {
  WillChange("backgroundColor");
  background_color_ = std::move(color);
}

void CALayer::setShadowColor(CGColorRef color) {
  shadow_color_ = std::move(color);
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) {
  // For a layer that is already a child, this moves it to the end, which is drawn last and so on
  // top.
  insertSublayer(layer, sublayers_.size());
}

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer,
                             size_t index) {
  if (!layer || layer.get() == this) return;
  // Keeps the layer alive while it leaves its old place: `layer` may refer
  // to an entry of sublayers_ or of another layer's sublayers.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::shared_ptr<CALayer> keep = layer;
  if (layer->superlayer().get() == this) {
    auto it = std::find(sublayers_.begin(), sublayers_.end(), layer);
    const size_t old_index = static_cast<size_t>(it - sublayers_.begin());
    sublayers_.erase(it);
    // The index counts positions before the layer is taken out. With children A, B, C, inserting A
    // at 2 first removes it, lowers the index to 1 and gives B, A, C.
    if (old_index < index) --index;
  } else {
    // Also marks the former superlayer as needing layout.
    layer->removeFromSuperlayer();
  }
  // An index past the end appends.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<ptrdiff_t>(index), layer);
  layer->superlayer_ = std::static_pointer_cast<CALayer>(shared_from_this());
  setNeedsLayout();
}

void CALayer::removeFromSuperlayer() {
  std::shared_ptr<CALayer> parent = superlayer();
  if (!parent) return;
  // The superlayer's list may hold the last reference to this layer; without this one, the erase
  // could destroy the object before superlayer_ is reset.
  std::shared_ptr<CALayer> keep =
      std::static_pointer_cast<CALayer>(shared_from_this());
  auto& siblings = parent->sublayers_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep),
                 siblings.end());
  superlayer_.reset();
  parent->setNeedsLayout();
}

void CALayer::layoutIfNeeded() {
  // Layout calls out to the delegate, which may drop the last outside reference to this layer.
  std::shared_ptr<CALayer> keep =
      std::static_pointer_cast<CALayer>(shared_from_this());
  if (needs_layout_) {
    // Cleared before the call, so a request made during layout stays set for the next pass.
    needs_layout_ = false;
    layoutSublayers();
  }
  // Taken after the layout above so that sublayers it added are included, and copied so that a
  // child's layout may change the list during the loop.
  std::vector<std::shared_ptr<CALayer>> children = sublayers_;
  for (const auto& child : children) child->layoutIfNeeded();
}

void CALayer::layoutSublayers() {
  if (delegate_) delegate_->layoutSublayersOfLayer(this);
}

void CALayer::addAnimation(const std::shared_ptr<CAAnimation>& animation,
                           const std::string& key) {
  if (!animation) return;
  // Removal comes before the start values are resolved. It stores what the old animation showed,
  // and ResolveStartValues then picks that up. An empty key replaces nothing, so several
  // animations without a key can run together.
  if (!key.empty()) removeAnimationForKey(key);
  const double now = CACurrentMediaTime();
  auto record = std::make_shared<AnimationRecord>();
  // The record works with the object copy() returns. Delegates and animationForKey receive that
  // object and not the caller's.
  record->animation = animation->copy();
  record->key = key;
  // A beginTime of zero or less means now; a positive one is compared with CACurrentMediaTime, so
  // it is a time on that clock and not a delay.
  record->begin = animation->beginTime() > 0 ? animation->beginTime() : now;
  record->duration = animation->duration() > 0 ? animation->duration()
                                               : kDefaultAnimationDuration;
  record->active = std::isinf(animation->repeatCount())
                       ? std::numeric_limits<double>::infinity()
                       : record->duration * RepeatFactor(*animation);
  AnimationEngine::ResolveStartValues(*this, *record->animation, record.get(),
                                      now);
  record->group = OpenTransactionGroup();
  // Balanced by one Stopped call; the record's stopped flag keeps it from being counted twice.
  if (record->group) record->group->Add();
  animations_.push_back(record);
  // An endless animation gets no end task. It is reported when it is removed or its layer is
  // destroyed.
  if (std::isinf(record->active)) return;
  // Weak references keep the pending task from holding the layer alive until the animation ends.
  std::weak_ptr<CALayer> weak_layer =
      std::static_pointer_cast<CALayer>(shared_from_this());
  std::weak_ptr<AnimationRecord> weak_record = record;
  // The delay runs from now and not from begin: a start 1 second ahead and an active time of 3
  // seconds give 4 seconds.
  record->end_task = MainRunLoop::Get().PostAfter(
      SecondsToNanoseconds(record->begin + record->active - now),
      [weak_layer, weak_record] {
        std::shared_ptr<CALayer> layer = weak_layer.lock();
        std::shared_ptr<AnimationRecord> finished = weak_record.lock();
        if (layer && finished) layer->StopRecord(finished, true);
      });
}

// `record` is taken by value: callers pass entries of animations_, which
// this may erase.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void CALayer::StopRecord(std::shared_ptr<AnimationRecord> record,
                         bool finished) {
  // A natural end reports at once, since it already runs from the run loop. An early removal posts
  // its report, so delegates are not called in the middle of the caller's change.
  if (finished) {
    if (record->stopped) return;
    record->stopped = true;
    // An animation that is not removed on completion stays in the list, where a forwards fill
    // keeps showing its last value. The list is updated before the delegate is called, so the
    // delegate may add or remove animations.
    if (record->animation->isRemovedOnCompletion()) {
      animations_.erase(
          std::remove(animations_.begin(), animations_.end(), record),
          animations_.end());
    }
    if (auto delegate = record->animation->delegate()) {
      delegate->animationDidStop(record->animation, true);
    }
    if (record->group) record->group->Stopped(true);
    return;
  }
  // Must come before the erase, because the kept values are computed from the list that still
  // holds this record.
  AnimationEngine::KeepOnScreenValues(this, CACurrentMediaTime());
  animations_.erase(std::remove(animations_.begin(), animations_.end(), record),
                    animations_.end());
  // The record finished earlier and was only still listed, so its end has already been reported.
  if (record->stopped) return;
  record->stopped = true;
  MainRunLoop::Get().Cancel(record->end_task);
  MainRunLoop::Get().Post([record] {
    if (auto delegate = record->animation->delegate()) {
      delegate->animationDidStop(record->animation, false);
    }
    if (record->group) record->group->Stopped(false);
  });
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(
    const std::string& key) const {
  if (key.empty()) return nullptr;
  for (const auto& record : animations_) {
    if (record->key == key) return record->animation;
  }
  return nullptr;
}

void CALayer::removeAnimationForKey(const std::string& key) {
  if (key.empty()) return;
  for (const auto& record : animations_) {
    if (record->key == key) {
      // StopRecord erases from the list being walked, so the loop must not continue after it.
      StopRecord(record, false);
      return;
    }
  }
}

void CALayer::removeAllAnimations() {
  // Walks a copy, since each StopRecord erases from animations_.
  std::vector<std::shared_ptr<AnimationRecord>> records = animations_;
  for (const auto& record : records) StopRecord(record, false);
}

std::vector<std::string> CALayer::animationKeys() const {
  std::vector<std::string> keys;
  for (const auto& record : animations_) {
    if (!record->key.empty()) keys.push_back(record->key);
  }
  return keys;
}

std::shared_ptr<CALayer> CALayer::NewLayerOfSameClass() const {
  return std::make_shared<CALayer>();
}

// The delegate, tree links and animations are left out on purpose of the copy: without a delegate,
// WillChange returns early, so writing animated values into a presentation copy adds nothing to an
// open block. The mask and contents are shared with the original, not duplicated.
void CALayer::CopyPropertiesTo(CALayer* other) const {
  other->bounds_ = bounds_;
  other->position_ = position_;
  other->anchor_point_ = anchor_point_;
  other->transform_ = transform_;
  other->hidden_ = hidden_;
  other->opacity_ = opacity_;
  other->masks_to_bounds_ = masks_to_bounds_;
  other->background_color_ = background_color_;
  other->corner_radius_ = corner_radius_;
  other->contents_ = contents_;
  other->contents_rect_ = contents_rect_;
  other->mask_ = mask_;
  other->shadow_color_ = shadow_color_;
  other->shadow_opacity_ = shadow_opacity_;
  other->shadow_offset_ = shadow_offset_;
  other->shadow_radius_ = shadow_radius_;
  other->shadow_path_ = shadow_path_;
  other->should_rasterize_ = should_rasterize_;
}

std::shared_ptr<CALayer> CALayer::presentationLayer() const {
  std::shared_ptr<CALayer> copy = NewLayerOfSameClass();
  CopyPropertiesTo(copy.get());
  std::vector<std::string> paths;
  for (const auto& record : animations_) {
    CollectKeyPaths(record->animation.get(), &paths);
  }
  // Paths whose animation was removed during this turn are no longer found through the records,
  // yet the screen still shows their old values.
  if (removed_turn_ == MainRunLoop::Get().turn_count()) {
    for (const auto& [path, value] : removed_on_screen_) {
      if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
        paths.push_back(path);
      }
    }
  }
  // One time is used for all paths, so the copy shows a single moment.
  const double now = CACurrentMediaTime();
  for (const std::string& path : paths) {
    copy->setValueForKeyPath(AnimationEngine::OnScreenValue(*this, path, now),
                             path);
  }
  return copy;
}

// Null can mean an unknown path or a color that is not set. A transform is returned as its affine
// part.
id CALayer::valueForKeyPath(const std::string& key_path) const {
  if (key_path == "bounds") return NSValue::valueWithCGRect(bounds_);
  if (key_path == "position") return NSValue::valueWithCGPoint(position_);
  if (key_path == "opacity") return NSNumber::numberWithFloat(opacity_);
  if (key_path == "transform") {
    return NSValue::valueWithCGAffineTransform(affineTransform());
  }
  if (key_path == "transform.translation.x") {
    return NSNumber::numberWithDouble(transform_.m41);
  }
  if (key_path == "transform.translation.y") {
    return NSNumber::numberWithDouble(transform_.m42);
  }
  if (key_path == "backgroundColor") return background_color_;
  if (key_path == "cornerRadius") {
    return NSNumber::numberWithDouble(corner_radius_);
  }
  if (key_path == "contentsRect") {
    return NSValue::valueWithCGRect(contents_rect_);
  }
  if (key_path == "shadowOffset") {
    return NSValue::valueWithCGSize(shadow_offset_);
  }
  if (key_path == "shadowRadius") {
    return NSNumber::numberWithDouble(shadow_radius_);
  }
  if (key_path == "shadowOpacity") {
    return NSNumber::numberWithFloat(shadow_opacity_);
  }
  if (key_path == "shadowColor") return shadow_color_;
  if (key_path == "hidden") return NSNumber::numberWithBool(hidden_);
  return nullptr;
}

// Each write goes through the matching setter, so its side effects apply, such as the layout
// request of setBounds. For numbers and geometry, a value of the wrong type is ignored.
void CALayer::setValueForKeyPath(const id& value, const std::string& path) {
  auto number = std::dynamic_pointer_cast<NSNumber>(value);
  auto geometry = std::dynamic_pointer_cast<NSValue>(value);
  auto color = std::dynamic_pointer_cast<UIColor>(value);
  if (path == "bounds" && geometry) setBounds(geometry->CGRectValue());
  if (path == "position" && geometry) setPosition(geometry->CGPointValue());
  if (path == "opacity" && number) setOpacity(number->floatValue());
  if (path == "transform" && geometry) {
    setAffineTransform(geometry->CGAffineTransformValue());
  }
  if (path == "transform.translation.x" && number) {
    // Starts from the whole current transform so that scale, rotation and the other translation
    // survive.
    CATransform3D t = transform_;
    t.m41 = static_cast<CGFloat>(number->doubleValue());
    setTransform(t);
  }
  if (path == "transform.translation.y" && number) {
    CATransform3D t = transform_;
    t.m42 = static_cast<CGFloat>(number->doubleValue());
    setTransform(t);
  }
  // Colors are written without a null check, so a null value clears the color; a copy can then
  // show a layer whose color is unset.
  if (path == "backgroundColor") setBackgroundColor(color);
  if (path == "cornerRadius" && number) {
    setCornerRadius(static_cast<CGFloat>(number->doubleValue()));
  }
  if (path == "contentsRect" && geometry) {
    setContentsRect(geometry->CGRectValue());
  }
  if (path == "shadowOffset" && geometry) {
    setShadowOffset(geometry->CGSizeValue());
  }
  if (path == "shadowRadius" && number) {
    setShadowRadius(static_cast<CGFloat>(number->doubleValue()));
  }
  if (path == "shadowOpacity" && number) setShadowOpacity(number->floatValue());
  if (path == "shadowColor") setShadowColor(color);
  if (path == "hidden" && number) setHidden(number->boolValue());
}

namespace {

// Only appends to the current path, so callers start a new path first to leave out earlier shapes.
void AddRoundedBounds(cairo_t* cairo, CGRect bounds, CGFloat radius) {
  AppendPathToCairo(
      cairo, *CGPathCreateWithRoundedRect(bounds, radius, radius, nullptr));
}

}  // namespace

void CALayer::RenderOwnAppearance(CGContextRef context) {
  cairo_t* cr = context->cairo();
  if (background_color_ && background_color_->alpha() > 0) {
    cairo_new_path(cr);
    AddRoundedBounds(cr, bounds_, corner_radius_);
    cairo_set_source_rgba(cr, background_color_->red(),
                          background_color_->green(), background_color_->blue(),
                          background_color_->alpha());
    cairo_fill(cr);
  }
  CGImageRef image;
  // The contents may be a UIImage or a bare CGImage; anything else gives a null image and draws
  // nothing.
  if (auto ui_image = std::dynamic_pointer_cast<UIImage>(contents_)) {
    image = ui_image->CGImage();
  } else {
    image = std::dynamic_pointer_cast<CGImage>(contents_);
  }
  if (!image || contents_rect_.size.width <= 0 ||
      contents_rect_.size.height <= 0 || bounds_.size.width <= 0 ||
      bounds_.size.height <= 0) {
    return;
  }
  const double w = static_cast<double>(image->width());
  const double h = static_cast<double>(image->height());
  // Scales so that the chosen part of the image fills the bounds. For a 200 by 100 image, bounds
  // of 100 by 50 and a contentsRect of (0.5, 0, 0.5, 1), scale_x is 100 / (0.5 * 200) = 1 and
  // scale_y is 50 / 100 = 0.5; the later shift by -100 pixels brings the right half into view.
  const double scale_x = bounds_.size.width / (contents_rect_.size.width * w);
  const double scale_y = bounds_.size.height / (contents_rect_.size.height * h);
  // Also catches an image with no width or height, where the division gives infinity. A zero scale
  // would put the cairo context into an error state that lasts and stops all later drawing.
  if (!std::isfinite(scale_x) || !std::isfinite(scale_y) || scale_x <= 0 ||
      scale_y <= 0) {
    return;  // A rectangle too large or small to show any of the image.
  }
  cairo_save(cr);
  cairo_new_path(cr);
  // The clip hides the parts of the image outside contentsRect. It has square corners; rounding
  // the contents needs masksToBounds.
  cairo_rectangle(cr, bounds_.origin.x, bounds_.origin.y, bounds_.size.width,
                  bounds_.size.height);
  cairo_clip(cr);
  cairo_translate(cr, bounds_.origin.x, bounds_.origin.y);
  cairo_scale(cr, scale_x, scale_y);
  cairo_translate(cr, -contents_rect_.origin.x * w,
                  -contents_rect_.origin.y * h);
  cairo_set_source_surface(cr, image->surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_paint(cr);
  cairo_restore(cr);
}

void CALayer::drawInContext(CGContextRef context) {
  if (delegate_) delegate_->drawLayerInContext(this, context);
}

void CALayer::RenderShadowContentAndSublayers(CGContextRef context) {
  cairo_t* cr = context->cairo();
  cairo_save(cr);
  if (masks_to_bounds_) {
    // Masking to the bounds clips the shadow too, which mostly hides it.
    cairo_new_path(cr);
    AddRoundedBounds(cr, bounds_, corner_radius_);
    cairo_clip(cr);
  }
  RenderShadow(context);
  RenderOwnAppearance(context);
  // Keeps state set by the owner's drawing, such as a fill color or a transform, from reaching the
  // sublayers.
  CGContextSaveGState(context);
  drawInContext(context);
  CGContextRestoreGState(context);
  // The copy keeps the loop valid if drawing code changes the sublayers.
  std::vector<std::shared_ptr<CALayer>> children = sublayers_;
  for (const auto& child : children) {
    // Checked before the child's transform is applied, because a matrix that cannot be inverted
    // would break the cairo context for everything drawn after it.
    if (!child->HasDrawableGeometry()) continue;
    CGContextSaveGState(context);
    CGContextConcatCTM(context, child->TransformToSuperlayer());
    child->renderInContext(context);
    CGContextRestoreGState(context);
  }
  cairo_restore(cr);
}

void CALayer::RenderShadow(CGContextRef context) const {
  // Written as a negated comparison so that a NaN opacity also draws no shadow.
  if (!shadow_color_ || !(shadow_opacity_ > 0)) return;
  CGPathRef shape = shadow_path_;
  const bool has_content =
      (background_color_ && background_color_->alpha() > 0) || contents_;
  if (!shape && has_content) {
    shape = CGPathCreateWithRoundedRect(bounds_, corner_radius_, corner_radius_,
                                        nullptr);
  }
  if (!shape) return;
  DrawBlurredShadow(context->cairo(), *shape, shadow_offset_, shadow_radius_,
                    shadow_color_->red(), shadow_color_->green(),
                    shadow_color_->blue(),
                    shadow_color_->alpha() * shadow_opacity_);
}

bool CALayer::HasDrawableGeometry() const {
  const CGAffineTransform t = TransformToSuperlayer();
  const CGFloat values[] = {bounds_.origin.x,
                            bounds_.origin.y,
                            bounds_.size.width,
                            bounds_.size.height,
                            t.a,
                            t.b,
                            t.c,
                            t.d,
                            t.tx,
                            t.ty,
                            contents_rect_.origin.x,
                            contents_rect_.origin.y,
                            contents_rect_.size.width,
                            contents_rect_.size.height,
                            corner_radius_,
                            shadow_offset_.width,
                            shadow_offset_.height,
                            shadow_radius_};
  // Must run before the determinant test, which a NaN would pass because NaN != 0 is true.
  for (CGFloat value : values) {
    if (!std::isfinite(value)) return false;
  }
  return t.a * t.d - t.b * t.c != 0;  // Else it cannot be drawn into.
}

void CALayer::renderInContext(CGContextRef context) {
  if (context == nullptr || hidden_ || !HasDrawableGeometry()) return;
  cairo_t* cr = context->cairo();
  cairo_save(cr);
  const bool faded = opacity_ < 1;
  // Drawing into a group and painting it once fades the layer as a whole. At opacity 0.5, a
  // sublayer still fully hides what lies beneath it within the layer; fading each part separately
  // would let the lower one show through.
  if (faded) cairo_push_group(cr);
  if (mask_) {
    // The mask covers everything the layer draws, its shadow included; a
    // mask that cannot be drawn lets nothing through.
    cairo_push_group(cr);
    RenderShadowContentAndSublayers(context);
    cairo_pattern_t* content = cairo_pop_group(cr);
    cairo_push_group(cr);
    // When this is skipped, or the mask is hidden, the group stays transparent.
    if (mask_->HasDrawableGeometry()) {
      CGContextSaveGState(context);
      CGContextConcatCTM(context, mask_->TransformToSuperlayer());
      mask_->renderInContext(context);
      CGContextRestoreGState(context);
    }
    cairo_pattern_t* mask = cairo_pop_group(cr);
    cairo_set_source(cr, content);
    cairo_mask(cr, mask);
    // cairo_pop_group hands ownership of the pattern to the caller, while cairo_set_source takes
    // its own reference, so both patterns are released here.
    cairo_pattern_destroy(mask);
    cairo_pattern_destroy(content);
  } else {
    RenderShadowContentAndSublayers(context);
  }
  if (faded) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, opacity_);
  }
  cairo_restore(cr);
}

CAShapeLayer::CAShapeLayer()
    : fill_color_(UIColor::blackColor()), fill_rule_(kCAFillRuleNonZero) {}

std::shared_ptr<CAShapeLayer> CAShapeLayer::layer() {
  return std::make_shared<CAShapeLayer>();
}

// Works together with CopyPropertiesTo: presentationLayer creates the copy here and then fills it,
// so a subclass with fields of its own needs both overrides.
std::shared_ptr<CALayer> CAShapeLayer::NewLayerOfSameClass() const {
  return std::make_shared<CAShapeLayer>();
}

void CAShapeLayer::CopyPropertiesTo(CALayer* other) const {
  CALayer::CopyPropertiesTo(other);
  if (auto* shape = dynamic_cast<CAShapeLayer*>(other)) {
    shape->path_ = path_;
    shape->fill_color_ = fill_color_;
    shape->fill_rule_ = fill_rule_;
  }
}

void CAShapeLayer::drawInContext(CGContextRef context) {
  // The delegate draws first, so the filled path lies over its content.
  CALayer::drawInContext(context);
  if (!path_ || !fill_color_) return;
  CGContextSetFillColorWithColor(context, fill_color_);
  CGContextBeginPath(context);
  CGContextAddPath(context, path_);
  // Any rule other than even-odd fills with the non-zero rule.
  if (fill_rule_ == kCAFillRuleEvenOdd) {
    CGContextEOFillPath(context);
  } else {
    CGContextFillPath(context);
  }
}
