/*
 * Shows an animated picture and a text until the device is turned to landscape, then pops itself
 * off the navigation stack. viewDidLoad builds the views and the motion manager; checkOrientation,
 * run on appearing or after a delay on the first showing, either leaves at once or starts motion
 * updates. The status bar orientation, the direction of gravity and a change to a wide view size
 * can each lead to PopAnimated. viewWillDisappear stops the updates and cancels a pending check.
 */
#include "onboarding/rotate_to_landscape_view_controller.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ns_user_defaults.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_controls.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit_kit/kit_modules.h"
#include "platform/uikit_kit/pvx_typography.h"

// Names a stored setting: under another key, users who have seen the screen would get the
// first-showing delay again.
const char kRotateToLandscapeHasShownKey[] =
    "com.corvala.sdk.RotateToLandscapeHasShown";

namespace {

constexpr char kFramePrefix[] = "CorvalaSDK.bundle/rotateInstructions-";
// Frames 0 to kLastFrame - 1 play once, then frame kLastFrame is shown
// kLastFrameRepeats times.
constexpr int kLastFrame = 31;
// 31 + 15 gives 46 entries, so each lasts 1/15 second and the last picture is held for one second.
constexpr int kLastFrameRepeats = 15;
// The whole animation, held frames included, whatever number loaded.
constexpr float kAnimationDurationSeconds = 46.0f / 15.0f;

constexpr CGFloat kPictureRaise = 60;
constexpr CGFloat kTextInset = 54;
constexpr CGFloat kTextDrop = 90;
constexpr CGFloat kTextFontSize = 18;
constexpr NSInteger kInstructionTextId = 9;

constexpr NSTimeInterval kFirstShowingDelaySeconds = 3.0;
constexpr NSTimeInterval kMotionUpdateIntervalSeconds = 1.0;

constexpr double kPi = 3.14159265358979323846;

// Returns the frames that the resources hold, in playing order.
std::vector<std::shared_ptr<UIImage>> LoadFrames() {
  std::vector<std::shared_ptr<UIImage>> frames;
  auto add = [&frames](int index) {
    std::shared_ptr<UIImage> frame =
        UIImage::imageNamed(kFramePrefix + std::to_string(index));
    // Missing frames are skipped. As the duration is fixed, the rest play slower: 23 loaded
    // entries would last 2/15 second each.
    if (frame) frames.push_back(std::move(frame));
  };
  for (int i = 0; i < kLastFrame; ++i) add(i);
  for (int i = 0; i < kLastFrameRepeats; ++i) add(kLastFrame);
  return frames;
}

// Returns `format` with its one "%s" or "%@" replaced by `argument` and
// each "%%" by "%". The format is never handed to printf, so a stray
// conversion in a text reads as itself.
std::string FormatWithOneArgument(const std::string& format,
                                  const std::string& argument) {
  std::string text;
  bool substituted = false;
  for (size_t i = 0; i < format.size(); ++i) {
    // The '\0' stands for no next character, so a lone '%' at the end is copied as it is.
    const char next = i + 1 < format.size() ? format[i + 1] : '\0';
    if (format[i] == '%' && next == '%') {
      text += '%';
      // Skips the second '%', so "%%s" yields "%s" and is not taken for the placeholder.
      ++i;
    } else if (format[i] == '%' && (next == 's' || next == '@') &&
               !substituted) {
      // Goes straight to the output and is not scanned again, so a '%' in the argument survives.
      // With "X", "%s at 100%%, %s" becomes "X at 100%, %s".
      text += argument;
      substituted = true;
      ++i;
    } else {
      text += format[i];
    }
  }
  return text;
}

CGPoint CenterOf(CGRect rect) {
  return {CGRectGetMidX(rect), CGRectGetMidY(rect)};
}

}  // namespace

void RotateToLandscapeViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  const std::shared_ptr<UIView> root = view();
  root->setBackgroundColor(
      UIColor::colorWithRed(69 / 255.0, 90 / 255.0, 100 / 255.0, 1));
  // Taken from the bounds, since the subviews are placed in the root view's own coordinates.
  const CGPoint center = CenterOf(root->bounds());

  std::vector<std::shared_ptr<UIImage>> frames = LoadFrames();
  // With no frames loaded the picture view gets a null image, not an animation of nothing.
  std::shared_ptr<UIImage> animation =
      frames.empty() ? nullptr
                     : UIImage::animatedImageWithImages(
                           std::move(frames), kAnimationDurationSeconds);
  auto picture = Alloc<UIImageView>();
  picture->initWithImage(std::move(animation));
  // Set after initWithImage, which sizes the view to its image.
  picture->setCenter({center.x, center.y - kPictureRaise});
  picture->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin |
                               UIViewAutoresizingFlexibleRightMargin |
                               UIViewAutoresizingFlexibleTopMargin |
                               UIViewAutoresizingFlexibleBottomMargin);
  root->addSubview(picture);

  CGRect text_frame = root->frame();
  text_frame.origin.x += kTextInset;
  // The inset applies on both sides: a width of 375 leaves 267 for the text.
  text_frame.size.width -= 2 * kTextInset;
  auto text = Alloc<UILabel>();
  text->initWithFrame(text_frame);
  // Zero means no limit on the number of lines.
  text->setNumberOfLines(0);
  text->setTextAlignment(NSTextAlignmentCenter);
  text->setText(
      FormatWithOneArgument(VrLocalization::stringForId(kInstructionTextId),
                            DeviceParamsHelper::viewerModelName()));
  text->setFont(PVXTypography::sarvilMediumWithSize(kTextFontSize));
  text->setTextColor(UIColor::whiteColor());
  text->setAutoresizingMask(UIViewAutoresizingFlexibleHeight);
  // Needs the text, font and width set above to measure the height. It changes the size, so the
  // centre is set afterwards.
  text->sizeToFit();
  text->setCenter({center.x, center.y + kTextDrop});
  root->addSubview(text);

  motion_manager_ = New<CMMotionManager>();
}

void RotateToLandscapeViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  NSLog("Rotation check?! %ld",
        static_cast<long>(
            UIApplication::sharedApplication()->statusBarOrientation()));
  const std::shared_ptr<NSUserDefaults> defaults =
      NSUserDefaults::standardUserDefaults();
  if (defaults->boolForKey(kRotateToLandscapeHasShownKey)) {
    checkOrientation();
    return;
  }
  // On the first showing neither the orientation check nor the motion updates start until the
  // delay is over.
  performSelector([this] { checkOrientation(); }, kFirstShowingDelaySeconds);
  // Set as soon as the first showing begins, so leaving early still counts as shown.
  defaults->setBool(true, kRotateToLandscapeHasShownKey);
}

void RotateToLandscapeViewController::checkOrientation() {
  if (UIApplication::sharedApplication()->statusBarOrientation() ==
      UIInterfaceOrientationLandscapeRight) {
    NSLog("popping automatically");
    // Hidden so that the instructions do not show while the pop animates.
    view()->setHidden(true);
    PopAnimated();
    return;
  }
  // Undoes the hiding of an earlier check on the same view.
  view()->setHidden(false);
  motion_manager_->setDeviceMotionUpdateInterval(kMotionUpdateIntervalSeconds);
  // The controller owns the manager, which keeps the handler; a strong reference here would form a
  // cycle and keep the controller alive.
  std::weak_ptr<RotateToLandscapeViewController> weak_self =
      shared_as<RotateToLandscapeViewController>();
  motion_manager_->startDeviceMotionUpdatesToQueue(
      NSOperationQueue::currentQueue(),
      [weak_self](const std::shared_ptr<CMDeviceMotion>& motion,
                  const std::shared_ptr<NSError>& /*error*/) {
        std::shared_ptr<RotateToLandscapeViewController> self =
            weak_self.lock();
        // The controller may be gone by now, and an update that reports an error can come without
        // motion data.
        if (self && motion) self->DidUpdateDeviceMotion(*motion);
      });
}

void RotateToLandscapeViewController::DidUpdateDeviceMotion(
    const CMDeviceMotion& motion) {
  const CMAcceleration gravity = motion.gravity();
  // Whole radians, truncated towards zero: 0 iff gravity in the screen's
  // plane lies within one radian of where it points in landscape right.
  const double angle = std::atan2(gravity.x, gravity.y) + kPi / 2;
  // In landscape right gravity is about (-1, 0): atan2 gives -pi/2 and the sum is 0, so the screen
  // pops. Upright portrait, (0, -1), gives pi + pi/2 = 4.71, truncated to 4, and it stays.
  // Truncation also turns sums between -1 and 0 into 0, so the range extends to both sides.
  if (static_cast<int>(angle) == 0) PopAnimated();
}

void RotateToLandscapeViewController::viewWillTransitionToSize(
    CGSize size,
    const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator) {
  UIViewController::viewWillTransitionToSize(size, coordinator);
  // isViewLoaded comes first because calling view() would load the view. The window test limits
  // the pop to a view that is on screen.
  if (isViewLoaded() && view()->window() && size.width > size.height) {
    NSLog("Popping after rotate");
    PopAnimated();
  }
}

void RotateToLandscapeViewController::viewWillDisappear(bool animated) {
  UIViewController::viewWillDisappear(animated);
  // The manager is null until viewDidLoad has run.
  if (motion_manager_) motion_manager_->stopDeviceMotionUpdates();
  // A first showing's check must not run after the screen has gone: it
  // would pop whichever controller is on top by then.
  cancelPreviousPerformRequestsWithTarget(this);
}

UIStatusBarStyle RotateToLandscapeViewController::preferredStatusBarStyle()
    const {
  return UIStatusBarStyleLightContent;
}

UIInterfaceOrientationMask
RotateToLandscapeViewController::supportedInterfaceOrientations() const {
  // Portrait is allowed because the screen is shown before the device is turned; landscape right
  // is the orientation checkOrientation waits for. The cast is needed because combining the flags
  // may yield a plain integer.
  return static_cast<UIInterfaceOrientationMask>(
      UIInterfaceOrientationMaskPortrait |
      UIInterfaceOrientationMaskLandscapeRight);
}

void RotateToLandscapeViewController::PopAnimated() {
  // Outside a navigation controller there is nothing to pop, and the call does nothing.
  if (std::shared_ptr<UINavigationController> navigation =
          navigationController()) {
    navigation->popViewControllerAnimated(true);
  }
}
