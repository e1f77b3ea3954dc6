/*
 * Shifts a scroll view's content clear of the keyboard and later undoes the shift. The three
 * notification handlers feed one coalesced request, which on the next run-loop turn asks the
 * keyboard watcher for the current offset and, inside an animation, either applies the overlap or
 * restores. Two deltas record what has been added so far and a third number records where the last
 * scroll ended, so updates apply differences and a restore can tell a user's scroll from its own.
 * The scroll view owns its manager through an association, and releasing the manager triggers the
 * final restore.
 */
#include "widgets/scroll_view_keyboard_manager.h"

#include <utility>

#include "platform/uikit_kit/pvx_functions.h"

namespace {

// Both names, with the trailing colon, are what a delegate's respondsToSelector compares against.
// A mismatch raises no error: the manager just falls back to the first responder or the default
// padding.
constexpr char kTargetViewSelector[] =
    "keyboardManagerTargetViewForScrollView:";
constexpr char kPaddingSelector[] =
    "keyboardManagerTargetViewPaddingForScrollView:";
// The padding above the keyboard when the delegate gives none, in points.
constexpr CGFloat kDefaultTargetPadding = 10.0;
// The association key of the attached manager: the getter's name.
constexpr char kKeyboardManagerKey[] = "pvx_keyboardManager";

// Registers `handler` of `manager` for the notification `name`.
void Observe(const std::shared_ptr<PVXScrollViewKeyboardManager>& manager,
             const NSNotificationName& name,
             void (PVXScrollViewKeyboardManager::*handler)(
                 const std::shared_ptr<NSNotification>&)) {
  // The handler captures a weak pointer. A strong one held by the notification center would keep
  // the manager alive, and the destructor, which restores and unregisters, would not run.
  std::weak_ptr<PVXScrollViewKeyboardManager> weak = manager;
  NSNotificationCenter::defaultCenter()->addObserver(
      manager,
      [weak, handler](const std::shared_ptr<NSNotification>& notification) {
        // The lock also keeps the manager alive until the handler returns.
        if (auto self = weak.lock()) ((*self).*handler)(notification);
      },
      name, nullptr);
}

// Adds `change` to the bottom content inset and the bottom scroll-indicator
// inset of `scroll_view`.
void GrowBottomInsets(UIScrollView* scroll_view, CGFloat change) {
  // Each inset is read and adjusted on its own, so values set by the owner survive: a bottom of 5
  // becomes 205 with a change of 200, and 5 again with -200.
  UIEdgeInsets content = scroll_view->contentInset();
  content.bottom += change;
  scroll_view->setContentInset(content);
  UIEdgeInsets indicators = scroll_view->scrollIndicatorInsets();
  indicators.bottom += change;
  scroll_view->setScrollIndicatorInsets(indicators);
}

}  // namespace

std::shared_ptr<UIView>
PVXScrollViewKeyboardManagerDelegate::keyboardManagerTargetViewForScrollView(
    const std::shared_ptr<UIScrollView>& /*scroll_view*/) {
  // Reached when a delegate claims the selector without overriding the method; it then counts as
  // an answer of "no target", not as a request for the first responder.
  return nullptr;
}

CGFloat PVXScrollViewKeyboardManagerDelegate::
    keyboardManagerTargetViewPaddingForScrollView(
        const std::shared_ptr<UIScrollView>& /*scroll_view*/) {
  // Differs from the 10 points used when the delegate does not claim the selector at all.
  return 0;
}

