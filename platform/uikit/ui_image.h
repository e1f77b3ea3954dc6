// Images: premultiplied ARGB bitmaps with a scale, loaded from PNG files or
// made by image contexts, with rendering mode, cap insets for stretching and
// animated frames. Images are values once made.
//
// Resources: imageNamed looks in the resources root (PlatformSettings), where
// "Name.bundle/picture" names a file in a bundle folder; "picture@2x.png" is
// preferred at scale 2, then "picture.png" at scale 1.
//
// Thread safety: immutable after creation; loading may run on any thread.
#ifndef PLATFORM_UIKIT_UI_IMAGE_H_
#define PLATFORM_UIKIT_UI_IMAGE_H_

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ns_object.h"

class NSBundle;

// A bitmap of the drawing layer; owns one Cairo image surface (ARGB32).
class CGImage : public NSObject {
 public:
  // Takes over `surface` (one reference).
  explicit CGImage(cairo_surface_t* surface);
  CGImage() = delete;
  ~CGImage() override;

  cairo_surface_t* surface() const { return surface_; }
  size_t width() const;
  size_t height() const;

 private:
  cairo_surface_t* surface_;
};
using CGImageRef = std::shared_ptr<CGImage>;

enum UIImageRenderingMode : NSInteger {
  UIImageRenderingModeAutomatic = 0,
  UIImageRenderingModeAlwaysOriginal = 1,
  UIImageRenderingModeAlwaysTemplate = 2,
};

enum UIImageResizingMode : NSInteger {
  UIImageResizingModeTile = 0,
  UIImageResizingModeStretch = 1,
};

// One pixel, not premultiplied, each channel 0 to 255.
struct RGBA8 {
  uint8_t r = 0, g = 0, b = 0, a = 0;
};

class UIImage : public NSObject {
 public:
  // Returns the image `name` from the resources root, or null.
  static std::shared_ptr<UIImage> imageNamed(const std::string& name);
  // Returns the image `name` from `bundle` (null: the resources root), or
  // null.
  static std::shared_ptr<UIImage> imageNamed(
      const std::string& name, const std::shared_ptr<NSBundle>& bundle,
      const std::shared_ptr<NSObject>& trait_collection);
  // Returns the PNG file at `path` at scale 1 (2 for "@2x" names), or null.
  static std::shared_ptr<UIImage> imageWithContentsOfFile(
      const std::string& path);
  // Returns an image that shows `images` in turn over `duration` seconds; its
  // size is the first frame's. Null for no images.
  static std::shared_ptr<UIImage> animatedImageWithImages(
      std::vector<std::shared_ptr<UIImage>> images, NSTimeInterval duration);
  static std::shared_ptr<UIImage> imageWithCGImage(CGImageRef image,
                                                   CGFloat scale);

  // The size in points: pixels divided by the scale.
  CGSize size() const;
  CGFloat scale() const { return scale_; }
  const CGImageRef& CGImage() const { return cg_image_; }
  UIImageRenderingMode renderingMode() const { return rendering_mode_; }
  UIEdgeInsets capInsets() const { return cap_insets_; }
  UIImageResizingMode resizingMode() const { return resizing_mode_; }
  // The caps given to stretchableImageWithLeftCapWidth; 0 for an image
  // made otherwise (resizable images included).
  NSInteger leftCapWidth() const { return left_cap_width_; }
  NSInteger topCapHeight() const { return top_cap_height_; }
  // Frames of an animated image (empty otherwise) and their duration.
  const std::vector<std::shared_ptr<UIImage>>& images() const {
    return images_;
  }
  NSTimeInterval duration() const { return duration_; }

  // Each returns a new image sharing the bitmap.
  std::shared_ptr<UIImage> imageWithRenderingMode(
      UIImageRenderingMode mode) const;
  std::shared_ptr<UIImage> resizableImageWithCapInsets(
      UIEdgeInsets insets, UIImageResizingMode mode) const;
  std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth(
      NSInteger left, NSInteger top) const;

  bool respondsToSelector(const std::string& selector) const override;

  // Draws the image upright into `rect` of the current context (stretched
  // by its cap insets when it has any).
  void drawInRect(CGRect rect) const;

  // Returns the pixel at (x, y), in pixels from the top left; a transparent
  // pixel outside the bitmap.
  RGBA8 PixelAt(size_t x, size_t y) const;

 private:
  std::shared_ptr<UIImage> CloneWithSameBitmap() const;

  CGImageRef cg_image_;
  CGFloat scale_ = 1;
  UIImageRenderingMode rendering_mode_ = UIImageRenderingModeAutomatic;
  UIEdgeInsets cap_insets_ = UIEdgeInsetsZero;
  UIImageResizingMode resizing_mode_ = UIImageResizingModeTile;
  NSInteger left_cap_width_ = 0;
  NSInteger top_cap_height_ = 0;
  std::vector<std::shared_ptr<UIImage>> images_;
  NSTimeInterval duration_ = 0;
};

// Returns the PNG encoding of `image`, empty for a null image.
std::vector<uint8_t> UIImagePNGRepresentation(
    const std::shared_ptr<UIImage>& image);

#endif  // PLATFORM_UIKIT_UI_IMAGE_H_
