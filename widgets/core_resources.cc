/*
 * Looks up images and strings in the core bundle and supplies the fonts, colours and insets of the
 * widgets. Image lookups end in coreImageWithResourceName, which binds the bundle name; the
 * coloured button getters reach it through ButtonBackground, which picks an asset name by state,
 * and buttonBackgroundImageNamed, which makes the image stretchable. String lookups go through
 * coreStringForID and its key table. The font and colour getters ignore the receiver. Only
 * highlightedBackgroundForHeight draws, and it stores its result in the shared image cache under a
 * key made from the truncated height.
 */
#include "widgets/core_resources.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/uikit/cg_context.h"
#include "platform/uikit_kit/pvx_typography.h"
#include "platform/uikit_kit/utl_image_utils.h"

namespace {

constexpr char kCoreBundleName[] = "PalvexKitCore.bundle";

// The keys of the core strings, by core string id.
constexpr const char* kPalvexKitCoreStringTable[] = {
    "PalvexKitCoreAccessibilityNavigateBack",
    "PalvexKitCoreArrowForwardButton",
    "PalvexKitCoreArrowBackButton",
    "PalvexKitCoreMenuButton",
    "PalvexKitCoreSearchButton",
    "PalvexKitCoreHelpButton",
    "PalvexKitCoreKeyboardButton",
    "PalvexKitCoreAddButton",
    "PalvexKitCorePersonButton",
    "PalvexKitCoreVolumeMuteButton",
    "PalvexKitCoreInfoButton",
    "PalvexKitCoreCloseButton",
    "PalvexKitCoreVolumeOffButton",
    "PalvexKitCoreCancelButton",
    "PalvexKitCoreSettingsButton",
    "PalvexKitCoreVolumeUpButton",
    "PalvexKitCoreRefreshButton",
    "PalvexKitCoreCheckButton",
    "PalvexKitCoreChevronLeftButton",
    "PalvexKitCoreChevronRightButton",
    "PalvexKitCoreStarButton",
    "PalvexKitCoreTextSMSButton",
    "PalvexKitCoreReplyAllButton",
    "PalvexKitCoreClearButton",
    "PalvexKitCoreCreateButton",
    "PalvexKitCoreMoreVertButton",
    "PalvexKitCoreReplyButton",
    "PalvexKitCoreDeleteButton",
    "PalvexKitCoreVolumeDownButton",
    "PalvexKitCoreEmailButton",
};
constexpr NSInteger kCoreStringCount =
    sizeof(kPalvexKitCoreStringTable) / sizeof(kPalvexKitCoreStringTable[0]);
// The array takes its length from its initialisers, so a key added or dropped stops the build
// here. Only the count is checked: ids are positions, so reordering the keys would compile and
// give ids other texts.
static_assert(kCoreStringCount == 30, "one key per core string id");

// Caps of the button backgrounds, in points.
constexpr UIEdgeInsets kButtonCapInsets = {5, 4, 5, 4};
constexpr char kResizableWithModeSelector[] =
    "resizableImageWithCapInsets:resizingMode:";
constexpr char kHighlightedBackgroundKey[] = "highlightedBackgroundForHeight:";

// Returns the button background `plain` for the normal state and
// `highlighted` whenever the highlighted bit is set; null otherwise.
std::shared_ptr<UIImage> ButtonBackground(const PVXResources& resources,
                                          UIControlState state,
                                          const char* plain,
                                          const char* highlighted) {
  // Tested first and as a bit, so highlighted together with selected still gives the highlighted
  // image. The normal state is zero and has no bit to test, hence the equality below; selected or
  // disabled alone falls through to null.
  if ((state & UIControlStateHighlighted) != 0) {
    return buttonBackgroundImageNamed(resources, highlighted);
  }
  if (state == UIControlStateNormal) {
    return buttonBackgroundImageNamed(resources, plain);
  }
  return nullptr;
}

// Returns `height` truncated towards zero as a long, saturating where it
// does not fit (NaN gives 0).
long TruncatedHeight(double height) {
  using Limits = std::numeric_limits<long>;
  // NaN compares false with every bound, so it would pass both range checks and reach the cast.
  if (std::isnan(height)) return 0;
  // Converting an out-of-range double to long is undefined, so the bounds come first. With a
  // 64-bit long, the maximum 2^63 - 1 becomes 2^63 as a double; >= also catches 2^63 itself, which
  // > would let through to the cast.
  if (height >= static_cast<double>(Limits::max())) return Limits::max();
  if (height <= static_cast<double>(Limits::min())) return Limits::min();
  return static_cast<long>(height);
}

// Returns the colour (red, green, blue) / 255, computed in single
// precision, opaque.
std::shared_ptr<UIColor> OpaqueColor(int red, int green, int blue) {
  // The precision shows in exact comparisons: 238 / 255.0f is the float nearest 0.9333, not the
  // double quotient, and the tests compare for equality.
  return UIColor::colorWithRed(static_cast<float>(red) / 255.0f,
                               static_cast<float>(green) / 255.0f,
                               static_cast<float>(blue) / 255.0f, 1);
}

}  // namespace

