/*
 * Tests the view tree, layout, hit-testing, coordinate conversion, navigation stacks, windows, the
 * display cycle and interface turns on the toolkit's real objects. The fixture resets the shared
 * toolkit state around each test, so a test may change the application, the run loop or the
 * platform settings freely. Small subclasses record the callbacks they get in vectors or counters,
 * and the tests compare the recorded order or count. Where the display cycle matters, a test posts
 * an empty task and drains the main run loop.
 */
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/uikit/ns_layout_constraint.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/testing/toolkit_reset.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_view.h"
#include "platform/uikit/ui_view_controller.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::shared_ptr<UIView> MakeView(CGRect frame) {
  auto view = Alloc<UIView>();
  view->initWithFrame(frame);
  return view;
}

// The window starts hidden, so a test that needs it shown calls makeKeyAndVisible. The caller must
// keep the pointer: the application's list does not keep a window alive.
std::shared_ptr<UIWindow> MakeWindow(CGRect frame) {
  auto window = Alloc<UIWindow>();
  window->initWithFrame(frame);
  return window;
}

// Records its subview hooks.
class HookView : public UIView {
 public:
  void didAddSubview(const std::shared_ptr<UIView>& subview) override {
    events.push_back("add " + std::to_string(subview->tag()));
  }
  // The size is read during the call, so the text tells whether the subview was still in the list
  // at that moment.
  void willRemoveSubview(const std::shared_ptr<UIView>& subview) override {
    events.push_back("remove " + std::to_string(subview->tag()) + " of " +
                     std::to_string(subviews().size()));
  }
  std::vector<std::string> events;
};

// Goes from back to front, so the last tag belongs to the frontmost subview.
std::vector<NSInteger> Tags(const std::shared_ptr<UIView>& view) {
  std::vector<NSInteger> tags;
  for (const auto& subview : view->subviews()) tags.push_back(subview->tag());
  return tags;
}

class ViewTest : public ::testing::Test {
 protected:
  // As a fixture member it outlives the locals of the test body, so the references they hold are
  // gone before the closing reset.
  uikit_testing::ScopedToolkitReset reset_;
};

TEST_F(ViewTest, SubviewOrderFollowsInsertionsAndLayersFollowSubviews) {
  auto parent = New<HookView>();
  std::vector<std::shared_ptr<UIView>> children;
  for (int tag = 1; tag <= 4; ++tag) {
    children.push_back(New<UIView>());
    children.back()->setTag(tag);
  }
  auto plain_layer = CALayer::layer();
  parent->addSubview(children[0]);
  // This layer belongs to no view, so it has to keep a sensible place while the subviews' layers
  // move around it.
  parent->layer()->addSublayer(plain_layer);
  parent->addSubview(children[1]);
  parent->insertSubview(children[2], 0);
  // Index 99 is past the end of the three subviews and is clamped to 3, which appends.
  parent->insertSubview(children[3], 99);
  EXPECT_THAT(Tags(parent), ElementsAre(3, 1, 2, 4));
  parent->bringSubviewToFront(children[0]);
  EXPECT_THAT(Tags(parent), ElementsAre(3, 2, 4, 1));
  parent->insertSubview(children[3], 0);  // A move: no add hook.
  EXPECT_THAT(Tags(parent), ElementsAre(4, 3, 2, 1));
  children[2]->removeFromSuperview();
  EXPECT_THAT(Tags(parent), ElementsAre(4, 2, 1));
  EXPECT_EQ(children[2]->superview(), nullptr);
  EXPECT_THAT(parent->events,
              ElementsAre("add 1", "add 2", "add 3", "add 4", "remove 3 of 4"))
      << "willRemoveSubview runs while the subview is still there";

  // Sublayers: subview layers in subview order; the plain layer stays above
  // the layers that were below it.
  std::vector<const CALayer*> expected = {
      children[3]->layer().get(), plain_layer.get(), children[1]->layer().get(),
      children[0]->layer().get()};
  // Child 1 was the one layer below the plain layer when that was added. It has since gone to the
  // front, and child 3, inserted at the back, has been removed, so only child 4, moved to index 0,
  // is left below.
  std::vector<const CALayer*> actual;
  for (const auto& layer : parent->layer()->sublayers()) {
    actual.push_back(layer.get());
  }
  EXPECT_EQ(actual, expected);

  // Adding to another superview takes the view out of the first one.
  auto other = New<HookView>();
  // The old parent still holds views 4, 2 and 1 when its hook runs, hence "of 3" below.
  other->addSubview(children[1]);
  EXPECT_THAT(Tags(parent), ElementsAre(4, 1));
  EXPECT_EQ(parent->events.back(), "remove 2 of 3");
}

