// Stand-in for the graphics library's frame object, whose Begin and End
// bracket the rendering of one frame.
// Thread safety: the render thread only.
#ifndef PLATFORM_NACRE_GFX_FRAME_H_
#define PLATFORM_NACRE_GFX_FRAME_H_

#include <cstdint>

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class Frame : public Referent {
 public:
  Frame() = default;

  // Starts a frame. Virtual so that a host can watch frames.
  virtual void Begin();
  // Ends the frame that Begin started.
  virtual void End();

  // Returns true iff Begin has been called and End not yet.
  bool in_frame() const { return in_frame_; }
  // Returns the number of frames begun so far.
  uint64_t frame_count() const { return frame_count_; }

 private:
  bool in_frame_ = false;
  uint64_t frame_count_ = 0;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_FRAME_H_
