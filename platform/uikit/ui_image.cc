#include "platform/uikit/ui_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/uikit/cg_context.h"
#include "platform/uikit/ns_bundle.h"
#include "platform/uikit/platform_settings.h"

CGImage::CGImage(cairo_surface_t* surface) : surface_(surface) {}

// Drops the reference taken over by the constructor; a Cairo context still using the surface as
// its source holds its own.
CGImage::~CGImage() { cairo_surface_destroy(surface_); }

size_t CGImage::width() const {
  return static_cast<size_t>(cairo_image_surface_get_width(surface_));
}

size_t CGImage::height() const {
  return static_cast<size_t>(cairo_image_surface_get_height(surface_));
}

namespace {

// False for folders and missing paths; a symbolic link counts as what it points to.
bool IsFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::shared_ptr<UIImage> LoadFromFolder(const std::string& folder,
                                        const std::string& name) {
  std::string base = folder + "/" + name;
  if (base.size() > 4 && base.compare(base.size() - 4, 4, ".png") == 0) {
    base.resize(base.size() - 4);
  }
  // The first suffix whose file exists decides the result, and its decoding outcome is returned as
  // it is.
  for (const char* suffix : {"@2x.png", ".png"}) {
    if (IsFile(base + suffix)) {
      return UIImage::imageWithContentsOfFile(base + suffix);
    }
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
  return imageNamed(name, nullptr, nullptr);
}

std::shared_ptr<UIImage> UIImage::imageNamed(
    const std::string& name, const std::shared_ptr<NSBundle>& bundle,
    const std::shared_ptr<NSObject>& /*trait_collection*/) {
  // Without this check an empty name would look for a file called "@2x.png" in the folder.
  if (name.empty()) return nullptr;
  return LoadFromFolder(bundle ? bundle->bundlePath() : ResolvedResourcesRoot(),
                        name);
}

std::shared_ptr<UIImage> UIImage::imageWithContentsOfFile(
    const std::string& path) {
  if (!IsFile(path)) return nullptr;
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports failure through the surface's status, not by a null pointer, and the error
  // surface is released like any other.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return nullptr;
  }
  // Normalise to ARGB32 so every image has one pixel format.
  const int width = cairo_image_surface_get_width(png);
  const int height = cairo_image_surface_get_height(png);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // The new surface starts fully transparent, so painting the PNG over it keeps its alpha. PixelAt
  // relies on the resulting four bytes per pixel.
  cairo_t* cairo = cairo_create(surface);
  cairo_set_source_surface(cairo, png, 0, 0);
  cairo_paint(cairo);
  cairo_destroy(cairo);
  cairo_surface_destroy(png);
  const bool retina = path.find("@2x.") != std::string::npos;
  // The leading colons are needed because the method UIImage::CGImage hides the class name here.
  return imageWithCGImage(std::make_shared<::CGImage>(surface), retina ? 2 : 1);
}

std::shared_ptr<UIImage> UIImage::imageWithCGImage(CGImageRef image,
                                                   CGFloat scale) {
  if (!image) return nullptr;
  auto result = std::make_shared<UIImage>();
  result->cg_image_ = std::move(image);
  // size and drawInRect divide by the scale, so zero or less becomes 1.
  result->scale_ = scale > 0 ? scale : 1;
  return result;
}

std::shared_ptr<UIImage> UIImage::animatedImageWithImages(
    std::vector<std::shared_ptr<UIImage>> images, NSTimeInterval duration) {
  // Null frames go first, so that front() below is a real image and a list of nothing but nulls
  // returns null.
  images.erase(std::remove(images.begin(), images.end(), nullptr),
               images.end());
  if (images.empty()) return nullptr;
  // The first frame supplies the bitmap, scale and insets. It must be cloned before the vector is
  // moved from on the next line.
  std::shared_ptr<UIImage> result = images.front()->CloneWithSameBitmap();
  result->images_ = std::move(images);
  result->duration_ = duration;
  return result;
}

// Fractions are kept: 31 pixels at scale 2 are 15.5 points. The bitmap must already be set, which
// a bare UIImage lacks.
CGSize UIImage::size() const {
  return {static_cast<CGFloat>(cg_image_->width()) / scale_,
          static_cast<CGFloat>(cg_image_->height()) / scale_};
}

std::shared_ptr<UIImage> UIImage::CloneWithSameBitmap() const {
  auto copy = std::make_shared<UIImage>();
  copy->cg_image_ = cg_image_;
  copy->scale_ = scale_;
  copy->rendering_mode_ = rendering_mode_;
  copy->cap_insets_ = cap_insets_;
  copy->resizing_mode_ = resizing_mode_;
  copy->left_cap_width_ = left_cap_width_;
  copy->top_cap_height_ = top_cap_height_;
  copy->images_ = images_;
  copy->duration_ = duration_;
  return copy;
}

std::shared_ptr<UIImage> UIImage::imageWithRenderingMode(
    UIImageRenderingMode mode) const {
  std::shared_ptr<UIImage> copy = CloneWithSameBitmap();
  // Frames of an animated image are shared with the original and keep their own mode.
  copy->rendering_mode_ = mode;
  return copy;
}

std::shared_ptr<UIImage> UIImage::resizableImageWithCapInsets(
    UIEdgeInsets insets, UIImageResizingMode mode) const {
  std::shared_ptr<UIImage> copy = CloneWithSameBitmap();
  copy->cap_insets_ = insets;
  copy->resizing_mode_ = mode;
  copy->left_cap_width_ = 0;
  copy->top_cap_height_ = 0;
  return copy;
}

std::shared_ptr<UIImage> UIImage::stretchableImageWithLeftCapWidth(
    NSInteger left, NSInteger top) const {
  // The middle column and row (one point each) stretch.
  const CGSize s = size();
  const CGFloat l = static_cast<CGFloat>(left);
  const CGFloat t = static_cast<CGFloat>(top);
  std::shared_ptr<UIImage> stretchable = resizableImageWithCapInsets(
      {t, l, top > 0 ? s.height - t - 1 : 0, left > 0 ? s.width - l - 1 : 0},
      UIImageResizingModeStretch);
  stretchable->left_cap_width_ = left;
  stretchable->top_cap_height_ = top;
  return stretchable;
}

bool UIImage::respondsToSelector(const std::string& selector) const {
  if (selector == "resizableImageWithCapInsets:resizingMode:") {
    return SystemVersionIsAtLeast("6.0");
  }
  return NSObject::respondsToSelector(selector);
}

void UIImage::drawInRect(CGRect rect) const {
  CGContextRef context = UIGraphicsGetCurrentContext();
  if (context == nullptr) return;
  // A negative width or height would make the slices count as empty below and nothing would be
  // drawn.
  rect = CGRectStandardize(rect);
  const CGSize s = size();
  const UIEdgeInsets c = cap_insets_;
  // Caps on one axis are enough; on the other the outer slices are then empty and skipped.
  const bool sliced = c.top + c.bottom > 0 || c.left + c.right > 0;
  // Nine slices (one when there are no caps): source and destination edges.
  const CGFloat src_x[] = {0, sliced ? c.left : 0,
                           sliced ? s.width - c.right : s.width, s.width};
  const CGFloat src_y[] = {0, sliced ? c.top : 0,
                           sliced ? s.height - c.bottom : s.height, s.height};
  // Caps keep their size in points and the middle takes the rest. With caps of 9 and 10 on a
  // 20-point image drawn 50 wide, source edges 0, 9, 10, 20 map to 0, 9, 40, 50, so one point
  // fills 31.
  const CGFloat dst_x[] = {0, sliced ? c.left : 0,
                           sliced ? rect.size.width - c.right : rect.size.width,
                           rect.size.width};
  const CGFloat dst_y[] = {
      0, sliced ? c.top : 0,
      sliced ? rect.size.height - c.bottom : rect.size.height,
      rect.size.height};
  cairo_t* cr = context->cairo();
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const CGFloat sw = src_x[column + 1] - src_x[column];
      const CGFloat sh = src_y[row + 1] - src_y[row];
      const CGFloat dw = dst_x[column + 1] - dst_x[column];
      const CGFloat dh = dst_y[row + 1] - dst_y[row];
      // Skips empty slices, which also avoids dividing by zero in the scale below. Without caps
      // only the middle slice is left.
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      // Saved and restored per slice, so that clips and transforms do not pile up.
      cairo_save(cr);
      cairo_rectangle(cr, rect.origin.x + dst_x[column],
                      rect.origin.y + dst_y[row], dw, dh);
      cairo_clip(cr);
      cairo_translate(cr, rect.origin.x + dst_x[column],
                      rect.origin.y + dst_y[row]);
      // From here one unit is one bitmap pixel: a 1-point slice filling 31 points at scale 2 gives
      // 31 / 1 / 2 = 15.5.
      cairo_scale(cr, dw / sw / scale_, dh / sh / scale_);
      // The offset is in pixels and brings the slice's first pixel to the origin: an edge at 9
      // points and scale 2 gives -18.
      cairo_set_source_surface(cr, cg_image_->surface(),
                               -src_x[column] * scale_, -src_y[row] * scale_);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      // Repeats the border pixels, so smoothing does not fade the image's outer edges into
      // transparency.
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      context->ApplyBlendMode();
      cairo_paint(cr);
      cairo_restore(cr);
    }
  }
}

