/*
 * Builds a HUD message from a label, an optional image and a row of buttons, and reports its
 * dismissal after a delay. A button tap is matched to its action and goes through
 * dismissWithAction, the same path that code dismissing the view uses. Measuring and placing share
 * LayoutForWidth, so the height reported for a width matches the frames later set at that width.
 * Content is read from the message once, in initWithMessage; later changes to the message's image
 * or actions do not reach the built subviews.
 */
#include "platform/uikit_kit/pvx_message_view.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/uikit/cg_context.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit_kit/kit_values.h"
#include "platform/uikit_kit/pvx_typography.h"

namespace {

// The attribute key of bold runs in a message's text (its own name).
constexpr char kBoldAttributeName[] = "PVXHUDMessageBoldAttributeName";

// Returns `text` with its bold runs set in the bold font.
std::shared_ptr<NSAttributedString> StyledText(
    const std::shared_ptr<NSAttributedString>& text) {
  auto styled = std::make_shared<NSMutableAttributedString>();
  // A null text gives an empty attributed string rather than null, so the label can take the
  // result unchecked.
  styled->initWithString(text ? text->string() : "");
  if (!text) return styled;
  auto bold = UIFont::boldSystemFontOfSize(kit_values::kMessageTextSize);
  for (const NSAttributedString::Run& run : text->runs()) {
    for (const auto& [key, value] : run.attributes) {
      styled->addAttribute(key, value, run.range);
    }
    // Applied after the run's own attributes, so the bold font wins over a font the run already
    // carries.
    if (run.attributes.count(kBoldAttributeName) != 0) {
      styled->addAttribute(NSFontAttributeName, bold, run.range);
    }
  }
  return styled;
}

}  // namespace

void PVXHUDMessageView::initWithMessage(
    std::shared_ptr<PVXHUDMessageDisplay> message,
    DismissHandler dismiss_handler) {
  initWithFrame(CGRectZero);
  message_ = std::move(message);
  dismiss_handler_ = std::move(dismiss_handler);
}

void PVXHUDMessageView::dismissWithAction(
    const std::shared_ptr<PVXHUDMessageActionDisplay>& action,
    bool user_initiated) {
  // A snapshot of the subviews, held by the animation block, so only the content fades and the
  // view's own background keeps its alpha.
  const std::vector<std::shared_ptr<UIView>> content = subviews();
  UIView::animateWithDuration(kit_values::kMessageDismissDuration, [content] {
    for (const auto& view : content) view->setAlpha(0.5);
  });
  // The handler waits for the fade's end by the clock, not for the
  // animation's completion, which comes at once when a second dismissal
  // finds the content faded already.
  std::weak_ptr<PVXHUDMessageView> weak = shared_as<PVXHUDMessageView>();
  // The delay is 0.1 s times NSEC_PER_SEC, or 100,000,000 ns. The block holds the view weakly: if
  // the view is gone by then, the handler is not called. The action is held strongly and so
  // outlives the wait.
  dispatch_after(
      dispatch_time(DISPATCH_TIME_NOW,
                    static_cast<int64_t>(kit_values::kMessageDismissDuration *
                                         NSEC_PER_SEC)),
      dispatch_get_main_queue(), [weak, action, user_initiated] {
        std::shared_ptr<PVXHUDMessageView> view = weak.lock();
        if (view && view->dismiss_handler_) {
          // The local copy keeps the callable alive even if the handler replaces or clears
          // dismiss_handler_ while it runs.
          DismissHandler handler = view->dismiss_handler_;
          handler(user_initiated, action);
        }
      });
}

bool PVXHUDMessageView::shouldWaitForDismissalDuringVoiceover() const {
  return message_ && !message_->displayedActions().empty();
}

CGFloat PVXHUDMessageView::maximumWidth() const {
  return kit_values::kMessageMaximumWidth;
}

