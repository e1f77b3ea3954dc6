// Writes the screen images of the host's frames as PNG files.
//
//   std::string error;
//   if (!WriteFramePng(screen_image, "out/frame_all_tiles.png", &error)) ...
//
// Thread safety: pure function of its arguments and the file system.
#ifndef EXAMPLES_HOST_FRAME_WRITER_H_
#define EXAMPLES_HOST_FRAME_WRITER_H_

#include <string>

#include "platform/nacre/scene/image.h"

namespace host {

// Writes `image` (kRgb888 or kRgba8888, top row first) to `path` as a PNG
// of the same format, whole or not at all (`path` keeps what it held until
// the new file is complete). Returns false with `*error` set iff the image is
// empty or the file cannot be written.
bool WriteFramePng(const nacre::ImagePtr& image, const std::string& path,
                   std::string* error);

}  // namespace host

#endif  // EXAMPLES_HOST_FRAME_WRITER_H_
