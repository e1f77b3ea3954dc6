// Sampler: how a texture is filtered and wrapped when a shader samples it.
// Thread safety: a plain render-state object; set it up on one thread before
// it is shared.
#ifndef PLATFORM_NACRE_SCENE_SAMPLER_H_
#define PLATFORM_NACRE_SCENE_SAMPLER_H_

#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class Sampler : public Referent {
 public:
  enum FilterMode : int {
    kNearest = 0,
    kLinear = 1,
  };
  enum WrapMode : int {
    kClampToEdge = 0,
    kRepeat = 1,
    kMirroredRepeat = 2,
  };

  // Filters kNearest, wraps kRepeat.
  Sampler() = default;

  void SetMinFilter(FilterMode mode) { min_filter_ = mode; }
  void SetMagFilter(FilterMode mode) { mag_filter_ = mode; }
  void SetWrapS(WrapMode mode) { wrap_s_ = mode; }
  void SetWrapT(WrapMode mode) { wrap_t_ = mode; }

  FilterMode GetMinFilter() const { return min_filter_; }
  FilterMode GetMagFilter() const { return mag_filter_; }
  WrapMode GetWrapS() const { return wrap_s_; }
  WrapMode GetWrapT() const { return wrap_t_; }

 private:
  ~Sampler() override = default;

  FilterMode min_filter_ = kNearest;
  FilterMode mag_filter_ = kNearest;
  WrapMode wrap_s_ = kRepeat;
  WrapMode wrap_t_ = kRepeat;
};

using SamplerPtr = SharedPtr<Sampler>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_SAMPLER_H_
