/*
 * Makes test pixels and encodes them in memory with the same two libraries that the decoders use,
 * reporting any encoding failure as an empty vector.
 */
#include "platform/kit/image/testing/test_images.h"

#include <png.h>
#include <turbojpeg.h>

#include <cstring>

namespace vr {
namespace image_testing {

// `channels` must be 3 or 4, since each pixel writes that many bytes whatever the buffer holds. At
// x = 47, y = 19 the colour is 11, 4, 4. Alpha falls from 255 to 128 over 128 rows, then starts
// again.
std::vector<uint8_t> MakePattern(int width, int height, int channels) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * channels);
  size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels[i++] = static_cast<uint8_t>((x / 4) & 0xFF);
      pixels[i++] = static_cast<uint8_t>((y / 4) & 0xFF);
      pixels[i++] = static_cast<uint8_t>(((x + y) / 16) & 0xFF);
      if (channels == 4) pixels[i++] = static_cast<uint8_t>(255 - (y & 0x7F));
    }
  }
  return pixels;
}

std::vector<uint8_t> EncodeJpeg(const std::vector<uint8_t>& pixels, int width,
                                int height, int quality, bool cmyk) {
  tjhandle handle = tjInitCompress();
  if (!handle) return {};
  // Null with size 0 lets TurboJPEG allocate the output, so it must be copied out before tjFree.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> result;
  if (tjCompress2(handle, pixels.data(), width, 0, height,
                  cmyk ? TJPF_CMYK : TJPF_RGB, &jpeg, &size, TJSAMP_444,
                  quality, TJFLAG_ACCURATEDCT) == 0) {
    result.assign(jpeg, jpeg + size);
  }
  tjFree(jpeg);
  tjDestroy(handle);
  return result;
}

std::vector<uint8_t> EncodePng(const std::vector<uint8_t>& pixels, int width,
                               int height, int channels) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer this call only computes the size needed; the second one writes, and `size`
  // then holds the bytes written.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels.data(), 0,
                                 nullptr)) {
    return {};
  }
  std::vector<uint8_t> result(size);
  if (!png_image_write_to_memory(&png, result.data(), &size, 0, pixels.data(),
                                 0, nullptr)) {
    return {};
  }
  result.resize(size);
  return result;
}

}  // namespace image_testing
}  // namespace vr
