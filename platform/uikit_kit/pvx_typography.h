// The kit's typography: one family in three weights, and the named text
// styles with their opacities.
// Thread safety: any thread.
#ifndef PLATFORM_UIKIT_KIT_PVX_TYPOGRAPHY_H_
#define PLATFORM_UIKIT_KIT_PVX_TYPOGRAPHY_H_

#include <memory>

#include "platform/uikit/ui_font.h"

class PVXTypography {
 public:
  static std::shared_ptr<UIFont> sarvilLightWithSize(CGFloat size);
  static std::shared_ptr<UIFont> sarvilRegularWithSize(CGFloat size);
  static std::shared_ptr<UIFont> sarvilMediumWithSize(CGFloat size);

  static std::shared_ptr<UIFont> titleFont();
  static std::shared_ptr<UIFont> subheadFont();
  static std::shared_ptr<UIFont> body1Font();
  // Alphas for text in the title and caption styles.
  static CGFloat titleFontOpacity();
  static CGFloat captionFontOpacity();
};

#endif  // PLATFORM_UIKIT_KIT_PVX_TYPOGRAPHY_H_
