/*
 * Maps weights and named styles to fonts using the names and sizes in kit_values. The named styles
 * all use the regular weight and differ in size alone: 24, 16 and 14 points.
 */
#include "platform/uikit_kit/pvx_typography.h"

#include "platform/uikit_kit/kit_values.h"

std::shared_ptr<UIFont> PVXTypography::sarvilLightWithSize(CGFloat size) {
  return UIFont::fontWithName(kit_values::kFontLight, size);
}

std::shared_ptr<UIFont> PVXTypography::sarvilRegularWithSize(CGFloat size) {
  return UIFont::fontWithName(kit_values::kFontRegular, size);
}

std::shared_ptr<UIFont> PVXTypography::sarvilMediumWithSize(CGFloat size) {
  return UIFont::fontWithName(kit_values::kFontMedium, size);
}

std::shared_ptr<UIFont> PVXTypography::titleFont() {
  return sarvilRegularWithSize(kit_values::kTitleSize);
}

std::shared_ptr<UIFont> PVXTypography::subheadFont() {
  return sarvilRegularWithSize(kit_values::kSubheadSize);
}

std::shared_ptr<UIFont> PVXTypography::body1Font() {
  return sarvilRegularWithSize(kit_values::kBody1Size);
}

// Opacity is kept apart from the font because a UIFont carries no alpha; callers apply it to the
// text colour or view.
CGFloat PVXTypography::titleFontOpacity() { return kit_values::kTitleOpacity; }

CGFloat PVXTypography::captionFontOpacity() {
  return kit_values::kCaptionOpacity;
}
