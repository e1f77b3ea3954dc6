/*
 * Directs GL drawing to one framebuffer object, known by its id, or back to the default one,
 * through the renderer's graphics manager.
 */
#include "platform/kit/session/offscreen_framebuffer.h"

namespace lumo {

OffscreenFramebuffer::OffscreenFramebuffer(unsigned framebuffer_id)
    : framebuffer_id_(framebuffer_id), color_texture_(new nacre::Texture) {}

void OffscreenFramebuffer::Bind(
    const nacre::SharedPtr<nacre::Renderer>& renderer) const {
  renderer->GetGraphicsManager()->BindFramebuffer(framebuffer_id_);
}

void OffscreenFramebuffer::BindDefaultFramebuffer(
    const nacre::SharedPtr<nacre::Renderer>& renderer) {
  // GL reserves id 0 for the default framebuffer.
  renderer->GetGraphicsManager()->BindFramebuffer(0);
}

}  // namespace lumo
