// The instruction screen that asks the user to turn the phone to landscape
// before putting it into the viewer: an animated picture of the turn and a
// line of text naming the viewer.
//
//   auto rotate = New<RotateToLandscapeViewController>();
//   navigation_controller->pushViewController(rotate, true);
//   // The screen pops itself once the phone is in landscape.
#ifndef ONBOARDING_ROTATE_TO_LANDSCAPE_VIEW_CONTROLLER_H_
#define ONBOARDING_ROTATE_TO_LANDSCAPE_VIEW_CONTROLLER_H_

#include <memory>
#include <utility>

#include "platform/uikit/cm_motion_manager.h"
#include "platform/uikit/ui_view_controller.h"

// The user-defaults key of the flag that the screen has been shown once.
extern const char kRotateToLandscapeHasShownKey[];

// Removes itself from its navigation stack (an animated pop of the top
// controller) as soon as the phone is in landscape: at once when the
// interface already is in landscape right, when the interface turns to a
// landscape size, or when the device-motion gravity, read once a second,
// shows the landscape-right pose. On the first showing ever it waits 3 s
// before checking, so the instruction is seen. It writes a few diagnostics
// to the system log.
//
// Thread safety: main thread only; device-motion updates arrive on the main
// queue.
class RotateToLandscapeViewController : public UIViewController {
 public:
  // Made in viewDidLoad; null before.
  const std::shared_ptr<CMMotionManager>& motionManager() const {
    return motion_manager_;
  }
  void setMotionManager(std::shared_ptr<CMMotionManager> motion_manager) {
    motion_manager_ = std::move(motion_manager);
  }

  // Builds the animated picture and the text, and makes the motion manager.
  void viewDidLoad() override;
  // Checks the orientation at once when the screen has been shown before;
  // on the first showing schedules the check 3 s later and sets the flag.
  void viewWillAppear(bool animated) override;
  // Pops at once in landscape right; otherwise shows the view and watches
  // the gravity once a second until the screen disappears.
  void checkOrientation();
  // Pops when the view is loaded, in a window, and `size` is wider than
  // high.
  void viewWillTransitionToSize(
      CGSize size,
      const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator)
      override;
  // Stops the device-motion updates and drops a check not yet run.
  void viewWillDisappear(bool animated) override;

  // Light status-bar content.
  UIStatusBarStyle preferredStatusBarStyle() const override;
  // Portrait and landscape right.
  UIInterfaceOrientationMask supportedInterfaceOrientations() const override;

 private:
  // Handles one device-motion update of the check.
  void DidUpdateDeviceMotion(const CMDeviceMotion& motion);
  void PopAnimated();

  std::shared_ptr<CMMotionManager> motion_manager_;
};

#endif  // ONBOARDING_ROTATE_TO_LANDSCAPE_VIEW_CONTROLLER_H_
