// The HUD's message view: shows one message (its text, optional image and
// action buttons on the message's background) and reports its dismissal.
//
// The view reads its message through PVXHUDMessageDisplay, which the kit's
// message class adopts (and PVXHUDMessageActionDisplay for its actions), so
// this service does not depend on the message module.
//
//   auto view = Alloc<PVXHUDMessageViewDefault>();
//   view->initWithMessage(message, [](bool user_initiated,
//                                     const auto& action) { ... });
//   view->dismissWithAction(nullptr, false);  // Handler runs after a short
//                                             // fade, with (false, null).
//
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_KIT_PVX_MESSAGE_VIEW_H_
#define PLATFORM_UIKIT_KIT_PVX_MESSAGE_VIEW_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ui_controls.h"
#include "platform/uikit/ui_view.h"

// What a message view shows of an action: its button.
class PVXHUDMessageActionDisplay {
 public:
  virtual ~PVXHUDMessageActionDisplay() = default;
  virtual std::string title() const = 0;
  virtual std::string accessibilityIdentifier() const = 0;
};

// What a message view shows of a message.
class PVXHUDMessageDisplay {
 public:
  virtual ~PVXHUDMessageDisplay() = default;
  virtual std::shared_ptr<NSAttributedString> attributedText() const = 0;
  virtual std::shared_ptr<UIColor> backgroundColor() const = 0;
  virtual std::shared_ptr<UIColor> buttonTextColor() const = 0;
  virtual std::shared_ptr<UIColor> highlightedButtonTextColor() const = 0;
  virtual NSInteger textAlignment() const = 0;
  virtual std::shared_ptr<UIImage> image() const = 0;
  virtual NSInteger displayType() const = 0;
  // The message's actions in order, as buttons to show.
  virtual std::vector<std::shared_ptr<PVXHUDMessageActionDisplay>>
  displayedActions() const = 0;
};

// The base class of message views.
class PVXHUDMessageView : public UIView {
 public:
  using DismissHandler = std::function<void(
      bool user_initiated,
      const std::shared_ptr<PVXHUDMessageActionDisplay>& action)>;

  // Keeps `message` and a copy of `dismiss_handler`, and builds the content.
  virtual void initWithMessage(std::shared_ptr<PVXHUDMessageDisplay> message,
                               DismissHandler dismiss_handler);

  const std::shared_ptr<PVXHUDMessageDisplay>& message() const {
    return message_;
  }
  // Fades the content briefly, then calls the dismiss handler with
  // (`user_initiated`, `action`). Each call calls the handler once.
  virtual void dismissWithAction(
      const std::shared_ptr<PVXHUDMessageActionDisplay>& action,
      bool user_initiated);
  bool isDismissing() const { return dismissing_; }
  void setDismissing(bool dismissing) { dismissing_ = dismissing; }
  // True iff the message has actions: under VoiceOver the user must be
  // able to reach them, so the view stays until dismissed.
  virtual bool shouldWaitForDismissalDuringVoiceover() const;
  // The widest this view should be laid out.
  virtual CGFloat maximumWidth() const;

 protected:
  std::shared_ptr<PVXHUDMessageDisplay> message_;
  DismissHandler dismiss_handler_;
  bool dismissing_ = false;
};

// The default message view: text on the left (or centred, as the message's
// alignment says), an optional image on the left of it, and a row of
// action buttons on the right below the text. Laid out at less than its
// fitting height, it keeps the buttons inside its bounds: the bottom
// padding gives way, then the text's last lines, which end in an ellipsis.
// Buttons wider together than the view share its width; their titles lose
// their middle.
class PVXHUDMessageViewDefault : public PVXHUDMessageView {
 public:
  void initWithMessage(std::shared_ptr<PVXHUDMessageDisplay> message,
                       DismissHandler dismiss_handler) override;

  const std::vector<std::shared_ptr<UIButton>>& actionButtons() const {
    return buttons_;
  }

  // The width asked for (at most maximumWidth) and the height the content
  // needs at that width.
  CGSize sizeThatFits(CGSize size) const override;
  CGSize intrinsicContentSize() const override;
  void layoutSubviews() override;

  // The target of the action buttons.
  void didTapActionButton(const id& sender);

 private:
  // The frames of the text, image and buttons, the lines the text may take
  // (0: all it needs) and the height they need.
  struct Layout {
    CGRect text;
    NSInteger text_lines;
    CGRect image;
    std::vector<CGRect> buttons;
    CGFloat height;
  };
  // Returns the layout for `size`; a height of 0 or less bounds nothing.
  Layout LayoutForSize(CGSize size) const;
  // Returns the height of the text wrapped to `width` in at most `lines`
  // lines (0: any).
  CGFloat TextHeight(CGFloat width, NSInteger lines) const;

  std::shared_ptr<UILabel> label_;
  std::shared_ptr<UIImageView> image_view_;
  std::vector<std::shared_ptr<UIButton>> buttons_;
  std::vector<std::shared_ptr<PVXHUDMessageActionDisplay>> actions_;
};

#endif  // PLATFORM_UIKIT_KIT_PVX_MESSAGE_VIEW_H_
