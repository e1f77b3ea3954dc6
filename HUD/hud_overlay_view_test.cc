/*
 * Drives a real overlay view in a key window of 375 by 667 points and checks where the HUD ends up
 * and what is announced about it. The fixture's observer turns each posted change notification
 * into a record, and the tests compare these records and the view geometry with rectangles worked
 * out by hand. Keyboard, system version, device idiom and status-bar orientation are simulated,
 * and time moves only when a test advances the main run loop, so a slide or fade must be stepped
 * past its duration before its end can be checked.
 */
#include "HUD/hud_overlay_view.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "HUD/overlay_window.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/ns_value.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit_kit/pvx_keyboard_watcher.h"
#include "platform/uikit_kit/testing/kit_reset.h"
#include "platform/uikit_kit/znt_material.h"

namespace {

// This is the single-precision 0.15 widened to double. Durations are compared exactly, so a plain
// 0.15 would not match.
constexpr double kSlideDuration = 0.15000000596046448;

// A HUD that wants a fixed height and records its dismissals.
class FakeHUD : public PVXHUDMessageView {
 public:
  // The default of 60 stays under the 80-point cap, so expected rectangles can use the height as
  // it is; a test of the cap passes a larger one.
  explicit FakeHUD(CGFloat height = 60) : height_(height) {}
  CGSize sizeThatFits(CGSize size) const override {
    return {size.width, height_};
  }
  // Asks for its maximum width whatever the overlay's size, so a narrower result must come from
  // the overlay's constraints.
  CGSize intrinsicContentSize() const override {
    return {maximumWidth(), height_};
  }
  // Only records the call. The HUD stays installed, so a test can inspect the request without a
  // removal following from it.
  void dismissWithAction(
      const std::shared_ptr<PVXHUDMessageActionDisplay>& action,
      bool user_initiated) override {
    dismissals.push_back({action, user_initiated});
  }
  struct Dismissal {
    std::shared_ptr<PVXHUDMessageActionDisplay> action;
    bool user_initiated;
  };
  std::vector<Dismissal> dismissals;

