/*
 * Drives the HUD manager through its public class methods and the main queue's simulated clock,
 * then inspects the shared instance reached through Desk(). Most calls only queue work, so a test
 * has to run the loop before it looks at the result. Completion and action handlers append to one
 * log, which lets tests check the order of events as well as the text on screen. Times given to
 * RunTo are absolute, and expected moments are sums of the slide, duration and fade lengths. Later
 * tests cover where the overlay is placed, rotation, the keyboard and whether buttons can be
 * reached.
 */
#include "HUD/pvx_notice_desk.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HUD/hud_overlay_view.h"
#include "HUD/overlay_window.h"
#include "HUD/testing/notice_desk_test_fixture.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/ns_notification_center.h"
#include "platform/uikit/ns_value.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/snapshot.h"
#include "platform/uikit/ui_accessibility.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit_kit/pvx_keyboard_watcher.h"
#include "platform/uikit_kit/pvx_message_view.h"
#include "platform/uikit_kit/testing/kit_reset.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Timing of one message with the default view: the slide-in ends 0.15 s
// after it is shown, the view fades its content for 0.1 s before it calls
// its dismiss handler, and the fade-out takes 0.15 s more.
constexpr double kSlide = 0.15;
constexpr double kViewFade = 0.1;

class NoticeDeskTest : public hud_testing::NoticeDeskTestFixture {
 protected:
  // Returns a message whose completion handler logs "<text>:<flag>".
  std::shared_ptr<PVXHUDMessage> Message(
      const std::string& text, std::optional<std::string> category = {},
      double duration = 1) {
    auto message = PVXHUDMessage::messageWithText(text);
    // Messages without a category do not replace one another, which is why A, B and C in the first
    // test all get a turn.
    message->setCategory(std::move(category));
    message->setDuration(duration);
    // The text is captured by value, but `this` is a plain pointer, so the handler must not run
    // after the fixture is gone.
    message->setCompletionHandler([this, text](bool user_interaction) {
      log_.push_back(text + (user_interaction ? ":true" : ":false"));
    });
    return message;
  }

  std::shared_ptr<PVXHUDMessageAction> Action(const std::string& title) {
    auto action = New<PVXHUDMessageAction>();
    action->setTitle(title);
    // Titles go into the same log as completions, so a test can see that an action ran before its
    // message completed.
    action->setHandler([this, title] { log_.push_back(title); });
    return action;
  }

  // The text of the message shown now, or "" when none is.
  static std::string Shown() {
    // A HUD counts as shown until its fade-out ends, so this still returns the old text after the
    // completion handler has run.
    const auto& hud = Desk()->currentHUD();
    if (!hud) return "";
    return ObjectAs<PVXHUDMessage>(hud->message())->text();
  }

  // Runs the main queue up to `seconds` on its clock.
  static void RunTo(double seconds) {
    // Work that is already due runs even when the clock does not move. That makes RunTo(0) useful
    // right after a call, and a repeated RunTo(5) still carries out a resume made in between. A
    // time in the past never turns the clock back.
    MainRunLoop::Get().RunUntilIdle();
    const double now = MainRunLoop::Get().now_seconds();
    if (seconds > now) MainRunLoop::Get().AdvanceBySeconds(seconds - now);
  }

  // A visible overlay window filling the screen, with a plain content view.
  std::shared_ptr<PVXOverlayWindow> MakeOverlayWindow() {
    auto window = Alloc<PVXOverlayWindow>();
    window->initWithFrame(UIScreen::mainScreen()->bounds());
    window->setRootViewController(New<UIViewController>());
    window->makeKeyAndVisible();
    return window;
  }

  // Shared by messages and actions, in the order their handlers ran.
  std::vector<std::string> log_;
};

