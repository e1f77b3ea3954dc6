// The phone's screen as the display geometry sees it: its size in pixels, the
// size of a pixel and the border between the viewer's tray and the active
// area.
//
//   // A 5.5-inch 1920x1080 screen held in landscape:
//   DisplayMetrics screen(nacre::Vector<2, int>(1920, 1080),
//                         nacre::Vector<2, float>(6.3417e-5f, 6.3417e-5f),
//                         0.003f);
//
// Thread safety: immutable value; may be read from any thread at once.
#ifndef PLATFORM_KIT_HMD_DISPLAY_METRICS_H_
#define PLATFORM_KIT_HMD_DISPLAY_METRICS_H_

#include "platform/nacre/math/vector.h"

namespace lumo {

class DisplayMetrics {
 public:
  DisplayMetrics(const nacre::Vector<2, int>& size_pixels,
                 const nacre::Vector<2, float>& meters_per_pixel,
                 float border_size_meters)
      : size_pixels_(size_pixels),
        meters_per_pixel_(meters_per_pixel),
        border_size_meters_(border_size_meters) {}

  // Returns the screen size in pixels, x across and y up.
  const nacre::Vector<2, int>& GetSizePixels() const { return size_pixels_; }
  // Returns the size of one pixel in metres, per axis.
  const nacre::Vector<2, float>& GetMetersPerPixel() const {
    return meters_per_pixel_;
  }
  // Returns the width of the border between the tray and the active area, in
  // metres.
  float GetBorderSizeMeters() const { return border_size_meters_; }
  // Returns the screen size in metres: each pixel count, as float, times the
  // metres per pixel of its axis.
  nacre::Vector<2, float> GetSizeMeters() const {
    return nacre::Vector<2, float>(
        static_cast<float>(size_pixels_[0]) * meters_per_pixel_[0],
        static_cast<float>(size_pixels_[1]) * meters_per_pixel_[1]);
  }

 private:
  nacre::Vector<2, int> size_pixels_;
  nacre::Vector<2, float> meters_per_pixel_;
  float border_size_meters_;
};

}  // namespace lumo

#endif  // PLATFORM_KIT_HMD_DISPLAY_METRICS_H_
