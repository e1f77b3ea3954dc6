// The first screen a new user of the platform sees: a panorama picture on
// top, a white card below it with the app's logo, a title and a description,
// a round next button on the boundary between picture and card, and a
// footer with a button that opens the maker's page about obtaining a viewer.
// The next button hands over to the QR-code scanner.
//
//   if (!WarmWelcomeViewController::hasSeenWarmWelcome()) {
//     navigation_controller->pushViewController(
//         New<WarmWelcomeViewController>(), true);
//     WarmWelcomeViewController::setHasSeenWarmWelcome();  // The host's call.
//   }
#ifndef ONBOARDING_WARM_WELCOME_VIEW_CONTROLLER_H_
#define ONBOARDING_WARM_WELCOME_VIEW_CONTROLLER_H_

#include <memory>
#include <string>

#include "platform/uikit/ui_controls.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit_kit/kit_modules.h"
#include "platform/uikit_kit/znt_material.h"

// The user-defaults key of the flag that the welcome screen has been seen.
extern const char kHasSeenWarmWelcomeKey[];

// Shows the welcome card in portrait with a light status bar. The screen
// never sets its seen flag itself; the host does, through
// setHasSeenWarmWelcome. The subviews are made once in loadView and laid
// out on every layout pass; they are null before the view is loaded.
//
// Thread safety: main thread only, the class methods included.
class WarmWelcomeViewController : public UIViewController {
 public:
  // Returns the seen flag from the standard user defaults; false when it has
  // never been set.
  static bool hasSeenWarmWelcome();
  // Stores true as the seen flag. The flag cannot be cleared here.
  static void setHasSeenWarmWelcome();

  // The address of the maker's page about obtaining a viewer, which the
  // get-a-viewer button opens. A setting of the host; it starts as
  // kDefaultGetViewerPageAddress.
  static const std::string& getViewerPageAddress();
  static void setGetViewerPageAddress(std::string address);
  static const char kDefaultGetViewerPageAddress[];

  // Builds the root view and its nine subviews, back to front.
  void loadView() override;
  // Places the subviews for the root view's bounds: the panorama over all
  // but the card, the next button centred on the panorama's bottom edge,
  // the footer along the bottom.
  void viewWillLayoutSubviews() override;
  // Light status-bar content.
  UIStatusBarStyle preferredStatusBarStyle() const override;
  // Portrait alone.
  UIInterfaceOrientationMask supportedInterfaceOrientations() const override;

  // Shows the QR-code scanner over the controller below this one in its
  // navigation stack: with n controllers, the one at n - 2 when n is 3 or
  // more, else the root (none outside a navigation controller).
  void didTapNextButton(const id& sender);
  // Asks the application to open getViewerPageAddress().
  void didTapGetCorvala(const id& sender);

  const std::shared_ptr<TQVPanoramaView>& panoImageView() const {
    return pano_image_view_;
  }
  const std::shared_ptr<UIImageView>& appLogoView() const {
    return app_logo_view_;
  }
  const std::shared_ptr<UILabel>& titleLabel() const { return title_label_; }
  const std::shared_ptr<UILabel>& descriptionLabel() const {
    return description_label_;
  }
  const std::shared_ptr<ZNTButton>& nextFAB() const { return next_fab_; }
  const std::shared_ptr<UIView>& footerView() const { return footer_view_; }
  const std::shared_ptr<UILabel>& noViewerLabel() const {
    return no_viewer_label_;
  }
  const std::shared_ptr<UIView>& dividerLineView() const {
    return divider_line_view_;
  }
  const std::shared_ptr<ZNTButton>& getCorvalaButton() const {
    return get_corvala_button_;
  }

 private:
  // Returns a label with the localised text `text_id`, `font` and `alpha`.
  static std::shared_ptr<UILabel> MakeLabel(NSInteger text_id,
                                            std::shared_ptr<UIFont> font,
                                            CGFloat alpha);

  std::shared_ptr<TQVPanoramaView> pano_image_view_;
  std::shared_ptr<UIImageView> app_logo_view_;
  std::shared_ptr<UILabel> title_label_;
  std::shared_ptr<UILabel> description_label_;
  std::shared_ptr<ZNTButton> next_fab_;
  std::shared_ptr<UIView> footer_view_;
  std::shared_ptr<UILabel> no_viewer_label_;
  std::shared_ptr<UIView> divider_line_view_;
  std::shared_ptr<ZNTButton> get_corvala_button_;
};

#endif  // ONBOARDING_WARM_WELCOME_VIEW_CONTROLLER_H_