TEST_F(NoticeDeskTest, ShowsMessagesOneAfterAnotherEachAfterTheLastFadedOut) {
  auto window = MakeOverlayWindow();
  PVXNoticeDesk::showMessage(Message("A"));
  PVXNoticeDesk::showMessage(Message("B"));
  PVXNoticeDesk::showMessage(Message("C"));
  EXPECT_EQ(Shown(), "");  // Nothing happens during the calls.

  // Each message: slide-in, 1 s on screen, the view's fade, the fade-out.
  const double kCycle = kSlide + 1 + kViewFade + kSlide;
  // One cycle is 0.15 + 1 + 0.1 + 0.15 = 1.4 s. A's completion handler runs at 1.25, before the
  // fade-out, so at 1.39 the log already has A while its HUD is still up. B may only appear after
  // 1.4.
  RunTo(0);
  EXPECT_EQ(Shown(), "A");
  EXPECT_TRUE(Desk()->showingMessage());
  RunTo(kCycle - 0.01);
  EXPECT_EQ(Shown(), "A");  // Fading out; B waits for the end.
  // A single subview shows that B's HUD was not added while A's was still fading.
  EXPECT_EQ(Desk()->overlayView()->containingView()->subviews().size(), 1u);
  EXPECT_THAT(log_, ElementsAre("A:false"));
  RunTo(kCycle + 0.01);
  EXPECT_EQ(Shown(), "B");
  RunTo(2 * kCycle + 0.01);
  EXPECT_EQ(Shown(), "C");
  RunTo(3 * kCycle + 0.01);
  EXPECT_EQ(Shown(), "");
  EXPECT_FALSE(Desk()->showingMessage());
  EXPECT_THAT(log_, ElementsAre("A:false", "B:false", "C:false"));
  // Idle again: the overlay has left the window and the container hides.
  EXPECT_THAT(window->overlays(), IsEmpty());
  EXPECT_TRUE(window->overlayView()->isHidden());
}

TEST_F(NoticeDeskTest, AMessageReplacesTheShownAndQueuedOnesOfItsCategory) {
  MakeOverlayWindow();
  PVXNoticeDesk::showMessage(Message("A1", "a"));
  RunTo(0.5);
  ASSERT_EQ(Shown(), "A1");
  PVXNoticeDesk::showMessage(Message("plain"));
  PVXNoticeDesk::showMessage(Message("A2", "a"));  // Dismisses A1.
  PVXNoticeDesk::showMessage(Message("A3", "a"));  // Drops the queued A2.
  // No time passes, but the three queued calls run. A2 asks A1 to dismiss itself, and then A3
  // drops A2, which was never shown and so completes at once. A1 has to fade its content first and
  // completes at 0.6, so the log order differs from the order of submission.
  RunTo(0.5);
  EXPECT_THAT(log_, ElementsAre("A2:false"));
  RunTo(0.5 + kViewFade + 0.01);
  EXPECT_THAT(log_, ElementsAre("A2:false", "A1:false"));

  std::vector<std::string> shown;
  // Samples the screen every 0.01 s up to about 6.6 s, much finer than the 0.15 s slide, so no
  // message can slip by unseen. Only changes are recorded. The messages need until about 3.55 s:
  // A1 to 0.75, plain to 2.15, then A3.
  for (int step = 0; step < 600; ++step) {
    RunTo(0.6 + step * 0.01);
    if (!Shown().empty() && (shown.empty() || shown.back() != Shown())) {
      shown.push_back(Shown());
    }
  }
  // A1 heads the list because its fade-out is still running when sampling starts.
  EXPECT_THAT(shown, ElementsAre("A1", "plain", "A3"));
  EXPECT_THAT(log_,
              ElementsAre("A2:false", "A1:false", "plain:false", "A3:false"));
}

