// Stand-in for the session module's offscreen framebuffer: the GL
// framebuffer object, with its colour texture, that the application draws
// each frame into.
#ifndef PLATFORM_KIT_SESSION_OFFSCREEN_FRAMEBUFFER_H_
#define PLATFORM_KIT_SESSION_OFFSCREEN_FRAMEBUFFER_H_

#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/renderer.h"
#include "platform/nacre/scene/texture.h"

namespace lumo {

// Thread safety: the render thread only.
class OffscreenFramebuffer {
 public:
  // Names the GL framebuffer object `framebuffer_id` (not 0) and makes its
  // colour texture.
  explicit OffscreenFramebuffer(unsigned framebuffer_id);
  OffscreenFramebuffer(const OffscreenFramebuffer&) = delete;
  OffscreenFramebuffer& operator=(const OffscreenFramebuffer&) = delete;

  // Binds this framebuffer in the GL context of `renderer`.
  void Bind(const nacre::SharedPtr<nacre::Renderer>& renderer) const;
  // Binds the default framebuffer in the GL context of `renderer`.
  static void BindDefaultFramebuffer(
      const nacre::SharedPtr<nacre::Renderer>& renderer);

  const nacre::SharedPtr<nacre::Texture>& GetColorTexture() const {
    return color_texture_;
  }

 private:
  const unsigned framebuffer_id_;
  const nacre::SharedPtr<nacre::Texture> color_texture_;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_OFFSCREEN_FRAMEBUFFER_H_
