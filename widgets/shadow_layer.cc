/*
 * Draws a layer's elevation as two shadows, cast by two shape sublayers that share the layer's
 * geometry. An elevation goes through linear formulas into a ZNTShadowMetrics, which setMetrics
 * turns into one animation group and a set of final values per sublayer. Geometry takes another
 * path: a resize drops the sublayers' shadow paths and asks for a layout, and the layout sizes,
 * masks and refills them. init() has to run before elevations, masks or layout are used, because
 * these dereference the sublayers.
 */
#include "widgets/shadow_layer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/uikit/ca_animation.h"
#include "platform/uikit/ns_value.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit_kit/znt_material.h"

// The header's extern declarations give these constants external linkage; a plain const at
// namespace scope would be private to its source file.
const float kZNTKeyShadowOpacity = 0.26f;
const float kZNTAmbientShadowOpacity = 0.08f;

namespace {

// Returns an animation of `key_path` to `to_value` without a start value,
// so that it starts from the value on screen.
std::shared_ptr<CABasicAnimation> AnimationTo(const std::string& key_path,
                                              id to_value) {
  auto animation = CABasicAnimation::animationWithKeyPath(key_path);
  animation->setToValue(std::move(to_value));
  return animation;
}

// Returns a group of duration `duration` moving a shadow to the given
// offset, radius and opacity, in that order.
std::shared_ptr<CAAnimationGroup> ShadowGroup(CGSize offset, float radius,
                                              float opacity,
                                              NSTimeInterval duration) {
  auto group = CAAnimationGroup::animation();
  group->setDuration(duration);
  group->setAnimations(
      {AnimationTo("shadowOffset", NSValue::valueWithCGSize(offset)),
       AnimationTo("shadowRadius", NSNumber::numberWithFloat(radius)),
       AnimationTo("shadowOpacity", NSNumber::numberWithFloat(opacity))});
  return group;
}

void SetShadow(CALayer* layer, CGSize offset, float radius, float opacity) {
  layer->setShadowOffset(offset);
  layer->setShadowRadius(radius);
  layer->setShadowOpacity(opacity);
}

// The result is in the rectangle's own coordinates, so a non-zero origin counts: (5, 5, 100, 60)
// gives (55, 35).
CGPoint CenterOf(CGRect rect) {
  return CGPointMake(CGRectGetMidX(rect), CGRectGetMidY(rect));
}

}  // namespace

void ZNTShadow::init() {
  CALayer::init();
  elevation_ = 0;
  apply_shadow_mask_ = true;
  // The bottom sublayer is made and added first, so the other is drawn above it. It also means
  // that a non-null top_shadow_ implies a non-null bottom_shadow_, which the setters below rely on
  // when they test the top one alone.
  bottom_shadow_ = NewShadowSublayer();
  addSublayer(bottom_shadow_);
  top_shadow_ = NewShadowSublayer();
  addSublayer(top_shadow_);
}

std::shared_ptr<CAShapeLayer> ZNTShadow::NewShadowSublayer() {
  std::shared_ptr<CAShapeLayer> shadow = CAShapeLayer::layer();
  shadow->setBackgroundColor(UIColor::clearColor()->CGColor());
  shadow->setShadowColor(UIColor::blackColor()->CGColor());
  return shadow;
}

float ZNTShadow::ambientShadowBlur(float e) {
  return 0.889544f * e - 0.003701f;
}

float ZNTShadow::keyShadowBlur(float e) { return 0.66692f * e - 0.001648f; }

float ZNTShadow::keyShadowYOff(float e) { return 1.23118f * e - 0.03933f; }

ZNTShadowMetrics ZNTShadow::shadowMetricsWithElevation(float e) {
  ZNTShadowMetrics metrics;
  // The negated comparison is deliberate: every comparison with NaN is false, so `e <= 0` would
  // let NaN through to the formulas. The early return hands back the struct's zero defaults.
  if (!(e > 0)) return metrics;  // Also for NaN.
  metrics.ambientShadowRadius = ambientShadowBlur(e);
  metrics.ambientShadowOffset = CGSizeMake(0, 0);
  metrics.ambientShadowOpacity = kZNTAmbientShadowOpacity;
  metrics.keyShadowRadius = keyShadowBlur(e);
  metrics.keyShadowOffset = CGSizeMake(0, keyShadowYOff(e));
  metrics.keyShadowOpacity = kZNTKeyShadowOpacity;
  return metrics;
}

