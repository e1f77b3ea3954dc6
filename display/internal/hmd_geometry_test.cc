/*
 * Checks the per-eye geometry functions against values worked out in closed form from the phone's
 * size and the viewer's distances. Two tests go from metrics to a lens centre and to the field of
 * view of half a screen; the other two work on fields of view alone, taking their minimum and
 * bending them through a lens. The tests share no state.
 */
#include "display/internal/hmd_geometry.h"

#include <cmath>
#include <memory>

#include "display/internal/fov_transforms.h"
#include "display/testing/test_metrics.h"
#include "gtest/gtest.h"

namespace lumo {
namespace internal {
namespace {

using display_testing::ExpectFovNear;
using display_testing::FovDegrees;
using display_testing::Phone55;
using display_testing::Viewer;
using nacre::FieldOfView;
using nacre::Point;

TEST(HmdGeometry, LensCenterFollowsAlignmentAndOrientation) {
  const DisplayMetrics display = Phone55();
  const float mx = display.GetSizeMeters()[0];
  const float my = display.GetSizeMeters()[1];
  // Tray distances count from outside the border, so expected heights subtract it: 0.035 - 0.003
  // puts the lens 0.032 m above the screen's bottom edge.
  const float b = display.GetBorderSizeMeters();
  struct Case {
    const char* what;
    HeadMountMetrics::VerticalAlignment alignment;
    HeadMountMetrics::EyeOrientation orientation;
    float tray;
    float center;
    Point<2, float> want_left;
    Point<2, float> want_right;
  };
  const float s = 0.032f;
  // On this screen, about 0.1218 m by 0.0685 m, the first row wants x = 0.5 - 0.032 / 0.1218,
  // about 0.237, for the left eye, and y = 0.032 / 0.0685, about 0.467.
  const Case kCases[] = {
      {"bottom", HeadMountMetrics::kBottom, 0, 0.035f, s,
       Point<2, float>(0.5f - s / mx, (0.035f - b) / my),
       Point<2, float>(0.5f + s / mx, (0.035f - b) / my)},
      {"bottom, lenses apart", HeadMountMetrics::kBottom, 0, 0.02f, 0.04f,
       Point<2, float>(0.5f - 0.04f / mx, (0.02f - b) / my),
       Point<2, float>(0.5f + 0.04f / mx, (0.02f - b) / my)},
      {"center", HeadMountMetrics::kCenter, 0, 0.035f, s,
       Point<2, float>(0.5f - s / mx, 0.5f),
       Point<2, float>(0.5f + s / mx, 0.5f)},
      {"center ignores the tray", HeadMountMetrics::kCenter, 0, 0.01f, s,
       Point<2, float>(0.5f - s / mx, 0.5f),
       Point<2, float>(0.5f + s / mx, 0.5f)},
      {"top", HeadMountMetrics::kTop, 0, 0.035f, s,
       Point<2, float>(0.5f - s / mx, 1.f - (0.035f - b) / my),
       Point<2, float>(0.5f + s / mx, 1.f - (0.035f - b) / my)},
      // A half turn moves the inner bottom corner to the outer top corner
      // of each half, and turns the directions with it.
      {"bottom, half turn", HeadMountMetrics::kBottom, 2, 0.035f, s,
       Point<2, float>(s / mx, 1.f - (0.035f - b) / my),
       Point<2, float>(1.f - s / mx, 1.f - (0.035f - b) / my)},
      // No base point and no up direction: only the outward offset remains.
      {"unknown alignment", static_cast<HeadMountMetrics::VerticalAlignment>(7),
       0, 0.035f, s, Point<2, float>(-s / mx, 0.f),
       Point<2, float>(s / mx, 0.f)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // A fresh Viewer for each row keeps one row's settings out of the next.
    Viewer viewer;
    viewer.alignment = c.alignment;
    viewer.orientation = {c.orientation, c.orientation};
    viewer.tray_to_lens_distance = c.tray;
    viewer.screen_center_to_lens_distance = c.center;
    const HeadMountMetrics head_mount = viewer.Build();
    const Point<2, float> left =
        ComputeLensCenterInScreen(kLeftEye, head_mount, display);
    const Point<2, float> right =
        ComputeLensCenterInScreen(kRightEye, head_mount, display);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(left[i], c.want_left[i], 1e-6f) << i;
      EXPECT_NEAR(right[i], c.want_right[i], 1e-6f) << i;
    }
  }
}

TEST(HmdGeometry, DisplayFovIsSymmetricAboutTheHalfCenter) {
  const DisplayMetrics display = Phone55();
  const HeadMountMetrics head_mount = Viewer().Build();
  const float d = head_mount.GetVirtualEyeToScreenDistance();
  // From the middle of an eye's half, each side edge is a quarter of the screen's width away,
  // hence 4d; top and bottom are half the height away, hence 2d. With d = 0.042 m the angles are
  // about 35.9 and 39.2 degrees.
  const float ax = std::atan(display.GetSizeMeters()[0] / (4.f * d));
  const float ay = std::atan(display.GetSizeMeters()[1] / (2.f * d));
  for (const EyeType eye : {kLeftEye, kRightEye}) {
    SCOPED_TRACE(eye);
    const Point<2, float> half_center = eye == kLeftEye
                                            ? Point<2, float>(0.25f, 0.5f)
                                            : Point<2, float>(0.75f, 0.5f);
    const FieldOfView<float> fov =
        ComputeDisplayFov(eye, half_center, head_mount, display);
    EXPECT_NEAR(fov.GetLeft().Radians(), ax, 1e-6f);
    EXPECT_NEAR(fov.GetRight().Radians(), ax, 1e-6f);
    EXPECT_NEAR(fov.GetBottom().Radians(), ay, 1e-6f);
    EXPECT_NEAR(fov.GetTop().Radians(), ay, 1e-6f);
  }
  // A lens centre on the outer edge of the left half: nothing to its left.
  const FieldOfView<float> edge = ComputeDisplayFov(
      kLeftEye, Point<2, float>(0.f, 0.5f), head_mount, display);
  EXPECT_NEAR(edge.GetLeft().Radians(), 0.f, 1e-6f);
  // The right edge is now twice as far away, which doubles the tangent and not the angle: about
  // 55.4 degrees.
  EXPECT_NEAR(edge.GetRight().Radians(), std::atan(2.f * std::tan(ax)), 1e-6f);
}

// The bottom sides show that the comparison is signed: -10 wins over -5.
TEST(HmdGeometry, MinFovTakesTheSmallerAngleSideBySide) {
  EXPECT_EQ(MinFov(FovDegrees(10, 50, -5, 40), FovDegrees(20, 30, -10, 45)),
            FovDegrees(10, 30, -10, 40));
}

TEST(HmdGeometry, DistortFovMapsEachEdgeTangent) {
  const PolynomialRadialDistortion lens(0.441f, 0.156f);
  const FieldOfView<float> fov = FovDegrees(30, 40, 20, 35);
  const FieldOfView<float> distorted = DistortFov(fov, lens);
  // Recomputes one side from the lens polynomial. For the 40 degree side, t is about 0.839, the
  // distorted tangent about 1.165 and the angle about 49.3 degrees.
  const auto expect_side = [&](const nacre::Angle<float>& got,
                               const nacre::Angle<float>& in) {
    const float t = std::tan(in.Radians());
    const float want =
        std::atan(t * (1.f + 0.441f * t * t + 0.156f * t * t * t * t));
    EXPECT_NEAR(got.Radians(), want, 1e-6f);
  };
  expect_side(distorted.GetLeft(), fov.GetLeft());
  expect_side(distorted.GetRight(), fov.GetRight());
  expect_side(distorted.GetBottom(), fov.GetBottom());
  expect_side(distorted.GetTop(), fov.GetTop());

  // Errors of both mappings add up in the round trip, which is held to a tolerance ten times
  // wider.
  ExpectFovNear(InverseDistortFov(distorted, lens), fov, 1e-5f);
}

}  // namespace
}  // namespace internal
}  // namespace lumo
