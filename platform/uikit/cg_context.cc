/*
 * Draws on Cairo through a context that pairs the Cairo state with a parallel stack of fill colour
 * and blend mode. The setters for those two only change the top entry of that stack, and drawing
 * calls copy it into Cairo just before they paint. Image contexts create a surface, wrap it in
 * such a context and put it on a per-thread stack, where the current context is looked up. A begin
 * is paired with an end, which releases the surface, so the picture has to be fetched in between.
 */
#include "platform/uikit/cg_context.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/uikit/platform_settings.h"
#include "platform/uikit/ui_image.h"

// Takes its own reference, so the caller may drop its one straight after. The state stack starts
// with one entry, opaque black in normal mode, and never becomes empty, which state() relies on.
CGContext::CGContext(cairo_t* cairo) : cairo_(cairo_reference(cairo)) {
  states_.push_back(State{UIColor::blackColor(), kCGBlendModeNormal});
}

CGContext::~CGContext() { cairo_destroy(cairo_); }

void CGContext::Save() {
  // Cairo's saved states and states_ grow and shrink together, so a restore brings back transform,
  // clip, colour and blend mode as one set.
  cairo_save(cairo_);
  states_.push_back(states_.back());
}

void CGContext::Restore() {
  // The bottom entry stays: a restore without a matching save does nothing, rather than putting
  // Cairo into an error state.
  if (states_.size() == 1) return;
  cairo_restore(cairo_);
  states_.pop_back();
}

void CGContext::PrepareFill() {
  const State& s = states_.back();
  // A null fill colour paints as clear, not as black.
  const UIColor& color = s.fill_color ? *s.fill_color : *UIColor::clearColor();
  cairo_set_source_rgba(cairo_, color.red(), color.green(), color.blue(),
                        color.alpha());
  ApplyBlendMode();
}

void CGContext::ApplyBlendMode() {
  // Source-in keeps the new pixels only in proportion to the alpha already there: an opaque fill
  // over alpha 0.5 ends at alpha 0.5. Every other mode value draws as plain source-over.
  cairo_set_operator(cairo_, states_.back().blend_mode == kCGBlendModeSourceIn
                                 ? CAIRO_OPERATOR_IN
                                 : CAIRO_OPERATOR_OVER);
}

void CGContextSaveGState(CGContextRef c) {
  if (c) c->Save();
}
void CGContextRestoreGState(CGContextRef c) {
  if (c) c->Restore();
}
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty) {
  if (c) cairo_translate(c->cairo(), tx, ty);
}
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy) {
  if (c) cairo_scale(c->cairo(), sx, sy);
}
void CGContextConcatCTM(CGContextRef c, CGAffineTransform t) {
  if (!c) return;
  cairo_matrix_t matrix;
  // Cairo takes the matrix as xx, yx, xy, yy, x0, y0, which is the order a, b, c, d, tx, ty. The
  // new transform applies to coordinates before the existing one does.
  cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
  cairo_transform(c->cairo(), &matrix);
}
void CGContextSetFillColorWithColor(CGContextRef c, const CGColorRef& color) {
  if (c) c->state().fill_color = color;
}
void CGContextSetBlendMode(CGContextRef c, CGBlendMode mode) {
  if (c) c->state().blend_mode = mode;
}
void CGContextBeginPath(CGContextRef c) {
  if (c) cairo_new_path(c->cairo());
}

// Cairo transforms each point as it is added, so a later change of the transform does not move
// what is already in the path.
void AppendPathToCairo(cairo_t* cairo, const CGPath& path) {
  for (const CGPathElement& e : path.elements) {
    switch (e.type) {
      case CGPathElement::Type::kMoveTo:
        cairo_move_to(cairo, e.points[0].x, e.points[0].y);
        break;
      case CGPathElement::Type::kLineTo:
        cairo_line_to(cairo, e.points[0].x, e.points[0].y);
        break;
      case CGPathElement::Type::kCurveTo:
        cairo_curve_to(cairo, e.points[0].x, e.points[0].y, e.points[1].x,
                       e.points[1].y, e.points[2].x, e.points[2].y);
        break;
      case CGPathElement::Type::kClose:
        cairo_close_path(cairo);
        break;
    }
  }
}

void CGContextAddPath(CGContextRef c, const CGPathRef& path) {
  if (c && path) AppendPathToCairo(c->cairo(), *path);
}

void CGContextAddRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  rect = CGRectStandardize(rect);
  cairo_rectangle(c->cairo(), rect.origin.x, rect.origin.y, rect.size.width,
                  rect.size.height);
}

namespace {
// Saves Cairo directly instead of calling Save(), as only source, operator and fill rule need to
// be put back. The path is not part of Cairo's saved state, so it stays cleared after the restore.
void Fill(CGContextRef c, cairo_fill_rule_t rule) {
  if (!c) return;
  cairo_save(c->cairo());
  c->PrepareFill();
  cairo_set_fill_rule(c->cairo(), rule);
  cairo_fill(c->cairo());
  cairo_restore(c->cairo());
}
}  // namespace

void CGContextFillPath(CGContextRef c) { Fill(c, CAIRO_FILL_RULE_WINDING); }
void CGContextEOFillPath(CGContextRef c) { Fill(c, CAIRO_FILL_RULE_EVEN_ODD); }

void CGContextFillRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  // Drops any path under construction, which would otherwise be filled along with the rectangle.
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  CGContextFillPath(c);
}

