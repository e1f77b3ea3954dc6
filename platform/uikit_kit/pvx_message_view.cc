/*
 * Builds a message box from text, an optional image and a row of action buttons, and reports the
 * user's choice to a dismiss handler. initWithMessage creates the subviews once; after that,
 * sizeThatFits and layoutSubviews both go through LayoutForSize, so the measured height and the
 * placed frames follow the same rules. A tap runs from didTapActionButton to dismissWithAction,
 * which fades the content and calls the handler later on the main queue. buttons_ and actions_ run
 * in parallel: the same index means the same action.
 */
#include "platform/uikit_kit/pvx_message_view.h"

#include <algorithm>
#include <utility>
#include <vector>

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
  // A null text yields an empty string object, so callers need no null test on the result.
  styled->initWithString(text ? text->string() : "");
  if (!text) return styled;
  auto bold = UIFont::boldSystemFontOfSize(kit_values::kMessageTextSize);
  for (const NSAttributedString::Run& run : text->runs()) {
    for (const auto& [key, value] : run.attributes) {
      styled->addAttribute(key, value, run.range);
    }
    // Set after the run's own attributes, so the bold font replaces a font that the run brought
    // along.
    if (run.attributes.count(kBoldAttributeName) != 0) {
      styled->addAttribute(NSFontAttributeName, bold, run.range);
    }
  }
  return styled;
}

