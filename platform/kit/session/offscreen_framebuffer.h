// Stand-in for the session module's offscreen framebuffer: the GL
// framebuffer object, with its colour texture, that the application draws
// each frame into.
//
//   // A real framebuffer object of 1920 x 1080 RGBA pixels with depth:
//   const nacre::Vector<2, int> size(1920, 1080);
//   OffscreenFramebuffer framebuffer(renderer, size);
//   framebuffer.Bind(renderer);
//   ... draw ...
//   OffscreenFramebuffer::BindDefaultFramebuffer(renderer);
//   unsigned texture = renderer->GetResourceGlId(
//       framebuffer.GetColorTexture().Get());
#ifndef PLATFORM_KIT_SESSION_OFFSCREEN_FRAMEBUFFER_H_
#define PLATFORM_KIT_SESSION_OFFSCREEN_FRAMEBUFFER_H_

#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/renderer.h"
#include "platform/nacre/math/vector.h"
#include "platform/nacre/scene/texture.h"

namespace lumo {

// Thread safety: the render thread only.
class OffscreenFramebuffer {
 public:
  // Names the GL framebuffer object `framebuffer_id` (not 0), which the
  // caller made, and makes a colour texture without storage; the size is
  // (0, 0).
  explicit OffscreenFramebuffer(unsigned framebuffer_id);
  // Makes a framebuffer object of `size` pixels in the context of
  // `renderer`: an RGBA colour texture (linear filtering, clamped to its
  // edges) and a depth buffer. Without a context (or when the driver
  // refuses the framebuffer, which is logged at error severity) the
  // framebuffer id is 0 and binding it binds the default framebuffer.
  OffscreenFramebuffer(const nacre::SharedPtr<nacre::Renderer>& renderer,
                       const nacre::Vector<2, int>& size);
  OffscreenFramebuffer(const OffscreenFramebuffer&) = delete;
  OffscreenFramebuffer& operator=(const OffscreenFramebuffer&) = delete;
  // Deletes the framebuffer object and depth buffer it made iff their
  // context is current; the colour texture belongs to the renderer.
  ~OffscreenFramebuffer();

  // Binds this framebuffer in the GL context of `renderer`.
  void Bind(const nacre::SharedPtr<nacre::Renderer>& renderer) const;
  // Binds the default framebuffer in the GL context of `renderer`.
  static void BindDefaultFramebuffer(
      const nacre::SharedPtr<nacre::Renderer>& renderer);

  const nacre::SharedPtr<nacre::Texture>& GetColorTexture() const {
    return color_texture_;
  }
  unsigned GetFramebufferId() const { return framebuffer_id_; }
  const nacre::Vector<2, int>& GetSize() const { return size_; }

 private:
  unsigned framebuffer_id_ = 0;
  unsigned depth_buffer_id_ = 0;  // Made here; 0 otherwise.
  nacre::GlContextPtr context_;   // The context of the objects made here.
  nacre::Vector<2, int> size_;
  const nacre::SharedPtr<nacre::Texture> color_texture_;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_OFFSCREEN_FRAMEBUFFER_H_
