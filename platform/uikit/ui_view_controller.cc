/*
 * Creates a controller's view on first use, puts it on screen and runs the appearance callbacks
 * around that. view() does the lazy loading; presentation and navigation both place views through
 * FillWith and hold the callbacks back while the host is in no visible window. A navigation
 * controller edits its stack first, then lets Transition swap the views, and passes its own
 * callbacks on to the top controller. Owners hold controllers strongly, and the links back are
 * weak.
 */
#include "platform/uikit/ui_view_controller.h"

#include <algorithm>
#include <utility>

#include "platform/uikit/run_loop.h"

namespace {

bool IsInVisibleWindow(const std::shared_ptr<UIView>& view) {
  if (!view) return false;
  std::shared_ptr<UIWindow> window = view->window();
  return window && !window->isHidden();
}

// Sets the frame before adding, so the content joins the tree at its full size; the mask then
// makes it follow the container.
void FillWith(const std::shared_ptr<UIView>& container,
              const std::shared_ptr<UIView>& content) {
  content->setFrame(container->bounds());
  content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                               UIViewAutoresizingFlexibleHeight);
  container->addSubview(content);
}

}  // namespace

std::shared_ptr<UIView> UIViewController::view() {
  if (!view_) {
    loadView();
    // A loadView override may leave the view unset; callers still get a non-null one.
    if (!view_) view_ = New<UIView>();
    view_->view_controller_ = shared_as<UIViewController>();
    // view_ is set by now, so viewDidLoad can call view() without starting a second load.
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  // A replaced view that lives on must not name this controller any more. After null is set, the
  // next view() loads again.
  if (view_) view_->view_controller_.reset();
  view_ = std::move(view);
  if (view_) view_->view_controller_ = shared_as<UIViewController>();
}

void UIViewController::loadView() {
  auto view = Alloc<UIView>();
  view->initWithFrame(UIScreen::mainScreen()->bounds());
  setView(view);
}

UIInterfaceOrientationMask UIViewController::supportedInterfaceOrientations()
    const {
  return static_cast<UIInterfaceOrientationMask>(
      UIInterfaceOrientationMaskPortrait |
      UIInterfaceOrientationMaskLandscapeLeft |
      UIInterfaceOrientationMaskLandscapeRight);
}

std::shared_ptr<UINavigationController> UIViewController::navigationController()
    const {
  return navigation_controller_.lock();
}

void UIViewController::NotifyAppearance(bool appearing, bool animated) {
  if (appearing) {
    viewWillAppear(animated);
    viewDidAppear(animated);
  } else {
    viewWillDisappear(animated);
    viewDidDisappear(animated);
  }
}

void UIViewController::presentViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated,
    std::function<void()> completion) {
  // While one controller is presented, a further request is dropped together with its completion.
  if (!controller || presented_) return;
  presented_ = controller;
  std::shared_ptr<UIView> host = view();
  // Inside a window the presented view becomes the window's frontmost subview, above this
  // controller's own tree.
  if (std::shared_ptr<UIWindow> window = host->window()) host = window;
  FillWith(host, controller->view());
  if (IsInVisibleWindow(host)) controller->NotifyAppearance(true, animated);
  if (completion) MainRunLoop::Get().Post(std::move(completion));
}

void UINavigationController::initWithRootViewController(
    const std::shared_ptr<UIViewController>& root) {
  init();
  if (root) pushViewController(root, false);
}

bool UINavigationController::IsVisible() {
  // The order matters: view() would load the view merely to answer the question.
  return isViewLoaded() && IsInVisibleWindow(view());
}

void UINavigationController::Transition(
    const std::shared_ptr<UIViewController>& outgoing,
    const std::shared_ptr<UIViewController>& incoming, bool animated) {
  // Read once, so each will callback gets its did partner even if a callback changes the window.
  const bool visible = IsVisible();
  if (incoming && isViewLoaded()) incoming->view();  // Loads it first.
  if (outgoing && visible) outgoing->viewWillDisappear(animated);
  if (incoming && visible) incoming->viewWillAppear(animated);
  // Reads view_ rather than view(), which would load a view just to remove it.
  if (outgoing && outgoing->view_) outgoing->view_->removeFromSuperview();
  if (incoming && isViewLoaded()) FillWith(view(), incoming->view());
  if (outgoing && visible) outgoing->viewDidDisappear(animated);
  if (incoming && visible) incoming->viewDidAppear(animated);
}

void UINavigationController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> stack, bool animated) {
  std::shared_ptr<UIViewController> outgoing = topViewController();
  // The old links go before the new ones are set, so a controller in both stacks ends up with its
  // link.
  for (const auto& controller : stack_) {
    controller->navigation_controller_.reset();
  }
  stack_ = std::move(stack);
  for (const auto& controller : stack_) {
    controller->navigation_controller_ = shared_as<UINavigationController>();
  }
  std::shared_ptr<UIViewController> incoming = topViewController();
  // With an unchanged top, no view moves and no callback runs.
  if (outgoing != incoming) Transition(outgoing, incoming, animated);
}

void UINavigationController::pushViewController(
    const std::shared_ptr<UIViewController>& controller, bool animated) {
  if (!controller ||
      std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) {
    return;
  }
  std::shared_ptr<UIViewController> outgoing = topViewController();
  stack_.push_back(controller);
  controller->navigation_controller_ = shared_as<UINavigationController>();
  Transition(outgoing, controller, animated);
}

std::shared_ptr<UIViewController>
UINavigationController::popViewControllerAnimated(bool animated) {
  if (stack_.size() < 2) return nullptr;
  std::shared_ptr<UIViewController> popped = stack_.back();
  stack_.pop_back();
  Transition(popped, topViewController(), animated);
  // Cleared last, so the popped controller still finds its navigationController() during its
  // disappear callbacks.
  popped->navigation_controller_.reset();
  return popped;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController()
    const {
  return stack_.empty() ? nullptr : stack_.back();
}

void UINavigationController::viewDidLoad() {
  // Places a controller pushed before the navigation view existed, when Transition had nowhere to
  // put it.
  if (auto top = topViewController()) FillWith(view(), top->view());
}

void UINavigationController::viewWillTransitionToSize(
    CGSize size,
    const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator) {
  UIViewController::viewWillTransitionToSize(size, coordinator);
  if (auto top = topViewController()) {
    top->viewWillTransitionToSize(size, coordinator);
  }
}

void UINavigationController::viewWillAppear(bool animated) {
  if (auto top = topViewController()) top->viewWillAppear(animated);
}
void UINavigationController::viewDidAppear(bool animated) {
  if (auto top = topViewController()) top->viewDidAppear(animated);
}
void UINavigationController::viewWillDisappear(bool animated) {
  if (auto top = topViewController()) top->viewWillDisappear(animated);
}
void UINavigationController::viewDidDisappear(bool animated) {
  if (auto top = topViewController()) top->viewDidDisappear(animated);
}