 private:
  CGFloat height_;
};

std::shared_ptr<FakeHUD> MakeHUD(CGFloat height = 60) {
  auto hud = std::make_shared<FakeHUD>(height);
  hud->initWithMessage(nullptr, nullptr);
  return hud;
}

// An overlay view that counts its layout passes.
class CountingOverlayView : public PVXHUDOverlayView {
 public:
  // Counts before the base pass runs. Tests compare two readings of the counter, because set-up
  // already causes passes of its own.
  void layoutSubviews() override {
    ++layouts;
    PVXHUDOverlayView::layoutSubviews();
  }
  int layouts = 0;
};

// What one PVXOverlayDidChangeNotification said.
struct Report {
  std::string identifier;
  CGRect frame;
  double duration;
  // Empty when the notification had no curve. Curve 0 is a real value, the one rotations report,
  // so 0 could not stand for "absent".
  std::optional<NSInteger> curve;
  std::shared_ptr<CAMediaTimingFunction> timing_function;
};

// Flattens the two inner control points to x1, y1, x2, y2, so that two function objects can be
// compared by value and not by pointer. Points 0 and 3 of a timing function are fixed at (0,0) and
// (1,1) and tell nothing.
std::array<float, 4> ControlPoints(const CAMediaTimingFunction& function) {
  std::array<float, 4> points{};
  float values[2];
  function.getControlPointAtIndex(1, values);
  points[0] = values[0];
  points[1] = values[1];
  function.getControlPointAtIndex(2, values);
  points[2] = values[0];
  points[3] = values[1];
  return points;
}

class HUDOverlayViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = Alloc<UIWindow>();
    window_->initWithFrame(UIScreen::mainScreen()->bounds());
    window_->makeKeyAndVisible();
    overlay_ = Alloc<CountingOverlayView>();
    overlay_->initWithFrame(window_->bounds(), watcher_);
    // Lets the overlay follow the window's size; the landscape rectangles rely on it becoming 667
    // wide.
    overlay_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                  UIViewAutoresizingFlexibleHeight);
    window_->addSubview(overlay_);
    observer_ = New<NSObject>();
    // Registered by name with no sender filter, so posts from any overlay view land in the same
    // list, including those of a second overlay made by a test.
    NSNotificationCenter::defaultCenter()->addObserver(
        observer_,
        [this](const std::shared_ptr<NSNotification>& notification) {
          const auto& info = notification->userInfo();
          Report report;
          // Identifier, frame and duration are read unconditionally, since each notification has
          // to carry them; the curve and the timing function may be absent.
          report.identifier =
              info->objectForKeyAs<NSString>("identifier")->string();
          report.frame = info->objectForKeyAs<NSValue>("frame")->CGRectValue();
          report.duration =
              info->objectForKeyAs<NSNumber>("duration")->doubleValue();
          if (auto curve = info->objectForKeyAs<NSNumber>("curve")) {
            report.curve = curve->integerValue();
          }
          report.timing_function =
              info->objectForKeyAs<CAMediaTimingFunction>("timingFunction");
          EXPECT_EQ(notification->object(), nullptr);
          reports_.push_back(report);
        },
        PVXOverlayDidChangeNotification, nullptr);
  }

  // Shows `hud` with the slide-in and lets the slide end.
  void ShowAndSettle(const std::shared_ptr<PVXHUDMessageView>& hud) {
    // The 0.2 seconds outlast the slide of about 0.15. The show report stays in the list, so a
    // test that counts reports must allow for it.
    overlay_->showHUDView(hud, true, nullptr);
    MainRunLoop::Get().AdvanceBySeconds(0.2);
  }

  // Converts from the HUD's own bounds because its frame is relative to the container, which moves
  // with the keyboard and the offset. Needs an installed HUD.
  CGRect HUDFrameInWindow() const {
    return overlay_->HUDView()->convertRectToView(overlay_->HUDView()->bounds(),
                                                  window_);
  }

  // Declared first on purpose: members are built in order and destroyed in reverse, so the reset
  // is in place before the shared watcher is fetched and outlives the views.
  uikit_kit_testing::ScopedKitReset reset_;
  std::shared_ptr<PVXKeyboardWatcher> watcher_ =
      PVXKeyboardWatcher::sharedKeyboardWatcher();
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<CountingOverlayView> overlay_;
  std::shared_ptr<NSObject> observer_;
  std::vector<Report> reports_;
};

// A HUD asking for 120 points is cut to 80 and starts at y 587, while one asking for 50 keeps its
// height and starts at 617. The explicit layout is needed since showing without animation does not
// promise finished frames. The single subview at the end proves that the second HUD replaced the
// first.
TEST_F(HUDOverlayViewTest, OnAPhoneTheHUDSpansTheBottomAtMost80High) {
  overlay_->showHUDView(MakeHUD(120), false, nullptr);
  overlay_->layoutIfNeeded();
  EXPECT_EQ(HUDFrameInWindow(), CGRectMake(0, 667 - 80, 375, 80));
  EXPECT_FALSE(
      overlay_->HUDView()->translatesAutoresizingMaskIntoConstraints());
  EXPECT_TRUE(overlay_->containingView()->clipsToBounds());

  auto small = MakeHUD(50);
  overlay_->showHUDView(small, false, nullptr);
  overlay_->layoutIfNeeded();
  EXPECT_EQ(HUDFrameInWindow(), CGRectMake(0, 667 - 50, 375, 50));
  EXPECT_EQ(overlay_->containingView()->subviews().size(), 1u);
}

TEST_F(HUDOverlayViewTest, OnAnIPadTheHUDKeepsSideMarginsAndItsMaximumWidth) {
  PlatformSettings::Current().idiom = UIUserInterfaceIdiomPad;
  const struct {
    CGFloat overlay_width;
    // At 1024 the margins would allow 976, so the HUD's maximum width of 568 decides; at 500 they
    // allow 452, which is the smaller limit.
    CGFloat want_width;
  } kCases[] = {{1024, 568}, {500, 500 - 48}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.overlay_width);
    overlay_->setFrame(CGRectMake(0, 0, c.overlay_width, 700));
    overlay_->showHUDView(MakeHUD(), false, nullptr);
    overlay_->layoutIfNeeded();
    const CGRect frame = HUDFrameInWindow();
    EXPECT_EQ(frame.size.width, c.want_width);
    EXPECT_EQ(CGRectGetMidX(frame), c.overlay_width / 2);
    EXPECT_EQ(CGRectGetMaxY(frame), 700);
  }
}