TEST_F(NoticeDeskTest, DismissingACategoryDropsItsSuspendedMessagesToo) {
  auto token = PVXNoticeDesk::suspendMessagesWithCategory("a");
  PVXNoticeDesk::showMessage(Message("A1", "a"));
  PVXNoticeDesk::showMessage(Message("B", "b", 5));
  PVXNoticeDesk::showMessage(Message("A2", "a"));
  RunTo(0);
  EXPECT_EQ(Shown(), "B");
  PVXNoticeDesk::dismissAndCallCompletionBlocksWithCategory("a");
  RunTo(0.1);
  // Suspension does not protect queued messages from a dismissal. They were never on screen, so
  // they complete with false in queue order, with no fade to wait for.
  EXPECT_THAT(log_, ElementsAre("A1:false", "A2:false"));
  EXPECT_THAT(Desk()->pendingMessages(), IsEmpty());
  EXPECT_EQ(Shown(), "B");  // Another category: untouched.
  PVXNoticeDesk::resumeMessagesWithToken(token);
}

TEST_F(NoticeDeskTest, ASuspendedCategoryWaitsWhileOthersGoAhead) {
  auto token = PVXNoticeDesk::suspendMessagesWithCategory("a");
  PVXNoticeDesk::showMessage(Message("A", "a"));
  PVXNoticeDesk::showMessage(Message("B", "b"));
  RunTo(0);
  // A was submitted first but is held back. Taking the next message has to skip over it, or one
  // suspended category would block the whole queue.
  EXPECT_EQ(Shown(), "B");
  PVXNoticeDesk::resumeMessagesWithToken(token);
  RunTo(0.5);
  EXPECT_EQ(Shown(), "B");  // Resuming does not cut B short.
  // B's cycle ends at 1.4 s, so by 2 s the resumed A has taken its place.
  RunTo(2);
  EXPECT_EQ(Shown(), "A");
}

TEST_F(NoticeDeskTest, ACategoryStaysSuspendedUntilEveryTokenIsResumed) {
  auto first = PVXNoticeDesk::suspendMessagesWithCategory("a");
  auto second = PVXNoticeDesk::suspendMessagesWithCategory("a");
  PVXNoticeDesk::showMessage(Message("A", "a"));
  RunTo(0);
  // Each suspension keeps its own identifier in the category's set, so two calls give two entries.
  EXPECT_EQ(Desk()->suspensionTokens().at("a").size(), 2u);

  PVXNoticeDesk::resumeMessagesWithToken(first);
  RunTo(0.1);
  EXPECT_EQ(Shown(), "");
  // Removal goes by identifier, not by count. A plain counter would drop from 1 to 0 here and
  // release A while the second token is still out.
  PVXNoticeDesk::resumeMessagesWithToken(first);  // Again: changes nothing.
  RunTo(0.2);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(Desk()->suspensionTokens().at("a").size(), 1u);

  // Implements only the token interface, so it has no identifier or category that the manager
  // could look up.
  class ForeignToken : public PVXHUDSuspensionToken {};
  PVXNoticeDesk::resumeMessagesWithToken(std::make_shared<ForeignToken>());
  PVXNoticeDesk::resumeMessagesWithToken(nullptr);
  RunTo(0.3);
  EXPECT_EQ(Shown(), "");

  PVXNoticeDesk::resumeMessagesWithToken(second);
  RunTo(0.4);
  EXPECT_EQ(Shown(), "A");
  // The whole entry has to go with its last identifier, because other tests read the presence of a
  // key as an active suspension.
  EXPECT_EQ(Desk()->suspensionTokens().count("a"), 0u);
}

TEST_F(NoticeDeskTest, SuspendingAllHoldsEveryMessageButTheShownOne) {
  PVXNoticeDesk::showMessage(Message("shown"));
  RunTo(0.5);
  auto token = PVXNoticeDesk::suspendAllMessages();
  PVXNoticeDesk::showMessage(Message("plain"));
  PVXNoticeDesk::showMessage(Message("A", "a"));
  RunTo(0.6);
  EXPECT_EQ(Shown(), "shown");
  // The literal is spelled out, so a change to the category's value shows up as a failure here.
  EXPECT_EQ(Desk()->suspensionTokens().count("$$___ALL_MESSAGES___$$"), 1u);
  // The shown message finishes normally at 1.4 s; after that the manager stays idle with two
  // messages waiting, though neither belongs to the suspended category.
  RunTo(5);
  EXPECT_EQ(Shown(), "");
  EXPECT_THAT(log_, ElementsAre("shown:false"));
  EXPECT_EQ(Desk()->pendingMessages().size(), 2u);

  PVXNoticeDesk::resumeMessagesWithToken(token);
  // The clock already stands at 5, so this only runs the queued resume. Plain appears first
  // because it was submitted before A.
  RunTo(5);
  EXPECT_EQ(Shown(), "plain");
}

