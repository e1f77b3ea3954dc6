/*
 * Returns the toolkit's shared objects to their starting state one after another, once it is sure
 * that no image context is still open.
 */
#include "platform/uikit/uikit_testing.h"

#include <cstdlib>

#include "platform/uikit/cg_context.h"
#include "platform/uikit/cm_motion_manager.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ns_notification_center.h"
#include "platform/uikit/ns_user_defaults.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_application.h"

namespace uikit_testing {

void ResetToolkit() {
  if (const size_t open = UIGraphicsOpenImageContextCount(); open > 0) {
    NSLog(
        "%zu image context(s) left open: each "
        "UIGraphicsBeginImageContextWithOptions needs its "
        "UIGraphicsEndImageContext",
        open);
    // Ends the whole test process, not just the current test.
    std::abort();
  }
  UIApplication::sharedApplication()->ResetForTesting();
  UIDevice::currentDevice()->setOrientation(UIDeviceOrientationPortrait);
  NSNotificationCenter::defaultCenter()->removeAllObserversForTesting();
  MainRunLoop::Get().Reset();
  NSAssertionHandler::setCurrentHandler(nullptr);
  setUnrecognizedSelectorHandler(nullptr);
  NSUserDefaults::resetStandardUserDefaults();
  MotionSampleSource::Get().Reset();
  // Replaces the settings as a whole, which undoes changes such as a test's system_version of
  // "7.1".
  PlatformSettings::Current() = PlatformSettings();
}

}  // namespace uikit_testing
