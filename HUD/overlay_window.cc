/*
 * Keeps a stack of overlays above a window's content, in step with the subviews of one container
 * view. Activation picks a position by level and inserts the view at the same index in both lists.
 * Removal runs the other way: the container notices a departing subview and tells the window,
 * which forgets it, so a plain removeFromSuperview is enough. Both paths end by refreshing the
 * container's hidden and modal state. On systems without a fixed coordinate space, orientation
 * changes also rotate the container.
 */
#include "HUD/overlay_window.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/ns_value.h"
#include "platform/uikit/ui_color.h"

namespace {

// Key of the level association on an overlay view.
const char kLevelKey = 0;

constexpr NSUInteger kFlexibleSize =
    UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

// Returns `level` as the level store keeps it: at single precision.
double StoredPrecision(double level) { return static_cast<float>(level); }

}  // namespace

// The cast gives null when the container is in no window or in one of another class, and then
// nothing is reported.
void PVXOverlayWindowContainerView::willRemoveSubview(
    const std::shared_ptr<UIView>& subview) {
  UIView::willRemoveSubview(subview);
  if (auto window =
          std::dynamic_pointer_cast<PVXOverlayWindow>(this->window())) {
    window->noteOverlayRemoved(subview);
  }
}

// Returning null for the container itself lets the window's hit test go on to the content behind
// it.
std::shared_ptr<UIView> PVXOverlayWindowContainerView::hitTest(
    CGPoint point, const UIEvent* event) {
  std::shared_ptr<UIView> hit = UIView::hitTest(point, event);
  return hit.get() == this ? nullptr : hit;
}

void PVXOverlayWindow::initWithFrame(CGRect frame) {
  UIWindow::initWithFrame(frame);
  setBackgroundColor(UIColor::clearColor());
  overlays_.clear();
  // Assigned before addSubview, because didAddSubview uses this member to bring the container to
  // the front.
  overlay_view_ = Alloc<PVXOverlayWindowContainerView>();
  overlay_view_->initWithFrame(bounds());
  overlay_view_->setAutoresizingMask(kFlexibleSize);
  overlay_view_->setBackgroundColor(UIColor::clearColor());
  addSubview(overlay_view_);
  // shared_from_this requires the window to be owned by a shared_ptr already. The block holds a
  // bare this, so the destructor has to remove the registration.
  NSNotificationCenter::defaultCenter()->addObserver(
      shared_from_this(),
      [this](const std::shared_ptr<NSNotification>& notification) {
        handleRotationNotification(notification);
      },
      UIApplicationWillChangeStatusBarOrientationNotification, nullptr);
  // The observer hears only of later changes, so the current orientation is applied once here.
  updateOverlayViewForOrientation(
      UIApplication::sharedApplication()->statusBarOrientation());
  updateOverlayHiddenState();
}

PVXOverlayWindow::~PVXOverlayWindow() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void PVXOverlayWindow::activateOverlay(const std::shared_ptr<UIView>& view,
                                       double level) {
  if (!view) return;
  // Has to come before the search and before setLevel: the removal is reported back to
  // noteOverlayRemoved, which would otherwise erase the new level and shift the index.
  view->removeFromSuperview();  // An active overlay leaves overlays_ here.
  // Overlays keep their level at single precision, so compare at that
  // precision: equal levels then stay in activation order.
  const double stored_level = StoredPrecision(level);
  // Starts as the front position and is lowered to the first overlay of a higher level. With
  // levels 0, 0 and 5 active, a new 0 gets index 2, behind the 5.
  size_t index = overlays_.size();
  for (size_t i = 0; i < overlays_.size(); ++i) {
    // Without the rounding, a stored 0.1 reads back as about 0.1000000015, greater than the double
    // 0.1, and a second overlay at 0.1 would land behind the first.
    if (windowLevelForOverlay(overlays_[i]) > stored_level) {
      index = i;
      break;
    }
  }
  // Sizes by bounds and centre rather than frame, which is not meaningful for a view with a
  // transform.
  view->setBounds(overlay_view_->bounds());
  const CGRect bounds = view->bounds();
  view->setCenter(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)));
  // Lets the autoresizing mask keep the overlay filling the container when its bounds change, even
  // if the view had turned the translation off.
  view->setTranslatesAutoresizingMaskIntoConstraints(true);
  view->setAutoresizingMask(kFlexibleSize);
  setLevel(level, view);
  // The same index goes to both lists; their equal order is what makes the search above valid.
  overlay_view_->insertSubview(view, static_cast<NSInteger>(index));
  overlays_.insert(overlays_.begin() + static_cast<std::ptrdiff_t>(index),
                   view);
  updateOverlayHiddenState();
}

