/*
 * Assembles a VR session from parts that need no screen, and answers its pose requests with the
 * current clock time. MakeHeadlessSession creates the parts, hands them to the session and keeps a
 * plain pointer to the pose source, through which a caller can read the frame count.
 */
#include "examples/host/headless_session.h"

#include <utility>

#include "platform/kit/base/clock.h"
#include "platform/kit/session/offscreen_framebuffer.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/frame.h"
#include "platform/nacre/gfx/graphics_manager.h"
#include "platform/nacre/gfx/renderer.h"
#include "runtime/event_manager_impl.h"

namespace host {
namespace {

// The GL name of the session's offscreen framebuffer object.
constexpr unsigned kFramebufferId = 1;

}  // namespace

lumo::HeadPose HeadlessPoseSource::GetHeadPose(int64_t* frame_time) {
  *frame_time = lumo::Clock::now().time_since_epoch().count();
  // Only the timestamp is set, to the same value as *frame_time; the orientation stays at the
  // default.
  lumo::HeadPose pose;
  pose.timestamp_ns = *frame_time;
  return pose;
}

void HeadlessPoseSource::SubmitFrame(unsigned /*texture_gl_id*/,
                                     const lumo::HeadPose* /*pose*/) {
  ++submitted_frames_;
}

HeadlessSession MakeHeadlessSession() {
  HeadlessSession headless;
  headless.session = std::make_unique<lumo::VrSessionImpl>();
  auto pose_source = std::make_unique<HeadlessPoseSource>();
  // Taken before the move below, which leaves the local pointer null. It is valid only while the
  // session keeps this source.
  headless.pose_source = pose_source.get();
  headless.session->SetPoseSource(std::move(pose_source));
  const nacre::SharedPtr<nacre::GraphicsManager> graphics(
      new nacre::GraphicsManager);
  headless.session->SetRenderer(
      nacre::SharedPtr<nacre::Renderer>(new nacre::Renderer(graphics)));
  headless.session->SetFrame(nacre::SharedPtr<nacre::Frame>(new nacre::Frame));
  headless.session->SetOffscreenFramebuffer(
      std::make_unique<lumo::OffscreenFramebuffer>(kFramebufferId));
  headless.session->SetEventManager(std::make_shared<lumo::EventManagerImpl>());
  return headless;
}

}  // namespace host
