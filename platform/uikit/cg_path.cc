/*
 * Builds paths as flat lists of move, line, curve and close elements. The rectangle builders go
 * through the same append functions as callers do, and these store points already mapped by the
 * optional transform, so a finished path keeps no transform. UIBezierPath holds one mutable list,
 * copies elements in from other paths and hands out copies. Filling passes the list to the current
 * drawing context under the path's fill rule.
 */
#include "platform/uikit/cg_path.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/cg_context.h"

namespace {

// Share of a quarter circle's radius at which a cubic's controls sit.
constexpr CGFloat kArcControl = 0.5522847498;

CGPoint Apply(const CGAffineTransform* t, CGFloat x, CGFloat y) {
  return t ? CGPointApplyAffineTransform({x, y}, *t) : CGPoint{x, y};
}

}  // namespace

CGMutablePathRef CGPathCreateMutable() { return std::make_shared<CGPath>(); }

// The copy has its own element list, and a null path yields an empty one.
CGMutablePathRef CGPathCreateMutableCopy(const CGPathRef& path) {
  return path ? std::make_shared<CGPath>(*path) : CGPathCreateMutable();
}

CGPathRef CGPathCreateWithRect(CGRect rect, const CGAffineTransform* t) {
  CGMutablePathRef path = CGPathCreateMutable();
  CGPathAddRect(path, t, rect);
  return path;
}

CGPathRef CGPathCreateWithRoundedRect(CGRect rect, CGFloat cw, CGFloat ch,
                                      const CGAffineTransform* t) {
  rect = CGRectStandardize(rect);
  // std::clamp needs its bounds in order, which the standardised, non-negative size provides. In a
  // 100 by 40 rectangle, corners of 30 by 30 become 30 by 20.
  cw = std::clamp<CGFloat>(cw, 0, rect.size.width / 2);
  ch = std::clamp<CGFloat>(ch, 0, rect.size.height / 2);
  CGMutablePathRef path = CGPathCreateMutable();
  // With either radius at zero there is no curve to draw, so a plain rectangle does.
  if (cw == 0 || ch == 0) {
    CGPathAddRect(path, t, rect);
    return path;
  }
  const CGFloat x0 = CGRectGetMinX(rect), x1 = CGRectGetMaxX(rect);
  const CGFloat y0 = CGRectGetMinY(rect), y1 = CGRectGetMaxY(rect);
  // How far each control sits from its end of the curve towards the corner: about 16.6 and 11.0
  // for radii 30 and 20.
  const CGFloat kx = cw * kArcControl, ky = ch * kArcControl;
  // The outline runs in the same direction as in CGPathAddRect, so under the non-zero rule
  // overlapping shapes add up instead of cancelling.
  CGPathMoveToPoint(path, t, x0 + cw, y0);
  CGPathAddLineToPoint(path, t, x1 - cw, y0);
  CGPathAddCurveToPoint(path, t, x1 - cw + kx, y0, x1, y0 + ch - ky, x1,
                        y0 + ch);
  CGPathAddLineToPoint(path, t, x1, y1 - ch);
  CGPathAddCurveToPoint(path, t, x1, y1 - ch + ky, x1 - cw + kx, y1, x1 - cw,
                        y1);
  CGPathAddLineToPoint(path, t, x0 + cw, y1);
  CGPathAddCurveToPoint(path, t, x0 + cw - kx, y1, x0, y1 - ch + ky, x0,
                        y1 - ch);
  CGPathAddLineToPoint(path, t, x0, y0 + ch);
  CGPathAddCurveToPoint(path, t, x0, y0 + ch - ky, x0 + cw - kx, y0, x0 + cw,
                        y0);
  CGPathCloseSubpath(path);
  return path;
}

void CGPathMoveToPoint(const CGMutablePathRef& path, const CGAffineTransform* t,
                       CGFloat x, CGFloat y) {
  path->elements.push_back(
      {CGPathElement::Type::kMoveTo, {Apply(t, x, y), {}, {}}});
}

void CGPathAddLineToPoint(const CGMutablePathRef& path,
                          const CGAffineTransform* t, CGFloat x, CGFloat y) {
  path->elements.push_back(
      {CGPathElement::Type::kLineTo, {Apply(t, x, y), {}, {}}});
}

