// Geometry value types and functions of the drawing layer: the geometry
// scalar, points, sizes, rectangles, affine transforms and edge insets.
//
// CGFloat follows the processor: a 64-bit float on 64-bit targets and a
// 32-bit float on 32-bit ones, so a 32-bit build runs the single-precision
// path of every view geometry computation.
//
// Thread safety: plain values and pure functions; safe anywhere.
#ifndef PLATFORM_UIKIT_CG_GEOMETRY_H_
#define PLATFORM_UIKIT_CG_GEOMETRY_H_

#include <cstdint>
#include <ostream>

#if UINTPTR_MAX == 0xffffffffu
using CGFloat = float;
#else
using CGFloat = double;
#endif

using NSInteger = long;            // NOLINT(google-runtime-int)
using NSUInteger = unsigned long;  // NOLINT(google-runtime-int)
using NSTimeInterval = double;     // Seconds.

struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
};

struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
};

struct CGAffineTransform {
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

struct UIEdgeInsets {
  CGFloat top = 0, left = 0, bottom = 0, right = 0;
};

struct NSRange {
  NSUInteger location = 0;
  NSUInteger length = 0;
};

// The null rectangle: the result of intersecting disjoint rectangles. Its
// origin is infinite; CGRectIsNull tests for it.
extern const CGRect CGRectNull;
extern const CGRect CGRectZero;
extern const CGPoint CGPointZero;
extern const CGSize CGSizeZero;
extern const CGAffineTransform CGAffineTransformIdentity;
extern const UIEdgeInsets UIEdgeInsetsZero;

inline CGPoint CGPointMake(CGFloat x, CGFloat y) { return {x, y}; }
inline CGSize CGSizeMake(CGFloat w, CGFloat h) { return {w, h}; }
inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat w, CGFloat h) {
  return {{x, y}, {w, h}};
}
inline UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom,
                                     CGFloat right) {
  return {top, left, bottom, right};
}
inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) {
  return {location, length};
}

// Returns `rect` with a non-negative width and height.
CGRect CGRectStandardize(CGRect rect);
CGFloat CGRectGetMinX(CGRect rect);
CGFloat CGRectGetMidX(CGRect rect);
CGFloat CGRectGetMaxX(CGRect rect);
CGFloat CGRectGetMinY(CGRect rect);
CGFloat CGRectGetMidY(CGRect rect);
CGFloat CGRectGetMaxY(CGRect rect);
CGFloat CGRectGetWidth(CGRect rect);
CGFloat CGRectGetHeight(CGRect rect);
bool CGRectIsNull(CGRect rect);
bool CGRectEqualToRect(CGRect a, CGRect b);
bool CGPointEqualToPoint(CGPoint a, CGPoint b);
bool CGSizeEqualToSize(CGSize a, CGSize b);
// Returns true iff `point` lies in `rect` (min edges in, max edges out).
bool CGRectContainsPoint(CGRect rect, CGPoint point);
// Returns the common part of `a` and `b`, or CGRectNull when they are apart.
CGRect CGRectIntersection(CGRect a, CGRect b);
CGRect CGRectUnion(CGRect a, CGRect b);
// Shrinks `rect` by `dx` on the left and right and `dy` on top and bottom.
CGRect CGRectInset(CGRect rect, CGFloat dx, CGFloat dy);
CGRect UIEdgeInsetsInsetRect(CGRect rect, UIEdgeInsets insets);

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle);
CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty);
// Returns `t1` followed by `t2`.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1,
                                          CGAffineTransform t2);
CGAffineTransform CGAffineTransformInvert(CGAffineTransform t);
bool CGAffineTransformIsIdentity(CGAffineTransform t);
bool CGAffineTransformEqualToTransform(CGAffineTransform a,
                                       CGAffineTransform b);
CGPoint CGPointApplyAffineTransform(CGPoint point, CGAffineTransform t);
// Returns the bounding box of `rect` transformed by `t`.
CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t);

// Test output: "(x, y, w, h)" and friends.
std::ostream& operator<<(std::ostream& out, CGPoint point);
std::ostream& operator<<(std::ostream& out, CGSize size);
std::ostream& operator<<(std::ostream& out, CGRect rect);
bool operator==(CGPoint a, CGPoint b);
bool operator==(CGSize a, CGSize b);
bool operator==(CGRect a, CGRect b);
inline bool operator!=(CGRect a, CGRect b) { return !(a == b); }

#endif  // PLATFORM_UIKIT_CG_GEOMETRY_H_
