/*
 * Serves the kit's shared colours, and images and strings looked up by bundle name. Both lookups
 * go through BundleNamed, which joins the name to the resources root on each call, so a changed
 * root applies to the next lookup. A failed lookup gives null for an image and the key for a
 * string.
 */
#include "platform/uikit_kit/pvx_resources.h"

#include "platform/uikit/ns_bundle.h"
#include "platform/uikit/platform_settings.h"
#include "platform/uikit_kit/kit_values.h"

namespace {

std::shared_ptr<NSBundle> BundleNamed(const std::string& bundle_name) {
  // Names containing ".." anywhere are refused, even "a..b", which keeps the joined path from
  // climbing above the resources root.
  if (bundle_name.empty() || bundle_name.find("..") != std::string::npos) {
    return nullptr;
  }
  return NSBundle::bundleWithPath(ResolvedResourcesRoot() + "/" + bundle_name);
}

std::shared_ptr<UIColor> ColorOf(const CGFloat (&rgba)[4]) {
  return UIColor::colorWithRed(rgba[0], rgba[1], rgba[2], rgba[3]);
}

}  // namespace

std::shared_ptr<PVXResources> PVXResources::sharedInstance() {
  static const auto* const shared =
      new std::shared_ptr<PVXResources>(std::make_shared<PVXResources>());
  return *shared;
}

std::shared_ptr<UIColor> PVXResources::hudBackgroundColor() const {
  return ColorOf(kit_values::kHudBackground);
}

std::shared_ptr<UIColor> PVXResources::colorForHighlightState() const {
  return ColorOf(kit_values::kHighlight);
}

std::shared_ptr<UIImage> PVXResources::imageWithResourceName(
    const std::string& name, const std::string& bundle_name) const {
  std::shared_ptr<NSBundle> bundle = BundleNamed(bundle_name);
  if (!bundle || name.find("..") != std::string::npos) return nullptr;
  return UIImage::imageNamed(name, bundle, nullptr);
}

std::string PVXResources::stringForKey(const std::string& key,
                                       const std::string& bundle_name) const {
  std::shared_ptr<NSBundle> bundle = BundleNamed(bundle_name);
  // Returning the key gives callers something to display.
  if (!bundle) return key;
  return bundle->localizedStringForKey(key, "", "");
}
