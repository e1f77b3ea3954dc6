// Stand-in for the application interface that the host implements to draw
// each frame of its VR content.
#ifndef PLATFORM_KIT_SESSION_VR_APP_H_
#define PLATFORM_KIT_SESSION_VR_APP_H_

#include <cstdint>

#include "platform/kit/session/head_pose.h"

namespace lumo {

class VrSessionImpl;

// Implemented by the host; driven by the app runner.
// Thread safety: Init runs on the thread that initialises the runner; every
// other operation runs on the render thread.
class VrApp {
 public:
  VrApp() = default;
  VrApp(const VrApp&) = delete;
  VrApp& operator=(const VrApp&) = delete;
  virtual ~VrApp() = default;

  // Sets the application up for `session`, once.
  virtual void Init(VrSessionImpl* session) = 0;
  // Draws the frame seen with `pose` at `frame_time` into the bound
  // offscreen framebuffer.
  virtual void Render(VrSessionImpl* session, const HeadPose* pose,
                      int64_t frame_time) = 0;
  // Does the work that follows the submission of a frame.
  virtual void AfterRender(VrSessionImpl* session) = 0;
  // Handles the viewer's trigger.
  virtual void OnTrigger(VrSessionImpl* session) = 0;
  // Handles a tilt of the viewer; by default nothing.
  virtual void OnTilt(VrSessionImpl* /*session*/) {}
  // Handles the back button and quit requests.
  virtual void OnBack(VrSessionImpl* session) = 0;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_VR_APP_H_
