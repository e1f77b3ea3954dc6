// Stand-in for the graphics library's GL entry points of one context.
//
// It issues no GL calls: it keeps the framebuffer binding and counts timer
// query polls. Its operations are virtual so that a host can watch them.
// Thread safety: the render thread only.
#ifndef PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_
#define PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class GraphicsManager : public Referent {
 public:
  GraphicsManager() = default;

  // Binds the framebuffer object `framebuffer`; 0 is the default one.
  virtual void BindFramebuffer(unsigned framebuffer) {
    bound_framebuffer_ = framebuffer;
  }
  // Reads back the results of GPU timer queries that have finished.
  virtual void PollTimerQueries() { ++timer_query_polls_; }

  unsigned bound_framebuffer() const { return bound_framebuffer_; }
  int timer_query_polls() const { return timer_query_polls_; }

 private:
  unsigned bound_framebuffer_ = 0;
  int timer_query_polls_ = 0;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_
