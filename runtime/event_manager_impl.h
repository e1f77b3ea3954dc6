// The event manager that the render thread dispatches once per frame.
#ifndef RUNTIME_EVENT_MANAGER_IMPL_H_
#define RUNTIME_EVENT_MANAGER_IMPL_H_

#include <unordered_map>
#include <vector>

#include "platform/kit/base/clock.h"
#include "platform/kit/base/type_id.h"
#include "platform/nacre/base/mutex.h"
#include "platform/nacre/base/thread_annotations.h"
#include "runtime/event_listener.h"
#include "runtime/event_manager.h"
#include "runtime/timed_queue.h"

namespace lumo {

// An EventManager whose calls run when some thread calls DispatchEvents.
// Nothing is woken when a call is queued.
// Thread safety: every operation may be called from any thread. Queueing
// takes only the queue mutex, briefly. DispatchEvents runs the calls on its
// caller's thread with the listener mutex held (it is recursive, so calls may
// add and remove listeners) but not the queue mutex (so calls may queue
// more); registration from other threads waits for a running dispatch.
// DispatchEvents must not be called from inside a dispatched call. Dispatched
// functions must not throw.
class EventManagerImpl : public EventManager {
 public:
  EventManagerImpl() = default;
  // Drops queued calls unrun; listeners are not told.
  ~EventManagerImpl() override = default;

  void EnqueueTask(Task task, Clock::time_point due_time) override;
  bool AddEventListenerByType(const unsigned& type_id,
                              EventListener* listener) override;
  bool RemoveEventListenerByType(const unsigned& type_id,
                                 EventListener* listener) override;
  void EnqueueEventCall(Clock::time_point due_time, EventCall call) override
      EXCLUDES(queue_mutex_);
  // Returns only after `call` itself has run (or been dropped for want of
  // listeners) in some DispatchEvents: a completion marker queued behind it
  // for the same due time releases the caller. Blocks for as long as no
  // thread dispatches.
  void EnqueueEventCallAndBlock(Clock::time_point due_time,
                                EventCall call) override EXCLUDES(queue_mutex_);

  // Runs every call due at the moment of entry, in due-time order (equal
  // times in posting order), on the calling thread. Typed calls go to each
  // listener of their type in registration order; a listener added during
  // the delivery of its type waits for the next call of that type, and one
  // removed during it is skipped. Calls queued while this runs wait for the
  // next DispatchEvents.
  void DispatchEvents()
      EXCLUDES(dispatch_mutex_, queue_mutex_, listener_mutex_);

 private:
  using ListenerList = std::vector<EventListener*>;

  // Delivers one typed call to the listeners filed for its type.
  void Deliver(const EventCall& call) REQUIRES(listener_mutex_);

  nacre::Mutex queue_mutex_;
  TimedQueue<EventCall> call_queue_ GUARDED_BY(queue_mutex_);
  // Recursive: dispatched calls run with it held and may add and remove
  // listeners.
  nacre::RecursiveMutex listener_mutex_;
  // Registration order per type. A list may hold blank (null) entries left by
  // a removal during delivery; they are never called and never match a
  // listener.
  std::unordered_map<unsigned, ListenerList> listeners_
      GUARDED_BY(listener_mutex_);
  nacre::Mutex dispatch_mutex_;  // Held for a whole DispatchEvents.
  // The type being delivered, or last delivered in the running dispatch;
  // kInvalidTypeId outside a dispatch.
  unsigned dispatching_type_ GUARDED_BY(listener_mutex_) = kInvalidTypeId;
  // Set when an entry of dispatching_type_ was blanked.
  bool cleanup_ GUARDED_BY(listener_mutex_) = false;
};

}  // namespace lumo

#endif  // RUNTIME_EVENT_MANAGER_IMPL_H_