std::shared_ptr<UIImage> coreImageWithResourceName(
    const PVXResources& resources, const std::string& name) {
  return resources.imageWithResourceName(name, kCoreBundleName);
}

std::optional<std::string> coreStringForID(const PVXResources& resources,
                                           NSInteger string_id) {
  // Keeps the index inside the table: -1 and 30 give no text, while 17 reads
  // "PalvexKitCoreCheckButton".
  if (string_id < 0 || string_id >= kCoreStringCount) return std::nullopt;
  return resources.stringForKey(kPalvexKitCoreStringTable[string_id],
                                kCoreBundleName);
}

std::optional<std::string> accessibilityNavigateBackString(
    const PVXResources& resources) {
  return coreStringForID(resources, 0);
}

std::shared_ptr<UIImage> checkboxImageForState(const PVXResources& resources,
                                               UIControlState state) {
  // Selected wins over other bits, so a checked box that is also disabled or highlighted keeps its
  // image; an unchecked one in those states gets null.
  if ((state & UIControlStateSelected) != 0) {
    return coreImageWithResourceName(resources, "checkbox_checked");
  }
  if (state == UIControlStateNormal) {
    return coreImageWithResourceName(resources, "checkbox");
  }
  return nullptr;
}

std::shared_ptr<UIImage> blueButtonBackgroundImageForState(
    const PVXResources& resources, UIControlState state) {
  return ButtonBackground(resources, state, "button_blue",
                          "button_blue_highlighted");
}

std::shared_ptr<UIImage> redButtonBackgroundImageForState(
    const PVXResources& resources, UIControlState state) {
  return ButtonBackground(resources, state, "button_red",
                          "button_red_highlighted");
}

std::shared_ptr<UIImage> lightButtonBackgroundImageForState(
    const PVXResources& resources, UIControlState state) {
  return ButtonBackground(resources, state, "button_light",
                          "button_light_highlighted");
}

std::shared_ptr<UIImage> darkButtonBackgroundImageForState(
    const PVXResources& resources, UIControlState state) {
  return ButtonBackground(resources, state, "button_dark",
                          "button_dark_highlighted");
}

std::shared_ptr<UIImage> buttonBackgroundImageNamed(
    const PVXResources& resources, const std::string& name) {
  const std::shared_ptr<UIImage> image =
      coreImageWithResourceName(resources, name);
  // A missing image skips this branch and goes to UTLStretchableImage, which has to pass null
  // through. An image without the selector takes the same path, and kButtonCapInsets then plays no
  // part.
  if (image && image->respondsToSelector(kResizableWithModeSelector)) {
    return image->resizableImageWithCapInsets(kButtonCapInsets,
                                              UIImageResizingModeStretch);
  }
  return UTLStretchableImage(image);
}

std::shared_ptr<UIImage> cellBackgroundSelectedDarkImage(
    const PVXResources& resources) {
  return UTLStretchableImage(
      coreImageWithResourceName(resources, "cell_background_selected_dark"));
}

std::shared_ptr<UIImage> fadedVerticalDividerImage(
    const PVXResources& resources) {
  return UTLStretchableImage(
      coreImageWithResourceName(resources, "vertical_divider"));
}

