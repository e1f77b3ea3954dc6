/*
 * Renders a layer tree into an image, encodes images as PNG and compares them pixel by pixel with
 * a stored one. SnapshotView lays the view out and passes its layer to SnapshotLayer;
 * MatchGoldenImage takes such an image and uses WritePNG both to update the golden file and to
 * leave a mismatching image beside it. Drawing goes through the current UIGraphics context, so
 * each Begin needs its End.
 */
#include "platform/uikit/snapshot.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/nacre/base/atomic_file.h"
#include "platform/uikit/cg_context.h"

std::shared_ptr<UIImage> SnapshotLayer(const std::shared_ptr<CALayer>& layer,
                                       CGFloat scale) {
  if (!layer) return nullptr;
  const CGRect bounds = layer->bounds();
  UIGraphicsBeginImageContextWithOptions(bounds.size, false, scale);
  CGContextRef context = UIGraphicsGetCurrentContext();
  // Brings the bounds' origin to the image's corner: with an origin of (0, 50), as in a scrolled
  // view, content at y = 50 lands on the first row.
  CGContextTranslateCTM(context, -bounds.origin.x, -bounds.origin.y);
  // The root is drawn even when hidden (a window that is not shown yet);
  // hidden descendants are not.
  const bool hidden = layer->isHidden();
  // The CALayer:: qualifier calls the base setter even if a subclass overrides it. The old value
  // goes back right after rendering.
  layer->CALayer::setHidden(false);
  layer->renderInContext(context);
  layer->CALayer::setHidden(hidden);
  // The image has to be taken before the context ends, since it is read from the current one.
  std::shared_ptr<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

std::shared_ptr<UIImage> SnapshotView(const std::shared_ptr<UIView>& view,
                                      CGFloat scale) {
  if (!view) return nullptr;
  view->layoutIfNeeded();
  return SnapshotLayer(view->layer(), scale);
}

bool WritePNG(const std::shared_ptr<UIImage>& image, const std::string& path,
              std::string* why) {
  std::string ignored;
  // Lets the failure paths below write the reason without a null check.
  if (why == nullptr) why = &ignored;
  if (!image) {
    *why = "no image";
    return false;
  }
  std::string png;
  const cairo_status_t encoded = cairo_surface_write_to_png_stream(
      image->CGImage()->surface(),
      [](void* closure, const unsigned char* data, unsigned int length) {
        // Cairo delivers the file in pieces, so each call appends. A callback passed as a plain
        // function pointer cannot capture, hence the string arrives as `closure`.
        static_cast<std::string*>(closure)->append(
            reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  if (encoded != CAIRO_STATUS_SUCCESS) {
    *why = cairo_status_to_string(encoded);
    return false;
  }
  if (const int failure = nacre::WriteFileAtomically(path, png, 0644)) {
    *why = std::strerror(failure);
    return false;
  }
  return true;
}

std::string MatchGoldenImage(const std::shared_ptr<UIImage>& image,
                             const std::string& golden_path,
                             ImageTolerance tolerance) {
  if (!image) return "no image to compare";
  const char* update = std::getenv("CORVALA_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    return WritePNG(image, golden_path) ? "" : "cannot write " + golden_path;
  }
  std::shared_ptr<UIImage> golden =
      UIImage::imageWithContentsOfFile(golden_path);
  if (!golden) return "cannot read golden image " + golden_path;
  const size_t width = image->CGImage()->width();
  const size_t height = image->CGImage()->height();
  std::ostringstream report;
  if (width != golden->CGImage()->width() ||
      height != golden->CGImage()->height()) {
    report << "size " << width << "x" << height << " differs from golden "
           << golden->CGImage()->width() << "x" << golden->CGImage()->height();
  } else {
    size_t differing = 0;
    int largest = 0;
    for (size_t y = 0; y < height; ++y) {
      for (size_t x = 0; x < width; ++x) {
        const RGBA8 a = image->PixelAt(x, y);
        const RGBA8 b = golden->PixelAt(x, y);
        // Colour matters in proportion to how visible the pixel is.
        const int alpha = std::max(a.a, b.a);
        // A channel difference of 200 at alpha 10 counts as 200 * 10 / 255 = 7, within the default
        // tolerance of 8; at alpha 255 it stays 200.
        auto delta = [alpha](int p, int q) {
          return std::abs(p - q) * alpha / 255;
        };
        // The alpha difference is not weighted, so a pixel that appears or vanishes counts in
        // full.
        const int d = std::max({delta(a.r, b.r), delta(a.g, b.g),
                                delta(a.b, b.b), std::abs(a.a - b.a)});
        largest = std::max(largest, d);
        if (d > tolerance.channel) ++differing;
      }
    }
    const double share =
        static_cast<double>(differing) / static_cast<double>(width * height);
    // For 320 x 200 pixels the default share of 0.002 lets 128 of them differ.
    if (share <= tolerance.differing_share) return "";
    report << differing << " of " << width * height
           << " pixels differ by more than " << tolerance.channel
           << " (largest difference " << largest << ")";
  }
  // The result is ignored: the report matters more than the extra file and is returned either way.
  WritePNG(image, golden_path + ".actual.png");
  return report.str();
}
