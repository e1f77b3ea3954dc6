// ImageSource: decodes one encoded image (JPEG or PNG, told apart by their
// signatures) into a nacre Image of format kRgb888 or, for PNG with alpha,
// kRgba8888, top row first with rows of width * bytes-per-pixel bytes.
//
//   std::unique_ptr<ImageSource> source =
//       ImageSource::FromFile("/data/pano.jpg", ImageSourceOptions());
//   nacre::ImagePtr image = source->DecodeImage();  // empty on failure
//
// Corrupt, truncated or unsupported input gives an empty result and an
// error line, never a crash. An image whose width x height exceeds
// ImageSourceOptions::max_pixels is refused from its header, before any
// pixel memory is allocated.
// Thread safety: one source is used by one thread at a time; distinct
// sources may decode on different threads.
#ifndef PLATFORM_KIT_IMAGE_IMAGE_SOURCE_H_
#define PLATFORM_KIT_IMAGE_IMAGE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/nacre/scene/image.h"

namespace vr {

struct ImageSourceOptions {
  // The largest decoded image, in pixels (width x height), that is accepted.
  // The default, 2^28 (16384 x 16384), allows a stereo 8K panorama.
  uint64_t max_pixels = uint64_t{1} << 28;
};

class ImageSource {
 public:
  virtual ~ImageSource() = default;

  // Returns the decoded image, or an empty pointer iff the input cannot be
  // read or decoded or is too large. Each call decodes again.
  virtual nacre::ImagePtr DecodeImage() = 0;

  // Returns why the last DecodeImage gave an empty result, in words for a
  // user ("not a JPEG or PNG stream", "the JPEG data is truncated or damaged
  // (...)", "20000 x 20000 exceeds the limit of 268435456 pixels"); empty
  // after a success, before the first call, or where a source does not say.
  virtual std::string GetLastError() const { return std::string(); }

  // A source reading the file at `path` when it decodes. A file larger than
  // max_pixels x 4 bytes plus 1 MiB is refused unread.
  static std::unique_ptr<ImageSource> FromFile(
      const std::string& path, const ImageSourceOptions& options);
  // A source decoding `bytes`, which it keeps.
  static std::unique_ptr<ImageSource> FromBytes(
      std::vector<uint8_t> bytes, const ImageSourceOptions& options);
};

// Decodes `size` bytes at `data` as ImageSource does; the shared core of the
// sources, for callers that hold the bytes themselves. On failure the
// result is empty, the reason is logged as "Cannot decode image: <reason>"
// and, when `error` is not null, stored in `*error`.
nacre::ImagePtr DecodeImageBytes(const uint8_t* data, size_t size,
                                 const ImageSourceOptions& options,
                                 std::string* error = nullptr);

}  // namespace vr

#endif  // PLATFORM_KIT_IMAGE_IMAGE_SOURCE_H_
