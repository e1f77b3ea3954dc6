// Encoders and pixel patterns for tests and benchmarks of image decoding:
// images are made at run time, so no binary test files are kept.
// Thread safety: pure functions.
#ifndef PLATFORM_KIT_IMAGE_TESTING_TEST_IMAGES_H_
#define PLATFORM_KIT_IMAGE_TESTING_TEST_IMAGES_H_

#include <cstdint>
#include <vector>

namespace vr {
namespace image_testing {

// Returns width x height pixels of `channels` bytes (3 or 4), row by row,
// whose values vary smoothly with the position, so that JPEG keeps them
// closely and every tile of a panorama differs from the others.
std::vector<uint8_t> MakePattern(int width, int height, int channels);

// Returns a baseline JPEG of RGB `pixels` at `quality` (1..100) without
// chroma subsampling; empty on failure. With `cmyk`, `pixels` hold four
// channels and the JPEG is a CMYK one.
std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, int width,
                                int height, int quality, bool cmyk = false);

// Returns a PNG of `pixels` with `channels` 3 (RGB) or 4 (RGBA); empty on
// failure.
std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& pixels, int width,
                               int height, int channels);

}  // namespace image_testing
}  // namespace vr

#endif  // PLATFORM_KIT_IMAGE_TESTING_TEST_IMAGES_H_
