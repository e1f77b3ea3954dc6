/*
 * Exercises a window that stacks overlay views in one container in front of its ordinary content.
 * Tests activate and remove overlays, then compare what has to agree: the window's list, the
 * container's subviews and the container's hidden flag. Views are told apart by integer tags, so
 * an expected stack reads as a list of numbers from back to front. Further tests cover modality,
 * touch routing and how the container turns with the status bar. System version and orientation
 * are process-wide state, set through shared objects before the window is examined.
 */
#include "HUD/overlay_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/testing/toolkit_reset.h"
#include "platform/uikit/ui_application.h"

namespace {

using ::testing::ElementsAreArray;

std::shared_ptr<UIView> MakeView(NSInteger tag,
                                 CGRect frame = CGRectMake(0, 0, 10, 10)) {
  auto view = Alloc<UIView>();
  view->initWithFrame(frame);
  view->setTag(tag);
  return view;
}

std::vector<NSInteger> Tags(const std::vector<std::shared_ptr<UIView>>& views) {
  std::vector<NSInteger> tags;
  for (const auto& view : views) tags.push_back(view->tag());
  return tags;
}

// Allows a few rounding steps of CGFloat (float on 32-bit targets) at the
// scale of `want`.
void ExpectNearRect(CGRect actual, CGRect want) {
  // The error scales with the largest coordinate: for a 320 by 480 rect in 32-bit floats it is 4 *
  // 1.19e-7 * 480, about 0.00023. The floor of 1 keeps the tolerance above zero when the wanted
  // rect is all zeros.
  const double tolerance =
      4 * std::numeric_limits<CGFloat>::epsilon() *
      std::max({CGFloat{1}, std::abs(want.origin.x), std::abs(want.origin.y),
                std::abs(want.size.width), std::abs(want.size.height)});
  EXPECT_NEAR(actual.origin.x, want.origin.x, tolerance);
  EXPECT_NEAR(actual.origin.y, want.origin.y, tolerance);
  EXPECT_NEAR(actual.size.width, want.size.width, tolerance);
  EXPECT_NEAR(actual.size.height, want.size.height, tolerance);
}

class OverlayWindowTest : public ::testing::Test {
 protected:
  std::shared_ptr<PVXOverlayWindow> MakeWindow() {
    auto window = Alloc<PVXOverlayWindow>();
    window->initWithFrame(CGRectMake(0, 0, 320, 480));
    return window;
  }

  // Checks that the overlays are `tags`, back to front, and that the
  // container holds exactly them.
  static void ExpectOverlays(const PVXOverlayWindow& window,
                             const std::vector<NSInteger>& tags) {
    // Both lists are compared in order, so a view that is recorded but not inserted, or inserted
    // at the wrong depth, fails here. An empty `tags` also demands a hidden container.
    EXPECT_THAT(Tags(window.overlays()), ElementsAreArray(tags));
    EXPECT_THAT(Tags(window.overlayView()->subviews()), ElementsAreArray(tags));
    EXPECT_EQ(window.overlayView()->isHidden(), tags.empty());
  }

