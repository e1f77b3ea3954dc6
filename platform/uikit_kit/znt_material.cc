/*
 * Builds material-style animations, colours and buttons on top of UIKit classes. A curve number
 * becomes a timing function, which an animation applies through a Core Animation transaction. The
 * named colour groups are built from integer tables once and then shared. A button stores its
 * enabled colour and repaints when that colour or its enabled state is set, while a floating
 * button's round shape is worked out at layout time.
 */
#include "platform/uikit_kit/znt_material.h"

#include <algorithm>
#include <utility>

#include "platform/uikit_kit/kit_values.h"
#include "platform/uikit_kit/pvx_typography.h"

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be local to this file.
const float kZNTShadowElevationDialog = kit_values::kDialogElevation;

std::shared_ptr<CAMediaTimingFunction> ZNTTimingFunctionForAnimationCurve(
    ZNTAnimationCurve curve) {
  switch (curve) {
    case ZNTAnimationCurveEaseIn:
      return CAMediaTimingFunction::functionWithName(
          kCAMediaTimingFunctionEaseIn);
    case ZNTAnimationCurveEaseOut:
      return CAMediaTimingFunction::functionWithName(
          kCAMediaTimingFunctionEaseOut);
    case ZNTAnimationCurveEaseInOut:
      return CAMediaTimingFunction::functionWithName(
          kCAMediaTimingFunctionEaseInEaseOut);
    case ZNTAnimationCurveStandard:
      return CAMediaTimingFunction::functionWithControlPoints(0.4f, 0, 0.2f, 1);
    case ZNTAnimationCurveDeceleration:
      return CAMediaTimingFunction::functionWithControlPoints(0, 0, 0.2f, 1);
    case ZNTAnimationCurveAcceleration:
      return CAMediaTimingFunction::functionWithControlPoints(0.4f, 0, 1, 1);
    case ZNTAnimationCurveSharp:
      return CAMediaTimingFunction::functionWithControlPoints(0.4f, 0, 0.6f, 1);
    // Shares the return below with numbers outside the enum: 42 matches no case and ends up linear
    // too.
    case ZNTAnimationCurveLinear:
      break;
  }
  return CAMediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear);
}

void znt_animateWithDuration(NSTimeInterval duration, ZNTAnimationCurve curve,
                             const std::function<void()>& animations,
                             std::function<void(bool)> completion) {
  CATransaction::begin();
  // Set before the animation is created, so that the curve is already in force; the surrounding
  // begin and commit keep it from reaching later animations.
  CATransaction::setAnimationTimingFunction(
      ZNTTimingFunctionForAnimationCurve(curve));
  UIView::animateWithDuration(duration, 0, 0, animations,
                              std::move(completion));
  CATransaction::commit();
}

std::shared_ptr<ZNTColorGroup> ZNTColorGroup::colorGroupWithTones(
    std::array<std::shared_ptr<UIColor>, 10> tones,
    std::shared_ptr<UIColor> accent) {
  auto group = std::make_shared<ZNTColorGroup>();
  group->tones_ = std::move(tones);
  group->accent_ = std::move(accent);
  return group;
}

namespace {

// The array references fix the sizes at compile time, so a table of nine tones is rejected.
// Dividing by 255.0 keeps the fraction: 51 becomes 0.2, where integer division would give 0.
std::shared_ptr<ZNTColorGroup> GroupOf(const int (&tones)[10][3],
                                       const int (&accent)[3]) {
  auto rgb = [](const int(&c)[3]) {
    return UIColor::colorWithRed(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1);
  };
  std::array<std::shared_ptr<UIColor>, 10> colors;
  for (size_t i = 0; i < colors.size(); ++i) colors[i] = rgb(tones[i]);
  return ZNTColorGroup::colorGroupWithTones(std::move(colors), rgb(accent));
}

}  // namespace

std::shared_ptr<ZNTColorGroup> ZNTColorGroup::greyColors() {
  // Built on the first call, which C++ makes safe across threads, and never deleted, so the group
  // stays usable while other statics are destroyed at exit.
  static const auto* const group = new std::shared_ptr<ZNTColorGroup>(
      GroupOf(kit_values::kGreyTones, kit_values::kGreyAccent));
  return *group;
}

