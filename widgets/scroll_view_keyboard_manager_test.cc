#include "widgets/scroll_view_keyboard_manager.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_controls.h"
#include "platform/uikit_kit/pvx_keyboard_watcher.h"
#include "platform/uikit_kit/testing/kit_reset.h"

namespace {

constexpr NSTimeInterval kKeyboardDuration = 0.25;

// A view that can take the keyboard's input.
class Field : public UIView {
 public:
  // A plain UIView refuses first-responder status, and the manager would then find no default
  // target.
  bool canBecomeFirstResponder() const override { return true; }
};

// Answers the target-view question with `target` and the padding with
// `padding`, each only when set to; counts the target-view questions.
class Delegate : public NSObject, public PVXScrollViewKeyboardManagerDelegate {
 public:
  bool respondsToSelector(const std::string& selector) const override {
    if (selector == "keyboardManagerTargetViewForScrollView:") {
      return answers_target;
    }
    if (selector == "keyboardManagerTargetViewPaddingForScrollView:") {
      return answers_padding;
    }
    // Any other selector is refused, so nothing else is asked of this delegate.
    return false;
  }
  std::shared_ptr<UIView> keyboardManagerTargetViewForScrollView(
      const std::shared_ptr<UIScrollView>& /*scroll_view*/) override {
    // The manager asks for its target once per applied update, so this count is also the number of
    // updates that got that far.
    ++target_questions;
    return target;
  }
  CGFloat keyboardManagerTargetViewPaddingForScrollView(
      const std::shared_ptr<UIScrollView>& /*scroll_view*/) override {
    return padding;
  }

  // The flags are separate from the values, so a test can answer with a null target, which is not
  // the same as leaving the question unanswered.
  bool answers_target = false;
  bool answers_padding = false;
  std::shared_ptr<UIView> target;
  CGFloat padding = 0;
  int target_questions = 0;
};

// A full-screen window (375 x 667) holding a full-size scroll view.
class ScrollViewKeyboardManagerTest : public ::testing::Test {
 protected:
  ScrollViewKeyboardManagerTest() {
    window_ = Alloc<UIWindow>();
    window_->initWithFrame(UIScreen::mainScreen()->bounds());
    window_->makeKeyAndVisible();
    scroll_view_ = Alloc<UIScrollView>();
    scroll_view_->initWithFrame(window_->bounds());
    // Content of 2000 points leaves 1333 to scroll in a 667-point window, well beyond the offsets
    // used here.
    scroll_view_->setContentSize(CGSizeMake(375, 2000));
    window_->addSubview(scroll_view_);
  }

  // Adds a field at content y `top`, `height` high, to the scroll view.
  std::shared_ptr<Field> AddField(CGFloat top, CGFloat height) {
    // The position is in content coordinates: the field's place on screen is `top` less the
    // current offset.
    auto field = Alloc<Field>();
    field->initWithFrame(CGRectMake(20, top, 200, height));
    scroll_view_->addSubview(field);
    return field;
  }

  static PVXKeyboardWatcher& Keyboard() {
    return *PVXKeyboardWatcher::sharedKeyboardWatcher();
  }
  static void Show(CGFloat height) {
    // Posting only schedules the manager's update; draining the loop makes its effect visible when
    // the helper returns.
    Keyboard().SimulateKeyboardWillShow(height, kKeyboardDuration,
                                        UIViewAnimationCurveEaseInOut);
    MainRunLoop::Get().RunUntilIdle();
  }
  static void ChangeTo(CGFloat height) {
    Keyboard().SimulateKeyboardWillChangeFrame(height, kKeyboardDuration,
                                               UIViewAnimationCurveEaseInOut);
    MainRunLoop::Get().RunUntilIdle();
  }
  static void Hide() {
    Keyboard().SimulateKeyboardWillHide(kKeyboardDuration,
                                        UIViewAnimationCurveEaseInOut);
    MainRunLoop::Get().RunUntilIdle();
  }

  CGFloat Offset() const { return scroll_view_->contentOffset().y; }
  // Compares both insets with one number, so a test that starts from other values must give both
  // the same start.
  void ExpectBottomInsets(CGFloat bottom) const {
    EXPECT_EQ(scroll_view_->contentInset().bottom, bottom);
    EXPECT_EQ(scroll_view_->scrollIndicatorInsets().bottom, bottom);
  }

  // Declared first, so it is constructed before the window and scroll view pointers and destroyed
  // after them.
  uikit_kit_testing::ScopedKitReset reset_;
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UIScrollView> scroll_view_;
};

TEST_F(ScrollViewKeyboardManagerTest,
       BurstInOneTurnGivesOneUpdateWithLastInfo) {
  auto delegate = std::make_shared<Delegate>();
  delegate->answers_target = true;
  // The field ends at 500, below the final keyboard top of 417, so the update has to scroll: to
  // 460 - (667 - 250 - 10 - 40) = 93. That gives the scroll animation examined at the end.
  delegate->target = AddField(460, 40);
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, delegate);