// The margin is the larger of keyboard and offset, not their sum: 50 against 216 gives a bottom
// edge at 451, and hiding the keyboard brings back 617. The frames are read without a layout call
// because both paths lay out at once.
TEST_F(HUDOverlayViewTest, ContainerEndsAboveTheKeyboardOrTheBottomOffset) {
  overlay_->setBottomOffset(50);
  EXPECT_EQ(CGRectGetMaxY(overlay_->containingView()->frame()), 667 - 50);
  watcher_->SimulateKeyboardWillShow(216, 0.25, UIViewAnimationCurveEaseOut);
  EXPECT_EQ(CGRectGetMaxY(overlay_->containingView()->frame()), 667 - 216);
  watcher_->SimulateKeyboardWillHide(0.25, UIViewAnimationCurveEaseOut);
  EXPECT_EQ(CGRectGetMaxY(overlay_->containingView()->frame()), 667 - 50);
  overlay_->setBottomOffset(0);
  EXPECT_EQ(CGRectGetMaxY(overlay_->containingView()->frame()), 667);
  // Without a HUD none of this is reported.
  EXPECT_TRUE(reports_.empty());
}

// With a null watcher the keyboard counts as 0 even while it is up, so the HUD stays at 667 and
// then rises to 637 for an offset of 30.
TEST_F(HUDOverlayViewTest, WithoutAWatcherOnlyTheBottomOffsetLiftsTheHUD) {
  auto overlay = Alloc<PVXHUDOverlayView>();
  overlay->initWithFrame(window_->bounds(), nullptr);
  window_->addSubview(overlay);
  watcher_->SimulateKeyboardWillShow(216, 0.25, UIViewAnimationCurveEaseOut);
  overlay->showHUDView(MakeHUD(), false, nullptr);
  overlay->layoutIfNeeded();
  EXPECT_EQ(overlay->bottomConstraint()->constant(), 0);
  EXPECT_EQ(CGRectGetMaxY(overlay->HUDRectInScreenCoordinates()), 667);
  overlay->setBottomOffset(30);
  EXPECT_EQ(CGRectGetMaxY(overlay->HUDRectInScreenCoordinates()), 667 - 30);
}

TEST_F(HUDOverlayViewTest, SettingTheSameBottomOffsetAgainLaysOutNoMore) {
  overlay_->setBottomOffset(30);
  // Read after the first call, so only passes caused by the repeated value would show.
  const int layouts = overlay_->layouts;
  overlay_->setBottomOffset(30);
  EXPECT_EQ(overlay_->layouts, layouts);
  // The constant is negative because it lifts the container's bottom edge above the overlay's.
  EXPECT_EQ(overlay_->bottomConstraint()->constant(), -30);
}

