/*
 * Tests the field-of-view helpers one step at a time, in roughly the order in which a field
 * becomes pixels: changes of frame, the tangent matrix, half vectors, rounding, and last the whole
 * path in ComputePixelBounds. Steps that only move values are compared exactly, while those that
 * go through trigonometry and back get a small tolerance. Inputs have unequal sides or axes where
 * a swap could otherwise go unnoticed.
 */
#include "display/internal/fov_transforms.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "display/internal/test_metrics.h"
#include "gtest/gtest.h"

namespace lumo {
namespace internal {
namespace {

using nacre::FieldOfView;
using nacre::Point;
using nacre::Range;
using nacre::Vector;
using testing_metrics::ExpectFovNear;
using testing_metrics::FovDegrees;
using R2i = Range<2, int>;
using P2i = Point<2, int>;
using V2i = Vector<2, int>;

// Distinct sides, so that every permutation shows.
const FieldOfView<float> kFov = FovDegrees(10, 20, 30, 40);

TEST(FovTransforms, EyeFovFromScreenPermutesSides) {
  struct Case {
    HeadMountMetrics::EyeOrientation orientation;
    FieldOfView<float> want;  // Sides of kFov: L 10, R 20, B 30, T 40.
  };
  // For the half turn, the ring (R 20, T 40, L 10, B 30) shifts by two to (R 10, T 30, L 20, B
  // 40), which is the listed field.
  const Case kCases[] = {
      {0, FovDegrees(10, 20, 30, 40)},  // unchanged
      {4, FovDegrees(20, 10, 30, 40)},  // mirror: left and right swap
      {2, FovDegrees(20, 10, 40, 30)},  // half turn: both pairs swap
      {1, FovDegrees(30, 40, 20, 10)},  // quarter turn: (B, T, R, L)
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.orientation);
    // Exact, since the sides are moved and no angle is recomputed.
    EXPECT_EQ(EyeFovFromScreen(kFov, c.orientation), c.want);
    EXPECT_EQ(ScreenFovFromEye(c.want, c.orientation), kFov);
  }
}

// Covers the orientations that the table above leaves out, such as a mirror with a turn. Both
// directions are tried, because each function must undo the other.
TEST(FovTransforms, ScreenAndEyeFramesRoundTripForEveryOrientation) {
  for (HeadMountMetrics::EyeOrientation o = 0; o < 8; ++o) {
    SCOPED_TRACE(o);
    EXPECT_EQ(ScreenFovFromEye(EyeFovFromScreen(kFov, o), o), kFov);
    EXPECT_EQ(EyeFovFromScreen(ScreenFovFromEye(kFov, o), o), kFov);
  }
}

TEST(FovTransforms, EyeSizeSwapsForOddQuarterTurnsOnly) {
  for (HeadMountMetrics::EyeOrientation o = 0; o < 8; ++o) {
    SCOPED_TRACE(o);
    // The odd values are written out instead of using the bit test of the function itself, so the
    // expectation stands on its own.
    const bool odd = o == 1 || o == 3 || o == 5 || o == 7;
    EXPECT_EQ(EyeSizeFromScreen(V2i(960, 1080), o),
              odd ? V2i(1080, 960) : V2i(960, 1080));
  }
}

TEST(FovTransforms, TanAngleMatrixMirrorsThenTurnsCounterClockwise) {
  struct Case {
    HeadMountMetrics::EyeOrientation orientation;
    Vector<2, float> x_to;  // Image of (1, 0).
    Vector<2, float> y_to;  // Image of (0, 1).
  };
  // The images of the two unit vectors determine the whole linear part. Row 5 settles the order:
  // mirroring first takes (1, 0) to (-1, 0) and then (0, -1), while turning first would end at (0,
  // 1).
  const Case kCases[] = {
      {0, Vector<2, float>(1, 0), Vector<2, float>(0, 1)},
      {1, Vector<2, float>(0, 1), Vector<2, float>(-1, 0)},
      {2, Vector<2, float>(-1, 0), Vector<2, float>(0, -1)},
      {3, Vector<2, float>(0, -1), Vector<2, float>(1, 0)},
      {4, Vector<2, float>(-1, 0), Vector<2, float>(0, 1)},
      {5, Vector<2, float>(0, -1), Vector<2, float>(-1, 0)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.orientation);
    const nacre::Matrix<3, float> m =
        GetScreenTanAngleFromEyeTanAngleMatrix(c.orientation);
    const Point<2, float> x = m * Point<2, float>(1.f, 0.f);
    const Point<2, float> y = m * Point<2, float>(0.f, 1.f);
    for (int i = 0; i < 2; ++i) {
      // The cosine of 90 degrees does not come out as exactly 0 in float, so the entries are
      // compared with a tolerance.
      EXPECT_NEAR(x[i], c.x_to[i], 1e-6f);
      EXPECT_NEAR(y[i], c.y_to[i], 1e-6f);
    }
    // Affine, and no translation.
    EXPECT_EQ(m(2, 0), 0.f);
    EXPECT_EQ(m(2, 1), 0.f);
    EXPECT_EQ(m(2, 2), 1.f);
    EXPECT_EQ(m(0, 2), 0.f);
    EXPECT_EQ(m(1, 2), 0.f);
  }
}

TEST(FovTransforms, HalfVectorsAndTangentRectangle) {
  // The negative bottom puts the lower edge above the axis: its half vector has y = +0.176, and
  // the rectangle runs from there to tan 60, about 1.732.
  const FieldOfView<float> fov = FovDegrees(45, 30, -10, 60);
  const HalfVectors h = FovToHalfVectors(fov);
  EXPECT_EQ(h[0], (Vector<2, float>(std::tan(fov.GetRight().Radians()), 0.f)));
  EXPECT_EQ(h[1], (Vector<2, float>(0.f, std::tan(fov.GetTop().Radians()))));
  EXPECT_EQ(h[2], (Vector<2, float>(-std::tan(fov.GetLeft().Radians()), 0.f)));
  EXPECT_EQ(h[3],
            (Vector<2, float>(0.f, -std::tan(fov.GetBottom().Radians()))));
  const Range<2, float> r = HalfVectorsToRange(h);
  EXPECT_EQ(r.GetMinPoint(), (Point<2, float>(h[2][0], h[3][1])));
  EXPECT_EQ(r.GetMaxPoint(), (Point<2, float>(h[0][0], h[1][1])));
}

TEST(FovTransforms, HalfVectorsBackToFovReadOnlyTheirOwnAxis) {
  // Includes negative sides, sides of zero and 89 degrees, where the tangent is about 57 and the
  // arctangent has to recover the angle from a steep curve.
  const FieldOfView<float> kCases[] = {
      FovDegrees(10, 20, 30, 40), FovDegrees(-20, 60, 5, -35),
      FovDegrees(89, 89, 89, 89), FovDegrees(-89, 0, 0, -89)};
  for (const FieldOfView<float>& fov : kCases) {
    SCOPED_TRACE(testing::Message() << fov);
    ExpectFovNear(HalfVectorsToFov(FovToHalfVectors(fov)), fov, 1e-6f);
  }
  HalfVectors h = FovToHalfVectors(kFov);
  // Shifts both components of each vector. The expected field uses the shifted component on the
  // vector's own axis, so a function that also read the other one would give a different result.
  for (Vector<2, float>& v : h) v += Vector<2, float>(5.f, 5.f);
  const FieldOfView<float> shifted = HalfVectorsToFov(h);
  EXPECT_EQ(shifted, FieldOfView<float>::FromTangents(-h[2][0], h[0][0],
                                                      -h[3][1], h[1][1]));
}

TEST(FovTransforms, RangeFloatToIntRoundsMinAndSizeApart) {
  struct Case {
    Point<2, float> min;
    Point<2, float> max;
    R2i want;
  };
  // In the second case y follows the same rule as x: -2.5 rounds to -3 and the size 2.5 to 3,
  // which brings the max corner back to 0.
  const Case kCases[] = {
      // Size roundf(1.5) = 2, so max 3 (not roundf(2.0) = 2).
      {Point<2, float>(0.5f, 0.f), Point<2, float>(2.f, 1.f),
       R2i(P2i(1, 0), P2i(3, 1))},
      // Halves round away from zero: -0.5 to -1, size 2.5 to 3.
      {Point<2, float>(-0.5f, -2.5f), Point<2, float>(2.f, 0.f),
       R2i(P2i(-1, -3), P2i(2, 0))},
      // Size 2.2 rounds to 2 although the max would round to 4.
      {Point<2, float>(0.f, 1.4f), Point<2, float>(10.f, 3.6f),
       R2i(P2i(0, 1), P2i(10, 3))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.min << " " << c.max);
    EXPECT_EQ(RangeFloatToInt(Range<2, float>(c.min, c.max)), c.want);
  }
}

// Corners out of the int range saturate, NaN becomes 0, and a max corner
// that the rounded min plus the rounded size would carry past the range
// stops at its end.
TEST(FovTransforms, RangeFloatToIntSaturatesOutOfRangeCorners) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    Point<2, float> min;
    Point<2, float> max;
    R2i want;
  };
  // For the infinite extent, min saturates to -2^31 and the size to 2^31 - 1, and their sum is -1;
  // the max corner is not rounded by itself, which would have given the int maximum. With min at
  // -10 the same size ends at kMax - 10, and with min at 10 the sum is cut to kMax.
  const Case kCases[] = {
      {"infinite extent", Point<2, float>(-kInf, -kInf),
       Point<2, float>(kInf, kInf), R2i(P2i(kMin, kMin), P2i(-1, -1))},
      {"NaN everywhere", Point<2, float>(nan, nan), Point<2, float>(nan, nan),
       R2i(P2i(0, 0), P2i(0, 0))},
      {"infinite min: size inf - inf is NaN", Point<2, float>(kInf, -kInf),
       Point<2, float>(kInf, -kInf), R2i(P2i(kMax, kMin), P2i(kMax, kMin))},
      // 3e9 + 4e9 would pass the int range: the max stops at its end.
      {"huge finite", Point<2, float>(3e9f, -3e9f),
       Point<2, float>(7e9f, -7e9f), R2i(P2i(kMax, kMin), P2i(kMax, kMin))},
      {"min in range, max beyond", Point<2, float>(-10.f, 10.f),
       Point<2, float>(3e9f, 3e9f), R2i(P2i(-10, 10), P2i(kMax - 10, kMax))},
      // 2^31 - 128 is the largest float below 2^31: it converts exactly.
      {"largest float in range", Point<2, float>(-2147483648.f, 0.f),
       Point<2, float>(-128.f, 2147483520.f),
       R2i(P2i(kMin, 0), P2i(kMin + 2147483520, 2147483520))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const R2i got = RangeFloatToInt(Range<2, float>(c.min, c.max));
    EXPECT_EQ(got, c.want);
    // The size of the result is representable whatever the corners.
    const V2i size = got.GetSize();
    // The difference is taken in 64 bits, so a GetSize() that had wrapped round would not match
    // it.
    EXPECT_EQ(int64_t{size[0]},
              int64_t{got.GetMaxPoint()[0]} - got.GetMinPoint()[0]);
  }
}

TEST(FovTransforms, PixelBoundsScaleTangentsByEyeDistanceOverPixelSize) {
  testing_metrics::Viewer viewer;
  viewer.virtual_eye_to_screen_distance = 0.1f;
  const HeadMountMetrics head_mount = viewer.Build();
  // 100 pixels per unit of tangent in x, 50 in y.
  const DisplayMetrics display(V2i(800, 400), Vector<2, float>(0.001f, 0.002f),
                               0.f);
  // The tangents are left 1, right 0.5, bottom 2, top 1. At 100 pixels per unit in x and 50 in y,
  // x runs from -100 to 50 and y from -100 to 50.
  const FieldOfView<float> fov =
      FieldOfView<float>::FromTangents(1.f, 0.5f, 2.f, 1.f);
  EXPECT_EQ(ComputePixelBounds(fov, head_mount, display),
            R2i(P2i(-100, -100), P2i(50, 50)));
  // The lens centre lies at 0.25 * 800 = 200 and 0.5 * 400 = 200 pixels, so both corners move by
  // (200, 200) and the size stays 150 by 150.
  EXPECT_EQ(ComputePixelBounds(fov, Point<2, float>(0.25f, 0.5f), head_mount,
                               display),
            R2i(P2i(100, 100), P2i(250, 250)));
}

}  // namespace
}  // namespace internal
}  // namespace lumo