  // Posted straight to the watcher: Show and ChangeTo would drain the loop after each one and
  // nothing would be coalesced.
  Keyboard().SimulateKeyboardWillShow(200, 0.1, UIViewAnimationCurveEaseIn);
  Keyboard().SimulateKeyboardWillChangeFrame(220, 0.2,
                                             UIViewAnimationCurveEaseOut);
  Keyboard().SimulateKeyboardWillChangeFrame(250, 0.3,
                                             UIViewAnimationCurveLinear);
  EXPECT_EQ(delegate->target_questions, 0);  // Nothing before the next turn.
  ExpectBottomInsets(0);

  MainRunLoop::Get().RunUntilIdle();
  // One question for three notifications: the two earlier requests were cancelled, not run with
  // stale values.
  EXPECT_EQ(delegate->target_questions, 1);
  ExpectBottomInsets(250);
  const std::shared_ptr<CAAnimation> scroll =
      scroll_view_->layer()->animationForKey("bounds");
  ASSERT_NE(scroll, nullptr);
  // The third notification's duration, read in single precision.
  EXPECT_EQ(scroll->duration(), static_cast<double>(0.3f));
}

TEST_F(ScrollViewKeyboardManagerTest, InsetsGrowByTheCoveredPartAndComeBack) {
  // Starting from 5 shows that the manager adds to existing insets and does not overwrite or clear
  // them.
  scroll_view_->setContentInset(UIEdgeInsetsMake(0, 0, 5, 0));
  scroll_view_->setScrollIndicatorInsets(UIEdgeInsetsMake(0, 0, 5, 0));
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);

  // Without a first responder the offset follows the inset change.
  Show(200);
  ExpectBottomInsets(205);
  EXPECT_EQ(Offset(), 200);
  ChangeTo(250);
  // Only the 50-point difference is added to the 205 already there. Adding the full 250 again
  // would give 455.
  ExpectBottomInsets(255);
  EXPECT_EQ(Offset(), 250);
  EXPECT_EQ(pvx_keyboardManager(scroll_view_)->insetBottomDelta(), 250);
  Hide();
  ExpectBottomInsets(5);
  // One hide undoes both scrolls, 200 and 50, because the offset delta is a running sum.
  EXPECT_EQ(Offset(), 0);
  EXPECT_EQ(pvx_keyboardManager(scroll_view_)->insetBottomDelta(), 0);
  EXPECT_EQ(pvx_keyboardManager(scroll_view_)->contentOffsetYDelta(), 0);
}

TEST_F(ScrollViewKeyboardManagerTest,
       ScrollsTheFirstResponderAboveTheKeyboard) {
  // A 200-point keyboard leaves 467 points visible; the padding is 10.
  struct Case {
    const char* name;
    CGFloat start_offset, field_top, field_height, want_offset;
  };
  const Case kCases[] = {
      {"already 10 above", 0, 417, 40, 0},
      {"only 5 above", 0, 422, 40, 5},  // Bottom at 462 - 5 = 467 - 10.
      {"just under", 0, 460, 40, 43},   // Bottom at 500 - 43 = 467 - 10.
      {"just under, scrolled", 30, 490, 40, 73},
      {"taller than the room", 0, 100, 500, 100},  // Top at the visible top.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scroll_view_->setContentOffset(CGPointMake(0, c.start_offset));
    std::shared_ptr<Field> field = AddField(c.field_top, c.field_height);
    ASSERT_TRUE(field->becomeFirstResponder());
    pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);

    Show(200);
    EXPECT_EQ(Offset(), c.want_offset);
    ExpectBottomInsets(200);
    Hide();
    EXPECT_EQ(Offset(), c.start_offset);
    ExpectBottomInsets(0);

    pvx_stopHandlingKeyboardEvents(scroll_view_);
    field->removeFromSuperview();
  }
}

