// The last pass of a frame: draws the screen image a viewer's phone shows,
// each eye's half of the screen through a distortion mesh that undoes the
// lens, sampling the side-by-side eye texture once per colour channel.
//
//   DistortionRenderer screen(renderer, hmd);
//   screen.Draw(eye_texture_gl_id);   // in SubmitFrame
//   nacre::ImagePtr pixels = screen.ReadScreen();
//
// The mesh of each eye is a grid of kMeshCells x kMeshCells cells over the
// unit square of the eye's half of the screen (x to the right, y up from the
// bottom edge); each vertex carries, per colour channel, the normalised
// eye-texture position CompositeHmd::ComputeDistortedPoint gives for it.
// The eye texture is the render target of the viewer's recommended size,
// each eye in its GetEyeViewportBounds; a channel whose position falls
// past the centres of the texels at the edge of the eye's viewport (half a
// texel inside it) shows black there, so one eye never shows the other's
// pixels, whatever the eye texture's filter. The screen image goes into a
// framebuffer object of the window size (GetWindowBounds).
//
// Thread safety: the render thread only.
#ifndef PLATFORM_KIT_SESSION_DISTORTION_RENDERER_H_
#define PLATFORM_KIT_SESSION_DISTORTION_RENDERER_H_

#include <memory>

#include "display/composite_hmd.h"
#include "platform/kit/session/offscreen_framebuffer.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/renderer.h"
#include "platform/nacre/math/vector.h"
#include "platform/nacre/scene/image.h"
#include "platform/nacre/scene/shader_program.h"

namespace lumo {

class DistortionRenderer {
 public:
  // Cells of each eye's mesh along each side.
  static constexpr int kMeshCells = 40;

  // Builds the meshes of `hmd` and the screen framebuffer in the context of
  // `renderer`. Without a context nothing is drawn and ReadScreen is empty;
  // a program the driver refuses is logged at error severity.
  DistortionRenderer(const nacre::SharedPtr<nacre::Renderer>& renderer,
                     const CompositeHmd& hmd);
  DistortionRenderer(const DistortionRenderer&) = delete;
  DistortionRenderer& operator=(const DistortionRenderer&) = delete;
  // Deletes its GL objects iff their context is current.
  ~DistortionRenderer();

  // Draws the screen image from the eye texture `eye_texture_gl_id` into the
  // screen framebuffer, then binds the default framebuffer again.
  void Draw(unsigned eye_texture_gl_id);
  // Returns the last screen image drawn, RGBA, top row first; empty without
  // a context.
  nacre::ImagePtr ReadScreen() const;
  const nacre::Vector<2, int>& GetScreenSize() const {
    return screen_.GetSize();
  }

 private:
  struct EyeMesh {
    unsigned vertices = 0;  // GL buffers.
    unsigned indices = 0;
    int index_count = 0;
    float texture_rect[4] = {0.f, 0.f, 1.f, 1.f};  // Eye viewport, texture
                                                   // coordinates: x, y, w, h.
    // Where the channels may read, texture coordinates: min x, min y, max
    // x, max y.
    float inside[4] = {0.f, 0.f, 1.f, 1.f};
  };

  bool HasContext() const { return context_.Get() != nullptr; }

  const nacre::SharedPtr<nacre::Renderer> renderer_;
  nacre::GlContextPtr context_;
  OffscreenFramebuffer screen_;
  // The pass's program; it owns its GL program, program_ names it (0: none).
  nacre::SharedPtr<nacre::ShaderProgram> program_holder_;
  unsigned program_ = 0;
  int attributes_[4] = {-1, -1, -1, -1};  // Position, red, green, blue.
  int texture_location_ = -1;
  int rect_location_ = -1;
  int inside_location_ = -1;
  EyeMesh eyes_[2];
};

}  // namespace lumo

#endif  // PLATFORM_KIT_SESSION_DISTORTION_RENDERER_H_
