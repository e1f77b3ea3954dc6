// The head-pose record that the VR session's pose source publishes once per
// sensor update.
// Thread safety: a plain value.
#ifndef PLATFORM_KIT_POSE_POSE_STATE_H_
#define PLATFORM_KIT_POSE_POSE_STATE_H_

#include <cstdint>

#include "platform/nacre/math/rotation.h"

namespace lumo {

struct PoseState {
  // When the pose was sampled, in nanoseconds of the kit's clock.
  int64_t timestamp = 0;
  // The device's orientation: turns vectors of the device frame into the
  // world frame (see device_orientation.h for both frames).
  nacre::Rotation<double> rotation;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_POSE_POSE_STATE_H_
