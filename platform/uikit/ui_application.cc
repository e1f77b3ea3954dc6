/*
 * Keeps an in-memory model of one application with its windows, screen and device, reading sizes
 * and versions from PlatformSettings when asked. A window registers itself with the shared
 * application when initialised; showing it gives the application a strong reference, and hiding it
 * takes that back. The visible windows are laid out by a run loop observer and also inside an
 * orientation change. The orientation held by the application determines the screen's bounds and
 * how points map to the portrait device. Accessibility posts and opened URLs are recorded for
 * later reading.
 */
#include "platform/uikit/ui_application.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_accessibility.h"
#include "platform/uikit/ui_view_controller.h"

const NSNotificationName
    UIApplicationWillChangeStatusBarOrientationNotification =
        "UIApplicationWillChangeStatusBarOrientationNotification";
const NSNotificationName
    UIApplicationDidChangeStatusBarOrientationNotification =
        "UIApplicationDidChangeStatusBarOrientationNotification";
const std::string UIApplicationStatusBarOrientationUserInfoKey =
    "UIApplicationStatusBarOrientationUserInfoKey";
const std::string UIKeyboardAnimationDurationUserInfoKey =
    "UIKeyboardAnimationDurationUserInfoKey";
const std::string UIKeyboardAnimationCurveUserInfoKey =
    "UIKeyboardAnimationCurveUserInfoKey";
const std::string UIKeyboardFrameBeginUserInfoKey =
    "UIKeyboardFrameBeginUserInfoKey";
const std::string UIKeyboardFrameEndUserInfoKey =
    "UIKeyboardFrameEndUserInfoKey";

const UIAccessibilityNotifications UIAccessibilityScreenChangedNotification =
    1000;
const UIAccessibilityNotifications UIAccessibilityLayoutChangedNotification =
    1001;
const UIAccessibilityNotifications UIAccessibilityAnnouncementNotification =
    1008;

namespace {

// The list is allocated once and never deleted, so code that posts during process shutdown still
// finds it.
std::vector<PostedAccessibilityNotification>& PostedNotifications() {
  static auto* const posted =
      new std::vector<PostedAccessibilityNotification>();
  return *posted;
}

// The one version test behind UIScreen's bounds, fixedCoordinateSpace and respondsToSelector, so
// the three agree on whether coordinates turn.
bool InterfaceSpaceIsOriented() { return SystemVersionIsAtLeast("8.0"); }

// Screen coordinates as they are (the interface-oriented space).
class InterfaceSpace : public UICoordinateSpace {
 public:
  CGPoint ConvertPointFromScreen(CGPoint point) const override { return point; }
  CGRect bounds() const override { return UIScreen::mainScreen()->bounds(); }
};

// The portrait-up device's space: screen coordinates turned back by the
// interface orientation.
class FixedSpace : public UICoordinateSpace {
 public:
  // Undoes the interface's turn, working from the portrait size. On a 320x480 screen the point
  // (100, 50) becomes (220, 430) upside down, (270, 100) in landscape right and (50, 380) in
  // landscape left.
  CGPoint ConvertPointFromScreen(CGPoint p) const override {
    const CGSize portrait = PlatformSettings::Current().screen_size;
    switch (UIApplication::sharedApplication()->statusBarOrientation()) {
      case UIInterfaceOrientationPortraitUpsideDown:
        return {portrait.width - p.x, portrait.height - p.y};
      case UIInterfaceOrientationLandscapeRight:
        return {portrait.width - p.y, p.x};
      case UIInterfaceOrientationLandscapeLeft:
        return {p.y, portrait.height - p.x};
      default:
        return p;
    }
  }
  CGRect bounds() const override {
    const CGSize portrait = PlatformSettings::Current().screen_size;
    return {{0, 0}, portrait};
  }
};

// Asks `view` and every view inside it for a layout pass.
void MarkTreeForLayout(UIView& view) {
  view.setNeedsLayout();
  for (const auto& subview : view.subviews()) MarkTreeForLayout(*subview);
}

}  // namespace

bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation orientation) {
  return orientation == UIInterfaceOrientationLandscapeLeft ||
         orientation == UIInterfaceOrientationLandscapeRight;
}

void UIAccessibilityPostNotification(UIAccessibilityNotifications notification,
                                     id argument) {
  PostedNotifications().push_back({notification, std::move(argument)});
}