TEST_F(NoticeDeskTest, TheShownMessageIsTheCopyTakenAtSubmission) {
  auto message = Message("before");
  PVXNoticeDesk::showMessage(message);
  // The main queue has not run yet, so these edits come before the message is displayed. A copy
  // made only at display time would pick up "after".
  message->setText("after");
  message->setCategory("late");
  RunTo(0);
  EXPECT_EQ(Shown(), "before");
  PVXNoticeDesk::showMessage(nullptr);  // Ignored.
  RunTo(0.01);
  EXPECT_THAT(Desk()->pendingMessages(), IsEmpty());
}

// A host's message class that chooses its own view and carries a field of
// its own, and an action class that overrides its title.
class BadgeView : public PVXHUDMessageViewDefault {};
class BadgeMessage : public PVXHUDMessage {
 public:
  // The returned factory only allocates the view; initialising it is left to the caller.
  ViewClass viewClass() const override {
    return [] { return Alloc<BadgeView>(); };
  }
  id copyWithZone(NSZone* zone) const override {
    // The cast relies on the base class creating a copy of the object's own dynamic type. It
    // carries over only what the base class knows, so the added field must be copied by hand, or
    // the shown copy would have badge 0.
    auto copy = ObjectAs<BadgeMessage>(PVXHUDMessage::copyWithZone(zone));
    copy->badge = badge;
    return copy;
  }
  int badge = 0;
};
class ShoutingAction : public PVXHUDMessageAction {
 public:
  // The button text can only become "Undo!" if the copied action keeps this class and the view
  // reads the title through the virtual method.
  std::string title() const override {
    return PVXHUDMessageAction::title() + "!";
  }
};

TEST_F(NoticeDeskTest, AHostsMessageSubclassIsShownInItsOwnView) {
  auto message = New<BadgeMessage>();
  message->setText("Subclassed");
  message->badge = 7;
  auto action = New<ShoutingAction>();
  action->setTitle("Undo");
  message->setActions({action});
  PVXNoticeDesk::showMessage(message);
  RunTo(0);

  auto hud = ObjectAs<BadgeView>(Desk()->currentHUD());
  ASSERT_NE(hud, nullptr);
  auto shown = ObjectAs<BadgeMessage>(hud->message());
  ASSERT_NE(shown, nullptr);
  // The object on screen must be a different one of the same class. The actions are held to the
  // same rule below, so changing the host's originals cannot reach the shown HUD.
  EXPECT_NE(shown, message);
  EXPECT_EQ(shown->text(), "Subclassed");
  EXPECT_EQ(shown->badge, 7);
  ASSERT_EQ(shown->actions().size(), 1u);
  EXPECT_NE(shown->actions()[0], action);
  EXPECT_NE(ObjectAs<ShoutingAction>(shown->actions()[0]), nullptr);
  ASSERT_EQ(hud->actionButtons().size(), 1u);
  EXPECT_EQ(hud->actionButtons()[0]->titleForState(UIControlStateNormal),
            "Undo!");
}

