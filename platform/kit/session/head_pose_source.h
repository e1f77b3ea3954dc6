// Stand-in for the session module's head-pose source: it hands out the head
// pose of each frame and takes the rendered eye texture back.
#ifndef PLATFORM_KIT_SESSION_HEAD_POSE_SOURCE_H_
#define PLATFORM_KIT_SESSION_HEAD_POSE_SOURCE_H_

#include <cstdint>

#include "platform/kit/session/head_pose.h"

namespace lumo {

// Implemented by the session module (and by test hosts).
// Thread safety: the render thread only.
class HeadPoseSource {
 public:
  HeadPoseSource() = default;
  HeadPoseSource(const HeadPoseSource&) = delete;
  HeadPoseSource& operator=(const HeadPoseSource&) = delete;
  virtual ~HeadPoseSource() = default;

  // Returns the head pose for the coming frame; may write the frame's time
  // to `frame_time`.
  virtual HeadPose GetHeadPose(int64_t* frame_time) = 0;
  // Takes the colour texture `texture_gl_id`, drawn with `pose`.
  virtual void SubmitFrame(unsigned texture_gl_id, const HeadPose* pose) = 0;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_HEAD_POSE_SOURCE_H_
