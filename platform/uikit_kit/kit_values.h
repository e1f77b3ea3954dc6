// Every value of the UI kit's outside services that the screens using them
// leave open, in one place: colours, fonts, durations, sizes, texts, names.
// Thread safety: constants and pure functions.
#ifndef PLATFORM_UIKIT_KIT_KIT_VALUES_H_
#define PLATFORM_UIKIT_KIT_KIT_VALUES_H_

#include <string>

#include "platform/uikit/cg_geometry.h"

namespace kit_values {

// The resource bundle under the resources root.
inline constexpr char kCoreBundleName[] = "PalvexKitCore.bundle";

// Resources: the HUD's background and the highlight of pressed cells, RGBA.
inline constexpr CGFloat kHudBackground[4] = {0.196, 0.196, 0.196, 0.95};
inline constexpr CGFloat kHighlight[4] = {0, 0, 0, 0.12};

// Message view: its widest size, padding around the content, the gap
// between text and image or buttons, the height of the button row, the
// padding left and right of a button's title, and the brief fade of its
// content before it calls its dismiss handler.
inline constexpr CGFloat kMessageMaximumWidth = 568;
inline constexpr CGFloat kMessagePadding = 14;
inline constexpr CGFloat kMessageSpacing = 12;
inline constexpr CGFloat kMessageButtonHeight = 36;
inline constexpr CGFloat kMessageButtonPadding = 8;
inline constexpr NSTimeInterval kMessageDismissDuration = 0.1;
inline constexpr CGFloat kMessageTextSize = 14;

// Typography: one family, three weights; the named styles.
inline constexpr char kFontLight[] = "Sarvil-Light";
inline constexpr char kFontRegular[] = "Sarvil-Regular";
inline constexpr char kFontMedium[] = "Sarvil-Medium";
inline constexpr CGFloat kTitleSize = 24;
inline constexpr CGFloat kSubheadSize = 16;
inline constexpr CGFloat kBody1Size = 14;
inline constexpr CGFloat kTitleOpacity = 0.87;
inline constexpr CGFloat kCaptionOpacity = 0.54;

// Material style: the dialog elevation and the button sizes.
inline constexpr float kDialogElevation = 24;
inline constexpr CGFloat kFloatingButtonSize = 56;
inline constexpr CGFloat kMiniFloatingButtonSize = 40;
inline constexpr CGFloat kFlatButtonHeight = 36;
inline constexpr CGFloat kFlatButtonPadding = 16;
inline constexpr CGFloat kFlatButtonTitleSize = 14;
inline constexpr float kFloatingButtonElevation = 6;

// The grey and blue colour groups, as 0-255 RGB: ten tones from the
// lightest (0) to the darkest (9), and the accent.
inline constexpr int kGreyTones[10][3] = {
    {250, 250, 250}, {245, 245, 245}, {238, 238, 238}, {224, 224, 224},
    {189, 189, 189}, {158, 158, 158}, {117, 117, 117}, {97, 97, 97},
    {66, 66, 66},    {33, 33, 33}};
inline constexpr int kGreyAccent[3] = {117, 117, 117};
inline constexpr int kBlueTones[10][3] = {
    {227, 242, 253}, {187, 222, 251}, {144, 202, 249}, {100, 181, 246},
    {66, 165, 245},  {33, 150, 243},  {30, 136, 229},  {25, 118, 210},
    {21, 101, 192},  {13, 71, 161}};
inline constexpr int kBlueAccent[3] = {68, 138, 255};

// Welcome screen layout (points) and colours.
inline constexpr CGFloat kCardViewHeight = 260;
inline constexpr CGFloat kCardContentPadding = 24;
inline constexpr CGFloat kFooterViewHeight = 56;
inline constexpr CGFloat kActionButtonMargin = 8;
inline constexpr CGFloat kDividerLineViewHeight = 24;
inline constexpr CGFloat kStandardMargin = 16;
inline constexpr char kAppLogoAssetName[] = "app_logo";
inline constexpr CGFloat kGlobalBackground[4] = {1, 1, 1, 1};
inline constexpr CGFloat kGlobalFooter[4] = {0.96, 0.96, 0.96, 1};
inline constexpr CGFloat kGlobalDivider[4] = {0, 0, 0, 0.12};

// The viewer the device parameters name by default.
inline constexpr char kDefaultViewerModelName[] = "Corvala Viewer";

}  // namespace kit_values

#endif  // PLATFORM_UIKIT_KIT_KIT_VALUES_H_