  // GoogleTest builds a new fixture for each test, so this member's constructor and destructor
  // bracket the test body.
  uikit_testing::ScopedToolkitReset reset_;
};

TEST_F(OverlayWindowTest, StartsClearWithAHiddenContainerFillingTheWindow) {
  // init and initWithCoder reach the common set-up through initWithFrame.
  auto from_init = Alloc<PVXOverlayWindow>();
  from_init->init();
  auto from_coder = Alloc<PVXOverlayWindow>();
  EXPECT_EQ(from_coder->initWithCoder(New<NSCoder>()), from_coder);
  for (const auto& window : {from_init, from_coder}) {
    ASSERT_NE(window->overlayView(), nullptr);
    EXPECT_TRUE(window->overlayView()->isHidden());
    EXPECT_TRUE(window->backgroundColor()->isEqual(*UIColor::clearColor()));
  }

  auto window = MakeWindow();
  EXPECT_EQ(window->overlayView()->frame(), CGRectMake(0, 0, 320, 480));
  // 18 is 2 + 16, UIKit's flexible width and flexible height bits, so the container keeps filling
  // the window when that is resized.
  EXPECT_EQ(window->overlayView()->autoresizingMask(), 18u);
  EXPECT_TRUE(window->overlayView()->backgroundColor()->isEqual(
      *UIColor::clearColor()));
  ExpectOverlays(*window, {});
}

TEST_F(OverlayWindowTest, StacksOverlaysByLevelAndMovesAReactivatedOne) {
  auto window = MakeWindow();
  std::vector<std::shared_ptr<UIView>> views;
  // Each view's tag equals its index, which lets the enumerators below serve both as indices into
  // `views` and as expected tags.
  for (NSInteger tag = 0; tag < 5; ++tag) views.push_back(MakeView(tag));
  enum { A, B, C, D, E };
  struct Step {
    int view;
    double level;
    std::vector<NSInteger> want;
  };
  // The steps build on one another in a single window. When E arrives at level 0 the stack is
  // C(-1), A(0), B(0), D(1), so E goes after B, the last of its equals, and before D.
  const Step kSteps[] = {
      {A, 0, {A}},
      {B, 0, {A, B}},
      {C, -1, {C, A, B}},
      {D, 1, {C, A, B, D}},
      {E, 0, {C, A, B, E, D}},
      {A, 0, {C, B, E, A, D}},  // Again: moved in front of its equals.
      {C, 2, {B, E, A, D, C}},
      {C, 2, {B, E, A, D, C}},  // Idempotent.
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(::testing::Message()
                 << "view " << step.view << " level " << step.level);
    window->activateOverlay(views[step.view], step.level);
    ExpectOverlays(*window, step.want);
    // The levels -1, 0, 1 and 2 are exact in float as well as double, so strict equality holds
    // here.
    EXPECT_EQ(window->windowLevelForOverlay(views[step.view]), step.level);
  }
}

TEST_F(OverlayWindowTest, EqualLevelsThatFloatCannotHoldKeepActivationOrder) {
  auto window = MakeWindow();
  auto a = MakeView(1);
  auto b = MakeView(2);
  window->activateOverlay(a, 0.1);
  // 0.1f is slightly larger than the double 0.1. If the stored float were compared with the
  // unrounded argument, `b` would seem to belong below `a` and the order would be 2, 1. Rounding
  // has to come before comparing.
  window->activateOverlay(b, 0.1);
  ExpectOverlays(*window, {1, 2});
  EXPECT_EQ(window->windowLevelForOverlay(a), static_cast<double>(0.1f));
}

TEST_F(OverlayWindowTest, ActivationFillsTheContainerWithAFlexibleOverlay) {
  auto window = MakeWindow();
  auto view = MakeView(1, CGRectMake(40, 50, 10, 10));
  // The frame, this flag and the mask all start out different from what is expected below, so the
  // checks can only pass if activation sets them.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  window->activateOverlay(view, 0);
  EXPECT_EQ(view->frame(), CGRectMake(0, 0, 320, 480));
  EXPECT_TRUE(view->translatesAutoresizingMaskIntoConstraints());
  EXPECT_EQ(view->autoresizingMask(), 18u);

  // A null view adds nothing and leaves the existing stack as it was.
  window->activateOverlay(nullptr, 0);
  ExpectOverlays(*window, {1});
}

TEST_F(OverlayWindowTest, AnyRemovalForgetsTheOverlayAndItsLevel) {
  auto window = MakeWindow();
  auto a = MakeView(1);
  auto b = MakeView(2);
  auto stranger = MakeView(3);
  auto outside = MakeView(4);
  // This view is a direct child of the window, not of the container. Having some place in the
  // window must not make it count as an overlay, so the calls below may not detach it.
  window->addSubview(outside);
  window->activateOverlay(a, 5);
  window->activateOverlay(b, 7);

  window->deactivateOverlay(stranger);  // Not an overlay: ignored.
  window->deactivateOverlay(outside);
  window->noteOverlayRemoved(outside);
  window->noteOverlayRemoved(nullptr);
  EXPECT_EQ(outside->superview(), window);
  ExpectOverlays(*window, {1, 2});

  // The window gets no direct call here, yet its list, levels and container have to follow.
  // Otherwise a view that removes itself would leave a stale entry behind.
  a->removeFromSuperview();  // Not through the window at all.
  ExpectOverlays(*window, {2});
  // Zero is the answer for a view that is not an overlay. The levels 5 and 7 were given above so
  // that a leftover entry cannot pass for that answer.
  EXPECT_EQ(window->windowLevelForOverlay(a), 0);

  window->deactivateOverlay(b);
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_EQ(window->windowLevelForOverlay(b), 0);
  ExpectOverlays(*window, {});
}

TEST_F(OverlayWindowTest, ContainerIsModalWhileAnyOverlayIs) {
  auto window = MakeWindow();
  auto plain = MakeView(1);
  auto modal = MakeView(2);
  // VoiceOver ignores the siblings of a modal view. Overlays sit one level below the window's
  // content, so the flag has to be carried up to the container to silence that content.
  modal->setAccessibilityViewIsModal(true);
  window->activateOverlay(plain, 0);
  EXPECT_FALSE(window->overlayView()->accessibilityViewIsModal());
  window->activateOverlay(modal, 0);
  EXPECT_TRUE(window->overlayView()->accessibilityViewIsModal());
  // The plain overlay is still active, so the flag must be worked out again from those that
  // remain, not merely cleared when the container empties.
  modal->removeFromSuperview();
  EXPECT_FALSE(window->overlayView()->accessibilityViewIsModal());
}

TEST_F(OverlayWindowTest, ContainerStaysInFrontOfContentAddedLater) {
  auto window = MakeWindow();
  window->activateOverlay(MakeView(1), 0);
  window->addSubview(MakeView(2));
  // Index 99 lies past the end of the subviews. Even a request for the very front has to end up
  // behind the container.
  window->insertSubview(MakeView(3), 99);
  ASSERT_EQ(window->subviews().size(), 3u);
  EXPECT_EQ(window->subviews().back(), window->overlayView());
}

TEST_F(OverlayWindowTest, TouchesPassThroughWhereNoOverlayTakesThem) {
  auto window = MakeWindow();
  window->makeKeyAndVisible();  // Hidden windows take no touches.
  auto content = MakeView(1, CGRectMake(0, 0, 320, 480));
  window->addSubview(content);
  // An overlay that takes no touches itself, with one button that does.
  auto overlay = MakeView(2);
  overlay->setUserInteractionEnabled(false);
  window->activateOverlay(overlay, 0);
  // The container covers the whole window, so returning the container itself as the hit view would
  // block the content below it.
  EXPECT_EQ(window->hitTest(CGPointMake(100, 100), nullptr), content);

  auto taking = MakeView(3);
  auto button = MakeView(4, CGRectMake(10, 10, 50, 50));
  taking->addSubview(button);
  window->activateOverlay(taking, 1);
  // The button spans 10 to 60 on both axes, so (20, 20) hits it and (100, 100) misses it. The
  // second point still lands on `taking`, made 10 by 10, because activation stretched it over the
  // container.
  EXPECT_EQ(window->hitTest(CGPointMake(20, 20), nullptr), button);
  EXPECT_EQ(window->hitTest(CGPointMake(100, 100), nullptr), taking);
}

TEST_F(OverlayWindowTest, BeforeVersion8TheContainerFollowsTheStatusBar) {
  PlatformSettings::Current().system_version = "7.1";
  auto window = MakeWindow();
  auto app = UIApplication::sharedApplication();
  struct Case {
    UIInterfaceOrientation orientation;
    double angle;
    CGRect bounds;
  };
  // One window goes through all the cases, ending in portrait, so each turn must replace the
  // previous transform and not add to it. Quarter turns swap the bounds to 480 by 320, which once
  // rotated cover 320 by 480 again.
  const Case kCases[] = {
      {UIInterfaceOrientationLandscapeRight, M_PI_2,
       CGRectMake(0, 0, 480, 320)},
      {UIInterfaceOrientationPortraitUpsideDown, M_PI,
       CGRectMake(0, 0, 320, 480)},
      {UIInterfaceOrientationLandscapeLeft, -M_PI_2,
       CGRectMake(0, 0, 480, 320)},
      {UIInterfaceOrientationPortrait, 0, CGRectMake(0, 0, 320, 480)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.orientation);
    app->setStatusBarOrientation(c.orientation, false);
    const CGAffineTransform t = window->overlayView()->transform();
    // A rotation matrix has the cosine in `a` and the sine in `b`: a quarter turn gives 0 and 1.
    // The tolerance absorbs rounding, since the cosine of M_PI_2 is not exactly zero.
    EXPECT_NEAR(t.a, std::cos(c.angle), 1e-6);
    EXPECT_NEAR(t.b, std::sin(c.angle), 1e-6);
    EXPECT_EQ(window->overlayView()->bounds(), c.bounds);
    // The turned container still covers the window.
    ExpectNearRect(window->overlayView()->frame(), CGRectMake(0, 0, 320, 480));
  }
}

TEST_F(OverlayWindowTest, FromVersion8OrientationLeavesTheContainerAlone) {
  auto window = MakeWindow();
  // The same turn gives a rotation of -M_PI_2 and swapped bounds in the 7.1 test; here both must
  // stay untouched.
  UIApplication::sharedApplication()->setStatusBarOrientation(
      UIInterfaceOrientationLandscapeLeft, false);
  EXPECT_TRUE(CGAffineTransformIsIdentity(window->overlayView()->transform()));
  EXPECT_EQ(window->overlayView()->bounds(), CGRectMake(0, 0, 320, 480));
}

}  // namespace
