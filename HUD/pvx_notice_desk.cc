/*
 * Queues messages and shows them one at a time as a HUD placed in the app's window. The static
 * PVXNoticeDesk calls capture their arguments and post to the main queue, apart from
 * setBottomOffset, which acts directly on the main thread; the state lives in the shared
 * PVXNoticeDeskInternal and has no lock. A message moves from pending_messages_ through
 * dequeueNextShowableMessageMainThread to displayHUDViewForMessage. Its end comes through the
 * HUD's dismiss handler to hideHUDViewReally, whose fade-out completion clears the state and pulls
 * the next message. Ending a suspension pulls from the queue too.
 */
#include "HUD/pvx_notice_desk.h"

#include <algorithm>
#include <utility>

#include "HUD/overlay_window.h"
#include "platform/uikit/run_loop.h"
#include "platform/uikit/ui_accessibility.h"
#include "platform/uikit/ui_view_controller.h"
#include "platform/uikit_kit/pvx_keyboard_watcher.h"

// Lives in the same table as the ordinary categories, so a host that suspends a category with this
// very text holds back every message.
const std::string PVXNoticeDesk::kAllMessagesCategory =
    "$$___ALL_MESSAGES___$$";

namespace {

// Where a setBottomOffset call off the main thread is reported.
constexpr char kBottomOffsetFile[] = "HUD/PVXNoticeDesk";
constexpr NSInteger kBottomOffsetLine = 463;

// Both sizes stretch with the host view: 2 | 16 = 18.
constexpr NSUInteger kFlexibleSize =
    UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

// The block runs after the caller returns, even when the caller is already on the main thread.
// Blocks posted from one thread run in the order of the calls, so a suspension made before a
// showMessage is in force when that message arrives.
void OnMainQueue(dispatch_block_t block) {
  dispatch_async(dispatch_get_main_queue(), std::move(block));
}

}  // namespace

void PVXNoticeDeskSuspensionToken::init() {
  NSObject::init();
  identifier_ = New<NSUUID>();
}

void PVXNoticeDesk::showMessage(const std::shared_ptr<PVXHUDMessage>& message) {
  if (!message) return;
  // Copied here and not inside the block, since the caller may change the message before the main
  // queue gets to it.
  auto copy = ObjectAs<PVXHUDMessage>(message->copy());
  OnMainQueue([copy] {
    PVXNoticeDeskInternal::sharedInstance()->showMessageMainThread(copy);
  });
}

void PVXNoticeDesk::dismissAndCallCompletionBlocksWithCategory(
    const std::string& category) {
  // Captures the category by value: the caller's string may be gone when the block runs.
  OnMainQueue([category] {
    PVXNoticeDeskInternal::sharedInstance()
        ->dismissAndCallCompletionBlocksOnMainThreadWithCategory(category);
  });
}

void PVXNoticeDesk::setBottomOffset(CGFloat offset) {
  if (!NSThread::isMainThread()) {
    NSAssertionHandler::currentHandler()->handleFailureInMethod(
        "setBottomOffset:", "PVXNoticeDesk", kBottomOffsetFile,
        kBottomOffsetLine,
        "Invalid parameter not satisfying: [NSThread isMainThread]");
    // The views belong to the main thread: the offset goes there.
    OnMainQueue([offset] {
      PVXNoticeDeskInternal::sharedInstance()->overlayView()->setBottomOffset(
          offset);
    });
    // Without this return the views would also be changed from the calling thread.
    return;
  }
  PVXNoticeDeskInternal::sharedInstance()->overlayView()->setBottomOffset(
      offset);
}

std::shared_ptr<PVXHUDSuspensionToken>
PVXNoticeDesk::suspendMessagesWithCategory(const std::string& category) {
  auto token = New<PVXNoticeDeskSuspensionToken>();
  token->setCategory(category);
  // The table receives the identifier, not the token. Destroying a token therefore resumes
  // nothing; the category stays suspended until the identifier is handed back.
  OnMainQueue([identifier = token->identifier(), category] {
    PVXNoticeDeskInternal::sharedInstance()->addSuspensionIdentifierMainThread(
        identifier, category);
  });
  return token;
}

std::shared_ptr<PVXHUDSuspensionToken> PVXNoticeDesk::suspendAllMessages() {
  return suspendMessagesWithCategory(kAllMessagesCategory);
}

