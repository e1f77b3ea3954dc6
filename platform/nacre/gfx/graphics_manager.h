// GraphicsManager: the GL entry points of one context. Made without a
// context it issues no GL calls at all (a stand-in for hosts and tests that
// only watch the calls); made with one it issues them in that context.
// Its operations are virtual so that a host can watch them.
// Thread safety: the render thread only (the thread the context is current
// on).
#ifndef PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_
#define PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_

#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/gfx/gl_context.h"

namespace nacre {

class GraphicsManager : public Referent {
 public:
  // No context: every operation does nothing.
  GraphicsManager() = default;
  // Issues its calls in `context`, which the caller keeps current on the
  // render thread.
  explicit GraphicsManager(const GlContextPtr& context) : context_(context) {}

  // Returns the context; empty when the manager has none.
  const GlContextPtr& GetContext() const { return context_; }
  bool HasContext() const { return context_.Get() != nullptr; }

  // Binds the framebuffer object `framebuffer`; 0 is the default one.
  virtual void BindFramebuffer(unsigned framebuffer);
  // Reads back the results of GPU timer queries that have finished; this
  // manager starts none, so there is nothing to read.
  virtual void PollTimerQueries() {}

 private:
  GlContextPtr context_;  // Set once, at construction.
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_