bool UIAccessibilityIsVoiceOverRunning() {
  return PlatformSettings::Current().voice_over_running;
}

std::vector<PostedAccessibilityNotification>
TakePostedAccessibilityNotifications() {
  std::vector<PostedAccessibilityNotification> taken;
  // Swapping with an empty vector hands over the entries and clears the shared list in one step.
  taken.swap(PostedNotifications());
  return taken;
}

std::shared_ptr<UIScreen> UIScreen::mainScreen() {
  static const auto* const screen =
      new std::shared_ptr<UIScreen>(std::make_shared<UIScreen>());
  return *screen;
}

CGRect UIScreen::bounds() const {
  CGSize size = PlatformSettings::Current().screen_size;
  // The configured size is the portrait one. From 8.0 on, landscape turns 320x480 into 480x320,
  // while upside down keeps 320x480.
  if (InterfaceSpaceIsOriented() &&
      UIInterfaceOrientationIsLandscape(
          UIApplication::sharedApplication()->statusBarOrientation())) {
    std::swap(size.width, size.height);
  }
  return {{0, 0}, size};
}

CGFloat UIScreen::scale() const {
  return PlatformSettings::Current().screen_scale;
}

std::shared_ptr<UICoordinateSpace> UIScreen::fixedCoordinateSpace() const {
  // Before 8.0 screen coordinates do not turn, so the identity space is already the portrait one.
  if (!InterfaceSpaceIsOriented()) return std::make_shared<InterfaceSpace>();
  return std::make_shared<FixedSpace>();
}

bool UIScreen::respondsToSelector(const std::string& selector) const {
  // Answers by system version, although the C++ method exists either way, so that callers who
  // probe first take the path for that version.
  if (selector == "fixedCoordinateSpace") return InterfaceSpaceIsOriented();
  return NSObject::respondsToSelector(selector);
}

// Registration needs a shared_ptr to this window, which a constructor could not supply. The window
// must therefore already be owned by one when this runs.
void UIWindow::initWithFrame(CGRect frame) {
  UIView::initWithFrame(frame);
  // Uses the base setter because the override would also update the application's visible list and
  // notify a root controller.
  UIView::setHidden(true);
  UIApplication::sharedApplication()->RegisterWindow(shared_as<UIWindow>());
}

UIWindow::~UIWindow() {
  UIApplication::sharedApplication()->UnregisterWindow(this);
}

void UIWindow::setRootViewController(
    std::shared_ptr<UIViewController> controller) {
  if (controller == root_view_controller_) return;
  // Checks isViewLoaded first, since asking for view() would load a view just to remove it.
  if (root_view_controller_ && root_view_controller_->isViewLoaded()) {
    root_view_controller_->view()->removeFromSuperview();
  }
  root_view_controller_ = std::move(controller);
  if (!root_view_controller_) return;
  std::shared_ptr<UIView> content = root_view_controller_->view();
  // The frame fills the window now; the flexible mask keeps it filled when the window is resized,
  // as in a turn.
  content->setFrame(bounds());
  content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                               UIViewAutoresizingFlexibleHeight);
  addSubview(content);
  // In a hidden window the appearance notice waits until setHidden(false) sends it.
  if (!isHidden()) root_view_controller_->NotifyAppearance(true, false);
}

// Becomes key first, so appearance callbacks sent by setHidden already see this window as the key
// window.
void UIWindow::makeKeyAndVisible() {
  makeKeyWindow();
  setHidden(false);
}

void UIWindow::makeKeyWindow() {
  UIApplication::sharedApplication()->SetKeyWindow(shared_as<UIWindow>());
}

bool UIWindow::isKeyWindow() const {
  return UIApplication::sharedApplication()->keyWindow().get() == this;
}

// Repeating the current value stops after the base call. On a change the application is told
// before the root controller, so a window being shown is in the visible list when the appearance
// notice goes out.
void UIWindow::setHidden(bool hidden) {
  const bool was_hidden = isHidden();
  UIView::setHidden(hidden);
  if (was_hidden == hidden) return;
  UIApplication::sharedApplication()->SetWindowVisible(shared_as<UIWindow>(),
                                                       !hidden);
  if (root_view_controller_) {
    root_view_controller_->NotifyAppearance(!hidden, false);
  }
}