TEST_F(HUDOverlayViewTest, ReportsEachMoveOfTheHUD) {
  auto hud = MakeHUD();
  overlay_->showHUDView(hud, true, nullptr);
  // The report gives the resting place, from y 607, even though the slide has only just begun.
  const CGRect shown = CGRectMake(0, 667 - 60, 375, 60);

  // Curve 7 is outside the named values 0 to 3; it has to reach the notification unchanged as an
  // integer.
  watcher_->SimulateKeyboardWillShow(216, 0.25,
                                     static_cast<UIViewAnimationCurve>(7));
  const CGRect above_keyboard = CGRectMake(0, 667 - 216 - 60, 375, 60);
  // With a duration of 0 the report carries neither a curve nor a timing function.
  watcher_->SimulateKeyboardWillChangeFrame(200, 0, UIViewAnimationCurveLinear);
  const CGRect changed = CGRectMake(0, 667 - 200 - 60, 375, 60);

  // Landscape: the interface is 667 x 375 and the HUD, 200 points above its
  // bottom edge, spans it at y 115 to 175. In the portrait-up device's space
  // the interface's bottom edge is the device's left edge (landscape right)
  // or its right edge (landscape left).
  UIApplication::sharedApplication()->setStatusBarOrientation(
      UIInterfaceOrientationLandscapeRight, true);
  // Here x runs against the interface's y, so y 115 to 175 becomes x 200 to 260.
  const CGRect quarter_turned = CGRectMake(375 - 175, 0, 60, 667);
  // Lets the turn finish, so that the next one is reported as a separate rotation.
  MainRunLoop::Get().RunUntilIdle();
  UIApplication::sharedApplication()->setStatusBarOrientation(
      UIInterfaceOrientationLandscapeLeft, true);
  // Going from landscape right straight to landscape left is a half turn, hence 0.8 seconds where
  // the quarter turn takes 0.4. Now x equals the interface's y.
  const CGRect half_turned = CGRectMake(115, 0, 60, 667);
  MainRunLoop::Get().RunUntilIdle();
  overlay_->setNeedsLayout();
  overlay_->layoutIfNeeded();  // The rotation is over: no report.

  // The run loop is not advanced afterwards, so the null rectangle must be posted when the fade
  // starts, not when the HUD is removed.
  overlay_->dismissHUDViewAnimated(true, nullptr);

  auto slide_in =
      ZNTTimingFunctionForAnimationCurve(ZNTAnimationCurveDeceleration);
  auto fade_out =
      ZNTTimingFunctionForAnimationCurve(ZNTAnimationCurveAcceleration);
  const struct {
    const char* event;
    CGRect frame;
    double duration;
    std::optional<NSInteger> curve;
    std::shared_ptr<CAMediaTimingFunction> timing_function;
  } kWant[] = {
      {"show", shown, kSlideDuration, std::nullopt, slide_in},
      {"keyboard", above_keyboard, 0.25, 7, nullptr},
      {"keyboard without animation", changed, 0, std::nullopt, nullptr},
      {"quarter turn", quarter_turned, 0.4, 0, nullptr},
      {"half turn", half_turned, 0.8, 0, nullptr},
      {"dismiss", CGRectNull, kSlideDuration, std::nullopt, fade_out},
  };
  // Must stop the test on a mismatch: the loop below indexes the expected table by the number of
  // reports and would run past its end.
  ASSERT_EQ(reports_.size(), std::size(kWant));
  for (size_t i = 0; i < reports_.size(); ++i) {
    const Report& got = reports_[i];
    SCOPED_TRACE(kWant[i].event);
    EXPECT_EQ(got.identifier, "PalvexKitHUD");
    EXPECT_EQ(got.frame, kWant[i].frame);
    EXPECT_EQ(got.duration, kWant[i].duration);
    EXPECT_EQ(got.curve, kWant[i].curve);
    // Also fatal, because the comparison below dereferences both functions once the reported one
    // is known to exist.
    ASSERT_EQ(got.timing_function == nullptr,
              kWant[i].timing_function == nullptr);
    if (got.timing_function) {
      EXPECT_EQ(ControlPoints(*got.timing_function),
                ControlPoints(*kWant[i].timing_function));
    }
  }
}

// Both completions must have run by the time the calls return, as the run loop is never advanced
// here.
TEST_F(HUDOverlayViewTest, ShowsAndDismissesWithoutAnimationSilently) {
  int completions = 0;
  overlay_->showHUDView(MakeHUD(), false, [&completions] { ++completions; });
  EXPECT_EQ(completions, 1);
  overlay_->dismissHUDViewAnimated(false, [&completions] { ++completions; });
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(overlay_->HUDView(), nullptr);
  EXPECT_TRUE(overlay_->containingView()->subviews().empty());
  EXPECT_TRUE(reports_.empty());
}

