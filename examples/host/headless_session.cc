#include "examples/host/headless_session.h"

#include <utility>
#include <vector>

#include "platform/kit/base/clock.h"
#include "platform/kit/session/offscreen_framebuffer.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/frame.h"
#include "platform/nacre/gfx/graphics_manager.h"
#include "platform/nacre/gfx/renderer.h"
#include "platform/nacre/gfx/texture.h"
#include "runtime/event_manager_impl.h"

namespace host {
namespace {

// The GL name of the session's offscreen framebuffer object.
constexpr unsigned kFramebufferId = 1;

// Keeps `texture` alive until the process ends. The graphics stand-in's
// texture and the scene graph's texture are two classes named
// nacre::Texture; in a program that links both, one destructor serves both,
// and destroying the framebuffer's colour texture with the scene's
// destructor overruns it. The texture is therefore never destroyed; it stays
// reachable from here, so leak checks do not count it.
void KeepUntilExit(const nacre::SharedPtr<nacre::Texture>& texture) {
  static auto* const kept = new std::vector<nacre::SharedPtr<nacre::Texture>>;
  kept->push_back(texture);
}

}  // namespace

lumo::HeadPose HeadlessPoseSource::GetHeadPose(int64_t* frame_time) {
  *frame_time = lumo::Clock::now().time_since_epoch().count();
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
  headless.pose_source = pose_source.get();
  headless.session->SetPoseSource(std::move(pose_source));
  const nacre::SharedPtr<nacre::GraphicsManager> graphics(
      new nacre::GraphicsManager);
  headless.session->SetRenderer(
      nacre::SharedPtr<nacre::Renderer>(new nacre::Renderer(graphics)));
  headless.session->SetFrame(nacre::SharedPtr<nacre::Frame>(new nacre::Frame));
  auto framebuffer =
      std::make_unique<lumo::OffscreenFramebuffer>(kFramebufferId);
  KeepUntilExit(framebuffer->GetColorTexture());
  headless.session->SetOffscreenFramebuffer(std::move(framebuffer));
  headless.session->SetEventManager(std::make_shared<lumo::EventManagerImpl>());
  return headless;
}

}  // namespace host