// A transparent container that passes touches on its own area through.
class PassThroughView : public UIView {
 public:
  std::shared_ptr<UIView> hitTest(CGPoint point,
                                  const UIEvent* event) override {
    std::shared_ptr<UIView> hit = UIView::hitTest(point, event);
    // Only a hit on this view itself becomes null, which lets the search go on to the views behind
    // it; a hit on a descendant is kept.
    return hit.get() == this ? nullptr : hit;
  }
};

TEST_F(ViewTest, HitTestingSkipsHiddenTransparentAndPassThroughViews) {
  auto window = MakeWindow(CGRectMake(0, 0, 320, 480));
  window->makeKeyAndVisible();
  // This is the backmost view. The ones added after it lie in front, so each case that expects
  // content fails if the view covering that point is not skipped.
  auto content = MakeView(window->bounds());
  window->addSubview(content);
  auto container = Alloc<PassThroughView>();
  container->initWithFrame(window->bounds());
  window->addSubview(container);
  auto overlay = MakeView(CGRectMake(10, 400, 300, 60));
  container->addSubview(overlay);
  auto hidden = MakeView(CGRectMake(0, 0, 320, 100));
  hidden->setHidden(true);
  window->addSubview(hidden);
  auto faded = MakeView(CGRectMake(0, 100, 320, 100));
  // Small but not zero, so hit-testing has to use a threshold and not compare with 0.
  faded->setAlpha(0.005);
  window->addSubview(faded);
  auto inert = MakeView(CGRectMake(0, 200, 320, 100));
  inert->setUserInteractionEnabled(false);
  window->addSubview(inert);
  // The button itself is interactive and contains the test point: (20, 220) in the window is (20,
  // 20) here. Only its superview's disabled interaction keeps it from being hit, so that flag must
  // rule out the whole subtree.
  auto button = MakeView(CGRectMake(0, 0, 50, 50));
  inert->addSubview(button);

  struct Case {
    CGPoint point;
    std::shared_ptr<UIView> want;
  };
  const Case kCases[] = {
      {{50, 50}, content},   // Under a hidden view.
      {{50, 150}, content},  // Under an all but transparent view.
      {{20, 220}, content},  // Inside a child of a non-interactive view.
      {{50, 350}, content},  // The pass-through container's own area.
      {{50, 420}, overlay},  // Inside the overlay it holds.
      {{400, 10}, nullptr},  // Outside the window.
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.point);
    EXPECT_EQ(window->hitTest(c.point, nullptr), c.want);
  }
}