CGRect UIWindow::convertRectToWindow(
    CGRect rect, const std::shared_ptr<UIWindow>& window) const {
  if (window) return convertRectToView(rect, window);
  // The space above the window's own layer is taken as screen coordinates. Under a rotation the
  // result is the upright rectangle enclosing the turned corners.
  const CGRect corners =
      CGRectApplyAffineTransform(rect, layer()->TransformToSuperlayer());
  return corners;
}

std::shared_ptr<NSURL> NSURL::URLWithString(std::string text) {
  if (text.empty()) return nullptr;
  auto url = std::make_shared<NSURL>();
  url->text_ = std::move(text);
  return url;
}

std::shared_ptr<UIApplication> UIApplication::sharedApplication() {
  // The initialiser runs once, so the display cycle is hooked to the run loop a single time. The
  // application is never destroyed, so window destructors that run late in shutdown can still
  // reach it.
  static const auto* const application = [] {
    auto* shared =
        new std::shared_ptr<UIApplication>(std::make_shared<UIApplication>());
    std::weak_ptr<UIApplication> weak = *shared;
    MainRunLoop::Get().AddTurnObserver([weak] {
      if (auto app = weak.lock()) app->RunDisplayCycle();
    });
    return shared;
  }();
  return *application;
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
  std::vector<std::shared_ptr<UIWindow>> live;
  for (const auto& weak : windows_) {
    if (auto window = weak.lock()) live.push_back(window);
  }
  // The sort must be stable to keep creation order within a level: A, B, C with levels 0, 2000, 0
  // come out as A, C, B.
  std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
    return a->windowLevel() < b->windowLevel();
  });
  return live;
}

void UIApplication::setStatusBarOrientation(UIInterfaceOrientation orientation,
                                            bool /*animated*/) {
  const UIInterfaceOrientation old = orientation_;
  if (old == orientation) return;
  auto center = NSNotificationCenter::defaultCenter();
  center->postNotificationName(
      UIApplicationWillChangeStatusBarOrientationNotification,
      shared_from_this(),
      NSDictionary::dictionaryWithDictionary(
          {{UIApplicationStatusBarOrientationUserInfoKey,
            NSNumber::numberWithInteger(orientation)}}));
  // The turn itself: from 8.0 on, screen coordinates turn with the
  // interface, and each window that filled the screen is resized to fill it
  // again. Then the layout pass runs, inside the turn, as on the platform.
  const CGRect old_screen = UIScreen::mainScreen()->bounds();
  // Screen bounds depend on this field, so they are read on both sides of the assignment. From 8.0
  // on, a quarter turn gives 320x480 before and 480x320 after.
  orientation_ = orientation;
  const CGRect new_screen = UIScreen::mainScreen()->bounds();
  // Windows are picked by their old frame before any is resized, and the strong references keep
  // them alive while controller callbacks run.
  std::vector<std::shared_ptr<UIWindow>> resized;
  for (const auto& window : windows()) {
    if (window->frame() == old_screen) resized.push_back(window);
  }
  // Before a visible window changes size, its root controller and the
  // controllers presented over it hear of the new size (from 8.0 on, when
  // the method came); containers pass it on to their visible children.
  if (SystemVersionIsAtLeast("8.0") && !(new_screen.size == old_screen.size)) {
    for (const auto& window : resized) {
      if (window->isHidden()) continue;
      auto coordinator = New<UIViewControllerTransitionCoordinator>();
      // Every controller in the presentation chain gets the same coordinator; a window without a
      // root controller is passed over.
      for (std::shared_ptr<UIViewController> controller =
               window->rootViewController();
           controller; controller = controller->presentedViewController()) {
        controller->viewWillTransitionToSize(new_screen.size, coordinator);
      }
    }
  }
  for (const auto& window : resized) window->setFrame(new_screen);
  // A half turn leaves the screen bounds equal, so layout is requested for whole trees instead of
  // relying on the resize.
  for (const auto& window : visible_windows_) MarkTreeForLayout(*window);
  // Runs now, not after the current run loop task, so did-change observers find the views laid
  // out.
  RunDisplayCycle();
  center->postNotificationName(
      UIApplicationDidChangeStatusBarOrientationNotification,
      shared_from_this(),
      NSDictionary::dictionaryWithDictionary(
          {{UIApplicationStatusBarOrientationUserInfoKey,
            NSNumber::numberWithInteger(old)}}));
}

NSTimeInterval UIApplication::statusBarOrientationAnimationDuration() const {
  return PlatformSettings::Current().status_bar_orientation_animation_duration;
}

