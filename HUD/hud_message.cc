/*
 * Holds the HUD message's state and runs its handlers. Both text setters end in one attributed
 * string, from which text() is read back, while alignment and spoken text are worked out at each
 * call from what is set at that moment. Copying moves the whole state to a new object. The two
 * execute methods chain a handler and a completion in one queued task, or call the completion
 * directly when there is no handler.
 */
#include "HUD/hud_message.h"

#include <cmath>
#include <utility>

#include "platform/uikit/ui_font.h"
#include "platform/uikit_kit/pvx_resources.h"

const double PVXHUDMessageDurationMax = 10.0;
const NSAttributedStringKey PVXHUDMessageBoldAttributeName =
    "PVXHUDMessageBoldAttributeName";

namespace {

// In seconds. init() assigns it without going through setDuration(), so it has to stay within
// PVXHUDMessageDurationMax by itself.
constexpr double kDefaultDuration = 4.0;

// Returns a copy of `text` that no one else holds, so later changes to a
// mutable original leave the message alone.
std::shared_ptr<NSAttributedString> CopyAttributedString(
    const std::shared_ptr<NSAttributedString>& text) {
  if (!text) return nullptr;
  auto copy = std::make_shared<NSMutableAttributedString>();
  copy->initWithString(text->string());
  // The copy has the same string, so each run's range fits it unchanged. Text without attributes
  // simply adds nothing here.
  for (const NSAttributedString::Run& run : text->runs()) {
    for (const auto& [key, value] : run.attributes) {
      copy->addAttribute(key, value, run.range);
    }
  }
  return copy;
}

}  // namespace

id PVXHUDMessageAction::copyWithZone(NSZone* /*zone*/) const {
  std::shared_ptr<PVXHUDMessageAction> action = AllocOfClassOf(*this);
  action->init();
  action->setTitle(title_);
  // This copies the std::function, so whatever the handler captured by pointer or reference is
  // shared by both actions.
  action->setHandler(handler_);
  action->setAccessibilityIdentifier(accessibility_identifier_);
  return action;
}

std::shared_ptr<PVXHUDMessage> PVXHUDMessage::messageWithText(
    std::string text) {
  auto message = New<PVXHUDMessage>();
  message->setText(std::move(text));
  return message;
}

std::shared_ptr<PVXHUDMessage> PVXHUDMessage::messageWithAttributedText(
    const std::shared_ptr<NSAttributedString>& attributed_text) {
  auto message = New<PVXHUDMessage>();
  message->setAttributedText(attributed_text);
  return message;
}

void PVXHUDMessage::init() {
  NSObject::init();
  duration_ = kDefaultDuration;
  background_color_ = PVXResources::sharedInstance()->hudBackgroundColor();
}

std::string PVXHUDMessage::text() const {
  return attributed_text_ ? attributed_text_->string() : std::string();
}

void PVXHUDMessage::setAttributedText(
    const std::shared_ptr<NSAttributedString>& text) {
  attributed_text_ = CopyAttributedString(text);
}

void PVXHUDMessage::setText(std::string text) {
  // The string is made here and held by nobody else, so it needs no CopyAttributedString().
  // Attributes of the earlier text are dropped with it.
  attributed_text_ =
      NSAttributedString::attributedStringWithString(std::move(text));
}

NSInteger PVXHUDMessage::textAlignment() const {
  // A separate flag is needed because 0 is itself a valid alignment (left) and could not mark "not
  // set".
  if (has_set_text_alignment_) return text_alignment_;
  // The condition is the whole "or" expression. A list that holds only null actions still counts
  // as having actions.
  return image_ || !actions_.empty() ? NSTextAlignmentLeft
                                     : NSTextAlignmentCenter;
}

void PVXHUDMessage::setTextAlignment(NSInteger alignment) {
  text_alignment_ = alignment;
  has_set_text_alignment_ = true;
}

std::vector<std::shared_ptr<PVXHUDMessageActionDisplay>>
PVXHUDMessage::displayedActions() const {
  return {actions_.begin(), actions_.end()};
}

void PVXHUDMessage::setDuration(double duration) {
  // A NaN or infinite duration would reach the timer's conversion to whole
  // nanoseconds; the message keeps the duration it had.
  if (!std::isfinite(duration)) return;
  // For example, 25 is stored as 10 and 9.5 stays 9.5, while -1 passes through, so readers of
  // duration() can meet zero or negative values.
  duration_ =
      duration > PVXHUDMessageDurationMax ? PVXHUDMessageDurationMax : duration;
}

std::string PVXHUDMessage::voiceNotificationText() const {
  return accessibility_label_.empty() ? text() : accessibility_label_;
}

void PVXHUDMessage::setColorGroup(std::shared_ptr<ZNTColorGroup> group) {
  color_group_ = std::move(group);
  // A null group clears both button colours, even ones that were set one by one before.
  button_text_color_ = color_group_ ? color_group_->regularColor() : nullptr;
  highlighted_button_text_color_ =
      color_group_ ? color_group_->lighterColor() : nullptr;
}

PVXHUDMessage::ViewClass PVXHUDMessage::viewClass() const {
  return [] { return Alloc<PVXHUDMessageViewDefault>(); };
}

void PVXHUDMessage::executeActionHandler(
    const std::shared_ptr<PVXHUDMessageAction>& action,
    const Completion& completion) const {
  if (action && action->handler()) {
    // The task owns copies of the handler and completion, not of the action or message, so either
    // object may be released before it runs.
    dispatch_async(targetQueue(), [handler = action->handler(), completion] {
      handler();
      if (completion) completion();
    });
  } else if (completion) {
    completion();
  }
}

void PVXHUDMessage::executeCompletionHandlerWithUserInteraction(
    bool user_interaction, const Completion& completion) const {
  if (completion_handler_) {
    dispatch_async(targetQueue(), [handler = completion_handler_,
                                   user_interaction, completion] {
      handler(user_interaction);
      if (completion) completion();
    });
  } else if (completion) {
    completion();
  }
}

id PVXHUDMessage::copyWithZone(NSZone* /*zone*/) const {
  std::shared_ptr<PVXHUDMessage> message = AllocOfClassOf(*this);
  message->init();
  // Sharing the pointer is enough: the text setters replace the string rather than edit it, so a
  // new text on one message does not reach the other.
  message->attributed_text_ = attributed_text_;
  message->background_color_ = background_color_;
  // The group first: it sets the button colours, which the copy then takes
  // as they are now.
  message->setColorGroup(color_group_);
  message->button_text_color_ = button_text_color_;
  message->highlighted_button_text_color_ = highlighted_button_text_color_;
  message->text_alignment_ = text_alignment_;
  message->has_set_text_alignment_ = has_set_text_alignment_;
  message->image_ = image_;
  message->display_type_ = display_type_;
  message->duration_ = duration_;
  message->category_ = category_;
  message->accessibility_label_ = accessibility_label_;
  message->completion_handler_ = completion_handler_;
  message->actions_.reserve(actions_.size());
  for (const auto& action : actions_) {
    // A null action keeps its slot, so positions in the copy match those in the original.
    message->actions_.push_back(
        action ? ObjectAs<PVXHUDMessageAction>(action->copy()) : nullptr);
  }
  return message;
}