TEST_F(ViewTest, ConvertsBetweenViewsWindowsAndTheScreen) {
  // The window starts 20 points down the screen, so that mixing up window and screen coordinates
  // changes the result.
  auto window = MakeWindow(CGRectMake(0, 20, 320, 460));
  auto outer = MakeView(CGRectMake(10, 10, 200, 200));
  window->addSubview(outer);
  auto inner = MakeView(CGRectMake(0, 0, 100, 50));
  outer->addSubview(inner);
  inner->setCenter({100, 100});  // Frame (50, 75, 100, 50) in outer.
  inner->setTransform(CGAffineTransformMakeRotation(M_PI / 2));
  // Rotated about its centre: a 50 x 100 box centred at (100, 100).
  const CGRect in_outer = inner->convertRectToView(inner->bounds(), outer);
  // Half the sides of the turned box, 25 and 50, taken from the centre (100, 100) give the origin
  // (75, 50). The rotation works with an inexact pi / 2, so the results are compared within a
  // tolerance.
  EXPECT_NEAR(in_outer.origin.x, 75, 1e-9);
  EXPECT_NEAR(in_outer.origin.y, 50, 1e-9);
  EXPECT_NEAR(in_outer.size.width, 50, 1e-9);
  EXPECT_NEAR(in_outer.size.height, 100, 1e-9);
  // A null view means the window here. Outer sits at (10, 10) in it, so (75, 50) becomes (85, 60).
  const CGRect in_window = inner->convertRectToView(inner->bounds(), nullptr);
  SCOPED_TRACE(testing::Message() << in_window);
  EXPECT_NEAR(in_window.origin.x, 85, 1e-9);
  EXPECT_NEAR(in_window.origin.y, 60, 1e-9);
  // For a window, null means the screen, which adds the window's own offset: 60 + 20 = 80.
  const CGRect on_screen = window->convertRectToWindow(in_window, nullptr);
  EXPECT_NEAR(on_screen.origin.y, 80, 1e-9);
  // The round trip passes through the rotation both ways, so it fails unless the two conversions
  // are inverses of each other.
  const CGPoint back = inner->convertPointFromView(
      inner->convertPointToView({10, 5}, outer), outer);
  EXPECT_NEAR(back.x, 10, 1e-9);
  EXPECT_NEAR(back.y, 5, 1e-9);

  // Two windows meet in screen coordinates.
  auto other = MakeWindow(CGRectMake(0, 100, 320, 100));
  // Outer's top is at 20 + 10 = 30 on the screen and the other window's at 100, so the y is 30 -
  // 100 = -70. No rotation is involved, so exact comparison works.
  const CGRect in_other = outer->convertRectToView(outer->bounds(), other);
  EXPECT_EQ(in_other, CGRectMake(10, -70, 200, 200));

  // The fixed coordinate space exists from system version 8 on.
  const CGRect fixed = inner->convertRectToCoordinateSpace(
      inner->bounds(), UIScreen::mainScreen()->fixedCoordinateSpace());
  EXPECT_NEAR(fixed.origin.y, 80, 1e-9);
  EXPECT_TRUE(
      UIScreen::mainScreen()->respondsToSelector("fixedCoordinateSpace"));
  // The fixture's closing reset puts the version back, so the test need not.
  PlatformSettings::Current().system_version = "7.1";
  EXPECT_FALSE(
      UIScreen::mainScreen()->respondsToSelector("fixedCoordinateSpace"));
}

TEST_F(ViewTest, AutoresizingMasksShareTheChangeAmongFlexibleParts) {
  struct Case {
    NSUInteger mask;
    CGRect want;
  };
  // The parent grows by 100 in width and 200 in height. A flexible size takes the whole change: 80
  // + 100 = 180 and 80 + 200 = 280. Two flexible margins share it, so the origin moves by 50 and
  // 100, from (10, 10) to (60, 110). In the last case the bottom margin takes the 200 and the
  // height stays at 80.
  const Case kCases[] = {
      {UIViewAutoresizingNone, CGRectMake(10, 10, 80, 80)},
      {UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
       CGRectMake(10, 10, 180, 280)},
      {UIViewAutoresizingFlexibleLeftMargin |
           UIViewAutoresizingFlexibleRightMargin |
           UIViewAutoresizingFlexibleTopMargin |
           UIViewAutoresizingFlexibleBottomMargin,
       CGRectMake(60, 110, 80, 80)},
      {UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleBottomMargin,
       CGRectMake(10, 10, 180, 80)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mask);
    auto parent = MakeView(CGRectMake(0, 0, 100, 100));
    auto child = MakeView(CGRectMake(10, 10, 80, 80));
    child->setAutoresizingMask(c.mask);
    parent->addSubview(child);
    // The mask acts on a change of the parent's size, so the child has to be in place before this
    // call.
    parent->setFrame(CGRectMake(0, 0, 200, 300));
    EXPECT_EQ(child->frame(), c.want);
  }
}

// A view with a preferred size, like a message view.
class SizedView : public UIView {
 public:
  CGSize intrinsicContentSize() const override { return {500, 120}; }
  CGSize sizeThatFits(CGSize size) const override {
    // The height depends on the width, as with wrapped text: 375 points of width need 120 of
    // height, while 500 need only 60.
    return {size.width, size.width < 400 ? CGFloat{120} : CGFloat{60}};
  }
};