TEST_F(NoticeDeskTest, ATransientHUDIsAnnouncedAndTimed) {
  PlatformSettings::Current().voice_over_running = true;
  auto message = Message("Saved");
  message->setAccessibilityLabel("Your file is saved");
  PVXNoticeDesk::showMessage(message);
  // Just past the slide-in, which is when the announcement is made.
  RunTo(kSlide + 0.01);
  auto posted = TakePostedAccessibilityNotifications();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].notification, UIAccessibilityAnnouncementNotification);
  EXPECT_EQ(ObjectAs<NSString>(posted[0].argument)->string(),
            "Your file is saved");
  // A HUD that leaves on a timer is announced but kept out of VoiceOver's element tree, so the
  // user cannot land on something about to vanish.
  EXPECT_TRUE(Desk()->currentHUD()->accessibilityElementsHidden());

  RunTo(3);
  EXPECT_EQ(Shown(), "");
  // The earlier take emptied the list, so the one entry here was posted as the HUD left.
  posted = TakePostedAccessibilityNotifications();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].notification, UIAccessibilityLayoutChangedNotification);
  EXPECT_EQ(posted[0].argument, nullptr);
}

TEST_F(NoticeDeskTest, UnderVoiceOverAWaitingHUDStaysUntilTheEscapeGesture) {
  PlatformSettings::Current().voice_over_running = true;
  auto message = Message("Deleted");
  // The action is what makes this HUD wait: the test above also runs under VoiceOver, but its
  // message has none and is timed.
  message->setActions({Action("Undo")});
  PVXNoticeDesk::showMessage(message);
  RunTo(kSlide + 0.01);
  auto posted = TakePostedAccessibilityNotifications();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].notification, UIAccessibilityLayoutChangedNotification);
  // Passing the HUD as the argument moves VoiceOver's focus to it, unlike the plain announcement
  // made for a transient HUD.
  EXPECT_EQ(posted[0].argument, Desk()->currentHUD());

  RunTo(60);  // No timer.
  EXPECT_EQ(Shown(), "Deleted");
  // True tells the system that the gesture was handled. The log then has "Deleted:true" and no
  // "Undo", since escaping counts as the user's dismissal but runs no action.
  EXPECT_TRUE(Desk()->overlayView()->accessibilityPerformEscape());
  RunTo(61);
  EXPECT_EQ(Shown(), "");
  EXPECT_THAT(log_, ElementsAre("Deleted:true"));
  // A HUD that was not transient posts no layout change as it leaves.
  EXPECT_THAT(TakePostedAccessibilityNotifications(), IsEmpty());
}

TEST_F(NoticeDeskTest, AZeroDurationEndsWithTheSlideIn) {
  PVXNoticeDesk::showMessage(Message("Blink", std::nullopt, 0));
  // With no time on screen the handler is due at 0.15 + 0.1 = 0.25 s, so the checks sit at 0.24
  // and 0.26. The slide-in still runs in full, because the timer starts only when it ends.
  RunTo(kSlide + kViewFade - 0.01);
  EXPECT_THAT(log_, IsEmpty());
  RunTo(kSlide + kViewFade + 0.01);
  EXPECT_THAT(log_, ElementsAre("Blink:false"));
}

TEST_F(NoticeDeskTest, AUserDismissalRacingTheTimerHidesOnce) {
  auto message = Message("A");
  message->setActions({Action("Undo")});
  PVXNoticeDesk::showMessage(message);
  PVXNoticeDesk::showMessage(Message("B"));
  PVXNoticeDesk::showMessage(Message("C"));
  // The user taps Undo just before the timer fires at kSlide + 1.
  RunTo(kSlide + 0.95);
  auto hud = ObjectAs<PVXHUDMessageViewDefault>(Desk()->currentHUD());
  ASSERT_NE(hud, nullptr);
  ASSERT_EQ(hud->actionButtons().size(), 1u);
  // The tap comes at 1.10 and the view fades until 1.20, so the timer due at 1.15 fires in the
  // middle. Only the first dismissal may get through: a second hide would end around 1.40, after B
  // has appeared at 1.35, and would cut B off in favour of C.
  hud->didTapActionButton(hud->actionButtons()[0]);
  RunTo(kSlide + 0.95 + kViewFade + kSlide + 0.01);
  EXPECT_EQ(Shown(), "B");
  EXPECT_THAT(log_, ElementsAre("Undo", "A:true"));
  RunTo(kSlide + 0.95 + kViewFade + kSlide + 0.5);
  EXPECT_EQ(Shown(), "B");  // Shown once, not cut short by A's second hide.
  // C is still waiting, which proves that the queue moved on by one message, not two.
  EXPECT_EQ(Desk()->pendingMessages().size(), 1u);
  EXPECT_THAT(log_, ElementsAre("Undo", "A:true"));
}

