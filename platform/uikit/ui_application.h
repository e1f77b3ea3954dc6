// The screen, windows, the application and the device.
//
// Windows start hidden; makeKeyAndVisible shows one and makes it the key
// window. The application lists every live window by window level (equal
// levels in creation order) and keeps visible windows alive. After every
// task of the main run loop it lays out the visible windows that need it
// (the display cycle).
//
// Screen coordinates: a window's frame is given in them. From system version
// 8.0 on they follow the interface orientation, and the screen answers
// "fixedCoordinateSpace", a space that stays fixed to the portrait-up
// device; before 8.0 they are always the portrait ones.
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_UI_APPLICATION_H_
#define PLATFORM_UIKIT_UI_APPLICATION_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ns_notification_center.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/ui_view.h"

class UIViewController;

enum UIInterfaceOrientation : NSInteger {
  UIInterfaceOrientationUnknown = 0,
  UIInterfaceOrientationPortrait = 1,
  UIInterfaceOrientationPortraitUpsideDown = 2,
  UIInterfaceOrientationLandscapeRight = 3,
  UIInterfaceOrientationLandscapeLeft = 4,
};
bool UIInterfaceOrientationIsLandscape(UIInterfaceOrientation orientation);

enum UIDeviceOrientation : NSInteger {
  UIDeviceOrientationUnknown = 0,
  UIDeviceOrientationPortrait = 1,
  UIDeviceOrientationPortraitUpsideDown = 2,
  UIDeviceOrientationLandscapeLeft = 3,
  UIDeviceOrientationLandscapeRight = 4,
  UIDeviceOrientationFaceUp = 5,
  UIDeviceOrientationFaceDown = 6,
};

enum UIInterfaceOrientationMask : NSUInteger {
  UIInterfaceOrientationMaskPortrait = 1 << 1,
  UIInterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
  UIInterfaceOrientationMaskLandscapeRight = 1 << 3,
  UIInterfaceOrientationMaskLandscapeLeft = 1 << 4,
};

enum UIStatusBarStyle : NSInteger {
  UIStatusBarStyleDefault = 0,
  UIStatusBarStyleLightContent = 1,
};

using UIWindowLevel = CGFloat;
constexpr UIWindowLevel UIWindowLevelNormal = 0;
constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
constexpr UIWindowLevel UIWindowLevelAlert = 2000;

extern const NSNotificationName
    UIApplicationWillChangeStatusBarOrientationNotification;
extern const NSNotificationName
    UIApplicationDidChangeStatusBarOrientationNotification;
// User-info key of the two notifications above: the new orientation (will)
// or the old one (did), an integer number.
extern const std::string UIApplicationStatusBarOrientationUserInfoKey;

// User-info keys of keyboard notifications.
extern const std::string UIKeyboardAnimationDurationUserInfoKey;
extern const std::string UIKeyboardAnimationCurveUserInfoKey;
extern const std::string UIKeyboardFrameBeginUserInfoKey;
extern const std::string UIKeyboardFrameEndUserInfoKey;

// A coordinate space that points can be converted into from the screen.
class UICoordinateSpace : public NSObject {
 public:
  virtual CGPoint ConvertPointFromScreen(CGPoint point) const = 0;
  virtual CGRect bounds() const = 0;
};

class UIScreen : public NSObject {
 public:
  static std::shared_ptr<UIScreen> mainScreen();

  // The screen's rectangle in screen coordinates (see the file comment).
  CGRect bounds() const;
  CGFloat scale() const;
  // The space fixed to the portrait-up device. REQUIRES: system version 8.0
  // or later (respondsToSelector("fixedCoordinateSpace")).
  std::shared_ptr<UICoordinateSpace> fixedCoordinateSpace() const;
  bool respondsToSelector(const std::string& selector) const override;
};

class UIWindow : public UIView {
 public:
  void initWithFrame(CGRect frame) override;
  ~UIWindow() override;

  UIWindowLevel windowLevel() const { return window_level_; }
  void setWindowLevel(UIWindowLevel level) { window_level_ = level; }
  const std::shared_ptr<UIViewController>& rootViewController() const {
    return root_view_controller_;
  }
  // Installs `controller`'s view as the window's content, filling it.
  void setRootViewController(std::shared_ptr<UIViewController> controller);
  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  void setHidden(bool hidden) override;
  std::shared_ptr<UIScreen> screen() const { return UIScreen::mainScreen(); }

