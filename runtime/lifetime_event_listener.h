// The listener interface for the application's lifetime events.
#ifndef RUNTIME_LIFETIME_EVENT_LISTENER_H_
#define RUNTIME_LIFETIME_EVENT_LISTENER_H_

#include "platform/kit/base/type_id.h"
#include "runtime/event_listener.h"

namespace lumo {

// Receives quit requests, pauses and resumes of the application. Each
// operation does nothing unless overridden.
// Thread safety: the operations run on the thread that dispatches the event
// manager's calls.
class LifetimeEventListener : public EventListener {
 public:
  // Returns the type id under which lifetime listeners are filed; drawn once
  // per process, on the first call from any thread.
  static const unsigned& StaticTypeId() {
    static const unsigned kTypeId = GetUniqueTypeId();
    return kTypeId;
  }

  virtual void OnAppQuitRequest() {}
  virtual void OnAppPause() {}
  virtual void OnAppResume() {}
};

}  // namespace lumo

#endif  // RUNTIME_LIFETIME_EVENT_LISTENER_H_
