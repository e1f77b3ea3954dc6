#include "platform/nacre/scene/image.h"

namespace nacre {
namespace {

// Returns the bytes of one pixel of `format`; 0 for a value that is not a
// Format.
size_t GetBytesPerPixel(Image::Format format) {
  switch (format) {
    case Image::kRgb888:
      return 3;
    case Image::kRgba8888:
      return 4;
  }
  return 0;
}

}  // namespace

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