// A duration of 0 takes the same route as a timed change, so this too replaces running animations.
void ZNTShadow::setElevation(float elevation) { setElevation(elevation, 0); }

void ZNTShadow::setElevation(float elevation, NSTimeInterval duration) {
  // The value is kept as given, even when it is negative or NaN and the metrics come out as zero.
  elevation_ = elevation;
  setMetrics(shadowMetricsWithElevation(elevation), duration);
}

void ZNTShadow::setMetrics(const ZNTShadowMetrics& metrics,
                           NSTimeInterval duration) {
  auto ambient =
      ShadowGroup(metrics.ambientShadowOffset, metrics.ambientShadowRadius,
                  metrics.ambientShadowOpacity, duration);
  auto key = ShadowGroup(metrics.keyShadowOffset, metrics.keyShadowRadius,
                         metrics.keyShadowOpacity, duration);
  // The old groups have to go before the new ones are added, or an earlier elevation's animation
  // would keep running beside the new one.
  top_shadow_->removeAllAnimations();
  bottom_shadow_->removeAllAnimations();
  top_shadow_->addAnimation(ambient, "");
  bottom_shadow_->addAnimation(key, "");
  // Animations change what is on screen and leave the layer's own properties alone. Storing the
  // targets here makes the shadow stay at the new elevation once the groups have ended.
  SetShadow(top_shadow_.get(), metrics.ambientShadowOffset,
            metrics.ambientShadowRadius, metrics.ambientShadowOpacity);
  SetShadow(bottom_shadow_.get(), metrics.keyShadowOffset,
            metrics.keyShadowRadius, metrics.keyShadowOpacity);
}

void ZNTShadow::setApplyShadowMask(bool apply) {
  // The flag is stored as well as acted on, since later layouts and path changes consult it before
  // making masks.
  apply_shadow_mask_ = apply;
  if (apply) {
    top_shadow_->setMask(shadowLayerMaskForLayer(top_shadow_));
    bottom_shadow_->setMask(shadowLayerMaskForLayer(bottom_shadow_));
  } else {
    top_shadow_->setMask(nullptr);
    bottom_shadow_->setMask(nullptr);
  }
}

// Radius and offset are maximised separately, so they may come from different shadows. Elevation 2
// gives a width of 1.775387 + 0 and a height of 1.775387 + 2.42303 = 4.198417, the radius being
// the ambient one and the offset the key one.
CGSize ZNTShadow::shadowSpreadForElevation(float e) const {
  const ZNTShadowMetrics m = shadowMetricsWithElevation(e);
  const CGFloat radius = std::max(m.ambientShadowRadius, m.keyShadowRadius);
  return CGSizeMake(
      radius + std::max(m.ambientShadowOffset.width, m.keyShadowOffset.width),
      radius +
          std::max(m.ambientShadowOffset.height, m.keyShadowOffset.height));
}

std::shared_ptr<CAShapeLayer> ZNTShadow::shadowLayerMaskForLayer(
    const std::shared_ptr<CALayer>& layer) const {
  // The extent rests on the fixed dialog elevation and not on elevation_, which is why setMetrics
  // can change the shadows without rebuilding masks.
  const CGSize spread = shadowSpreadForElevation(kZNTShadowElevationDialog);
  const CGRect bounds = layer->bounds();
  // Negative insets grow the rectangle on both sides. With bounds (0, 0, 50, 30) and a spread of
  // (10, 15), the extent is (-20, -30, 90, 90).
  const CGRect extent =
      CGRectInset(bounds, -2 * spread.width, -2 * spread.height);

  std::shared_ptr<UIBezierPath> shape;
  // An explicit shadow path takes precedence over the corner radius, and plain bounds are the last
  // resort.
  if (layer->shadowPath()) {
    shape = UIBezierPath::bezierPathWithCGPath(layer->shadowPath());
  } else if (layer->cornerRadius() > 0) {
    shape =
        UIBezierPath::bezierPathWithRoundedRect(bounds, layer->cornerRadius());
  } else {
    shape = UIBezierPath::bezierPathWithRect(bounds);
  }
  // With the even-odd rule a point in the extent but outside the shape is enclosed once and
  // filled, while a point inside the shape is enclosed twice and left empty.
  auto path = UIBezierPath::bezierPathWithRect(extent);
  path->appendPath(shape);
  path->setUsesEvenOddFillRule(true);

  auto mask = CAShapeLayer::layer();
  mask->setBounds(extent);
  // The extent grows evenly, so it has the same centre as the bounds. Placing the mask there lines
  // up its coordinates with the layer's, and the path needs no translation.
  mask->setPosition(CenterOf(bounds));
  mask->setPath(path->CGPath());
  // A CGPath carries no fill rule, so the rule has to be set on the mask layer too; otherwise the
  // hole could be filled.
  mask->setFillRule(kCAFillRuleEvenOdd);
  mask->setFillColor(UIColor::blackColor()->CGColor());
  return mask;
}