// Narrows `widths` to `room` in all when they take more: the widths below
// an equal share of what the narrower ones leave keep their value, the
// others get that share.
void ShareWidth(CGFloat room, std::vector<CGFloat>* widths) {
  // For room 100 and widths 20, 50, 60 (130 in all): 20 is below 100 / 3 and stays, leaving 80 for
  // two; 50 is above 40, so the share is 40 and the result is 20, 40, 40.
  CGFloat total = 0;
  for (CGFloat w : *widths) total += w;
  if (total <= room) return;
  // Sorting a copy keeps the caller's order, which matches the order of the buttons.
  std::vector<CGFloat> sorted = *widths;
  std::sort(sorted.begin(), sorted.end());
  CGFloat left = room;
  size_t sharing = sorted.size();
  for (CGFloat w : sorted) {
    // In ascending order the remaining widths are at least as large as this one, so they all take
    // the share.
    if (w > left / static_cast<CGFloat>(sharing)) break;
    left -= w;
    --sharing;
  }
  if (sharing == 0) return;  // Only rounding made the total too wide.
  const CGFloat share = left / static_cast<CGFloat>(sharing);
  for (CGFloat& w : *widths) w = std::min(w, share);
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
  const std::vector<std::shared_ptr<UIView>> content = subviews();
  UIView::animateWithDuration(kit_values::kMessageDismissDuration, [content] {
    for (const auto& view : content) view->setAlpha(0.5);
  });
  // The handler waits for the fade's end by the clock, not for the
  // animation's completion, which comes at once when a second dismissal
  // finds the content faded already.
  std::weak_ptr<PVXHUDMessageView> weak = shared_as<PVXHUDMessageView>();
  // The block holds the view weakly: a view released during the fade is not kept alive, and its
  // handler is then not called. The delay is multiplied out before the cast, since casting 0.1
  // first would give 0.
  dispatch_after(
      dispatch_time(DISPATCH_TIME_NOW,
                    static_cast<int64_t>(kit_values::kMessageDismissDuration *
                                         NSEC_PER_SEC)),
      dispatch_get_main_queue(), [weak, action, user_initiated] {
        std::shared_ptr<PVXHUDMessageView> view = weak.lock();
        if (view && view->dismiss_handler_) {
          // Calling a copy keeps the function object alive even if the handler replaces or clears
          // the member while it runs.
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
  // The base call stores the message and leaves the parameter moved from, so everything below must
  // read message_.
  PVXHUDMessageView::initWithMessage(std::move(message),
                                     std::move(dismiss_handler));
  setBackgroundColor(message_ ? message_->backgroundColor() : nullptr);
  label_ = New<UILabel>();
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
  // Null actions still get a button, with an empty title, because a tap finds its action by index.
  // The entries come from message_, which is why the body reads it without a null test.
  for (const auto& action : actions_) {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setTitle(action ? action->title() : "", UIControlStateNormal);
    button->titleLabel()->setFont(
        PVXTypography::sarvilMediumWithSize(kit_values::kMessageTextSize));
    button->setTitleColor(message_->buttonTextColor()
                              ? message_->buttonTextColor()
                              : UIColor::whiteColor(),
                          UIControlStateNormal);
    if (message_->highlightedButtonTextColor()) {
      button->setTitleColor(message_->highlightedButtonTextColor(),
                            UIControlStateHighlighted);
    }
    // Only the sides are padded; the height is fixed by LayoutForSize.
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
  // An accessible container would hide its children from VoiceOver, so the label and the buttons
  // are exposed instead.
  setIsAccessibilityElement(false);
  label_->setIsAccessibilityElement(true);
  label_->setAccessibilityLabel(label_->text());
}

void PVXHUDMessageViewDefault::didTapActionButton(const id& sender) {
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // Buttons are matched by identity, not by title, so two actions with the same title stay
    // distinct.
    if (buttons_[i] == sender) dismissWithAction(actions_[i], true);
  }
}

CGFloat PVXHUDMessageViewDefault::TextHeight(CGFloat width,
                                             NSInteger lines) const {
  // Zero `lines` means no limit. Without a text the label takes no height.
  if (!label_->attributedText()) return 0;
  return MeasureText(*label_->attributedText(),
                     {label_->font(), nullptr, label_->textAlignment(), lines,
                      NSLineBreakByTruncatingTail},
                     width)
      .height;
}

// A height of 0 means unbounded, which is how sizeThatFits asks; layoutSubviews passes the real
// bounds. With 40 points of text, no image and one row of buttons, the unbounded height is 14 + 40
// + 6 + 36 + 14 = 110.
PVXHUDMessageViewDefault::Layout PVXHUDMessageViewDefault::LayoutForSize(
    CGSize size) const {
  using kit_values::kMessageButtonHeight;
  using kit_values::kMessagePadding;
  using kit_values::kMessageSpacing;
  const CGFloat width = size.width;
  Layout layout;
  CGFloat left = kMessagePadding;
  CGFloat content_height = 0;
  if (image_view_) {
    const CGSize image = image_view_->image()->size();
    layout.image = {{left, kMessagePadding}, image};
    // The image keeps its natural size and pushes the text right: one 48 points wide starts the
    // text at 14 + 48 + 12 = 74.
    left += image.width + kMessageSpacing;
    content_height = image.height;
  }
  const CGFloat row =
      buttons_.empty() ? 0 : kMessageSpacing / 2 + kMessageButtonHeight;
  // Clamped because a wide image or a narrow view could otherwise give a negative width.
  const CGFloat text_width =
      std::max<CGFloat>(0, width - left - kMessagePadding);
  CGFloat text_height = TextHeight(text_width, 0);
  layout.text_lines = 0;
  if (size.height > 0) {
    // Within a bounded height the bottom padding gives way first, then the
    // text's last lines (down to one, ending in an ellipsis), so that the
    // buttons stay in sight.
    const CGFloat room = size.height - kMessagePadding - row;
    if (text_height > room) {
      layout.text_lines = 1;
      text_height = TextHeight(text_width, 1);
      while (true) {
        const CGFloat more = TextHeight(text_width, layout.text_lines + 1);
        // Stops at the last line count that fits: with 17-point lines and room 40, two lines take
        // 34 and a third would need 51. The second test ends the loop when another line adds no
        // height, which could otherwise repeat without end.
        if (more > room || more <= text_height) break;
        ++layout.text_lines;
        text_height = more;
      }
    }
  }
  layout.text = CGRectMake(left, kMessagePadding, text_width, text_height);
  content_height = std::max(content_height, text_height);
  CGFloat bottom = kMessagePadding + content_height;
  if (!buttons_.empty()) {
    CGFloat button_top = bottom + kMessageSpacing / 2;
    if (size.height > 0) {
      // Matters with a tall image, which is not shrunk: one 60 points high in a height of 80 would
      // put the buttons at 14 + 60 + 6 = 80, out of sight; the limit puts them at 44.
      button_top = std::min(button_top, size.height - kMessageButtonHeight);
    }
    // Buttons keep their widths while they fit between the side paddings;
    // else the narrow ones keep theirs and the wide ones share the rest.
    std::vector<CGFloat> widths;
    for (const auto& button : buttons_) {
      widths.push_back(button->sizeThatFits(CGSizeZero).width);
    }
    ShareWidth(std::max<CGFloat>(0, width - 2 * kMessagePadding), &widths);
    CGFloat right = width - kMessagePadding;
    layout.buttons.resize(buttons_.size());
    // Placed from the right edge leftwards, so the last action ends at the right padding. At width
    // 300, widths 60 and 80 give x = 286 - 80 = 206 for the second and 146 for the first. The
    // decrement inside the test lets the unsigned index stop after 0 without wrapping.
    for (size_t i = buttons_.size(); i-- > 0;) {
      right -= widths[i];
      layout.buttons[i] =
          CGRectMake(right, button_top, widths[i], kMessageButtonHeight);
    }
    bottom += row;
  }
  // Adds the full bottom padding even when a bounded height had no room for it; layoutSubviews
  // does not use this value.
  layout.height = bottom + kMessagePadding;
  return layout;
}

CGSize PVXHUDMessageViewDefault::sizeThatFits(CGSize size) const {
  // The width is the offered one up to the maximum, not shrunk to a short text: 320 stays 320,
  // 1000 becomes 568, and 0 or less asks for the maximum. The offered height is ignored.
  const CGFloat width =
      size.width > 0 ? std::min(size.width, maximumWidth()) : maximumWidth();
  return {width, LayoutForSize({width, 0}).height};
}

CGSize PVXHUDMessageViewDefault::intrinsicContentSize() const {
  return sizeThatFits({maximumWidth(), 0});
}

void PVXHUDMessageViewDefault::layoutSubviews() {
  PVXHUDMessageView::layoutSubviews();
  const Layout layout = LayoutForSize(bounds().size);
  // The label must use the line limit its frame was measured with, or the text and its ellipsis
  // would not match the frame. TextHeight takes its limit as an argument, so this change does not
  // affect later measuring.
  label_->setNumberOfLines(layout.text_lines);
  label_->setFrame(layout.text);
  if (image_view_) image_view_->setFrame(layout.image);
  for (size_t i = 0; i < buttons_.size(); ++i) {
    // LayoutForSize sizes its list to buttons_, so the index is in range.
    buttons_[i]->setFrame(layout.buttons[i]);
  }
}