TEST_F(NoticeDeskTest, PlacesTheOverlayInTheFrontmostPresentedController) {
  // A window smaller than the screen, whose bounds the overlay takes.
  auto window = Alloc<UIWindow>();
  window->initWithFrame(CGRectMake(0, 20, 320, 480));
  auto root = New<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  auto presented = New<UIViewController>();
  // The presented controller's view covers the root's, so an overlay put in the root view would be
  // hidden behind it.
  root->presentViewController(presented, false, nullptr);

  PVXNoticeDesk::showMessage(Message("A"));
  RunTo(0);
  const auto& overlay = Desk()->overlayView();
  EXPECT_EQ(overlay->superview(), presented->view());
  // The origin is (0, 0) although the window starts at y = 20, because the frame is in the
  // coordinates of the presented controller's view.
  EXPECT_EQ(overlay->frame(), CGRectMake(0, 0, 320, 480));
  EXPECT_EQ(overlay->autoresizingMask(), 18u);
  EXPECT_FALSE(overlay->isHidden());
  EXPECT_TRUE(overlay->accessibilityViewIsModal());
  RunTo(3);
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_TRUE(overlay->isHidden());
}

TEST_F(NoticeDeskTest, PrefersAnOverlayWindowThenTheDelegatesWindow) {
  class Delegate : public UIApplicationDelegate {
   public:
    // Stands in for a host's application delegate; the window is assigned from the test body.
    std::shared_ptr<UIWindow> window() const override { return window_; }
    std::shared_ptr<UIWindow> window_;
  };
  auto key = Alloc<UIWindow>();
  key->initWithFrame(UIScreen::mainScreen()->bounds());
  key->makeKeyAndVisible();
  auto delegate = std::make_shared<Delegate>();
  delegate->window_ = Alloc<UIWindow>();
  delegate->window_->initWithFrame(UIScreen::mainScreen()->bounds());
  auto application = UIApplication::sharedApplication();
  // Candidates are added from the lowest priority to the highest, so each check shows the newcomer
  // winning over those already there. Neither the delegate's window nor the overlay window is made
  // visible, so the choice does not depend on that.
  EXPECT_EQ(Desk()->bestGuessWindow(), key);
  application->setDelegate(delegate);
  EXPECT_EQ(Desk()->bestGuessWindow(), delegate->window_);
  auto overlay_window = Alloc<PVXOverlayWindow>();
  overlay_window->initWithFrame(UIScreen::mainScreen()->bounds());
  EXPECT_EQ(Desk()->bestGuessWindow(), overlay_window);
}

TEST_F(NoticeDeskTest, TheOverlayLeavesAnOverlayWindowThatIsNotTheKeyWindow) {
  auto first = MakeOverlayWindow();  // The HUD's window: first in the list.
  auto key = MakeOverlayWindow();
  PVXNoticeDesk::showMessage(Message("A"));
  RunTo(0);
  const auto& overlay = Desk()->overlayView();
  EXPECT_THAT(first->overlays(), ElementsAre(overlay));
  RunTo(3);
  // The HUD lives in `first`, while the window made last is the key window and does not hold the
  // overlay. Removal must therefore work without the key window's help, and the container in
  // `first` still has to empty, hide and give up its modal flag.
  EXPECT_EQ(overlay->superview(), nullptr);
  EXPECT_THAT(first->overlays(), IsEmpty());
  EXPECT_TRUE(first->overlayView()->isHidden());
  EXPECT_FALSE(first->overlayView()->accessibilityViewIsModal());
}

