// A VR session without a display: a pose source that looks straight ahead
// and takes each submitted frame, a renderer and frame of its GL context, an
// offscreen framebuffer and an event manager. It lets the kit's app runner
// drive an application on a machine without a GPU or a viewer.
//
// Given the viewer and screen, the session draws for real in a headless GL
// context (Mesa's software renderer here): the offscreen framebuffer has the
// viewer's recommended render-target size and the pose source draws each
// submitted frame through the viewer's lens correction into a screen image
// the host can read back. Without them, or without a GL context, nothing is
// drawn.
//
//   HeadlessSession headless = MakeHeadlessSession(hmd);
//   HeadlessPoseSource* poses = headless.pose_source;  // owned by the session
//   runner.Init(std::move(headless.session), std::move(app), nullptr);
//   ... poses->submitted_frames(), poses->ReadScreen() ...
//
// Thread safety: the render thread only, as the session's parts are; the
// session is made on the render thread, where its GL context is current.
#ifndef EXAMPLES_HOST_HEADLESS_SESSION_H_
#define EXAMPLES_HOST_HEADLESS_SESSION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "display/composite_hmd.h"
#include "platform/kit/session/distortion_renderer.h"
#include "platform/kit/session/head_pose.h"
#include "platform/kit/session/head_pose_source.h"
#include "platform/kit/session/vr_session_impl.h"

namespace host {

// Hands out the resting head pose, stamped with the frame's time, and counts
// the frames submitted to it; with a screen, draws each one on it.
class HeadlessPoseSource : public lumo::HeadPoseSource {
 public:
  // Draws nothing.
  HeadlessPoseSource() = default;
  // Draws each submitted frame on `screen`.
  explicit HeadlessPoseSource(std::unique_ptr<lumo::DistortionRenderer> screen)
      : screen_(std::move(screen)) {}

  // Writes Clock::now() in nanoseconds to `*frame_time` and returns the
  // identity orientation stamped with it.
  lumo::HeadPose GetHeadPose(int64_t* frame_time) override;
  void SubmitFrame(unsigned texture_gl_id, const lumo::HeadPose* pose) override;

  int64_t submitted_frames() const { return submitted_frames_; }
  // Returns the screen image of the last submitted frame, RGBA, top row
  // first; empty when the session draws nothing.
  nacre::ImagePtr ReadScreen() const;

 private:
  const std::unique_ptr<lumo::DistortionRenderer> screen_;
  int64_t submitted_frames_ = 0;
};

struct HeadlessSession {
  std::unique_ptr<lumo::VrSessionImpl> session;
  HeadlessPoseSource* pose_source = nullptr;  // Owned by `session`.
  // Why the session draws nothing although it was given a viewer; empty
  // otherwise.
  std::string no_drawing;
};

// Returns a complete session with its own event manager; with `hmd`, which
// the session keeps a copy of, one that draws (see above).
HeadlessSession MakeHeadlessSession(const lumo::CompositeHmd* hmd = nullptr);

}  // namespace host

#endif  // EXAMPLES_HOST_HEADLESS_SESSION_H_
