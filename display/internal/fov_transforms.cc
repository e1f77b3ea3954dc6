/*
 * Converts fields of view between the screen's and an eye's frame and turns them into pixel
 * rectangles. Frame changes treat the four sides as a ring, so that a quarter turn is a rotation
 * of the ring and a mirror a swap of two entries. Pixel bounds take one path: angles become half
 * vectors, these a tangent rectangle, which is scaled, moved to the lens centre and handed to
 * RangeFloatToInt. The float-to-int conversions there go through RoundToInt and the integer corner
 * sums through SaturatingAdd, which keeps infinite or NaN input defined.
 */
#include "display/internal/fov_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/rotation.h"
#include "platform/nacre/math/transform_utils.h"

namespace lumo {
namespace internal {
namespace {

using nacre::Angle;
using nacre::FieldOfView;
using nacre::Point;
using nacre::Range;
using nacre::Vector;

// The sides of a field of view counter-clockwise from +x: right, top, left,
// bottom.
using SideRing = std::array<Angle<float>, 4>;

SideRing ToRing(const FieldOfView<float>& fov) {
  return {fov.GetRight(), fov.GetTop(), fov.GetLeft(), fov.GetBottom()};
}

// The constructor takes left, right, bottom, top, hence the order 2, 0, 3, 1.
FieldOfView<float> FromRing(const SideRing& ring) {
  return FieldOfView<float>(ring[2], ring[0], ring[3], ring[1]);
}

// Returns the ring turned so that entry i is ring[(i + turns) mod 4].
SideRing Turn(const SideRing& ring, int turns) {
  SideRing turned;
  // `turns` must not be negative, or the index would be; 4 is allowed and changes nothing. One
  // turn makes (R 20, T 40, L 10, B 30) into (R 40, T 10, L 30, B 20).
  for (int i = 0; i < 4; ++i) turned[i] = ring[(i + turns) % 4];
  return turned;
}

bool IsMirrored(HeadMountMetrics::EyeOrientation orientation) {
  return (orientation & HeadMountMetrics::kMirrorXBit) != 0;
}

// The result indexes a table of four angles, so it must stay within 0 to 3.
int QuarterTurns(HeadMountMetrics::EyeOrientation orientation) {
  return orientation & HeadMountMetrics::kQuarterTurnsMask;
}

Point<2, float> ToPoint(const Vector<2, float>& v) {
  return Point<2, float>() + v;
}

}  // namespace

FieldOfView<float> EyeFovFromScreen(
    const FieldOfView<float>& screen_fov,
    HeadMountMetrics::EyeOrientation orientation) {
  SideRing ring = ToRing(screen_fov);
  // The mirror must precede the turn. For orientation 5, sides L 10, R 20, B 30, T 40 become L 30,
  // R 40, B 10, T 20; the other order would give L 40, R 30, B 20, T 10.
  if (IsMirrored(orientation)) std::swap(ring[0], ring[2]);
  return FromRing(Turn(ring, QuarterTurns(orientation)));
}

FieldOfView<float> ScreenFovFromEye(
    const FieldOfView<float>& eye_fov,
    HeadMountMetrics::EyeOrientation orientation) {
  // Undoes the steps in reverse: 4 minus the turns completes the full circle, then the mirror, its
  // own inverse, is applied again.
  SideRing ring = Turn(ToRing(eye_fov), 4 - QuarterTurns(orientation));
  if (IsMirrored(orientation)) std::swap(ring[0], ring[2]);
  return FromRing(ring);
}

nacre::Matrix<3, float> GetScreenTanAngleFromEyeTanAngleMatrix(
    HeadMountMetrics::EyeOrientation orientation) {
  static const std::array<Angle<float>, 4> angles = {
      Angle<float>::FromDegrees(0.f), Angle<float>::FromDegrees(90.f),
      Angle<float>::FromDegrees(180.f), Angle<float>::FromDegrees(270.f)};
  nacre::Matrix<3, float> mirror = nacre::Matrix<3, float>::Identity();
  if (orientation / 4 > 0) mirror(0, 0) = -1.f;
  const nacre::Rotation<float> rotation =
      nacre::Rotation<float>::FromAxisAndAngle(
          Vector<3, float>(0.f, 0.f, 1.f), angles[QuarterTurns(orientation)]);
  // The rightmost factor acts first on a column vector. For orientation 5, (1, 0) is mirrored to
  // (-1, 0) and then turned to (0, -1).
  return nacre::RotationMatrixNH(rotation) * mirror;
}

// Expects sides of less than 90 degrees, as the tangent changes sign beyond that. A negative angle
// is fine: its half vector then points to the opposite side of the axis.
HalfVectors FovToHalfVectors(const FieldOfView<float>& fov) {
  return {Vector<2, float>(std::tan(fov.GetRight().Radians()), 0.f),
          Vector<2, float>(0.f, std::tan(fov.GetTop().Radians())),
          Vector<2, float>(-std::tan(fov.GetLeft().Radians()), 0.f),
          Vector<2, float>(0.f, -std::tan(fov.GetBottom().Radians()))};
}

Range<2, float> HalfVectorsToRange(const HalfVectors& h) {
  // Whole vectors are added, so the components off each vector's own axis count here and must be
  // 0, unlike in HalfVectorsToFov.
  const Vector<2, float> min = Vector<2, float>::Zero() + h[2] + h[3];
  const Vector<2, float> max = Vector<2, float>::Zero() + h[0] + h[1];
  return Range<2, float>(ToPoint(min), ToPoint(max));
}

FieldOfView<float> HalfVectorsToFov(const HalfVectors& h) {
  return FieldOfView<float>::FromTangents(-h[2][0], h[0][0], -h[3][1], h[1][1]);
}

namespace {

// The homogeneous scale from tangents to pixels at the virtual eye distance.
nacre::Matrix<3, float> TangentToPixelScale(const HeadMountMetrics& head_mount,
                                            const DisplayMetrics& display) {
  const Vector<2, float>& meters_per_pixel = display.GetMetersPerPixel();
  // A distance of 0.1 and a pixel size of 0.001 give 100 pixels per unit of tangent. A zero pixel
  // size gives infinity, and with a zero distance as well NaN; RoundToInt deals with both later.
  const Vector<2, float> scale =
      Vector<2, float>(1.f / meters_per_pixel[0], 1.f / meters_per_pixel[1]) *
      head_mount.GetVirtualEyeToScreenDistance();
  return nacre::ScaleMatrixH(scale);
}

}  // namespace

Range<2, int> ComputePixelBounds(const FieldOfView<float>& fov,
                                 const HeadMountMetrics& head_mount,
                                 const DisplayMetrics& display) {
  // A lens centre at the screen's origin adds nothing to either corner.
  return ComputePixelBounds(fov, Point<2, float>(0.f, 0.f), head_mount,
                            display);
}

Range<2, int> ComputePixelBounds(const FieldOfView<float>& fov,
                                 const Point<2, float>& lens_center,
                                 const HeadMountMetrics& head_mount,
                                 const DisplayMetrics& display) {
  const nacre::Matrix<3, float> scale =
      TangentToPixelScale(head_mount, display);
  const Range<2, float> tangents = HalfVectorsToRange(FovToHalfVectors(fov));
  const Vector<2, int>& pixels = display.GetSizePixels();
  const Vector<2, float> center(static_cast<float>(pixels[0]) * lens_center[0],
                                static_cast<float>(pixels[1]) * lens_center[1]);
  // The centre is added before rounding, so its fraction takes part in rounding the min corner.
  return RangeFloatToInt(
      Range<2, float>(scale * tangents.GetMinPoint() + center,
                      scale * tangents.GetMaxPoint() + center));
}

int RoundToInt(float value) {
  // Must come first: comparisons with NaN are false, so it would slip past both limits into an
  // undefined cast.
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  // 2^31 is exact in float; every float below it and at or above -2^31
  // converts without overflow.
  constexpr float kTwoToThe31 = 2147483648.f;
  if (rounded >= kTwoToThe31) return std::numeric_limits<int>::max();
  // Strictly less, because -2^31 is itself a valid int, whereas +2^31 is not.
  if (rounded < -kTwoToThe31) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

int SaturatingAdd(int a, int b) {
  // Widened before adding, since the int sum could already have overflowed.
  const int64_t sum = int64_t{a} + int64_t{b};
  return static_cast<int>(std::clamp<int64_t>(
      sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

Range<2, int> BuildRangeWithSize(const Point<2, int>& min,
                                 const Vector<2, int>& size) {
  // Saturation can only pull the max corner towards min, so the resulting size never exceeds the
  // requested one in magnitude and still fits an int.
  return Range<2, int>(min, Point<2, int>(SaturatingAdd(min[0], size[0]),
                                          SaturatingAdd(min[1], size[1])));
}

Range<2, int> RangeFloatToInt(const Range<2, float>& range) {
  const Point<2, float>& min = range.GetMinPoint();
  // Taken from the unrounded corners, so that the pixel size depends on the extent and not on
  // where the rectangle lies.
  const Vector<2, float> size = range.GetMaxPoint() - min;
  return BuildRangeWithSize(
      Point<2, int>(RoundToInt(min[0]), RoundToInt(min[1])),
      Vector<2, int>(RoundToInt(size[0]), RoundToInt(size[1])));
}

Vector<2, int> EyeSizeFromScreen(const Vector<2, int>& screen_size,
                                 HeadMountMetrics::EyeOrientation orientation) {
  // The low bit tells odd from even turns; a mirror leaves width and height alone.
  if ((orientation & 1) != 0) {
    return Vector<2, int>(screen_size[1], screen_size[0]);
  }
  return screen_size;
}

}  // namespace internal
}  // namespace lumo
