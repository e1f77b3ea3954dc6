// Stand-in for the session module's head-pose value: the orientation of the
// head as a unit quaternion and the time it was sampled.
// Thread safety: a plain value.
#ifndef PLATFORM_KIT_SESSION_HEAD_POSE_H_
#define PLATFORM_KIT_SESSION_HEAD_POSE_H_

#include <array>
#include <cstdint>

namespace lumo {

struct HeadPose {
  std::array<float, 4> orientation = {0.f, 0.f, 0.f, 1.f};  // x, y, z, w.
  int64_t timestamp_ns = 0;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_HEAD_POSE_H_