// Before 8.0 the overlay window turns its container when it hears of the
// turn, and the manager's overlay view hears of it before or after the
// window, as the two were made.
TEST_F(NoticeDeskTest, ARotationReportsWhereTheShownHUDNowIs) {
  std::vector<std::shared_ptr<NSDictionary>> reports;
  auto observer = New<NSObject>();
  NSNotificationCenter::defaultCenter()->addObserver(
      observer,
      [&reports](const std::shared_ptr<NSNotification>& notification) {
        reports.push_back(notification->userInfo());
      },
      PVXOverlayDidChangeNotification, nullptr);
  // Crosses both system versions with both creation orders, since observers may hear of the turn
  // in either order.
  const struct {
    const char* system_version;
    bool manager_first;
  } kCases[] = {{"9.3", true}, {"9.3", false}, {"7.1", true}, {"7.1", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.system_version) +
                 (c.manager_first ? ", manager first" : ", window first"));
    PlatformSettings::Current().system_version = c.system_version;
    // The previous case ended in landscape, so each one is first put back to portrait to make the
    // turn below a real change.
    UIApplication::sharedApplication()->setStatusBarOrientation(
        UIInterfaceOrientationPortrait, false);
    if (c.manager_first) PVXNoticeDeskInternal::ResetSharedInstanceForTesting();
    std::shared_ptr<PVXOverlayWindow> window = MakeOverlayWindow();
    if (!c.manager_first) {
      PVXNoticeDeskInternal::ResetSharedInstanceForTesting();
    }
    PVXNoticeDesk::showMessage(Message("Turning", std::nullopt, 5));
    // The clock runs on from case to case, so times here are relative to now.
    RunTo(MainRunLoop::Get().now_seconds() + 1);
    ASSERT_EQ(Shown(), "Turning");
    // Drops whatever was reported while the HUD appeared, leaving just the turn to be counted.
    reports.clear();

    UIApplication::sharedApplication()->setStatusBarOrientation(
        UIInterfaceOrientationLandscapeRight, true);
    // The window and the overlay view both react to the turn, yet listeners must get one report,
    // not one from each.
    ASSERT_EQ(reports.size(), 1u);
    // The HUD spans the bottom of the 667-point-wide interface; in the
    // portrait-up device's space that bottom edge is the left edge.
    const CGFloat height = Desk()->currentHUD()->bounds().size.height;
    // The screen is 375 by 667 in portrait, so a HUD along the landscape bottom edge becomes a
    // strip as wide as the HUD is high and 667 tall, starting at (0, 0). A position read before
    // the container turned would still give the portrait strip, 375 wide at the bottom.
    const CGRect frame =
        reports[0]->objectForKeyAs<NSValue>("frame")->CGRectValue();
    EXPECT_NEAR(frame.origin.x, 0, 1e-3);
    EXPECT_NEAR(frame.origin.y, 0, 1e-3);
    EXPECT_NEAR(frame.size.width, height, 1e-3);
    EXPECT_NEAR(frame.size.height, 667, 1e-3);
    EXPECT_EQ(reports[0]->objectForKeyAs<NSNumber>("duration")->doubleValue(),
              0.4);
    RunTo(MainRunLoop::Get().now_seconds() + 10);
    EXPECT_EQ(Shown(), "");
    window->setHidden(true);
  }
  // The block refers to the local `reports`, so it has to be unregistered before that vector goes
  // out of scope.
  NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

TEST_F(NoticeDeskTest, WithoutAWindowAMessageStillRunsItsCourse) {
  PVXNoticeDesk::showMessage(Message("A"));
  PVXNoticeDesk::showMessage(Message("B"));
  RunTo(0);
  EXPECT_EQ(Desk()->overlayView()->superview(), nullptr);
  RunTo(5);
  // Two cycles of 1.4 s fit well within 5 s. Timers and handlers must not depend on the overlay
  // being in a window, or the queue would stall at A.
  EXPECT_THAT(log_, ElementsAre("A:false", "B:false"));
}

