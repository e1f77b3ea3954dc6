// Stand-in for the graphics library's texture: an image on the GPU, known to
// GL by the id its renderer assigns.
// Thread safety: the render thread only.
#ifndef PLATFORM_NACRE_GFX_TEXTURE_H_
#define PLATFORM_NACRE_GFX_TEXTURE_H_

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class Texture : public Referent {
 public:
  Texture() = default;
};

}  // namespace nacre

#endif  // PLATFORM_NACRE_GFX_TEXTURE_H_
