#include "platform/nacre/scene/image.h"

#include <limits>

#include "platform/nacre/base/logging.h"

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

bool Image::ComputeDataSize(Format format, uint32_t width, uint32_t height,
                            size_t* size) {
  // Each factor is below 2^32, so the pixel count fits in 64 bits; the bytes
  // may not.
  const uint64_t pixels = uint64_t{width} * uint64_t{height};
  const uint64_t bytes_per_pixel = GetBytesPerPixel(format);
  if (bytes_per_pixel != 0 &&
      pixels > std::numeric_limits<uint64_t>::max() / bytes_per_pixel)
    return false;
  const uint64_t bytes = pixels * bytes_per_pixel;
  if (bytes > std::numeric_limits<size_t>::max()) return false;
  *size = static_cast<size_t>(bytes);
  return true;
}

size_t Image::ComputeDataSize(Format format, uint32_t width, uint32_t height) {
  size_t size = 0;
  CHECK(ComputeDataSize(format, width, height, &size))
      << " " << width << " x " << height << " pixels do not fit in memory";
  return size;
}

void Image::Set(Format format, uint32_t width, uint32_t height,
                const DataContainerPtr& data) {
  format_ = format;
  width_ = width;
  height_ = height;
  data_ = data;
}

}  // namespace nacre
