// Keeps the view being edited in a scroll view visible above the on-screen
// keyboard. While the keyboard covers part of the scroll view, the manager
// raises the scroll view's bottom content inset and scroll-indicator inset
// by the covered height and scrolls the target view (by default the scroll
// view's first responder) to sit a padding above the keyboard, following
// the keyboard's own animation. When the keyboard leaves, or the manager is
// detached, it takes back exactly what it added and scrolls back, unless the
// user has scrolled since.
//
//   pvx_startHandlingKeyboardEventsWithDelegate(scroll_view, nullptr);
//   ...  // keyboards come and go
//   pvx_stopHandlingKeyboardEvents(scroll_view);  // restores at once
//
// Thread safety: main thread only; the keyboard watcher posts there and the
// coalesced update runs on the main run loop.
#ifndef WIDGETS_SCROLL_VIEW_KEYBOARD_MANAGER_H_
#define WIDGETS_SCROLL_VIEW_KEYBOARD_MANAGER_H_

#include <memory>
#include <string>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ns_notification_center.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/ns_value.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_controls.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit_kit/pvx_keyboard_watcher.h"

// What a keyboard manager asks its delegate. Both methods are optional: the
// manager calls one only when respondsToSelector answers true for its
// selector, "keyboardManagerTargetViewForScrollView:" or
// "keyboardManagerTargetViewPaddingForScrollView:". An adopter that derives
// from NSObject overrides NSObject::respondsToSelector and this one at once.
class PVXScrollViewKeyboardManagerDelegate {
 public:
  virtual ~PVXScrollViewKeyboardManagerDelegate() = default;

  virtual bool respondsToSelector(const std::string& selector) const = 0;
  // Returns the view to keep visible in `scroll_view`; null keeps the
  // offset where it is (only the insets move). Base: null.
  virtual std::shared_ptr<UIView> keyboardManagerTargetViewForScrollView(
      const std::shared_ptr<UIScrollView>& scroll_view);
  // Returns the gap, in points, to keep between the target view's bottom
  // and the keyboard. Base: 0.
  virtual CGFloat keyboardManagerTargetViewPaddingForScrollView(
      const std::shared_ptr<UIScrollView>& scroll_view);
};

class PVXScrollViewKeyboardManager : public NSObject {
 public:
  // Restores what the manager changed on its scroll view, if that is still
  // there, and stops observing the keyboard.
  ~PVXScrollViewKeyboardManager() override;

  // Manages `scroll_view` (kept weakly) with the shared keyboard watcher and
  // starts observing its three notifications, from any sender.
  void initWithScrollView(const std::shared_ptr<UIScrollView>& scroll_view);

  // The optional source of the target view and the padding; held weakly.
  std::shared_ptr<PVXScrollViewKeyboardManagerDelegate> delegate() const {
    return delegate_.lock();
  }
  void setDelegate(
      const std::shared_ptr<PVXScrollViewKeyboardManagerDelegate>& delegate) {
    delegate_ = delegate;
  }
  std::shared_ptr<UIScrollView> scrollView() const {
    return scroll_view_.lock();
  }
  const std::shared_ptr<PVXKeyboardWatcher>& keyboardWatcher() const {
    return keyboard_watcher_;
  }
  // What the manager has added to the bottom content inset and to the
  // bottom scroll-indicator inset, in points.
  CGFloat insetBottomDelta() const { return inset_bottom_delta_; }
  // The vertical content offset right after the manager's last scroll.
  CGFloat modifiedContentOffsetY() const { return modified_content_offset_y_; }
  // The sum of the vertical offset changes the manager has made.
  CGFloat contentOffsetYDelta() const { return content_offset_y_delta_; }

  // Notification handlers: each hands the user info on to
  // updateScrollViewPositionWithKeyboardUserInfo.
  void keyboardWillShow(const std::shared_ptr<NSNotification>& notification);
  void keyboardWillBeHidden(
      const std::shared_ptr<NSNotification>& notification);
  void keyboardWillChangeFrame(
      const std::shared_ptr<NSNotification>& notification);

  // Schedules one update for the next run-loop turn with `user_info`,
  // cancelling an update scheduled before: a burst of notifications in one
  // turn is handled once, with the last user info.
  void updateScrollViewPositionWithKeyboardUserInfo(
      const std::shared_ptr<NSDictionary>& user_info);
  // Runs, in a view animation with the keyboard's duration and curve from
  // `user_info`, delayedUpdateScrollViewPosition while a keyboard is shown
  // and restoreFromDeltas once it is gone. Nothing when the scroll view is
  // in no window.
  void delayedUpdateScrollViewPositionWithKeyboardUserInfo(
      const std::shared_ptr<NSDictionary>& user_info);
  // Sets the bottom insets to the part of the scroll view the keyboard
  // covers and scrolls the target view above the keyboard, recording both
  // changes in the deltas.
  void delayedUpdateScrollViewPosition();
  // Takes the inset delta back and, unless the user scrolled since the
  // manager's last scroll, the offset delta; then zeroes both deltas.
  void restoreFromDeltas();
  // Returns the keyboard's band of height `keyboard_offset` along the bottom
  // of `window` (null: a window of size zero), in window coordinates.
  CGRect keyboardFrameForWindow(const std::shared_ptr<UIWindow>& window,
                                CGFloat keyboard_offset) const;

  // The view to keep visible: the delegate's answer, else the scroll view's
  // first responder; may be null.
  std::shared_ptr<UIView> viewToScroll() const;
  // The padding above the keyboard: the delegate's answer, else 10.
  CGFloat targetOffset() const;

 private:
  std::weak_ptr<PVXScrollViewKeyboardManagerDelegate> delegate_;
  std::weak_ptr<UIScrollView> scroll_view_;
  std::shared_ptr<PVXKeyboardWatcher> keyboard_watcher_;
  CGFloat inset_bottom_delta_ = 0;
  CGFloat modified_content_offset_y_ = 0;
  CGFloat content_offset_y_delta_ = 0;
};

// The scroll-view extension: a scroll view owns the manager attached to it,
// and releasing that manager restores the scroll view.

// Attaches a new manager with `delegate` (may be null) to `scroll_view`,
// releasing one attached before.
void pvx_startHandlingKeyboardEventsWithDelegate(
    const std::shared_ptr<UIScrollView>& scroll_view,
    const std::shared_ptr<PVXScrollViewKeyboardManagerDelegate>& delegate);
// Releases the attached manager, if any.
void pvx_stopHandlingKeyboardEvents(
    const std::shared_ptr<UIScrollView>& scroll_view);
// Returns the manager attached to `scroll_view`, or null.
std::shared_ptr<PVXScrollViewKeyboardManager> pvx_keyboardManager(
    const std::shared_ptr<UIScrollView>& scroll_view);
// Attaches `manager` to `scroll_view` as an owned association (null
// detaches), releasing the one attached before; that one's pending update
// is dropped, so it restores the scroll view before this returns.
void pvx_setKeyboardManager(
    const std::shared_ptr<UIScrollView>& scroll_view,
    std::shared_ptr<PVXScrollViewKeyboardManager> manager);

#endif  // WIDGETS_SCROLL_VIEW_KEYBOARD_MANAGER_H_
