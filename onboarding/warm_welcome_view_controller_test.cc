/*
 * Drives a WarmWelcomeViewController through the UIKit platform layer and checks its stored flag,
 * its two buttons, its subviews and frames, and its rendered picture. The tests put the screen in
 * a window or a navigation stack and then read its views or simulate a tap. What a tap did is read
 * from state outside the controller: the scanner's recorded requests or the application's opened
 * URLs. That state and the page address are shared, so the checks depend on starting from known
 * values.
 */
#include "onboarding/warm_welcome_view_controller.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "onboarding/testing/screen_test_environment.h"
#include "platform/uikit/ns_user_defaults.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit_kit/kit_modules.h"

namespace {

class WarmWelcomeTest : public onboarding_testing::ScreenTest {
 protected:
  // The page address is set through a static method and so outlives the controller. Restoring it
  // here, which happens even when an ASSERT ends a test early, keeps one test's address out of the
  // next.
  ~WarmWelcomeTest() override {
    WarmWelcomeViewController::setGetViewerPageAddress(
        WarmWelcomeViewController::kDefaultGetViewerPageAddress);
  }

  // Shows a welcome screen filling a window and lays it out.
  std::shared_ptr<WarmWelcomeViewController> ShowWelcome() {
    auto welcome = New<WarmWelcomeViewController>();
    // Callers read frames as soon as this returns, without a layout call of their own.
    ShowInWindow(welcome);
    return welcome;
  }

  // Sends the event straight to the control's targets, without hit testing, then drains the main
  // run loop so that work the handler queued there is done before the caller checks results.
  static void Tap(UIControl& control) {
    control.sendActionsForControlEvents(UIControlEventTouchUpInside);
    MainRunLoop::Get().RunUntilIdle();
  }
};

TEST_F(WarmWelcomeTest, SeenFlagIsSetOnlyByTheHost) {
  // Holds only if no earlier test left the flag behind, since the setter used below writes to the
  // standard defaults.
  EXPECT_FALSE(WarmWelcomeViewController::hasSeenWarmWelcome());

  auto welcome = New<WarmWelcomeViewController>();
  ShowInNavigation({welcome});
  Tap(*welcome->nextFAB());
  EXPECT_FALSE(WarmWelcomeViewController::hasSeenWarmWelcome());

  WarmWelcomeViewController::setHasSeenWarmWelcome();
  EXPECT_TRUE(WarmWelcomeViewController::hasSeenWarmWelcome());
  // Reads the key by its literal name: renaming it would forget the flag on devices that already
  // stored it.
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey(
      "kHasSeenWarmWelcomeKey"));
  // Drops the shared defaults object, so the next check has to see what was stored, not what the
  // old object held in memory.
  NSUserDefaults::resetStandardUserDefaults();  // As after a restart.
  EXPECT_TRUE(WarmWelcomeViewController::hasSeenWarmWelcome());
}

TEST_F(WarmWelcomeTest, NextButtonShowsTheScannerOverTheControllerBelow) {
  struct Case {
    size_t welcome_position;  // 1 for the root.
    size_t shown_over;        // The position the scanner is shown over.
  };
  // At the root nothing lies below, so the welcome screen itself is expected; higher up it is the
  // controller directly beneath. For {3, 2} the loop pushes two plain controllers, the welcome
  // screen becomes stack[2], and the request must name stack[1].
  const Case kCases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.welcome_position);
    // Requests are recorded statically; one left from the previous case would break the count of
    // exactly one.
    QRScanViewController::ResetForTesting();
    std::vector<std::shared_ptr<UIViewController>> stack;
    for (size_t i = 1; i < c.welcome_position; ++i) {
      stack.push_back(New<UIViewController>());
    }
    auto welcome = New<WarmWelcomeViewController>();
    stack.push_back(welcome);
    ShowInNavigation(stack);

    Tap(*welcome->nextFAB());
    const std::vector<std::shared_ptr<UIViewController>> requests =
        QRScanViewController::RequestsForTesting();
    // Guards requests[0] below; a failure here ends the whole test, remaining cases included.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], stack[c.shown_over - 1]);
  }
}

TEST_F(WarmWelcomeTest, NextButtonOutsideANavigationStackShowsOverNothing) {
  std::shared_ptr<WarmWelcomeViewController> welcome = ShowWelcome();
  Tap(*welcome->nextFAB());
  const std::vector<std::shared_ptr<UIViewController>> requests =
      QRScanViewController::RequestsForTesting();
  // The tap still makes a request without a navigation stack, but it names no controller.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], nullptr);
}

