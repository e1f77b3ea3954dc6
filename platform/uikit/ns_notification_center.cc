/*
 * Keeps a list of registrations and calls the matching selectors, in registration order, when a
 * notification is posted. Posting copies the matches under the mutex and calls them after
 * releasing it, on the posting thread, so a handler may itself add, remove or post. Observers are
 * held weakly between posts and strongly during one.
 */
#include "platform/uikit/ns_notification_center.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "platform/uikit/foundation_services.h"
#include "platform/uikit/platform_settings.h"

std::shared_ptr<NSNotification> NSNotification::notificationWithName(
    NSNotificationName name, id object,
    std::shared_ptr<NSDictionary> user_info) {
  auto notification = std::make_shared<NSNotification>();
  notification->name_ = std::move(name);
  notification->object_ = std::move(object);
  notification->user_info_ = std::move(user_info);
  return notification;
}

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
  // The pointer is never deleted, so the centre can still be used while other static objects are
  // being destroyed at exit.
  static const std::shared_ptr<NSNotificationCenter>* const center =
      new std::shared_ptr<NSNotificationCenter>(
          std::make_shared<NSNotificationCenter>());
  return *center;
}

void NSNotificationCenter::addObserver(
    const std::shared_ptr<NSObject>& observer, Selector selector,
    const NSNotificationName& name, const NSObject* object) {
  if (!observer || !selector) return;
  nacre::MutexLock lock(&mu_);
  // The raw address serves removal, which still has to match when the observer is being destroyed
  // and its weak reference no longer locks. Nothing checks for duplicates: registering twice means
  // being called twice.
  registrations_.push_back(
      {observer.get(), observer, std::move(selector), name, object});
}

void NSNotificationCenter::removeObserver(const NSObject* observer) {
  removeObserver(observer, "", nullptr);
}

void NSNotificationCenter::removeObserver(const NSObject* observer,
                                          const NSNotificationName& name,
                                          const NSObject* object) {
  // Declared before the lock and so destroyed after it. Freeing a selector may destroy what it
  // captured, and a destructor that calls back into the centre would otherwise block on the held
  // mutex.
  std::vector<Registration> removed;  // Released outside the lock.
  nacre::MutexLock lock(&mu_);
  auto matches = [&](const Registration& r) {
    return r.observer == observer && (name.empty() || r.name == name) &&
           (object == nullptr || r.object == object);
  };
  // The stable form keeps the remaining registrations in their order, which is also the order of
  // delivery.
  const auto kept =
      std::stable_partition(registrations_.begin(), registrations_.end(),
                            [&](const Registration& r) { return !matches(r); });
  removed.assign(std::make_move_iterator(kept),
                 std::make_move_iterator(registrations_.end()));
  registrations_.erase(kept, registrations_.end());
}

void NSNotificationCenter::postNotification(
    const std::shared_ptr<NSNotification>& notification) {
  if (!notification) return;
  struct Delivery {
    std::shared_ptr<NSObject> observer;
    Selector selector;
  };
  std::vector<Delivery> deliveries;
  bool reaches_freed_observer = false;
  {
    nacre::MutexLock lock(&mu_);
    for (const Registration& r : registrations_) {
      // An empty registered name accepts every notification, and a null registered object accepts
      // every sender.
      if (!r.name.empty() && r.name != notification->name()) continue;
      if (r.object != nullptr && r.object != notification->object().get()) {
        continue;
      }
      std::shared_ptr<NSObject> observer = r.observer_ref.lock();
      if (observer) {
        // The strong reference keeps the observer alive until the post ends. An observer removed
        // by an earlier handler of the same post is therefore still called.
        deliveries.push_back({std::move(observer), r.selector});
      } else {
        reaches_freed_observer = true;
      }
    }
  }
  // Before 9.0 the platform's centre keeps the registrations of freed
  // observers and sends them the notification, which crashes the process.
  if (reaches_freed_observer && !SystemVersionIsAtLeast("9.0")) {
    NSLog("notification %s sent to an observer freed without removing itself",
          notification->name().c_str());
    std::abort();
  }
  for (Delivery& delivery : deliveries) delivery.selector(notification);
}

void NSNotificationCenter::postNotificationName(
    const NSNotificationName& name, id object,
    std::shared_ptr<NSDictionary> user_info) {
  postNotification(NSNotification::notificationWithName(name, std::move(object),
                                                        std::move(user_info)));
}

void NSNotificationCenter::removeAllObserversForTesting() {
  // Swapped out under the lock and freed after it, for the same reason as in removeObserver.
  std::vector<Registration> removed;
  nacre::MutexLock lock(&mu_);
  removed.swap(registrations_);
}
