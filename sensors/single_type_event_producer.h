// A publish-subscribe building block for one event type: a list of listener
// callbacks, guarded by a read-write lock, with two hooks through which a
// producer that is itself fed by another producer subscribes upstream only
// while it has listeners.
//
//   SingleTypeEventProducer<TiltEvent> producer(
//       [] { /* first listener arrived */ }, [] { /* last one left */ });
//   std::function<void(TiltEvent)> listener = [](TiltEvent e) { ... };
//   producer.RegisterEventCallback(&listener);
//   producer.OnEvent(TiltEvent());  // calls listener on this thread
//   producer.UnregisterEventCallback(&listener);  // before listener dies
#ifndef SENSORS_SINGLE_TYPE_EVENT_PRODUCER_H_
#define SENSORS_SINGLE_TYPE_EVENT_PRODUCER_H_

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/nacre/base/read_write_lock.h"
#include "platform/nacre/base/thread_annotations.h"

namespace lumo {

// Delivers events of type T synchronously to registered listeners. A listener
// is a raw pointer to a function object that the listener owns: the producer
// never copies, owns or deletes it, and the listener must unregister before
// destroying it.
//
// Thread safety: every operation may be called from any thread. OnEvent holds
// the read lock while it calls listeners, so several threads may publish at
// once; registration, unregistration and destruction take the write lock and
// wait for running deliveries, so once UnregisterEventCallback returns the
// removed listener is no longer being called. Hooks run after the write lock
// is released, so a hook may register or unregister on this or another
// producer; hooks of concurrent registrations and unregistrations are not
// ordered against each other. A listener must not register or unregister on
// the same producer from inside its call.
template <typename T>
class SingleTypeEventProducer {
 public:
  using Callback = std::function<void(T)>;

  // `register_callbacks` runs after the first listener has been added,
  // `unregister_callbacks` after the last one has been removed; either may be
  // empty.
  SingleTypeEventProducer(std::function<void()> register_callbacks,
                          std::function<void()> unregister_callbacks)
      : read_lock_(&lock_),
        write_lock_(&lock_),
        unregister_callbacks_(std::move(unregister_callbacks)),
        register_callbacks_(std::move(register_callbacks)) {}
  SingleTypeEventProducer(const SingleTypeEventProducer&) = delete;
  SingleTypeEventProducer& operator=(const SingleTypeEventProducer&) = delete;

  // Drops every listener without running a hook.
  ~SingleTypeEventProducer() {
    nacre::WriteLockGuard guard(&write_lock_, &lock_);
    listeners_.clear();
  }

  // Appends `callback` to the listeners, unless it is already one; then runs
  // the register hook iff the list was empty. `callback` may be null (OnEvent
  // skips it).
  void RegisterEventCallback(Callback* callback) EXCLUDES(lock_) {
    bool first_listener = false;
    {
      nacre::WriteLockGuard guard(&write_lock_, &lock_);
      first_listener = listeners_.empty() && register_callbacks_;
      if (std::find(listeners_.begin(), listeners_.end(), callback) !=
          listeners_.end()) {
        return;
      }
      listeners_.push_back(callback);
    }
    if (first_listener) register_callbacks_();
  }

  // Removes `callback`, keeping the order of the others; then runs the
  // unregister hook iff it was the last listener. Ignores a callback that is
  // not registered.
  void UnregisterEventCallback(Callback* callback) EXCLUDES(lock_) {
    bool last_listener = false;
    {
      nacre::WriteLockGuard guard(&write_lock_, &lock_);
      const auto it = std::find(listeners_.begin(), listeners_.end(), callback);
      if (it == listeners_.end()) return;
      listeners_.erase(it);
      last_listener = listeners_.empty() && unregister_callbacks_;
    }
    if (last_listener) unregister_callbacks_();
  }

  // Calls every listener in registration order with a copy of `event`, on
  // this thread. An exception thrown by a listener leaves OnEvent (the lock
  // is released) and later listeners miss this event.
  void OnEvent(const T& event) EXCLUDES(lock_) {
    nacre::ReadLockGuard guard(&read_lock_, &lock_);
    for (Callback* callback : listeners_) {
      if (callback != nullptr) (*callback)(event);
    }
  }

 private:
  nacre::ReadWriteLock lock_;
  nacre::ReadLock read_lock_;
  nacre::WriteLock write_lock_;
  // Immutable after construction.
  const std::function<void()> unregister_callbacks_;
  const std::function<void()> register_callbacks_;
  std::vector<Callback*> listeners_ GUARDED_BY(lock_);
};

}  // namespace lumo

#endif  // SENSORS_SINGLE_TYPE_EVENT_PRODUCER_H_
