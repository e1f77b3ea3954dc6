// The kit's core assets, as the `Core` extension of the resources object:
// images and localised strings of the bundle "PalvexKitCore.bundle",
// stretchable button and cell backgrounds, a cached highlight background,
// the fonts of cards and action buttons, the standard colours and the
// padding of cards.
//
// Extension methods are free functions with the receiver first:
// [resources cardTextFont] is cardTextFont(resources).
//
//   const PVXResources& resources = *PVXResources::sharedInstance();
//   button->setBackgroundImage(
//       blueButtonBackgroundImageForState(resources, UIControlStateNormal),
//       UIControlStateNormal);
//
// Every call builds its result anew from the bundle and the receiver's
// lookups, except highlightedBackgroundForHeight, which keeps its images in
// the shared image cache.
//
// Thread safety: main thread, like the rest of the UI kit; no state of its
// own.
#ifndef WIDGETS_CORE_RESOURCES_H_
#define WIDGETS_CORE_RESOURCES_H_

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_controls.h"
#include "platform/uikit/ui_font.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit_kit/pvx_resources.h"

// Bundle access.

// Returns the image `name` of the core bundle, or null.
std::shared_ptr<UIImage> coreImageWithResourceName(
    const PVXResources& resources, const std::string& name);
// Returns the localised text of core string `string_id` (0 to 29); nothing
// for any other id.
std::optional<std::string> coreStringForID(const PVXResources& resources,
                                           NSInteger string_id);
// Returns core string 0, the label of a button that navigates back.
std::optional<std::string> accessibilityNavigateBackString(
    const PVXResources& resources);

// Images. A state is a set of control-state bits; null means no image for
// that state.

// "checkbox_checked" whenever the selected bit is set, "checkbox" for the
// normal state, else null.
std::shared_ptr<UIImage> checkboxImageForState(const PVXResources& resources,
                                               UIControlState state);
// Button backgrounds: the colour's "_highlighted" image whenever the
// highlighted bit is set, its plain image for the normal state, else null.
std::shared_ptr<UIImage> blueButtonBackgroundImageForState(
    const PVXResources& resources, UIControlState state);
std::shared_ptr<UIImage> redButtonBackgroundImageForState(
    const PVXResources& resources, UIControlState state);
std::shared_ptr<UIImage> lightButtonBackgroundImageForState(
    const PVXResources& resources, UIControlState state);
std::shared_ptr<UIImage> darkButtonBackgroundImageForState(
    const PVXResources& resources, UIControlState state);
// Returns the core image `name` stretchable between caps of 5 points (top,
// bottom) and 4 points (left, right); null when the bundle lacks it.
std::shared_ptr<UIImage> buttonBackgroundImageNamed(
    const PVXResources& resources, const std::string& name);
// "cell_background_selected_dark" and "vertical_divider", stretchable about
// their centres.
std::shared_ptr<UIImage> cellBackgroundSelectedDarkImage(
    const PVXResources& resources);
std::shared_ptr<UIImage> fadedVerticalDividerImage(
    const PVXResources& resources);
// "cell_divider", "cell_disclosure_accessory" and "checkmark" as they are.
std::shared_ptr<UIImage> cellDividerImage(const PVXResources& resources);
std::shared_ptr<UIImage> cellDisclosureAccessoryImage(
    const PVXResources& resources);
std::shared_ptr<UIImage> checkmarkImage(const PVXResources& resources);
// Returns a 1-point-wide image filled with the highlight colour. Images are
// cached per whole number of points: heights that truncate to the same
// number share one image, as high as the first request asked.
std::shared_ptr<UIImage> highlightedBackgroundForHeight(
    const PVXResources& resources, double height);

// Fonts.
std::shared_ptr<UIFont> actionButtonFont(const PVXResources& resources);
std::shared_ptr<UIFont> cardTextFont(const PVXResources& resources);
std::shared_ptr<UIFont> cardDetailTextFont(const PVXResources& resources);
std::shared_ptr<UIFont> cardHeaderFont(const PVXResources& resources);
// The smallest size a card header may shrink to, in points.
CGFloat minimumCardHeaderFontSize(const PVXResources& resources);

// Colours, all opaque.
std::shared_ptr<UIColor> backgroundColor(const PVXResources& resources);
std::shared_ptr<UIColor> darkTextColor(const PVXResources& resources);
std::shared_ptr<UIColor> mediumTextColor(const PVXResources& resources);
std::shared_ptr<UIColor> lightTextColor(const PVXResources& resources);
std::shared_ptr<UIColor> actionColor(const PVXResources& resources);
std::shared_ptr<UIColor> editableTextColor(const PVXResources& resources);
std::shared_ptr<UIColor> destructiveLabelColor(const PVXResources& resources);
// Null: highlighted text keeps its own colour.
std::shared_ptr<UIColor> highlightedTextColor(const PVXResources& resources);

// The padding inside a card: 20 points on each side on an iPad, else 15.
UIEdgeInsets cardContentPadding(const PVXResources& resources);

#endif  // WIDGETS_CORE_RESOURCES_H_