void PVXNoticeDesk::resumeMessagesWithToken(
    const std::shared_ptr<PVXHUDSuspensionToken>& token) {
  // The cast gives null for a null token and for another subclass of PVXHUDSuspensionToken;
  // neither has an identifier to remove.
  auto desk_token =
      std::dynamic_pointer_cast<PVXNoticeDeskSuspensionToken>(token);
  if (!desk_token) return;
  handleInvalidatedIdentifier(desk_token->identifier(), desk_token->category());
}

void PVXNoticeDesk::handleInvalidatedIdentifier(
    const std::shared_ptr<NSUUID>& identifier, const std::string& category) {
  OnMainQueue([identifier, category] {
    PVXNoticeDeskInternal::sharedInstance()
        ->removeSuspensionIdentifierMainThread(identifier, category);
  });
}

namespace {

// The shared instance; made once, replaced only by tests.
std::shared_ptr<PVXNoticeDeskInternal>& SharedSlot() {
  // Allocated and not freed, so the slot remains usable while other static objects are destroyed
  // at exit.
  static auto* const slot = new std::shared_ptr<PVXNoticeDeskInternal>();
  return *slot;
}

}  // namespace

std::shared_ptr<PVXNoticeDeskInternal> PVXNoticeDeskInternal::sharedInstance() {
  static dispatch_once_t once;
  dispatch_once(&once, [] { SharedSlot() = New<PVXNoticeDeskInternal>(); });
  return SharedSlot();
}

void PVXNoticeDeskInternal::ResetSharedInstanceForTesting() {
  sharedInstance();  // Uses up the once-guard.
  // If the once-block had not run yet, the next sharedInstance() call would run it and overwrite
  // this new instance.
  SharedSlot() = New<PVXNoticeDeskInternal>();
}

void PVXNoticeDeskInternal::init() {
  NSObject::init();
  pending_messages_.clear();
  suspension_tokens_.clear();
  overlay_view_ = Alloc<PVXHUDOverlayView>();
  overlay_view_->initWithFrame(UIScreen::mainScreen()->bounds(),
                               PVXKeyboardWatcher::sharedKeyboardWatcher());
  // Makes VoiceOver ignore the sibling views of the overlay while it is on screen.
  overlay_view_->setAccessibilityViewIsModal(true);
}

void PVXNoticeDeskInternal::showMessageMainThread(
    const std::shared_ptr<PVXHUDMessage>& message) {
  // Has to come before the push, or the new message would be dropped along with the others of its
  // category. Messages without a category replace nothing.
  dismissAndCallCompletionBlocksOnMainThreadWithCategory(message->category());
  pending_messages_.push_back(message);
  showNextMessageIfNecessaryMainThread();
}

void PVXNoticeDeskInternal::
    dismissAndCallCompletionBlocksOnMainThreadWithCategory(
        const std::optional<std::string>& category) {
  if (!category) return;  // No category equals nothing.
  if (current_hud_ && !current_hud_->isDismissing()) {
    auto shown =
        std::dynamic_pointer_cast<PVXHUDMessage>(current_hud_->message());
    if (shown && shown->category() == category) {
      // Only asks the HUD to go. current_hud_ and showing_message_ stay set until the fade-out
      // completes, so the replacement waits in the queue until then.
      current_hud_->dismissWithAction(nullptr, false);
    }
  }
  // Moves the messages to drop to the end and keeps the order within both groups: [B, a1, C, a2]
  // with category "a" becomes [B, C, a1, a2], and dropped points at a1.
  auto dropped =
      std::stable_partition(pending_messages_.begin(), pending_messages_.end(),
                            [&category](const auto& message) {
                              return message->category() != category;
                            });
  // The completion handlers run while the iterators are live, so nothing called from here may
  // change pending_messages_ directly. A handler that calls showMessage only posts a block, which
  // runs after the erase below.
  for (auto it = dropped; it != pending_messages_.end(); ++it) {
    (*it)->executeCompletionHandlerWithUserInteraction(false, nullptr);
  }
  pending_messages_.erase(dropped, pending_messages_.end());
}

void PVXNoticeDeskInternal::showNextMessageIfNecessaryMainThread() {
  if (pending_messages_.empty() || showing_message_) return;
  std::shared_ptr<PVXHUDMessage> message =
      dequeueNextShowableMessageMainThread();
  // Null means that all waiting messages are suspended. showing_message_ must then stay false, or
  // a later resume would find the desk busy and show nothing.
  if (!message) return;
  showing_message_ = true;
  displayHUDViewForMessage(message);
}

