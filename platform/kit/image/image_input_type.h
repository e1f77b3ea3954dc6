// What a panorama image holds.
#ifndef PLATFORM_KIT_IMAGE_IMAGE_INPUT_TYPE_H_
#define PLATFORM_KIT_IMAGE_IMAGE_INPUT_TYPE_H_

namespace vr {

// kMono is one equirectangular panorama; every other value, the ones named
// here and any other, is a stereo panorama whose upper half of rows is the
// left eye and whose lower half is the right eye.
enum class ImageInputType : int {
  kStereoOverUnder = 0,
  kMono = 1,
};

}  // namespace vr

#endif  // PLATFORM_KIT_IMAGE_IMAGE_INPUT_TYPE_H_