TEST_F(ViewTest, ConstraintsPlaceAHudAtTheBottomOfItsContainer) {
  struct Case {
    bool pad;
    CGFloat bottom_margin;
    CGRect want_container;
    CGRect want_hud;
  };
  // The container ends bottom_margin above the screen's lower edge: 667 - 216 = 451 and 1024 - 50
  // = 974. The hud stands on that edge, so its top is 451 - 80 = 371 or 974 - 60 = 914. Centring
  // on the pad gives a left edge of (768 - 500) / 2 = 134.
  const Case kCases[] = {
      // Phone: full width, height bounded at 80.
      {false, 216, CGRectMake(0, 0, 375, 451), CGRectMake(0, 371, 375, 80)},
      // Pad: centred, width bounded by the container minus 48 and by 500;
      // a width of 500 fits in 60 points of height.
      {true, 50, CGRectMake(0, 0, 768, 974), CGRectMake(134, 914, 500, 60)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pad ? "pad" : "phone");
    const CGRect screen =
        c.pad ? CGRectMake(0, 0, 768, 1024) : CGRectMake(0, 0, 375, 667);
    auto overlay = MakeView(screen);
    auto container = MakeView(screen);
    // From here on the constraints place the container, not the frame it was made with.
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    overlay->addSubview(container);
    using C = NSLayoutConstraint;
    overlay->addConstraint(C::constraintWithItem(
        container, NSLayoutAttributeLeading, NSLayoutRelationEqual, overlay,
        NSLayoutAttributeLeading, 1, 0));
    overlay->addConstraint(C::constraintWithItem(
        container, NSLayoutAttributeTrailing, NSLayoutRelationEqual, overlay,
        NSLayoutAttributeTrailing, 1, 0));
    overlay->addConstraint(C::constraintWithItem(
        container, NSLayoutAttributeTop, NSLayoutRelationEqual, overlay,
        NSLayoutAttributeTop, 1, 0));
    auto bottom = C::constraintWithItem(container, NSLayoutAttributeBottom,
                                        NSLayoutRelationEqual, overlay,
                                        NSLayoutAttributeBottom, 1, 0);
    // Kept in a variable because its constant changes after the first layout.
    overlay->addConstraint(bottom);

    auto hud = New<SizedView>();
    hud->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(hud);
    container->addConstraint(C::constraintWithItem(
        hud, NSLayoutAttributeCenterX, NSLayoutRelationEqual, container,
        NSLayoutAttributeCenterX, 1, 0));
    if (c.pad) {
      // Of the two upper bounds on the pad, 768 - 48 = 720 and 500, the smaller one decides; the
      // preferred width of 500 just meets it.
      container->addConstraint(C::constraintWithItem(
          hud, NSLayoutAttributeWidth, NSLayoutRelationLessThanOrEqual,
          container, NSLayoutAttributeWidth, 1, -48));
      container->addConstraint(C::constraintWithItem(
          hud, NSLayoutAttributeWidth, NSLayoutRelationLessThanOrEqual, nullptr,
          NSLayoutAttributeNotAnAttribute, 1, 500));
    } else {
      container->addConstraint(C::constraintWithItem(
          hud, NSLayoutAttributeWidth, NSLayoutRelationEqual, container,
          NSLayoutAttributeWidth, 1, 0));
    }
    container->addConstraint(C::constraintWithItem(
        hud, NSLayoutAttributeBottom, NSLayoutRelationEqual, container,
        NSLayoutAttributeBottom, 1, 0));
    // On the phone this bound cuts the 120 points that a width of 375 asks for to 80. On the pad
    // it has no effect on 60. The intrinsic height of 120 would be cut to 80 there as well, so a
    // result of 60 shows that the height comes from sizeThatFits at the resolved width.
    container->addConstraint(C::constraintWithItem(
        hud, NSLayoutAttributeHeight, NSLayoutRelationLessThanOrEqual, nullptr,
        NSLayoutAttributeNotAnAttribute, 1, 80));
    // The first pass runs with a constant of 0, so the container fills the overlay. It also clears
    // the pending layout, without which the needsLayout check below would prove nothing.
    overlay->layoutIfNeeded();
    EXPECT_EQ(container->frame(),
              CGRectMake(0, 0, screen.size.width, screen.size.height));
    // The y axis points down, so a negative constant lifts the bottom edge. The change alone must
    // mark the overlay for layout, or the next layoutIfNeeded would leave the old frames.
    bottom->setConstant(-c.bottom_margin);
    EXPECT_TRUE(overlay->layer()->needsLayout());
    overlay->layoutIfNeeded();
    EXPECT_EQ(container->frame(), c.want_container);
    EXPECT_EQ(hud->frame(), c.want_hud);
  }
}

