// The UI kit's resources object: the shared look (the HUD's background, the
// highlight colour) and images and strings by name from a resource bundle
// under the resources root. Kit modules add their own assets as extensions
// that call the lookups below.
// Thread safety: main thread, like the rest of the UI kit.
#ifndef PLATFORM_UIKIT_KIT_PVX_RESOURCES_H_
#define PLATFORM_UIKIT_KIT_PVX_RESOURCES_H_

#include <memory>
#include <string>

#include "platform/uikit/ns_object.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_image.h"

class PVXResources : public NSObject {
 public:
  static std::shared_ptr<PVXResources> sharedInstance();

  std::shared_ptr<UIColor> hudBackgroundColor() const;
  // The colour of a pressed row or button background.
  std::shared_ptr<UIColor> colorForHighlightState() const;
  // Returns the image `name` of the bundle folder `bundle_name`, or null
  // when the bundle or the image is missing.
  std::shared_ptr<UIImage> imageWithResourceName(
      const std::string& name, const std::string& bundle_name) const;
  // Returns the text under `key` in the bundle's string table; the key
  // itself when the bundle or the key is missing.
  std::string stringForKey(const std::string& key,
                           const std::string& bundle_name) const;
};

#endif  // PLATFORM_UIKIT_KIT_PVX_RESOURCES_H_
