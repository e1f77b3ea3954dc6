/*
 * Places the HUD at the bottom of an overlay, slides it in, fades it out and keeps it clear of the
 * keyboard. The HUD sits in a container, and it is raised or lowered through the constant of the
 * container's bottom constraint, followed by a forced layout. Animated shows and dismissals,
 * keyboard moves and rotations are announced by PVXOverlayDidChangeNotification. A rotation spans
 * several callbacks: willRotate() records its duration, layoutSubviews() reports it and
 * didRotate() ends it, while manual_layout_change_ keeps forced layouts out of the report.
 */
#include "HUD/hud_overlay_view.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/uikit/ns_value.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit_kit/pvx_functions.h"
#include "platform/uikit_kit/znt_material.h"

const std::string PVXHUDOverlayIdentifier = "PalvexKitHUD";
const NSNotificationName PVXOverlayDidChangeNotification =
    "PVXOverlayDidChangeNotification";

namespace {

// Applied on both sides, so a container 768 points wide leaves at most 720 for the HUD.
constexpr CGFloat kPadSideMargin = 24.0;
// The HUD's bottom coincides with the container's on every device.
constexpr CGFloat kStaticBottomMargin = 0;
constexpr CGFloat kMaximumHUDHeight = 80.0;
// Slide-in and fade-out last the single-precision 0.15 s, widened.
constexpr NSTimeInterval kSlideDuration = static_cast<double>(0.15f);
constexpr ZNTAnimationCurve kSlideInCurve = ZNTAnimationCurveDeceleration;
constexpr ZNTAnimationCurve kFadeOutCurve = ZNTAnimationCurveAcceleration;
constexpr char kSlideInAnimationKey[] = "translation";

CGFloat SideMargin() { return PVXIsPad() ? kPadSideMargin : 0; }

// The comparison is numeric, so "10.0" ranks above "8.0"; comparing plain strings would put it
// below.
bool SystemVersionBelow8() {
  return NSStringCompareNumeric(UIDevice::currentDevice()->systemVersion(),
                                "8.0") == NSOrderedAscending;
}

// The multiplier is fixed at 1, so the relation reads: attribute1 of item1 against attribute2 of
// item2 plus the constant.
std::shared_ptr<NSLayoutConstraint> Constraint(
    const std::shared_ptr<UIView>& item1, NSLayoutAttribute attribute1,
    NSLayoutRelation relation, const std::shared_ptr<UIView>& item2,
    NSLayoutAttribute attribute2, CGFloat constant) {
  return NSLayoutConstraint::constraintWithItem(item1, attribute1, relation,
                                                item2, attribute2, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> Equal(const std::shared_ptr<UIView>& item1,
                                          const std::shared_ptr<UIView>& item2,
                                          NSLayoutAttribute attribute,
                                          CGFloat constant) {
  return Constraint(item1, attribute, NSLayoutRelationEqual, item2, attribute,
                    constant);
}

// With no second item the constant alone is the limit.
std::shared_ptr<NSLayoutConstraint> AtMost(const std::shared_ptr<UIView>& item,
                                           NSLayoutAttribute attribute,
                                           CGFloat constant) {
  return Constraint(item, attribute, NSLayoutRelationLessThanOrEqual, nullptr,
                    NSLayoutAttributeNotAnAttribute, constant);
}

// Other values count as not landscape, including the 0 that willRotate() uses when the
// notification names no orientation.
bool IsLandscape(NSInteger orientation) {
  return orientation == UIInterfaceOrientationLandscapeRight ||
         orientation == UIInterfaceOrientationLandscapeLeft;
}

}  // namespace

void PVXHUDOverlayView::initWithFrame(
    CGRect frame, std::shared_ptr<PVXKeyboardWatcher> watcher) {
  UIView::initWithFrame(frame);
  // Must come before the observers, which filter on this watcher as sender, and before the
  // constraints, whose first bottom margin reads its keyboard offset.
  watcher_ = std::move(watcher);
  containing_view_ = Alloc<UIView>();
  containing_view_->initWithFrame(frame);
  containing_view_->setTranslatesAutoresizingMaskIntoConstraints(false);
  // SlideIn() starts the HUD below the container's bottom edge; clipping hides the part that has
  // not yet come in.
  containing_view_->setClipsToBounds(true);
  addSubview(containing_view_);

  auto center = NSNotificationCenter::defaultCenter();
  auto self = shared_as<PVXHUDOverlayView>();
  // The callback holds a raw this, so the registration must not outlive the view; the destructor
  // removes it. A null sender means the notification is taken from any object.
  auto observe = [&](const NSNotificationName& name,
                     void (PVXHUDOverlayView::*handler)(
                         const std::shared_ptr<NSNotification>&),
                     const NSObject* sender) {
    center->addObserver(
        self,
        [this, handler](const std::shared_ptr<NSNotification>& notification) {
          (this->*handler)(notification);
        },
        name, sender);
  };
  observe(PVXKeyboardWatcherKeyboardWillShowNotification,
          &PVXHUDOverlayView::keyboardWillShow, watcher_.get());
  observe(PVXKeyboardWatcherKeyboardWillHideNotification,
          &PVXHUDOverlayView::keyboardWillBeHidden, watcher_.get());
  observe(PVXKeyboardWatcherKeyboardWillChangeFrameNotification,
          &PVXHUDOverlayView::keyboardWillChangeFrame, watcher_.get());
  observe(UIApplicationWillChangeStatusBarOrientationNotification,
          &PVXHUDOverlayView::willRotate, nullptr);
  observe(UIApplicationDidChangeStatusBarOrientationNotification,
          &PVXHUDOverlayView::didRotate, nullptr);
  setupContainerConstraints();
}

PVXHUDOverlayView::~PVXHUDOverlayView() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void PVXHUDOverlayView::setupContainerConstraints() {
  auto self = shared_as<UIView>();
  addConstraint(Equal(containing_view_, self, NSLayoutAttributeLeading, 0));
  addConstraint(Equal(containing_view_, self, NSLayoutAttributeTrailing, 0));
  addConstraint(Equal(containing_view_, self, NSLayoutAttributeTop, 0));
  // The only one of the four constraints kept in a member, since its constant changes later. It is
  // negative to lift the bottom edge: a margin of 216 gives -216.
  bottom_constraint_ = Equal(containing_view_, self, NSLayoutAttributeBottom,
                             -DynamicBottomMargin());
  addConstraint(bottom_constraint_);
}

// The larger value wins; they are not added. A keyboard of 216 with an offset of 50 gives 216, and
// once the keyboard is gone the margin is 50.
CGFloat PVXHUDOverlayView::DynamicBottomMargin() const {
  const CGFloat keyboard = watcher_ ? watcher_->keyboardOffset() : 0;
  return std::max(keyboard, bottom_offset_);
}

void PVXHUDOverlayView::setHUDView(
    const std::shared_ptr<PVXHUDMessageView>& hud) {
  // Showing the same view again leaves it in place with its constraints, rather than adding a
  // second set.
  if (hud == hud_) return;
  // A removed view takes its constraints with it.
  if (hud_) hud_->removeFromSuperview();
  hud_ = hud;
  if (!hud_) return;
  // The view has to be inside the container before constraints between the two are added to it.
  containing_view_->addSubview(hud_);
  hud_->setTranslatesAutoresizingMaskIntoConstraints(false);
  const CGFloat side_margin = SideMargin();
  std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
  constraints.push_back(
      Equal(hud_, containing_view_, NSLayoutAttributeCenterX, 0));
  // On a pad the width has two upper limits, the container less both margins and the view's own
  // maximum, so a HUD may be narrower. Elsewhere it is fixed to the container's width.
  if (PVXIsPad()) {
    constraints.push_back(Constraint(
        hud_, NSLayoutAttributeWidth, NSLayoutRelationLessThanOrEqual,
        containing_view_, NSLayoutAttributeWidth, -2 * side_margin));
    constraints.push_back(
        AtMost(hud_, NSLayoutAttributeWidth, hud_->maximumWidth()));
  } else {
    constraints.push_back(Equal(hud_, containing_view_, NSLayoutAttributeWidth,
                                -2 * side_margin));
  }
  constraints.push_back(Equal(hud_, containing_view_, NSLayoutAttributeBottom,
                              -kStaticBottomMargin));
  constraints.push_back(
      AtMost(hud_, NSLayoutAttributeHeight, kMaximumHUDHeight));
  containing_view_->addConstraints(constraints);
}

void PVXHUDOverlayView::showHUDView(
    const std::shared_ptr<PVXHUDMessageView>& hud, bool animated,
    const Completion& completion) {
  // The view must be in place before SlideIn(), which reads hud_ directly; an animated show
  // therefore needs a non-null hud.
  setHUDView(hud);
  if (animated) {
    SlideIn(completion);
  } else if (completion) {
    completion();
  }
}

void PVXHUDOverlayView::SlideIn(const Completion& completion) {
  // Gives the new HUD its size now. Without this layout its height could still be zero, and the
  // slide would have no distance to cover.
  triggerHUDLayoutchange();
  // Kept in a member because the delegate callback has no parameter for it; animationDidStop()
  // takes it out again.
  pending_completion_block_ = completion;
  CATransaction::begin();
  auto slide =
      CABasicAnimation::animationWithKeyPath("transform.translation.y");
  // A HUD 48 points high starts 48 points down, just out of the container, and ends at translation
  // 0. Only the layer animation moves; the view's own frame is already the final one.
  slide->setFromValue(NSNumber::numberWithDouble(
      static_cast<double>(hud_->bounds().size.height) + kStaticBottomMargin));
  slide->setToValue(NSNumber::numberWithFloat(0));
  slide->setDuration(kSlideDuration);
  slide->setDelegate(shared_as<PVXHUDOverlayView>());
  slide->setTimingFunction(ZNTTimingFunctionForAnimationCurve(kSlideInCurve));
  hud_->layer()->addAnimation(slide, kSlideInAnimationKey);
  // Reports where the HUD comes to rest, not where the slide starts. The curve 0 is not used, as a
  // timing function is given.
  notifyOverlayChangeWithFrame(HUDRectInScreenCoordinates(), kSlideDuration, 0,
                               slide->timingFunction());
  CATransaction::commit();
}

void PVXHUDOverlayView::animationDidStop(
    const std::shared_ptr<CAAnimation>& /*animation*/, bool /*finished*/) {
  // Taken out and cleared before the call, so a completion that shows another HUD can store its
  // own block without losing it.
  Completion completion = std::move(pending_completion_block_);
  pending_completion_block_ = nullptr;
  if (completion) completion();
}

void PVXHUDOverlayView::dismissHUDViewAnimated(bool animated,
                                               Completion completion) {
  if (!animated) {
    setHUDView(nullptr);
    if (completion) completion();
    return;
  }
  // The fade holds the view itself but only a weak reference to the overlay, so a running
  // animation does not keep the overlay alive. The completion runs even if the overlay has gone.
  std::shared_ptr<PVXHUDMessageView> hud = hud_;
  std::weak_ptr<PVXHUDOverlayView> weak = shared_as<PVXHUDOverlayView>();
  znt_animateWithDuration(
      kSlideDuration, kFadeOutCurve,
      [hud] {
        if (hud) hud->setAlpha(0);
      },
      [weak, completion = std::move(completion)](bool /*finished*/) {
        // The old view is removed before the completion runs; in the other order, a HUD shown by
        // the completion would be removed at once.
        if (auto self = weak.lock()) self->setHUDView(nullptr);
        if (completion) completion();
      });
  // Posted right after the fade is started, not when it ends, so observers can move along with it.
  // The null rectangle says that no HUD takes up space.
  notifyOverlayChangeWithFrame(
      CGRectNull, kSlideDuration, 0,
      ZNTTimingFunctionForAnimationCurve(kFadeOutCurve));
}

void PVXHUDOverlayView::setBottomOffset(CGFloat offset) {
  if (offset == bottom_offset_) return;
  bottom_offset_ = offset;
  // Needs the constraint made by initWithFrame(). The constant stays the same while the keyboard
  // is higher than the new offset.
  bottom_constraint_->setConstant(-DynamicBottomMargin());
  triggerHUDLayoutchange();
}

// Returns CGRectNull without a HUD, or when the HUD is in no window and so has no place on the
// screen.
CGRect PVXHUDOverlayView::HUDRectInScreenCoordinates() const {
  if (!hud_) return CGRectNull;
  std::shared_ptr<UIWindow> window = hud_->window();
  if (!window) return CGRectNull;
  std::shared_ptr<UIScreen> screen = window->screen();
  // The fixed space does not turn with the interface. Where the screen lacks it, the rectangle
  // goes to the window first and then, through the null window, to the screen.
  if (screen->respondsToSelector("fixedCoordinateSpace")) {
    return hud_->convertRectToCoordinateSpace(hud_->bounds(),
                                              screen->fixedCoordinateSpace());
  }
  return window->convertRectToWindow(
      hud_->convertRectToView(hud_->bounds(), window), nullptr);
}

void PVXHUDOverlayView::notifyOverlayChangeWithFrame(
    CGRect frame, NSTimeInterval duration, NSInteger curve,
    const std::shared_ptr<CAMediaTimingFunction>& timing_function) {
  // The notification is posted without a sender, so observers tell whose overlay changed by the
  // identifier.
  NSDictionary::Map info = {
      {"identifier", NSString::stringWithString(PVXHUDOverlayIdentifier)},
      {"frame", NSValue::valueWithCGRect(frame)},
      {"duration", NSNumber::numberWithDouble(duration)},
  };
  // A change that takes no time carries neither key. Otherwise exactly one is present, and the
  // timing function takes precedence over the curve.
  if (duration > 0) {
    if (timing_function) {
      info["timingFunction"] = timing_function;
    } else {
      info["curve"] = NSNumber::numberWithInteger(curve);
    }
  }
  NSNotificationCenter::defaultCenter()->postNotificationName(
      PVXOverlayDidChangeNotification, nullptr,
      NSDictionary::dictionaryWithDictionary(info));
}

// Only points on the HUD count as inside, so touches elsewhere on the overlay pass to the views
// beneath. The point must first be converted to the HUD's own coordinates.
bool PVXHUDOverlayView::pointInside(CGPoint point, const UIEvent* event) const {
  if (!hud_) return false;
  return hud_->pointInside(convertPointToView(point, hud_), event);
}

// VoiceOver's escape gesture. Returning false without a HUD lets the gesture travel on to other
// responders.
bool PVXHUDOverlayView::accessibilityPerformEscape() {
  if (!hud_) return false;
  hud_->dismissWithAction(nullptr, true);
  return true;
}

// layoutIfNeeded() does nothing on a view with no pending layout, so it is marked first. The pass
// runs inside the call, so the flag covers exactly this layout and layoutSubviews() does not take
// it for a rotation.
void PVXHUDOverlayView::triggerHUDLayoutchange() {
  manual_layout_change_ = true;
  setNeedsLayout();
  layoutIfNeeded();
  manual_layout_change_ = false;
}

void PVXHUDOverlayView::keyboardWillShow(
    const std::shared_ptr<NSNotification>& notification) {
  updateHUDPositionWithKeyboardUserInfo(notification->userInfo());
}

void PVXHUDOverlayView::keyboardWillBeHidden(
    const std::shared_ptr<NSNotification>& notification) {
  updateHUDPositionWithKeyboardUserInfo(notification->userInfo());
}

void PVXHUDOverlayView::keyboardWillChangeFrame(
    const std::shared_ptr<NSNotification>& notification) {
  updateHUDPositionWithKeyboardUserInfo(notification->userInfo());
}

// The three keyboard handlers all end here. The notification supplies only the timing; the
// position comes from the watcher, whose offset must already be the new one.
void PVXHUDOverlayView::updateHUDPositionWithKeyboardUserInfo(
    const std::shared_ptr<NSDictionary>& user_info) {
  auto move = [this] {
    bottom_constraint_->setConstant(-DynamicBottomMargin());
    triggerHUDLayoutchange();
  };
  // With no HUD there is nothing to animate or report, but the container still moves so that the
  // next HUD starts at the right height.
  if (!hud_) {
    move();
    return;
  }
  auto duration_number = user_info ? user_info->objectForKeyAs<NSNumber>(
                                         UIKeyboardAnimationDurationUserInfoKey)
                                   : nullptr;
  auto curve_number = user_info ? user_info->objectForKeyAs<NSNumber>(
                                      UIKeyboardAnimationCurveUserInfoKey)
                                : nullptr;
  // Without user info the duration is 0, so the HUD moves at once and the notification carries no
  // timing.
  const NSTimeInterval duration =
      duration_number ? static_cast<double>(duration_number->floatValue()) : 0;
  const NSUInteger curve =
      curve_number ? curve_number->unsignedIntegerValue() : 0;
  // The layout has to run inside the animation block for the move to be animated. Beginning from
  // the current state lets a second keyboard change take over a move still under way without a
  // jump.
  UIView::animateWithDuration(duration, 0,
                              PVXAnimationOptionsFromAnimationCurve(curve) |
                                  UIViewAnimationOptionBeginFromCurrentState,
                              move, nullptr);
  notifyOverlayChangeWithFrame(HUDRectInScreenCoordinates(), duration,
                               static_cast<NSInteger>(curve), nullptr);
}

void PVXHUDOverlayView::layoutSubviews() {
  UIView::layoutSubviews();
  // didRotate() leaves the duration at -1, so a value above zero means that a turn is in progress.
  if (manual_layout_change_ || !(rotation_duration_ > 0)) return;
  // Before 8.0 only the first layout pass of the turn reports it: the
  // overlay window turns its container on the will-change notification,
  // before or after this view hears it, and lays it out at once.
  if (SystemVersionBelow8()) {
    // Cleared at the first report, which makes it happen once per turn. From 8.0 on this check is
    // skipped, and each unforced layout pass during the turn reports.
    if (!rotation_report_pending_) return;
    rotation_report_pending_ = false;
  }
  // The base layout placed the container only; the HUD inside it takes its
  // place after the turn when the container lays out, which must come
  // before the report.
  containing_view_->layoutIfNeeded();
  handleRotation();
}

void PVXHUDOverlayView::willRotate(
    const std::shared_ptr<NSNotification>& notification) {
  auto application = UIApplication::sharedApplication();
  // Read now because the will-change notification comes before the status bar takes its new
  // orientation.
  const NSInteger from = application->statusBarOrientation();
  auto to_number = notification->userInfo()
                       ? notification->userInfo()->objectForKeyAs<NSNumber>(
                             UIApplicationStatusBarOrientationUserInfoKey)
                       : nullptr;
  const NSInteger to = to_number ? to_number->integerValue() : 0;
  // If a quarter turn takes 0.3 s, portrait to landscape gives 0.3, and landscape left to
  // landscape right gives 0.6.
  const NSTimeInterval quarter_turn =
      application->statusBarOrientationAnimationDuration();
  // A quarter turn swaps portrait and landscape; anything else is taken as
  // a half turn.
  rotation_duration_ =
      IsLandscape(from) != IsLandscape(to) ? quarter_turn : 2 * quarter_turn;
  // The turn is reported by the layout pass that places the HUD after it,
  // not here: before 8.0 the container may not have turned yet.
  rotation_report_pending_ = SystemVersionBelow8();
}

void PVXHUDOverlayView::didRotate(
    const std::shared_ptr<NSNotification>& /*notification*/) {
  std::weak_ptr<PVXHUDOverlayView> weak = shared_as<PVXHUDOverlayView>();
  // Ending the turn in a later task keeps the duration set for layout passes that still follow in
  // the current one. The weak reference allows for the view being released first.
  dispatch_async(dispatch_get_main_queue(), [weak] {
    if (auto self = weak.lock()) {
      self->rotation_duration_ = -1.0;
      self->rotation_report_pending_ = false;
    }
  });
}

// layoutSubviews() calls this only with a positive duration, so the notification always has
// timing: curve 0, as there is no timing function.
void PVXHUDOverlayView::handleRotation() {
  if (!hud_) return;
  notifyOverlayChangeWithFrame(HUDRectInScreenCoordinates(), rotation_duration_,
                               0, nullptr);
}
