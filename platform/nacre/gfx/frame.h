// Stand-in for the graphics library's frame object, whose Begin and End
// bracket the rendering of one frame.
// Thread safety: the render thread only.
#ifndef PLATFORM_NACRE_GFX_FRAME_H_
#define PLATFORM_NACRE_GFX_FRAME_H_

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class Frame : public Referent {
 public:
  Frame() = default;

  // Starts a frame; CHECKs that none is open. Virtual so that a host can
  // watch frames.
  virtual void Begin();
  // Ends the frame that Begin started; CHECKs that one is open.
  virtual void End();

 private:
  bool in_frame_ = false;  // Between Begin and End.
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_FRAME_H_