bool UIApplication::openURL(const std::shared_ptr<NSURL>& url) {
  if (!url) return false;
  opened_urls_.push_back(url->absoluteString());
  return true;
}

void UIApplication::ResetForTesting() {
  // Holds the windows until the function returns, so destructors triggered by this release call
  // UnregisterWindow after the lists are cleared, not while they are being cleared.
  std::vector<std::shared_ptr<UIWindow>> visible = std::move(visible_windows_);
  visible_windows_.clear();
  windows_.clear();
  key_window_.reset();
  delegate_.reset();
  orientation_ = UIInterfaceOrientationPortrait;
  opened_urls_.clear();
  TakePostedAccessibilityNotifications();
}

void UIApplication::RegisterWindow(const std::shared_ptr<UIWindow>& window) {
  windows_.push_back(window);
}

// Called from the window's destructor, when weak references to it no longer lock. The window is
// thus removed as an expired entry, along with any other expired ones.
void UIApplication::UnregisterWindow(const UIWindow* window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [window](const std::weak_ptr<UIWindow>& w) {
                                  auto live = w.lock();
                                  return !live || live.get() == window;
                                }),
                 windows_.end());
}

// The reference is weak: being key does not keep a window alive, and keyWindow() returns null once
// it is gone.
void UIApplication::SetKeyWindow(const std::shared_ptr<UIWindow>& window) {
  key_window_ = window;
}

// Repeated calls change nothing, so the list holds no duplicates. Its order is the order of
// showing, not of window level.
void UIApplication::SetWindowVisible(const std::shared_ptr<UIWindow>& window,
                                     bool visible) {
  auto it = std::find(visible_windows_.begin(), visible_windows_.end(), window);
  if (visible && it == visible_windows_.end()) {
    visible_windows_.push_back(window);
  } else if (!visible && it != visible_windows_.end()) {
    visible_windows_.erase(it);
  }
}

void UIApplication::RunDisplayCycle() {
  // Iterates over a copy because layout code may show or hide windows, which edits
  // visible_windows_ and would invalidate the loop.
  const std::vector<std::shared_ptr<UIWindow>> windows = visible_windows_;
  for (const auto& window : windows) window->layoutIfNeeded();
}

std::shared_ptr<UIDevice> UIDevice::currentDevice() {
  static const auto* const device =
      new std::shared_ptr<UIDevice>(std::make_shared<UIDevice>());
  return *device;
}

std::string UIDevice::systemVersion() const {
  return PlatformSettings::Current().system_version;
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
  return PlatformSettings::Current().idiom;
}

UIUserInterfaceIdiom UI_USER_INTERFACE_IDIOM() {
  return UIDevice::currentDevice()->userInterfaceIdiom();
}

NSComparisonResult NSStringCompareNumeric(const std::string& a,
                                          const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const bool digit_a =
        i < a.size() && std::isdigit(static_cast<unsigned char>(a[i]));
    const bool digit_b =
        j < b.size() && std::isdigit(static_cast<unsigned char>(b[j]));
    // Whole digit runs compare as numbers, so "7.9" comes before "7.10" and "07" equals "7".
    if (digit_a && digit_b) {
      size_t end_a = i, end_b = j;
      while (end_a < a.size() &&
             std::isdigit(static_cast<unsigned char>(a[end_a])))
        ++end_a;
      while (end_b < b.size() &&
             std::isdigit(static_cast<unsigned char>(b[end_b])))
        ++end_b;
      const unsigned long long x =
          std::strtoull(a.substr(i, end_a - i).c_str(), nullptr, 10);
      const unsigned long long y =
          std::strtoull(b.substr(j, end_b - j).c_str(), nullptr, 10);
      if (x != y) return x < y ? NSOrderedAscending : NSOrderedDescending;
      i = end_a;
      j = end_b;
      continue;
    }
    // The loop condition guarantees that one string has text left, so the one that ran out sorts
    // first: "8" comes before "8.0".
    if (i >= a.size()) return NSOrderedAscending;
    if (j >= b.size()) return NSOrderedDescending;
    if (a[i] != b[j])
      return a[i] < b[j] ? NSOrderedAscending : NSOrderedDescending;
    ++i;
    ++j;
  }
  return NSOrderedSame;
}

float NSStringFloatValue(const std::string& text) {
  // Parsing stops at the first character that cannot continue the number, so "7.1.2" gives 7.1.
  return std::strtof(text.c_str(), nullptr);
}
