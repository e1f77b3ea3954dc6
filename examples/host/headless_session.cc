/*
 * Builds a VR session that needs no display, and the pose source that stands in for the headset.
 * Whether it draws hangs on the GL context: with one, submitted textures go through the distortion
 * renderer to a readable screen image; without one, frames are only counted.
 */
#include "examples/host/headless_session.h"

#include <utility>

#include "platform/kit/base/clock.h"
#include "platform/kit/session/offscreen_framebuffer.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/frame.h"
#include "platform/nacre/gfx/gl_context.h"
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
  // Only the timestamp is filled in; it comes from the same clock reading as `*frame_time`, so the
  // two agree.
  lumo::HeadPose pose;
  pose.timestamp_ns = *frame_time;
  return pose;
}

void HeadlessPoseSource::SubmitFrame(unsigned texture_gl_id,
                                     const lumo::HeadPose* /*pose*/) {
  // Counted before the screen check, so sessions that draw nothing count frames too.
  ++submitted_frames_;
  if (screen_) screen_->Draw(texture_gl_id);
}

nacre::ImagePtr HeadlessPoseSource::ReadScreen() const {
  return screen_ ? screen_->ReadScreen() : nacre::ImagePtr();
}

HeadlessSession MakeHeadlessSession(const lumo::CompositeHmd* hmd) {
  HeadlessSession headless;
  headless.session = std::make_unique<lumo::VrSessionImpl>();
  nacre::GlContextPtr context;
  // A failed context still leaves the session with its viewer. Later choices test `context`, not
  // `hmd`; a context exists only if `hmd` is non-null, so `*hmd` is valid in those branches.
  if (hmd != nullptr) {
    context = nacre::GlContext::CreateHeadless(&headless.no_drawing);
    headless.session->SetCompositeHmd(
        std::make_shared<const lumo::CompositeHmd>(*hmd));
  }
  const nacre::SharedPtr<nacre::GraphicsManager> graphics(
      context ? new nacre::GraphicsManager(context)
              : new nacre::GraphicsManager);
  const nacre::SharedPtr<nacre::Renderer> renderer(
      new nacre::Renderer(graphics));
  headless.session->SetRenderer(renderer);
  auto pose_source =
      context ? std::make_unique<HeadlessPoseSource>(
                    std::make_unique<lumo::DistortionRenderer>(renderer, *hmd))
              : std::make_unique<HeadlessPoseSource>();
  // The raw pointer must be taken before the move below empties `pose_source`.
  headless.pose_source = pose_source.get();
  headless.session->SetPoseSource(std::move(pose_source));
  headless.session->SetFrame(nacre::SharedPtr<nacre::Frame>(new nacre::Frame));
  headless.session->SetOffscreenFramebuffer(
      context ? std::make_unique<lumo::OffscreenFramebuffer>(
                    renderer, hmd->GetRecommendedRenderTargetSize())
              : std::make_unique<lumo::OffscreenFramebuffer>(kFramebufferId));
  headless.session->SetEventManager(std::make_shared<lumo::EventManagerImpl>());
  return headless;
}

}  // namespace host