std::shared_ptr<UIImage> cellDividerImage(const PVXResources& resources) {
  return coreImageWithResourceName(resources, "cell_divider");
}

std::shared_ptr<UIImage> cellDisclosureAccessoryImage(
    const PVXResources& resources) {
  return coreImageWithResourceName(resources, "cell_disclosure_accessory");
}

std::shared_ptr<UIImage> checkmarkImage(const PVXResources& resources) {
  return coreImageWithResourceName(resources, "checkmark");
}

std::shared_ptr<UIImage> highlightedBackgroundForHeight(
    const PVXResources& resources, double height) {
  char points[24];
  // A 64-bit long needs at most 20 characters with its sign, plus the terminator, so 24 bytes hold
  // any value.
  std::snprintf(points, sizeof(points), "%ld", TruncatedHeight(height));
  const std::string key = std::string(kHighlightedBackgroundKey) + points;
  UTLImageCache& cache = UTLImageCache::sharedCache();
  // A hit returns before any drawing: 44.7 and 44.0 both look up the key ending in "44". The
  // height is the only variable part of the key, so a cached image keeps the highlight colour it
  // was drawn with.
  if (std::shared_ptr<UIImage> cached = cache.imageForKey(key)) return cached;

  const CGRect rect = CGRectMake(0, 0, 1, height);
  // Makes a bitmap context current. The fill colour, the fill and the image read below all act on
  // the current context, so they must stay between this call and the matching end call. Not
  // opaque, so a translucent highlight colour keeps its alpha; scale 0 means the scale of the main
  // screen.
  UIGraphicsBeginImageContextWithOptions(rect.size, /*opaque=*/false, 0);
  resources.colorForHighlightState()->setFill();
  UIRectFill(rect);
  std::shared_ptr<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  cache.setImage(image, key);
  return image;
}

std::shared_ptr<UIFont> actionButtonFont(const PVXResources& /*resources*/) {
  return PVXTypography::sarvilMediumWithSize(14);
}

std::shared_ptr<UIFont> cardTextFont(const PVXResources& /*resources*/) {
  return PVXTypography::sarvilLightWithSize(16);
}

std::shared_ptr<UIFont> cardDetailTextFont(const PVXResources& /*resources*/) {
  return PVXTypography::sarvilRegularWithSize(13);
}

std::shared_ptr<UIFont> cardHeaderFont(const PVXResources& /*resources*/) {
  return PVXTypography::sarvilLightWithSize(20);
}

// Has to stay below the 20 points of cardHeaderFont for a header to have room to shrink.
CGFloat minimumCardHeaderFontSize(const PVXResources& /*resources*/) {
  return 14.0;
}

std::shared_ptr<UIColor> backgroundColor(const PVXResources& /*resources*/) {
  return OpaqueColor(238, 238, 238);
}

std::shared_ptr<UIColor> darkTextColor(const PVXResources& /*resources*/) {
  return OpaqueColor(33, 33, 33);
}

std::shared_ptr<UIColor> mediumTextColor(const PVXResources& /*resources*/) {
  return OpaqueColor(85, 85, 85);
}

std::shared_ptr<UIColor> lightTextColor(const PVXResources& /*resources*/) {
  return OpaqueColor(153, 153, 153);
}

std::shared_ptr<UIColor> actionColor(const PVXResources& /*resources*/) {
  return OpaqueColor(76, 144, 249);
}

std::shared_ptr<UIColor> editableTextColor(const PVXResources& /*resources*/) {
  // The same tone as actionColor, written out separately, so a change to one does not carry over
  // to the other.
  return OpaqueColor(76, 144, 249);
}

std::shared_ptr<UIColor> destructiveLabelColor(
    const PVXResources& /*resources*/) {
  return OpaqueColor(225, 76, 65);
}

std::shared_ptr<UIColor> highlightedTextColor(
    const PVXResources& /*resources*/) {
  return nullptr;
}

UIEdgeInsets cardContentPadding(const PVXResources& /*resources*/) {
  const CGFloat padding = UTLIsPad() ? 20 : 15;
  return UIEdgeInsetsMake(padding, padding, padding, padding);
}
