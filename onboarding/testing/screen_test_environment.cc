/*
 * Points the toolkit's settings at the test pictures and a temporary folder, and shows controllers
 * in a window, running the main loop and laying out before returning.
 */
#include "onboarding/testing/screen_test_environment.h"

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"

namespace onboarding_testing {

ScreenTest::ScreenTest() {
  // Reported without stopping, since a constructor cannot use the ASSERT macros.
  if (!scratch_.ok()) ADD_FAILURE() << "cannot make a temporary folder";
  PlatformSettings& settings = PlatformSettings::Current();
  settings.resources_root = kResourcesRoot;
  settings.config_dir = scratch_.path() + "/config";
}

std::shared_ptr<UINavigationController> ScreenTest::ShowInNavigation(
    std::vector<std::shared_ptr<UIViewController>> stack) {
  auto navigation = New<UINavigationController>();
  ShowInWindow(navigation);
  navigation->setViewControllers(std::move(stack), false);
  MainRunLoop::Get().RunUntilIdle();
  // The layout in ShowInWindow ran while the navigation controller was still empty, so the new
  // stack needs another.
  navigation->view()->window()->layoutIfNeeded();
  return navigation;
}

std::shared_ptr<UIWindow> ScreenTest::ShowInWindow(
    std::shared_ptr<UIViewController> root) {
  auto window = Alloc<UIWindow>();
  window->initWithFrame(UIScreen::mainScreen()->bounds());
  window->setRootViewController(std::move(root));
  window->makeKeyAndVisible();
  MainRunLoop::Get().RunUntilIdle();
  window->layoutIfNeeded();
  return window;
}

std::string ScreenTest::MakeScratchFolder(const std::string& name) {
  std::string folder = scratch_.path() + "/" + name;
  // An existing folder is no error, so the same name twice gives the same folder, contents
  // included.
  std::filesystem::create_directories(folder);
  return folder;
}

}  // namespace onboarding_testing
