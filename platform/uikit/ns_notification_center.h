// Notifications: named messages with a sender and a user-info dictionary,
// delivered synchronously by the notification centre to the observers whose
// name and sender match.
//
// Thread safety: the centre may be used from any thread; a post delivers on
// the posting thread, outside the centre's lock, to the observers registered
// when the post began.
#ifndef PLATFORM_UIKIT_NS_NOTIFICATION_CENTER_H_
#define PLATFORM_UIKIT_NS_NOTIFICATION_CENTER_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "platform/uikit/ns_object.h"
#include "platform/uikit/ns_value.h"

using NSNotificationName = std::string;

class NSNotification : public NSObject {
 public:
  static std::shared_ptr<NSNotification> notificationWithName(
      NSNotificationName name, id object,
      std::shared_ptr<NSDictionary> user_info);

  const NSNotificationName& name() const { return name_; }
  const id& object() const { return object_; }
  // Null when the poster gave none.
  const std::shared_ptr<NSDictionary>& userInfo() const { return user_info_; }

 private:
  NSNotificationName name_;
  id object_;
  std::shared_ptr<NSDictionary> user_info_;
};

class NSNotificationCenter : public NSObject {
 public:
  using Selector = std::function<void(const std::shared_ptr<NSNotification>&)>;

  static std::shared_ptr<NSNotificationCenter> defaultCenter();

  // Registers `observer` (held weakly: from system version 9.0 on an
  // observer that has gone gets nothing; before 9.0 a post that would reach
  // it is a fatal error, as the platform then crashes) to receive, through
  // `selector`, the notifications named `name` (empty: every name) whose
  // sender is `object` (null: any sender).
  void addObserver(const std::shared_ptr<NSObject>& observer, Selector selector,
                   const NSNotificationName& name, const NSObject* object);
  // Removes every registration of `observer`.
  void removeObserver(const NSObject* observer);
  // Removes the registrations of `observer` for `name` and `object` (empty
  // name or null object: any).
  void removeObserver(const NSObject* observer, const NSNotificationName& name,
                      const NSObject* object);

  void postNotification(const std::shared_ptr<NSNotification>& notification);
  void postNotificationName(const NSNotificationName& name, id object,
                            std::shared_ptr<NSDictionary> user_info = nullptr);

  // Drops every registration; for tests.
  void removeAllObserversForTesting();

 private:
  struct Registration {
    const NSObject* observer;
    std::weak_ptr<NSObject> observer_ref;
    Selector selector;
    NSNotificationName name;
    const NSObject* object;
  };

  nacre::Mutex mu_;
  std::vector<Registration> registrations_ GUARDED_BY(mu_);
};

#endif  // PLATFORM_UIKIT_NS_NOTIFICATION_CENTER_H_
