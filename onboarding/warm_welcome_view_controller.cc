/*
 * Builds, lays out and handles the welcome screen: a panorama with the logo on top, a card with
 * title and description below it, and a footer offering a way to get a viewer. loadView creates
 * the views once, largely without positions, and viewWillLayoutSubviews works out their frames
 * from the current bounds on each layout pass. The round button opens the QR scanner and the
 * footer button a web page. The seen flag lives in the user defaults, while the page address is
 * one value shared by the whole process.
 */
#include "onboarding/warm_welcome_view_controller.h"

#include <limits>
#include <utility>
#include <vector>

#include "platform/uikit/ns_user_defaults.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit_kit/pvx_typography.h"

// The text is the stored key, so changing it would make users who have seen the screen count as
// new.
const char kHasSeenWarmWelcomeKey[] = "kHasSeenWarmWelcomeKey";
const char WarmWelcomeViewController::kDefaultGetViewerPageAddress[] =
    "https://corvala.example/get-a-viewer";

namespace {

// Localised texts of the screen.
constexpr NSInteger kDescriptionTextId = 4;
constexpr NSInteger kTitleTextId = 5;
constexpr NSInteger kNoViewerTextId = 10;
constexpr NSInteger kGetViewerTextId = 13;

constexpr char kPanoImageName[] = "onboarding_pano";
constexpr char kNextArrowImageName[] = "znt_ic_arrow_forward";
// The logo's top, below the status bar.
constexpr CGFloat kLogoTopBelowStatusBar = 72;
// The gap between title and description.
constexpr CGFloat kDescriptionTopMargin = 12;
// The grey tone of the get-a-viewer button's title.
constexpr NSInteger kGetViewerTitleTone = 6;

// Created on first use and deliberately not freed, so it can be used during start-up and exit
// regardless of the order of static objects. The getter and the setter both work on this one
// string.
std::string& GetViewerPageAddressSetting() {
  static auto* const address =
      new std::string(WarmWelcomeViewController::kDefaultGetViewerPageAddress);
  return *address;
}

// Returns the image `name` drawn with its own colours, or null when the
// resources lack it.
std::shared_ptr<UIImage> OriginalImageNamed(const std::string& name) {
  std::shared_ptr<UIImage> image = UIImage::imageNamed(name);
  return image
             ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysOriginal)
             : nullptr;
}

CGPoint CenterOf(CGRect rect) {
  return {CGRectGetMidX(rect), CGRectGetMidY(rect)};
}

// Keeps the vertical position and the size. The layout calls it after setCenter, to keep the
// vertical centring and replace just the horizontal place.
void SetOriginX(UIView& view, CGFloat x) {
  CGRect frame = view.frame();
  frame.origin.x = x;
  view.setFrame(frame);
}

}  // namespace

// A key that was never written reads as false, so a new installation counts as not having seen the
// screen.
bool WarmWelcomeViewController::hasSeenWarmWelcome() {
  return NSUserDefaults::standardUserDefaults()->boolForKey(
      kHasSeenWarmWelcomeKey);
}

void WarmWelcomeViewController::setHasSeenWarmWelcome() {
  NSUserDefaults::standardUserDefaults()->setBool(true, kHasSeenWarmWelcomeKey);
}

// The reference leads to the shared setting itself, so a caller who keeps it sees later changes.
const std::string& WarmWelcomeViewController::getViewerPageAddress() {
  return GetViewerPageAddressSetting();
}

void WarmWelcomeViewController::setGetViewerPageAddress(std::string address) {
  GetViewerPageAddressSetting() = std::move(address);
}

// The label has no size yet; the caller or the layout pass has to give it one.
std::shared_ptr<UILabel> WarmWelcomeViewController::MakeLabel(
    NSInteger text_id, std::shared_ptr<UIFont> font, CGFloat alpha) {
  auto label = New<UILabel>();
  label->setText(VrLocalization::stringForId(text_id));
  label->setFont(std::move(font));
  label->setAlpha(alpha);
  return label;
}

