// The message model of the HUD: what a host hands to PVXNoticeDesk to show
// as an on-screen notice (text, colours, optional image and buttons, how
// long it stays, a category for replacement and suspension, and the
// handlers to run when it goes away), and the button descriptions.
//
//   auto message = PVXHUDMessage::messageWithText("Saved");
//   message->setCategory("saving");
//   message->setCompletionHandler([](bool user_interaction) { ... });
//   PVXNoticeDesk::showMessage(message);  // shows its own copy
//
// Both classes adopt the message view's display interfaces, so the view
// (a kit service outside this module) reads them without depending on it.
//
// Thread safety: the objects take no locks; build and change one on one
// thread at a time. Their handlers always run asynchronously on
// targetQueue(), the main queue.
#ifndef HUD_HUD_MESSAGE_H_
#define HUD_HUD_MESSAGE_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_accessibility.h"
#include "platform/uikit/ui_color.h"
#include "platform/uikit/ui_image.h"
#include "platform/uikit_kit/pvx_message_view.h"
#include "platform/uikit_kit/znt_material.h"

// The longest duration of a message, seconds.
extern const double PVXHUDMessageDurationMax;
// The attribute key of bold runs in a message's attributed text.
extern const NSAttributedStringKey PVXHUDMessageBoldAttributeName;

