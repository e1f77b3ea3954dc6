/*
 * Does the arithmetic behind points, rectangles and affine transforms. Rectangles may carry a
 * negative width or height, so the edge getters normalise them, and the set operations work on min
 * and max edges instead of the stored fields. An infinite origin marks the null rectangle;
 * functions that combine rectangles test for it before any arithmetic. Transforms treat a point as
 * a row vector, a convention shared by concatenation, inversion and application.
 */
#include "platform/uikit/cg_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr CGFloat kInfinity = std::numeric_limits<CGFloat>::infinity();
}  // namespace

// The zero size lets CGRectStandardize pass this value through untouched.
const CGRect CGRectNull = {{kInfinity, kInfinity}, {0, 0}};
const CGRect CGRectZero = {};
const CGPoint CGPointZero = {};
const CGSize CGSizeZero = {};
// Empty braces take the member defaults, so a and d are 1 here, not 0.
const CGAffineTransform CGAffineTransformIdentity = {};
const UIEdgeInsets UIEdgeInsetsZero = {};

CGRect CGRectStandardize(CGRect rect) {
  if (rect.size.width < 0) {
    // The origin moves before the sign flips: x 10 with width -4 becomes x 6 with width 4, the
    // same span.
    rect.origin.x += rect.size.width;
    rect.size.width = -rect.size.width;
  }
  if (rect.size.height < 0) {
    rect.origin.y += rect.size.height;
    rect.size.height = -rect.size.height;
  }
  return rect;
}

CGFloat CGRectGetMinX(CGRect r) { return CGRectStandardize(r).origin.x; }
CGFloat CGRectGetMinY(CGRect r) { return CGRectStandardize(r).origin.y; }
CGFloat CGRectGetWidth(CGRect r) { return std::fabs(r.size.width); }
CGFloat CGRectGetHeight(CGRect r) { return std::fabs(r.size.height); }
CGFloat CGRectGetMidX(CGRect r) {
  return CGRectGetMinX(r) + CGRectGetWidth(r) / 2;
}
CGFloat CGRectGetMidY(CGRect r) {
  return CGRectGetMinY(r) + CGRectGetHeight(r) / 2;
}
CGFloat CGRectGetMaxX(CGRect r) { return CGRectGetMinX(r) + CGRectGetWidth(r); }
CGFloat CGRectGetMaxY(CGRect r) {
  return CGRectGetMinY(r) + CGRectGetHeight(r);
}

bool CGRectIsNull(CGRect r) {
  return std::isinf(r.origin.x) || std::isinf(r.origin.y);
}

bool CGPointEqualToPoint(CGPoint a, CGPoint b) {
  return a.x == b.x && a.y == b.y;
}
bool CGSizeEqualToSize(CGSize a, CGSize b) {
  return a.width == b.width && a.height == b.height;
}
bool CGRectEqualToRect(CGRect a, CGRect b) {
  // Null rectangles equal each other whatever their sizes, and equal nothing else.
  if (CGRectIsNull(a) || CGRectIsNull(b)) {
    return CGRectIsNull(a) && CGRectIsNull(b);
  }
  a = CGRectStandardize(a);
  b = CGRectStandardize(b);
  return CGPointEqualToPoint(a.origin, b.origin) &&
         CGSizeEqualToSize(a.size, b.size);
}

bool CGRectContainsPoint(CGRect r, CGPoint p) {
  if (CGRectIsNull(r)) return false;
  // With the max edges out, a point on the border of two adjoining rectangles belongs to just one,
  // and a rectangle of zero width or height contains no point.
  return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) &&
         p.y >= CGRectGetMinY(r) && p.y < CGRectGetMaxY(r);
}

CGRect CGRectIntersection(CGRect a, CGRect b) {
  if (CGRectIsNull(a) || CGRectIsNull(b)) return CGRectNull;
  const CGFloat min_x = std::max(CGRectGetMinX(a), CGRectGetMinX(b));
  const CGFloat min_y = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
  const CGFloat max_x = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b));
  const CGFloat max_y = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
  // The strict comparison keeps touching rectangles from counting as apart: (0, 0, 10, 10) and
  // (10, 0, 5, 10) give (10, 0, 0, 10), which is empty but not null.
  if (max_x < min_x || max_y < min_y) return CGRectNull;
  return CGRectMake(min_x, min_y, max_x - min_x, max_y - min_y);
}