// Subviews added later are drawn above earlier ones. The round button therefore comes after the
// panorama, whose lower edge it overlaps, and the footer's background comes before the label,
// divider and button that lie on it.
void WarmWelcomeViewController::loadView() {
  // The base class makes the root view that the rest of this method fills.
  UIViewController::loadView();
  const std::shared_ptr<UIView> root = view();
  root->setBackgroundColor(GlobalBackgroundColor());

  pano_image_view_ = New<TQVPanoramaView>();
  pano_image_view_->setBackgroundColor(UIColor::orangeColor());
  pano_image_view_->loadImage(OriginalImageNamed(kPanoImageName));
  pano_image_view_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth |
                                        UIViewAutoresizingFlexibleHeight |
                                        UIViewAutoresizingFlexibleBottomMargin);
  root->addSubview(pano_image_view_);

  app_logo_view_ = Alloc<UIImageView>();
  app_logo_view_->initWithImage(OriginalImageNamed(kAppLogoAssetURLString));
  root->addSubview(app_logo_view_);

  title_label_ = MakeLabel(kTitleTextId, PVXTypography::titleFont(),
                           PVXTypography::titleFontOpacity());
  root->addSubview(title_label_);

  description_label_ =
      MakeLabel(kDescriptionTextId, PVXTypography::subheadFont(),
                PVXTypography::captionFontOpacity());
  // Zero lifts the limit on lines, so the layout can wrap the text to the width of the card.
  description_label_->setNumberOfLines(0);
  root->addSubview(description_label_);

  const std::shared_ptr<ZNTColorGroup> primary = PrimaryActionColorGroup();
  next_fab_ = ZNTButton::floatingButtonWithColorGroup(primary, false);
  next_fab_->setEnabledBackgroundColor(primary->accentColor());
  next_fab_->setTintColor(UIColor::whiteColor());
  // Loaded without OriginalImageNamed, which would fix the picture's own colours and leave the
  // white tint without effect.
  next_fab_->setImage(UIImage::imageNamed(kNextArrowImageName),
                      UIControlStateNormal);
  next_fab_->addTarget(shared_as<WarmWelcomeViewController>(),
                       &WarmWelcomeViewController::didTapNextButton,
                       UIControlEventTouchUpInside);
  // The layout pass reads this size and does not compute it, so it must be set here, after the
  // image.
  next_fab_->sizeToFit();
  root->addSubview(next_fab_);

  footer_view_ = New<UIView>();
  footer_view_->setBackgroundColor(GlobalFooterColor());
  root->addSubview(footer_view_);

  no_viewer_label_ = MakeLabel(kNoViewerTextId, PVXTypography::body1Font(),
                               PVXTypography::captionFontOpacity());
  // The layout keeps the height found here and replaces the width.
  no_viewer_label_->sizeToFit();
  root->addSubview(no_viewer_label_);

  divider_line_view_ = New<UIView>();
  divider_line_view_->setBackgroundColor(GlobalDividerColor());
  root->addSubview(divider_line_view_);

  get_corvala_button_ = ZNTButton::flatButton();
  get_corvala_button_->setCustomTitleColor(
      ZNTColorGroup::greyColors()->colorWithTone(kGetViewerTitleTone));
  get_corvala_button_->setTitle(VrLocalization::stringForId(kGetViewerTextId),
                                UIControlStateNormal);
  get_corvala_button_->addTarget(shared_as<WarmWelcomeViewController>(),
                                 &WarmWelcomeViewController::didTapGetCorvala,
                                 UIControlEventTouchUpInside);
  // Has to follow setTitle, since the width of the title decides how far left the button, the
  // divider and the label's end lie.
  get_corvala_button_->sizeToFit();
  root->addSubview(get_corvala_button_);
}

