// The events of the motion modules: device orientations and tilts of the
// viewer.
// Thread safety: plain values.
#ifndef SENSORS_MOTION_EVENTS_H_
#define SENSORS_MOTION_EVENTS_H_

#include <cstdint>

#include "platform/kit/pose/device_orientation.h"

namespace lumo {

// Which way up the device was held at `timestamp`.
struct OrientationEvent {
  device_orientation::DeviceOrientation orientation =
      device_orientation::DeviceOrientation(0);
  int64_t timestamp = 0;  // Nanoseconds.
};

// A tilt gesture of the viewer, completed at `timestamp`.
struct TiltEvent {
  int64_t timestamp = 0;  // Nanoseconds.
};

}  // namespace lumo

#endif  // SENSORS_MOTION_EVENTS_H_