std::shared_ptr<ZNTColorGroup> ZNTColorGroup::blueColors() {
  static const auto* const group = new std::shared_ptr<ZNTColorGroup>(
      GroupOf(kit_values::kBlueTones, kit_values::kBlueAccent));
  return *group;
}

std::shared_ptr<UIColor> ZNTColorGroup::colorWithTone(NSInteger tone) const {
  // Clamps before the cast: -3 gives tone 0 and 12 gives tone 9, whereas a negative number cast
  // straight to size_t would index far outside the array.
  return tones_[static_cast<size_t>(std::clamp<NSInteger>(tone, 0, 9))];
}

std::shared_ptr<ZNTButton> ZNTButton::floatingButtonWithColorGroup(
    const std::shared_ptr<ZNTColorGroup>& group, bool mini_size) {
  auto button = Alloc<ZNTButton>();
  button->initWithFrame(CGRectZero);
  button->floating_ = true;
  button->mini_size_ = mini_size;
  // Without a group the enabled colour stays null until a caller sets one.
  if (group) button->setEnabledBackgroundColor(group->regularColor());
  button->setTintColor(UIColor::whiteColor());
  CALayer* layer = button->layer().get();
  layer->setShadowColor(UIColor::blackColor());
  layer->setShadowOpacity(0.26f);
  // Offset and blur are each half the elevation, so an elevation of 6 would drop the shadow by 3
  // points and blur it by 3.
  layer->setShadowOffset({0, kit_values::kFloatingButtonElevation / 2});
  layer->setShadowRadius(kit_values::kFloatingButtonElevation / 2);
  return button;
}

std::shared_ptr<ZNTButton> ZNTButton::flatButton() {
  auto button = Alloc<ZNTButton>();
  button->initWithFrame(CGRectZero);
  button->titleLabel()->setFont(
      PVXTypography::sarvilMediumWithSize(kit_values::kFlatButtonTitleSize));
  button->setTitleColor(ZNTColorGroup::blueColors()->regularColor(),
                        UIControlStateNormal);
  button->setContentEdgeInsets(
      {0, kit_values::kFlatButtonPadding, 0, kit_values::kFlatButtonPadding});
  return button;
}

void ZNTButton::setEnabledBackgroundColor(std::shared_ptr<UIColor> color) {
  enabled_background_ = std::move(color);
  UpdateBackground();
}

void ZNTButton::setCustomTitleColor(const std::shared_ptr<UIColor>& color) {
  for (UIControlState state :
       {UIControlStateNormal, UIControlStateHighlighted, UIControlStateDisabled,
        UIControlStateSelected}) {
    setTitleColor(color, state);
  }
}

void ZNTButton::setEnabled(bool enabled) {
  // The base class goes first because UpdateBackground reads isEnabled; the other way round it
  // would paint for the old state.
  UIButton::setEnabled(enabled);
  UpdateBackground();
}

void ZNTButton::UpdateBackground() {
  setBackgroundColor(isEnabled() ? enabled_background_
                                 : UIColor::colorWithWhite(0.74, 1));
}

void ZNTButton::layoutSubviews() {
  UIButton::layoutSubviews();
  if (floating_) {
    // Half the shorter side: bounds of 56 by 56 give a radius of 28, and 56 by 40 give 20. The
    // factory cannot set this, as the frame is still zero there.
    layer()->setCornerRadius(
        std::min(bounds().size.width, bounds().size.height) / 2);
  }
}

CGSize ZNTButton::sizeThatFits(CGSize size) const {
  if (floating_) {
    const CGFloat side = mini_size_ ? kit_values::kMiniFloatingButtonSize
                                    : kit_values::kFloatingButtonSize;
    return {side, side};
  }
  const CGSize fitted = UIButton::sizeThatFits(size);
  // The height is a minimum, not a fixed value: if it were 36, a fitted height of 20 would become
  // 36 and one of 50 would stay.
  return {fitted.width, std::max(fitted.height, kit_values::kFlatButtonHeight)};
}