void CGContextClipToRect(CGContextRef c, CGRect rect) {
  if (!c) return;
  cairo_new_path(c->cairo());
  CGContextAddRect(c, rect);
  // Intersects with the clip already in force, so clipping can only shrink the area until a
  // restore of the graphics state. It also clears the path.
  cairo_clip(c->cairo());
}

void CGContextDrawImage(CGContextRef c, CGRect rect, const CGImageRef& image) {
  if (!c || !image || image->width() == 0 || image->height() == 0) return;
  rect = CGRectStandardize(rect);
  cairo_t* cr = c->cairo();
  cairo_save(cr);
  // The drawing layer's images grow upwards: row 0 lands at the max y.
  cairo_translate(cr, rect.origin.x, CGRectGetMaxY(rect));
  // For a 40-row image in a rectangle with y 10 and height 20, the origin moves to y 30 and the y
  // scale is -0.5: row 0 lies at 30 and the far edge at 30 - 20 = 10.
  cairo_scale(cr, rect.size.width / static_cast<double>(image->width()),
              -rect.size.height / static_cast<double>(image->height()));
  cairo_set_source_surface(cr, image->surface(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  c->ApplyBlendMode();
  cairo_rectangle(cr, 0, 0, static_cast<double>(image->width()),
                  static_cast<double>(image->height()));
  // Clipping and then painting confines the source-in operator to the image's rectangle; Cairo
  // applies that operator outside a filled shape too.
  cairo_clip(cr);
  cairo_paint(cr);
  cairo_restore(cr);
}

namespace {

struct ImageContext {
  cairo_surface_t* surface;
  std::unique_ptr<CGContext> context;
  CGFloat scale;
};

// The current-context stack of this thread: image contexts own their
// context; pushed contexts do not.
struct ContextStack {
  std::vector<CGContextRef> current;
  std::vector<ImageContext> images;
};

ContextStack& Stack() {
  thread_local ContextStack stack;
  return stack;
}

}  // namespace

void UIRectFill(CGRect rect) {
  CGContextFillRect(UIGraphicsGetCurrentContext(), rect);
}

namespace {

// The pixel count of a context side of `points_times_scale`: rounded up, and
// 0 for a negative or NaN size. Cairo refuses sides above 32767 pixels, so
// larger ones are cut to that instead of overflowing the conversion.
int PixelExtent(CGFloat points_times_scale) {
  constexpr CGFloat kMaxPixels = 32767;
  // For example, 10.2 points at scale 1.5 give 15.3, so 16 pixels.
  const CGFloat pixels = std::ceil(points_times_scale);
  if (!(pixels > 0)) return 0;
  return static_cast<int>(std::min(pixels, kMaxPixels));
}

}  // namespace

void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque,
                                            CGFloat scale) {
  if (scale <= 0) scale = PlatformSettings::Current().screen_scale;
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, PixelExtent(size.width * scale),
      PixelExtent(size.height * scale));
  cairo_t* cairo = cairo_create(surface);
  if (opaque) {
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
  }
  // Callers draw in points from here on. The white paint above ran unscaled, over the whole
  // surface.
  cairo_scale(cairo, scale, scale);
  auto context = std::make_unique<CGContext>(cairo);
  cairo_destroy(cairo);
  // The raw pointer is taken before the move below hands ownership to the images stack. It stays
  // valid until the end call, because moving a unique_ptr does not move its object.
  Stack().current.push_back(context.get());
  Stack().images.push_back({surface, std::move(context), scale});
}

CGContextRef UIGraphicsGetCurrentContext() {
  return Stack().current.empty() ? nullptr : Stack().current.back();
}

std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext() {
  if (Stack().images.empty()) return nullptr;
  // Reads the innermost image context, even when a pushed context is the current one.
  const ImageContext& image = Stack().images.back();
  cairo_surface_flush(image.surface);
  const int width = cairo_image_surface_get_width(image.surface);
  const int height = cairo_image_surface_get_height(image.surface);
  cairo_surface_t* copy =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cairo = cairo_create(copy);
  cairo_set_source_surface(cairo, image.surface, 0, 0);
  // Replaces the pixels, alpha included, instead of blending them. The copy keeps later drawing in
  // the context out of the returned image.
  cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cairo);
  cairo_destroy(cairo);
  return UIImage::imageWithCGImage(std::make_shared<CGImage>(copy),
                                   image.scale);
}

void UIGraphicsEndImageContext() {
  ContextStack& stack = Stack();
  if (stack.images.empty()) return;
  ImageContext& image = stack.images.back();
  // The context is searched for because another one may have been pushed above it and not popped
  // yet.
  for (auto it = stack.current.begin(); it != stack.current.end(); ++it) {
    if (*it == image.context.get()) {
      stack.current.erase(it);
      break;
    }
  }
  image.context.reset();
  cairo_surface_destroy(image.surface);
  stack.images.pop_back();
}

size_t UIGraphicsOpenImageContextCount() { return Stack().images.size(); }

void UIGraphicsPushContext(CGContextRef context) {
  // Only the pointer is stored, so the caller keeps the context alive until it is popped. A null
  // one makes drawing on the current context do nothing.
  Stack().current.push_back(context);
}

void UIGraphicsPopContext() {
  if (!Stack().current.empty()) Stack().current.pop_back();
}