// The order matters, because later frames are computed from earlier ones: panorama, title, then
// description from the top, and footer, button, divider, then label along the bottom.
void WarmWelcomeViewController::viewWillLayoutSubviews() {
  UIViewController::viewWillLayoutSubviews();
  const CGRect bounds = view()->bounds();
  const CGFloat width = bounds.size.width;
  const CGFloat height = bounds.size.height;
  const CGFloat padding = kCardContentPadding;

  pano_image_view_->setFrame({{0, 0}, {width, height - kCardViewHeight}});
  const CGFloat pano_bottom = CGRectGetMaxY(pano_image_view_->frame());

  const std::shared_ptr<UIImage>& logo = app_logo_view_->image();
  // A logo missing from the resources gives a null image, and its view then gets no area.
  const CGSize logo_size = logo ? logo->size() : CGSizeZero;
  app_logo_view_->setFrame(
      {{padding, StatusBarHeight() + kLogoTopBelowStatusBar}, logo_size});

  title_label_->sizeToFit();
  title_label_->setFrame(
      {{padding, pano_bottom + padding}, title_label_->frame().size});

  // The height is left open and the width is fixed, so the text grows downwards. With a padding of
  // 24, for example, a 375 wide view leaves 327 for each line.
  const CGSize description_size = description_label_->sizeThatFits(
      {width - 2 * padding, std::numeric_limits<CGFloat>::max()});
  description_label_->setFrame(
      {{padding, CGRectGetMaxY(title_label_->frame()) + kDescriptionTopMargin},
       description_size});

  // Half of the button lies above the panorama's lower edge and half on the card: one 56 high
  // starts 28 above the edge.
  const CGSize next_size = next_fab_->frame().size;
  next_fab_->setFrame(
      {{width - next_size.width - padding, pano_bottom - next_size.height / 2},
       next_size});

  footer_view_->setFrame(
      {{0, height - kFooterViewHeight}, {width, kFooterViewHeight}});
  const CGPoint footer_center = CenterOf(footer_view_->frame());

  // Centring sets the vertical place; the next step moves the button to the right edge, less its
  // margin. In a 375 wide view, a 100 wide button with a margin of 8 starts at 267.
  get_corvala_button_->setCenter(footer_center);
  SetOriginX(
      *get_corvala_button_,
      width - get_corvala_button_->frame().size.width - kActionButtonMargin);
  const CGFloat button_left = CGRectGetMinX(get_corvala_button_->frame());

  // The size must be set before the centre, because setFrame would overwrite the position.
  divider_line_view_->setFrame({{0, 0}, {1, kDividerLineViewHeight}});
  divider_line_view_->setCenter(footer_center);
  SetOriginX(*divider_line_view_, button_left - kActionButtonMargin);

  // Takes only the vertical place from the centre. The width then runs from the left padding to
  // kStandardMargin before the button: with the button at 267, a margin of 16 and a padding of 24
  // it is 227, ending at 251.
  no_viewer_label_->setCenter(footer_center);
  const CGRect label_frame = no_viewer_label_->frame();
  no_viewer_label_->setFrame(
      {{padding, label_frame.origin.y},
       {button_left - kStandardMargin - padding, label_frame.size.height}});
}

UIStatusBarStyle WarmWelcomeViewController::preferredStatusBarStyle() const {
  return UIStatusBarStyleLightContent;
}

UIInterfaceOrientationMask
WarmWelcomeViewController::supportedInterfaceOrientations() const {
  return UIInterfaceOrientationMaskPortrait;
}

// Chooses the controller over which the scanner is shown. A stack of A, B, C gives B, the one just
// below the top; A, B gives A; a lone A gives A itself.
void WarmWelcomeViewController::didTapNextButton(const id& /*sender*/) {
  std::shared_ptr<UIViewController> below;
  if (std::shared_ptr<UINavigationController> navigation =
          navigationController()) {
    const std::vector<std::shared_ptr<UIViewController>>& stack =
        navigation->viewControllers();
    if (stack.size() >= 3) {
      below = stack[stack.size() - 2];
    } else if (!stack.empty()) {
      below = stack.front();
    }
  }
  // The controller is null when there is no navigation controller or its stack is empty. The
  // callback passed along does nothing.
  QRScanViewController::showQrCodeScannerOverViewController(below, [] {});
}

// The address is read at the moment of the tap, so a change made while the screen is showing still
// takes effect.
void WarmWelcomeViewController::didTapGetCorvala(const id& /*sender*/) {
  UIApplication::sharedApplication()->openURL(
      NSURL::URLWithString(getViewerPageAddress()));
}
