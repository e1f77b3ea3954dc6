/*
 * Puts the toolkit and then the kit's shared objects back to their starting state, one after
 * another, so that what one test leaves behind does not reach the next.
 */
#include "platform/uikit_kit/uikit_kit_testing.h"

#include "platform/uikit/uikit_testing.h"
#include "platform/uikit_kit/kit_modules.h"
#include "platform/uikit_kit/pvx_keyboard_watcher.h"
#include "platform/uikit_kit/utl_image_utils.h"

namespace uikit_kit_testing {

void ResetKit() {
  uikit_testing::ResetToolkit();
  PVXKeyboardWatcher::sharedKeyboardWatcher()->ResetForTesting();
  QRScanViewController::ResetForTesting();
  UTLImageCache::sharedCache().removeAllImages();
  DeviceParamsHelper::SetViewerModelNameForTesting("");
  VrLocalization::ResetForTesting();
}

}  // namespace uikit_kit_testing
