/*
 * Generates a test panorama as a JPEG file and checks whether a given path can be read. The pixels
 * are computed in memory as packed RGB, compressed with TurboJPEG and handed to the atomic file
 * writer, each step reporting failure through `error`.
 */
#include "examples/host/panorama_file.h"

#include <sys/stat.h>
#include <turbojpeg.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

#include "examples/host/atomic_file.h"

namespace host {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kJpegQuality = 90;
constexpr double kGridDegrees = 30;
// At a width of 2048 a degree spans about 5.7 pixels, so a line is about 3 pixels wide.
constexpr double kGridLineDegrees = 0.6;

// One channel of a colour wheel at `turn` (0..1) for the channel's `phase`.
uint8_t Wheel(double turn, double phase) {
  // The cosine maps to 0..255, which fits the byte: 255 where `turn` equals `phase`, 0 half a turn
  // away.
  return static_cast<uint8_t>(127.5 +
                              127.5 * std::cos(2 * kPi * (turn - phase)));
}

std::vector<uint8_t> MakePanoramaPixels(int width, int height) {
  // The cast makes the product a size_t; 40000 x 20000 x 3 would overflow an int.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Sampled at pixel centres: with 1024 rows, latitude runs from about 89.91 down to -89.91.
    const double latitude = 90.0 - 180.0 * (y + 0.5) / height;
    // From 1 at the equator down towards 0.35 at the poles, so a shaded channel never exceeds 255.
    const double shade = 0.35 + 0.65 * std::cos(latitude * kPi / 180);
    for (int x = 0; x < width; ++x) {
      const double longitude = 360.0 * (x + 0.5) / width;
      // Adding 90 keeps the argument positive. A negative latitude would give a negative
      // remainder, which passes the test and would turn the southern half white.
      const bool grid =
          std::fmod(longitude, kGridDegrees) < kGridLineDegrees ||
          std::fmod(latitude + 90, kGridDegrees) < kGridLineDegrees;
      uint8_t* pixel = &pixels[(static_cast<size_t>(y) * width + x) * 3];
      const double turn = longitude / 360;
      for (int channel = 0; channel < 3; ++channel) {
        // The phases 0, 1/3 and 2/3 put the peaks of red, green and blue at longitudes 0, 120 and
        // 240.
        pixel[channel] =
            grid ? 255
                 : static_cast<uint8_t>(Wheel(turn, channel / 3.0) * shade);
      }
    }
  }
  return pixels;
}

}  // namespace

bool WriteGeneratedPanorama(const std::string& path, int width,
                            std::string* error) {
  if (width < 2 || width % 2 != 0) {
    *error =
        "the generated panorama's width must be even and at least 2, not " +
        std::to_string(width);
    return false;
  }
  const int height = width / 2;
  const std::vector<uint8_t> pixels = MakePanoramaPixels(width, height);
  const std::unique_ptr<void, int (*)(tjhandle)> compressor(tjInitCompress(),
                                                            tjDestroy);
  // Starting from null lets TurboJPEG allocate the buffer, which is why both ways out call tjFree.
  unsigned char* jpeg = nullptr;
  unsigned long jpeg_size = 0;  // NOLINT(google-runtime-int): the API's type.
  if (!compressor ||
      tjCompress2(compressor.get(), pixels.data(), width, 0, height, TJPF_RGB,
                  &jpeg, &jpeg_size, TJSAMP_420, kJpegQuality, 0) != 0) {
    *error = "cannot encode the generated panorama: " +
             std::string(tjGetErrorStr2(compressor.get()));
    tjFree(jpeg);
    return false;
  }
  // Later runs reuse the file when it exists: it appears whole or not at all.
  const bool written =
      WriteFileAtomically(path,
                          std::string_view(reinterpret_cast<const char*>(jpeg),
                                           static_cast<size_t>(jpeg_size)),
                          0644, error);
  tjFree(jpeg);
  return written;
}

bool CheckReadable(const std::string& path, std::string* error) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  // Opening alone would not turn away a directory on Linux.
  if (!S_ISREG(status.st_mode)) {
    *error = "cannot read " + path + ": not a regular file";
    return false;
  }
  // stat needs no read permission on the file itself, so only opening it shows that this process
  // may read it.
  if (!std::ifstream(path, std::ios::binary)) {
    *error = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