TEST_F(ScrollViewKeyboardManagerTest, DelegateChoosesTargetAndPadding) {
  // A first responder is present on purpose: falling back to it would give an offset of 43, which
  // tells a null answer from no answer.
  AddField(460, 40)->becomeFirstResponder();
  auto delegate = std::make_shared<Delegate>();
  delegate->answers_target = true;  // With null: no target at all.
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, delegate);
  // The reference stays valid because the scroll view owns the manager and nothing detaches it in
  // this test.
  PVXScrollViewKeyboardManager& manager = *pvx_keyboardManager(scroll_view_);
  EXPECT_EQ(manager.viewToScroll(), nullptr);
  // The delegate has not claimed the padding selector, so the default applies and not its own 0.
  EXPECT_EQ(manager.targetOffset(), 10.0);

  // Not the first responder's 43: without a target the offset follows the
  // insets.
  Show(200);
  ExpectBottomInsets(200);
  EXPECT_EQ(Offset(), 200);
  Hide();
  EXPECT_EQ(Offset(), 0);

  // Placed exactly like the first field, so the change from 43 to 53 comes from the padding alone.
  delegate->target = AddField(460, 40);
  delegate->answers_padding = true;
  delegate->padding = 20;
  Show(200);
  EXPECT_EQ(Offset(), 53);  // Bottom at 500 - 53 = 467 - 20.
}

TEST_F(ScrollViewKeyboardManagerTest, UserScrollIsKeptWhenTheKeyboardLeaves) {
  AddField(460, 40)->becomeFirstResponder();
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
  Show(200);
  ASSERT_EQ(Offset(), 43);

  // The offset no longer equals the 43 recorded after the manager's scroll, so the restore leaves
  // it. The insets come back all the same.
  scroll_view_->setContentOffset(CGPointMake(0, 120));
  Hide();
  ExpectBottomInsets(0);
  EXPECT_EQ(Offset(), 120);
}

TEST_F(ScrollViewKeyboardManagerTest, InsetIsTheOverlapWithTheKeyboardOnly) {
  struct Case {
    const char* name;
    CGRect frame;  // In a container at y 50 of the window.
    CGFloat want_inset;
  };
  // With the container at 50, the first frame spans 100 to 500 in the window, 33 past the
  // keyboard's top at 467. The second ends at 350 and has an empty overlap. The third starts at
  // 480 and takes the early return. The last two reach 0 by different paths.
  const Case kCases[] = {
      {"bottom 33 under the keyboard", CGRectMake(0, 50, 375, 400), 33},
      {"ends above the keyboard", CGRectMake(0, 0, 375, 300), 0},
      {"starts below the keyboard's top", CGRectMake(0, 430, 375, 100), 0},
  };
  auto container = Alloc<UIView>();
  // The shifted container makes the coordinate conversion count: unconverted, the first frame
  // would end at 450 and not reach the keyboard.
  container->initWithFrame(CGRectMake(0, 50, 375, 617));
  window_->addSubview(container);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    scroll_view_->setFrame(c.frame);
    container->addSubview(scroll_view_);
    pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
    Show(200);
    ExpectBottomInsets(c.want_inset);
    // No field is the first responder, so the offset follows the inset change.
    EXPECT_EQ(Offset(), c.want_inset);
    Hide();
    pvx_stopHandlingKeyboardEvents(scroll_view_);
  }
}

TEST_F(ScrollViewKeyboardManagerTest, ScrollViewInNoWindowIsLeftAlone) {
  // The manager still attaches and schedules its update, which then stops at the window check.
  scroll_view_->removeFromSuperview();
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
  Show(200);
  ExpectBottomInsets(0);
  EXPECT_EQ(Offset(), 0);
}

TEST_F(ScrollViewKeyboardManagerTest, ScrollViewMayGoWithAnUpdatePending) {
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
  // A strong pointer here would keep the manager alive and defeat both expiry checks.
  std::weak_ptr<PVXScrollViewKeyboardManager> manager =
      pvx_keyboardManager(scroll_view_);
  Show(200);
  Keyboard().SimulateKeyboardWillChangeFrame(250, kKeyboardDuration,
                                             UIViewAnimationCurveEaseInOut);
  // The window and the fixture each hold the scroll view, so both references have to go.
  scroll_view_->removeFromSuperview();
  scroll_view_.reset();
  EXPECT_FALSE(manager.expired());  // The pending update holds it.
  // The update finds no scroll view and returns; dropping the finished request releases the
  // manager.
  MainRunLoop::Get().RunUntilIdle();
  EXPECT_TRUE(manager.expired());
}

TEST_F(ScrollViewKeyboardManagerTest, DetachingWhileTheKeyboardIsUpRestores) {
  AddField(460, 40)->becomeFirstResponder();
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
  Show(200);
  ASSERT_EQ(Offset(), 43);

  // A new start replaces the manager; the old one restores as it goes.
  std::weak_ptr<PVXScrollViewKeyboardManager> first =
      pvx_keyboardManager(scroll_view_);
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
  EXPECT_TRUE(first.expired());
  // Back to zero although the keyboard is still up: the new manager does nothing until it is
  // notified.
  ExpectBottomInsets(0);
  EXPECT_EQ(Offset(), 0);

  // The same height as before still has an effect, because the new manager starts with a delta of
  // 0 and applies the full 200.
  ChangeTo(200);
  ASSERT_EQ(Offset(), 43);
  pvx_stopHandlingKeyboardEvents(scroll_view_);
  EXPECT_EQ(pvx_keyboardManager(scroll_view_), nullptr);
  ExpectBottomInsets(0);
  EXPECT_EQ(Offset(), 0);

  // Nobody listens any more.
  ChangeTo(250);
  ExpectBottomInsets(0);
}