PVXScrollViewKeyboardManager::~PVXScrollViewKeyboardManager() {
  // If the scroll view is already gone, this only zeroes the deltas.
  restoreFromDeltas();
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void PVXScrollViewKeyboardManager::initWithScrollView(
    const std::shared_ptr<UIScrollView>& scroll_view) {
  NSObject::init();
  scroll_view_ = scroll_view;
  keyboard_watcher_ = PVXKeyboardWatcher::sharedKeyboardWatcher();
  // Registration needs a shared pointer to this object, so it happens here, after Alloc, and not
  // in a constructor.
  auto self = shared_as<PVXScrollViewKeyboardManager>();
  Observe(self, PVXKeyboardWatcherKeyboardWillShowNotification,
          &PVXScrollViewKeyboardManager::keyboardWillShow);
  Observe(self, PVXKeyboardWatcherKeyboardWillHideNotification,
          &PVXScrollViewKeyboardManager::keyboardWillBeHidden);
  Observe(self, PVXKeyboardWatcherKeyboardWillChangeFrameNotification,
          &PVXScrollViewKeyboardManager::keyboardWillChangeFrame);
}

void PVXScrollViewKeyboardManager::keyboardWillShow(
    const std::shared_ptr<NSNotification>& notification) {
  updateScrollViewPositionWithKeyboardUserInfo(notification->userInfo());
}

// Hiding takes the same path as showing; the keyboard's offset at the time of the update decides
// what happens.
void PVXScrollViewKeyboardManager::keyboardWillBeHidden(
    const std::shared_ptr<NSNotification>& notification) {
  updateScrollViewPositionWithKeyboardUserInfo(notification->userInfo());
}

void PVXScrollViewKeyboardManager::keyboardWillChangeFrame(
    const std::shared_ptr<NSNotification>& notification) {
  updateScrollViewPositionWithKeyboardUserInfo(notification->userInfo());
}

void PVXScrollViewKeyboardManager::updateScrollViewPositionWithKeyboardUserInfo(
    const std::shared_ptr<NSDictionary>& user_info) {
  // Cancelling first leaves at most one request pending. The pending request keeps the manager
  // alive, so the captured `this` is valid when it runs. A delay of 0 still means a later turn,
  // not an immediate call.
  cancelPreviousPerformRequestsWithTarget(this);
  performSelector(
      [this, user_info] {
        delayedUpdateScrollViewPositionWithKeyboardUserInfo(user_info);
      },
      0);
}

void PVXScrollViewKeyboardManager::
    delayedUpdateScrollViewPositionWithKeyboardUserInfo(
        const std::shared_ptr<NSDictionary>& user_info) {
  const std::shared_ptr<UIScrollView> scroll_view = scroll_view_.lock();
  // The scroll view may have gone or left its window since the request was made. The deltas then
  // stay as they are, for a later update or the destructor to undo.
  if (!scroll_view || !scroll_view->window()) return;
  std::shared_ptr<NSNumber> duration;
  std::shared_ptr<NSNumber> curve;
  // Missing user info, or a missing key, gives duration 0 and curve 0, and the update still runs.
  if (user_info) {
    duration = user_info->objectForKeyAs<NSNumber>(
        UIKeyboardAnimationDurationUserInfoKey);
    curve = user_info->objectForKeyAs<NSNumber>(
        UIKeyboardAnimationCurveUserInfoKey);
  }
  // The duration is read in single precision, as the keyboard sends it.
  const double seconds =
      duration ? static_cast<double>(duration->floatValue()) : 0;
  const NSUInteger curve_number = curve ? curve->unsignedIntegerValue() : 0;
  // Read now, not taken from the notification: an offset of 0 leads to a restore whichever
  // notification came last.
  const bool keyboard_present = keyboard_watcher_->keyboardOffset() > 0;
  // Inset and offset changes made in the block take on the keyboard's timing. Beginning from the
  // current state lets an update that arrives mid-animation continue from what is on screen.
  UIView::animateWithDuration(
      seconds, 0,
      PVXAnimationOptionsFromAnimationCurve(curve_number) |
          UIViewAnimationOptionBeginFromCurrentState,
      [this, keyboard_present] {
        if (keyboard_present) {
          delayedUpdateScrollViewPosition();
        } else {
          restoreFromDeltas();
        }
      },
      nullptr);
}

CGRect PVXScrollViewKeyboardManager::keyboardFrameForWindow(
    const std::shared_ptr<UIWindow>& window, CGFloat keyboard_offset) const {
  // For a 375 x 667 window and an offset of 200 the band starts at y 467. A null window gives y
  // -200 and width 0.
  CGSize size = window ? window->bounds().size : CGSizeZero;
  const UIDeviceOrientation orientation =
      UIDevice::currentDevice()->orientation();
  const bool landscape = orientation == UIDeviceOrientationLandscapeLeft ||
                         orientation == UIDeviceOrientationLandscapeRight;
  // Before 8.0 a window's bounds stay in portrait whatever the orientation.
  if (landscape &&
      NSStringFloatValue(UIDevice::currentDevice()->systemVersion()) < 8.0f) {
    // The same window then counts as 667 wide and 375 high, so the band starts at y 175.
    std::swap(size.width, size.height);
  }
  return CGRectMake(0, size.height - keyboard_offset, size.width,
                    keyboard_offset);
}

void PVXScrollViewKeyboardManager::delayedUpdateScrollViewPosition() {
  const std::shared_ptr<UIScrollView> scroll_view = scroll_view_.lock();
  if (!scroll_view) return;
  const std::shared_ptr<UIWindow> window = scroll_view->window();
  if (!window) return;

  // A frame is in its superview's coordinates, while the keyboard band is in the window's; they
  // must share a space before they are intersected.
  const std::shared_ptr<UIView> superview = scroll_view->superview();
  const CGRect scroll_frame =
      superview ? superview->convertRectToView(scroll_view->frame(), window)
                : CGRectZero;
  const CGFloat keyboard_offset = keyboard_watcher_->keyboardOffset();
  const CGRect keyboard = keyboardFrameForWindow(window, keyboard_offset);
  // A scroll view starting below the keyboard's top is left alone, deltas included. One that ends
  // above the keyboard goes on, with a covered height of 0.
  if (CGRectGetMinY(scroll_frame) > CGRectGetMinY(keyboard) ||
      keyboard_offset == 0) {
    return;
  }

  const CGRect overlap = CGRectIntersection(scroll_frame, keyboard);
  const CGFloat covered = overlap.size.height;
  // Only the difference from the last update is applied: with 200 already added and 250 now
  // covered, the insets grow by 50. A shrinking keyboard gives a negative change.
  const CGFloat inset_change = covered - inset_bottom_delta_;
  inset_bottom_delta_ = covered;
  GrowBottomInsets(scroll_view.get(), inset_change);

  const CGPoint offset = scroll_view->contentOffset();
  CGFloat new_offset_y = offset.y;
  const std::shared_ptr<UIView> target = viewToScroll();
  // Without a target the offset moves by the same amount as the insets, so a second update from
  // 200 to 250 scrolls 50 further.
  if (!target) {
    new_offset_y = offset.y + inset_change;
  } else {
    // The target and the keyboard's top, measured from the visible top.
    CGRect visible_target =
        scroll_view->convertRectFromView(target->bounds(), target);
    visible_target.origin.y -= offset.y;
    const CGFloat padding = targetOffset();
    const CGFloat keyboard_top =
        CGRectGetMinY(overlap) - CGRectGetMinY(scroll_frame);
    // A target that already clears the keyboard by the padding is not moved: a bottom at 457 plus
    // 10 just meets a keyboard top at 467.
    if (CGRectGetMaxY(visible_target) + padding > keyboard_top) {
      // With 667 high, 200 covered and padding 10, the room is 457. A target at 460, 40 high,
      // fits, so the offset becomes 460 - (457 - 40) = 43. One 500 high does not fit and has its
      // top aligned with the visible top instead.
      const CGFloat room = scroll_frame.size.height - covered - padding;
      if (visible_target.size.height < room) {
        new_offset_y = offset.y + CGRectGetMinY(visible_target) -
                       (room - visible_target.size.height);
      } else {
        new_offset_y = offset.y + CGRectGetMinY(visible_target);
      }
    }
  }
  // Accumulates over updates, so one restore undoes several scrolls. The unanimated setter leaves
  // the timing to the surrounding animation block.
  content_offset_y_delta_ += new_offset_y - scroll_view->contentOffset().y;
  scroll_view->setContentOffset(CGPointMake(offset.x, new_offset_y), false);
  // Read back from the scroll view, so the exact comparison in restoreFromDeltas uses the value it
  // really holds.
  modified_content_offset_y_ = scroll_view->contentOffset().y;
}

void PVXScrollViewKeyboardManager::restoreFromDeltas() {
  if (const std::shared_ptr<UIScrollView> scroll_view = scroll_view_.lock()) {
    // The insets are taken back even if the user has scrolled; only the offset depends on the
    // comparison below.
    GrowBottomInsets(scroll_view.get(), -inset_bottom_delta_);
    const CGPoint offset = scroll_view->contentOffset();
    // Exact: any scroll by the user since the manager's own keeps the offset.
    if (offset.y == modified_content_offset_y_) {
      scroll_view->setContentOffset(
          CGPointMake(offset.x, offset.y - content_offset_y_delta_));
    }
  }
  // With both deltas at zero a repeated restore, such as the destructor's after a hide, changes
  // nothing.
  inset_bottom_delta_ = 0;
  content_offset_y_delta_ = 0;
}

std::shared_ptr<UIView> PVXScrollViewKeyboardManager::viewToScroll() const {
  const std::shared_ptr<UIScrollView> scroll_view = scroll_view_.lock();
  const std::shared_ptr<PVXScrollViewKeyboardManagerDelegate> delegate =
      delegate_.lock();
  // A claimed selector is final: a null answer does not fall back to the first responder. Target
  // and padding are tested separately, so a delegate may supply just one.
  if (delegate && delegate->respondsToSelector(kTargetViewSelector)) {
    return delegate->keyboardManagerTargetViewForScrollView(scroll_view);
  }
  return pvx_findFirstResponder(scroll_view);
}

CGFloat PVXScrollViewKeyboardManager::targetOffset() const {
  const std::shared_ptr<PVXScrollViewKeyboardManagerDelegate> delegate =
      delegate_.lock();
  if (delegate && delegate->respondsToSelector(kPaddingSelector)) {
    return delegate->keyboardManagerTargetViewPaddingForScrollView(
        scroll_view_.lock());
  }
  return kDefaultTargetPadding;
}

void pvx_startHandlingKeyboardEventsWithDelegate(
    const std::shared_ptr<UIScrollView>& scroll_view,
    const std::shared_ptr<PVXScrollViewKeyboardManagerDelegate>& delegate) {
  // Attaching applies nothing by itself, even with the keyboard up; the first notification does.
  // The caller must keep the delegate alive, as the manager holds it weakly.
  auto manager = Alloc<PVXScrollViewKeyboardManager>();
  manager->initWithScrollView(scroll_view);
  manager->setDelegate(delegate);
  pvx_setKeyboardManager(scroll_view, std::move(manager));
}

void pvx_stopHandlingKeyboardEvents(
    const std::shared_ptr<UIScrollView>& scroll_view) {
  pvx_setKeyboardManager(scroll_view, nullptr);
}

std::shared_ptr<PVXScrollViewKeyboardManager> pvx_keyboardManager(
    const std::shared_ptr<UIScrollView>& scroll_view) {
  return ObjectAs<PVXScrollViewKeyboardManager>(
      objc_getAssociatedObject(scroll_view.get(), kKeyboardManagerKey));
}

void pvx_setKeyboardManager(
    const std::shared_ptr<UIScrollView>& scroll_view,
    std::shared_ptr<PVXScrollViewKeyboardManager> manager) {
  // A coalesced update still pending holds the outgoing manager: it would
  // keep it alive past its release and apply its changes once more. Drop
  // the update, so the manager goes, and restores, now.
  const std::shared_ptr<PVXScrollViewKeyboardManager> previous =
      pvx_keyboardManager(scroll_view);
  // Setting the same manager again keeps its pending update.
  if (previous && previous != manager) {
    NSObject::cancelPreviousPerformRequestsWithTarget(previous.get());
  }
  // `previous` still holds the outgoing manager here, so its destructor runs as this function
  // returns, after the new association is in place. The new manager's deltas are its own and are
  // not touched by that restore.
  objc_setAssociatedObject(scroll_view.get(), kKeyboardManagerKey,
                           std::move(manager),
                           OBJC_ASSOCIATION_RETAIN_NONATOMIC);
}
