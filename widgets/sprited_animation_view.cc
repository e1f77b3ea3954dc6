/*
 * Plays a sprite sheet by moving a window over one image: the sheet is the contents of a sublayer,
 * and contentsRect picks the frame. A new image or tint passes through colorizedSpriteSheet and
 * then updateSpriteAnimationLayer, which returns the sublayer to the first frame. Starting adds a
 * discrete keyframe animation of contentsRect under one fixed key, which stop and isAnimating use
 * as well. The seek methods change the sublayer's own contentsRect, which shows when no animation
 * covers it. An init method must run before anything that touches the sublayer, because it creates
 * it.
 */
#include "widgets/sprited_animation_view.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/uikit/ca_animation.h"
#include "platform/uikit/cg_context.h"
#include "platform/uikit/ns_value.h"

namespace {

// The key of the sprite animation on the sprite layer.
constexpr char kSpriteAnimationKey[] = "spriteAnimate";

// Returns the number of square frames in a sheet of `size`: floor(h / w) in
// single precision. A sheet without width has none; counting its height
// over a zero width would ask for billions of frames.
int32_t FramesInSheet(CGSize size) {
  const float ratio =
      static_cast<float>(size.height) / static_cast<float>(size.width);
  // A positive height over 0 gives infinity and 0 over 0 gives NaN; converting either to an
  // integer is undefined in C++.
  if (!std::isfinite(ratio)) return 0;
  return static_cast<int32_t>(std::floor(ratio));
}

// The rectangle of the sheet, in unit coordinates, that starts `top` down
// and is `height` high.
CGRect FrameRect(float top, float height) {
  return CGRectMake(0, top, 1, height);
}

}  // namespace

void ZNTSpritedAnimationView::initWithSpriteSheetImage(
    const std::shared_ptr<UIImage>& image) {
  // The qualified call bypasses this class's initWithFrame, which calls back into this method and
  // would recurse without end.
  UIView::initWithFrame(CGRectZero);
  setBackgroundColor(UIColor::clearColor());
  setOpaque(false);
  setUserInteractionEnabled(false);
  sprite_layer_ = CALayer::layer();
  sprite_layer_->setBounds(layer()->bounds());
  layer()->addSublayer(sprite_layer_);
  frame_rate_ = 60;
  single_frame_width_in_percent_ = 1.0f;
  animation_repeat_count_ = 1;
  // Comes last because it uses the sprite layer and overwrites the frame share set above.
  setSpriteSheetImage(image);
}

void ZNTSpritedAnimationView::initWithFrame(CGRect frame) {
  initWithSpriteSheetImage(nullptr);
  // Must follow the initialiser, which starts from a zero frame.
  setFrame(frame);
}

std::shared_ptr<UIView> ZNTSpritedAnimationView::initWithCoder(
    const std::shared_ptr<NSCoder>& /*coder*/) {
  doesNotRecognizeSelector("initWithCoder:");
  return nullptr;
}

void ZNTSpritedAnimationView::setTintColor(std::shared_ptr<UIColor> color) {
  if (color == tint_color_) return;
  tint_color_ = std::move(color);
  sprite_sheet_image_ = colorizedSpriteSheet(sprite_sheet_image_);
  updateSpriteAnimationLayer();
}

void ZNTSpritedAnimationView::setSpriteSheetImage(
    const std::shared_ptr<UIImage>& image) {
  if (!image) {
    sprite_sheet_image_ = nullptr;
    return;
  }
  number_of_frames_ = FramesInSheet(image->size());
  single_frame_width_in_percent_ = 1.0f / static_cast<float>(number_of_frames_);
  sprite_sheet_image_ = colorizedSpriteSheet(image);
  updateSpriteAnimationLayer();
}

bool ZNTSpritedAnimationView::isAnimating() const {
  return sprite_layer_->animationForKey(kSpriteAnimationKey) != nullptr;
}

