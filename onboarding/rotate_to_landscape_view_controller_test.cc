/*
 * Checks the rotate-to-landscape screen on a simulated main run loop: its picture and text, and
 * the ways it pops itself. Push puts the screen on a navigation stack; a test then steps the
 * clock, turns the interface or delivers a gravity sample, and reads the outcome from the stack,
 * the motion manager and the captured log. The shown-before flag picks the path: set before Push,
 * it makes the orientation check run at once, otherwise 3 s pass first. Tests of picture and text
 * alone need no stack, since asking for the view loads it.
 */
#include "onboarding/rotate_to_landscape_view_controller.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "onboarding/testing/screen_test_environment.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ns_user_defaults.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_controls.h"
#include "platform/uikit_kit/kit_modules.h"

namespace {

class RotateToLandscapeTest : public onboarding_testing::ScreenTest {
 protected:
  // Marks the screen as shown before, so that it checks at once.
  static void SetShownBefore() {
    NSUserDefaults::standardUserDefaults()->setBool(
        true, kRotateToLandscapeHasShownKey);
  }
  static bool HasShown() {
    return NSUserDefaults::standardUserDefaults()->boolForKey(
        kRotateToLandscapeHasShownKey);
  }

  // Pushes a new rotate screen onto a visible stack of `below` plain
  // controllers.
  std::shared_ptr<RotateToLandscapeViewController> Push(size_t below = 1) {
    std::vector<std::shared_ptr<UIViewController>> stack;
    for (size_t i = 0; i < below; ++i) stack.push_back(New<UIViewController>());
    navigation_ = ShowInNavigation(stack);
    auto rotate = New<RotateToLandscapeViewController>();
    navigation_->pushViewController(rotate, false);
    // Runs the work queued by the push, so the screen may already have popped itself on return;
    // the returned pointer keeps it alive for the test's checks.
    MainRunLoop::Get().RunUntilIdle();
    return rotate;
  }

  bool IsOnTop(const std::shared_ptr<UIViewController>& controller) const {
    return navigation_->topViewController() == controller;
  }

  // Hands one sample to the motion source, then runs the main queue, where updates arrive; without
  // that the caller would look before the screen has handled the sample. A screen whose updates
  // are not active ignores it.
  static void DeliverGravity(CMAcceleration gravity) {
    auto motion = std::make_shared<CMDeviceMotion>();
    motion->setTimestamp(MainRunLoop::Get().now_seconds() + 1);
    motion->setGravity(gravity);
    MotionSampleSource::Get().DeliverDeviceMotion(motion);
    MainRunLoop::Get().RunUntilIdle();
  }

  // The animated picture and the instruction text, in that order.
  static std::shared_ptr<UIImageView> Picture(UIViewController& screen) {
    // The index ties this helper and the next to the order in which viewDidLoad adds the subviews;
    // at() throws when there are too few.
    return ObjectAs<UIImageView>(screen.view()->subviews().at(0));
  }
  static std::shared_ptr<UILabel> Text(UIViewController& screen) {
    return ObjectAs<UILabel>(screen.view()->subviews().at(1));
  }

  // Copies the frames numbered `frames` from the test pictures into a
  // resources folder of the test's own and returns the folder.
  static std::string ResourcesWithFrames(const std::string& folder,
                                         const std::vector<int>& frames) {
    const std::filesystem::path bundle =
        std::filesystem::path(folder) / "CorvalaSDK.bundle";
    std::filesystem::create_directories(bundle);
    for (int frame : frames) {
      const std::string name =
          "rotateInstructions-" + std::to_string(frame) + "@2x.png";
      // Without options copy_file throws when the target exists, so a folder cannot be given the
      // same frame twice.
      std::filesystem::copy_file(
          std::filesystem::path(kResourcesRoot) / "CorvalaSDK.bundle" / name,
          bundle / name);
    }
    return folder;
  }