std::shared_ptr<UIBezierPath> ZNTShadow::defaultShadowPath() const {
  if (cornerRadius() != 0) {
    return UIBezierPath::bezierPathWithRoundedRect(bounds(), cornerRadius());
  }
  return UIBezierPath::bezierPathWithRect(bounds());
}

void ZNTShadow::setShadowPath(CGPathRef path) {
  CALayer::setShadowPath(path);
  // The base class may call this setter before init() has made the sublayers.
  if (!top_shadow_) return;  // Not initialised yet.
  top_shadow_->setShadowPath(path);
  bottom_shadow_->setShadowPath(path);
  // Masks come after the paths because each mask is cut from its sublayer's current shadow path.
  if (apply_shadow_mask_) {
    top_shadow_->setMask(shadowLayerMaskForLayer(top_shadow_));
    bottom_shadow_->setMask(shadowLayerMaskForLayer(bottom_shadow_));
  }
}

void ZNTShadow::setShadowColor(CGColorRef color) {
  CALayer::setShadowColor(color);
  if (!top_shadow_) return;
  top_shadow_->setShadowColor(color);
  bottom_shadow_->setShadowColor(color);
}

void ZNTShadow::setShouldRasterize(bool rasterize) {
  CALayer::setShouldRasterize(rasterize);
  if (!top_shadow_) return;
  top_shadow_->setShouldRasterize(rasterize);
  bottom_shadow_->setShouldRasterize(rasterize);
}

void ZNTShadow::setBounds(CGRect bounds) {
  // The size is read before the base call overwrites it.
  const CGSize old_size = this->bounds().size;
  CALayer::setBounds(bounds);
  if (!top_shadow_ || this->bounds().size == old_size) return;
  // This layer's own shadow path is left alone, so one set explicitly is copied back to the
  // sublayers at the next layout.
  top_shadow_->setShadowPath(nullptr);
  bottom_shadow_->setShadowPath(nullptr);
  setNeedsLayout();
}

void ZNTShadow::layoutSublayers() {
  CALayer::layoutSublayers();
  commonLayoutSublayers();
}

void ZNTShadow::commonLayoutSublayers() {
  const std::vector<CAShapeLayer*> bottom_first = {bottom_shadow_.get(),
                                                   top_shadow_.get()};
  for (CAShapeLayer* shadow : bottom_first) {
    shadow->setBounds(bounds());
    shadow->setPosition(CenterOf(bounds()));
  }
  if (apply_shadow_mask_) {
    bottom_shadow_->setMask(shadowLayerMaskForLayer(bottom_shadow_));
    top_shadow_->setMask(shadowLayerMaskForLayer(top_shadow_));
  }
  for (CAShapeLayer* shadow : bottom_first) {
    // A path already present is kept, so repeated layouts at one size reuse it. The corner radius
    // is read just when a default path has to be made.
    if (shadow->shadowPath()) continue;
    shadow->setShadowPath(shadowPath() ? shadowPath()
                                       : defaultShadowPath()->CGPath());
  }
}

void ZNTShadow::renderInContext(CGContextRef context) {
  // Rendering may happen before a layout pass, so sizes, masks and paths are brought up to date
  // first.
  commonLayoutSublayers();
  top_shadow_->setBackgroundColor(backgroundColor());
  bottom_shadow_->setBackgroundColor(backgroundColor());
  CALayer::renderInContext(context);
  top_shadow_->renderInContext(context);
  bottom_shadow_->renderInContext(context);
  // The background was lent for this rendering; clear is the colour that NewShadowSublayer gave
  // the sublayers.
  top_shadow_->setBackgroundColor(UIColor::clearColor()->CGColor());
  bottom_shadow_->setBackgroundColor(UIColor::clearColor()->CGColor());
}
