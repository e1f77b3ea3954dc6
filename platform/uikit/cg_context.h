// Drawing on Cairo: contexts with a transform, fill colour and blend mode;
// paths; image drawing; and image contexts that make UIImages.
//
//   UIGraphicsBeginImageContextWithOptions(size, /*opaque=*/false, 0);
//   CGContextRef context = UIGraphicsGetCurrentContext();
//   CGContextSetFillColorWithColor(context, color->CGColor());
//   CGContextFillRect(context, rect);
//   std::shared_ptr<UIImage> image =
//       UIGraphicsGetImageFromCurrentImageContext();
//   UIGraphicsEndImageContext();
//
// User space has its origin at the top left with y growing downwards, as in
// the UI toolkit. CGContextDrawImage follows the drawing layer's rule and
// draws an image with its first row at the rectangle's maximum y (so a
// context flipped with a translate and a scale of (1, -1) draws it upright);
// UIImage::drawInRect draws it upright.
//
// Thread safety: a context belongs to one thread; the image-context stack is
// per thread.
#ifndef PLATFORM_UIKIT_CG_CONTEXT_H_
#define PLATFORM_UIKIT_CG_CONTEXT_H_

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/cg_path.h"
#include "platform/uikit/ui_color.h"

class UIImage;
class CGImage;
using CGImageRef = std::shared_ptr<CGImage>;

enum CGBlendMode : int {
  kCGBlendModeNormal = 0,
  kCGBlendModeSourceIn = 18,
};

class CGContext {
 public:
  // Draws on `cairo` (not owned; one reference is added and dropped).
  explicit CGContext(cairo_t* cairo);
  CGContext(const CGContext&) = delete;
  CGContext& operator=(const CGContext&) = delete;
  ~CGContext();

  cairo_t* cairo() const { return cairo_; }

  struct State {
    CGColorRef fill_color;
    CGBlendMode blend_mode = kCGBlendModeNormal;
  };
  State& state() { return states_.back(); }
  void Save();
  void Restore();
  // Sets Cairo's source and operator from the state for a fill.
  void PrepareFill();
  // Sets Cairo's operator from the state's blend mode.
  void ApplyBlendMode();

 private:
  cairo_t* cairo_;
  std::vector<State> states_;
};
using CGContextRef = CGContext*;

void CGContextSaveGState(CGContextRef context);
void CGContextRestoreGState(CGContextRef context);
void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy);
void CGContextConcatCTM(CGContextRef context, CGAffineTransform transform);
void CGContextSetFillColorWithColor(CGContextRef context,
                                    const CGColorRef& color);
void CGContextSetBlendMode(CGContextRef context, CGBlendMode mode);
void CGContextBeginPath(CGContextRef context);
void CGContextAddPath(CGContextRef context, const CGPathRef& path);
void CGContextAddRect(CGContextRef context, CGRect rect);
// Fills the current path with the non-zero rule, then clears it.
void CGContextFillPath(CGContextRef context);
// Fills the current path with the even-odd rule, then clears it.
void CGContextEOFillPath(CGContextRef context);
void CGContextFillRect(CGContextRef context, CGRect rect);
void CGContextClipToRect(CGContextRef context, CGRect rect);
void CGContextDrawImage(CGContextRef context, CGRect rect,
                        const CGImageRef& image);

// Fills `rect` in the current context with its fill colour.
void UIRectFill(CGRect rect);

// Opens an image context of `size` points at `scale` pixels per point (0:
// the main screen's scale) and makes it current. `opaque` starts it white
// instead of transparent.
void UIGraphicsBeginImageContextWithOptions(CGSize size, bool opaque,
                                            CGFloat scale);
// Returns the current context (an image context, or one pushed with
// UIGraphicsPushContext), or null.
CGContextRef UIGraphicsGetCurrentContext();
// Returns the current image context's picture so far, or null.
std::shared_ptr<UIImage> UIGraphicsGetImageFromCurrentImageContext();
void UIGraphicsEndImageContext();
// Returns how many image contexts this thread has begun and not ended yet;
// the toolkit's test reset treats one left open as a fault.
size_t UIGraphicsOpenImageContextCount();
void UIGraphicsPushContext(CGContextRef context);
void UIGraphicsPopContext();

// Appends `path` to Cairo's current path.
void AppendPathToCairo(cairo_t* cairo, const CGPath& path);

#endif  // PLATFORM_UIKIT_CG_CONTEXT_H_
