/*
 * Turns simulated keyboard movements into notifications from one shared watcher. Each Simulate
 * method stores the new offset and then hands over to Post, which works out the keyboard's end
 * rectangle from the main screen's bounds and sends it with the timing. Observers can therefore
 * use either the user info or keyboardOffset() during the callback.
 */
#include "platform/uikit_kit/pvx_keyboard_watcher.h"

#include "platform/uikit/ui_application.h"

const NSNotificationName PVXKeyboardWatcherKeyboardWillShowNotification =
    "PVXKeyboardWatcherKeyboardWillShowNotification";
const NSNotificationName PVXKeyboardWatcherKeyboardWillHideNotification =
    "PVXKeyboardWatcherKeyboardWillHideNotification";
const NSNotificationName PVXKeyboardWatcherKeyboardWillChangeFrameNotification =
    "PVXKeyboardWatcherKeyboardWillChangeFrameNotification";

std::shared_ptr<PVXKeyboardWatcher>
PVXKeyboardWatcher::sharedKeyboardWatcher() {
  // The heap-held pointer is never deleted, so the watcher stays usable while other statics are
  // destroyed at exit.
  static const auto* const shared = new std::shared_ptr<PVXKeyboardWatcher>(
      std::make_shared<PVXKeyboardWatcher>());
  return *shared;
}

void PVXKeyboardWatcher::SimulateKeyboardWillShow(CGFloat height,
                                                  NSTimeInterval duration,
                                                  UIViewAnimationCurve curve) {
  keyboard_offset_ = height;
  Post(PVXKeyboardWatcherKeyboardWillShowNotification, height, duration, curve);
}

void PVXKeyboardWatcher::SimulateKeyboardWillChangeFrame(
    CGFloat height, NSTimeInterval duration, UIViewAnimationCurve curve) {
  keyboard_offset_ = height;
  Post(PVXKeyboardWatcherKeyboardWillChangeFrameNotification, height, duration,
       curve);
}

void PVXKeyboardWatcher::SimulateKeyboardWillHide(NSTimeInterval duration,
                                                  UIViewAnimationCurve curve) {
  keyboard_offset_ = 0;
  Post(PVXKeyboardWatcherKeyboardWillHideNotification, 0, duration, curve);
}

void PVXKeyboardWatcher::Post(const NSNotificationName& name, CGFloat height,
                              NSTimeInterval duration,
                              UIViewAnimationCurve curve) {
  const CGRect screen = UIScreen::mainScreen()->bounds();
  // The rectangle rests on the screen's bottom edge: on a 375 by 667 screen a height of 216 gives
  // y = 667 - 216 = 451. Hiding passes 0, which leaves an empty rectangle at y = 667.
  const CGRect keyboard =
      CGRectMake(0, CGRectGetMaxY(screen) - height, screen.size.width, height);
  NSNotificationCenter::defaultCenter()->postNotificationName(
      name, shared_from_this(),
      NSDictionary::dictionaryWithDictionary(
          {{UIKeyboardAnimationDurationUserInfoKey,
            NSNumber::numberWithDouble(duration)},
           {UIKeyboardAnimationCurveUserInfoKey,
            NSNumber::numberWithInteger(curve)},
           {UIKeyboardFrameEndUserInfoKey,
            NSValue::valueWithCGRect(keyboard)}}));
}