TEST_F(WarmWelcomeTest, GetViewerButtonOpensTheConfiguredPage) {
  std::shared_ptr<WarmWelcomeViewController> welcome = ShowWelcome();
  Tap(*welcome->getCorvalaButton());
  // Changed while the screen is already showing: the same button must open the new page, so the
  // address has to be looked up at tap time.
  WarmWelcomeViewController::setGetViewerPageAddress(
      "https://viewers.example/shop");
  Tap(*welcome->getCorvalaButton());
  EXPECT_EQ(UIApplication::sharedApplication()->openedURLs(),
            (std::vector<std::string>{
                WarmWelcomeViewController::kDefaultGetViewerPageAddress,
                "https://viewers.example/shop"}));
}

TEST_F(WarmWelcomeTest, BuildsItsNineSubviewsBackToFront) {
  std::shared_ptr<WarmWelcomeViewController> welcome = ShowWelcome();
  const std::vector<std::shared_ptr<UIView>> expected = {
      welcome->panoImageView(),   welcome->appLogoView(),
      welcome->titleLabel(),      welcome->descriptionLabel(),
      welcome->nextFAB(),         welcome->footerView(),
      welcome->noViewerLabel(),   welcome->dividerLineView(),
      welcome->getCorvalaButton()};
  // Compares pointers, so an extra, missing or reordered subview fails, as does a different view
  // in the same place.
  EXPECT_EQ(welcome->view()->subviews(), expected);

  const struct {
    const char* name;
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIColor> want;
  } kColors[] = {
      {"card", welcome->view(), GlobalBackgroundColor()},
      {"panorama", welcome->panoImageView(), UIColor::orangeColor()},
      {"footer", welcome->footerView(), GlobalFooterColor()},
      {"divider", welcome->dividerLineView(), GlobalDividerColor()},
  };
  for (const auto& c : kColors) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.view->backgroundColor(), nullptr);
    // Compares color values, because equal colors may be separate objects.
    EXPECT_TRUE(c.view->backgroundColor()->isEqual(*c.want));
  }

  ASSERT_NE(welcome->panoImageView()->loadedImage(), nullptr);
  EXPECT_EQ(welcome->panoImageView()->loadedImage()->renderingMode(),
            UIImageRenderingModeAlwaysOriginal);
  EXPECT_EQ(welcome->panoImageView()->autoresizingMask(), 50u);
  ASSERT_NE(welcome->appLogoView()->image(), nullptr);
  EXPECT_EQ(welcome->appLogoView()->image()->renderingMode(),
            UIImageRenderingModeAlwaysOriginal);
  EXPECT_EQ(welcome->titleLabel()->text(), VrLocalization::stringForId(5));
  EXPECT_EQ(welcome->descriptionLabel()->text(),
            VrLocalization::stringForId(4));
  EXPECT_EQ(welcome->descriptionLabel()->numberOfLines(), 0);
  EXPECT_EQ(welcome->noViewerLabel()->text(), VrLocalization::stringForId(10));
  EXPECT_EQ(welcome->getCorvalaButton()->titleForState(UIControlStateNormal),
            VrLocalization::stringForId(13));
  EXPECT_TRUE(welcome->nextFAB()->isFloating());
  EXPECT_FALSE(welcome->nextFAB()->isMiniSize());
  EXPECT_NE(welcome->nextFAB()->imageForState(UIControlStateNormal), nullptr);
  EXPECT_FALSE(welcome->getCorvalaButton()->isFloating());

  EXPECT_EQ(welcome->preferredStatusBarStyle(), 1);
  EXPECT_EQ(welcome->supportedInterfaceOrientations(), 2u);
}

