// Stand-in for the graphics library's GL entry points of one context.
//
// It issues no GL calls: its operations do nothing and are virtual so that a
// host can watch them.
// Thread safety: the render thread only.
#ifndef PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_
#define PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class GraphicsManager : public Referent {
 public:
  GraphicsManager() = default;

  // Binds the framebuffer object `framebuffer`; 0 is the default one.
  virtual void BindFramebuffer(unsigned /*framebuffer*/) {}
  // Reads back the results of GPU timer queries that have finished.
  virtual void PollTimerQueries() {}
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_GRAPHICS_MANAGER_H_