// One button of a message.
class PVXHUDMessageAction : public NSObject,
                            public NSCopying,
                            public UIAccessibilityIdentification,
                            public PVXHUDMessageActionDisplay {
 public:
  using Handler = std::function<void()>;

  std::string title() const override { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  // Runs when the button is used; may be empty.
  const Handler& handler() const { return handler_; }
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  std::string accessibilityIdentifier() const override {
    return accessibility_identifier_;
  }
  void setAccessibilityIdentifier(std::string identifier) override {
    accessibility_identifier_ = std::move(identifier);
  }

  // Returns a new action of the receiver's class, made with init(), with the
  // same title, handler and identifier. A subclass with state of its own
  // overrides this, calls it and copies its own fields onto the result.
  id copyWithZone(NSZone* zone) const override;

 private:
  std::string title_;
  Handler handler_;
  std::string accessibility_identifier_;
};

// A message for the HUD.
class PVXHUDMessage : public NSObject,
                      public NSCopying,
                      public PVXHUDMessageDisplay {
 public:
  using CompletionHandler = std::function<void(bool user_interaction)>;
  using Completion = std::function<void()>;
  // Makes an uninitialised instance of a message view class.
  using ViewClass = std::function<std::shared_ptr<PVXHUDMessageView>()>;

  // Returns a new message made with init(), then setText(text).
  static std::shared_ptr<PVXHUDMessage> messageWithText(std::string text);
  // Returns a new message made with init(), then
  // setAttributedText(attributed_text).
  static std::shared_ptr<PVXHUDMessage> messageWithAttributedText(
      const std::shared_ptr<NSAttributedString>& attributed_text);

  // Sets the duration to 4 seconds and the background to the shared
  // resources' HUD background; everything else stays empty.
  void init() override;

  // The plain text of attributedText() (empty when there is none).
  std::string text() const;
  // Replaces attributedText() with `text` without attributes.
  void setText(std::string text);
  std::shared_ptr<NSAttributedString> attributedText() const override {
    return attributed_text_;
  }
  // Stores a copy of `text`.
  void setAttributedText(const std::shared_ptr<NSAttributedString>& text);

  std::shared_ptr<UIColor> backgroundColor() const override {
    return background_color_;
  }
  void setBackgroundColor(std::shared_ptr<UIColor> color) {
    background_color_ = std::move(color);
  }
  std::shared_ptr<UIColor> buttonTextColor() const override {
    return button_text_color_;
  }
  void setButtonTextColor(std::shared_ptr<UIColor> color) {
    button_text_color_ = std::move(color);
  }
  std::shared_ptr<UIColor> highlightedButtonTextColor() const override {
    return highlighted_button_text_color_;
  }
  void setHighlightedButtonTextColor(std::shared_ptr<UIColor> color) {
    highlighted_button_text_color_ = std::move(color);
  }

  // The explicit alignment once one was set; until then left (0) for a
  // message with an image or an action, centred (1) otherwise.
  NSInteger textAlignment() const override;
  void setTextAlignment(NSInteger alignment);
  bool hasSetTextAlignment() const { return has_set_text_alignment_; }

  std::shared_ptr<UIImage> image() const override { return image_; }
  void setImage(std::shared_ptr<UIImage> image) { image_ = std::move(image); }

  const std::vector<std::shared_ptr<PVXHUDMessageAction>>& actions() const {
    return actions_;
  }
  void setActions(std::vector<std::shared_ptr<PVXHUDMessageAction>> actions) {
    actions_ = std::move(actions);
  }
  std::vector<std::shared_ptr<PVXHUDMessageActionDisplay>> displayedActions()
      const override;

  NSInteger displayType() const override { return display_type_; }
  void setDisplayType(NSInteger type) { display_type_ = type; }

  // Seconds on screen for a message dismissed by the timer.
  double duration() const { return duration_; }
  // Stores `duration`, capped at PVXHUDMessageDurationMax (no lower bound);
  // a NaN or infinite one is ignored.
  void setDuration(double duration);

  // Runs once when the message has gone away, with whether the user's
  // interaction ended it.
  const CompletionHandler& completionHandler() const {
    return completion_handler_;
  }
  void setCompletionHandler(CompletionHandler handler) {
    completion_handler_ = std::move(handler);
  }

  // The group for replacement and suspension; none by default.
  const std::optional<std::string>& category() const { return category_; }
  void setCategory(std::optional<std::string> category) {
    category_ = std::move(category);
  }

  // Spoken instead of text() by VoiceOver when not empty.
  const std::string& accessibilityLabel() const { return accessibility_label_; }
  void setAccessibilityLabel(std::string label) {
    accessibility_label_ = std::move(label);
  }
  // The text VoiceOver announces: the accessibility label when not empty,
  // else text().
  std::string voiceNotificationText() const;

  const std::shared_ptr<ZNTColorGroup>& colorGroup() const {
    return color_group_;
  }
  // Stores `group` and takes both button colours from it (regular and
  // lighter); colours set afterwards win.
  void setColorGroup(std::shared_ptr<ZNTColorGroup> group);

  // The view class that shows the message: PVXHUDMessageViewDefault.
  virtual ViewClass viewClass() const;
  // The queue the handlers run on: the main queue.
  dispatch_queue_t targetQueue() const { return dispatch_get_main_queue(); }

  // When `action` has a handler, submits to targetQueue() a task that runs
  // it and then `completion`; otherwise runs `completion` at once, on the
  // calling thread. Either may be null.
  void executeActionHandler(const std::shared_ptr<PVXHUDMessageAction>& action,
                            const Completion& completion) const;
  // When the message has a completion handler, submits to targetQueue() a
  // task that runs it with `user_interaction` and then `completion`;
  // otherwise runs `completion` at once. `completion` may be null.
  void executeCompletionHandlerWithUserInteraction(
      bool user_interaction, const Completion& completion) const;

  // Returns a new message of the receiver's class, made with init(), equal in
  // every stored property; its actions are copies of these, in order. A
  // subclass with state of its own overrides this, calls it and copies its
  // own fields onto the result.
  id copyWithZone(NSZone* zone) const override;

 private:
  bool has_set_text_alignment_ = false;
  NSInteger text_alignment_ = 0;
  std::shared_ptr<NSAttributedString> attributed_text_;
  std::shared_ptr<UIColor> background_color_;
  std::shared_ptr<UIColor> button_text_color_;
  std::shared_ptr<UIColor> highlighted_button_text_color_;
  std::shared_ptr<UIImage> image_;
  std::vector<std::shared_ptr<PVXHUDMessageAction>> actions_;
  NSInteger display_type_ = 0;
  double duration_ = 0;
  CompletionHandler completion_handler_;
  std::optional<std::string> category_;
  std::string accessibility_label_;
  std::shared_ptr<ZNTColorGroup> color_group_;
};

#endif  // HUD_HUD_MESSAGE_H_
