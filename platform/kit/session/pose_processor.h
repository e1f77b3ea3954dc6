// Stand-in for the session module's pose processor, which may adjust each
// frame's head pose before the application draws with it.
#ifndef PLATFORM_KIT_SESSION_POSE_PROCESSOR_H_
#define PLATFORM_KIT_SESSION_POSE_PROCESSOR_H_

#include <cstdint>

#include "platform/kit/session/head_pose.h"

namespace lumo {

// Implemented by the host or the session module.
// Thread safety: the render thread only.
class PoseProcessor {
 public:
  PoseProcessor() = default;
  PoseProcessor(const PoseProcessor&) = delete;
  PoseProcessor& operator=(const PoseProcessor&) = delete;
  virtual ~PoseProcessor() = default;

  // May change `pose` in place; `frame_time` is the frame's time.
  virtual void ProcessPose(int64_t frame_time, HeadPose* pose) = 0;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_POSE_PROCESSOR_H_
