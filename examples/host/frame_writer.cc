/*
 * Encodes a frame to PNG in memory with libpng's simplified API, then hands the bytes to
 * WriteFileAtomically, so a failed encoding never touches the target path.
 */
#include "examples/host/frame_writer.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "examples/host/atomic_file.h"

namespace host {

bool WriteFramePng(const nacre::ImagePtr& image, const std::string& path,
                   std::string* error) {
  if (!image || !image->GetData() || image->GetWidth() == 0 ||
      image->GetHeight() == 0) {
    *error = "no frame image to write to " + path;
    return false;
  }
  png_image png;
  // Zeroing also clears `opaque`, which libpng requires to be null at the start.
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = image->GetWidth();
  png.height = image->GetHeight();
  png.format = image->GetFormat() == nacre::Image::kRgba8888 ? PNG_FORMAT_RGBA
                                                             : PNG_FORMAT_RGB;
  const void* const pixels = image->GetData()->GetData<uint8_t>();
  png_alloc_size_t size = 0;
  // This macro takes the struct itself, not its address. It only measures the encoding; the zero
  // stride means tightly packed rows.
  if (!png_image_write_get_memory_size(png, size, 0, pixels, 0, nullptr)) {
    *error = "cannot encode " + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  std::string encoded(size, '\0');
  if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, pixels, 0,
                                 nullptr)) {
    *error = "cannot encode " + path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  // The second call sets `size` to the bytes really written.
  encoded.resize(size);
  return WriteFileAtomically(path, encoded, 0644, error);
}

}  // namespace host
