// Texture: a labelled stack of mipmap images sampled through a Sampler.
// Thread safety: set it up on one thread before it is shared; afterwards it
// may be read from several threads.
#ifndef PLATFORM_NACRE_SCENE_TEXTURE_H_
#define PLATFORM_NACRE_SCENE_TEXTURE_H_

#include <array>
#include <cstddef>
#include <string>

#include "platform/nacre/base/allocation.h"
#include "platform/nacre/base/shared_ptr.h"
#include "platform/nacre/scene/image.h"
#include "platform/nacre/scene/sampler.h"

namespace nacre {

class Texture : public Referent, public Allocatable {
 public:
  // The number of mipmap levels a texture can hold.
  static constexpr size_t kMaxLevels = 16;

  Texture() = default;

  void SetLabel(const std::string& label) { label_ = label; }
  const std::string& GetLabel() const { return label_; }

  // Sets the image of mipmap `level`. Returns false, changing nothing, iff
  // `level` is kMaxLevels or more.
  bool SetImage(size_t level, const ImagePtr& image) {
    if (level >= kMaxLevels) return false;
    images_[level] = image;
    return true;
  }
  // Returns the image of `level`; empty if none was set or `level` is out of
  // range.
  ImagePtr GetImage(size_t level) const {
    return level < kMaxLevels ? images_[level] : ImagePtr();
  }

  void SetSampler(const SamplerPtr& sampler) { sampler_ = sampler; }
  const SamplerPtr& GetSampler() const { return sampler_; }

 private:
  ~Texture() override = default;

  std::string label_;
  std::array<ImagePtr, kMaxLevels> images_;
  SamplerPtr sampler_;
};

using TexturePtr = SharedPtr<Texture>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_TEXTURE_H_
