#include "platform/nacre/scene/image.h"

namespace nacre {

size_t Image::GetBytesPerPixel(Format format) {
  switch (format) {
    case kRgb888:
      return 3;
    case kRgba8888:
      return 4;
  }
  return 0;
}

size_t Image::ComputeDataSize(Format format, uint32_t width, uint32_t height) {
  return GetBytesPerPixel(format) * static_cast<size_t>(width) *
         static_cast<size_t>(height);
}

void Image::Set(Format format, uint32_t width, uint32_t height,
                const DataContainerPtr& data) {
  format_ = format;
  width_ = width;
  height_ = height;
  data_ = data;
}

}  // namespace nacre
