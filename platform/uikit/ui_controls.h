// The toolkit's stock views: labels, image views, controls with
// target-action, buttons and scroll views.
//
// Labels and buttons measure and draw their text with Pango (ui_font.h), so
// sizeToFit, sizeThatFits and wrapping are real.
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_UI_CONTROLS_H_
#define PLATFORM_UIKIT_UI_CONTROLS_H_

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ui_font.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit/ui_view.h"

class UILabel : public UIView {
 public:
  void initWithFrame(CGRect frame) override;

  // The plain text; setting it replaces the attributed text.
  std::string text() const;
  void setText(const std::string& text);
  // Null until text is set.
  const std::shared_ptr<NSAttributedString>& attributedText() const {
    return attributed_text_;
  }
  void setAttributedText(std::shared_ptr<NSAttributedString> text);
  const std::shared_ptr<UIFont>& font() const { return font_; }
  void setFont(std::shared_ptr<UIFont> font);
  const std::shared_ptr<UIColor>& textColor() const { return text_color_; }
  void setTextColor(std::shared_ptr<UIColor> color);
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment alignment);
  // 0: as many lines as the text needs; 1 by default.
  NSInteger numberOfLines() const { return number_of_lines_; }
  void setNumberOfLines(NSInteger lines);

  // The text's size wrapped to `size.width` (one line: not wrapped),
  // bounded by `size.height`.
  CGSize sizeThatFits(CGSize size) const override;
  CGSize intrinsicContentSize() const override;
  void drawRect(CGRect rect) override;

 private:
  TextStyle Style() const;

  std::shared_ptr<NSAttributedString> attributed_text_;
  std::shared_ptr<UIFont> font_ = UIFont::systemFontOfSize(17);
  std::shared_ptr<UIColor> text_color_ = UIColor::blackColor();
  NSTextAlignment alignment_ = NSTextAlignmentLeft;
  NSInteger number_of_lines_ = 1;
};

// Shows an image stretched over its bounds; an animated image plays by
// itself, its frame chosen by the main run loop's clock.
class UIImageView : public UIView {
 public:
  // Sizes the view to the image.
  void initWithImage(std::shared_ptr<UIImage> image);
  const std::shared_ptr<UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<UIImage> image);
  // True iff the image is an animated one.
  bool isAnimating() const;
  // Returns the frame shown now (the image itself when not animated).
  std::shared_ptr<UIImage> CurrentFrame() const;

  CGSize sizeThatFits(CGSize size) const override;
  CGSize intrinsicContentSize() const override;
  void drawRect(CGRect rect) override;

 private:
  std::shared_ptr<UIImage> image_;
};

using UIControlState = NSUInteger;
constexpr UIControlState UIControlStateNormal = 0;
constexpr UIControlState UIControlStateHighlighted = 1 << 0;
constexpr UIControlState UIControlStateDisabled = 1 << 1;
constexpr UIControlState UIControlStateSelected = 1 << 2;

using UIControlEvents = NSUInteger;
constexpr UIControlEvents UIControlEventTouchDown = 1 << 0;
constexpr UIControlEvents UIControlEventTouchUpInside = 1 << 6;
constexpr UIControlEvents UIControlEventValueChanged = 1 << 12;

// A view that sends actions to targets. Targets are held weakly; an action
// of a target that has gone is skipped.
//   button->addTarget(controller, &Controller::didTap,
//                     UIControlEventTouchUpInside);
class UIControl : public UIView {
 public:
  using Action = std::function<void(NSObject* target, const id& sender)>;

  template <typename T>
  void addTarget(const std::shared_ptr<T>& target,
                 void (T::*action)(const id& sender), UIControlEvents events) {
    AddAction(
        target,
        [action](NSObject* t, const id& sender) {
          (static_cast<T*>(t)->*action)(sender);
        },
        events);
  }
  void AddAction(const std::shared_ptr<NSObject>& target, Action action,
                 UIControlEvents events);
  // Sends the actions registered for any of `events`, in the order added.
  void sendActionsForControlEvents(UIControlEvents events);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool selected);
  UIControlState state() const;

 private:
  struct Registration {
    std::weak_ptr<NSObject> target;
    bool has_target;  // An expired target drops the action.
    Action action;
    UIControlEvents events;
  };
  std::vector<Registration> registrations_;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool selected_ = false;
};

enum UIButtonType : NSInteger {
  UIButtonTypeCustom = 0,
  UIButtonTypeSystem = 1,
};

// A control with a title, an image and a background image per state; a
// state without its own value uses the normal state's. The image is drawn in
// the tint colour unless its rendering mode is always-original.
class UIButton : public UIControl {
 public:
  static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);
  void initWithFrame(CGRect frame) override;

  void setTitle(const std::string& title, UIControlState state);
  std::string titleForState(UIControlState state) const;
  void setTitleColor(std::shared_ptr<UIColor> color, UIControlState state);
  std::shared_ptr<UIColor> titleColorForState(UIControlState state) const;
  void setImage(std::shared_ptr<UIImage> image, UIControlState state);
  std::shared_ptr<UIImage> imageForState(UIControlState state) const;
  void setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state);
  std::shared_ptr<UIImage> backgroundImageForState(UIControlState state) const;
  // The label that holds the title's font; its text follows the state.
  const std::shared_ptr<UILabel>& titleLabel() const { return title_label_; }
  UIEdgeInsets contentEdgeInsets() const { return content_insets_; }
  void setContentEdgeInsets(UIEdgeInsets insets) { content_insets_ = insets; }
  std::string currentTitle() const { return titleForState(state()); }

  // The title and image side by side, plus the content insets.
  CGSize sizeThatFits(CGSize size) const override;
  CGSize intrinsicContentSize() const override;
  void drawRect(CGRect rect) override;

 private:
  template <typename T>
  static T ForState(const std::map<UIControlState, T>& values,
                    UIControlState state);

  UIButtonType type_ = UIButtonTypeCustom;
  std::map<UIControlState, std::string> titles_;
  std::map<UIControlState, std::shared_ptr<UIColor>> title_colors_;
  std::map<UIControlState, std::shared_ptr<UIImage>> images_;
  std::map<UIControlState, std::shared_ptr<UIImage>> backgrounds_;
  std::shared_ptr<UILabel> title_label_;
  UIEdgeInsets content_insets_ = UIEdgeInsetsZero;
};

// A view whose bounds origin is the scrolled-to content offset.
class UIScrollView : public UIView {
 public:
  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset);
  // Sets the offset; `animated` is taken as false (no scrolling physics).
  void setContentOffset(CGPoint offset, bool animated);
  CGSize contentSize() const { return content_size_; }
  void setContentSize(CGSize size) { content_size_ = size; }
  UIEdgeInsets contentInset() const { return content_inset_; }
  void setContentInset(UIEdgeInsets inset) { content_inset_ = inset; }
  UIEdgeInsets scrollIndicatorInsets() const { return indicator_insets_; }
  void setScrollIndicatorInsets(UIEdgeInsets insets) {
    indicator_insets_ = insets;
  }

 private:
  CGSize content_size_ = CGSizeZero;
  UIEdgeInsets content_inset_ = UIEdgeInsetsZero;
  UIEdgeInsets indicator_insets_ = UIEdgeInsetsZero;
};

#endif  // PLATFORM_UIKIT_UI_CONTROLS_H_