TEST_F(WarmWelcomeTest, LayoutKeepsTheNextButtonOnThePanoramasEdge) {
  const CGSize kScreens[] = {{375, 667}, {320, 568}};
  for (const CGSize screen : kScreens) {
    SCOPED_TRACE(testing::Message() << screen.width << "x" << screen.height);
    // Set before the screen is shown, since the expected frames below are derived from this size.
    PlatformSettings::Current().screen_size = screen;
    std::shared_ptr<WarmWelcomeViewController> welcome = ShowWelcome();
    const CGFloat w = screen.width;
    const CGFloat h = screen.height;
    const CGFloat p = kCardContentPadding;

    const CGRect pano = welcome->panoImageView()->frame();
    EXPECT_EQ(pano, CGRectMake(0, 0, w, h - kCardViewHeight));
    const CGRect next = welcome->nextFAB()->frame();
    // Without this, a button of zero height lying on the edge would also pass the center check.
    EXPECT_GT(next.size.height, 0);
    EXPECT_EQ(CGRectGetMidY(next), CGRectGetMaxY(pano));
    EXPECT_EQ(CGRectGetMaxX(next), w - p);

    const std::shared_ptr<UIImage>& logo = welcome->appLogoView()->image();
    EXPECT_EQ(welcome->appLogoView()->frame(),
              CGRectMake(p, StatusBarHeight() + 72, logo->size().width,
                         logo->size().height));
    const CGRect title = welcome->titleLabel()->frame();
    EXPECT_EQ(title.origin, (CGPoint{p, CGRectGetMaxY(pano) + p}));
    EXPECT_GT(title.size.width, 0);
    const CGRect description = welcome->descriptionLabel()->frame();
    EXPECT_EQ(description.origin, (CGPoint{p, CGRectGetMaxY(title) + 12}));

    const CGRect footer = welcome->footerView()->frame();
    EXPECT_EQ(footer,
              CGRectMake(0, h - kFooterViewHeight, w, kFooterViewHeight));
    // The footer is checked from the right: the margin fixes the button's right edge, and the
    // divider and label are measured from its left edge.
    const CGRect button = welcome->getCorvalaButton()->frame();
    EXPECT_EQ(CGRectGetMaxX(button), w - kActionButtonMargin);
    EXPECT_EQ(CGRectGetMidY(button), CGRectGetMidY(footer));
    const CGRect divider = welcome->dividerLineView()->frame();
    EXPECT_EQ(divider.size, (CGSize{1, kDividerLineViewHeight}));
    EXPECT_EQ(divider.origin.x, button.origin.x - kActionButtonMargin);
    EXPECT_EQ(CGRectGetMidY(divider), CGRectGetMidY(footer));
    const CGRect no_viewer = welcome->noViewerLabel()->frame();
    EXPECT_EQ(no_viewer.origin.x, p);
    // The label ends kStandardMargin before the button, and subtracting its own left edge p gives
    // the width. A wider button therefore narrows the label instead of overlapping it.
    EXPECT_EQ(no_viewer.size.width, button.origin.x - kStandardMargin - p);
    EXPECT_EQ(CGRectGetMidY(no_viewer), CGRectGetMidY(footer));
  }
}

TEST_F(WarmWelcomeTest, LongDescriptionWrapsWithinTheCardAndGrowsDown) {
  std::shared_ptr<WarmWelcomeViewController> welcome = ShowWelcome();
  const CGRect short_frame = welcome->descriptionLabel()->frame();

  std::string long_text;
  // Twelve copies of 28 characters give 336, enough to need several lines.
  for (int i = 0; i < 12; ++i) long_text += "A viewer shows it in depth. ";
  welcome->descriptionLabel()->setText(long_text);
  // layoutIfNeeded acts only on a view marked as needing layout; together the two calls update the
  // frames before they are read.
  welcome->view()->setNeedsLayout();
  welcome->view()->layoutIfNeeded();

  const CGRect long_frame = welcome->descriptionLabel()->frame();
  const CGFloat width = welcome->view()->bounds().size.width;
  EXPECT_EQ(long_frame.origin, short_frame.origin);
  EXPECT_LE(long_frame.size.width, width - 2 * kCardContentPadding);
  // Wrapped lines may stop short of the full width, but a label squeezed into a narrow column
  // would pass the height check too, so over half the width must be used.
  EXPECT_GT(long_frame.size.width, (width - 2 * kCardContentPadding) / 2);
  EXPECT_GT(long_frame.size.height, 2 * short_frame.size.height);
}

TEST_F(WarmWelcomeTest, MatchesItsGoldenSnapshot) {
  std::shared_ptr<WarmWelcomeViewController> welcome = ShowWelcome();
  // The file is named for a 375x667 screen; this test sets no size and relies on the one the
  // fixture provides.
  EXPECT_EQ(MatchGoldenImage(SnapshotView(welcome->view()->window(), 2),
                             "testdata/warm_welcome_375x667.png"),
            "");
}

}  // namespace
