/*
 * A single emplace does both lookup and insertion, so the counter advances only for new textures.
 */
#include "platform/nacre/gfx/renderer.h"

namespace nacre {

unsigned Renderer::GetResourceGlId(Texture* texture) {
  if (texture == nullptr) return 0;
  auto [entry, inserted] = texture_ids_.emplace(texture, last_texture_id_ + 1);
  if (inserted) ++last_texture_id_;
  return entry->second;
}

}  // namespace nacre