void PVXHUDMessageViewDefault::initWithMessage(
    std::shared_ptr<PVXHUDMessageDisplay> message,
    DismissHandler dismiss_handler) {
  PVXHUDMessageView::initWithMessage(std::move(message),
                                     std::move(dismiss_handler));
  // From here on the code reads message_, because the parameter was moved into the base call. A
  // null message still yields a view, with an empty label, no image and no buttons.
  setBackgroundColor(message_ ? message_->backgroundColor() : nullptr);
  label_ = New<UILabel>();
  // Zero means no limit on lines, which lets the text wrap and the height grow with it.
  label_->setNumberOfLines(0);
  label_->setFont(UIFont::fontWithName(kit_values::kFontRegular,
                                       kit_values::kMessageTextSize));
  label_->setTextColor(UIColor::whiteColor());
  if (message_) {
    label_->setAttributedText(StyledText(message_->attributedText()));
    label_->setTextAlignment(
        static_cast<NSTextAlignment>(message_->textAlignment()));
  }
  addSubview(label_);
  if (message_ && message_->image()) {
    image_view_ = Alloc<UIImageView>();
    image_view_->initWithImage(message_->image());
    addSubview(image_view_);
  }
  if (message_) actions_ = message_->displayedActions();
  // The loop body uses message_ unchecked: actions_ can only be non-empty when there is a message.
  // A null action still gets a button, with an empty title, so that buttons_ and actions_ keep
  // matching indexes.
  for (const auto& action : actions_) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(action ? action->title() : "", UIControlStateNormal);
    button->titleLabel()->setFont(
        PVXTypography::sarvilMediumWithSize(kit_values::kMessageTextSize));
    button->setTitleColor(message_->buttonTextColor()
                              ? message_->buttonTextColor()
                              : UIColor::whiteColor(),
                          UIControlStateNormal);
    // Without a highlighted colour the button keeps its normal title colour while pressed.
    if (message_->highlightedButtonTextColor()) {
      button->setTitleColor(message_->highlightedButtonTextColor(),
                            UIControlStateHighlighted);
    }
    button->setContentEdgeInsets({0, kit_values::kMessageButtonPadding, 0,
                                  kit_values::kMessageButtonPadding});
    button->setAccessibilityIdentifier(
        action ? action->accessibilityIdentifier() : "");
    button->addTarget(shared_as<PVXHUDMessageViewDefault>(),
                      &PVXHUDMessageViewDefault::didTapActionButton,
                      UIControlEventTouchUpInside);
    buttons_.push_back(button);
    addSubview(button);
  }
  // An accessible container would hide its children from VoiceOver, so the view steps aside and
  // the label and buttons are reached one by one.
  setIsAccessibilityElement(false);
  label_->setIsAccessibilityElement(true);
  label_->setAccessibilityLabel(label_->text());
}

// Finds the tapped button by identity and uses its index to pick the action, so both vectors must
// keep the same length and order.
void PVXHUDMessageViewDefault::didTapActionButton(const id& sender) {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i] == sender) dismissWithAction(actions_[i], true);
  }
}

// Works left to right for image and text, then right to left for the buttons. With width 320, a 24
// by 24 image and a text 20 high, the text starts at 14 + 24 + 12 = 50 and is 320 - 50 - 14 = 256
// wide. The taller image sets the content's bottom at 14 + 24 = 38, the buttons start at 44 and
// end at 80, and the height is 94.
PVXHUDMessageViewDefault::Layout PVXHUDMessageViewDefault::LayoutForWidth(
    CGFloat width) const {
  using kit_values::kMessagePadding;
  using kit_values::kMessageSpacing;
  Layout layout;
  CGFloat left = kMessagePadding;
  CGFloat content_height = 0;
  if (image_view_) {
    const CGSize size = image_view_->image()->size();
    layout.image = {{left, kMessagePadding}, size};
    left += size.width + kMessageSpacing;
    content_height = size.height;
  }
  // Clamped at zero, since a width smaller than the padding and image would otherwise give the
  // label a negative width.
  const CGFloat text_width =
      std::max<CGFloat>(0, width - left - kMessagePadding);
  const CGSize text =
      label_->sizeThatFits({text_width, std::numeric_limits<CGFloat>::max()});
  layout.text = CGRectMake(left, kMessagePadding, text_width, text.height);
  content_height = std::max(content_height, text.height);
  CGFloat bottom = kMessagePadding + content_height;
  if (!buttons_.empty()) {
    CGFloat right = width - kMessagePadding;
    layout.buttons.resize(buttons_.size());
    // Goes from last to first, so the last action ends at the right padding and the order on
    // screen still follows the actions. Buttons touch each other; their insets alone separate the
    // titles. A row wider than the view runs past the left edge, as nothing wraps it.
    for (size_t i = buttons_.size(); i-- > 0;) {
      const CGFloat button_width = buttons_[i]->sizeThatFits(CGSizeZero).width;
      right -= button_width;
      layout.buttons[i] =
          CGRectMake(right, bottom + kMessageSpacing / 2, button_width,
                     kit_values::kMessageButtonHeight);
    }
    bottom += kMessageSpacing / 2 + kit_values::kMessageButtonHeight;
  }
  layout.height = bottom + kMessagePadding;
  return layout;
}

CGSize PVXHUDMessageViewDefault::sizeThatFits(CGSize size) const {
  // A zero or negative width means no preference and takes the maximum: 0 and 1000 both give 568,
  // while 320 stays 320. The height passed in is ignored.
  const CGFloat width =
      size.width > 0 ? std::min(size.width, maximumWidth()) : maximumWidth();
  return {width, LayoutForWidth(width).height};
}

CGSize PVXHUDMessageViewDefault::intrinsicContentSize() const {
  return sizeThatFits({maximumWidth(), 0});
}

void PVXHUDMessageViewDefault::layoutSubviews() {
  PVXHUDMessageView::layoutSubviews();
  // Recomputed from the current bounds, without the width cap that sizeThatFits applies.
  const Layout layout = LayoutForWidth(bounds().size.width);
  label_->setFrame(layout.text);
  if (image_view_) image_view_->setFrame(layout.image);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i]->setFrame(layout.buttons[i]);
  }
}
