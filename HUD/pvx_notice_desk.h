// The HUD manager: shows messages one at a time, in submission order, as a
// HUD at the bottom of the app's window. A new message replaces the shown
// and queued messages of its category; the host can suspend a category, or
// all messages, with tokens and resume it later. Each message is announced
// to VoiceOver and dismissed on a timer unless VoiceOver needs the user to
// dismiss it; its action and completion handlers run when it goes away.
//
//   PVXNoticeDesk::showMessage(PVXHUDMessage::messageWithText("Saved"));
//   auto token = PVXNoticeDesk::suspendMessagesWithCategory("sync");
//   ...
//   PVXNoticeDesk::resumeMessagesWithToken(token);
//
// Thread safety: PVXNoticeDesk's methods may be called from any thread,
// except setBottomOffset, which belongs to the main thread. They copy their
// argument (or make a token) on the calling thread and take effect later,
// in submission order, on the main queue. PVXNoticeDeskInternal is main
// thread only.
#ifndef HUD_PVX_NOTICE_DESK_H_
#define HUD_PVX_NOTICE_DESK_H_

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "HUD/hud_message.h"
#include "HUD/hud_overlay_view.h"
#include "platform/uikit/foundation_services.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit_kit/pvx_message_view.h"

// What a suspension returns; hand it back to resume.
class PVXHUDSuspensionToken {
 public:
  virtual ~PVXHUDSuspensionToken() = default;
};

// The manager's suspension token: a random identifier and the category it
// suspends.
// Thread safety: the identifier is fixed at init(); the category is set by
// the manager before the token is handed out.
class PVXNoticeDeskSuspensionToken : public NSObject,
                                     public PVXHUDSuspensionToken {
 public:
  // Draws a new random identifier.
  void init() override;
  const std::shared_ptr<NSUUID>& identifier() const { return identifier_; }
  const std::string& category() const { return category_; }
  void setCategory(std::string category) { category_ = std::move(category); }

 private:
  std::shared_ptr<NSUUID> identifier_;
  std::string category_;
};

// The public face of the HUD manager: class methods only.
class PVXNoticeDesk {
 public:
  // Category under which suspendAllMessages files its tokens.
  static const std::string kAllMessagesCategory;

  // Shows a copy of `message` (taken now, so later changes by the caller
  // have no effect) after the messages before it. Null is ignored.
  static void showMessage(const std::shared_ptr<PVXHUDMessage>& message);
  // Dismisses the shown message of `category` and drops its queued ones;
  // their completion handlers get false.
  static void dismissAndCallCompletionBlocksWithCategory(
      const std::string& category);
  // Keeps the HUD `offset` points above the bottom edge (or above the
  // keyboard, whichever is higher). REQUIRES: the main thread; elsewhere
  // the assertion handler hears of it, and if it returns, the offset is
  // applied on the main queue.
  static void setBottomOffset(CGFloat offset);
  // Holds back the messages of `category` until the returned token is
  // resumed; a shown one stays.
  static std::shared_ptr<PVXHUDSuspensionToken> suspendMessagesWithCategory(
      const std::string& category);
  // Holds back every message until the returned token is resumed.
  static std::shared_ptr<PVXHUDSuspensionToken> suspendAllMessages();
  // Ends the suspension of `token`; a token not made by this class is
  // ignored, and so is one resumed before.
  static void resumeMessagesWithToken(
      const std::shared_ptr<PVXHUDSuspensionToken>& token);
  // Removes `identifier` from the suspensions of `category`.
  static void handleInvalidatedIdentifier(
      const std::shared_ptr<NSUUID>& identifier, const std::string& category);
};

// The manager's state: the queue, the suspension table, the overlay view
// and the HUD now shown. One shared instance.
// Thread safety: main thread only.
class PVXNoticeDeskInternal : public NSObject {
 public:
  // Returns the one instance, made on first use.
  static std::shared_ptr<PVXNoticeDeskInternal> sharedInstance();
  // Replaces the shared instance with a new one; for tests, between them.
  static void ResetSharedInstanceForTesting();

