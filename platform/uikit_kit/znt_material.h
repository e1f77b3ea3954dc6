// The material-style library of the UI kit: animation curves and their
// timing functions, animations along a curve, colour groups, buttons and
// the dialog elevation.
// Thread safety: main thread only (colour groups: any thread).
#ifndef PLATFORM_UIKIT_KIT_ZNT_MATERIAL_H_
#define PLATFORM_UIKIT_KIT_ZNT_MATERIAL_H_

#include <array>
#include <functional>
#include <memory>

#include "platform/uikit/ca_animation.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_controls.h"

// The elevation of dialogs, in points.
extern const float kZNTShadowElevationDialog;

enum ZNTAnimationCurve : NSInteger {
  ZNTAnimationCurveLinear = 0,
  ZNTAnimationCurveEaseIn = 1,
  ZNTAnimationCurveEaseOut = 2,
  ZNTAnimationCurveEaseInOut = 3,
  ZNTAnimationCurveStandard = 4,      // Cubic (0.4, 0, 0.2, 1).
  ZNTAnimationCurveDeceleration = 5,  // Cubic (0, 0, 0.2, 1): entering.
  ZNTAnimationCurveAcceleration = 6,  // Cubic (0.4, 0, 1, 1): leaving.
  ZNTAnimationCurveSharp = 7,         // Cubic (0.4, 0, 0.6, 1).
};

// Returns the timing function of `curve` (linear for an unknown number).
std::shared_ptr<CAMediaTimingFunction> ZNTTimingFunctionForAnimationCurve(
    ZNTAnimationCurve curve);

// A view animation along `curve`: as UIView::animateWithDuration, with the
// curve's timing function.
void znt_animateWithDuration(NSTimeInterval duration, ZNTAnimationCurve curve,
                             const std::function<void()>& animations,
                             std::function<void(bool)> completion);

// Ten tones of one hue, from the lightest (0) to the darkest (9), and an
// accent.
class ZNTColorGroup : public NSObject {
 public:
  static std::shared_ptr<ZNTColorGroup> colorGroupWithTones(
      std::array<std::shared_ptr<UIColor>, 10> tones,
      std::shared_ptr<UIColor> accent);
  // The named groups: one shared instance each.
  static std::shared_ptr<ZNTColorGroup> greyColors();
  static std::shared_ptr<ZNTColorGroup> blueColors();

  // Tone 5, the group's own colour.
  std::shared_ptr<UIColor> regularColor() const { return tones_[5]; }
  // Tone 3.
  std::shared_ptr<UIColor> lighterColor() const { return tones_[3]; }
  std::shared_ptr<UIColor> accentColor() const { return accent_; }
  // Returns tone `tone`, clamped to 0 to 9.
  std::shared_ptr<UIColor> colorWithTone(NSInteger tone) const;

 private:
  std::array<std::shared_ptr<UIColor>, 10> tones_;
  std::shared_ptr<UIColor> accent_;
};

// A material-style button: a round floating one with a shadow, or a flat
// one with a title.
class ZNTButton : public UIButton {
 public:
  static std::shared_ptr<ZNTButton> floatingButtonWithColorGroup(
      const std::shared_ptr<ZNTColorGroup>& group, bool mini_size);
  static std::shared_ptr<ZNTButton> flatButton();

  bool isFloating() const { return floating_; }
  bool isMiniSize() const { return mini_size_; }
  // The background while enabled (a floating button's disc).
  void setEnabledBackgroundColor(std::shared_ptr<UIColor> color);
  // The title colour for every state, replacing the group's.
  void setCustomTitleColor(const std::shared_ptr<UIColor>& color);

  // A floating button is a fixed disc; a flat one its title plus padding.
  CGSize sizeThatFits(CGSize size) const override;
  void setEnabled(bool enabled) override;
  // Keeps a floating button round at any size.
  void layoutSubviews() override;

 private:
  void UpdateBackground();

  bool floating_ = false;
  bool mini_size_ = false;
  std::shared_ptr<UIColor> enabled_background_;
};

#endif  // PLATFORM_UIKIT_KIT_ZNT_MATERIAL_H_