void CGPathAddCurveToPoint(const CGMutablePathRef& path,
                           const CGAffineTransform* t, CGFloat cp1x,
                           CGFloat cp1y, CGFloat cp2x, CGFloat cp2y, CGFloat x,
                           CGFloat y) {
  path->elements.push_back(
      {CGPathElement::Type::kCurveTo,
       {Apply(t, cp1x, cp1y), Apply(t, cp2x, cp2y), Apply(t, x, y)}});
}

void CGPathCloseSubpath(const CGMutablePathRef& path) {
  path->elements.push_back({CGPathElement::Type::kClose, {}});
}

void CGPathAddRect(const CGMutablePathRef& path, const CGAffineTransform* t,
                   CGRect rect) {
  rect = CGRectStandardize(rect);
  CGPathMoveToPoint(path, t, CGRectGetMinX(rect), CGRectGetMinY(rect));
  CGPathAddLineToPoint(path, t, CGRectGetMaxX(rect), CGRectGetMinY(rect));
  CGPathAddLineToPoint(path, t, CGRectGetMaxX(rect), CGRectGetMaxY(rect));
  CGPathAddLineToPoint(path, t, CGRectGetMinX(rect), CGRectGetMaxY(rect));
  CGPathCloseSubpath(path);
}

void CGPathAddPath(const CGMutablePathRef& path, const CGAffineTransform* t,
                   const CGPathRef& other) {
  if (!other) return;
  // Each element is taken by value, so the transform changes the copy and leaves the source path
  // alone.
  for (CGPathElement element : other->elements) {
    if (t) {
      for (CGPoint& point : element.points) {
        point = CGPointApplyAffineTransform(point, *t);
      }
    }
    path->elements.push_back(element);
  }
}

// Compares the recorded elements, not the area covered: the same rectangle begun at another corner
// is unequal. Two nulls are equal, but null and an empty path are not.
bool CGPathEqualToPath(const CGPathRef& a, const CGPathRef& b) {
  if (!a || !b) return a == b;
  if (a->elements.size() != b->elements.size()) return false;
  for (size_t i = 0; i < a->elements.size(); ++i) {
    const CGPathElement& x = a->elements[i];
    const CGPathElement& y = b->elements[i];
    if (x.type != y.type) return false;
    for (int j = 0; j < 3; ++j) {
      if (!(x.points[j] == y.points[j])) return false;
    }
  }
  return true;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPath() {
  return std::make_shared<UIBezierPath>();
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRect(CGRect rect) {
  auto path = bezierPath();
  CGPathAddRect(path->path_, nullptr, rect);
  return path;
}

std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithRoundedRect(
    CGRect rect, CGFloat corner_radius) {
  auto path = bezierPath();
  CGPathAddPath(
      path->path_, nullptr,
      CGPathCreateWithRoundedRect(rect, corner_radius, corner_radius, nullptr));
  return path;
}

// The elements are copied, so later changes to the source path do not show here. Null gives an
// empty path, and the fill rule starts as non-zero.
std::shared_ptr<UIBezierPath> UIBezierPath::bezierPathWithCGPath(
    const CGPathRef& cg_path) {
  auto path = bezierPath();
  CGPathAddPath(path->path_, nullptr, cg_path);
  return path;
}

void UIBezierPath::appendPath(const std::shared_ptr<UIBezierPath>& other) {
  // CGPath() returns a copy, which lets a path be appended to itself: the loop reads the copy
  // while path_ grows. The other path's fill rule is not taken over.
  if (other) CGPathAddPath(path_, nullptr, other->CGPath());
}

CGPathRef UIBezierPath::CGPath() const {
  return CGPathCreateMutableCopy(path_);
}

void UIBezierPath::fill() const {
  CGContextRef context = UIGraphicsGetCurrentContext();
  // With no current context there is nothing to paint on, and the call does nothing.
  if (context == nullptr) return;
  CGContextBeginPath(context);
  CGContextAddPath(context, path_);
  if (even_odd_) {
    CGContextEOFillPath(context);
  } else {
    CGContextFillPath(context);
  }
}