  // Null until Push, so IsOnTop may be called only after it. A second Push replaces the stack.
  std::shared_ptr<UINavigationController> navigation_;
  // Lines add up over the whole test, so each comparison covers everything logged since the
  // fixture was made.
  ScopedSystemLogCapture log_;
};

// The 46 images are the turning frames 0 to 30, which make 31, and then frame 31 repeated 15 times
// at positions 31 to 45.
TEST_F(RotateToLandscapeTest, AnimationHoldsTheLastFrameForFortySixInAll) {
  auto rotate = New<RotateToLandscapeViewController>();
  const std::shared_ptr<UIImage> image = Picture(*rotate)->image();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->images().size(), 46u);
  // The resting frame's screen is filled; the last turning frame's is not.
  auto alpha_at_centre = [](const UIImage& frame) {
    // A frame is 150 points wide at 2 pixels per point, so pixel 150 of 300 is the middle. It lies
    // inside the drawn phone's screen, filled with alpha 0.9 at rest and 0.25 while turning.
    return frame.PixelAt(150, 150).a;
  };
  const uint8_t resting = alpha_at_centre(
      *UIImage::imageNamed("CorvalaSDK.bundle/rotateInstructions-31"));
  const uint8_t turning = alpha_at_centre(
      *UIImage::imageNamed("CorvalaSDK.bundle/rotateInstructions-30"));
  // With equal values the checks below could not tell a resting frame from a turning one.
  ASSERT_NE(resting, turning);
  EXPECT_EQ(alpha_at_centre(*image->images()[30]), turning);
  for (size_t i = 31; i < 46; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(alpha_at_centre(*image->images()[i]), resting);
  }
  // Single precision: 3.0666666 s, not the double 46 / 15.
  EXPECT_EQ(image->duration(), static_cast<double>(46.0f / 15.0f));
  // Shows that the two precisions really differ here, so the exact comparison above does tell them
  // apart.
  EXPECT_NE(image->duration(), 46.0 / 15.0);
  EXPECT_TRUE(Picture(*rotate)->isAnimating());
}

TEST_F(RotateToLandscapeTest, MissingFramesKeepTheDuration) {
  struct Case {
    std::vector<int> frames;
    size_t expected_count;
  };
  // A missing frame is skipped, and only frame 31 is repeated. Frames 0, 1, 2 and 30 give 4 images
  // and frame 31 adds 15, so 19; without frame 31 just the 3 turning ones remain.
  const Case kCases[] = {
      {{0, 1, 2, 30, 31}, 4 + 15},
      {{0, 5, 10}, 3},
      {{31}, 15},
  };
  // Numbers the folders so that no case finds the frames of an earlier one.
  int folder = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected_count);
    PlatformSettings::Current().resources_root = ResourcesWithFrames(
        MakeScratchFolder("frames" + std::to_string(folder++)), c.frames);
    auto rotate = New<RotateToLandscapeViewController>();
    const std::shared_ptr<UIImage> image = Picture(*rotate)->image();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->images().size(), c.expected_count);
    EXPECT_EQ(image->duration(), static_cast<double>(46.0f / 15.0f));
  }
}

TEST_F(RotateToLandscapeTest, WithoutFramesThePictureIsEmpty) {
  // The folder exists but holds no bundle, so no frame at all can be loaded.
  PlatformSettings::Current().resources_root = MakeScratchFolder("empty");
  auto rotate = New<RotateToLandscapeViewController>();
  EXPECT_EQ(Picture(*rotate)->image(), nullptr);
  EXPECT_EQ(Picture(*rotate)->frame().size, CGSizeZero);
}

TEST_F(RotateToLandscapeTest, PlacesPictureAboveAndTextBelowTheCentre) {
  DeviceParamsHelper::SetViewerModelNameForTesting("Lumen Two");
  auto rotate = New<RotateToLandscapeViewController>();
  const CGRect bounds = rotate->view()->bounds();
  const std::shared_ptr<UIImageView> picture = Picture(*rotate);
  EXPECT_EQ(picture->center(),
            (CGPoint{CGRectGetMidX(bounds), CGRectGetMidY(bounds) - 60}));
  // 45 is 1 + 4 + 8 + 32, UIKit's flexible margins on all four sides, which keep the picture's
  // size fixed when the view is resized.
  EXPECT_EQ(picture->autoresizingMask(), 45u);

  const std::shared_ptr<UILabel> text = Text(*rotate);
  EXPECT_EQ(text->text(), "Rotate your phone to place it into your Lumen Two");
  EXPECT_EQ(text->center(),
            (CGPoint{CGRectGetMidX(bounds), CGRectGetMidY(bounds) + 90}));
  // Leaves 54 points free on each side: on a screen 375 points wide the text is at most 267 wide.
  EXPECT_LE(text->frame().size.width, bounds.size.width - 2 * 54);
  EXPECT_GT(text->frame().size.height, text->font()->lineHeight())
      << "wraps onto a second line";
  EXPECT_EQ(text->numberOfLines(), 0);
  EXPECT_EQ(text->textAlignment(), NSTextAlignmentCenter);
  EXPECT_EQ(text->autoresizingMask(), 16u);

  EXPECT_NE(rotate->motionManager(), nullptr);
  EXPECT_EQ(rotate->preferredStatusBarStyle(), 1);
  // 10 is 2 + 8, the mask bits of portrait and landscape right.
  EXPECT_EQ(rotate->supportedInterfaceOrientations(), 10u);
}

