// The test fixture of the HUD manager's tests: a fresh toolkit and UI kit
// for each test, and a fresh shared manager before and after it.
// Thread safety: the main thread only, like the manager's set-up.
#ifndef HUD_TESTING_NOTICE_DESK_TEST_FIXTURE_H_
#define HUD_TESTING_NOTICE_DESK_TEST_FIXTURE_H_

#include <memory>

#include "HUD/pvx_notice_desk.h"
#include "gtest/gtest.h"
#include "platform/uikit_kit/testing/kit_reset.h"

namespace hud_testing {

class NoticeDeskTestFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PVXNoticeDeskInternal::ResetSharedInstanceForTesting();
  }
  void TearDown() override {
    PVXNoticeDeskInternal::ResetSharedInstanceForTesting();
  }

  static std::shared_ptr<PVXNoticeDeskInternal> Desk() {
    return PVXNoticeDeskInternal::sharedInstance();
  }

 private:
  uikit_kit_testing::ScopedKitReset reset_;
};

}  // namespace hud_testing

#endif  // HUD_TESTING_NOTICE_DESK_TEST_FIXTURE_H_
