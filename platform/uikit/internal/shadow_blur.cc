/*
 * Paints a soft shadow: fills the path into an 8-bit alpha mask, blurs the mask with box passes,
 * then paints the colour through it. The mask covers the path's device extents plus the reach of
 * the blur. Since blurring happens in device pixels, the offset must be on the context before its
 * matrix is read, and the matrix is dropped again before the mask is drawn.
 */
#include "platform/uikit/internal/shadow_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/uikit/cg_context.h"

namespace {

// One box-blur pass of half-width `r` over the alpha bytes, along rows
// (`horizontal`) or columns.
void BoxPass(std::vector<float>& data, int width, int height, int r,
             bool horizontal) {
  if (r <= 0) return;
  const int lines = horizontal ? height : width;
  const int length = horizontal ? width : height;
  std::vector<float> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    auto at = [&](int i) -> float& {
      return horizontal ? data[static_cast<size_t>(l) * width + i]
                        : data[static_cast<size_t>(i) * width + l];
    };
    // The window reads from this copy, because at(i) is overwritten while later sums still need
    // the old values.
    for (int i = 0; i < length; ++i) line[static_cast<size_t>(i)] = at(i);
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
      if (i >= 0 && i < length) sum += line[static_cast<size_t>(i)];
    }
    for (int i = 0; i < length; ++i) {
      at(i) = sum / static_cast<float>(2 * r + 1);
      const int out = i - r, in = i + r + 1;
      if (out >= 0) sum -= line[static_cast<size_t>(out)];
      if (in < length) sum += line[static_cast<size_t>(in)];
    }
  }
}

}  // namespace

void DrawBlurredShadow(cairo_t* cr, const CGPath& shape, CGSize offset,
                       CGFloat radius, double red, double green, double blue,
                       double alpha) {
  if (alpha <= 0 || shape.elements.empty()) return;
  cairo_save(cr);
  cairo_translate(cr, offset.width, offset.height);
  cairo_new_path(cr);
  AppendPathToCairo(cr, shape);
  double x1, y1, x2, y2;
  cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  const double scale =
      std::sqrt(std::fabs(matrix.xx * matrix.yy - matrix.xy * matrix.yx));
  const double sigma = std::max<double>(0, radius) / 2 * scale;
  // Three boxes of half-width r have a variance of r * (r + 1); setting that equal to sigma
  // squared and rounding up gives box. At scale 1, radius 8 gives sigma 4, then 3.53, so box is 4
  // and the margin 14.
  const int box = sigma > 0 ? static_cast<int>(std::ceil(
                                  (std::sqrt(4 * sigma * sigma + 1) - 1) / 2))
                            : 0;
  const double margin = 3.0 * box + 2;
  cairo_user_to_device(cr, &x1, &y1);
  cairo_user_to_device(cr, &x2, &y2);
  const double left = std::floor(std::min(x1, x2) - margin);
  const double top = std::floor(std::min(y1, y2) - margin);
  const int width =
      static_cast<int>(std::ceil(std::max(x1, x2) + margin - left));
  const int height =
      static_cast<int>(std::ceil(std::max(y1, y2) + margin - top));
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    cairo_restore(cr);
    return;
  }
  cairo_surface_t* mask =
      cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* m = cairo_create(mask);
  // Calls apply in reverse: points go through the full matrix first, then shift so that (left,
  // top) lands on mask pixel (0, 0).
  cairo_translate(m, -left, -top);
  cairo_transform(m, &matrix);
  AppendPathToCairo(m, shape);
  cairo_set_source_rgba(m, 0, 0, 0, 1);
  cairo_fill(m);
  cairo_destroy(m);
  cairo_surface_flush(mask);
  unsigned char* bytes = cairo_image_surface_get_data(mask);
  const int stride = cairo_image_surface_get_stride(mask);
  std::vector<float> data(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      data[static_cast<size_t>(y) * width + x] = bytes[y * stride + x];
    }
  }
  for (int pass = 0; pass < 3; ++pass) {
    BoxPass(data, width, height, box, true);
    BoxPass(data, width, height, box, false);
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      bytes[y * stride + x] = static_cast<unsigned char>(std::lround(
          std::clamp(data[static_cast<size_t>(y) * width + x], 0.0f, 255.0f)));
    }
  }
  cairo_surface_mark_dirty(mask);
  // left and top are whole device pixels, so under the identity matrix the mask lines up with the
  // target without resampling.
  cairo_identity_matrix(cr);
  cairo_set_source_rgba(cr, red, green, blue, alpha);
  cairo_mask_surface(cr, mask, left, top);
  cairo_surface_destroy(mask);
  cairo_restore(cr);
}