TEST_F(RotateToLandscapeTest, TheTextTakesTheViewerNameOnceAndNothingElse) {
  // The name itself holds a placeholder, so a result that scanned the inserted name again would
  // differ.
  DeviceParamsHelper::SetViewerModelNameForTesting("Viewer %s");
  struct Case {
    const char* format;
    const char* text;
  };
  // Only the first placeholder is replaced, in either spelling; later ones stay as written. A
  // doubled percent sign before it becomes one, and a lone one at the end is kept.
  const Case kCases[] = {
      {"Put it into your %s", "Put it into your Viewer %s"},
      {"Put it into your %@", "Put it into your Viewer %s"},
      {"100%% into your %s", "100% into your Viewer %s"},
      {"%s, then %s and %d", "Viewer %s, then %s and %d"},
      {"Rotate your phone", "Rotate your phone"},
      {"Trailing %", "Trailing %"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.format);
    VrLocalization::SetStringForIdForTesting(9, c.format);
    auto rotate = New<RotateToLandscapeViewController>();
    EXPECT_EQ(Text(*rotate)->text(), c.text);
  }
}

TEST_F(RotateToLandscapeTest, InLandscapeRightPopsAtOnceWithoutMotion) {
  SetShownBefore();
  // Set before Push so that the check made on appearing already finds landscape right and never
  // starts the motion updates.
  UIApplication::sharedApplication()->setStatusBarOrientation(
      UIInterfaceOrientationLandscapeRight, false);
  std::shared_ptr<RotateToLandscapeViewController> rotate = Push();

  EXPECT_FALSE(IsOnTop(rotate));
  EXPECT_TRUE(rotate->view()->isHidden());
  EXPECT_FALSE(rotate->motionManager()->isDeviceMotionActive());
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{"Rotation check?! 3",
                                                    "popping automatically"}));
}

TEST_F(RotateToLandscapeTest, FirstShowingWaitsThreeSecondsBeforeChecking) {
  std::shared_ptr<RotateToLandscapeViewController> rotate = Push();
  EXPECT_TRUE(HasShown());
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{"Rotation check?! 1"}));

  // Stops 1 ms short of the 3 s delay, and the step after it lands exactly on it, which pins the
  // delay from both sides.
  MainRunLoop::Get().AdvanceBy(std::chrono::milliseconds(2999));
  EXPECT_FALSE(rotate->motionManager()->isDeviceMotionActive());
  DeliverGravity({-1, 0, 0});
  EXPECT_TRUE(IsOnTop(rotate)) << "no check yet";

  MainRunLoop::Get().AdvanceBy(std::chrono::milliseconds(1));
  EXPECT_TRUE(rotate->motionManager()->isDeviceMotionActive());
  EXPECT_EQ(rotate->motionManager()->deviceMotionUpdateInterval(), 1.0);
  EXPECT_FALSE(rotate->view()->isHidden());
  DeliverGravity({-1, 0, 0});
  EXPECT_FALSE(IsOnTop(rotate));
  EXPECT_FALSE(rotate->motionManager()->isDeviceMotionActive())
      << "leaving stops the updates";
}

TEST_F(RotateToLandscapeTest, LaterShowingsCheckAtOnce) {
  SetShownBefore();
  std::shared_ptr<RotateToLandscapeViewController> rotate = Push();
  EXPECT_TRUE(rotate->motionManager()->isDeviceMotionActive());
  // Nothing is left waiting on the run loop, so no delayed check was scheduled beside the
  // immediate one.
  EXPECT_EQ(MainRunLoop::Get().pending_count(), 0u);
}

TEST_F(RotateToLandscapeTest, ATurnToALandscapeSizePops) {
  std::shared_ptr<RotateToLandscapeViewController> rotate = Push();
  // Stays inside the first 3 s, so no check has run and the pop below can come only from the
  // change of size.
  MainRunLoop::Get().AdvanceBySeconds(1);
  auto app = UIApplication::sharedApplication();

  // Upside down the size stays portrait.
  app->setStatusBarOrientation(UIInterfaceOrientationPortraitUpsideDown, true);
  EXPECT_TRUE(IsOnTop(rotate));
  app->setStatusBarOrientation(UIInterfaceOrientationPortrait, true);
  app->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight, true);
  EXPECT_FALSE(IsOnTop(rotate));
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
  EXPECT_EQ(log_.lines(), (std::vector<std::string>{"Rotation check?! 1",
                                                    "Popping after rotate"}));
  // Back in portrait, the controller below is left alone.
  app->setStatusBarOrientation(UIInterfaceOrientationPortrait, true);
  // Goes past the moment the delayed check was due; the unchanged log shows that it was dropped
  // when the screen left.
  MainRunLoop::Get().AdvanceBySeconds(5);
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
  EXPECT_EQ(log_.lines().size(), 2u);

  // A screen out of any window ignores a transition.
  auto unshown = New<RotateToLandscapeViewController>();
  // Loads the view, which leaves the missing window as the reason why the landscape size is
  // ignored.
  unshown->view();
  unshown->viewWillTransitionToSize({667, 375}, nullptr);
  EXPECT_EQ(log_.lines().size(), 2u);
}

