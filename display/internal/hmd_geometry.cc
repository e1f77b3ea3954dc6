/*
 * Works out where a lens axis meets the screen and what an eye sees of its half of the screen
 * through it. ComputeLensCenterInScreen yields a normalised point, which ComputeDisplayFov takes
 * as its input to split the view into four sides. MinFov, DistortFov and InverseDistortFov then
 * combine or bend such views side by side. Lengths are in metres, while screen positions are
 * fractions of the screen's size, and the code converts between the two wherever a distance is
 * applied.
 */
#include "display/internal/hmd_geometry.h"

#include <cmath>

#include "display/internal/fov_transforms.h"
#include "platform/nacre/math/angle.h"
#include "platform/nacre/math/matrix.h"
#include "platform/nacre/math/transform_utils.h"

namespace lumo {
namespace internal {
namespace {

using nacre::Angle;
using nacre::FieldOfView;
using nacre::Matrix;
using nacre::Point;
using nacre::Vector;

// The centre of an eye's half of the screen, normalised.
Vector<2, float> HalfCenter(EyeType eye) {
  // The left half covers x from 0 to 0.5, so its middle is 0.25; the right half's is 0.75.
  return eye == kLeftEye ? Vector<2, float>(0.25f, 0.5f)
                         : Vector<2, float>(0.75f, 0.5f);
}

template <typename Map>
FieldOfView<float> MapHalfVectors(const FieldOfView<float>& fov, Map map) {
  // Maps the four side points, not the corners, and reads back only the coordinate on each side's
  // own axis. This suits maps that keep points on their axis, as a radial distortion does.
  HalfVectors h = FovToHalfVectors(fov);
  for (Vector<2, float>& v : h) {
    v = map(Point<2, float>() + v) - Point<2, float>();
  }
  return HalfVectorsToFov(h);
}

}  // namespace

Point<2, float> ComputeLensCenterInScreen(EyeType eye,
                                          const HeadMountMetrics& head_mount,
                                          const DisplayMetrics& display) {
  // The outward direction and the bottom corner of the eye's unit square on
  // the side of the screen centre, before the eye's turn.
  const Vector<2, float> outward = eye == kLeftEye ? Vector<2, float>(-1.f, 0.f)
                                                   : Vector<2, float>(1.f, 0.f);
  const Point<2, float> inner_corner =
      eye == kLeftEye ? Point<2, float>(1.f, 0.f) : Point<2, float>(0.f, 0.f);
  // Maps the eye's unit square onto its half of the screen, turned by the
  // orientation about the half's centre.
  const Matrix<3, float> eye_square_to_screen =
      nacre::TranslationMatrix(HalfCenter(eye)) *
      nacre::ScaleMatrixH(Vector<2, float>(0.5f, 1.f)) *
      GetScreenTanAngleFromEyeTanAngleMatrix(
          head_mount.GetEyeOrientation(eye)) *
      nacre::TranslationMatrix(Vector<2, float>(-0.5f, -0.5f));

  Point<2, float> base;
  Vector<2, float> up;
  switch (head_mount.GetVerticalAlignment()) {
    case HeadMountMetrics::kTop:
      // From the top edge the distance is measured downwards, so the direction called up points
      // down here.
      base = eye_square_to_screen * (inner_corner + Vector<2, float>(0.f, 1.f));
      up = eye_square_to_screen * Vector<2, float>(0.f, -1.f);
      break;
    case HeadMountMetrics::kCenter:
      base =
          eye_square_to_screen * (inner_corner + Vector<2, float>(0.f, 0.5f));
      break;
    case HeadMountMetrics::kBottom:
      // For the left eye at orientation 0 the corner (1, 0) is centred to (0.5, -0.5), halved in x
      // to (0.25, -0.5) and moved to (0.5, 0), the middle of the screen's bottom edge.
      base = eye_square_to_screen * inner_corner;
      up = eye_square_to_screen * Vector<2, float>(0.f, 1.f);
      break;
  }
  Vector<2, float> out = eye_square_to_screen * outward;
  nacre::Normalize(&up);
  // The map halves x, so the outward vector (-1, 0) arrives as (-0.5, 0). It needs unit length
  // before it is multiplied by a distance in metres.
  nacre::Normalize(&out);

  const Vector<2, float> size = display.GetSizeMeters();
  // Continues in metres, because a normalised unit stands for different lengths in x and y.
  Point<2, float> center(base[0] * size[0], base[1] * size[1]);
  // Taking off the border makes the distance count from the edge of the pixels: 0.035 m with a
  // border of 0.003 m leaves 0.032 m.
  center +=
      (head_mount.GetTrayToLensDistance() - display.GetBorderSizeMeters()) * up;
  center += head_mount.GetScreenCenterToLensDistance() * out;
  return Point<2, float>(center[0] / size[0], center[1] / size[1]);
}

FieldOfView<float> ComputeDisplayFov(EyeType eye,
                                     const Point<2, float>& lens_center,
                                     const HeadMountMetrics& head_mount,
                                     const DisplayMetrics& display) {
  const float distance = head_mount.GetVirtualEyeToScreenDistance();
  const Vector<2, float> size = display.GetSizeMeters();
  // An eye has half the width, and half of that lies on each side of the middle, hence 4; the full
  // height needs only 2. A width of 0.12 m seen from 0.04 m gives a tangent of 0.75.
  const float half_x = std::atan(size[0] / (4.f * distance));
  const float half_y = std::atan(size[1] / (2.f * distance));
  // The lens centre relative to the half's centre, in half-extents.
  const Point<2, float> optical_center =
      nacre::ScaleMatrixH(Vector<2, float>(4.f, 2.f)) *
      nacre::TranslationMatrix(-HalfCenter(eye)) * lens_center;
  // The angles are doubled to full width and height. The optical centre runs from -1 to 1 across
  // the half: a left lens at x = 0.3 gives (0.3 - 0.25) * 4 = 0.2. No orientation is applied, so
  // the result is in the screen's frame.
  return FieldOfView<float>::FromCenteredFovAndOpticalCenter(
      Angle<float>::FromRadians(2.f * half_x),
      Angle<float>::FromRadians(2.f * half_y), optical_center);
}

FieldOfView<float> MinFov(const FieldOfView<float>& a,
                          const FieldOfView<float>& b) {
  const auto min = [](const Angle<float>& x, const Angle<float>& y) {
    return y < x ? y : x;
  };
  // Each side is limited on its own, so the result may match neither input: left and right of (40,
  // 45) and (50, 30) give (40, 30).
  return FieldOfView<float>(
      min(a.GetLeft(), b.GetLeft()), min(a.GetRight(), b.GetRight()),
      min(a.GetBottom(), b.GetBottom()), min(a.GetTop(), b.GetTop()));
}

FieldOfView<float> DistortFov(const FieldOfView<float>& fov,
                              const ColorChannelDistortion& distortion) {
  // A side with tangent 1 under a radial factor of 1.4 moves to tangent 1.4; the angle follows
  // from the new tangent and is not itself scaled.
  return MapHalfVectors(fov, [&distortion](const Point<2, float>& p) {
    return distortion.Distort(p);
  });
}

FieldOfView<float> InverseDistortFov(const FieldOfView<float>& fov,
                                     const ColorChannelDistortion& distortion) {
  return MapHalfVectors(fov, [&distortion](const Point<2, float>& p) {
    return distortion.DistortInverse(p);
  });
}

}  // namespace internal
}  // namespace lumo
