/*
 * Forwards framebuffer binds to GL, and only when a context exists.
 */
#include "platform/nacre/gfx/graphics_manager.h"

#include <GLES2/gl2.h>

namespace nacre {

void GraphicsManager::BindFramebuffer(unsigned framebuffer) {
  if (HasContext()) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

}  // namespace nacre