TEST_F(NoticeDeskTest, BottomOffsetOnTheMainThreadAppliesAtOnce) {
  PVXNoticeDesk::setBottomOffset(50);
  // There is no RunTo in between: unlike the other calls, this one takes effect before it returns
  // when made on the main thread.
  EXPECT_EQ(Desk()->overlayView()->bottomOffset(), 50);
}

TEST_F(NoticeDeskTest, ALongMessageKeepsItsActionInTheHUDAndInReach) {
  auto window = MakeOverlayWindow();
  auto message = Message(
      "Your photos are being uploaded to the shared album, which may take a "
      "while on a slow connection; keep the app open until it is done",
      std::nullopt, 8);
  message->setActions({Action("UNDO")});
  PVXNoticeDesk::showMessage(message);
  // At 1 s the slide-in is over and the 8 s duration is far from done, so the layout is at rest.
  RunTo(1);
  auto hud = ObjectAs<PVXHUDMessageViewDefault>(Desk()->currentHUD());
  ASSERT_NE(hud, nullptr);
  const CGRect in_window = hud->convertRectToView(hud->bounds(), window);
  // The long text may make the HUD taller but not push it off the screen: it spans the full width
  // and its bottom stays at 667.
  EXPECT_EQ(in_window, CGRectMake(0, 667 - 80, 375, 80));
  ASSERT_EQ(hud->actionButtons().size(), 1u);
  const std::shared_ptr<UIButton> button = hud->actionButtons()[0];
  const CGRect button_in_window =
      button->convertRectToView(button->bounds(), window);
  EXPECT_GE(CGRectGetMinX(button_in_window), CGRectGetMinX(in_window));
  EXPECT_LE(CGRectGetMaxX(button_in_window), CGRectGetMaxX(in_window));
  EXPECT_LE(CGRectGetMaxY(button_in_window), CGRectGetMaxY(in_window));
  const CGPoint tap = {CGRectGetMidX(button_in_window),
                       CGRectGetMidY(button_in_window)};
  // UIKit does not deliver touches to the part of a view outside its parent's bounds, even where
  // it is drawn. Hit-testing from the window down proves that the button's centre lies inside
  // every view above it.
  EXPECT_EQ(window->hitTest(tap, nullptr), button);
}

TEST_F(NoticeDeskTest, SnapshotOfAMessageAboveTheKeyboard) {
  auto window = MakeOverlayWindow();
  const auto& content = window->rootViewController()->view();
  content->setBackgroundColor(UIColor::whiteColor());
  auto keyboard = Alloc<UIView>();
  // This view only paints a keyboard into the picture. The HUD moves because of the simulated
  // notice below, which uses the same height of 216.
  keyboard->initWithFrame(CGRectMake(0, 667 - 216, 375, 216));
  keyboard->setBackgroundColor(UIColor::colorWithRed(0.82, 0.84, 0.86, 1));
  content->addSubview(keyboard);
  PVXKeyboardWatcher::sharedKeyboardWatcher()->SimulateKeyboardWillShow(
      216, 0.25, UIViewAnimationCurveEaseOut);

  auto message = Message("Photo saved to your library", std::nullopt, 8);
  message->setActions({Action("UNDO")});
  message->setColorGroup(ZNTColorGroup::blueColors());
  PVXNoticeDesk::showMessage(message);
  // One second is past both the 0.25 s keyboard animation and the slide-in, and well short of the
  // message's 8 s, so the picture is taken with nothing moving.
  RunTo(1);
  ASSERT_EQ(Shown(), "Photo saved to your library");
  const CGRect hud = Desk()->overlayView()->HUDRectInScreenCoordinates();
  // The HUD's bottom edge rests on the keyboard's top, at 667 - 216 = 451.
  EXPECT_EQ(CGRectGetMaxY(hud), 667 - 216);
  EXPECT_EQ(hud.size.width, 375);

  EXPECT_EQ(MatchGoldenImage(SnapshotView(window, 1),
                             "testdata/hud_above_keyboard.png"),
            "");
}

}  // namespace