TEST_F(ViewTest, RemovedViewTakesTheAncestorsConstraintsOnItsSubtree) {
  using C = NSLayoutConstraint;
  // A plain view in spite of its name: the test needs only a common ancestor that holds
  // constraints.
  auto window = MakeView(CGRectMake(0, 0, 100, 100));
  auto container = MakeView(CGRectMake(0, 0, 100, 100));
  auto hud = MakeView(CGRectMake(0, 0, 10, 10));
  auto sibling = MakeView(CGRectMake(0, 0, 10, 10));
  window->addSubview(container);
  window->addSubview(sibling);
  container->addSubview(hud);
  auto on_container = C::constraintWithItem(container, NSLayoutAttributeTop,
                                            NSLayoutRelationEqual, window,
                                            NSLayoutAttributeTop, 1, 0);
  auto on_hud =
      C::constraintWithItem(hud, NSLayoutAttributeBottom, NSLayoutRelationEqual,
                            window, NSLayoutAttributeBottom, 1, 0);
  auto on_sibling = C::constraintWithItem(
      sibling, NSLayoutAttributeWidth, NSLayoutRelationEqual, nullptr,
      NSLayoutAttributeNotAnAttribute, 1, 5);
  auto inside =
      C::constraintWithItem(hud, NSLayoutAttributeWidth, NSLayoutRelationEqual,
                            container, NSLayoutAttributeWidth, 1, 0);
  // The first constraint names the view about to be removed, the second a descendant of it, and
  // the third only the sibling. The fourth is held by the container and stays within its subtree.
  window->addConstraints({on_container, on_hud, on_sibling});
  container->addConstraint(inside);

  container->removeFromSuperview();

  // The ancestor loses the two constraints that reach into the removed subtree. The inner one
  // survives because both of its items left together, along with the view that holds it.
  EXPECT_EQ(window->constraints(), std::vector<std::shared_ptr<C>>{on_sibling});
  EXPECT_EQ(container->constraints(), std::vector<std::shared_ptr<C>>{inside});
}

class Controller : public UIViewController {
 public:
  // The log is not owned and must outlive the controller. Sharing one vector among controllers is
  // what records the order of callbacks across them.
  explicit Controller(std::vector<std::string>* log) : log_(log) {}
  Controller() = delete;
  void viewDidLoad() override { log_->push_back("load " + name); }
  void viewWillAppear(bool) override { log_->push_back("will " + name); }
  void viewDidAppear(bool) override { log_->push_back("did " + name); }
  void viewWillDisappear(bool) override {
    log_->push_back("will-hide " + name);
  }
  void viewDidDisappear(bool) override { log_->push_back("hid " + name); }
  std::string name;

 private:
  std::vector<std::string>* log_;
};