  // A null window means screen coordinates.
  CGRect convertRectToWindow(CGRect rect,
                             const std::shared_ptr<UIWindow>& window) const;

 private:
  UIWindowLevel window_level_ = UIWindowLevelNormal;
  std::shared_ptr<UIViewController> root_view_controller_;
};

// The host application's delegate; it may answer "window".
class UIApplicationDelegate : public NSObject {
 public:
  virtual std::shared_ptr<UIWindow> window() const { return nullptr; }
};

class NSURL : public NSObject {
 public:
  static std::shared_ptr<NSURL> URLWithString(std::string text);
  const std::string& absoluteString() const { return text_; }

 private:
  std::string text_;
};

class UIApplication : public NSObject {
 public:
  static std::shared_ptr<UIApplication> sharedApplication();

  // The live windows, by level, equal levels in creation order.
  std::vector<std::shared_ptr<UIWindow>> windows() const;
  std::shared_ptr<UIWindow> keyWindow() const { return key_window_.lock(); }
  const std::shared_ptr<UIApplicationDelegate>& delegate() const {
    return delegate_;
  }
  void setDelegate(std::shared_ptr<UIApplicationDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  UIInterfaceOrientation statusBarOrientation() const { return orientation_; }
  // Changes the interface orientation, posting the will-change and
  // did-change notifications around the turn. During the turn, windows whose
  // frame was the screen's bounds take the new screen bounds (from 8.0 on
  // they change with the orientation), and every view of the visible windows
  // is laid out, a half turn included. From 8.0 on, when the size changes,
  // the root controller of each such visible window and every controller
  // presented over it get viewWillTransitionToSize with the new size first
  // (after the will-change notification, while the views keep their old
  // size).
  void setStatusBarOrientation(UIInterfaceOrientation orientation,
                               bool animated);
  NSTimeInterval statusBarOrientationAnimationDuration() const;

  // Records the request and returns true; nothing is opened here.
  bool openURL(const std::shared_ptr<NSURL>& url);
  // Returns the addresses asked for with openURL, oldest first.
  const std::vector<std::string>& openedURLs() const { return opened_urls_; }

  // Forgets every window, the delegate, the orientation and the opened URLs;
  // for tests.
  void ResetForTesting();

 private:
  friend class UIWindow;
  void RegisterWindow(const std::shared_ptr<UIWindow>& window);
  void UnregisterWindow(const UIWindow* window);
  void SetKeyWindow(const std::shared_ptr<UIWindow>& window);
  void SetWindowVisible(const std::shared_ptr<UIWindow>& window, bool visible);
  void RunDisplayCycle();

  std::vector<std::weak_ptr<UIWindow>> windows_;
  std::vector<std::shared_ptr<UIWindow>> visible_windows_;
  std::weak_ptr<UIWindow> key_window_;
  std::shared_ptr<UIApplicationDelegate> delegate_;
  UIInterfaceOrientation orientation_ = UIInterfaceOrientationPortrait;
  std::vector<std::string> opened_urls_;
};

class UIDevice : public NSObject {
 public:
  static std::shared_ptr<UIDevice> currentDevice();
  UIDeviceOrientation orientation() const { return orientation_; }
  // Sets what the accelerometer would report; for tests and hosts.
  void setOrientation(UIDeviceOrientation orientation) {
    orientation_ = orientation;
  }
  std::string systemVersion() const;
  UIUserInterfaceIdiom userInterfaceIdiom() const;

 private:
  UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
};

UIUserInterfaceIdiom UI_USER_INTERFACE_IDIOM();

enum NSComparisonResult : NSInteger {
  NSOrderedAscending = -1,
  NSOrderedSame = 0,
  NSOrderedDescending = 1,
};
// Compares version-like strings by their numbers ("7.1" < "8.0" < "10").
NSComparisonResult NSStringCompareNumeric(const std::string& a,
                                          const std::string& b);
// Returns the leading number of `text` as a float (0 when there is none).
float NSStringFloatValue(const std::string& text);

#endif  // PLATFORM_UIKIT_UI_APPLICATION_H_
