// The keyboard watcher: follows the on-screen keyboard and re-posts its
// changes as three notifications of its own, with the watcher as sender and
// a user info holding UIKeyboardAnimationDurationUserInfoKey (seconds, a
// double number), UIKeyboardAnimationCurveUserInfoKey (a curve, an integer
// number) and UIKeyboardFrameEndUserInfoKey (the keyboard's rectangle in
// screen coordinates).
//
// There is no keyboard here: tests (and hosts) play one with the Simulate
// methods, which set the offset first and then post.
//
// Thread safety: main thread only; notifications are posted on it.
#ifndef PLATFORM_UIKIT_KIT_PVX_KEYBOARD_WATCHER_H_
#define PLATFORM_UIKIT_KIT_PVX_KEYBOARD_WATCHER_H_

#include <memory>

#include "platform/uikit/ns_notification_center.h"
#include "platform/uikit/ui_view.h"

extern const NSNotificationName PVXKeyboardWatcherKeyboardWillShowNotification;
extern const NSNotificationName PVXKeyboardWatcherKeyboardWillHideNotification;
extern const NSNotificationName
    PVXKeyboardWatcherKeyboardWillChangeFrameNotification;

class PVXKeyboardWatcher : public NSObject {
 public:
  static std::shared_ptr<PVXKeyboardWatcher> sharedKeyboardWatcher();

  // The keyboard's height over the bottom edge of the screen; 0 without a
  // keyboard.
  CGFloat keyboardOffset() const { return keyboard_offset_; }

  // A keyboard of `height` points starts to rise.
  void SimulateKeyboardWillShow(CGFloat height, NSTimeInterval duration,
                                UIViewAnimationCurve curve);
  // The shown keyboard changes to `height` points.
  void SimulateKeyboardWillChangeFrame(CGFloat height, NSTimeInterval duration,
                                       UIViewAnimationCurve curve);
  // The keyboard starts to leave.
  void SimulateKeyboardWillHide(NSTimeInterval duration,
                                UIViewAnimationCurve curve);
  // Forgets the keyboard without posting; for tests.
  void ResetForTesting() { keyboard_offset_ = 0; }

 private:
  void Post(const NSNotificationName& name, CGFloat height,
            NSTimeInterval duration, UIViewAnimationCurve curve);

  CGFloat keyboard_offset_ = 0;
};

#endif  // PLATFORM_UIKIT_KIT_PVX_KEYBOARD_WATCHER_H_