TEST_F(ViewTest, NavigationStackShowsItsTopControllerInTheWindow) {
  std::vector<std::string> log;
  auto make = [&log](std::string name) {
    auto controller = std::make_shared<Controller>(&log);
    controller->name = std::move(name);
    return controller;
  };
  auto a = make("a"), b = make("b");
  auto navigation = Alloc<UINavigationController>();
  // The navigation view is not loaded yet, so this puts the controller on the stack without
  // loading its view or running a callback.
  navigation->initWithRootViewController(a);
  auto window = MakeWindow(UIScreen::mainScreen()->bounds());
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  EXPECT_TRUE(window->isKeyWindow());
  EXPECT_EQ(UIApplication::sharedApplication()->keyWindow(), window);
  // The callbacks run within the call even though animated is true, so the log needs no turn of
  // the run loop.
  navigation->pushViewController(b, true);
  EXPECT_EQ(b->navigationController(), navigation);
  EXPECT_EQ(navigation->topViewController(), b);
  EXPECT_TRUE(b->view()->isDescendantOfView(window));
  // The view is out of the tree but stays loaded, which is why the log has no second "load a"
  // after the pop.
  EXPECT_EQ(a->view()->superview(), nullptr);
  EXPECT_EQ(navigation->popViewControllerAnimated(true), b);
  // Only the root is left, so nothing is popped and the log gains no entry.
  EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr);
  EXPECT_EQ(b->navigationController(), nullptr);
  // In both the push and the pop, the two will callbacks come before the two did callbacks, with
  // the outgoing controller first in each pair. The incoming view loads ahead of them all.
  EXPECT_THAT(log, ElementsAre("load a", "will a", "did a", "load b",
                               "will-hide a", "will b", "hid a", "did b",
                               "will-hide b", "will a", "hid b", "did a"));
}

TEST_F(ViewTest, ApplicationListsWindowsByLevelAndRecordsOpenedUrls) {
  auto app = UIApplication::sharedApplication();
  // Made first but given the alert level, so it has to be listed last; creation order counts only
  // between the other two.
  auto alert = MakeWindow(CGRectZero);
  alert->setWindowLevel(UIWindowLevelAlert);
  auto first = MakeWindow(CGRectZero);
  auto second = MakeWindow(CGRectZero);
  EXPECT_THAT(app->windows(), ElementsAre(first, second, alert));
  // This drops the last strong reference, so the window goes away and must vanish from the list
  // without an explicit removal.
  second.reset();
  EXPECT_THAT(app->windows(), ElementsAre(first, alert));
  EXPECT_TRUE(app->openURL(NSURL::URLWithString("https://example.test/a")));
  EXPECT_THAT(app->openedURLs(), ElementsAre("https://example.test/a"));
}

TEST_F(ViewTest, DisplayCycleLaysOutVisibleWindowsAfterEachTask) {
  struct Counting : UIView {
    // Leaves out the base call, so the override does nothing but count the passes that reach this
    // view.
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
  };
  auto window = MakeWindow(CGRectMake(0, 0, 100, 100));
  auto view = New<Counting>();
  window->addSubview(view);
  // The task does nothing itself; it gives the run loop a turn after which the display cycle can
  // run.
  MainRunLoop::Get().Post([] {});
  MainRunLoop::Get().RunUntilIdle();
  EXPECT_EQ(view->layouts, 0) << "a hidden window is not laid out";
  window->makeKeyAndVisible();
  // Marks the view explicitly, so the single pass expected below does not depend on whether
  // showing the window asks for layout.
  view->setNeedsLayout();
  MainRunLoop::Get().Post([] {});
  MainRunLoop::Get().RunUntilIdle();
  EXPECT_EQ(view->layouts, 1);
  MainRunLoop::Get().Post([] {});
  MainRunLoop::Get().RunUntilIdle();
  EXPECT_EQ(view->layouts, 1) << "nothing to do without a change";
}