// Null is the neutral element and yields the other argument as passed. A zero-size rectangle still
// counts: (0, 0, 0, 0) with (10, 10, 5, 5) gives (0, 0, 15, 15).
CGRect CGRectUnion(CGRect a, CGRect b) {
  if (CGRectIsNull(a)) return b;
  if (CGRectIsNull(b)) return a;
  const CGFloat min_x = std::min(CGRectGetMinX(a), CGRectGetMinX(b));
  const CGFloat min_y = std::min(CGRectGetMinY(a), CGRectGetMinY(b));
  const CGFloat max_x = std::max(CGRectGetMaxX(a), CGRectGetMaxX(b));
  const CGFloat max_y = std::max(CGRectGetMaxY(a), CGRectGetMaxY(b));
  return CGRectMake(min_x, min_y, max_x - min_x, max_y - min_y);
}

CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy) {
  // Without this, a negative width would make a positive dx push the edges outwards.
  r = CGRectStandardize(r);
  return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx,
                    r.size.height - 2 * dy);
}

CGRect UIEdgeInsetsInsetRect(CGRect r, UIEdgeInsets insets) {
  return CGRectMake(r.origin.x + insets.left, r.origin.y + insets.top,
                    r.size.width - insets.left - insets.right,
                    r.size.height - insets.top - insets.bottom);
}

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle) {
  const CGFloat c = std::cos(angle);
  const CGFloat s = std::sin(angle);
  return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) {
  return {1, 0, 0, 1, tx, ty};
}

// Order matters: moving by 10 and then scaling by 2 gives tx 20, while scaling first gives tx 10.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1,
                                          CGAffineTransform t2) {
  return {
      t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
      t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
      t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t) {
  const CGFloat det = t.a * t.d - t.b * t.c;
  // A transform that flattens the plane has no inverse and comes back unchanged, so callers get no
  // signal. Otherwise, scale 2 with tx 10 has det 4 and inverts to scale 0.5 with tx -5.
  if (det == 0) return t;
  return {t.d / det,
          -t.b / det,
          -t.c / det,
          t.a / det,
          (t.c * t.ty - t.d * t.tx) / det,
          (t.b * t.tx - t.a * t.ty) / det};
}

bool CGAffineTransformEqualToTransform(CGAffineTransform a,
                                       CGAffineTransform b) {
  return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx &&
         a.ty == b.ty;
}

bool CGAffineTransformIsIdentity(CGAffineTransform t) {
  return CGAffineTransformEqualToTransform(t, CGAffineTransformIdentity);
}

CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t) {
  return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t) {
  // Infinite coordinates times a zero coefficient would give NaN, so null skips the mapping.
  if (CGRectIsNull(r)) return r;
  r = CGRectStandardize(r);
  const CGPoint corners[] = {
      CGPointApplyAffineTransform(r.origin, t),
      CGPointApplyAffineTransform({CGRectGetMaxX(r), r.origin.y}, t),
      CGPointApplyAffineTransform({r.origin.x, CGRectGetMaxY(r)}, t),
      CGPointApplyAffineTransform({CGRectGetMaxX(r), CGRectGetMaxY(r)}, t)};
  // Seeded from a real corner, because starting at zero would pull the coordinate origin into the
  // box.
  CGFloat min_x = corners[0].x, max_x = corners[0].x;
  CGFloat min_y = corners[0].y, max_y = corners[0].y;
  for (const CGPoint& c : corners) {
    min_x = std::min(min_x, c.x);
    max_x = std::max(max_x, c.x);
    min_y = std::min(min_y, c.y);
    max_y = std::max(max_y, c.y);
  }
  return CGRectMake(min_x, min_y, max_x - min_x, max_y - min_y);
}

std::ostream& operator<<(std::ostream& out, CGPoint p) {
  return out << "(" << p.x << ", " << p.y << ")";
}
std::ostream& operator<<(std::ostream& out, CGSize s) {
  return out << "(" << s.width << ", " << s.height << ")";
}
std::ostream& operator<<(std::ostream& out, CGRect r) {
  // Other rectangles print as stored, so two that compare equal can print differently.
  if (CGRectIsNull(r)) return out << "(null)";
  return out << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width
             << ", " << r.size.height << ")";
}
bool operator==(CGPoint a, CGPoint b) { return CGPointEqualToPoint(a, b); }
bool operator==(CGSize a, CGSize b) { return CGSizeEqualToSize(a, b); }
bool operator==(CGRect a, CGRect b) { return CGRectEqualToRect(a, b); }