TEST_F(RotateToLandscapeTest, GravityPopsWithinARadianOfLandscapeRight) {
  struct Case {
    const char* pose;
    CMAcceleration gravity;
    bool pops;
  };
  // The angle from landscape right decides. Half way is pi/4, about 0.79 radians, and the tilted
  // pose is atan(0.5 / 0.6), about 0.69, so both pop; upright is pi/2, about 1.57, and does not.
  const Case kCases[] = {
      {"landscape right", {-1, 0, 0}, true},
      {"upright", {0, -1, 0}, false},
      {"half way, truncated up to 0", {-0.5, -0.5, 0}, true},
      {"tilted back towards portrait", {-0.6, 0.5, 0}, true},
      {"flat on a table", {0, 0, -1}, false},
      {"landscape left", {1, 0, 0}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pose);
    SetShownBefore();
    std::shared_ptr<RotateToLandscapeViewController> rotate = Push();
    ASSERT_TRUE(rotate->motionManager()->isDeviceMotionActive());
    DeliverGravity(c.gravity);
    EXPECT_EQ(!IsOnTop(rotate), c.pops);
    EXPECT_EQ(navigation_->viewControllers().size(), c.pops ? 1u : 2u);
    // Leaving stops the updates, so later cases reach this screen no more.
    if (IsOnTop(rotate)) navigation_->popViewControllerAnimated(false);
  }
}

// The flag is set when the screen appears, not when the check runs, so going back after 1 s still
// counts as a showing. The check due at 3 s must not start the updates afterwards.
TEST_F(RotateToLandscapeTest, LeavingEarlyStillSetsTheFlag) {
  std::shared_ptr<RotateToLandscapeViewController> rotate = Push();
  MainRunLoop::Get().AdvanceBySeconds(1);
  navigation_->popViewControllerAnimated(true);  // The user goes back.
  EXPECT_TRUE(HasShown());
  MainRunLoop::Get().AdvanceBySeconds(5);
  EXPECT_FALSE(rotate->motionManager()->isDeviceMotionActive());
}

TEST_F(RotateToLandscapeTest, ACoveredScreenChecksOnlyWhenShownAgain) {
  std::shared_ptr<RotateToLandscapeViewController> rotate = Push();
  MainRunLoop::Get().AdvanceBySeconds(1);
  auto next = New<UIViewController>();
  navigation_->pushViewController(next, true);

  // The first showing's check is dropped: it would pop `next` here.
  UIApplication::sharedApplication()->setStatusBarOrientation(
      UIInterfaceOrientationLandscapeRight, false);
  MainRunLoop::Get().AdvanceBySeconds(5);
  EXPECT_TRUE(IsOnTop(next));
  EXPECT_FALSE(rotate->motionManager()->isDeviceMotionActive());

  // Shown again, the screen has been shown before and checks at once.
  UIApplication::sharedApplication()->setStatusBarOrientation(
      UIInterfaceOrientationPortrait, false);
  // The interface has to be back in portrait by now: in landscape right the renewed check would
  // pop the screen instead of starting the updates.
  navigation_->popViewControllerAnimated(true);
  EXPECT_TRUE(IsOnTop(rotate));
  EXPECT_TRUE(rotate->motionManager()->isDeviceMotionActive());
}

TEST_F(RotateToLandscapeTest, MatchesItsGoldenSnapshotMidTurn) {
  std::shared_ptr<RotateToLandscapeViewController> rotate = Push();
  // Half of the 3 s delay, so the screen is still waiting. At 15 images a second this falls at
  // about image 22 of the turn.
  MainRunLoop::Get().AdvanceBySeconds(1.5);
  EXPECT_EQ(MatchGoldenImage(SnapshotView(rotate->view()->window(), 2),
                             "testdata/rotate_to_landscape_375x667.png"),
            "");
}

}  // namespace
