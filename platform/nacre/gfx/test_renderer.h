// A renderer in a fresh headless GL context, for tests that draw.
//
//   std::string error;
//   nacre::SharedPtr<nacre::Renderer> renderer =
//       nacre::testing_gl::MakeHeadlessRenderer(&error);
//   ASSERT_TRUE(renderer) << error;
//
// Thread safety: the context is current on the calling thread.
#ifndef PLATFORM_NACRE_GFX_TEST_RENDERER_H_
#define PLATFORM_NACRE_GFX_TEST_RENDERER_H_

#include <string>

#include "platform/nacre/gfx/gl_context.h"
#include "platform/nacre/gfx/graphics_manager.h"
#include "platform/nacre/gfx/renderer.h"

namespace nacre {
namespace testing_gl {

// Returns a renderer whose graphics manager owns a new context, current on
// the calling thread; empty, with `*error` set, iff none can be made.
inline SharedPtr<Renderer> MakeHeadlessRenderer(std::string* error) {
  const GlContextPtr context = GlContext::CreateHeadless(error);
  if (!context) return SharedPtr<Renderer>();
  return SharedPtr<Renderer>(
      new Renderer(SharedPtr<GraphicsManager>(new GraphicsManager(context))));
}

}  // namespace testing_gl
}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_TEST_RENDERER_H_
