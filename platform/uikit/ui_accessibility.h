// Accessibility: notifications to the screen reader, and whether VoiceOver
// runs (a setting). Posted notifications are recorded so tests can read
// them.
// Thread safety: main thread only.
#ifndef PLATFORM_UIKIT_UI_ACCESSIBILITY_H_
#define PLATFORM_UIKIT_UI_ACCESSIBILITY_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/uikit/ns_object.h"

// Objects (other than views, which have the property themselves) that carry
// an identifier for UI automation.
class UIAccessibilityIdentification {
 public:
  virtual ~UIAccessibilityIdentification() = default;
  virtual std::string accessibilityIdentifier() const = 0;
  virtual void setAccessibilityIdentifier(std::string identifier) = 0;
};

using UIAccessibilityNotifications = uint32_t;
extern const UIAccessibilityNotifications
    UIAccessibilityScreenChangedNotification;
extern const UIAccessibilityNotifications
    UIAccessibilityLayoutChangedNotification;
extern const UIAccessibilityNotifications
    UIAccessibilityAnnouncementNotification;

// Sends `notification` with `argument` (an NSString for an announcement, a
// view or null for a layout change) to the screen reader.
void UIAccessibilityPostNotification(UIAccessibilityNotifications notification,
                                     id argument);
bool UIAccessibilityIsVoiceOverRunning();

struct PostedAccessibilityNotification {
  UIAccessibilityNotifications notification;
  id argument;
};
// Returns and forgets the notifications posted so far, oldest first.
std::vector<PostedAccessibilityNotification>
TakePostedAccessibilityNotifications();

#endif  // PLATFORM_UIKIT_UI_ACCESSIBILITY_H_
