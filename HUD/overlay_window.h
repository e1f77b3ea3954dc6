// The overlay window: a window for the app's content that keeps, above that
// content, one transparent container of full-window overlays (such as the
// HUD's overlay view), stacked by a window level stored on each overlay.
//
//   auto window = Alloc<PVXOverlayWindow>();
//   window->initWithFrame(UIScreen::mainScreen()->bounds());
//   window->activateOverlay(hud_overlay, UIWindowLevelNormal);
//   ...
//   window->deactivateOverlay(hud_overlay);  // or a plain removeFromSuperview
//
// Thread safety: main thread only, like every view.
#ifndef HUD_OVERLAY_WINDOW_H_
#define HUD_OVERLAY_WINDOW_H_

#include <memory>
#include <vector>

#include "platform/uikit/ns_notification_center.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_view.h"

// The transparent container of a PVXOverlayWindow's overlays. It reports
// each departing subview to its window and lets touches through wherever no
// overlay takes them.
class PVXOverlayWindowContainerView : public UIView {
 public:
  // After the base behaviour, tells the containing PVXOverlayWindow (if any)
  // that `subview` leaves.
  void willRemoveSubview(const std::shared_ptr<UIView>& subview) override;
  // Returns the base result, except null for a hit on the container itself.
  std::shared_ptr<UIView> hitTest(CGPoint point, const UIEvent* event) override;
};

// A window that holds overlays above its content. The container stays in
// front of every other subview, is hidden iff it holds no overlay, and is
// modal for VoiceOver iff an overlay is. Before system version 8.0 the
// container turns with the status-bar orientation.
class PVXOverlayWindow : public UIWindow {
 public:
  // The base initialiser (init() and initWithCoder() end here too), then
  // the common set-up: clear background, the hidden container filling the
  // window, and the status-bar orientation observer.
  void initWithFrame(CGRect frame) override;
  ~PVXOverlayWindow() override;

  // The active overlays, back to front: always the container's subviews.
  const std::vector<std::shared_ptr<UIView>>& overlays() const {
    return overlays_;
  }
  const std::shared_ptr<PVXOverlayWindowContainerView>& overlayView() const {
    return overlay_view_;
  }

  // Makes `view` an overlay filling the container, in front of the overlays
  // of lower or equal level and behind those of a higher one. Activating an
  // overlay again moves it. A null view is ignored.
  void activateOverlay(const std::shared_ptr<UIView>& view, double level);
  // Removes `view` from the container iff it is one of `overlays()`.
  void deactivateOverlay(const std::shared_ptr<UIView>& view);

  // Returns the level stored on `view` (at single precision), 0 when none.
  double windowLevelForOverlay(const std::shared_ptr<UIView>& view) const;
  // Stores `level` on `view`, owned by the view.
  void setLevel(double level, const std::shared_ptr<UIView>& view);
  // Clears the level stored on `view`.
  void removeLevelForOverlay(const std::shared_ptr<UIView>& view);
  // Forgets `view` when it is an overlay: clears its level, drops it from
  // `overlays()` and updates the hidden and modal state. Anything else is
  // ignored.
  void noteOverlayRemoved(const std::shared_ptr<UIView>& view);
  // Hides the container iff there is no overlay, then updates the modal
  // state.
  void updateOverlayHiddenState();
  // Makes the container modal iff at least one overlay is.
  void updateAccessibilityIsModal();

  // After the base behaviour, brings the container to the front.
  void didAddSubview(const std::shared_ptr<UIView>& subview) override;

  // Turns the container to the orientation in `notification`'s user info.
  void handleRotationNotification(
      const std::shared_ptr<NSNotification>& notification);
  // Before system version 8.0 (no fixed coordinate space), rotates the
  // container to `orientation`, swapping its width and height in landscape;
  // later, does nothing.
  void updateOverlayViewForOrientation(UIInterfaceOrientation orientation);

 private:
  std::vector<std::shared_ptr<UIView>> overlays_;
  std::shared_ptr<PVXOverlayWindowContainerView> overlay_view_;
};

#endif  // HUD_OVERLAY_WINDOW_H_
