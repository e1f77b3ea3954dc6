// Image: pixels in one of a few uncompressed formats, held in a
// DataContainer. Rows are stored top row first, each row exactly
// width * bytes-per-pixel bytes long, without padding between rows.
//
//   ImagePtr image(new Image);
//   const size_t size = Image::ComputeDataSize(Image::kRgb888, 64, 32);
//   uint8_t* pixels = new uint8_t[size];
//   image->Set(Image::kRgb888, 64, 32,
//              DataContainer::Create<uint8_t>(
//                  pixels, DataContainer::ArrayDeleter<uint8_t>, true,
//                  image->GetAllocator()));
//
// Thread safety: an image may be read from several threads; Set must not run
// concurrently with readers.
#ifndef PLATFORM_NACRE_SCENE_IMAGE_H_
#define PLATFORM_NACRE_SCENE_IMAGE_H_

#include <cstddef>
#include <cstdint>

#include "platform/nacre/base/allocation.h"
#include "platform/nacre/base/data_container.h"
#include "platform/nacre/base/shared_ptr.h"

namespace nacre {

class Image : public Referent, public Allocatable {
 public:
  enum Format : int {
    kRgb888 = 0,    // 3 bytes per pixel: red, green, blue.
    kRgba8888 = 1,  // 4 bytes per pixel: red, green, blue, alpha.
  };

  // An empty image (0 x 0, kRgb888, no data) made with the default allocator.
  Image() = default;
  // An empty image whose allocator is `allocator` (the default one if empty).
  explicit Image(const AllocatorPtr& allocator) : Allocatable(allocator) {}

  // Sets `*size` to the bytes that `width` x `height` pixels of `format` take
  // (0 for a value that is not a Format) and returns true. Computed in
  // checked 64-bit arithmetic: returns false, leaving `*size` alone, when the
  // size does not fit in size_t (on 32-bit targets from 4 GiB on).
  static bool ComputeDataSize(Format format, uint32_t width, uint32_t height,
                              size_t* size);
  // The same for a size the caller knows to fit; one that does not is a
  // failed check.
  static size_t ComputeDataSize(Format format, uint32_t width, uint32_t height);

  // Replaces format, size and pixels. `data` must hold at least
  // ComputeDataSize(format, width, height) bytes; the image shares it.
  void Set(Format format, uint32_t width, uint32_t height,
           const DataContainerPtr& data);

  Format GetFormat() const { return format_; }
  uint32_t GetWidth() const { return width_; }
  uint32_t GetHeight() const { return height_; }
  // Returns ComputeDataSize of the current format and size.
  size_t GetDataSize() const {
    return ComputeDataSize(format_, width_, height_);
  }
  // Returns the pixel container; empty before the first Set.
  const DataContainerPtr& GetData() const { return data_; }

 private:
  ~Image() override = default;

  Format format_ = kRgb888;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  DataContainerPtr data_;
};

using ImagePtr = SharedPtr<Image>;

}  // namespace nacre

#endif  // PLATFORM_NACRE_SCENE_IMAGE_H_