std::shared_ptr<PVXHUDMessage>
PVXNoticeDeskInternal::dequeueNextShowableMessageMainThread() {
  if (allMessagesSuspendedMainThread()) return nullptr;
  // Skips suspended messages without losing their place: with "a" suspended, [a1, b1] yields b1
  // and leaves a1 at the front.
  auto it = std::find_if(pending_messages_.begin(), pending_messages_.end(),
                         [this](const auto& message) {
                           return shouldShowMessageRightNowMainThread(*message);
                         });
  if (it == pending_messages_.end()) return nullptr;
  // Takes its own reference first, because the erase destroys the queue's.
  std::shared_ptr<PVXHUDMessage> message = *it;
  pending_messages_.erase(it);
  return message;
}

bool PVXNoticeDeskInternal::shouldShowMessageRightNowMainThread(
    const PVXHUDMessage& message) const {
  if (allMessagesSuspendedMainThread()) return false;
  // A message without a category can be held back only by suspending all messages.
  if (!message.category()) return true;
  return !categorySuspended(*message.category());
}

bool PVXNoticeDeskInternal::allMessagesSuspendedMainThread() const {
  return categorySuspended(PVXNoticeDesk::kAllMessagesCategory);
}

bool PVXNoticeDeskInternal::categorySuspended(
    const std::string& category) const {
  auto it = suspension_tokens_.find(category);
  return it != suspension_tokens_.end() && !it->second.empty();
}

void PVXNoticeDeskInternal::addSuspensionIdentifierMainThread(
    const std::shared_ptr<NSUUID>& identifier, const std::string& category) {
  // Each token adds its own identifier, so two suspensions of one category need two resumes.
  suspension_tokens_[category].insert(identifier->UUIDString());
}

void PVXNoticeDeskInternal::removeSuspensionIdentifierMainThread(
    const std::shared_ptr<NSUUID>& identifier, const std::string& category) {
  auto it = suspension_tokens_.find(category);
  if (it != suspension_tokens_.end()) {
    it->second.erase(identifier->UUIDString());
    // Drops the emptied set, so that the table lists just the categories that are still suspended.
    if (it->second.empty()) suspension_tokens_.erase(it);
  }
  // Runs even if no identifier was found; the call does nothing while a HUD is up or no message
  // may be shown.
  showNextMessageIfNecessaryMainThread();
}

void PVXNoticeDeskInternal::displayHUDViewForMessage(
    const std::shared_ptr<PVXHUDMessage>& message) {
  // The HUD holds its dismiss handler, so the handler holds the HUD weakly.
  auto slot = std::make_shared<std::weak_ptr<PVXHUDMessageView>>();
  // Shared by all copies of the handler, so the first dismissal wins. If a tap and the timer both
  // got through, the message's handlers would run twice, and the second fade-out would clear the
  // state under the next message.
  auto may_hide = std::make_shared<bool>(true);
  std::weak_ptr<PVXNoticeDeskInternal> weak_self =
      shared_as<PVXNoticeDeskInternal>();
  PVXHUDMessageView::DismissHandler dismiss_handler =
      [weak_self, slot, may_hide](
          bool user_initiated,
          const std::shared_ptr<PVXHUDMessageActionDisplay>& action) {
        if (!*may_hide) return;
        *may_hide = false;
        auto self = weak_self.lock();
        auto hud = slot->lock();
        if (!self || !hud) return;
        self->hideHUDViewReally(
            hud, std::dynamic_pointer_cast<PVXHUDMessageAction>(action),
            user_initiated);
      };

  overlay_view_->setHidden(false);
  activateOverlay(overlay_view_);

  std::shared_ptr<PVXHUDMessageView> hud = message->viewClass()();
  // The HUD needs the handler at construction and the handler needs the HUD, hence slot, which is
  // filled just below. The handler must not be called before that: it would use up may_hide, find
  // no HUD and hide nothing.
  hud->initWithMessage(message, dismiss_handler);
  *slot = hud;
  current_hud_ = hud;

  overlay_view_->showHUDView(hud, true, [weak_self, slot, message] {
    auto self = weak_self.lock();
    auto shown = slot->lock();
    if (!self || !shown) return;
    // A HUD that waits for the user gets VoiceOver's focus through the notification's argument,
    // and no timer is started for it.
    if (!self->isHUDTransient(*shown)) {
      UIAccessibilityPostNotification(UIAccessibilityLayoutChangedNotification,
                                      shown);
      return;
    }
    // The text is spoken as an announcement instead, so VoiceOver need not find the HUD's own
    // elements.
    shown->setAccessibilityElementsHidden(true);
    UIAccessibilityPostNotification(
        UIAccessibilityAnnouncementNotification,
        NSString::stringWithString(message->voiceNotificationText()));
    // The duration counts from the end of the slide-in, not from the start. The timer holds the
    // HUD weakly and does nothing once it is gone; for a HUD that is alive but already dismissed,
    // may_hide stops a second hide.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW,
                                 SecondsToNanoseconds(message->duration())),
                   dispatch_get_main_queue(), [slot] {
                     if (auto timed_out = slot->lock()) {
                       timed_out->dismissWithAction(nullptr, false);
                     }
                   });
  });
}

