// The base of every listener interface of the event manager.
//
// Each listener interface derives from EventListener and gives itself a
// process-wide type id, drawn once on first use:
//
//   class TiltListener : public EventListener {
//    public:
//     static const unsigned& StaticTypeId() {
//       static const unsigned kTypeId = GetUniqueTypeId();
//       return kTypeId;
//     }
//     virtual void OnTilt() {}
//   };
#ifndef RUNTIME_EVENT_LISTENER_H_
#define RUNTIME_EVENT_LISTENER_H_

namespace lumo {

// A listener the event manager holds as a plain pointer and never owns,
// copies or deletes.
// Thread safety: as stated by each derived interface.
class EventListener {
 public:
  EventListener() = default;
  EventListener(const EventListener&) = delete;
  EventListener& operator=(const EventListener&) = delete;
  virtual ~EventListener() = default;
};

}  // namespace lumo

#endif  // RUNTIME_EVENT_LISTENER_H_