void PVXOverlayWindow::deactivateOverlay(const std::shared_ptr<UIView>& view) {
  // Leaves a view alone that sits in some other parent.
  if (std::find(overlays_.begin(), overlays_.end(), view) == overlays_.end())
    return;
  view->removeFromSuperview();  // The container's report forgets it.
}

// The number is stored as a double and narrowed on reading. A view without one counts as level 0.
double PVXOverlayWindow::windowLevelForOverlay(
    const std::shared_ptr<UIView>& view) const {
  auto number =
      ObjectAs<NSNumber>(objc_getAssociatedObject(view.get(), &kLevelKey));
  return number ? static_cast<double>(number->floatValue()) : 0;
}

// Only stores the number: changing the level of an active overlay does not move it, whereas
// activating it again does.
void PVXOverlayWindow::setLevel(double level,
                                const std::shared_ptr<UIView>& view) {
  objc_setAssociatedObject(view.get(), &kLevelKey,
                           NSNumber::numberWithDouble(level),
                           OBJC_ASSOCIATION_RETAIN_NONATOMIC);
}

void PVXOverlayWindow::removeLevelForOverlay(
    const std::shared_ptr<UIView>& view) {
  objc_setAssociatedObject(view.get(), &kLevelKey, nullptr,
                           OBJC_ASSOCIATION_RETAIN_NONATOMIC);
}

void PVXOverlayWindow::noteOverlayRemoved(const std::shared_ptr<UIView>& view) {
  auto it = std::find(overlays_.begin(), overlays_.end(), view);
  if (!view || it == overlays_.end()) return;
  // Done before the erase, since view may refer to an element of overlays_ and would then no
  // longer name the same overlay.
  removeLevelForOverlay(view);
  overlays_.erase(it);
  updateOverlayHiddenState();
}

void PVXOverlayWindow::updateOverlayHiddenState() {
  overlay_view_->setHidden(overlays_.empty());
  updateAccessibilityIsModal();
}

// Reads the overlays' flags at the time of the call; with no overlay the result is false.
void PVXOverlayWindow::updateAccessibilityIsModal() {
  const bool modal = std::any_of(
      overlays_.begin(), overlays_.end(),
      [](const auto& overlay) { return overlay->accessibilityViewIsModal(); });
  overlay_view_->setAccessibilityViewIsModal(modal);
}

void PVXOverlayWindow::didAddSubview(const std::shared_ptr<UIView>& subview) {
  UIWindow::didAddSubview(subview);
  // The base initialiser may add subviews before the container exists, hence the test. Content
  // added later would otherwise cover the overlays.
  if (overlay_view_) bringSubviewToFront(overlay_view_);
}

void PVXOverlayWindow::handleRotationNotification(
    const std::shared_ptr<NSNotification>& notification) {
  const auto& user_info = notification->userInfo();
  auto orientation = user_info
                         ? user_info->objectForKeyAs<NSNumber>(
                               UIApplicationStatusBarOrientationUserInfoKey)
                         : nullptr;
  // Without user info or the key the value is 0, which matches no rotated case and leaves the
  // container upright.
  updateOverlayViewForOrientation(static_cast<UIInterfaceOrientation>(
      orientation ? orientation->integerValue() : 0));
}

void PVXOverlayWindow::updateOverlayViewForOrientation(
    UIInterfaceOrientation orientation) {
  if (UIScreen::mainScreen()->respondsToSelector("fixedCoordinateSpace"))
    return;
  CGAffineTransform rotation = CGAffineTransformIdentity;
  bool swap = false;
  switch (orientation) {
    case UIInterfaceOrientationPortraitUpsideDown:
      rotation = CGAffineTransformMakeRotation(static_cast<CGFloat>(M_PI));
      break;
    case UIInterfaceOrientationLandscapeRight:
      rotation = CGAffineTransformMakeRotation(static_cast<CGFloat>(M_PI_2));
      swap = true;
      break;
    case UIInterfaceOrientationLandscapeLeft:
      rotation = CGAffineTransformMakeRotation(static_cast<CGFloat>(-M_PI_2));
      swap = true;
      break;
    default:
      break;
  }
  const CGRect window_bounds = bounds();
  // The swap makes the turned container cover the window: for a 320 by 568 window the bounds
  // become 568 by 320, and a quarter turn about the centre fills 320 by 568 again.
  overlay_view_->setBounds(swap ? CGRectMake(0, 0, window_bounds.size.height,
                                             window_bounds.size.width)
                                : window_bounds);
  overlay_view_->setTransform(rotation);
  // Lays the overlays out for the new bounds now instead of in a later layout pass.
  overlay_view_->layoutIfNeeded();
}