TEST_F(ScrollViewKeyboardManagerTest, AGoneManagerIsNoLongerRegistered) {
  // Before 9.0 a notification that reaches a freed observer crashes.
  PlatformSettings::Current().system_version = "8.4";
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
  std::weak_ptr<PVXScrollViewKeyboardManager> manager =
      pvx_keyboardManager(scroll_view_);
  pvx_stopHandlingKeyboardEvents(scroll_view_);
  ASSERT_TRUE(manager.expired());
  Show(200);
  Hide();
  ExpectBottomInsets(0);
}

TEST_F(ScrollViewKeyboardManagerTest, TheScrollFollowsTheKeyboardWithoutDelay) {
  AddField(460, 40)->becomeFirstResponder();
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
  Show(200);
  ASSERT_EQ(Offset(), 43);
  // Halfway through the keyboard's animation the view is on its way.
  MainRunLoop::Get().AdvanceBySeconds(kKeyboardDuration / 2);
  const CGFloat shown =
      scroll_view_->layer()->presentationLayer()->bounds().origin.y;
  EXPECT_GT(shown, 0);
  EXPECT_LT(shown, 43);
}

TEST_F(ScrollViewKeyboardManagerTest, DetachingWithAnUpdatePendingRestores) {
  AddField(460, 40)->becomeFirstResponder();
  pvx_startHandlingKeyboardEventsWithDelegate(scroll_view_, nullptr);
  std::weak_ptr<PVXScrollViewKeyboardManager> manager =
      pvx_keyboardManager(scroll_view_);
  Show(200);
  ASSERT_EQ(Offset(), 43);

  // The frame change is still waiting for the next turn when the manager
  // is detached: it goes at once, restoring, and the update never runs.
  Keyboard().SimulateKeyboardWillChangeFrame(250, kKeyboardDuration,
                                             UIViewAnimationCurveEaseInOut);
  pvx_stopHandlingKeyboardEvents(scroll_view_);
  // Checked before the loop runs, so the release cannot be due to the pending update finishing.
  EXPECT_TRUE(manager.expired());
  ExpectBottomInsets(0);
  EXPECT_EQ(Offset(), 0);
  // Draining the loop afterwards shows that no late update brings the insets back.
  MainRunLoop::Get().RunUntilIdle();
  ExpectBottomInsets(0);
  EXPECT_EQ(Offset(), 0);
}

TEST_F(ScrollViewKeyboardManagerTest, KeyboardBandSwapsSidesInOldLandscape) {
  struct Case {
    const char* version;
    UIDeviceOrientation orientation;
    CGRect want;
  };
  // The window is 375 x 667 throughout; only the arithmetic swaps sides. With 7.1 in landscape the
  // height counts as 375, so the band starts at 375 - 200 = 175 and is 667 wide. Portrait on 7.1
  // and landscape on 9.3 show that both conditions are needed.
  const Case kCases[] = {
      {"9.3", UIDeviceOrientationPortrait, CGRectMake(0, 467, 375, 200)},
      {"9.3", UIDeviceOrientationLandscapeLeft, CGRectMake(0, 467, 375, 200)},
      {"7.1", UIDeviceOrientationPortrait, CGRectMake(0, 467, 375, 200)},
      {"7.1", UIDeviceOrientationLandscapeLeft, CGRectMake(0, 175, 667, 200)},
      {"7.1", UIDeviceOrientationLandscapeRight, CGRectMake(0, 175, 667, 200)},
  };
  // Not attached to the scroll view: the band depends on just the window, the offset and the
  // device, so no keyboard has to be shown.
  auto manager = Alloc<PVXScrollViewKeyboardManager>();
  manager->initWithScrollView(scroll_view_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.version) + " " + std::to_string(c.orientation));
    PlatformSettings::Current().system_version = c.version;
    UIDevice::currentDevice()->setOrientation(c.orientation);
    EXPECT_EQ(manager->keyboardFrameForWindow(window_, 200), c.want);
  }
  // Without a window the size is zero, which puts the band's top at 0 - 200.
  EXPECT_EQ(manager->keyboardFrameForWindow(nullptr, 200),
            CGRectMake(0, -200, 0, 200));
  // The toolkit's reset leaves the device where it was.
  UIDevice::currentDevice()->setOrientation(UIDeviceOrientationPortrait);
}

}  // namespace