TEST_F(HUDOverlayViewTest, SlideInRisesFromBelowAndCompletesOnce) {
  auto hud = MakeHUD();
  int completions = 0;
  overlay_->showHUDView(hud, true, [&completions] { ++completions; });
  auto slide =
      ObjectAs<CABasicAnimation>(hud->layer()->animationForKey("translation"));
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->keyPath(), "transform.translation.y");
  // The slide starts one HUD height, 60 points, below the resting place, where the clipping
  // container hides the HUD entirely.
  EXPECT_EQ(ObjectAs<NSNumber>(slide->fromValue())->doubleValue(), 60);
  EXPECT_EQ(ObjectAs<NSNumber>(slide->toValue())->kind(),
            NSNumber::Kind::kFloat);
  EXPECT_EQ(slide->duration(), kSlideDuration);

  // 0.1 seconds is inside the slide and 0.2 is past it, so the two checks bracket its end.
  MainRunLoop::Get().AdvanceBySeconds(0.1);
  EXPECT_EQ(completions, 0);
  MainRunLoop::Get().AdvanceBySeconds(0.1);
  EXPECT_EQ(completions, 1);

  // Cut short: the completion still runs, once.
  overlay_->showHUDView(MakeHUD(), true, [&completions] { ++completions; });
  // Removing the animation ends it early. The full second that follows would expose a second run
  // of the completion; the expected 2 includes the one from the first slide.
  overlay_->HUDView()->layer()->removeAnimationForKey("translation");
  MainRunLoop::Get().AdvanceBySeconds(1);
  EXPECT_EQ(completions, 2);
}

TEST_F(HUDOverlayViewTest, FadeOutUninstallsTheHUDWhenItEnds) {
  auto hud = MakeHUD();
  ShowAndSettle(hud);
  bool done = false;
  overlay_->dismissHUDViewAnimated(true, [&done] { done = true; });
  // Alpha is 0 as soon as the fade begins, so it cannot tell whether the HUD has gone; the
  // superview can, and it holds until the animation ends.
  EXPECT_EQ(hud->alpha(), 0);
  MainRunLoop::Get().AdvanceBySeconds(0.1);
  EXPECT_FALSE(done);
  EXPECT_EQ(hud->superview(), overlay_->containingView());
  MainRunLoop::Get().AdvanceBySeconds(0.1);
  EXPECT_TRUE(done);
  EXPECT_EQ(hud->superview(), nullptr);
  EXPECT_EQ(overlay_->HUDView(), nullptr);
}

TEST_F(HUDOverlayViewTest, TakesOnlyTouchesOnTheHUD) {
  auto content = Alloc<UIView>();
  content->initWithFrame(window_->bounds());
  window_->insertSubview(content, 0);
  const CGPoint top = CGPointMake(100, 100);
  // The 60-point HUD covers y 607 to 667, so 650 hits it and 100 does not. The same point is tried
  // first without a HUD, when it must fall through to the content behind.
  const CGPoint bottom = CGPointMake(100, 650);
  EXPECT_FALSE(overlay_->pointInside(bottom, nullptr));
  EXPECT_EQ(window_->hitTest(bottom, nullptr), content);

  ShowAndSettle(MakeHUD());
  EXPECT_FALSE(overlay_->pointInside(top, nullptr));
  EXPECT_EQ(window_->hitTest(top, nullptr), content);
  EXPECT_TRUE(overlay_->pointInside(bottom, nullptr));
  EXPECT_EQ(window_->hitTest(bottom, nullptr), overlay_->HUDView());
}

TEST_F(HUDOverlayViewTest, EscapeGestureDismissesTheHUDUserInitiated) {
  // Without a HUD the gesture must be declined, so the overlay returns false.
  EXPECT_FALSE(overlay_->accessibilityPerformEscape());
  auto hud = MakeHUD();
  ShowAndSettle(hud);
  EXPECT_TRUE(overlay_->accessibilityPerformEscape());
  ASSERT_EQ(hud->dismissals.size(), 1u);
  EXPECT_EQ(hud->dismissals[0].action, nullptr);
  EXPECT_TRUE(hud->dismissals[0].user_initiated);
}

