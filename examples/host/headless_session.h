// A VR session without a display: a pose source that looks straight ahead
// and takes each submitted frame, a renderer and frame of a graphics manager
// that draws nothing, an offscreen framebuffer and an event manager. It
// lets the kit's app runner drive an application on a machine without a
// GPU or a viewer.
//
//   HeadlessSession headless = MakeHeadlessSession();
//   HeadlessPoseSource* poses = headless.pose_source;  // owned by the session
//   runner.Init(std::move(headless.session), std::move(app), nullptr);
//   ... poses->submitted_frames() ...
//
// Thread safety: the render thread only, as the session's parts are.
#ifndef EXAMPLES_HOST_HEADLESS_SESSION_H_
#define EXAMPLES_HOST_HEADLESS_SESSION_H_

#include <cstdint>
#include <memory>

#include "platform/kit/session/head_pose.h"
#include "platform/kit/session/head_pose_source.h"
#include "platform/kit/session/vr_session_impl.h"

namespace host {

// Hands out the resting head pose, stamped with the frame's time, and counts
// the frames submitted to it.
class HeadlessPoseSource : public lumo::HeadPoseSource {
 public:
  // Writes Clock::now() in nanoseconds to `*frame_time` and returns the
  // identity orientation stamped with it.
  lumo::HeadPose GetHeadPose(int64_t* frame_time) override;
  void SubmitFrame(unsigned texture_gl_id, const lumo::HeadPose* pose) override;

  int64_t submitted_frames() const { return submitted_frames_; }

 private:
  int64_t submitted_frames_ = 0;
};

struct HeadlessSession {
  std::unique_ptr<lumo::VrSessionImpl> session;
  HeadlessPoseSource* pose_source = nullptr;  // Owned by `session`.
};

// Returns a complete session with its own event manager.
HeadlessSession MakeHeadlessSession();

}  // namespace host

#endif  // EXAMPLES_HOST_HEADLESS_SESSION_H_