std::shared_ptr<UIImage> ZNTSpritedAnimationView::colorizedSpriteSheet(
    const std::shared_ptr<UIImage>& image) const {
  if (!tint_color_) return image;
  if (!image) return nullptr;
  const CGSize size = image->size();
  const CGRect rect = CGRectMake(0, 0, size.width, size.height);
  // The context must not be opaque: the source-in fill below reads the alpha already there, and
  // alpha 1 everywhere would tint the whole rectangle.
  UIGraphicsBeginImageContextWithOptions(size, /*opaque=*/false, 0);
  CGContextRef context = UIGraphicsGetCurrentContext();
  // CGContextDrawImage expects y to grow upwards, while this context's y grows downwards. The two
  // calls map y to height - y; without them the sheet would come out upside down, with its frames
  // in reverse order.
  CGContextTranslateCTM(context, 0, size.height);
  CGContextScaleCTM(context, 1, -1);
  CGContextSetBlendMode(context, kCGBlendModeNormal);
  CGContextDrawImage(context, rect, image->CGImage());
  // Source-in weights the fill by the alpha of the drawn sheet: under an opaque tint, a pixel of
  // alpha 0.5 becomes the tint at 0.5, and a clear one stays clear.
  CGContextSetBlendMode(context, kCGBlendModeSourceIn);
  CGContextSetFillColorWithColor(context, tint_color_->CGColor());
  CGContextFillRect(context, rect);
  std::shared_ptr<UIImage> tinted = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return tinted;
}

void ZNTSpritedAnimationView::updateSpriteAnimationLayer() {
  const CGFloat width =
      sprite_sheet_image_ ? sprite_sheet_image_->size().width : 0;
  sprite_layer_->setContents(
      sprite_sheet_image_ ? sprite_sheet_image_->CGImage() : nullptr);
  sprite_layer_->setBounds(CGRectMake(0, 0, width, width));
  sprite_layer_->setContentsRect(FrameRect(0, single_frame_width_in_percent_));
  // A remaining animation would hide the contents rectangle just set and keep stepping through the
  // previous sheet's frames.
  sprite_layer_->removeAllAnimations();
}

void ZNTSpritedAnimationView::layoutSubviews() {
  UIView::layoutSubviews();
  const CGRect bounds = this->bounds();
  sprite_layer_->setPosition(
      CGPointMake(bounds.size.width / 2, bounds.size.height / 2));
  sprite_layer_->setBounds(bounds);
}

void ZNTSpritedAnimationView::startAnimatingWithCompletion(
    std::function<void()> completion) {
  CATransaction::begin();
  // Set before the animation is added, since the block waits for animations added to the
  // transaction after it.
  CATransaction::setCompletionBlock(std::move(completion));

  const float share = single_frame_width_in_percent_;
  std::vector<id> values;
  std::vector<std::shared_ptr<NSNumber>> key_times;
  // Frame i of n starts at i / n of both the sheet's height and the duration, so one number serves
  // as rectangle top and key time. With ten frames the share is 0.1 and the tops run 0, 0.1 and so
  // on to 0.9.
  for (int32_t i = 0; i < number_of_frames_; ++i) {
    const float top = static_cast<float>(i) * share;
    values.push_back(NSValue::valueWithCGRect(FrameRect(top, share)));
    key_times.push_back(NSNumber::numberWithFloat(top));
  }

  auto animation = CAKeyframeAnimation::animationWithKeyPath("contentsRect");
  // The casts avoid integer division: 10 frames at 60 per second last 10 / 60, about 0.167
  // seconds, not 0.
  animation->setDuration(static_cast<double>(number_of_frames_) /
                         static_cast<double>(frame_rate_));
  animation->setValues(std::move(values));
  animation->setKeyTimes(std::move(key_times));
  animation->setCalculationMode(kCAAnimationDiscrete);
  animation->setRepeatCount(animation_repeat_count_ == 0
                                ? std::numeric_limits<float>::infinity()
                                : static_cast<float>(animation_repeat_count_));
  // Both settings are needed to hold the last frame. With other counts the animation is removed at
  // its end, and the layer falls back to its own contentsRect.
  if (animation_repeat_count_ == 1) {
    animation->setFillMode(kCAFillModeForwards);
    animation->setRemovedOnCompletion(false);
  }
  sprite_layer_->addAnimation(animation, kSpriteAnimationKey);
  CATransaction::commit();
}

void ZNTSpritedAnimationView::stop() {
  sprite_layer_->removeAnimationForKey(kSpriteAnimationKey);
}

void ZNTSpritedAnimationView::seekToBeginning() {
  // Visible only while no sprite animation is installed; a sequence held on its last frame also
  // covers it until stop().
  sprite_layer_->setContentsRect(FrameRect(0, single_frame_width_in_percent_));
}

void ZNTSpritedAnimationView::seekToEnd() {
  // With ten frames the window starts at 1 - 0.1 = 0.9 of the height.
  sprite_layer_->setContentsRect(FrameRect(1 - single_frame_width_in_percent_,
                                           single_frame_width_in_percent_));
}