// Before 8.0 the overlay window turns its container on the will-change
// notification, which reaches the window and the overlay view in the order
// in which they were made; the report must give the place after the turn,
// once, in either order.
TEST_F(HUDOverlayViewTest, BeforeVersion8ARotationIsReportedOnceAfterTheTurn) {
  PlatformSettings::Current().system_version = "7.1";
  enum class Host { kPlainWindow, kOverlayWindowFirst, kOverlayViewFirst };
  // A 60-point HUD at the bottom of the turned container: upright, a half
  // turn puts it along the top of the portrait screen and a quarter turn to
  // landscape right along the left edge.
  const struct {
    const char* name;
    // Selects which object registers for the orientation notification first, and with it which one
    // hears of the turn first.
    Host host;
    UIInterfaceOrientation to;
    CGRect want;
    double duration;
  } kCases[] = {
      {"plain window, half turn", Host::kPlainWindow,
       UIInterfaceOrientationPortraitUpsideDown, CGRectMake(0, 607, 375, 60),
       0.8},
      {"overlay window made first, quarter turn", Host::kOverlayWindowFirst,
       UIInterfaceOrientationLandscapeRight, CGRectMake(0, 0, 60, 667), 0.4},
      {"overlay view made first, quarter turn", Host::kOverlayViewFirst,
       UIInterfaceOrientationLandscapeRight, CGRectMake(0, 0, 60, 667), 0.4},
      {"overlay view made first, half turn", Host::kOverlayViewFirst,
       UIInterfaceOrientationPortraitUpsideDown, CGRectMake(0, 0, 375, 60),
       0.8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case starts from portrait with the previous turn finished; otherwise the angle, and so
    // the expected duration, would depend on the case before.
    UIApplication::sharedApplication()->setStatusBarOrientation(
        UIInterfaceOrientationPortrait, false);
    MainRunLoop::Get().RunUntilIdle();
    std::shared_ptr<PVXOverlayWindow> window;
    // Kept as a lambda so that the window can be made before or after the overlay view.
    auto make_window = [&window] {
      window = Alloc<PVXOverlayWindow>();
      window->initWithFrame(UIScreen::mainScreen()->bounds());
      window->makeKeyAndVisible();
    };
    std::shared_ptr<PVXHUDOverlayView> overlay = overlay_;
    if (c.host == Host::kOverlayWindowFirst) make_window();
    if (c.host != Host::kPlainWindow) {
      overlay = Alloc<PVXHUDOverlayView>();
      overlay->initWithFrame(UIScreen::mainScreen()->bounds(), watcher_);
    }
    if (c.host == Host::kOverlayViewFirst) make_window();
    if (window) window->activateOverlay(overlay, UIWindowLevelNormal);
    overlay->showHUDView(MakeHUD(60), true, nullptr);
    MainRunLoop::Get().AdvanceBySeconds(0.2);
    // Drops the report of the slide-in, leaving only what the rotation posts.
    reports_.clear();

    UIApplication::sharedApplication()->setStatusBarOrientation(c.to, true);
    // Checked before the run loop runs again: the report has to be posted within the orientation
    // change itself. The fixture's own overlay has no HUD in the later cases and adds nothing.
    ASSERT_EQ(reports_.size(), 1u);
    const CGRect got = reports_[0].frame;
    // Compared with a tolerance because the rotated container's coordinates pass through a sine
    // and cosine transform and need not come out exact.
    EXPECT_NEAR(got.origin.x, c.want.origin.x, 1e-3);
    EXPECT_NEAR(got.origin.y, c.want.origin.y, 1e-3);
    EXPECT_NEAR(got.size.width, c.want.size.width, 1e-3);
    EXPECT_NEAR(got.size.height, c.want.size.height, 1e-3);
    EXPECT_EQ(reports_[0].duration, c.duration);
    EXPECT_EQ(reports_[0].curve, 0);
    EXPECT_EQ(overlay->rotationDuration(), c.duration);
    MainRunLoop::Get().RunUntilIdle();
    // Once the run loop has drained, -1.0 marks that no turn is under way, and the forced layout
    // below must then stay silent.
    EXPECT_EQ(overlay->rotationDuration(), -1.0);
    overlay->setNeedsLayout();
    overlay->layoutIfNeeded();
    EXPECT_EQ(reports_.size(), 1u) << "the rotation is over";
    // Removes the HUD without a report, so this overlay cannot add one during the next case's
    // turn.
    overlay->dismissHUDViewAnimated(false, nullptr);
    if (window) window->setHidden(true);
  }
}

}  // namespace