TEST_F(ViewTest, ARotationResizesScreenFillingWindowsAndLaysThemOut) {
  struct Counting : UIView {
    void layoutSubviews() override { ++layouts; }
    int layouts = 0;
  };
  auto app = UIApplication::sharedApplication();
  // This window covers the screen and has to follow the turn, while the small one must keep its
  // frame.
  auto full = MakeWindow(CGRectMake(0, 0, 375, 667));
  auto small = MakeWindow(CGRectMake(10, 10, 100, 100));
  full->makeKeyAndVisible();
  auto content = New<Counting>();
  content->setFrame(full->bounds());
  content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                               UIViewAutoresizingFlexibleHeight);
  full->addSubview(content);
  full->layoutIfNeeded();
  // Forgets the passes made during set-up, so the counts below belong to the turns alone.
  content->layouts = 0;

  // The layout pass runs inside the turn, between the two notifications.
  std::vector<CGSize> sizes_at_did_change;
  std::vector<int> layouts_at_did_change;
  auto observer = New<NSObject>();
  NSNotificationCenter::defaultCenter()->addObserver(
      observer,
      [&](const std::shared_ptr<NSNotification>&) {
        // Values are copied at the moment of the notification; reading them after the call could
        // not show that layout had already happened by then.
        sizes_at_did_change.push_back(content->bounds().size);
        layouts_at_did_change.push_back(content->layouts);
      },
      UIApplicationDidChangeStatusBarOrientationNotification, nullptr);
  app->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight, true);
  EXPECT_EQ(full->frame(), CGRectMake(0, 0, 667, 375));
  EXPECT_EQ(small->frame(), CGRectMake(10, 10, 100, 100));

  // A half turn keeps every size and still lays out.
  app->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft, true);
  EXPECT_EQ(full->frame(), CGRectMake(0, 0, 667, 375));
  EXPECT_THAT(sizes_at_did_change,
              ElementsAre(CGSizeMake(667, 375), CGSizeMake(667, 375)));
  // One pass for each turn: the count is 1 at the first notification and 2 at the second, although
  // the half turn changes no size.
  EXPECT_THAT(layouts_at_did_change, ElementsAre(1, 2));
  // The block refers to locals of this test, so it is taken out before they go out of scope.
  NSNotificationCenter::defaultCenter()->removeObserver(observer.get());
}

TEST_F(ViewTest, ATurnTellsTheShownControllersOfTheNewSizeFirst) {
  // Records each size it hears of, with the view's size at that moment.
  struct Listening : UIViewController {
    void viewWillTransitionToSize(
        CGSize size,
        const std::shared_ptr<UIViewControllerTransitionCoordinator>&
            coordinator) override {
      UIViewController::viewWillTransitionToSize(size, coordinator);
      EXPECT_NE(coordinator, nullptr);
      // Pairs the announced size with the size the view still has, which shows that the call comes
      // before the resize.
      heard.push_back({size, view()->bounds().size});
    }
    std::vector<std::pair<CGSize, CGSize>> heard;
  };
  auto app = UIApplication::sharedApplication();
  auto shown = New<Listening>();
  // Lies under the shown controller in the stack, and the navigation controller passes the size on
  // to its top only.
  auto covered = New<Listening>();
  auto navigation = Alloc<UINavigationController>();
  navigation->initWithRootViewController(covered);
  navigation->pushViewController(shown, false);
  auto root = New<Listening>();
  auto window = MakeWindow(UIScreen::mainScreen()->bounds());
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // Both the window's root and the controller presented over it must hear of the turn, the latter
  // passing it on to its top controller.
  root->presentViewController(navigation, false, nullptr);
  auto hidden_root = New<Listening>();
  // Never shown, so its root controller must not be told.
  auto hidden = MakeWindow(UIScreen::mainScreen()->bounds());
  hidden->setRootViewController(hidden_root);

  // The new size comes first, then the old one that the view still has during the call.
  const std::pair<CGSize, CGSize> to_landscape = {CGSizeMake(667, 375),
                                                  CGSizeMake(375, 667)};
  app->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight, true);
  EXPECT_THAT(root->heard, ElementsAre(to_landscape));
  EXPECT_THAT(shown->heard, ElementsAre(to_landscape));
  EXPECT_THAT(covered->heard, IsEmpty());
  EXPECT_THAT(hidden_root->heard, IsEmpty());

  // A half turn keeps the size: nothing to tell.
  app->setStatusBarOrientation(UIInterfaceOrientationLandscapeLeft, true);
  EXPECT_EQ(root->heard.size(), 1u);

  // Before 8.0 the size stays and the method is not there to call.
  app->setStatusBarOrientation(UIInterfaceOrientationPortrait, true);
  // The turn back to portrait changes the size and is heard as well, so the record is emptied
  // before the version is lowered.
  root->heard.clear();
  PlatformSettings::Current().system_version = "7.1";
  app->setStatusBarOrientation(UIInterfaceOrientationLandscapeRight, true);
  EXPECT_THAT(root->heard, IsEmpty());
}

}  // namespace