void PVXNoticeDeskInternal::hideHUDViewReally(
    const std::shared_ptr<PVXHUDMessageView>& hud,
    const std::shared_ptr<PVXHUDMessageAction>& action, bool user_prompted) {
  // From here on a new message of the same category no longer asks this HUD to dismiss itself.
  hud->setDismissing(true);
  auto message = std::dynamic_pointer_cast<PVXHUDMessage>(hud->message());
  if (message) {
    // The completion handler is passed on as the action handler's continuation, so after a tap on
    // Undo the action runs first. The action is null when the timer ended the message.
    message->executeActionHandler(action, [message, user_prompted] {
      message->executeCompletionHandlerWithUserInteraction(user_prompted,
                                                           nullptr);
    });
  }
  std::weak_ptr<PVXNoticeDeskInternal> weak_self =
      shared_as<PVXNoticeDeskInternal>();
  // Holds the HUD strongly, since it is still consulted when the fade-out ends.
  overlay_view_->dismissHUDViewAnimated(true, [weak_self, hud] {
    auto self = weak_self.lock();
    if (!self) return;
    self->overlay_view_->setHidden(true);
    self->deactivateOverlay(self->overlay_view_);
    if (self->isHUDTransient(*hud)) {
      UIAccessibilityPostNotification(UIAccessibilityLayoutChangedNotification,
                                      nullptr);
    }
    // Both fields must be cleared before the next message is requested: the request returns at
    // once while showing_message_ is set, and clearing afterwards would wipe out the new HUD.
    self->current_hud_ = nullptr;
    self->showing_message_ = false;
    self->showNextMessageIfNecessaryMainThread();
  });
}

// Evaluated afresh after the slide-in and again after the fade-out, so switching VoiceOver in
// between can change the answer for one HUD.
bool PVXNoticeDeskInternal::isHUDTransient(const PVXHUDMessageView& hud) const {
  if (!UIAccessibilityIsVoiceOverRunning()) return true;
  return !hud.shouldWaitForDismissalDuringVoiceover();
}

// The window is chosen anew for each message. When no place is found the overlay stays out of any
// view, yet the message still runs through its timer and handlers.
void PVXNoticeDeskInternal::activateOverlay(
    const std::shared_ptr<UIView>& overlay) {
  std::shared_ptr<UIWindow> window = bestGuessWindow();
  if (auto overlay_window = ObjectAs<PVXOverlayWindow>(window)) {
    overlay_window->activateOverlay(overlay, UIWindowLevelNormal);
    return;
  }
  if (!window) return;
  std::shared_ptr<UIViewController> controller = window->rootViewController();
  if (!controller) return;
  // Follows the chain to its end: if the root presents P and P presents Q, the overlay goes into
  // Q's view, because P's view would be covered.
  while (auto presented = controller->presentedViewController()) {
    controller = presented;
  }
  std::shared_ptr<UIView> host = controller->view();
  overlay->setFrame(host->bounds());
  overlay->setAutoresizingMask(kFlexibleSize);
  overlay->setTranslatesAutoresizingMaskIntoConstraints(true);
  host->addSubview(overlay);
}

void PVXNoticeDeskInternal::deactivateOverlay(
    const std::shared_ptr<UIView>& overlay) {
  auto key_window = ObjectAs<PVXOverlayWindow>(
      UIApplication::sharedApplication()->keyWindow());
  if (key_window) key_window->deactivateOverlay(overlay);
  // The key window ignores an overlay it does not hold, such as one placed
  // in an earlier overlay window of the list; that one leaves all the same,
  // and its window forgets it through the container's removal report.
  overlay->removeFromSuperview();
}

std::shared_ptr<UIWindow> PVXNoticeDeskInternal::bestGuessWindow() const {
  auto application = UIApplication::sharedApplication();
  // The first overlay window in the list wins even if it is neither visible nor the key window.
  for (const auto& window : application->windows()) {
    if (ObjectAs<PVXOverlayWindow>(window)) return window;
  }
  // A missing delegate and a delegate without a window both fall through to the key window.
  if (const auto& delegate = application->delegate()) {
    if (auto window = delegate->window()) return window;
  }
  return application->keyWindow();
}
