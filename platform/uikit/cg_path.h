// Paths: move, line, cubic curve and close elements, as filled by shape
// layers, shadows and drawing contexts. UIBezierPath wraps one with its
// fill rule.
//
// Thread safety: a path is a value once shared as CGPathRef.
#ifndef PLATFORM_UIKIT_CG_PATH_H_
#define PLATFORM_UIKIT_CG_PATH_H_

#include <memory>
#include <vector>

#include "platform/uikit/cg_geometry.h"
#include "platform/uikit/ns_object.h"

struct CGPathElement {
  enum class Type { kMoveTo, kLineTo, kCurveTo, kClose };
  Type type;
  CGPoint points[3];  // kMoveTo, kLineTo: [0]; kCurveTo: two controls, end.
};

class CGPath {
 public:
  std::vector<CGPathElement> elements;
};
using CGPathRef = std::shared_ptr<const CGPath>;
using CGMutablePathRef = std::shared_ptr<CGPath>;

CGMutablePathRef CGPathCreateMutable();
CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path);
CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* transform);
// A rectangle with elliptical corners of `corner_width` by `corner_height`.
CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat corner_width,
                                      CGFloat corner_height,
                                      const CGAffineTransform* transform);
void CGPathMoveToPoint(const CGMutablePathRef& path,
                       const CGAffineTransform* transform, CGFloat x,
                       CGFloat y);
void CGPathAddLineToPoint(const CGMutablePathRef& path,
                          const CGAffineTransform* transform, CGFloat x,
                          CGFloat y);
void CGPathAddCurveToPoint(const CGMutablePathRef& path,
                           const CGAffineTransform* transform, CGFloat cp1x,
                           CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                           CGFloat y);
void CGPathCloseSubpath(const CGMutablePathRef& path);
void CGPathAddRect(const CGMutablePathRef& path,
                   const CGAffineTransform* transform, CGRect rect);
void CGPathAddPath(const CGMutablePathRef& path,
                   const CGAffineTransform* transform, const CGPathRef& other);
bool CGPathEqualToPath(const CGPathRef& a, const CGPathRef& b);

class UIBezierPath : public NSObject {
 public:
  static std::shared_ptr<UIBezierPath> bezierPath();
  static std::shared_ptr<UIBezierPath> bezierPathWithRect(CGRect rect);
  static std::shared_ptr<UIBezierPath> bezierPathWithRoundedRect(
      CGRect rect, CGFloat corner_radius);
  static std::shared_ptr<UIBezierPath> bezierPathWithCGPath(
      const CGPathRef& path);

  void appendPath(const std::shared_ptr<UIBezierPath>& other);
  bool usesEvenOddFillRule() const { return even_odd_; }
  void setUsesEvenOddFillRule(bool even_odd) { even_odd_ = even_odd; }
  // Returns a snapshot of the path.
  CGPathRef CGPath() const;
  // Fills the path with the current context's fill colour and fill rule.
  void fill() const;

 private:
  CGMutablePathRef path_ = CGPathCreateMutable();
  bool even_odd_ = false;
};

#endif  // PLATFORM_UIKIT_CG_PATH_H_
