/*
 * Gives each test its own scratch folder and settings, and shows controllers in a window that is
 * ready to inspect. The constructor points the process-wide PlatformSettings at them before the
 * test body runs. ShowInNavigation builds on ShowInWindow, and both drain the main queue before
 * forcing layout, so frames are final on return.
 */
#include "onboarding/screen_test_environment.h"

#include <stdlib.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"

ScreenTest::ScreenTest() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "onboarding_test_XXXXXX")
          .string();
  // mkdtemp replaces the six X characters in place, so afterwards the pattern itself is the
  // folder's name.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder from " << pattern;
  }
  scratch_ = pattern;
  PlatformSettings& settings = PlatformSettings::Current();
  settings.resources_root = kResourcesRoot;
  settings.config_dir = scratch_ + "/config";
}

ScreenTest::~ScreenTest() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(scratch_, ignored);
}

std::shared_ptr<UINavigationController> ScreenTest::ShowInNavigation(
    std::vector<std::shared_ptr<UIViewController>> stack) {
  auto navigation = New<UINavigationController>();
  ShowInWindow(navigation);
  navigation->setViewControllers(std::move(stack), false);
  MainRunLoop::Get().RunUntilIdle();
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
  std::string folder = scratch_ + "/" + name;
  std::filesystem::create_directories(folder);
  return folder;
}
