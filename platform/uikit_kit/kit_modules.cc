/*
 * Draws a picture so that it covers a view, records scanner requests, and answers lookups for
 * texts, the viewer name, colours and layout values. The changeable state sits in three
 * function-local statics, reached through ScanRequests, ViewerName and TextOverrides. The
 * ForTesting methods write to that state and the public lookups read it on every call, so a
 * changed value stays in force for the whole process until it is reset.
 */
#include "platform/uikit_kit/kit_modules.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/uikit/platform_settings.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit_kit/kit_values.h"

void TQVPanoramaView::loadImage(std::shared_ptr<UIImage> image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void TQVPanoramaView::drawRect(CGRect rect) {
  if (!image_) return;
  const CGSize size = image_->size();
  // An empty picture would make the divisions below divide by zero.
  if (size.width <= 0 || size.height <= 0) return;
  // The larger ratio makes the picture cover the rectangle on both axes. A 200x100 picture in a
  // 100x100 rectangle gives max(0.5, 1) = 1, so it is drawn 200 wide from x = -50 and loses 50
  // points on each side.
  const CGFloat scale =
      std::max(rect.size.width / size.width, rect.size.height / size.height);
  const CGSize drawn = {size.width * scale, size.height * scale};
  CGContextRef context = UIGraphicsGetCurrentContext();
  CGContextSaveGState(context);
  // The covering picture may reach past the rectangle, so it is clipped; the save and restore
  // around it keep the clip from later drawing.
  CGContextClipToRect(context, rect);
  image_->drawInRect({{CGRectGetMidX(rect) - drawn.width / 2,
                       CGRectGetMidY(rect) - drawn.height / 2},
                      drawn});
  CGContextRestoreGState(context);
}

namespace {

std::vector<std::shared_ptr<UIViewController>>& ScanRequests() {
  // Allocated once and never deleted, so no destructor runs at exit and the returned reference
  // stays valid.
  static auto* const requests =
      new std::vector<std::shared_ptr<UIViewController>>();
  return *requests;
}

std::string& ViewerName() {
  static auto* const name = new std::string();
  return *name;
}

std::shared_ptr<UIColor> ColorOf(const CGFloat (&rgba)[4]) {
  return UIColor::colorWithRed(rgba[0], rgba[1], rgba[2], rgba[3]);
}

}  // namespace

void QRScanViewController::showQrCodeScannerOverViewController(
    const std::shared_ptr<UIViewController>& controller,
    std::function<void()> completion) {
  // A null controller is recorded too, so the list has one entry per call.
  ScanRequests().push_back(controller);
  // Posting lets this call return before the completion runs. An empty function is skipped because
  // calling one would throw.
  if (completion) MainRunLoop::Get().Post(std::move(completion));
}

std::vector<std::shared_ptr<UIViewController>>
QRScanViewController::RequestsForTesting() {
  // Returns a copy, which later requests or a reset leave unchanged.
  return ScanRequests();
}

void QRScanViewController::ResetForTesting() { ScanRequests().clear(); }

namespace {

// Texts that tests put in place of the built-in ones.
std::map<NSInteger, std::string>& TextOverrides() {
  static auto* const overrides = new std::map<NSInteger, std::string>();
  return *overrides;
}

}  // namespace

void VrLocalization::SetStringForIdForTesting(NSInteger text_id,
                                              std::string text) {
  TextOverrides()[text_id] = std::move(text);
}

void VrLocalization::ResetForTesting() { TextOverrides().clear(); }

std::string VrLocalization::stringForId(NSInteger text_id) {
  auto override = TextOverrides().find(text_id);
  // Presence decides, not content: an override with an empty text still hides the built-in one.
  if (override != TextOverrides().end()) return override->second;
  static const auto* const texts = new std::map<NSInteger, std::string>{
      {4,
       "Explore new worlds with your phone and a viewer. Pair your viewer "
       "to see everything in the right proportions."},
      {5, "Welcome to Corvala"},
      {9, "Rotate your phone to place it into your %s"},
      {10, "No viewer yet?"},
      {13, "GET ONE"},
  };
  auto it = texts->find(text_id);
  return it == texts->end() ? std::string() : it->second;
}

std::string DeviceParamsHelper::viewerModelName() {
  // An empty stored name stands for "not set", so an empty name cannot itself be reported.
  return ViewerName().empty() ? kit_values::kDefaultViewerModelName
                              : ViewerName();
}

void DeviceParamsHelper::SetViewerModelNameForTesting(std::string name) {
  ViewerName() = std::move(name);
}

std::shared_ptr<UIColor> GlobalBackgroundColor() {
  return ColorOf(kit_values::kGlobalBackground);
}

std::shared_ptr<UIColor> GlobalFooterColor() {
  return ColorOf(kit_values::kGlobalFooter);
}

std::shared_ptr<UIColor> GlobalDividerColor() {
  return ColorOf(kit_values::kGlobalDivider);
}

std::shared_ptr<ZNTColorGroup> PrimaryActionColorGroup() {
  return ZNTColorGroup::blueColors();
}

CGFloat StatusBarHeight() {
  // Read anew on each call, so a change of the current settings shows at once.
  return PlatformSettings::Current().status_bar_height;
}

// The header's extern declarations give these constants external linkage; without them a const at
// namespace scope would be private to this source. This one holds a plain asset name, not a URL.
const char* const kAppLogoAssetURLString = kit_values::kAppLogoAssetName;
const CGFloat kCardViewHeight = kit_values::kCardViewHeight;
const CGFloat kCardContentPadding = kit_values::kCardContentPadding;
const CGFloat kFooterViewHeight = kit_values::kFooterViewHeight;
const CGFloat kActionButtonMargin = kit_values::kActionButtonMargin;
const CGFloat kDividerLineViewHeight = kit_values::kDividerLineViewHeight;
const CGFloat kStandardMargin = kit_values::kStandardMargin;
