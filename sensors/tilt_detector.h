// Detection of the viewer's tilt gesture from device orientations.
//
//   auto poses = std::make_shared<SingleTypeEventProducer<PoseState>>(
//       nullptr, nullptr);  // published by the session's pose source
//   TiltDetector detector(/*tilt_cooldown_ms=*/500, poses);
//   std::function<void(TiltEvent)> on_tilt = [](TiltEvent e) { ... };
//   detector.RegisterEventCallback(&on_tilt);  // starts listening
//   ...
//   detector.UnregisterEventCallback(&on_tilt);  // stops listening
#ifndef SENSORS_TILT_DETECTOR_H_
#define SENSORS_TILT_DETECTOR_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/kit/pose/device_orientation.h"
#include "platform/kit/pose/pose_state.h"
#include "sensors/motion_events.h"
#include "sensors/single_type_event_producer.h"

namespace lumo {

// Reports a tilt gesture: the device held in orientation 2 (kPortrait) for at
// least 100 ms, from the first to the last event of that run, and then in
// orientation 1 (kLandscape) for at least 150 ms. Each tilt goes to the tilt
// listeners as one TiltEvent carrying the timestamp of the orientation event
// that completed it. After a tilt, orientation events are dropped until one
// arrives at least the cooldown later; a new gesture must then be made in
// full. The detector listens to its orientation source only while it has at
// least one tilt listener.
//
// Thread safety: tilt listeners may register and unregister from any thread.
// Orientation events must arrive from one thread at a time (the detector's
// ring has no lock of its own); tilt listeners run on that thread, inside its
// delivery, under the detector's read lock.
class TiltDetector : public SingleTypeEventProducer<TiltEvent> {
 public:
  // One run of equal orientations.
  struct TiltState {
    device_orientation::DeviceOrientation orientation =
        device_orientation::DeviceOrientation(0);
    int64_t start_time = 0;  // Nanoseconds, first event of the run.
    int64_t end_time = 0;    // Nanoseconds, latest event of the run.
  };

  // Watches the orientations derived from `pose_producer`'s head poses. The
  // converter between them subscribes to the poses at once. A null
  // `pose_producer` is logged, and the detector then never fires.
  TiltDetector(
      uint64_t tilt_cooldown_ms,
      std::shared_ptr<SingleTypeEventProducer<PoseState>> pose_producer);
  // Watches `orientation_producer`, of which the caller may keep a share. A
  // null producer gives a detector that never fires.
  TiltDetector(uint64_t tilt_cooldown_ms,
               std::shared_ptr<SingleTypeEventProducer<OrientationEvent>>
                   orientation_producer);
  TiltDetector(const TiltDetector&) = delete;
  TiltDetector& operator=(const TiltDetector&) = delete;
  // Unsubscribes from the orientation source, waiting for a running delivery.
  ~TiltDetector();

  // Subscribe to and unsubscribe from the orientation source; the hooks of
  // the first tilt listener and of the last one.
  void RegisterCallbacks();
  void UnregisterCallbacks();

  // Takes one orientation event into the ring and publishes a tilt when it
  // completes the gesture.
  void OnOrientationEvent(const OrientationEvent& event);

  // Returns true iff the current run is kLandscape held at least 150 ms and
  // the run before it kPortrait held at least 100 ms.
  bool HasTiltEventOccurred() const;

  // Empties the ring: both runs get orientation 0 and times 0.
  void ResetStates();

 private:
  std::vector<TiltState> states_;  // The two latest runs.
  int32_t state_index_ = 0;        // Slot of the current run.
  const int64_t tilt_cooldown_;    // Nanoseconds.
  // A tilt was reported and no event has passed its cooldown since.
  bool tilt_detected_ = false;
  int64_t last_tilt_time_ = 0;  // Nanoseconds.
  std::function<void(OrientationEvent)> orientation_callback_;
  const std::shared_ptr<SingleTypeEventProducer<OrientationEvent>>
      orientation_producer_;
};

}  // namespace lumo

#endif  // SENSORS_TILT_DETECTOR_H_
