// The HUD overlay view: the full-window, transparent host in which the HUD
// manager shows one message view (the HUD) at a time. The HUD sits centred
// at the bottom, above the keyboard and above a bottom offset chosen by the
// host; it slides in, fades out, follows the keyboard and interface
// rotations, and after each move the view posts
// PVXOverlayDidChangeNotification with the HUD's place on the screen.
// Touches pass through everywhere but on the HUD.
//
//   auto overlay = Alloc<PVXHUDOverlayView>();
//   overlay->initWithFrame(UIScreen::mainScreen()->bounds(),
//                          PVXKeyboardWatcher::sharedKeyboardWatcher());
//   overlay->showHUDView(hud, /*animated=*/true, [] { /* slid in */ });
//   overlay->dismissHUDViewAnimated(true, [] { /* faded out, removed */ });
//
// Notification user info: "identifier" (PVXHUDOverlayIdentifier), "frame"
// (the HUD's rectangle in screen coordinates, the null rectangle when it
// leaves), "duration" (seconds, a double), and, when the duration is above
// 0, "timingFunction" (the animation's) or else "curve" (a view animation
// curve, an integer).
//
// Thread safety: main thread only; the keyboard watcher and the platform
// post their notifications there.
#ifndef HUD_HUD_OVERLAY_VIEW_H_
#define HUD_HUD_OVERLAY_VIEW_H_

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/ca_animation.h"
#include "platform/uikit/ns_layout_constraint.h"
#include "platform/uikit/ns_notification_center.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit_kit/pvx_keyboard_watcher.h"
#include "platform/uikit_kit/pvx_message_view.h"

// Identifies the HUD in PVXOverlayDidChangeNotification: "PalvexKitHUD".
extern const std::string PVXHUDOverlayIdentifier;
// Posted on the default centre, with no sender, after each move of the HUD.
extern const NSNotificationName PVXOverlayDidChangeNotification;

class PVXHUDOverlayView : public UIView, public CAAnimationDelegate {
 public:
  using Completion = std::function<void()>;

  // The base initialiser with `frame`, then the clipping container of the
  // HUD, the keyboard and rotation observers and the container's
  // constraints. `watcher` is kept.
  void initWithFrame(CGRect frame, std::shared_ptr<PVXKeyboardWatcher> watcher);
  ~PVXHUDOverlayView() override;  // Stops observing every notification.

  // Installs `hud`. Animated, slides it in and runs `completion` (may be
  // null) once the slide has ended or was cut short; otherwise runs it at
  // once, without a notification.
  void showHUDView(const std::shared_ptr<PVXHUDMessageView>& hud, bool animated,
                   const Completion& completion);
  // Animated, fades the HUD out, then uninstalls it and runs `completion`;
  // otherwise uninstalls it and runs `completion` at once, without a
  // notification.
  void dismissHUDViewAnimated(bool animated, Completion completion);

  // Distance the host wants between the HUD and the bottom edge, points.
  CGFloat bottomOffset() const { return bottom_offset_; }
  // When `offset` is new, stores it and lays out at once; no animation and
  // no notification.
  void setBottomOffset(CGFloat offset);

  const std::shared_ptr<PVXHUDMessageView>& HUDView() const { return hud_; }
  // Replaces the installed HUD (null: none) and constrains the new one:
  // centred, at the container's bottom, at most 80 points high, as wide as
  // the container on a phone; on an iPad at most the container's width
  // less 48 and at most the HUD's maximumWidth.
  void setHUDView(const std::shared_ptr<PVXHUDMessageView>& hud);
  const std::shared_ptr<PVXKeyboardWatcher>& watcher() const {
    return watcher_;
  }
  const std::shared_ptr<UIView>& containingView() const {
    return containing_view_;
  }
  const std::shared_ptr<NSLayoutConstraint>& bottomConstraint() const {
    return bottom_constraint_;
  }
  NSTimeInterval rotationDuration() const { return rotation_duration_; }

  // The HUD's bounds in screen coordinates (the device-fixed space from
  // system version 8.0 on); the null rectangle without a HUD in a window.
  CGRect HUDRectInScreenCoordinates() const;
  // Posts PVXOverlayDidChangeNotification; `timing_function` may be null.
  void notifyOverlayChangeWithFrame(
      CGRect frame, NSTimeInterval duration, NSInteger curve,
      const std::shared_ptr<CAMediaTimingFunction>& timing_function);

  // False without a HUD; otherwise the HUD's answer for `point`.
  bool pointInside(CGPoint point, const UIEvent* event) const override;
  // The VoiceOver escape gesture: asks the HUD to dismiss itself,
  // user-initiated, and returns true; false without a HUD.
  bool accessibilityPerformEscape() override;

  // Lays out at once as a layout of the view's own making (no rotation
  // report).
  void triggerHUDLayoutchange();
  // The keyboard watcher's notifications.
  void keyboardWillShow(const std::shared_ptr<NSNotification>& notification);
  void keyboardWillBeHidden(
      const std::shared_ptr<NSNotification>& notification);
  void keyboardWillChangeFrame(
      const std::shared_ptr<NSNotification>& notification);
  // Moves the HUD above the keyboard and the bottom offset, animated along
  // the keyboard's duration and curve when a HUD is installed.
  void updateHUDPositionWithKeyboardUserInfo(
      const std::shared_ptr<NSDictionary>& user_info);

  // The base layout; then, unless it is a manual one, reports a rotation
  // under way, with the HUD's place after the turn. Before system version
  // 8.0 only the turn's first such pass reports it.
  void layoutSubviews() override;
  // The status bar will change (or changed) orientation. The turn is
  // reported by the layout pass it causes, at every system version.
  void willRotate(const std::shared_ptr<NSNotification>& notification);
  void didRotate(const std::shared_ptr<NSNotification>& notification);
  // Reports the HUD's place with the rotation's duration.
  void handleRotation();

  // The end of the slide-in: runs its completion.
  void animationDidStop(const std::shared_ptr<CAAnimation>& animation,
                        bool finished) override;

 private:
  using UIView::initWithFrame;  // An overlay view needs a watcher.

  void setupContainerConstraints();
  // The larger of the keyboard offset and the bottom offset.
  CGFloat DynamicBottomMargin() const;
  void SlideIn(const Completion& completion);

  CGFloat bottom_offset_ = 0;
  std::shared_ptr<PVXHUDMessageView> hud_;
  Completion pending_completion_block_;
  std::shared_ptr<PVXKeyboardWatcher> watcher_;
  std::shared_ptr<NSLayoutConstraint> bottom_constraint_;
  std::shared_ptr<UIView> containing_view_;
  bool manual_layout_change_ = false;
  NSTimeInterval rotation_duration_ = 0;
  // Before 8.0: a turn was announced and no layout pass has reported it.
  bool rotation_report_pending_ = false;
};

#endif  // HUD_HUD_OVERLAY_VIEW_H_
