#include "examples/host/frame_writer.h"

#include <png.h>

#include <cstdint>
#include <cstring>

namespace host {

bool WriteFramePng(const nacre::ImagePtr& image, const std::string& path,
                   std::string* error) {
  if (!image || !image->GetData() || image->GetWidth() == 0 ||
      image->GetHeight() == 0) {
    *error = "no frame image to write to " + path;
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = image->GetWidth();
  png.height = image->GetHeight();
  png.format = image->GetFormat() == nacre::Image::kRgba8888 ? PNG_FORMAT_RGBA
                                                             : PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&png, path.c_str(), 0,
                               image->GetData()->GetData<uint8_t>(), 0,
                               nullptr)) {
    *error = "cannot write " + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace host
