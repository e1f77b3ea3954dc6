// Kit modules the onboarding screens use: the panorama view, the QR-code
// scanner, localised texts, the device parameters, and the welcome screen's
// style values.
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_KIT_KIT_MODULES_H_
#define PLATFORM_UIKIT_KIT_KIT_MODULES_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/ui_controls.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit_kit/znt_material.h"

// Shows a panorama picture; here the picture is drawn flat, filling the
// view (it keeps its aspect ratio and is cut at the sides).
class TQVPanoramaView : public UIView {
 public:
  void loadImage(std::shared_ptr<UIImage> image);
  const std::shared_ptr<UIImage>& loadedImage() const { return image_; }
  void drawRect(CGRect rect) override;

 private:
  std::shared_ptr<UIImage> image_;
};

// The QR-code scanner that pairs a viewer. Here it scans nothing: each
// request is recorded, and its completion runs on the next turn of the main
// run loop.
class QRScanViewController : public UIViewController {
 public:
  static void showQrCodeScannerOverViewController(
      const std::shared_ptr<UIViewController>& controller,
      std::function<void()> completion);
  // The controllers the scanner was asked to show over, oldest first
  // (null entries for requests without one).
  static std::vector<std::shared_ptr<UIViewController>> RequestsForTesting();
  static void ResetForTesting();
};

// Localised texts of the kit by id. Id 9 is a printf format with one %s
// argument, the viewer's name.
class VrLocalization {
 public:
  // Returns the text for `text_id`, or an empty string for an unknown id.
  static std::string stringForId(NSInteger text_id);
  // Makes stringForId answer `text` for `text_id`, as another language
  // would; ResetForTesting restores the built-in texts.
  static void SetStringForIdForTesting(NSInteger text_id, std::string text);
  static void ResetForTesting();
};

// The device and viewer parameters.
class DeviceParamsHelper {
 public:
  // The name of the paired viewer.
  static std::string viewerModelName();
  // Sets what viewerModelName reports (an empty name restores the default).
  static void SetViewerModelNameForTesting(std::string name);
};

// The welcome screen's colours and layout values.
std::shared_ptr<UIColor> GlobalBackgroundColor();
std::shared_ptr<UIColor> GlobalFooterColor();
std::shared_ptr<UIColor> GlobalDividerColor();
std::shared_ptr<ZNTColorGroup> PrimaryActionColorGroup();
CGFloat StatusBarHeight();
extern const char* const kAppLogoAssetURLString;
extern const CGFloat kCardViewHeight;
extern const CGFloat kCardContentPadding;
extern const CGFloat kFooterViewHeight;
extern const CGFloat kActionButtonMargin;
extern const CGFloat kDividerLineViewHeight;
extern const CGFloat kStandardMargin;

#endif  // PLATFORM_UIKIT_KIT_KIT_MODULES_H_
