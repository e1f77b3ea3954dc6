// The pull-model event manager: any thread queues timed calls, and the thread
// that owns the dispatch runs the due ones once per frame.
//
//   manager.AddEventListener<LifetimeEventListener>(&runner);
//   manager.EnqueueEventCall(
//       Clock::now(),
//       {LifetimeEventListener::StaticTypeId(), [](EventListener* listener) {
//          static_cast<LifetimeEventListener*>(listener)->OnAppPause();
//        }});
//   manager.EnqueueTask([] { Work(); }, Clock::now());
//   manager.DispatchEvents();  // EventManagerImpl, render thread: runs both
#ifndef RUNTIME_EVENT_MANAGER_H_
#define RUNTIME_EVENT_MANAGER_H_

#include <functional>
#include <utility>

#include "platform/kit/base/clock.h"
#include "runtime/event_listener.h"

namespace lumo {

// Queues typed event calls and plain tasks, and files listeners by type.
// Thread safety: every operation may be called from any thread; see each
// implementation for when queued calls run.
class EventManager {
 public:
  using Task = std::function<void()>;
  using EventFunction = std::function<void(EventListener*)>;
  // A listener type id and the function to call with each listener of that
  // type; a plain task has type kInvalidTypeId and ignores its argument.
  using EventCall = std::pair<unsigned, EventFunction>;

  EventManager() = default;
  EventManager(const EventManager&) = delete;
  EventManager& operator=(const EventManager&) = delete;
  virtual ~EventManager() = default;

  // Queues `task` to run at or after `due_time`. An empty task is ignored.
  virtual void EnqueueTask(Task task, Clock::time_point due_time) = 0;
  // Files `listener` under `type_id`. Returns false iff `listener` is null or
  // already filed under that type. Does not take ownership.
  virtual bool AddEventListenerByType(const unsigned& type_id,
                                      EventListener* listener) = 0;
  // Unfiles `listener` from `type_id`. Returns false iff `listener` is null or
  // not filed under that type. Once it has returned true the listener is not
  // called again and may be destroyed.
  virtual bool RemoveEventListenerByType(const unsigned& type_id,
                                         EventListener* listener) = 0;
  // Queues `call` for `due_time`. REQUIRES: `call.second` is not empty.
  virtual void EnqueueEventCall(Clock::time_point due_time, EventCall call) = 0;
  // Queues `call` like EnqueueEventCall and blocks until a dispatch has run
  // it. REQUIRES: not called on the dispatching thread.
  virtual void EnqueueEventCallAndBlock(Clock::time_point due_time,
                                        EventCall call) = 0;

  // Files `listener` under the type id of its listener interface T.
  template <typename T>
  bool AddEventListener(T* listener) {
    return AddEventListenerByType(T::StaticTypeId(), listener);
  }
};

}  // namespace lumo

#endif  // RUNTIME_EVENT_MANAGER_H_