  // Empty queue and table, and a modal overlay view over the main screen
  // that follows the shared keyboard watcher.
  void init() override;

  bool showingMessage() const { return showing_message_; }
  const std::vector<std::shared_ptr<PVXHUDMessage>>& pendingMessages() const {
    return pending_messages_;
  }
  const std::map<std::string, std::set<std::string>>& suspensionTokens() const {
    return suspension_tokens_;
  }
  const std::shared_ptr<PVXHUDOverlayView>& overlayView() const {
    return overlay_view_;
  }
  const std::shared_ptr<PVXHUDMessageView>& currentHUD() const {
    return current_hud_;
  }

  // Replaces `message`'s category, queues it and shows the next message.
  void showMessageMainThread(const std::shared_ptr<PVXHUDMessage>& message);
  // Asks the shown HUD of `category` (when not already dismissing) to
  // dismiss itself, and drops the queued messages of `category` (suspended
  // ones too), calling their completion handlers with false.
  void dismissAndCallCompletionBlocksOnMainThreadWithCategory(
      const std::optional<std::string>& category);
  // Shows the next showable message unless one is shown.
  void showNextMessageIfNecessaryMainThread();
  // Takes the oldest message that may be shown now out of the queue, or
  // returns null.
  std::shared_ptr<PVXHUDMessage> dequeueNextShowableMessageMainThread();
  bool shouldShowMessageRightNowMainThread(const PVXHUDMessage& message) const;
  bool allMessagesSuspendedMainThread() const;
  bool categorySuspended(const std::string& category) const;
  void addSuspensionIdentifierMainThread(
      const std::shared_ptr<NSUUID>& identifier, const std::string& category);
  // Removes the suspension, then shows the next message if it may be.
  void removeSuspensionIdentifierMainThread(
      const std::shared_ptr<NSUUID>& identifier, const std::string& category);

  // Places the overlay and slides in a HUD for `message`; when the slide
  // ends, announces it and, for a transient HUD, starts its timer.
  void displayHUDViewForMessage(const std::shared_ptr<PVXHUDMessage>& message);
  // Runs the handlers of `hud`'s message and fades the HUD out; at the end
  // the manager is idle again and shows the next message. Reached only
  // through the HUD's dismiss handler, once per HUD.
  void hideHUDViewReally(const std::shared_ptr<PVXHUDMessageView>& hud,
                         const std::shared_ptr<PVXHUDMessageAction>& action,
                         bool user_prompted);
  // True iff the HUD is dismissed by its timer: VoiceOver is off, or the
  // HUD does not ask VoiceOver users to dismiss it.
  bool isHUDTransient(const PVXHUDMessageView& hud) const;
  // Places `overlay` in bestGuessWindow(): as an overlay of a
  // PVXOverlayWindow, else over the view of its frontmost presented
  // controller; nowhere without a window or root controller.
  void activateOverlay(const std::shared_ptr<UIView>& overlay);
  // Takes `overlay` out of whichever view holds it, through the key
  // window's deactivateOverlay when that is a PVXOverlayWindow.
  void deactivateOverlay(const std::shared_ptr<UIView>& overlay);
  // The first PVXOverlayWindow, else the delegate's window, else the key
  // window; may be null.
  std::shared_ptr<UIWindow> bestGuessWindow() const;

 private:
  bool showing_message_ = false;
  std::vector<std::shared_ptr<PVXHUDMessage>> pending_messages_;
  // Category -> identifiers (UUID strings) of its active suspensions; a
  // category is present only while its set is not empty.
  std::map<std::string, std::set<std::string>> suspension_tokens_;
  std::shared_ptr<PVXHUDOverlayView> overlay_view_;
  std::shared_ptr<PVXHUDMessageView> current_hud_;
};

#endif  // HUD_PVX_NOTICE_DESK_H_
