// Stand-in for the graphics library's renderer of one GL context: it holds
// the context's graphics manager and knows the GL id of each resource.
// Thread safety: the render thread only.
#ifndef PLATFORM_NACRE_GFX_RENDERER_H_
#define PLATFORM_NACRE_GFX_RENDERER_H_

#include <unordered_map>

#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/graphics_manager.h"
#include "platform/nacre/scene/texture.h"

namespace nacre {

class Renderer : public Referent {
 public:
  explicit Renderer(const SharedPtr<GraphicsManager>& graphics_manager)
      : graphics_manager_(graphics_manager) {}

  const SharedPtr<GraphicsManager>& GetGraphicsManager() const {
    return graphics_manager_;
  }

  // Returns the GL id of `texture`, assigning the next free one (1, 2, ...)
  // the first time a texture is asked for. Returns 0 for a null texture.
  // Ids are kept by address and never released: a texture made where a
  // freed one lived gets that one's id.
  unsigned GetResourceGlId(Texture* texture);

 private:
  const SharedPtr<GraphicsManager> graphics_manager_;
  std::unordered_map<const Texture*, unsigned> texture_ids_;
  unsigned last_texture_id_ = 0;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_RENDERER_H_