RGBA8 UIImage::PixelAt(size_t x, size_t y) const {
  cairo_surface_t* surface = cg_image_->surface();
  // Cairo requires a flush before the pixel memory is read directly, so that pending drawing is in
  // it.
  cairo_surface_flush(surface);
  if (x >= cg_image_->width() || y >= cg_image_->height()) return {};
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  uint32_t pixel;
  // Rows are stride bytes apart, which may exceed four times the width. ARGB32 is a native-endian
  // 32-bit value, so the shifts below hold on either byte order.
  std::copy_n(data + y * static_cast<size_t>(stride) + x * 4, 4,
              reinterpret_cast<unsigned char*>(&pixel));
  const uint8_t a = static_cast<uint8_t>(pixel >> 24);
  // Divides the alpha back out, rounding to nearest: a channel of 64 at alpha 128 gives (64 * 255
  // + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by zero.
  auto unpremultiply = [a](uint32_t channel) -> uint8_t {
    if (a == 0) return 0;
    return static_cast<uint8_t>(
        std::min<uint32_t>(255, (channel * 255 + a / 2) / a));
  };
  return {unpremultiply((pixel >> 16) & 0xff),
          unpremultiply((pixel >> 8) & 0xff), unpremultiply(pixel & 0xff), a};
}

std::vector<uint8_t> UIImagePNGRepresentation(
    const std::shared_ptr<UIImage>& image) {
  std::vector<uint8_t> bytes;
  if (!image) return bytes;
  // Cairo hands over the encoded data in chunks, each appended to the vector passed as the
  // closure. Only the bitmap is written, not the scale, insets or frames.
  cairo_surface_write_to_png_stream(
      image->CGImage()->surface(),
      [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
      },
      &bytes);
  return bytes;
}
