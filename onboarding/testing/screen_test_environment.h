// The test environment of the onboarding screens: a fresh toolkit and kit,
// the pictures of testdata/resources, user defaults in a folder of their
// own, and a phone-sized window to show a screen in.
#ifndef ONBOARDING_TESTING_SCREEN_TEST_ENVIRONMENT_H_
#define ONBOARDING_TESTING_SCREEN_TEST_ENVIRONMENT_H_

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/nacre/base/testing/scoped_temp_dir.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit_kit/testing/kit_reset.h"

namespace onboarding_testing {

// Thread safety: main thread only.
class ScreenTest : public ::testing::Test {
 protected:
  // The folder of the screens' pictures, relative to the test's working
  // directory (the module folder).
  static constexpr char kResourcesRoot[] = "testdata/resources";

  ScreenTest();

  // Returns a navigation controller holding `stack`, shown in a visible
  // window that fills the main screen, laid out.
  std::shared_ptr<UINavigationController> ShowInNavigation(
      std::vector<std::shared_ptr<UIViewController>> stack);
  // Returns a visible window filling the main screen with `root` as its root
  // controller, laid out.
  std::shared_ptr<UIWindow> ShowInWindow(
      std::shared_ptr<UIViewController> root);

  // Returns a folder, removed with the test, for resources of its own.
  std::string MakeScratchFolder(const std::string& name);

 private:
  uikit_kit_testing::ScopedKitReset reset_;
  // Holds the user defaults; removed with the test.
  const nacre::base_testing::ScopedTempDir scratch_{"onboarding_test_"};
};

}  // namespace onboarding_testing

#endif  // ONBOARDING_TESTING_SCREEN_TEST_ENVIRONMENT_H_
