// View controllers: the owner of a view that it loads on first use, with
// the appearance and layout callbacks, presentation of other controllers and
// navigation stacks.
//
// Appearance callbacks (viewWillAppear and friends) run synchronously
// within the call that shows or hides a controller's view in a visible
// window, animated or not.
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_UI_VIEW_CONTROLLER_H_
#define PLATFORM_UIKIT_UI_VIEW_CONTROLLER_H_

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_view.h"

class UINavigationController;

// Passed to viewWillTransitionToSize; this toolkit animates nothing with it.
class UIViewControllerTransitionCoordinator : public NSObject {};

class UIViewController : public UIResponder {
 public:
  // Returns the view, loading it first (loadView, then viewDidLoad).
  std::shared_ptr<UIView> view();
  void setView(std::shared_ptr<UIView> view);
  bool isViewLoaded() const { return view_ != nullptr; }

  // Makes a plain view the size of the main screen.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  virtual void viewWillLayoutSubviews() {}
  // Called before the view takes `size` in an interface turn (from system
  // version 8.0 on, by the application); containers pass it on to their
  // visible children, so overrides call the base.
  virtual void viewWillTransitionToSize(
      CGSize size, const std::shared_ptr<UIViewControllerTransitionCoordinator>&
                       coordinator) {
    (void)size;
    (void)coordinator;
  }
  virtual UIStatusBarStyle preferredStatusBarStyle() const {
    return UIStatusBarStyleDefault;
  }
  virtual UIInterfaceOrientationMask supportedInterfaceOrientations() const;

  std::shared_ptr<UINavigationController> navigationController() const;
  const std::shared_ptr<UIViewController>& presentedViewController() const {
    return presented_;
  }
  // Shows `controller`'s view over this one's window, filling it; the
  // completion runs on the next turn of the main run loop.
  void presentViewController(
      const std::shared_ptr<UIViewController>& controller, bool animated,
      std::function<void()> completion);

  // Runs the appear (or disappear) pair of callbacks.
  void NotifyAppearance(bool appearing, bool animated);

 private:
  friend class UINavigationController;
  std::shared_ptr<UIView> view_;
  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UINavigationController> navigation_controller_;
};

// A stack of controllers; the top one's view fills the navigation view.
class UINavigationController : public UIViewController {
 public:
  void initWithRootViewController(
      const std::shared_ptr<UIViewController>& root);

  const std::vector<std::shared_ptr<UIViewController>>& viewControllers()
      const {
    return stack_;
  }
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> stack,
                          bool animated);
  void pushViewController(const std::shared_ptr<UIViewController>& controller,
                          bool animated);
  // Removes the top controller and returns it; null when only the root is
  // left.
  std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
  std::shared_ptr<UIViewController> topViewController() const;

  // Shows the top controller's view in the newly loaded navigation view.
  void viewDidLoad() override;
  // Passes the new size on to the top controller, the one shown.
  void viewWillTransitionToSize(
      CGSize size,
      const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator)
      override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  // Shows `incoming` in place of `outgoing` (either may be null).
  void Transition(const std::shared_ptr<UIViewController>& outgoing,
                  const std::shared_ptr<UIViewController>& incoming,
                  bool animated);
  bool IsVisible();

  std::vector<std::shared_ptr<UIViewController>> stack_;
};

#endif  // PLATFORM_UIKIT_UI_VIEW_CONTROLLER_H_
